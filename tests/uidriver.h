#pragma once
#include <QPoint>
#include <QString>
#include <Qt>

class DBGrid;
class QAbstractButton;
class QComboBox;
class QWidget;

// What a user does with the mouse and keyboard, as real events on the real widgets.
namespace UiDriver {

// Shows the window and waits until it is active.
bool showActive(QWidget *window);

// Opens the list's popup, moves to the entry with the arrow keys and presses Return.
// False when the list has no such entry.
bool chooseInPopup(QComboBox *list, const QString &entry);

// Column of a grid bound to field (letter case ignored); -1 when none.
int columnOf(const DBGrid *grid, const QString &field);
// Clicks the cell of row and field (with modifiers, e.g. Ctrl to add to a selection).
void clickCell(DBGrid *grid, int row, const QString &field, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Clicks the column title of field.
void clickTitle(DBGrid *grid, const QString &field);
// Makes the cell current, opens its editor, replaces its text by typing text. The
// editor stays open (the row is not left).
bool typeIntoCell(DBGrid *grid, int row, const QString &field, const QString &text);

// A left click on a button, with modifiers.
void clickButton(QAbstractButton *button, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

} // namespace UiDriver
