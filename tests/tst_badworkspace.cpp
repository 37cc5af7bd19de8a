// The program on workspaces it cannot fully use: a full disk at shutdown, a
// configuration file it may not read, database files that are empty, foreign,
// damaged or missing a key column, and a write-protected shared copy.

#include "app/mainform.h"
#include "app/startup.h"
#include "data/datamodule.h"
#include "grid/dbgrid.h"
#include "shell/configfile.h"

#include "tests/programfixture.h"
#include "tests/testworkspace.h"
#include "tests/unprivileged.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QtTest>
#include <sys/stat.h>

namespace TW = TestWorkspace;

namespace {

// A configuration of the size the issue saw lost on a full disk.
QString usedConfiguration()
{
    // Builds a [Tarnel] section with a tab name, a red bar value, eight SQL and SQLTitle pairs and
    // one user menu entry. Tag 101, for example, gives "SQL101=select ... where t_machine = 'M101'
    // ..." and "SQLTitle101=Tools of machine M101". The text is far longer than the 100-byte limit
    // that shutdownOnFullDisk sets.
    QString text = QStringLiteral("[Tarnel]\nTabName1=Steps\nRedBar=190\n");
    for (int tag = 101; tag <= 108; ++tag)
        text += QStringLiteral("SQL%1=select * from librarytools where t_machine = 'M%1' order by t_description;\n"
                               "SQLTitle%1=Tools of machine M%1\n")
                    .arg(tag);
    text += QStringLiteral("UserMenuItem1=Calculator\nUserMenuCommand1=/usr/bin/galculator\n");
    return text;
}

// Returns the whole file, or an empty array when the file cannot be opened, so a missing file
// compares equal to an empty one.
QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lists hidden entries as well, leaves out . and .., and sorts by name, so a comparison with a
// fixed list also catches stray -wal or -shm files.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Matches header titles without regard to case and returns the first matching column, or -1 when
// no title matches.
int columnOf(const QAbstractItemModel *model, const QString &title)
{
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString().compare(title, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

} // namespace

// Each slot builds a workspace under the fixture's home and runs the program on it. init makes a
// new TestProgram for every test function and cleanup destroys it, so no test sees another test's
// prompts.
class BadWorkspaceTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shutdownOnFullDisk();
    void unreadableConfiguration();
    void badDatabaseFile_data();
    void badDatabaseFile();
    void missingKeyColumn_data();
    void missingKeyColumn();
    void readOnlyWorkspace_data();
    void readOnlyWorkspace();

private:
    void createWorkspace(const QString &folder);

    std::unique_ptr<TestProgram> program_;
};

void BadWorkspaceTest::init()
{
    program_ = std::make_unique<TestProgram>();
    QVERIFY(program_->isValid());
}

void BadWorkspaceTest::cleanup()
{
    program_.reset();
}

// Appends file names directly to folder, so folder must end with a slash. The operation rows added
// here are the three rows that readOnlyWorkspace expects in Grid1.
void BadWorkspaceTest::createWorkspace(const QString &folder)
{
    TW::create(folder, TW::All);
    TW::addOperations(folder + QStringLiteral("Verodan.mdb"), 3, 2);
}

void BadWorkspaceTest::shutdownOnFullDisk()
{
    const QString ini = program_->home() + QStringLiteral("tarnel.ini");
    createWorkspace(program_->home());
    TW::writeIni(program_->home(), usedConfiguration());
    const QByteArray before = bytesOf(ini);
    // Startup on a good workspace must prompt nothing, so any prompt checked after the close comes
    // from the shutdown alone.
    QVERIFY(runStartup());
    QCOMPARE(program_->prompts.texts(), QStringList());
    {
        // The limit is scoped so that only the close runs under it. Rewriting the configuration,
        // which is longer than 100 bytes, then fails.
        const FileSizeLimit full(100);
        MainForm->close();
    }
    // Exactly one message is expected, naming the ini path and saying the file was left unchanged.
    QCOMPARE(program_->prompts.texts(),
             QStringList{QStringLiteral("Unable to write %1: File too large. The file was left unchanged.").arg(ini)});
    // Bytes equal to those read before startup show that the failed write did not truncate the
    // file.
    QCOMPARE(bytesOf(ini), before);
}

void BadWorkspaceTest::unreadableConfiguration()
{
    const QString ini = program_->home() + QStringLiteral("tarnel.ini");
    createWorkspace(program_->home());
    // Height=420 is appended so that the window height can show whether the file was read.
    TW::writeIni(program_->home(), usedConfiguration() + QStringLiteral("Height=420\n"));
    const QByteArray before = bytesOf(ini);
    // The home is shared with the other user before the ini loses all of its permission bits (mode
    // 0).
    shareWithUnprivileged(program_->home());
    QCOMPARE(::chmod(QFile::encodeName(ini).constData(), 0), 0);

    QStringList atStart, atEnd;
    int height = 0;
    {
        // Only startup and close run as the unprivileged user. The prompt lists are copied inside
        // the scope and checked after it.
        const UnprivilegedScope user;
        QVERIFY(runStartup());
        atStart = program_->prompts.texts();
        height = MainForm->height();
        MainForm->close();
        atEnd = program_->prompts.texts();
    }
    // Permissions are restored before any comparison, because a failed comparison returns at once
    // and would leave the file unreadable for bytesOf.
    QCOMPARE(::chmod(QFile::encodeName(ini).constData(), 0644), 0);
    QCOMPARE(atStart, QStringList{QStringLiteral("The configuration file %1 cannot be read: Permission denied. "
                                                 "The defaults are used and the file is not changed.")
                                      .arg(ini)});
    QCOMPARE(height, Config::Default::Height);
    QCOMPARE(atEnd, atStart); // said once; the shutdown leaves the file alone
    QCOMPARE(bytesOf(ini), before);
}

void BadWorkspaceTest::badDatabaseFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    // Rows whose message holds %1 are compared in full once the path is filled in. The "malformed"
    // row is only a fragment, checked together with the path.
    QTest::newRow("empty plan") << "Verodan.mdb"
                                << "empty"
                                << "%1 is not a database (it is empty). The file was left as it is.";
    QTest::newRow("text as settings")
        << "settings.mdb"
        << "text"
        << "%1 is not a database (it is not an SQLite database file). The file was left as it is.";
    QTest::newRow("damaged library") << "ProcessLibrary.mdb"
                                     << "damaged"
                                     << "malformed";
}

