// The report engine: expressions, pagination, groups and sub-details, composite jobs,
// the loader against malformed files, the preview, and the command-line tool end to
// end through a PDF.
#include "tests/testworkspace.h"

#include "reports/engine/datasource.h"
#include "reports/engine/expression.h"
#include "reports/engine/output.h"
#include "reports/engine/preview.h"
#include "reports/engine/renderer.h"
#include "reports/engine/reportfile.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <random>
#include <stdexcept>
#include <sys/stat.h>

using namespace report;

namespace {

// Exercises the report engine through its public calls. Reports are parsed from XML built by
// wrap(), rendered against in-memory TableDataSource tables gathered in a ReportEnvironment, and
// the resulting RenderedDocument is checked: its pages, item positions in points and collected
// error strings, against values worked out by hand. The sources are shared state: several tests
// move a source's cursor before rendering and then check that rendering left it where it was. The
// loader is fed damaged, fuzzed and non-regular files and must refuse each with a message that
// begins with the file's path or name. Later tests drive the preview through its named child
// widgets and run the command-line report tool as a separate process, reading its PDF back with
// pdftotext; PtPerMm turns the XML's millimetres into 72-per-inch points, since 25.4 mm make an
// inch.
constexpr double PtPerMm = 72.0 / 25.4;

// Builds a complete report document around a body of bands, with a Letter page element unless the
// caller passes another one.
QByteArray wrap(const QByteArray &body, const QByteArray &page = "<page paper=\"Letter\"/>")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report format=\"verodan-report\" version=\"1\">\n" + page
           + "\n" + body + "\n</report>\n";
}

// A broken fixture is not a test result.
Report mustParse(const QByteArray &xml)
{
    // Parses in memory under the name test.qr2, so any error the engine reports during rendering
    // is prefixed with that name rather than a path.
    QString error;
    std::optional<Report> r = parseReport(xml, QStringLiteral("test.qr2"), &error);
    if (!r)
        qFatal("fixture report does not load: %s", qPrintable(error));
    return *r;
}

// Builds a Tools table with the given number of rows, numbered T001, T002 and so on with zero
// padding to three digits. Every row has type A, quantity i and diameter 2.5 * i, and its date's
// day is i % 28 + 1, which keeps the day between 1 and 28 and so valid in every month.
std::unique_ptr<TableDataSource> toolSource(int rows)
{
    auto s = std::make_unique<TableDataSource>(QStringLiteral("Tools"),
                                               QStringList{QStringLiteral("T_NUMBER"), QStringLiteral("T_TYPE"),
                                                           QStringLiteral("T_QTY"), QStringLiteral("T_DIAM"),
                                                           QStringLiteral("T_DATE")});
    for (int i = 1; i <= rows; ++i)
        s->addRow({QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("A"), i, 2.5 * i,
                   QDate(2024, 3, i % 28 + 1)});
    return s;
}

// Joins the texts of all pages in page order, so a test can compare a whole document's output
// sequence with one list.
QStringList allTexts(const RenderedDocument &doc)
{
    QStringList out;
    for (const RenderedPage &p : doc.pages)
        out += p.texts();
    return out;
}

// A report of groups, sub-details and aggregates over the sources of groupSources().
const QByteArray GroupsReport = wrap(R"X(
  <title height="10"><label x="0" y="0" width="100" height="6" text="Tools by type"/></title>
  <group expression="Tools.T_TYPE">
    <header height="7"><expression x="0" y="0" width="100" height="6" expr="'Type ' + Tools.T_TYPE"/></header>
    <footer height="7"><expression x="0" y="0" width="100" height="6" expr="'Sum ' + Tools.T_TYPE + ': ' + SUM(Tools.T_QTY)"/></footer>
  </group>
  <detail source="Tools" height="6">
    <field x="0" y="0" width="30" height="5" field="Tools.T_NUMBER"/>
  </detail>
  <subdetail source="Notes" master="detail">
    <detail height="5"><expression x="10" y="0" width="30" height="5" expr="TEXT"/></detail>
  </subdetail>
  <subdetail source="Fixtures" master="report">
    <header height="8"><label x="0" y="0" width="50" height="6" text="Fixtures"/></header>
    <detail height="5"><field x="10" y="0" width="30" height="5" field="Fixtures.NAME"/></detail>
    <footer height="5"><expression x="10" y="0" width="60" height="5" expr="COUNT + ' fixtures'"/></footer>
  </subdetail>
  <summary height="8"><expression x="0" y="0" width="100" height="6" expr="'Total ' + SUM(Tools.T_QTY) + ' / ' + COUNT + ' tools'"/></summary>
)X");

// Holds the three sources that GroupsReport reads, plus an environment that points at them.
// env.sources stores addresses of this object's own members, so a copy of a GroupSources would
// still point at the original's tables.
struct GroupSources {
    TableDataSource tools{QStringLiteral("Tools"),
                          {QStringLiteral("T_NUMBER"), QStringLiteral("T_TYPE"), QStringLiteral("T_QTY")}};
    TableDataSource notes{QStringLiteral("Notes"), {QStringLiteral("TEXT")}};
    TableDataSource fixtures{QStringLiteral("Fixtures"), {QStringLiteral("NAME")}};
    ReportEnvironment env;
    GroupSources()
    {
        // Tools rows are already ordered by T_TYPE (A, A, B, C), so the group on Tools.T_TYPE
        // breaks once per type. The quantities give A a sum of 2 + 3 = 5, B 5, C 1, and a total of
        // 11.
        tools.addRow({QStringLiteral("T1"), QStringLiteral("A"), 2});
        tools.addRow({QStringLiteral("T2"), QStringLiteral("A"), 3});
        tools.addRow({QStringLiteral("T3"), QStringLiteral("B"), 5});
        tools.addRow({QStringLiteral("T4"), QStringLiteral("C"), 1});
        // Notes has a single row. Because its subdetail's master is the detail band, that row
        // prints again after each tool.
        notes.addRow({QStringLiteral("note")});
        fixtures.addRow({QStringLiteral("F1")});
        fixtures.addRow({QStringLiteral("F2")});
        env.sources = {&tools, &notes, &fixtures};
    }
};

} // namespace

// The private slots are run by QtTest in declaration order. Each slot ending in _data fills the
// rows that the slot of the same name then reads with QFETCH.
class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    void expressions_data();
    void expressions();
    void pagination();
    void memoGrowsAndMovesWhole();
    void groupsAndSubDetails();
    void noRowsStillPrints();
    void failingSourceIsListed();
    void compositeOrientation_data();
    void compositeOrientation();
    void malformedFiles_data();
    void malformedFiles();
    void fuzzedFilesNeverCrash();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void writeReadRoundTrip();
    void documentedExample();
    void preview();
    void toolRendersPdfFromSqlite();
    void toolCheckAgreesWithRender();
};

