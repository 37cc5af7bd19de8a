#pragma once

class QTabWidget;
class QWidget;

// Ctrl+PgDown goes to the next page of pages, Ctrl+PgUp to the previous one (wrapping
// round), wherever the focus is in window: a grid holding the focus would otherwise
// take the keys for its own cursor. Ctrl+Tab is not one of them: it leaves a grid.
void addPageSwitchKeys(QWidget *window, QTabWidget *pages);
