#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "data/storedqueries.h"

class Dataset;

// Running a chosen stored query in each of the three windows that offer them. Each
// function acts on the entry's text as the drop-down list closed, looks the statement
// up in the stored-query table (which keeps the filter it was given), fills in the
// placeholders from the window's parameter texts and replaces the dataset's statement.
// "Bad Parameter in " + the statement is shown through the prompter when a
// placeholder is left. Nothing happens while the stored-query gate is closed.
// Database errors (a bad id, a statement the database rejects) are not caught: they
// reach the caller's general error handler.
namespace StoredQueryRun {

// The main window's operation list. params: [*1] .. [*4] = operation filter value,
// item filter value, operation filter field, item filter field. A blank entry leaves
// the list as it is; otherwise the list is closed first and stays closed when the
// statement is empty or a placeholder is left.
void mainWindow(Dataset &progQuery, Dataset &storedQueries, const QString &entry, const QStringList &params);

inline constexpr const char *DefaultRouterStatement = "select * from routerheading order by partnumber";

// The router window's router list. params: [*1] .. [*3]. The list is closed first;
// a blank entry or an empty statement runs the default statement. After opening,
// refreshItems (when given) reloads the operations of the current router.
void router(Dataset &routerQuery, Dataset &storedQueries, const QString &entry, const QStringList &params,
            const std::function<void()> &refreshItems = {});

// The process library's list (the list carrying tag 2 only). params: [*1] .. [*5] =
// Param1, Param2, machine, sort 1, sort 2, upper-cased before they are filled in. A
// blank entry shows the whole process library table; an empty statement or a left
// placeholder leaves the library list as it was.
void RunLibraryStoredQuery(int listTag, const QString &entry, const QStringList &params, Dataset &processQuery,
                           Dataset &storedQueries, const QString &processLibraryTable);

// The three lists as FillSQLComboBoxes rebuilds them: a pending change of the
// stored-query editor's row is stored first (an error is ignored: the row then stays
// as typed), the look-up table is re-read, and the lists come from the editor's
// dataset in its order. Without that dataset (no settings window) each list holds
// only its empty entry.
StoredQueries::Lists prepareLists(Dataset *settingsSqlTable, Dataset &dropdownSqlTable);

} // namespace StoredQueryRun
