// verodan-web in a real browser: headless Chromium driven through chromedriver's
// WebDriver protocol. Skips when Debian's chromium or chromium-driver is missing.
#include "webfixture.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

namespace {

// The WebDriver protocol returns an element reference as an object holding its id under this key;
// find reads the id from it, so a reply without the key yields an empty id.
const QString ElementKey = QStringLiteral("element-6066-11e4-a52e-4f735466cecf");

// The few WebDriver commands the test needs, each waited for.
class WebDriver {
public:
    QString base;
    // Session id from the POST /session reply; command puts it into every path, so it must be set
    // before any command, and an empty value means no session was made.
    QString session;

    // Sends one request and blocks until the reply finishes, then returns the reply's "value"
    // member. GET and DELETE carry no body; any other verb posts the body as compact JSON, even
    // when the body is empty. A reply that is not a JSON object gives an undefined value. When the
    // value is an object with an "error" member and error is given, the driver's message is
    // written there; otherwise error is left as it was.
    QJsonValue call(const QByteArray &verb, const QString &path, const QJsonObject &body = {}, QString *error = nullptr)
    {
        QNetworkRequest request(QUrl(base + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // Any verb other than GET or DELETE is sent as POST, which covers every command the tests
        // use.
        QNetworkReply *reply = verb == "GET" ? net_.get(request)
            : verb == "DELETE"              ? net_.deleteResource(request)
                                            : net_.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        // A local event loop lets the network manager run while this call waits; there is no time
        // limit, so the wait lasts until the reply's finished signal quits the loop.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        // deleteLater frees the reply once control returns to an event loop, after its body has
        // been read above.
        reply->deleteLater();
        const QJsonValue value = answer.value(QStringLiteral("value"));
        if (value.isObject() && value.toObject().contains(QStringLiteral("error")) && error)
            *error = value.toObject().value(QStringLiteral("message")).toString();
        return value;
    }
    // Prefixes path with /session/<id>, so an empty path addresses the session itself, which
    // cleanupTestCase uses to end it. Errors are not reported back; callers see only the value.
    QJsonValue command(const QByteArray &verb, const QString &path, const QJsonObject &body = {})
    {
        return call(verb, QStringLiteral("/session/") + session + path, body);
    }
    void open(const QString &url) { command("POST", QStringLiteral("/url"), {{QStringLiteral("url"), url}}); }
    // Returns the id of the first element matching the CSS selector, or an empty string when none
    // matches, because the error value then lacks ElementKey.
    QString find(const QString &css)
    {
        return command("POST", QStringLiteral("/element"),
                       {{QStringLiteral("using"), QStringLiteral("css selector")}, {QStringLiteral("value"), css}})
            .toObject()
            .value(ElementKey)
            .toString();
    }
    void click(const QString &element) { command("POST", QStringLiteral("/element/%1/click").arg(element)); }
    // Sends text to the element as typed keys.
    void type(const QString &element, const QString &text)
    {
        command("POST", QStringLiteral("/element/%1/value").arg(element), {{QStringLiteral("text"), text}});
    }
    // Runs js in the page with no arguments; what it returns comes back as JSON, so arrays arrive
    // as QJsonArray and numbers, strings and booleans as plain values.
    QJsonValue script(const QString &js)
    {
        return command("POST", QStringLiteral("/execute/sync"),
                       {{QStringLiteral("script"), js}, {QStringLiteral("args"), QJsonArray()}});
    }
    // js receives a callback as its last argument, and the result is what it passes to that
    // callback; the wait is bounded by the 120000 ms script timeout that initTestCase sets.
    QJsonValue asyncScript(const QString &js)
    {
        return command("POST", QStringLiteral("/execute/async"),
                       {{QStringLiteral("script"), js}, {QStringLiteral("args"), QJsonArray()}});
    }
    // The current page's address; tests poll it with QTRY because a click returns before the next
    // page has loaded.
    QString url() { return command("GET", QStringLiteral("/url")).toString(); }
    void resize(int w, int h)
    {
        command("POST", QStringLiteral("/window/rect"), {{QStringLiteral("width"), w}, {QStringLiteral("height"), h}});
    }

private:
    // One network manager serves every call; it lives as long as the driver object.
    QNetworkAccessManager net_;
};

// Listens on port 0 so the system picks a free local port and reads that number back; the listener
// closes when s goes out of scope, leaving the port free for chromedriver, though nothing reserves
// it in between.
quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

} // namespace

// All slots share one chromedriver process and one browser session made in initTestCase; each test
// opens its own page first, so it does not depend on where an earlier test left the browser.
class TestWebBrowser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void listSearchSheetPicturesRouter();
    void pdfDownloads();
    void changeAppearsWithoutReload();
    void noSidewaysScrolling_data();
    void noSidewaysScrolling();

private:
    // The server under test, started in initTestCase and stopped in cleanupTestCase.
    WebFixture web_;
    QProcess driverProcess_;
    // A new browser profile folder for this run, removed when the test object is destroyed.
    QTemporaryDir profile_;
    WebDriver driver_;
};

void TestWebBrowser::initTestCase()
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    const QString chromedriver = QStandardPaths::findExecutable(QStringLiteral("chromedriver"));
    // QSKIP inside initTestCase skips every test of the class, since none can run without both
    // programs.
    if (chromium.isEmpty() || chromedriver.isEmpty())
        QSKIP("SKIPPED: chromium and chromium-driver are not installed (scripts/setup.sh installs them)");
    QString why;
    QVERIFY2(web_.start({}, &why), qPrintable(why));

