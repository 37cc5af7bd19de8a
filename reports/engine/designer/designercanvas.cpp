/*
 * Shows the report in a QGraphicsView. rebuild lays each band below the one before as a BandItem,
 * with its elements as child items. Every report change from the document tears the scene down,
 * rebuilds it and puts the element selection back by reference. The canvas tracks a current band,
 * which follows clicks and the first selected element, and reports it and the selection through
 * signals. Arrow keys and finished mouse drags become undo commands pushed to the document's
 * stack; the report changes only through them. A rebuilding_ flag keeps the canvas's own selection
 * changes from looking like the user's.
 */
#include "reports/engine/designer/designercanvas.h"

#include "reports/engine/designer/canvasitems.h"
#include "reports/engine/designer/designercommands.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace report::designer {

namespace {
constexpr double SceneMargin = 12; // points around the page
constexpr double BandGap = 4;
} // namespace

DesignerCanvas::DesignerCanvas(DesignerDocument *doc, QWidget *parent) : QGraphicsView(parent), doc_(doc)
{
    setObjectName(QStringLiteral("designerCanvas"));
    setScene(&scene_);
    setDragMode(QGraphicsView::RubberBandDrag);
    setRubberBandSelectionMode(Qt::IntersectsItemShape);
    setBackgroundBrush(QColor(0xa8, 0xac, 0xb4));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setRenderHint(QPainter::Antialiasing);
    setRenderHint(QPainter::TextAntialiasing);
    setFocusPolicy(Qt::StrongFocus);
    connect(doc_, &DesignerDocument::reportChanged, this, &DesignerCanvas::onReportChanged);
    // After a reset, the detail band is chosen when the report has one, otherwise the first band,
    // or an empty ref when there are no bands.
    connect(doc_, &DesignerDocument::reset, this, [this] {
        const QList<BandRef> bands = bandsInOrder(doc_->report());
        current_ = bands.contains(BandRef{BandKind::Detail}) ? BandRef{BandKind::Detail}
                   : bands.isEmpty()                         ? BandRef{}
                                                             : bands.first();
        rebuild();
        emit currentBandChanged();
        emit selectionChanged();
    });
    connect(&scene_, &QGraphicsScene::selectionChanged, this, &DesignerCanvas::onSceneSelection);
    applyZoom();
    rebuild();
}

DesignerCanvas::~DesignerCanvas()
{
    // The scene deselects its items as it goes; nobody is listening any more.
    scene_.blockSignals(true);
}

void DesignerCanvas::applyZoom()
{
    // Scene units are points, 72 to the inch, so scaling by dpi over 72 shows zoom 1 at the
    // screen's logical size. Example: at 96 dpi and zoom 2, s = 2 * 96 / 72 ≈ 2.67 pixels per
    // point.
    const double s = zoom_ * logicalDpiX() / 72.0;
    setTransform(QTransform::fromScale(s, s));
}

void DesignerCanvas::setZoom(double factor)
{
    // Factors outside the range are pinned: 10 becomes 8, and 0.1 becomes 0.25.
    zoom_ = std::clamp(factor, 0.25, 8.0);
    applyZoom();
}

void DesignerCanvas::setGrid(double mm)
{
    // A negative grid is taken as 0. That turns grid lines off and makes the arrow keys step by
    // 0.1 mm.
    grid_ = std::max(0.0, mm);
    applyGrid();
}

void DesignerCanvas::setSnap(bool on)
{
    snap_ = on;
    applyGrid();
}

// The items take the grid as they are; the report has not changed.
void DesignerCanvas::applyGrid()
{
    for (QGraphicsItem *item : scene_.items()) {
        if (auto *band = dynamic_cast<BandItem *>(item)) {
            band->setGrid(grid_);
            band->setSnap(snap_);
        } else if (auto *element = dynamic_cast<ElementItem *>(item)) {
            element->setGrid(grid_, snap_);
        }
    }
}

