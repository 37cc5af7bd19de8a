/*
 * Converts the Jet databases of an old workspace into SQLite files. The parent side, Importer,
 * lists the old folder and starts one child process per database. By default the child is this
 * program run with "read-jet". The parent reads the child's tab-separated report lines from its
 * standard output while enforcing time, CPU and memory limits. The child side, readJet, reads each
 * table through Reader and copies it with TableCopy into a new file. It then adds the program's
 * indexes and sets WAL mode. Files are written under ".partial" names, and replaceFilesTogether
 * puts them in place together with the rewritten tarnel.ini, unless a failure blocks this.
 */
#include "tools/jetimport.h"

#include "data/errors.h"
#include "data/jetfile.h"
#include "data/replacejournal.h"
#include "tools/importini.h"
#include "tools/jetreader.h"
#include "tools/schema.h"
#include "tools/sqlitedb.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace verodan::jet {

using dbtool::ToolError;

// Days are counted from 1899-12-30, and the fraction is the time of day. Example: 2.5 gives
// "1900-01-01 12:00:00". Because the fraction's magnitude is used, -1.25 gives "1899-12-29
// 06:00:00". An empty result means the value lies outside the range.
QByteArray dateText(double jetDate)
{
    // 100-01-01 and 9999-12-31, the ends of the Jet date range.
    if (!std::isfinite(jetDate) || jetDate < -657434.0 || jetDate >= 2958466.0)
        return {};
    const double whole = std::trunc(jetDate);
    qint64 day = qint64(whole);
    qint64 seconds = std::llround(std::fabs(jetDate - whole) * 86400.0);
    // Rounding to whole seconds can give 86400, for example from a fraction of 0.999999999. The
    // value is then carried into the next day at 00:00:00.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++day;
    }
    const QDate date = QDate(1899, 12, 30).addDays(day);
    if (!date.isValid() || date.year() > 9999)
        return {};
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                                int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
    return QByteArray(buf, n);
}

QByteArray currencyText(qint64 units)
{
    const bool negative = units < 0;
    // Negating in unsigned arithmetic also works for the smallest qint64, whose magnitude does not
    // fit in a signed value.
    const quint64 a = negative ? 0 - quint64(units) : quint64(units);
    QByteArray text = QByteArray::number(a / 10000);
    // Units are ten-thousandths, and trailing zeros of the fraction are dropped. Examples: -12345
    // gives "-1.2345", 15000 gives "1.5", and 20000 gives "2".
    if (const quint64 fraction = a % 10000) {
        char buf[8];
        std::snprintf(buf, sizeof buf, ".%04u", unsigned(fraction));
        text += buf;
        while (text.endsWith('0'))
            text.chop(1);
    }
    if (negative)
        text.prepend('-');
    return text;
}

QByteArray singleText(float value)
{
    char buf[64];
    // to_chars without a precision gives the shortest text that reads back as the same float, so
    // 0.1f gives "0.1".
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return QByteArray(buf, int(r.ptr - buf));
}

namespace {

// ---------------------------------------------------------------------------
// The child's report: one line per event, fields separated by tabs.

QByteArray escaped(const QString &text)
{
    QByteArray b = text.toUtf8();
    // Backslashes are doubled first, so the backslashes of the later escapes are not doubled
    // again. Tabs and newlines must not appear raw, because they separate fields and lines.
    b.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n").replace('\r', "\\r");
    return b;
}

QString unescaped(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash before any other character yields that character, so "\\" gives one
        // backslash. A lone trailing backslash is kept as it is.
        if (field[i] == '\\' && i + 1 < field.size()) {
            const char c = field[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += field[i];
        }
    }
    return QString::fromUtf8(out);
}

// Where the child's report lines go: its standard output, or nowhere in benchmarks.
FILE *reportStream = stdout;

// Each event is written as one line and flushed at once, so the parent sees it while the child is
// still running. With a null stream, the line is built and then dropped.
void report(std::initializer_list<QString> fields)
{
    QByteArray line;
    for (const QString &f : fields) {
        if (!line.isEmpty())
            line += '\t';
        line += escaped(f);
    }
    line += '\n';
    if (!reportStream)
        return;
    std::fwrite(line.constData(), 1, size_t(line.size()), reportStream);
    std::fflush(reportStream);
}

// Tables and any other kinds give an empty name; readJet reports a skip only for the named kinds.
QString kindName(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Query: return QStringLiteral("query");
    case ObjectKind::LinkedTable: return QStringLiteral("linked table");
    case ObjectKind::Form: return QStringLiteral("form");
    case ObjectKind::Report: return QStringLiteral("report");
    case ObjectKind::Macro: return QStringLiteral("macro");
    case ObjectKind::Module: return QStringLiteral("module");
    default: return {};
    }
}

// ---------------------------------------------------------------------------
// Writing the SQLite file

class SqliteFile {
public:
    // An existing file is refused, so a copy never lands on top of older data. The parent removes
    // leftovers before starting the child.
    explicit SqliteFile(const QString &fileName) : fileName_(fileName)
    {
        if (QFileInfo::exists(fileName))
            throw ToolError(QStringLiteral("%1 already exists").arg(fileName));
        if (sqlite3_open_v2(QFile::encodeName(fileName).constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr)
            != SQLITE_OK)
            fail(QStringLiteral("cannot create"));
    }
    ~SqliteFile() { sqlite3_close_v2(db_); }
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    void exec(const QString &sql)
    {
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql.left(200));
    }
    sqlite3_stmt *prepare(const QString &sql)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            fail(sql.left(200));
        return st;
    }
    sqlite3 *handle() const { return db_; }
    // The message is read from the handle's latest error, so fail must follow the failing call
    // directly.
    [[noreturn]] void fail(const QString &what) const
    {
        throw ToolError(QStringLiteral("%1: %2 (%3)").arg(fileName_, QString::fromUtf8(sqlite3_errmsg(db_)), what));
    }
    // sqlite3_close fails while any statement is unfinalized, so every Statement must be gone by
    // then. Clearing db_ afterwards turns the destructor's close into a call on null.
    void close()
    {
        if (sqlite3_close(db_) != SQLITE_OK)
            fail(QStringLiteral("close"));
        db_ = nullptr;
    }

private:
    QString fileName_;
    sqlite3 *db_ = nullptr;
};