// Each row is one expression, rendered alone in a title band. The expected text is what the band
// prints, and the error column is a substring of the single collected error. An empty expected
// text means the band prints nothing at all.
void TestReportEngine::expressions_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("error"); // part of the collected error; empty: none

    // The error argument defaults to empty, so rows that must render cleanly pass only three
    // values.
    auto row = [](const char *name, const QString &expr, const QString &expected, const QString &error = {}) {
        QTest::newRow(name) << expr << expected << error;
    };
    row("precedence", QStringLiteral("1 + 2 * 3"), QStringLiteral("7"));
    row("parentheses", QStringLiteral("(1 + 2) * 3"), QStringLiteral("9"));
    row("division", QStringLiteral("7 / 2"), QStringLiteral("3.5"));
    row("unary minus", QStringLiteral("-(2 - 5)"), QStringLiteral("3"));
    // The source is moved to index 1 before rendering, so fields read the second row: T002,
    // quantity 2, diameter 5.
    row("field", QStringLiteral("Tools.T_NUMBER"), QStringLiteral("T002"));
    row("field any case", QStringLiteral("tools.t_number"), QStringLiteral("T002"));
    row("concatenation", QStringLiteral("'Tool ' + Tools.T_NUMBER + \" #\" + Tools.T_QTY"),
        QStringLiteral("Tool T002 #2"));
    // Diameter 2.5 * 2 = 5, multiplied by quantity 2, gives 10; the result prints without a
    // decimal part.
    row("arithmetic on fields", QStringLiteral("Tools.T_DIAM * Tools.T_QTY"), QStringLiteral("10"));
    row("doubled quote", QStringLiteral("'it''s'"), QStringLiteral("it's"));
    row("upper lower", QStringLiteral("UPPER('abc') + lower('DeF')"), QStringLiteral("ABCdef"));
    row("trim", QStringLiteral("'[' + TRIM('  x  ') + ']'"), QStringLiteral("[x]"));
    row("copy", QStringLiteral("COPY('abcdef', 2, 3)"), QStringLiteral("bcd"));
    row("copy past end", QStringLiteral("COPY('abc', 3, 10)"), QStringLiteral("c"));
    row("substr", QStringLiteral("SUBSTR('abcdef', 4)"), QStringLiteral("def"));
    row("format number", QStringLiteral("FORMATNUMBER('#,##0.00', 1234.5)"), QStringLiteral("1,234.50"));
    row("format number optional digits", QStringLiteral("FORMATNUMBER('0.###', 2.5)"), QStringLiteral("2.5"));
    // 2.5 lies exactly halfway, and the expected 3 shows that halves round away from zero rather
    // than to even.
    row("format number rounds half up", QStringLiteral("FORMATNUMBER('0', 2.5)"), QStringLiteral("3"));
    row("format number negative section", QStringLiteral("FORMATNUMBER('#,##0;(#,##0)', -1234)"),
        QStringLiteral("(1,234)"));
    row("format number literal", QStringLiteral("FORMATNUMERIC('0.0 \"mm\"', 3)"), QStringLiteral("3.0 mm"));
    // The row at index 1 was built with i = 2, so its day is 2 % 28 + 1 = 3.
    row("format date", QStringLiteral("FORMATDATE('dd/MM/yyyy', Tools.T_DATE)"), QStringLiteral("03/03/2024"));
    // DATE and TIME come from env.now, which the test fixes, so these rows do not depend on the
    // clock.
    row("date", QStringLiteral("FORMATDATE('yyyy-MM-dd', DATE)"), QStringLiteral("2024-05-06"));
    row("time", QStringLiteral("FORMATDATE('hh:mm', TIME)"), QStringLiteral("08:15"));
    row("date arithmetic", QStringLiteral("FORMATDATE('yyyy-MM-dd', DATE + 30)"), QStringLiteral("2024-06-05"));
    row("if", QStringLiteral("IF(Tools.T_QTY > 1, 'many', 'few')"), QStringLiteral("many"));
    row("logic", QStringLiteral("3 = 3 AND NOT ('a' <> 'a') OR FALSE"), QStringLiteral("True"));
    row("text comparison", QStringLiteral("'b' > 'a'"), QStringLiteral("True"));
    // INT(7.9) = 7, ROUND(2.345, 2) = 2.35 and ABS(-1) = 1; they add up to 10.35.
    row("number functions", QStringLiteral("INT(7.9) + ROUND(2.345, 2) + ABS(-1)"), QStringLiteral("10.35"));
    // The report has a single title band and so only one page, which makes both PAGENUMBER and
    // PAGECOUNT() equal 1.
    row("page number", QStringLiteral("'Page ' + PAGENUMBER + ' of ' + PAGECOUNT()"), QStringLiteral("Page 1 of 1"));
    row("var", QStringLiteral("VAR('PICFILE')"), QStringLiteral("host:PICFILE"));
    // A number passed to VAR reaches the host callback as empty text, so the callback returns only
    // its prefix.
    row("var number reaches host empty", QStringLiteral("VAR(12)"), QStringLiteral("host:"));
    // The host callback returns 300 characters for LONG; the expected 255 shows that the engine
    // cuts VAR results to that length.
    row("var kept to 255", QStringLiteral("VAR('LONG')"), QString(255, QLatin1Char('x')));
    // An exception thrown by the host is caught and becomes a collected error naming the VAR
    // argument, and the band prints nothing.
    row("var throws", QStringLiteral("VAR('THROW')"), QString(), QStringLiteral("VAR(THROW) failed: no such table"));
    row("division by zero", QStringLiteral("1 / 0"), QString(), QStringLiteral("division by zero"));
    row("unknown field", QStringLiteral("Tools.NOPE"), QString(), QStringLiteral("Tools has no field NOPE"));
    row("unknown source", QStringLiteral("Nope.X"), QString(), QStringLiteral("no data source is named Nope"));
    row("unknown function", QStringLiteral("FROB(1)"), QString(), QStringLiteral("unknown function FROB"));
    row("incomplete", QStringLiteral("1 +"), QString(), QStringLiteral("unexpected 'end of text'"));
    row("unclosed string", QStringLiteral("'abc"), QString(), QStringLiteral("the string is not closed"));
    row("wrong arity", QStringLiteral("COPY('a')"), QString(), QStringLiteral("COPY takes 3 argument(s)"));
    row("nested aggregate", QStringLiteral("SUM(SUM(1))"), QString(),
        QStringLiteral("SUM cannot stand inside another aggregate"));
    row("text as number", QStringLiteral("'abc' * 2"), QString(), QStringLiteral("'abc' is not a number"));
    // 500 nested parentheses must exceed the engine's nesting limit and give an error rather than
    // run out of stack.
    row("too deep", QString(500, QLatin1Char('(')) + QStringLiteral("1") + QString(500, QLatin1Char(')')), QString(),
        QStringLiteral("nested too deeply"));
    // Long runs of one operator need no nesting: they evaluate without exhausting the stack.
    auto run = [](const QString &term, const QString &op, const QString &last) {
        // Joins 100,000 copies of the term with the operator and then appends the operator and one
        // more term. For the sum that is 100,000 ones plus 1, which is 100001.
        return QStringList(100000, term).join(op) + op + last;
    };
    row("long sum", run(QStringLiteral("1"), QStringLiteral("+"), QStringLiteral("1")), QStringLiteral("100001"));
    // Multiplying 100,000 ones and then 2 leaves 2, which also checks that the chain of products
    // is evaluated from end to end.
    row("long product", run(QStringLiteral("1"), QStringLiteral("*"), QStringLiteral("2")), QStringLiteral("2"));
    row("long and", run(QStringLiteral("TRUE"), QStringLiteral(" AND "), QStringLiteral("TRUE")),
        QStringLiteral("True"));
    row("long or", run(QStringLiteral("FALSE"), QStringLiteral(" OR "), QStringLiteral("TRUE")),
        QStringLiteral("True"));
    row("long comparison", run(QStringLiteral("1"), QStringLiteral("="), QStringLiteral("1")), QStringLiteral("True"));
}

