/*
 * Tests a DBGrid bound through a DataSource to a Dataset over the Tools table of a fresh plan file
 * in a temporary folder. init fills the table with five tools and opens two connections: one for
 * the dataset, and a separate reader that shows only what has actually been written. It also
 * builds a host window holding the grid and a line edit that can take the focus away. Each test
 * drives the grid with keys, mouse clicks or dataset calls. It then checks the dataset state, the
 * model's rows, the stored rows and the prompts logged by the scripted prompter. cleanup destroys
 * the window before the dataset, and the dataset before its connections.
 */
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/dataset.h"
#include "grid/datasetmodel.h"
#include "grid/dbgrid.h"
#include "shell/prompter.h"

#include "tests/testworkspace.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Sets only the field and the title; width, readOnly and pickList keep their defaults until a
// caller changes them.
GridColumn gridColumn(const QString &field, const QString &title)
{
    GridColumn c;
    c.fieldName = field;
    c.title = title;
    return c;
}

// Answers like the scripted prompter, and takes the keyboard focus as a message box does.
class FocusTakingPrompter : public ScriptedPrompter {
public:
    // The widget that gets the focus each time a prompt is answered; while it is null, the focus
    // stays where it is.
    QWidget *takesFocus = nullptr;

protected:
    // Moves the focus and runs the pending events before answering, so the grid editor's focus-out
    // handling happens while the prompt is still open, as it would under a modal box.
    Reply answer(const Prompt &prompt) override
    {
        if (takesFocus) {
            takesFocus->setFocus();
            QCoreApplication::processEvents();
        }
        return ScriptedPrompter::answer(prompt);
    }
};

} // namespace

// The data grid on a real Tools table: columns, the current row, editing and posting,
// the row keys, selection and the untouched new row.
class GridTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void modelAndCurrentRowFollowEachOther();
    void builtColumns();
    void everyFieldWithoutBuiltColumns();
    void leavingTheRowPosts();
    void postFindsTextInOpenEditor();
    void insertKeyInsertsAtCurrentRow();
    void ctrlDeleteAsks_data();
    void ctrlDeleteAsks();
    void untouchedInsertDroppedOnExit_data();
    void untouchedInsertDroppedOnExit();
    void booleanColumn_data();
    void booleanColumn();
    void badValueReportedOnce();
    void refusedTextStaysInItsCell_data();
    void refusedTextStaysInItsCell();
    void multiSelect();
    void insertCancelDrop_data();
    void insertCancelDrop();
    void postedRowTakesItsPlace_data();
    void postedRowTakesItsPlace();
    void destroyedGridLeavesItsRow_data();
    void destroyedGridLeavesItsRow();

private:
    void showHost();
    int column(const QString &field) const;
    QModelIndex cell(int row, const QString &field) const;
    QVariant stored(const QString &sql);
    QString description(int sNumber);

    // dir_ removes the plan file when it is reset by the next init or at exit; file_ is that
    // file's path.
    std::unique_ptr<QTemporaryDir> dir_;
    QString file_;
    std::unique_ptr<SqlConnection> conn_;
    // A second connection to the same file, so checks see only committed rows and never the
    // dataset's buffer.
    std::unique_ptr<SqlConnection> reader_;
    std::unique_ptr<Dataset> tools_;
    DataSource source_;
    std::unique_ptr<QWidget> host_;
    // Owned by host_ through its parent, not by the test; it is set to null once the grid is
    // destroyed.
    DBGrid *grid_ = nullptr;
    // A second focusable control, used to take the keyboard focus away from the grid.
    QLineEdit *other_ = nullptr;
    // Logs every prompt; tests that expect none check that the log is empty.
    ScriptedPrompter prompts_;
};

