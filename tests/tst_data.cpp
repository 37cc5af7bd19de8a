/*
 * Tests the data layer without the application: SQL translation from the older dialect, the
 * dialect's functions, running texts with several statements, value conversion and canonical
 * texts, editing through Dataset, filters, master-detail links, error messages, read-only checks
 * for report queries, and replaceSql. Most tests build a PlanDb, a temporary database with three
 * known programs rows, and work on their own copy, which the QTemporaryDir removes at the end.
 * Outcomes are checked with scalar queries on the connection or with a second Dataset opened on
 * the same data.
 */
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/dataset.h"
#include "data/errors.h"
#include "data/readonlyquery.h"
#include "data/sqldialect.h"
#include "tools/schema.h"
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Made by hand for the data layer's own edge cases: number, boolean and date
// columns of every kind on programs, and a Machines table without a key. The other
// tables are the workspace's own.
const char *const kPlanSchema = R"(
create table programs (P_ID integer primary key autoincrement, P_PART_NUMBER text collate nocase,
  P_OPERATION text collate nocase, T_MACHINE text collate nocase, p_report text, P_QTY integer,
  P_COST real, P_DONE boolean, P_DATE datetime);
create table Machines (T_MACHINE text collate nocase);
)";
// These tables are created from the schema module's definitions, so their columns match the real
// workspace; programs and Machines come from kPlanSchema above instead.
const char *const kSchemaTables[] = {"Tools", "routerheading", "RouterOpLink", "changed"};

// Rows go in as PN-3, PN-1, PN-2, so P_ID 1 is PN-3 (LATHE, operation 20, quantity 3), P_ID 2 is
// PN-1 and P_ID 3 is PN-2. Ordered by part number the P_IDs run 2, 3, 1, which many expected lists
// rely on.
class PlanDb {
public:
    PlanDb()
    {
        file = dir.filePath(QStringLiteral("Verodan.mdb"));
        conn.open(file, true);
        // The schema text is split on semicolons; the piece after the last one is only white space
        // and is skipped.
        for (const QString &stmt : QString::fromLatin1(kPlanSchema).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!stmt.trimmed().isEmpty())
                conn.execute(stmt);
        for (const char *table : kSchemaTables)
            conn.executeNative(verodan::schema::createTableSql(*verodan::schema::findTable(QLatin1String(table))));
        const char *rows[][4] = {
            {"PN-3", "20", "LATHE", "3"}, {"PN-1", "10", "MILL", "1"}, {"PN-2", "10", "MILL", "2"}};
        for (auto &r : rows)
            conn.execute(
                QStringLiteral("insert into programs (P_PART_NUMBER, P_OPERATION, T_MACHINE, P_QTY) values (?,?,?,?)"),
                {QString::fromLatin1(r[0]), QString::fromLatin1(r[1]), QString::fromLatin1(r[2]),
                 QString::fromLatin1(r[3]).toInt()});
    }
    // dir is declared before conn, so the connection is destroyed first and the directory is
    // removed only after the file is closed.
    QTemporaryDir dir;
    QString file;
    SqlConnection conn;
};

// Reads one column of every row through recordCount and valueAt, in the dataset's current order.
// With a filter switched on, the filters test expects only the rows that pass it.
QList<qint64> ids(Dataset &d, const QString &field)
{
    QList<qint64> out;
    for (int p = 0; p < d.recordCount(); ++p)
        out << d.valueAt(p, d.fieldIndex(field)).toLongLong();
    return out;
}

} // namespace

class DataTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dialect_data();
    void dialect();
    void dialectFunctions_data();
    void dialectFunctions();
    void identityAfterInsert();
    void everyStatementOfATextRuns_data();
    void everyStatementOfATextRuns();
    void conversions_data();
    void conversions();
    void booleanTexts_data();
    void booleanTexts();
    void canonicalTexts();
    void storedTextsMatchValues();
    void fieldNamesAndJoin();
    void postWritesOnlyChangedColumns();
    void insertReadsKeyBackAndDeleteRemoves();
    void rowDeletedElsewhereIsReported();
    void failedWritesSayWhatToDo_data();
    void failedWritesSayWhatToDo();
    void reportQueriesOnlyRead_data();
    void reportQueriesOnlyRead();
    void filters_data();
    void filters();
    void badFilterKeepsPrevious_data();
    void badFilterKeepsPrevious();
    void locateAndRefresh();
    void masterDetailFollowsAndInserts();
    void closedDatasetAndBadStatement();
    void tableWithoutKeyIsFoundByItsValues();
    void replaceSqlResetsViewsOnce();
    void replaceSqlDescribesEachStatement();
};

