#include "automation/automationserver.h"

#include "data/errors.h"
#include "plan/itemcommands.h"
#include "shell/commandgate.h"
#include "shell/errorhandler.h"
#include "shell/mainwindowhost.h"
#include "shell/prompter.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <map>
#include <span>

namespace {

// What a member takes and gives: status results are a plain (empty) reply, errors an
// error reply.
enum class Shape {
    NoArguments, // PrintReport
    IdOnly,      // DeleteProgram, DeleteTool, the getters that return only a status
    IdToVariant, // the getters that return the value
    IdAndValue,  // every setter
};

struct Member {
    const char *name;
    int id; // the member identifier of the type library
    Shape shape;
};

// Slot order of Itarnelx. The getters of ToolNumber .. ToolDepth return the value, the
// later ones only a status: both shapes are part of the interface clients are built on.
std::span<const Member> members()
{
    static const std::vector<Member> list = [] {
        std::vector<Member> m{{"PrintReport", 1, Shape::NoArguments},
                              {"DeleteProgram", 2, Shape::IdOnly},
                              {"DeleteTool", 3, Shape::IdOnly}};
        const char *valueProperties[] = {"ToolNumber", "ToolName", "ToolMaterial", "ToolRadius", "ToolDepth"};
        const char *statusProperties[] = {
            "ToolStandOut", "ToolZOffset", "ToolComp",     "ToolSequence",  "ToolDescription", "ToolHolder",
            "ToolMemo",     "ToolLife",    "PartNumber",   "Operation",     "Customer",        "PartName",
            "FileName",     "Date",        "Machine",      "OpDescription", "ProgramVersion",  "AssyNumber",
            "AssyRev",      "Cycle",       "PartMaterial", "Sketch",        "OpRev",           "Directory",
            "MachineName",  "SetupTime"};
        static std::vector<QByteArray> names; // keeps the composed names alive
        names.reserve(2 * 31);
        int id = 26;
        auto add = [&](const char *property, Shape getter) {
            names.push_back(QByteArray("get_") + property);
            m.push_back({names.back().constData(), id, getter});
            names.push_back(QByteArray("put_") + property);
            m.push_back({names.back().constData(), id, Shape::IdAndValue});
            ++id;
        };
        for (const char *p : valueProperties)
            add(p, Shape::IdToVariant);
        for (const char *p : statusProperties)
            add(p, Shape::IdOnly);
        return m;
    }();
    return list;
}

const Member *findMember(const QString &name)
{
    for (const Member &m : members())
        if (name == QLatin1String(m.name))
            return &m;
    return nullptr;
}

QString signatureOf(Shape shape)
{
    switch (shape) {
    case Shape::NoArguments: return {};
    case Shape::IdOnly:
    case Shape::IdToVariant: return QStringLiteral("i");
    case Shape::IdAndValue: return QStringLiteral("iv");
    }
    return {};
}

QString annotation(const char *name, const QString &value, const char *indent)
{
    return QStringLiteral("%1<annotation name=\"%2\" value=\"%3\"/>\n")
        .arg(QLatin1String(indent), QLatin1String(name), value.toHtmlEscaped());
}

// The type library's identity, carried as annotations.
QString libraryAnnotations()
{
    return annotation("Verodan.Library.Name", QStringLiteral("Verodan"), "    ")
           + annotation("Verodan.Library.Id", QStringLiteral("{E1743128-8C52-4A82-A5A8-7E3733BBD800}"), "    ")
           + annotation("Verodan.Library.Version", QStringLiteral("1.0"), "    ")
           + annotation("Verodan.Library.Locale", QStringLiteral("0x409"), "    ")
           + annotation("Verodan.Library.HelpString", QStringLiteral("Tarnel Library"), "    ");
}

QString classAnnotations()
{
    return annotation("Verodan.Class.Name", QStringLiteral("tarnelx"), "    ")
           + annotation("Verodan.Class.Id", QStringLiteral("{0814C877-EF6C-4962-8FB9-9388D86FD4A6}"), "    ")
           + annotation("Verodan.Class.Version", QStringLiteral("1.0"), "    ")
           + annotation("Verodan.Class.HelpString", QStringLiteral("tarnelx"), "    ")
           + annotation("Verodan.Class.DefaultInterface", QStringLiteral("Itarnelx"), "    ");
}

QString interfaceXml()
{
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(automationInterfaceName());
    xml += annotation("Verodan.Interface.Name", QStringLiteral("Itarnelx"), "    ");
    xml += annotation("Verodan.Interface.Id", QStringLiteral("{E629D77B-694B-4502-BE98-41E667E1F43C}"), "    ");
    xml += annotation("Verodan.Interface.Version", QStringLiteral("1.0"), "    ");
    xml += annotation("Verodan.Interface.HelpString", QStringLiteral("Interface for tarnelx Object"), "    ");
    xml += libraryAnnotations();
    xml += classAnnotations();
    for (const Member &m : members()) {
        xml += QStringLiteral("    <method name=\"%1\">\n").arg(QLatin1String(m.name));
        xml += annotation("Verodan.MemberId", QString::number(m.id), "      ");
        if (m.shape != Shape::NoArguments)
            xml += QStringLiteral("      <arg name=\"ID\" type=\"i\" direction=\"in\"/>\n");
        if (m.shape == Shape::IdAndValue)
            xml += QStringLiteral("      <arg type=\"v\" direction=\"in\"/>\n"); // unnamed, as declared
        if (m.shape == Shape::IdToVariant)
            xml += QStringLiteral("      <arg type=\"v\" direction=\"out\"/>\n");
        xml += QStringLiteral("    </method>\n");
    }
    xml += QStringLiteral("  </interface>\n");
    return xml;
}

QString classObjectXml()
{
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(classObjectInterfaceName());
    xml += classAnnotations();
    xml += libraryAnnotations();
    xml += QStringLiteral("    <method name=\"Create\">\n"
                          "      <arg name=\"object\" type=\"o\" direction=\"out\"/>\n"
                          "    </method>\n"
                          "    <method name=\"Release\">\n"
                          "      <arg name=\"object\" type=\"o\" direction=\"in\"/>\n"
                          "    </method>\n"
                          "  </interface>\n");
    return xml;
}

const char *const errUnknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";
const char *const errInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
const char *const errUnknownObject = "org.freedesktop.DBus.Error.UnknownObject";
const char *const errAccessDenied = "org.freedesktop.DBus.Error.AccessDenied";
const char *const errFailed = "org.freedesktop.DBus.Error.Failed";

// Serves the class object and every object made by it. Calls arrive through the event
// loop and are served one at a time, between the user's own actions: one that arrives
// while a command, a modal dialog, a progress loop or a question is under way (the
// automation's own DeleteProgram included) waits, with its client, until that has
// ended, and then acts on what is current at that moment.
class Server : public QDBusVirtualObject {
public:
    explicit Server(const QDBusConnection &bus)
        : bus_(bus), watcher_(QString(), bus, QDBusServiceWatcher::WatchForUnregistration)
    {
        QObject::connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this,
                         [this](const QString &client) { clientLeft(client); });
        retry_.setInterval(20);
        QObject::connect(&retry_, &QTimer::timeout, this, [this] { guard([this] { tick(); }); });
        // The bus library reports a lost connection only through isConnected().
        busCheck_.setInterval(250);
        QObject::connect(&busCheck_, &QTimer::timeout, this, [this] { guard([this] { checkBus(); }); });
        busCheck_.start();
    }

