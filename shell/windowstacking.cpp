#include "shell/windowstacking.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

class WindowStacking : public QObject {
public:
    explicit WindowStacking(QWidget *mainWindow) : QObject(qApp), main_(mainWindow) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        switch (event->type()) {
        case QEvent::Show: placeAbove(static_cast<QWidget *>(watched)); break;
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress: {
            // The window the user acted in last: a command it runs may activate
            // another window (the main window follows a library's update) before
            // its dialog shows.
            QWidget *window = static_cast<QWidget *>(watched)->window();
            if (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog)
                lastInput_ = window;
            break;
        }
        default: break;
        }
        return false;
    }

private:
    void placeAbove(QWidget *w)
    {
        if (!w->isWindow() || w == main_ || w->parentWidget() || !w->windowHandle())
            return;
        const Qt::WindowType type = w->windowType();
        if (type != Qt::Window && type != Qt::Dialog)
            return;
        QWidget *owner = nullptr;
        // Plain windows (libraries, router, previews) belong to the main window; dialogs
        // to the window the user was in when they opened.
        if (type == Qt::Dialog) {
            for (QWidget *candidate : {lastInput_.data(), QApplication::activeWindow()})
                if (candidate && candidate != w && candidate->isVisible()) {
                    owner = candidate;
                    break;
                }
        }
        if (!owner)
            owner = main_;
        if (!owner || owner == w || !owner->windowHandle())
            return;
        w->windowHandle()->setTransientParent(owner->windowHandle());
    }

    QPointer<QWidget> main_;
    QPointer<QWidget> lastInput_;
};

} // namespace

void installWindowStacking(QWidget *mainWindow)
{
    static QPointer<WindowStacking> installed;
    if (installed) {
        qApp->removeEventFilter(installed);
        delete installed;
    }
    installed = new WindowStacking(mainWindow);
    qApp->installEventFilter(installed);
}
