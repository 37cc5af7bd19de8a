#include "router.h"

#include <cellactions.h>
#include <datamodule.h>
#include <dbgrid.h>
#include <dropdownlist.h>
#include <errorhandler.h>
#include <storedqueryrunner.h>

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

TRouter *Router = nullptr;

TRouter::TRouter(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Router"));
    setWindowTitle(QStringLiteral("Router"));
    auto name = [](QWidget *w, const char *n) {
        w->setObjectName(QString::fromLatin1(n));
        return w;
    };
    auto *sql = new DropDownList(this);
    SQLComboBox = static_cast<QComboBox *>(name(sql, "SQLComboBox"));
    connect(sql, &DropDownList::closedUp, this, guarded([this] { SQLComboBoxCloseUp(); }));
    TeEdit1 = static_cast<QLineEdit *>(name(new QLineEdit(this), "TeEdit1"));
    TeEdit2 = static_cast<QLineEdit *>(name(new QLineEdit(this), "TeEdit2"));
    PartFilterEdit = static_cast<QLineEdit *>(name(new QLineEdit(this), "PartFilterEdit"));
    RouterGrid = static_cast<DBGrid *>(name(new DBGrid(this), "RouterGrid"));
    RouterItemsGrid = static_cast<DBGrid *>(name(new DBGrid(this), "RouterItemsGrid"));
    // Memo, picture and hyperlink cells answer double clicks in both grids.
    for (DBGrid *grid : {RouterGrid, RouterItemsGrid})
        connect(grid, &DBGrid::cellDoubleClicked, this, guarded([grid] { GridCellDoubleClick(grid); }));
    auto *layout = new QVBoxLayout(this);
    for (QWidget *w : {static_cast<QWidget *>(SQLComboBox), static_cast<QWidget *>(TeEdit1),
                       static_cast<QWidget *>(TeEdit2), static_cast<QWidget *>(PartFilterEdit),
                       static_cast<QWidget *>(RouterGrid), static_cast<QWidget *>(RouterItemsGrid)})
        layout->addWidget(w);
}

void TRouter::SQLComboBoxCloseUp()
{
    TDataModule1 &dm = *DataModule1;
    StoredQueryRun::router(dm.RouterQuery, dm.DropdownSQLTable, SQLComboBox->currentText(),
                           {TeEdit1->text(), TeEdit2->text(), PartFilterEdit->text()}, dm.RefreshRouterItems);
}
