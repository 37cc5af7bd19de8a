// Runs under its own session bus (dbus-run-session): the program serves, a second
// connection of the test plays the client.
#include "app/mainform.h"
#include "app/startup.h"
#include "automation/automationserver.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "shell/prompter.h"

#include "grid/dbgrid.h"
#include "library/librarywindow.h"
#include "library/updatelist.h"
#include "router/copyprogram.h"
#include "router/router.h"
#include "shell/errorhandler.h"
#include "shell/startupform.h"
#include "tests/programfixture.h"
#include "tests/testworkspace.h"
#include "tests/uidriver.h"

#include <QCloseEvent>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QXmlStreamReader>
#include <QtTest>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <sys/stat.h>

namespace TW = TestWorkspace;
namespace UI = UiDriver;
using Button = Prompter::Button;

namespace {

const char *const Iface = "Verodan.Itarnelx";

// A client of its own on the session bus; leaves the bus when destroyed.
class Client {
public:
    // Each client gets its own connection name from the shared counter, so the first is "client1"
    // and the next "client2". connectToBus therefore opens a new connection instead of reusing
    // one, and the server sees every Client as a separate unique bus name. The ownership and
    // client-leaving tests depend on that.
    Client()
        : name_(QStringLiteral("client%1").arg(++serial_)),
          bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_))
    {
    }
    // Going out of scope takes the client off the bus. Tests that want the server to see a
    // departure at a chosen moment call leave() earlier instead.
    ~Client() { leave(); }
    void leave()
    {
        // Makes leave() idempotent: after an explicit leave, the destructor disconnects nothing a
        // second time.
        if (left_)
            return;
        // The connection closes with its last reference.
        bus_ = QDBusConnection(QString());
        // Once this named connection is gone, the bus reports the client's unique name as gone.
        // The tests expect the server to drop every object that name held when that happens.
        QDBusConnection::disconnectFromBus(name_);
        left_ = true;
    }
    bool isConnected() const { return bus_.isConnected(); }
    // Holds the service name, as another copy of the program serving already does.
    bool takeName() { return bus_.registerService(QStringLiteral("Verodan.tarnelx")); }

    // Sends asynchronously and spins the event loop until the reply arrives, instead of making a
    // call that does not run this thread's events. Such a call would leave the in-process server
    // unable to answer before the 20 s timeout.
    QDBusMessage call(const QString &path, const QString &interface, const QString &member,
                      const QVariantList &arguments = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("Verodan.tarnelx"), path, interface, member);
        m.setArguments(arguments);
        QDBusPendingCall pending = bus_.asyncCall(m, 20000);
        // The server answers from this thread's event loop.
        (void)QTest::qWaitFor([&] { return pending.isFinished(); }, 20000);
        return pending.reply();
    }
    // Sends without waiting for the reply.
    QDBusPendingCall send(const QString &path, const QString &interface, const QString &member,
                          const QVariantList &arguments = {}, const QString &service = QStringLiteral("Verodan.tarnelx"))
    {
        // The service argument lets a test address another name than the served one, as
        // nameHeldByAnotherCopy does with the program's unique name.
        QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, member);
        m.setArguments(arguments);
        return bus_.asyncCall(m, 20000);
    }
    // Calls a member of the Iface interface on the given object path; the member name is taken as
    // Latin-1.
    QDBusMessage member(const QString &path, const char *member, const QVariantList &arguments = {})
    {
        return call(path, QLatin1String(Iface), QLatin1String(member), arguments);
    }
    // Asks the class object for a new object. A reply yields the object path it holds; an error
    // reply yields an empty string, which callers check with isEmpty.
    QString create()
    {
        const QDBusMessage r = call(classObjectPath(), classObjectInterfaceName(), QStringLiteral("Create"));
        return r.type() == QDBusMessage::ReplyMessage ? r.arguments().value(0).value<QDBusObjectPath>().path()
                                                      : QString();
    }
    // The path travels as a QDBusObjectPath argument. The server answers AccessDenied when the
    // caller does not own the object (see activationEndsWithLastObject).
    QDBusMessage release(const QString &path)
    {
        return call(classObjectPath(), classObjectInterfaceName(), QStringLiteral("Release"),
                    {QVariant::fromValue(QDBusObjectPath(path))});
    }

private:
    // Shared by all clients in the process and never reset between tests, so names stay unique for
    // the whole run.
    static inline int serial_ = 0;
    QString name_;
    QDBusConnection bus_;
    bool left_ = false;
};

// Counts the close events the main window gets and whether they went through.
class CloseWatch : public QObject {
public:
    int closes = 0;
    // Returns false so the close event still reaches the window. Closes the window refuses are
    // counted too.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        return false;
    }
};

// Counts the main window's close events from the application, so it sees them while
// start-up still builds the window.
class MainCloseWatch : public QObject {
public:
    int closes = 0;
    // Installed on the application, so it sees events for objects that do not exist yet. An event
    // counts only when MainForm already points at the watched object, so closes of other windows
    // are ignored.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && watched == MainForm)
            ++closes;
        return false;
    }
};

// Answers the first question only after running its own steps with the question still
// open, as a user reading it lets other calls arrive meanwhile. Answers from answers,
// No when they are used up.
class WaitingPrompter : public Prompter {
public:
    // Run at most once, during the first question.
    std::function<void()> whileAsked;
    // Answers popped front to back, one per question.
    std::deque<Button> answers;
    // Text of every question asked, in order, including ones asked while whileAsked runs.
    QStringList texts;

protected:
    // Records the question, runs the pending steps while the question is still unanswered, and
    // only then takes the next answer (No when the queue is empty).
    Reply answer(const Prompt &prompt) override
    {
        texts << prompt.text;
        // Cleared before it runs, so a question asked from inside the steps, or any later
        // question, is answered at once without re-entering them.
        if (auto steps = std::exchange(whileAsked, nullptr))
            steps();
        Button b = Button::No;
        if (!answers.empty()) {
            b = answers.front();
            answers.pop_front();
        }
        return {b, {}};
    }
};

// Waits until the program has received the call and holds it; false when it never
// did (it was served at once, or did not arrive).
bool heldByProgram(const QDBusPendingCall &call)
{
    // Precondition: no other call is waiting, since the check is for exactly one. The wait gives
    // up after 20 s, which then counts as not held.
    if (!QTest::qWaitFor([&] { return automationWaitingCalls() == 1 || call.isFinished(); }, 20000))
        return false;
    // A moment more, in which a call served too early would be answered.
    QTest::qWait(100);
    // Held means both still unanswered after the extra 100 ms and still counted by the program as
    // waiting.
    return !call.isFinished() && automationWaitingCalls() == 1;
}

