#include "router.h"

#include <dbgrid.h>

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

TRouter *Router = nullptr;

TRouter::TRouter(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Router"));
    setWindowTitle(QStringLiteral("Router"));
    auto name = [](QWidget *w, const char *n) {
        w->setObjectName(QString::fromLatin1(n));
        return w;
    };
    SQLComboBox = static_cast<QComboBox *>(name(new QComboBox(this), "SQLComboBox"));
    TeEdit1 = static_cast<QLineEdit *>(name(new QLineEdit(this), "TeEdit1"));
    TeEdit2 = static_cast<QLineEdit *>(name(new QLineEdit(this), "TeEdit2"));
    PartFilterEdit = static_cast<QLineEdit *>(name(new QLineEdit(this), "PartFilterEdit"));
    RouterGrid = static_cast<DBGrid *>(name(new DBGrid(this), "RouterGrid"));
    RouterItemsGrid = static_cast<DBGrid *>(name(new DBGrid(this), "RouterItemsGrid"));
    auto *layout = new QVBoxLayout(this);
    for (QWidget *w : {static_cast<QWidget *>(SQLComboBox), static_cast<QWidget *>(TeEdit1),
                       static_cast<QWidget *>(TeEdit2), static_cast<QWidget *>(PartFilterEdit),
                       static_cast<QWidget *>(RouterGrid), static_cast<QWidget *>(RouterItemsGrid)})
        layout->addWidget(w);
}
