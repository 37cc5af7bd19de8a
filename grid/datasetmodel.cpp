#include "grid/datasetmodel.h"

#include "shell/errorhandler.h"

#include <QScopedValueRollback>
#include <QSize>

DatasetModel::DatasetModel(QObject *parent) : QAbstractTableModel(parent) {}

DatasetModel::~DatasetModel()
{
    if (dataset_)
        dataset_->removeObserver(this);
}

void DatasetModel::setDataset(Dataset *dataset)
{
    if (dataset == dataset_)
        return;
    if (dataset_)
        dataset_->removeObserver(this);
    dataset_ = dataset;
    if (dataset_)
        dataset_->addObserver(this);
    resetFromDataset();
    emit currentRowChanged(currentPosition());
}

int DatasetModel::datasetRow(int row) const
{
    if (movedFrom_ >= 0) {
        if (row == movedFrom_)
            return movedTo_;
        if (movedFrom_ < row && row <= movedTo_)
            return row - 1;
        if (movedTo_ <= row && row < movedFrom_)
            return row + 1;
        return row;
    }
    return row >= shiftFrom_ ? row + shift_ : row;
}

void DatasetModel::setColumns(const QVector<GridColumn> &columns)
{
    builtColumns_ = columns;
    resetFromDataset();
    emit currentRowChanged(currentPosition());
}

void DatasetModel::updateColumn(int column, const GridColumn &built)
{
    if (column < 0 || column >= builtColumns_.size() || column >= columns_.size())
        return;
    builtColumns_[column] = built;
    if (built.fieldName.compare(columns_[column].fieldName, Qt::CaseInsensitive) != 0) {
        // Bound to another field: the column's values change as a whole.
        resetFromDataset();
        emit currentRowChanged(currentPosition());
        return;
    }
    columns_[column] = shownColumn(built, columns_[column].field);
    emit headerDataChanged(Qt::Horizontal, column, column);
    if (rows_ > 0)
        emit dataChanged(index(0, column), index(rows_ - 1, column), {Qt::TextAlignmentRole});
}

void DatasetModel::setEditable(bool on)
{
    if (on == editable_)
        return;
    editable_ = on;
    // Flags are asked for per cell and are not cached by views beyond a repaint.
    if (rows_ > 0 && !columns_.isEmpty())
        emit dataChanged(index(0, 0), index(rows_ - 1, int(columns_.size()) - 1), {});
}

int DatasetModel::currentPosition() const
{
    return dataset_ && dataset_->isOpen() ? dataset_->position() : -1;
}

int DatasetModel::datasetRows() const
{
    try {
        return dataset_ && dataset_->isOpen() ? dataset_->recordCount() : 0;
    } catch (...) {
        return 0;
    }
}

int DatasetModel::datasetFieldsKey() const
{
    return dataset_ && dataset_->isOpen() ? dataset_->fieldsVersion() : -1;
}

QVector<DatasetModel::Column> DatasetModel::resolveColumns() const
{
    QVector<Column> out;
    const bool open = dataset_ && dataset_->isOpen();
    if (builtColumns_.isEmpty()) {
        if (!open)
            return out;
        const QStringList names = dataset_->fieldNames();
        out.reserve(names.size());
        for (int i = 0; i < names.size(); ++i) {
            GridColumn column;
            column.fieldName = names[i];
            out.push_back(shownColumn(column, i));
        }
        return out;
    }
    // Built columns stay while the dataset is closed, as titles over no rows.
    out.reserve(builtColumns_.size());
    for (const GridColumn &built : builtColumns_)
        out.push_back(shownColumn(built, open ? dataset_->fieldIndex(built.fieldName) : -1));
    return out;
}

DatasetModel::Column DatasetModel::shownColumn(const GridColumn &built, int field)
{
    return {field,          built.fieldName, built.title.isEmpty() ? built.fieldName : built.title,
            built.readOnly, built.alignment, built.titleAlignment};
}

void DatasetModel::resetFromDataset()
{
    const QScopedValueRollback<bool> changing(changingRows_, true);
    beginResetModel();
    rows_ = datasetRows();
    fieldsKey_ = datasetFieldsKey();
    columns_ = resolveColumns();
    indicatorRow_ = currentPosition();
    endResetModel();
}

