#include "app/firststart.h"

#include "data/safefile.h"
#include "shell/configfile.h"
#include "shell/prompter.h"
#include "shell/startupform.h"
#include "tools/workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A workspace that brings its own "tarnel.ini" (made by the tools, or imported from an
// old installation) keeps its tab names and tables, user menu and query buttons: its
// file is copied, with the folders it names relative to itself made absolute.
void adoptWorkspaceOptions(const QString &workspace, const QString &configFolder)
{
    QFile own(workspace + QStringLiteral("tarnel.ini"));
    if (!own.open(QIODevice::ReadOnly))
        throw ConfigWriteError(QStringLiteral("The configuration file %1 cannot be read: %2")
                                   .arg(QDir::toNativeSeparators(own.fileName()), own.errorString()));
    QByteArray content = own.readAll();
    for (const QString &key : {Config::Key::DatabasePath, Config::Key::ReportPath}) {
        const QString value = ConfigFile::lookup(content, Config::Section, key).value_or(QString());
        if (QDir::isRelativePath(value))
            content = ConfigFile::updated(content, Config::Section, key, workspace + value);
    }
    QString error;
    if (!QDir().mkpath(configFolder) || !writeFileSafely(configFolder + QStringLiteral("tarnel.ini"), content, &error))
        throw ConfigWriteError(
            error.isEmpty()
                ? QStringLiteral("The folder %1 cannot be created").arg(QDir::toNativeSeparators(configFolder))
                : error);
}

} // namespace

bool setUpUserWorkspace(const QString &configFolder)
{
    for (;;) {
        const QString folder =
            prompter().folderName(QStringLiteral("Choose the folder for the Verodan databases"), QDir::homePath());
        if (folder.isEmpty())
            return false;
        const QString workspace = QDir::cleanPath(QDir(folder).absolutePath()) + QLatin1Char('/');
        try {
            if (QFileInfo::exists(workspace + QStringLiteral("Verodan.mdb"))
                && QFileInfo::exists(workspace + QStringLiteral("tarnel.ini")))
                adoptWorkspaceOptions(workspace, configFolder);
            else
                verodan::dbtool::createUserWorkspace(workspace, configFolder);
            return true;
        } catch (const VerodanError &e) {
            prompter().message(e.message());
        }
    }
}

bool prepareInstalledCopy(const ConfigLocation &where)
{
    if (where.place != ConfigPlace::UserConfig)
        return true;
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
            return false;
    }
    // The report list shows the files of the current folder; a program started from
    // the desktop's menu would otherwise list the home folder.
    for (const QString &key : {Config::Key::ReportPath, Config::Key::DatabasePath}) {
        const QString folder = ini.readString(Config::Section, key, QString());
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && QDir::setCurrent(folder))
            break;
    }
    return true;
}