// Renders one expression row and checks the printed text, the single error with its file and line
// prefix, and that the source cursor comes back to where it started.
void TestReportEngine::expressions()
{
    QFETCH(QString, expr);
    QFETCH(QString, expected);
    QFETCH(QString, error);

    auto tools = toolSource(3);
    tools->moveTo(1);
    // HTML escaping turns quotes, < and & into entities, so the expression can sit inside a
    // double-quoted XML attribute and reach the parser unchanged.
    QByteArray attr = expr.toHtmlEscaped().toUtf8();
    const Report r = mustParse(wrap(
        "<title height=\"10\"><expression x=\"0\" y=\"0\" width=\"150\" height=\"6\" expr=\"" + attr + "\"/></title>"));
    ReportEnvironment env;
    env.sources = {tools.get()};
    env.now = QDateTime(QDate(2024, 5, 6), QTime(8, 15, 30));
    // The host callback throws for THROW, returns 300 x characters for LONG and otherwise echoes
    // its argument behind host:, so each VAR row can tell which path it took.
    env.var = [](const QString &text) -> QString {
        if (text == QLatin1String("THROW"))
            throw std::runtime_error("no such table");
        if (text == QLatin1String("LONG"))
            return QString(300, QLatin1Char('x'));
        return QStringLiteral("host:") + text;
    };
    const RenderedDocument doc = renderReport(r, env);
    QCOMPARE(doc.pageCount(), 1);
    QCOMPARE(doc.pages[0].texts(), expected.isEmpty() ? QStringList() : QStringList{expected});
    if (error.isEmpty()) {
        QCOMPARE(doc.errors, QStringList());
    } else {
        QCOMPARE(doc.errors.size(), 1);
        QVERIFY2(doc.errors[0].startsWith(QStringLiteral("test.qr2, line 4: ")), qPrintable(doc.errors[0]));
        QVERIFY2(doc.errors[0].contains(error), qPrintable(doc.errors[0]));
    }
    // Rendering walks the source but must put the cursor back at 1, where the test left it.
    QCOMPARE(tools->position(), 1);
}

void TestReportEngine::pagination()
{
    // Header 10 mm, column header 6 mm, footer 10 mm, rows 7 mm on Letter with 10 mm
    // margins: the room for rows on every page is 279.4 - 20 - 26 mm.
    const Report r = mustParse(wrap(R"X(
      <page-header height="10"><label x="0" y="0" width="50" height="6" text="HEADER"/></page-header>
      <column-header height="6"><label x="0" y="0" width="50" height="5" text="Number"/></column-header>
      <detail source="Tools" height="7"><field x="0" y="0" width="30" height="6" field="Tools.T_NUMBER"/></detail>
      <page-footer height="10">
        <expression x="0" y="2" width="60" height="6" expr="'Page ' + PAGENUMBER + ' of ' + PAGECOUNT"/>
        <expression x="100" y="2" width="60" height="6" expr="IF(PAGENUMBER = PAGECOUNT, 'End of ' + Tools.T_NUMBER, '')"/>
        <expression x="160" y="2" width="30" height="6" expr="IF(PAGENUMBER &lt; PAGECOUNT, 'continued', '')"/>
      </page-footer>
    )X"));
    auto tools = toolSource(100);
    tools->moveTo(40);
    ReportEnvironment env;
    env.sources = {tools.get()};
    const RenderedDocument doc = renderReport(r, env);
    QCOMPARE(doc.errors, QStringList());

    // Room for rows is 279.4 - 20 - 26 = 233.4 mm; at 7 mm a row that gives int(33.34) = 33 rows a
    // page. Rounding 100 / 33 up gives (100 + 32) / 33 = 4 pages, and the last page holds 100 - 99
    // = 1 row.
    const int perPage = int((279.4 - 20 - 26) / 7);
    const int pages = (100 + perPage - 1) / perPage;
    QCOMPARE(doc.pageCount(), pages);
    // The footer band starts 10 mm for the bottom margin plus 10 mm for its own height above the
    // bottom of the page: 259.4 mm, converted to points.
    const double footerTop = (279.4 - 10 - 10) * PtPerMm;
    int next = 1;
    for (int p = 0; p < pages; ++p) {
        const RenderedPage &page = doc.pages[p];
        // Letter is 8.5 by 11 inches, which is 612 by 792 points.
        QCOMPARE(page.size, QSizeF(612, 792));
        const PageItem *header = page.findText(QStringLiteral("HEADER"));
        QVERIFY(header);
        // The page header sits at the top margin, 10 mm. The column header follows right after it,
        // at 10 + 10 = 20 mm.
        QCOMPARE(header->rect.top(), 10 * PtPerMm);
        const PageItem *column = page.findText(QStringLiteral("Number"));
        QVERIFY(column);
        QCOMPARE(column->rect.top(), 20 * PtPerMm);
        const PageItem *footer = page.findText(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages));
        QVERIFY(footer);
        QCOMPARE(footer->rect.top(), footerTop + 2 * PtPerMm);
        // The footer expression reads Tools.T_NUMBER, so on the last page it sees the last row,
        // T100. Its IF prints text only where PAGENUMBER equals PAGECOUNT.
        QCOMPARE(bool(page.findText(QStringLiteral("End of T100"))), p == pages - 1);
        QCOMPARE(page.texts().contains(QStringLiteral("continued")), p < pages - 1);

        // Rows follow one another below the column header and stop before the footer.
        int rowsHere = 0;
        // Only the row fields begin with T here: HEADER, Number and the Page texts do not. next
        // carries across pages, so this also checks that no row is skipped or repeated at a page
        // break.
        for (const PageItem &item : page.items) {
            if (!item.text.startsWith(QLatin1Char('T')))
                continue;
            QCOMPARE(item.text, QStringLiteral("T%1").arg(next, 3, 10, QLatin1Char('0')));
            // Rows start at 10 mm margin + 10 mm header + 6 mm column header = 26 mm and step down
            // 7 mm each.
            QCOMPARE(item.rect.top(), (26 + 7 * rowsHere) * PtPerMm);
            // The 0.001 allowance absorbs floating-point error in the conversion from millimetres
            // to points.
            QVERIFY(item.rect.top() + 7 * PtPerMm <= footerTop + 0.001);
            ++next;
            ++rowsHere;
        }
        QCOMPARE(rowsHere, p < pages - 1 ? perPage : 100 - perPage * (pages - 1));
    }
    QCOMPARE(next, 101);
    // The cursor was moved to 40 before rendering, and rendering must restore it.
    QCOMPARE(tools->position(), 40);
}

