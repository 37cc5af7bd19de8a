#pragma once
#include <QString>

// What the library windows ask the library database for, and which library belongs to
// which item tab. Plain functions: no widgets.
namespace LibraryQueries {

// The machine box's entry for all machines, and the sort boxes' entry for no sort.
inline const QString AllMachines = QStringLiteral("ALL");
inline const QString NoSort = QStringLiteral("None");

// A text as an SQL string literal: in single quotes, any quote inside doubled, so a
// machine named O'Brien Mill narrows the list instead of breaking the statement.
QString quoted(const QString &text);

// The library list's statement (RequeryLibrary): every row of table, narrowed to one
// machine unless the machine reads exactly "ALL" or the table has no machine column;
// ordered by sort1, then sort2, unless sort1 is empty or "None" (sort2 counts only
// after a sort1, and not when empty or "None"). Each line ends with a line break.
QString requeryStatement(const QString &table, const QString &machine, const QString &sort1, const QString &sort2,
                         bool machineColumn = true);

// The library table of item tab 1 .. 7 (Process, Control, Setup, Op. Detail, Tools,
// Fixtures, Gages): the configured process, control and op. detail tables, the gage
// control database's gagemaster when that option is on. Empty out of range.
QString libraryTableName(int tab);
// The library table that belongs to the main window's active item tab ("" for none).
QString ActiveLibraryTableName();

// The library column an item row's T_LINK names: Gage_ID for the gages tab under the
// gage-control option, s_counter otherwise.
QString linkField(int tab);

} // namespace LibraryQueries