int count(const QString &sql)
{
    // Runs a scalar query on the data module's connection. A result that does not convert to an
    // integer, such as null, yields 0.
    return DataModule1->ADOConnection1.scalar(sql).toInt();
}

QVariant inner(const QDBusMessage &reply)
{
    // Unwraps the first reply argument from its D-Bus variant; an empty reply yields an invalid
    // QVariant.
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

} // namespace

// QtTest runs each private slot in turn, with init before and cleanup after each one, so every
// test gets a fresh program and data folder.
class AutomationTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void switches_data();
    void switches();
    void introspection();
    void membersDoNothing_data();
    void membersDoNothing();
    void deleteProgram_data();
    void deleteProgram();
    void deleteProgramError();
    void badCalls_data();
    void badCalls();
    void activationEndsWithLastObject_data();
    void activationEndsWithLastObject();
    void callsWaitForStartup();
    void createFromClientThatLeft();
    void callWaitsForUsersQuestion();
    void callWaitsForModalDialog();
    void callWaitsForUpdateAll();
    void callWaitsForRouterDeleteAll();
    void batchPrintServesNothing();
    void nameHeldByAnotherCopy_data();
    void nameHeldByAnotherCopy();
    void activationEndsWithItsBus();
    void closeWhileObjectsHeld_data();
    void closeWhileObjectsHeld();
    void registration();
    void registrationError();

private:
    // Path of the operations database inside the fixture's home folder. The TW helpers seed it and
    // the count() queries read it through the data module.
    QString plan() const { return program_->home() + QStringLiteral("Verodan.mdb"); }
    // Builds the standard workspace and runs start-up; see its definition.
    void start(const QStringList &arguments = {});

    // Replaced in init for every test and destroyed in cleanup.
    std::unique_ptr<TestProgram> program_;
    // Temporary folder exported as XDG_DATA_HOME, so service files and other data of a test land
    // there and vanish with it.
    std::unique_ptr<QTemporaryDir> data_;
};

void AutomationTest::initTestCase()
{
    // Without a session bus address none of the clients could connect, so the whole test case is
    // skipped.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("needs a session bus: run under dbus-run-session");
}

void AutomationTest::init()
{
    // XDG_DATA_HOME is set before the TestProgram is built, so everything built from then on sees
    // the temporary folder. The registration test compares serviceFilePath against it.
    data_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", data_->path().toUtf8());
    program_ = std::make_unique<TestProgram>();
    QVERIFY(program_->isValid());
}

void AutomationTest::cleanup()
{
    // Teardown runs in the reverse order of init: the program goes first, then the folder, then
    // the variable.
    program_.reset();
    data_.reset();
    qunsetenv("XDG_DATA_HOME");
}

void AutomationTest::start(const QStringList &arguments)
{
    // Three operations with two tools each, six Tools rows in all. deleteProgram counts 2 for S_ID
    // 2 and 4 for the rest.
    TW::create(program_->home());
    TW::addOperations(plan(), 3, 2);
    QVERIFY(runStartup(arguments));
    QVERIFY(MainForm);
    // An ordinary start on this workspace must ask the user nothing, so any later text comes from
    // the step under test.
    QCOMPARE(program_->prompts.texts(), QStringList());
}

void AutomationTest::switches_data()
{
    // Element 0 is the program name and is never read as a switch ("program name only"). Both "/"
    // and "-" are accepted as the sign, and letter case does not matter ("-embedding",
    // "/Embedding"). A word without a sign is an ordinary start.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("start");
    const int ordinary = int(AutomationStart::Ordinary), activation = int(AutomationStart::Activation);
    QTest::newRow("none") << QStringList{"verodan"} << ordinary;
    QTest::newRow("/AUTOMATION") << QStringList{"verodan", "/AUTOMATION"} << activation;
    QTest::newRow("-embedding") << QStringList{"verodan", "-embedding"} << activation;
    QTest::newRow("/Embedding") << QStringList{"verodan", "/Embedding"} << activation;
    QTest::newRow("/REGSERVER") << QStringList{"verodan", "/REGSERVER"} << int(AutomationStart::Register);
    QTest::newRow("-unregserver") << QStringList{"verodan", "-unregserver"} << int(AutomationStart::Unregister);
    QTest::newRow("no switch sign") << QStringList{"verodan", "AUTOMATION"} << ordinary;
    QTest::newRow("program name only") << QStringList{"/AUTOMATION"} << ordinary;
}

void AutomationTest::switches()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, start);
    // Compared as int because the enum values are stored in the data table as int.
    QCOMPARE(int(automationStart(arguments)), start);
}

