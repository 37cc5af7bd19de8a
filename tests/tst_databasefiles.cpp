// Database files as they are found on disk: empty or foreign files, damaged ones,
// write-protected workspaces, and errors that say which file they are about.

#include "data/connection.h"
#include "data/dataset.h"
#include "data/errors.h"
#include "data/jetfile.h"
#include "tests/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

// Lists every entry in the folder, hidden and system ones included, sorted by name, so a stray
// journal, -wal or -shm file or a leftover pipe shows up in comparisons; "." and ".." are left
// out.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A database with three operations, in WAL mode as the program leaves its files.
void createDatabase(const QString &file)
{
    SqlConnection c;
    c.open(file, true);
    c.executeNative(QStringLiteral("create table programs (P_ID integer primary key, P_PART_NUMBER text)"));
    // On an empty table the integer primary key takes 1, 2 and 3 for PN-1 to PN-3; the constraint
    // row of errorsNameTheFile relies on P_ID 1 being taken.
    for (int i = 1; i <= 3; ++i)
        c.execute(QStringLiteral("insert into programs (P_PART_NUMBER) values (?)"), {QStringLiteral("PN-%1").arg(i)});
}

// Runs fn and returns the message of a DatabaseError it throws, or an empty string when it throws
// none, so a call that unexpectedly succeeds fails the caller's comparison; exceptions of any
// other type pass through.
QString errorOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const DatabaseError &e) {
        return e.message();
    }
    return QString();
}

// Whole contents of the file, or an empty array when it cannot be opened for reading.
QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class DatabaseFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void refusedFiles_data();
    void refusedFiles();
    void errorsNameTheFile_data();
    void errorsNameTheFile();
    void readOnlyWorkspace_data();
    void readOnlyWorkspace();
    void doubleQuotesInStoredStatements();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString file_;
};

// Qt Test calls init before each test function and each data row, so every run gets a fresh
// temporary folder, and replacing the old one removes it with its contents; file_ is only a path,
// nothing is created there yet.
void DatabaseFilesTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    file_ = dir_->filePath(QStringLiteral("Verodan.mdb"));
}

void DatabaseFilesTest::refusedFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << "empty"
                           << "it is empty";
    QTest::newRow("text") << "text"
                          << "it is not an SQLite database file";
    // The reason column is unused for this row, whose message is compared with jetDatabaseMessage
    // instead.
    QTest::newRow("old desktop database") << "jet"
                                          << "";
    QTest::newRow("folder") << "folder"
                            << "it is not a regular file";
    QTest::newRow("pipe") << "pipe"
                          << "it is not a regular file"; // would block a reader
}

void DatabaseFilesTest::refusedFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // content stays empty for the "empty" kind, which then writes a zero-length file; the "folder"
    // and "pipe" kinds write no content at all.
    QByteArray content;
    // The jet content is 20 header bytes carrying the text Standard Jet DB, then 4076 zero bytes,
    // 4096 bytes in all.
    if (kind == QLatin1String("text"))
        content = "P_ID;P_PART_NUMBER\n1;PN-1\n";
    else if (kind == QLatin1String("jet"))
        content = QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(4076, '\0');
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(file_));
    } else if (kind == QLatin1String("pipe")) {
        // mkfifo returns 0 on success; the pipe is left without a writer.
        QCOMPARE(::mkfifo(QFile::encodeName(file_).constData(), 0644), 0);
    } else {
        QFile f(file_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    SqlConnection c;
    // The refusal must arrive as a DatabaseError, since errorOf returns an empty string for an
    // open that succeeds.
    const QString message = errorOf([&] { c.open(file_); });
    if (kind == QLatin1String("jet")) // it says how to convert it
        QCOMPARE(message, jetDatabaseMessage(file_));
    else
        QCOMPARE(message, QStringLiteral("%1 is not a database (%2). The file was left as it is.").arg(file_, reason));
    QVERIFY(!c.isOpen());
    // Nothing written: no new database in its place, no journal beside it.
    QCOMPARE(entries(dir_->path()), QStringList{QStringLiteral("Verodan.mdb")});
    // The byte check is skipped for a folder, which has no contents to read, and for a pipe, where
    // opening for reading would wait for a writer that never comes.
    if (kind != QLatin1String("folder") && kind != QLatin1String("pipe"))
        QCOMPARE(bytesOf(file_), content);
}

void DatabaseFilesTest::errorsNameTheFile_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");
    // Rows whose expected text holds %1 must match exactly once the path is filled in; "malformed"
    // only has to appear somewhere in the message, together with the path.
    QTest::newRow("damaged file") << "damaged"
                                  << "malformed";
    QTest::newRow("missing table") << "table"
                                   << "no such table: nosuch (table nosuch, %1)";
    QTest::newRow("missing key column") << "column"
                                        << "no such column: S_ID (table programs, %1)";
    // The expected message treats order as a column name rather than as a syntax error, although
    // it is an SQL keyword.
    QTest::newRow("missing order column") << "order"
                                          << "no such column: order (table programs, %1)";
    QTest::newRow("bad statement") << "statement"
                                   << "no such column: P_NOTHING (%1)";
    // P_ID 1 already belongs to the first row written by createDatabase.
    QTest::newRow("constraint") << "constraint"
                                << "UNIQUE constraint failed: programs.P_ID (%1)";
}

