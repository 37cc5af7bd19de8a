/*
 * Binds a table view to a DatasetModel and keeps the current rows of the view and the dataset in
 * step both ways. When the view's current row changes, the dataset moves to it. When the model
 * reports currentRowChanged, the view's current index follows. syncing_ is set while the grid
 * moves the view itself, which stops that move from being sent back to the dataset. Both handlers
 * run through guard.
 */
#include "dbgrid.h"

#include "datasetmodel.h"

#include <errorhandler.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScopedValueRollback>

DBGrid::DBGrid(QWidget *parent) : QTableView(parent), model_(new DatasetModel(this))
{
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    setWordWrap(false);
    // Fixed row heights keep a long list cheap: the header never measures rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is the font height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumWidth(12);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { guard([&] { viewCurrentRowChanged(current); }); });
    connect(model_, &DatasetModel::currentRowChanged, this,
            [this](int position) { guard([&] { datasetCurrentRowChanged(position); }); });
}

void DBGrid::setDataSource(DataSource *source)
{
    source_ = source;
    rebind();
}

void DBGrid::rebind()
{
    // A null data source unbinds the model, which leaves the grid empty.
    model_->setDataset(source_ ? source_->dataSet : nullptr);
}

Dataset *DBGrid::dataset() const
{
    return model_->dataset();
}

QString DBGrid::currentFieldName() const
{
    return model_->fieldName(currentIndex().column());
}

void DBGrid::viewCurrentRowChanged(const QModelIndex &current)
{
    Dataset *ds = dataset();
    if (syncing_ || !ds || !ds->isOpen() || !current.isValid())
        return;
    // Clicking the row that is already current does not call moveTo.
    if (current.row() == ds->position())
        return;
    try {
        ds->moveTo(current.row());
    } catch (...) {
        // Leaving the row failed (its pending edit could not be stored): stay on it.
        datasetCurrentRowChanged(ds->position());
        throw;
    }
}

void DBGrid::datasetCurrentRowChanged(int position)
{
    // The rollback restores syncing_ on every exit, including when an exception is thrown.
    const QScopedValueRollback<bool> syncing(syncing_, true);
    // A position of -1, or one beyond the announced rows, leaves no current row selected.
    if (position < 0 || position >= model_->rowCount()) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
    } else {
        // The current column is kept; with no current index the column is -1, which becomes 0.
        const int column = qMax(0, currentIndex().column());
        // The column is clamped to the last one. With no columns this gives -1, an invalid index,
        // so nothing is selected.
        const QModelIndex index = model_->index(position, qMin(column, model_->columnCount() - 1));
        if (index.isValid()) {
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
        }
    }
}
