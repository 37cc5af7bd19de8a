#include "app/firststart.h"

#include "shell/configfile.h"
#include "shell/prompter.h"
#include "shell/startupform.h"
#include "tools/workspace.h"

#include <QDir>
#include <QFileInfo>

bool setUpUserWorkspace(const QString &configFolder)
{
    for (;;) {
        const QString folder =
            prompter().folderName(QStringLiteral("Choose the folder for the Verodan databases"), QDir::homePath());
        if (folder.isEmpty())
            return false;
        try {
            verodan::dbtool::createUserWorkspace(folder, configFolder);
            return true;
        } catch (const VerodanError &e) {
            prompter().message(e.message());
        }
    }
}

void prepareInstalledCopy()
{
    const ConfigLocation where = currentConfigLocation();
    if (where.place != ConfigPlace::UserConfig)
        return;
    const ConfigFile ini(where.folder + QStringLiteral("tarnel.ini"));
    if (!QFileInfo::exists(ini.fileName())) {
        // The splash would stand in front of the question.
        const bool splash = StartupForm && StartupForm->isVisible();
        if (splash)
            StartupForm->hide();
        const bool configured = setUpUserWorkspace(where.folder);
        if (splash)
            StartupForm->show();
        if (!configured)
            return;
    }
    // The report list shows the files of the current folder; a program started from
    // the desktop's menu would otherwise list the home folder.
    for (const QString &key : {Config::Key::ReportPath, Config::Key::DatabasePath}) {
        const QString folder = ini.readString(Config::Section, key, QString());
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && QDir::setCurrent(folder))
            break;
    }
}