void DataTest::dialect_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // Each row pairs an older-dialect statement with its SQLite form. TOP becomes a trailing LIMIT
    // and a final semicolon is dropped. #12/31/2024# is read month first and gets midnight. Texts
    // in quotes, names in brackets and names after a dot are left alone, and a double-quoted
    // string becomes a single-quoted one with its apostrophe doubled.
    QTest::newRow("identity") << "select @@IDENTITY as [ID]"
                              << "select last_insert_rowid() as [ID]";
    QTest::newRow("top") << "select top 5 * from programs order by P_ID"
                         << "select * from programs order by P_ID LIMIT 5";
    QTest::newRow("top distinct") << "SELECT DISTINCT TOP 2 T_MACHINE FROM programs;"
                                  << "SELECT DISTINCT T_MACHINE FROM programs LIMIT 2";
    QTest::newRow("date") << "select * from t where d > #12/31/2024#"
                          << "select * from t where d > '2024-12-31 00:00:00'";
    QTest::newRow("iso date") << "where d=#2024-01-02 03:04:05#"
                              << "where d='2024-01-02 03:04:05'";
    QTest::newRow("concat") << "select a & 'x' & b from t"
                            << "select a || 'x' || b from t";
    QTest::newRow("booleans") << "where T_USE_LINK=True and x=False or y=Yes or z=No"
                              << "where T_USE_LINK=1 and x=0 or y=1 or z=0";
    QTest::newRow("quoted text untouched") << "where a='True & #1/1/2000# top 3'"
                                           << "where a='True & #1/1/2000# top 3'";
    QTest::newRow("double quotes are strings") << "where a=\"it's\""
                                               << "where a='it''s'";
    QTest::newRow("brackets untouched") << "select [True], [a&b] from t"
                                        << "select [True], [a&b] from t";
    QTest::newRow("qualified names kept") << "select t.True from t"
                                          << "select t.True from t";
    QTest::newRow("plain") << "select * from programs where P_ID=3"
                           << "select * from programs where P_ID=3";
}

void DataTest::dialect()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(translateSql(in), out);
}

void DataTest::dialectFunctions_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("result");
    // Each expression is run on a real connection, so these functions must exist in SQLite as seen
    // through SqlConnection. MID counts from 1, so MID('abcdef',2,3) is bcd; VAL reads the leading
    // number of '12.5mm'.
    QTest::newRow("ucase") << "UCASE('abc')"
                           << "ABC";
    QTest::newRow("lcase") << "lcase('ABC')"
                           << "abc";
    QTest::newRow("iif") << "IIF(1>2,'a','b')"
                         << "b";
    QTest::newRow("nz") << "NZ(NULL,'z')"
                        << "z";
    QTest::newRow("left") << "LEFT('abcdef',2)"
                          << "ab";
    QTest::newRow("right") << "RIGHT('abcdef',2)"
                           << "ef";
    QTest::newRow("mid") << "MID('abcdef',2,3)"
                         << "bcd";
    QTest::newRow("len") << "LEN('abcd')"
                         << "4";
    QTest::newRow("val") << "VAL('12.5mm')"
                         << "12.5";
    QTest::newRow("cstr") << "CSTR(4.001)"
                          << "4.001";
    QTest::newRow("format") << "FORMAT(3.14159,'0.00')"
                            << "3.14";
    QTest::newRow("concat") << "'a' & 'b'"
                            << "ab";
}

void DataTest::dialectFunctions()
{
    QFETCH(QString, expr);
    QFETCH(QString, result);
    PlanDb db;
    QCOMPARE(db.conn.scalar(QStringLiteral("select ") + expr).toString(), result);
}

void DataTest::identityAfterInsert()
{
    PlanDb db;
    db.conn.execute(QStringLiteral("insert into programs (P_PART_NUMBER) values ('NEW')"));
    // PlanDb already holds three rows, so the new row's key, read through the translated
    // @@IDENTITY, is 4.
    QCOMPARE(db.conn.scalar(QStringLiteral("select @@IDENTITY as [ID]")).toLongLong(), 4);
}

void DataTest::everyStatementOfATextRuns_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    // An empty written list means the whole text must be refused with a DatabaseError. The last
    // row shows that bound values with two statements are refused before anything runs, since no
    // row is written. The row before it shows that an empty statement and a trailing comment still
    // count as one statement.
    QTest::addColumn<QList<qint64>>("written"); // empty: the text is refused
    QTest::newRow("two statements") << "insert into changed values (1); insert into changed values (2)"
                                    << QVariantList() << QList<qint64>{1, 2};
    QTest::newRow("a table made, then filled") << "create table more (p_id integer); insert into more values (5); "
                                                  "insert into changed select p_id from more"
                                               << QVariantList() << QList<qint64>{5};
    QTest::newRow("trailing white space")
        << "insert into changed values (1);  \n\t" << QVariantList() << QList<qint64>{1};
    QTest::newRow("trailing comment") << "insert into changed values (1); -- one row\n/* done */" << QVariantList()
                                      << QList<qint64>{1};
    QTest::newRow("bound, trailing comment")
        << "insert into changed values (?); ; -- one row" << QVariantList{7} << QList<qint64>{7};
    QTest::newRow("bound, two statements")
        << "insert into changed values (?); insert into changed values (2)" << QVariantList{1} << QList<qint64>{};
}

void DataTest::everyStatementOfATextRuns()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    QFETCH(QList<qint64>, written);
    PlanDb db;
    if (written.isEmpty())
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.conn.executeNative(sql, params));
    else
        db.conn.executeNative(sql, params);
    Dataset d(QStringLiteral("changed"), &db.conn);
    d.setSql(QStringLiteral("select p_id from changed order by p_id"));
    d.open();
    QCOMPARE(ids(d, QStringLiteral("p_id")), written);
}

