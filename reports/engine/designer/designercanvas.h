#pragma once
#include "reports/engine/designer/designerdocument.h"

#include <QGraphicsView>

namespace report::designer {

class ElementItem;

// The report's bands one under the other at the page's printable width, with their
// elements: select (click, Ctrl-click, rubber band), drag, resize by the corner
// handle or a band's foot, arrow keys to nudge (Shift: resize; Ctrl: finest step).
// Every edit becomes a command on the document's stack.
class DesignerCanvas : public QGraphicsView {
    Q_OBJECT
public:
    explicit DesignerCanvas(DesignerDocument *doc, QWidget *parent = nullptr);
    ~DesignerCanvas() override;

    QList<ElementRef> selectedElements() const;
    void selectElements(const QList<ElementRef> &refs);
    // The band new elements go to and the band panel shows; always one of the
    // report's bands while it has any.
    BandRef currentBand() const { return current_; }
    void setCurrentBand(const BandRef &ref);

    double grid() const { return grid_; }
    void setGrid(double mm);
    bool snap() const { return snap_; }
    void setSnap(bool on);
    double zoom() const { return zoom_; }
    void setZoom(double factor);

    // Moves (or with resize, sizes) the selected elements by the given millimetres.
    void nudge(double dx, double dy, bool resize);

    ElementItem *elementItem(const ElementRef &ref) const;
    void rebuild();

signals:
    void selectionChanged();
    void currentBandChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void onReportChanged(const Selection &select);
    void onSceneSelection();
    void commitMouseEdits();
    void applyZoom();
    void applyGrid();

    DesignerDocument *doc_;
    QGraphicsScene scene_;
    BandRef current_;
    double grid_ = 1;
    bool snap_ = true;
    double zoom_ = 1;
    bool rebuilding_ = false;
};

} // namespace report::designer
