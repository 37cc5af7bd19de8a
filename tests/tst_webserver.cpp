// verodan-web as a process over a demo workspace: the pages, the change stamp, the
// sign-in, and hostile requests and stored data.
#include "webfixture.h"

#include "data/connection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

// One server over one demo workspace serves every slot; writePlan and the settings changes alter
// that shared data, and later tests see what earlier ones wrote.
class TestWebServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pages_data();
    void pages();
    void searchIsPagedAndEscaped();
    void searchFollowsCommits();
    void sheetFollowsItsLayout();
    void stampChangesWithTheData();
    void storedPicturePaths_data();
    void storedPicturePaths();
    void pdfPictures_data();
    void pdfPictures();
    void addressTraversal_data();
    void addressTraversal();
    void storedScriptIsText_data();
    void storedScriptIsText();
    void nothingWrites_data();
    void nothingWrites();
    void hugeQueryString();
    void idleConnectionsAreBounded();
    void tokenSignIn();

private:
    // Number of images the PDF of operation 2 draws, or -1 when the PDF cannot be fetched, saved
    // or listed.
    int pdfImageCount();

    WebFixture web_;
    QTemporaryDir elsewhere_; // a folder beside the workspace, not served
};

void TestWebServer::initTestCase()
{
    QString why;
    // The server starts with no extra arguments; why receives the reason it could not start.
    QVERIFY2(web_.start({}, &why), qPrintable(why));
}

void TestWebServer::cleanupTestCase()
{
    web_.stop();
}

// Each row gives a request target, the expected status, the expected start of Content-Type, and
// bytes the body must contain. Unknown operations, routers, pages and fields that hold no picture
// all answer 404 with an HTML "Not found" page.
void TestWebServer::pages_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("contains");
    QTest::newRow("list") << QByteArray("/") << 200 << QByteArray("text/html") << QByteArray("<table id=\"operations\"");
    QTest::newRow("sheet") << QByteArray("/op/1") << 200 << QByteArray("text/html") << QByteArray("PN-100120 / 10");
    QTest::newRow("router") << QByteArray("/router/1") << 200 << QByteArray("text/html") << QByteArray("router-ops");
    QTest::newRow("thumbnail") << QByteArray("/picture/op/1/P_PICTURE") << 200 << QByteArray("image/png") << QByteArray("PNG");
    QTest::newRow("full picture") << QByteArray("/picture/op/1/P_PICTURE?full=1") << 200 << QByteArray("image/png")
                                  << QByteArray("PNG");
    QTest::newRow("item picture") << QByteArray("/picture/5/1/T_PICTURE") << 200 << QByteArray("image/png") << QByteArray("PNG");
    QTest::newRow("report of the operation") << QByteArray("/op/2/report.pdf") << 200 << QByteArray("application/pdf")
                                             << QByteArray("%PDF-");
    QTest::newRow("report of the settings") << QByteArray("/op/3/report.pdf") << 200 << QByteArray("application/pdf")
                                            << QByteArray("%PDF-");
    QTest::newRow("style") << QByteArray("/style.css") << 200 << QByteArray("text/css") << QByteArray("overflow-x:auto");
    QTest::newRow("no operation") << QByteArray("/op/999999") << 404 << QByteArray("text/html") << QByteArray("Not found");
    QTest::newRow("no router") << QByteArray("/router/999999") << 404 << QByteArray("text/html") << QByteArray("Not found");
    QTest::newRow("no page") << QByteArray("/admin") << 404 << QByteArray("text/html") << QByteArray("Not found");
    QTest::newRow("not a picture field") << QByteArray("/picture/op/1/P_DESCRIPTION") << 404 << QByteArray("text/html")
                                         << QByteArray("Not found");
}

