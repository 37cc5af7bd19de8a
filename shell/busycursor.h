#pragma once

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
