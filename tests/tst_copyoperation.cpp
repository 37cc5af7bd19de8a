/*
 * Exercises copying an operation, meaning a programs row with its item rows, and copying a router,
 * meaning a routerheading row with its RouterOpLink rows. Both are driven through the copy dialog
 * and through DuplicateOperation and DuplicateRouter called directly. Each test calls start() to
 * seed a fresh workspace with known operations, items and routers and to run startup. It then
 * checks the database with scalar and count queries on DataModule1's connection, and checks what
 * datasets and dialogs show. init and cleanup give every test function and every data row its own
 * TestProgram.
 */
#include "app/mainform.h"
#include "app/startup.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/errors.h"
#include "data/verodantypes.h"
#include "router/copyoperation.h"
#include "router/copyprogram.h"
#include "shell/prompter.h"

#include "tests/programfixture.h"
#include "tests/testworkspace.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

namespace TW = TestWorkspace;

// Registers CopyScope with Qt's meta-type system so it can be a QTest data column and be read back
// with QFETCH in duplicateOperation.
Q_DECLARE_METATYPE(CopyScope)

namespace {

// Item tables in the order they are copied, and how many rows operation 1 has.
struct ItemRows {
    const char *table;
    int rows;
};
// Each rows value must match what start() inserts for S_ID=1: three Tools rows and one row in
// every other table. verifyCopiedItems and errorKeepsWhatWasWritten both walk this array, so its
// order is also the order of errorKeepsWhatWasWritten's expected list.
const ItemRows SourceItems[] = {{"Tools", 3},      {"Process", 1},  {"Control", 1}, {"Setup", 1},
                                {"Inspection", 1}, {"Fixtures", 1}, {"Gages", 1}};

} // namespace

class CopyOperationTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void duplicateFromMainWindow_data();
    void duplicateFromMainWindow();
    void duplicateOperation_data();
    void duplicateOperation();
    void errorKeepsWhatWasWritten();
    void duplicateRouter_data();
    void duplicateRouter();

private:
    void start();
    QVariant scalar(const QString &sql) const { return DataModule1->ADOConnection1.scalar(sql); }
    int count(const QString &sql) const { return scalar(sql).toInt(); }
    // Every column of one row, for comparisons.
    QVariantList row(const QString &table, const QString &keyColumn, qint64 key) const;
    void verifyCopiedItems(qint64 newId, bool withItems) const;

    // One program per test run; cleanup resets it, so no data row sees another's workspace or
    // dialogs.
    std::unique_ptr<TestProgram> program_;
};

void CopyOperationTest::init()
{
    program_ = std::make_unique<TestProgram>();
    // A failed check in init skips the test function, so no test runs against a half-built
    // program.
    QVERIFY(program_->isValid());
}

void CopyOperationTest::cleanup()
{
    program_.reset();
}

