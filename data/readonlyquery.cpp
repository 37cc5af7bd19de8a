#include "data/readonlyquery.h"
#include "data/connection.h"
#include "data/errors.h"
#include "data/sqldialect.h"
#include <sqlite3.h>

namespace {

// Consulted while a statement is prepared: reading tables and calling functions is
// all a query needs. Everything else (writes, DDL, ATTACH, PRAGMA, BEGIN ...) is
// denied, so the statement never reaches sqlite3_step.
int readOnlyAuthorizer(void *, int action, const char *, const char *, const char *, const char *)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

class AuthorizerScope {
public:
    explicit AuthorizerScope(sqlite3 *db) : db_(db) { sqlite3_set_authorizer(db_, readOnlyAuthorizer, nullptr); }
    ~AuthorizerScope() { sqlite3_set_authorizer(db_, nullptr, nullptr); }
    AuthorizerScope(const AuthorizerScope &) = delete;
    AuthorizerScope &operator=(const AuthorizerScope &) = delete;

private:
    sqlite3 *db_;
};

QString shortened(const QString &sql)
{
    QString s = sql.simplified();
    return s.size() > 200 ? s.left(200) + QStringLiteral("...") : s;
}

} // namespace

void requireReadOnlyQuery(SqlConnection &connection, const QString &sql, const QString &what)
{
    sqlite3 *db = connection.handle();
    if (!db)
        throw DatabaseError(QStringLiteral("%1: no database is open").arg(what));
    const QByteArray utf8 = translateSql(sql).toUtf8();
    AuthorizerScope scope(db);
    const char *at = utf8.constData();
    const char *const end = at + utf8.size();
    while (at < end) {
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v2(db, at, int(end - at), &stmt, &tail);
        const QString statement = QString::fromUtf8(at, int((tail ? tail : end) - at)).trimmed();
        if (rc == SQLITE_AUTH || (rc == SQLITE_OK && stmt && !sqlite3_stmt_readonly(stmt))) {
            sqlite3_finalize(stmt);
            throw DatabaseError(QStringLiteral("%1 may only read the workspace; this statement would change it and "
                                               "was not run: %2")
                                    .arg(what, shortened(statement)));
        }
        sqlite3_finalize(stmt);
        // Any other error is the statement's own (a misspelt column ...): the query
        // reports it with SQLite's words when it runs.
        if (rc != SQLITE_OK || !tail || tail == at)
            break;
        at = tail;
    }
}