// Runs before each test (and each data row), so every test starts from the same five rows and an
// empty prompt log.
void GridTest::init()
{
    prompts_.clear();
    setPrompter(&prompts_);
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    file_ = dir_->filePath(QStringLiteral("Verodan.mdb"));
    TestWorkspace::createPlan(file_);
    QString sql = QStringLiteral("BEGIN;");
    // Row i gets S_NUMBER i, T_USE_LINK i % 2, T_NUMBER 'Ti' and description 'Drill i'; for
    // example i=2 gives 2, 0, 'T2', 'Drill 2'. So tools 1, 3 and 5 are linked.
    for (int i = 1; i <= 5; ++i)
        sql += QStringLiteral("INSERT INTO Tools(S_ID, S_NUMBER, T_USE_LINK, T_NUMBER, T_DESCRIPTION) "
                              "VALUES(1, %1, %2, 'T%1', 'Drill %1');")
                   .arg(i)
                   .arg(i % 2);
    TestWorkspace::exec(file_, sql + QStringLiteral("COMMIT;"));

    conn_ = std::make_unique<SqlConnection>(QStringLiteral("plan"));
    conn_->open(file_);
    reader_ = std::make_unique<SqlConnection>(QStringLiteral("reader"));
    reader_->open(file_);
    tools_ = std::make_unique<Dataset>(QStringLiteral("ToolTable"), conn_.get());
    tools_->setTableName(QStringLiteral("Tools"));
    // Ordered by S_NUMBER, so grid row r holds tool r+1; row 3 is T4.
    tools_->setIndexFieldNames(QStringLiteral("S_NUMBER"));
    tools_->open();
    source_ = {QStringLiteral("ToolDataSource"), tools_.get()};

    host_ = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(host_.get());
    grid_ = new DBGrid(host_.get());
    grid_->setObjectName(QStringLiteral("TabGrid5"));
    other_ = new QLineEdit(host_.get());
    other_->setObjectName(QStringLiteral("Other"));
    layout->addWidget(grid_);
    layout->addWidget(other_);
    grid_->setDataSource(&source_);
    // The window is not shown here; tests that need the focus call showHost.
    host_->resize(600, 400);
}

// The window goes first, so the grid dies while its dataset still exists, and the dataset goes
// before the connection it reads through.
void GridTest::cleanup()
{
    host_.reset();
    tools_.reset();
    reader_.reset();
    conn_.reset();
    setPrompter(nullptr);
}

// Key clicks go to the focused widget, so this waits (up to 60 s) for an active window and for the
// focus to be in the grid; hasFocusWithin also accepts an open cell editor.
void GridTest::showHost()
{
    host_->show();
    host_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host_.get(), 60000));
    grid_->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(grid_->hasFocusWithin(), 60000);
}

