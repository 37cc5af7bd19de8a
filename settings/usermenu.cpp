#include "usermenu.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

void launchForReal(const ShellRequest &request)
{
    switch (request.kind) {
    case ShellRequest::Kind::StartProgram:
        QProcess::startDetached(request.program, request.arguments);
        break;
    case ShellRequest::Kind::OpenDocument:
        QDesktopServices::openUrl(request.url);
        break;
    case ShellRequest::Kind::Nothing:
        break;
    }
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

QString userMenuCommandText(const QString &command, const QString &parameter)
{
    return parameter.isEmpty() ? command : command + QLatin1Char(';') + parameter;
}

UserMenuCommand splitUserMenuCommand(const QString &commandText)
{
    const qsizetype separator = commandText.indexOf(QLatin1Char(';'));
    if (separator < 0)
        return {commandText, {}};
    UserMenuCommand c{commandText.left(separator), commandText.mid(separator + 1)};
    if (!c.parameter.isEmpty() && !c.parameter.startsWith(QLatin1Char('"')))
        c.parameter = QLatin1Char('"') + c.parameter + QLatin1Char('"');
    return c;
}

ShellRequest shellRequestFor(const QString &commandText)
{
    const UserMenuCommand c = splitUserMenuCommand(commandText);
    const QString command = c.program.trimmed();
    ShellRequest request;
    if (command.isEmpty())
        return request;
    const QString program = executableFor(command);
    if (!program.isEmpty()) {
        request.kind = ShellRequest::Kind::StartProgram;
        request.program = program;
        request.arguments = QProcess::splitCommand(c.parameter);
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

void RunUserMenuCommand(const QString &commandText)
{
    const ShellRequest request = shellRequestFor(commandText);
    if (request.kind == ShellRequest::Kind::Nothing)
        return;
    if (installedLauncher())
        installedLauncher()(request);
    else
        launchForReal(request);
}