    bool activation = false;

    int objectCount() const { return int(owners_.size()); }
    int waitingCalls() const { return int(queue_.size()); }

    QString introspect(const QString &path) const override
    {
        if (path == classObjectPath()) {
            QString xml = classObjectXml();
            for (const auto &entry : owners_)
                xml += QStringLiteral("  <node name=\"%1\"/>\n").arg(entry.first);
            return xml;
        }
        if (objectNumber(path) > 0)
            return interfaceXml();
        return {};
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Introspection, properties and peer calls are the bus library's.
        if (message.interface().startsWith(QLatin1String("org.freedesktop.DBus.")))
            return false;
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        message.setDelayedReply(true);
        queue_.push_back(message);
        Q_UNUSED(connection);
        serve();
        return true;
    }

    // Start-up lets pending events run between its steps; calls that arrive then wait
    // until every window exists, so none acts on a half-built program.
    void startServing()
    {
        ready_ = true;
        if (!queue_.empty() || closeWanted_)
            retry_.start();
    }

    bool isRunningCall() const { return running_; }

private:
    // Nothing of the user's is under way: the event being delivered (a call's arrival
    // or the retry timer) is the only one, no question waits for its answer and no
    // modal window is open.
    bool betweenUserActions() const
    {
        return ready_ && !running_ && eventDeliveryDepth() <= 1 && pendingQuestions() == 0
               && !QApplication::activeModalWidget();
    }

