#pragma once
#include <QStringList>

// The automation server's part of initialising the application: it looks at the
// command line for its switches. Nothing is registered yet; other arguments are
// ignored, as the program takes no other options.
void initialiseAutomation(const QStringList &arguments);
