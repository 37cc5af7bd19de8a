#include "shell/shelllauncher.h"

#include "shell/prompter.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

bool launchForReal(const ShellRequest &request)
{
    switch (request.kind) {
    case ShellRequest::Kind::StartProgram: return QProcess::startDetached(request.program, request.arguments);
    case ShellRequest::Kind::OpenDocument: return QDesktopServices::openUrl(request.url);
    case ShellRequest::Kind::Nothing: break;
    }
    return false;
}

ShellLauncher &installedLauncher()
{
    static ShellLauncher launcher;
    return launcher;
}

// The executable file a command names, or "" when it names none.
QString executableFor(const QString &command)
{
    if (command.contains(QLatin1Char('/'))) {
        const QFileInfo info(command);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(command);
}

// An address has a scheme of two or more letters; "C:..." is a drive, not a scheme.
QUrl documentUrl(const QString &command)
{
    const QUrl url(command, QUrl::StrictMode);
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    return QUrl::fromLocalFile(QFileInfo(command).absoluteFilePath());
}

} // namespace

ShellRequest shellRequest(const QString &file, const QString &parameters)
{
    QString command = file.trimmed();
    // The shell takes a file name in double quotes as the name without them.
    if (command.size() >= 2 && command.startsWith(QLatin1Char('"')) && command.endsWith(QLatin1Char('"')))
        command = command.mid(1, command.size() - 2).trimmed();
    ShellRequest request;
    if (command.isEmpty())
        return request;
    const QString program = executableFor(command);
    if (!program.isEmpty()) {
        request.kind = ShellRequest::Kind::StartProgram;
        request.program = program;
        request.arguments = QProcess::splitCommand(parameters);
    } else {
        request.kind = ShellRequest::Kind::OpenDocument;
        request.url = documentUrl(command);
    }
    return request;
}

ShellLauncher setShellLauncher(ShellLauncher launcher)
{
    ShellLauncher previous = std::move(installedLauncher());
    installedLauncher() = std::move(launcher);
    return previous;
}

bool launchShellRequest(const ShellRequest &request)
{
    if (request.kind == ShellRequest::Kind::Nothing)
        return false;
    if (installedLauncher())
        return installedLauncher()(request);
    return launchForReal(request);
}

QString helpFile(const QString &name)
{
    const QString program = QCoreApplication::applicationDirPath();
    const QString beside = program + QStringLiteral("/help/") + name;
    const QString installed = program + QStringLiteral("/../share/verodan/help/") + name;
    if (!QFileInfo::exists(beside) && QFileInfo::exists(installed))
        return QFileInfo(installed).absoluteFilePath();
    return beside;
}

void openHelpFile(const QString &name, const QString &title)
{
    const QString file = helpFile(name);
    if (!QFileInfo::exists(file)) {
        prompter().message(QCoreApplication::translate("Shell", "%1 %2 was not found").arg(title, file));
        return;
    }
    ShellRequest request;
    request.kind = ShellRequest::Kind::OpenDocument;
    request.url = QUrl::fromLocalFile(file);
    // Without a browser (no desktop, or none chosen) the desktop services say no and
    // nothing shows: the user gets the file to open some other way.
    if (!launchShellRequest(request))
        prompter().message(
            QCoreApplication::translate("Shell", "%1 cannot be shown: no web browser is set up. The help file is\n%2")
                .arg(title, QDir::toNativeSeparators(file)));
}
