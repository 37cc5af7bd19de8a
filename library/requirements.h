#pragma once
#include <QWidget>

// Tooling requirements window: created at start-up and never shown.
class TRequirements : public QWidget {
    Q_OBJECT
public:
    explicit TRequirements(QWidget *parent = nullptr);
    void FormCreate() {}
};

extern TRequirements *Requirements;