void DatabaseFilesTest::errorsNameTheFile()
{
    QFETCH(QString, what);
    QFETCH(QString, expected);
    createDatabase(file_);
    SqlConnection c;
    QString message;
    if (what == QLatin1String("damaged")) {
        // The schema page overwritten, the file header left intact.
        QFile f(file_);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The SQLite file header is the first 100 bytes, so the overwrite starts just past it.
        QVERIFY(f.seek(100));
        f.write(QByteArray(3000, '\x55'));
        f.close();
        // The damage must be reported when the connection opens, before any dataset exists.
        message = errorOf([&] { c.open(file_); });
    } else {
        c.open(file_);
        Dataset d(QStringLiteral("ProgQuery"), &c);
        if (what == QLatin1String("table")) {
            d.setTableName(QStringLiteral("nosuch"));
        } else if (what == QLatin1String("column")) {
            // A detail link over a column the table lacks; SQLite must not read the
            // quoted name as a string.
            Dataset master(QStringLiteral("Master"), &c);
            master.setTableName(QStringLiteral("programs"));
            master.open();
            d.setTableName(QStringLiteral("programs"));
            d.setMaster(&master, QStringLiteral("P_ID"), QStringLiteral("S_ID"));
            message = errorOf([&] { d.open(); });
            // master lives only in this branch and goes out of scope before d, so d is detached
            // from it here; message is already set, so d is not opened again below.
            d.setMaster(nullptr, {}, {});
        } else if (what == QLatin1String("order")) {
            d.setTableName(QStringLiteral("programs"));
            d.setIndexFieldNames(QStringLiteral("order"));
        } else if (what == QLatin1String("statement")) {
            d.setSql(QStringLiteral("select P_NOTHING from programs"));
        } else {
            // The error comes from the connection itself; d stays unopened.
            message = errorOf([&] { c.execute(QStringLiteral("insert into programs (P_ID) values (1)")); });
        }
        // For the table, order and statement rows the error comes from opening the dataset.
        if (message.isEmpty())
            message = errorOf([&] { d.open(); });
    }
    if (expected.contains(QLatin1String("%1")))
        QCOMPARE(message, expected.arg(file_));
    else
        QVERIFY2(message.contains(expected) && message.contains(file_), qPrintable(message));
}

void DatabaseFilesTest::readOnlyWorkspace_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::newRow("folder and file write-protected") << false;
    QTest::newRow("file write-protected") << true;
}

void DatabaseFilesTest::readOnlyWorkspace()
{
    QFETCH(bool, folderWritable);
    // The database sits in its own subfolder so the folder's permissions can change without
    // touching dir_ itself.
    const QString folder = dir_->filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(folder));
    const QString file = folder + QStringLiteral("/Verodan.mdb");
    createDatabase(file);
    // before is taken while the file is still writable, and the listing shows createDatabase left
    // no -wal or -shm file behind.
    const QByteArray before = bytesOf(file);
    QCOMPARE(entries(folder), QStringList{QStringLiteral("Verodan.mdb")});
    shareWithUnprivileged(dir_->path());
    // 0444 lets everyone read and no one write the file; the folder gets 0555, allowing no new
    // entries, or 0777, depending on the row.
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), folderWritable ? 0777 : 0555), 0);

    // Results are gathered in locals and checked only after the folder is writable again, since a
    // failing QVERIFY or QCOMPARE returns from the function and would leave a folder the temporary
    // directory cannot empty.
    bool readOnly = false;
    int rows = 0;
    QString editError;
    QStringList duringRun;
    {
        const UnprivilegedScope user;
        SqlConnection c;
        // Opening a write-protected file must succeed, and isReadOnly must report it.
        c.open(file);
        readOnly = c.isReadOnly();
        Dataset d(QStringLiteral("ProgQuery"), &c);
        d.setTableName(QStringLiteral("programs"));
        d.open();
        rows = d.recordCount();
        // edit and setValue are accepted; the refusal is expected only at post, as a DatabaseError
        // naming the file.
        d.edit();
        d.setValue(QStringLiteral("P_PART_NUMBER"), QStringLiteral("PN-9"));
        editError = errorOf([&] { d.post(); });
        // Listed while the connection is still open, when any -wal or -shm file it made would
        // still exist.
        duringRun = entries(folder);
    }
    // Back to 0777 once the scope has ended, so the folder can be listed and removed.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);

    QVERIFY(readOnly);
    QCOMPARE(rows, 3);
    QCOMPARE(editError, QStringLiteral("The change cannot be stored: %1 is read-only.").arg(file));
    if (!folderWritable) { // a folder we may not write gets no -wal or -shm of ours
        QCOMPARE(duringRun, QStringList{QStringLiteral("Verodan.mdb")});
        QCOMPARE(entries(folder), QStringList{QStringLiteral("Verodan.mdb")});
    }
    // In both rows the database file keeps every byte it had before the run.
    QCOMPARE(bytesOf(file), before);
}

void DatabaseFilesTest::doubleQuotesInStoredStatements()
{
    createDatabase(file_);
    SqlConnection c;
    // Only the second of the three rows holds PN-2, so the count is 1 only if "PN-2" is read as a
    // string.
    c.open(file_);
    // The old dialect quotes strings in double quotes; such statements still work.
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from programs where P_PART_NUMBER = \"PN-2\"")).toInt(), 1);
}

// QTEST_GUILESS_MAIN runs these tests under a QCoreApplication; none of them needs widgets.
QTEST_GUILESS_MAIN(DatabaseFilesTest)
#include "tst_databasefiles.moc"