// Finalizes the statement when it goes out of scope, including when a ToolError is thrown
// mid-copy.
struct Statement {
    sqlite3_stmt *st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

QString quoted(const QString &name)
{
    // Identifier quoting with doubled quotes: a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

const char *declaredType(ColumnKind kind)
{
    using schema::ColumnType;
    switch (kind) {
    case ColumnKind::Boolean: return schema::declaredType(ColumnType::Boolean);
    case ColumnKind::Byte:
    case ColumnKind::Integer:
    case ColumnKind::Long:
    case ColumnKind::Complex: return schema::declaredType(ColumnType::Integer);
    // A single keeps its precision: the program shows it to 7 digits, not 15.
    case ColumnKind::Single: return schema::declaredType(ColumnType::Single);
    case ColumnKind::Double: return schema::declaredType(ColumnType::Real);
    // Numeric affinity, read by the program as a floating-point field.
    case ColumnKind::Currency: return "CURRENCY";
    case ColumnKind::Decimal: return "DECIMAL";
    case ColumnKind::DateTime: return schema::declaredType(ColumnType::DateTime);
    case ColumnKind::Text:
    case ColumnKind::Guid: return schema::declaredType(ColumnType::Text);
    case ColumnKind::Memo: return schema::declaredType(ColumnType::Memo);
    case ColumnKind::Binary:
    case ColumnKind::Ole:
    case ColumnKind::Unknown: return schema::declaredType(ColumnType::Blob);
    }
    // Reached only for a value outside the enumerators listed above.
    return "BLOB";
}

// The table's key: the one autonumber column becomes SQLite's row key, so its
// numbers stay and new rows continue from the old counter; without one, the
// table's primary key is declared as it was.
struct KeyPlan {
    int rowKey = -1;        // column index of the autonumber key
    QStringList primaryKey; // when there is no autonumber key
    QStringList uniqueKey;  // the old primary key, when the autonumber is not it
};

// A column becomes the row key only when exactly one Long autonumber column exists; with two or
// more, none does. Example: autonumber ID with primary key (Code, Year) gives rowKey ID and a
// unique index on (Code, Year). With primary key (ID), no extra index is made.
KeyPlan keyPlan(const TableInfo &t)
{
    KeyPlan k;
    int autos = 0;
    for (size_t i = 0; i < t.columns.size(); ++i)
        if (t.columns[i].autoNumber && t.columns[i].kind == ColumnKind::Long) {
            ++autos;
            k.rowKey = int(i);
        }
    if (autos != 1)
        k.rowKey = -1;
    if (k.rowKey < 0) {
        k.primaryKey = t.primaryKey;
    } else {
        const QString &key = t.columns[size_t(k.rowKey)].name;
        if (!t.primaryKey.isEmpty() && !(t.primaryKey.size() == 1 && t.primaryKey[0] == key))
            k.uniqueKey = t.primaryKey;
    }
    return k;
}

// A row-key column gets the Key declared type. A PRIMARY KEY clause is added only when there is no
// row key and the old table had a primary key.
QString createTableSql(const TableInfo &t, const KeyPlan &k)
{
    QStringList cols;
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const ColumnInfo &c = t.columns[i];
        cols << quoted(c.name) + QLatin1Char(' ')
                    + QLatin1String(int(i) == k.rowKey ? schema::declaredType(schema::ColumnType::Key)
                                                       : declaredType(c.kind));
    }
    if (!k.primaryKey.isEmpty()) {
        QStringList pk;
        for (const QString &c : k.primaryKey)
            pk << quoted(c);
        cols << QStringLiteral("PRIMARY KEY (%1)").arg(pk.join(QStringLiteral(", ")));
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(t.name), cols.join(QStringLiteral(", ")));
}

// A number that a double holds exactly enough to give back its decimal text is
// stored as a real; a whole one as an integer. Otherwise the nearest real is
// stored and the caller counts a warning.
bool bindDecimal(sqlite3_stmt *st, int index, const QByteArray &text)
{
    // Text with no '.' that fits a qint64 is bound as an integer. Anything else, including
    // integers too large for qint64, is parsed as a double. The function returns true only when
    // the double's shortest text equals the input. Example: "1.25" round-trips and returns true.
    // "12345678901234567.5" prints back as "12345678901234568" and returns false.
    if (!text.contains('.')) {
        qint64 i = 0;
        const auto r = std::from_chars(text.constData(), text.constData() + text.size(), i);
        if (r.ec == std::errc() && r.ptr == text.constData() + text.size()) {
            sqlite3_bind_int64(st, index, i);
            return true;
        }
    }
    double d = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), d);
    sqlite3_bind_double(st, index, d);
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return QByteArray::fromRawData(buf, int(r.ptr - buf)) == text;
}

class TableCopy {
public:
    // Holds references to the reader, database and table, which must outlive it. run is called
    // once, and warnings is read after it.
    TableCopy(Reader &reader, SqliteFile &db, const TableInfo &table) : reader_(reader), db_(db), t_(table) {}

