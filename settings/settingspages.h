#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

class Dataset;
class SqlConnection;
class TDataModule1;

// What the settings window's 24 pages are and which table each one edits. Plain data
// and functions, so that the window stays a thin layer over them.

enum class EditorKind {
    None,   // General, Paths, User Menu
    Layout, // a grid layout table, labelled by position
    Picklist,
    Reports,
    Machines,      // every column of the plan table, titled with its name
    StoredQueries, // the window's own dataset on SQLTable
};

struct SettingsPage {
    const char *caption;
    EditorKind editor;
    const char *grid;                  // objectName of the page's data grid
    const char *table;                 // table the page edits; "Delete Current Record" deletes from it
    Dataset TDataModule1::*edited;     // the data module's dataset on that table (nullptr: none,
                                       // or the window's own for the stored queries)
    Dataset TDataModule1::*dataFields; // dataset whose fields the "Data Field" list offers
    int tabNumber;                     // 1 .. 7: the page names item tab n ("Tab Name:" field TabNamen)
    const char *tableList;             // objectName of the page's "Table:" list
};

inline constexpr int SettingsPageCount = 24;
const std::array<SettingsPage, SettingsPageCount> &settingsPages();
// Index of the page with that caption, -1 when there is none.
int settingsPageIndex(const QString &caption);

// The layout editors in the order creation sets them up, each with its start-up text.
struct LayoutEditorStep {
    Dataset TDataModule1::*layout;
    const char *caption;
};
const std::array<LayoutEditorStep, 17> &layoutEditorSteps();

// Tables whose pending row is stored whenever the window closes, in this order. The
// other editors store their rows when the user moves to another row.
QStringList closingCommitTables();

// The data module's dataset a page edits, by the page's table (layout tables,
// "picklist", "Reports", "Machines"; case ignored); nullptr for any other name.
Dataset *editorDataset(TDataModule1 &dm, const QString &table);

// Stores what is typed into the current row (an untouched new row is dropped);
// a closed dataset or one without a pending change is left alone.
void storePendingEdit(Dataset &dataset);
// storePendingEdit on each dataset in order; the first failure ends the sequence
// without a message.
void storePendingEdits(const QList<Dataset *> &datasets) noexcept;

// Names of the tables and views of a database, without SQLite's own, in name order
// ignoring case.
QStringList tableAndViewNames(SqlConnection &connection);

// The folder a chooser returned, as the path fields keep it: ending with a separator,
// so that a file name can be appended to it.
QString withTrailingSeparator(const QString &folder);
