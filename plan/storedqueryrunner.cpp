/*
 * Runs a chosen stored query in the main window, the router window or the process library. Each
 * runner looks the entry's statement up in the stored-query dataset, fills in its placeholders
 * through fillIn, and then replaces and reopens the target dataset. prepareLists serves the
 * drop-down lists: it posts the editor's pending row and refreshes the look-up table before the
 * lists are built. The three runners return at once while Flags::StoredQueryGate is off.
 */
#include "plan/storedqueryrunner.h"

#include "data/dataset.h"
#include "data/storedqueries.h"
#include "data/verodantypes.h"
#include "shell/prompter.h"

namespace StoredQueryRun {

namespace {

// Fills in the placeholders; false (after telling the user) when one is left.
bool fillIn(QString &statement, StoredQueries::Window window, const QStringList &params)
{
    statement = StoredQueries::substitute(statement, window, params);
    // A placeholder still in the text after substitution stops the run. The caller's dataset is
    // left as it stands at that point.
    if (!StoredQueries::hasUnfilledPlaceholder(statement))
        return true;
    prompter().message(StoredQueries::badParameterMessage(statement));
    return false;
}

} // namespace

void mainWindow(Dataset &progQuery, Dataset &storedQueries, const QString &entry, const QStringList &params)
{
    if (!Flags::StoredQueryGate || entry.isEmpty())
        return;
    QString statement = StoredQueries::lookup(storedQueries, entry);
    // A row still being typed into the operation grid is stored, not dropped with
    // the old statement.
    if (progQuery.isOpen())
        progQuery.checkBrowseMode();
    // The statement is cleared before the look-up result is checked. An empty statement or a
    // failed fill therefore leaves the list with no statement.
    progQuery.clearSql();
    if (statement.isEmpty())
        return;
    if (!fillIn(statement, StoredQueries::Window::Main, params))
        return;
    progQuery.setSql(statement);
    progQuery.open();
}

void router(Dataset &routerQuery, Dataset &storedQueries, const QString &entry, const QStringList &params,
            const std::function<void()> &refreshItems)
{
    if (!Flags::StoredQueryGate)
        return;
    if (routerQuery.isOpen())
        routerQuery.checkBrowseMode();
    routerQuery.clearSql();
    QString statement;
    if (!entry.isEmpty())
        statement = StoredQueries::lookup(storedQueries, entry);
    // Unlike mainWindow, a blank entry or an empty statement falls back to the default router
    // statement. The router list is therefore reopened unless a placeholder is left.
    if (statement.isEmpty())
        statement = QString::fromLatin1(DefaultRouterStatement);
    if (!fillIn(statement, StoredQueries::Window::Router, params))
        return;
    routerQuery.setSql(statement);
    routerQuery.open();
    // refreshItems runs only after open returns, so a rejected statement skips it.
    if (refreshItems)
        refreshItems();
}

void RunLibraryStoredQuery(int listTag, const QString &entry, const QStringList &params, Dataset &processQuery,
                           Dataset &storedQueries, const QString &processLibraryTable)
{
    // Only the list with tag 2 runs here; any other tag returns.
    if (!Flags::StoredQueryGate || listTag != 2)
        return;
    if (entry.isEmpty()) {
        if (processQuery.isOpen())
            processQuery.checkBrowseMode();
        processQuery.setSql(QStringLiteral("select * from ") + processLibraryTable);
        processQuery.open();
        return;
    }
    // The dataset is touched only after the look-up and the fill succeed, so an empty statement or
    // a left placeholder keeps the current library rows.
    QString statement = StoredQueries::lookup(storedQueries, entry);
    if (statement.isEmpty())
        return;
    if (!fillIn(statement, StoredQueries::Window::ProcessLibrary, params))
        return;
    if (processQuery.isOpen())
        processQuery.checkBrowseMode();
    processQuery.setSql(statement);
    processQuery.open();
}

StoredQueries::Lists prepareLists(Dataset *settingsSqlTable, Dataset &dropdownSqlTable)
{
    if (settingsSqlTable && settingsSqlTable->isOpen() && settingsSqlTable->isEditing()
        && settingsSqlTable->isModified()) {
        try {
            // Any exception from post is swallowed, so a rejected row does not stop the look-up
            // table refresh or the list build.
            settingsSqlTable->post();
        } catch (...) {
            // As before: what cannot be stored stays in the editor, the lists still fill.
        }
    }
    if (dropdownSqlTable.isOpen())
        dropdownSqlTable.refresh();
    if (!settingsSqlTable)
        return {};
    // The lists are built from the editor's dataset after the post, so a stored change is already
    // in them.
    return StoredQueries::buildLists(*settingsSqlTable);
}

} // namespace StoredQueryRun