    // Serves the waiting calls when the moment is right, else looks again shortly.
    // True when it served (or had nothing to serve).
    bool serve()
    {
        if (queue_.empty())
            return true;
        if (!betweenUserActions()) {
            retry_.start();
            return false;
        }
        runQueue();
        return true;
    }

    void tick()
    {
        if (!serve())
            return;
        // The window of a program the bus started closes only on a later tick, once the
        // last reply has gone out, and never in the middle of the user's actions.
        if (closeWanted_ && betweenUserActions() && !justServed_) {
            closeWanted_ = false;
            retry_.stop();
            if (owners_.empty())
                closeProgram();
            return;
        }
        justServed_ = false;
        if (queue_.empty() && !closeWanted_)
            retry_.stop();
    }

    // The session bus went away (its daemon ended): no client can reach this copy any
    // more. A copy the bus started ends as after its last client; any other goes on
    // without serving.
    void checkBus()
    {
        if (bus_.isConnected())
            return;
        busCheck_.stop();
        owners_.clear();
        queue_.clear();
        if (activation) {
            closeWanted_ = true;
            retry_.start();
        }
    }

    void closeProgram()
    {
        if (MainWindowHost *host = mainWindowHost())
            host->closeMainWindow();
        else
            QCoreApplication::quit();
    }

    // The number at the end of an object's path, 0 for anything else.
    static int objectNumber(const QString &path)
    {
        const QString prefix = classObjectPath() + QLatin1Char('/');
        if (!path.startsWith(prefix))
            return 0;
        bool ok = false;
        const int n = path.mid(prefix.size()).toInt(&ok);
        return ok && n > 0 ? n : 0;
    }

    void runQueue()
    {
        running_ = true;
        justServed_ = true;
        while (!queue_.empty()) {
            const QDBusMessage message = queue_.front();
            queue_.pop_front();
            QDBusMessage reply;
            try {
                reply = dispatch(message);
            } catch (...) {
                reply = message.createErrorReply(QLatin1String(errFailed), currentExceptionText());
            }
            if (!message.isReplyRequired())
                continue;
            bus_.send(reply);
        }
        running_ = false;
    }

    QDBusMessage dispatch(const QDBusMessage &message)
    {
        const QString path = message.path();
        if (path == classObjectPath())
            return classObjectCall(message);
        const int number = objectNumber(path);
        if (number == 0 || !owners_.count(number))
            return message.createErrorReply(QLatin1String(errUnknownObject),
                                            QStringLiteral("No object at %1").arg(path));
        if (!message.interface().isEmpty() && message.interface() != automationInterfaceName())
            return unknownMethod(message);
        const Member *member = findMember(message.member());
        if (!member)
            return unknownMethod(message);
        if (message.signature() != signatureOf(member->shape))
            return message.createErrorReply(
                QLatin1String(errInvalidArgs),
                QStringLiteral("%1 takes (%2), not (%3)")
                    .arg(QLatin1String(member->name), signatureOf(member->shape), message.signature()));
        return call(*member, message);
    }

    QDBusMessage call(const Member &member, const QDBusMessage &message)
    {
        if (member.id == 2) {
            // The ID is not used: the operation selected in the main window is the one.
            if (MainWindowHost *host = mainWindowHost())
                host->deleteSelectedOperation(CommandOriginator::Automation);
            return message.createReply();
        }
        if (member.shape == Shape::IdToVariant) {
            // D-Bus has no empty variant: an empty array of variants stands for it.
            return message.createReply(QVariant::fromValue(QDBusVariant(QVariant(QVariantList()))));
        }
        // Every other member is accepted and has no effect; a setter's value is dropped.
        return message.createReply();
    }

    QDBusMessage unknownMethod(const QDBusMessage &message)
    {
        return message.createErrorReply(
            QLatin1String(errUnknownMethod),
            QStringLiteral("No member %1 in %2").arg(message.member(), automationInterfaceName()));
    }

