#pragma once
#include <QDialog>

// Picture window: shows one picture file scaled to fit.
class TSingleImage : public QDialog {
    Q_OBJECT
public:
    explicit TSingleImage(QWidget *parent = nullptr);
    void FormCreate() {}
};

extern TSingleImage *SingleImage;
