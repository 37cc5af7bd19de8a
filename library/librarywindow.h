#pragma once
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

#include "data/datamodule.h"

class DBGrid;
class DivergenceMarker;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;
namespace Propagation {
struct LinkedItem;
}

// What sets one library window apart from its six siblings. The seven windows are
// one design; each member only names its datasets, tables, grids and button tags.
struct LibraryKind {
    QString objectName;                       // "ToolLibrary"
    QString caption;                          // design caption, "Tool Library"
    Dataset TDataModule1::*dataset = nullptr; // library dataset, ToolQuery
    // Data source of the grid, ToolQueryDataSource; nullptr for the window's own
    // source on the dataset (the setup library's "LibraryDataSource"), which also
    // reads the machines through a machine table of its own.
    DataSource TDataModule1::*dataSource = nullptr;
    QString tableKey;                           // configuration key naming the library table ("" when fixed)
    QString table;                              // library table (the key's default when tableKey is set)
    Dataset TDataModule1::*layout = nullptr;    // layout dataset, SettingsToolLibraryGridTable
    Dataset TDataModule1::*itemTable = nullptr; // plan item dataset of the same kind, ToolTable
    QString itemGrid;                           // main window grid of the same kind, "TabGrid5"
    int firstTag = 0;                           // tag of statement button "1" (tags firstTag .. firstTag + 7)
    int tab = 0;                                // main window item tab 1 .. 7 the library belongs to
    QString copyRowHint = QStringLiteral("Copy Row");
    bool setsLibraryEdited = false; // typing marks the library edited (process, control, op. detail)
};

// The field of the column title last clicked in any library window: each window's
// next query sorts by it first when its sort list holds it. Empty at start.
inline QString LibrarySortField;

// A library browser window, configured by its kind. Created once at start-up and
// shown without being modal by the main window's library command; it stays on top.
// Its list is the library dataset of the data module, narrowed by the machine box
// and ordered by the two sort boxes.
class TLibraryWindow : public QWidget {
    Q_OBJECT
public:
    explicit TLibraryWindow(LibraryKind kind, QWidget *parent = nullptr);
    ~TLibraryWindow() override;
    const LibraryKind &kind() const { return kind_; }

    // The library dataset, the table RequeryLibrary reads, the item dataset of the same kind.
    Dataset *libraryDataset() const;
    QString libraryTable() const;
    Dataset *itemDataset() const;

    // Creation: the machine table, the grid's columns and lists, the first query, the
    // button hints. Nothing when the library database is missing.
    void FormCreate();
    void BuildLibraryGrid();
    void LoadButtonHints();
    void RequeryLibrary();

    // Handlers. Each body runs inside the general error handler.
    void FormActivate();
    void FormClose();
    void TeComboBox1Change(); // Sort1 or Sort2 changed
    void TeComboBox2Change(); // machine changed
    void LibraryGridTitleClick(int column);
    void LibraryGridCellClick(int column);
    void LibraryGridDblClick();
    void LibraryGridMouseUp();
    void LibraryGridKeyPress();
    void TeThemeButton1Click(); // Close
    void TeSpeedButton1Click(); // Copy Row
    void TeSpeedButton2Click(); // Report
    void TeSpeedButton3Click(); // Delete Row
    void TeThemeButton2Click(); // Insert
    void TeButton3Click();      // Replace
    void TeButton1Click();      // Update Item
    void TeButton2Click();      // Update All
    void WhereUsedClick();      // Where Used
    void TeThemeSpeedButton1Click(QToolButton *button);
    void TeThemeSpeedButton1MouseUp(Qt::KeyboardModifiers modifiers);

    // Filter and sort lists: machine ("ALL" and the machines), first and second sort
    // field ("None" and the field names).
    QGroupBox *MachineGroup = nullptr;
    QGroupBox *Sort1Group = nullptr;
    QGroupBox *Sort2Group = nullptr;
    QComboBox *TeComboBox1 = nullptr; // Sort1
    QComboBox *TeComboBox2 = nullptr; // Machine
    QComboBox *TeComboBox3 = nullptr; // Sort2

    // Statement buttons "1" .. "8" and their parameter.
    QLabel *TeThemeLabel2 = nullptr; // "SQL Queries:"
    std::array<QToolButton *, 8> TeThemeSpeedButtons{};
    QLabel *TeLabel1 = nullptr; // "Param:"
    QLineEdit *TeThemeEdit1 = nullptr;

    DBGrid *LibraryGrid = nullptr;

