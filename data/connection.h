#pragma once
#include "data/statement.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// One open database file. Statements pass through the dialect translation before
// SQLite sees them; prepared statements are cached by their translated text.
class SqlConnection {
public:
    SqlConnection() = default;
    explicit SqlConnection(QString name) : name_(std::move(name)) {}
    ~SqlConnection();
    SqlConnection(const SqlConnection &) = delete;
    SqlConnection &operator=(const SqlConnection &) = delete;

    const QString &name() const { return name_; }

    // Opens an existing file (never creates one unless create is true). A file that
    // is empty or not a database is refused and left untouched; one that we may not
    // write, or that lies in a folder we may not write, is opened read-only.
    void open(const QString &fileName, bool create = false);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    const QString &fileName() const { return fileName_; }
    bool isReadOnly() const { return db_ && readOnly_; }
    sqlite3 *handle() const { return db_; }

    // Runs a statement (translated) with optional bound values; returns the number
    // of rows changed. A text of several statements runs them all, in order, and
    // returns the rows the last one changed; it cannot take bound values.
    int execute(const QString &sql, const QVariantList &params = {});
    // The same for statements written in SQLite's own dialect (no translation).
    int executeNative(const QString &sql, const QVariantList &params = {});
    // First column of the first row of a statement, or an invalid QVariant.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    qint64 lastInsertId() const;
    // Rows changed by the last insert, update or delete that finished.
    int changes() const;

    // Table names of the database, without SQLite's own tables, in name order.
    QStringList tableNames() const;
    // Declared primary-key column of a table ("" when it has none).
    QString primaryKey(const QString &table) const;

    // A cached prepared statement for translated SQL, unbound; it is reset again
    // when the returned Statement goes, and stays the connection's. context (such
    // as "table Tools") goes into the error when the statement is refused.
    Statement prepareCached(const QString &translatedSql, const QString &context = {});
    // A fresh prepared statement of the caller's own.
    Statement prepareFresh(const QString &translatedSql, const QString &context = {});

    // Throws DatabaseError with SQLite's message for the last failed call, the
    // context and the file's name; a write refused because the file is read-only
    // says that the change cannot be stored.
    [[noreturn]] void raise(const QString &context = {}) const;

    void begin();
    void commit();
    void rollback();

    // Bumped by every write made through this connection; lets callers notice changes.
    quint64 writeSerial() const { return writeSerial_; }
    void noteWrite() { ++writeSerial_; }

private:
    // A prepared statement and whether its text went on past it.
    struct Cached {
        sqlite3_stmt *stmt = nullptr;
        bool moreText = false;
    };
    void finalizeAll();
    sqlite3_stmt *prepareOne(const QByteArray &utf8, qsizetype *end, const QString &context);
    const Cached &cached(const QString &translatedSql, const QString &context = {});
    void runAll(const QString &translatedSql);

    QString name_;
    QString fileName_;
    sqlite3 *db_ = nullptr;
    bool readOnly_ = false;
    QHash<QString, Cached> cache_;
    mutable QHash<QString, QString> pkCache_;
    quint64 writeSerial_ = 0;
};

// RAII transaction: rolls back unless committed.
// A table or column name as SQL spells it: in double quotes, quotes inside doubled.
QString quoteIdent(const QString &name);

// Groups a command's writes in one transaction for speed. Ending it commits also when
// an error ends the command, so the rows written before the error stay written, as
// they would one statement at a time. Inside a transaction that is already open it
// does nothing (a move runs a renumbering inside its own group). commit() ends it at
// once, so that a failing commit is reported; the destructor swallows that error, as
// the command's own error is already on its way.
class WriteGroup {
public:
    explicit WriteGroup(SqlConnection *c);
    ~WriteGroup();
    void commit();
    WriteGroup(const WriteGroup &) = delete;
    WriteGroup &operator=(const WriteGroup &) = delete;

private:
    SqlConnection *conn_ = nullptr;
};

class Transaction {
public:
    explicit Transaction(SqlConnection &c) : c_(c) { c_.begin(); }
    ~Transaction()
    {
        if (!done_) {
            try {
                c_.rollback();
            } catch (...) {
            }
        }
    }
    void commit()
    {
        c_.commit();
        done_ = true;
    }

private:
    SqlConnection &c_;
    bool done_ = false;
};
