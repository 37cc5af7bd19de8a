#pragma once
#include "reports/engine/renderedpage.h"

#include <QString>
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

// The printer a run prints to: the host keeps one for the run, so that the set-up
// dialog's choice stays in force for later prints. It is never saved with a report.
class ReportPrinter {
public:
    ReportPrinter();
    ~ReportPrinter();
    QPrinter &printer();
    // The printer dialog; true when the user accepted it.
    bool setup(QWidget *parent = nullptr);
    bool print(const RenderedDocument &doc, QString *error);

private:
    std::unique_ptr<QPrinter> printer_;
};

} // namespace report
