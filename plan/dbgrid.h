#pragma once
#include <QTableView>

#include <datamodule.h>

class DatasetModel;

// A data grid: a table view bound to a data source. The grid's current row and the
// dataset's current row follow each other.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return source_; }
    // Re-reads which dataset the data source names (after it was pointed elsewhere).
    void rebind();
    Dataset *dataset() const;
    DatasetModel *datasetModel() const { return model_; }

    // The old grids drew their cells either themselves or through the window; ours
    // always draw the standard way. Kept so that start-up can say so.
    void setDefaultDrawing(bool on) { defaultDrawing_ = on; }
    bool defaultDrawing() const { return defaultDrawing_; }

    // Field name of the current column ("" when there is none).
    QString currentFieldName() const;

private:
    void viewCurrentRowChanged(const QModelIndex &current);
    void datasetCurrentRowChanged(int position);

    DataSource *source_ = nullptr;
    DatasetModel *model_ = nullptr;
    bool syncing_ = false;
    bool defaultDrawing_ = true;
};
