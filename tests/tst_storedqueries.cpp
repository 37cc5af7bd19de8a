/*
 * Checks the stored-query helpers without the program's windows. It covers placeholder
 * substitution and its unfilled-placeholder check for each window, building each window's entry
 * list from an SQLTable, looking up an entry's statement by its id, and reading that id back from
 * an entry text. substitution and entryIds are data-driven through their _data rows.
 * listsAndLookup builds a throwaway settings database in a temporary directory, so it needs
 * nothing from a started program.
 */
#include "data/connection.h"
#include "data/dataset.h"
#include "data/storedqueries.h"
#include "tools/schema.h"
#include <QTemporaryDir>
#include <QtTest>

using namespace StoredQueries;
// QFETCH reads Window values out of the data table, which needs the type registered as a metatype.
Q_DECLARE_METATYPE(StoredQueries::Window)

class StoredQueriesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void substitution_data();
    void substitution();
    void listsAndLookup();
    void entryIds_data();
    void entryIds();
};

void StoredQueriesTest::substitution_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("result");
    // bad is the expected hasUnfilledPlaceholder result for the output, that is, whether some [*n]
    // survives substitution.
    QTest::addColumn<bool>("bad");
    const Window M = Window::Main, R = Window::Router, L = Window::ProcessLibrary;
    QTest::newRow("main filled") << M << "where a='[*1]' and b like '[*2]%' and [*3] and [*4]"
                                 << QStringList{"abc", "x", "F", "G"} << "where a='abc' and b like 'x%' and F and G"
                                 << false;
    // In the main window an empty parameter leaves its placeholder in place, so the output counts
    // as unfilled.
    QTest::newRow("main empty stays") << M << "where a='[*1]'" << QStringList{"", "", "", ""} << "where a='[*1]'"
                                      << true;
    QTest::newRow("main keeps case") << M << "[*1]" << QStringList{"abc"} << "abc" << false;
    // The main window fills only [*1] to [*4], so a fifth parameter is ignored and [*5] stays.
    QTest::newRow("main has no [*5]") << M << "[*5]" << QStringList{"a", "b", "c", "d", "e"} << "[*5]" << true;
    QTest::newRow("every occurrence") << M << "[*1] or [*1]" << QStringList{"a"} << "a or a" << false;
    QTest::newRow("case-sensitive placeholder") << M << "[*1]" << QStringList{"a"} << "a" << false;
    // The router fills only [*1] to [*3], so [*4] survives even though four parameters are given.
    QTest::newRow("router three") << R << "[*1],[*2],[*3],[*4]" << QStringList{"a", "b", "c", "d"} << "a,b,c,[*4]"
                                  << true;
    QTest::newRow("router empty") << R << "[*2]" << QStringList{"a", ""} << "[*2]" << true;
    // The library window upper-cases each parameter it fills, and an empty [*1] is replaced with
    // nothing: x[*1]y gives xy.
    QTest::newRow("library upper-cases") << L << "'[*1]' '[*2]'" << QStringList{"abc", "d"} << "'ABC' 'D'" << false;
    QTest::newRow("library empty param replaced") << L << "x[*1]y" << QStringList{"", ""} << "xy" << false;
    // A machine of ALL, in any letter case, leaves [*3] in place rather than being substituted.
    QTest::newRow("library machine ALL skipped") << L << "[*3]" << QStringList{"", "", "ALL"} << "[*3]" << true;
    QTest::newRow("library machine all any case") << L << "[*3]" << QStringList{"", "", "All"} << "[*3]" << true;
    QTest::newRow("library machine") << L << "[*3]" << QStringList{"", "", "mill"} << "MILL" << false;
    // A fourth parameter of none leaves [*4], and the empty fifth parameter leaves [*5].
    QTest::newRow("library sorts NONE skipped")
        << L << "[*4][*5]" << QStringList{"", "", "", "none", ""} << "[*4][*5]" << true;
    QTest::newRow("library sorts") << L << "[*4],[*5]" << QStringList{"", "", "", "t_a", "t_b"} << "T_A,T_B" << false;
}

