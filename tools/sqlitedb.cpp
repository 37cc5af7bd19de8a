/*
 * Wraps one SQLite connection, opened read-write and created when absent. Each failed call becomes
 * a ToolError that names the file in native separators and carries SQLite's message. Each prepared
 * statement passes, with that file name, to a Statement that owns it from then on.
 */
#include "tools/sqlitedb.h"

#include <QDir>
#include <sqlite3.h>

namespace verodan::dbtool {

Database::Database(const QString &fileName) : fileName_(fileName)
{
    const int rc = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // On failure sqlite3_open_v2 may still return a handle; its message is more specific than
        // the text for the bare code, and that handle must be closed all the same.
        const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db_);
        db_ = nullptr;
        throw ToolError(QStringLiteral("cannot create %1: %2").arg(QDir::toNativeSeparators(fileName), msg));
    }
}

Database::~Database()
{
    sqlite3_close(db_);
}

void Database::fail(const QString &what) const
{
    throw ToolError(QStringLiteral("%1: %2 (%3)")
                        .arg(QDir::toNativeSeparators(fileName_), QString::fromUtf8(sqlite3_errmsg(db_)), what));
}

void Database::exec(const QString &sql)
{
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sql.left(120));
}

Statement Database::prepare(const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        fail(sql.left(120));
    return Statement(stmt, QDir::toNativeSeparators(fileName_));
}

qint64 Database::lastInsertId() const
{
    return sqlite3_last_insert_rowid(db_);
}

void Database::close()
{
    if (db_ && sqlite3_close(db_) != SQLITE_OK)
        fail(QStringLiteral("close"));
    // Clearing the handle leaves the destructor's sqlite3_close with nothing to do.
    db_ = nullptr;
}

} // namespace verodan::dbtool