// Looks up the field name case-insensitively and returns -1 if no column shows it, which makes
// cell() return an invalid index.
int GridTest::column(const QString &field) const
{
    for (int c = 0; c < grid_->model()->columnCount(); ++c)
        if (grid_->datasetModel()->fieldName(c).compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QModelIndex GridTest::cell(int row, const QString &field) const
{
    return grid_->model()->index(row, column(field));
}

// Reads through reader_, never through the dataset, so what it returns is what was stored.
QVariant GridTest::stored(const QString &sql)
{
    return reader_->scalar(sql);
}

QString GridTest::description(int sNumber)
{
    return stored(QStringLiteral("SELECT T_DESCRIPTION FROM Tools WHERE S_NUMBER=%1").arg(sNumber)).toString();
}

void GridTest::modelAndCurrentRowFollowEachOther()
{
    // The tester watches every model signal for the rest of the test and fails it on an
    // inconsistent notification.
    QAbstractItemModelTester tester(grid_->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    showHost();

    grid_->setCurrentIndex(cell(3, QStringLiteral("T_NUMBER")));
    QCOMPARE(tools_->position(), 3);
    QCOMPARE(tools_->text(QStringLiteral("T_NUMBER")), QStringLiteral("T4"));
    tools_->moveTo(1);
    QCOMPARE(grid_->currentIndex().row(), 1);
    QCOMPARE(grid_->currentIndex().column(), column(QStringLiteral("T_NUMBER")));

    // Rows come and go through the grid's keys and the dataset alike; the tester
    // checks every notification on the way.
    QTest::keyClick(grid_, Qt::Key_Insert);
    QCOMPARE(grid_->model()->rowCount(), 6);
    // Cancelling removes the inserted row again, and the grid goes back to row 1, where the cursor
    // was.
    tools_->cancel();
    QCOMPARE(grid_->model()->rowCount(), 5);
    QCOMPARE(grid_->currentIndex().row(), 1);
    tools_->last();
    QTest::keyClick(grid_, Qt::Key_Down); // Down on the last row appends one
    QCOMPARE(tools_->state(), DatasetState::Insert);
    QCOMPARE(grid_->currentIndex().row(), 5);
    // The appended row is given S_NUMBER 6 so that it sorts last; posting it makes 6 stored rows.
    tools_->setValue(QStringLiteral("S_NUMBER"), 6);
    tools_->post();
    QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM Tools")).toInt(), 6);
    // Replacing the columns while rows are present must still leave the model consistent for the
    // row removal that follows: 6 - 1 leaves 5 rows, and the cursor is on row 0.
    grid_->setColumns({gridColumn(QStringLiteral("T_NUMBER"), QStringLiteral("Tool"))});
    tools_->first();
    tools_->remove();
    QCOMPARE(grid_->model()->rowCount(), 5);
    QCOMPARE(grid_->currentIndex().row(), 0);
    // A closed dataset shows no rows at all.
    tools_->close();
    QCOMPARE(grid_->model()->rowCount(), 0);
    QVERIFY(prompts_.prompts().empty());
}

void GridTest::builtColumns()
{
    // The lower-case field name still binds to T_NUMBER, as the value read at row 1 shows.
    GridColumn number = gridColumn(QStringLiteral("t_number"), QStringLiteral("Tool No"));
    number.width = 90;
    number.readOnly = true;
    GridColumn link = gridColumn(QStringLiteral("T_USE_LINK"), QStringLiteral("Linked"));
    link.pickList = QStringList{QStringLiteral("True"), QStringLiteral("False")};
    GridColumn text = gridColumn(QStringLiteral("T_DESCRIPTION"), QStringLiteral("Description"));
    text.width = 150;
    grid_->setColumns({number, link, text});
    showHost();

    QAbstractItemModel *m = grid_->model();
    QCOMPARE(m->columnCount(), 3);
    QStringList titles;
    for (int c = 0; c < 3; ++c)
        titles << m->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"Tool No", "Linked", "Description"}));
    QCOMPARE(grid_->columnWidth(0), 90);
    QCOMPARE(grid_->columnWidth(2), 150);
    QCOMPARE(m->index(1, 0).data().toString(), QStringLiteral("T2"));
    // Row 0 is tool 1, stored 1 and shown True; row 1 is tool 2, stored 0 and shown False.
    QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("True"));
    QCOMPARE(m->index(1, 1).data().toString(), QStringLiteral("False"));
    // Only the read-only column refuses edits.
    QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);

    // A value list makes the editor a drop-down of its values; otherwise a line edit.
    grid_->setCurrentIndex(m->index(0, 1));
    grid_->edit(m->index(0, 1));
    auto *combo = qobject_cast<QComboBox *>(grid_->cellEditor());
    QVERIFY(combo);
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("True"));
    QCOMPARE(combo->currentText(), QStringLiteral("True"));
    grid_->setCurrentIndex(m->index(0, 2));
    grid_->edit(m->index(0, 2));
    QVERIFY(qobject_cast<QLineEdit *>(grid_->cellEditor()));
}

void GridTest::everyFieldWithoutBuiltColumns()
{
    grid_->setColumns({gridColumn(QStringLiteral("T_NUMBER"), QStringLiteral("Tool"))});
    QCOMPARE(grid_->model()->columnCount(), 1);
    // Without built columns, the grid shows one column per dataset field, titled by field name, in
    // the dataset's order.
    grid_->clearColumns();
    QStringList titles;
    for (int c = 0; c < grid_->model()->columnCount(); ++c)
        titles << grid_->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, tools_->fieldNames());
    // Row 4 is tool 5.
    QCOMPARE(cell(4, QStringLiteral("T_DESCRIPTION")).data().toString(), QStringLiteral("Drill 5"));
}

void GridTest::leavingTheRowPosts()
{
    showHost();
    grid_->setCurrentIndex(cell(0, QStringLiteral("T_DESCRIPTION")));
    grid_->edit(grid_->currentIndex());
    auto *editor = qobject_cast<QLineEdit *>(grid_->cellEditor());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Reamer"));
    // Typing alone stores nothing: the reader still sees the old text.
    QCOMPARE(description(1), QStringLiteral("Drill 1"));

    // Leaving the row with Down posts it, and the dataset is back in Browse on row 1.
    QTest::keyClick(editor, Qt::Key_Down);
    QCOMPARE(tools_->position(), 1);
    QCOMPARE(tools_->state(), DatasetState::Browse);
    QCOMPARE(description(1), QStringLiteral("Reamer"));
    QCOMPARE(description(2), QStringLiteral("Drill 2"));
    QVERIFY(prompts_.prompts().empty());
}

