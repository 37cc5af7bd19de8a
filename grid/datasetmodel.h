#pragma once
#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>
#include <functional>

#include "data/dataset.h"

#include "grid/gridcolumn.h"

// One table model over one dataset. Without built columns every field is a column
// titled with its name; with them, each column shows its bound field under its title.
// Every visible row of the dataset is a row. Values are read on demand for the cells a
// view asks for, so a list of any length costs nothing per row. The model keeps its
// own row and column counts, changed only inside the begin/end notifications, so
// views always see counts that match the signals.
//
// Edits go to the dataset's current row (Dataset::setValue, which enters edit mode);
// the row is stored when it is left or posted. A value the field cannot take is shown
// through the general error handler and leaves the row as it was.
class DatasetModel : public QAbstractTableModel, private Dataset::Observer {
    Q_OBJECT
public:
    explicit DatasetModel(QObject *parent = nullptr);
    ~DatasetModel() override;

    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return dataset_; }

    // Built columns; an empty list shows every field.
    void setColumns(const QVector<GridColumn> &columns);
    // Changes title, read-only flag and alignment of one built column in place.
    void updateColumn(int column, const GridColumn &built);

    // Cells can be edited at all (the grid's Editing option).
    void setEditable(bool on);

    // Background and tool tip of a whole row, by dataset position, from outside the
    // grid (marks that compare the row with other data). It must not throw.
    using RowDecoration = std::function<QVariant(int position, int role)>;
    void setRowDecoration(RowDecoration decoration);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Whether the last edit given to setData was refused by its field (the user has
    // been told why). Cleared by clearRejected().
    bool editRejected() const { return rejected_; }
    void clearRejected() { rejected_ = false; }

    // Rows are being inserted, removed, moved or reset: between the model's
    // announcement and its end, views must not move the dataset.
    bool isChangingRows() const { return changingRows_; }

    // Field name a column is bound to, as its column spells it ("" when out of range).
    QString fieldName(int column) const;

    // Row marker of the indicator column: current row, row being edited, new row.
    static QString browseMarker() { return QStringLiteral("\u25B6"); }
    static QString editMarker() { return QStringLiteral("\u270E"); }
    static QString insertMarker() { return QStringLiteral("*"); }

signals:
    // The dataset's current row moved (-1 when it has none).
    void currentRowChanged(int position);
    // The dataset is about to store or leave its current row: views write their
    // pending cell editor now.
    void aboutToStoreRow();
    // The dataset was destroyed; the model shows nothing now.
    void datasetGone();

private:
    struct Column {
        int field = -1; // dataset field, -1 when the dataset lacks it
        QString fieldName;
        QString title;
        bool readOnly = false;
        Qt::Alignment alignment;
        Qt::Alignment titleAlignment;
    };

    void datasetReset(Dataset &) override;
    void rowChanged(Dataset &, int position) override;
    void rowInserted(Dataset &, int position) override;
    void rowRemoved(Dataset &, int position) override;
    void rowMoved(Dataset &, int from, int to) override;
    void currentChanged(Dataset &, int position) override;
    void stateChanged(Dataset &) override;
    void updateData(Dataset &) override;
    void datasetDestroyed(Dataset &) override;

    // The dataset's current row, -1 when it is closed or missing.
    int currentPosition() const;
    int datasetRows() const;
    // Which description of the dataset's fields the columns were resolved for; -1
    // while it is closed or missing.
    int datasetFieldsKey() const;
    QVector<Column> resolveColumns() const;
    // What a built column shows, bound to dataset field field (-1: none).
    static Column shownColumn(const GridColumn &built, int field);
    void resetFromDataset();
    void replaceRows();
    // A notification that left the counts out of step is followed by a full reset.
    void resyncIfNeeded();
    void emitRowChanged(int row);
    void markIndicator(int row);

    // The dataset has already changed when it tells us; between the "about to" and
    // the "done" signals the model must still show the old rows. shift_ maps an old
    // row at or after shiftFrom_ to the dataset's row; during a move, the old row
    // movedFrom_ is the dataset's movedTo_ and the rows between close up.
    int datasetRow(int row) const;

    Dataset *dataset_ = nullptr;
    int shiftFrom_ = 0;
    int shift_ = 0;
    int movedFrom_ = -1;
    int movedTo_ = -1;
    int rows_ = 0;
    int fieldsKey_ = -1;               // datasetFieldsKey() the columns were resolved for
    QVector<GridColumn> builtColumns_; // built columns as given
    QVector<Column> columns_;          // what is shown
    bool editable_ = true;
    RowDecoration decoration_;
    int indicatorRow_ = -1; // row whose indicator cell shows a marker
    bool storing_ = false;
    bool changingRows_ = false;
    bool reportingError_ = false;
    bool rejected_ = false;
};
