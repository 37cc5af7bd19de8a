#include "app/batchprint.h"
#include "app/mainform.h"
#include "app/startup.h"
#include "app/workspaces.h"
#include "automation/automationserver.h"
#include "reports/engine/commandline.h"
#include "reports/engine/translations.h"
#include "shell/errorhandler.h"

#include <QFile>
#include <csignal>

int main(int argc, char **argv)
{
    // A write past the process's file size limit fails with EFBIG and is reported like
    // a full disk; the default action of SIGXFSZ would end the program silently.
    std::signal(SIGXFSZ, SIG_IGN);
    // Without TZ the C library stats /etc/localtime at every local-time conversion;
    // naming the same zone file explicitly lets it read the file once.
    if (qEnvironmentVariableIsEmpty("TZ") && QFile::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
    CommandLine commandLine(
        QStringLiteral("verodan"),
        QStringLiteral("Usage: verodan [SWITCH]\n"
                       "       verodan --print NAME [--operations FIELD=START] (--pdf FILE | --printer)\n"
                       "\n"
                       "Opens the main window on the workspace that tarnel.ini names (beside the program,\n"
                       "in ~/.config/verodan for an installed copy, or in $VERODAN_HOME). With --print it\n"
                       "prints a report file or package for every operation, without windows.\n"
                       "\n"
                       "Switches (\"/\" or \"-\" and the word, in any letter case):\n"
                       "  /REGSERVER    Writes the D-Bus service file that lets the bus start this program.\n"
                       "  /UNREGSERVER  Removes that service file.\n"
                       "  /AUTOMATION   Marks a start by the bus, for an automation client.\n"
                       "  /EMBEDDING    The same as /AUTOMATION.\n"));
    commandLine.addOption({QStringLiteral("print"),
                           QStringLiteral("Prints the report file or package NAME for every operation, without windows."),
                           QStringLiteral("NAME")});
    commandLine.addOption({QStringLiteral("operations"),
                           QStringLiteral("With --print: the operations whose FIELD begins with START (FIELD alone: in its order)."),
                           QStringLiteral("FIELD=START")});
    commandLine.addOption({QStringLiteral("pdf"), QStringLiteral("With --print: writes the pages to the PDF file FILE."),
                           QStringLiteral("FILE")});
    commandLine.addOption({QStringLiteral("printer"), QStringLiteral("With --print: sends the pages to the printer.")});
    commandLine.acceptQtOptions();
    commandLine.setSwitches({QStringLiteral("REGSERVER"), QStringLiteral("UNREGSERVER"), QStringLiteral("AUTOMATION"),
                             QStringLiteral("EMBEDDING")});
    if (const int exitCode = commandLine.parse(argc, argv); exitCode >= 0)
        return exitCode;
    const QCommandLineParser &options = commandLine.parser();

    // A batch print runs without a display and never waits for a user.
    const bool batch = options.isSet(QStringLiteral("print"));
    QStringList printArguments;
    if (batch) {
        // The batch run reads its options in this one spelling ("--pdf=a.pdf" too).
        printArguments << QStringLiteral("verodan");
        for (const char *name : {"print", "operations", "pdf"})
            if (options.isSet(QString::fromLatin1(name)))
                printArguments << QStringLiteral("--") + QString::fromLatin1(name)
                               << options.value(QString::fromLatin1(name));
        if (options.isSet(QStringLiteral("printer")))
            printArguments << QStringLiteral("--printer");
        qputenv("VERODAN_HEADLESS", "1");
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    VerodanApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Verodan"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VERODAN_VERSION));
    installTranslations();

    int rc = 1;
    if (batch) {
        rc = runStartup(QCoreApplication::arguments()) ? runBatchPrint(printArguments) : 1;
    } else if (runStartup(QCoreApplication::arguments())) {
        // File > Open Workspace ends the loop as closing does; the program goes on
        // with a fresh start on the chosen folder.
        do {
            MainForm->show();
            rc = QApplication::exec();
        } while (startChosenWorkspace(QCoreApplication::arguments()));
    } else if (startupCancelled()) {
        rc = 0;
    } else if (automationStart(QCoreApplication::arguments()) != AutomationStart::Ordinary) {
        // A registration run, or a start by the bus that another copy answered.
        rc = automationExitCode();
    }
    destroyApplicationObjects();
    return rc;
}
