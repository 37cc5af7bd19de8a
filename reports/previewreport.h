#pragma once
#include <QDialog>

class QComboBox;
class QPushButton;

// Chooses the report to preview or edit; the caller sets the caption ("Preview
// Report", "Edit Report" or "Preview Router") and TeButton1's caption.
class TPreviewReport : public QDialog {
    Q_OBJECT
public:
    explicit TPreviewReport(QWidget *parent = nullptr);
    void FormCreate() {}

    QComboBox *TeComboBox1 = nullptr;
    QPushButton *TeButton1 = nullptr;
    QPushButton *TeButton2 = nullptr;

    bool isListEmpty() const;
    QString reportName() const;
    void noReportsFound() const;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TPreviewReport *PreviewReport;