void GridTest::postFindsTextInOpenEditor()
{
    showHost();
    grid_->setCurrentIndex(cell(2, QStringLiteral("T_DESCRIPTION")));
    grid_->edit(grid_->currentIndex());
    auto *editor = qobject_cast<QLineEdit *>(grid_->cellEditor());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Boring bar"));

    // A command stores the row while the user is still in the cell.
    tools_->post();
    QCOMPARE(description(3), QStringLiteral("Boring bar"));
    QCOMPARE(tools_->state(), DatasetState::Browse);
}

void GridTest::insertKeyInsertsAtCurrentRow()
{
    showHost();
    grid_->setCurrentIndex(cell(2, QStringLiteral("T_DESCRIPTION")));
    // The new row goes in before the current one, at its position, so the old row 2 moves down to
    // row 3.
    QTest::keyClick(grid_, Qt::Key_Insert);
    QCOMPARE(tools_->state(), DatasetState::Insert);
    QCOMPARE(tools_->position(), 2);
    QCOMPARE(grid_->currentIndex().row(), 2);
    QCOMPARE(grid_->model()->rowCount(), 6);
    QCOMPARE(cell(2, QStringLiteral("T_DESCRIPTION")).data().toString(), QString());
    QCOMPARE(cell(3, QStringLiteral("T_DESCRIPTION")).data().toString(), QStringLiteral("Drill 3"));
}

void GridTest::ctrlDeleteAsks_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("no: the row stays") << false;
    QTest::newRow("yes: the row goes") << true;
}

void GridTest::ctrlDeleteAsks()
{
    // ConfirmDelete is on by default, so Ctrl+Delete asks an Ok/Cancel question first; only Ok
    // deletes tool T2, leaving 4 rows instead of 5.
    QFETCH(bool, yes);
    showHost();
    QVERIFY(grid_->options() & GridOption::ConfirmDelete);
    grid_->setCurrentIndex(cell(1, QStringLiteral("T_NUMBER")));
    prompts_.push(yes ? Prompter::Button::Ok : Prompter::Button::Cancel);
    QTest::keyClick(grid_, Qt::Key_Delete, Qt::ControlModifier);

    QCOMPARE(prompts_.prompts().size(), size_t(1));
    QCOMPARE(prompts_.prompts()[0].kind, Prompter::Kind::OkCancel);
    QCOMPARE(prompts_.prompts()[0].text, QStringLiteral("Delete record?"));
    QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM Tools WHERE T_NUMBER='T2'")).toInt(), yes ? 0 : 1);
    QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM Tools")).toInt(), yes ? 4 : 5);
    QCOMPARE(grid_->model()->rowCount(), yes ? 4 : 5);
}

void GridTest::untouchedInsertDroppedOnExit_data()
{
    QTest::addColumn<bool>("cancelOnExit");
    QTest::addColumn<bool>("touched");
    QTest::newRow("untouched, dropped") << true << false;
    QTest::newRow("typed into, kept") << true << true;
    QTest::newRow("option off, kept") << false << false;
}

// An untouched new row is dropped when the focus leaves the grid, but only with CancelOnExit:
// touched/option gives kept = touched || !cancelOnExit, so only (untouched, on) returns to Browse
// with 5 rows. No case posts, so the table keeps 5 rows.
void GridTest::untouchedInsertDroppedOnExit()
{
    QFETCH(bool, cancelOnExit);
    QFETCH(bool, touched);
    GridOptions options = grid_->options();
    options.setFlag(GridOption::CancelOnExit, cancelOnExit);
    grid_->setOptions(options);
    showHost();
    grid_->setCurrentIndex(cell(4, QStringLiteral("T_DESCRIPTION")));
    QTest::keyClick(grid_, Qt::Key_Insert);
    QCOMPARE(tools_->state(), DatasetState::Insert);
    if (touched) {
        // Setting the S_NUMBER cell marks the new row as modified, which keeps it.
        QVERIFY(grid_->model()->setData(cell(4, QStringLiteral("S_NUMBER")), QStringLiteral("4.5")));
        QVERIFY(tools_->isModified());
    }

    other_->setFocus();
    QTRY_VERIFY(other_->hasFocus());
    const bool kept = touched || !cancelOnExit;
    QCOMPARE(tools_->state(), kept ? DatasetState::Insert : DatasetState::Browse);
    QCOMPARE(grid_->model()->rowCount(), kept ? 6 : 5);
    QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM Tools")).toInt(), 5);
}

