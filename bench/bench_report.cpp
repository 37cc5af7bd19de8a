// The report engine: a 200-page tools list laid out and written to PDF, against the
// floor of drawing the same text runs, lines and page breaks straight with QPainter
// into the same kind of QPdfWriter (no data, no expressions, no layout).
#include "reports/engine/datasource.h"
#include "reports/engine/output.h"
#include "reports/engine/renderer.h"
#include "reports/engine/reportfile.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// The page count the tools list must come out at; the row count below is 46 a page times this, so
// the detail band fills exactly this many pages.
constexpr int Pages = 200;

// Letter, 10 mm margins: 232.4 mm of rows between the headers and the footer, 46
// rows of 5 mm a page.
const char *const ToolsList = R"X(<?xml version="1.0" encoding="UTF-8"?>
<report format="verodan-report" version="1" title="Tool list">
  <page paper="Letter" orientation="portrait"/>
  <page-header height="12">
    <label x="0" y="0" width="120" height="8" text="Tool List" font-size="14" bold="true"/>
    <expression x="120" y="1" width="75.9" height="6" expr="FORMATDATE('yyyy-MM-dd', DATE)" align="right"/>
  </page-header>
  <column-header height="7">
    <rect x="0" y="0" width="195.9" height="6" background="#e8e8e8" pen-width="0"/>
    <label x="1" y="1" width="25" height="5" text="Tool" bold="true"/>
    <label x="27" y="1" width="70" height="5" text="Description" bold="true"/>
    <label x="98" y="1" width="30" height="5" text="Type" bold="true"/>
    <label x="129" y="1" width="20" height="5" text="Diameter" bold="true" align="right"/>
    <label x="150" y="1" width="12" height="5" text="Flutes" bold="true" align="right"/>
    <label x="164" y="1" width="31.9" height="5" text="Vendor" bold="true"/>
  </column-header>
  <detail source="ToolQueryDataSource" height="5">
    <field x="1" y="0" width="25" height="5" field="ToolQueryDataSource.T_NUMBER" font-size="9"/>
    <field x="27" y="0" width="70" height="5" field="ToolQueryDataSource.T_DESCRIPTION" font-size="9"/>
    <field x="98" y="0" width="30" height="5" field="ToolQueryDataSource.T_TOOL_TYPE" font-size="9"/>
    <field x="129" y="0" width="20" height="5" field="ToolQueryDataSource.T_DIAMETER" format="0.000" align="right" font-size="9"/>
    <field x="150" y="0" width="12" height="5" field="ToolQueryDataSource.T_FLUTES" align="right" font-size="9"/>
    <field x="164" y="0" width="31.9" height="5" field="ToolQueryDataSource.T_VENDOR" font-size="9"/>
  </detail>
  <page-footer height="8">
    <line x="0" y="1" width="195.9" height="0"/>
    <expression x="120" y="2" width="75.9" height="5" expr="'Page ' + PAGENUMBER + ' of ' + PAGECOUNT" align="right" font-size="8"/>
  </page-footer>
</report>
)X";

// Builds an in-memory source under the name the detail fields use, with the six columns they read.
// Values cycle with the row index, so the data is the same every run. Row 7, for example, gives
// "T10007", "8 mm carbide tap, 5 flutes, coated", "TAP", 1.7, 5 and vendors[2].
std::unique_ptr<report::TableDataSource> toolRows(int rows)
{
    auto s = std::make_unique<report::TableDataSource>(
        QStringLiteral("ToolQueryDataSource"),
        QStringList{QStringLiteral("T_NUMBER"), QStringLiteral("T_DESCRIPTION"), QStringLiteral("T_TOOL_TYPE"),
                    QStringLiteral("T_DIAMETER"), QStringLiteral("T_FLUTES"), QStringLiteral("T_VENDOR")});
    // Types and vendors both cycle on i % 5, so each type always pairs with the same vendor.
    const QString types[] = {QStringLiteral("END MILL"), QStringLiteral("DRILL"), QStringLiteral("TAP"),
                             QStringLiteral("FACE MILL"), QStringLiteral("REAMER")};
    const QString vendors[] = {QStringLiteral("Harvey"), QStringLiteral("Kennametal"), QStringLiteral("OSG"),
                               QStringLiteral("Sandvik"), QStringLiteral("Iscar")};
    // Each row's values must follow the order of the column list above.
    for (int i = 0; i < rows; ++i)
        s->addRow({QStringLiteral("T%1").arg(10000 + i),
                   QStringLiteral("%1 mm carbide %2, %3 flutes, coated")
                       .arg(1 + i % 25)
                       .arg(types[i % 5].toLower())
                       .arg(2 + i % 4),
                   types[i % 5], 1.0 + (i % 250) / 10.0, 2 + i % 4, vendors[i % 5]});
    return s;
}

