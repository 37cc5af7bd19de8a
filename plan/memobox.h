#pragma once
#include <QDialog>
#include <QString>

// Memo window: one multi-line editor bound to one text field of one dataset.
class TMemoBox : public QDialog {
    Q_OBJECT
public:
    explicit TMemoBox(QWidget *parent = nullptr);
    void FormCreate() {}
};

extern TMemoBox *MemoBox;

class Dataset;

// Shows the memo window modally on one field of the current row of a dataset; when it
// closes the text is written into the field (the dataset is left in edit mode; the
// caller decides when to post).
void ShowMemoWindow(Dataset *dataset, const QString &fieldName);
