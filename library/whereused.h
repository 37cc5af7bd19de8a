#pragma once
#include "library/propagation.h"

#include <QDialog>

class QTreeWidget;

// The operations whose items link one library row. A double-click on an entry makes
// its operation current in the main window and closes the list.
class TWhereUsed : public QDialog {
    Q_OBJECT
public:
    explicit TWhereUsed(QWidget *parent = nullptr);
    void setRows(const QVector<Propagation::LinkedItem> &rows);

    QTreeWidget *WhereUsedList = nullptr;

private:
    void WhereUsedListDblClick();
    QVector<Propagation::LinkedItem> rows_;
};
