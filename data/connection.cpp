#include "data/connection.h"
#include "data/errors.h"
#include "data/jetfile.h"
#include "data/sqldialect.h"
#include <QFileInfo>
#include <sqlite3.h>

SqlConnection::~SqlConnection()
{
    close();
}

void SqlConnection::open(const QString &fileName, bool create)
{
    close();
    if (!create && !QFileInfo::exists(fileName))
        throw DatabaseError(QStringLiteral("Could not find file '%1'.").arg(fileName));
    sqlite3 *db = nullptr;
    // A connection belongs to the one thread that made it: no per-call mutex, which
    // otherwise costs as much as reading the values of a large result.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(fileName.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        throw DatabaseError(QStringLiteral("Cannot open database '%1': %2").arg(fileName, msg));
    }
    db_ = db;
    fileName_ = fileName;
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_extended_result_codes(db_, 0);
    registerDialectFunctions(db_);
    try {
        // A file that is not a database fails here, with SQLite's own words.
        execute(QStringLiteral("PRAGMA journal_mode=WAL"));
        execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    } catch (...) {
        close();
        if (isJetDatabaseFile(fileName))
            throw DatabaseError(jetDatabaseMessage(fileName));
        throw;
    }
}

void SqlConnection::finalizeAll()
{
    for (sqlite3_stmt *s : std::as_const(cache_))
        sqlite3_finalize(s);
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
    QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("Connection is closed");
    if (!context.isEmpty())
        msg += QStringLiteral(" (") + context + QLatin1Char(')');
    throw DatabaseError(msg);
}

static void requireOpen(const SqlConnection &c)
{
    if (!c.isOpen())
        throw DatabaseError(QStringLiteral("Connection %1 is not open").arg(c.name()));
}

sqlite3_stmt *SqlConnection::prepareFresh(const QString &translatedSql)
{
    requireOpen(*this);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = translatedSql.toUtf8();
    if (sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK)
        raise();
    if (!stmt)
        throw DatabaseError(QStringLiteral("Empty statement"));
    return stmt;
}

sqlite3_stmt *SqlConnection::prepareCached(const QString &translatedSql)
{
    auto it = cache_.find(translatedSql);
    if (it != cache_.end()) {
        sqlite3_reset(*it);
        sqlite3_clear_bindings(*it);
        return *it;
    }
    sqlite3_stmt *stmt = prepareFresh(translatedSql);
    cache_.insert(translatedSql, stmt);
    return stmt;
}

void bindValue(sqlite3_stmt *stmt, int index, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(stmt, index, v.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        sqlite3_bind_int64(stmt, index, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text(stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    }
}

int SqlConnection::execute(const QString &sql, const QVariantList &params)
{
    return executeNative(translateSql(sql), params);
}

int SqlConnection::executeNative(const QString &translated, const QVariantList &params)
{
    requireOpen(*this);
    // Parameterless multi-statement text (schema scripts) goes through sqlite3_exec.
    if (params.isEmpty()) {
        sqlite3_stmt *stmt = prepareFresh(translated);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            raise();
    } else {
        sqlite3_stmt *stmt = prepareCached(translated);
        for (int i = 0; i < params.size(); ++i)
            bindValue(stmt, i + 1, params[i]);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        sqlite3_reset(stmt);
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
    sqlite3_stmt *stmt = prepareFresh(translateSql(sql));
    for (int i = 0; i < params.size(); ++i)
        bindValue(stmt, i + 1, params[i]);
    QVariant result;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(stmt, 0)) {
        case SQLITE_INTEGER: result = qint64(sqlite3_column_int64(stmt, 0)); break;
        case SQLITE_FLOAT: result = sqlite3_column_double(stmt, 0); break;
        case SQLITE_NULL: result = QVariant(); break;
        case SQLITE_BLOB:
            result = QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, 0)),
                                sqlite3_column_bytes(stmt, 0));
            break;
        default:
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)),
                                       sqlite3_column_bytes(stmt, 0));
        }
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        raise();
    return result;
}

qint64 SqlConnection::lastInsertId() const
{
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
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

void SqlConnection::begin() { execute(QStringLiteral("BEGIN")); }
void SqlConnection::commit() { execute(QStringLiteral("COMMIT")); }
void SqlConnection::rollback() { execute(QStringLiteral("ROLLBACK")); }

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
