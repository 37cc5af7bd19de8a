#pragma once
#include <QWidget>

class QLabel;
class QProgressBar;

// The splash window shown while start-up creates the data module and the windows.
class TStartupForm : public QWidget {
    Q_OBJECT
public:
    explicit TStartupForm(QWidget *parent = nullptr);

    void step(const QString &caption);

    QLabel *TitleLabel = nullptr;
    QLabel *LoadingLabel = nullptr;
    QLabel *StepLabel = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *VersionLabel = nullptr;
};

// Exists only during start-up.
extern TStartupForm *StartupForm;

// Advances the splash by one step and shows caption, keeping the splash live. Does
// nothing once the splash is gone.
void ShowStartupStep(const QString &caption);