    QDBusMessage classObjectCall(const QDBusMessage &message)
    {
        if (!message.interface().isEmpty() && message.interface() != classObjectInterfaceName())
            return unknownMethod(message);
        const QString client = message.service();
        if (message.member() == QLatin1String("Create")) {
            if (!message.signature().isEmpty())
                return message.createErrorReply(QLatin1String(errInvalidArgs),
                                                QStringLiteral("Create takes no arguments"));
            watcher_.addWatchedService(client);
            // A call that waited its turn may come from a client that left meanwhile: its
            // departure went by before the watch began, and the object would never go.
            const QDBusConnectionInterface *daemon = bus_.interface();
            if (daemon && !daemon->isServiceRegistered(client).value()) {
                forgetIfGone(client);
                return message.createErrorReply(QLatin1String(errFailed),
                                                QStringLiteral("%1 has left the bus").arg(client));
            }
            const int number = ++lastNumber_;
            owners_[number] = client;
            return message.createReply(
                QVariant::fromValue(QDBusObjectPath(classObjectPath() + QLatin1Char('/') + QString::number(number))));
        }
        if (message.member() == QLatin1String("Release")) {
            if (message.signature() != QLatin1String("o"))
                return message.createErrorReply(QLatin1String(errInvalidArgs), QStringLiteral("Release takes (o)"));
            const QString path = message.arguments().value(0).value<QDBusObjectPath>().path();
            const int number = objectNumber(path);
            const auto it = owners_.find(number);
            if (it == owners_.end())
                return message.createErrorReply(QLatin1String(errUnknownObject),
                                                QStringLiteral("No object at %1").arg(path));
            if (it->second != client)
                return message.createErrorReply(QLatin1String(errAccessDenied),
                                                QStringLiteral("%1 belongs to another client").arg(path));
            owners_.erase(it);
            forgetIfGone(client);
            afterRelease();
            return message.createReply();
        }
        return message.createErrorReply(
            QLatin1String(errUnknownMethod),
            QStringLiteral("No member %1 in %2").arg(message.member(), classObjectInterfaceName()));
    }

    void forgetIfGone(const QString &client)
    {
        for (const auto &entry : owners_)
            if (entry.second == client)
                return;
        watcher_.removeWatchedService(client);
    }

    void clientLeft(const QString &client)
    {
        bool released = false;
        for (auto it = owners_.begin(); it != owners_.end();) {
            if (it->second == client) {
                it = owners_.erase(it);
                released = true;
            } else {
                ++it;
            }
        }
        watcher_.removeWatchedService(client);
        if (released)
            afterRelease();
    }

    // A program the bus started for its clients ends with the last object. The window
    // closes after the reply has gone out, the way the user closes it.
    void afterRelease()
    {
        if (!activation || !owners_.empty())
            return;
        closeWanted_ = true;
        retry_.start();
    }

    QDBusConnection bus_;
    QDBusServiceWatcher watcher_;
    std::map<int, QString> owners_; // object number -> unique bus name of its client
    int lastNumber_ = 0;
    std::deque<QDBusMessage> queue_;
    bool running_ = false;
    bool ready_ = false;
    bool closeWanted_ = false;
    bool justServed_ = false;
    QTimer retry_;
    QTimer busCheck_;
};

Server *server = nullptr;
bool registered = false;
int exitCode = 0;

// Only a session bus the login session already runs; the program never starts one
// of its own (a bus no client shares would serve nobody).
bool sessionBusAvailable()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

// Double quotes keep a program path with spaces one word for the bus's parser.
QString quotedForExec(const QString &path)
{
    QString q = path;
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""))
        .replace(QLatin1Char('$'), QStringLiteral("\\$"))
        .replace(QLatin1Char('`'), QStringLiteral("\\`"));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void report(const QString &text)
{
    prompter().message(text, QStringLiteral("Verodan"));
}

// Offers the class object under the service name. Only the copy that holds the name
// serves: one that cannot take it (another copy has it) offers nothing at all, not
// even under its own unique name, so no two copies serve one workspace.
enum class Join { Served, NoBus, NameTaken };

Join joinBus()
{
    if (!sessionBusAvailable())
        return Join::NoBus;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Join::NoBus;
    // The object before the name: calls the bus holds for the name are delivered the
    // moment it is taken, and must find the object.
    auto *candidate = new Server(bus);
    if (!bus.registerVirtualObject(classObjectPath(), candidate, QDBusConnection::SubPath)) {
        delete candidate;
        return Join::NoBus;
    }
    if (!bus.registerService(automationServiceName())) {
        bus.unregisterObject(classObjectPath(), QDBusConnection::UnregisterTree);
        delete candidate;
        return Join::NameTaken;
    }
    server = candidate;
    registered = true;
    return Join::Served;
}

} // namespace