void DataTest::conversions_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("input");
    // Besides the error marker, "<null>" stands for a stored null. 2.5 is refused for an integer
    // column rather than rounded, a date without a time gets midnight, and 30.0 is stored in a
    // text column as 30.
    QTest::addColumn<QString>("stored"); // "" = a ConversionError is expected
    QTest::newRow("int from text") << "P_QTY" << QVariant("42") << "42";
    QTest::newRow("int from bad text") << "P_QTY" << QVariant("abc") << "";
    QTest::newRow("int from fraction") << "P_QTY" << QVariant(2.5) << "";
    QTest::newRow("float from text") << "P_COST" << QVariant("4.001") << "4.001";
    QTest::newRow("float from bad text") << "P_COST" << QVariant("1,5x") << "";
    QTest::newRow("bool from True") << "P_DONE" << QVariant("True") << "True";
    QTest::newRow("bool from no") << "P_DONE" << QVariant("no") << "False";
    QTest::newRow("bool from bad text") << "P_DONE" << QVariant("maybe") << "";
    QTest::newRow("date from text") << "P_DATE" << QVariant("2024-03-05") << "2024-03-05 00:00:00";
    QTest::newRow("date from bad text") << "P_DATE" << QVariant("soon") << "";
    QTest::newRow("empty text is null") << "P_QTY" << QVariant("") << "<null>";
    QTest::newRow("text from number") << "P_OPERATION" << QVariant(30.0) << "30";
}

void DataTest::conversions()
{
    QFETCH(QString, field);
    QFETCH(QVariant, input);
    QFETCH(QString, stored);
    PlanDb db;
    Dataset d(QStringLiteral("ProgQuery"), &db.conn);
    // Ordered by P_ID, the current row is P_ID 1, the same row the check query reads after the
    // post.
    d.setSql(QStringLiteral("select * from programs order by P_ID"));
    d.open();
    const QString before = d.text(field);
    if (stored.isEmpty()) {
        try {
            d.setValue(field, input);
            QFAIL("no conversion error");
        } catch (const ConversionError &e) {
            // The error message must name both the value and the field. cancel must then bring
            // back the field's text from before the edit.
            QVERIFY2(e.message().contains(input.toString()) && e.message().contains(field), qPrintable(e.message()));
        }
        d.cancel();
        QCOMPARE(d.text(field), before);
        return;
    }
    d.setValue(field, input);
    d.post();
    Dataset check(QStringLiteral("check"), &db.conn);
    check.setSql(QStringLiteral("select * from programs where P_ID=1"));
    check.open();
    QCOMPARE(check.isNull(field) ? QStringLiteral("<null>") : check.text(field), stored);
}

void DataTest::booleanTexts_data()
{
    QTest::addColumn<QString>("text");
    // Accepted texts ignore case and surrounding spaces: True, Yes, On, 1 and -1 give True, and
    // False, No, Off and 0 give False. Single letters, misspellings and two words are refused.
    QTest::addColumn<QString>("expected"); // "" = not a boolean
    const char *const rows[][2] = {
        {"True", "True"}, {"true", "True"},   {" TRUE ", "True"}, {"Yes", "True"}, {"yes", "True"},
        {"On", "True"},   {"on", "True"},     {"ON", "True"},     {"1", "True"},   {"-1", "True"},
        {" 1 ", "True"},  {"False", "False"}, {"false", "False"}, {"No", "False"}, {"no", "False"},
        {"Off", "False"}, {"off", "False"},   {" OFF ", "False"}, {"0", "False"},  {"maybe", ""},
        {"T", ""},        {"Y", ""},          {"onn", ""},        {"yes no", ""},
    };
    for (const auto &r : rows)
        QTest::newRow(r[0]) << QString::fromLatin1(r[0]) << QString::fromLatin1(r[1]);
}

// A value typed into a boolean field and a text another program stored in a boolean
// column are read by the same rules.
void DataTest::booleanTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const std::optional<bool> parsed = booleanFromText(text);
    QCOMPARE(parsed ? canonicalText(*parsed, FieldType::Boolean) : QString(), expected);

    PlanDb db;
    Dataset d(QStringLiteral("ProgQuery"), &db.conn);
    d.setSql(QStringLiteral("select * from programs order by P_ID"));
    d.open();
    // Row 1 goes through setValue, which converts or refuses; row 2 is written directly by an
    // update, which skips the conversion.
    try {
        d.setValue(QStringLiteral("P_DONE"), text);
        d.post();
        QVERIFY2(!expected.isEmpty(), "no conversion error");
    } catch (const ConversionError &) {
        QVERIFY2(expected.isEmpty(), "conversion error");
        d.cancel();
    }
    db.conn.execute(QStringLiteral("update programs set P_DONE=? where P_ID=2"), {text});
    Dataset check(QStringLiteral("check"), &db.conn);
    check.setSql(QStringLiteral("select * from programs order by P_ID"));
    check.open();
    // Row 1's P_DONE starts null, so a refused text leaves it null. Row 2 shows a stored text that
    // is not a boolean read back unchanged, and a boolean text read back in canonical form.
    QCOMPARE(check.isNull(QStringLiteral("P_DONE")) ? QString() : check.text(QStringLiteral("P_DONE")), expected);
    check.next();
    QCOMPARE(check.text(QStringLiteral("P_DONE")), expected.isEmpty() ? text : expected);
}