    // The port must be known before chromedriver starts, because base is built from the same
    // number.
    const quint16 port = freePort();
    // chromedriver's error output goes to the test's own error output, so its messages show up in
    // the test log.
    driverProcess_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driverProcess_.start(chromedriver, {QStringLiteral("--port=%1").arg(port)});
    QVERIFY(driverProcess_.waitForStarted(-1));
    driver_.base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    // chromedriver answers its status once it listens.
    QTRY_VERIFY_WITH_TIMEOUT(driver_.call("GET", QStringLiteral("/status")).toObject().value(QStringLiteral("ready")).toBool(), 60000);

    // Headless Chromium with a 1280 by 900 window and the temporary profile, with background
    // downloads and updates turned off.
    const QJsonArray args{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                          QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                          QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                          QStringLiteral("--disable-dev-shm-usage"), QStringLiteral("--window-size=1280,900"),
                          QStringLiteral("--user-data-dir=") + profile_.path()};
    const QJsonObject chromeOptions{{QStringLiteral("binary"), chromium}, {QStringLiteral("args"), args}};
    // Capabilities in the alwaysMatch form: the browser name plus the Chromium binary and its
    // arguments.
    const QJsonObject caps{{QStringLiteral("alwaysMatch"),
                            QJsonObject{{QStringLiteral("browserName"), QStringLiteral("chrome")},
                                        {QStringLiteral("goog:chromeOptions"), chromeOptions}}}};
    QString error;
    // error receives the driver's message, so the check below explains why no session was created.
    const QJsonValue created = driver_.call("POST", QStringLiteral("/session"), {{QStringLiteral("capabilities"), caps}}, &error);
    driver_.session = created.toObject().value(QStringLiteral("sessionId")).toString();
    QVERIFY2(!driver_.session.isEmpty(), qPrintable(error));
    // Sets the script timeout to 120000 ms; asyncScript waits for its callback at most that long.
    driver_.command("POST", QStringLiteral("/timeouts"), {{QStringLiteral("script"), 120000}});
}

void TestWebBrowser::cleanupTestCase()
{
    // DELETE on the session's own path ends the session; skipped when initTestCase never got one.
    if (!driver_.session.isEmpty())
        driver_.command("DELETE", {});
    if (driverProcess_.state() != QProcess::NotRunning) {
        // waitForFinished after kill makes sure the process is gone before the QProcess object is
        // destroyed.
        driverProcess_.kill();
        driverProcess_.waitForFinished(-1);
    }
    web_.stop();
}

