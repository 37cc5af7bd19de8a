#pragma once
#include <QString>
#include <QtGlobal>

class DBGrid;
class Dataset;
class QAction;
enum class CommandOriginator;

// What the windows below the main window need of it: the values it holds for the
// whole run and the grid routines the settings window calls after a save. The main
// window implements it; lower layers reach it through mainWindowHost(), so they build
// and test without the main window's library.
class MainWindowHost {
public:
    // Values held for the whole run.
    QString ProgramFolder; // with a trailing separator
    QString DatabasePath;  // folder prefix of the database files
    QString ReportPath;    // folder prefix of report files
    bool UseGageControl = false;
    QString GageControlDatabase;
    bool PrintComposite = true;
    // Item grids mark linked rows that differ from their library rows.
    bool MarkLibraryChanges = true;
    bool HighlightLine = true;
    bool EditAlways = true;
    int ThemeIndex = -1;
    int ThemeColor = 0;
    int ThemeBrightness = 0;
    // A key was typed in Grid1 / in the Tools grid since the settings window last saved.
    bool Grid1KeyPressed = false;
    bool ToolGridKeyPressed = false;

    // Rebuilds the columns of grid number (1 .. 8: Grid1, TabGrid5, TabGrid6,
    // TabGrid7, TabGrid1, TabGrid2, TabGrid4, TabGrid3) from its layout table.
    virtual void BuildGridColumns(int number) = 0;
    // Rebuilds the drop-down value lists of the eight grids from the picklist table.
    virtual void ApplyPicklists() = 0;
    virtual void ApplyGridOptions() = 0;
    virtual void FillSQLComboBoxes() = 0;

    // Adds an entry to the user menu, which then shows.
    virtual QAction *addUserMenuEntry(const QString &caption) = 0;
    // The captions of item tabs 1 .. 7 (Process .. Gages), and the one shown now.
    virtual QString currentItemTabCaption() const = 0;
    virtual void setItemTabCaption(int tab, const QString &caption) = 0;
    // The grid of item tab 1 .. 7, nullptr out of range.
    virtual DBGrid *itemGrid(int tab) const = 0;
    // The operation grid, whose options the library grids take on, and the settings
    // table "picklist" as the main window's grids read their value lists.
    virtual DBGrid *operationGrid() const = 0;
    virtual Dataset *picklistTable() = 0;

    // Delete Operation on the operation selected in the operation list, question first
    // (the automation interface runs it). Errors are thrown to the caller.
    virtual void deleteSelectedOperation(CommandOriginator originator) = 0;
    // Closes the main window as the user does; the program ends with it.
    virtual void closeMainWindow() = 0;
    // Rebuilds the operation list from the filter controls.
    virtual void FilterOperations() = 0;
    // Makes the operation with that key the current row of the operation list; when
    // the list does not hold it, the list becomes that operation alone.
    virtual void showOperation(qint64 key) = 0;

protected:
    MainWindowHost();
    ~MainWindowHost();
    MainWindowHost(const MainWindowHost &) = delete;
    MainWindowHost &operator=(const MainWindowHost &) = delete;
};

// The main window while it exists, nullptr before and after.
MainWindowHost *mainWindowHost();
