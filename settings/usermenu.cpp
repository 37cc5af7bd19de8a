/*
 * Joins a menu entry's command and parameter into one text and splits it back, quoting the
 * parameter, before the shell launcher receives it.
 */
#include "settings/usermenu.h"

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
    // "notepad;my file.txt" gives the program "notepad" and the parameter "my file.txt" in double
    // quotes, while "a;" keeps an empty parameter.
    if (!c.parameter.isEmpty() && !c.parameter.startsWith(QLatin1Char('"')))
        c.parameter = QLatin1Char('"') + c.parameter + QLatin1Char('"');
    return c;
}

ShellRequest shellRequestFor(const QString &commandText)
{
    const UserMenuCommand c = splitUserMenuCommand(commandText);
    return shellRequest(c.program, c.parameter);
}

void RunUserMenuCommand(const QString &commandText)
{
    launchShellRequest(shellRequestFor(commandText));
}
