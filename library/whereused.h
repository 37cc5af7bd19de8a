#pragma once
#include "library/propagation.h"

#include <QDialog>

class QLabel;
class QTreeWidget;

// The operations whose items link one library row. A double-click on an entry makes
// its operation current in the main window, selects the item row on its tab and
// closes the list.
class TWhereUsed : public QDialog {
    Q_OBJECT
public:
    explicit TWhereUsed(QWidget *parent = nullptr);
    // tab: the main window's item tab 1 .. 7 of the rows.
    void setRows(const QVector<Propagation::LinkedItem> &rows, int tab);

    QTreeWidget *WhereUsedList = nullptr;
    QLabel *NothingLinkedLabel = nullptr; // shown instead of an empty list

private:
    void WhereUsedListDblClick();
    QVector<Propagation::LinkedItem> rows_;
    int tab_ = 0;
};
