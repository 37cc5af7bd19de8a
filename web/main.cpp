// verodan-web: serves the operation sheets of a workspace, read-only, to the browsers
// of the shop network, always as they stand in the workspace.
#include "data/errors.h"
#include "reports/engine/commandline.h"
#include "web/sheetsite.h"
#include "web/webserver.h"

#include <QFile>
#include <QGuiApplication>
#include <QHostAddress>
#include <QTextStream>
#include <csignal>

namespace {

const char usageText[] = "Usage: verodan-web WORKSPACE [--listen ADDRESS:PORT] [--token-file FILE] [--pictures FOLDER]...\n"
                         "\n"
                         "Serves the operation sheets of the workspace folder WORKSPACE read-only over HTTP,\n"
                         "on 127.0.0.1:8080 unless --listen names another address (port 0: any free port).\n";

// Splits at the last colon, so an IPv6 address in brackets keeps its own colons: "[::1]:8080"
// gives host "::1" and port 8080. A text with no colon, or starting with one (no host), is
// refused; port 0 passes and leaves the choice of port to the system.
bool parseListen(const QString &text, QHostAddress *address, quint16 *port)
{
    const int colon = int(text.lastIndexOf(QLatin1Char(':')));
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    // An empty or non-numeric port fails toUInt; anything above 65535 would not fit quint16.
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p > 65535 || !address->setAddress(host))
        return false;
    *port = quint16(p);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Writing to a socket the browser has already closed would otherwise end the whole process
    // with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    CommandLine commandLine(QStringLiteral("verodan-web"), QString::fromLatin1(usageText));
    commandLine.addOption({QStringLiteral("listen"), QStringLiteral("Address and port to listen on (default 127.0.0.1:8080)."),
                           QStringLiteral("ADDRESS:PORT")});
    commandLine.addOption({QStringLiteral("token-file"),
                           QStringLiteral("A file holding the token every browser must give once to sign in."),
                           QStringLiteral("FILE")});
    commandLine.addOption({QStringLiteral("pictures"),
                           QStringLiteral("A further folder pictures may be served from (repeatable)."),
                           QStringLiteral("FOLDER")});
    commandLine.addOption({QStringLiteral("max-connections"), QStringLiteral("Connections served at once (default 128)."),
                           QStringLiteral("N")});
    commandLine.addOption({QStringLiteral("timeout"),
                           QStringLiteral("Seconds a connection may take to send a request or take a reply (default 20)."),
                           QStringLiteral("SECONDS")});
    commandLine.acceptQtOptions();
    // A non-negative result from parse ends the program at once with that code; a negative one
    // lets it go on.
    if (const int exitCode = commandLine.parse(argc, argv); exitCode >= 0)
        return exitCode;
    const QCommandLineParser &options = commandLine.parser();
    QTextStream err(stderr);
    // Exactly one positional argument, the workspace folder. Exit code 2 marks usage errors here,
    // 1 failures at run time.
    if (options.positionalArguments().size() != 1) {
        err << usageText << "Run \"verodan-web --help\" for the options.\n";
        return 2;
    }
    // Without --listen only the loopback address is bound, so other machines reach the server only
    // when --listen names another address.
    QHostAddress address(QHostAddress::LocalHost);
    quint16 port = 8080;
    if (options.isSet(QStringLiteral("listen")) && !parseListen(options.value(QStringLiteral("listen")), &address, &port)) {
        err << "--listen needs ADDRESS:PORT, got \"" << options.value(QStringLiteral("listen")) << "\"\n";
        return 2;
    }
    ConnectionLimits limits;
    // Each number is checked against 1..100000, then multiplied by its scale: "--timeout 20"
    // stores 20000 milliseconds, and the cap keeps 100000 * 1000 within int.
    for (const auto &[name, target, scale] : {std::tuple{"max-connections", &limits.maxConnections, 1},
                                               std::tuple{"timeout", &limits.timeoutMs, 1000}}) {
        if (!options.isSet(QString::fromLatin1(name)))
            continue;
        bool ok = false;
        const int v = options.value(QString::fromLatin1(name)).toInt(&ok);
        if (!ok || v <= 0 || v > 100000) {
            err << "--" << name << " needs a positive number, got \"" << options.value(QString::fromLatin1(name)) << "\"\n";
            return 2;
        }
        *target = v * scale;
    }

    QByteArray token;
    if (options.isSet(QStringLiteral("token-file"))) {
        QFile file(options.value(QStringLiteral("token-file")));
        if (!file.open(QIODevice::ReadOnly)) {
            err << "Cannot read the token file " << file.fileName() << ": " << file.errorString() << "\n";
            return 1;
        }
        // At most 4096 bytes are read, and surrounding white space such as a trailing newline is
        // trimmed; a file holding nothing else is refused rather than taken as an empty token.
        token = file.read(4096).trimmed();
        if (token.isEmpty()) {
            err << "The token file " << file.fileName() << " is empty.\n";
            return 1;
        }
    }

    // Pictures and reports are drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable above must be set before this object is built, since the application
    // picks its platform when constructed; a value already in the environment is kept.
    QGuiApplication app(argc, argv);

    SheetSite::Options siteOptions;
    siteOptions.workspace = options.positionalArguments().first();
    siteOptions.pictureFolders = options.values(QStringLiteral("pictures"));
    std::unique_ptr<SheetSite> site;
    try {
        // The site reads the workspace's ini and opens its databases while being built; a failure
        // there is reported and ends the program with 1 before any socket is opened.
        site = std::make_unique<SheetSite>(siteOptions);
    } catch (const VerodanError &e) {
        err << e.message() << "\n";
        return 1;
    }

    // The handler captures site by reference; site is declared before server, so it is destroyed
    // after it.
    WebServer server([&site](const QString &path, const QUrlQuery &query) { return site->get(path, query); }, token, limits);
    auto *tcp = new LimitedTcpServer(limits, &server);
    auto *refusals = new RefusalLog(&server);
    QObject::connect(tcp, &LimitedTcpServer::refused, refusals, &RefusalLog::refused);
    // Listening comes before bind(), so a busy or invalid address is reported and ends the program
    // before the server is bound to it.
    if (!tcp->listen(address, port)) {
        err << "Cannot listen on " << address.toString() << ":" << port << ": " << tcp->errorString() << "\n";
        return 1;
    }
    server.bind(tcp);
    // IPv6 addresses go in brackets in the printed URL; serverPort() gives the port actually
    // bound, the system's choice when port 0 was asked.
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                                                                               : address.toString();
    // Qt::endl flushes, so the line shows at once even when stdout is a pipe.
    QTextStream(stdout) << "verodan-web: serving " << siteOptions.workspace << " at http://" << host << ":" << tcp->serverPort()
                        << "/" << Qt::endl;
    return app.exec();
}
