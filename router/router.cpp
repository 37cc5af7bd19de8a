#include "router/router.h"

#include "data/datamodule.h"
#include "grid/cellactions.h"
#include "grid/dbgrid.h"
#include "plan/storedqueryrunner.h"
#include "shell/dropdownlist.h"
#include "shell/errorhandler.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

TRouter *Router = nullptr;

TRouter::TRouter(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Router"));
    setWindowTitle(QStringLiteral("Router"));
    auto named = []<class W>(W *w, const char *n) {
        w->setObjectName(QLatin1String(n));
        return w;
    };
    auto *sql = named(new DropDownList(this), "SQLComboBox");
    SQLComboBox = sql;
    connect(sql, &DropDownList::chosen, this, guarded([this] { SQLComboBoxCloseUp(); }));
    TeEdit1 = named(new QLineEdit(this), "TeEdit1");
    TeEdit2 = named(new QLineEdit(this), "TeEdit2");
    PartFilterEdit = named(new QLineEdit(this), "PartFilterEdit");
    RouterGrid = named(new DBGrid(this), "RouterGrid");
    RouterItemsGrid = named(new DBGrid(this), "RouterItemsGrid");
    // Memo, picture and hyperlink cells answer double clicks in both grids.
    for (DBGrid *grid : {RouterGrid, RouterItemsGrid})
        connect(grid, &DBGrid::cellDoubleClicked, this, guarded([grid] { GridCellDoubleClick(grid); }));
    auto *layout = new QVBoxLayout(this);
    for (QWidget *w :
         std::initializer_list<QWidget *>{SQLComboBox, TeEdit1, TeEdit2, PartFilterEdit, RouterGrid, RouterItemsGrid})
        layout->addWidget(w);
}

void TRouter::SQLComboBoxCloseUp()
{
    TDataModule1 &dm = *DataModule1;
    StoredQueryRun::router(dm.RouterQuery, dm.DropdownSQLTable, SQLComboBox->currentText(),
                           {TeEdit1->text(), TeEdit2->text(), PartFilterEdit->text()}, dm.RefreshRouterItems);
}
