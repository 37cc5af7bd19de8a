/*
 * Connections pass through LimitedTcpServer first, which counts open sockets and aborts any that
 * exceed the connection count, the byte budget of a request or its timer, reporting each refusal
 * through a signal whose arguments fit RefusalLog::refused. WebServer then turns each request into
 * a WebReply in answer, checking in order the address length, the /login route, the method, the
 * sign-in cookie, and finally calling the handler. send writes the status, fixed security headers,
 * the reply's own headers and a Cache-Control default. Both paths write through logRequest.
 */
#include "web/webserver.h"

#include "web/pagestyle.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QUrlQuery>

#include <cstdio>

namespace {

// The cookie's value is the token in hex, not the raw token.
const QByteArray CookieName = "verodan_token";

// Compares without stopping at the first difference, so the time taken tells
// nothing about the token.
bool sameSecret(const QByteArray &a, const QByteArray &b)
{
    // Starting from the length difference makes a prefix fail: "ab" against "abc" gives 2^3 = 1,
    // so false. The loop runs over a only, padding a shorter b with zero, so the time depends on
    // a's length alone.
    unsigned diff = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= unsigned(char(a[i] ^ (i < b.size() ? b[i] : 0)));
    return diff == 0;
}

// Methods other than GET, HEAD and POST show as OTHER.
QString describe(const QHttpServerRequest &request)
{
    static const QHash<int, QString> names{{int(QHttpServerRequest::Method::Get), QStringLiteral("GET")},
                                           {int(QHttpServerRequest::Method::Head), QStringLiteral("HEAD")},
                                           {int(QHttpServerRequest::Method::Post), QStringLiteral("POST")}};
    // Path and query in encoded form, cut to 200 characters plus "..." so a huge address cannot
    // swell the log.
    QString target = QString::fromLatin1(request.url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
    if (target.size() > 200)
        target = target.left(200) + QStringLiteral("...");
    return QStringLiteral("%1 %2 %3")
        .arg(request.remoteAddress().toString(), names.value(int(request.method()), QStringLiteral("OTHER")), target);
}

} // namespace

void logRequest(const QString &line)
{
    // One static stream for all calls, flushed each time so every line appears at once.
    static QTextStream err(stderr);
    err << line << "\n";
    err.flush();
}

RefusalLog::RefusalLog(QObject *parent) : QObject(parent), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &RefusalLog::flush);
}

// While the timer runs, refusals are only counted by reason, and their peers are dropped.
void RefusalLog::refused(const QString &peer, const QString &why)
{
    // The first refusal after a quiet second is logged as it comes, with its peer.
    if (!timer_->isActive()) {
        logRequest(QStringLiteral("%1 connection refused: %2").arg(peer, why));
        timer_->start();
        return;
    }
    ++held_[why];
}

// At the end of a second, one line goes out per reason with its count; five refusals in one second
// show as the first line plus "4 more connections refused: too many connections". The timer
// restarts only if something was held, so after a quiet second the next refusal is logged at once.
void RefusalLog::flush()
{
    if (held_.isEmpty())
        return;
    for (auto it = held_.cbegin(); it != held_.cend(); ++it)
        logRequest(QStringLiteral("%1 more connections refused: %2").arg(it.value()).arg(it.key()));
    held_.clear();
    timer_->start();
}

LimitedTcpServer::LimitedTcpServer(const ConnectionLimits &limits, QObject *parent) : QTcpServer(parent), limits_(limits)
{
    // A burst of connections is taken and the excess closed at once, rather than
    // left to the clients' retries of an overflowing backlog.
    setListenBacklogSize(1024);
}

void LimitedTcpServer::incomingConnection(qintptr handle)
{
    auto *socket = new QTcpSocket;
    // A socket that cannot take the descriptor is deleted without being counted.
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    // open_ falls only when a socket is destroyed, so a socket counts against the limit until it
    // is deleted, not merely until it disconnects.
    if (open_ >= limits_.maxConnections) {
        emit refused(socket->peerAddress().toString(), QStringLiteral("too many connections"));
        socket->abort();
        delete socket;
        return;
    }
    ++open_;
    // A reply goes out in several writes (status, headers, body): without this the
    // last of them waits for the client's delayed acknowledgement.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Whatever deletes the socket releases its slot, and the clock, parented to the socket, dies
    // with it.
    connect(socket, &QObject::destroyed, this, [this] { --open_; });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    // The clock runs from the connection or the last reply: a request must arrive
    // whole within the time, however slowly its bytes trickle in.
    auto *clock = new QTimer(socket);
    clock->setSingleShot(true);
    clock->start(limits_.timeoutMs);
    // Shared by the two lambdas below: the bytes received since the last write.
    auto received = std::make_shared<qint64>(0);
    connect(clock, &QTimer::timeout, socket, [socket] { socket->abort(); });
    // Each write resets both the counter and the clock, so every request on a kept-alive
    // connection gets a fresh budget.
    connect(socket, &QTcpSocket::bytesWritten, clock, [clock, received, this] {
        *received = 0;
        clock->start(limits_.timeoutMs);
    });
    // Connected before the HTTP server's own handler, so it sees each chunk first.
    connect(socket, &QTcpSocket::readyRead, socket, [socket, received, this] {
        *received += socket->bytesAvailable();
        // With the 64 KiB default, chunks of 40000 and 30000 bytes sum to 70000 > 65536, and the
        // connection is aborted.
        if (*received > limits_.maxRequestBytes) {
            emit refused(socket->peerAddress().toString(), QStringLiteral("request larger than %1 bytes").arg(limits_.maxRequestBytes));
            socket->abort();
        }
    });
    addPendingConnection(socket);
}

