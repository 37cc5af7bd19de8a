#include "data/datamodule.h"
#include "grid/dbgrid.h"
#include "library/librarywindow.h"
#include "app/mainform.h"
#include "shell/prompter.h"
#include "router/router.h"
#include "settings/settingsform.h"
#include "app/startup.h"
#include "data/verodantypes.h"

#include "tests/programfixture.h"
#include "tests/testworkspace.h"
#include "tests/uidriver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

namespace TW = TestWorkspace;

namespace {

const char *const StoredQueries =
    // Inserted out of id order: the lists follow the ids.
    "INSERT INTO SQLTable(SQL_ID, \"Group\", Title, SQLStatement) VALUES"
    "(9, 2, 'Lib upper', 'select * from libraryprocess where t_description <> ''[*1]'''),"
    "(1, 1, 'Main filter', 'select * from programs where P_PART_NUMBER like ''[*1]%'' order by P_PART_NUMBER'),"
    "(2, 1, 'Main keep case', 'select * from programs where P_OPERATION <> ''[*1]'''),"
    "(3, 97, 'Router filter', 'select * from routerheading where routernumber like ''[*1]%'''),"
    "(4, 2, 'Lib desc', 'select * from libraryprocess where t_description like ''[*1]%'''),"
    "(5, 2, 'Lib machine', 'select * from libraryprocess where t_machine = ''[*3]'''),"
    "(6, 99, 'Both', 'select * from programs'),"
    "(7, 3, 'Nowhere', 'select 7'),"
    "(8, 1, '', 'select 8');";

const QString Unchanged = QStringLiteral("<unchanged>");
const QString Closed = QStringLiteral("<closed>");

QStringList items(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Chooses text in a read-only list, adding it when the list lacks it.
void choose(QComboBox *combo, const QString &text)
{
    int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        combo->addItem(text);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
}

} // namespace

// Stored queries chosen in the three windows that offer them, on a started program.
class StoredQueryRunTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lists();
    void run_data();
    void run();

private:
    std::unique_ptr<TestProgram> program_;
};

void StoredQueryRunTest::init()
{
    program_ = std::make_unique<TestProgram>();
    QVERIFY(program_->isValid());

    TW::create(program_->home(), TW::All);
    TW::addOperations(program_->home() + QStringLiteral("Verodan.mdb"), 3, 1);
    TW::exec(program_->home() + QStringLiteral("Verodan.mdb"),
             QStringLiteral("INSERT INTO routerheading(routernumber, partnumber) VALUES('R-1', 'PN-0001'), ('S-2', 'PN-0002')"));
    TW::exec(program_->home() + QStringLiteral("ProcessLibrary.mdb"),
             QStringLiteral("INSERT INTO libraryprocess(t_machine, t_description) VALUES('LATHE', 'ABC turn'), ('MILL', 'Face')"));
    TW::exec(program_->home() + QStringLiteral("settings.mdb"), QString::fromLatin1(StoredQueries));
    QVERIFY(runStartup());
    QVERIFY(MainForm && Router && ProcessLibrary && Settings);
    QVERIFY(Flags::StoredQueryGate);
    program_->prompts.clear();
}

void StoredQueryRunTest::cleanup()
{
    program_.reset();
}

