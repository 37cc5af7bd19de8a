#include "errorhandler.h"
#include "mainform.h"
#include "startup.h"

int main(int argc, char **argv)
{
    VerodanApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Verodan"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VERODAN_VERSION));

    int rc = 1;
    if (runStartup(QCoreApplication::arguments())) {
        MainForm->show();
        rc = QApplication::exec();
    }
    destroyApplicationObjects();
    return rc;
}
