#include "librarywindow.h"

#include <datamodule.h>
#include <dropdownlist.h>
#include <errorhandler.h>
#include <settingsform.h>
#include <storedqueryrunner.h>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TToolLibrary *ToolLibrary = nullptr;
TFixtureLibrary *FixtureLibrary = nullptr;
TGageLibrary *GageLibrary = nullptr;
TProcessLibrary *ProcessLibrary = nullptr;
TinspectionLibrary *inspectionLibrary = nullptr;
TControlLibrary *ControlLibrary = nullptr;
TSetupLibrary *SetupLibrary = nullptr;

namespace {
LibraryKind makeKind(const char *objectName, const char *caption, const char *dataset,
                 const char *dataSource, const char *tableKey, const char *table,
                 const char *layoutTable, const char *itemTable, const char *itemGrid, int firstTag)
{
    return {QString::fromLatin1(objectName), QString::fromLatin1(caption),
            QString::fromLatin1(dataset),    QString::fromLatin1(dataSource),
            QString::fromLatin1(tableKey),   QString::fromLatin1(table),
            QString::fromLatin1(layoutTable), QString::fromLatin1(itemTable),
            QString::fromLatin1(itemGrid),   firstTag};
}
} // namespace

TLibraryWindow::TLibraryWindow(LibraryKind kind, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), kind_(std::move(kind))
{
    setObjectName(kind_.objectName);
    setWindowTitle(kind_.caption);
    setMinimumSize(439, 251);
    resize(431, 224);

    auto list = [this](const char *name) {
        auto *combo = new QComboBox(this);
        combo->setObjectName(QString::fromLatin1(name));
        return combo;
    };
    TeComboBox2 = list("TeComboBox2");
    TeComboBox1 = list("TeComboBox1");
    TeComboBox3 = list("TeComboBox3");
    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("FilterRow"));
    for (QComboBox *combo : {TeComboBox2, TeComboBox1, TeComboBox3})
        top->addWidget(combo);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addStretch(1);
}

TToolLibrary::TToolLibrary(QWidget *parent)
    : TLibraryWindow(makeKind("ToolLibrary", "Tool Library", "ToolQuery", "ToolQueryDataSource", "",
                          "librarytools", "ToolLibraryGrid", "ToolTable", "TabGrid5", 101),
                     parent)
{
}

TFixtureLibrary::TFixtureLibrary(QWidget *parent)
    : TLibraryWindow(makeKind("FixtureLibrary", "Fixture Library", "FixtureQuery", "FixtureQueryDataSource",
                          "", "libraryfixtures", "FixtureLibraryGrid", "FixtureTable", "TabGrid6", 401),
                     parent)
{
}

TGageLibrary::TGageLibrary(QWidget *parent)
    : TLibraryWindow(makeKind("GageLibrary", "Gage Library", "GageQuery", "GageQueryDataSource", "",
                          "librarygages", "GageLibraryGrid", "GageTable", "TabGrid7", 301),
                     parent)
{
}

TProcessLibrary::TProcessLibrary(QWidget *parent)
    : TLibraryWindow(makeKind("ProcessLibrary", "Process Library", "ProcessQuery", "ProcessQueryDataSource",
                          "Tab1Table", "libraryprocess", "ProcessLibraryGrid", "ProcessTable",
                          "TabGrid1", 201),
                     parent)
{
    auto *sql = new DropDownList(this);
    LibrarySQLComboBox = sql;
    LibrarySQLComboBox->setObjectName(QStringLiteral("LibrarySQLComboBox"));
    LibrarySQLComboBox->setProperty("tag", 2);
    LibrarySQLComboBox->setMaxVisibleItems(10);
    Param1 = new QLineEdit(this);
    Param1->setObjectName(QStringLiteral("Param1"));
    Param2 = new QLineEdit(this);
    Param2->setObjectName(QStringLiteral("Param2"));
    if (auto *row = findChild<QHBoxLayout *>(QStringLiteral("FilterRow"))) {
        row->insertWidget(0, Param2);
        row->insertWidget(0, Param1);
        row->insertWidget(0, LibrarySQLComboBox);
    }
    connect(sql, &DropDownList::chosen, this, guarded([this] { LibrarySQLComboBoxChange(); }));
}

void TProcessLibrary::LibrarySQLComboBoxChange()
{
    const QString table = Settings ? Settings->ProcessLibraryTableName : kind().table;
    StoredQueryRun::RunLibraryStoredQuery(
        LibrarySQLComboBox->property("tag").toInt(), LibrarySQLComboBox->currentText(),
        {Param1->text(), Param2->text(), TeComboBox2->currentText(), TeComboBox1->currentText(),
         TeComboBox3->currentText()},
        DataModule1->ProcessQuery, DataModule1->DropdownSQLTable, table);
}

TinspectionLibrary::TinspectionLibrary(QWidget *parent)
    : TLibraryWindow(makeKind("inspectionLibrary", "Inspection Library", "InspectionQuery",
                          "InspectionQueryDataSource", "Tab3Table", "libraryinspection",
                          "InspectionLibraryGrid", "InspectionTable", "TabGrid4", 501),
                     parent)
{
}

TControlLibrary::TControlLibrary(QWidget *parent)
    : TLibraryWindow(makeKind("ControlLibrary", "Control Library", "ControlQuery", "ControlQueryDataSource",
                          "Tab2Table", "librarycontrol", "ControlLibraryGrid", "ControlTable",
                          "TabGrid2", 601),
                     parent)
{
}

// The setup library binds its grid through a data source of its own on SetupQuery.
TSetupLibrary::TSetupLibrary(QWidget *parent)
    : TLibraryWindow(makeKind("SetupLibrary", "Setup Library", "SetupQuery", "LibraryDataSource", "",
                          "librarySetup", "SetupLibraryGrid", "SetupTable", "TabGrid3", 701),
                     parent)
{
}