// Goes from the list through search, an operation's sheet, its pictures and its router, then back
// to a sheet, in one browser session; after each click the test waits for the address to change
// before it reads the page.
void TestWebBrowser::listSearchSheetPicturesRouter()
{
    driver_.open(web_.baseUrl() + QStringLiteral("/"));
    QVERIFY(!driver_.find(QStringLiteral("#operations")).isEmpty());
    // The unfiltered list must show more than one operation.
    QVERIFY(driver_.script(QStringLiteral("return document.querySelectorAll('#operations tbody tr').length")).toInt() > 1);

    driver_.type(driver_.find(QStringLiteral("#q")), QStringLiteral("PN-100245"));
    driver_.click(driver_.find(QStringLiteral("#search")));
    // The search submits q in the address, so the address changing shows the results page has
    // loaded.
    QTRY_VERIFY_WITH_TIMEOUT(driver_.url().contains(QStringLiteral("q=PN-100245")), 60000);
    const QJsonArray parts = driver_.script(QStringLiteral(
        "return Array.from(document.querySelectorAll('#operations tbody tr')).map(r => r.textContent)")).toArray();
    QVERIFY(!parts.isEmpty());
    // Every result row must name the searched part number; the failure message prints the row that
    // does not.
    for (const QJsonValue &p : parts)
        QVERIFY2(p.toString().contains(QStringLiteral("PN-100245")), qPrintable(p.toString()));

    // Opens the first result's sheet through its /op/ link.
    driver_.click(driver_.find(QStringLiteral("#operations tbody a[href^='/op/']")));
    QTRY_VERIFY_WITH_TIMEOUT(driver_.url().contains(QStringLiteral("/op/")), 60000);
    QVERIFY(driver_.script(QStringLiteral("return document.getElementById('title').textContent")).toString().contains(
        QStringLiteral("PN-100245")));

    // Every picture of the sheet arrives and decodes.
    const QString loaded = QStringLiteral(
        "const i = Array.from(document.querySelectorAll('main img')); i.forEach(x => x.loading = 'eager');"
        "return [i.length, i.filter(x => x.complete && x.naturalWidth > 0).length]");
    // The script forces lazy images to load at once and returns [total, loaded]; loaded counts
    // images that are complete and have a width. For example [3, 2] keeps the check false until
    // the third picture decodes, and [0, 0] never passes.
    const auto allLoaded = [&] {
        const QJsonArray n = driver_.script(loaded).toArray();
        return n.at(0).toInt() > 0 && n.at(0).toInt() == n.at(1).toInt();
    };
    QTRY_VERIFY_WITH_TIMEOUT(allLoaded(), 60000);
    // A thumbnail opens its picture in full.
    const QString full = driver_.script(QStringLiteral("return document.querySelector('a.pic').getAttribute('href')")).toString();
    // A thumbnail's link points to the same picture with ?full=1 appended.
    QVERIFY(full.endsWith(QStringLiteral("?full=1")));

    driver_.click(driver_.find(QStringLiteral("a.router-link")));
    QTRY_VERIFY_WITH_TIMEOUT(driver_.url().contains(QStringLiteral("/router/")), 60000);
    // The router must list at least two operations; the last one's link leads back to a sheet.
    QVERIFY(driver_.script(QStringLiteral("return document.querySelectorAll('#router-ops tbody a').length")).toInt() >= 2);
    driver_.click(driver_.find(QStringLiteral("#router-ops tbody tr:last-child a")));
    QTRY_VERIFY_WITH_TIMEOUT(driver_.url().contains(QStringLiteral("/op/")), 60000);
}

