#include "library/whereused.h"

#include "shell/errorhandler.h"
#include "shell/mainwindowhost.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TWhereUsed::TWhereUsed(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WhereUsed"));
    setWindowTitle(QStringLiteral("Where Used"));
    WhereUsedList = new QTreeWidget(this);
    WhereUsedList->setObjectName(QStringLiteral("WhereUsedList"));
    WhereUsedList->setRootIsDecorated(false);
    WhereUsedList->setUniformRowHeights(true);
    WhereUsedList->setHeaderLabels({QStringLiteral("Part Number"), QStringLiteral("Operation"),
                                    QStringLiteral("Machine"), QStringLiteral("Item"), QStringLiteral("Follows")});
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(WhereUsedList, 1);
    layout->addWidget(buttons);
    resize(480, 320);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(WhereUsedList, &QTreeWidget::itemDoubleClicked, this, guarded([this] { WhereUsedListDblClick(); }));
}

void TWhereUsed::setRows(const QVector<Propagation::LinkedItem> &rows)
{
    rows_ = rows;
    WhereUsedList->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const Propagation::LinkedItem &row : rows)
        items << new QTreeWidgetItem(QStringList{row.partNumber, row.operation, row.machine, row.itemNumber,
                                                 row.followed ? QStringLiteral("Yes") : QStringLiteral("No")});
    WhereUsedList->addTopLevelItems(items);
    if (!items.isEmpty())
        WhereUsedList->setCurrentItem(items.first());
    WhereUsedList->header()->resizeSections(QHeaderView::ResizeToContents);
}

void TWhereUsed::WhereUsedListDblClick()
{
    const int row = WhereUsedList->indexOfTopLevelItem(WhereUsedList->currentItem());
    if (row < 0 || row >= rows_.size())
        return;
    if (mainWindowHost())
        mainWindowHost()->showOperation(rows_[row].operationKey);
    accept();
}
