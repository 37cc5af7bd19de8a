#pragma once
#include <QString>
#include <QStringList>

#include "data/verodantypes.h"

class Dataset;
class Prompter;
class SqlConnection;
class TDataModule1;

// Who runs Delete Operation: the user from the main window, or a client of the
// automation interface. Both are asked the same question before anything is deleted.
enum class CommandOriginator { User, Automation };

// Commands on operations and on the rows of the item lists. Each acts on datasets of
// the data module and on their current rows; the window only finds the dataset of
// the active tab and calls these. Multi-row commands write row by row and stop at
// the first error, keeping every row written before it: their writes are grouped in
// one transaction that is committed also when an error ends the command.
namespace ItemCommands {

// "Delete " + part number + " and all its Processes?"
QString deleteOperationQuestion(const QString &partNumber);
// "Delete " + tab caption + " item?"
QString cutQuestion(const QString &tabCaption);

// Asks, then deletes the item rows of the current operation (Tools, Process, Setup,
// Control, Op. Detail, Fixtures, Gages, in that order) and the operation's row.
// Router links and other tables are not touched. True when the user said yes.
bool DeleteOperation(TDataModule1 &dm, Prompter &prompter, CommandOriginator originator);

// A new, empty operation row at the current position of the list; the item lists
// show no rows while it is current. The database gives it its key when it is stored.
void AddOperation(TDataModule1 &dm);

// A new tool row directly below the current tool row, whatever tab is shown, there
// before and after it is stored (its number is the current row's number + 0.5).
void InsertItem(TDataModule1 &dm);

// The current row's values as texts by column position into clipboard: as many
// entries as columns + 1, position 0 (the row key) and the last left empty, with the
// table and column names. Nothing happens on an empty list.
void CopyItem(const Dataset &items, CopiedRow &clipboard);
// Copy, then delete the current row without asking.
void DeleteItem(Dataset &items, CopiedRow &clipboard);
// Copy, then ask cutQuestion(tabCaption) and delete the current row on OK. True when
// the row was deleted.
bool CutItem(Dataset &items, CopiedRow &clipboard, const QString &tabCaption, Prompter &prompter);
// A new row from the clipboard, owned by the current operation: column by column
// position when the row was copied from this table or its source is unknown (the key
// column is never written; positions the clipboard lacks stay empty), else by column
// name (columns this table lacks are left out).
// A text that does not suit its column raises the conversion error and leaves the new
// row being inserted. Nothing happens when the clipboard is empty.
void PasteItem(Dataset &items, const CopiedRow &clipboard, const Dataset &operations);

// Numbers the rows 0, 1, 2 ... in their display order (S_NUMBER), whatever their
// count, and keeps the current row.
void RenumberItems(Dataset &items);
// Swap the current row with its neighbour below / above. Numbers that are not whole
// and consecutive around the row are renumbered first. The first row up changes
// nothing; the last row down renumbers only.
void MoveItemDown(Dataset &items);
void MoveItemUp(Dataset &items);
// Numbers the tool numbers (t_number) 1, 2, 3 ... down the list: "*" keeps its star
// and takes no number, an empty one stays empty but uses a number up. False (and
// nothing done) when the list has no t_number column.
bool RenumberTools(Dataset &items);

} // namespace ItemCommands
