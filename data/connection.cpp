#include "data/connection.h"
#include "data/errors.h"
#include "data/jetfile.h"
#include "data/sqldialect.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

SqlConnection::~SqlConnection()
{
    close();
}

namespace {

// How long a statement waits for another copy's write to end before it gives up.
constexpr int BusyTimeoutMs = 5000;

bool writableByUs(const QByteArray &path)
{
    // The effective user, as the file system will judge the writes.
    return ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0;
}

// A database file is checked before SQLite sees it: SQLite would turn an empty file
// into a new database, and a pipe would block the program.
void requireDatabaseFile(const QString &fileName)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    const auto notDatabase = [&](const QString &why) {
        return DatabaseError(QStringLiteral("%1 is not a database (%2). The file was left as it is.").arg(shown, why));
    };
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw DatabaseError(
            QStringLiteral("Cannot open database %1: %2").arg(shown, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    char header[16] = {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t got = regular && st.st_size > 0 ? ::read(fd, header, sizeof header) : 0;
    ::close(fd);
    if (!regular)
        throw notDatabase(QStringLiteral("it is not a regular file"));
    if (st.st_size == 0)
        throw notDatabase(QStringLiteral("it is empty"));
    if (got != ssize_t(sizeof header) || std::memcmp(header, "SQLite format 3", sizeof header) != 0) {
        if (isJetDatabaseFile(fileName))
            throw DatabaseError(jetDatabaseMessage(fileName));
        throw notDatabase(QStringLiteral("it is not an SQLite database file"));
    }
}

} // namespace

void SqlConnection::open(const QString &fileName, bool create)
{
    close();
    const QFileInfo info(fileName);
    const bool exists = info.exists();
    if (!create && !exists)
        throw DatabaseError(QStringLiteral("Could not find file '%1'.").arg(fileName));
    if (exists)
        requireDatabaseFile(fileName);

    // A write-protected workspace (a shared copy) is opened read-only. Where the
    // folder cannot take the -wal and -shm files either, SQLite reads the file as
    // immutable: without them and without locks, trusting that the copy does not
    // change while it is open.
    const QByteArray path = QFile::encodeName(info.absoluteFilePath());
    const bool folderWritable = writableByUs(QFile::encodeName(info.absolutePath()));
    const bool readOnly = exists && (!writableByUs(path) || !folderWritable);
    const bool immutable = readOnly && !folderWritable && !QFileInfo::exists(fileName + QStringLiteral("-wal"));
    QByteArray target = path;
    // A connection belongs to the one thread that made it: no per-call mutex, which
    // otherwise costs as much as reading the values of a large result.
    int flags = SQLITE_OPEN_NOMUTEX;
    if (readOnly) {
        flags |= SQLITE_OPEN_READONLY;
        if (immutable) {
            flags |= SQLITE_OPEN_URI;
            target = QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded() + "?immutable=1";
        }
    } else {
        flags |= SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    }
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(target.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        throw DatabaseError(QStringLiteral("Cannot open database '%1': %2").arg(fileName, msg));
    }
    db_ = db;
    fileName_ = fileName;
    readOnly_ = readOnly;
    sqlite3_busy_timeout(db_, BusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 0);
    // A double-quoted name is a name: without this, SQLite reads an unknown column
    // "S_ID" as the text 'S_ID', and a missing key column goes unnoticed. The old
    // dialect's double-quoted strings become SQL strings in translateSql.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    registerDialectFunctions(db_);
    try {
        // A damaged file fails here, with SQLite's own words and the file's name.
        scalar(QStringLiteral("select count(*) from sqlite_master"));
        if (!readOnly_) {
            executeNative(QStringLiteral("PRAGMA journal_mode=WAL"));
            executeNative(QStringLiteral("PRAGMA synchronous=NORMAL"));
        }
    } catch (...) {
        close();
        throw;
    }
}

void SqlConnection::finalizeAll()
{
    for (const Cached &c : std::as_const(cache_))
        sqlite3_finalize(c.stmt);
    cache_.clear();
    pkCache_.clear();
}

void SqlConnection::close()
{
    if (!db_)
        return;
    finalizeAll();
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SqlConnection::raise(const QString &context) const
{
    if (!db_)
        throw DatabaseError(QStringLiteral("Connection %1 is closed").arg(name_));
    const QString file = QDir::toNativeSeparators(fileName_);
    const int code = sqlite3_errcode(db_) & 0xff;
    if (code == SQLITE_READONLY)
        throw DatabaseError(QStringLiteral("The change cannot be stored: %1 is read-only.").arg(file));
    // SQLite's "database is locked" tells the user nothing they can act on: the only
    // other writers of a workspace are other copies of the program (or of verodan-db).
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        throw DatabaseError(
            QStringLiteral("Another copy of Verodan is writing to the workspace (%1) and did not finish within "
                           "%2 seconds, so this was not done. Wait until the other copy has finished (Update All "
                           "and deleting all routers can take minutes), then try again.")
                .arg(file)
                .arg(BusyTimeoutMs / 1000));
    // A file that reached the process's size limit fails like a full disk (the signal
    // that would otherwise end the program is ignored at start).
    const int systemError = sqlite3_system_errno(db_);
    if (code == SQLITE_FULL || (code == SQLITE_IOERR && (systemError == ENOSPC || systemError == EFBIG)))
        throw DatabaseError(QStringLiteral("The change cannot be stored: %1 (%2). Make room on the disk and try "
                                           "again.")
                                .arg(systemError == EFBIG ? QStringLiteral("the file has reached the largest size "
                                                                           "this system allows for it")
                                                          : QStringLiteral("the disk is full"),
                                     file));
    // Three or four database files are open at once: the message says which one.
    QString msg = QString::fromUtf8(sqlite3_errmsg(db_)) + QStringLiteral(" (");
    if (!context.isEmpty())
        msg += context + QStringLiteral(", ");
    throw DatabaseError(msg + file + QLatin1Char(')'));
}

static void requireOpen(const SqlConnection &c)
{
    if (!c.isOpen())
        throw DatabaseError(QStringLiteral("Connection %1 is not open").arg(c.name()));
}

// The first statement of utf8 from *end on; *end moves past it. Null when only
// white space and comments are left.
sqlite3_stmt *SqlConnection::prepareOne(const QByteArray &utf8, qsizetype *end, const QString &context)
{
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db_, utf8.constData() + *end, int(utf8.size() - *end), &stmt, &tail) != SQLITE_OK)
        raise(context);
    *end = tail ? tail - utf8.constData() : utf8.size();
    return stmt;
}

Statement SqlConnection::prepareFresh(const QString &translatedSql, const QString &context)
{
    requireOpen(*this);
    qsizetype end = 0;
    sqlite3_stmt *stmt = prepareOne(translatedSql.toUtf8(), &end, context);
    if (!stmt)
        throw DatabaseError(QStringLiteral("Empty statement"));
    return Statement::of(stmt, this, true);
}

const SqlConnection::Cached &SqlConnection::cached(const QString &translatedSql, const QString &context)
{
    auto it = cache_.find(translatedSql);
    if (it != cache_.end()) {
        sqlite3_reset(it->stmt);
        sqlite3_clear_bindings(it->stmt);
        return *it;
    }
    requireOpen(*this);
    const QByteArray utf8 = translatedSql.toUtf8();
    qsizetype end = 0;
    Cached c;
    c.stmt = prepareOne(utf8, &end, context);
    if (!c.stmt)
        throw DatabaseError(QStringLiteral("Empty statement"));
    // Semicolons and white space end the text quickly; anything else is a further
    // statement unless SQLite finds only comments in it.
    while (end < utf8.size() && (utf8[end] == ';' || QChar::isSpace(uchar(utf8[end]))))
        ++end;
    if (end < utf8.size()) {
        sqlite3_stmt *next = nullptr;
        const int rc = sqlite3_prepare_v2(db_, utf8.constData() + end, int(utf8.size() - end), &next, nullptr);
        c.moreText = rc != SQLITE_OK || next;
        sqlite3_finalize(next);
    }
    return *cache_.insert(translatedSql, c);
}

Statement SqlConnection::prepareCached(const QString &translatedSql, const QString &context)
{
    return Statement::of(cached(translatedSql, context).stmt, this, false);
}

// Runs every statement of a parameterless text in turn, each prepared only after the
// one before it ran (a script may create a table and then fill it).
void SqlConnection::runAll(const QString &translatedSql)
{
    const QByteArray utf8 = translatedSql.toUtf8();
    qsizetype end = 0;
    bool any = false;
    while (end < utf8.size()) {
        sqlite3_stmt *stmt = prepareOne(utf8, &end, {});
        if (!stmt)
            break;
        any = true;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {}
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            raise();
    }
    if (!any)
        throw DatabaseError(QStringLiteral("Empty statement"));
}

int SqlConnection::execute(const QString &sql, const QVariantList &params)
{
    return executeNative(translateSql(sql), params);
}

int SqlConnection::executeNative(const QString &translated, const QVariantList &params)
{
    requireOpen(*this);
    if (params.isEmpty()) {
        runAll(translated);
    } else {
        const Cached &c = cached(translated);
        // The values could only go to the first statement, and the rest would not run.
        if (c.moreText)
            throw DatabaseError(QStringLiteral("Only a text of one statement can take bound values"));
        Statement stmt = Statement::of(c.stmt, this, false); // reset when it goes
        for (int i = 0; i < params.size(); ++i)
            stmt.bindUnchecked(i + 1, params[i]);
        int rc;
        while ((rc = sqlite3_step(c.stmt)) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE)
            raise();
    }
    const int changes = sqlite3_changes(db_);
    noteWrite();
    return changes;
}

QVariant SqlConnection::scalar(const QString &sql, const QVariantList &params)
{
    requireOpen(*this);
    Statement owned = prepareFresh(translateSql(sql));
    sqlite3_stmt *stmt = owned.handle();
    for (int i = 0; i < params.size(); ++i)
        owned.bindUnchecked(i + 1, params[i]);
    QVariant result;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(stmt, 0)) {
        case SQLITE_INTEGER: result = qint64(sqlite3_column_int64(stmt, 0)); break;
        case SQLITE_FLOAT: result = sqlite3_column_double(stmt, 0); break;
        case SQLITE_NULL: result = QVariant(); break;
        case SQLITE_BLOB:
            result = QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
            break;
        default:
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)),
                                       sqlite3_column_bytes(stmt, 0));
        }
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        raise();
    return result;
}