void BadWorkspaceTest::badDatabaseFile()
{
    QFETCH(QString, file);
    QFETCH(QString, damage);
    QFETCH(QString, message);
    const QString path = program_->home() + file;
    createWorkspace(program_->home());
    {
        QFile f(path);
        // Opening with ReadWrite and no Truncate keeps the first 100 bytes and overwrites the
        // following 3000 bytes with 0x55.
        if (damage == QLatin1String("damaged")) {
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(100)); // the schema page, the file header intact
            f.write(QByteArray(3000, '\x55'));
        } else {
            // Truncating leaves an empty file for the "empty" row. The "text" row then writes two
            // lines of semicolon-separated text.
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            if (damage == QLatin1String("text"))
                f.write("P_ID;P_PART_NUMBER\n1;PN-1\n");
        }
    }
    const QByteArray before = bytesOf(path);
    // The result is not checked because startup may fail on the bad file. Only the first prompt is
    // compared.
    runStartup();
    const QStringList texts = program_->prompts.texts();
    QVERIFY(!texts.isEmpty());
    if (message.contains(QLatin1String("%1")))
        QCOMPARE(texts.front(), message.arg(path));
    else
        QVERIFY2(texts.front().contains(message) && texts.front().contains(path), qPrintable(texts.front()));
    // The bytes and the absence of journal files are checked after the application objects are
    // gone, so anything written while tearing down would show up.
    destroyApplicationObjects();
    QCOMPARE(bytesOf(path), before);
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    QVERIFY(!QFile::exists(path + QStringLiteral("-shm")));
}

void BadWorkspaceTest::missingKeyColumn_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("S_ID of Tools") << "Verodan.mdb"
                                   << "Tools"
                                   << "S_ID";
    QTest::newRow("S_NUMBER of Tools") << "Verodan.mdb"
                                       << "Tools"
                                       << "S_NUMBER";
    QTest::newRow("order of a layout table") << "settings.mdb"
                                             << "grid1"
                                             << "order";
}