void StoredQueriesTest::substitution()
{
    QFETCH(Window, window);
    QFETCH(QString, statement);
    QFETCH(QStringList, params);
    QFETCH(QString, result);
    QFETCH(bool, bad);
    const QString out = substitute(statement, window, params);
    QCOMPARE(out, result);
    QCOMPARE(hasUnfilledPlaceholder(out), bad);
    // The message embeds the substituted text whether or not a placeholder is left.
    QCOMPARE(badParameterMessage(out), QStringLiteral("Bad Parameter in ") + out);
}

void StoredQueriesTest::listsAndLookup()
{
    // The database file lives in this directory and goes away with it at the end of the test.
    QTemporaryDir dir;
    SqlConnection c;
    c.open(dir.filePath(QStringLiteral("settings.mdb")), true);
    // Creates SQLTable from the schema tool's definition rather than from a hand-written
    // statement.
    c.executeNative(verodan::schema::createTableSql(*verodan::schema::findTable(QStringLiteral("SQLTable"))));
    // SQL_ID is not inserted, so the rows get ids 1 to 7 in this order. Group 97 is the router, 99
    // is both main and library, and group 3 belongs to no window. The untitled row and the row
    // with a null group appear in no list.
    const QVariantList rows[] = {{1, "Main", "select 1"},      {2, "Lib", "select 2"}, {97, "Router", "select 97"},
                                 {99, "Both", "select 99"},    {3, "Nowhere", "x"},    {1, "", "untitled"},
                                 {QVariant(), "No group", "y"}};
    for (const QVariantList &r : rows)
        c.execute(QStringLiteral("insert into SQLTable (\"Group\", Title, SQLStatement) values (?,?,?)"), r);
    Dataset table(QStringLiteral("SettingsSQLTable"), &c);
    table.setTableName(QStringLiteral("SQLTable"));
    table.setIndexFieldNames(QStringLiteral("SQL_ID"));
    table.open();
    const Lists lists = buildLists(table);
    // Each list opens with an empty entry, followed by "Title {SQL_ID}" for its groups in id
    // order.
    QCOMPARE(lists.main, (QStringList{"", "Main {1}", "Both {4}"}));
    QCOMPARE(lists.processLibrary, (QStringList{"", "Lib {2}", "Both {4}"}));
    QCOMPARE(lists.router, (QStringList{"", "Router {3}"}));

    Dataset dropdown(QStringLiteral("DropdownSQLTable"), &c);
    dropdown.setTableName(QStringLiteral("SQLTable"));
    dropdown.open();
    // lookup filters the dataset to the entry's id and returns that row's statement, and the
    // filter stays set afterwards.
    QCOMPARE(lookup(dropdown, QStringLiteral("Both {4}")), QStringLiteral("select 99"));
    QCOMPARE(dropdown.filter(), QStringLiteral("sql_id=4"));
    // An id with no row yields a null string rather than an error.
    QCOMPARE(lookup(dropdown, QStringLiteral("Gone {42}")), QString());
}

void StoredQueriesTest::entryIds_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<qint64>("id"); // -1: conversion error
    QTest::newRow("plain") << "Worn tools {12}" << qint64(12);
    // A title with braces of its own makes entryId throw instead of returning 3.
    QTest::newRow("braces in title shift the id") << "A {b} {3}" << qint64(-1);
    // Empty braces hold no number, so the conversion fails.
    QTest::newRow("no id") << "Title {}" << qint64(-1);
}

void StoredQueriesTest::entryIds()
{
    QFETCH(QString, entry);
    QFETCH(qint64, id);
    // A negative id in the table marks a row where entryId must throw ConversionError.
    if (id < 0)
        QVERIFY_THROWS_EXCEPTION(ConversionError, entryId(entry));
    else
        QCOMPARE(entryId(entry), id);
}

QTEST_GUILESS_MAIN(StoredQueriesTest)
#include "tst_storedqueries.moc"