void TestWebServer::pages()
{
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, contains);
    const WebFixture::Reply r = web_.get(target);
    QCOMPARE(r.status, status);
    // Checked with startsWith because Content-Type may carry a parameter after the type, such as a
    // charset.
    QVERIFY2(r.header("Content-Type").startsWith(type), r.header("Content-Type").constData());
    QVERIFY2(r.body.contains(contains), r.body.left(400).constData());
    // Every reply, errors and pictures included, must carry a Content-Security-Policy that lets
    // only the server's own scripts run.
    QVERIFY(r.header("Content-Security-Policy").contains("script-src 'self'"));
    // An error page names neither a file nor a statement.
    if (status >= 400) {
        // The error body must not contain the workspace folder's path, nor "select" in any case.
        QVERIFY(!r.body.contains(web_.folder().toUtf8()));
        QVERIFY(!r.body.toLower().contains("select"));
    }
}

void TestWebServer::searchIsPagedAndEscaped()
{
    // Part number, machine and description are searched, without regard to case.
    for (const QByteArray &q : {QByteArray("pn-100120"), QByteArray("MILL-1"), QByteArray("drill%20and%20tap")}) {
        // The three queries are a part number in lower case, a machine, and a description with an
        // encoded space; each must find at least one operation link.
        const WebFixture::Reply r = web_.get("/?q=" + q);
        QCOMPARE(r.status, 200);
        QVERIFY2(r.body.contains("href=\"/op/"), q.constData());
    }
    // A query holding script tags matches nothing, so the page shows its "none" marker and repeats
    // the query only in escaped form.
    const WebFixture::Reply none = web_.get("/?q=%3Cscript%3Ealert(1)%3C/script%3E");
    QCOMPARE(none.status, 200);
    QVERIFY(none.body.contains("id=\"none\""));
    QVERIFY(!none.body.contains("<script>alert"));
    QVERIFY(none.body.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    // 50 rows a page: the demo's operations take more than one.
    const WebFixture::Reply first = web_.get("/?q=PN");
    // Rows are counted by their "<tr><td>" start.
    int rows = int(first.body.count("<tr><td>"));
    // When a "next" link appears, the first page must hold exactly 50 rows and the second must
    // offer a "prev" link.
    if (first.body.contains("id=\"next\"")) {
        QCOMPARE(rows, 50);
        const WebFixture::Reply second = web_.get("/?q=PN&page=2");
        QVERIFY(second.body.contains("id=\"prev\""));
        rows += int(second.body.count("<tr><td>"));
    }
    QVERIFY(rows > 0);
}

void TestWebServer::searchFollowsCommits()
{
    // The new part number is not found before it is inserted.
    QVERIFY(web_.get("/?q=ZX-777").body.contains("id=\"none\""));
    web_.writePlan(QStringLiteral("insert into programs (P_PART_NUMBER, P_OPERATION, T_MACHINE, P_DESCRIPTION) "
                                  "values ('ZX-777', '10', 'LATHE-9', 'Shaft, new')"));
    // Searching the new row in lower case finds exactly one row, right after the write.
    const WebFixture::Reply found = web_.get("/?q=zx-777");
    QCOMPARE(int(found.body.count("<tr><td>")), 1);
    // A match never spans two columns.
    QVERIFY(web_.get("/?q=777%2010").body.contains("id=\"none\""));
    web_.writePlan(QStringLiteral("update programs set P_PART_NUMBER = 'ZX-778' where P_PART_NUMBER = 'ZX-777'"));
    // After the rename the old part number finds nothing, while the machine still finds the row
    // under its new number.
    QVERIFY(web_.get("/?q=ZX-777").body.contains("id=\"none\""));
    QVERIFY(web_.get("/?q=lathe-9").body.contains("ZX-778"));
}

void TestWebServer::sheetFollowsItsLayout()
{
    // A hidden column stays hidden; a moved one moves; a new title shows.
    {
        // A separate connection to the workspace's settings.mdb; the enclosing block ends its
        // lifetime before the page is fetched.
        SqlConnection conn(QStringLiteral("layout"));
        conn.open(QDir(web_.folder()).filePath(QStringLiteral("settings.mdb")));
        // Hides the holder column and renames the description column to "Cutter" with order 0.5,
        // which the check below expects to put it first; "order" is quoted because the column's
        // name is an SQL keyword.
        conn.execute(QStringLiteral("update grid2 set show=0 where field='T_HOLDER'"));
        conn.execute(QStringLiteral("update grid2 set heading='Cutter', \"order\"=0.5 where field='T_DESCRIPTION'"));
    }
    const WebFixture::Reply r = web_.get("/op/1");
    QCOMPARE(r.status, 200);
    // tab5 is the tools table; head holds the text from its start up to its first </thead>.
    const int tools = int(r.body.indexOf("id=\"tab5\""));
    QVERIFY(tools > 0);
    const QByteArray head = r.body.mid(tools, r.body.indexOf("</thead>", tools) - tools);
    // "Cutter" comes first, followed by "No.", and neither "Holder" nor "S_COUNTER" appears as a
    // heading.
    QVERIFY2(head.contains("<tr><th>Cutter</th><th>No.</th>"), head.constData());
    QVERIFY(!head.contains(">Holder<"));
    QVERIFY(!head.contains(">S_COUNTER<"));
}

void TestWebServer::stampChangesWithTheData()
{
    // With nothing changed yet the stamp reports an empty "changed" value, and a second request
    // returns exactly the same bytes.
    const WebFixture::Reply before = web_.get("/op/2/stamp");
    QCOMPARE(before.status, 200);
    QVERIFY(before.body.contains("\"changed\":\"\""));
    const WebFixture::Reply same = web_.get("/op/2/stamp");
    QCOMPARE(same.body, before.body);
    // Changing one tool's feed must change the stamp and set "changed" to a time such as "09:41".
    web_.writePlan(QStringLiteral("update Tools set T_FEED = 1234.5 where S_ID = 2"));
    const WebFixture::Reply after = web_.get("/op/2/stamp");
    QVERIFY(after.body != before.body);
    QVERIFY2(QRegularExpression(QStringLiteral("\"changed\":\"\\d\\d:\\d\\d\"")).match(QString::fromLatin1(after.body)).hasMatch(),
             after.body.constData());
    // Both the body route and the full sheet show the new value and the change.
    QVERIFY(web_.get("/op/2/body").body.contains("1234.5"));
    QVERIFY(web_.get("/op/2").body.contains("changed at "));
}

// The files and links are made here, once, because QTest calls the data function once, before any
// row runs. Each row gives the stored picture path, the expected status, and the reason the log
// must give for a refusal.
void TestWebServer::storedPicturePaths_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("logged");
    const QString ws = web_.folder();
    // Links made once for the table: one out of the folder, one inside it.
    QFile::link(QStringLiteral("/etc/passwd"), ws + QStringLiteral("/out.png"));
    QFile::link(ws + QStringLiteral("/tools.png"), ws + QStringLiteral("/in.png"));
    QFile::link(QStringLiteral("/dev/zero"), ws + QStringLiteral("/zero.png"));
    QDir(ws).mkdir(QStringLiteral("sub"));
    ::mkfifo(QFile::encodeName(ws + QStringLiteral("/fifo.png")).constData(), 0600);
    // A text file with a .png name, which must be refused as an unreadable picture.
    QFile text(ws + QStringLiteral("/notes.png"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("secret text, not a picture");
    text.close();
    QTest::newRow("inside") << ws + QStringLiteral("/tools.png") << 200 << QByteArray();
    QTest::newRow("relative inside") << QStringLiteral("tools.png") << 200 << QByteArray();
    QTest::newRow("link inside") << ws + QStringLiteral("/in.png") << 200 << QByteArray();
    QTest::newRow("absolute elsewhere") << QStringLiteral("/etc/passwd") << 404 << QByteArray("outside the picture folders");
    QTest::newRow("dot dot") << ws + QStringLiteral("/sub/../../../etc/passwd") << 404 << QByteArray("'..'");
    QTest::newRow("relative dot dot") << QStringLiteral("../../../../etc/passwd") << 404 << QByteArray("'..'");
    QTest::newRow("backslash dot dot") << QStringLiteral("sub\\..\\..\\..\\etc\\passwd") << 404 << QByteArray("'..'");
    QTest::newRow("symlink out") << ws + QStringLiteral("/out.png") << 404 << QByteArray("outside the picture folders");
    QTest::newRow("device") << QStringLiteral("/dev/zero") << 404 << QByteArray("outside the picture folders");
    QTest::newRow("symlink to device") << ws + QStringLiteral("/zero.png") << 404 << QByteArray("outside the picture folders");
    QTest::newRow("fifo") << ws + QStringLiteral("/fifo.png") << 404 << QByteArray("not a regular file");
    QTest::newRow("folder") << ws + QStringLiteral("/sub") << 404 << QByteArray("not a regular file");
    QTest::newRow("not a picture") << ws + QStringLiteral("/notes.png") << 404 << QByteArray("not a readable picture");
    QTest::newRow("missing") << ws + QStringLiteral("/gone.png") << 404 << QByteArray("picture file missing");
}

void TestWebServer::storedPicturePaths()
{
    QFETCH(QString, stored);
    QFETCH(int, status);
    QFETCH(QByteArray, logged);
    // The path is bound as a parameter, so it is stored exactly as given, quotes and backslashes
    // included.
    web_.writePlan(QStringLiteral("update programs set P_PICTURE = ? where P_ID = 3"), {stored});
    // Both the thumbnail and the full-size route must give the same result for the stored path.
    for (const QByteArray &target : {QByteArray("/picture/op/3/P_PICTURE"), QByteArray("/picture/op/3/P_PICTURE?full=1")}) {
        // The log size before the request, so the search below only finds lines written after it.
        const qsizetype from = web_.log().size();
        const WebFixture::Reply r = web_.get(target);
        QCOMPARE(r.status, status);
        // No reply may carry the contents of the password file or of notes.png.
        QVERIFY(!r.body.contains("root:"));
        QVERIFY(!r.body.contains("secret text"));
        if (status == 200) {
            QVERIFY(r.header("Content-Type").startsWith("image/"));
        } else {
            // A refusal must not repeat the stored path to the client.
            QVERIFY(!r.body.contains(stored.toUtf8()));
            // The log names the request and why it was refused.
            const QByteArray line = target + " -> 404: picture of programs 3: ";
            // QTRY is used because the log line may be written after the reply has arrived.
            QTRY_VERIFY2(web_.log().indexOf(line, from) >= 0, web_.log().right(300).constData());
            const QByteArray log = web_.log();
            const int at = int(log.indexOf(line, from));
            // The reason is looked for only within that one line, from its start up to the next
            // newline.
            QVERIFY2(log.mid(at, log.indexOf('\n', at) - at).contains(logged), log.mid(at, 200).constData());
        }
    }
}

// The images drawn in operation 2's PDF, as poppler's pdfimages lists them.
int TestWebServer::pdfImageCount()
{
    // Each failure returns -1, which the caller's check that the count is at least zero catches.
    const WebFixture::Reply r = web_.get("/op/2/report.pdf");
    if (r.status != 200 || !r.body.startsWith("%PDF-"))
        return -1;
    QTemporaryDir dir;
    QFile pdf(dir.filePath(QStringLiteral("op.pdf")));
    // A short write counts as a failure, so pdfimages never reads a cut-off file.
    if (!pdf.open(QIODevice::WriteOnly) || pdf.write(r.body) != r.body.size())
        return -1;
    pdf.close();
    QProcess list;
    list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf.fileName()});
    // The wait has no time limit; a pdfimages that fails to start or exits with an error gives -1.
    if (!list.waitForFinished(-1) || list.exitCode() != 0)
        return -1;
    // Two heading lines, then one line an image.
    return int(list.readAllStandardOutput().trimmed().split('\n').size()) - 2;
}

