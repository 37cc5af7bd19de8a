#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>

class Dataset;
class QPlainTextEdit;
class QPushButton;

// Memo window: one multi-line editor bound to one field of the current row of one
// dataset. Closing it (OK or the close box) writes the text into the field when it
// was changed; the row is stored when its owner posts it. Files dropped from the
// desktop are appended, one name a line.
class TMemoBox : public QDialog {
    Q_OBJECT
public:
    explicit TMemoBox(QWidget *parent = nullptr);
    void FormCreate() {}

    // Binds the editor to field of dataset's current row (the previous binding is
    // dropped without writing) and captions the window "Memo " + caption.
    void bindField(Dataset *dataset, const QString &field, const QString &caption);
    void unbind();
    Dataset *boundDataset() const { return dataset_; }
    const QString &boundField() const { return field_; }

    // Appends one line per local file, in the given order, at the end of the text.
    void appendFileNames(const QStringList &fileNames);

    void done(int result) override;

    QPlainTextEdit *TeDBMemo1 = nullptr;
    QPushButton *OKButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void writeBack();

    Dataset *dataset_ = nullptr;
    QString field_;
};

extern TMemoBox *MemoBox;

// Shows the memo window modally on one field of the current row of a dataset, when
// the field's name (upper-cased) contains "MEMO"; the window is captioned "Memo "
// and that upper-case name. When it closes the text is written into the field (the
// dataset is left in edit mode; the caller decides when to post).
void ShowMemoWindow(Dataset *dataset, const QString &fieldName);

// The same without the name test, captioned "Memo " + the field name as given: the
// main window's grids open it on cells they already know to be memo cells.
void OpenMemoWindow(Dataset *dataset, const QString &fieldName);