void GridTest::booleanColumn_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("stored");
    QTest::newRow("True") << "True" << true << 1;
    QTest::newRow("False") << "False" << true << 0;
    QTest::newRow("bad text") << "maybe" << false << 0;
}

// The local stored hides the member function, hence the this->stored call below.
void GridTest::booleanColumn()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(int, stored);
    GridColumn link = gridColumn(QStringLiteral("T_USE_LINK"), QStringLiteral("Linked"));
    link.pickList = QStringList{QStringLiteral("True"), QStringLiteral("False")};
    grid_->setColumns({link});
    showHost();

    // Row 2 holds S_NUMBER 2, stored false.
    const QModelIndex index = grid_->model()->index(1, 0);
    QCOMPARE(index.data().toString(), QStringLiteral("False"));
    grid_->setCurrentIndex(index);
    grid_->edit(index);
    auto *combo = qobject_cast<QComboBox *>(grid_->cellEditor());
    QVERIFY(combo);
    // The text goes into the combo's edit field, not into its list, so any text can reach the
    // commit.
    combo->setEditText(typed);
    grid_->commitPendingEdit();

    if (accepted) {
        QVERIFY(prompts_.prompts().empty());
        tools_->post();
    } else {
        QCOMPARE(prompts_.texts(),
                 QStringList{
                     QStringLiteral("'maybe' is not a valid boolean value for field 'T_USE_LINK' (column 'Linked')")});
        QCOMPARE(tools_->state(), DatasetState::Browse);
        QCOMPARE(index.data().toString(), QStringLiteral("False"));
    }
    QCOMPARE(this->stored(QStringLiteral("SELECT T_USE_LINK FROM Tools WHERE S_NUMBER=2")).toInt(), stored);
    QCOMPARE(index.data().toString(), stored ? QStringLiteral("True") : QStringLiteral("False"));
}

// This prompter moves the focus to other_ while the error is being shown, so the editor's
// focus-out commits the same bad text a second time; only one message may come of it.
void GridTest::badValueReportedOnce()
{
    FocusTakingPrompter prompts;
    prompts.takesFocus = other_;
    // Overrides prompts_ for this test only, while scope lives.
    const PrompterScope scope(prompts);
    showHost();
    grid_->setCurrentIndex(cell(1, QStringLiteral("S_NUMBER")));
    grid_->edit(grid_->currentIndex());
    auto *editor = qobject_cast<QLineEdit *>(grid_->cellEditor());
    QVERIFY(editor);
    editor->setText(QStringLiteral("two"));
    // The error box takes the focus from the editor, which commits the same text again.
    QTest::keyClick(editor, Qt::Key_Down);
    QCOMPARE(prompts.texts(),
             QStringList{QStringLiteral("'two' is not a valid floating point value for field 'S_NUMBER'")});
    // The refused value keeps the cursor on row 1, and tool 2 is unchanged in the table.
    QCOMPARE(tools_->position(), 1);
    QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM Tools WHERE S_NUMBER=2")).toInt(), 1);
}

void GridTest::refusedTextStaysInItsCell_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Tab") << int(Qt::Key_Tab);
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab);
    QTest::newRow("Return") << int(Qt::Key_Return);
}

// A text the field refuses is reported naming the column by its title, and stays in
// the open editor of its cell for the user to correct; the corrected text is taken.
void GridTest::refusedTextStaysInItsCell()
{
    // The same check runs for Tab, Shift+Tab and Return, the keys that would leave the cell.
    QFETCH(int, key);
    grid_->setColumns({gridColumn(QStringLiteral("T_NUMBER"), QStringLiteral("Tool")),
                       gridColumn(QStringLiteral("S_NUMBER"), QStringLiteral("Number")),
                       gridColumn(QStringLiteral("T_DESCRIPTION"), QStringLiteral("Description"))});
    showHost();
    const QModelIndex number = grid_->model()->index(1, 1);
    grid_->setCurrentIndex(number);
    // An unshifted key A types a lowercase a, so the editor opens holding "a", and "bc" makes
    // "abc".
    QTest::keyClick(grid_, Qt::Key_A); // typing opens the cell's editor
    auto *editor = qobject_cast<QLineEdit *>(grid_->cellEditor());
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("bc"));
    QCOMPARE(editor->text(), QStringLiteral("abc"));
    QTest::keyClick(editor, Qt::Key(key));

    QCOMPARE(prompts_.texts(),
             QStringList{
                 QStringLiteral("'abc' is not a valid floating point value for field 'S_NUMBER' (column 'Number')")});
    // After the refusal, the same editor stays open on the same cell with the refused text.
    QCOMPARE(grid_->cellEditor(), editor);
    QCOMPARE(editor->text(), QStringLiteral("abc"));
    QCOMPARE(grid_->currentIndex(), number);
    QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM Tools WHERE S_NUMBER=2")).toInt(), 1);

    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("2.5"));
    QTest::keyClick(editor, Qt::Key(key));
    // The corrected text is accepted without a second message and stays in the row buffer until
    // the explicit post stores it.
    QCOMPARE(prompts_.texts().size(), 1);
    QCOMPARE(tools_->text(QStringLiteral("S_NUMBER")), QStringLiteral("2.5"));
    tools_->post();
    QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM Tools WHERE S_NUMBER=2.5")).toInt(), 1);
}