void AutomationTest::introspection()
{
    start();
    Client client;
    const QString object = client.create();
    QVERIFY(!object.isEmpty());
    // Introspects the created object itself, not the class object.
    const QDBusMessage r =
        client.call(object, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    QCOMPARE(r.type(), QDBusMessage::ReplyMessage);

    // Each method as name(arguments) -> result, argument as name:type; annotations apart.
    QStringList methods;
    // Keyed "method.annotation" inside a method and by the bare annotation name outside one, so
    // interface-level annotations stand apart.
    QMap<QString, QString> annotations;
    QString method, ins, outs;
    // Only elements inside the Iface interface are collected; the standard interfaces in the same
    // document are skipped.
    bool inInterface = false;
    QXmlStreamReader xml(r.arguments().value(0).toString());
    while (!xml.atEnd()) {
        xml.readNext();
        // Read for every token; end elements simply have no attributes.
        const auto a = xml.attributes();
        if (xml.isStartElement() && xml.name() == QLatin1String("interface"))
            inInterface = a.value("name") == QLatin1String(Iface);
        if (!inInterface)
            continue;
        if (xml.isStartElement() && xml.name() == QLatin1String("method")) {
            method = a.value("name").toString();
            ins.clear();
            outs.clear();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("arg")) {
            // An arg without a direction is counted as input, as D-Bus does for methods.
            // get_ToolNumber thus reads "get_ToolNumber(ID:i)->:v": one named int in, one unnamed
            // variant out.
            QString &list = a.value("direction") == QLatin1String("out") ? outs : ins;
            // Joins arguments with commas, with no leading comma before the first; e.g.
            // put_PartName gives "ID:i,:v".
            list += (list.isEmpty() ? QString() : QStringLiteral(",")) + a.value("name").toString() + QLatin1Char(':')
                    + a.value("type").toString();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("annotation")) {
            const QString key =
                method.isEmpty() ? a.value("name").toString() : method + QLatin1Char('.') + a.value("name").toString();
            annotations[key] = a.value("value").toString();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("method")) {
            // Pushed at the method's end tag, when all of its arguments are known. The "->" part
            // appears only for methods with out arguments.
            methods << method + QLatin1Char('(') + ins + QLatin1Char(')')
                           + (outs.isEmpty() ? QString() : QStringLiteral("->") + outs);
            // Cleared so annotations after the last method are stored under their bare names.
            method.clear();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("interface")) {
            inInterface = false;
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));

    // QCOMPARE on lists also checks order: the three commands first, then a get/put pair per
    // property in the listed order.
    QStringList expected{"PrintReport()", "DeleteProgram(ID:i)", "DeleteTool(ID:i)"};
    const QStringList valued{"ToolNumber", "ToolName", "ToolMaterial", "ToolRadius", "ToolDepth"};
    const QStringList plain{"ToolStandOut",  "ToolZOffset",    "ToolComp",   "ToolSequence", "ToolDescription",
                            "ToolHolder",    "ToolMemo",       "ToolLife",   "PartNumber",   "Operation",
                            "Customer",      "PartName",       "FileName",   "Date",         "Machine",
                            "OpDescription", "ProgramVersion", "AssyNumber", "AssyRev",      "Cycle",
                            "PartMaterial",  "Sketch",         "OpRev",      "Directory",    "MachineName",
                            "SetupTime"};
    // Valued getters return a variant, while plain getters have no out argument at all; every
    // setter takes the ID and a variant.
    for (const QString &p : valued)
        expected << "get_" + p + "(ID:i)->:v"
                 << "put_" + p + "(ID:i,:v)";
    for (const QString &p : plain)
        expected << "get_" + p + "(ID:i)"
                 << "put_" + p + "(ID:i,:v)";
    // 3 commands + 2 × 5 valued + 2 × 26 plain = 3 + 10 + 52 = 65.
    QCOMPARE(expected.size(), 65);
    QCOMPARE(methods, expected);

    // Only three member ids are sampled: a command, the first getter and the last setter.
    QCOMPARE(annotations.value("DeleteProgram.Verodan.MemberId"), QStringLiteral("2"));
    QCOMPARE(annotations.value("get_ToolNumber.Verodan.MemberId"), QStringLiteral("26"));
    QCOMPARE(annotations.value("put_SetupTime.Verodan.MemberId"), QStringLiteral("56"));
    // The library, interface and class annotations sit outside any method and are compared as
    // fixed strings.
    QCOMPARE(annotations.value("Verodan.Library.Id"), QStringLiteral("{E1743128-8C52-4A82-A5A8-7E3733BBD800}"));
    QCOMPARE(annotations.value("Verodan.Library.Version"), QStringLiteral("1.0"));
    QCOMPARE(annotations.value("Verodan.Library.HelpString"), QStringLiteral("Tarnel Library"));
    QCOMPARE(annotations.value("Verodan.Interface.Id"), QStringLiteral("{E629D77B-694B-4502-BE98-41E667E1F43C}"));
    QCOMPARE(annotations.value("Verodan.Interface.Version"), QStringLiteral("1.0"));
    QCOMPARE(annotations.value("Verodan.Interface.HelpString"), QStringLiteral("Interface for tarnelx Object"));
    QCOMPARE(annotations.value("Verodan.Class.Id"), QStringLiteral("{0814C877-EF6C-4962-8FB9-9388D86FD4A6}"));
    QCOMPARE(annotations.value("Verodan.Class.Version"), QStringLiteral("1.0"));
    QCOMPARE(annotations.value("Verodan.Class.HelpString"), QStringLiteral("tarnelx"));
}

void AutomationTest::membersDoNothing_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<bool>("returnsValue");
    const QVariant value = QVariant::fromValue(QDBusVariant(QStringLiteral("NEW")));
    // returnsValue marks the valued getters, which reply with a variant even for an ID with no row
    // (9999). Plain getters, setters and the other commands reply with nothing.
    QTest::newRow("get_ToolNumber") << "get_ToolNumber" << QVariantList{2} << true;
    QTest::newRow("get_ToolDepth, no such ID") << "get_ToolDepth" << QVariantList{9999} << true;
    QTest::newRow("get_SetupTime") << "get_SetupTime" << QVariantList{2} << false;
    QTest::newRow("put_PartName") << "put_PartName" << QVariantList{2, value} << false;
    QTest::newRow("put_ToolNumber") << "put_ToolNumber" << QVariantList{1, value} << false;
    QTest::newRow("PrintReport") << "PrintReport" << QVariantList{} << false;
    QTest::newRow("DeleteTool") << "DeleteTool" << QVariantList{1} << false;
}

void AutomationTest::membersDoNothing()
{
    QFETCH(QString, member);
    QFETCH(QVariantList, arguments);
    QFETCH(bool, returnsValue);
    start();
    // Flattens every programs row, field by field, and appends the Tools count. Comparing the dump
    // before and after the call shows the member changed no data.
    const auto dump = [] {
        Dataset q(QStringLiteral("check"), &DataModule1->ADOConnection1);
        q.setSql(QStringLiteral("select * from programs order by P_ID"));
        q.open();
        QStringList rows;
        for (int p = 0; p < q.recordCount(); ++p)
            for (int f = 0; f < q.fieldCount(); ++f)
                rows << q.textAt(p, f);
        return rows.join(QLatin1Char('|')) + QString::number(count(QStringLiteral("select count(*) from Tools")));
    };
    const QString before = dump();
    Client client;
    const QString object = client.create();
    // member() takes a C string, hence the Latin-1 conversion of the fetched name.
    const QDBusMessage r = client.member(object, member.toLatin1().constData(), arguments);
    QCOMPARE(r.type(), QDBusMessage::ReplyMessage);
    if (returnsValue) {
        // The empty variant: a variant holding an empty array of variants.
        QCOMPARE(r.signature(), QStringLiteral("v"));
        const QVariant v = inner(r);
        // The inner empty array may arrive still marshalled as a QDBusArgument or already as a
        // list; both forms are accepted.
        if (v.canConvert<QDBusArgument>()) {
            const QDBusArgument arg = v.value<QDBusArgument>();
            QCOMPARE(arg.currentSignature(), QStringLiteral("av"));
        } else {
            QVERIFY(v.toList().isEmpty());
        }
    } else {
        // An empty signature means a reply with no arguments.
        QCOMPARE(r.signature(), QString());
    }
    QCOMPARE(dump(), before);
    // None of these members may ask the user anything.
    QCOMPARE(program_->prompts.texts(), QStringList());
}

