#pragma once

class QWidget;

// The program's windows stack the way a desktop expects: a dialog stays above the
// window it was opened from (the one the user last clicked or typed in), the library,
// router and preview windows above the main window, and none stays on top of other
// programs. On X11 this is the transient-for hint the window manager
// keeps; Qt sets it only for dialogs that have a parent widget, and ours are made
// without one at start-up.
void installWindowStacking(QWidget *mainWindow);