// The floor: every item of the laid-out pages drawn with one plain painter call,
// the font and pen set only when they change.
double rawSeconds(const report::RenderedDocument &doc, const QString &file)
{
    // The floor is timed on the steady clock, from creating the writer to ending the painter, as
    // the engine's render and writePdf are.
    const auto t0 = Clock::now();
    QPdfWriter writer(file);
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    // Zero margins put the painter's origin at the paper's corner, where the item coordinates
    // start.
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    // Item coordinates are in points. This factor maps them to device units: 1200 / 72 ≈ 16.67 at
    // 1200 dpi.
    const double scale = writer.logicalDpiX() / 72.0;
    QVector<QFont> fonts;
    for (const report::TextStyle &s : doc.styles) {
        QFont f = s.font;
        // Shrinks the font by 72 / dpi to undo the painter's scale, so text keeps its size. A 9 pt
        // style becomes 0.54 pt, which the 16.67 scale draws back at 9 pt.
        f.setPointSizeF(f.pointSizeF() * 72.0 / writer.logicalDpiY());
        fonts << f;
    }
    for (int p = 0; p < doc.pageCount(); ++p) {
        // The writer opens with one page, so a new page is started only before the second and
        // later pages.
        if (p > 0)
            writer.newPage();
        painter.resetTransform();
        painter.scale(scale, scale);
        // -1 means no text style is set on this page yet, so the first text item always sets its
        // font and pen.
        int style = -1;
        for (const report::PageItem &item : doc.pages[p].items) {
            switch (item.kind) {
            case report::PageItem::Kind::Text:
                if (item.style != style) {
                    painter.setFont(fonts[item.style]);
                    painter.setPen(doc.styles[item.style].color);
                    style = item.style;
                }
                painter.drawText(item.origin, item.text);
                break;
            case report::PageItem::Kind::Line:
                painter.setPen(QPen(item.color, item.penWidth));
                painter.drawLine(item.line);
                // A line replaces the pen, so the cached style no longer matches the painter.
                // Resetting it makes the next text item set its font and pen again.
                style = -1;
                break;
            case report::PageItem::Kind::Rect: painter.fillRect(item.rect, item.fill); break;
            // Image items are left undrawn in the floor.
            case report::PageItem::Kind::Image: break;
            }
        }
    }
    // Ending the painter finishes the PDF before the clock is read, so writing the file counts in
    // the floor's time.
    painter.end();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_ReportToolsListPdf(benchmark::State &state)
{
    QString error;
    const std::optional<report::Report> rep = report::parseReport(ToolsList, QStringLiteral("toolslist.qr2"), &error);
    if (!rep) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    // 46 × 200 = 9,200 rows, exactly the 200 pages checked below.
    auto rows = toolRows(46 * Pages);
    report::ReportEnvironment env;
    env.sources = {rows.get()};
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tools.pdf"));

    // Rendered once outside timing to check the page count. The floor then draws this same
    // document every round rather than the freshly rendered one.
    const report::RenderedDocument sample = report::renderReport(*rep, env);
    if (sample.pageCount() != Pages || !sample.errors.isEmpty()) {
        state.SkipWithError("the tools list does not come out at 200 pages");
        return;
    }
    // Each round times the engine and then the floor, so that load from elsewhere
    // weighs on both alike.
    double total = 0, layout = 0, raw = 0;
    // Each round writes the engine's PDF and the floor's PDF to separate files in the same
    // temporary directory, overwriting the previous round's.
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const report::RenderedDocument doc = report::renderReport(*rep, env);
        const auto t1 = Clock::now();
        if (!report::writePdf(doc, file, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        // total covers layout plus PDF writing; layout stops at t1, before writePdf.
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        layout += std::chrono::duration<double>(t1 - t0).count();
        raw += rawSeconds(sample, dir.filePath(QStringLiteral("raw.pdf")));
    }
    // Sums are divided by the round count for means. x_raw divides the two sums directly, since
    // the counts cancel.
    const double n = double(state.iterations());
    // Pages per second from the mean round: for instance a 2 s mean gives 200 / 2 = 100.
    state.counters["pages_per_s"] = Pages / (total / n);
    state.counters["raw_pages_per_s"] = Pages / (raw / n);
    state.counters["x_raw"] = total / raw;
    state.counters["layout_ms"] = layout / n * 1e3;
    state.counters["pages"] = Pages;
}

} // namespace

// Five fixed rounds, each rendering and writing 200 pages twice.
BENCHMARK(BM_ReportToolsListPdf)->Unit(benchmark::kMillisecond)->Iterations(5);