    qint64 run()
    {
        const KeyPlan k = keyPlan(t_);
        db_.exec(createTableSql(t_, k));
        if (!k.uniqueKey.isEmpty()) {
            QStringList cols;
            for (const QString &c : k.uniqueKey)
                cols << quoted(c);
            // The old primary key becomes a unique index named "pk_" plus the table name.
            db_.exec(
                QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                    .arg(quoted(QStringLiteral("pk_") + t_.name), quoted(t_.name), cols.join(QStringLiteral(", "))));
        }
        QStringList marks;
        for (size_t i = 0; i < t_.columns.size(); ++i)
            marks << QStringLiteral("?");
        Statement ins{db_.prepare(
            QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quoted(t_.name), marks.join(QLatin1Char(','))))};
        // SQLITE_STATIC keeps only a pointer, so each date's text must stay alive until the row is
        // stepped. One buffer per column keeps every date of the row valid at the same time.
        dates_.resize(t_.columns.size());
        // The counters are per column, and warnings reads them after the copy.
        rounded_.assign(t_.columns.size(), 0);
        notDates_.assign(t_.columns.size(), 0);
        // readRows calls insert once per row, and its count is checked against the declared row
        // count in readJet.
        const qint64 rows = reader_.readRows(t_, [&](const std::vector<Value> &row) { insert(ins.st, row); });
        // The old counter is carried over, so numbers the old table had already handed out are not
        // reused. Example: keys up to 120 with an old counter of 150 give seq 150.
        if (k.rowKey >= 0 && t_.lastAutoNumber > 0) {
            // SQLite numbers new rows after the highest of seq and the largest key.
            Statement up{db_.prepare(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?1) WHERE name = ?2"))};
            const QByteArray name = t_.name.toUtf8();
            sqlite3_bind_int64(up.st, 1, t_.lastAutoNumber);
            sqlite3_bind_text(up.st, 2, name.constData(), int(name.size()), SQLITE_STATIC);
            if (sqlite3_step(up.st) != SQLITE_DONE)
                db_.fail(QStringLiteral("sqlite_sequence"));
            // When the UPDATE touched no row, the table has no entry yet, and one is inserted.
            // This happens, for example, when no rows were copied.
            if (sqlite3_changes(db_.handle()) == 0) {
                Statement add{db_.prepare(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?2, ?1)"))};
                sqlite3_bind_int64(add.st, 1, t_.lastAutoNumber);
                sqlite3_bind_text(add.st, 2, name.constData(), int(name.size()), SQLITE_STATIC);
                if (sqlite3_step(add.st) != SQLITE_DONE)
                    db_.fail(QStringLiteral("sqlite_sequence"));
            }
        }
        return rows;
    }

    // Gives at most two lines per column, each with a count, instead of one warning per value.
    QStringList warnings() const
    {
        QStringList w;
        for (size_t i = 0; i < t_.columns.size(); ++i) {
            if (rounded_[i])
                w << QStringLiteral("table \"%1\", column \"%2\": %3 value(s) with more digits than a real number "
                                    "holds, stored rounded")
                         .arg(t_.name, t_.columns[i].name)
                         .arg(rounded_[i]);
            if (notDates_[i])
                w << QStringLiteral("table \"%1\", column \"%2\": %3 value(s) outside the dates 100-01-01 .. "
                                    "9999-12-31, kept as numbers")
                         .arg(t_.name, t_.columns[i].name)
                         .arg(notDates_[i]);
        }
        return w;
    }

private:
    // Row entries line up with the table's columns; SQLite parameters are 1-based, hence p = i +
    // 1. Text and blobs are bound without copying, which is valid because the row outlives the
    // step.
    void insert(sqlite3_stmt *st, const std::vector<Value> &row)
    {
        for (size_t i = 0; i < row.size(); ++i) {
            const Value &v = row[i];
            const int p = int(i) + 1;
            if (v.null) {
                sqlite3_bind_null(st, p);
                continue;
            }
            switch (t_.columns[i].kind) {
            case ColumnKind::Boolean:
            case ColumnKind::Byte:
            case ColumnKind::Integer:
            case ColumnKind::Long:
            case ColumnKind::Complex: sqlite3_bind_int64(st, p, v.integer); break;
            case ColumnKind::Double: sqlite3_bind_double(st, p, v.real); break;
            case ColumnKind::Single: {
                // The value as the user typed it ("0.1"), not the float's binary
                // expansion (0.10000000149011612).
                const QByteArray text = singleText(float(v.real));
                double d = v.real;
                std::from_chars(text.constData(), text.constData() + text.size(), d);
                sqlite3_bind_double(st, p, d);
                break;
            }
            case ColumnKind::Currency:
                // Whole amounts are stored as integers; for example, 50000 units gives 5. Any
                // other amount goes through its decimal text.
                if (v.integer % 10000 == 0)
                    sqlite3_bind_int64(st, p, v.integer / 10000);
                else if (!bindDecimal(st, p, currencyText(v.integer)))
                    ++rounded_[i];
                break;
            case ColumnKind::Decimal:
                if (!bindDecimal(st, p, v.bytes))
                    ++rounded_[i];
                break;
            case ColumnKind::DateTime: {
                QByteArray &text = dates_[i];
                text = dateText(v.real);
                // A date outside the range keeps its raw day number as a real and is counted for
                // the warning.
                if (text.isEmpty()) {
                    ++notDates_[i];
                    sqlite3_bind_double(st, p, v.real);
                } else {
                    sqlite3_bind_text(st, p, text.constData(), int(text.size()), SQLITE_STATIC);
                }
                break;
            }
            case ColumnKind::Text:
            case ColumnKind::Memo:
            case ColumnKind::Guid:
                sqlite3_bind_text(st, p, v.bytes.constData(), int(v.bytes.size()), SQLITE_STATIC);
                break;
            case ColumnKind::Binary:
            case ColumnKind::Ole:
            case ColumnKind::Unknown:
                // A zero-length zeroblob keeps an empty value as an empty blob rather than NULL.
                if (v.bytes.isEmpty())
                    sqlite3_bind_zeroblob(st, p, 0);
                else
                    sqlite3_bind_blob(st, p, v.bytes.constData(), int(v.bytes.size()), SQLITE_STATIC);
                break;
            }
        }
        // The statement is reset before the result is checked, so the same prepared insert serves
        // every row.
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE)
            db_.fail(QStringLiteral("table \"%1\"").arg(t_.name));
    }

    Reader &reader_;
    SqliteFile &db_;
    const TableInfo &t_;
    std::vector<QByteArray> dates_;
    std::vector<qint64> rounded_;
    std::vector<qint64> notDates_;
};

// The indexes the program's own schema declares, on the imported tables that have
// their columns.
void addProgramIndexes(SqliteFile &db, const std::vector<TableInfo> &tables)
{
    for (const schema::IndexDef &idx : schema::indexes()) {
        const TableInfo *table = nullptr;
        for (const TableInfo &t : tables)
            if (t.name.compare(QLatin1String(idx.table), Qt::CaseInsensitive) == 0)
                table = &t;
        if (!table)
            continue;
        QStringList cols;
        for (const QString &wanted : QString::fromLatin1(idx.columns).split(QLatin1Char(','))) {
            for (const ColumnInfo &c : table->columns)
                if (c.name.compare(wanted.trimmed(), Qt::CaseInsensitive) == 0)
                    cols << quoted(c.name);
        }
        if (cols.size() != QString::fromLatin1(idx.columns).count(QLatin1Char(',')) + 1)
            continue;
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                    .arg(quoted(QLatin1String(idx.name)), quoted(table->name), cols.join(QStringLiteral(", "))));
    }
}

// The file was filled with synchronous=OFF, so it is reopened and fsynced after closing. This puts
// the data on disk before the parent renames it.
void flushToDisk(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadWrite) || ::fsync(f.handle()) != 0)
        throw ToolError(QStringLiteral("cannot write %1: %2").arg(fileName, f.errorString()));
}

// A truncated copy is the commonest damage; libmdb would read the missing pages
// as empty ones and lose their rows without a word.
void checkWholePages(const QString &fileName, int jetVersion)
{
    // Example: a 10,000-byte Jet 4 file leaves 1,808 bytes over a whole number of 4096-byte pages
    // and is rejected.
    const qint64 pageSize = jetVersion == 3 ? 2048 : 4096;
    const qint64 size = QFileInfo(fileName).size();
    if (size % pageSize != 0)
        throw JetError(QStringLiteral("the file is cut short: %1 bytes is not a whole number of %2-byte pages")
                           .arg(size)
                           .arg(pageSize));
}

