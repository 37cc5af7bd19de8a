/*
 * Checks DatasetModel and DBGrid, which show a Dataset over an SQLite plan file as a Qt table, and
 * Dataset::readTexts, which turns a statement's result into texts without a dataset. init makes a
 * fresh plan file, a connection and an unopened dataset for each test; makeTools fills the Tools
 * table and opens that dataset. Each test then binds a model or grid to it and checks rows, texts
 * and the current row through the model, a view or QAbstractItemModelTester. The scripted prompter
 * stays installed during each test so it can assert nothing was asked of the user, and cleanup
 * destroys the dataset before its connection.
 */
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/dataset.h"
#include "grid/datasetmodel.h"
#include "grid/dbgrid.h"
#include "shell/prompter.h"

#include "tests/testworkspace.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Notes which rows a view asks for.
class RowSpy : public QIdentityProxyModel {
public:
    // Rows asked for their display text; mutable because data() is const, filled by every
    // DisplayRole request and cleared by the test.
    mutable QSet<int> rows;
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole)
            rows.insert(index.row());
        // Every request passes on unchanged, so the view shows exactly what the grid's model
        // holds.
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

class DatasetModelTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsEveryFieldAndRow();
    void followsDatasetChanges();
    void currentRowFollowsBothWays();
    void longListReadsOnlyVisibleRows();
    void gridLetsGoOfDestroyedDataset();
    void readTextsAsDatasetShowsThem();
    void numbersShownToTheirPrecision_data();
    void numbersShownToTheirPrecision();

private:
    void makeTools(int count);

    std::unique_ptr<QTemporaryDir> dir_;
    QString file_;
    std::unique_ptr<SqlConnection> conn_;
    std::unique_ptr<Dataset> tools_;
    ScriptedPrompter prompts_;
};

void DatasetModelTest::init()
{
    // clear drops prompts kept from the previous test, since prompts_ is a member that outlives
    // each test.
    setPrompter(&prompts_);
    prompts_.clear();
    dir_ = std::make_unique<QTemporaryDir>();
    file_ = dir_->filePath(QStringLiteral("Verodan.mdb"));
    // The plan file is written before the connection exists; the connection is opened only later,
    // by makeTools or by the test itself.
    TestWorkspace::createPlan(file_);
    conn_ = std::make_unique<SqlConnection>(QStringLiteral("plan"));
    tools_ = std::make_unique<Dataset>(QStringLiteral("ToolTable"), conn_.get());
}

void DatasetModelTest::cleanup()
{
    // tools_ was given a raw pointer to conn_, so it goes first; resetting an already empty
    // pointer, as after gridLetsGoOfDestroyedDataset, does nothing.
    tools_.reset();
    conn_.reset();
    setPrompter(nullptr);
}

void DatasetModelTest::makeTools(int count)
{
    // One transaction around all inserts, so even 100000 rows cost one commit. Row i gets S_NUMBER
    // i, T_NUMBER Ti and T_DESCRIPTION Drill i under S_ID 1; for i = 3 that is 3, T3, Drill 3.
    QString sql = QStringLiteral("BEGIN;");
    for (int i = 1; i <= count; ++i)
        sql += QStringLiteral(
                   "INSERT INTO Tools(S_ID, S_NUMBER, T_NUMBER, T_DESCRIPTION) VALUES(1, %1, 'T%1', 'Drill %1');")
                   .arg(i);
    sql += QStringLiteral("COMMIT;");
    TestWorkspace::exec(file_, sql);
    conn_->open(file_);
    tools_->setTableName(QStringLiteral("Tools"));
    // Ordering by S_NUMBER puts tool i at row i - 1, which the tests rely on: row 2 shows T3,
    // position 5 shows T6.
    tools_->setIndexFieldNames(QStringLiteral("S_NUMBER"));
    tools_->open();
}