// Operation 1 (PN-0001) has tools numbered 5, 1, 2 (stored in that order) and one row
// in every other item table; operation 2 has one tool; operation 3 none; operation 4
// has no part number. Router R-1 links four operations, R-2 one.
void CopyOperationTest::start()
{
    // The workspace files are built and edited first; runStartup at the end opens them, so every
    // change to the plan has to come before it.
    TW::create(program_->home(), TW::All);
    const QString plan = program_->home() + QStringLiteral("Verodan.mdb");
    // A column of the test's own, to hold an empty text.
    TW::exec(plan, QStringLiteral("ALTER TABLE programs ADD COLUMN P_NOTE TEXT;"));
    // duplicateRouter compares whole router rows, written out column by column.
    TW::keepColumns(plan, QStringLiteral("routerheading"),
                    {QStringLiteral("router_id"), QStringLiteral("routernumber"), QStringLiteral("partnumber"),
                     QStringLiteral("router_memo")});
    TW::addOperations(plan, 3, 0);
    // P_NOTE is set to an empty text so duplicateOperation can check how the copy holds it.
    // Operation 1's tools are stored with S_NUMBER 5, 1, 2 in that order, so the copy's insertion
    // order shows whether it follows the numbers rather than the stored order. T2 has T_USE_LINK 0
    // so a false flag is also carried over.
    QString sql = QStringLiteral(
        "UPDATE programs SET P_CYCLE_TIME=2.75, P_DATE='2024-03-01 08:30:00', P_NOTE='', p_report='Sheet' "
        "WHERE P_ID=1;"
        "INSERT INTO programs(P_ID, P_OPERATION) VALUES(4, '40');"
        "INSERT INTO Tools(S_ID, S_NUMBER, T_LINK, T_USE_LINK, T_NUMBER, T_DESCRIPTION) VALUES"
        "(1, 5, 15, 1, 'T5', 'Reamer'), (1, 1, 11, 1, 'T1', 'Drill'), (1, 2, 12, 0, 'T2', 'Tap'),"
        "(2, 1, 21, 1, 'T1', 'Other');");
    // Every item table but Tools gets one row for operation 1 at S_NUMBER 10. Its text column is
    // named by TW::descriptionColumn, because the tables name it differently.
    for (const ItemRows &t : SourceItems)
        if (QLatin1String(t.table) != QLatin1String("Tools"))
            sql += QStringLiteral("INSERT INTO %1(S_ID, S_NUMBER, T_LINK, T_USE_LINK, %2) "
                                  "VALUES(1, 10, 7, 1, '%1 step');")
                       .arg(QLatin1String(t.table), TW::descriptionColumn(QLatin1String(t.table)));
    // R-1 links P_ID 1, 2, 3, 4 with SeqOrder 3, 1, 4, 2, so in SeqOrder order its operations are
    // 2, 4, 1, 3, the order duplicateRouter expects in the copy. R-2's NULL memo and its link to
    // operation 3 are rows the copy must leave alone.
    sql += QStringLiteral("INSERT INTO routerheading(router_id, routernumber, partnumber, router_memo) VALUES"
                          "(1, 'R-1', 'P-1', 'first router'), (2, 'R-2', 'P-2', NULL);"
                          "INSERT INTO RouterOpLink(Router_ID, P_ID, SeqOrder) VALUES"
                          "(1, 1, 3), (1, 2, 1), (1, 3, 4), (1, 4, 2), (2, 3, 1);");
    TW::exec(plan, sql);
    QVERIFY(runStartup());
}

// Opens a select of every column by key, with brackets around the names. It returns the values in
// field order only when exactly one row matches; otherwise it returns an empty list, so a
// comparison with an expected row fails instead of reading a wrong one.
QVariantList CopyOperationTest::row(const QString &table, const QString &keyColumn, qint64 key) const
{
    Dataset d(QStringLiteral("row"), &DataModule1->ADOConnection1);
    d.setSql(QStringLiteral("select * from [%1] where [%2]=%3").arg(table, keyColumn).arg(key));
    d.open();
    QVariantList values;
    if (d.recordCount() == 1)
        for (int i = 0; i < d.fieldCount(); ++i)
            values << d.value(i);
    return values;
}

void CopyOperationTest::verifyCopiedItems(qint64 newId, bool withItems) const
{
    // For each item table the copy must have the source's row count, or none when items are not
    // copied. The source, S_ID=1, must still have its own count, which shows that copying adds
    // rows and never moves them.
    for (const ItemRows &t : SourceItems) {
        const QString table = QLatin1String(t.table);
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where S_ID=%2").arg(table).arg(newId)),
                 withItems ? t.rows : 0);
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where S_ID=1").arg(table)), t.rows);
    }
    if (!withItems)
        return;
    // Numbers, order and library links carry over.
    Dataset tools(QStringLiteral("tools"), &DataModule1->ADOConnection1);
    tools.setSql(QStringLiteral("select S_NUMBER, T_LINK, T_USE_LINK, T_NUMBER from Tools where S_ID=%1 "
                                "order by S_COUNTER")
                     .arg(newId));
    tools.open();
    QStringList copied;
    for (tools.first(); !tools.eof(); tools.next())
        copied << QStringList{tools.text(0), tools.text(1), tools.text(2), tools.text(3)}.join(QLatin1Char('/'));
    // S_COUNTER gives the order the copy's rows were written. The source stored 5, 1, 2, so this
    // list shows the copy is written in S_NUMBER order with each link and flag kept. Booleans read
    // back as True/False.
    QCOMPARE(copied, (QStringList{"1/11/True/T1", "2/12/False/T2", "5/15/True/T5"}));
    // The tabs show the copy's rows.
    QCOMPARE(DataModule1->ToolTable.recordCount(), 3);
    QCOMPARE(DataModule1->ToolTable.text(QStringLiteral("T_NUMBER")), QStringLiteral("T1"));
}

