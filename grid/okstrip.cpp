/*
 * Layout and placement helpers shared by the memo and picture dialogs.
 */
#include "grid/okstrip.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

QPushButton *layOutWithOkStrip(QDialog *dialog, QWidget *content)
{
    auto *ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);

    // Equal stretches on both sides centre the button. The content's stretch factor of 1 gives it
    // all the spare height, and only the bottom margin is set above zero.
    auto *strip = new QHBoxLayout;
    strip->addStretch(1);
    strip->addWidget(ok);
    strip->addStretch(1);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(content, 1);
    layout->addLayout(strip);
    return ok;
}

void centreOn(QDialog *dialog, const QRect &area)
{
    const QRect frame = dialog->frameGeometry();
    // An area centred on (500, 400) and a 330×180 frame move the dialog to (335, 310).
    dialog->move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
}
