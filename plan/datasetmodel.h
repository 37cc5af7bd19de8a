#pragma once
#include <QAbstractTableModel>
#include <QStringList>

#include <dataset.h>

// One table model over one dataset: every field is a column titled with its name,
// every visible row of the dataset a row. Values are read on demand for the rows a
// view asks for, so a list of any length costs nothing per row. The model keeps its
// own row and column counts, changed only inside the begin/end notifications, so
// views always see counts that match the signals.
class DatasetModel : public QAbstractTableModel, private Dataset::Observer {
    Q_OBJECT
public:
    explicit DatasetModel(QObject *parent = nullptr);
    ~DatasetModel() override;

    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return dataset_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Field name shown in a column ("" when out of range).
    QString fieldName(int column) const { return columns_.value(column); }

signals:
    // The dataset's current row moved (-1 when it has none).
    void currentRowChanged(int position);

private:
    void datasetReset(Dataset &) override;
    void rowChanged(Dataset &, int position) override;
    void rowInserted(Dataset &, int position) override;
    void rowRemoved(Dataset &, int position) override;
    void currentChanged(Dataset &, int position) override;
    void stateChanged(Dataset &) override;

    int datasetRows() const;
    QStringList datasetColumns() const;
    void resetFromDataset();
    // A notification that left the counts out of step is followed by a full reset.
    void resyncIfNeeded();

    // The dataset has already changed when it tells us; between the "about to" and
    // the "done" signals the model must still show the old rows. shift_ maps an old
    // row at or after shiftFrom_ to the dataset's row.
    int datasetRow(int row) const { return row >= shiftFrom_ ? row + shift_ : row; }

    Dataset *dataset_ = nullptr;
    int shiftFrom_ = 0;
    int shift_ = 0;
    int rows_ = 0;
    QStringList columns_;
};
