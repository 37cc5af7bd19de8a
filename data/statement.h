#pragma once
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

struct sqlite3_stmt;
struct sqlite3_value;

class SqlConnection;

// The rows of a result read whole, every value kept with the type SQLite stored it
// as, to be bound again unchanged (a row copy reads all source rows before its first
// insert).
class StoredRows {
public:
    StoredRows() = default;
    ~StoredRows();
    StoredRows(StoredRows &&other) noexcept : values_(std::move(other.values_)), width_(std::exchange(other.width_, 0))
    {
    }
    StoredRows &operator=(StoredRows &&other) noexcept;
    StoredRows(const StoredRows &) = delete;
    StoredRows &operator=(const StoredRows &) = delete;

    int rowCount() const { return width_ > 0 ? int(values_.size()) / width_ : 0; }

private:
    friend class Statement;
    void clear();
    std::vector<sqlite3_value *> values_;
    int width_ = 0;
};

// What bindRow does with an empty text.
enum class EmptyText { Keep, AsNull };

// A prepared statement. A statement of its own is finalized when it goes; one lent
// by a connection's cache is only reset, so that it holds no read open and can be
// lent again. Every failure throws DatabaseError with SQLite's message: a
// connection's statement says it as the connection does (naming the file), any
// other puts its label first (the database tool names its file there).
class Statement {
public:
    Statement() = default;
    // Takes over stmt.
    explicit Statement(sqlite3_stmt *stmt, QString label = {}) : stmt_(stmt), label_(std::move(label)) {}
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Parameters are 1-based. Text is copied by SQLite unless bound as static.
    Statement &bind(int index, qint64 value);
    Statement &bind(int index, int value) { return bind(index, qint64(value)); }
    Statement &bind(int index, double value);
    Statement &bind(int index, bool value) { return bind(index, qint64(value ? 1 : 0)); }
    Statement &bind(int index, const QString &value); // a null QString binds NULL
    Statement &bind(int index, const char *utf8);     // nullptr binds NULL
    // The text must outlive the next step (string literals, long-lived buffers).
    Statement &bindStatic(int index, const char *utf8, int length = -1);
    Statement &bindNull(int index);
    // Invalid and null bind NULL, byte arrays bind as blobs, anything else not a
    // number as its text.
    Statement &bindVariant(int index, const QVariant &value);
    // The values of one row of rows, to the parameters from first on.
    Statement &bindRow(int first, const StoredRows &rows, int row, EmptyText empty = EmptyText::Keep);

    // Runs one step and resets, keeping the bindings for reuse.
    void run();
    // The same without throwing: false when the step failed. The connection's
    // raise() then reports SQLite's message.
    bool tryRun();
    // Steps to the next row; false at the end.
    bool next();
    void reset();

    int columnCount() const;
    QString columnName(int col) const;
    // The first column named name, in any letter case; -1 when there is none.
    int columnIndex(const QString &name) const;
    qint64 columnInt(int col) const;
    double columnDouble(int col) const; // 0 for an empty value
    bool columnIsNull(int col) const;
    QString columnText(int col) const;
    // Steps through every remaining row and keeps all its values.
    StoredRows readRows();

private:
    friend class SqlConnection;
    // The dataset reads large results value by value through the C interface.
    friend class Dataset;
    sqlite3_stmt *handle() const { return stmt_; }
    static Statement of(sqlite3_stmt *stmt, const SqlConnection *connection, bool owned);
    // The connection and the dataset bind their callers' values as they always
    // have: a value without a parameter to take it is dropped.
    void bindUnchecked(int index, const QVariant &value);
    [[noreturn]] void fail() const;
    void release();

    sqlite3_stmt *stmt_ = nullptr;
    bool owned_ = true;
    const SqlConnection *connection_ = nullptr;
    QString label_;
};