void TestReportEngine::memoGrowsAndMovesWhole()
{
    // can-grow lets the detail band grow taller than its 6 mm when the memo's wrapped text needs
    // more room.
    const Report r = mustParse(wrap(R"X(
      <detail source="Notes" height="6" can-grow="true">
        <field x="0" y="0" width="20" height="5" field="Notes.ID"/>
        <memo x="30" y="0" width="40" height="5" field="Notes.TEXT" frame="all"/>
      </detail>
    )X"));
    TableDataSource notes(QStringLiteral("Notes"), {QStringLiteral("ID"), QStringLiteral("TEXT")});
    // 150 words of text cannot fit in a 40 mm by 5 mm memo, so the memo must wrap onto many lines
    // and grow the band.
    const QString longText = QStringLiteral("word ").repeated(150).trimmed();
    notes.addRow({QStringLiteral("N1"), QStringLiteral("short")});
    notes.addRow({QStringLiteral("N2"), longText});
    notes.addRow({QStringLiteral("N3"), longText});
    ReportEnvironment env;
    env.sources = {&notes};
    const RenderedDocument doc = renderReport(r, env);
    QCOMPARE(doc.errors, QStringList());

    // Every memo line stays within the memo's width; N2 grows its band, so N3 cannot
    // follow on page 1 and moves whole to page 2.
    QCOMPARE(doc.pageCount(), 2);
    const PageItem *n2 = doc.pages[0].findText(QStringLiteral("N2"));
    QVERIFY(n2);
    // N1 holds only short text and keeps the 6 mm band height, so N2 starts at 10 mm margin + 6 mm
    // = 16 mm.
    QCOMPARE(n2->rect.top(), 16 * PtPerMm);
    QVERIFY(!doc.pages[0].findText(QStringLiteral("N3")));
    const PageItem *n3 = doc.pages[1].findText(QStringLiteral("N3"));
    QVERIFY(n3);
    // A band that does not fit in the rest of a page moves whole to the next page rather than
    // splitting, so N3 starts at the top margin.
    QCOMPARE(n3->rect.top(), 10 * PtPerMm);
    int words = 0;
    double lastTop = 0;
    for (const PageItem &item : doc.pages[1].items) {
        // Only the memo's text lines begin with word. Every other item on page 2 is skipped.
        if (item.kind != PageItem::Kind::Text || !item.text.startsWith(QStringLiteral("word")))
            continue;
        QVERIFY(!item.clip);
        // The memo's x of 30 mm plus the 10 mm margin puts its left edge at 40 mm and its right
        // edge at 80 mm; 0.01 points of tolerance absorb rounding.
        QVERIFY(item.rect.left() >= 40 * PtPerMm - 0.01);
        QVERIFY(item.rect.right() <= 80 * PtPerMm + 0.01);
        // Each line sits below the one before it, so lines do not overlap.
        QVERIFY(item.rect.top() > lastTop);
        lastTop = item.rect.top();
        words += int(item.text.split(QLatin1Char(' ')).size());
    }
    // Counting words over all lines checks that wrapping neither drops nor repeats words of the
    // 150.
    QCOMPARE(words, 150);
}

void TestReportEngine::groupsAndSubDetails()
{
    const Report r = mustParse(GroupsReport);
    GroupSources s;
    // The cursors are moved off their first rows to show that rendering restores them.
    s.tools.moveTo(2);
    s.fixtures.moveTo(1);
    const RenderedDocument doc = renderReport(r, s.env);
    QCOMPARE(doc.errors, QStringList());
    // Each tool's note follows it because that subdetail's master is the detail band. The Fixtures
    // subdetail, whose master is the report, prints once after all the details, and the summary
    // prints last. Group footers sum only their own group's rows.
    QCOMPARE(allTexts(doc), (QStringList{QStringLiteral("Tools by type"),
                                         QStringLiteral("Type A"),
                                         QStringLiteral("T1"),
                                         QStringLiteral("note"),
                                         QStringLiteral("T2"),
                                         QStringLiteral("note"),
                                         QStringLiteral("Sum A: 5"),
                                         QStringLiteral("Type B"),
                                         QStringLiteral("T3"),
                                         QStringLiteral("note"),
                                         QStringLiteral("Sum B: 5"),
                                         QStringLiteral("Type C"),
                                         QStringLiteral("T4"),
                                         QStringLiteral("note"),
                                         QStringLiteral("Sum C: 1"),
                                         QStringLiteral("Fixtures"),
                                         QStringLiteral("F1"),
                                         QStringLiteral("F2"),
                                         QStringLiteral("2 fixtures"),
                                         QStringLiteral("Total 11 / 4 tools")}));
    QCOMPARE(s.tools.position(), 2);
    QCOMPARE(s.fixtures.position(), 1);
    // Notes was never moved, so it must come back at index 0 after being walked once per tool.
    QCOMPARE(s.notes.position(), 0);
}

// With Tools and Fixtures empty, no group or fixtures band prints. The title and summary still
// print, on one page, and the aggregates read 0.
void TestReportEngine::noRowsStillPrints()
{
    const Report r = mustParse(GroupsReport);
    GroupSources s;
    s.tools.clearRows();
    s.fixtures.clearRows();
    const RenderedDocument doc = renderReport(r, s.env);
    QCOMPARE(doc.errors, QStringList());
    QCOMPARE(doc.pageCount(), 1);
    QCOMPARE(allTexts(doc), (QStringList{QStringLiteral("Tools by type"), QStringLiteral("Total 0 / 0 tools")}));
}

// The subclass throws from next() once the cursor reaches index 2. By then T1, T2 and T3 (indexes
// 0 to 2) have printed, so the output stops after T3.
void TestReportEngine::failingSourceIsListed()
{
    // A host source that fails while it is walked (a database gone away).
    struct Failing : TableDataSource {
        using TableDataSource::TableDataSource;
        void next() override
        {
            if (position() == 2)
                throw std::runtime_error("disk I/O error");
            TableDataSource::next();
        }
    };
    Failing tools(QStringLiteral("Tools"), {QStringLiteral("T_NUMBER")});
    for (int i = 1; i <= 5; ++i)
        tools.addRow({QStringLiteral("T%1").arg(i)});
    tools.moveTo(4);
    const Report r = mustParse(wrap(R"X(
      <detail source="Tools" height="6"><field x="0" y="0" width="30" height="5" field="Tools.T_NUMBER"/></detail>
    )X"));
    ReportEnvironment env;
    env.sources = {&tools};
    const RenderedDocument doc = renderReport(r, env);
    // An error from walking a source carries only the file name, with no line number, and the
    // render still returns the pages made so far.
    QCOMPARE(doc.errors, QStringList{QStringLiteral("test.qr2: disk I/O error")});
    QCOMPARE(allTexts(doc), (QStringList{QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3")}));
    // The cursor is restored to 4 even though the walk ended with an exception.
    QCOMPARE(tools.position(), 4);
}

void TestReportEngine::compositeOrientation_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::newRow("portrait") << false;
    QTest::newRow("landscape") << true;
}

// Renders an A4 portrait report followed by a custom landscape report as one composite job. The
// composite flag decides the orientation, and every page comes out Letter-sized, whatever each
// report declares.
void TestReportEngine::compositeOrientation()
{
    QFETCH(bool, landscape);
    const QByteArray footer = "<page-footer height=\"8\"><expression x=\"0\" y=\"0\" width=\"60\" height=\"6\" "
                              "expr=\"'Page ' + PAGENUMBER + ' of ' + PAGECOUNT\"/></page-footer>";
    const Report a4 = mustParse(
        wrap("<title height=\"10\"><label x=\"0\" y=\"0\" width=\"50\" height=\"6\" text=\"First\"/></title>" + footer,
             "<page paper=\"A4\" orientation=\"portrait\"/>"));
    const Report wide =
        mustParse(wrap("<detail source=\"Tools\" height=\"7\"><field x=\"0\" y=\"0\" width=\"30\" height=\"6\" "
                       "field=\"Tools.T_NUMBER\"/></detail>"
                           + footer,
                       "<page paper=\"Custom\" width=\"100\" height=\"150\" orientation=\"landscape\"/>"));
    auto tools = toolSource(40);
    ReportEnvironment env;
    env.sources = {tools.get()};
    const RenderedDocument doc = renderComposite({&a4, &wide}, env, landscape);
    QCOMPARE(doc.errors, QStringList());

    const QSizeF letter = landscape ? QSizeF(792, 612) : QSizeF(612, 792);
    // The expected number of pages for the second report is found by rendering it alone on the
    // same Letter page and orientation that the composite imposes.
    const int widePages = renderReport(wide, env,
                                       [&] {
                                           PageSetup p = wide.page;
                                           p.paper = Paper::Letter;
                                           p.landscape = landscape;
                                           return p;
                                       }())
                              .pageCount();
    // At least two pages are needed so that the per-report page numbering below checks something
    // beyond page 1.
    QVERIFY(widePages >= 2);
    QCOMPARE(doc.pageCount(), 1 + widePages);
    for (const RenderedPage &page : doc.pages) {
        QCOMPARE(page.size, letter);
        QCOMPARE(page.landscape, landscape);
    }
    // Each report numbers its own pages.
    QVERIFY(doc.pages[0].findText(QStringLiteral("First")));
    QVERIFY(doc.pages[0].findText(QStringLiteral("Page 1 of 1")));
    // Composite page index p is page p of the second report, because the first report takes index
    // 0; PAGECOUNT counts only that report's pages.
    for (int p = 1; p < doc.pageCount(); ++p)
        QVERIFY(doc.pages[p].findText(QStringLiteral("Page %1 of %2").arg(p).arg(widePages)));
}

// Each row pairs file bytes with the start of the expected message, which comes after the
// temporary folder's path. A file that is not a report at all gets a message without a line
// number; a damaged report names the line.
void TestReportEngine::malformedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");

    const QByteArray head = "<?xml version=\"1.0\"?>\n<report format=\"verodan-report\" version=\"1\">\n";
    QTest::newRow("old binary report") << QByteArray("TPF0\x0bTQuickRep\x08QuickRep1\x04Left\x02\x00", 28)
                                       << QStringLiteral("bad.qr2 is not a report file of this program");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("bad.qr2 is not a report file of this program");
    QTest::newRow("other xml") << QByteArray("<html><body/></html>")
                               << QStringLiteral("bad.qr2 is not a report file of this program");
    QTest::newRow("other format") << QByteArray("<report format=\"other\" version=\"1\"/>")
                                  << QStringLiteral("bad.qr2 is not a report file of this program");
    QTest::newRow("newer version") << QByteArray("<report format=\"verodan-report\" version=\"7\"/>")
                                   << QStringLiteral(
                                          "bad.qr2 was written by a newer version of the program (report format 7");
    QTest::newRow("truncated") << head + "<title height=\"5\">\n<label x=\"0\" y=\"0\" wid"
                               << QStringLiteral("bad.qr2, line 4: ");
    QTest::newRow("unclosed band") << head + "<title height=\"5\">\n"
                                   << QStringLiteral("bad.qr2, line 4: the file ends too early");
    QTest::newRow("mismatched tag") << head + "<title height=\"5\">\n</detail>\n</report>"
                                    << QStringLiteral("bad.qr2, line 4: ");
    QTest::newRow("unknown band") << head + "<page/>\n<titel height=\"5\"/>\n</report>"
                                  << QStringLiteral("bad.qr2, line 4: <titel> is not a part of a report");
    // Numbers are checked in a fixed order: text that does not parse, then a value outside the
    // allowed range. inf counts as not a number.
    QTest::newRow("bad number") << head + "<title height=\"abc\"/>\n</report>"
                                << QStringLiteral("bad.qr2, line 3: height=\"abc\" is not a number");
    QTest::newRow("negative height") << head + "<title height=\"-4\"/>\n</report>"
                                     << QStringLiteral("bad.qr2, line 3: height=\"-4\" is out of range");
    QTest::newRow("not finite") << head + "<title height=\"inf\"/>\n</report>"
                                << QStringLiteral("bad.qr2, line 3: height=\"inf\" is not a number");
    // Unknown attributes are refused even when the correct attribute is also present.
    QTest::newRow("misspelt attribute") << head + "<title hieght=\"5\" height=\"5\"/>\n</report>"
                                        << QStringLiteral("bad.qr2, line 3: <title> has no attribute hieght");
    QTest::newRow("label without text")
        << head + "<title height=\"5\">\n<label x=\"0\" y=\"0\" width=\"5\" height=\"5\"/>\n</title></report>"
        << QStringLiteral("bad.qr2, line 4: <label> needs the attribute text");
    QTest::newRow("field without source")
        << head + "<title height=\"5\">\n<field width=\"5\" height=\"5\" field=\"NoDot\"/>\n</title></report>"
        << QStringLiteral("bad.qr2, line 4: field=\"NoDot\" must read Source.Field");
    QTest::newRow("memo with two contents")
        << head + "<title height=\"5\">\n<memo width=\"5\" height=\"5\" text=\"a\" expr=\"1\"/>\n</title></report>"
        << QStringLiteral("bad.qr2, line 4: <memo> needs exactly one of text, field, expr");
    QTest::newRow("bad alignment") << head
                                          + "<title height=\"5\">\n<label width=\"5\" height=\"5\" text=\"a\" "
                                            "align=\"middle\"/>\n</title></report>"
                                   << QStringLiteral(
                                          "bad.qr2, line 4: align=\"middle\" must be one of: left, center, right");
    QTest::newRow("bad colour") << head
                                       + "<title height=\"5\">\n<label width=\"5\" height=\"5\" text=\"a\" "
                                         "color=\"#zz0000\"/>\n</title></report>"
                                << QStringLiteral("bad.qr2, line 4: color=\"#zz0000\" is not a colour");
    QTest::newRow("two details") << head + "<detail height=\"5\"/>\n<detail height=\"5\"/>\n</report>"
                                 << QStringLiteral("bad.qr2, line 4: <detail> appears twice");
    QTest::newRow("group without detail") << head + "<group expression=\"1\">\n</group>\n</report>"
                                          << QStringLiteral("bad.qr2, line 3: a group needs a <detail> band to break");
    QTest::newRow("subdetail without detail")
        << head + "<subdetail source=\"S\">\n<header height=\"4\"/>\n</subdetail>\n</report>"
        << QStringLiteral("bad.qr2, line 3: the subdetail on S has no <detail> band");
    // A DOCTYPE with an entity declaration is refused outright, so entities defined in it are
    // never expanded.
    QTest::newRow("doctype") << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY a \"aaaa\">]>\n<report "
                                           "format=\"verodan-report\" version=\"1\"/>")
                             << QStringLiteral("bad.qr2, line 2: document type declarations are not allowed");
    // 150 mm + 60 mm of side margins is at least the width of an A4 page, so no room is left; this
    // check names no line.
    QTest::newRow("margins fill the page")
        << head + "<page paper=\"A4\" margin-left=\"150\" margin-right=\"60\"/>\n</report>"
        << QStringLiteral("bad.qr2: the margins leave no room on the page");
    QTest::newRow("custom size missing") << head + "<page paper=\"Custom\" width=\"100\"/>\n</report>"
                                         << QStringLiteral("bad.qr2, line 3: <page> needs the attribute height");
    QTest::newRow("stray text") << head + "<title height=\"5\">hello</title>\n</report>"
                                << QStringLiteral("bad.qr2, line 3: unexpected text \"hello\"");
    // Anything after the root element closes is an error on the line where it appears.
    QTest::newRow("content after report") << head + "</report>\n<report/>" << QStringLiteral("bad.qr2, line 4: ");
    // A damaged report says what is wrong and where; a file of another kind does not.
    QTest::newRow("byte not UTF-8 in an element")
        << head + "<title height=\"5\">\n<label width=\"5\" height=\"5\" text=\"a\xff\"/>\n</title></report>"
        << QStringLiteral("bad.qr2, line 4: the byte 0xFF is not UTF-8 text");
    QTest::newRow("byte not UTF-8 in the root")
        << QByteArray("<?xml version=\"1.0\"?>\n<report format=\"verodan-report\" version=\"1\" title=\"Gr\xfc\xdf\"/>")
        << QStringLiteral("bad.qr2, line 2: the byte 0xFC is not UTF-8 text");
    // A multi-byte UTF-8 sequence that the end of the file cuts short is still reported, with the
    // line it stands on.
    QTest::newRow("UTF-8 cut short at the end")
        << head + "<page/>\n</report>\n<!-- \xc3" << QStringLiteral("bad.qr2, line 5: the byte 0xC3 is not UTF-8 text");
    QTest::newRow("undefined entity in the root")
        << QByteArray("<report format=\"verodan-report\"\n version=\"1\" title=\"&nbsp;\"/>")
        << QStringLiteral("bad.qr2, line 2: Entity 'nbsp' not declared");
    QTest::newRow("undefined entity in an element")
        << head + "<title height=\"5\">\n<label width=\"5\" height=\"5\" text=\"&eacute;\"/>\n</title></report>"
        << QStringLiteral("bad.qr2, line 4: Entity 'eacute' not declared");
    QTest::newRow("picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01", 20)
                             << QStringLiteral("bad.qr2 is not a report file of this program");
}

// Writes each row's bytes to bad.qr2 in a fresh temporary folder and loads it from there. The
// message must begin with the folder path; after the path separator, the rest must begin with the
// expected text.
void TestReportEngine::malformedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bad.qr2"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    QString message;
    QVERIFY(!loadReport(file, &message));
    QVERIFY2(message.startsWith(dir.path()), qPrintable(message));
    // The + 1 skips the path separator between the folder and the file name.
    const QString relative = message.mid(dir.path().size() + 1);
    QVERIFY2(relative.startsWith(error), qPrintable(message));
}

// Loads every prefix of a valid report and then thousands of randomly damaged copies, checking
// that no input crashes the loader or the renderer.
void TestReportEngine::fuzzedFilesNeverCrash()
{
    // Every prefix of a valid file, then random damage: each load either succeeds or
    // names the file; whatever loads also lays out.
    const QByteArray valid = GroupsReport;
    QVERIFY(parseReport(valid, QStringLiteral("f.qr2"), nullptr));
    GroupSources s;
    int loaded = 0, refused = 0;
    // Returns true when a refused load's error starts with the file name, or when a loaded report
    // renders at least one page and leaves the Tools cursor at 0. Both outcomes are counted.
    auto check = [&](const QByteArray &data) {
        QString error;
        const std::optional<Report> r = parseReport(data, QStringLiteral("f.qr2"), &error);
        if (!r) {
            ++refused;
            return error.startsWith(QStringLiteral("f.qr2"));
        }
        ++loaded;
        const RenderedDocument doc = renderReport(*r, s.env);
        return doc.pageCount() >= 1 && s.tools.position() == 0;
    };
    // Prefixes run from 0 bytes up to one byte short of the whole file, so every one of them is an
    // incomplete document.
    for (int n = 0; n < valid.size(); ++n)
        QVERIFY2(check(valid.left(n)), qPrintable(QStringLiteral("prefix of %1 bytes").arg(n)));

    // A fixed seed makes the damaged files the same on every run, so a failure can be reproduced.
    std::mt19937 rng(20240506);
    const QByteArray alphabet = "<>/=\"'&;# \n0123456789.-abcdefghijklmnopqrstuvwxyzT()+*,[]\x00\xff";
    for (int round = 0; round < 3000; ++round) {
        QByteArray data = valid;
        // One to four edits per copy. Each replaces a byte, deletes up to 40 bytes, inserts a copy
        // of up to 60 bytes taken from elsewhere in the data, or inserts a single byte.
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits && !data.isEmpty(); ++e) {
            const int at = int(rng() % data.size());
            switch (rng() % 4) {
            case 0: data[at] = alphabet[int(rng() % alphabet.size())]; break;
            case 1: data.remove(at, 1 + int(rng() % 40)); break;
            case 2: data.insert(at, data.mid(int(rng() % data.size()), 1 + int(rng() % 60))); break;
            case 3: data.insert(at, alphabet[int(rng() % alphabet.size())]); break;
            }
        }
        // On failure the damaged data is printed as the message, so the input can be recovered.
        QVERIFY2(check(data), data.constData());
    }
    // The thresholds make sure the random damage exercises both paths: enough loads to reach the
    // renderer, and enough refusals to reach the error messages.
    QVERIFY(loaded > 50);
    QVERIFY(refused > 1000);
}