void DataTest::canonicalTexts()
{
    // Floats get the shortest text that reads back to the same double, so 4.001 stays short,
    // 0.1+0.2 needs all seventeen digits, and 2.0 loses its fraction. A null gives an empty
    // QString.
    QCOMPARE(canonicalText(4.0 + 0.001, FieldType::Float), QStringLiteral("4.001"));
    QCOMPARE(canonicalText(0.1 + 0.2, FieldType::Float), QStringLiteral("0.30000000000000004"));
    QCOMPARE(canonicalText(2.0, FieldType::Float), QStringLiteral("2"));
    QCOMPARE(canonicalText(true, FieldType::Boolean), QStringLiteral("True"));
    QCOMPARE(canonicalText(false, FieldType::Boolean), QStringLiteral("False"));
    QCOMPARE(canonicalText(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), FieldType::DateTime),
             QStringLiteral("2024-01-02 03:04:05"));
    QCOMPARE(canonicalText(QVariant(), FieldType::Integer), QString());
}

// Grids read cell texts straight from storage; that text must be the one the value
// gives, for every declared type and every way SQLite may have stored the cell.
void DataTest::storedTextsMatchValues()
{
    QTemporaryDir dir;
    SqlConnection conn;
    conn.open(dir.filePath(QStringLiteral("t.db")), true);
    conn.executeNative(QStringLiteral("create table t (k INTEGER PRIMARY KEY, i INTEGER, f REAL, b BOOLEAN, d "
                                      "DATETIME, s TEXT COLLATE NOCASE, m MEMO)"));
    // Each literal goes into every column, so every declared type holds integers, reals, texts and
    // nulls. Among them are an impossible date, a date that is not ISO, an empty text and 1e300.
    const QStringList cells = {"NULL",
                               "0",
                               "-7",
                               "12345678901",
                               "2.5",
                               "4.0",
                               "0.1",
                               "'12'",
                               "'abc'",
                               "'true'",
                               "'No'",
                               "'2024-01-02 03:04:05'",
                               "'2024-02-30 00:00:00'",
                               "'1/2/2024'",
                               "''",
                               "1e300"};
    for (const QString &v : cells)
        conn.executeNative(QStringLiteral("insert into t (i, f, b, d, s, m) values (%1, %1, %1, %1, %1, %1)").arg(v));
    Dataset d(QStringLiteral("T"), &conn);
    d.setSql(QStringLiteral("select * from t order by k"));
    d.open();
    // Rows come back in insertion order through k, so row indexes match cells. Column 0, the key,
    // is skipped.
    for (int row = 0; row < d.recordCount(); ++row)
        for (int f = 1; f < d.fieldCount(); ++f)
            QVERIFY2(d.textAt(row, f) == canonicalText(d.valueAt(row, f), d.fields()[f].type),
                     qPrintable(QStringLiteral("%1 in %2: %3 / %4")
                                    .arg(cells[row], d.fields()[f].name, d.textAt(row, f),
                                         canonicalText(d.valueAt(row, f), d.fields()[f].type))));
}

void DataTest::fieldNamesAndJoin()
{
    PlanDb db;
    db.conn.execute(QStringLiteral("insert into routerheading (routernumber, partnumber) values ('R1','PN-1')"));
    db.conn.execute(QStringLiteral("insert into RouterOpLink (Router_ID, P_ID, SeqOrder) values (1, 2, 1), (1, 3, 2)"));
    Dataset d(QStringLiteral("RouterItemsQuery"), &db.conn);
    // The two P_ID columns clash, so each is named with its table as spelled in the statement,
    // Programs with a capital. Lookups by field name ignore case, and SeqOrder is typed Float.
    d.setSql(QStringLiteral("SELECT * FROM Programs,RouterOpLink WHERE programs.P_ID=RouterOpLink.P_ID and "
                            "RouterOpLink.Router_ID=1 ORDER BY SeqOrder"));
    d.open();
    QCOMPARE(d.recordCount(), 2);
    QVERIFY(d.fieldNames().contains(QStringLiteral("Programs.P_ID")));
    QVERIFY(d.fieldNames().contains(QStringLiteral("RouterOpLink.P_ID")));
    QCOMPARE(d.text(QStringLiteral("p_part_number")), QStringLiteral("PN-1")); // case-insensitive
    QCOMPARE(d.field(QStringLiteral("seqorder")).type, FieldType::Float);
    // Each table of the join is posted by its own key.
    d.setValue(QStringLiteral("P_OPERATION"), QStringLiteral("15"));
    d.setValue(QStringLiteral("SeqOrder"), 1.5);
    // The current row joins P_ID 2 (PN-1) with OpLink_ID 1; the post updates each table by its own
    // key, and P_ID 1 keeps operation 20.
    d.post();
    QCOMPARE(db.conn.scalar(QStringLiteral("select P_OPERATION from programs where P_ID=2")).toString(),
             QStringLiteral("15"));
    QCOMPARE(db.conn.scalar(QStringLiteral("select SeqOrder from RouterOpLink where OpLink_ID=1")).toDouble(), 1.5);
    QCOMPARE(db.conn.scalar(QStringLiteral("select P_OPERATION from programs where P_ID=1")).toString(),
             QStringLiteral("20"));
}

void DataTest::postWritesOnlyChangedColumns()
{
    PlanDb db;
    SqlConnection other;
    other.open(db.file);
    // Two datasets on two connections read P_ID 2 before either writes. If b wrote every column,
    // its stale operation 10 would undo a's 11.
    Dataset a(QStringLiteral("a"), &db.conn), b(QStringLiteral("b"), &other);
    a.setSql(QStringLiteral("select * from programs where P_ID=2"));
    b.setSql(QStringLiteral("select * from programs where P_ID=2"));
    a.open();
    b.open();
    a.setValue(QStringLiteral("P_OPERATION"), QStringLiteral("11"));
    b.setValue(QStringLiteral("T_MACHINE"), QStringLiteral("LATHE"));
    a.post();
    b.post(); // b read the old operation, but only writes the machine
    QCOMPARE(db.conn.scalar(QStringLiteral("select P_OPERATION from programs where P_ID=2")).toString(),
             QStringLiteral("11"));
    QCOMPARE(db.conn.scalar(QStringLiteral("select T_MACHINE from programs where P_ID=2")).toString(),
             QStringLiteral("LATHE"));
    QCOMPARE(db.conn.scalar(QStringLiteral("select P_PART_NUMBER from programs where P_ID=2")).toString(),
             QStringLiteral("PN-1"));
}

