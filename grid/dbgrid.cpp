#include "grid/dbgrid.h"

#include "grid/datasetmodel.h"

#include "shell/errorhandler.h"
#include "shell/keyboardaccess.h"
#include "shell/prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyleOptionHeaderV2>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// Column titles too long for their column end in "..." (their tooltip gives them in
// full). Styles clip the label at the section's edge without eliding it.
class ElidingHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        QStyleOptionHeaderV2 opt;
        initStyleOption(&opt);
        initStyleOptionForIndex(&opt, logicalIndex);
        opt.rect = rect;
        const QRect label = style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this);
        const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, &opt, this);
        opt.text = opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, label.width() - margin);
        opt.textElideMode = Qt::ElideNone;
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    }
};

constexpr int DefaultColumnWidth = 64;

QString editorText(const QWidget *editor)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(editor))
        return combo->currentText();
    if (const auto *line = qobject_cast<const QLineEdit *>(editor))
        return line->text();
    return {};
}

} // namespace

// The always-open cell editor covers its cell; the right mouse button on it is the
// grid's, as on any other cell (the picture and hyperlink cells act on it), so the
// editor's own Cut/Copy/Paste menu does not come up for the mouse.
class RightButtonToViewport : public QObject {
public:
    RightButtonToViewport(QWidget *editor, QWidget *viewport) : QObject(editor), viewport_(viewport) {}

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(object);
        if (!widget || !viewport_)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::RightButton)
                return false;
            const QPointF at = viewport_->mapFromGlobal(mouse->globalPosition());
            QMouseEvent forwarded(mouse->type(), at, mouse->globalPosition(), mouse->button(), mouse->buttons(),
                                  mouse->modifiers());
            QCoreApplication::sendEvent(viewport_, &forwarded);
            return true;
        }
        case QEvent::ContextMenu: {
            auto *menu = static_cast<QContextMenuEvent *>(event);
            if (menu->reason() != QContextMenuEvent::Mouse)
                return false;
            QContextMenuEvent forwarded(menu->reason(), viewport_->mapFromGlobal(menu->globalPos()), menu->globalPos(),
                                        menu->modifiers());
            QCoreApplication::sendEvent(viewport_, &forwarded);
            return true;
        }
        default: return false;
        }
    }

private:
    QPointer<QWidget> viewport_;
};

// The titles are one line each, so the header's height depends on the font and the
// style alone: it is measured once, not again over every title whenever the rows
// are read anew (a new current operation re-reads seven lists).
// It elides its titles like any header of ours.
class GridHeader : public ElidingHeader {
public:
    using ElidingHeader::ElidingHeader;

    QSize sizeHint() const override
    {
        if (count() == 0)
            return QHeaderView::sizeHint();
        if (height_ < 0)
            height_ = QHeaderView::sizeHint().height();
        return {length(), height_};
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            height_ = -1;
        return QHeaderView::event(event);
    }

private:
    mutable int height_ = -1;
};

// The row indicator column. Its width is fixed, so the view needs no measuring of
// row labels: Qt's own size hint reads up to 200 of them again after every move of
// the indicator, only for the view to clamp the result to the fixed width.
class RowHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

    QSize sizeHint() const override
    {
        if (minimumWidth() == maximumWidth())
            return {maximumWidth(), defaultSectionSize()};
        return QHeaderView::sizeHint();
    }
};

