#pragma once
#include <QStringList>

// Start-up: shows the splash, creates the data module and then every window, once and
// in a fixed order, each creation inside the general error handler so that a failing
// one is reported and the next one still runs. Ends with the splash gone and the main
// window's tab-change handling run once. Returns true when the main window exists; a
// registration run ("/REGSERVER", "/UNREGSERVER"), or a start by the bus that finds another
// copy serving, ends before any window and returns false.
// The first start of an installed copy whose folder question is cancelled ends before
// any window too.
bool runStartup(const QStringList &arguments = {});

// The last runStartup ended because the first start's question was cancelled: the
// program ends quietly.
bool startupCancelled();

// Destroys every window, in the reverse order of creation, and then the data module.
void destroyApplicationObjects();