void DataTest::insertReadsKeyBackAndDeleteRemoves()
{
    PlanDb db;
    Dataset d(QStringLiteral("ProgQuery"), &db.conn);
    d.setSql(QStringLiteral("select * from programs order by P_PART_NUMBER"));
    d.open();
    QCOMPARE(d.recordCount(), 3);
    // Ordered by part number, the last row is PN-3. append adds a row at the end; after the post
    // its key 4 is read back and it stays current at position 3, since PN-9 sorts last.
    d.last();
    d.append();
    QCOMPARE(d.recordCount(), 4);
    d.setValue(QStringLiteral("P_PART_NUMBER"), QStringLiteral("PN-9"));
    d.post();
    QCOMPARE(d.value(QStringLiteral("P_ID")).toLongLong(), 4);
    QCOMPARE(d.position(), 3);
    QCOMPARE(db.conn.scalar(QStringLiteral("select count(*) from programs")).toInt(), 4);

    // An untouched insert is dropped when the user moves on.
    d.insert();
    QCOMPARE(d.recordCount(), 5);
    // Moving with first drops the untouched inserted row, in the dataset and in the file alike.
    d.first();
    QCOMPARE(d.recordCount(), 4);
    QCOMPARE(db.conn.scalar(QStringLiteral("select count(*) from programs")).toInt(), 4);

    // The lookup text is lower case, yet it finds PN-2. After the delete the next row, PN-3,
    // becomes current.
    QVERIFY(d.locate(QStringLiteral("P_PART_NUMBER"), QStringLiteral("pn-2")));
    d.remove();
    QCOMPARE(d.recordCount(), 3);
    QCOMPARE(d.text(QStringLiteral("P_PART_NUMBER")), QStringLiteral("PN-3"));
    QCOMPARE(db.conn.scalar(QStringLiteral("select count(*) from programs where P_PART_NUMBER='PN-2'")).toInt(), 0);
}

void DataTest::rowDeletedElsewhereIsReported()
{
    PlanDb db;
    Dataset d(QStringLiteral("ProgQuery"), &db.conn);
    d.setSql(QStringLiteral("select * from programs where P_ID=1"));
    d.open();
    // The same connection deletes the row the dataset shows. The later post must throw rather than
    // pass silently, and the count of 2 shows the row was not written back.
    db.conn.execute(QStringLiteral("delete from programs where P_ID=1"));
    d.setValue(QStringLiteral("P_OPERATION"), QStringLiteral("99"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, d.post());
    QCOMPARE(db.conn.scalar(QStringLiteral("select count(*) from programs")).toInt(), 2);
}

void DataTest::failedWritesSayWhatToDo_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("says");

    QTest::newRow("another writer") << "busy"
                                    << "Another copy of Verodan is writing to the workspace";
    QTest::newRow("full disk") << "full"
                               << "the disk is full";
}

// SQLite's "database is locked" and "database or disk is full" become sentences that
// say what happened and what to do; the file is named and nothing is half written.
void DataTest::failedWritesSayWhatToDo()
{
    QFETCH(QString, cause);
    QFETCH(QString, says);
    PlanDb db;
    SqlConnection other;
    other.open(db.file);
    // In the busy case the other connection holds an open write transaction with an uncommitted
    // update, so db.conn cannot write. In the full case the file may not grow past its present
    // pages, and the 20000-character value needs new ones.
    if (cause == QLatin1String("busy")) {
        other.begin();
        other.execute(QStringLiteral("update programs set P_QTY = 7 where P_ID = 1"));
    } else {
        // Every page the file has now and no more.
        const int pages = db.conn.scalar(QStringLiteral("pragma page_count")).toInt();
        db.conn.executeNative(QStringLiteral("pragma max_page_count = %1").arg(pages));
    }
    QString message;
    try {
        db.conn.execute(QStringLiteral("insert into programs (P_PART_NUMBER, p_report) values ('PN-9', ?)"),
                        {QString(20000, QLatin1Char('x'))});
    } catch (const DatabaseError &e) {
        message = e.message();
    }
    QVERIFY2(message.contains(says), qPrintable(message));
    // The message names the database file, with native separators.
    QVERIFY2(message.contains(QDir::toNativeSeparators(db.file)), qPrintable(message));
    if (cause == QLatin1String("busy"))
        other.rollback();
    // After the rollback the other connection's update is undone, and the count of 3 shows the
    // failed insert left no row.
    QCOMPARE(db.conn.scalar(QStringLiteral("select count(*) from programs")).toInt(), 3);
}

