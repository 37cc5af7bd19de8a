/*
 * Tests the memo window against a real database table. init creates a temporary database with one
 * Setup row, opens a Dataset on it, installs a scripted prompter and points the global MemoBox at
 * a fresh TMemoBox. Each test calls whenShown before ShowMemoWindow, because the window is modal
 * and the call returns only after it closes; the body then acts on the open window from a polling
 * timer. The checks compare the dataset's unposted field text with the value stored in the table.
 */
#include "data/connection.h"
#include "data/dataset.h"
#include "grid/memobox.h"
#include "shell/prompter.h"

#include "tests/testworkspace.h"

#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

// The memo window on a real table with a memo column.
class MemoBoxTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void okWritesTheField();
    void droppedFilesAppendLines();
    void fieldWithoutMemoDoesNothing();

private:
    // Runs body once the modal window is up (or after a while, when it never comes).
    void whenShown(std::function<void()> body);
    QString storedNote();

    std::unique_ptr<QTemporaryDir> dir_;
    QString file_;
    std::unique_ptr<SqlConnection> conn_;
    std::unique_ptr<Dataset> notes_;
    std::unique_ptr<TMemoBox> box_;
    // Records any prompt raised by the code under test instead of showing it; okWritesTheField
    // expects none.
    ScriptedPrompter prompts_;
    // Set only by the polling callback once the window is seen visible; reset in init for each
    // test.
    bool shown_ = false;
};

void MemoBoxTest::init()
{
    prompts_.clear();
    // Installed before the window is created so that every prompt in the test goes to prompts_.
    setPrompter(&prompts_);
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    file_ = dir_->filePath(QStringLiteral("Verodan.mdb"));
    // Made by hand: a column declared MEMO alone and a plain text column, the two
    // kinds of field the memo window is opened on.
    TestWorkspace::exec(
        file_, QStringLiteral("CREATE TABLE Setup(S_COUNTER INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "S_ID INTEGER, Note_Memo MEMO, T_DESCRIPTION TEXT);"
                              "INSERT INTO Setup(S_ID, Note_Memo, T_DESCRIPTION) VALUES(1, 'line one', 'Vise')"));
    conn_ = std::make_unique<SqlConnection>(QStringLiteral("plan"));
    conn_->open(file_);
    notes_ = std::make_unique<Dataset>(QStringLiteral("SetupTable"), conn_.get());
    notes_->setTableName(QStringLiteral("Setup"));
    notes_->open();
    box_ = std::make_unique<TMemoBox>();
    // ShowMemoWindow works through this global, so it must point at box_ before any test runs.
    MemoBox = box_.get();
    shown_ = false;
}

void MemoBoxTest::cleanup()
{
    // Cleared before box_ is destroyed so the global never points at a deleted window.
    MemoBox = nullptr;
    box_.reset();
    notes_.reset();
    conn_.reset();
    setPrompter(nullptr);
}

void MemoBoxTest::whenShown(std::function<void()> body)
{
    // Parented to box_ so it is destroyed with the window, and fieldWithoutMemoDoesNothing can
    // find it among box_'s children.
    auto *timer = new QTimer(box_.get());
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    connect(timer, &QTimer::timeout, this, [this, timer, started, body] {
        if (box_->isVisible()) {
            timer->stop();
            shown_ = true;
            body();
        } else if (started->elapsed() > 1000) {
            timer->stop();
        }
    });
    timer->start(10);
}

QString MemoBoxTest::storedNote()
{
    // Reads the stored row through the connection, so edits still pending in notes_ are not seen.
    return conn_->scalar(QStringLiteral("SELECT Note_Memo FROM Setup WHERE S_ID=1")).toString();
}

void MemoBoxTest::okWritesTheField()
{
    QString caption;
    QString shownText;
    whenShown([&] {
        caption = box_->windowTitle();
        shownText = box_->TeDBMemo1->toPlainText();
        box_->TeDBMemo1->selectAll();
        box_->TeDBMemo1->insertPlainText(QStringLiteral("changed\nsecond line"));
        QTest::mouseClick(box_->OKButton, Qt::LeftButton);
    });
    // Passed in lower case while the caption reads NOTE_MEMO, so the field name is matched
    // regardless of case.
    ShowMemoWindow(notes_.get(), QStringLiteral("note_memo"));

    QVERIFY(shown_);
    QCOMPARE(caption, QStringLiteral("Memo NOTE_MEMO"));
    QCOMPARE(shownText, QStringLiteral("line one"));
    QVERIFY(!box_->isVisible());
    // Written into the field; the row is stored when its owner posts it.
    QCOMPARE(notes_->text(QStringLiteral("Note_Memo")), QStringLiteral("changed\nsecond line"));
    // OK only changes the field; the table keeps the old text until post.
    QCOMPARE(storedNote(), QStringLiteral("line one"));
    notes_->post();
    QCOMPARE(storedNote(), QStringLiteral("changed\nsecond line"));
    QVERIFY(prompts_.prompts().empty());
}

void MemoBoxTest::droppedFilesAppendLines()
{
    // The files are never created; only their paths are dropped.
    const QString a = dir_->filePath(QStringLiteral("a drawing.pdf"));
    const QString b = dir_->filePath(QStringLiteral("b.nc"));
    bool accepted = false;
    whenShown([&] {
        auto *mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
        // As the desktop delivers it: the drag enters the window, then drops.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box_.get(), &enter);
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box_.get(), &drop);
        delete mime;
        // Both the drag-enter and the drop must be accepted for the files to count.
        accepted = enter.isAccepted() && drop.isAccepted();
        box_->close();
    });
    ShowMemoWindow(notes_.get(), QStringLiteral("Note_Memo"));

    QVERIFY(shown_);
    QVERIFY(accepted);
    // Each dropped path goes on its own line after the existing text: "line one", then a, then b.
    QCOMPARE(notes_->text(QStringLiteral("Note_Memo")), QStringLiteral("line one\n") + a + QLatin1Char('\n') + b);
    notes_->post();
    QCOMPARE(storedNote(), QStringLiteral("line one\n") + a + QLatin1Char('\n') + b);
}

void MemoBoxTest::fieldWithoutMemoDoesNothing()
{
    whenShown([&] { box_->reject(); });
    ShowMemoWindow(notes_.get(), QStringLiteral("T_DESCRIPTION"));
    // Waits up to 2000 ms for the first QTimer child of box_ to stop; the polling timer stops by
    // itself after 1000 ms when the window never appears.
    QTRY_VERIFY_WITH_TIMEOUT(!box_->findChildren<QTimer *>().first()->isActive(), 2000);
    QVERIFY(!shown_);
    // Opening on a field without a memo must leave the dataset out of edit mode.
    QCOMPARE(notes_->state(), DatasetState::Browse);
    QCOMPARE(notes_->text(QStringLiteral("T_DESCRIPTION")), QStringLiteral("Vise"));
}

QTEST_MAIN(MemoBoxTest)
#include "tst_memobox.moc"
