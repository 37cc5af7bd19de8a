#pragma once
#include <QStringList>
#include <QTableView>
#include <QVector>

#include <datamodule.h>

class DatasetModel;

// One column of a data grid: which field it shows and how.
struct GridColumn {
    QString fieldName;          // bound field, as the layout row spells it
    QString title;              // "" shows the field name
    int width = 64;             // pixels
    bool readOnly = false;
    bool visible = true;
    QStringList pickList;       // non-empty: the cell editor is a drop-down of these values
    Qt::Alignment titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// The option set of the old data grids.
enum class GridOption {
    Editing = 0x1,             // cells are edited in place
    Titles = 0x2,              // column titles shown
    Indicator = 0x4,           // row indicator column
    ColumnResize = 0x8,        // the user can resize columns
    ColLines = 0x10,
    RowLines = 0x20,
    Tabs = 0x40,               // Tab moves between cells
    AlwaysShowSelection = 0x80, // selection stays visible without focus
    ConfirmDelete = 0x100,     // ask before Ctrl+Delete deletes a row
    CancelOnExit = 0x200,      // an inserted row left untouched is dropped
    AlwaysShowEditor = 0x400,  // the cell editor is always open on the current cell
    MultiSelect = 0x800,       // several rows selectable (Ctrl/Shift-click), shown highlighted
};
Q_DECLARE_FLAGS(GridOptions, GridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(GridOptions)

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

    // Built columns. A grid without built columns shows every field of its dataset,
    // titled with its name.
    void setColumns(const QVector<GridColumn> &columns);
    const QVector<GridColumn> &columns() const;
    void clearColumns();
    void addColumn(const GridColumn &column);
    // Changes a built column in place (titles, widths, pick lists ...).
    void updateColumn(int index, const GridColumn &column);
    bool hasBuiltColumns() const;

    void setOptions(GridOptions options);
    GridOptions options() const;

    // Dataset positions of the selected rows (multi-select), in ascending order; the
    // current row alone when nothing is selected.
    QList<int> selectedPositions() const;

Q_SIGNALS:
    void keyTyped();                    // a key was typed in the grid
    void cellClicked(int column);       // a cell of that (grid) column was clicked
    void columnEntered(int column);     // the current column changed to that one
    void cellDoubleClicked(int column);

private:
    void viewCurrentRowChanged(const QModelIndex &current);
    void datasetCurrentRowChanged(int position);

    DataSource *source_ = nullptr;
    DatasetModel *model_ = nullptr;
    bool syncing_ = false;
    bool defaultDrawing_ = true;
};
