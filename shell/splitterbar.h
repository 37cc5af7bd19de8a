#pragma once
#include <QFrame>
#include <functional>

// The red bar between the operation grid and the item tabs. The window places it;
// dragging moves only the bar, and on release the window is told the new top.
class SplitterBar : public QFrame {
    Q_OBJECT
public:
    explicit SplitterBar(QWidget *parent = nullptr);

    // Keeps a dragged top inside the allowed range (set by the window).
    std::function<int(int)> limitTop;

signals:
    void moved(int top);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int grabOffset_ = -1;
};