void DataTest::reportQueriesOnlyRead_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("select") << "select * from programs" << true;
    QTest::newRow("old dialect") << "select top 1 P_PART_NUMBER & '-' & P_OPERATION from programs" << true;
    QTest::newRow("recursive") << "with recursive n(i) as (select 1 union all select i+1 from n where i<3) "
                                  "select i from n"
                               << true;
    QTest::newRow("delete returning") << "delete from programs returning P_ID" << false;
    QTest::newRow("later statement") << "select 1; update programs set P_QTY = 0" << false;
    QTest::newRow("attach") << "attach database 'x.db' as x" << false;
    QTest::newRow("pragma") << "pragma writable_schema = 1" << false;
    QTest::newRow("begin") << "begin immediate" << false;
    QTest::newRow("create") << "create table t (a)" << false;
}

void DataTest::reportQueriesOnlyRead()
{
    QFETCH(QString, sql);
    QFETCH(bool, allowed);
    PlanDb db;
    QString message;
    try {
        requireReadOnlyQuery(db.conn, sql, QStringLiteral("The query Q of r.qr2"));
    } catch (const DatabaseError &e) {
        message = e.message();
    }
    QCOMPARE(message.isEmpty(), allowed);
    // The error message starts with the description passed in, followed by "may only read".
    if (!allowed)
        QVERIFY2(message.startsWith(QStringLiteral("The query Q of r.qr2 may only read")), qPrintable(message));
    // The check leaves the connection as it was: writes of the program still work.
    db.conn.execute(QStringLiteral("update programs set P_QTY = 5 where P_ID = 1"));
    // A count of 3 also shows that a refused delete never ran.
    QCOMPARE(db.conn.scalar(QStringLiteral("select count(*) from programs")).toInt(), 3);
}

void DataTest::filters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<qint64>>("ids");
    // Expected P_IDs are in part-number order, 2, 3, 1. 'mill' matches MILL despite case, P_QTY>=2
    // gives P_ID 3 (quantity 2) and 1 (quantity 3), '*3' works as a wildcard and matches PN-3
    // alone, and the or-clause keeps LATHE (1) and quantity 1 (2), listed as 2, 1.
    QTest::newRow("equal text ignores case") << "T_MACHINE = 'mill'" << QList<qint64>{2, 3};
    QTest::newRow("number") << "P_QTY >= 2" << QList<qint64>{3, 1};
    QTest::newRow("like percent") << "P_PART_NUMBER like 'PN-%'" << QList<qint64>{2, 3, 1};
    QTest::newRow("like star") << "P_PART_NUMBER like '*3'" << QList<qint64>{1};
    QTest::newRow("and or parens") << "(T_MACHINE='LATHE' or P_QTY=1) and P_OPERATION<>'99'" << QList<qint64>{2, 1};
    QTest::newRow("not") << "not T_MACHINE='MILL'" << QList<qint64>{1};
    QTest::newRow("is null") << "p_report is null" << QList<qint64>{2, 3, 1};
    QTest::newRow("double quoted") << "P_OPERATION = \"10\"" << QList<qint64>{2, 3};
    QTest::newRow("bracketed field") << "[P_ID] = 3" << QList<qint64>{3};
}

void DataTest::filters()
{
    QFETCH(QString, filter);
    QFETCH(QList<qint64>, ids);
    PlanDb db;
    Dataset d(QStringLiteral("ProgQuery"), &db.conn);
    d.setSql(QStringLiteral("select * from programs order by P_PART_NUMBER"));
    d.open();
    d.setFilter(filter);
    // setFilter only stores the text; rows are hidden only once setFiltered(true) is called, and
    // setFiltered(false) shows all three again.
    QCOMPARE(d.recordCount(), 3); // not yet switched on
    d.setFiltered(true);
    QCOMPARE(::ids(d, QStringLiteral("P_ID")), ids);
    d.setFiltered(false);
    QCOMPARE(d.recordCount(), 3);
}

void DataTest::badFilterKeepsPrevious_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("unknown field") << "NOPE = 1"
                                   << "NOPE";
    QTest::newRow("missing value") << "P_QTY = "
                                   << "missing";
    QTest::newRow("unclosed paren") << "(P_QTY = 1"
                                    << ")";
    QTest::newRow("unterminated string") << "T_MACHINE = 'MILL"
                                         << "unterminated";
    QTest::newRow("dangling and") << "P_QTY = 1 and"
                                  << "missing";
}

void DataTest::badFilterKeepsPrevious()
{
    QFETCH(QString, filter);
    QFETCH(QString, mentions);
    PlanDb db;
    Dataset d(QStringLiteral("ProgQuery"), &db.conn);
    d.setSql(QStringLiteral("select * from programs"));
    d.open();
    // The MILL filter is active and shows 2 rows. A bad filter raises a FilterError that names its
    // problem, and it must leave both the filter text and the visible rows as they were.
    d.setFilter(QStringLiteral("T_MACHINE='MILL'"));
    d.setFiltered(true);
    try {
        d.setFilter(filter);
        QFAIL("no error");
    } catch (const FilterError &e) {
        QVERIFY2(e.message().contains(mentions), qPrintable(e.message()));
    }
    QCOMPARE(d.filter(), QStringLiteral("T_MACHINE='MILL'"));
    QCOMPARE(d.recordCount(), 2);
}