qint64 SqlConnection::lastInsertId() const
{
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

int SqlConnection::changes() const
{
    return db_ ? sqlite3_changes(db_) : 0;
}

QStringList SqlConnection::tableNames() const
{
    requireOpen(*this);
    QStringList names;
    sqlite3_stmt *stmt = nullptr;
    const char *sql = "select name from sqlite_master where type='table' and name not like 'sqlite\\_%' "
                      "escape '\\' order by name collate nocase";
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK)
        raise();
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return names;
}

QString SqlConnection::primaryKey(const QString &table) const
{
    requireOpen(*this);
    const QString lower = table.toLower();
    auto it = pkCache_.find(lower);
    if (it != pkCache_.end())
        return *it;
    QString key;
    int keyCount = 0;
    sqlite3_stmt *stmt = nullptr;
    QString sql = QStringLiteral("PRAGMA table_info(") + quoteIdent(table) + QLatin1Char(')');
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            if (sqlite3_column_int(stmt, 5) > 0) {
                ++keyCount;
                key = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
            }
        }
    }
    sqlite3_finalize(stmt);
    if (keyCount != 1)
        key.clear(); // composite keys are treated as no single key
    pkCache_.insert(lower, key);
    return key;
}

void SqlConnection::begin()
{
    execute(QStringLiteral("BEGIN"));
}
void SqlConnection::commit()
{
    execute(QStringLiteral("COMMIT"));
}
void SqlConnection::rollback()
{
    execute(QStringLiteral("ROLLBACK"));
}

WriteGroup::WriteGroup(SqlConnection *c)
{
    if (c && c->isOpen() && sqlite3_get_autocommit(c->handle())) {
        c->begin();
        conn_ = c;
    }
}

WriteGroup::~WriteGroup()
{
    try {
        commit();
    } catch (...) {
    }
}

void WriteGroup::commit()
{
    SqlConnection *c = conn_;
    conn_ = nullptr;
    // Some failures (a full disk, a lost lock) end the transaction by themselves.
    if (!c || sqlite3_get_autocommit(c->handle()))
        return;
    try {
        c->commit();
    } catch (...) {
        try {
            c->rollback();
        } catch (...) {
        }
        throw;
    }
}

QString quoteIdent(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}
