#pragma once
#include "shell/errorhandler.h"

#include <utility>

// The wait cursor for as long as a command works, so that a command running longer
// than a moment shows it. Whenever the command waits for the user instead (a
// question, a modal window), the normal cursor comes back: the event loop is then
// about to sleep. Nested scopes share one cursor.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

    // Whether the wait cursor shows now (tests).
    static bool showing();
};

// A command's slot body: under the wait cursor and inside the error guard, so an
// error box appears after the normal cursor is back.
template <class Fn>
auto busyCommand(Fn fn)
{
    return guarded([fn = std::move(fn)]() mutable {
        const BusyCursor busy;
        fn();
    });
}
