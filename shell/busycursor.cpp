/*
 * File-level state counts nested BusyCursor scopes. Only the outermost scope sets the wait cursor
 * and hooks the dispatcher's aboutToBlock to remove it when the loop is about to sleep.
 */
#include "shell/busycursor.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>

namespace {

int depth = 0;
bool shown = false;
QMetaObject::Connection idle;

void hide()
{
    if (shown) {
        shown = false;
        QApplication::restoreOverrideCursor();
    }
}

} // namespace

BusyCursor::BusyCursor()
{
    // depth counts even without a QApplication, so the destructor's decrement stays balanced.
    if (depth++ > 0 || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    shown = true;
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        idle = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] { hide(); });
}

BusyCursor::~BusyCursor()
{
    if (--depth > 0)
        return;
    QObject::disconnect(idle);
    hide();
}

bool BusyCursor::showing()
{
    return shown;
}