void DatasetModelTest::showsEveryFieldAndRow()
{
    makeTools(3);
    DatasetModel model;
    // The tester watches the model from before the dataset is set, so the reset on binding is
    // checked too.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDataset(tools_.get());

    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), tools_->fieldCount());
    QStringList titles;
    for (int c = 0; c < model.columnCount(); ++c)
        titles << model.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, tools_->fieldNames());
    const int number = tools_->fieldIndex(QStringLiteral("T_NUMBER"));
    const int description = tools_->fieldIndex(QStringLiteral("T_DESCRIPTION"));
    QCOMPARE(model.index(2, number).data().toString(), QStringLiteral("T3"));
    QCOMPARE(model.index(0, description).data().toString(), QStringLiteral("Drill 1"));

    // Closing the dataset must empty the model of columns as well as rows.
    tools_->close();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
}

void DatasetModelTest::followsDatasetChanges()
{
    makeTools(3);
    DatasetModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDataset(tools_.get());
    const int description = tools_->fieldIndex(QStringLiteral("T_DESCRIPTION"));

    // An insert shows a row at once; cancelling takes it away again.
    tools_->moveTo(1);
    tools_->insert();
    QCOMPARE(model.rowCount(), 4);
    tools_->cancel();
    QCOMPARE(model.rowCount(), 3);

    // Editing shows the edit buffer in the current row, posting keeps it.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Row 2 is tool 3; the spy shows the model signals the change while it is still only in the
    // edit buffer, before post.
    tools_->moveTo(2);
    tools_->setValue(QStringLiteral("T_DESCRIPTION"), QStringLiteral("Reamer"));
    QCOMPARE(model.index(2, description).data().toString(), QStringLiteral("Reamer"));
    QVERIFY(!changed.isEmpty());
    tools_->post();
    QCOMPARE(model.index(2, description).data().toString(), QStringLiteral("Reamer"));

    // The appended tool with S_NUMBER 9 joins 1, 2 and 3, giving four rows.
    tools_->append();
    tools_->setValue(QStringLiteral("S_NUMBER"), 9);
    tools_->setValue(QStringLiteral("T_DESCRIPTION"), QStringLiteral("Tap"));
    tools_->post();
    QCOMPARE(model.rowCount(), 4);

    tools_->moveTo(0);
    // Removing row 0 drops tool 1, leaving S_NUMBER 2, 3 and 9, with Drill 2 now first.
    tools_->remove();
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0, description).data().toString(), QStringLiteral("Drill 2"));

    // Rows written by another statement appear after a refresh.
    conn_->execute(QStringLiteral("INSERT INTO Tools(S_ID, S_NUMBER) VALUES(1, 20)"));
    // The outside insert of S_NUMBER 20 shows only once refresh rereads the table: 2, 3, 9, 20.
    tools_->refresh();
    QCOMPARE(model.rowCount(), 4);

    // The filter keeps 3, 9 and 20 and hides tool 2, Drill 2.
    tools_->setFilter(QStringLiteral("S_NUMBER > 2"));
    tools_->setFiltered(true);
    QCOMPARE(model.rowCount(), tools_->recordCount());

    // Every visible row deleted while the views are quiet: they hear of it once, at
    // the end; the row the filter hid stays.
    QCOMPARE(model.rowCount(), 3);
    {
        // While ControlsDisabled holds, the model keeps reporting three rows although removeAll
        // has run; the drop to zero reaches it when the scope ends.
        const ControlsDisabled quiet({tools_.get()});
        tools_->removeAll();
        QCOMPARE(model.rowCount(), 3);
    }
    QCOMPARE(model.rowCount(), 0);
    // Only the hidden tool 2 remains in the table, and it returns as the single row once the
    // filter is off.
    QCOMPARE(conn_->scalar(QStringLiteral("select count(*) from Tools")).toInt(), 1);
    tools_->setFiltered(false);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, description).data().toString(), QStringLiteral("Drill 2"));
}