void GridTest::multiSelect()
{
    showHost();
    auto click = [this](int row, Qt::KeyboardModifiers mods = {}) {
        const QRect r = grid_->visualRect(cell(row, QStringLiteral("T_NUMBER")));
        QTest::mouseClick(grid_->viewport(), Qt::LeftButton, mods, r.center());
    };

    // Without the option a click selects its row alone.
    click(1);
    click(3, Qt::ControlModifier);
    QCOMPARE(grid_->selectedPositions(), QList<int>{3});

    grid_->setOptions(grid_->options() | GridOption::MultiSelect);
    click(1);
    // Shift extends from row 1 to row 3; Ctrl then toggles: clicking 0 adds it and makes it
    // current, and clicking 2 removes it.
    click(3, Qt::ShiftModifier);
    QCOMPARE(grid_->selectedPositions(), (QList<int>{1, 2, 3}));
    click(0, Qt::ControlModifier);
    QCOMPARE(grid_->selectedPositions(), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(tools_->position(), 0);
    click(2, Qt::ControlModifier);
    QCOMPARE(grid_->selectedPositions(), (QList<int>{0, 1, 3}));

    // Leaving multi-selection keeps the current row alone.
    grid_->setOptions(grid_->options() & ~GridOptions(GridOption::MultiSelect));
    QCOMPARE(grid_->selectedPositions(), QList<int>{tools_->position()});
    QVERIFY(prompts_.prompts().empty());
}

void GridTest::insertCancelDrop_data()
{
    QTest::addColumn<bool>("editorAlwaysOpen");
    QTest::addColumn<int>("row");         // where the new row goes in
    QTest::addColumn<QString>("how");     // escape, click, focus, up, down
    QTest::addColumn<QString>("current"); // description of the row current afterwards

    // Each case runs twice, once with the editor shown only on demand and once with
    // AlwaysShowEditor.
    for (const bool always : {false, true}) {
        const QString suffix = always ? QStringLiteral(", editor open") : QString();
        QTest::newRow(qPrintable("escape in the middle" + suffix)) << always << 2 << "escape"
                                                                   << "Drill 3";
        QTest::newRow(qPrintable("escape on the first row" + suffix)) << always << 0 << "escape"
                                                                      << "Drill 1";
        QTest::newRow(qPrintable("escape on the last row" + suffix)) << always << 4 << "escape"
                                                                     << "Drill 5";
        // Inserting at row 1 pushes Drill 4 down to row 4; clicking there leaves Drill 4 current,
        // back on row 3 once the new row is gone.
        QTest::newRow(qPrintable("click on another row" + suffix)) << always << 1 << "click"
                                                                   << "Drill 4";
        QTest::newRow(qPrintable("focus to another control" + suffix)) << always << 3 << "focus"
                                                                       << "Drill 4";
        // Up and Down move to the neighbour the key aimed at: from a new row at 2, that is Drill 2
        // above or Drill 3 below.
        QTest::newRow(qPrintable("up in the middle" + suffix)) << always << 2 << "up"
                                                               << "Drill 2";
        QTest::newRow(qPrintable("down in the middle" + suffix)) << always << 2 << "down"
                                                                 << "Drill 3";
        // Row 5 stands for a row appended by Down on the last row rather than by Insert.
        QTest::newRow(qPrintable("appended, up" + suffix)) << always << 5 << "up"
                                                           << "Drill 5";
    }
}

// An untouched new row dropped in any of the ways the user drops one: the rows and
// the cursor stay as they were, the model announces exactly that (the tester and
// Qt's own checks would complain otherwise), and nothing was written.
void GridTest::insertCancelDrop()
{
    QFETCH(bool, editorAlwaysOpen);
    QFETCH(int, row);
    QFETCH(QString, how);
    QFETCH(QString, current);

    // Qt's item views and models say so when a change is announced wrongly.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QAbstractItem|index|editor")));
    QAbstractItemModelTester tester(grid_->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    if (editorAlwaysOpen)
        grid_->setOptions(grid_->options() | GridOption::AlwaysShowEditor);
    showHost();
    // Keys go to whatever has the focus: the grid, or its editor when the editor is always shown.
    auto focused = [] { return QApplication::focusWidget(); };
    if (row < 5) {
        grid_->setCurrentIndex(cell(row, QStringLiteral("T_DESCRIPTION")));
        QTest::keyClick(focused(), Qt::Key_Insert);
    } else {
        grid_->setCurrentIndex(cell(4, QStringLiteral("T_DESCRIPTION")));
        QTest::keyClick(focused(), Qt::Key_Down); // Down on the last row appends one
    }
    QCOMPARE(tools_->state(), DatasetState::Insert);
    QCOMPARE(grid_->model()->rowCount(), 6);
    QCOMPARE(grid_->currentIndex().row(), row);

    if (how == QLatin1String("escape")) {
        QTest::keyClick(focused(), Qt::Key_Escape);
    } else if (how == QLatin1String("click")) {
        const QRect r = grid_->visualRect(cell(4, QStringLiteral("T_NUMBER")));
        QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, r.center());
    } else if (how == QLatin1String("focus")) {
        other_->setFocus();
        QTRY_VERIFY(other_->hasFocus());
    } else {
        QTest::keyClick(focused(), how == QLatin1String("up") ? Qt::Key_Up : Qt::Key_Down);
    }
    // Lets deferred handling of the drop finish before the checks.
    QCoreApplication::processEvents();

    QCOMPARE(tools_->state(), DatasetState::Browse);
    QCOMPARE(grid_->model()->rowCount(), 5);
    QCOMPARE(tools_->text(QStringLiteral("T_DESCRIPTION")), current);
    QCOMPARE(grid_->currentIndex().row(), tools_->position());
    QCOMPARE(cell(grid_->currentIndex().row(), QStringLiteral("T_DESCRIPTION")).data().toString(), current);
    QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM Tools")).toInt(), 5);
    QVERIFY(prompts_.prompts().empty());
}

void GridTest::postedRowTakesItsPlace_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("insert");       // Insert first: the typing goes into a new row
    QTest::addColumn<int>("row");           // where the typing happens
    QTest::addColumn<QString>("number");    // typed into S_NUMBER
    QTest::addColumn<int>("leave");         // the key that leaves the row
    QTest::addColumn<QStringList>("shown"); // descriptions down the list afterwards
    QTest::addColumn<QString>("current");

    // Rows 1 .. 5 are "Drill 1" .. "Drill 5"; the odd ones are linked.
    QTest::newRow("insert below") << "" << true << 0 << "1.5" << int(Qt::Key_Down)
                                  << QStringList{"Drill 1", "", "Drill 2", "Drill 3", "Drill 4", "Drill 5"}
                                  << "Drill 1";
    QTest::newRow("insert at the end") << "" << true << 2 << "9" << int(Qt::Key_Up)
                                       << QStringList{"Drill 1", "Drill 2", "Drill 3", "Drill 4", "Drill 5", ""}
                                       << "Drill 2";
    // Tool 1 renumbered 3.5 moves after Drill 3, and the cursor goes to Drill 2, the row Down
    // aimed at.
    QTest::newRow("number raised, down") << "" << false << 0 << "3.5" << int(Qt::Key_Down)
                                         << QStringList{"Drill 2", "Drill 3", "Drill 1", "Drill 4", "Drill 5"}
                                         << "Drill 2";
    QTest::newRow("number lowered, up") << "" << false << 4 << "0" << int(Qt::Key_Up)
                                        << QStringList{"Drill 5", "Drill 1", "Drill 2", "Drill 3", "Drill 4"}
                                        << "Drill 4";
    QTest::newRow("number kept in place")
        << "" << false << 2 << "3.2" << int(Qt::Key_Down)
        << QStringList{"Drill 1", "Drill 2", "Drill 3", "Drill 4", "Drill 5"} << "Drill 4";
    // Only linked tools 1, 3 and 5 show; tool 1 renumbered 4 moves between 3 and 5, and Down aimed
    // at Drill 3.
    QTest::newRow("filtered list") << "T_USE_LINK = True" << false << 0 << "4" << int(Qt::Key_Down)
                                   << QStringList{"Drill 3", "Drill 1", "Drill 5"} << "Drill 3";
    // The new row has no link set and does not pass the filter, but it stays shown first with its
    // 0.5 until the list is read again.
    QTest::newRow("filtered list, insert") << "T_USE_LINK = True" << true << 1 << "0.5" << int(Qt::Key_Down)
                                           << QStringList{"", "Drill 1", "Drill 3", "Drill 5"} << "Drill 3";
}