void StoredQueryRunTest::lists()
{
    // Filled at the end of start-up; each list begins with one empty entry.
    auto check = [](const QStringList &router) {
        QCOMPARE(items(mainChild<QComboBox>("SQLComboBox")), (QStringList{"", "Main filter {1}", "Main keep case {2}", "Both {6}"}));
        QCOMPARE(items(ProcessLibrary->LibrarySQLComboBox),
                 (QStringList{"", "Lib desc {4}", "Lib machine {5}", "Both {6}", "Lib upper {9}"}));
        QCOMPARE(items(Router->SQLComboBox), router);
    };
    check({"", "Router filter {3}"});
    QCOMPARE(ProcessLibrary->LibrarySQLComboBox->property("tag").toInt(), 2);

    // A row still being typed into the stored-query editor is stored first.
    Dataset &editor = Settings->SettingsSQLTable;
    editor.append();
    editor.setValue(QStringLiteral("Group"), 97);
    editor.setValue(QStringLiteral("Title"), QStringLiteral("Typed"));
    editor.setValue(QStringLiteral("SQLStatement"), QStringLiteral("select * from routerheading"));
    MainForm->FillSQLComboBoxes();
    QCOMPARE(editor.state(), DatasetState::Browse);
    check({"", "Router filter {3}", "Typed {10}"});
    QCOMPARE(DataModule1->Settings.scalar(QStringLiteral("SELECT Title FROM SQLTable WHERE SQL_ID=10")).toString(),
             QStringLiteral("Typed"));

    // Without the settings window only the empty entries are left.
    TSettings *settings = Settings;
    Settings = nullptr;
    MainForm->FillSQLComboBoxes();
    Settings = settings;
    for (QComboBox *combo : {mainChild<QComboBox>("SQLComboBox"), ProcessLibrary->LibrarySQLComboBox, Router->SQLComboBox})
        QCOMPARE(items(combo), QStringList{QString()});
    QVERIFY(program_->prompts.prompts().empty());
}

void StoredQueryRunTest::run_data()
{
    QTest::addColumn<QString>("window");     // main, router, library
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("params"); // the window's parameter controls, in placeholder order
    QTest::addColumn<bool>("gate");
    QTest::addColumn<QString>("sql");        // the dataset's statement afterwards
    QTest::addColumn<QString>("message");

    const QString mainFilter = QStringLiteral("select * from programs where P_PART_NUMBER like '[*1]%' order by P_PART_NUMBER");
    const QStringList none;
    QTest::newRow("main blank") << "main" << "" << none << true << Unchanged << "";
    QTest::newRow("main filled") << "main" << "Main filter {1}" << QStringList{"PN-0002"} << true
                                 << "select * from programs where P_PART_NUMBER like 'PN-0002%' order by P_PART_NUMBER" << "";
    QTest::newRow("main [*1] left") << "main" << "Main filter {1}" << none << true << Closed
                                    << QStringLiteral("Bad Parameter in ") + mainFilter;
    QTest::newRow("main keeps case") << "main" << "Main keep case {2}" << QStringList{"abc"} << true
                                     << "select * from programs where P_OPERATION <> 'abc'" << "";
    QTest::newRow("main id with no row") << "main" << "Gone {999}" << none << true << Closed << "";
    QTest::newRow("main gate closed") << "main" << "Main filter {1}" << QStringList{"PN"} << false << Unchanged << "";

    const QString routerDefault = QStringLiteral("select * from routerheading order by partnumber");
    QTest::newRow("router blank") << "router" << "" << none << true << routerDefault << "";
    QTest::newRow("router filled") << "router" << "Router filter {3}" << QStringList{"S-"} << true
                                   << "select * from routerheading where routernumber like 'S-%'" << "";
    QTest::newRow("router [*1] left") << "router" << "Router filter {3}" << QStringList{"", "x", "y"} << true << Closed
                                      << "Bad Parameter in select * from routerheading where routernumber like '[*1]%'";
    QTest::newRow("router id with no row") << "router" << "Gone {999}" << none << true << routerDefault << "";
    QTest::newRow("router gate closed") << "router" << "" << none << false << Unchanged << "";

    QTest::newRow("library blank") << "library" << "" << none << true << "select * from libraryprocess" << "";
    QTest::newRow("library empty Param1 replaced") << "library" << "Lib desc {4}" << none << true
                                                   << "select * from libraryprocess where t_description like '%'" << "";
    QTest::newRow("library upper-cases") << "library" << "Lib upper {9}" << QStringList{"abc"} << true
                                         << "select * from libraryprocess where t_description <> 'ABC'" << "";
    QTest::newRow("library machine") << "library" << "Lib machine {5}" << QStringList{"", "", "Lathe"} << true
                                     << "select * from libraryprocess where t_machine = 'LATHE'" << "";
    QTest::newRow("library machine all") << "library" << "Lib machine {5}" << QStringList{"", "", "all"} << true
                                         << Unchanged
                                         << "Bad Parameter in select * from libraryprocess where t_machine = '[*3]'";
    QTest::newRow("library id with no row") << "library" << "Gone {999}" << none << true << Unchanged << "";
    QTest::newRow("library gate closed") << "library" << "" << none << false << Unchanged << "";
}

