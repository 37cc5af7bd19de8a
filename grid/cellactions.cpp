/*
 * Gives grid cells whose field names mark them as picture, hyperlink or memo their mouse actions.
 * The grid entry points read the focused cell's field, check it and pass the grid's dataset to the
 * dataset-level actions. The double-click action either stores a chosen file name in the row or
 * opens the memo window. A filter on a view's viewport reports right-button releases by global
 * position and swallows mouse-made context-menu events.
 */
#include "grid/cellactions.h"

#include "grid/cellkinds.h"
#include "grid/dbgrid.h"
#include "grid/memobox.h"
#include "grid/singleimage.h"

#include "data/dataset.h"
#include "shell/errorhandler.h"
#include "shell/prompter.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMouseEvent>

namespace {

bool hasRow(const Dataset *dataset)
{
    // A dataset in Insert state counts as having a row at any position; otherwise it needs a
    // position of 0 or more.
    return dataset && dataset->isOpen() && (dataset->state() == DatasetState::Insert || dataset->position() >= 0);
}

void storeChosenFile(Dataset &dataset, const QString &fieldName, const QString &filter)
{
    const QString chosen = prompter().openFileName(QCoreApplication::translate("DBGrid", "Open"), filter);
    // An empty name means the chooser was cancelled, so the row is never put into edit mode.
    if (chosen.isEmpty())
        return;
    dataset.edit();
    dataset.setValue(fieldName, QFileInfo(chosen).absoluteFilePath());
    dataset.post();
}

class RightButtonFilter : public QObject {
public:
    RightButtonFilter(QAbstractItemView *view, std::function<void(const QPoint &)> fn)
        : QObject(view), fn_(std::move(fn))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::RightButton) {
                const QPoint at = mouse->globalPosition().toPoint();
                guard([&] { fn_(at); });
            }
            // Returning false lets the view still handle the release itself.
            return false;
        }
        // True swallows a context menu raised by the mouse; one raised from the keyboard passes on
        // to the view.
        case QEvent::ContextMenu: return static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Mouse;
        default: return false;
        }
    }

private:
    std::function<void(const QPoint &)> fn_;
};

} // namespace

void OpenPictureOrLink(Dataset *dataset, const QString &fieldName)
{
    const CellKind kind = cellKind(fieldName);
    // Memo and ordinary cells have no right-button action.
    if ((kind != CellKind::Picture && kind != CellKind::Hyperlink) || !hasRow(dataset))
        return;
    const QString text = dataset->text(fieldName);
    if (text.isEmpty())
        return;
    if (kind == CellKind::Picture)
        ShowPictureWindow(text);
    else
        LaunchHyperlink(text);
}

void CellDoubleClickAction(Dataset *dataset, const QString &fieldName)
{
    if (!hasRow(dataset))
        return;
    switch (cellKind(fieldName)) {
    case CellKind::Picture: storeChosenFile(*dataset, fieldName, pictureFileFilter()); break;
    case CellKind::Hyperlink: storeChosenFile(*dataset, fieldName, allFilesFilter()); break;
    case CellKind::Memo: OpenMemoWindow(dataset, fieldName); break;
    case CellKind::Ordinary: break;
    }
}

void GridCellDoubleClick(DBGrid *grid)
{
    if (!grid || grid->model()->columnCount() == 0)
        return;
    const QString field = grid->currentFieldName();
    // Ordinary cells return before the commit, so their open editor is left alone.
    if (field.isEmpty() || cellKind(field) == CellKind::Ordinary)
        return;
    // Nothing opens when the open editor's text cannot be kept in the row.
    if (!grid->commitPendingEdit())
        return;
    CellDoubleClickAction(grid->dataset(), field);
}

void GridCellRightButton(DBGrid *grid)
{
    if (!grid || grid->model()->columnCount() == 0)
        return;
    const QString field = grid->currentFieldName();
    if (field.isEmpty())
        return;
    OpenPictureOrLink(grid->dataset(), field);
}

void onRightButtonRelease(QAbstractItemView *view, std::function<void(const QPoint &)> fn)
{
    // Mouse events over cells arrive at the viewport, so the filter sits there; it is parented to
    // the view, and each call adds one more filter.
    view->viewport()->installEventFilter(new RightButtonFilter(view, std::move(fn)));
}
