#pragma once

class QTabWidget;
class QWidget;

// Ctrl+Tab and Ctrl+PgDown go to the next page of pages, Ctrl+Shift+Tab and
// Ctrl+PgUp to the previous one (wrapping round), wherever the focus is in window:
// a grid holding the focus would otherwise take the keys for its own cursor.
void addPageSwitchKeys(QWidget *window, QTabWidget *pages);