// Each row names a kind of file that must not be read and the reason the error has to give.
void TestReportEngine::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("folder") << "folder"
                            << "it is a folder";
    QTest::newRow("pipe") << "pipe"
                          << "it is not a regular file"; // opening it would wait for a writer
    QTest::newRow("device") << "device"
                            << "it is not a regular file"; // /dev/zero never ends
    QTest::newRow("too large") << "too large"
                               << "it is larger than";
}

// Makes bad.qr2 a folder, a named pipe, a symbolic link to /dev/zero or a sparse 65 MiB file. Each
// must be refused by loadReport and also when it is named as an image's file.
void TestReportEngine::onlyRegularFilesAreRead()
{
    // Chosen as a report and as a report's picture: refused at once, nothing read.
    QFETCH(QString, kind);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.qr2"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bad.qr2")));
    } else if (kind == QLatin1String("pipe")) {
        // A FIFO has no writer here, so an open that blocked would hang the test; refusal must
        // come from the file's type, before any read.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("device")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        QFile big(path); // sparse: larger than any limit without using the disk
        QVERIFY(big.open(QIODevice::WriteOnly));
        // resize extends the file without writing data, so it takes up no disk space.
        QVERIFY(big.resize(qint64(65) * 1024 * 1024));
    }

    QString error;
    QVERIFY(!loadReport(path, &error));
    // The reason follows cannot be read: directly; for the size case only its start is checked,
    // because the limit itself is not part of the expectation.
    QVERIFY2(error.startsWith(path + QStringLiteral(" cannot be read: ") + why), qPrintable(error));

    const Report r = mustParse(wrap("<title height=\"20\"><image x=\"0\" y=\"0\" width=\"20\" height=\"20\" file=\""
                                    + path.toHtmlEscaped().toUtf8() + "\"/></title>"));
    // The image refusal does not stop rendering: it becomes the one collected error.
    const RenderedDocument doc = renderReport(r, ReportEnvironment());
    QCOMPARE(doc.errors.size(), 1);
    QVERIFY2(doc.errors[0].contains(QStringLiteral("the image %1 cannot be read: %2").arg(path, why)),
             qPrintable(doc.errors[0]));
}

