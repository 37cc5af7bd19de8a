#include "router.h"

TRouter *Router = nullptr;

TRouter::TRouter(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Router"));
    setWindowTitle(QStringLiteral("Router"));
}