// Paints the cells (grid lines as the options ask, selection only where it should
// show) and makes the cell editors: a drop-down for a column with a value list, a
// line edit otherwise. It also sees every key typed into an editor first.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DBGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const QStringList list = grid_->pickListFor(index.column());
        QWidget *editor;
        if (!list.isEmpty()) {
            // The list offers values; the user may still type another, as before.
            auto *combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->setFrame(false);
            combo->addItems(list);
            editor = combo;
        } else {
            auto *line = new QLineEdit(parent);
            line->setFrame(false);
            editor = line;
        }
        editor->setObjectName(QStringLiteral("CellEditor"));
        QString title = index.model()->headerData(index.column(), Qt::Horizontal).toString();
        editor->setAccessibleName(title.isEmpty() ? grid_->accessibleName() : title);
        auto *rightButton = new RightButtonToViewport(editor, grid_->viewport());
        editor->installEventFilter(rightButton);
        for (QWidget *part : editor->findChildren<QWidget *>())
            part->installEventFilter(rightButton);
        grid_->editor_ = editor;
        grid_->editorIndex_ = index;
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
            combo->setEditText(text);
        } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            line->setText(text);
        }
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const QScopedValueRollback<bool> committing(grid_->committing_, true);
        model->setData(index, editorText(editor), Qt::EditRole);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        const GridOptions o = grid_->options();
        if (!(o & GridOption::AlwaysShowSelection) && !grid_->hasFocusWithin())
            opt.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, opt, index);
        if (!(o & (GridOption::ColLines | GridOption::RowLines)))
            return;
        const int hint = grid_->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, grid_);
        const QPen saved = painter->pen();
        painter->setPen(QColor::fromRgba(static_cast<QRgb>(hint)));
        const QRect r = option.rect;
        if (o & GridOption::ColLines)
            painter->drawLine(r.topRight(), r.bottomRight());
        if (o & GridOption::RowLines)
            painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->setPen(saved);
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(object);
        if (editor && event->type() == QEvent::MouseButtonDblClick && grid_->editorIndex_.isValid()) {
            // The always-open editor covers its cell: a double click on it is one on
            // the cell, as in the old grids. It is reported once the editor is done
            // with the event, since the handler may open windows.
            const int column = grid_->editorIndex_.column();
            QMetaObject::invokeMethod(
                grid_, [grid = grid_, column] { emit grid->cellDoubleClicked(column); }, Qt::QueuedConnection);
        }
        if (editor && event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (!key->text().isEmpty())
                emit grid_->keyTyped();
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            switch (key->key()) {
            case Qt::Key_Escape:
                // Escape first takes back what was typed; with nothing typed it
                // cancels the row's edit, as the old grid did.
                if (grid_->editorIndex_.isValid()
                    && editorText(editor) == grid_->editorIndex_.data(Qt::EditRole).toString()) {
                    guard([&] { grid_->cancelRowEdit(); });
                    // A new row that went took its editor along: the view is done with it.
                    if (grid_->editor_ != editor || !grid_->editorIndex_.isValid())
                        return true;
                }
                break;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                if (mods & Qt::ControlModifier) {
                    // What was typed is stored first; a refused text keeps the focus.
                    if (bool taken = false; guard([&] { taken = grid_->commitPendingEdit(); }) && taken)
                        grid_->leaveGrid(key);
                    return true;
                }
                // Without the Tabs option, Tab leaves the grid like any other control.
                if (!(grid_->options() & GridOption::Tabs))
                    return false;
                [[fallthrough]];
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // These close the editor: a text its field refused stays in it instead,
                // for the user to correct (they have been told why).
                if (bool taken = false; !guard([&] { taken = grid_->commitPendingEdit(); }) || !taken)
                    return true;
                break;
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                // Alt+Down opens a drop-down; plain arrows move between rows.
                if (mods & Qt::AltModifier)
                    break;
                grid_->forwardKey(key);
                return true;
            case Qt::Key_Insert:
                if (mods != Qt::NoModifier)
                    break;
                grid_->forwardKey(key);
                return true;
            case Qt::Key_Delete:
                if (mods != Qt::ControlModifier)
                    break;
                grid_->forwardKey(key);
                return true;
            default: break;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    DBGrid *grid_;
};

DBGrid::DBGrid(QWidget *parent) : QTableView(parent), model_(new DatasetModel(this))
{
    setHorizontalHeader(new GridHeader(Qt::Horizontal, this));
    auto *rows = new RowHeader(Qt::Vertical, this);
    rows->setHighlightSections(true); // as the view's own row header
    setVerticalHeader(rows);
    setModel(model_);
    delegate_ = new GridDelegate(this);
    setItemDelegate(delegate_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAlternatingRowColors(false);
    setWordWrap(false);
    // Lines are drawn per cell, so that column and row lines can be chosen apart.
    setShowGrid(false);
    // Fixed row heights keep a long list cheap: the header never measures rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(fontMetrics().horizontalAdvance(DatasetModel::editMarker()) + 12);
    verticalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultSectionSize(DefaultColumnWidth);

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { guard([&] { viewCurrentRowChanged(current); }); });
    connect(selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this](const QModelIndex &current) { guard([&] { viewCurrentColumnChanged(current); }); });
    connect(model_, &DatasetModel::currentRowChanged, this,
            [this](int position) { guard([&] { datasetCurrentRowChanged(position); }); });
    connect(model_, &DatasetModel::aboutToStoreRow, this, [this] { guard([&] { commitPendingEdit(); }); });
    // A source whose dataset is gone names a dead one (or is gone itself, when it sat
    // beside the dataset): the grid forgets it, so that rebind() cannot bring it back.
    connect(model_, &DatasetModel::datasetGone, this, [this] { source_ = nullptr; });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { guard([&] { applyColumnLayout(); }); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { guard([&] { rememberWidth(column, width); }); });
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { emit cellClicked(index.column()); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { emit cellDoubleClicked(index.column()); });
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget *from, QWidget *to) { guard([&] { focusMoved(from, to); }); });

    // The old grid's own defaults.
    setOptions(GridOption::Editing | GridOption::Titles | GridOption::Indicator | GridOption::ColumnResize
               | GridOption::ColLines | GridOption::RowLines | GridOption::Tabs | GridOption::ConfirmDelete
               | GridOption::CancelOnExit);
}

