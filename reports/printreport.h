#pragma once
#include "reports/engine/output.h"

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
    // The printers of the system and "PDF file...": a shop without a printer still
    // prints its sheets, into a PDF file.
    QComboBox *PrinterList = nullptr;
    QPushButton *TeButton1 = nullptr; // "Print"
    QPushButton *TeButton2 = nullptr; // "Cancel"
    static QString pdfFileEntry() { return QStringLiteral("PDF file..."); }

    bool isListEmpty() const;
    QString reportName() const;
    // Where the chosen entry of the printer list prints; "PDF file..." asks for the file
    // here. False when the file chooser was cancelled.
    bool printTarget(report::ReportPrinter::Choice &target);
    // Says that the report folder holds no reports (instead of taking the folder for one).
    void noReportsFound() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void okClick();
    void fillPrinterList();
    QString lastPdfFile_;
};

extern TPrintReport *PrintReport;

// The report window's name box and buttons, shared by the print and preview windows.
void buildReportChooser(QDialog *dialog, QComboBox *&combo, QPushButton *&ok, QPushButton *&cancel,
                        const QString &okCaption);
// OK pressed: an empty name is refused with "Need Report Filename".
void reportChooserAccepted(QDialog *dialog, QComboBox *combo);
// Selects the entry equal to name; no entry when it is not in the list.
void selectReportEntry(QComboBox *combo, const QString &name);
// The name box as the window opens: focused, its text selected, so that typing
// replaces a preselected name instead of adding to it.
void focusReportName(QComboBox *combo);
// "No reports were found in the folder ..."
void reportNoReportsFound();