void DatasetModelTest::currentRowFollowsBothWays()
{
    makeTools(8);
    // The grid binds to this named source, not to the dataset directly.
    DataSource source{QStringLiteral("ToolDataSource"), tools_.get()};
    DBGrid grid;
    grid.setDataSource(&source);
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    QCOMPARE(grid.currentIndex().row(), 0);
    // Moving the grid to row 5, column 1 moves the dataset to the sixth tool.
    grid.setCurrentIndex(grid.model()->index(5, 1));
    QCOMPARE(tools_->position(), 5);
    QCOMPARE(tools_->text(QStringLiteral("T_NUMBER")), QStringLiteral("T6"));

    tools_->moveTo(2);
    QCOMPARE(grid.currentIndex().row(), 2);
    QCOMPARE(grid.currentIndex().column(), 1); // the grid keeps its column
    // Eight tools, so the last is row 7.
    tools_->last();
    QCOMPARE(grid.currentIndex().row(), 7);

    // Clicking a row makes it current in the dataset.
    const QRect cell = grid.visualRect(grid.model()->index(3, 2));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(tools_->position(), 3);
    QVERIFY(prompts_.prompts().empty());
}

void DatasetModelTest::longListReadsOnlyVisibleRows()
{
    // 100000 tools, far more rows than a 400-pixel-high view can show at once.
    makeTools(100000);
    DataSource source{QStringLiteral("ToolDataSource"), tools_.get()};
    DBGrid grid;
    grid.setDataSource(&source);
    RowSpy spy;
    // The spy's source is the grid's own dataset model, so the grid stays bound while the spy sees
    // every read the view makes.
    spy.setSourceModel(grid.datasetModel());
    // Views are put on the spy, the grid's own model stays what it binds to.
    QTableView view;
    view.setModel(&spy);
    // Fixed section sizes let the view lay out rows without asking each one for its size.
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.resize(500, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(spy.rowCount(), 100000);
    // Fewer than 100 of the 100000 rows may be read; the count is printed on failure.
    QVERIFY2(spy.rows.size() < 100, qPrintable(QString::number(spy.rows.size())));

    // Cleared first, so only rows read after the jump are counted, and the last row, 99999, must
    // be among them.
    spy.rows.clear();
    view.scrollToBottom();
    // Lets the view repaint at its new position before the rows are checked.
    QCoreApplication::processEvents();
    QVERIFY(spy.rows.contains(99999));
    QVERIFY2(spy.rows.size() < 100, qPrintable(QString::number(spy.rows.size())));

    // The grid itself follows a jump to the end of the dataset without reading the
    // rows in between.
    grid.resize(500, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // The jump to the last row must reach the grid's current index within 2000 milliseconds.
    QElapsedTimer timer;
    timer.start();
    tools_->last();
    QCoreApplication::processEvents();
    QCOMPARE(grid.currentIndex().row(), 99999);
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
}

void DatasetModelTest::gridLetsGoOfDestroyedDataset()
{
    makeTools(3);
    DataSource source{QStringLiteral("ToolDataSource"), tools_.get()};
    DBGrid grid;
    // Attached before binding, so the tester also checks the model's signals on binding and on
    // losing the dataset.
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.setDataSource(&source);
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.model()->rowCount(), 3);

    // The dataset goes first (a window's own dataset, or the data module before the
    // windows): the grid shows nothing and keeps no pointer to it or to its source.
    tools_.reset();
    // The source object still exists here, yet the grid must drop it as well as the dataset.
    QCOMPARE(grid.dataset(), nullptr);
    QCOMPARE(grid.dataSource(), nullptr);
    QCOMPARE(grid.model()->rowCount(), 0);
    QCOMPARE(grid.model()->columnCount(), 0);
    // rebind and repaint after the loss must leave the grid without a dataset and raise no prompt.
    grid.rebind();
    grid.repaint();
    QCOMPARE(grid.dataset(), nullptr);
    QVERIFY(prompts_.prompts().empty());
}

// The library rows behind the divergence marks are read without a dataset; their
// texts must be the ones a dataset shows, or rows would be marked wrongly.
void DatasetModelTest::readTextsAsDatasetShowsThem()
{
    conn_->open(file_);
    // Columns r, b, d and t have declared types, u and v none; the rows mix storage classes on
    // purpose: whole numbers in REAL, text in BOOLEAN, numbers in TEXT, a blob, an empty string
    // and NULLs.
    conn_->executeNative(
        QStringLiteral("CREATE TABLE mixed(k INTEGER PRIMARY KEY, r REAL, b BOOLEAN, d DATETIME, t TEXT, u, v);"
                       "INSERT INTO mixed VALUES(1, 6, 1, '2026-01-02 03:04:05', 'Drill', NULL, 'x'),"
                       "(2, 6.35, 0, '2026-01-02', 7.5, 2.0, 3),(3, 1e21, 'yes', NULL, '', 5, NULL),"
                       "(4, NULL, 'maybe', 45000.5, X'01', 'text', 0.1)"));
    const QString sql = QStringLiteral("SELECT * FROM mixed ORDER BY k");
    Statement read = conn_->prepareFresh(sql);
    // Each fresh statement is read once; its texts must match the dataset's cell for cell.
    const ResultTexts texts = Dataset::readTexts(read);
    Dataset shown(QStringLiteral("Mixed"), conn_.get());
    shown.setSql(sql);
    shown.open();
    QCOMPARE(texts.columns.size(), shown.fieldCount());
    QCOMPARE(texts.rowCount(), shown.recordCount());
    for (int r = 0; r < shown.recordCount(); ++r)
        for (int c = 0; c < shown.fieldCount(); ++c)
            QCOMPARE(texts.text(r, c), shown.textAt(r, c));
    // Only the wanted columns are made texts.
    Statement again = conn_->prepareFresh(sql);
    // With the mask {false, true} only column 1 is made text: column 0 is marked unwanted, and
    // column 4, past the end of the mask, comes back empty too. textOf still gives the shown text
    // for every cell, wanted or not.
    const ResultTexts some = Dataset::readTexts(again, {false, true});
    QCOMPARE(some.text(1, 1), shown.textAt(1, 1));
    QCOMPARE(some.text(1, 0), QString());
    QCOMPARE(some.text(1, 4), QString());
    for (int r = 0; r < shown.recordCount(); ++r)
        for (int c = 0; c < shown.fieldCount(); ++c)
            QCOMPARE(some.textOf(r, c), shown.textAt(r, c));

    // Values compared as stored must agree with their texts: every row against every
    // row, each field against each column of the same statement and of one whose
    // columns have no declared types (other stored forms of the same values), and a
    // row being edited against what its editor holds.
    Statement plain = conn_->prepareFresh(
        QStringLiteral("SELECT k, r || '' AS r, b + 0 AS b, d, t || '' AS t, u, v || '' AS v FROM mixed ORDER BY k"));
    // As column 4 above showed, columns past the mask are not made texts, so here every text comes
    // through textOf; the concatenations and + 0 hand the same values over with other stored
    // types.
    const ResultTexts undeclared = Dataset::readTexts(plain, {false});
    QVector<std::pair<int, int>> pairs;
    // Every field against every column: 7 × 7 = 49 pairs.
    for (int f = 0; f < shown.fieldCount(); ++f)
        for (int c = 0; c < texts.columns.size(); ++c)
            pairs.push_back({f, c});
    const auto check = [&](const ResultTexts &other, const char *what) {
        for (int r = 0; r < shown.recordCount(); ++r)
            for (int o = 0; o < other.rowCount(); ++o) {
                // For each pair, sameTextsAt says whether field f of row r and column c of row o
                // show the same text; it must agree with a plain comparison of those texts for all
                // 4 × 4 row pairs.
                const QVector<bool> same = shown.sameTextsAt(r, other, o, pairs);
                for (int k = 0; k < pairs.size(); ++k) {
                    const auto [f, c] = pairs[k];
                    if (same[k] != (shown.textAt(r, f) == other.textOf(o, c)))
                        QFAIL(qPrintable(QStringLiteral("%1: row %2 field %3 against row %4 column %5")
                                             .arg(QLatin1String(what))
                                             .arg(r)
                                             .arg(f)
                                             .arg(o)
                                             .arg(c)));
                }
            }
    };
    check(texts, "declared");
    check(undeclared, "undeclared");
    shown.first();
    // Field t, index 4, of row 0 now holds Ream in the edit buffer, so it no longer matches the
    // stored Drill in column 4 of row 0; cancel restores the match.
    shown.setValue(QStringLiteral("t"), QStringLiteral("Ream"));
    check(texts, "editing");
    QVERIFY(!shown.sameTextsAt(0, texts, 0, {{4, 4}}).front());
    shown.cancel();
    QVERIFY(shown.sameTextsAt(0, texts, 0, {{4, 4}}).front());
}

void DatasetModelTest::numbersShownToTheirPrecision_data()
{
    QTest::addColumn<QString>("declared"); // the column's declared type
    QTest::addColumn<QString>("stored");   // an SQL expression for the value
    QTest::addColumn<QString>("shown");
    // A router position reckoned in single precision (0.1f + 0.1) and stored as a double.
    const QString singleSum = QStringLiteral("0.10000000149011612 + 0.1");
    // Columns declared FLOAT4 or SINGLE show single precision, so the sum rounds to 0.2; under
    // REAL the same value shows 15 significant digits, 0.200000001490116.
    QTest::newRow("single sum in a single column") << "FLOAT4" << singleSum << "0.2";
    QTest::newRow("single sum, SINGLE spelled") << "SINGLE" << singleSum << "0.2";
    QTest::newRow("single sum in a double column") << "REAL" << singleSum << "0.200000001490116";
    QTest::newRow("double noise") << "REAL"
                                  << "1 + 0.003"
                                  << "1.003";
    // 0.1 + 0.2 is not exactly 0.3 as a double, but rounds to it at 15 significant digits.
    QTest::newRow("double sum") << "REAL"
                                << "0.1 + 0.2"
                                << "0.3";
    QTest::newRow("whole") << "REAL"
                           << "5.0"
                           << "5";
    QTest::newRow("full double kept") << "REAL"
                                      << "0.123456789012345"
                                      << "0.123456789012345";
    // At single precision 12345678 keeps seven significant digits and shows as 12345680.
    QTest::newRow("large single") << "FLOAT4"
                                  << "12345678.0"
                                  << "12345680";
    QTest::newRow("negative") << "REAL"
                              << "-2.5 - 0.1"
                              << "-2.6";
    // A NULL shows as an empty text.
    QTest::newRow("empty") << "REAL"
                           << "NULL"
                           << "";
}

void DatasetModelTest::numbersShownToTheirPrecision()
{
    QFETCH(QString, declared);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    conn_->open(file_);
    conn_->executeNative(QStringLiteral("CREATE TABLE n(k INTEGER PRIMARY KEY, x %1); INSERT INTO n VALUES(1, %2);")
                             .arg(declared, stored));
    // quote(x) gives the stored value as an exact SQL literal, taken before the dataset opens so
    // it can be compared after setData.
    const QString exact = conn_->scalar(QStringLiteral("SELECT quote(x) FROM n")).toString();
    Dataset numbers(QStringLiteral("Numbers"), conn_.get());
    numbers.setTableName(QStringLiteral("n"));
    numbers.open();
    DatasetModel model;
    QAbstractItemModelTester tester(&model);
    model.setDataset(&numbers);
    const QModelIndex cell = model.index(0, 1);
    QCOMPARE(cell.data(Qt::DisplayRole).toString(), shown);
    // An editor starts from the same text the cell displays.
    QCOMPARE(cell.data(Qt::EditRole).toString(), shown);
    // The editor closed on the text shown stores nothing: the value stays exact.
    QVERIFY(model.setData(cell, shown, Qt::EditRole));
    QCOMPARE(numbers.state(), DatasetState::Browse);
    QCOMPARE(conn_->scalar(QStringLiteral("SELECT quote(x) FROM n")).toString(), exact);
}

// QTEST_MAIN creates a full application, which the grid and table views need.
QTEST_MAIN(DatasetModelTest)
#include "tst_datasetmodel.moc"