DBGrid::~DBGrid()
{
    // Nothing may reach the handlers below while the view's bases tear down.
    disconnect(focusConnection_);
    model_->disconnect(this);
    selectionModel()->disconnect(this);
}

void DBGrid::setDataSource(DataSource *source)
{
    source_ = source;
    rebind();
}

void DBGrid::rebind()
{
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

// ---------------------------------------------------------------------------
// Columns

void DBGrid::setColumns(const QVector<GridColumn> &columns)
{
    commitPendingEdit();
    columns_ = columns;
    model_->setColumns(columns_);
}

const QVector<GridColumn> &DBGrid::columns() const
{
    return columns_;
}

void DBGrid::clearColumns()
{
    setColumns({});
}

void DBGrid::addColumn(const GridColumn &column)
{
    QVector<GridColumn> columns = columns_;
    columns << column;
    setColumns(columns);
}

void DBGrid::updateColumn(int index, const GridColumn &column)
{
    if (index < 0 || index >= columns_.size())
        return;
    columns_[index] = column;
    model_->updateColumn(index, column);
    const QScopedValueRollback<bool> laying(layingOut_, true);
    setColumnWidth(index, column.width);
    setColumnHidden(index, !column.visible);
}

bool DBGrid::hasBuiltColumns() const
{
    return !columns_.isEmpty();
}

QStringList DBGrid::pickListFor(int column) const
{
    return column >= 0 && column < columns_.size() ? columns_[column].pickList : QStringList();
}

// A reset of the model (new columns, a re-opened dataset) gives every section its
// default size again; the columns keep theirs.
void DBGrid::applyColumnLayout()
{
    const QScopedValueRollback<bool> laying(layingOut_, true);
    const int count = model_->columnCount();
    if (!columns_.isEmpty()) {
        for (int c = 0; c < count && c < columns_.size(); ++c) {
            if (columnWidth(c) != columns_[c].width)
                setColumnWidth(c, columns_[c].width);
            if (isColumnHidden(c) == columns_[c].visible)
                setColumnHidden(c, !columns_[c].visible);
        }
        return;
    }
    const QFontMetrics fm = horizontalHeader()->fontMetrics();
    if (measuredFont_ != fm.height()) {
        measuredWidths_.clear();
        measuredFont_ = fm.height();
    }
    for (int c = 0; c < count; ++c) {
        const QString name = model_->fieldName(c);
        int width = autoWidths_.isEmpty() ? -1 : autoWidths_.value(name.toLower(), -1);
        if (width < 0) {
            // Measured once per name: the lists are read anew at every new operation.
            auto measured = measuredWidths_.find(name);
            if (measured == measuredWidths_.end())
                measured = measuredWidths_.insert(name, qMax(DefaultColumnWidth, fm.horizontalAdvance(name) + 16));
            width = *measured;
        }
        if (columnWidth(c) != width)
            setColumnWidth(c, width);
        if (isColumnHidden(c))
            setColumnHidden(c, false);
    }
}

void DBGrid::rememberWidth(int column, int width)
{
    if (layingOut_ || column < 0)
        return;
    if (column < columns_.size())
        columns_[column].width = width;
    else if (columns_.isEmpty())
        autoWidths_.insert(model_->fieldName(column).toLower(), width);
}

// ---------------------------------------------------------------------------
// Options

void DBGrid::setOptions(GridOptions options)
{
    options_ = options;
    const bool editing = options & GridOption::Editing;
    model_->setEditable(editing);
    EditTriggers triggers = NoEditTriggers;
    if (editing) {
        triggers = DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed;
        if (options & GridOption::AlwaysShowEditor)
            triggers |= CurrentChanged;
    }
    setEditTriggers(triggers);
    horizontalHeader()->setVisible(options & GridOption::Titles);
    verticalHeader()->setVisible(options & GridOption::Indicator);
    horizontalHeader()->setSectionResizeMode((options & GridOption::ColumnResize) ? QHeaderView::Interactive
                                                                                  : QHeaderView::Fixed);
    setTabKeyNavigation(options & GridOption::Tabs);
    const bool multi = options & GridOption::MultiSelect;
    const SelectionMode mode = multi ? ExtendedSelection : SingleSelection;
    if (selectionMode() != mode) {
        setSelectionMode(mode);
        // Leaving multi-selection keeps only the current row selected.
        if (!multi && currentIndex().isValid())
            selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    if (!editing && state() == EditingState && editor_)
        closeEditor(editor_, QAbstractItemDelegate::RevertModelCache);
    openEditorIfWanted();
    viewport()->update();
}

GridOptions DBGrid::options() const
{
    return options_;
}

QList<int> DBGrid::selectedPositions() const
{
    Dataset *ds = dataset();
    if (!ds || !ds->isOpen() || ds->isEmpty())
        return {};
    QList<int> out;
    if (options_ & GridOption::MultiSelect) {
        for (const QModelIndex &index : selectionModel()->selectedRows())
            out << index.row();
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
    if (out.isEmpty() && ds->position() >= 0)
        out << ds->position();
    return out;
}

// ---------------------------------------------------------------------------
// Current row

void DBGrid::viewCurrentRowChanged(const QModelIndex &current)
{
    Dataset *ds = dataset();
    // A view moves its current index itself when the current row goes away; the
    // dataset has already chosen its row then and tells us.
    if (syncing_ || model_->isChangingRows() || !ds || !ds->isOpen() || !current.isValid())
        return;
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
    const QScopedValueRollback<bool> syncing(syncing_, true);
    if (position < 0 || position >= model_->rowCount()) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
        return;
    }
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() == position)
        return;
    const int column = qBound(0, current.isValid() ? current.column() : lastColumn_, model_->columnCount() - 1);
    const QModelIndex index = model_->index(position, column);
    if (index.isValid())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void DBGrid::viewCurrentColumnChanged(const QModelIndex &current)
{
    // A reset that puts the cursor back into the same column is no column change.
    if (!current.isValid() || current.column() == lastColumn_)
        return;
    lastColumn_ = current.column();
    emit columnEntered(lastColumn_);
}

// ---------------------------------------------------------------------------
// Editing

QWidget *DBGrid::cellEditor() const
{
    return state() == EditingState ? editor_.data() : nullptr;
}

bool DBGrid::commitPendingEdit()
{
    if (!editor_ || state() != EditingState || committing_)
        return true;
    model_->clearRejected();
    commitData(editor_);
    return !model_->editRejected();
}

bool DBGrid::hasFocusWithin() const
{
    return containsWidget(QApplication::focusWidget());
}

// The parent chain crosses windows, so a drop-down's list counts as part of the grid.
bool DBGrid::containsWidget(const QWidget *w) const
{
    for (; w; w = w->parentWidget())
        if (w == this)
            return true;
    return false;
}

bool DBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // The always-open editor follows the current cell only while the grid has the
    // keyboard: opening it elsewhere would take the focus from where the user is.
    if (trigger == CurrentChanged && !hasFocusWithin())
        return false;
    // A click on the current row opens the editor as soon as the click is done, as
    // in the old grids: Qt would wait out the double-click time first, and keys
    // typed meanwhile went astray. A double click still counts as one.
    if (trigger == SelectedClicked && (editTriggers() & EditKeyPressed)) {
        clickedCell_ = index;
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QModelIndex at = clickedCell_;
                clickedCell_ = QPersistentModelIndex();
                if (at.isValid() && at == currentIndex() && state() == NoState)
                    guard([&] { QTableView::edit(at, EditKeyPressed, nullptr); });
            },
            Qt::QueuedConnection);
        return true;
    }
    if (trigger == DoubleClicked)
        clickedCell_ = QPersistentModelIndex();
    return QTableView::edit(index, trigger, event);
}

