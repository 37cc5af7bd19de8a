/*
 * A frameless splash widget with a title, a step caption, a progress bar and the version. Each
 * step advances the bar by one and shows its caption; ShowStartupStep forwards to the global
 * StartupForm only while that pointer is set.
 */
#include "shell/startupform.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TStartupForm *StartupForm = nullptr;

TStartupForm::TStartupForm(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("StartupForm"));
    setFixedSize(434, 260);

    TitleLabel = new QLabel(tr("Verodan Database"), this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    QFont titleFont = TitleLabel->font();
    titleFont.setPointSize(titleFont.pointSize() * 2);
    titleFont.setBold(true);
    TitleLabel->setFont(titleFont);
    TitleLabel->setAlignment(Qt::AlignCenter);

    LoadingLabel = new QLabel(tr("Loading..."), this);
    LoadingLabel->setObjectName(QStringLiteral("LoadingLabel"));
    StepLabel = new QLabel(this);
    StepLabel->setObjectName(QStringLiteral("StepLabel"));

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // step clamps at this maximum, so calls beyond it leave the bar full while the caption still
    // changes.
    ProgressBar1->setRange(0, 72);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    VersionLabel = new QLabel(QStringLiteral("ver ") + QStringLiteral(VERODAN_VERSION), this);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    VersionLabel->setAlignment(Qt::AlignRight);

    auto *stepRow = new QHBoxLayout;
    stepRow->addWidget(LoadingLabel);
    stepRow->addWidget(StepLabel, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->addStretch(1);
    layout->addWidget(TitleLabel);
    layout->addStretch(1);
    layout->addLayout(stepRow);
    layout->addWidget(ProgressBar1);
    layout->addWidget(VersionLabel);

    setAutoFillBackground(true);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centres the fixed 434 by 260 window on the primary screen's available area; with no
        // screen it stays wherever Qt places it.
        move(area.center() - rect().center());
    }
}

void TStartupForm::step(const QString &caption)
{
    ProgressBar1->setValue(qMin(ProgressBar1->value() + 1, ProgressBar1->maximum()));
    StepLabel->setText(caption);
    // repaint paints at once and processEvents runs queued events, so the splash updates even
    // while start-up work keeps the event loop from running between steps.
    repaint();
    QCoreApplication::processEvents();
}

void ShowStartupStep(const QString &caption)
{
    if (StartupForm)
        StartupForm->step(caption);
}