// Each row gives the stored picture path and the reason the log must give when the PDF leaves the
// picture out.
void TestWebServer::pdfPictures_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QByteArray>("refusal"); // empty: the picture is drawn
    const QString ws = web_.folder();
    // A real picture outside the served folders: only the confinement keeps it out.
    const QString outside = elsewhere_.filePath(QStringLiteral("outside.png"));
    // The outside picture is a copy of a real one, so a refusal can only come from where it lies,
    // not from what it contains.
    QFile::copy(ws + QStringLiteral("/tools.png"), outside);
    QFile::link(outside, ws + QStringLiteral("/pdf-out.png"));
    QFile::link(QStringLiteral("/dev/zero"), ws + QStringLiteral("/pdf-zero.png"));
    QDir(ws).mkdir(QStringLiteral("pdfsub"));
    QTest::newRow("inside") << ws + QStringLiteral("/tools.png") << QByteArray();
    QTest::newRow("relative inside") << QStringLiteral("tools.png") << QByteArray();
    QTest::newRow("absolute elsewhere") << outside << QByteArray("outside the picture folders");
    // The path holds '..' and ends in elsewhere_'s folder name, and the expected reason names the
    // '..'.
    QTest::newRow("dot dot") << ws + QStringLiteral("/pdfsub/../../") + QDir(elsewhere_.path()).dirName() + QStringLiteral("/outside.png")
                             << QByteArray("'..'");
    QTest::newRow("symlink out") << ws + QStringLiteral("/pdf-out.png") << QByteArray("outside the picture folders");
    QTest::newRow("device") << QStringLiteral("/dev/zero") << QByteArray("outside the picture folders");
    QTest::newRow("symlink to device") << ws + QStringLiteral("/pdf-zero.png") << QByteArray("outside the picture folders");
    QTest::newRow("folder") << ws + QStringLiteral("/pdfsub") << QByteArray("not a regular file");
}

