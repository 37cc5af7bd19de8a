#pragma once
#include "data/connection.h"
#include "data/dataset.h"
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// A data source names the dataset that grids bound to it show.
struct DataSource {
    QString name;
    Dataset *dataSet = nullptr;
};

// The one owner of the connections and of every shared dataset. Created before any
// window; windows reach it through DataModule1.
class TDataModule1 {
public:
    TDataModule1();
    ~TDataModule1();
    TDataModule1(const TDataModule1 &) = delete;
    TDataModule1 &operator=(const TDataModule1 &) = delete;

    SqlConnection ADOConnection1{"ADOConnection1"};
    SqlConnection Settings{"Settings"};
    SqlConnection LibraryConnection{"LibraryConnection"};
    SqlConnection GageConnection{"GageConnection"}; // gage-control database, when used

    // Plan
    Dataset ProgQuery{"ProgQuery"};
    Dataset ToolTable{"ToolTable"}, FixtureTable{"FixtureTable"}, GageTable{"GageTable"}, ProcessTable{"ProcessTable"},
        ControlTable{"ControlTable"}, SetupTable{"SetupTable"}, InspectionTable{"InspectionTable"};
    Dataset TarnelUpdateTable{"TarnelUpdateTable"}, FixtureListUpdateTable{"FixtureListUpdateTable"},
        GageListUpdateTable{"GageListUpdateTable"}, ProcessListUpdateTable{"ProcessListUpdateTable"},
        InspectionListUpdateTable{"InspectionListUpdateTable"}, ControlListUpdateTable{"ControlListUpdateTable"},
        SetupListUpdateTable{"SetupListUpdateTable"};
    Dataset MachineTable{"MachineTable"}, ReportMachineTable{"ReportMachineTable"};
    Dataset RouterQuery{"RouterQuery"}, RouterItemsQuery{"RouterItemsQuery"}, RouterOpLinkTable{"RouterOpLinkTable"};

    // Library
    Dataset ToolQuery{"ToolQuery"}, FixtureQuery{"FixtureQuery"}, GageQuery{"GageQuery"}, ProcessQuery{"ProcessQuery"},
        InspectionQuery{"InspectionQuery"}, ControlQuery{"ControlQuery"}, SetupQuery{"SetupQuery"};

    // Settings
    Dataset SettingsProgramTable{"SettingsProgramTable"}, SettingsGrid2Table{"SettingsGrid2Table"},
        SettingsGrid5Table{"SettingsGrid5Table"}, SettingsGrid6Table{"SettingsGrid6Table"},
        SettingsGrid11Table{"SettingsGrid11Table"}, SettingsGrid12Table{"SettingsGrid12Table"},
        SettingsGrid16Table{"SettingsGrid16Table"}, SettingsGrid17Table{"SettingsGrid17Table"},
        SettingsGrid14Table{"SettingsGrid14Table"}, SettingsGrid15Table{"SettingsGrid15Table"},
        SettingsToolLibraryGridTable{"SettingsToolLibraryGridTable"},
        SettingsFixtureLibraryTable{"SettingsFixtureLibraryTable"},
        SettingsGageLibraryTable{"SettingsGageLibraryTable"},
        SettingsProcessLibraryTable{"SettingsProcessLibraryTable"},
        SettingsInspectionLibraryTable{"SettingsInspectionLibraryTable"},
        SettingsControlLibraryTable{"SettingsControlLibraryTable"},
        SettingsSetupLibraryTable{"SettingsSetupLibraryTable"}, SettingsPicklistTable{"SettingsPicklistTable"},
        ReportsTable{"ReportsTable"}, DropdownSQLTable{"DropdownSQLTable"};

    DataSource ProgDataSource{"ProgDataSource", &ProgQuery};
    DataSource ToolDataSource{"ToolDataSource", &ToolTable};
    DataSource FixtureDataSource{"FixtureDataSource", &FixtureTable};
    DataSource GageDataSource{"GageDataSource", &GageTable};
    DataSource ProcessDataSource{"ProcessDataSource", &ProcessTable};
    DataSource ControlDataSource{"ControlDataSource", &ControlTable};
    DataSource SetupDataSource{"SetupDataSource", &SetupTable};
    DataSource InspectionDataSource{"InspectionDataSource", &InspectionTable};
    DataSource RouterDataSource{"RouterDataSource", &RouterQuery};
    DataSource RouterItemsDataSource{"RouterItemsDataSource", &RouterItemsQuery};
    DataSource __MachineDataSource{"__MachineDataSource", &MachineTable};
    DataSource ReportMachineDataSource{"ReportMachineDataSource", &ReportMachineTable};
    DataSource ToolQueryDataSource{"ToolQueryDataSource", &ToolQuery};
    DataSource FixtureQueryDataSource{"FixtureQueryDataSource", &FixtureQuery};
    DataSource GageQueryDataSource{"GageQueryDataSource", &GageQuery};
    DataSource ProcessQueryDataSource{"ProcessQueryDataSource", &ProcessQuery};
    DataSource InspectionQueryDataSource{"InspectionQueryDataSource", &InspectionQuery};
    DataSource ControlQueryDataSource{"ControlQueryDataSource", &ControlQuery};
    DataSource SetupQueryDataSource{"SetupQueryDataSource", &SetupQuery};

    // Module-wide values.
    double ItemInsertBase = 0;
    bool DataChanged = false;

    // Called after the router list scrolls; the router window installs it.
    std::function<void()> RefreshRouterItems;

    // Every dataset and data source by its name (nullptr when unknown), for names that
    // come from outside the code; wiring tables name the members themselves.
    Dataset *dataset(const QString &name) const;
    DataSource *dataSource(const QString &name) const;
    // Every data source, in the order they are declared.
    const std::vector<DataSource *> &dataSources() const { return sources_; }
    // The seven item tables in tab order: Process, Control, Setup, Op. Detail, Tools, Fixtures, Gages.
    std::array<Dataset *, 7> itemTables();

    // Sets key-only updates as the main window's creation does.
    void setKeyOnlyUpdates();

private:
    void wireEvents();
    std::map<QString, Dataset *> byName_;
    std::map<QString, DataSource *> sourcesByName_;
    std::vector<DataSource *> sources_;
};

// The single instance, created first at start-up.
extern TDataModule1 *DataModule1;