// ---------------------------------------------------------------------------

void CopyOperationTest::duplicateFromMainWindow_data()
{
    // Object names of the two ways to open the copy dialog: the Edit menu action and the tool bar
    // button.
    QTest::addColumn<QString>("from");
    QTest::newRow("Edit menu") << "CustomItem3";
    QTest::newRow("tool bar") << "TeThemeSpeedButton5";
}

void CopyOperationTest::duplicateFromMainWindow()
{
    QFETCH(QString, from);
    start();
    QVERIFY(DataModule1->ProgQuery.locate(QStringLiteral("P_ID"), 1));
    // The clipboard is filled first so that a successful copy can be shown to empty it.
    ItemClipboard = QStringList{QString(), QStringLiteral("copied")};

    QStringList seen;
    // The handler runs once the modal TCopyProgram shows. It records the title, both labels and
    // whether Edit1 has focus, then types a number and clicks TeThemeButton1, which closes the
    // dialog as accepted. The width note is added only when the dialog is narrow: a title 100
    // pixels wide needs a width of at least 250, so seen keeps exactly four entries only when the
    // dialog is wide enough.
    whenModalShows<TCopyProgram>([&seen](TCopyProgram *w) {
        seen << w->windowTitle() << w->TeLabel1->text() << w->TeThemeLabel2->text()
             << (w->Edit1->hasFocus() ? "focus" : "no focus");
        // Wide enough for its title beside a title bar's icon and buttons.
        if (w->width() < w->fontMetrics().horizontalAdvance(w->windowTitle()) + 150)
            seen << QStringLiteral("title cut at width %1").arg(w->width());
        w->Edit1->setText(QStringLiteral("NEW-1"));
        w->TeThemeButton1->click();
    });
    if (from == QLatin1String("CustomItem3"))
        mainChild<QAction>("CustomItem3")->trigger();
    else
        mainChild<QToolButton>("TeThemeSpeedButton5")->click();

    QCOMPARE(seen, (QStringList{"Copy Operation", "Part Number", "PN-0001", "focus"}));
    QVERIFY(!CopyProgram->isVisible());
    QCOMPARE(CopyProgram->result(), int(QDialog::Accepted));
    QCOMPARE(DataModule1->ProgQuery.text(QStringLiteral("P_PART_NUMBER")), QStringLiteral("NEW-1"));
    // After the copy ProgQuery sits on the new operation, so its P_ID is the copy's key.
    const qint64 newId = DataModule1->ProgQuery.asInteger(QStringLiteral("P_ID"));
    QCOMPARE(count(QStringLiteral("select count(*) from programs where P_PART_NUMBER='NEW-1' and P_ID=%1").arg(newId)),
             1);
    verifyCopiedItems(newId, true);
    QVERIFY(ItemClipboard.isEmpty());
    // No prompt of any kind was shown along the way.
    QCOMPARE(program_->prompts.texts(), QStringList());
}

void CopyOperationTest::duplicateOperation_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<CopyScope>("scope");
    // An empty partNumber means no copy is expected and DuplicateOperation returns 0. Operation 4
    // has no part number, so an empty typed number gives no copy there, while typing N-4 gives
    // one.
    QTest::addColumn<QString>("partNumber"); // of the copy; "" = no copy
    QTest::addColumn<bool>("withItems");

    QTest::newRow("new number, with items") << 1 << "NEW" << CopyScope::HeadingAndItems << "NEW" << true;
    QTest::newRow("empty number: the same") << 1 << "" << CopyScope::HeadingAndItems << "PN-0001" << true;
    QTest::newRow("heading only") << 1 << "NEW" << CopyScope::HeadingOnly << "NEW" << false;
    QTest::newRow("source without items") << 3 << "" << CopyScope::HeadingAndItems << "PN-0003" << false;
    QTest::newRow("no number anywhere") << 4 << "" << CopyScope::HeadingAndItems << "" << false;
    QTest::newRow("typed for unnumbered") << 4 << "N-4" << CopyScope::HeadingAndItems << "N-4" << false;
}