void AutomationTest::deleteProgram_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("answer");
    // The ID does not pick the row: for 9999 and 1 the question and the deletion still concern the
    // selected operation, P_ID 2.
    QTest::newRow("its own ID, yes") << 2 << int(Button::Yes);
    QTest::newRow("no such ID, yes") << 9999 << int(Button::Yes);
    QTest::newRow("its own ID, no") << 2 << int(Button::No);
    QTest::newRow("another ID, no") << 1 << int(Button::No);
}

// Row 1 of the grid (second operation, PN-0002) is selected before the call, and the pushed answer
// decides whether it goes.
void AutomationTest::deleteProgram()
{
    QFETCH(int, id);
    QFETCH(int, answer);
    start();
    // The user selects the second operation.
    QVERIFY(UI::showActive(MainForm));
    // Rows count from 0, so 1 is the second operation.
    UI::clickCell(mainChild<DBGrid>("Grid1"), 1, QStringLiteral("P_PART_NUMBER"));
    QCOMPARE(DataModule1->ProgQuery.asInteger(QStringLiteral("P_ID")), 2);
    // Queued before the call, because the question is asked while the call is served.
    program_->prompts.push(Button(answer));
    Client client;
    const QString object = client.create();
    const QDBusMessage r = client.member(object, "DeleteProgram", {id});
    // Success whatever the answer.
    QCOMPARE(r.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(program_->prompts.texts(), QStringList({"Delete PN-0002 and all its Processes?"}));
    const bool deleted = answer == int(Button::Yes);
    // With Yes, P_ID 2 and its 2 tools go: programs drop from 3 to 2, while the 4 tools of the
    // other operations stay.
    QCOMPARE(count(QStringLiteral("select count(*) from programs where P_ID=2")), deleted ? 0 : 1);
    QCOMPARE(count(QStringLiteral("select count(*) from programs")), deleted ? 2 : 3);
    QCOMPARE(count(QStringLiteral("select count(*) from Tools where S_ID=2")), deleted ? 0 : 2);
    QCOMPARE(count(QStringLiteral("select count(*) from Tools where S_ID<>2")), 4);
}

void AutomationTest::deleteProgramError()
{
    // A workspace without operations, so ProgQuery is empty after start-up.
    TW::create(program_->home());
    QVERIFY(runStartup());
    QCOMPARE(DataModule1->ProgQuery.recordCount(), 0);
    // Yes on an empty list: the command fails, the client hears of it, the program goes on.
    program_->prompts.push(Button::Yes);
    Client client;
    const QString object = client.create();
    const QDBusMessage r = client.member(object, "DeleteProgram", {1});
    QCOMPARE(r.type(), QDBusMessage::ErrorMessage);
    // The dataset's own error text travels to the client as the D-Bus error message.
    QCOMPARE(r.errorMessage(), QStringLiteral("ProgQuery: Cannot perform this operation on an empty dataset"));
    // With no current row the part number is empty, hence the two spaces in the question.
    QCOMPARE(program_->prompts.texts(), QStringList({"Delete  and all its Processes?"}));
    QVERIFY(MainForm);
    // A later call on the same object is still served, so the failure ended neither the object nor
    // the program.
    QCOMPARE(client.member(object, "PrintReport").type(), QDBusMessage::ReplyMessage);
}

void AutomationTest::badCalls_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<bool>("released");
    QTest::addColumn<QString>("error");
    const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    // Each row gets its error from the bus layer before any member runs; "released object"
    // releases first, so the path no longer exists.
    QTest::newRow("text for ID") << "get_ToolNumber" << QVariantList{QStringLiteral("1")} << false << invalid;
    QTest::newRow("no ID") << "DeleteProgram" << QVariantList{} << false << invalid;
    QTest::newRow("value not a variant") << "put_PartName" << QVariantList{1, QStringLiteral("x")} << false << invalid;
    QTest::newRow("argument too many") << "PrintReport" << QVariantList{1} << false << invalid;
    QTest::newRow("unknown member") << "get_Nothing" << QVariantList{1} << false
                                    << "org.freedesktop.DBus.Error.UnknownMethod";
    QTest::newRow("released object") << "get_ToolNumber" << QVariantList{1} << true
                                     << "org.freedesktop.DBus.Error.UnknownObject";
}

