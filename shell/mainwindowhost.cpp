/*
 * Keeps a pointer to the live MainWindowHost; a destructor clears it only while it still points at
 * that object.
 */
#include "shell/mainwindowhost.h"

namespace {
MainWindowHost *current = nullptr;
}

MainWindowHost::MainWindowHost()
{
    current = this;
}

MainWindowHost::~MainWindowHost()
{
    if (current == this)
        current = nullptr;
}

MainWindowHost *mainWindowHost()
{
    return current;
}