// Saves the groups report, loads it back, and requires the same serialized text and the same
// rendered output as the original.
void TestReportEngine::writeReadRoundTrip()
{
    QTemporaryDir dir;
    const Report r = mustParse(GroupsReport);
    const QString file = dir.filePath(QStringLiteral("copy.qr2"));
    QString error;
    QVERIFY2(saveReport(r, file, &error), qPrintable(error));
    const std::optional<Report> again = loadReport(file, &error);
    QVERIFY2(again, qPrintable(error));
    // Comparing writeReport output checks that saving and loading lost and added nothing that the
    // writer emits.
    QCOMPARE(writeReport(*again), writeReport(r));
    GroupSources s;
    QCOMPARE(allTexts(renderReport(*again, s.env)), allTexts(renderReport(r, s.env)));
}

// The example is the first xml code fence after the heading A complete example in the format's
// documentation, fed to the parser exactly as written there.
void TestReportEngine::documentedExample()
{
    // The complete example of the format's documentation loads and prints.
    QFile docFile(QStringLiteral(VERODAN_SOURCE_DIR "/docs/report-format.md"));
    QVERIFY(docFile.open(QIODevice::ReadOnly));
    const QByteArray doc = docFile.readAll();
    const qsizetype section = doc.indexOf("## A complete example");
    // + 7 skips the fence marker and its newline, so the slice starts at the XML itself. If the
    // marker were missing, indexOf would give -1 and start would be 6, which the check below
    // rejects.
    const qsizetype start = doc.indexOf("```xml\n", section) + 7;
    const qsizetype end = doc.indexOf("```", start);
    QVERIFY(section > 0 && start > section && end > start);
    QString error;
    const std::optional<Report> r = parseReport(doc.mid(start, end - start), QStringLiteral("sheet.qr2"), &error);
    QVERIFY2(r, qPrintable(error));

    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("part.png"));
    // A 300 by 100 picture has a width-to-height ratio of 3, which the checks at the end expect to
    // survive scaling.
    QImage image(300, 100, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(picture));

    TableDataSource op(QStringLiteral("ProgDataSource"),
                       {QStringLiteral("P_PART_NUMBER"), QStringLiteral("P_OPERATION"), QStringLiteral("T_MACHINE"),
                        QStringLiteral("P_DATE"), QStringLiteral("P_DESCRIPTION"), QStringLiteral("P_PICTURE")});
    op.addRow({QStringLiteral("PN-1"), QStringLiteral("10"), QStringLiteral("MILL-1"),
               QDateTime(QDate(2024, 3, 4), QTime(7, 30)), QStringLiteral("Bracket"), picture});
    TableDataSource tools(QStringLiteral("ToolDataSource"),
                          {QStringLiteral("S_NUMBER"), QStringLiteral("T_NUMBER"), QStringLiteral("T_DESCRIPTION"),
                           QStringLiteral("T_DIAMETER"), QStringLiteral("T_SPEED"), QStringLiteral("T_TOOL_TYPE"),
                           QStringLiteral("T_NUM_REQ")});
    tools.addRow({1, QStringLiteral("T1"), QStringLiteral("Drill"), 8.0, 3580, QStringLiteral("drill"), 1});
    tools.addRow({2, QStringLiteral("T2"), QStringLiteral("Face mill"), 50.0, 0, QStringLiteral("face mill"), 2});
    TableDataSource fixtures(
        QStringLiteral("FixtureDataSource"),
        {QStringLiteral("T_FIXTURE_NO"), QStringLiteral("T_DESCRIPTION"), QStringLiteral("T_NUM_REQ")});
    fixtures.addRow({QStringLiteral("FX-1"), QStringLiteral("Vise"), 1});
    ReportEnvironment env;
    env.sources = {&op, &tools, &fixtures};
    QString ranSql;
    // Stands in for a database. It records the SQL the report's query asks for and returns one
    // machine row under the query's name, so MILL-1 can be looked up.
    env.runQuery = [&](const QString &name, const QString &sql, QString *) -> std::unique_ptr<ReportDataSource> {
        ranSql = sql;
        auto machines = std::make_unique<TableDataSource>(
            name, QStringList{QStringLiteral("T_MACHINE"), QStringLiteral("T_DESCRIPTION")});
        machines->addRow({QStringLiteral("MILL-1"), QStringLiteral("Vertical machining center")});
        return machines;
    };
    env.now = QDateTime(QDate(2024, 5, 6), QTime(9, 0));
    const RenderedDocument out = renderReport(*r, env);
    QCOMPARE(out.errors, QStringList());
    // The query text must reach the runner exactly as the example writes it.
    QCOMPARE(ranSql, QStringLiteral("select T_MACHINE, T_DESCRIPTION from Machines order by T_MACHINE"));
    QCOMPARE(out.pageCount(), 1);
    const QStringList texts = out.pages[0].texts();
    for (const char *expected :
         {"Operation Sheet", "Mar 4, 2024", "DRILL", "3,580 rpm", "-", "Tools of this type: 1", "FX-1", "MILL-1",
          "Tools: 2, pieces required: 3", "Largest diameter: 50.000", "Printed 2024-05-06", "Page 1 of 1"})
        QVERIFY2(texts.contains(QLatin1String(expected)), expected);

    // The picture keeps its proportions inside its 31.9 x 12 mm box.
    const PageItem *pic = nullptr;
    for (const PageItem &item : out.pages[0].items)
        if (item.kind == PageItem::Kind::Image)
            pic = &item;
    QVERIFY(pic);
    QCOMPARE(pic->text, picture);
    // Width over height stays 3 within 0.01, and both sides fit inside the 31.9 by 12 mm box.
    QVERIFY(qAbs(pic->rect.width() / pic->rect.height() - 3.0) < 0.01);
    QVERIFY(pic->rect.width() <= 31.9 * PtPerMm + 0.01 && pic->rect.height() <= 12 * PtPerMm + 0.01);
}

