#pragma once
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

// The command line of one of the programs, read from argv before any application
// object exists, so that --help, --version and a mistyped option are answered without
// a display. It lives beside the report engine because every program may include
// that folder; it needs Qt Core only.
class CommandLine {
public:
    // program: the executable's name as printed ("verodan-db"); usage: the lines shown
    // above the option list (what the options do not say: commands, arguments).
    CommandLine(const QString &program, const QString &usage);

    void addOption(const QCommandLineOption &option);
    // The options QGuiApplication and QApplication take out of argv themselves
    // (-platform, -style ...): accepted here and left to them.
    void acceptQtOptions();
    // Switches such as "/REGSERVER" or "-embedding" ("/" or "-" and the word, letter
    // case ignored) that other code reads: kept away from the parser.
    void setSwitches(const QStringList &words);

    // Parses the arguments (the first is the program). -1 when the program goes on;
    // otherwise the run ends with the returned code: 0 after --help or --version
    // (printed on standard output), 2 after a fault (named on standard error).
    int parse(int argc, char **argv);
    int parse(const QStringList &arguments);

    const QCommandLineParser &parser() const { return parser_; }
    QString helpText() const;
    QString versionText() const;

private:
    QString fault(const QStringList &arguments) const;

    QString program_;
    QString usage_;
    QList<QCommandLineOption> options_;
    QStringList switches_;
    QCommandLineParser parser_;
};
