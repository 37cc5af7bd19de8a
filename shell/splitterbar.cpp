/*
 * A frame the user drags up and down: a left press records where in the bar it was grabbed, moves
 * reposition the bar in its parent (through limitTop when set), and the release reports the final
 * top through moved.
 */
#include "shell/splitterbar.h"

#include <QMouseEvent>

SplitterBar::SplitterBar(QWidget *parent) : QFrame(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::red);
    setPalette(p);
    setCursor(Qt::SplitVCursor);
    setFixedHeight(10);
}

void SplitterBar::mousePressEvent(QMouseEvent *event)
{
    // grabOffset_ stays -1 outside a left-button drag, so moves without such a press are ignored
    // and other buttons never end a drag.
    if (event->button() == Qt::LeftButton)
        grabOffset_ = event->position().toPoint().y();
    QFrame::mousePressEvent(event);
}

void SplitterBar::mouseMoveEvent(QMouseEvent *event)
{
    if (grabOffset_ >= 0 && parentWidget()) {
        int top = mapToParent(event->position().toPoint()).y() - grabOffset_;
        if (limitTop)
            top = limitTop(top);
        move(x(), top);
    }
    QFrame::mouseMoveEvent(event);
}

void SplitterBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && grabOffset_ >= 0) {
        grabOffset_ = -1;
        emit moved(y());
    }
    QFrame::mouseReleaseEvent(event);
}
