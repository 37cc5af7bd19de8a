/*
 * Keeps a table model in step with one dataset through its observer callbacks. setDataset
 * registers the model and resets it. Each callback then either sends a precise change, insert or
 * remove signal, or falls back to a full reset when the cached row count or field names no longer
 * match the dataset. data() reads values on demand and uses the shift fields to map the view's old
 * rows while an insert or remove is being announced.
 */
#include "datasetmodel.h"

DatasetModel::DatasetModel(QObject *parent) : QAbstractTableModel(parent) {}

DatasetModel::~DatasetModel()
{
    // Unregistering stops the dataset from calling back into a model that is being destroyed.
    if (dataset_)
        dataset_->removeObserver(this);
}

void DatasetModel::setDataset(Dataset *dataset)
{
    // Binding the same dataset again does nothing: there is no reset and no signal.
    if (dataset == dataset_)
        return;
    if (dataset_)
        dataset_->removeObserver(this);
    dataset_ = dataset;
    if (dataset_)
        dataset_->addObserver(this);
    resetFromDataset();
    emit currentRowChanged(dataset_ && dataset_->isOpen() ? dataset_->position() : -1);
}

int DatasetModel::datasetRows() const
{
    // An error while counting reads as an empty list instead of escaping into the view.
    try {
        return dataset_ && dataset_->isOpen() ? dataset_->recordCount() : 0;
    } catch (...) {
        return 0;
    }
}

QStringList DatasetModel::datasetColumns() const
{
    if (!dataset_ || !dataset_->isOpen())
        return {};
    return dataset_->fieldNames();
}

void DatasetModel::resetFromDataset()
{
    beginResetModel();
    rows_ = datasetRows();
    columns_ = datasetColumns();
    endResetModel();
}

void DatasetModel::resyncIfNeeded()
{
    // Field names are compared as well as counts, so a changed field list forces a reset even when
    // the row count is unchanged.
    if (rows_ != datasetRows() || columns_ != datasetColumns())
        resetFromDataset();
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    // Bounds are checked against the cached counts, so the view only sees rows and columns that
    // have been announced.
    if (!dataset_ || !index.isValid() || index.row() >= rows_ || index.column() >= columns_.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // While row 2 is being inserted, the view's old row 3 reads dataset row 4.
    const int row = datasetRow(index.row());
    try {
        // The mapped row is checked again against the dataset's live count.
        if (row < 0 || row >= dataset_->recordCount())
            return {};
        // The current row shows its edit buffer while it is being edited.
        if (dataset_->isEditing() && row == dataset_->position())
            return dataset_->text(index.column());
        return dataset_->textAt(row, index.column());
    } catch (...) {
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return columns_.value(section);
    return QVariant();
}

void DatasetModel::datasetReset(Dataset &dataset)
{
    resetFromDataset();
    // A reset loses the views' current index; give them the dataset's row again.
    emit currentRowChanged(dataset.isOpen() ? dataset.position() : -1);
}

void DatasetModel::rowChanged(Dataset &, int position)
{
    if (position >= 0 && position < rows_ && !columns_.isEmpty())
        emit dataChanged(index(position, 0), index(position, int(columns_.size()) - 1));
    resyncIfNeeded();
}

void DatasetModel::rowInserted(Dataset &, int position)
{
    // The row is added in place only when the fields are unchanged; a position equal to rows_
    // appends. Any other case is left to the reset.
    if (position >= 0 && position <= rows_ && columns_ == datasetColumns()) {
        // shift_ is nonzero only while beginInsertRows runs, because views may read data before
        // the insert is done.
        shiftFrom_ = position;
        shift_ = 1;
        beginInsertRows({}, position, position);
        shift_ = 0;
        ++rows_;
        endInsertRows();
    }
    resyncIfNeeded();
}

void DatasetModel::rowRemoved(Dataset &, int position)
{
    if (position >= 0 && position < rows_) {
        // Rows after the removed one read one dataset row lower until the removal is announced.
        shiftFrom_ = position + 1;
        shift_ = -1;
        beginRemoveRows({}, position, position);
        shift_ = 0;
        --rows_;
        endRemoveRows();
    }
    resyncIfNeeded();
}

void DatasetModel::currentChanged(Dataset &, int position)
{
    // The counts are resynced first, so the reported row exists in the model.
    resyncIfNeeded();
    emit currentRowChanged(position);
}

void DatasetModel::stateChanged(Dataset &dataset)
{
    resyncIfNeeded();
    // A change such as an edit starting or ending makes data() switch between the edit buffer and
    // the stored text, so the current row is redrawn.
    const int position = dataset.isOpen() ? dataset.position() : -1;
    if (position >= 0 && position < rows_ && !columns_.isEmpty())
        emit dataChanged(index(position, 0), index(position, int(columns_.size()) - 1));
}
