/*
 * Lists the item rows that link a library row. A double-click moves the main window to that item's
 * operation, its item tab and its row. setRows keeps the rows and the tab, and shows either the
 * list or a "nothing linked" label. WhereUsedListDblClick finds the linked row by the tree item's
 * position, so the tree must hold the rows in the same order as rows_.
 */
#include "library/whereused.h"

#include "data/dataset.h"
#include "grid/dbgrid.h"
#include "shell/errorhandler.h"
#include "shell/mainwindowhost.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Shows the tab page that holds the grid.
void showTabOf(QWidget *grid)
{
    // The walk goes up from the grid. A tab page is a widget whose grandparent is a QTabWidget
    // (its parent is the tab widget's stack) and which the tab widget lists as a page. Only the
    // nearest such tab is switched.
    for (QWidget *page = grid; page && page->parentWidget(); page = page->parentWidget()) {
        auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget());
        if (tabs && tabs->indexOf(page) >= 0) {
            tabs->setCurrentWidget(page);
            return;
        }
    }
}

} // namespace

TWhereUsed::TWhereUsed(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WhereUsed"));
    setWindowTitle(tr("Where Used"));
    WhereUsedList = new QTreeWidget(this);
    WhereUsedList->setObjectName(QStringLiteral("WhereUsedList"));
    WhereUsedList->setRootIsDecorated(false);
    WhereUsedList->setUniformRowHeights(true);
    WhereUsedList->setHeaderLabels({tr("Part Number"), tr("Operation"), tr("Machine"), tr("Item"), tr("Follows")});
    NothingLinkedLabel = new QLabel(tr("No item row links this library row."), this);
    NothingLinkedLabel->setObjectName(QStringLiteral("NothingLinkedLabel"));
    NothingLinkedLabel->setAlignment(Qt::AlignCenter);
    NothingLinkedLabel->hide();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(WhereUsedList, 1);
    layout->addWidget(NothingLinkedLabel, 1);
    layout->addWidget(buttons);
    resize(480, 320);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(WhereUsedList, &QTreeWidget::itemDoubleClicked, this, guarded([this] { WhereUsedListDblClick(); }));
}

void TWhereUsed::setRows(const QVector<Propagation::LinkedItem> &rows, int tab)
{
    rows_ = rows;
    tab_ = tab;
    WhereUsedList->clear();
    // An empty list shows the label in place of the tree.
    WhereUsedList->setVisible(!rows.isEmpty());
    NothingLinkedLabel->setVisible(rows.isEmpty());
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const Propagation::LinkedItem &row : rows) {
        // An item row of no operation (S_ID 0, or a deleted operation) still links.
        const QString part = row.operationKey == 0 ? tr("(no operation)") : row.partNumber;
        items << new QTreeWidgetItem(
            QStringList{part, row.operation, row.machine, row.itemNumber, row.followed ? tr("Yes") : tr("No")});
    }
    WhereUsedList->addTopLevelItems(items);
    // The first row is made current, so the list opens with a row selected.
    if (!items.isEmpty())
        WhereUsedList->setCurrentItem(items.first());
    WhereUsedList->header()->resizeSections(QHeaderView::ResizeToContents);
}

void TWhereUsed::WhereUsedListDblClick()
{
    // The tree item's position equals its index in rows_, because setRows adds the items in that
    // order.
    const int row = WhereUsedList->indexOfTopLevelItem(WhereUsedList->currentItem());
    if (row < 0 || row >= rows_.size())
        return;
    const Propagation::LinkedItem &item = rows_[row];
    // An item row of no operation has nowhere to go, so the dialog stays open.
    if (item.operationKey == 0)
        return;
    if (MainWindowHost *host = mainWindowHost()) {
        host->showOperation(item.operationKey);
        // The grid is the one for the tab given to setRows.
        if (DBGrid *grid = host->itemGrid(tab_)) {
            showTabOf(grid);
            // The linked item row is found by its S_COUNTER key, and only when the dataset is
            // open.
            if (Dataset *items = grid->dataset(); items && items->isOpen())
                items->locate(QStringLiteral("S_COUNTER"), item.itemKey);
        }
    }
    // The dialog closes once the jump is made, and also when there is no main window.
    accept();
}