void DBGrid::keyboardSearch(const QString &)
{
    // Typing never goes looking for another row: it is meant for the current cell.
}

void DBGrid::openEditorIfWanted()
{
    if ((options_ & GridOption::Editing) && (options_ & GridOption::AlwaysShowEditor) && state() != EditingState
        && currentIndex().isValid() && hasFocusWithin())
        QTableView::edit(currentIndex(), AllEditTriggers, nullptr);
}

void DBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (editor == editor_)
        editorIndex_ = QPersistentModelIndex();
    QTableView::closeEditor(editor, hint);
}

void DBGrid::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    QTableView::dataChanged(topLeft, bottomRight, roles);
    // The row changed under the open editor (cancelled, set by a command): show it.
    if (committing_ || !editor_ || state() != EditingState || !editorIndex_.isValid())
        return;
    const int row = editorIndex_.row();
    const int column = editorIndex_.column();
    if (row >= topLeft.row() && row <= bottomRight.row() && column >= topLeft.column() && column <= bottomRight.column()
        && (roles.isEmpty() || roles.contains(Qt::EditRole) || roles.contains(Qt::DisplayRole)))
        delegate_->setEditorData(editor_, editorIndex_);
}

void DBGrid::cancelRowEdit()
{
    Dataset *ds = dataset();
    if (ds && ds->isOpen() && ds->isEditing())
        ds->cancel();
}

