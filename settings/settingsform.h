#pragma once
#include <QDialog>
#include <array>

#include "data/datamodule.h"

#include "settings/settingskeys.h"
#include "settings/settingspages.h"

class ConfigFile;
class DBGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QToolButton;

// The settings window: options, folders, tab names and tables, the user menu, and
// the editors of the settings tables. Created once at start-up (FormCreate builds
// the user menu, points the configurable tabs and library queries to their tables
// and has the main window build its grids), then shown modally on demand.
class TSettings : public QDialog {
    Q_OBJECT
public:
    explicit TSettings(QWidget *parent = nullptr);
    ~TSettings() override;

    // Start-up of the window (runs once, inside the general error handler).
    void FormCreate();

    // The stored queries, on the Settings connection, ordered by sql_id. Edited on
    // the "SQL" page; the stored-query lists are filled from it.
    Dataset SettingsSQLTable{"SettingsSQLTable"};

    // Names of the current process, control and op. detail library tables
    // (Tab1Table .. Tab3Table), used by the library windows when they query.
    QString ProcessLibraryTableName;
    QString ControlLibraryTableName;
    QString InspectionLibraryTableName;

    // Markers set by the editor pages and cleared by Save.
    bool SQLGridClicked = false;
    bool ToolLibraryColumnEntered = false;

    // Live texts of the tab name fields and hidden sort lists, n = 1 .. 7.
    QString tabName(int n) const;
    QString tabSort(int n) const;

    // Header and footer
    QLabel *TitleLabel = nullptr;
    QPushButton *SaveButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QTabWidget *SettingsPageControl = nullptr;
    QPushButton *DeleteRecordButton = nullptr;

    // General page
    QCheckBox *UseGagesCheckBox = nullptr;
    QCheckBox *EditOnCheckBox = nullptr;
    QCheckBox *HighlightLineCheckBox = nullptr;
    QCheckBox *CompositeCheckBox = nullptr;
    QCheckBox *MarkLibraryCheckBox = nullptr;
    QPushButton *TeButton1 = nullptr; // Theme...

    // Paths page. TeEdit3 is the report folder field and TeEdit4 the default router
    // report field that other windows read while the program runs.
    QLineEdit *TeEdit1 = nullptr; // Database Path
    QLineEdit *TeEdit3 = nullptr; // Reports Path
    QLineEdit *TeEdit4 = nullptr; // Default Router Report
    QLineEdit *TeEdit5 = nullptr; // Gage Control Database
    QToolButton *DatabasePathButton = nullptr;
    QToolButton *ReportPathButton = nullptr;
    QToolButton *RouterReportButton = nullptr;
    QToolButton *GageDatabaseButton = nullptr;

    // Tab names (main window tabs Process, Control, Setup, Op. Detail, Tools,
    // Fixtures, Gages), their "Table:" lists and hidden sort lists.
    QLineEdit *TabName1 = nullptr, *TabName2 = nullptr, *TabName3 = nullptr, *TabName4 = nullptr, *TabName5 = nullptr,
              *TabName6 = nullptr, *TabName7 = nullptr;
    QComboBox *TabSort1 = nullptr, *TabSort2 = nullptr, *TabSort3 = nullptr, *TabSort4 = nullptr, *TabSort5 = nullptr,
              *TabSort6 = nullptr, *TabSort7 = nullptr;
    QComboBox *Tab1Table = nullptr;    // Process tab's plan table (key Tab6Table)
    QComboBox *Tab2Table = nullptr;    // Control tab's plan table (key Tab5Table)
    QComboBox *Tab4Table = nullptr;    // Op. Detail tab's plan table (key Tab4Table)
    QComboBox *TeComboBox19 = nullptr; // Setup, Tools, Fixtures, Gages: always empty
    QComboBox *TeComboBox7 = nullptr;
    QComboBox *TeComboBox9 = nullptr;
    QComboBox *TeComboBox11 = nullptr;
    QComboBox *TeComboBox1 = nullptr; // process library table (key Tab1Table)
    QComboBox *TeComboBox2 = nullptr; // control library table (key Tab2Table)
    QComboBox *TeComboBox3 = nullptr; // op. detail library table (key Tab3Table)

    // User Menu page
    QTableWidget *TeStringGrid1 = nullptr;

    // Editor pages
    DBGrid *ProgramSettingsGrid = nullptr, *ToolsSettingsGrid = nullptr, *TeDBGrid1 = nullptr, *TeDBGrid2 = nullptr,
           *TeDBGrid3 = nullptr, *TeDBGrid4 = nullptr, *TeDBGrid5 = nullptr, *TeDBGrid6 = nullptr, *TeDBGrid7 = nullptr,
           *TeDBGrid8 = nullptr, *TeDBGrid9 = nullptr, *TeDBGrid10 = nullptr, *TeDBGrid11 = nullptr,
           *TeDBGrid12 = nullptr, *TeDBGrid13 = nullptr, *TeDBGrid14 = nullptr, *TeDBGrid15 = nullptr,
           *TeDBGrid16 = nullptr, *TeDBGrid17 = nullptr, *TeDBGrid18 = nullptr, *TeDBGrid19 = nullptr;

    // Handlers. Each body runs inside the general error handler.
    void SaveButtonClick();
    void CancelButtonClick();
    void DeleteRecordButtonClick();
    void TeButton1Click();
    void DatabasePathButtonClick();
    void ReportPathButtonClick();
    void RouterReportButtonClick();
    void GageDatabaseButtonClick();
    void TeDBGrid7CellClick(int column);
    void TeDBGrid19CellClick();
    void TeDBGrid4ColEnter();

    // The data grid of page index (see settingsPages()), nullptr on General, Paths
    // and User Menu; the dataset it edits likewise.
    DBGrid *pageGrid(int index) const;
    Dataset *pageDataset(int index) const;

    // Any close (Save, Cancel, Esc, the close box) stores the pending edits of the
    // editors that are committed on closing.
    void done(int result) override;

private:
    void buildPages();
    QWidget *buildGeneralPage();
    QWidget *buildPathsPage();
    QWidget *buildUserMenuPage();
    QWidget *buildEditorPage(int index);
    void bindEditors(TDataModule1 &dm);
    void fillUserMenuGrid(const UserMenuRows &rows);
    void createUserMenu(const UserMenuRows &rows);
    void readTabs(const ConfigFile &ini);
    void openOptionalTables(TDataModule1 &dm);
    void setUpLayoutEditors(TDataModule1 &dm);
    void openStoredQueries();
    void applyTabCaptions();
    SavedSettings savedSettings() const;
    void applySavedSettings(const SavedSettings &saved);
    UserMenuRows userMenuRows() const;
    void chooseFolder(QLineEdit *field, const QString &caption);
    void chooseFile(QLineEdit *field, const QString &caption, const QString &filter);

    std::array<QLineEdit *, 7> tabNames_{};
    std::array<QComboBox *, 7> tabSorts_{};
    // One data source and grid per page; none on General, Paths and User Menu.
    std::array<DataSource, SettingsPageCount> pageSources_{};
    std::array<DBGrid *, SettingsPageCount> pageGrids_{};
    // What creation filled from the configuration. Save writes the options and the
    // tab names and tables only when they were filled: written unfilled, they would
    // replace the configured values with false and empty ones.
    bool tabsRead_ = false;
    bool optionsShown_ = false;
};

extern TSettings *Settings;