// The PDF is fetched from inside the page, so the request goes from the page as a browser would
// send it, and the script hands back [status, content type, first five bytes as characters, byte
// length].
void TestWebBrowser::pdfDownloads()
{
    driver_.open(web_.baseUrl() + QStringLiteral("/op/1"));
    const QString href = driver_.script(QStringLiteral("return document.getElementById('pdf').getAttribute('href')")).toString();
    // The first five bytes are turned into characters so they can be compared with the PDF
    // signature below.
    const QJsonArray got = driver_.asyncScript(QStringLiteral(
        "const done = arguments[arguments.length - 1];"
        "fetch('%1').then(r => r.arrayBuffer().then(b => done([r.status, r.headers.get('Content-Type'),"
        "  String.fromCharCode.apply(null, new Uint8Array(b.slice(0, 5))), b.byteLength])));").arg(href)).toArray();
    QCOMPARE(got.at(0).toInt(), 200);
    QCOMPARE(got.at(1).toString(), QStringLiteral("application/pdf"));
    QCOMPARE(got.at(2).toString(), QStringLiteral("%PDF-"));
    QVERIFY(got.at(3).toInt() > 1000);
}

void TestWebBrowser::changeAppearsWithoutReload()
{
    driver_.open(web_.baseUrl() + QStringLiteral("/op/5"));
    // The flag lives on the window object, which a reload would replace, so finding it still set
    // later proves the page changed in place.
    driver_.script(QStringLiteral("window.notReloaded = true; return 0"));
    // Before any change the "changed" label is empty.
    QVERIFY(driver_.script(QStringLiteral("return document.getElementById('changed').textContent")).toString().isEmpty());
    web_.writePlan(QStringLiteral("update Tools set T_DESCRIPTION = 'Changed end mill 12 mm' where S_ID = 5"));
    // Polls for up to 60 s until the new description shows in the sheet.
    QTRY_VERIFY_WITH_TIMEOUT(driver_.script(QStringLiteral("return document.getElementById('sheet').textContent"))
                                 .toString()
                                 .contains(QStringLiteral("Changed end mill 12 mm")),
                             60000);
    QVERIFY(driver_.script(QStringLiteral("return window.notReloaded === true")).toBool());
    const QString changed = driver_.script(QStringLiteral("return document.getElementById('changed').textContent")).toString();
    // The label must read exactly "changed at HH:MM", for example "changed at 09:41".
    QVERIFY2(QRegularExpression(QStringLiteral("^changed at \\d\\d:\\d\\d$")).match(changed).hasMatch(), qPrintable(changed));
}

// Six rows: each of three pages at 800 by 1280 and at 1920 by 1080.
void TestWebBrowser::noSidewaysScrolling_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("page");
    for (const QString &page : {QStringLiteral("/"), QStringLiteral("/op/1"), QStringLiteral("/router/1")}) {
        QTest::newRow(qPrintable(QStringLiteral("10-inch tablet ") + page)) << 800 << 1280 << page;
        QTest::newRow(qPrintable(QStringLiteral("24-inch screen ") + page)) << 1920 << 1080 << page;
    }
}

void TestWebBrowser::noSidewaysScrolling()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, page);
    // The window is resized before the page opens, so the page is laid out at that size.
    driver_.resize(width, height);
    driver_.open(web_.baseUrl() + page);
    const QJsonArray sizes =
        driver_.script(QStringLiteral("return [document.documentElement.scrollWidth, document.documentElement.clientWidth]")).toArray();
    // A scrollWidth above clientWidth means the page scrolls sideways; for example 812 against 800
    // fails with the message "812 > 800".
    QVERIFY2(sizes.at(0).toInt() <= sizes.at(1).toInt(),
             qPrintable(QStringLiteral("%1 > %2").arg(sizes.at(0).toInt()).arg(sizes.at(1).toInt())));
}

// A main that runs the tests with a QCoreApplication and no GUI; the event loops and network calls
// above need that application.
QTEST_GUILESS_MAIN(TestWebBrowser)
#include "tst_webbrowser.moc"
