#pragma once
#include "reports/engine/designer/designermodel.h"

#include <QGraphicsItem>

namespace report::designer {

// Scene units are points; band items stand at their band's top left, element items
// are their children at the element's position.
constexpr double CaptionHeight = 14; // the band's name strip above it

class BandItem : public QGraphicsItem {
public:
    BandItem(const Report &report, const BandRef &ref, double width);

    const BandRef &ref() const { return ref_; }
    double modelHeight() const { return modelHeight_; }
    // Height in mm as the mouse left it.
    double height() const { return height_; }
    void setCurrent(bool current);
    void setGrid(double gridMm)
    {
        grid_ = gridMm;
        update();
    }
    void setSnap(bool snap) { snap_ = snap; }
    bool nearBottomEdge(const QPointF &pos) const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    BandRef ref_;
    QString caption_;
    double width_;
    double modelHeight_, height_;
    double grid_ = 1;
    bool snap_ = true;
    bool current_ = false;
};

class ElementItem : public QGraphicsItem {
public:
    ElementItem(const Element &element, const ElementRef &ref, QGraphicsItem *parent);

    const ElementRef &ref() const { return ref_; }
    const Element &element() const { return element_; }
    // Geometry in mm as the mouse left it.
    QRectF rectMm() const;
    void setGrid(double gridMm, bool snap)
    {
        grid_ = gridMm;
        snap_ = snap;
    }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    QRectF handleRect() const;
    double snapped(double pt) const;

    Element element_;
    ElementRef ref_;
    QSizeF size_; // points; a line's may be negative
    double grid_ = 1;
    bool snap_ = true;
    bool resizing_ = false;
};

} // namespace report::designer
