#pragma once
#include "reports/engine/renderedpage.h"

#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class QWidget;

namespace report {

// Draws one page. The painter's user space must be points from the paper's corner.
void paintPage(QPainter &painter, const RenderedDocument &doc, int page);

// Pages to a PDF file; false with error set when the file cannot be written.
bool writePdf(const RenderedDocument &doc, const QString &fileName, QString *error);

// Pages to a printer, each page on paper of its own size and orientation.
bool printDocument(const RenderedDocument &doc, QPrinter &printer, QString *error);

// The printer a run prints to: what the set-up dialog chose stays in force for later
// prints. Each print gets a printer object of its own, made from that choice, so a
// print that fails leaves nothing in use that would refuse the next choice. It is never
// saved with a report.
class ReportPrinter {
public:
    // A printer by name (empty: the system's default printer), or a PDF file.
    struct Choice {
        QString printer;
        QString file;
        bool operator==(const Choice &) const = default;
    };

    ReportPrinter();
    ~ReportPrinter();
    ReportPrinter(const ReportPrinter &) = delete;
    ReportPrinter &operator=(const ReportPrinter &) = delete;

    Choice choice() const;
    void setChoice(const Choice &choice);
    // Where the host keeps the choice: read for every print and dialog, written when
    // the dialog is accepted. Neither may throw.
    void setChoiceStore(std::function<Choice()> read, std::function<void(const Choice &)> write);

    // The printer a print to target goes to: its own name, else the system's default;
    // empty when there is none (or when target is a file).
    static QString printerName(const Choice &target);
    // The printers of the system, by name.
    static QStringList systemPrinters();

    // The paper the chosen printer offers, in points.
    QPageLayout pageLayout() const;
    // The title of the next print jobs.
    void setDocName(const QString &title);

    // The printer dialog on the current choice; true when the user accepted it.
    bool setup(QWidget *parent = nullptr);
    // Prints to the current choice, or to target for this print only. Fails with error
    // set when the printer is missing or refuses the job, or the file cannot be written.
    bool print(const RenderedDocument &doc, QString *error);
    bool print(const RenderedDocument &doc, const Choice &target, QString *error);

private:
    // The dialog's settings beyond the printer (copies, duplex, colour, title); never
    // painted on.
    std::unique_ptr<QPrinter> settings_;
    Choice choice_;
    std::function<Choice()> read_;
    std::function<void(const Choice &)> write_;
};

} // namespace report
