/*
 * Wraps QCommandLineParser for the programs' command lines. addOption registers an option with the
 * parser and also keeps it in options_ for the help text and fault messages. parse removes the
 * configured switches and hands the rest to Qt. It answers --help and --version itself and turns a
 * parse failure into a message naming the argument as typed; callers continue only when it returns
 * -1. The constructor registers help and version first, so they head the help list.
 */
#include "reports/engine/commandline.h"

#include <cstdio>

namespace {

const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                    QStringLiteral("Shows this help and ends."));
const QCommandLineOption versionOption(QStringLiteral("version"),
                                       QStringLiteral("Shows the program's name and version and ends."));

QString spelled(const QString &name)
{
    // One-letter names get one dash and longer ones two: h gives -h, help gives --help.
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The name an option argument gives ("--pdf=a.pdf" and "-pdf" give "pdf"), or an
// empty string for a positional argument.
QString nameOf(const QString &argument)
{
    // A lone "-", the "--" separator and plain words carry no option name.
    if (argument.size() < 2 || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("--"))
        return {};
    // Everything from the '=' on is dropped, so "--pdf=a.pdf" and "-pdf=a.pdf" both give pdf.
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype eq = name.indexOf(QLatin1Char('='));
    return eq < 0 ? name : name.left(eq);
}

void print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

CommandLine::CommandLine(const QString &program, const QString &usage) : program_(program), usage_(usage)
{
    // Qt's own options are single-dash words ("-platform xcb"), and so are the old
    // switches: a single dash never starts a run of one-letter options here.
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    addOption(helpOption);
    addOption(versionOption);
}

void CommandLine::addOption(const QCommandLineOption &option)
{
    // options_ keeps the same options in the same order, so helpText and fault can read their
    // names, value names and flags.
    options_ << option;
    parser_.addOption(option);
}

void CommandLine::acceptQtOptions()
{
    static const char *const withValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                            "qwindowgeometry", "geometry", "qwindowtitle", "title",
                                            "qwindowicon", "icon", "style", "stylesheet", "session",
                                            "display", "name", "visual", "qmljsdebugger"};
    static const char *const flags[] = {"reverse", "widgetcount", "testability", "nograb", "dograb", "sync"};
    for (const char *name : withValue) {
        // Giving a value name makes the parser take the next argument as the value, as in
        // -platform xcb.
        QCommandLineOption o(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        addOption(o);
    }
    for (const char *name : flags) {
        QCommandLineOption o(QString::fromLatin1(name), QString());
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        addOption(o);
    }
}

void CommandLine::setSwitches(const QStringList &words)
{
    switches_ = words;
}

int CommandLine::parse(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return parse(arguments);
}

int CommandLine::parse(const QStringList &arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // Argument 0 is the program and never counts as a switch. With the word REGSERVER, both
        // "/REGSERVER" and "-regserver" are removed.
        const bool isSwitch = i > 0 && a.size() >= 2 && (a[0] == QLatin1Char('/') || a[0] == QLatin1Char('-'))
                              && switches_.contains(a.mid(1), Qt::CaseInsensitive);
        if (!isSwitch)
            kept << a;
    }
    // QCommandLineParser treats the first argument as the program name, so an empty list gets the
    // program's name to fill that slot.
    if (kept.isEmpty())
        kept << program_;
    if (!parser_.parse(kept)) {
        // Both %1 take the program name, giving for example "verodan-db: unknown option --pfd" and
        // a hint line.
        print(stderr, QStringLiteral("%1: %2\nRun \"%1 --help\" for usage.\n").arg(program_, fault(kept)));
        return 2;
    }
    if (parser_.isSet(helpOption)) {
        print(stdout, helpText());
        return 0;
    }
    if (parser_.isSet(versionOption)) {
        print(stdout, versionText());
        return 0;
    }
    return -1;
}

// Qt's error texts quote option names without their dashes; ours name the argument as
// it was typed.
QString CommandLine::fault(const QStringList &arguments) const
{
    const QStringList unknown = parser_.unknownOptionNames();
    // This starts at 1 to skip the program name. The first fault in argument order is the one
    // reported.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // After "--" every argument is positional, so the scan stops.
        if (a == QLatin1String("--"))
            break;
        const QString name = nameOf(a);
        if (name.isEmpty())
            continue;
        if (unknown.contains(name))
            return QStringLiteral("unknown option %1").arg(a);
        for (const QCommandLineOption &o : options_) {
            if (!o.names().contains(name))
                continue;
            const bool hasValue = a.contains(QLatin1Char('='));
            // An option with a value name and no '=' consumes the next argument, which is skipped
            // so it is not read as an option. When there is no next argument, the value is
            // reported missing.
            if (!o.valueName().isEmpty() && !hasValue) {
                if (i + 1 >= arguments.size())
                    return QStringLiteral("%1 needs a value").arg(a);
                ++i;
            } else if (o.valueName().isEmpty() && hasValue) {
                // The message shows the argument up to the '=', so "--help=x" gives "--help takes
                // no value".
                return QStringLiteral("%1 takes no value").arg(a.left(a.indexOf(QLatin1Char('='))));
            }
        }
    }
    // When no argument explains the failure, Qt's own text is used.
    return parser_.errorText();
}

QString CommandLine::helpText() const
{
    QList<std::pair<QString, QString>> rows;
    qsizetype width = 0;
    for (const QCommandLineOption &o : options_) {
        if (o.flags().testFlag(QCommandLineOption::HiddenFromHelp))
            continue;
        QStringList names;
        for (const QString &n : o.names())
            names << spelled(n);
        QString left = names.join(QStringLiteral(", "));
        if (!o.valueName().isEmpty())
            left += QLatin1Char(' ') + o.valueName();
        // width is the longest left column. Each row is padded to width + 2, so with "-h, --help"
        // at 10 characters the widest, every description starts 12 characters after the indent.
        width = qMax(width, left.size());
        rows.push_back({left, o.description()});
    }
    QString text = usage_;
    // The usage always ends in a newline, so the blank line before Options: stays blank.
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    text += QStringLiteral("\nOptions:\n");
    for (const auto &[left, description] : rows)
        text += QStringLiteral("  ") + left.leftJustified(width + 2) + description + QLatin1Char('\n');
    return text;
}

QString CommandLine::versionText() const
{
    // VERODAN_VERSION must expand to a string literal, since QStringLiteral needs one.
    return QStringLiteral("%1 %2\n").arg(program_, QStringLiteral(VERODAN_VERSION));
}