// Reports "jet", then "skip" lines, then per table "begin", any "warn" lines and "table". "done"
// comes last. In list mode, a "table" line carries the row and column counts; in a copy, it
// carries rows and milliseconds. Errors are thrown, and readJetCommand turns them into an "error"
// line.
int readJet(const QString &jetFile, const QString &outFile, const QString &codePage, bool listOnly)
{
    Reader reader(jetFile, codePage);
    report({QStringLiteral("jet"), QString::number(reader.jetVersion()), reader.codePage()});
    checkWholePages(jetFile, reader.jetVersion());
    QStringList tables;
    for (const ObjectInfo &o : reader.objects()) {
        if (o.kind == ObjectKind::Table)
            tables << o.name;
        else if (!kindName(o.kind).isEmpty())
            report({QStringLiteral("skip"), kindName(o.kind), o.name});
    }
    if (listOnly) {
        for (const QString &name : tables) {
            const TableInfo t = reader.table(name);
            report({QStringLiteral("table"), name, QString::number(t.declaredRows), QString::number(t.columns.size())});
        }
        report({QStringLiteral("done")});
        return 0;
    }

    SqliteFile db(outFile);
    // Private until renamed: no journal and no syncing while it fills.
    db.exec(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-65536; "
                           "PRAGMA temp_store=MEMORY; BEGIN"));
    std::vector<TableInfo> infos;
    for (const QString &name : tables) {
        report({QStringLiteral("begin"), name});
        QElapsedTimer timer;
        timer.start();
        infos.push_back(reader.table(name));
        const TableInfo &t = infos.back();
        TableCopy copy(reader, db, t);
        const qint64 rows = copy.run();
        // A read that stops short of the declared count fails the whole file instead of dropping
        // rows.
        if (rows != t.declaredRows)
            throw JetError(QStringLiteral("table \"%1\": its definition counts %2 rows, %3 could be read")
                               .arg(name)
                               .arg(t.declaredRows)
                               .arg(rows));
        for (const QString &w : copy.warnings())
            report({QStringLiteral("warn"), w});
        report({QStringLiteral("table"), name, QString::number(rows), QString::number(timer.elapsed())});
    }
    addProgramIndexes(db, infos);
    db.exec(QStringLiteral("COMMIT"));
    // Several program instances may share one folder; the mode is stored in the file.
    db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // Closed before the fsync, so the file holds everything written and has no open handle left.
    db.close();
    flushToDisk(outFile);
    report({QStringLiteral("done")});
    return 0;
}

// ---------------------------------------------------------------------------
// The parent: finding the files, running the children, the summary

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString grouped(qint64 n)
{
    QString s = QString::number(n);
    // Commas are inserted from the right every three digits. A leading minus is never followed by
    // one, so -1234 gives "-1,234" and -123 stays "-123".
    for (qsizetype i = s.size() - 3; i > (n < 0 ? 1 : 0); i -= 3)
        s.insert(i, QLatin1Char(','));
    return s;
}