void CopyOperationTest::duplicateOperation()
{
    QFETCH(int, source);
    QFETCH(QString, typed);
    QFETCH(CopyScope, scope);
    QFETCH(QString, partNumber);
    QFETCH(bool, withItems);

    start();
    TDataModule1 &dm = *DataModule1;
    QVERIFY(dm.ProgQuery.locate(QStringLiteral("P_ID"), source));
    // The row count and the source row are taken before the copy, so afterwards the test can prove
    // exactly one row was added and compare the copy column by column.
    const int operations = count(QStringLiteral("select count(*) from programs"));
    const QVariantList sourceRow = row(QStringLiteral("programs"), QStringLiteral("P_ID"), source);

    const qint64 newId = DuplicateOperation(dm, typed, scope);

    if (partNumber.isEmpty()) {
        QCOMPARE(newId, qint64(0));
        QCOMPARE(count(QStringLiteral("select count(*) from programs")), operations);
        // When nothing is copied the current operation is still the source.
        QCOMPARE(dm.ProgQuery.asInteger(QStringLiteral("P_ID")), qint64(source));
        return;
    }
    QCOMPARE(count(QStringLiteral("select count(*) from programs")), operations + 1);
    QCOMPARE(dm.ProgQuery.asInteger(QStringLiteral("P_ID")), newId);
    // Every heading column but the key and the part number is the source's; an empty
    // text stays empty.
    QVariantList expected = sourceRow;
    // The first two columns of programs are taken to be P_ID and P_PART_NUMBER; only those two are
    // overwritten in the expected row.
    expected[0] = newId;
    expected[1] = partNumber;
    // Only operation 1 has P_NOTE set to ''; the copy holds that column as a null QVariant, so it
    // is compared against one.
    if (source == 1)
        expected[dm.ProgQuery.fieldIndex(QStringLiteral("P_NOTE"))] = QVariant();
    QCOMPARE(row(QStringLiteral("programs"), QStringLiteral("P_ID"), newId), expected);
    verifyCopiedItems(newId, withItems);
}

// A row the database refuses ends the copy; the heading and the rows before it stay.
void CopyOperationTest::errorKeepsWhatWasWritten()
{
    start();
    TDataModule1 &dm = *DataModule1;
    // Fixtures rows 20 and 30 are added after operation 1's row 10. They exist before the trigger,
    // so the source itself is accepted.
    dm.ADOConnection1.execute(QStringLiteral(
        "INSERT INTO Fixtures(S_ID, S_NUMBER, T_DESCRIPTION) VALUES(1, 20, 'refused'), (1, 30, 'after')"));
    // The trigger aborts only the insert of the 'refused' text. The copy writes Fixtures row 10,
    // fails on row 20, and never reaches row 30 or the Gages table.
    dm.ADOConnection1.executeNative(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Fixtures WHEN NEW.T_DESCRIPTION='refused' "
                       "BEGIN SELECT RAISE(ABORT, 'fixture refused'); END"));
    QVERIFY(dm.ProgQuery.locate(QStringLiteral("P_ID"), 1));

    try {
        DuplicateOperation(dm, QStringLiteral("NEW"), CopyScope::HeadingAndItems);
        QFAIL("no error");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("fixture refused")), qPrintable(e.message()));
    }
    // What was written is stored for good: another connection sees it.
    SqlConnection other;
    other.open(program_->home() + QStringLiteral("Verodan.mdb"));
    const qint64 newId =
        other.scalar(QStringLiteral("select P_ID from programs where P_PART_NUMBER='NEW'")).toLongLong();
    QVERIFY(newId > 0);
    QStringList copied;
    for (const ItemRows &t : SourceItems)
        copied << QStringLiteral("%1 %2")
                      .arg(QLatin1String(t.table))
                      .arg(other
                               .scalar(QStringLiteral("select count(*) from %1 where S_ID=%2")
                                           .arg(QLatin1String(t.table))
                                           .arg(newId))
                               .toInt());
    QCOMPARE(copied,
             (QStringList{"Tools 3", "Process 1", "Control 1", "Setup 1", "Inspection 1", "Fixtures 1", "Gages 0"}));
    // After the error ProgQuery still sits on the partial copy, and its Fixtures tab shows the one
    // row that was written.
    QCOMPARE(dm.ProgQuery.asInteger(QStringLiteral("P_ID")), newId);
    QCOMPARE(dm.FixtureTable.recordCount(), 1);
}