void TestWebServer::pdfPictures()
{
    QFETCH(QString, stored);
    QFETCH(QByteArray, refusal);
    // The skip is checked for each row, since pdfimages is needed to count the images.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
        QSKIP("pdfimages (poppler-utils) is not installed");
    // The operation's other pictures (machine, tools) are drawn either way.
    web_.writePlan(QStringLiteral("update programs set P_PICTURE = '' where P_ID = 2"));
    const int without = pdfImageCount();
    QVERIFY(without >= 0);
    // The count with the picture stored is compared with the count without it: with 3 before, a
    // drawn picture gives 4 and a refused one stays at 3.
    web_.writePlan(QStringLiteral("update programs set P_PICTURE = ? where P_ID = 2"), {stored});
    const qsizetype from = web_.log().size();
    const int with = pdfImageCount();
    QCOMPARE(with, refusal.isEmpty() ? without + 1 : without);
    if (!refusal.isEmpty()) {
        // A refusal must be logged under this prefix with its reason, on a line written after this
        // test's request.
        const QByteArray line = "PDF of operation 2: picture left out: ";
        QTRY_VERIFY2(web_.log().indexOf(line, from) >= 0, web_.log().right(300).constData());
        const QByteArray log = web_.log();
        const int at = int(log.indexOf(line, from));
        QVERIFY2(log.mid(at, log.indexOf('\n', at) - at).contains(refusal), log.mid(at, 200).constData());
    }
}

