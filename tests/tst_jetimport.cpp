// verodan-db import, run as a process (VERODAN_DB_TOOL) on Jet files in temporary
// folders: the sample files of tests/fixtures/jet and files written by jetwriter.
// The SQLite files it writes are checked with SQLite directly.

#include "data/connection.h"
#include "data/errors.h"
#include "data/replacejournal.h"
#include "tests/jetwriter.h"
#include "tools/importini.h"
#include "tools/jetimport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <map>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace jetwriter;

namespace {

// Result of one child run. exitCode stays -1 when run() gives up after its timeout or the process
// ends abnormally, so a hang or crash never compares equal to a real exit status such as 0 or 1.
struct Run {
    int exitCode = -1;
    QString out, err;
};

// Read-only SQLite handle for checking what an import wrote. It is opened in the constructor and
// closed in the destructor, so copying is deleted: a copy would close the same handle twice.
class Db {
public:
    explicit Db(const QString &fileName)
    {
        // Opening read-only means the checks cannot change the imported file. qFatal ends the
        // whole test binary, because every later query would depend on a handle that does not
        // exist.
        if (sqlite3_open_v2(QFile::encodeName(fileName).constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(fileName));
    }
    ~Db() { sqlite3_close(db_); }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    // Prepares the statement, steps until it stops giving rows, and reads every cell through
    // sqlite3_column_text. A NULL cell yields a null pointer, which becomes an empty QString, so
    // NULL and '' look alike here; typed() and the col lambda add typeof() and quote() to tell
    // them apart. A prepare error is fatal.
    QList<QStringList> rows(const QString &sql) const
    {
        QList<QStringList> result;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(db_));
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
            result << row;
        }
        sqlite3_finalize(st);
        return result;
    }
    // First cell of the first row, or an empty QString when the query returns no rows. With
    // count(*) and similar queries this gives the number as text, e.g. "8".
    QString value(const QString &sql) const
    {
        const auto r = rows(sql);
        return r.isEmpty() ? QString() : r.first().value(0);
    }
    // First cell of every row, in the order the SQL sets, so callers add ORDER BY to get a stable
    // list.
    QStringList column(const QString &sql) const
    {
        QStringList out;
        for (const QStringList &r : rows(sql))
            out << r.value(0);
        return out;
    }

private:
    // Owned connection; it is null only when opening failed, and qFatal has already stopped the
    // run in that case.
    sqlite3 *db_ = nullptr;
};

// Every file of a folder with its checksum, to show that nothing in it changed.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden files are included so dot-named temporaries, journals and -wal logs count as changes
    // too. Subdirectories are walked as well.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        // Keys are relative to the folder, so snapshots taken at different times compare equal
        // when the contents match. QMap keeps them sorted, so the order of traversal does not
        // matter.
        files.insert(QDir(folder).relativeFilePath(path),
                     QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1));
    }
    return files;
}

QString fixture(const QString &name)
{
    // VERODAN_SOURCE_DIR is a string literal joined at compile time, so fixtures are read from the
    // source tree and not from the build folder.
    return QStringLiteral(VERODAN_SOURCE_DIR "/tests/fixtures/jet/") + name;
}

// Whole file as bytes. A file that cannot be opened stops the test binary, since the comparison
// that follows would be meaningless.
QByteArray readBytes(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(fileName));
    return f.readAll();
}

QByteArray fixtureBytes(const QString &name)
{
    return readBytes(fixture(name));
}

// Truncate matters when a test writes the same name twice: a shorter second content would
// otherwise keep the tail of the first. A short write is fatal.
void writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(fileName));
}

// A text as the program stores it: "type:value" (SQLite's quote() form).
QString typed(const Db &db, const QString &table, const QString &column, const QString &where = QStringLiteral("1"))
{
    // Builds "type:value" for one row. A blob becomes "blob:<length>:<hex of its first 16 bytes>",
    // e.g. "blob:22970:151C…". A real goes through SQLite's printf with the '!' flag, which forces
    // a decimal point, so 0 prints as "real:0.0". Everything else uses quote(): "integer:1",
    // "text:'T'", "null:NULL". The default condition "1" takes whichever row SQLite returns first.
    return db.value(
        QStringLiteral("SELECT typeof(\"%2\") || ':' || CASE WHEN typeof(\"%2\") = 'blob' THEN "
                       "length(\"%2\") || ':' || hex(substr(\"%2\", 1, 16)) WHEN typeof(\"%2\") = 'real' THEN "
                       "printf('%!.15g', \"%2\") ELSE quote(\"%2\") END "
                       "FROM \"%1\" WHERE %3")
            .arg(table, column, where));
}

// Jet's encoding: whole days since 1899-12-30, and the time of day as a fraction that
// counts forward also on days before (-1.25 is 1899-12-29 06:00).
double jetDate(int y, int m, int d, int secs = 0)
{
    // Whole days from the epoch day 1899-12-30, e.g. 2024-03-04 gives 45355. With secs 27000 that
    // adds 0.3125, so the result is 45355.3125.
    const double days = double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
    // A negative day subtracts the fraction, so it still counts forward within that day.
    // 1899-12-29 with 21600 s is -1 - 0.25 = -1.25, and dateText turns that back into 06:00.
    return days >= 0 ? days + secs / 86400.0 : days - secs / 86400.0;
}

// One table with a column of every type, the values chosen at the edges.
Table everyType()
{
    // Each row below lists the cells in column order, from ID to Guid. An empty {} is a NULL cell.
    Table t;
    t.name = QStringLiteral("Every Type");
    // ID is the only column flagged true; the import turns it into INTEGER PRIMARY KEY
    // AUTOINCREMENT, as the CREATE TABLE check in everyTypeJet4AndJet3 shows.
    t.columns = {{QStringLiteral("ID"), Type::Long, true}, {QStringLiteral("Flag"), Type::Boolean},
                 {QStringLiteral("Small"), Type::Byte},    {QStringLiteral("Short"), Type::Integer},
                 {QStringLiteral("Whole"), Type::Long},    {QStringLiteral("Money"), Type::Currency},
                 {QStringLiteral("Single"), Type::Single}, {QStringLiteral("Double"), Type::Double},
                 {QStringLiteral("When"), Type::DateTime}, {QStringLiteral("Name"), Type::Text, false, 50},
                 {QStringLiteral("Notes"), Type::Memo},    {QStringLiteral("Blob"), Type::Ole},
                 {QStringLiteral("Raw"), Type::Binary},    {QStringLiteral("Guid"), Type::Guid}};
    const QByteArray guid = QByteArray::fromHex("33221100554477668899aabbccddeeff");
    // 9000 'm' plus "end" gives 9003 characters. The test checks exactly that length and the last
    // four characters "mend", which sit across the join.
    const QString longMemo = QString(9000, QLatin1Char('m')) + QStringLiteral("end");
    // 20000 bytes is more than one 4096-byte page, so the value has to be stored over several
    // pages. Byte i is i*7 modulo 256, so the first bytes are 00 07 0E 15 and the tail can be
    // worked out again the same way.
    QByteArray bigBlob(20000, '\0');
    for (int i = 0; i < bigBlob.size(); ++i)
        bigBlob[i] = char(i * 7);
    // The first row fills each column with an ordinary value; Money 123400 reads back as 12.34 and
    // the date as 2024-03-04 07:30:00.
    t.rows = {
        {{qint64(1), true, qint64(255), qint64(-32768), qint64(2147483647), qint64(123400), 0.1, 1.0 / 3,
          jetDate(2024, 3, 4, 27000), QStringLiteral("Mill"), QStringLiteral("short"), QByteArray("\x00\x01\x02", 3),
          QByteArray("ab"), guid}},
        // NULL everywhere a value can be missing; yes/no cannot be.
        {{qint64(2), false, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}},
        // Empty text and empty long values are not NULL.
        {{qint64(3), false, qint64(0), qint64(0), qint64(0), qint64(-1), -2.5, 0.0, 0.5, QString(), QString(),
          QByteArray(), QByteArray(), guid}},
        {{qint64(5),
          true,
          qint64(1),
          qint64(32767),
          qint64(-2147483647 - 1),
          qint64(-9223372036854775807LL - 1),
          3.4028235e38,
          -1e-300,
          -1.25,
          QStringLiteral("Мир ϰαὶ 漢字 Ā"),
          longMemo,
          bigBlob,
          QByteArray(255, 'r'),
          {}}},
        {{qint64(6),
          false,
          qint64(7),
          qint64(7),
          qint64(7),
          qint64(30000),
          1.5,
          2.0,
          jetDate(1850, 7, 1, 3661),
          QStringLiteral("ümlaut"),
          QStringLiteral("Ā memo that cannot be compressed"),
          {},
          {},
          {}}},
    };
    // ID 7 is written as deleted; it must not appear among the imported IDs.
    t.rows.push_back({{qint64(7),
                       true,
                       qint64(9),
                       qint64(9),
                       qint64(9),
                       qint64(90000),
                       9.0,
                       9.0,
                       9.0,
                       QStringLiteral("deleted"),
                       {},
                       {},
                       {},
                       {}},
                      RowState::Deleted});
    // ID 8 is written as moved; the import must read it exactly once, with its memo. Its date 8.0
    // is day 8, i.e. 1900-01-07.
    t.rows.push_back({{qint64(8),
                       true,
                       qint64(8),
                       qint64(8),
                       qint64(8),
                       qint64(80000),
                       8.0,
                       8.0,
                       8.0,
                       QStringLiteral("moved"),
                       QStringLiteral("moved memo"),
                       {},
                       {},
                       {}},
                      RowState::Moved});
    // The counter is far above the highest ID, 8, so sqlite_sequence reading 1000 proves the
    // counter itself was carried over and not taken from the rows.
    t.lastAutoNumber = 1000;
    return t;
}

} // namespace