void DatasetModel::resyncIfNeeded()
{
    // Views react to a change while it is announced; the counts are put right
    // once it is done, not in the middle of it.
    if (changingRows_)
        return;
    if (rows_ != datasetRows() || fieldsKey_ != datasetFieldsKey())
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

QString DatasetModel::fieldName(int column) const
{
    return column >= 0 && column < columns_.size() ? columns_[column].fieldName : QString();
}

void DatasetModel::setRowDecoration(RowDecoration decoration)
{
    decoration_ = std::move(decoration);
    if (rows_ > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1), {Qt::BackgroundRole, Qt::ToolTipRole});
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!dataset_ || !index.isValid() || index.row() >= rows_ || index.column() >= columns_.size())
        return {};
    const Column &c = columns_[index.column()];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(c.alignment);
    if ((role == Qt::BackgroundRole || role == Qt::ToolTipRole) && decoration_) {
        const int row = datasetRow(index.row());
        if (row < 0 || row >= dataset_->recordCount())
            return {};
        try {
            return decoration_(row, role);
        } catch (...) {
            return {};
        }
    }
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || c.field < 0)
        return {};
    const int row = datasetRow(index.row());
    try {
        if (row < 0 || row >= dataset_->recordCount())
            return {};
        // Booleans read "True"/"False"; the current row shows its edit buffer.
        return dataset_->displayTextAt(row, c.field);
    } catch (...) {
        return {};
    }
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // While rows come or go, a view commits the editor of a row it is about to lose:
    // that text belongs to no row the dataset still has. While the dataset's controls
    // are disabled, the rows shown may no longer be the dataset's.
    if (role != Qt::EditRole || !dataset_ || !editable_ || !index.isValid() || index.row() >= rows_
        || index.column() >= columns_.size() || reportingError_ || changingRows_ || dataset_->controlsDisabled())
        return false;
    const Column &c = columns_[index.column()];
    if (c.field < 0 || c.readOnly)
        return false;
    const int row = datasetRow(index.row());
    const QString text = value.toString();
    const QString title = c.title;
    try {
        if (!dataset_->isOpen() || row < 0 || row >= dataset_->recordCount())
            return false;
        // An editor closed without a change must not put the row into edit mode:
        // the always-open editor passes over every row the user visits.
        // A number shows rounded to its column's precision: that text, unchanged,
        // keeps the stored value.
        if (text == dataset_->textAt(row, c.field) || text == dataset_->displayTextAt(row, c.field))
            return true;
        // Editors only ever work on the current row; anything else is stale.
        if (row != dataset_->position())
            return false;
        dataset_->setValue(c.field, text);
        return true;
    } catch (const ConversionError &e) {
        // The field keeps its value; the user sees why and can type again. The message
        // box takes the focus from the editor, which commits it once more: that
        // second attempt is not reported again. The user knows the column by its title.
        rejected_ = true;
        const QScopedValueRollback<bool> reporting(reportingError_, true);
        QString text = e.message();
        if (title.compare(columns_.value(index.column()).fieldName, Qt::CaseInsensitive) != 0)
            text += QStringLiteral(" (column '%1')").arg(title);
        showError(text);
        return false;
    } catch (...) {
        rejected_ = true;
        const QScopedValueRollback<bool> reporting(reportingError_, true);
        showCurrentException();
        return false;
    }
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.column() >= columns_.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const Column &c = columns_[index.column()];
    if (editable_ && !c.readOnly && c.field >= 0 && dataset_ && c.field < dataset_->fieldCount()) {
        const FieldDef &fd = dataset_->fields()[c.field];
        // Expressions have no table to be written to.
        if (!fd.baseTable.isEmpty() && fd.type != FieldType::Blob)
            f |= Qt::ItemIsEditable;
    }
    return f;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columns_.size())
            return QAbstractTableModel::headerData(section, orientation, role);
        // A title clipped by a narrow column is read in full from its tooltip.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return columns_[section].title;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(columns_[section].titleAlignment);
        return {};
    }
    // The indicator column: one marker on the current row. Its size is fixed, so a
    // long list never has its row headers measured.
    switch (role) {
    case Qt::DisplayRole:
        if (section != indicatorRow_ || !dataset_ || !dataset_->isOpen())
            return QString();
        switch (dataset_->state()) {
        case DatasetState::Insert: return insertMarker();
        case DatasetState::Edit: return editMarker();
        default: return browseMarker();
        }
    case Qt::SizeHintRole: return QSize(12, 12);
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    default: return {};
    }
}