// Raw request targets that try to reach files outside the served routes through dots, encodings,
// slashes, a NUL, an out-of-range tab, a quote in the field name or an absolute URL.
void TestWebServer::addressTraversal_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("dot dot") << QByteArray("/picture/op/1/../../../../etc/passwd");
    QTest::newRow("encoded dot dot") << QByteArray("/picture/op/1/%2e%2e/%2e%2e/%2e%2e/etc/passwd");
    QTest::newRow("encoded slashes") << QByteArray("/picture/op/1/..%2f..%2f..%2fetc%2fpasswd");
    QTest::newRow("double encoded") << QByteArray("/picture/op/1/%252e%252e%252fetc%252fpasswd");
    QTest::newRow("top dot dot") << QByteArray("/../../../../etc/passwd");
    QTest::newRow("absolute") << QByteArray("//etc/passwd");
    QTest::newRow("absolute in field") << QByteArray("/picture/op/1/%2Fetc%2Fpasswd");
    QTest::newRow("backslashes") << QByteArray("/picture/op/1/..%5c..%5c..%5cetc%5cpasswd");
    QTest::newRow("nul") << QByteArray("/picture/op/1/P_PICTURE%00.png");
    QTest::newRow("tab out of range") << QByteArray("/picture/9/1/T_PICTURE");
    QTest::newRow("quoted field") << QByteArray("/picture/op/1/P_PICTURE%22%20from%20programs--");
    QTest::newRow("absolute url") << QByteArray("http://127.0.0.1/../../etc/passwd");
}