    QPushButton *TeThemeButton2 = nullptr; // Insert
    QPushButton *TeButton3 = nullptr;      // Replace
    QPushButton *TeButton1 = nullptr;      // Update Item
    QPushButton *TeButton2 = nullptr;      // Update All
    QToolButton *TeSpeedButton1 = nullptr; // Copy Row
    QToolButton *TeSpeedButton3 = nullptr; // Delete Row
    QToolButton *TeSpeedButton2 = nullptr; // Report
    QPushButton *TeThemeButton1 = nullptr; // &Close
    QListWidget *ListBox1 = nullptr;       // hidden scratch list
    QPushButton *WhereUsedButton = nullptr;
    QPushButton *ImportButton = nullptr; // "Import...": tool data files (toolexchangewindow.h)
    QMenu *LibraryGridPopup = nullptr;   // "Where Used"

    // The plan item table's dataset that propagation writes through (TarnelUpdateTable).
    Dataset *updateDataset() const;

protected:
    // The item rows that link the current library row, for Where Used and Delete Row.
    QVector<Propagation::LinkedItem> linkedItemRows(const Dataset &library);
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The row of statement controls, for the process library's own arrangement.
    QWidget *statementRow() const { return statementRow_; }
    // The text the "[]" placeholder of a statement button takes.
    virtual QString buttonParameter() const;

private:
    void buildControls();
    DBGrid *mainItemGrid() const;
    QString itemDatasetName() const;
    void storePendingEdits();
    // Stores pending edits and empties the update list; false when nothing can run.
    bool startUpdate();
    Dataset *machineTable();
    // The library list may take a posted row, a new operation the item rows.
    bool hasCurrentOperation() const;
    // A new or edited operation row of the main window is stored (an untouched new
    // one dropped), as leaving the row would.
    void storePendingOperation();
    void keepSortOrder();

    LibraryKind kind_;
    QWidget *statementRow_ = nullptr;
    // The setup library reads machines and shows its rows through its own objects.
    std::unique_ptr<Dataset> ownMachineTable_;
    std::unique_ptr<DataSource> ownDataSource_;
    // The marks of linked rows in the main window's item grid of this kind.
    std::unique_ptr<DivergenceMarker> marker_;
    bool requerying_ = false; // RequeryLibrary is choosing Sort1 itself
    bool filling_ = false;    // the lists are being filled
    bool ctrlClick_ = false;  // the last release on a statement button had exactly Ctrl
    bool reorderPending_ = false;
};

class TToolLibrary : public TLibraryWindow {
    Q_OBJECT
public:
    explicit TToolLibrary(QWidget *parent = nullptr);
};

class TFixtureLibrary : public TLibraryWindow {
    Q_OBJECT
public:
    explicit TFixtureLibrary(QWidget *parent = nullptr);
};

class TGageLibrary : public TLibraryWindow {
    Q_OBJECT
public:
    explicit TGageLibrary(QWidget *parent = nullptr);
};

// The process library also runs stored queries: a read-only list (tag 2) of the
// queries of groups 2 and 99, and two parameter fields. Its statement row shows
// buttons 1 to 3 only.
class TProcessLibrary : public TLibraryWindow {
    Q_OBJECT
public:
    explicit TProcessLibrary(QWidget *parent = nullptr);

    QComboBox *LibrarySQLComboBox = nullptr;
    QLineEdit *Param1 = nullptr;
    QLineEdit *Param2 = nullptr;

    // Runs the entry chosen when the list closes.
    void LibrarySQLComboBoxChange();

protected:
    QString buttonParameter() const override;
};

class TinspectionLibrary : public TLibraryWindow {
    Q_OBJECT
public:
    explicit TinspectionLibrary(QWidget *parent = nullptr);
};

class TControlLibrary : public TLibraryWindow {
    Q_OBJECT
public:
    explicit TControlLibrary(QWidget *parent = nullptr);
};

class TSetupLibrary : public TLibraryWindow {
    Q_OBJECT
public:
    explicit TSetupLibrary(QWidget *parent = nullptr);
};

extern TToolLibrary *ToolLibrary;
extern TFixtureLibrary *FixtureLibrary;
extern TGageLibrary *GageLibrary;
extern TProcessLibrary *ProcessLibrary;
extern TinspectionLibrary *inspectionLibrary;
extern TControlLibrary *ControlLibrary;
extern TSetupLibrary *SetupLibrary;

// The library window of item tab 1 .. 7 (nullptr out of range or not created).
TLibraryWindow *LibraryWindowForTab(int tab);

// The main window's library command: shows (not modal) the library window of the
// active item tab; nothing when the active tab matches no tab name.
void ShowActiveLibraryWindow();
// The item grids' "Library" entry: the active tab's library list becomes its whole
// table, positioned on the library row the current item came from (its first row
// when none matches), and its window is shown.
void JumpToLibraryItem();
