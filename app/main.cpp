#include "app/batchprint.h"
#include "app/mainform.h"
#include "app/startup.h"
#include "automation/automationserver.h"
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
    // A batch print runs without a display and never waits for a user.
    bool batch = false;
    for (int i = 1; i < argc; ++i)
        batch = batch || qstrcmp(argv[i], "--print") == 0;
    if (batch) {
        qputenv("VERODAN_HEADLESS", "1");
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    VerodanApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Verodan"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VERODAN_VERSION));

    int rc = 1;
    if (batch) {
        rc = runStartup(QCoreApplication::arguments()) ? runBatchPrint(QCoreApplication::arguments()) : 1;
    } else if (runStartup(QCoreApplication::arguments())) {
        MainForm->show();
        rc = QApplication::exec();
    } else if (automationStart(QCoreApplication::arguments()) == AutomationStart::Register
               || automationStart(QCoreApplication::arguments()) == AutomationStart::Unregister) {
        rc = automationExitCode();
    }
    destroyApplicationObjects();
    return rc;
}
