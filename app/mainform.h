#pragma once
#include <QMainWindow>
#include <array>

#include "app/layout.h"
#include "shell/mainwindowhost.h"

#include "data/dataset.h"

class DBGrid;
class FileListBox;
class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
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
    int SplitterPos = 0;       // top of the red splitter bar, body coordinates
    int LastHeight = 0;        // window height at the last layout pass

    // The settings table "picklist", read by the grid layout builder.
    Dataset MainPicklistTable{"MainPicklistTable"};

    // Routines other windows call.
    void ApplyGridOptions() override;
    void FillSQLComboBoxes() override;
    void BuildGridColumns(int number) override;
    void ApplyPicklists() override;
    QMenu *userMenu() const override { return UserMenu; }
    QTabWidget *itemTabs() const override { return MainPageControl; }
    DBGrid *itemGrid(int tab) const override;
    // The grid that BuildGridColumns calls number, nullptr out of range.
    DBGrid *gridByNumber(int number) const;
    void LayoutPass();
    // The eight grids: Grid1, then TabGrid1 .. TabGrid7.
    std::array<DBGrid *, 8> grids() const;

    // The operation list. TitleSortField holds the field of a clicked title of Grid1
    // until the rebuild it starts has run.
    QString TitleSortField;
    void FilterOperations();
    void SearchItems();
    // Delete Operation, run from the menu or the tool bar (user) or by the automation
    // interface; both ask first.
    void DeleteOperation(CommandOriginator originator);

    // Menus
    QMenu *FileMenu = nullptr;
    QMenu *EditMenu = nullptr;
    QMenu *UserMenu = nullptr;
    QMenu *HelpMenu = nullptr;
    QMenu *GridPopup = nullptr;
    QAction *CustomItem1 = nullptr;  // &Print
    QAction *CustomItem3 = nullptr;  // Duplicate Operation
    QAction *CustomItem4 = nullptr;  // Delete Operation
    QAction *CustomItem6 = nullptr;  // &Settings
    QAction *CustomItem7 = nullptr;  // Set Printer...
    QAction *CustomItem8 = nullptr;  // E&xit
    QAction *CustomItem9 = nullptr;  // &Edit Report
    QAction *CustomItem10 = nullptr; // Add Operation
    QAction *CustomItem12 = nullptr; // Delete Item
    QAction *CustomItem13 = nullptr; // Insert Item
    QAction *CustomItem14 = nullptr; // Copy Item
    QAction *CustomItem15 = nullptr; // Paste Item
    QAction *CustomItem17 = nullptr; // Tarnel Help
    QAction *CustomItem18 = nullptr; // Report Help
    QAction *CustomItem19 = nullptr; // Library (grid pop-up)
    QAction *CustomItem21 = nullptr; // About...
    QAction *CustomItem25 = nullptr; // Refresh Tab Grid

    // Tool bar group
    QFrame *TeThemeGroupBox3 = nullptr;
    QToolButton *TeThemeSpeedButton14 = nullptr; // Settings
    QToolButton *TeThemeSpeedButton7 = nullptr;  // Print Report
    QToolButton *TeThemeSpeedButton8 = nullptr;  // Preview
    QToolButton *TeThemeSpeedButton4 = nullptr;  // Add Operation
    QToolButton *TeThemeSpeedButton5 = nullptr;  // Duplicate Operation
    QToolButton *TeThemeSpeedButton6 = nullptr;  // Delete Operation
    QToolButton *TeSpeedButton3 = nullptr;       // Router
    QGroupBox *TeGroupBox2 = nullptr;            // "Oper"
    QComboBox *PartSortCombo = nullptr;
    QLineEdit *PartFilterEdit = nullptr;
    QToolButton *TeSpeedButton2 = nullptr;       // Filter Operations

    // Header panel
    QFrame *TeThemePanel2 = nullptr;
    QLabel *SQLLabel = nullptr;
    QComboBox *SQLComboBox = nullptr;
    QGroupBox *FindGroupBox = nullptr;           // "Find"
    QComboBox *ToolSortCombo = nullptr;
    QLineEdit *ToolFilterEdit = nullptr;
    QToolButton *TeSpeedButton1 = nullptr;       // Search Items

    // Middle
    DBGrid *Grid1 = nullptr;
    SplitterBar *Splitter1 = nullptr;
    QTabWidget *MainPageControl = nullptr;
    std::array<DBGrid *, 7> TabGrids{};          // TabGrid1 .. TabGrid7

    // Bottom group
    QFrame *TeThemeGroupBox1 = nullptr;
    QToolButton *TeThemeButton2 = nullptr;       // move item up
    QToolButton *TeThemeButton1 = nullptr;       // move item down
    QToolButton *TeThemeSpeedButton3 = nullptr;  // Cut Item
    QToolButton *TeThemeSpeedButton1 = nullptr;  // Copy Item
    QToolButton *TeThemeSpeedButton2 = nullptr;  // Paste Item
    QToolButton *RefreshTabButton = nullptr;     // Refresh
    QToolButton *LibraryButton = nullptr;        // Process Library
    QToolButton *TeThemeSpeedButton12 = nullptr; // Renumber Tools
    QPushButton *TeThemeButton3 = nullptr;       // &Close

    // Hidden
    QListWidget *ListBox1 = nullptr;
    FileListBox *FileListBox1 = nullptr;

    // Handlers. Each body runs inside the general error handler.
    void CustomItem1Click();
    void CustomItem3Click();
    void CustomItem4Click();
    void CustomItem6Click();
    void CustomItem7Click();
    void CustomItem8Click();
    void CustomItem9Click();
    void CustomItem10Click();
    void CustomItem12Click();
    void CustomItem13Click();
    void CustomItem14Click();
    void CustomItem15Click();
    void CustomItem17Click();
    void CustomItem18Click();
    void CustomItem19Click();
    void CustomItem21Click();
    void CustomItem25Click();
    void TeThemeSpeedButton14Click();
    void TeThemeSpeedButton7Click();
    void TeThemeSpeedButton8Click();
    void TeThemeSpeedButton4Click();
    void TeThemeSpeedButton5Click();
    void TeThemeSpeedButton6Click();
    void TeSpeedButton3Click();
    void TeSpeedButton2Click();
    void TeSpeedButton1Click();
    void PartFilterEditKeyPress();
    void SQLComboBoxChange();
    void TeThemeButton2Click();
    void TeThemeButton1Click();
    void TeThemeButton3Click();
    void TeThemeSpeedButton3Click();
    void TeThemeSpeedButton1Click();
    void TeThemeSpeedButton2Click();
    void TeThemeSpeedButton12Click();
    void RefreshTabButtonClick();
    void LibraryButtonClick();
    void Grid1TitleClick(int column);
    void GridDblClick(DBGrid *grid);
    void GridMouseUp(DBGrid *grid);
    void MainPageControlChange();
    void Splitter1Moved(int top);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildToolBarGroup(QWidget *body);
    void buildHeaderPanel(QWidget *body);
    void buildMiddle(QWidget *body);
    void buildBottomGroup(QWidget *body);
    void placeFixedParts();
    void bindGrids();
    void reportMissingDatabase(const QString &fileName);
    void fillSortCombos();
    void saveOnClose();
    LayoutInput layoutInput() const;
    void applyLayout(const LayoutResult &result);

    QWidget *body_ = nullptr;
};

extern TMainForm *MainForm;

// Designed size of the main window, before the configuration is read.
inline constexpr int MainFormDesignedWidth = 650;
inline constexpr int MainFormDesignedHeight = 500;
