#pragma once
#include <QWidget>

// Created last at start-up and never shown: its creation runs the set-up steps that
// need every other window to exist.
class TAfterForm : public QWidget {
    Q_OBJECT
public:
    explicit TAfterForm(QWidget *parent = nullptr);
    void FormCreate();
};

extern TAfterForm *AfterForm;
