// Every program answers --help, --version and a mistyped option on its own, before it
// looks for a display: the test runs them with no display in their environment.

#include <QProcess>
#include <QTest>
#include <algorithm>

namespace {

// Runs each built program as a child process with every display variable removed, then checks its
// exit code, standard output and standard error. The programs table drives both test functions.
// withoutDisplay_data turns each entry into rows for --version, --help, -h, an unknown option and
// an option missing its value, and adds a few rows written by hand. helpListsEveryOption_data
// appends the help and version options to each program's list. Every row goes through run(), which
// returns a Run with the exit code and the decoded output. Exit code 2 marks a usage error and
// must come with a hint to run --help.
struct Run {
    // -1 means the program did not start or did not exit normally, so it can never match an
    // expected 0 or 2.
    int exitCode = -1;
    QString out, err;
};

// Waits for start and finish with no time limit, so a program that blocks hangs the test rather
// than failing it.
Run run(const QString &program, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removing all three variables, not only DISPLAY, leaves Qt neither an X11 server, a Wayland
    // compositor nor an explicitly named platform plugin to fall back on.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(program, arguments);
    // A program that cannot be started puts QProcess's error text in err, which the failure
    // message in withoutDisplay then prints.
    if (!p.waitForStarted(-1))
        return {-1, {}, p.errorString()};
    p.waitForFinished(-1);
    // A crash or kill counts as exit code -1; both streams are decoded with the local 8-bit
    // encoding.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

QString programFile(const QString &name)
{
    // VERODAN_BIN_DIR must expand to a string literal, since it is joined to "/" by
    // adjacent-literal concatenation.
    return QStringLiteral(VERODAN_BIN_DIR "/") + name;
}

// The options each program's help lists, each with its description on the same line.
const QList<std::pair<QString, QStringList>> programs = {
    {QStringLiteral("verodan"),
     {QStringLiteral("--print NAME"), QStringLiteral("--operations FIELD=START"), QStringLiteral("--pdf FILE"),
      QStringLiteral("--printer"), QStringLiteral("/REGSERVER"), QStringLiteral("/UNREGSERVER"),
      QStringLiteral("/AUTOMATION"), QStringLiteral("/EMBEDDING")}},
    {QStringLiteral("verodan-db"),
     {QStringLiteral("--force"), QStringLiteral("--operations N"), QStringLiteral("--items-per-tab K"),
      QStringLiteral("--library-rows L"), QStringLiteral("--partial"), QStringLiteral("--dry-run"),
      QStringLiteral("--verbose"), QStringLiteral("--codepage CP"), QStringLiteral("--time-limit SECONDS"),
      QStringLiteral("--memory-limit MB")}},
    {QStringLiteral("verodan-report"),
     {QStringLiteral("--db FILE"), QStringLiteral("--source NAME=SQL"), QStringLiteral("--var TEXT=VALUE"),
      QStringLiteral("--pdf OUT.pdf"), QStringLiteral("--text")}},
    {QStringLiteral("verodan-report-designer"),
     {QStringLiteral("--source NAME=FIELD,FIELD..."), QStringLiteral("--screenshot OUT.png")}},
    {QStringLiteral("verodan-web"),
     {QStringLiteral("--listen ADDRESS:PORT"), QStringLiteral("--token-file FILE"), QStringLiteral("--pictures FOLDER"),
      QStringLiteral("--max-connections N"), QStringLiteral("--timeout SECONDS")}},
};

} // namespace

// Each row is one program run; QTEST_GUILESS_MAIN below keeps the test runner itself free of any
// display.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void withoutDisplay_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out"); // exactly, or null when unchecked
        QTest::addColumn<QString>("err"); // a part of it
        const QString version = QStringLiteral(VERODAN_VERSION);
        for (const auto &[program, options] : programs) {
            const QByteArray name = program.toUtf8();
            // The expected output is exactly the program name, one space, the build's version and
            // one newline.
            QTest::newRow(name + " --version") << program << QStringList{"--version"} << 0
                                               << program + QLatin1Char(' ') + version + QLatin1Char('\n') << QString();
            QTest::newRow(name + " --help") << program << QStringList{"--help"} << 0 << QString() << QString();
            QTest::newRow(name + " -h") << program << QStringList{"-h"} << 0 << QString() << QString();
            // An empty but non-null out requires standard output to be exactly empty; a null
            // QString() would skip that check.
            QTest::newRow(name + " unknown option")
                << program << QStringList{"--frobnicate"} << 2 << QString("") << "unknown option --frobnicate";
            // Picks the first option that starts with -- and contains a space, that is, one taking
            // a value; for verodan that is "--print NAME". Dereferencing the result requires every
            // program's list to hold such an option.
            const QString valued = *std::find_if(options.begin(), options.end(), [](const QString &o) {
                return o.startsWith(QLatin1String("--")) && o.contains(QLatin1Char(' '));
            });
            // section keeps the text before the first space, turning "--print NAME" into
            // "--print".
            const QString option = valued.section(QLatin1Char(' '), 0, 0);
            QTest::newRow(name + " missing value")
                << program << QStringList{option} << 2 << QString("") << option + " needs a value";
        }
        // The old switches stand beside the options in any spelling; Qt's own options
        // are left to the application object.
        QTest::newRow("verodan switch and --version")
            << "verodan" << QStringList{"-Embedding", "--version"} << 0 << "verodan " + version + "\n" << QString();
        // A lower-case spelling of the help's /REGSERVER is still taken as a switch, and --version
        // after it is still answered.
        QTest::newRow("verodan /REGSERVER and --version")
            << "verodan" << QStringList{"/regserver", "--version"} << 0 << "verodan " + version + "\n" << QString();
        // -platform takes a value; the designer must pass over both words and still reach
        // --version.
        QTest::newRow("verodan-report-designer -platform and --version")
            << "verodan-report-designer" << QStringList{"-platform", "offscreen", "--version"} << 0
            << "verodan-report-designer " + version + "\n" << QString();
        // --printer is listed without a value, so attaching =yes to it is a usage error.
        QTest::newRow("verodan value given to a flag")
            << "verodan" << QStringList{"--printer=yes"} << 2 << QString("") << "--printer takes no value";
        // The positional words come first, so the unknown single-dash word is found after them and
        // still rejected.
        QTest::newRow("verodan-db single dash unknown")
            << "verodan-db" << QStringList{"create", "/nonexistent/x", "-fast"} << 2 << QString("")
            << "unknown option -fast";
    }
    void withoutDisplay()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run r = run(programFile(program), arguments);
        // On failure the message shows the actual exit code and standard error, which holds
        // QProcess's error text when the program never started.
        QVERIFY2(r.exitCode == exitCode, qPrintable(QStringLiteral("exit code %1: %2").arg(r.exitCode).arg(r.err)));
        if (!out.isNull())
            QCOMPARE(r.out, out);
        // An empty err matches any output, since every string contains the empty string; this is
        // how rows skip the check.
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        // Every usage error must point at --help under the program's own name.
        if (exitCode == 2)
            QVERIFY2(r.err.contains(QStringLiteral("Run \"%1 --help\"").arg(program)), qPrintable(r.err));
        // A successful run must write nothing to standard error, so any warning printed on the way
        // fails the row.
        if (exitCode == 0)
            QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    }

    // --help lists every option with a description on its line.
    void helpListsEveryOption_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("options");
        for (const auto &[program, options] : programs)
            QTest::newRow(program.toUtf8()) << program << options + QStringList{"-h, --help", "--version"};
    }
    void helpListsEveryOption()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, options);
        const Run r = run(programFile(program), {QStringLiteral("--help")});
        QCOMPARE(r.exitCode, 0);
        // Accepts either a usage line on the first line or a bare "Usage:" heading followed by a
        // line break.
        QVERIFY2(r.out.startsWith(QStringLiteral("Usage: ")) || r.out.startsWith(QStringLiteral("Usage:\n")),
                 qPrintable(r.out));
        const QStringList lines = r.out.split(QLatin1Char('\n'));
        for (const QString &option : options) {
            bool described = false;
            for (const QString &line : lines) {
                const QString t = line.trimmed();
                // An option counts as described when a trimmed line starts with it plus a space
                // and runs more than ten characters past it. For example, "--dry-run" (9
                // characters) needs a line longer than 19. The space keeps an option from matching
                // a longer one that begins with the same text.
                if (t.startsWith(option + QLatin1Char(' ')) && t.size() > option.size() + 10)
                    described = true;
            }
            QVERIFY2(described, qPrintable(option + QStringLiteral(" is not described in\n") + r.out));
        }
        // Qt's own options are accepted but not offered.
        QVERIFY(!r.out.contains(QLatin1String("-platform")));
    }
};

// Uses QCoreApplication, so the runner needs no display either.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