void TestWebServer::addressTraversal()
{
    QFETCH(QByteArray, target);
    const WebFixture::Reply r = web_.get(target);
    // A 404, a 400 or no answer at all (status 0) are the accepted outcomes, and no body may hold
    // the password file.
    QVERIFY2(r.status == 404 || r.status == 400 || r.status == 0, QByteArray::number(r.status).constData());
    QVERIFY(!r.body.contains("root:"));
    // The server must still serve the list after each of these requests.
    QCOMPARE(web_.get("/").status, 200);
}

// Three markup payloads, each stored in five places (heading, list, item, router, picture name),
// plus two links with script and data schemes: 17 rows in all.
void TestWebServer::storedScriptIsText_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QByteArray>("page");
    const QString payloads[] = {QStringLiteral("<script>alert(1)</script>"), QStringLiteral("\"><img src=x onerror=alert(2)>"),
                                QStringLiteral("'><svg onload=alert(3)>")};
    int n = 0;
    for (const QString &p : payloads) {
        // Single quotes are doubled so the payload stays inside the SQL literal; for example
        // "'><svg onload=alert(3)>" becomes "''><svg onload=alert(3)>".
        const QString v = QString(p).replace(QLatin1Char('\''), QLatin1String("''"));
        ++n;
        QTest::newRow(qPrintable(QStringLiteral("heading %1").arg(n)))
            << QStringLiteral("update programs set P_DESCRIPTION='%1', P_OPERATION='%1' where P_ID=4").arg(v) << QByteArray("/op/4");
        QTest::newRow(qPrintable(QStringLiteral("list %1").arg(n)))
            << QStringLiteral("update programs set P_DESCRIPTION='%1' where P_ID=4").arg(v) << QByteArray("/?q=PN");
        QTest::newRow(qPrintable(QStringLiteral("item %1").arg(n)))
            << QStringLiteral("update Tools set T_DESCRIPTION='%1', T_MEMO='%1' where S_ID=4").arg(v) << QByteArray("/op/4");
        QTest::newRow(qPrintable(QStringLiteral("router %1").arg(n)))
            << QStringLiteral("update routerheading set routernumber='%1', partnumber='%1'").arg(v) << QByteArray("/router/1");
        QTest::newRow(qPrintable(QStringLiteral("picture name %1").arg(n)))
            << QStringLiteral("update programs set P_PICTURE='%1' where P_ID=4").arg(v) << QByteArray("/op/4");
    }
    QTest::newRow("script link") << QStringLiteral("update programs set P_HYPERLINK='javascript:alert(4)' where P_ID=4")
                                 << QByteArray("/op/4");
    QTest::newRow("data link") << QStringLiteral("update programs set P_HYPERLINK='data:text/html,<script>alert(5)</script>' where P_ID=4")
                               << QByteArray("/op/4");
}

