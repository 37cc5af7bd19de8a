/*
 * Puts two window-wide shortcuts on window that step through pages; each connection is tied to
 * pages and ends when pages is destroyed.
 */
#include "shell/pagekeys.h"

#include "shell/errorhandler.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTabWidget>

void addPageSwitchKeys(QWidget *window, QTabWidget *pages)
{
    auto add = [&](const QKeySequence &keys, int step) {
        auto *shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, pages, guarded([pages, step] {
                             const int count = pages->count();
                             // Adding count keeps the sum non-negative: from page 0 of 4, step -1
                             // gives (0 - 1 + 4) % 4 = 3; an empty tab widget is left alone.
                             if (count > 0)
                                 pages->setCurrentIndex((pages->currentIndex() + step + count) % count);
                         }));
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1);
    add(QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1);
}