// Windows found "VERODAN.MDB" when the program asked for "Verodan.mdb"; here the
// names must match exactly, so the program's own files get its spelling.
QString targetName(const QString &name)
{
    // Names of the program's own files are matched in any case and replaced by the program's
    // spelling. Other names are kept as they are.
    for (const char *known :
         {schema::PlanFileName, schema::SettingsFileName, schema::LibraryFileName, schema::GageControlFileName})
        if (name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return QLatin1String(known);
    return name;
}

// One per database file: its counts come from the child's report lines. partial is empty in a dry
// run. failure is set only when ok is false.
struct FileResult {
    QString name;
    QString target; // the name in the new folder
    int jetVersion = 0;
    qint64 size = 0;
    qint64 tables = 0;
    qint64 rows = 0;
    QStringList skipped; // "query \"x\""
    QStringList warnings;
    QString readingTable; // the table begun and not finished
    bool ok = false;
    QString failure;
    QString partial; // temporary name of the written file
};

void removeWithCompanions(const QString &fileName)
{
    // Removes the file together with the SQLite files kept beside it. Missing ones are passed
    // over.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(fileName + QLatin1String(suffix));
}

// The databases the program opens in a workspace: one of them that is not a Jet
// file is a damaged copy, not some other file to pass over.
bool isWorkspaceDatabase(const QString &name)
{
    // The gage control file is not among these, so a damaged one is only listed as not imported
    // and does not block the replacement.
    for (const char *known : {schema::PlanFileName, schema::SettingsFileName, schema::LibraryFileName})
        if (name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Explains why a file was not recognised as Jet, judged from at most its first 4096 bytes.
QString notJetReason(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be read: %1").arg(f.errorString());
    const QByteArray head = f.read(4096);
    if (head.isEmpty())
        return QStringLiteral("the file is empty");
    if (head.count('\0') == head.size())
        return QStringLiteral("its first page is all zeros");
    return QStringLiteral("it does not start with the signature of a Jet database");
}

// A tarnel.ini is a few kilobytes of text; a device or a pipe under that name would be
// read without end.
constexpr qint64 IniSizeLimit = 16 * 1024 * 1024;

// The file is stat'ed, opened with O_NONBLOCK so that a FIFO put in its place cannot block the
// open, and then fstat'ed again. It is read to its end. Returns false with the reason in *why;
// *content is set only on success.
bool readIniFile(const QString &fileName, QByteArray *content, QString *why)
{
    const QByteArray name = QFile::encodeName(fileName);
    auto kind = [](mode_t mode) {
        return S_ISFIFO(mode)                   ? QStringLiteral("a pipe (FIFO)")
               : S_ISCHR(mode) || S_ISBLK(mode) ? QStringLiteral("a device")
               : S_ISSOCK(mode)                 ? QStringLiteral("a socket")
               : S_ISDIR(mode)                  ? QStringLiteral("a folder")
                                                : QStringLiteral("not a regular file");
    };
    auto tooLarge = [&](qint64 size) {
        *why = QStringLiteral("%1 is %2 bytes, more than the %3 MiB a tarnel.ini may have")
                   .arg(native(fileName), grouped(size))
                   .arg(IniSizeLimit / (1024 * 1024));
        return false;
    };
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        *why = QStringLiteral("cannot read %1: %2").arg(native(fileName), QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = QStringLiteral("%1 is %2, not a regular file").arg(native(fileName), kind(st.st_mode));
        return false;
    }
    if (qint64(st.st_size) > IniSizeLimit)
        return tooLarge(qint64(st.st_size));
    // Checked again on what was opened, which could have been swapped meanwhile.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = QStringLiteral("cannot read %1: %2").arg(native(fileName), QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = QStringLiteral("%1 is %2, not a regular file").arg(native(fileName), kind(st.st_mode));
        return false;
    }
    // Read to its end, but never past the limit, whatever its size said.
    QByteArray data;
    data.reserve(qsizetype(st.st_size) + 1);
    char buf[65536];
    // One chunk past the limit is enough to show the file is too large. A file of exactly the
    // limit reads a final 0 and is accepted.
    while (data.size() <= IniSizeLimit) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *why = QStringLiteral("cannot read %1: %2").arg(native(fileName), QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
        if (n == 0)
            break;
        data.append(buf, qsizetype(n));
    }
    if (data.size() > IniSizeLimit)
        return tooLarge(data.size());
    *content = data;
    return true;
}

// "Verodan.mdb, tarnel.ini" for the summary.
QString failedNames(const std::vector<FileResult> &results, bool iniFailed)
{
    // Names appear in the order of results, with tarnel.ini last.
    QStringList names;
    for (const FileResult &r : results)
        if (!r.ok)
            names << r.name;
    if (iniFailed)
        names << QStringLiteral("tarnel.ini");
    return names.join(QStringLiteral(", "));
}

// Runs one import: run does all the work and ends with summary. warnings_ and replaceFailure_ are
// gathered during run and printed in the summary.
class Importer {
public:
    Importer(const ImportOptions &o, FILE *out) : o_(o), out_(out) {}

    int run()
    {
        const QString oldDir = QDir::cleanPath(QDir(o_.oldDir).absolutePath());
        const QString newDir = QDir::cleanPath(QDir(o_.newDir).absolutePath());
        const QFileInfo oldInfo(oldDir);
        if (!oldInfo.isDir())
            throw ToolError(QStringLiteral("%1 is not a folder").arg(native(oldDir)));
        const QFileInfo newInfo(newDir);
        if (newInfo.exists() && !newInfo.isDir())
            throw ToolError(QStringLiteral("%1 is not a folder").arg(native(newDir)));
        // The two folders are compared as cleaned absolute paths, and through canonical paths when
        // the new folder exists. This also catches two names for the same folder.
        if (oldDir == newDir || (newInfo.exists() && oldInfo.canonicalFilePath() == newInfo.canonicalFilePath()))
            throw ToolError(QStringLiteral("OLD_DIR and NEW_DIR are the same folder; the old files are never "
                                           "written to, so the import needs a folder of its own"));

        // An import of this folder that a crash interrupted is finished first: its
        // temporary files would otherwise be taken for leftovers.
        if (!o_.dryRun && newInfo.isDir()) {
            try {
                const QStringList done = completePendingReplacement(newDir);
                if (!done.isEmpty())
                    print("Completed the interrupted replacement of %s in %s\n",
                          qPrintable(done.join(QStringLiteral(", "))), qPrintable(native(newDir)));
            } catch (const VerodanError &e) {
                // Turned into a ToolError, so the failure reaches importCommand's message like any
                // other.
                throw ToolError(e.message());
            }
        }

        // The files: every Jet database in the old folder, tarnel.ini, and the old
        // report files to mention. Pipes and devices are listed too, to be refused by
        // name rather than read without end.
        QStringList jetFiles, notJet;
        std::vector<FileResult> refused; // the workspace's own databases that cannot be read
        QString ini;
        const QFileInfoList entries = QDir(oldDir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QFileInfo &f : entries) {
            // Matched in any case. Its real spelling is used for reading, while the copy is always
            // written as "tarnel.ini".
            if (f.fileName().compare(QLatin1String("tarnel.ini"), Qt::CaseInsensitive) == 0) {
                ini = f.fileName();
                continue;
            }
            // Files without an .mdb suffix are imported only when they are Jet databases; other
            // files are passed over silently.
            if (f.suffix().compare(QLatin1String("mdb"), Qt::CaseInsensitive) != 0) {
                if (f.isFile() && isJetDatabaseFile(f.filePath()))
                    jetFiles << f.fileName();
                continue;
            }
            if (f.isFile() && isJetDatabaseFile(f.filePath())) {
                jetFiles << f.fileName();
                continue;
            }
            const QString why = f.isFile() ? notJetReason(f.filePath()) : QStringLiteral("it is not a regular file");
            // A workspace database that cannot be read becomes a failed result, which blocks the
            // replacement without --partial. Other .mdb files only add a warning.
            if (isWorkspaceDatabase(f.fileName())) {
                FileResult r;
                r.name = f.fileName();
                r.target = targetName(f.fileName());
                r.size = f.isFile() ? f.size() : 0;
                r.failure = QStringLiteral("not a Jet database: %1").arg(why);
                refused.push_back(r);
            } else {
                notJet << QStringLiteral("%1: not a Jet database (%2); not imported").arg(f.fileName(), why);
            }
        }
        QStringList reports;
        // Report files are searched in subfolders too and listed relative to the old folder.
        QDirIterator it(oldDir, {QStringLiteral("*.qr2"), QStringLiteral("*.QR2"), QStringLiteral("*.Qr2")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            reports << QDir(oldDir).relativeFilePath(it.next());
        reports.sort();
        // Refused workspace databases alone still continue, so their failure is reported in the
        // summary.
        if (jetFiles.isEmpty() && refused.empty())
            throw ToolError(QStringLiteral("no Jet database files (.mdb) in %1").arg(native(oldDir)));

        QStringList targets;
        for (const QString &name : jetFiles)
            targets << targetName(name);
        for (const FileResult &r : refused)
            targets << r.target;
        if (!ini.isEmpty())
            targets << QStringLiteral("tarnel.ini");
        QStringList existing;
        // Existing files are checked under their target names, the spellings the new folder will
        // get.
        for (const QString &t : targets)
            if (QFileInfo::exists(newDir + QLatin1Char('/') + t))
                existing << t;
        if (!existing.isEmpty() && !o_.force && !o_.dryRun)
            throw ToolError(QStringLiteral("%1 already %2 in %3; use --force to replace %4")
                                .arg(existing.join(QStringLiteral(", ")),
                                     existing.size() == 1 ? QStringLiteral("exists") : QStringLiteral("exist"),
                                     native(newDir),
                                     existing.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")));

        // tarnel.ini is read before anything is written.
        bool iniFailed = false;
        QString iniFailure;
        QByteArray iniContent;
        if (!ini.isEmpty() && !readIniFile(oldDir + QLatin1Char('/') + ini, &iniContent, &iniFailure))
            iniFailed = true;

        bool createdNewDir = false;
        if (!o_.dryRun) {
            // Remembered so the folder can be removed again when nothing takes its place.
            createdNewDir = !QFileInfo::exists(newDir);
            if (!QDir().mkpath(newDir))
                throw ToolError(QStringLiteral("cannot create folder %1").arg(native(newDir)));
            if (!QFileInfo(newDir).isWritable())
                throw ToolError(QStringLiteral("folder %1 is not writable").arg(native(newDir)));
        }

        print("%s %s into %s\n", o_.dryRun ? "Dry run, nothing is written: importing" : "Importing",
              qPrintable(native(oldDir)), qPrintable(native(newDir)));
        if (o_.dryRun && !existing.isEmpty())
            print("Already in %s (replaced only with --force): %s\n", qPrintable(native(newDir)),
                  qPrintable(existing.join(QStringLiteral(", "))));
        for (const QString &w : notJet)
            warnings_ << w;
        if (iniFailed)
            print("tarnel.ini\n  FAILED: tarnel.ini: %s\n", qPrintable(iniFailure));

        std::vector<FileResult> results;
        for (const FileResult &r : refused) {
            print("%s (%s bytes)\n  FAILED: %s: %s\n", qPrintable(r.name), qPrintable(grouped(r.size)),
                  qPrintable(r.name), qPrintable(r.failure));
            results.push_back(r);
        }
        for (const QString &name : jetFiles)
            results.push_back(readFile(oldDir + QLatin1Char('/') + name, newDir, name));
        // Refused files and read files end up together, sorted by name for the output.
        std::sort(results.begin(), results.end(),
                  [](const FileResult &a, const FileResult &b) { return a.name < b.name; });

        bool planImported = false;
        QStringList imported;
        for (const FileResult &r : results)
            if (r.ok) {
                imported << r.target;
                // The plan counts only when its file was read; copyIni then points DatabasePath at
                // the new folder.
                if (r.target == QLatin1String(schema::PlanFileName))
                    planImported = true;
            }
        const bool anyFailed =
            iniFailed || std::any_of(results.begin(), results.end(), [](const FileResult &r) { return !r.ok; });
        IniCopy copy;
        // Also run in a dry run, to list the changes that would be made.
        if (!ini.isEmpty() && !iniFailed)
            copy = copyIni(iniContent, oldDir, newDir, imported, planImported);

        // The new files replace the old ones in one step, and only when every file
        // of the workspace could be read: a new library beside the old plan would
        // link to unrelated rows.
        QString notReplaced;
        bool iniWritten = false;
        if (!o_.dryRun) {
            const QString iniTemporary = QStringLiteral(".tarnel.ini.partial");
            QList<verodan::FileRename> renames;
            // Without --partial, any failed read leaves the new folder untouched.
            if (anyFailed && !o_.partial) {
                notReplaced = QStringLiteral("%1 could not be read").arg(failedNames(results, iniFailed));
            } else {
                for (const FileResult &r : results)
                    if (r.ok)
                        renames.push_back({QFileInfo(r.partial).fileName(), r.target});
                if (!ini.isEmpty() && !iniFailed) {
                    try {
                        // The copy is written under a temporary name first and is renamed with the
                        // databases. Without --partial, a write failure cancels every rename.
                        writeCompleteFile(newDir, iniTemporary, copy.content, QStringLiteral("tarnel.ini"));
                        renames.push_back({iniTemporary, QStringLiteral("tarnel.ini")});
                    } catch (const VerodanError &e) {
                        iniFailed = true;
                        iniFailure = e.message();
                        print("  FAILED: tarnel.ini: %s\n", qPrintable(iniFailure));
                        if (!o_.partial) {
                            renames.clear();
                            notReplaced = QStringLiteral("tarnel.ini could not be written");
                        }
                    }
                }
            }
            if (!renames.isEmpty()) {
                try {
                    replaceFilesTogether(newDir, renames);
                    // tarnel.ini is added last, so the last rename's target shows whether it was
                    // written.
                    iniWritten = renames.back().target == QLatin1String("tarnel.ini");
                } catch (const VerodanError &e) {
                    replaceFailure_ = e.message();
                    print("  FAILED: %s\n", qPrintable(replaceFailure_));
                }
            }
            if (!notReplaced.isEmpty() || !replaceFailure_.isEmpty()) {
                // Whatever did not take its place is removed (a pending journal keeps
                // its files for the next opening).
                if (!QFileInfo::exists(newDir + QLatin1Char('/') + replacementJournalName())) {
                    for (const FileResult &r : results)
                        if (!r.partial.isEmpty())
                            removeWithCompanions(r.partial);
                    // This cleanup also runs when only the rename step failed and no journal
                    // remains.
                    QFile::remove(newDir + QLatin1Char('/') + iniTemporary);
                }
                if (createdNewDir)
                    QDir().rmdir(newDir);
            }
        }

        if (!ini.isEmpty() && !iniFailed) {
            if (o_.dryRun || iniWritten) {
                print("tarnel.ini: %s%s\n", o_.dryRun ? "would be copied" : "copied",
                      copy.changes.isEmpty() ? ", no path names the old folder" : "");
                for (const QString &c : copy.changes)
                    print("  %s\n", qPrintable(c));
            }
            for (const QString &w : copy.warnings)
                warnings_ << QStringLiteral("tarnel.ini: ") + w;
        } else if (ini.isEmpty()) {
            warnings_
                << QStringLiteral("no tarnel.ini in %1: the program starts with its defaults").arg(native(oldDir));
        }

        return summary(results, reports, iniFailed ? iniFailure : QString(), notReplaced, newDir);
    }

private:
    template <class... Args>
    void print(const char *format, Args... args)
    {
        std::fprintf(out_, format, args...);
        std::fflush(out_);
    }

    // Example: without --time-limit, a 200 MiB file gets 300 + 200 = 500 seconds.
    double timeLimit(qint64 size) const
    {
        if (o_.timeLimitSeconds > 0)
            return o_.timeLimitSeconds;
        return 300.0 + double(size) / (1024.0 * 1024.0);
    }

    FileResult readFile(const QString &path, const QString &newDir, const QString &name)
    {
        FileResult r;
        r.name = name;
        r.target = targetName(name);
        r.size = QFileInfo(path).size();
        print("%s (%s bytes)%s\n", qPrintable(name), qPrintable(grouped(r.size)),
              r.target == name
                  ? ""
                  : qPrintable(QStringLiteral(", imported as %1, the name the program opens").arg(r.target)));
        if (!o_.dryRun) {
            // Example: target "Verodan.mdb" is written as ".Verodan.mdb.partial". A leftover from
            // an earlier run is removed first, because the child refuses an existing file.
            r.partial = newDir + QStringLiteral("/.") + r.target + QStringLiteral(".partial");
            removeWithCompanions(r.partial);
        }

        QProcess p;
        p.setProgram(o_.childProgram.isEmpty() ? QCoreApplication::applicationFilePath() : o_.childProgram);
        // In a dry run, OUT is an empty argument together with --list; readJetCommand accepts an
        // empty OUT only with --list.
        QStringList args{QStringLiteral("read-jet"), path, o_.dryRun ? QString() : r.partial};
        if (!o_.codePage.isEmpty())
            args << QStringLiteral("--codepage") << o_.codePage;
        if (o_.dryRun)
            args << QStringLiteral("--list");
        p.setArguments(args);
        // libmdb decodes the names of Jet 3 columns itself; it is told the same code
        // page, and to give UTF-8.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("MDB_ICONV"));
        env.remove(QStringLiteral("MDBICONV"));
        if (!o_.codePage.isEmpty())
            env.insert(QStringLiteral("MDB_JET3_CHARSET"), o_.codePage);
        p.setProcessEnvironment(env);
        const double limit = timeLimit(r.size);
        const rlim_t memory = rlim_t(o_.memoryLimitMb) * 1024 * 1024;
        // The CPU limit is the time limit rounded up, plus 5 seconds for the soft limit and 5 more
        // for the hard one. The wall-clock check below catches a child that waits rather than
        // computes.
        const rlim_t cpu = rlim_t(std::ceil(limit)) + 5;
        // The modifier runs in the child before the program starts, so the limits apply to the
        // child only.
        p.setChildProcessModifier([memory, cpu] {
#ifdef __SANITIZE_ADDRESS__
            // AddressSanitizer reserves terabytes of address space as it starts: under
            // an address-space limit the child could not run at all.
            Q_UNUSED(memory);
#else
            const rlimit as{memory, memory};
            setrlimit(RLIMIT_AS, &as);
#endif
            const rlimit c{cpu, cpu + 5};
            setrlimit(RLIMIT_CPU, &c);
        });
        QElapsedTimer timer;
        timer.start();
        p.start();
        if (!p.waitForStarted()) {
            r.failure = QStringLiteral("cannot start %1: %2").arg(p.program(), p.errorString());
            print("  FAILED: %s\n", qPrintable(r.failure));
            return r;
        }
        QByteArray pending, errors;
        bool done = false, timedOut = false;
        QString childError;
        // Only complete lines are parsed; a partial line stays in pending until its newline
        // arrives. Standard error is capped at its last 64 KiB and is kept for the memory check.
        auto takeOutput = [&] {
            pending += p.readAllStandardOutput();
            const QByteArray err = p.readAllStandardError();
            if (!err.isEmpty()) {
                if (o_.verbose)
                    for (const QByteArray &l : err.split('\n'))
                        if (!l.trimmed().isEmpty())
                            print("  [libmdb] %s\n", l.constData());
                errors += err;
                if (errors.size() > 65536)
                    errors = errors.right(65536);
            }
            qsizetype nl;
            while ((nl = pending.indexOf('\n')) >= 0) {
                const QList<QByteArray> f = pending.left(nl).split('\t');
                pending.remove(0, nl + 1);
                // split returns at least one element, so f[0] exists; lines with too few fields
                // are ignored.
                const QByteArray &what = f[0];
                if (what == "jet" && f.size() >= 2) {
                    r.jetVersion = f[1].toInt();
                } else if (what == "skip" && f.size() >= 3) {
                    r.skipped << QStringLiteral("%1 \"%2\"").arg(unescaped(f[1]), unescaped(f[2]));
                } else if (what == "begin" && f.size() >= 2) {
                    // Set by "begin" and cleared by "table", so a failure can name the table in
                    // progress.
                    r.readingTable = unescaped(f[1]);
                } else if (what == "table" && f.size() >= 4) {
                    const QString table = unescaped(f[1]);
                    const qint64 rows = f[2].toLongLong();
                    if (o_.dryRun) {
                        print("  %-32s %12s rows, %s columns\n", qPrintable(table), qPrintable(grouped(rows)),
                              f[3].constData());
                    } else {
                        print("  %-32s %12s rows  %8.2f s\n", qPrintable(table), qPrintable(grouped(rows)),
                              f[3].toDouble() / 1000.0);
                    }
                    ++r.tables;
                    r.rows += rows;
                    r.readingTable.clear();
                } else if (what == "warn" && f.size() >= 2) {
                    r.warnings << unescaped(f[1]);
                } else if (what == "error" && f.size() >= 2) {
                    childError = unescaped(f[1]);
                } else if (what == "done") {
                    done = true;
                }
            }
        };
        while (p.state() != QProcess::NotRunning) {
            const qint64 left = qint64(limit * 1000) - timer.elapsed();
            if (left <= 0) {
                timedOut = true;
                p.kill();
                p.waitForFinished(10000);
                break;
            }
            // Waits at most 200 ms at a time, so the deadline is checked even while the child
            // prints nothing.
            p.waitForReadyRead(int(qMin<qint64>(left, 200)));
            takeOutput();
        }
        p.waitForFinished(10000);
        // Collects any lines left in the pipes after the child has ended.
        takeOutput();

        // A child that exits with status 0 but never reported "done" still counts as failed.
        const bool exitedWell = !timedOut && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && done;
        if (exitedWell) {
            r.ok = true;
            if (o_.dryRun)
                print("  Jet %d, %s table(s), %s rows\n", r.jetVersion, qPrintable(grouped(r.tables)),
                      qPrintable(grouped(r.rows)));
            else
                print("  Jet %d, %s table(s), %s rows in %.2f s\n", r.jetVersion, qPrintable(grouped(r.tables)),
                      qPrintable(grouped(r.rows)), double(timer.elapsed()) / 1000.0);
            return r;
        }
        if (timedOut)
            r.failure = QStringLiteral("no end within %1 s (time limit; see --time-limit)").arg(limit);
        else if (p.exitStatus() == QProcess::CrashExit)
            r.failure = QStringLiteral("reading it crashed libmdb");
        else if (!childError.isEmpty())
            r.failure = childError;
        else
            r.failure = QStringLiteral("reading it ended with status %1").arg(p.exitCode());
        // Qt, glib and the loader each say it their own way.
        if (errors.contains("bad_alloc") || errors.contains("out of memory") || errors.contains("annot allocate")
            || errors.contains("failed to allocate") || errors.contains("failed to map segment"))
            r.failure += QStringLiteral(" (memory limit %1 MB; see --memory-limit)").arg(o_.memoryLimitMb);
        if (!r.readingTable.isEmpty())
            r.failure += QStringLiteral(", while reading table \"%1\"").arg(r.readingTable);
        r.failure += QStringLiteral("; read before: %1 table(s), %2 row(s)").arg(r.tables).arg(grouped(r.rows));
        if (!o_.dryRun)
            removeWithCompanions(r.partial);
        print("  FAILED: %s: %s\n", qPrintable(name), qPrintable(r.failure));
        if (!o_.verbose && !errors.trimmed().isEmpty())
            print("  (libmdb's messages are shown with --verbose)\n");
        return r;
    }

    // Prints the table, the failures, skips, warnings and report files. Returns 1 when any file,
    // tarnel.ini or the rename step failed, and 0 otherwise.
    int summary(const std::vector<FileResult> &results, const QStringList &reports, const QString &iniFailure,
                const QString &notReplaced, const QString &newDir)
    {
        // Even a file that was read says "not replaced" when the replacement was blocked or
        // failed.
        const bool replaced = !o_.dryRun && notReplaced.isEmpty() && replaceFailure_.isEmpty();
        print("\nSummary\n");
        print("%-24s %7s %12s %8s %9s  %s\n", "File", "Tables", "Rows", "Skipped", "Warnings", "Result");
        qint64 tables = 0, rows = 0, skipped = 0, warnings = 0, failed = 0;
        for (const FileResult &r : results) {
            print("%-24s %7s %12s %8lld %9lld  %s\n", qPrintable(r.name), qPrintable(grouped(r.tables)),
                  qPrintable(grouped(r.rows)), qlonglong(r.skipped.size()), qlonglong(r.warnings.size()),
                  !r.ok       ? "FAILED"
                  : o_.dryRun ? "listed"
                  : replaced  ? "imported"
                              : "not replaced");
            tables += r.tables;
            rows += r.rows;
            skipped += r.skipped.size();
            warnings += r.warnings.size();
            failed += r.ok ? 0 : 1;
        }
        // The total adds warnings that belong to no single file.
        warnings += warnings_.size();
        print("%-24s %7s %12s %8lld %9lld  %s\n", "Total", qPrintable(grouped(tables)), qPrintable(grouped(rows)),
              qlonglong(skipped), qlonglong(warnings),
              failed ? qPrintable(QStringLiteral("%1 of %2 file(s) FAILED").arg(failed).arg(results.size()))
                     : qPrintable(QStringLiteral("%1 file(s)").arg(results.size())));
        if (!notReplaced.isEmpty())
            print("\nNothing was replaced: %s; the files in %s were left as they were. With --partial the files "
                  "that were read replace theirs all the same.\n",
                  qPrintable(notReplaced), qPrintable(native(newDir)));
        else if (!replaceFailure_.isEmpty())
            print("\nThe files were not replaced: %s\n", qPrintable(replaceFailure_));

        if (failed || !iniFailure.isEmpty()) {
            print("\nFailed (nothing was written under these names):\n");
            for (const FileResult &r : results)
                if (!r.ok)
                    print("  %s: %s\n", qPrintable(r.name), qPrintable(r.failure));
            if (!iniFailure.isEmpty())
                print("  tarnel.ini: %s\n", qPrintable(iniFailure));
        }
        if (skipped) {
            print("\nSkipped objects (no data tables; not carried over):\n");
            for (const FileResult &r : results)
                for (const QString &s : r.skipped)
                    print("  %s: %s\n", qPrintable(r.name), qPrintable(s));
        }
        if (warnings) {
            print("\nWarnings:\n");
            for (const FileResult &r : results)
                for (const QString &w : r.warnings)
                    print("  %s: %s\n", qPrintable(r.name), qPrintable(w));
            for (const QString &w : warnings_)
                print("  %s\n", qPrintable(w));
        }
        if (!reports.isEmpty()) {
            print("\nReport files of the old program cannot be read; redraw them in the report designer:\n");
            for (const QString &r : reports)
                print("  %s\n", qPrintable(native(r)));
        }
        return failed || !iniFailure.isEmpty() || !replaceFailure_.isEmpty() ? 1 : 0;
    }

    const ImportOptions &o_;
    FILE *out_;
    QStringList warnings_;
    QString replaceFailure_; // the one step of the replacement failed
};

// Not derived from std::exception, so only importCommand's own catch handles it.
struct UsageError {
    QString message;
};

} // namespace

// With the stream set to null, report lines are dropped. The old stream is restored on both paths,
// and errors reach the caller as exceptions rather than an "error" line.
void convertJetFile(const QString &jetFile, const QString &outFile, const QString &codePage)
{
    FILE *const saved = reportStream;
    reportStream = nullptr;
    try {
        readJet(jetFile, outFile, codePage, false);
    } catch (...) {
        reportStream = saved;
        throw;
    }
    reportStream = saved;
}

int importWorkspace(const ImportOptions &options, FILE *out)
{
    return Importer(options, out).run();
}

int readJetCommand(int argc, char *argv[])
{
    // argv: verodan-db read-jet JET OUT [--codepage CP] [--list]
    QStringList args;
    // argv[0] is the program and argv[1] is "read-jet".
    for (int i = 2; i < argc; ++i)
        args << QFile::decodeName(argv[i]);
    QString codePage;
    bool list = false;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--codepage") && i + 1 < args.size())
            codePage = args[++i];
        else if (args[i] == QLatin1String("--list"))
            list = true;
        else
            positional << args[i];
    }
    if (positional.size() != 2 || positional[0].isEmpty() || (positional[1].isEmpty() && !list)) {
        std::fputs("verodan-db read-jet JET_FILE OUT_FILE [--codepage CP] [--list]\n", stderr);
        // Exit status 2 marks a usage error and 1 a failed read. The parent takes the text of the
        // "error" line as the failure.
        return 2;
    }
    try {
        return readJet(positional[0], positional[1], codePage, list);
    } catch (const std::exception &e) {
        report({QStringLiteral("error"), QString::fromUtf8(e.what())});
        return 1;
    }
}

int importCommand(const QStringList &args)
{
    ImportOptions o;
    QStringList positional;
    try {
        for (int i = 0; i < args.size(); ++i) {
            QString arg = args[i];
            if (!arg.startsWith(QLatin1String("--"))) {
                positional << arg;
                continue;
            }
            QString value;
            bool hasValue = false;
            const int eq = arg.indexOf(QLatin1Char('='));
            // Options take "--name=value" or "--name value". A flag given with "=value" falls
            // through to the unknown-option error.
            if (eq > 0) {
                value = arg.mid(eq + 1);
                arg = arg.left(eq);
                hasValue = true;
            }
            auto take = [&] {
                if (hasValue)
                    return value;
                if (i + 1 >= args.size())
                    throw UsageError{QStringLiteral("%1 needs a value").arg(arg)};
                return args[++i];
            };
            auto number = [&](double min) {
                bool ok = false;
                const QString text = take();
                const double n = text.toDouble(&ok);
                // Written as !(n >= min), so NaN is rejected too. Example: "--time-limit 0" fails,
                // and "--memory-limit 100.7" gives 100 MB.
                if (!ok || !(n >= min))
                    throw UsageError{
                        QStringLiteral("%1 needs a number of at least %2, got \"%3\"").arg(arg).arg(min).arg(text)};
                return n;
            };
            if (arg == QLatin1String("--force") && !hasValue)
                o.force = true;
            else if (arg == QLatin1String("--partial") && !hasValue)
                o.partial = true;
            else if (arg == QLatin1String("--dry-run") && !hasValue)
                o.dryRun = true;
            else if (arg == QLatin1String("--verbose") && !hasValue)
                o.verbose = true;
            else if (arg == QLatin1String("--codepage"))
                o.codePage = take();
            else if (arg == QLatin1String("--time-limit"))
                o.timeLimitSeconds = number(0.001);
            else if (arg == QLatin1String("--memory-limit"))
                o.memoryLimitMb = qint64(number(64));
            else
                throw UsageError{QStringLiteral("unknown option %1").arg(args[i])};
        }
        if (positional.size() != 2 || positional[0].isEmpty() || positional[1].isEmpty())
            throw UsageError{QStringLiteral("import needs OLD_DIR and NEW_DIR")};
    } catch (const UsageError &e) {
        std::fprintf(stderr, "verodan-db: %s\nRun \"verodan-db --help\" for usage.\n", qPrintable(e.message));
        return 2;
    }
    o.oldDir = positional[0];
    o.newDir = positional[1];
    try {
        return importWorkspace(o, stdout);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "verodan-db: %s\n", e.what());
        return 1;
    }
}

} // namespace verodan::jet