void DesignerCanvas::rebuild()
{
    // Taken before clear(), which deletes every item; the refs are used afterwards to select the
    // new items.
    const QList<ElementRef> selected = selectedElements();
    // clear() and the setSelected calls below change the scene's selection, and rebuilding_ makes
    // onSceneSelection ignore them.
    rebuilding_ = true;
    scene_.clear();
    const Report &r = doc_->report();
    const QSizeF paper = r.page.sizeMm();
    // Bands are as wide as the paper between its left and right margins, in points.
    const double width = (paper.width() - r.page.margins.left() - r.page.margins.right()) * PointsPerMm;
    double y = SceneMargin;
    const QList<BandRef> bands = bandsInOrder(r);
    for (const BandRef &ref : bands) {
        // Each band sits below its caption strip. The first band's top is at 12 + 14 = 26 points,
        // and after a band h mm high, the next caption starts h * PointsPerMm + 4 points lower.
        y += CaptionHeight;
        auto *band = new BandItem(r, ref, width);
        band->setGrid(grid_);
        band->setSnap(snap_);
        band->setPos(SceneMargin, y);
        band->setCurrent(ref == current_);
        scene_.addItem(band);
        const Band *b = findBand(r, ref);
        for (int i = 0; i < b->elements.size(); ++i) {
            // Element positions are offsets inside the band, since the items are the band's
            // children. The ref pairs the band with the element's index.
            auto *item = new ElementItem(b->elements[i], {ref, i}, band);
            item->setGrid(grid_, snap_);
        }
        y += b->height * PointsPerMm + BandGap;
    }
    scene_.setSceneRect(0, 0, width + 2 * SceneMargin, y + SceneMargin);
    // If the current band is gone, the first band takes its place. The loop below then marks the
    // right band, since the loop above marked by the old current_.
    if (!bands.contains(current_))
        current_ = bands.isEmpty() ? BandRef{} : bands.first();
    for (QGraphicsItem *item : scene_.items())
        if (auto *band = dynamic_cast<BandItem *>(item))
            band->setCurrent(band->ref() == current_);
    // Refs are band and index, so after the rebuild they pick the items at the same places.
    for (const ElementRef &ref : selected)
        if (ElementItem *item = elementItem(ref))
            item->setSelected(true);
    rebuilding_ = false;
}

ElementItem *DesignerCanvas::elementItem(const ElementRef &ref) const
{
    for (QGraphicsItem *item : scene_.items())
        if (auto *e = dynamic_cast<ElementItem *>(item); e && e->ref() == ref)
            return e;
    return nullptr;
}

QList<ElementRef> DesignerCanvas::selectedElements() const
{
    // In print order, so "the first" is stable whatever order the scene keeps.
    QList<ElementRef> refs;
    for (QGraphicsItem *item : scene_.selectedItems())
        if (auto *e = dynamic_cast<ElementItem *>(item))
            refs << e->ref();
    const QList<BandRef> order = bandsInOrder(doc_->report());
    // Bands sort by their place in bandsInOrder, and elements within a band by index.
    std::sort(refs.begin(), refs.end(), [&order](const ElementRef &a, const ElementRef &b) {
        const auto ia = order.indexOf(a.band), ib = order.indexOf(b.band);
        return ia != ib ? ia < ib : a.index < b.index;
    });
    return refs;
}

void DesignerCanvas::selectElements(const QList<ElementRef> &refs)
{
    // Clearing and selecting each fire the scene's selectionChanged. With rebuilding_ raised those
    // are ignored, and one selectionChanged is emitted at the end.
    rebuilding_ = true;
    scene_.clearSelection();
    for (const ElementRef &ref : refs)
        if (ElementItem *item = elementItem(ref))
            item->setSelected(true);
    rebuilding_ = false;
    // The first ref's band becomes current, and that ref's item is scrolled into view.
    if (!refs.isEmpty())
        setCurrentBand(refs.first().band);
    if (!refs.isEmpty())
        if (ElementItem *item = elementItem(refs.first()))
            ensureVisible(item);
    emit selectionChanged();
}

void DesignerCanvas::setCurrentBand(const BandRef &ref)
{
    // A ref that is already current, or that names no band, is ignored and sends no signal.
    if (ref == current_ || !findBand(doc_->report(), ref))
        return;
    current_ = ref;
    for (QGraphicsItem *item : scene_.items())
        if (auto *band = dynamic_cast<BandItem *>(item))
            band->setCurrent(band->ref() == current_);
    emit currentBandChanged();
}

void DesignerCanvas::onReportChanged(const Selection &select)
{
    // The band named by the selection becomes current before rebuild, so the new items are drawn
    // with the right highlight.
    if (select.band && findBand(doc_->report(), *select.band))
        current_ = *select.band;
    rebuild();
    // With no elements named, the selection is cleared quietly and a single selectionChanged is
    // sent.
    if (!select.elements.isEmpty()) {
        selectElements(select.elements);
    } else {
        rebuilding_ = true;
        scene_.clearSelection();
        rebuilding_ = false;
        emit selectionChanged();
    }
    // Emitted after every report change, whether or not the current band moved.
    emit currentBandChanged();
}

void DesignerCanvas::onSceneSelection()
{
    if (rebuilding_)
        return;
    const QList<ElementRef> refs = selectedElements();
    // A user selection makes the first selected element's band current.
    if (!refs.isEmpty())
        setCurrentBand(refs.first().band);
    emit selectionChanged();
}

