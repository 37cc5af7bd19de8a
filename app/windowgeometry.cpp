/*
 * Places the main window: with no saved width it centres a large default size, otherwise it clamps
 * the saved size to the screen and pulls the saved corner onto it, the two helpers doing the
 * bounding.
 */
#include "app/windowgeometry.h"

#include <QtGlobal>

namespace {

// Room for about a dozen operations above the splitter and the item tabs below it.
constexpr int UsefulWidth = 1200;
constexpr int UsefulHeight = 800;

// The lower bound is the smaller of minimum and screen, so a minimum larger than the screen never
// pushes past it: available 1000 wide, minimum 1200, asked 1500 gives 1000.
QSize clamped(QSize size, const QRect &available, const QSize &minimum)
{
    return QSize(qBound(qMin(minimum.width(), available.width()), size.width(), available.width()),
                 qBound(qMin(minimum.height(), available.height()), size.height(), available.height()));
}

QPoint pulledOnto(QPoint at, const QSize &size, const QRect &available)
{
    // The latest start is the right edge plus one minus the size: a screen from 0 to 1919 and a
    // width of 800 allow x up to 1120.
    return QPoint(qBound(available.left(), at.x(), qMax(available.left(), available.right() + 1 - size.width())),
                  qBound(available.top(), at.y(), qMax(available.top(), available.bottom() + 1 - size.height())));
}

} // namespace

WindowPlacement placeMainWindow(const StoredGeometry &stored, const QRect &available, const QSize &designed,
                                const QSize &minimum)
{
    WindowPlacement out;
    if (!stored.width) {
        // A fifth of the screen stays free around a large window; a small one is filled.
        const QSize size =
            clamped(QSize(qMax(UsefulWidth, available.width() * 4 / 5), qMax(UsefulHeight, available.height() * 4 / 5)),
                    available, minimum);
        out.rect = QRect(QPoint(available.left() + (available.width() - size.width()) / 2,
                                available.top() + (available.height() - size.height()) / 2),
                         size);
        return out;
    }
    out.maximized = stored.maximized;
    if (*stored.width <= 100) {
        const QSize size = clamped(QSize(designed.width(), stored.height), available, minimum);
        out.rect = QRect(pulledOnto(QPoint(0, 0), size, available), size);
        return out;
    }
    const QSize size = clamped(QSize(*stored.width, stored.height), available, minimum);
    out.rect = QRect(pulledOnto(QPoint(stored.left, stored.top), size, available), size);
    return out;
}
