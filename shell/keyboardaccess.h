#pragma once
#include <QString>

class QWidget;

// Keyboard-only use of the windows.

// Moves the focus from inside `from` to the next (previous) control of its window that
// takes the focus by Tab, skipping from's own children. False when there is none.
// Grids and multi-line texts use it for Ctrl+Tab / Ctrl+Shift+Tab, since they keep
// Tab for themselves.
bool moveFocusOutOf(QWidget *from, bool forward);

// Gets a window ready for the keyboard, and can run again on the same window (texts
// set since then are taken in):
// - a label without a buddy that precedes an input in its layout gets it as buddy;
// - buttons, and labels with a buddy, without a mnemonic get one that no other
//   control of the window (or its menu bar) uses, on a letter of their own text;
// - every control that takes the focus and has no accessible name gets one: its
//   label's text, its own text, its tool tip, then its tab's, group's or window's title.
void prepareForKeyboard(QWidget *window);

// From now on every window of the program is prepared as it shows, and Ctrl+Tab /
// Ctrl+Shift+Tab leave a multi-line text that keeps Tab for itself.
void prepareWindowsForKeyboard();

// The mnemonic letter of a caption ('&' before it), upper case; a null QChar when none.
QChar mnemonicOf(const QString &text);