void DesignerCanvas::nudge(double dx, double dy, bool resize)
{
    QList<ChangeElementsCommand::Change> changes;
    // Works from the report's elements, not the items, so the before and after values in the
    // command come from the model.
    for (const ElementRef &ref : selectedElements()) {
        const Element *e = findElement(doc_->report(), ref);
        if (!e)
            continue;
        Element after = *e;
        if (resize) {
            after.rect.setWidth(after.rect.width() + dx);
            after.rect.setHeight(after.rect.height() + dy);
            // Lines keep negative sizes; other kinds are held at 0 or more in each direction.
            if (after.kind != ElementKind::Line)
                after.rect.setSize(after.rect.size().expandedTo(QSizeF(0, 0)));
        } else {
            after.rect.translate(dx, dy);
        }
        after.rect = roundRect(after.rect);
        changes << ChangeElementsCommand::Change{ref, *e, after};
    }
    // All selected elements go into one command with MergeNudge. Nothing is pushed when none of
    // them was found.
    if (!changes.isEmpty())
        doc_->undoStack()->push(
            new ChangeElementsCommand(doc_, resize ? tr("Resize") : tr("Move"), changes, MergeNudge));
}

void DesignerCanvas::keyPressEvent(QKeyEvent *event)
{
    double dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    default: QGraphicsView::keyPressEvent(event); return;
    }
    // Without a selected element, the base view keeps the arrow key, for scrolling.
    if (selectedElements().isEmpty()) {
        QGraphicsView::keyPressEvent(event);
        return;
    }
    // Example: with snap on and a 2.5 mm grid, Right moves by 2.5 mm and Ctrl+Right by 0.1 mm.
    // Adding Shift resizes the width or height instead of moving.
    const double step = (event->modifiers() & Qt::ControlModifier) || !snap_ || grid_ <= 0 ? 0.1 : grid_;
    nudge(dx * step, dy * step, event->modifiers() & Qt::ShiftModifier);
    event->accept();
}

void DesignerCanvas::mousePressEvent(QMouseEvent *event)
{
    // Walks up from each item under the cursor to its band, so clicking an element also picks its
    // band. The topmost hit wins.
    const auto bandAt = [this](const QPoint &p) -> BandItem * {
        for (QGraphicsItem *item : items(p))
            for (QGraphicsItem *i = item; i; i = i->parentItem())
                if (auto *band = dynamic_cast<BandItem *>(i))
                    return band;
        return nullptr;
    };
    // Runs before the base handler. The selection change that handler makes may then move the
    // current band to the first selected element.
    if (BandItem *band = bandAt(event->position().toPoint()))
        setCurrentBand(band->ref());
    QGraphicsView::mousePressEvent(event);
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    QGraphicsView::mouseReleaseEvent(event);
    // After the items' own handlers: the rebuild the command brings deletes them.
    commitMouseEdits();
}

void DesignerCanvas::commitMouseEdits()
{
    const Report &r = doc_->report();
    for (QGraphicsItem *item : scene_.items()) {
        auto *band = dynamic_cast<BandItem *>(item);
        // The first band whose dragged height differs from its model height is committed on its
        // own. The function returns at once, because the push rebuilds the scene and deletes the
        // items being walked.
        if (band && band->height() != band->modelHeight()) {
            const BandProps before = bandProps(r, band->ref());
            BandProps after = before;
            after.height = band->height();
            doc_->undoStack()->push(new ChangeBandCommand(doc_, tr("Resize band"), band->ref(), before, after));
            return;
        }
    }
    QList<ChangeElementsCommand::Change> changes;
    bool resized = false;
    for (QGraphicsItem *item : scene_.items()) {
        auto *e = dynamic_cast<ElementItem *>(item);
        if (!e)
            continue;
        const QRectF now = e->rectMm();
        // Both sides are rounded, so an element whose stored rect is off the rounding steps does
        // not count as moved just by being shown.
        const QRectF was = roundRect(e->element().rect);
        if (now == was)
            continue;
        // One changed size makes the whole command a resize; otherwise it is a move. Every element
        // that moved goes into the same command, so a drag of several selected elements is one
        // undo step.
        resized = resized || now.size() != was.size();
        Element after = e->element();
        after.rect = now;
        changes << ChangeElementsCommand::Change{e->ref(), e->element(), after};
    }
    if (!changes.isEmpty())
        doc_->undoStack()->push(new ChangeElementsCommand(doc_, resized ? tr("Resize") : tr("Move"), changes));
}

} // namespace report::designer
