#pragma once
#include <QString>
#include <QWidget>

class Dataset;
class QComboBox;
class QLineEdit;
class TDataModule1;
struct DataSource;

// What sets one library window apart from its six siblings. The seven windows are
// one design; each member only names its datasets, tables, grids and button tags.
struct LibraryKind {
    QString objectName;     // "ToolLibrary"
    QString caption;        // design caption, "Tool Library"
    Dataset TDataModule1::*dataset = nullptr;       // library dataset, ToolQuery
    // Data source of the grid, ToolQueryDataSource; nullptr for the window's own
    // source on the dataset (the setup library's "LibraryDataSource").
    DataSource TDataModule1::*dataSource = nullptr;
    QString tableKey;       // configuration key naming the library table ("" when fixed)
    QString table;          // library table (the key's default when tableKey is set)
    Dataset TDataModule1::*layout = nullptr;        // layout dataset, SettingsToolLibraryGridTable
    Dataset TDataModule1::*itemTable = nullptr;     // plan item dataset of the same kind, ToolTable
    QString itemGrid;       // main window grid of the same kind, "TabGrid5"
    int firstTag = 0;       // tag of statement button "1" (tags firstTag .. firstTag + 7)
};

// A library browser window, configured by its kind.
class TLibraryWindow : public QWidget {
    Q_OBJECT
public:
    explicit TLibraryWindow(LibraryKind kind, QWidget *parent = nullptr);
    const LibraryKind &kind() const { return kind_; }
    void FormCreate() {}

    // Filter and sort lists: machine ("ALL" and the machines), first and second sort
    // field ("None" and the field names).
    QComboBox *TeComboBox1 = nullptr; // Sort1
    QComboBox *TeComboBox2 = nullptr; // Machine
    QComboBox *TeComboBox3 = nullptr; // Sort2

private:
    LibraryKind kind_;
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
// queries of groups 2 and 99, and two parameter fields.
class TProcessLibrary : public TLibraryWindow {
    Q_OBJECT
public:
    explicit TProcessLibrary(QWidget *parent = nullptr);

    QComboBox *LibrarySQLComboBox = nullptr;
    QLineEdit *Param1 = nullptr;
    QLineEdit *Param2 = nullptr;

    // Runs the entry chosen when the list closes.
    void LibrarySQLComboBoxChange();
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
