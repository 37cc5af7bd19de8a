#pragma once
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

// The library report window: the reports and packages whose names contain the active
// item tab's caption followed by "Library" (TOOLSLIBRARY for Tools), printed or
// previewed through the report routines.
class TReportForm : public QDialog {
    Q_OBJECT
public:
    explicit TReportForm(QWidget *parent = nullptr);
    void FormCreate() {}

    QLabel *TeLabel1 = nullptr;
    QComboBox *TeSComboBox1 = nullptr;
    QPushButton *TeButton1 = nullptr; // "Preview"
    QPushButton *TeButton2 = nullptr; // "Print"
    QPushButton *TeButton3 = nullptr; // "Cancel"

    // The names offered for a key, packages first.
    static QStringList reportsFor(const QString &key);

protected:
    void showEvent(QShowEvent *event) override;
};

extern TReportForm *ReportForm;

// What a library window's Report button does: shows the library report window.
void ShowLibraryReports();
