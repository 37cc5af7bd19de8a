#pragma once
// A thin owner of one SQLite handle for the database tool. Every failure carries
// SQLite's own message and the file, so the command line can say what went wrong:
// the handle's own as a ToolError, its statements' (the data layer's Statement,
// labelled with the file) as a DatabaseError.

#include "data/errors.h"
#include "data/statement.h"

#include <QString>
#include <QVariant>
#include <string>

struct sqlite3;

namespace verodan::dbtool {

class ToolError : public VerodanError {
public:
    using VerodanError::VerodanError;
};

class Database {
public:
    // Opens the file, creating it when it does not exist yet.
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