void AutomationTest::badCalls()
{
    QFETCH(QString, member);
    QFETCH(QVariantList, arguments);
    QFETCH(bool, released);
    QFETCH(QString, error);
    start();
    Client client;
    const QString object = client.create();
    // The release itself must succeed before the stale path is used.
    if (released)
        QCOMPARE(client.release(object).type(), QDBusMessage::ReplyMessage);
    const QDBusMessage r = client.member(object, member.toLatin1().constData(), arguments);
    QCOMPARE(r.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(r.errorName(), error);
    // The program keeps serving.
    const QString next = client.create();
    QCOMPARE(client.member(next, "get_SetupTime", {1}).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(program_->prompts.texts(), QStringList());
}

void AutomationTest::activationEndsWithLastObject_data()
{
    QTest::addColumn<QString>("startSwitch");
    QTest::addColumn<bool>("clientLeaves");
    QTest::newRow("activation, released") << "/AUTOMATION" << false;
    // Here the switch is "-Embedding", and the last object goes because its client leaves rather
    // than by Release.
    QTest::newRow("activation, client leaves") << "-Embedding" << true;
    QTest::newRow("ordinary start") << "" << false;
}

// Two clients hold three objects (a and b on first, c on second). The window closes once the count
// reaches zero, but only in an activation start; an ordinary start stays open.
void AutomationTest::activationEndsWithLastObject()
{
    QFETCH(QString, startSwitch);
    QFETCH(bool, clientLeaves);
    QStringList arguments{QStringLiteral("verodan")};
    if (!startSwitch.isEmpty())
        arguments << startSwitch;
    start(arguments);
    CloseWatch watch;
    MainForm->installEventFilter(&watch);
    auto first = std::make_unique<Client>();
    Client second;
    const QString a = first->create(), b = first->create(), c = second.create();
    QCOMPARE(automationObjectCount(), 3);
    QCOMPARE(first->release(a).type(), QDBusMessage::ReplyMessage);
    // Only its owner releases an object.
    QCOMPARE(first->release(c).errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    QCOMPARE(second.release(c).type(), QDBusMessage::ReplyMessage);
    // b is still held, so nothing may close in this short wait.
    QTest::qWait(50);
    QCOMPARE(watch.closes, 0);
    // Leaving drops b as surely as releasing it does.
    if (clientLeaves)
        first->leave();
    else
        QCOMPARE(first->release(b).type(), QDBusMessage::ReplyMessage);
    // Polled, because a client's departure reaches the server only through the bus.
    QTRY_COMPARE(automationObjectCount(), 0);
    if (startSwitch.isEmpty()) {
        QTest::qWait(100);
        // An ordinary start keeps its window after the last object goes.
        QCOMPARE(watch.closes, 0);
    } else {
        // Exactly one close: the window is not asked to close again.
        QTRY_COMPARE(watch.closes, 1);
    }
    // Nothing was held when the window closed: nobody was asked.
    QCOMPARE(program_->prompts.texts(), QStringList());
}

void AutomationTest::callsWaitForStartup()
{
    TW::create(program_->home());
    TW::addOperations(plan(), 3, 2);
    // Installed on the application, because MainForm does not exist yet when start-up begins.
    MainCloseWatch watch;
    qApp->installEventFilter(&watch);
    // The bus started the program for this client, which makes an object and lets it go
    // again while the splash window still shows.
    Client client;
    std::optional<QDBusPendingCall> create, release;
    bool sentDuringStartup = false, answeredDuringStartup = false;
    QTimer steps;
    // A zero interval fires whenever start-up lets events run, which is when the calls must be
    // sent and checked.
    steps.setInterval(0);
    QObject::connect(&steps, &QTimer::timeout, [&] {
        // Steps after the data module's come after the class object is offered (offering
        // it waits for the bus, and lets events run meanwhile).
        if (!StartupForm || !DataModule1)
            return;
        // Sent once. The release names the path the first object is expected to get (checked after
        // start-up). It is sent before Create is answered, so the two must be served in the order
        // they came.
        if (!sentDuringStartup) {
            create = client.send(classObjectPath(), classObjectInterfaceName(), QStringLiteral("Create"));
            release = client.send(classObjectPath(), classObjectInterfaceName(), QStringLiteral("Release"),
                                  {QVariant::fromValue(QDBusObjectPath(classObjectPath() + QStringLiteral("/1")))});
            sentDuringStartup = true;
        }
        // Becomes true if either call got an answer before start-up returned, which the test
        // forbids.
        answeredDuringStartup = answeredDuringStartup || create->isFinished() || release->isFinished();
    });
    steps.start();
    QVERIFY(runStartup({QStringLiteral("verodan"), QStringLiteral("/AUTOMATION")}));
    steps.stop();
    QVERIFY(sentDuringStartup);
    // On failure, the error texts of any early replies explain what was served too soon.
    QVERIFY2(!answeredDuringStartup, qPrintable(create->reply().errorMessage() + release->reply().errorMessage()));
    // Start-up ran to its end with its window open; then the calls run and the window
    // closes after the last object.
    QCOMPARE(watch.closes, 0);
    QVERIFY(MainForm);
    QTRY_VERIFY(create->isFinished() && release->isFinished());
    // The first object of the run gets the class path plus "/1".
    QCOMPARE(create->reply().arguments().value(0).value<QDBusObjectPath>().path(),
             classObjectPath() + QStringLiteral("/1"));
    QCOMPARE(release->reply().type(), QDBusMessage::ReplyMessage);
    // After start-up, the release leaves no objects, so the activated program closes its window
    // once.
    QTRY_COMPARE(watch.closes, 1);
    QCOMPARE(program_->prompts.texts(), QStringList());
}

void AutomationTest::createFromClientThatLeft()
{
    start();
    Client holder;
    const QString object = holder.create();
    // While the user reads the question of DeleteProgram, another client asks for an
    // object and leaves before its turn comes.
    WaitingPrompter waiting;
    // Runs while DeleteProgram's question is open. A second client asks for an object, the request
    // stays unanswered, and the client leaves before its turn.
    waiting.whileAsked = [] {
        Client passing;
        QDBusPendingCall create = passing.send(classObjectPath(), classObjectInterfaceName(), QStringLiteral("Create"));
        QTest::qWait(200);
        // A failure here leaves only the lambda; QtTest still marks the test failed.
        QVERIFY(!create.isFinished());
        passing.leave();
        // Gives the server time to learn of the departure before the question is answered.
        QTest::qWait(200);
    };
    // Questions asked while scope lives go to waiting, as the checks on waiting.texts show.
    PrompterScope scope(waiting);
    // Nothing is queued in answers, so the question gets No and no operation is deleted.
    QCOMPARE(holder.member(object, "DeleteProgram", {1}).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(waiting.texts, QStringList({"Delete PN-0001 and all its Processes?"}));
    // The departed client holds nothing: only the first object is left.
    QTest::qWait(200);
    // The departed client's Create left no object behind: only holder's object counts.
    QCOMPARE(automationObjectCount(), 1);
    QCOMPARE(holder.release(object).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(automationObjectCount(), 0);
}

void AutomationTest::callWaitsForUsersQuestion()
{
    start();
    QVERIFY(UI::showActive(MainForm));
    UI::clickCell(mainChild<DBGrid>("Grid1"), 1, QStringLiteral("P_PART_NUMBER"));
    QCOMPARE(DataModule1->ProgQuery.asInteger(QStringLiteral("P_ID")), 2);
    Client client;
    const QString object = client.create();
    // While the user reads the program's own question, a client deletes.
    std::optional<QDBusPendingCall> call;
    bool held = false;
    WaitingPrompter user;
    // One Yes for the user's own delete and one for the client's, which is asked later.
    user.answers = {Button::Yes, Button::Yes};
    // Sent while the user's own question is open; the program must hold it, not serve it inside
    // the question.
    user.whileAsked = [&] {
        call = client.send(object, QLatin1String(Iface), QStringLiteral("DeleteProgram"), {2});
        held = heldByProgram(*call);
    };
    PrompterScope scope(user);
    // The question this click raises is the first text, about PN-0002, which the grid click made
    // current.
    UI::clickButton(mainChild<QToolButton>("TeThemeSpeedButton6"));
    QVERIFY(call);
    QVERIFY2(held, qPrintable(user.texts.join(QLatin1String(" / "))));
    // Served once the user's command has ended, on the operation current then; each
    // question named what was deleted.
    QTRY_VERIFY(call->isFinished());
    QCOMPARE(call->reply().type(), QDBusMessage::ReplyMessage);
    QCOMPARE(user.texts.size(), 2);
    QCOMPARE(user.texts[0], QStringLiteral("Delete PN-0002 and all its Processes?"));
    // The second word of the question is the part number, e.g. "Delete PN-0001 and …" gives
    // "PN-0001".
    const QString named = user.texts[1].section(QLatin1Char(' '), 1, 1);
    QVERIFY2(named == QLatin1String("PN-0001") || named == QLatin1String("PN-0003"), qPrintable(user.texts[1]));
    // Two of three operations went, and their four tools with them, leaving 1 program and 2 tools.
    QCOMPARE(count(QStringLiteral("select count(*) from programs")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from programs where P_PART_NUMBER in ('PN-0002', '%1')").arg(named)),
             0);
    QCOMPARE(count(QStringLiteral("select count(*) from Tools")), 2);
}

void AutomationTest::callWaitsForModalDialog()
{
    start();
    QVERIFY(UI::showActive(MainForm));
    // Row 0 selects PN-0001, which is what the copy dialog will copy.
    UI::clickCell(mainChild<DBGrid>("Grid1"), 0, QStringLiteral("P_PART_NUMBER"));
    Client client;
    const QString object = client.create();
    // The copy window is open when the call comes; the user then copies PN-0001.
    std::optional<QDBusPendingCall> call;
    bool held = false;
    // Runs when the copy dialog shows. The call arrives and must be held, then the user names the
    // copy NEW-1 and confirms.
    whenModalShows<TCopyProgram>([&](TCopyProgram *w) {
        call = client.send(object, QLatin1String(Iface), QStringLiteral("DeleteProgram"), {1});
        held = heldByProgram(*call);
        w->Edit1->setText(QStringLiteral("NEW-1"));
        UI::clickButton(w->TeThemeButton1);
    });
    // No for the call's question, so the copy survives and there are 4 programs.
    program_->prompts.push(Button::No);
    UI::clickButton(mainChild<QToolButton>("TeThemeSpeedButton5"));
    QVERIFY(call);
    QVERIFY2(held, qPrintable(program_->prompts.texts().join(QLatin1String(" / "))));
    QTRY_VERIFY(call->isFinished());
    QCOMPARE(call->reply().type(), QDBusMessage::ReplyMessage);
    // The copy is of the operation the user chose; the call's question came after it,
    // about the copy, current by then.
    QCOMPARE(program_->prompts.texts(), QStringList({"Delete NEW-1 and all its Processes?"}));
    // The copy carries PN-0001's two tools.
    QCOMPARE(count(QStringLiteral("select count(*) from Tools t join programs p on p.P_ID=t.S_ID "
                                  "where p.P_PART_NUMBER='NEW-1'")),
             2);
    QCOMPARE(count(QStringLiteral("select count(*) from programs")), 4);
}

void AutomationTest::callWaitsForUpdateAll()
{
    TW::create(program_->home(), TW::All);
    // Three operations without tools. The SQL below gives operation 1 the tool "Drill 5" and
    // operation 2 the tool "Mill 9", and the library gets two tools of its own.
    TW::addOperations(plan(), 3, 0);
    TW::exec(plan(), QStringLiteral("UPDATE programs SET P_OPERATION = P_ID * 10;"
                                    "INSERT INTO Tools(S_COUNTER, S_ID, S_NUMBER, T_LINK, T_USE_LINK, T_DESCRIPTION) "
                                    "VALUES(1, 1, 1, 1, 1, 'Drill 5'), (2, 2, 1, 2, 1, 'Mill 9');"));
    TW::exec(program_->home() + QStringLiteral("ProcessLibrary.mdb"),
             QStringLiteral("INSERT INTO librarytools(s_counter, t_machine, T_DESCRIPTION) "
                            "VALUES(1, 'LATHE', 'Drill 6'), (2, 'LATHE', 'Mill 10');"));
    TW::writeIni(program_->home(),
                 QStringLiteral("[Tarnel]\nTabName1=Process\nTabName2=Control\nTabName3=Setup\nTabName4=Op. Detail\n"
                                "TabName5=Tools\nTabName6=Fixtures\nTabName7=Gages\nTab=4\n"));
    QVERIFY(runStartup());
    // Discards whatever start-up asked, so only the call's question is checked later.
    program_->prompts.clear();
    QCOMPARE(DataModule1->ProgQuery.asInteger(QStringLiteral("P_ID")), 1);
    Client client;
    const QString object = client.create();
    // The call comes while Update All lets events run between its rows, and waits on
    // through the update list the run ends with.
    std::optional<QDBusPendingCall> call;
    bool heldInRun = false, heldAtList = false;
    QTimer poll;
    poll.setInterval(0);
    // Sends the call once, the first time the UpdateProgress dialog is visible, and checks it is
    // held mid-run.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *progress = ToolLibrary->findChild<QProgressDialog *>(QStringLiteral("UpdateProgress"));
        if (call || !progress || !progress->isVisible())
            return;
        call = client.send(object, QLatin1String(Iface), QStringLiteral("DeleteProgram"), {1});
        heldInRun = heldByProgram(*call);
    });
    // The update list closes the run. The call must still be held there, and clicking TeButton1
    // closes the list.
    whenModalShows<TUpdateList>([&](TUpdateList *list) {
        heldAtList = call && heldByProgram(*call);
        UI::clickButton(list->TeButton1);
    });
    QVERIFY(UI::showActive(ToolLibrary));
    // The Yes is for the call's question; the run itself asks nothing through the prompter, since
    // only one text is expected.
    program_->prompts.push(Button::Yes);
    poll.start();
    UI::clickButton(ToolLibrary->TeButton2);
    poll.stop();
    QVERIFY(call);
    QVERIFY2(heldInRun && heldAtList, qPrintable(program_->prompts.texts().join(QLatin1String(" / "))));
    QTRY_VERIFY(call->isFinished());
    QCOMPARE(call->reply().type(), QDBusMessage::ReplyMessage);
    // The run went through every row, then the question came, about the operation
    // current then, which alone went.
    QCOMPARE(program_->prompts.texts(), QStringList({"Delete PN-0001 and all its Processes?"}));
    QCOMPARE(count(QStringLiteral("select count(*) from programs where P_ID=1")), 0);
    // Operation 1 went with its tool. The tool left on operation 2 now bears the library's
    // description.
    QCOMPARE(DataModule1->ADOConnection1.scalar(QStringLiteral("select group_concat(T_DESCRIPTION) from Tools"))
                 .toString(),
             QStringLiteral("Mill 10"));
}

void AutomationTest::callWaitsForRouterDeleteAll()
{
    // Router R1 holds the selected operation PN-0001 and PN-0002, R2 holds PN-0003.
    TW::create(program_->home(), TW::All);
    // Five operations with one tool each. The SQL makes router R1 hold P_IDs 1 and 2 and R2 hold
    // P_ID 3.
    TW::addOperations(plan(), 5, 1);
    TW::exec(plan(), QStringLiteral("INSERT INTO routerheading(router_id, routernumber) VALUES (1, 'R1'), (2, 'R2');"
                                    "INSERT INTO RouterOpLink(Router_ID, P_ID, SeqOrder) VALUES "
                                    "(1, 1, 1), (1, 2, 2), (2, 3, 1);"));
    QVERIFY(runStartup());
    program_->prompts.clear();
    QCOMPARE(DataModule1->ProgQuery.asInteger(QStringLiteral("P_ID")), 1);
    Client client;
    const QString object = client.create();
    // The call comes while deleting all routers lets events run between routers.
    std::optional<QDBusPendingCall> call;
    bool held = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Triggers on the DeleteAllProgress dialog existing as a child of Router, whether shown or
        // not.
        if (call || !Router->findChild<QProgressDialog *>(QStringLiteral("DeleteAllProgress")))
            return;
        call = client.send(object, QLatin1String(Iface), QStringLiteral("DeleteProgram"), {1});
        held = heldByProgram(*call);
    });
    QVERIFY(UI::showActive(Router));
    // The text typed into TeEdit2, the click on TeSpeedButton2 and the Ok answer start deleting
    // every router.
    QTest::keyClicks(Router->TeEdit2, QStringLiteral("DELETEALL"));
    UI::clickCell(Router->RouterGrid, 0, QStringLiteral("routernumber"));
    program_->prompts.push(Button::Ok);  // delete every router
    program_->prompts.push(Button::Yes); // the call's question
    poll.start();
    UI::clickButton(Router->TeSpeedButton2);
    poll.stop();
    QVERIFY(call);
    QVERIFY2(held, qPrintable(program_->prompts.texts().join(QLatin1String(" / "))));
    QTRY_VERIFY(call->isFinished());
    QCOMPARE(call->reply().type(), QDBusMessage::ReplyMessage);
    // The routers went with their operations first; the question then named an
    // operation that still existed, and that one went.
    const QStringList texts = program_->prompts.texts();
    // Two questions, in order: the delete-all confirmation and then the call's.
    QCOMPARE(texts.size(), 2);
    const QString named = texts[1].section(QLatin1Char(' '), 1, 1);
    // Operations 1 to 3 went with their routers, so the current one is then PN-0004 or PN-0005.
    QVERIFY2(named == QLatin1String("PN-0004") || named == QLatin1String("PN-0005"), qPrintable(texts[1]));
    QCOMPARE(count(QStringLiteral("select count(*) from routerheading")), 0);
    // 5 operations − 3 with routers − 1 named = 1 left.
    QCOMPARE(count(QStringLiteral("select count(*) from programs")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from programs where P_PART_NUMBER='%1'").arg(named)), 0);
}

void AutomationTest::batchPrintServesNothing()
{
    // A print run without a user leaves the name to the program the user works in.
    TW::create(program_->home());
    QVERIFY(runStartup({QStringLiteral("verodan"), QStringLiteral("--print"), QStringLiteral("Sheet"),
                        QStringLiteral("--pdf"), data_->filePath(QStringLiteral("out.pdf"))}));
    // A batch print run must not take the service name or create objects.
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(automationServiceName()).value());
    QCOMPARE(automationObjectCount(), 0);
}

void AutomationTest::nameHeldByAnotherCopy_data()
{
    QTest::addColumn<QString>("startSwitch");
    QTest::newRow("started by the bus") << "/AUTOMATION";
    QTest::newRow("ordinary start") << "";
}

void AutomationTest::nameHeldByAnotherCopy()
{
    QFETCH(QString, startSwitch);
    // Another copy took the name while this one was starting.
    Client other;
    // Another connection owns the service name before this program starts.
    QVERIFY(other.takeName());
    TW::create(program_->home());
    TW::addOperations(plan(), 3, 2);
    QStringList arguments{QStringLiteral("verodan")};
    if (!startSwitch.isEmpty())
        arguments << startSwitch;
    const bool started = runStartup(arguments);
    if (startSwitch.isEmpty()) {
        // The user's own start goes on, without serving.
        QVERIFY(started);
        QVERIFY(MainForm);
    } else {
        // The bus's calls go to the other copy; this one ends without a window.
        QVERIFY(!started);
        QVERIFY(!MainForm);
        QVERIFY(!StartupForm);
        QCOMPARE(automationExitCode(), 0);
    }
    // Nothing is offered, not even under this copy's own unique name.
    QDBusPendingCall create = other.send(classObjectPath(), classObjectInterfaceName(), QStringLiteral("Create"), {},
                                         QDBusConnection::sessionBus().baseService());
    QTRY_VERIFY(create.isFinished());
    QCOMPARE(create.reply().type(), QDBusMessage::ErrorMessage);
    QCOMPARE(automationObjectCount(), 0);
    QCOMPARE(program_->prompts.texts(), QStringList());
}

void AutomationTest::activationEndsWithItsBus()
{
    // The separate bus needs the dbus-daemon executable; without it the test is skipped.
    const QString daemonProgram = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemonProgram.isEmpty())
        QSKIP("needs dbus-daemon");
    TW::create(program_->home());
    TW::addOperations(plan(), 2, 1);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data_->path());
    // Points the child's data and config folders at the temporary folder, so it never touches the
    // user's files.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), data_->path());
    // A bus of its own, which the test ends.
    QProcess daemon;
    daemon.setProcessEnvironment(environment);
    // "--print-address=1" writes the bus address to standard output, which is read until its
    // newline.
    daemon.start(daemonProgram, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                 QStringLiteral("--print-address=1")});
    QVERIFY(daemon.waitForStarted());
    QByteArray address;
    QVERIFY(QTest::qWaitFor(
        [&] {
            address += daemon.readAllStandardOutput();
            return address.contains('\n');
        },
        60000));
    address = address.trimmed();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
    // The separate program gets a bus of its own and a platform that needs no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess copy;
    copy.setProcessEnvironment(environment);
    // The child's output goes straight into the test log.
    copy.setProcessChannelMode(QProcess::ForwardedChannels);
    copy.start(QStringLiteral(VERODAN_EXECUTABLE), {QStringLiteral("/AUTOMATION")});
    QVERIFY(copy.waitForStarted());
    {
        // A client holds an object when the bus goes: nobody releases it.
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("own bus"));
        QVERIFY(bus.isConnected());
        QVERIFY(QTest::qWaitFor(
            [&] { return bus.interface()->isServiceRegistered(automationServiceName()).value(); }, 60000));
        // A blocking call is fine here: the server runs in the other process.
        const QDBusMessage reply = bus.call(
            QDBusMessage::createMethodCall(automationServiceName(), classObjectPath(), classObjectInterfaceName(),
                                           QStringLiteral("Create")),
            QDBus::Block, 60000);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        // The bus dies while the object is still held, so nobody ever releases it.
        daemon.kill();
        QVERIFY(daemon.waitForFinished(60000));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("own bus"));
    // The copy ends by itself; one that stayed would hold its workspace's files open.
    const bool ended = copy.waitForFinished(60000);
    // A copy still running is killed, so its open files do not keep the temporary folder; the test
    // still fails.
    if (!ended) {
        copy.kill();
        copy.waitForFinished();
    }
    QVERIFY(ended);
    // Ending on its own means a normal exit with code 0.
    QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.exitCode(), 0);
}

