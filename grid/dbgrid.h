#pragma once
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QVector>
#include <functional>

#include "data/datamodule.h"

#include "grid/gridcolumn.h"
#include "grid/gridoptions.h"

class DatasetModel;
class GridDelegate;

// A data grid: a table view bound to a data source. The grid's current row and the
// dataset's current row follow each other. Cells are edited in place through the
// dataset's edit buffer; the row is stored when the user leaves it (the dataset posts
// pending edits itself when it moves). Keys as in the old grids: Insert inserts a row
// at the current position, Down on the last row appends one, Ctrl+Delete deletes the
// current row, Escape cancels the row's edit. Tab and Shift+Tab walk the cells (with
// the Tabs option); Ctrl+Tab and Ctrl+Shift+Tab leave the grid for the next or
// previous control, as in Qt's own tables.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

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

    // Writes what the open cell editor holds into the dataset's current row (which
    // then stays in edit mode until it is posted or left). The dataset asks for this
    // itself before it posts or moves, so commands rarely need it; it is there for
    // commands that read the row's values while the user may still be typing.
    // False when the field refused the text (the user has been told).
    bool commitPendingEdit();
    // The cell editor open on the current cell, nullptr when none is open.
    QWidget *cellEditor() const;

    // The keyboard focus is on the grid or on its cell editor.
    bool hasFocusWithin() const;

    // What Ctrl+Delete does instead of deleting the current row after "Delete
    // record?" (a window whose rows own other rows deletes them its own way).
    void setDeleteRowCommand(std::function<void()> command) { deleteRowCommand_ = std::move(command); }

    using QTableView::edit;
    void keyboardSearch(const QString &search) override;

Q_SIGNALS:
    void keyTyped();                // a key was typed in the grid
    void cellClicked(int column);   // a cell of that (grid) column was clicked
    void columnEntered(int column); // the current column changed to that one
    void cellDoubleClicked(int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;

private:
    friend class GridDelegate;

    void viewCurrentRowChanged(const QModelIndex &current);
    void datasetCurrentRowChanged(int position);
    void viewCurrentColumnChanged(const QModelIndex &current);
    void focusMoved(QWidget *from, QWidget *to);
    // Insert, Ctrl+Delete and Down on the last row; true when the key was used.
    bool handleRowKey(QKeyEvent *event);
    // Ctrl+Tab or Ctrl+Shift+Tab: the focus goes to the window's next or previous control.
    void leaveGrid(const QKeyEvent *event);
    // A key the cell editor passes on to the grid.
    void forwardKey(QKeyEvent *event);
    void cancelRowEdit();
    void applyColumnLayout();
    void rememberWidth(int column, int width);
    QStringList pickListFor(int column) const;
    void openEditorIfWanted();
    bool containsWidget(const QWidget *w) const;

    DataSource *source_ = nullptr;
    DatasetModel *model_ = nullptr;
    GridDelegate *delegate_ = nullptr;
    QVector<GridColumn> columns_;
    QHash<QString, int> autoWidths_;     // widths the user gave columns that were not built
    QHash<QString, int> measuredWidths_; // widths of their titles, for the font measured in
    int measuredFont_ = -1;
    GridOptions options_;
    QPointer<QWidget> editor_;
    QPersistentModelIndex editorIndex_;
    QPersistentModelIndex clickedCell_; // its editor opens once the click is done
    int lastColumn_ = 0;
    bool syncing_ = false;
    bool committing_ = false;
    bool layingOut_ = false;
    bool defaultDrawing_ = true;
    std::function<void()> deleteRowCommand_;
    // To the application's focus changes; cut first thing on destruction, since
    // destroying the cell editor moves the focus while the grid is half gone.
    QMetaObject::Connection focusConnection_;
};