void TestWebServer::storedScriptIsText()
{
    QFETCH(QString, statement);
    QFETCH(QByteArray, page);
    // Each row's statement changes the shared data, and later rows and tests see what it wrote.
    web_.writePlan(statement);
    const WebFixture::Reply r = web_.get(page);
    QCOMPARE(r.status, 200);
    // The body is lowered so the checks below match the markup in any case.
    const QByteArray body = r.body.toLower();
    for (const QByteArray &bad : {QByteArray("<script>alert"), QByteArray("<img src=x"), QByteArray("<svg"),
                                  QByteArray("href=\"javascript:"), QByteArray("href=\"data:")})
        QVERIFY2(!body.contains(bad), bad.constData());
    // The text is there, as text.
    QVERIFY(body.contains("alert("));
}

void TestWebServer::nothingWrites_data()
{
    QTest::addColumn<QByteArray>("method");
    for (const char *m : {"POST", "PUT", "DELETE", "PATCH"})
        QTest::newRow(m) << QByteArray(m);
}

void TestWebServer::nothingWrites()
{
    QFETCH(QByteArray, method);
    // A raw request with a five-byte body, "x=1&y", matching its Content-Length of 5.
    const WebFixture::Reply r =
        web_.request(method + " /op/1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 5\r\n\r\nx=1&y");
    // A 405, a 404 or no answer (status 0) are accepted; nothing else may come back.
    QVERIFY2(r.status == 405 || r.status == 404 || r.status == 0, QByteArray::number(r.status).constData());
}

void TestWebServer::hugeQueryString()
{
    // A 10 MiB query.
    const QByteArray q(10 * 1024 * 1024, 'a');
    const WebFixture::Reply r = web_.get("/?q=" + q);
    // Refused before it is read whole: no answer, or one that says too large.
    QVERIFY2(r.status == 0 || r.status == 413 || r.status == 414 || r.status == 400, QByteArray::number(r.status).constData());
    // A 300-character query must get 400 and a 5000-character one 414, both answered.
    QCOMPARE(web_.get("/?q=" + QByteArray(300, 'a')).status, 400);
    QCOMPARE(web_.get("/?q=" + QByteArray(5000, 'a')).status, 414);
    // Headers past the request's bound end the connection as well.
    QCOMPARE(web_.get("/", "X-Filler: " + QByteArray(100 * 1024, 'x') + "\r\n").status, 0);
    // The server must still serve the list after these refusals.
    QCOMPARE(web_.get("/").status, 200);
}

