#pragma once
#include <QPoint>
#include <QString>
#include <functional>

class DBGrid;
class Dataset;
class QAbstractItemView;

// What the grids do with memo, picture and hyperlink cells (see cellkinds.h). Each
// action works on one field of the dataset's current row; the grid forms act on the
// grid's focused cell. The main window, the library windows and the router window
// share them.

// Right button: a picture cell shows its picture file in the picture window, a
// hyperlink cell opens its text through the desktop. An empty field, any other cell
// or a dataset without a current row: nothing.
void OpenPictureOrLink(Dataset *dataset, const QString &fieldName);

// Double click: a picture or hyperlink cell lets the user choose a file (the picture
// chooser, or any file) and stores its full name in the field, posting the row at
// once; a memo cell opens the memo window on the field, captioned "Memo " + the field
// name as given. Cancelling a chooser leaves the row untouched.
void CellDoubleClickAction(Dataset *dataset, const QString &fieldName);

// The same on a grid's focused cell. A grid without columns does nothing. Text typed
// into the open cell editor is kept in the row first.
void GridCellDoubleClick(DBGrid *grid);
void GridCellRightButton(DBGrid *grid);

// Calls fn with the global position whenever the right mouse button is released over
// the view's cells. The context-menu event a mouse press may bring is dropped, so
// that the release is the one place for the action and for a pop-up menu (a menu
// opened on the press would take the release away from the grid); a context menu
// asked for from the keyboard still arrives.
void onRightButtonRelease(QAbstractItemView *view, std::function<void(const QPoint &)> fn);