QString automationServiceName()
{
    return QStringLiteral("Verodan.tarnelx");
}
QString automationInterfaceName()
{
    return QStringLiteral("Verodan.Itarnelx");
}
QString classObjectInterfaceName()
{
    return QStringLiteral("Verodan.tarnelx");
}
QString classObjectPath()
{
    return QStringLiteral("/Verodan/tarnelx");
}

AutomationStart automationStart(const QStringList &arguments)
{
    AutomationStart start = AutomationStart::Ordinary;
    // The first argument is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a.size() < 2 || (a[0] != QLatin1Char('/') && a[0] != QLatin1Char('-')))
            continue;
        const QString word = a.mid(1).toUpper();
        if (word == QLatin1String("REGSERVER"))
            return AutomationStart::Register;
        if (word == QLatin1String("UNREGSERVER"))
            return AutomationStart::Unregister;
        if (word == QLatin1String("AUTOMATION") || word == QLatin1String("EMBEDDING"))
            start = AutomationStart::Activation;
    }
    return start;
}

QString serviceFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/dbus-1/services/")
           + automationServiceName() + QStringLiteral(".service");
}

bool writeServiceFile(const QString &programFile, QString *error)
{
    const QString path = serviceFilePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("Cannot create the folder of %1").arg(path);
        return false;
    }
    const QByteArray text = QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 /AUTOMATION\n")
                                .arg(automationServiceName(), quotedForExec(programFile))
                                .toUtf8();
    // A file that already says so is left as it is.
    if (QFile current(path);
        current.open(QIODevice::ReadOnly) && current.size() == text.size() && current.readAll() == text)
        return true;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    file.write(text);
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool removeServiceFile(QString *error)
{
    const QString path = serviceFilePath();
    if (!QFileInfo::exists(path) || QFile::remove(path))
        return true;
    if (error)
        *error = QStringLiteral("Cannot remove %1").arg(path);
    return false;
}

bool initialiseAutomation(const QStringList &arguments)
{
    finishAutomation();
    exitCode = 0;
    const AutomationStart start = automationStart(arguments);
    QString error;
    switch (start) {
    case AutomationStart::Register:
        if (!writeServiceFile(QCoreApplication::applicationFilePath(), &error)) {
            report(error);
            exitCode = 1;
        }
        return false;
    case AutomationStart::Unregister:
        if (!removeServiceFile(&error)) {
            report(error);
            exitCode = 1;
        }
        return false;
    case AutomationStart::Ordinary:
    case AutomationStart::Activation:
        // The service file is written only when asked: an ordinary start of some
        // other copy (a test or scratch build) must not become what the bus starts.
        // A run meant to go on that ends early has failed.
        exitCode = 1;
        break;
    }
    if (joinBus() == Join::NameTaken && start == AutomationStart::Activation) {
        // Another copy took the name first and serves the calls the bus held for it:
        // this one has nothing to do.
        std::fprintf(stderr, "verodan: %s is served by another copy; this one ends\n",
                     qPrintable(automationServiceName()));
        exitCode = 0;
        return false;
    }
    if (server)
        server->activation = start == AutomationStart::Activation;
    return true;
}

void startServingAutomation()
{
    if (server)
        server->startServing();
}

int automationExitCode()
{
    return exitCode;
}

int automationObjectCount()
{
    return server ? server->objectCount() : 0;
}

int automationWaitingCalls()
{
    return server ? server->waitingCalls() : 0;
}

bool automationAllowsClose()
{
    if (automationObjectCount() == 0)
        return true;
    return prompter().yesNo(QStringLiteral("There are still active automation objects in this program. One or more "
                                           "clients may hold references to them, so closing the program may cause "
                                           "those clients to fail.\n\nAre you sure you want to close it?"),
                            QStringLiteral("COM Server Warning"), Prompter::Button::No)
           == Prompter::Button::Yes;
}

void finishAutomation()
{
    if (!server)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (registered)
        bus.unregisterService(automationServiceName());
    registered = false;
    bus.unregisterObject(classObjectPath(), QDBusConnection::UnregisterTree);
    // At the program's end no event loop runs to carry out a deferred delete; only a
    // call still on the stack needs one.
    if (server->isRunningCall())
        server->deleteLater();
    else
        delete server;
    server = nullptr;
}