void TestReportEngine::preview()
{
    // page-break-after on a 20 mm detail band gives each of the three rows its own page.
    const Report r = mustParse(wrap(R"X(
      <detail source="Tools" height="20" page-break-after="true"><field x="0" y="0" width="30" height="6" field="Tools.T_NUMBER"/></detail>
    )X"));
    auto tools = toolSource(3);
    ReportEnvironment env;
    env.sources = {tools.get()};
    // open shows the window maximized and hands back a pointer that QPointer clears when the
    // window is deleted.
    QPointer<ReportPreview> preview = ReportPreview::open(renderReport(r, env));
    QVERIFY(preview->isVisible());
    QVERIFY(preview->windowState() & Qt::WindowMaximized);
    QCOMPARE(preview->document().pageCount(), 3);
    QCOMPARE(preview->currentPage(), 0);
    // Waits until the maximized window has been laid out, because the fit-to-width check below
    // needs a real viewport width.
    QTRY_VERIFY(preview->findChild<QScrollArea *>(QStringLiteral("previewScroll"))->viewport()->width() > 100);

    // Page width by default: the page fills the viewport's width.
    auto *scroll = preview->findChild<QScrollArea *>(QStringLiteral("previewScroll"));
    // By default the page is sized to the viewport's width less 4 pixels, with 2 pixels allowed
    // for rounding.
    QTRY_VERIFY(qAbs(scroll->widget()->width() - (scroll->viewport()->width() - 4)) <= 2);

    auto trigger = [&](const char *name) { preview->findChild<QAction *>(QLatin1String(name))->trigger(); };
    trigger("previewNext");
    QCOMPARE(preview->currentPage(), 1);
    trigger("previewLast");
    QCOMPARE(preview->currentPage(), 2);
    // Next is disabled on the last page, so navigation cannot run past the end.
    QVERIFY(!preview->findChild<QAction *>(QStringLiteral("previewNext"))->isEnabled());
    trigger("previewFirst");
    QCOMPARE(preview->currentPage(), 0);
    // The spin box counts pages from 1, so the value 2 selects page index 1.
    preview->findChild<QSpinBox *>(QStringLiteral("previewPageNumber"))->setValue(2);
    QCOMPARE(preview->currentPage(), 1);

    // The search ignores case: t003 finds T003 and moves to its page, index 2. Text that is
    // nowhere returns false.
    QVERIFY(preview->find(QStringLiteral("t003")));
    QCOMPARE(preview->currentPage(), 2);
    QVERIFY(!preview->find(QStringLiteral("nowhere")));

    int printed = 0;
    // A print handler replaces printing, so the test sees the document that print would send
    // without needing a printer.
    preview->setPrintHandler([&](const RenderedDocument &doc) { printed = doc.pageCount(); });
    trigger("previewPrint");
    QCOMPARE(printed, 3);

    // The caller can switch thumbnails and search off.
    QVERIFY(preview->findChild<QAction *>(QStringLiteral("previewThumbnails"))->isVisible());
    QVERIFY(preview->findChild<QAction *>(QStringLiteral("previewSearch"))->isVisible());
    preview->setThumbnailsEnabled(false);
    preview->setSearchEnabled(false);
    QVERIFY(!preview->findChild<QAction *>(QStringLiteral("previewThumbnails"))->isVisible());
    QVERIFY(!preview->findChild<QAction *>(QStringLiteral("previewSearch"))->isVisible());

    preview->setZoom(1.0);
    // At zoom 1.0, 612 points of Letter width are shown at the screen's logical DPI: 612 * dpi /
    // 72 pixels.
    QCOMPARE(scroll->widget()->width(), qRound(612 * preview->logicalDpiX() / 72.0));
    preview->close();
    QTRY_VERIFY(preview.isNull()); // deletes itself
}

// Builds a SQLite file by hand, renders a report with the command-line tool to PDF, and reads the
// PDF back as text. It then prints the same report through QPrinter and checks that the tool
// refuses a file that is not a report.
void TestReportEngine::toolRendersPdfFromSqlite()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed; scripts/setup.sh installs it");
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("plan.db"));
    // Made by hand: the report tool reads any SQLite file, not only a workspace's.
    QString sql = QStringLiteral("create table tools (T_NUMBER text, T_QTY integer);");
    // Quantities 1 to 60 sum to 60 * 61 / 2 = 1830, the total the summary must show.
    for (int i = 1; i <= 60; ++i)
        sql += QStringLiteral("insert into tools values ('T%1', %2);").arg(i, 3, 10, QLatin1Char('0')).arg(i);
    TestWorkspace::exec(db, sql);
    const QString reportFile = dir.filePath(QStringLiteral("list.qr2"));
    QFile f(reportFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The query element is run by the tool against the --db file under the name Totals. The
    // --source option supplies the Tools rows, and --var answers VAR('PICFILE').
    f.write(wrap(R"X(
      <query name="Totals">select sum(T_QTY) as TOTAL from tools</query>
      <detail source="Tools" height="7"><field x="0" y="0" width="30" height="6" field="Tools.T_NUMBER"/></detail>
      <summary height="8"><expression x="0" y="0" width="80" height="6" expr="'Sum ' + Totals.TOTAL + ' ' + VAR('PICFILE')"/></summary>
      <page-footer height="10"><expression x="0" y="2" width="60" height="6" expr="'Page ' + PAGENUMBER + ' of ' + PAGECOUNT"/></page-footer>
    )X"));
    f.close();

    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    QProcess tool;
    tool.start(QStringLiteral(VERODAN_REPORT_TOOL),
               {QStringLiteral("render"), reportFile, QStringLiteral("--db"), db, QStringLiteral("--source"),
                QStringLiteral("Tools=select * from tools order by T_NUMBER"), QStringLiteral("--var"),
                QStringLiteral("PICFILE=TRUE"), QStringLiteral("--pdf"), pdf});
    QVERIFY(tool.waitForFinished(30000));
    // On failure the tool's standard error becomes the message.
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());

    // -layout keeps the lines of the page in place, and pdftotext separates pages with form feeds,
    // which the split below relies on.
    auto textOf = [&](const QString &file) {
        QProcess p;
        p.start(pdftotext, {QStringLiteral("-layout"), file, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString text = textOf(pdf);
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    // 60 rows of 7 mm do not fit on one Letter page, so the rows spill onto a second page. The
    // summary follows the last row there.
    QCOMPARE(pages.size(), 2);
    QVERIFY(pages[0].contains(QStringLiteral("T001")));
    QVERIFY(pages[0].contains(QStringLiteral("Page 1 of 2")));
    QVERIFY(pages[1].contains(QStringLiteral("T060")));
    QVERIFY(pages[1].contains(QStringLiteral("Sum 1830 TRUE")));
    QVERIFY(pages[1].contains(QStringLiteral("Page 2 of 2")));
    // Rows stand in order, one per line.
    QVERIFY(pages[0].indexOf(QStringLiteral("T001")) < pages[0].indexOf(QStringLiteral("T002")));

    // The same pages through the printer path.
    const std::optional<Report> r = loadReport(reportFile, nullptr);
    QVERIFY(r);
    TableDataSource tools(QStringLiteral("Tools"), {QStringLiteral("T_NUMBER")});
    tools.addRow({QStringLiteral("P1")});
    ReportEnvironment env;
    env.sources = {&tools};
    const RenderedDocument doc = renderReport(*r, env);
    // This environment has neither a query runner for Totals nor a VAR callback, so each of the
    // two raises a collected error; the pages still print.
    QCOMPARE(doc.errors.size(), 2); // no query runner here, no VAR
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    QVERIFY(printDocument(doc, printer, nullptr));
    const QString printed = textOf(printer.outputFileName());
    QVERIFY(printed.contains(QStringLiteral("P1")));
    QVERIFY(printed.contains(QStringLiteral("Page 1 of 1")));

    // A file of another kind: the tool names it and fails.
    QFile junk(dir.filePath(QStringLiteral("old.qr2")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("TPF0 binary");
    junk.close();
    tool.start(QStringLiteral(VERODAN_REPORT_TOOL),
               {QStringLiteral("render"), junk.fileName(), QStringLiteral("--pdf"), pdf});
    QVERIFY(tool.waitForFinished(30000));
    // The tool exits with 1 and names the file on standard error.
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY(tool.readAllStandardError().contains("old.qr2 is not a report file of this program"));
}

// Writes an expression of 100,000 terms and runs the tool twice: check must call it ok and exit 0,
// and render --text must print its value on page 1.
void TestReportEngine::toolCheckAgreesWithRender()
{
    // What check calls ok renders: here an expression of 100,000 terms.
    QTemporaryDir dir;
    const QString reportFile = dir.filePath(QStringLiteral("sum.qr2"));
    QFile f(reportFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 100,000 ones joined by + evaluate to 100000.
    f.write(wrap("<title height=\"10\"><expression x=\"0\" y=\"0\" width=\"50\" height=\"6\" expr=\""
                 + QByteArrayList(100000, "1").join(" + ") + "\"/></title>"));
    f.close();
    auto run = [&](const QStringList &args) {
        QProcess tool;
        tool.start(QStringLiteral(VERODAN_REPORT_TOOL), args);
        tool.waitForFinished(60000);
        // A crashed tool reports exit code -1, so a crash can never pass as a clean exit with code
        // 0.
        return std::pair(tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
                         tool.readAllStandardOutput());
    };
    QCOMPARE(run({QStringLiteral("check"), reportFile}),
             std::pair(0, (reportFile + QStringLiteral(": ok\n")).toUtf8()));
    const auto [code, out] = run({QStringLiteral("render"), reportFile, QStringLiteral("--text")});
    QCOMPARE(code, 0);
    // Text output prints a marker line for each page and then each item's text on its own line.
    QCOMPARE(out, QByteArray("--- page 1 ---\n100000\n"));
}

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
