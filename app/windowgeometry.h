#pragma once
#include <QRect>
#include <optional>

// Where the main window opens. All sizes are in the screen's logical pixels, so a
// size saved at one scaling opens at the same apparent size at another.
struct StoredGeometry {
    int left = 0;
    int top = 0;
    std::optional<int> width; // absent: the configuration has never held a size
    int height = 0;
    bool maximized = false;
};

struct WindowPlacement {
    QRect rect;             // client size and frame position of the normal window
    bool maximized = false; // shown maximised over rect
};

// The first start (no size saved) gets a window showing the operation list and its
// items usefully, centred; a saved size is clamped to the screen it opens on and the
// window pulled fully onto it; a width of 100 or less keeps the designed width and
// position and takes the height alone, as it always did.
WindowPlacement placeMainWindow(const StoredGeometry &stored, const QRect &available, const QSize &designed,
                                const QSize &minimum);
