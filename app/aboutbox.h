#pragma once
#include <QDialog>

class QLabel;

// Shows the program's title and version.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
    void FormCreate() {}

    QLabel *ProductName = nullptr;
    QLabel *Version = nullptr;
};

extern TAboutBox *AboutBox;
