#pragma once
#include <QString>

// The user's own configuration folder for this program: "verodan" in
// $XDG_CONFIG_HOME, or in ~/.config when that is unset or relative; with a trailing
// separator. An installed copy keeps its "tarnel.ini" here, and every copy its list
// of recent workspaces.
QString userConfigFolder();
