#pragma once
#include <QDialog>

// Options, folders, tab names and tables, the user menu and the settings tables.
class TSettings : public QDialog {
    Q_OBJECT
public:
    explicit TSettings(QWidget *parent = nullptr);
    void FormCreate() {}
};

extern TSettings *Settings;
