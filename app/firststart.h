#pragma once
#include "shell/configfile.h"

#include <QString>

// The first start of an installed copy, whose options live in the user's configuration
// folder: asks for the folder of the databases (an existing workspace, whose own
// "tarnel.ini" is taken over, or any folder, where an empty workspace is made) and
// writes configFolder's "tarnel.ini" naming it.
// Asks again after a folder that cannot be used; returns false, having written
// nothing, when the user cancels.
bool setUpUserWorkspace(const QString &configFolder);

// Start-up's part, for the configuration in where: for an installed copy without its
// configuration file yet, the question above; then the report folder (or the
// databases' folder) becomes the current folder, where the report list looks.
// Returns false when the user cancelled the question: the program then ends without
// a window, having written nothing and made no folder.
bool prepareInstalledCopy(const ConfigLocation &where);
