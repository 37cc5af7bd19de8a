#pragma once
#include "web/webreply.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTimer>
#include <functional>

// The limits that keep one client from holding the server: connections at once,
// bytes of one request (header, address and body together), and the time a
// connection may take to send a whole request or to take a reply.
struct ConnectionLimits {
    int maxConnections = 128;
    qint64 maxRequestBytes = 64 * 1024;
    int maxUrlLength = 4096;
    int timeoutMs = 20000;
};

// Accepts connections within the limits: one past the count is closed at once, a
// request that grows past its size or does not arrive in time ends its connection.
class LimitedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    explicit LimitedTcpServer(const ConnectionLimits &limits, QObject *parent = nullptr);
    int openConnections() const { return open_; }

signals:
    void refused(const QString &peer, const QString &why);

protected:
    void incomingConnection(qintptr handle) override;

private:
    ConnectionLimits limits_;
    int open_ = 0;
};

// The HTTP side of the viewer: GET (and HEAD) only, the token's sign-in, security
// headers on every reply, and a log line for every failed request.
class WebServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = std::function<WebReply(const QString &path, const QUrlQuery &query)>;
    // token empty: no sign-in.
    WebServer(Handler handler, QByteArray token, const ConnectionLimits &limits, QObject *parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    WebReply answer(const QHttpServerRequest &request);
    WebReply loginPage(bool failed, const QString &reason) const;
    bool signedIn(const QHttpServerRequest &request) const;
    void send(const QHttpServerRequest &request, QTcpSocket *socket, WebReply reply, bool head);

    Handler handler_;
    QByteArray token_;
    ConnectionLimits limits_;
};

// Writes a line to standard error: the request, its status and the reason.
void logRequest(const QString &line);

// The log of refused connections: at most one line a second for each reason, the
// rest counted in the next, so that a flood of connections does not flood the log.
class RefusalLog : public QObject {
public:
    explicit RefusalLog(QObject *parent = nullptr);
    void refused(const QString &peer, const QString &why);

private:
    void flush();

    QTimer *timer_;
    QMap<QString, int> held_; // reason -> refusals not yet logged
};