// Qt Test class. Most cases run the built tool as a child process on a fresh temporary "old"
// folder and check the "new" folder it writes. A few call the library functions directly:
// dateText, currencyText, copyIni, completePendingReplacement and importWorkspace.
class JetImportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every process-based test runs this path. Checking here stops the run early with a clear
        // message, instead of every case failing on a missing program.
        tool_ = qEnvironmentVariable("VERODAN_DB_TOOL");
        QVERIFY2(QFileInfo(tool_).isExecutable(), "VERODAN_DB_TOOL must name the built verodan-db");
    }
    void init()
    {
        // init runs before each test function and before each data row. Replacing the unique_ptr
        // deletes the previous temporary folder, so no case sees files left by another. Only "old"
        // is created; "new" is left missing so tests can check that a failed import did not create
        // it.
        tmp_ = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp_->isValid());
        QVERIFY(QDir().mkpath(oldDir()));
    }

    void dateText_data();
    void dateText();
    void currencyAndSingleText();

    void sampleTypes_data();
    void sampleTypes();
    void sampleUnicode();
    void everyTypeJet4AndJet3_data();
    void everyTypeJet4AndJet3();
    void jet3CodePage();
    void keysIndexesAndSkippedObjects();

    void damagedFilesReportedOthersImported();
    void failedImportLeavesWorkspaceAsItWas_data();
    void failedImportLeavesWorkspaceAsItWas();
    void mutatedCopiesImportOrFailCleanly();
    void interruptedReplacementCompletes_data();
    void interruptedReplacementCompletes();
    void importCompletesPendingReplacementFirst();
    void timeLimitStopsTheChild();
    void memoryLimitAppliesToTheChild();
    void libmdbMessagesOnlyWhenVerbose();
    void refusesExistingTargetWithoutForce();
    void dryRunListsOnly();
    void programFilesTakeTheProgramsSpelling();
    void refusesSameFolder();

    void iniCopy_data();
    void iniCopy();

    void programNamesTheImportForJetFiles();

