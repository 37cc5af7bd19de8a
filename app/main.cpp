#include "shell/errorhandler.h"
#include "app/mainform.h"
#include "app/startup.h"
#include "automation/automationserver.h"

#include <QFile>

int main(int argc, char **argv)
{
    // Without TZ the C library stats /etc/localtime at every local-time conversion;
    // naming the same zone file explicitly lets it read the file once.
    if (qEnvironmentVariableIsEmpty("TZ") && QFile::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
    VerodanApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Verodan"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VERODAN_VERSION));

    int rc = 1;
    if (runStartup(QCoreApplication::arguments())) {
        MainForm->show();
        rc = QApplication::exec();
    } else if (automationStart(QCoreApplication::arguments()) == AutomationStart::Register
               || automationStart(QCoreApplication::arguments()) == AutomationStart::Unregister) {
        rc = automationExitCode();
    }
    destroyApplicationObjects();
    return rc;
}
