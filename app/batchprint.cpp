/*
 * Runs the command-line batch print. The options filter and reopen the operation list, then each
 * operation becomes current in turn, with its router made current when one holds it, and the named
 * report prints into a sink that collects every rendered document. Afterwards the earlier sink and
 * flags are restored, and the collected pages go to the printer or into one PDF. Progress and
 * errors go to standard error; exit code 2 means bad arguments, 1 a failure or nothing printed,
 * and 0 success.
 */
#include "app/batchprint.h"

#include "data/datamodule.h"
#include "plan/operationlist.h"
#include "reports/engine/output.h"
#include "reports/reportrun.h"
#include "router/routerlinks.h"

#include <QRegularExpression>
#include <QTextStream>

namespace {

// The word after the first occurrence of name, or empty when name is absent or last; e.g.
// {"--pdf","a.pdf"} gives "a.pdf".
QString option(const QStringList &arguments, const QString &name)
{
    const int i = int(arguments.indexOf(name));
    return i >= 0 && i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
}

// Makes the router that holds the current operation (the first by router number) the
// current router, with its operations as the router items, so that a router page
// printed for the operation is its own router's. False when no router holds it.
bool showRouterOf(const Dataset &operations)
{
    TDataModule1 &dm = *DataModule1;
    const QVariant router = dm.ADOConnection1.scalar(
        QStringLiteral("select top 1 h.router_id from routerheading h, RouterOpLink l where l.Router_ID = h.router_id "
                       "and l.P_ID = ? order by h.routernumber, h.router_id"),
        {operations.value(QStringLiteral("P_ID"))});
    // An invalid or null result means no router links this operation.
    if (!router.isValid() || router.isNull())
        return false;
    Dataset &routers = dm.RouterQuery;
    if (!routers.isOpen())
        routers.open();
    if (!routers.locate(QStringLiteral("router_id"), router))
        return false;
    // The router window follows the current router on its own; without it the items are
    // read here.
    const QString statement = RouterLinks::itemsStatement(router.toLongLong());
    Dataset &items = dm.RouterItemsQuery;
    // Skipped when the items already hold this router's statement, so an unchanged router is not
    // re-read.
    if (!items.isOpen() || items.sql() != statement)
        items.replaceSql(statement);
    return true;
}

} // namespace

bool isBatchPrint(const QStringList &arguments)
{
    return arguments.contains(QStringLiteral("--print"));
}

int runBatchPrint(const QStringList &arguments)
{
    QTextStream err(stderr);
    const QString name = option(arguments, QStringLiteral("--print"));
    const QString pdf = option(arguments, QStringLiteral("--pdf"));
    const bool toPrinter = arguments.contains(QStringLiteral("--printer"));
    const QString filter = option(arguments, QStringLiteral("--operations"));
    // A report name and a destination are both required; --printer alone is enough without --pdf.
    if (name.isEmpty() || (pdf.isEmpty() && !toPrinter)) {
        err << "usage: verodan --print NAME [--operations FIELD=START] (--pdf OUT.pdf | --printer)\n";
        return 2;
    }
    if (!DataModule1) {
        err << "The workspace could not be opened\n";
        return 1;
    }
    Dataset &operations = DataModule1->ProgQuery;

    OperationList::Inputs in;
    if (!filter.isEmpty()) {
        const QString problem = OperationList::parseOperationsOption(filter, operations.fieldNames(), in);
        if (!problem.isEmpty()) {
            err << problem << "\n";
            return 2;
        }
    }
    try {
        OperationList::reopen(operations, OperationList::filterStatement(in, QString()));
    } catch (const std::exception &e) {
        err << e.what() << "\n";
        return 1;
    }

    // A run that writes a PDF file sends nothing to a printer, not even the documents
    // a report's VAR('PDF,...') names.
    const bool pdfDocumentsBefore = setPdfDocumentsPrinted(pdf.isEmpty());
    report::RenderedDocument all;
    // Each rendered document is appended to all instead of being output; the old sink is put back
    // after the loop.
    const ReportPrintSink before =
        setReportPrintSink([&all](report::RenderedDocument &&doc) { all.append(std::move(doc)); });
    const int count = operations.recordCount();
    for (int i = 0; i < count; ++i) {
        operations.moveTo(i);
        err << QStringLiteral("Printing %1 of %2: %3 operation %4\n")
                   .arg(i + 1)
                   .arg(count)
                   .arg(operations.text(QStringLiteral("P_PART_NUMBER")),
                        operations.text(QStringLiteral("P_OPERATION")));
        err.flush();
        const bool onRouter = showRouterOf(operations);
        // Router pages print only for an operation with a router; the previous setting returns
        // after each report.
        const bool routerReportsBefore = setRouterReportsPrinted(onRouter);
        PrintReportByName(name);
        setRouterReportsPrinted(routerReportsBefore);
    }
    setReportPrintSink(before);
    setPdfDocumentsPrinted(pdfDocumentsBefore);

    // Zero pages, including an empty operation list, counts as a failure.
    if (all.pageCount() == 0) {
        err << "Nothing was printed\n";
        return 1;
    }
    QString error;
    // --printer wins when both --pdf and --printer are given.
    const bool ok = toPrinter ? reportPrinter().print(all, &error) : report::writePdf(all, pdf, &error);
    if (!ok) {
        err << error << "\n";
        return 1;
    }
    err << QStringLiteral("%1 pages for %2 operations%3\n")
               .arg(all.pageCount())
               .arg(count)
               .arg(toPrinter ? QString() : QStringLiteral(" written to ") + pdf);
    return 0;
}