private:
    // Source folder of the import; it always exists after init().
    QString oldDir() const { return tmp_->filePath(QStringLiteral("old")); }
    // Target folder; created by the tool, by "create", or by the test itself.
    QString newDir() const { return tmp_->filePath(QStringLiteral("new")); }
    QString newFile(const QString &name) const { return newDir() + QLatin1Char('/') + name; }
    // QFile::copy keeps the source's permissions and does not overwrite an existing target.
    // Granting owner read and write makes the copy usable even when the fixture in the source tree
    // is read-only.
    void copyFixture(const QString &name, const QString &as = {}) const
    {
        const QString target = oldDir() + QLatin1Char('/') + (as.isEmpty() ? name : as);
        QVERIFY(QFile::copy(fixture(name), target));
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    // Starts the tool and waits up to timeoutMs (120 s by default). On timeout the child is killed
    // and reaped, and a default Run is returned with exitCode -1 and no output. A crash also maps
    // to -1. Both streams are decoded as UTF-8 after the child ends.
    Run run(const QStringList &args, int timeoutMs = 120000) const
    {
        QProcess p;
        p.start(tool_, args);
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // Runs "import <old> <new>" followed by any extra flags, e.g. {"--force"} or {"--time-limit",
    // "60"}.
    Run import(QStringList extra = {}) const
    {
        return run(QStringList{QStringLiteral("import"), oldDir(), newDir()} + extra);
    }

    // Path of the verodan-db executable, read once from the environment in initTestCase.
    QString tool_;
    // Held by pointer so init() can replace it before each case, which deletes the previous
    // folder.
    std::unique_ptr<QTemporaryDir> tmp_;
};

void JetImportTest::dateText_data()
{
    // Input is a Jet date number, the whole days and the fraction of a day; the expected text is
    // empty when the value cannot be shown.
    QTest::addColumn<double>("jet");
    QTest::addColumn<QString>("text");
    QTest::newRow("day zero") << 0.0 << "1899-12-30 00:00:00";
    QTest::newRow("time alone") << 0.75 << "1899-12-30 18:00:00";
    QTest::newRow("a day") << 45355.3125 << "2024-03-04 07:30:00";
    QTest::newRow("before 1900: day -1, six in the morning") << -1.25 << "1899-12-29 06:00:00";
    // Day -36522 is 1800-01-01, and .75 of it, counted forward from midnight, is 18:00.
    QTest::newRow("before 1900, the fraction counts forward") << -36522.75 << "1800-01-01 18:00:00";
    // The whole part of -0.5 is day 0, so the .5 is noon on 1899-12-30, not the evening before.
    QTest::newRow("minus a half is noon of day zero") << -0.5 << "1899-12-30 12:00:00";
    // 0.9999999999 of a day is 86399.99999 s; rounding to the nearest second gives 86400 s, which
    // carries into the next day: 1900-01-01 00:00:00.
    QTest::newRow("rounds up into the next day") << 1.9999999999 << "1900-01-01 00:00:00";
    // -657434 is the lowest day that still gives a four-digit year, 0100-01-01; 2958465 plus
    // 86399/86400 is the last second of 9999-12-31.
    QTest::newRow("first day of the range") << -657434.0 << "0100-01-01 00:00:00";
    QTest::newRow("last second of the range") << 2958465.0 + 86399.0 / 86400.0 << "9999-12-31 23:59:59";
    // One day outside the range at either end, and NaN, give empty text.
    QTest::newRow("before the range") << -657435.0 << "";
    QTest::newRow("after the range") << 2958466.0 << "";
    QTest::newRow("not a number") << std::nan("") << "";
}

void JetImportTest::dateText()
{
    QFETCH(double, jet);
    QFETCH(QString, text);
    // dateText returns bytes; they are read as Latin-1 so an empty result compares equal to the
    // empty expected string.
    QCOMPARE(QString::fromLatin1(verodan::jet::dateText(jet)), text);
}

void JetImportTest::currencyAndSingleText()
{
    using namespace verodan::jet;
    // Currency is an integer in ten-thousandths: 123400 is 12.3400, written without trailing zeros
    // as "12.34". 30000 becomes "3", and -1 becomes "-0.0001".
    QCOMPARE(currencyText(123400), QByteArray("12.34"));
    QCOMPARE(currencyText(-1), QByteArray("-0.0001"));
    QCOMPARE(currencyText(30000), QByteArray("3"));
    QCOMPARE(currencyText(0), QByteArray("0"));
    // The lowest qint64 has to print in full, with no overflow from negating it:
    // -922337203685477.5808.
    QCOMPARE(currencyText(std::numeric_limits<qint64>::min()), QByteArray("-922337203685477.5808"));
    // A float is written with the fewest digits that read back as the same float, so 0.1f gives
    // "0.1" and not its longer exact binary value.
    QCOMPARE(singleText(0.1f), QByteArray("0.1"));
    QCOMPARE(singleText(1.5f), QByteArray("1.5"));
    // 16777217 cannot be stored as a float; it becomes 2^24, 16777216, and prints without an
    // exponent.
    QCOMPARE(singleText(16777217.0f), QByteArray("16777216"));
}

void JetImportTest::sampleTypes_data()
{
    // One data row per column of MSP_PROJECTS: its name, its declared SQL type, and the typed()
    // text of its single value.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QString>("value");
    // The data row is named after the column, so a failure names the column that went wrong.
    auto row = [](const char *c, const char *decl, const QString &v) {
        QTest::newRow(c) << QString::fromLatin1(c) << decl << v;
    };
    row("PROJ_ID", "INTEGER", "integer:1");
    row("PROJ_NAME", "TEXT", "text:'Project1'");
    // For this memo the value is the type and length of its text, "integer:348", because the full
    // text is long; sampleTypes checks it separately.
    row("PROJ_PROP_AUTHOR", "MEMO TEXT", "integer:348");
    row("PROJ_OPT_CALC_ACT_COSTS", "BOOLEAN", "integer:1");
    row("PROJ_OPT_MULT_CRITICAL_PATHS", "BOOLEAN", "integer:0");
    row("PROJ_PROP_CATEGORY", "MEMO TEXT", "null:NULL");
    row("PROJ_PROP_COMPANY", "MEMO TEXT", "text:'T'");
    row("PROJ_OPT_CURRENCY_DIGITS", "INTEGER", "integer:2");
    row("PROJ_OPT_CURRENCY_SYMBOL", "TEXT", QStringLiteral("text:'£'"));
    row("PROJ_OPT_MINUTES_PER_WEEK", "INTEGER", "integer:2400");
    row("PROJ_OPT_DEF_OVT_RATE", "REAL", "real:0.0");
    row("PROJ_INFO_CURRENT_DATE", "DATETIME", "text:'2006-02-03 08:00:00'");
    row("PROJ_OPT_DEF_FINISH_TIME", "DATETIME", "text:'2006-02-03 17:00:00'");
    row("PROJ_CREATION_DATE_EX", "DATETIME", "text:'2006-02-03 22:11:05'");
    row("PROJ_INFO_STATUS_DATE", "DATETIME", "null:NULL");
    row("PROJ_INFO_CAL_NAME", "MEMO TEXT", "text:'Standard'");
    row("PROJ_DATA_SOURCE", "TEXT", "text:'Z:\\temp\\Project1.mpd'");
    row("PROJ_READ_ONLY", "TEXT", "text:'0'");
    row("PROJ_TYPE", "INTEGER", "null:NULL");
    row("PROJ_CHECKEDOUTDATE", "DATETIME", "null:NULL");
    // Only the size and the first 16 bytes are compared; typed() reduces every blob to that form.
    row("RESERVED_BINARY_DATA", "BLOB", "blob:22970:151C2D00020000000900100014001D00");
}

// The Access 2000 sample: yes/no, numbers, dates, memos, OLE and NULLs, value by value.
void JetImportTest::sampleTypes()
{
    QFETCH(QString, column);
    QFETCH(QString, declared);
    QFETCH(QString, value);
    // The import runs once for all data rows. The static QTemporaryDir outlives init()'s per-row
    // folders, so every row reads the same file. If the first import fails, imported stays false
    // and the next row tries again.
    static bool imported = false;
    static QTemporaryDir once;
    const QString file = once.filePath(QStringLiteral("new/test2V2000.mdb"));
    if (!imported) {
        QVERIFY(QDir().mkpath(once.filePath(QStringLiteral("old"))));
        QVERIFY(QFile::copy(fixture(QStringLiteral("test2V2000.mdb")),
                            once.filePath(QStringLiteral("old/test2V2000.mdb"))));
        const Run r =
            run({QStringLiteral("import"), once.filePath(QStringLiteral("old")), once.filePath(QStringLiteral("new"))});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        imported = true;
    }
    Db db(file);
    // All 74 columns must be there, not only the one this row names, so a column the import
    // dropped fails every row.
    QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM pragma_table_info('MSP_PROJECTS')")), QStringLiteral("74"));
    QCOMPARE(
        db.value(QStringLiteral("SELECT type FROM pragma_table_info('MSP_PROJECTS') WHERE name = '%1'").arg(column)),
        declared);
    // Text compares without regard to case, as in the old engine.
    QCOMPARE(db.value(QStringLiteral(
                 "SELECT count(*) FROM MSP_PROJECTS WHERE PROJ_NAME = 'PROJECT1' AND PROJ_INFO_CAL_NAME = 'standard'")),
             QStringLiteral("1"));
    // The author memo is checked by length and by its known beginning; typed() would compare the
    // whole text.
    if (column == QLatin1String("PROJ_PROP_AUTHOR")) {
        QCOMPARE(db.value(QStringLiteral(
                     "SELECT typeof(length(PROJ_PROP_AUTHOR)) || ':' || length(PROJ_PROP_AUTHOR) FROM MSP_PROJECTS")),
                 value);
        QVERIFY(db.value(QStringLiteral("SELECT PROJ_PROP_AUTHOR FROM MSP_PROJECTS"))
                    .startsWith(QLatin1String("Jon Iles this is a a vawesrasoih")));
        return;
    }
    QCOMPARE(typed(db, QStringLiteral("MSP_PROJECTS"), column), value);
}

// The Access 2003 sample: compressed Unicode in several scripts, the autonumber key.
void JetImportTest::sampleUnicode()
{
    copyFixture(QStringLiteral("testUnicodeCompV2003.mdb"));
    const Run r = import();
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    Db db(newFile(QStringLiteral("testUnicodeCompV2003.mdb")));
    QString every;
    // Code points 1 to 255 in one string. The eighth row holds every such character, control
    // characters included, and must read back exactly.
    for (char16_t c = 1; c < 256; ++c)
        every += QChar(c);
    const QStringList expected = {
        QStringLiteral("only ascii chars"),
        QStringLiteral("ääkkösiä"),
        QStringLiteral("Мир"),
        QString::fromUtf8(
            "\u03f0\u03b1\u1f76 \u03c4\u1f79\u03c4' \u1f10\u03b3\u1f7c \u039a\u1f7b\u03f0\u03bb\u03c9\u03c0\u03b1"),
        QStringLiteral("漢字仮名交じり文"),
        QStringLiteral("3L9\x1d"
                       "52\x02_AB(¥\x05!!V"),
        QStringLiteral("ümlaut"),
        every};
    // IDs 1 to 8 in order: every row is read and no autonumber is renumbered.
    QCOMPARE(db.column(QStringLiteral("SELECT ID FROM \"Table\" ORDER BY ID")),
             (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));
    QCOMPARE(db.column(QStringLiteral("SELECT Unicode FROM \"Table\" ORDER BY ID")), expected);
    // pk 1 with type INTEGER means the autonumber became SQLite's row key.
    QCOMPARE(db.value(QStringLiteral("SELECT type || ':' || pk FROM pragma_table_info('Table') WHERE name = 'ID'")),
             QStringLiteral("INTEGER:1"));
    // The counter continues after the highest ID, 8.
    QCOMPARE(db.value(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'Table'")), QStringLiteral("8"));
    // The tool's summary line names the table and its row count.
    QVERIFY(r.out.contains(QRegularExpression(QStringLiteral("Table +8 rows"))));
}

void JetImportTest::everyTypeJet4AndJet3_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("Jet 4") << 4;
    QTest::newRow("Jet 3") << 3;
}

// Every type, NULL beside empty values, long values inline, on one page and over
// several, deleted and moved rows; in both file versions.
void JetImportTest::everyTypeJet4AndJet3()
{
    QFETCH(int, version);
    // Two versions of the same table are written with jetwriter: version 4, and version 3 with a
    // few values swapped.
    Database jet;
    jet.jetVersion = version;
    Table t = everyType();
    // rows[3] is ID 5 and rows[4] is ID 6. Cells 9, 10 and 12 are Name, Notes and Raw.
    if (version == 3) {
        // Jet 3 text is single-byte, and short rows keep their offsets in one byte.
        t.rows[3].cells[9] = QStringLiteral("Wien");
        t.rows[3].cells[12] = QByteArray(20, 'r');
        t.rows[4].cells[10] = QStringLiteral("a memo");
    }
    jet.tables.push_back(t);
    // Written under the name the program opens, so the import treats it as the plan database.
    QVERIFY(writeFile(oldDir() + QStringLiteral("/Verodan.mdb"), jet));
    const Run r = import();
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    Db db(newFile(QStringLiteral("Verodan.mdb")));
    const QString tbl = t.name;
    // Same form as typed() but over all rows ordered by ID, with only the first 4 bytes of a blob
    // in hex, e.g. "blob:20000:00070E15".
    auto col = [&](const QString &c) {
        return db.column(
            QStringLiteral("SELECT typeof(\"%1\") || ':' || CASE WHEN typeof(\"%1\") = 'blob' "
                           "THEN length(\"%1\") || ':' || hex(substr(\"%1\", 1, 4)) WHEN typeof(\"%1\") = 'real' "
                           "THEN printf('%!.15g', \"%1\") ELSE quote(\"%1\") END "
                           "FROM \"%2\" ORDER BY ID")
                .arg(c, tbl));
    };
    // The deleted row is gone; the moved one is read once.
    QCOMPARE(col(QStringLiteral("ID")),
             (QStringList{"integer:1", "integer:2", "integer:3", "integer:5", "integer:6", "integer:8"}));
    QCOMPARE(col(QStringLiteral("Flag")),
             (QStringList{"integer:1", "integer:0", "integer:0", "integer:1", "integer:0", "integer:1"}));
    QCOMPARE(col(QStringLiteral("Small")),
             (QStringList{"integer:255", "null:NULL", "integer:0", "integer:1", "integer:7", "integer:8"}));
    QCOMPARE(col(QStringLiteral("Short")),
             (QStringList{"integer:-32768", "null:NULL", "integer:0", "integer:32767", "integer:7", "integer:8"}));
    // The Jet Long range ends, 2147483647 and -2147483648, come through as SQLite integers without
    // any change of sign or width.
    QCOMPARE(col(QStringLiteral("Whole")), (QStringList{"integer:2147483647", "null:NULL", "integer:0",
                                                        "integer:-2147483648", "integer:7", "integer:8"}));
    // Currency exactly: whole amounts as integers, the rest as the nearest real with the same digits.
    QCOMPARE(col(QStringLiteral("Money")), (QStringList{"real:12.34", "null:NULL", "real:-0.0001",
                                                        "real:-922337203685478.0", "integer:3", "integer:8"}));
    // The lowest currency has more digits than a double: the nearest one, and a warning.
    QCOMPARE(db.value(QStringLiteral(
                          "SELECT typeof(Money) || ':' || (Money = -922337203685477.5808) FROM \"%1\" WHERE ID = 5")
                          .arg(tbl)),
             QStringLiteral("real:1"));
    // Singles come out as their shortest text, 0.1 and not 0.100000001…, and FLOAT4 keeps the
    // largest single, 3.4028235e+38.
    QCOMPARE(col(QStringLiteral("Single")),
             (QStringList{"real:0.1", "null:NULL", "real:-2.5", "real:3.4028235e+38", "real:1.5", "real:8.0"}));
    QCOMPARE(col(QStringLiteral("Double")), (QStringList{"real:0.333333333333333", "null:NULL", "real:0.0",
                                                         "real:-1.0e-300", "real:2.0", "real:8.0"}));
    // 15 digits hide the last bits of 1/3; comparing with 1.0/3 inside SQLite proves the whole
    // double was kept.
    QCOMPARE(db.value(QStringLiteral("SELECT Double = 1.0/3 FROM \"%1\" WHERE ID = 1").arg(tbl)), QStringLiteral("1"));
    // 0.5 is noon on day zero; 8.0 is 1900-01-07; 3661 s on 1850-07-01 is 01:01:01.
    QCOMPARE(col(QStringLiteral("When")),
             (QStringList{"text:'2024-03-04 07:30:00'", "null:NULL", "text:'1899-12-30 12:00:00'",
                          "text:'1899-12-29 06:00:00'", "text:'1850-07-01 01:01:01'", "text:'1900-01-07 00:00:00'"}));
    // The fourth imported row is ID 5, whose Name differs by version because Jet 3 got "Wien"
    // instead.
    const QString name5 = version == 4 ? QStringLiteral("text:'Мир ϰαὶ 漢字 Ā'") : QStringLiteral("text:'Wien'");
    QCOMPARE(col(QStringLiteral("Name")), (QStringList{"text:'Mill'", "null:NULL", "text:''", name5,
                                                       QStringLiteral("text:'ümlaut'"), "text:'moved'"}));
    // Only IDs 1 to 3 are compared whole; ID 5's 9003-character memo is checked next by length and
    // tail.
    QCOMPARE(col(QStringLiteral("Notes")).mid(0, 3), (QStringList{"text:'short'", "null:NULL", "text:''"}));
    QCOMPARE(
        db.value(QStringLiteral("SELECT length(Notes) || ':' || substr(Notes, -4) FROM \"%1\" WHERE ID = 5").arg(tbl)),
        QStringLiteral("9003:mend"));
    // mid(4) skips IDs 1, 2, 3 and 5 and leaves IDs 6 and 8. ID 6's memo differs by version.
    QCOMPARE(col(QStringLiteral("Notes")).mid(4),
             (QStringList{version == 4 ? QStringLiteral("text:'Ā memo that cannot be compressed'")
                                       : QStringLiteral("text:'a memo'"),
                          "text:'moved memo'"}));
    // ID 5's 20000-byte OLE value spans several pages. Its first four bytes are 0, 7, 14 and 21,
    // i.e. 00070E15.
    QCOMPARE(col(QStringLiteral("Blob")),
             (QStringList{"blob:3:000102", "null:NULL", "blob:0:", "blob:20000:00070E15", "null:NULL", "null:NULL"}));
    // Bytes 19996 to 19999 of bigBlob, worked out again as i*7. substr counts from 1, so position
    // 19997 is index 19996.
    QByteArray tail;
    for (int i = 19996; i < 20000; ++i)
        tail += char(i * 7);
    QCOMPARE(db.value(QStringLiteral("SELECT hex(substr(Blob, 19997)) FROM \"%1\" WHERE ID = 5").arg(tbl)),
             QString::fromLatin1(tail.toHex().toUpper()));
    // ID 5's Raw value differs by version, 255 against 20 bytes, so only the first three rows are
    // compared.
    QCOMPARE(col(QStringLiteral("Raw")).mid(0, 3), (QStringList{"blob:2:6162", "null:NULL", "blob:0:"}));
    QCOMPARE(col(QStringLiteral("Guid")).first(), QStringLiteral("text:'{00112233-4455-6677-8899-AABBCCDDEEFF}'"));
    // The declared types the program reads its field types from.
    QCOMPARE(db.value(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(tbl)),
             QStringLiteral(
                 "CREATE TABLE \"Every Type\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Flag\" BOOLEAN, "
                 "\"Small\" INTEGER, \"Short\" INTEGER, \"Whole\" INTEGER, \"Money\" CURRENCY, \"Single\" FLOAT4, "
                 "\"Double\" REAL, \"When\" DATETIME, \"Name\" TEXT COLLATE NOCASE, "
                 "\"Notes\" MEMO TEXT COLLATE NOCASE, \"Blob\" BLOB, \"Raw\" BLOB, \"Guid\" TEXT COLLATE NOCASE)"));
    // New rows continue from the old counter.
    QCOMPARE(db.value(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = '%1'").arg(tbl)),
             QStringLiteral("1000"));
    // The lowest currency could not be stored exactly, so the run must print this warning.
    QVERIFY(r.out.contains(QLatin1String("more digits than a real number holds")));
}

// Jet 3 text is in the file's code page.
void JetImportTest::jet3CodePage()
{
    Database jet;
    jet.jetVersion = 3;
    // Code page 1251 holds Cyrillic, so table name, text and memo must be decoded through it to
    // read back as the same characters.
    jet.codePage = 1251;
    Table t;
    t.name = QStringLiteral("Детали");
    t.columns = {{QStringLiteral("ID"), Type::Long, true},
                 {QStringLiteral("Name"), Type::Text},
                 {QStringLiteral("Notes"), Type::Memo}};
    // 300 copies of U+0416. A memo of that length goes beyond the short text sizes while staying
    // in one code page.
    t.rows = {{{qint64(1), QStringLiteral("Фреза"), QString(300, QChar(0x0416))}}};
    jet.tables.push_back(t);
    QVERIFY(writeFile(oldDir() + QStringLiteral("/Verodan.mdb"), jet));
    const Run r = import();
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    Db db(newFile(QStringLiteral("Verodan.mdb")));
    QCOMPARE(db.value(QStringLiteral("SELECT Name FROM \"Детали\"")), QStringLiteral("Фреза"));
    QCOMPARE(db.value(QStringLiteral("SELECT Notes FROM \"Детали\"")), QString(300, QChar(0x0416)));
}

// Keys: an autonumber becomes the row key (the old primary key, when another, stays
// unique), a primary key without autonumber is declared as it was; the indexes the
// program's schema declares are added; queries and linked tables are listed, not copied.
void JetImportTest::keysIndexesAndSkippedObjects()
{
    // Three tables cover the three key cases: tools has an autonumber that is also the primary
    // key, Machines has a text primary key without autonumber, and parts has an autonumber while
    // its primary key is PART.
    Database jet;
    Table tools;
    tools.name = QStringLiteral("tools");
    tools.columns = {{QStringLiteral("S_COUNTER"), Type::Long, true}, {QStringLiteral("S_ID"), Type::Long},
                     {QStringLiteral("S_NUMBER"), Type::Double},      {QStringLiteral("T_LINK"), Type::Long},
                     {QStringLiteral("T_USE_LINK"), Type::Boolean},   {QStringLiteral("T_NUMBER"), Type::Text}};
    tools.primaryKey = {QStringLiteral("S_COUNTER")};
    for (int i = 1; i <= 3; ++i)
        tools.rows.push_back({{qint64(i * 10), qint64(1), double(i), qint64(0), false, QStringLiteral("T%1").arg(i)}});
    Table machines;
    machines.name = QStringLiteral("Machines");
    machines.columns = {{QStringLiteral("T_MACHINE"), Type::Text}, {QStringLiteral("T_AXES"), Type::Integer}};
    machines.primaryKey = {QStringLiteral("T_MACHINE")};
    machines.rows = {{{QStringLiteral("MILL"), qint64(3)}}};
    Table parts;
    parts.name = QStringLiteral("parts");
    parts.columns = {{QStringLiteral("ROW_ID"), Type::Long, true}, {QStringLiteral("PART"), Type::Text}};
    parts.primaryKey = {QStringLiteral("PART")};
    parts.rows = {{{qint64(4), QStringLiteral("A-1")}}};
    jet.tables = {tools, machines, parts};
    // One query and one linked table, which the import reports but does not copy.
    jet.queries = {QStringLiteral("qryWornTools")};
    jet.linkedTables = {QStringLiteral("GageMasterLink")};
    QVERIFY(writeFile(oldDir() + QStringLiteral("/Verodan.mdb"), jet));
    const Run r = import();
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    Db db(newFile(QStringLiteral("Verodan.mdb")));
    // Indexes SQLite builds on its own have NULL sql and are left out. What remains: the two tools
    // indexes the program's schema adds, and pk_parts, which keeps PART unique once ROW_ID has
    // become the row key.
    QCOMPARE(db.column(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name")),
             (QStringList{"ix_tools_link", "ix_tools_sid", "pk_parts"}));
    QCOMPARE(db.value(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'ix_tools_sid'")),
             QStringLiteral("CREATE INDEX \"ix_tools_sid\" ON \"tools\" (\"S_ID\", \"S_NUMBER\")"));
    // Machines keeps T_MACHINE as its declared primary key; it has no autonumber to take the row
    // key.
    QCOMPARE(db.value(QStringLiteral("SELECT pk FROM pragma_table_info('Machines') WHERE name = 'T_MACHINE'")),
             QStringLiteral("1"));
    QCOMPARE(db.value(QStringLiteral("SELECT type || ':' || pk FROM pragma_table_info('parts') WHERE name = 'ROW_ID'")),
             QStringLiteral("INTEGER:1"));
    // parts' only row has ID 4, so the counter is 4. For tools the highest ID, 30, is carried
    // over.
    QCOMPARE(db.value(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'parts'")), QStringLiteral("4"));
    QCOMPARE(db.value(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'tools'")), QStringLiteral("30"));
    QVERIFY(r.out.contains(QLatin1String("Verodan.mdb: query \"qryWornTools\"")));
    QVERIFY(r.out.contains(QLatin1String("Verodan.mdb: linked table \"GageMasterLink\"")));
    // The summary line for the file; its first two figures are the 3 tables and the 5 rows (3 + 1
    // + 1).
    QVERIFY(r.out.contains(QRegularExpression(QStringLiteral("Verodan.mdb +3 +5 +2 +0 +imported"))));
}

// A truncated copy and one with random bytes in its middle are reported by name
// with what was read, and the exit status says that something failed. Nothing is
// replaced then; with --partial the good file is imported all the same. Nothing is
// left under the damaged files' names.
void JetImportTest::damagedFilesReportedOthersImported()
{
    // A good file beside the two damaged ones, so the test shows the good one is held back without
    // --partial and imported with it.
    copyFixture(QStringLiteral("testUnicodeCompV2003.mdb"), QStringLiteral("Verodan.mdb"));
    Database jet;
    Table t = everyType();
    // 1000 more rows make the file many pages long, so cutting it in half surely loses data pages
    // and not only free space.
    for (int i = 100; i < 1100; ++i)
        t.rows.push_back({{qint64(i),
                           true,
                           qint64(1),
                           qint64(2),
                           qint64(3),
                           qint64(40000),
                           1.5,
                           2.5,
                           40000.0,
                           QStringLiteral("row %1").arg(i),
                           QStringLiteral("memo %1").arg(i),
                           {},
                           {},
                           {}}});
    jet.tables.push_back(t);
    const QByteArray good = build(jet);
    // Page size of the file jetwriter builds here.
    const qsizetype page = 4096;
    // Cut at a page boundary, so the file looks whole but its last data pages are gone.
    writeBytes(oldDir() + QStringLiteral("/ProcessLibrary.mdb"), good.left((good.size() / page / 2) * page));
    QByteArray noisy = good;
    // A fixed seed makes the noise, and so the outcome, the same on every run.
    QRandomGenerator random(17);
    // Overwrites the middle third of the file, e.g. bytes 136533 to 273065 of 409600.
    for (qsizetype i = noisy.size() / 3; i < noisy.size() * 2 / 3; ++i)
        noisy[i] = char(random.bounded(256));
    writeBytes(oldDir() + QStringLiteral("/settings.mdb"), noisy);
    // Taken before both runs; the old folder must be unchanged after them.
    const auto before = snapshot(oldDir());

    // The time limit keeps a damaged file that makes the reader loop from holding up the test for
    // the full 120 s.
    const Run none = import({QStringLiteral("--time-limit"), QStringLiteral("60")});
    QCOMPARE(none.exitCode, 1);
    QVERIFY2(
        none.out.contains(QRegularExpression(QStringLiteral("FAILED: ProcessLibrary.mdb: .*read before: \\d+ table"))),
        qPrintable(none.out));
    QVERIFY2(none.out.contains(QRegularExpression(QStringLiteral("FAILED: settings.mdb: "))), qPrintable(none.out));
    QVERIFY(none.out.contains(QRegularExpression(QStringLiteral("Verodan.mdb +1 +8 +0 +0 +not replaced"))));
    QVERIFY(none.out.contains(QLatin1String("2 of 3 file(s) FAILED")));
    QVERIFY2(none.out.contains(QLatin1String("Nothing was replaced: ProcessLibrary.mdb, settings.mdb could not be "
                                             "read")),
             qPrintable(none.out));
    QVERIFY(none.out.contains(QLatin1String("--partial")));
    // Without --partial nothing may be created, not even the target folder.
    QVERIFY(!QFileInfo::exists(newDir()));

    // Same files, now with --partial. It still exits with 1 because two files failed, but the good
    // one is written.
    const Run r = import({QStringLiteral("--time-limit"), QStringLiteral("60"), QStringLiteral("--partial")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(
        r.out.contains(QRegularExpression(QStringLiteral("FAILED: ProcessLibrary.mdb: .*read before: \\d+ table"))),
        qPrintable(r.out));
    QVERIFY2(r.out.contains(QRegularExpression(QStringLiteral("FAILED: settings.mdb: "))), qPrintable(r.out));
    QVERIFY(r.out.contains(QRegularExpression(QStringLiteral("Verodan.mdb +1 +8 +0 +0 +imported"))));
    QVERIFY(r.out.contains(QLatin1String("2 of 3 file(s) FAILED")));
    QVERIFY(!r.out.contains(QLatin1String("Nothing was replaced")));
    // Hidden and System are included so a leftover temporary or journal would show up here.
    QCOMPARE(QDir(newDir()).entryList(QDir::Files | QDir::Hidden | QDir::System).join(QLatin1Char(' ')),
             QStringLiteral("Verodan.mdb"));
    QCOMPARE(Db(newFile(QStringLiteral("Verodan.mdb"))).value(QStringLiteral("SELECT count(*) FROM \"Table\"")),
             QStringLiteral("8"));
    // Neither run may touch the source folder, failed files included.
    QCOMPARE(snapshot(oldDir()), before);
}

void JetImportTest::failedImportLeavesWorkspaceAsItWas_data()
{
    // damage picks what failedImportLeavesWorkspaceAsItWas breaks; failure is the text the report
    // must contain, with %1 replaced by the tarnel.ini path.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("failure");
    QTest::newRow("plan cut at a page boundary") << "cut plan"
                                                 << "FAILED: Verodan.mdb: ";
    // The first 64 KiB of a real file still hold the catalogue's definition but not all its rows,
    // so the import fails on the catalogue's count.
    QTest::newRow("plan cut to its first 64 KiB: the catalogue is short")
        << "64k plan"
        << "FAILED: Verodan.mdb: the catalogue (MSysObjects) counts";
    QTest::newRow("plan all zeros") << "zero plan"
                                    << "FAILED: Verodan.mdb: not a Jet database: its first page is all zeros";
    QTest::newRow("library with a zeroed first page")
        << "zero first page"
        << "FAILED: ProcessLibrary.mdb: not a Jet database: its first page is all zeros";
    QTest::newRow("tarnel.ini a pipe") << "ini fifo"
                                       << "FAILED: tarnel.ini: %1 is a pipe (FIFO), not a regular file";
    QTest::newRow("tarnel.ini a device") << "ini device"
                                         << "FAILED: tarnel.ini: %1 is a device, not a regular file";
    // 16,777,217 bytes is 16 MiB plus one, the smallest size over the limit.
    QTest::newRow("tarnel.ini too large")
        << "ini large"
        << "FAILED: tarnel.ini: %1 is 16,777,217 bytes, more than the 16 MiB a tarnel.ini may have";
}

// An import over an existing workspace that fails in any file leaves every file of
// the workspace as it was, tarnel.ini included, and says why nothing was replaced.
void JetImportTest::failedImportLeavesWorkspaceAsItWas()
{
    QFETCH(QString, damage);
    QFETCH(QString, failure);
    // The old installation: a plan of 40 operations, settings, a library, tarnel.ini.
    Database plan;
    // 40 programs and 12 small tables make the plan long enough that cutting its last 4096-byte
    // page removes data the catalogue expects.
    Table programs;
    programs.name = QStringLiteral("programs");
    programs.columns = {{QStringLiteral("P_ID"), Type::Long, true}, {QStringLiteral("P_PART_NUMBER"), Type::Text}};
    for (int i = 1; i <= 40; ++i)
        programs.rows.push_back({{qint64(i), QStringLiteral("PN-%1").arg(i)}});
    plan.tables.push_back(programs);
    for (int i = 0; i < 12; ++i) {
        Table extra;
        extra.name = QStringLiteral("Items%1").arg(i);
        extra.columns = {{QStringLiteral("ID"), Type::Long, true}};
        extra.rows = {{{qint64(1)}}};
        plan.tables.push_back(extra);
    }
    const QByteArray planFile = build(plan);
    const QString ini = oldDir() + QStringLiteral("/tarnel.ini");
    QByteArray iniText = "[Tarnel]\r\nDatabasePath=C:\\Verodan\\Data\\\r\nReportPath=C:\\Verodan\\Reports\\\r\n";
    // Only one part of the old installation is damaged per row; every other file is written
    // intact, so the failure comes from that part alone.
    if (damage == QLatin1String("cut plan"))
        writeBytes(oldDir() + QStringLiteral("/Verodan.mdb"), planFile.left(planFile.size() - 4096));
    else if (damage == QLatin1String("64k plan"))
        writeBytes(oldDir() + QStringLiteral("/Verodan.mdb"),
                   fixtureBytes(QStringLiteral("testUnicodeCompV2003.mdb")).left(65536));
    else if (damage == QLatin1String("zero plan"))
        writeBytes(oldDir() + QStringLiteral("/Verodan.mdb"), QByteArray(planFile.size(), '\0'));
    else
        writeBytes(oldDir() + QStringLiteral("/Verodan.mdb"), planFile);
    // settings.mdb and ProcessLibrary.mdb are copies of real sample files, so they import unless
    // the row damages the library.
    copyFixture(QStringLiteral("test2V2000.mdb"), QStringLiteral("settings.mdb"));
    QByteArray library = fixtureBytes(QStringLiteral("testUnicodeCompV2003.mdb"));
    if (damage == QLatin1String("zero first page"))
        library.replace(0, 4096, QByteArray(4096, '\0'));
    writeBytes(oldDir() + QStringLiteral("/ProcessLibrary.mdb"), library);
    if (damage == QLatin1String("ini fifo")) {
        // A named pipe with owner-only access; reading it would block, so the import must reject
        // it by type before it opens it.
        QVERIFY(::mkfifo(QFile::encodeName(ini).constData(), 0600) == 0);
    } else if (damage == QLatin1String("ini device")) {
        // A symbolic link to /dev/null, which the import sees as a device.
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), ini));
    } else if (damage == QLatin1String("ini large")) {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(iniText);
        // resize extends the file with zero bytes up to one byte over 16 MiB, without writing
        // them.
        QVERIFY(f.resize(16 * 1024 * 1024 + 1));
    } else {
        writeBytes(ini, iniText);
    }

    // The workspace in use: its own 57-line tarnel.ini and databases, and a log.
    const Run created = run({QStringLiteral("create"), newDir()});
    QVERIFY2(created.exitCode == 0, qPrintable(created.out + created.err));
    // Its own tarnel.ini: [Tarnel], DatabasePath and 55 keys, 57 lines in all. It differs from the
    // old one, so an overwrite would show.
    QByteArray ownIni = "[Tarnel]\nDatabasePath=" + QFile::encodeName(newDir()) + "/\n";
    for (int i = 0; i < 55; ++i)
        ownIni += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
    writeBytes(newFile(QStringLiteral("tarnel.ini")), ownIni);
    // A -wal log next to the plan; it must survive, since removing it would lose what the
    // workspace wrote.
    writeBytes(newFile(QStringLiteral("Verodan.mdb-wal")), "the plan's log");
    const auto workspace = snapshot(newDir());

    // --force allows replacing the existing workspace, so a success here would change it; only the
    // failure keeps it as it was.
    const Run r = import({QStringLiteral("--force")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains(failure.contains(QLatin1String("%1")) ? failure.arg(ini) : failure), qPrintable(r.out));
    QVERIFY2(r.out.contains(QRegularExpression(QStringLiteral("\\nNothing was replaced: .* could not be read; the "
                                                              "files in .* were left as they were. With --partial"))),
             qPrintable(r.out));
    // tarnel.ini is part of the replacement; a failure elsewhere must stop it from being copied
    // too.
    QVERIFY(!r.out.contains(QLatin1String("tarnel.ini: copied")));
    // No damaged file may pass as an empty database, e.g. a summary like "Jet 4, 0 table(s)".
    QVERIFY(!r.out.contains(QRegularExpression(QStringLiteral("Jet \\d, 0 table\\(s\\)"))));
    QCOMPARE(snapshot(newDir()), workspace);
}

// Copies of a Jet file with a page cut off, zeroed or scribbled over: each either
// imports with all its tables' rows or fails cleanly, with nothing written. None may
// pass for a database without tables.
void JetImportTest::mutatedCopiesImportOrFailCleanly()
{
    // Three tables of 30, 120 and 210 rows, so the rows fill several pages and damage to any one
    // of them can lose rows.
    Database jet;
    std::map<QString, int> expected;
    for (int t = 0; t < 3; ++t) {
        Table table;
        table.name = QStringLiteral("T%1").arg(t);
        table.columns = {{QStringLiteral("ID"), Type::Long, true},
                         {QStringLiteral("Name"), Type::Text},
                         {QStringLiteral("Notes"), Type::Memo}};
        // t = 0, 1, 2 gives 30, 120, 210 rows.
        const int rows = 30 + 90 * t;
        for (int i = 1; i <= rows; ++i)
            table.rows.push_back({{qint64(i), QStringLiteral("name %1").arg(i), QStringLiteral("note %1").arg(i)}});
        expected[table.name] = rows;
        jet.tables.push_back(table);
    }
    const QByteArray good = build(jet);
    const qsizetype page = 4096;
    // Whole pages in the good file. At least 6 are needed for the 15 copies checked below.
    const qsizetype pages = good.size() / page;
    QVERIFY(pages >= 6);
    // A fixed seed keeps the scribbled bytes, and so the results, the same on every run.
    QRandomGenerator random(4711);
    QList<std::pair<QString, QByteArray>> copies;
    // Page 0 is left whole in the zeroed and scribbled copies, and the shortest truncated copy
    // keeps only page 0. Each page p from 1 gives three copies: the first p pages, page p zeroed,
    // and 64 random bytes in page p. With 6 pages that is 5 × 3 = 15 copies.
    for (qsizetype p = 1; p < pages; ++p) {
        copies.append({QStringLiteral("first %1 pages").arg(p), good.left(p * page)});
        QByteArray zeroed = good;
        zeroed.replace(p * page, page, QByteArray(page, '\0'));
        copies.append({QStringLiteral("page %1 zeroed").arg(p), zeroed});
        QByteArray scribbled = good;
        for (int k = 0; k < 64; ++k)
            scribbled[p * page + random.bounded(int(page))] = char(random.bounded(256));
        copies.append({QStringLiteral("page %1 scribbled").arg(p), scribbled});
    }
    QVERIFY(copies.size() >= 15);
    int shortCatalogues = 0; // copies that lost the catalogue's rows but not its definition
    for (const auto &[what, bytes] : copies) {
        // Each copy starts from an empty target; otherwise one copy's success would make the next
        // fail with "already exists", or fail the check that no folder was created.
        QDir(newDir()).removeRecursively();
        writeBytes(oldDir() + QStringLiteral("/Verodan.mdb"), bytes);
        const Run r = import({QStringLiteral("--time-limit"), QStringLiteral("60")});
        const QString context = what + QLatin1Char('\n') + r.out + r.err;
        // Counted for the check at the end that at least one copy failed on the catalogue's count.
        if (r.out.contains(QLatin1String("the catalogue (MSysObjects) counts")))
            ++shortCatalogues;
        if (r.exitCode == 0) {
            Db db(newFile(QStringLiteral("Verodan.mdb")));
            // LIKE 'T_' matches T plus exactly one character, so T0 to T2 are found and
            // sqlite_sequence is left out.
            QVERIFY2(db.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'T_' "
                                              "ORDER BY name"))
                         == (QStringList{"T0", "T1", "T2"}),
                     qPrintable(context));
            // Every table must have all its rows; a success that lost rows fails here.
            for (const auto &[table, rows] : expected)
                QVERIFY2(db.value(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)) == QString::number(rows),
                         qPrintable(context));
        } else {
            // A failure must exit with 1, name the file, and leave no target folder behind.
            QVERIFY2(r.exitCode == 1 && r.out.contains(QLatin1String("FAILED: Verodan.mdb: ")), qPrintable(context));
            QVERIFY2(!QFileInfo::exists(newDir()), qPrintable(context));
        }
    }
    // At least one copy must hit the catalogue count check, so that path is actually exercised.
    QVERIFY(shortCatalogues > 0);
}

void JetImportTest::interruptedReplacementCompletes_data()
{
    // Index of the data row; for 0, 1 and 2 it is also how many renames are already done.
    QTest::addColumn<int>("renamed"); // files renamed before the kill; -1: the journal never took its name
    QTest::newRow("killed before the journal took its name") << -1;
    QTest::newRow("killed after the journal was written") << 0;
    QTest::newRow("killed after the first rename") << 1;
    QTest::newRow("killed after the last rename") << 2;
}

// A replacement killed at any point ends with all old files or all new ones once the
// folder is opened again; the plan's old log does not meet the new plan.
void JetImportTest::interruptedReplacementCompletes()
{
    // The replacement is set up by hand in each state a kill could leave it in, then
    // completePendingReplacement is run on the folder.
    QFETCH(int, renamed);
    const QString dir = newDir();
    QVERIFY(QDir().mkpath(dir));
    writeBytes(newFile(QStringLiteral("Verodan.mdb")), "old plan");
    writeBytes(newFile(QStringLiteral("Verodan.mdb-wal")), "old plan's log");
    writeBytes(newFile(QStringLiteral("tarnel.ini")), "old ini");
    // Each pair is a hidden temporary name and the target it replaces.
    const QList<verodan::FileRename> renames{{QStringLiteral(".Verodan.mdb.partial"), QStringLiteral("Verodan.mdb")},
                                             {QStringLiteral(".tarnel.ini.partial"), QStringLiteral("tarnel.ini")}};
    // Both new files are in place before the journal is written, since the journal only lists
    // names.
    verodan::writeCompleteFile(dir, renames[0].temporary, "new plan");
    verodan::writeCompleteFile(dir, renames[1].temporary, "new ini");
    // The journal as the replacement writes it, left where the kill stopped it.
    const QString journal = newFile(verodan::replacementJournalName());
    // The journal format: a header line, one tab-separated temporary/target pair per line, and
    // "end".
    const QByteArray text = "verodan file replacement 1\n.Verodan.mdb.partial\tVerodan.mdb\n"
                            ".tarnel.ini.partial\ttarnel.ini\nend\n";
    // For -1 the journal stays under its .tmp name, as if the kill came before it was renamed to
    // the final name.
    writeBytes(renamed < 0 ? journal + QStringLiteral(".tmp") : journal, text);
    // Does the first `renamed` renames as the replacement would: the target's -wal first, then the
    // target, then the rename. For 1, Verodan.mdb is new and tarnel.ini still old.
    for (int i = 0; i < renamed; ++i) {
        QFile::remove(newFile(renames[i].target + QStringLiteral("-wal")));
        QFile::remove(newFile(renames[i].target));
        QVERIFY(QFile::rename(newFile(renames[i].temporary), newFile(renames[i].target)));
    }

    // Returns the targets it still renamed. For renamed 0 that is both, for 1 only tarnel.ini, for
    // 2 none; for -1 nothing, since no journal has its final name.
    const QStringList done = verodan::completePendingReplacement(dir);
    QCOMPARE(done, renamed < 0 ? QStringList() : QStringList(QStringList{"Verodan.mdb", "tarnel.ini"}.mid(renamed)));
    QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // The .tmp journal must be gone; the .partial files may stay, since they belong to the caller.
    if (renamed < 0) {
        // Nothing began: the old files stay (the caller removes its temporary ones).
        QCOMPARE(readBytes(newFile(QStringLiteral("Verodan.mdb"))), QByteArray("old plan"));
        QCOMPARE(readBytes(newFile(QStringLiteral("tarnel.ini"))), QByteArray("old ini"));
        QVERIFY(!files.contains(verodan::replacementJournalName() + QStringLiteral(".tmp")));
        return;
    }
    // Only the two targets remain: journal, temporaries and the old -wal are all gone, so the old
    // log never meets the new plan.
    QCOMPARE(files, (QStringList{"Verodan.mdb", "tarnel.ini"}));
    QCOMPARE(readBytes(newFile(QStringLiteral("Verodan.mdb"))), QByteArray("new plan"));
    QCOMPARE(readBytes(newFile(QStringLiteral("tarnel.ini"))), QByteArray("new ini"));
    // Completing again finds nothing to do.
    QCOMPARE(verodan::completePendingReplacement(dir), QStringList());
}

// verodan-db import finishes a replacement pending in the new folder before it looks
// at the folder's files.
void JetImportTest::importCompletesPendingReplacementFirst()
{
    // The import's own work uses a real sample file; the pending replacement concerns another file
    // in the target folder.
    copyFixture(QStringLiteral("testUnicodeCompV2003.mdb"), QStringLiteral("Verodan.mdb"));
    QVERIFY(QDir().mkpath(newDir()));
    writeBytes(newFile(QStringLiteral("GageControl.mdb")), "old gages");
    verodan::writeCompleteFile(newDir(), QStringLiteral(".GageControl.mdb.partial"), "new gages");
    // Journal under its final name, so the replacement counts as begun and must be completed.
    writeBytes(newFile(verodan::replacementJournalName()),
               "verodan file replacement 1\n.GageControl.mdb.partial\tGageControl.mdb\nend\n");
    const Run r = import();
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(QLatin1String("Completed the interrupted replacement of GageControl.mdb")),
             qPrintable(r.out));
    QCOMPARE(readBytes(newFile(QStringLiteral("GageControl.mdb"))), QByteArray("new gages"));
    // Only the completed GageControl.mdb and the imported Verodan.mdb remain; the journal and the
    // temporary are gone.
    QCOMPARE(QDir(newDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{"GageControl.mdb", "Verodan.mdb"}));
}

// A file that takes longer than the time limit is stopped and reported; the others
// still import. The slow child is a stand-in that waits until it is killed, so the
// limit can be generous for the file that is read.
void JetImportTest::timeLimitStopsTheChild()
{
    copyFixture(QStringLiteral("testUnicodeCompV2003.mdb"), QStringLiteral("Verodan.mdb"));
    copyFixture(QStringLiteral("test2V2000.mdb"), QStringLiteral("big.mdb"));
    // The script treats its second argument: for any path ending in /big.mdb it sleeps until
    // killed, and for everything else it runs the real tool with the same arguments.
    const QString child = tmp_->filePath(QStringLiteral("child.sh"));
    writeBytes(child, "#!/bin/sh\ncase \"$2\" in */big.mdb) exec sleep infinity ;; esac\n"
                      "exec \"$VERODAN_DB_TOOL\" \"$@\"\n");
    QVERIFY(QFile::setPermissions(child, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // importWorkspace is called in-process, with the script as the child program and a 10 s limit.
    // --partial is set so the file that is read is still written.
    verodan::jet::ImportOptions o;
    o.oldDir = oldDir();
    o.newDir = newDir();
    o.partial = true;
    o.timeLimitSeconds = 10;
    o.childProgram = child;
    // The report goes to a FILE*; a temporary file collects it so it can be read back after the
    // call.
    FILE *out = std::tmpfile();
    QVERIFY(out);
    const int status = verodan::jet::importWorkspace(o, out);
    // The file position is at the end after writing; rewinding lets the loop read the whole
    // report.
    std::rewind(out);
    QByteArray text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;)
        text.append(buf, qsizetype(n));
    std::fclose(out);
    // 1 because big.mdb failed, although Verodan.mdb was imported.
    QCOMPARE(status, 1);
    QVERIFY2(text.contains("FAILED: big.mdb: no end within 10 s (time limit"), text.constData());
    QVERIFY(QFileInfo::exists(newFile(QStringLiteral("Verodan.mdb"))));
    QVERIFY(!QFileInfo::exists(newFile(QStringLiteral("big.mdb"))));
}

// The child runs under the memory limit: with too little it cannot even start, and
// the report says which limit stopped it.
void JetImportTest::memoryLimitAppliesToTheChild()
{
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer needs a large address space, so this build runs the child without the limit
    // and the test cannot fail as expected.
    QSKIP("an AddressSanitizer build runs the child without an address-space limit");
#endif
    copyFixture(QStringLiteral("testUnicodeCompV2003.mdb"), QStringLiteral("Verodan.mdb"));
    // 64 MB is too little for the child to start, so this always fails and the report must name
    // the limit.
    const Run r = import({QStringLiteral("--memory-limit"), QStringLiteral("64")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains(QLatin1String("FAILED: Verodan.mdb: ")), qPrintable(r.out));
    QVERIFY(r.out.contains(QLatin1String("(memory limit 64 MB; see --memory-limit)")));
    QVERIFY(!QFileInfo::exists(newFile(QStringLiteral("Verodan.mdb"))));
}

// libmdb talks on stderr about damaged pages; the user sees that only with --verbose.
void JetImportTest::libmdbMessagesOnlyWhenVerbose()
{
    Database jet;
    jet.tables.push_back(everyType());
    // 500 more rows, so cutting two pages removes data pages that libmdb then reports on.
    for (int i = 100; i < 600; ++i)
        jet.tables[0].rows.push_back({{qint64(i),
                                       true,
                                       qint64(1),
                                       qint64(2),
                                       qint64(3),
                                       qint64(4),
                                       1.5,
                                       2.5,
                                       3.5,
                                       QStringLiteral("row %1").arg(i),
                                       {},
                                       {},
                                       {},
                                       {}}});
    const QByteArray good = build(jet);
    QFile cut(oldDir() + QStringLiteral("/Verodan.mdb"));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // The last two 4096-byte pages are cut off.
    cut.write(good.left(good.size() - 2 * 4096));
    cut.close();
    const Run quiet = import();
    QCOMPARE(quiet.exitCode, 1);
    QVERIFY(!quiet.out.contains(QLatin1String("[libmdb]")));
    // Without --verbose, libmdb's stderr is held back entirely and only a hint is printed.
    QVERIFY(quiet.err.isEmpty());
    QVERIFY(quiet.out.contains(QLatin1String("libmdb's messages are shown with --verbose")));
    const Run loud = import({QStringLiteral("--verbose")});
    QCOMPARE(loud.exitCode, 1);
    // With --verbose, libmdb's messages appear on stdout, tagged [libmdb].
    QVERIFY2(loud.out.contains(QLatin1String("[libmdb]")), qPrintable(loud.out));
}

void JetImportTest::refusesExistingTargetWithoutForce()
{
    copyFixture(QStringLiteral("testUnicodeCompV2003.mdb"), QStringLiteral("Verodan.mdb"));
    QVERIFY(QDir().mkpath(newDir()));
    // A target file that is not a database, so the test can see whether it was replaced.
    QFile existing(newFile(QStringLiteral("Verodan.mdb")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    // Without --force the import stops before writing; the error goes to stderr and names the
    // flag.
    const Run refused = import();
    QCOMPARE(refused.exitCode, 1);
    QVERIFY(refused.err.contains(QLatin1String("Verodan.mdb already exists in")));
    QVERIFY(refused.err.contains(QLatin1String("--force")));
    QFile f(newFile(QStringLiteral("Verodan.mdb")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("mine"));
    f.close();
    // With --force the same file is replaced by the imported one with its 8 rows.
    const Run forced = import({QStringLiteral("--force")});
    QVERIFY2(forced.exitCode == 0, qPrintable(forced.out + forced.err));
    QCOMPARE(Db(newFile(QStringLiteral("Verodan.mdb"))).value(QStringLiteral("SELECT count(*) FROM \"Table\"")),
             QStringLiteral("8"));
}

void JetImportTest::dryRunListsOnly()
{
    copyFixture(QStringLiteral("testUnicodeCompV2003.mdb"), QStringLiteral("Verodan.mdb"));
    copyFixture(QStringLiteral("test2V2000.mdb"), QStringLiteral("settings.mdb"));
    const Run r = import({QStringLiteral("--dry-run")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY(r.out.contains(QLatin1String("Dry run")));
    // The listing gives rows and columns per table from both files, while nothing is written and
    // no target folder is made.
    QVERIFY(r.out.contains(QRegularExpression(QStringLiteral("Table +8 rows, 2 columns"))));
    QVERIFY(r.out.contains(QRegularExpression(QStringLiteral("MSP_PROJECTS +1 rows, 74 columns"))));
    QVERIFY(!QFileInfo::exists(newDir()));
}

// Windows let the old program open "VERODAN.MDB" as "Verodan.mdb"; here the names
// must match exactly.
void JetImportTest::programFilesTakeTheProgramsSpelling()
{
    // VERODAN.MDB is a name the program opens, so it takes the program's spelling. Other.MDB is
    // not, so it keeps its own.
    copyFixture(QStringLiteral("testUnicodeCompV2003.mdb"), QStringLiteral("VERODAN.MDB"));
    copyFixture(QStringLiteral("test2V2000.mdb"), QStringLiteral("Other.MDB"));
    const Run r = import();
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY(r.out.contains(QLatin1String("imported as Verodan.mdb, the name the program opens")));
    QCOMPARE(QDir(newDir()).entryList(QDir::Files, QDir::Name), (QStringList{"Other.MDB", "Verodan.mdb"}));
}

void JetImportTest::refusesSameFolder()
{
    copyFixture(QStringLiteral("testUnicodeCompV2003.mdb"), QStringLiteral("Verodan.mdb"));
    const auto before = snapshot(oldDir());
    // The same folder spelled with a trailing "/./", so the two paths must be compared after
    // normalising. --force does not allow it.
    const Run r =
        run({QStringLiteral("import"), oldDir(), oldDir() + QStringLiteral("/./"), QStringLiteral("--force")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(QLatin1String("the same folder")));
    QCOMPARE(snapshot(oldDir()), before);
}

void JetImportTest::iniCopy_data()
{
    // tarnel.ini bytes before and after copyIni, and how many warnings it must give.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("warnings");
    // Paths under /old/inst are moved to /new/here, /srv/gc.mdb is left alone, the non-UTF-8 byte
    // in TabName1 is copied as it is, and CRLF line ends stay.
    QTest::newRow("paths into the old folder move, others stay, line ends kept")
        << QByteArray("[Tarnel]\r\nDatabasePath=/old/inst/\r\nReportPath=/old/inst/Reports/\r\nGageControlDatabase=/"
                      "srv/gc.mdb\r\n"
                      "TabName1=Pr\xf6"
                      "cess\r\nUserMenuCommand1=/old/inst/bin/calc\r\n")
        << QByteArray("[Tarnel]\r\nDatabasePath=/new/here/\r\nReportPath=/new/here/Reports/\r\nGageControlDatabase=/"
                      "srv/gc.mdb\r\n"
                      "TabName1=Pr\xf6"
                      "cess\r\nUserMenuCommand1=/new/here/bin/calc\r\n")
        << 0;
    // /old/inst2 starts with /old/inst but is another folder, so only a whole path component may
    // match.
    QTest::newRow("a folder that only starts like the old one stays")
        << QByteArray("[Tarnel]\nReportPath=/old/inst2/Reports/\n")
        << QByteArray("[Tarnel]\nReportPath=/old/inst2/Reports/\n") << 0;
    // DatabasePath moves to the new folder. GageControlDatabase ends in GageControl.mdb, one of
    // the imported names, so it points into the new folder too. ReportPath cannot be mapped, stays
    // as it is, and gives the one warning.
    QTest::newRow("Windows paths: the databases and the imported gage file move, the rest is reported")
        << QByteArray("[Tarnel]\nDatabasePath=C:\\Verodan\\\nGageControlDatabase=\\\\srv\\cal\\GageControl.mdb\n"
                      "ReportPath=C:\\Verodan\\Reports\\\n")
        << QByteArray("[Tarnel]\nDatabasePath=/new/here/\nGageControlDatabase=/new/here/GageControl.mdb\n"
                      "ReportPath=C:\\Verodan\\Reports\\\n")
        << 1;
    // Only [Tarnel] entries are rewritten; comments and other sections are copied byte for byte
    // even when they mention the old folder.
    QTest::newRow("other sections and comments are kept as they are")
        << QByteArray("; comment /old/inst\n[Other]\nPath=C:\\x\n[Tarnel]\nTab=4\n")
        << QByteArray("; comment /old/inst\n[Other]\nPath=C:\\x\n[Tarnel]\nTab=4\n") << 0;
}

void JetImportTest::iniCopy()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(int, warnings);
    // Called directly with the old and new folders and the names of the imported database files.
    const verodan::jet::IniCopy c =
        verodan::jet::copyIni(before, QStringLiteral("/old/inst"), QStringLiteral("/new/here"),
                              {QStringLiteral("Verodan.mdb"), QStringLiteral("GageControl.mdb")}, true);
    QCOMPARE(c.content, after);
    QCOMPARE(c.warnings.size(), warnings);
}

// The program, finding a Jet file where it expects its own database, says what the
// file is and how to convert it, instead of SQLite's "file is not a database".
void JetImportTest::programNamesTheImportForJetFiles()
{
    copyFixture(QStringLiteral("test2V2000.mdb"), QStringLiteral("Verodan.mdb"));
    // Opens the Jet sample through the program's own connection class, as the program would at
    // start.
    SqlConnection c(QStringLiteral("ADOConnection1"));
    try {
        c.open(oldDir() + QStringLiteral("/Verodan.mdb"));
        QFAIL("a Jet file opened as a database");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(QLatin1String("verodan-db import")), qPrintable(e.message()));
        QVERIFY(e.message().contains(oldDir() + QStringLiteral("/Verodan.mdb")));
        QVERIFY(e.message().contains(QLatin1String("Jet")));
    }
    // After the refused open the connection must stay closed.
    QVERIFY(!c.isOpen());
}

// The test needs no GUI, so the main function creates a QCoreApplication.
QTEST_GUILESS_MAIN(JetImportTest)
#include "tst_jetimport.moc"