void DataTest::locateAndRefresh()
{
    PlanDb db;
    Dataset d(QStringLiteral("ProgQuery"), &db.conn);
    // Ordered by part number, P_ID 3 (PN-2) is at position 1. A failed locate leaves the position
    // unchanged.
    d.setSql(QStringLiteral("select * from programs order by P_PART_NUMBER"));
    d.open();
    QVERIFY(d.locate(QStringLiteral("P_ID"), 3));
    QCOMPARE(d.position(), 1);
    QVERIFY(!d.locate(QStringLiteral("P_ID"), 99));
    QCOMPARE(d.position(), 1);
    // A row added elsewhere appears after a refresh; the current row stays current.
    db.conn.execute(QStringLiteral("insert into programs (P_PART_NUMBER) values ('PN-0')"));
    d.refresh();
    QCOMPARE(d.recordCount(), 4);
    QCOMPARE(d.value(QStringLiteral("P_ID")).toLongLong(), 3);
    QCOMPARE(d.position(), 2);
}

void DataTest::masterDetailFollowsAndInserts()
{
    PlanDb db;
    // Operation 2 gets tools A at 1 and B at 0, and operation 3 gets C at 0. Operation 1 has none.
    db.conn.execute(
        QStringLiteral("insert into Tools (S_ID, S_NUMBER, T_NUMBER) values (2, 1, 'A'), (2, 0, 'B'), (3, 0, 'C')"));
    Dataset prog(QStringLiteral("ProgQuery"), &db.conn), tools(QStringLiteral("ToolTable"), &db.conn);
    prog.setSql(QStringLiteral("select * from programs order by P_ID"));
    tools.setTableName(QStringLiteral("Tools"));
    tools.setIndexFieldNames(QStringLiteral("S_ID;S_NUMBER"));
    // The tools list is ordered by S_ID then S_NUMBER, and it shows only the rows whose S_ID
    // equals the current program's P_ID.
    tools.setMaster(&prog, QStringLiteral("P_ID"), QStringLiteral("S_ID"));
    double insertBase = 0;
    // beforeInsert runs while the current row is still current and records its S_NUMBER, or 0 when
    // there is none. onNewRecord then sees S_ID already filled from the master and numbers the new
    // row half a step past that base.
    tools.beforeInsert = [&](Dataset &d) {
        insertBase =
            (d.isEmpty() || d.isNull(QStringLiteral("S_NUMBER"))) ? 0.0 : d.asFloat(QStringLiteral("S_NUMBER"));
    };
    int sIdSeenInEvent = -1;
    tools.onNewRecord = [&](Dataset &d) {
        sIdSeenInEvent = int(d.asInteger(QStringLiteral("S_ID")));
        d.setValue(QStringLiteral("S_NUMBER"), insertBase + 0.5);
    };
    prog.open();
    tools.open();
    QCOMPARE(tools.recordCount(), 0); // operation 1 has no tools

    // First tool row of an operation: 0.5, owned by the operation.
    tools.insert();
    QCOMPARE(sIdSeenInEvent, 1);
    tools.setValue(QStringLiteral("T_NUMBER"), QStringLiteral("N"));
    tools.post();
    QCOMPARE(db.conn.scalar(QStringLiteral("select S_NUMBER from Tools where S_ID=1")).toDouble(), 0.5);

    prog.next();
    QCOMPARE(tools.recordCount(), 2);
    QCOMPARE(tools.text(QStringLiteral("T_NUMBER")), QStringLiteral("B")); // ordered by S_NUMBER
    // Insert while the last row is current, then again without moving.
    tools.last();
    tools.insert();
    tools.setValue(QStringLiteral("T_NUMBER"), QStringLiteral("X"));
    tools.post();
    QCOMPARE(tools.asFloat(QStringLiteral("S_NUMBER")), 1.5);
    tools.insert();
    tools.setValue(QStringLiteral("T_NUMBER"), QStringLiteral("Y"));
    tools.post();
    QCOMPARE(tools.asFloat(QStringLiteral("S_NUMBER")), 2.0);
    tools.refresh();
    QStringList order;
    for (tools.first(); !tools.eof(); tools.next())
        order << tools.text(QStringLiteral("T_NUMBER"));
    QCOMPARE(order, (QStringList{"B", "A", "X", "Y"}));

    prog.next();
    QCOMPARE(tools.recordCount(), 1);
    QCOMPARE(tools.text(QStringLiteral("T_NUMBER")), QStringLiteral("C"));
    // A new operation has no tools; cancelling it shows the current one's again.
    prog.insert();
    QCOMPARE(tools.recordCount(), 0);
    prog.cancel();
    QCOMPARE(tools.recordCount(), 1);
    QCOMPARE(tools.text(QStringLiteral("T_NUMBER")), QStringLiteral("C"));
    prog.setFilter(QStringLiteral("P_ID=2"));
    prog.setFiltered(true);
    // Filtering the master moves it to P_ID 2, and the tools follow with that operation's four
    // rows; closing the master empties them.
    QCOMPARE(tools.recordCount(), 4);
    prog.close();
    QCOMPARE(tools.recordCount(), 0);
}

