#pragma once
#include <QString>

class Dataset;

// The statements that narrow and order the operation list. Each rebuild replaces the
// whole statement of the list and reopens it; there is no filtering of rows already
// read. The texts are built by plain concatenation in the old dialect, so saved
// statements and users' habits keep working.
namespace OperationList {

// What the "Oper" and "Find" groups and a column-title click hold when a rebuild runs.
struct Inputs {
    QString sortField;      // S: operation column chosen in PartSortCombo
    QString filterText;     // F: start of the wanted value of S
    QString titleSortField; // T: field of the clicked title of the operation grid
    QString itemField;      // I: item column chosen in ToolSortCombo
    QString itemText;       // V: start of the wanted value of I
};

// x in single quotes, every single quote inside doubled.
QString quoted(const QString &text);

// 3: title click with the "Find" group filled (T, I, V); 2: S and F; 1: S alone; 0.
int filterMode(const Inputs &in);

// FilterOperations' statement. itemTable names the active tab's item table (mode 3).
QString filterStatement(const Inputs &in, const QString &itemTable);

// SearchItems' statement: operations having an item row of itemTable whose I begins
// with V, each listed once. The title field is not used.
QString searchStatement(const Inputs &in, const QString &itemTable);

// verodan --print's "--operations FIELD=START": S := FIELD, F := START (operations
// whose FIELD begins with START). FIELD must be one of columns, the operation list's
// field names (letter case ignored). Returns the message naming what is wrong, with
// the form and the columns it accepts; empty when the option is good.
QString parseOperationsOption(const QString &option, const QStringList &columns, Inputs &in);

// Replaces the list's statement and opens it. A row still being typed into the list is
// stored first. A statement the database rejects leaves the list closed (and so
// empty) with that statement; the error travels to the caller with the database's text.
void reopen(Dataset &progQuery, const QString &statement);

} // namespace OperationList