void TestWebServer::idleConnectionsAreBounded()
{
    // A separate server limited to 40 connections, started with a timeout argument of 2.
    WebFixture limited;
    QString why;
    QVERIFY2(limited.start({QStringLiteral("--max-connections"), QStringLiteral("40"), QStringLiteral("--timeout"),
                            QStringLiteral("2")},
                           &why),
             qPrintable(why));
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // 1000 sockets connect and never send anything.
    for (int i = 0; i < 1000; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QStringLiteral("127.0.0.1"), limited.port());
    }
    // QTRY's event processing lets each socket see its connection end.
    const auto count = [&idle](QAbstractSocket::SocketState state) {
        int n = 0;
        for (auto &s : idle)
            n += s->state() == state ? 1 : 0;
        return n;
    };
    // The server keeps at most its count, and ends the rest in its own time.
    QTRY_VERIFY_WITH_TIMEOUT(count(QAbstractSocket::ConnectingState) == 0 && count(QAbstractSocket::ConnectedState) <= 40, 120000);
    // Every socket must end up unconnected, the ones kept as well as the ones refused, within 120
    // s.
    QTRY_COMPARE_WITH_TIMEOUT(count(QAbstractSocket::UnconnectedState), 1000, 120000);
    // At least one refusal is logged as a single line.
    QVERIFY(limited.log().contains("connection refused: too many connections"));
    // The refusals are counted, not logged one line each.
    QTRY_VERIFY_WITH_TIMEOUT(limited.log().contains("more connections refused: too many connections"), 60000);
    {
        const QString log = QString::fromUtf8(limited.log());
        const int single = int(log.count(QStringLiteral("connection refused: too many connections")));
        int counted = 0;
        // Adds up the numbers in each "N more connections refused" line; single lines plus these
        // counts may not exceed the 1000 sockets, for example 1 plus 959 gives 960.
        const QRegularExpression more(QStringLiteral("(\\d+) more connections refused: too many connections"));
        for (auto m = more.globalMatch(log); m.hasNext();)
            counted += m.next().captured(1).toInt();
        QVERIFY2(counted > 0 && single + counted <= 1000, qPrintable(log.right(400)));
    }
    // After the flood the server still answers a normal request.
    QCOMPARE(limited.get("/").status, 200);
    // A client that sends half a request and stalls holds no one else up.
    QTcpSocket stalled;
    stalled.connectToHost(QStringLiteral("127.0.0.1"), limited.port());
    QVERIFY(stalled.waitForConnected(-1));
    // The request's headers stop before the closing blank line, so the request is never complete.
    stalled.write("GET / HTTP/1.1\r\nHost: x\r\n");
    stalled.flush();
    // Another client is served while the stalled one waits, and the stalled one is then
    // disconnected within 60 s.
    QCOMPARE(limited.get("/op/1").status, 200);
    QTRY_COMPARE_WITH_TIMEOUT(stalled.state(), QAbstractSocket::UnconnectedState, 60000);
}

void TestWebServer::tokenSignIn()
{
    WebFixture guarded;
    QTemporaryDir dir;
    const QString tokenFile = dir.filePath(QStringLiteral("token"));
    QFile f(tokenFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file ends with a newline, while the right token sent below has none.
    f.write("s3cret-token\n");
    f.close();
    QString why;
    QVERIFY2(guarded.start({QStringLiteral("--token-file"), tokenFile}, &why), qPrintable(why));
    // Before sign-in every route, pictures and the stamp included, answers 401 with a form holding
    // a "token" field and none of the demo's data.
    for (const QByteArray &target : {QByteArray("/"), QByteArray("/op/1"), QByteArray("/picture/op/1/P_PICTURE"),
                                     QByteArray("/op/1/stamp")}) {
        const WebFixture::Reply r = guarded.get(target);
        QCOMPARE(r.status, 401);
        QVERIFY(r.body.contains("name=\"token\""));
        QVERIFY(!r.body.contains("PN-100120"));
    }
    // Sends a form POST to /login with a Content-Length matching the form's bytes.
    const auto post = [&guarded](const QByteArray &form) {
        return guarded.request("POST /login HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: "
                               "application/x-www-form-urlencoded\r\nContent-Length: "
                               + QByteArray::number(form.size()) + "\r\n\r\n" + form);
    };
    QCOMPARE(post("token=wrong").status, 401);
    // A token missing only its last character is refused like a wrong one.
    QCOMPARE(post("token=s3cret-toke").status, 401);
    const WebFixture::Reply ok = post("token=s3cret-token");
    // The right token gets a 303 and a cookie marked HttpOnly.
    QCOMPARE(ok.status, 303);
    const QByteArray cookie = ok.header("Set-Cookie");
    QVERIFY(cookie.contains("HttpOnly"));
    // The cookie's name=value pair is the text before its first ';', sent back as a Cookie header.
    const QByteArray pair = cookie.left(cookie.indexOf(';'));
    const WebFixture::Reply in = guarded.get("/op/1", "Cookie: " + pair + "\r\n");
    QCOMPARE(in.status, 200);
    QVERIFY(in.body.contains("PN-100120"));
    // A cookie with the wrong value is refused with 401.
    QCOMPARE(guarded.get("/op/1", "Cookie: verodan_token=00\r\n").status, 401);
}

// A main that runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestWebServer)
#include "tst_webserver.moc"