void DatasetModel::emitRowChanged(int row)
{
    if (row >= 0 && row < rows_ && !columns_.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
}

void DatasetModel::markIndicator(int row)
{
    const int old = indicatorRow_;
    indicatorRow_ = row;
    if (old >= 0 && old < rows_ && old != row)
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < rows_)
        emit headerDataChanged(Qt::Vertical, row, row);
}

void DatasetModel::datasetReset(Dataset &dataset)
{
    // Same fields, other rows (a detail list following its master, a refresh, rows
    // deleted together): the columns stay as they are, only the rows are replaced.
    // A full reset would have the views lay out every column and title again.
    if (fieldsKey_ >= 0 && fieldsKey_ == datasetFieldsKey())
        replaceRows();
    else
        resetFromDataset();
    // Either way the views lost their current index; give them the dataset's row.
    emit currentRowChanged(dataset.isOpen() ? dataset.position() : -1);
}

void DatasetModel::replaceRows()
{
    const QScopedValueRollback<bool> changing(changingRows_, true);
    indicatorRow_ = -1;
    if (rows_ > 0) {
        beginRemoveRows({}, 0, rows_ - 1);
        rows_ = 0;
        endRemoveRows();
    }
    if (const int rows = datasetRows(); rows > 0) {
        beginInsertRows({}, 0, rows - 1);
        rows_ = rows;
        endInsertRows();
    }
    indicatorRow_ = currentPosition();
}

void DatasetModel::rowChanged(Dataset &, int position)
{
    emitRowChanged(position);
    resyncIfNeeded();
}

void DatasetModel::rowInserted(Dataset &, int position)
{
    if (position >= 0 && position <= rows_ && fieldsKey_ == datasetFieldsKey()) {
        const QScopedValueRollback<bool> changing(changingRows_, true);
        shiftFrom_ = position;
        shift_ = 1;
        beginInsertRows({}, position, position);
        shift_ = 0;
        ++rows_;
        if (indicatorRow_ >= position)
            ++indicatorRow_;
        endInsertRows();
    }
    resyncIfNeeded();
}

void DatasetModel::rowRemoved(Dataset &, int position)
{
    if (position >= 0 && position < rows_) {
        const QScopedValueRollback<bool> changing(changingRows_, true);
        shiftFrom_ = position + 1;
        shift_ = -1;
        beginRemoveRows({}, position, position);
        shift_ = 0;
        --rows_;
        if (indicatorRow_ == position)
            indicatorRow_ = -1;
        else if (indicatorRow_ > position)
            --indicatorRow_;
        endRemoveRows();
    }
    resyncIfNeeded();
}

void DatasetModel::rowMoved(Dataset &, int from, int to)
{
    if (from >= 0 && from < rows_ && to >= 0 && to < rows_ && from != to && fieldsKey_ == datasetFieldsKey()) {
        const QScopedValueRollback<bool> changing(changingRows_, true);
        movedFrom_ = from;
        movedTo_ = to;
        const bool moving = beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        movedFrom_ = movedTo_ = -1;
        if (indicatorRow_ == from)
            indicatorRow_ = to;
        else if (from < indicatorRow_ && indicatorRow_ <= to)
            --indicatorRow_;
        else if (to <= indicatorRow_ && indicatorRow_ < from)
            ++indicatorRow_;
        if (moving)
            endMoveRows();
    }
    resyncIfNeeded();
}

void DatasetModel::currentChanged(Dataset &, int position)
{
    resyncIfNeeded();
    markIndicator(position);
    emit currentRowChanged(position);
}

void DatasetModel::stateChanged(Dataset &dataset)
{
    resyncIfNeeded();
    const int position = dataset.isOpen() ? dataset.position() : -1;
    emitRowChanged(position);
    markIndicator(position);
}

void DatasetModel::updateData(Dataset &)
{
    if (storing_)
        return;
    const QScopedValueRollback<bool> storing(storing_, true);
    emit aboutToStoreRow();
}

void DatasetModel::datasetDestroyed(Dataset &dataset)
{
    if (&dataset != dataset_)
        return;
    dataset_ = nullptr;
    resetFromDataset();
    emit currentRowChanged(-1);
    emit datasetGone();
}
