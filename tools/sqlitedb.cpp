#include "tools/sqlitedb.h"

#include <QDir>
#include <sqlite3.h>

namespace verodan::dbtool {

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement &&other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), fileName_(std::move(other.fileName_))
{
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
        fileName_ = std::move(other.fileName_);
    }
    return *this;
}

void Statement::fail() const
{
    sqlite3 *db = sqlite3_db_handle(stmt_);
    throw ToolError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName_),
                                                 QString::fromUtf8(sqlite3_errmsg(db))));
}

Statement &Statement::bind(int index, qint64 value)
{
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
        fail();
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK)
        fail();
    return *this;
}

Statement &Statement::bind(int index, const QString &value)
{
    if (value.isNull())
        return bindNull(index);
    const QByteArray utf8 = value.toUtf8();
    if (sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail();
    return *this;
}

Statement &Statement::bind(int index, const char *utf8)
{
    if (!utf8)
        return bindNull(index);
    if (sqlite3_bind_text(stmt_, index, utf8, -1, SQLITE_TRANSIENT) != SQLITE_OK)
        fail();
    return *this;
}

Statement &Statement::bindStatic(int index, const char *utf8, int length)
{
    if (!utf8)
        return bindNull(index);
    if (sqlite3_bind_text(stmt_, index, utf8, length, SQLITE_STATIC) != SQLITE_OK)
        fail();
    return *this;
}

Statement &Statement::bindNull(int index)
{
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK)
        fail();
    return *this;
}

Statement &Statement::bindVariant(int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return bindNull(index);
    switch (value.typeId()) {
    case QMetaType::Bool: return bind(index, value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return bind(index, value.toLongLong());
    case QMetaType::Double: return bind(index, value.toDouble());
    case QMetaType::QDateTime:
        return bind(index, value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    default: return bind(index, value.toString());
    }
}

void Statement::run()
{
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        fail();
    sqlite3_reset(stmt_);
}

bool Statement::next()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fail();
    return false;
}

qint64 Statement::columnInt(int col) const
{
    return sqlite3_column_int64(stmt_, col);
}

QString Statement::columnText(int col) const
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt_, col)));
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
}

Database::Database(const QString &fileName) : fileName_(fileName)
{
    const int rc = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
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
    throw ToolError(QStringLiteral("%1: %2 (%3)").arg(QDir::toNativeSeparators(fileName_),
                                                      QString::fromUtf8(sqlite3_errmsg(db_)), what));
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
    return Statement(stmt, fileName_);
}

qint64 Database::lastInsertId() const
{
    return sqlite3_last_insert_rowid(db_);
}

void Database::close()
{
    if (db_ && sqlite3_close(db_) != SQLITE_OK)
        fail(QStringLiteral("close"));
    db_ = nullptr;
}

} // namespace verodan::dbtool
