#pragma once
#include <QDialog>
#include <QImage>

class QPushButton;

// The picture area: draws its picture as large as fits, keeping its proportions,
// centred.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget *parent = nullptr);
    void setPicture(const QImage &picture);
    const QImage &picture() const { return picture_; }
    // Where the picture is drawn in the widget's current size.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage picture_;
};

// Picture window: shows one picture file scaled to fit, with an OK button below.
class TSingleImage : public QDialog {
    Q_OBJECT
public:
    explicit TSingleImage(QWidget *parent = nullptr);
    void FormCreate() {}

    // Reads fileName into the picture area. A missing or unreadable file throws an
    // error naming the file with the picture loader's own reason; the picture shown
    // before stays.
    void loadPicture(const QString &fileName);

    PictureView *Image1 = nullptr;
    QPushButton *OKButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TSingleImage *SingleImage;

// Loads fileName into the picture window and shows it modally (the error of a file
// that cannot be read is thrown before anything is shown).
void ShowPictureWindow(const QString &fileName);
