/*
 * Draws the report's bands and elements in a scene measured in points, and lets the mouse reshape
 * them without touching the report. A BandItem keeps the height its foot is dragged to next to the
 * height it was built with. An ElementItem keeps its own position and size, snapped to the grid or
 * rounded, and shows a corner handle for resizing once selected. Both convert between model
 * millimetres and scene points with PointsPerMm and take their grid and snap settings from
 * outside. Reading back height and rectMm is left to the owner.
 */
#include "reports/engine/designer/canvasitems.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <cmath>

namespace report::designer {

namespace {
constexpr double EdgeGrip = 3;   // points either side of a band's foot that take the mouse
constexpr double HandleSize = 6; // points
} // namespace

// A ref that finds no band gives a height of 0. modelHeight_ and height_ start equal, and only a
// drag moves height_ away.
BandItem::BandItem(const Report &report, const BandRef &ref, double width)
    : ref_(ref), caption_(bandCaption(report, ref)), width_(width)
{
    const Band *b = findBand(report, ref);
    modelHeight_ = height_ = b ? b->height : 0;
    setAcceptHoverEvents(true);
}

void BandItem::setCurrent(bool current)
{
    current_ = current;
    update();
}

// The position is in item coordinates, where the foot lies at height_ converted to points. It
// counts as near within EdgeGrip (3 points) above or below the foot, and only across the band's
// width.
bool BandItem::nearBottomEdge(const QPointF &pos) const
{
    return std::abs(pos.y() - height_ * PointsPerMm) <= EdgeGrip && pos.x() >= 0 && pos.x() <= width_;
}

QRectF BandItem::boundingRect() const
{
    // Runs from the caption strip above the band (negative y) to EdgeGrip below the foot, so the
    // grip zone under the foot also gets mouse and hover events.
    return QRectF(0, -CaptionHeight, width_, CaptionHeight + height_ * PointsPerMm + EdgeGrip);
}

void BandItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    const QRectF caption(0, -CaptionHeight, width_, CaptionHeight);
    painter->fillRect(caption, current_ ? QColor(0xc8, 0xdc, 0xf5) : QColor(0xe4, 0xe4, 0xe4));
    QFont f = painter->font();
    // The view scales points by dpi over 72, and a point-sized font would be scaled to pixels once
    // more; multiplying by 72 over dpi cancels that. At 96 dpi, 7.5 * 72 / 96 = 5.625.
    f.setPointSizeF(7.5 * 72.0 / painter->device()->logicalDpiY());
    painter->setFont(f);
    painter->setPen(QColor(0x40, 0x40, 0x40));
    painter->drawText(caption.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, caption_);

    const QRectF area(0, 0, width_, height_ * PointsPerMm);
    painter->fillRect(area, Qt::white);
    // Grid lines, thinned out when they would crowd the view.
    const double lod = option->levelOfDetailFromTransform(painter->worldTransform());
    // A grid of 0 gives a step of 0, so no lines are drawn.
    double step = grid_ * PointsPerMm;
    // lod is the number of device pixels per point. A step under 6 pixels is multiplied by 5 until
    // it reaches 6, so a 2-pixel step becomes 10 pixels and lines fall on every fifth grid
    // position.
    while (step > 0 && step * lod < 6)
        step *= 5;
    if (step > 0) {
        // A pen width of 0 is Qt's cosmetic pen, one pixel wide at any zoom.
        painter->setPen(QPen(QColor(0xec, 0xec, 0xf2), 0));
        for (double x = step; x < area.width(); x += step)
            painter->drawLine(QPointF(x, 0), QPointF(x, area.height()));
        for (double y = step; y < area.height(); y += step)
            painter->drawLine(QPointF(0, y), QPointF(area.width(), y));
    }
    painter->setPen(QPen(QColor(0x90, 0x90, 0x90), 0, Qt::DashLine));
    painter->drawLine(area.bottomLeft(), area.bottomRight());
}

void BandItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Accepting makes this item the mouse grabber, so it receives the move events that follow. Any
    // other press is ignored and goes on to the elements or to the view's rubber band.
    if (event->button() == Qt::LeftButton && nearBottomEdge(event->pos()))
        event->accept();
    else
        event->ignore();
}

void BandItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // Reached only after an accepted press at the foot. The new height is the mouse's distance
    // below the band's top, never below 0, snapped to the grid or rounded.
    double h = std::max(0.0, event->pos().y() / PointsPerMm);
    h = snap_ ? snapTo(h, grid_) : roundMm(h);
    if (h != height_) {
        // boundingRect depends on height_, so the scene must be told before height_ changes.
        prepareGeometryChange();
        height_ = h;
        update();
    }
}

void BandItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    if (nearBottomEdge(event->pos()))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

// ItemSendsGeometryChanges is needed for itemChange to receive ItemPositionChange, where moves are
// snapped.
ElementItem::ElementItem(const Element &element, const ElementRef &ref, QGraphicsItem *parent)
    : QGraphicsItem(parent), element_(element), ref_(ref), size_(element.rect.size() * PointsPerMm)
{
    setPos(element.rect.topLeft() * PointsPerMm);
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
}

QRectF ElementItem::rectMm() const
{
    // Rounding keeps the comparison with the element's rounded rect from being upset by the
    // conversion from millimetres to points and back.
    return roundRect(QRectF(pos() / PointsPerMm, size_ / PointsPerMm));
}

QRectF ElementItem::handleRect() const
{
    // Centred on the corner at size_. For a line, that is its far end, which lies at negative
    // coordinates when the line runs up or left.
    return QRectF(size_.width() - HandleSize / 2, size_.height() - HandleSize / 2, HandleSize, HandleSize);
}

QRectF ElementItem::boundingRect() const
{
    // normalized() turns a line's negative size into a proper rect. The 2-point margin leaves room
    // for pens drawn on the edges.
    const QRectF r = QRectF(QPointF(0, 0), size_).normalized();
    return r.united(handleRect()).adjusted(-2, -2, 2, 2);
}

QPainterPath ElementItem::shape() const
{
    QPainterPath path;
    // A line is hit within a 6-point-wide stroke along it, not within its mostly empty box.
    if (element_.kind == ElementKind::Line) {
        QPainterPath line;
        line.moveTo(0, 0);
        line.lineTo(size_.width(), size_.height());
        QPainterPathStroker stroker;
        stroker.setWidth(6);
        path = stroker.createStroke(line);
    } else {
        QRectF r = QRectF(QPointF(0, 0), size_).normalized();
        // Other elements get at least 4 by 4 points, so a zero-width or zero-height element can
        // still be clicked and caught by a rubber band.
        r.setWidth(std::max(r.width(), 4.0));
        r.setHeight(std::max(r.height(), 4.0));
        path.addRect(r);
    }
    if (isSelected())
        path.addRect(handleRect());
    return path;
}

void ElementItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const Element &e = element_;
    const QRectF box = QRectF(QPointF(0, 0), size_).normalized();
    painter->save();
    if (e.kind == ElementKind::Line) {
        // A negative pen width is drawn as 0, the cosmetic one-pixel pen.
        painter->setPen(QPen(e.color, std::max(e.penWidth, 0.0)));
        painter->drawLine(QPointF(0, 0), QPointF(size_.width(), size_.height()));
    } else {
        if (e.background.isValid())
            painter->fillRect(box, e.background);
        if (e.kind == ElementKind::Rect) {
            // A rectangle without a pen still gets a faint dotted outline.
            painter->setPen(e.penWidth > 0 ? QPen(e.color, e.penWidth)
                                           : QPen(QColor(0xb0, 0xb0, 0xb0), 0, Qt::DotLine));
            painter->drawRect(box);
        } else {
            // The box itself, faint, so that empty elements can be found.
            painter->setPen(QPen(QColor(0xc0, 0xc0, 0xd0), 0, Qt::DotLine));
            painter->drawRect(box);
        }
        // No image is drawn: a filled box with a cross stands in for it, and elementCaption is
        // drawn centred at 8 points.
        if (e.kind == ElementKind::Image) {
            painter->fillRect(box, QColor(0xf0, 0xf4, 0xf8));
            painter->setPen(QPen(QColor(0xa0, 0xa8, 0xb8), 0));
            painter->drawLine(box.topLeft(), box.bottomRight());
            painter->drawLine(box.topRight(), box.bottomLeft());
        }
        if (isTextual(e.kind) || e.kind == ElementKind::Image) {
            QFont f(e.font.family);
            // The painter is in points: the device's own point-to-pixel step must cancel.
            f.setPointSizeF(std::max(1.0, isTextual(e.kind) ? e.font.size : 8.0) * 72.0
                            / painter->device()->logicalDpiY());
            f.setBold(e.font.bold);
            f.setItalic(e.font.italic);
            f.setUnderline(e.font.underline);
            painter->setFont(f);
            painter->setPen(e.kind == ElementKind::Image ? QColor(0x50, 0x58, 0x70) : e.color);
            Qt::Alignment flags = e.align == HAlign::Left     ? Qt::AlignLeft
                                  : e.align == HAlign::Center ? Qt::AlignHCenter
                                                              : Qt::AlignRight;
            flags |= e.valign == VAlign::Top      ? Qt::AlignTop
                     : e.valign == VAlign::Middle ? Qt::AlignVCenter
                                                  : Qt::AlignBottom;
            if (e.kind == ElementKind::Image)
                flags = Qt::AlignCenter;
            // The clip, grown by one point at the right and bottom, keeps long text inside the
            // box.
            painter->setClipRect(box.adjusted(0, 0, 1, 1));
            // Only memos wrap; other textual elements stay on one line and are clipped.
            painter->drawText(box, int(flags) | (e.kind == ElementKind::Memo ? int(Qt::TextWordWrap) : 0),
                              elementCaption(e));
            painter->setClipping(false);
        }
        if (e.frame.any()) {
            painter->setPen(QPen(e.frame.color, e.frame.width));
            if (e.frame.left)
                painter->drawLine(box.topLeft(), box.bottomLeft());
            if (e.frame.top)
                painter->drawLine(box.topLeft(), box.topRight());
            if (e.frame.right)
                painter->drawLine(box.topRight(), box.bottomRight());
            if (e.frame.bottom)
                painter->drawLine(box.bottomLeft(), box.bottomRight());
        }
    }
    if (isSelected()) {
        painter->setPen(QPen(QColor(0x20, 0x60, 0xd0), 0, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box);
        painter->fillRect(handleRect(), QColor(0x20, 0x60, 0xd0));
    }
    painter->restore();
}

double ElementItem::snapped(double pt) const
{
    const double mm = pt / PointsPerMm;
    // Points are turned into millimetres, snapped or rounded there, and turned back, so the grid
    // and the rounding always work in millimetres.
    return (snap_ ? snapTo(mm, grid_) : roundMm(mm)) * PointsPerMm;
}

QVariant ElementItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange) {
        const QPointF p = value.toPointF();
        // The returned value replaces the proposed position, so a dragged element lands only on
        // snapped or rounded positions, with x and y handled separately.
        return QPointF(snapped(p.x()), snapped(p.y()));
    }
    if (change == ItemSelectedChange)
        prepareGeometryChange(); // the handle joins the shape
    return QGraphicsItem::itemChange(change, value);
}

void ElementItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // The handle counts only on an already selected element. Accepting without the base handler
    // makes this item the grabber without changing the selection or starting a move.
    if (event->button() == Qt::LeftButton && isSelected() && handleRect().contains(event->pos())) {
        resizing_ = true;
        event->accept();
        return;
    }
    QGraphicsItem::mousePressEvent(event);
}

void ElementItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!resizing_) {
        QGraphicsItem::mouseMoveEvent(event);
        return;
    }
    // The mouse position relative to the item's origin becomes the new size, so the top-left
    // corner stays put and the handle follows the mouse.
    double w = snapped(event->pos().x()), h = snapped(event->pos().y());
    // Lines keep negative sizes, so they can point up or left; other kinds stop at 0.
    if (element_.kind != ElementKind::Line) {
        w = std::max(0.0, w);
        h = std::max(0.0, h);
    }
    prepareGeometryChange();
    size_ = QSizeF(w, h);
    update();
}

void ElementItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // Ends a resize; as with the press that began it, the base handler is left out.
    if (resizing_) {
        resizing_ = false;
        event->accept();
        return;
    }
    QGraphicsItem::mouseReleaseEvent(event);
}

void ElementItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    if (isSelected() && handleRect().contains(event->pos()))
        setCursor(Qt::SizeFDiagCursor);
    else
        unsetCursor();
}

} // namespace report::designer
