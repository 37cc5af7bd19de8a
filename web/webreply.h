#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

// What one request gets back, independent of the HTTP library that sends it.
struct WebReply {
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Why the request failed, for the log only (never shown to the client).
    QString logReason;

    void addHeader(const QByteArray &name, const QByteArray &value) { headers.push_back({name, value}); }
};

// Text of the database or the request as HTML text or attribute value.
QString htmlEscape(const QString &text);

// The plain page of a failed request: its status and a short sentence, no detail.
WebReply errorReply(int status, const QString &logReason);