void StoredQueryRunTest::run()
{
    QFETCH(QString, window);
    QFETCH(QString, entry);
    QFETCH(QStringList, params);
    QFETCH(bool, gate);
    QFETCH(QString, sql);
    QFETCH(QString, message);

    TDataModule1 &dm = *DataModule1;
    QComboBox *list = nullptr;
    Dataset *dataset = nullptr;
    DBGrid *grid = nullptr;
    QList<QWidget *> controls;
    if (window == QLatin1String("main")) {
        list = mainChild<QComboBox>("SQLComboBox");
        dataset = &dm.ProgQuery;
        grid = mainChild<DBGrid>("Grid1");
        controls = {mainChild<QLineEdit>("PartFilterEdit"), mainChild<QLineEdit>("ToolFilterEdit"),
                    mainChild<QComboBox>("PartSortCombo"), mainChild<QComboBox>("ToolSortCombo")};
    } else if (window == QLatin1String("router")) {
        list = Router->SQLComboBox;
        dataset = &dm.RouterQuery;
        controls = {Router->TeEdit1, Router->TeEdit2, Router->PartFilterEdit};
    } else {
        list = ProcessLibrary->LibrarySQLComboBox;
        dataset = &dm.ProcessQuery;
        controls = {ProcessLibrary->Param1, ProcessLibrary->Param2, ProcessLibrary->TeComboBox2,
                    ProcessLibrary->TeComboBox1, ProcessLibrary->TeComboBox3};
    }
    for (int i = 0; i < controls.size(); ++i) {
        const QString text = params.value(i);
        if (auto *edit = qobject_cast<QLineEdit *>(controls[i]))
            edit->setText(text);
        else if (auto *combo = qobject_cast<QComboBox *>(controls[i]))
            text.isEmpty() ? combo->setCurrentIndex(-1) : choose(combo, text);
    }
    if (window == QLatin1String("library")) {
        // Something else than the whole table, so that a change shows (set after the
        // machine and sort boxes, whose changes query the library themselves).
        dataset->setSql(QStringLiteral("select * from libraryprocess where s_counter=1"));
        dataset->open();
    }
    const QString before = dataset->sql();
    const int rowsBefore = dataset->recordCount();
    QVERIFY(dataset->isOpen());
    Flags::StoredQueryGate = gate;

    if (window == QLatin1String("library")) {
        // The library list runs the entry the user chooses from it.
        if (list->findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            list->addItem(entry);
        QVERIFY(UiDriver::showActive(ProcessLibrary));
        QVERIFY(UiDriver::chooseInPopup(list, entry));
    } else {
        choose(list, entry);
        list->hidePopup(); // the list closes up: that runs the entry
    }

    QCOMPARE(program_->prompts.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (sql == Unchanged) {
        QCOMPARE(dataset->sql(), before);
        QVERIFY(dataset->isOpen());
        QCOMPARE(dataset->recordCount(), rowsBefore);
    } else if (sql == Closed) {
        QVERIFY(!dataset->isOpen());
        QCOMPARE(dataset->sql(), QString());
        if (grid)
            QCOMPARE(grid->model()->rowCount(), 0);
    } else {
        QCOMPARE(dataset->sql(), sql);
        QVERIFY(dataset->isOpen());
    }
    if (window == QLatin1String("main") && sql.startsWith(QLatin1String("select")))
        QCOMPARE(grid->model()->rowCount(), dataset->recordCount());
}

QTEST_MAIN(StoredQueryRunTest)
#include "tst_storedqueryrun.moc"
