#pragma once
// A thin owner of one SQLite handle and its prepared statements for the database
// tool. Every failure becomes a ToolError carrying SQLite's own message and the
// file, so the command line can say what went wrong.

#include "data/errors.h"

#include <QString>
#include <QVariant>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace verodan::dbtool {

class ToolError : public VerodanError {
public:
    using VerodanError::VerodanError;
};

class Statement {
public:
    Statement() = default;
    Statement(sqlite3_stmt *stmt, QString fileName) : stmt_(stmt), fileName_(std::move(fileName)) {}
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
    Statement &bindVariant(int index, const QVariant &value);

    // Runs one row-less step and resets, keeping the bindings' slots for reuse.
    void run();
    // Steps to the next row; false at the end.
    bool next();
    qint64 columnInt(int col) const;
    QString columnText(int col) const;
    void reset();

private:
    [[noreturn]] void fail() const;
    sqlite3_stmt *stmt_ = nullptr;
    QString fileName_;
};

class Database {
public:
    // Creates the file; it must not exist yet.
    explicit Database(const QString &fileName);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void exec(const QString &sql);
    Statement prepare(const QString &sql);
    qint64 lastInsertId() const;
    // Finalizes nothing on its own: statements must be destroyed first.
    void close();
    const QString &fileName() const { return fileName_; }

private:
    [[noreturn]] void fail(const QString &what) const;
    sqlite3 *db_ = nullptr;
    QString fileName_;
};

} // namespace verodan::dbtool