WebServer::WebServer(Handler handler, QByteArray token, const ConnectionLimits &limits, QObject *parent)
    : QAbstractHttpServer(parent), handler_(std::move(handler)), token_(std::move(token)), limits_(limits)
{
}

// An empty token lets everyone in. Any cookie in the header that carries the name and the hex
// token passes.
bool WebServer::signedIn(const QHttpServerRequest &request) const
{
    if (token_.isEmpty())
        return true;
    for (const QByteArray &part : request.value("Cookie").split(';')) {
        const QByteArray kv = part.trimmed();
        if (kv.startsWith(CookieName + '=') && sameSecret(kv.mid(CookieName.size() + 1), token_.toHex()))
            return true;
    }
    return false;
}

// Both the first showing and a failure answer 401. With an empty reason, as for a plain GET of
// /login, send logs nothing.
WebReply WebServer::loginPage(bool failed, const QString &reason) const
{
    WebReply r;
    r.status = 401;
    r.logReason = reason;
    r.body = pageFrame(QStringLiteral("Sign in"),
                       QStringLiteral("<h1>Sign in</h1>%1<form method=\"post\" action=\"/login\">"
                                      "<label>Token <input type=\"password\" name=\"token\" id=\"token\" "
                                      "autocomplete=\"current-password\"></label> <button type=\"submit\" id=\"signin\">Sign in</button></form>")
                           .arg(failed ? QStringLiteral("<p>The token is not right.</p>") : QString()))
                 .toUtf8();
    return r;
}

WebReply WebServer::answer(const QHttpServerRequest &request)
{
    const QByteArray target = request.url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    if (target.size() > limits_.maxUrlLength)
        return errorReply(414, QStringLiteral("address of %1 bytes").arg(target.size()));
    const QString path = request.url().path(QUrl::FullyDecoded);
    // Without a token, /login is an ordinary path for the handler.
    if (path == QLatin1String("/login") && !token_.isEmpty()) {
        if (request.method() == QHttpServerRequest::Method::Post) {
            // The form is parsed as a URL query from at most 4096 bytes of the body. The value
            // typed is compared with the raw token, while the cookie below holds its hex.
            const QUrlQuery form(QString::fromUtf8(request.body().left(4096)));
            const QByteArray given = form.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toUtf8();
            if (!sameSecret(given, token_))
                return loginPage(true, QStringLiteral("wrong token"));
            WebReply r;
            // 303 makes the browser follow with a GET of /, so a reload does not resend the form.
            r.status = 303;
            // The cookie holds the token's hex form: any byte of the file survives it.
            r.addHeader("Set-Cookie", CookieName + '=' + token_.toHex() + "; Path=/; HttpOnly; SameSite=Strict");
            r.addHeader("Location", "/");
            r.body = pageFrame(QStringLiteral("Signed in"), QStringLiteral("<p><a href=\"/\">Operation list</a></p>")).toUtf8();
            return r;
        }
        // Other methods on /login fall through to the 405 below.
        if (request.method() == QHttpServerRequest::Method::Get || request.method() == QHttpServerRequest::Method::Head)
            return loginPage(false, {});
    }
    if (request.method() != QHttpServerRequest::Method::Get && request.method() != QHttpServerRequest::Method::Head)
        return errorReply(405, QStringLiteral("method not allowed"));
    if (!signedIn(request))
        return loginPage(false, QStringLiteral("not signed in"));
    // The handler gets the fully decoded path and the query.
    return handler_(path, request.query());
}

void WebServer::send(const QHttpServerRequest &request, QTcpSocket *socket, WebReply reply, bool head)
{
    // Only replies of 400 and above with a reason are logged.
    if (reply.status >= 400 && !reply.logReason.isEmpty())
        logRequest(QStringLiteral("%1 -> %2: %3").arg(describe(request)).arg(reply.status).arg(reply.logReason));
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    responder.writeHeader("Content-Type", reply.contentType);
    // For HEAD this is the length of the body that is not sent.
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    responder.writeHeader("Referrer-Policy", "no-referrer");
    responder.writeHeader("X-Frame-Options", "DENY");
    // Nothing but the program's own files; an injected script would not run.
    responder.writeHeader("Content-Security-Policy",
                          "default-src 'none'; img-src 'self'; style-src 'self'; script-src 'self'; "
                          "connect-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    // Reply headers follow the fixed ones. no-store is added only if the reply set no
    // Cache-Control of its own, matched in any case.
    bool cacheSet = false;
    for (const auto &[k, v] : reply.headers) {
        responder.writeHeader(k, v);
        cacheSet = cacheSet || k.compare("Cache-Control", Qt::CaseInsensitive) == 0;
    }
    if (!cacheSet)
        responder.writeHeader("Cache-Control", "no-store");
    responder.writeBody(head ? QByteArray() : reply.body);
}

bool WebServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    WebReply reply;
    try {
        reply = answer(request);
    } catch (const std::exception &e) {
        // An exception from answer or the handler becomes a 500 whose message goes only to the
        // log, since the page shows no detail.
        reply = errorReply(500, QString::fromLocal8Bit(e.what()));
    }
    send(request, socket, std::move(reply), request.method() == QHttpServerRequest::Method::Head);
    // Returning true marks the request as handled.
    return true;
}

void WebServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Requests that reach this hook get a plain 404.
    send(request, socket, errorReply(404, QStringLiteral("no handler")), false);
}
