/*
 * Drives end-to-end tests of the web viewer. When no plan file exists yet, it creates a demo
 * workspace in a temporary folder with the built verodan-db. It then launches verodan-web on a
 * loopback port chosen by the OS and reads that port from the server's first output line. request
 * sends raw HTTP/1.1 over a fresh socket each time and parses the status, headers and body. The
 * server is killed on stop or destruction, and its standard error accumulates in log_ across
 * calls.
 */
#include "webfixture.h"

#include "data/connection.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>

WebFixture::WebFixture() = default;

WebFixture::~WebFixture()
{
    stop();
}

bool WebFixture::start(const QStringList &extraArguments, QString *why)
{
    QString dummy;
    // Binding a reference lets every failure path write the reason without checking for null.
    QString &reason = why ? *why : dummy;
    // Skipped when the plan file already exists, so a second start reuses the workspace along with
    // any changes made by writePlan.
    if (!QFileInfo::exists(planFile())) {
        QProcess db;
        db.start(QStringLiteral(VERODAN_DB_TOOL), {QStringLiteral("demo"), dir_.path()});
        if (!db.waitForFinished(-1) || db.exitCode() != 0) {
            reason = QStringLiteral("verodan-db demo failed: ") + QString::fromLocal8Bit(db.readAllStandardError());
            return false;
        }
    }
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 lets the OS pick a free port, which is why the real port must be read back from the
    // output.
    server_.start(QStringLiteral(VERODAN_WEB), QStringList{dir_.path(), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}
                                                   + extraArguments);
    if (!server_.waitForStarted(-1)) {
        reason = server_.errorString();
        return false;
    }
    // The server names its port on its first line.
    QByteArray out;
    // Matches a first line ending in ":<digits>/", optionally followed by spaces: a line ending in
    // ":43817/" yields 43817.
    static const QRegularExpression portLine(QStringLiteral(":(\\d+)/\\s*$"));
    // Reads until one full line has arrived. waitForReadyRead fails once the server has exited,
    // which ends the wait with its error output.
    while (!out.contains('\n')) {
        if (!server_.waitForReadyRead(-1)) {
            reason = QStringLiteral("verodan-web ended: ") + QString::fromLocal8Bit(server_.readAllStandardError());
            return false;
        }
        out += server_.readAllStandardOutput();
    }
    const QRegularExpressionMatch m = portLine.match(QString::fromLocal8Bit(out.left(out.indexOf('\n') + 1)));
    if (!m.hasMatch()) {
        reason = QStringLiteral("no port in: ") + QString::fromLocal8Bit(out);
        return false;
    }
    port_ = quint16(m.captured(1).toUInt());
    return true;
}

void WebFixture::stop()
{
    if (server_.state() != QProcess::NotRunning) {
        server_.kill();
        server_.waitForFinished(-1);
    }
}

QByteArray WebFixture::log()
{
    // Standard error is drained into log_ on each call, so text read earlier is kept rather than
    // lost.
    log_ += server_.readAllStandardError();
    return log_;
}

QByteArray WebFixture::Reply::header(const QByteArray &name) const
{
    // Header names compare case-insensitively. The first match wins, and an absent header gives an
    // empty array.
    for (const auto &[k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

WebFixture::Reply WebFixture::request(const QByteArray &raw) const
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port_);
    Reply reply;
    if (!socket.waitForConnected(-1))
        return reply;
    // A write the server refuses midway ends the connection: what it answered
    // before counts.
    socket.write(raw);
    QByteArray data;
    // Loops while still connected or while unread data remains, so a reply sent just before the
    // server closes is still collected.
    while (socket.state() == QAbstractSocket::ConnectedState || socket.bytesAvailable() > 0) {
        // The 100 ms wait per pass lets the loop notice a closed connection instead of blocking on
        // it.
        socket.waitForReadyRead(100);
        data += socket.readAll();
        const int end = int(data.indexOf("\r\n\r\n"));
        if (end >= 0) {
            static const QRegularExpression length(QStringLiteral("(?im)^content-length:\\s*(\\d+)"));
            const QRegularExpressionMatch m = length.match(QString::fromLatin1(data.left(end)));
            // Stops once the body holds Content-Length bytes. For example, headers ending at
            // offset 120 with a length of 50 need 174 bytes. Without that header, reading goes on
            // until the server closes.
            if (m.hasMatch() && data.size() >= end + 4 + m.captured(1).toLongLong())
                break;
        }
    }
    const int end = int(data.indexOf("\r\n\r\n"));
    if (end < 0)
        return reply;
    const QList<QByteArray> lines = data.left(end).split('\n');
    // The status line "HTTP/1.1 404 Not Found" split on spaces gives 404 as its second token. A
    // missing token gives 0.
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    reply.status = status.value(1).toInt();
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = int(lines[i].indexOf(':'));
        // colon > 0 skips lines that have no name. A value keeps any colons after the first one.
        if (colon > 0)
            reply.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    reply.body = data.mid(end + 4);
    return reply;
}

WebFixture::Reply WebFixture::get(const QByteArray &target, const QByteArray &extraHeaders) const
{
    // Connection: close makes the server end the connection after replying, which is what ends the
    // read loop in request.
    return request("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders + "\r\n");
}

void WebFixture::writePlan(const QString &sql, const QVariantList &params) const
{
    // Opens its own connection on each call, so statements land in the plan file inside the served
    // workspace.
    SqlConnection conn(QStringLiteral("test-writer"));
    conn.open(planFile());
    conn.execute(sql, params);
}