// A row stored by leaving it stands where the list's order puts it at once, and the
// cursor goes to the row the key aimed at.
void GridTest::postedRowTakesItsPlace()
{
    QFETCH(QString, filter);
    QFETCH(bool, insert);
    QFETCH(int, row);
    QFETCH(QString, number);
    QFETCH(int, leave);
    QFETCH(QStringList, shown);
    QFETCH(QString, current);

    QAbstractItemModelTester tester(grid_->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    if (!filter.isEmpty()) {
        tools_->setFilter(filter);
        tools_->setFiltered(true);
    }
    showHost();
    grid_->setCurrentIndex(cell(row, QStringLiteral("S_NUMBER")));
    if (insert)
        QTest::keyClick(grid_, Qt::Key_Insert);
    grid_->edit(grid_->currentIndex());
    auto *editor = qobject_cast<QLineEdit *>(grid_->cellEditor());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, number);
    QTest::keyClick(editor, Qt::Key(leave));

    QCOMPARE(tools_->state(), DatasetState::Browse);
    QStringList descriptions;
    for (int r = 0; r < grid_->model()->rowCount(); ++r)
        descriptions << cell(r, QStringLiteral("T_DESCRIPTION")).data().toString();
    QCOMPARE(descriptions, shown);
    QCOMPARE(tools_->text(QStringLiteral("T_DESCRIPTION")), current);
    QCOMPARE(grid_->currentIndex().row(), tools_->position());
    // What the list shows is what a fresh read of the table shows (a new row the
    // filter does not take goes then).
    if (filter.isEmpty()) {
        // Only unfiltered lists are read again, because a read would drop a new row that the
        // filter does not take.
        tools_->refresh();
        QStringList reread;
        for (int r = 0; r < tools_->recordCount(); ++r)
            reread << tools_->textAt(r, tools_->fieldIndex(QStringLiteral("T_DESCRIPTION")));
        QCOMPARE(reread, shown);
    }
    QVERIFY(prompts_.prompts().empty());
}