void BadWorkspaceTest::missingKeyColumn()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(QString, column);
    const QString path = program_->home() + file;
    createWorkspace(program_->home());
    // The column is quoted because names such as "order" are SQL keywords. Renaming it to "gone"
    // keeps the table and its rows but takes away the named column.
    TW::exec(path, QStringLiteral("ALTER TABLE %1 RENAME COLUMN \"%2\" TO gone").arg(table, column));
    runStartup();
    const QStringList texts = program_->prompts.texts();
    QVERIFY(!texts.isEmpty());
    // The first prompt must name the column, the table and the file, in that order.
    QCOMPARE(texts.front(), QStringLiteral("no such column: %1 (table %2, %3)").arg(column, table, path));
}

void BadWorkspaceTest::readOnlyWorkspace_data()
{
    // folderWritable false leaves the folder at mode 0555. True leaves it at 0777, so only the
    // 0444 files are protected.
    QTest::addColumn<bool>("folderWritable");
    QTest::newRow("folder and files write-protected") << false;
    QTest::newRow("files write-protected") << true;
}

void BadWorkspaceTest::readOnlyWorkspace()
{
    QFETCH(bool, folderWritable);
    const QString shared = program_->home() + QStringLiteral("shared/");
    QVERIFY(QDir().mkdir(shared));
    createWorkspace(shared);
    // The ini in the home points DatabasePath at the shared folder. The folder path ends in a
    // slash, so file names can be appended to it directly.
    TW::writeIni(program_->home(), QStringLiteral("[Tarnel]\nDatabasePath=%1\n").arg(shared));
    const QString plan = shared + QStringLiteral("Verodan.mdb");
    const QByteArray before = bytesOf(plan);
    shareWithUnprivileged(program_->home());
    // Every entry of the folder, hidden ones included, is made read-only for all users.
    for (const QString &f : entries(shared))
        QCOMPARE(::chmod(QFile::encodeName(shared + f).constData(), 0444), 0);
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), folderWritable ? 0777 : 0555), 0);

    QStringList atStart, afterEdit;
    int rows = 0;
    QStringList duringRun;
    {
        const UnprivilegedScope user;
        QVERIFY(runStartup());
        atStart = program_->prompts.texts();
        DBGrid *grid = MainForm->findChild<DBGrid *>(QStringLiteral("Grid1"));
        QVERIFY(grid);
        rows = grid->model()->rowCount();
        // This snapshot is taken while the program still holds the databases open. It is only
        // compared when the folder is write-protected.
        duringRun = entries(shared);

        // The user types a new operation number and leaves the row.
        MainForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainForm));
        const int column = columnOf(grid->model(), QStringLiteral("P_OPERATION"));
        QVERIFY(column >= 0);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, column));
        if (!grid->cellEditor()) // "Edit Always On" has it open already
            grid->edit(grid->currentIndex());
        auto *editor = qobject_cast<QLineEdit *>(grid->cellEditor());
        QVERIFY(editor);
        editor->selectAll();
        // Selecting everything first lets "30" replace the old value. Key_Down then leaves the
        // row, which tries to store the change.
        QTest::keyClicks(editor, QStringLiteral("30"));
        QTest::keyClick(editor, Qt::Key_Down);
        afterEdit = program_->prompts.texts();
        DataModule1->ProgQuery.cancel(); // what the user does after the message
        MainForm->close();
        destroyApplicationObjects();
    }
    // The folder is made writable again before any comparison, so a failed comparison, which
    // returns at once, cannot skip this step.
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 0777), 0);

    // The startup message lists the three files in this order: Verodan.mdb, settings.mdb,
    // ProcessLibrary.mdb.
    QCOMPARE(atStart, QStringList{QStringLiteral("These database files are read-only; changes to them cannot be "
                                                 "stored:\n%1Verodan.mdb\n%1settings.mdb\n%1ProcessLibrary.mdb")
                                      .arg(shared)});
    QCOMPARE(rows, 3);
    // The edit must add exactly one message, naming Verodan.mdb, after the one shown at startup.
    QCOMPARE(afterEdit,
             atStart + QStringList{QStringLiteral("The change cannot be stored: %1 is read-only.").arg(plan)});
    if (!folderWritable) // no -wal or -shm left in a folder we may not write
        QCOMPARE(duringRun, QStringList({QStringLiteral("ProcessLibrary.mdb"), QStringLiteral("Verodan.mdb"),
                                         QStringLiteral("settings.mdb")}));
    // Unchanged bytes show that the typed value never reached the write-protected file.
    QCOMPARE(bytesOf(plan), before);
}

QTEST_MAIN(BadWorkspaceTest)
#include "tst_badworkspace.moc"
