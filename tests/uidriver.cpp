/*
 * Sends real mouse and key events to widgets the way a user would: showing a window active,
 * choosing a combo box entry through its popup, clicking grid cells and column titles, typing into
 * a cell editor and clicking buttons. The grid helpers locate their column with columnOf, which
 * clickCell, clickTitle and typeIntoCell all build on.
 */
#include "tests/uidriver.h"

#include "grid/datasetmodel.h"
#include "grid/dbgrid.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QtTest>

namespace UiDriver {

bool showActive(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
    // A busy machine may take its time.
    return QTest::qWaitForWindowActive(window, 60000);
}

bool chooseInPopup(QComboBox *list, const QString &entry)
{
    // Exact, case-sensitive match, so "print" never picks "Print".
    const int index = list->findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return false;
    list->showPopup();
    QAbstractItemView *view = list->view();
    if (!QTest::qWaitForWindowExposed(view->window()))
        return false;
    // With no current row the first Down selects one; then each key moves one row, e.g. from row 1
    // to entry 4 takes three Down presses.
    int row = view->currentIndex().isValid() ? view->currentIndex().row() : -1;
    if (row < 0) {
        QTest::keyClick(view, Qt::Key_Down);
        row = view->currentIndex().row();
    }
    for (; row < index; ++row)
        QTest::keyClick(view, Qt::Key_Down);
    for (; row > index; --row)
        QTest::keyClick(view, Qt::Key_Up);
    // Return is pressed only when the arrow keys landed on the entry.
    if (view->currentIndex().row() != index)
        return false;
    QTest::keyClick(view, Qt::Key_Return);
    // True when the popup has already closed or closes within qWaitFor's wait.
    return !view->isVisible() || QTest::qWaitFor([&] { return !view->isVisible(); });
}

int columnOf(const DBGrid *grid, const QString &field)
{
    // The field name is matched with letter case ignored; the first matching column wins.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->datasetModel()->fieldName(c).compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void clickCell(DBGrid *grid, int row, const QString &field, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex index = grid->model()->index(row, columnOf(grid, field));
    grid->scrollTo(index);
    const QPoint at = grid->visualRect(index).center();
    // An open cell editor covering the cell takes the click, as it would the user's.
    QWidget *target = grid->viewport();
    QPoint local = at;
    if (QWidget *child = grid->viewport()->childAt(at)) {
        target = child;
        local = child->mapFrom(grid->viewport(), at);
    }
    QTest::mouseClick(target, Qt::LeftButton, modifiers, local);
}

void clickTitle(DBGrid *grid, const QString &field)
{
    QHeaderView *header = grid->horizontalHeader();
    const int column = columnOf(grid, field);
    // Middle of the column's section in the header's viewport, halfway down the header.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

bool typeIntoCell(DBGrid *grid, int row, const QString &field, const QString &text)
{
    grid->setFocus();
    clickCell(grid, row, field);
    // F2 opens the editor when the click did not.
    if (!grid->cellEditor())
        QTest::keyClick(grid, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(grid->cellEditor());
    if (!editor)
        return false;
    // Ctrl+A then Delete clears the old text, so success means the editor holds exactly text.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
    return editor->text() == text;
}

void clickButton(QAbstractButton *button, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(button, Qt::LeftButton, modifiers, button->rect().center());
}

} // namespace UiDriver