bool DBGrid::handleRowKey(QKeyEvent *event)
{
    Dataset *ds = dataset();
    if (!ds || !ds->isOpen() || !(options_ & GridOption::Editing))
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Insert:
        if (mods != Qt::NoModifier)
            return false;
        commitPendingEdit();
        ds->insert();
        return true;
    case Qt::Key_Delete:
        if (mods != Qt::ControlModifier)
            return false;
        if (ds->isEmpty())
            return true;
        if (deleteRowCommand_) {
            deleteRowCommand_();
            return true;
        }
        if ((options_ & GridOption::ConfirmDelete)
            && !prompter().okCancel(tr("Delete record?"), {}, Prompter::Button::Cancel))
            return true;
        ds->remove();
        return true;
    case Qt::Key_Down:
        if (mods != Qt::NoModifier)
            return false;
        commitPendingEdit();
        if (ds->state() == DatasetState::Insert && !ds->isModified()) {
            // An untouched new row at the end stays; one between rows is dropped
            // by the move below it.
            return ds->position() >= ds->recordCount() - 1;
        }
        if (ds->isEmpty() || ds->position() >= ds->recordCount() - 1) {
            ds->append();
            return true;
        }
        return false;
    default: return false;
    }
}

void DBGrid::forwardKey(QKeyEvent *event)
{
    guard([&] {
        // A text the field refused keeps the cursor in its cell, as the old grid did:
        // moving on would drop what was typed (and report it a second time).
        if (event->key() != Qt::Key_Delete && !commitPendingEdit())
            return;
        if (!handleRowKey(event))
            QTableView::keyPressEvent(event);
    });
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    guard([&] {
        if (!event->text().isEmpty())
            emit keyTyped();
        if (event->key() == Qt::Key_Escape && state() != EditingState) {
            cancelRowEdit();
            event->accept();
            return;
        }
        if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
            && (event->modifiers() & Qt::ControlModifier)) {
            leaveGrid(event);
            event->accept();
            return;
        }
        if (handleRowKey(event)) {
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    });
}

void DBGrid::leaveGrid(const QKeyEvent *event)
{
    moveFocusOutOf(this, event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
}

void DBGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    guard([&] { openEditorIfWanted(); });
    viewport()->update();
}

void DBGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

// CancelOnExit: the focus went to another control of the same window. A dialog or
// another window taking the focus is no exit from the grid.
void DBGrid::focusMoved(QWidget *from, QWidget *to)
{
    if (!from || !to || !containsWidget(from) || containsWidget(to) || to->window() != window())
        return;
    viewport()->update();
    if (!(options_ & GridOption::CancelOnExit))
        return;
    Dataset *ds = dataset();
    if (ds && ds->isOpen() && ds->state() == DatasetState::Insert && !ds->isModified())
        ds->cancel();
}