void AutomationTest::closeWhileObjectsHeld_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(Button::Yes);
    QTest::newRow("no") << int(Button::No);
}

void AutomationTest::closeWhileObjectsHeld()
{
    QFETCH(int, answer);
    start();
    Client client;
    // Holding an object makes closing the window ask first.
    QVERIFY(!client.create().isEmpty());
    program_->prompts.push(Button(answer));
    // close() returns whether the window accepted the close, which follows the answer.
    const bool closed = MainForm->close();
    QCOMPARE(closed, answer == int(Button::Yes));
    // Exactly one question, a Yes/No with the caption checked below.
    QCOMPARE(program_->prompts.prompts().size(), size_t(1));
    QCOMPARE(program_->prompts.prompts().front().caption, QStringLiteral("COM Server Warning"));
    QCOMPARE(program_->prompts.prompts().front().kind, Prompter::Kind::YesNo);
}

void AutomationTest::registration()
{
    // The file lies under XDG_DATA_HOME, which init pointed at the temporary folder.
    const QString file = data_->path() + QStringLiteral("/dbus-1/services/Verodan.tarnelx.service");
    QCOMPARE(serviceFilePath(), file);
    // A registration run writes the file and ends without a window.
    QVERIFY(!runStartup({QStringLiteral("verodan"), QStringLiteral("/REGSERVER")}));
    QVERIFY(!MainForm);
    QCOMPARE(automationExitCode(), 0);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file gives the section, the service name and an Exec line with the quoted program path
    // followed by the activation switch.
    QCOMPARE(QString::fromUtf8(f.readAll()),
             QStringLiteral("[D-BUS Service]\nName=Verodan.tarnelx\nExec=\"%1\" /AUTOMATION\n")
                 .arg(QCoreApplication::applicationFilePath()));
    f.close();
    QVERIFY(!runStartup({QStringLiteral("verodan"), QStringLiteral("-unregserver")}));
    QVERIFY(!MainForm);
    QCOMPARE(automationExitCode(), 0);
    QVERIFY(!QFileInfo::exists(file));
    // Removing what is not there is no error.
    QVERIFY(!runStartup({QStringLiteral("verodan"), QStringLiteral("/UNREGSERVER")}));
    QCOMPARE(automationExitCode(), 0);
    QCOMPARE(program_->prompts.texts(), QStringList());
    // No other start writes the file: the copy the bus starts stays the one registered.
    QVERIFY(writeServiceFile(QStringLiteral("/opt/other/verodan")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray other = f.readAll();
    f.close();
    start({QStringLiteral("verodan")});
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), other);
    f.close();
    QVERIFY(QFile::remove(file));
    QVERIFY(writeServiceFile(QCoreApplication::applicationFilePath()));
    // A file that already names the program is left untouched.
    const auto inode = [&file] {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t written = inode();
    QVERIFY(written != 0);
    // Same program path: the file must be left as it is, so the inode stays the same.
    QVERIFY(writeServiceFile(QCoreApplication::applicationFilePath()));
    QCOMPARE(inode(), written);
    // Another program file is written anew.
    QVERIFY(writeServiceFile(QStringLiteral("/opt/other/verodan")));
    // A different path produces a new file, so the inode changes.
    QVERIFY(inode() != written);
}

void AutomationTest::registrationError()
{
    // The data folder is a file: the service file cannot be written.
    QFile blocker(data_->path() + QStringLiteral("/dbus-1"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!runStartup({QStringLiteral("verodan"), QStringLiteral("/REGSERVER")}));
    // A failed registration exits with 1 and tells the user once, naming the services folder.
    QCOMPARE(automationExitCode(), 1);
    QCOMPARE(program_->prompts.texts().size(), 1);
    QVERIFY(program_->prompts.texts().front().contains(QLatin1String("dbus-1/services")));
    program_->prompts.clear();
    // On an ordinary start it goes unmentioned, and the program serves.
    start({QStringLiteral("verodan")});
    Client client;
    QVERIFY(!client.create().isEmpty());
}

// The program's own application class: its event delivery tells the server whether the
// user is in the middle of something.
int main(int argc, char **argv)
{
    VerodanApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    AutomationTest test;
    // Records the source folder for QtTest's test data lookup before the tests run.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_automation.moc"
