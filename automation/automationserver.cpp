#include "automation/automationserver.h"

void initialiseAutomation(const QStringList &arguments)
{
    Q_UNUSED(arguments);
}