void DataTest::closedDatasetAndBadStatement()
{
    PlanDb db;
    Dataset d(QStringLiteral("ProgQuery"), &db.conn);
    // A dataset without a statement cannot open. A failed open leaves it closed, and moving on a
    // closed dataset throws.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, d.open()); // no statement
    d.setSql(QStringLiteral("select * from nosuchtable"));
    try {
        d.open();
        QFAIL("no error");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("no such table")), qPrintable(e.message()));
    }
    QVERIFY(!d.isOpen());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, d.next());
    SqlConnection c;
    // Without a second argument, opening a missing file throws. The file of 4096 'x' bytes is not
    // a database, so opening it throws and leaves c closed.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, c.open(db.dir.filePath(QStringLiteral("missing.mdb"))));
    QFile junk(db.dir.filePath(QStringLiteral("junk.mdb")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    QVERIFY_THROWS_EXCEPTION(DatabaseError, c.open(junk.fileName()));
    QVERIFY(!c.isOpen());
}

void DataTest::tableWithoutKeyIsFoundByItsValues()
{
    PlanDb db;
    db.conn.execute(QStringLiteral("insert into Machines (T_MACHINE) values ('MILL'), ('MILL'), ('LATHE')"));
    Dataset d(QStringLiteral("MachineTable"), &db.conn);
    d.setTableName(QStringLiteral("Machines"));
    // Machines has no key, so the dataset finds a row by its values. Of the two equal MILL rows
    // only one may change, and the test expects the last row to be LATHE when it is removed.
    d.open();
    d.setValue(QStringLiteral("T_MACHINE"), QStringLiteral("MILL-2"));
    d.post(); // exactly one of the two equal rows changes
    QCOMPARE(db.conn.scalar(QStringLiteral("select count(*) from Machines where T_MACHINE='MILL'")).toInt(), 1);
    QCOMPARE(db.conn.scalar(QStringLiteral("select count(*) from Machines where T_MACHINE='MILL-2'")).toInt(), 1);
    d.last();
    d.remove();
    QCOMPARE(db.conn.scalar(QStringLiteral("select count(*) from Machines")).toInt(), 2);
    QCOMPARE(db.conn.scalar(QStringLiteral("select count(*) from Machines where T_MACHINE='LATHE'")).toInt(), 0);
}

// A list that follows another reads its new statement in one go: views are reset once,
// and a statement the database refuses leaves the dataset closed, views told so.
void DataTest::replaceSqlResetsViewsOnce()
{
    // Counts datasetReset calls. It is attached after the first open, so only the replaceSql calls
    // are counted.
    struct Resets : Dataset::Observer {
        int count = 0;
        void datasetReset(Dataset &) override { ++count; }
    } resets;
    PlanDb db;
    Dataset d(QStringLiteral("RouterItemsQuery"), &db.conn);
    d.setSql(QStringLiteral("select * from programs where P_ID=1"));
    d.open();
    d.addObserver(&resets);
    d.replaceSql(QStringLiteral("select * from programs where P_ID=2"));
    QCOMPARE(resets.count, 1);
    QCOMPARE(d.sql(), QStringLiteral("select * from programs where P_ID=2"));
    QCOMPARE(ids(d, QStringLiteral("P_ID")), QList<qint64>{2});
    // A refused statement still resets the views once more, and it leaves the dataset closed and
    // empty.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, d.replaceSql(QStringLiteral("select * from nosuchtable")));
    QVERIFY(!d.isOpen());
    QCOMPARE(resets.count, 2);
    QCOMPARE(d.recordCount(), 0);
    d.removeObserver(&resets);
}

// A new statement of the same columns keeps the field list, yet what belongs to the
// statement follows it: the spelling of joined tables, the types of undeclared columns.
void DataTest::replaceSqlDescribesEachStatement()
{
    PlanDb db;
    db.conn.execute(QStringLiteral("insert into RouterOpLink (Router_ID, P_ID, SeqOrder) values (1, 2, 1), (2, 3, 1)"));
    Dataset d(QStringLiteral("RouterItemsQuery"), &db.conn);
    d.setSql(QStringLiteral("SELECT * FROM Programs,RouterOpLink WHERE programs.P_ID=RouterOpLink.P_ID and "
                            "RouterOpLink.Router_ID=1"));
    d.open();
    QVERIFY(d.fieldNames().contains(QStringLiteral("Programs.P_ID")));
    // Field names follow the new statement's spelling, PROGRAMS and routeroplink. Router 2 links
    // P_ID 3, which is read through the new name.
    d.replaceSql(QStringLiteral("SELECT * FROM PROGRAMS,routeroplink WHERE programs.P_ID=RouterOpLink.P_ID and "
                                "RouterOpLink.Router_ID=2"));
    QVERIFY(d.fieldNames().contains(QStringLiteral("PROGRAMS.P_ID")));
    QVERIFY(d.fieldNames().contains(QStringLiteral("routeroplink.P_ID")));
    QCOMPARE(d.asInteger(QStringLiteral("PROGRAMS.P_ID")), 3);

    // Column types are taken again for each statement. An integer product is Integer, a product
    // with 2.5 is Float, and with no rows at all the test expects Text. An alias keeps the base
    // column it comes from.
    d.replaceSql(QStringLiteral("select P_ID * 2 as v from programs where P_ID=2"));
    QCOMPARE(d.field(QStringLiteral("v")).type, FieldType::Integer);
    d.replaceSql(QStringLiteral("select P_ID * 2.5 as v from programs where P_ID=2"));
    QCOMPARE(d.field(QStringLiteral("v")).type, FieldType::Float);
    d.replaceSql(QStringLiteral("select P_ID * 2 as v from programs where P_ID=0"));
    QCOMPARE(d.field(QStringLiteral("v")).type, FieldType::Text);
    d.replaceSql(QStringLiteral("select P_PART_NUMBER as v from programs where P_ID=2"));
    QCOMPARE(d.field(QStringLiteral("v")).baseColumn, QStringLiteral("P_PART_NUMBER"));
}

QTEST_GUILESS_MAIN(DataTest)
#include "tst_data.moc"