void GridTest::destroyedGridLeavesItsRow_data()
{
    QTest::addColumn<bool>("wholeWindow");
    QTest::newRow("the grid") << false;
    QTest::newRow("its window") << true;
}

// A grid destroyed while its cell editor has the keyboard leaves its dataset alone:
// the focus leaving a grid that is being torn down is no exit from it.
void GridTest::destroyedGridLeavesItsRow()
{
    QFETCH(bool, wholeWindow);
    // AlwaysShowEditor opens the editor on the new row, so the editor holds the keyboard when the
    // grid is destroyed.
    grid_->setOptions(grid_->options() | GridOption::AlwaysShowEditor);
    showHost();
    grid_->setCurrentIndex(cell(4, QStringLiteral("T_DESCRIPTION")));
    QTest::keyClick(grid_, Qt::Key_Insert);
    QTRY_VERIFY(grid_->cellEditor() && grid_->cellEditor()->hasFocus());
    QCOMPARE(tools_->state(), DatasetState::Insert);

    // Resetting host_ destroys the grid along with its window; in the other case the grid is
    // deleted on its own and host_ stays.
    if (wholeWindow)
        host_.reset();
    else
        delete grid_;
    // The pointer would dangle after either destruction.
    grid_ = nullptr;
    QCoreApplication::processEvents();
    // The new row survives both ways: the dataset stays in Insert and still has 6 records.
    QCOMPARE(tools_->state(), DatasetState::Insert);
    QCOMPARE(tools_->recordCount(), 6);
}

QTEST_MAIN(GridTest)
#include "tst_grid.moc"
