#pragma once
#include <QMainWindow>
#include <array>
#include <span>

#include "app/layout.h"
#include "shell/mainwindowhost.h"

#include "data/dataset.h"

class DBGrid;
class QAbstractButton;
class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolButton;
class SplitterBar;
enum class CommandOriginator;

// The main window: the operation grid above the red splitter bar, the seven item tabs
// below it, menus, tool bar, filter groups and item buttons. Its creation (FormCreate)
// reads the configuration file and opens the three databases; closing it saves the
// window geometry and ends the program.
class TMainForm : public QMainWindow, public MainWindowHost {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Start-up of the window (runs once, inside the general error handler).
    void FormCreate();

    QString SortField;
    int SplitterPos = 0; // top of the red splitter bar, body coordinates
    int LastHeight = 0;  // window height at the last layout pass

    // The settings table "picklist", read by the grid layout builder.
    Dataset MainPicklistTable{"MainPicklistTable"};

    // Routines other windows call.
    void ApplyGridOptions() override;
    void FillSQLComboBoxes() override;
    void BuildGridColumns(int number) override;
    void ApplyPicklists() override;
    QAction *addUserMenuEntry(const QString &caption) override;
    QString currentItemTabCaption() const override;
    void setItemTabCaption(int tab, const QString &caption) override;
    DBGrid *itemGrid(int tab) const override;
    void deleteSelectedOperation(CommandOriginator originator) override { DeleteOperation(originator); }
    void closeMainWindow() override { close(); }
    DBGrid *operationGrid() const override { return Grid1; }
    Dataset *picklistTable() override { return &MainPicklistTable; }
    // The grid that BuildGridColumns calls number, nullptr out of range.
    DBGrid *gridByNumber(int number) const;
    void LayoutPass();
    // The eight grids: Grid1, then TabGrid1 .. TabGrid7.
    std::array<DBGrid *, 8> grids() const;
    // Another item tab shows: the libraries of the other tabs close, the item search
    // offers the tab's columns. Start-up runs it once every window exists.
    void itemTabChanged();

    // The operation list. TitleSortField holds the field of a clicked title of Grid1
    // until the rebuild it starts has run.
    QString TitleSortField;
    void FilterOperations() override;
    void showOperation(qint64 key) override;
    void SearchItems();
    // Delete Operation, run from the menu or the tool bar (user) or by the automation
    // interface; both ask first.
    void DeleteOperation(CommandOriginator originator);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The menu entries and buttons that run a command are built from one table,
    // commands() in mainformcontrols.cpp.
    enum class Place { FileMenu, EditMenu, HelpMenu, GridPopup, ToolBar, OperGroup, FindGroup, BottomGroup };
    struct Command;
    static std::span<const Command> commands();
    void addMenuCommands(QMenu *menu, Place place);
    // Runs a command's handler under the wait cursor.
    void runCommand(void (TMainForm::*handler)());
    QList<QAbstractButton *> addCommandButtons(QWidget *parent, Place place);

    // Commands. Each body runs inside the general error handler.
    void openSettings();
    void printReport();
    void previewReport();
    void setUpPrinter();
    void editReport();
    void exitProgram();
    void addOperation();
    void duplicateOperation();
    void DeleteOperation(); // by the user
    void deleteItem();
    void insertItem();
    void cutItem();
    void copyItem();
    void pasteItem();
    void moveItemUp();
    void moveItemDown();
    void renumberTools();
    void refreshTabGrid();
    void openLibrary();
    void openLibraryItem(); // from an item grid: its library row
    void exportTools();     // the current operation's tool rows to a tool data file
    void openRouter();
    void showHelp();
    void showReportHelp();
    void showAbout();

    // Other handlers, also guarded.
    void runStoredQuery();
    void sortOperationsByTitle(int column);
    void gridDoubleClicked(DBGrid *grid);
    void gridRightButtonReleased(DBGrid *grid);
    void splitterMoved(int top);

    void buildMenus();
    void buildToolBarGroup(QWidget *body);
    void buildHeaderPanel(QWidget *body);
    void buildMiddle(QWidget *body);
    void buildBottomGroup(QWidget *body);
    void buildStatusBar();
    void addPageShortcuts();
    // The status bar follows the operation list: its rows (of how many, when
    // filtered), the current operation, the workspace folder, read-only databases.
    void watchOperationList();
    void updateOperationCount();
    void updateCurrentOperation();
    void placeFixedParts();
    void bindGrids();
    void reportMissingDatabase(const QString &fileName);
    void fillSortCombos();
    void saveOnClose();
    void reportReadOnlyDatabases();
    LayoutInput layoutInput() const;
    void applyLayout(const LayoutResult &result);

    QWidget *body_ = nullptr;
    bool configUnreadable_ = false; // reported at start-up

    // The controls the window itself uses after building them, named as their
    // objectNames. Other windows and the tests find a control by its objectName.
    QMenu *UserMenu = nullptr;
    QMenu *GridPopup = nullptr;
    QFrame *TeThemeGroupBox3 = nullptr; // tool bar group
    QGroupBox *TeGroupBox2 = nullptr;   // "Oper"
    QComboBox *PartSortCombo = nullptr;
    QLineEdit *PartFilterEdit = nullptr;
    QFrame *TeThemePanel2 = nullptr; // header panel
    QLabel *SQLLabel = nullptr;
    QComboBox *SQLComboBox = nullptr;
    QGroupBox *FindGroupBox = nullptr; // "Find"
    QComboBox *ToolSortCombo = nullptr;
    QLineEdit *ToolFilterEdit = nullptr;
    DBGrid *Grid1 = nullptr;
    SplitterBar *Splitter1 = nullptr;
    QTabWidget *MainPageControl = nullptr;
    std::array<DBGrid *, 7> TabGrids{};   // TabGrid1 .. TabGrid7
    QFrame *TeThemeGroupBox1 = nullptr;   // bottom group
    QToolButton *LibraryButton = nullptr; // its hint names the tab's library
    QLabel *rowCountLabel_ = nullptr;
    QLabel *operationLabel_ = nullptr;
    QLabel *folderLabel_ = nullptr;
    QLabel *readOnlyLabel_ = nullptr;
};

extern TMainForm *MainForm;

// Designed size of the main window, before the configuration is read.
inline constexpr int MainFormDesignedWidth = 650;
inline constexpr int MainFormDesignedHeight = 500;
