/*
 * Wraps a prepared SQLite statement with binding, stepping and column reading, and turns every
 * failing SQLite call into a DatabaseError through fail(). Whether release() finalizes or only
 * resets depends on owned_, which of() sets for statements lent by a connection. StoredRows keeps
 * duplicated sqlite3_value copies in one flat vector, width_ values per row, filled by readRows
 * and consumed by bindRow, so rows read through one statement can be bound into another with their
 * stored types.
 */
#include "data/statement.h"
#include "data/connection.h"
#include "data/errors.h"
#include <sqlite3.h>

StoredRows::~StoredRows()
{
    clear();
}

// Own values are freed first so none leak; the other's width is set to 0 so its rowCount reports
// 0.
StoredRows &StoredRows::operator=(StoredRows &&other) noexcept
{
    if (this != &other) {
        clear();
        values_ = std::move(other.values_);
        width_ = std::exchange(other.width_, 0);
    }
    return *this;
}

void StoredRows::clear()
{
    // Every value was made by sqlite3_value_dup and is freed with sqlite3_value_free.
    for (sqlite3_value *v : values_)
        sqlite3_value_free(v);
    values_.clear();
}

Statement Statement::of(sqlite3_stmt *stmt, const SqlConnection *connection, bool owned)
{
    Statement s(stmt);
    s.owned_ = owned;
    s.connection_ = connection;
    return s;
}

// A lent statement is only reset, so it holds no read open and the connection can lend it again;
// clearing stmt_ makes a second call, as from the destructor after a move, do nothing.
void Statement::release()
{
    if (!stmt_)
        return;
    if (owned_)
        sqlite3_finalize(stmt_);
    else
        sqlite3_reset(stmt_);
    stmt_ = nullptr;
}

Statement::~Statement()
{
    release();
}

Statement::Statement(Statement &&other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), owned_(other.owned_), connection_(other.connection_),
      label_(std::move(other.label_))
{
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        release();
        stmt_ = std::exchange(other.stmt_, nullptr);
        owned_ = other.owned_;
        connection_ = other.connection_;
        label_ = std::move(other.label_);
    }
    return *this;
}

// A connection's statement lets the connection report the error first; otherwise the message is
// taken from the handle's database and prefixed with label_ when there is one.
void Statement::fail() const
{
    if (connection_)
        connection_->raise();
    const QString message = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    throw DatabaseError(label_.isEmpty() ? message : label_ + QStringLiteral(": ") + message);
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

// Only a null QString binds NULL; an empty but non-null one binds empty text. The bytes are copied
// because utf8 dies at return.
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
    // SQLITE_STATIC makes SQLite keep the pointer without copying; a length of -1 reads up to the
    // terminating NUL.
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

namespace {

// Returns SQLite's code instead of throwing, so bindVariant can check it and bindUnchecked can
// ignore it; a bool binds 0 or 1.
int bindVariantTo(sqlite3_stmt *stmt, int index, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(stmt, index);
    switch (v.typeId()) {
    case QMetaType::Bool: return sqlite3_bind_int(stmt, index, v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return sqlite3_bind_int64(stmt, index, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return sqlite3_bind_double(stmt, index, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        // A null text inside a valid variant binds an empty text, not NULL.
        const QByteArray t = v.toString().toUtf8();
        return sqlite3_bind_text(stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    }
}

} // namespace

Statement &Statement::bindVariant(int index, const QVariant &value)
{
    if (bindVariantTo(stmt_, index, value) != SQLITE_OK)
        fail();
    return *this;
}

void Statement::bindUnchecked(int index, const QVariant &value)
{
    // A code such as SQLITE_RANGE, for an index with no parameter, is ignored and the value
    // dropped.
    bindVariantTo(stmt_, index, value);
}

void Statement::run()
{
    const int rc = sqlite3_step(stmt_);
    // A row counts as success, so a statement that returns rows runs its first step only; the
    // reset lets the next run start fresh while the bindings stay.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        fail();
    sqlite3_reset(stmt_);
}

bool Statement::tryRun()
{
    const int rc = sqlite3_step(stmt_);
    // The reset happens on both outcomes, so the statement is ready for its next run either way.
    sqlite3_reset(stmt_);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

bool Statement::next()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    // At the end the statement is not reset here; reset() or release() does that.
    if (rc != SQLITE_DONE)
        fail();
    return false;
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

QString Statement::columnName(int col) const
{
    return QString::fromUtf8(sqlite3_column_name(stmt_, col));
}

int Statement::columnIndex(const QString &name) const
{
    // Compared where SQLite keeps the names: a lookup per field of a wide row stays cheap.
    const int n = columnCount();
    for (int c = 0; c < n; ++c)
        if (QAnyStringView::compare(QUtf8StringView(sqlite3_column_name(stmt_, c)), name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

qint64 Statement::columnInt(int col) const
{
    return sqlite3_column_int64(stmt_, col);
}

double Statement::columnDouble(int col) const
{
    return sqlite3_column_double(stmt_, col);
}

bool Statement::columnIsNull(int col) const
{
    return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}

QString Statement::columnText(int col) const
{
    // A NULL value gives an empty QString.
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt_, col)));
}

StoredRows Statement::readRows()
{
    StoredRows rows;
    // The width is read before stepping, and each value is duplicated because a column value lasts
    // only until the next step; if a duplicate fails, the rows already kept are freed by the
    // StoredRows destructor.
    rows.width_ = sqlite3_column_count(stmt_);
    while (next()) {
        for (int i = 0; i < rows.width_; ++i) {
            sqlite3_value *v = sqlite3_value_dup(sqlite3_column_value(stmt_, i));
            if (!v)
                throw DatabaseError(QStringLiteral("Out of memory"));
            rows.values_.push_back(v);
        }
    }
    return rows;
}

Statement &Statement::bindRow(int first, const StoredRows &rows, int row, EmptyText empty)
{
    // Row r starts at r times the width: with width 3, row 2 uses values 6 to 8, bound to
    // parameters first to first + 2.
    sqlite3_value *const *values = rows.values_.data() + size_t(row) * size_t(rows.width_);
    for (int i = 0; i < rows.width_; ++i) {
        sqlite3_value *v = values[i];
        // With AsNull, text of zero bytes binds as NULL; every other value, blobs included, binds
        // with its stored type.
        const int rc = empty == EmptyText::AsNull && sqlite3_value_type(v) == SQLITE_TEXT && sqlite3_value_bytes(v) == 0
                           ? sqlite3_bind_null(stmt_, first + i)
                           : sqlite3_bind_value(stmt_, first + i, v);
        if (rc != SQLITE_OK)
            fail();
    }
    return *this;
}