void CopyOperationTest::duplicateRouter_data()
{
    QTest::addColumn<bool>("window");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("routerNumber");
    // The copy window case types R-9 into the dialog; the other case calls DuplicateRouter with an
    // empty number, which reuses the source's R-1.
    QTest::newRow("copy window") << true << "R-9"
                                 << "R-9";
    QTest::newRow("empty number: the same") << false << ""
                                            << "R-1";
}

void CopyOperationTest::duplicateRouter()
{
    QFETCH(bool, window);
    QFETCH(QString, typed);
    QFETCH(QString, routerNumber);

    start();
    TDataModule1 &dm = *DataModule1;
    QVERIFY(dm.RouterQuery.locate(QStringLiteral("router_id"), 1));
    int refreshed = 0;
    // The hook is replaced by a counter, so the test can see that the copy asks for the router
    // items to be refreshed at least once.
    dm.RefreshRouterItems = [&refreshed] { ++refreshed; };
    const int operations = count(QStringLiteral("select count(*) from programs"));

    qint64 newId = 0;
    if (window) {
        QStringList seen;
        whenModalShows<TCopyProgram>([&seen, typed](TCopyProgram *w) {
            seen << w->windowTitle() << w->TeLabel1->text() << w->TeThemeLabel2->text();
            w->Edit1->setText(typed);
            w->TeThemeButton1->click();
        });
        CopyProgram->showForRouter();
        QCOMPARE(seen, (QStringList{"Copy Router", "Router Number", "R-1"}));
        newId = dm.RouterQuery.asInteger(QStringLiteral("router_id"));
    } else {
        newId = DuplicateRouter(dm, typed);
    }

    // Routers 1 and 2 already exist, so a new key is greater than 2.
    QVERIFY(newId > 2);
    QCOMPARE(dm.RouterQuery.asInteger(QStringLiteral("router_id")), newId);
    QVERIFY(refreshed > 0);
    QCOMPARE(row(QStringLiteral("routerheading"), QStringLiteral("router_id"), newId),
             (QVariantList{newId, routerNumber, QStringLiteral("P-1"), QStringLiteral("first router")}));
    // The same operations, in the source's SeqOrder order, with an empty SeqOrder.
    Dataset links(QStringLiteral("links"), &dm.ADOConnection1);
    links.setSql(
        QStringLiteral("select P_ID, SeqOrder from RouterOpLink where Router_ID=%1 order by OpLink_ID").arg(newId));
    links.open();
    QStringList linked;
    for (links.first(); !links.eof(); links.next())
        linked << links.text(0) + QLatin1Char('/') + links.text(1);
    // Links are listed in the order they were written, as given by OpLink_ID. They follow R-1's
    // SeqOrder order, 2, 4, 1, 3, and SeqOrder reads as empty text in each.
    QCOMPARE(linked, (QStringList{"2/", "4/", "1/", "3/"}));
    // R-1's four links and R-2's one are unchanged, and 334 shows that no operation was copied
    // with the router.
    QCOMPARE(count(QStringLiteral("select count(*) from RouterOpLink where Router_ID in (1, 2)")), 5);
    QCOMPARE(count(QStringLiteral("select count(*) from programs")), operations);
    QVERIFY(!dm.RouterOpLinkTable.filtered());
    // The unfiltered link table holds the 5 source links plus the copy's 4.
    QCOMPARE(dm.RouterOpLinkTable.recordCount(), 9);
    QCOMPARE(program_->prompts.texts(), QStringList());
}

QTEST_MAIN(CopyOperationTest)
#include "tst_copyoperation.moc"
