#pragma once
#include <QDialog>

class QComboBox;
class QPushButton;

// Chooses the report or package to print. The list is built once, when the window is
// created; any name may be typed.
class TPrintReport : public QDialog {
    Q_OBJECT
public:
    explicit TPrintReport(QWidget *parent = nullptr);
    void FormCreate() {}

    QComboBox *TeComboBox1 = nullptr;
    QPushButton *TeButton1 = nullptr; // "Print"
    QPushButton *TeButton2 = nullptr; // "Cancel"

    bool isListEmpty() const;
    QString reportName() const;
    // Says that the report folder holds no reports (instead of taking the folder for one).
    void noReportsFound() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void okClick();
};

extern TPrintReport *PrintReport;

// The report window's name box and buttons, shared by the print and preview windows.
void buildReportChooser(QDialog *dialog, QComboBox *&combo, QPushButton *&ok, QPushButton *&cancel,
                        const QString &okCaption);
// OK pressed: an empty name is refused with "Need Report Filename".
void reportChooserAccepted(QDialog *dialog, QComboBox *combo);
// Selects the entry equal to name; no entry when it is not in the list.
void selectReportEntry(QComboBox *combo, const QString &name);
// "No reports were found in the folder ..."
void reportNoReportsFound();
