#pragma once
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <utility>

// A demo workspace in a temporary folder (made by the built verodan-db) served by a
// running verodan-web on a free loopback port, for the web viewer's tests.
class WebFixture {
public:
    WebFixture();
    ~WebFixture();

    // False (and why) when the workspace or the server could not be started.
    bool start(const QStringList &extraArguments = {}, QString *why = nullptr);
    void stop();

    QString folder() const { return dir_.path(); }
    QString planFile() const { return dir_.filePath(QStringLiteral("Verodan.mdb")); }
    quint16 port() const { return port_; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    // What the server wrote on standard error so far (its log).
    QByteArray log();
    bool running() const { return server_.state() == QProcess::Running; }

    struct Reply {
        int status = 0; // 0: no answer (the connection was closed)
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray &name) const;
    };
    // One request on a fresh connection (Connection: close); raw is sent as given.
    Reply request(const QByteArray &raw) const;
    Reply get(const QByteArray &target, const QByteArray &extraHeaders = {}) const;

    // Runs statements on the plan file through the data layer, as the desktop
    // program writes.
    void writePlan(const QString &sql, const QVariantList &params = {}) const;

private:
    QTemporaryDir dir_;
    QProcess server_;
    quint16 port_ = 0;
    QByteArray log_;
};
