/*
 * The picture dialog. PictureView keeps a QImage and paints it into pictureRect, and TSingleImage
 * reads a file into that view. ShowPictureWindow loads the file into the shared SingleImage
 * instance and then runs it modally.
 */
#include "grid/singleimage.h"

#include "grid/okstrip.h"

#include "data/errors.h"

#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

// The shared instance; while it is null, ShowPictureWindow does nothing.
TSingleImage *SingleImage = nullptr;

PictureView::PictureView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Image1"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PictureView::setPicture(const QImage &picture)
{
    picture_ = picture;
    update();
}

QRect PictureView::pictureRect() const
{
    // No picture or a widget with no area gives an empty rectangle, so paintEvent draws nothing.
    if (picture_.isNull() || width() <= 0 || height() <= 0)
        return {};
    // A 400×200 picture in a 300×300 widget scales to 300×150 and is placed at (0, 75), leaving
    // equal bands above and below.
    const QSize size = picture_.size().scaled(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void PictureView::paintEvent(QPaintEvent *)
{
    const QRect target = pictureRect();
    if (target.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture_);
}

TSingleImage::TSingleImage(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SingleImage"));
    setWindowTitle(tr("Image"));

    Image1 = new PictureView(this);
    OKButton = layOutWithOkStrip(this, Image1);

    setMinimumSize(200, 150);
    resize(272, 214);
}

void TSingleImage::loadPicture(const QString &fileName)
{
    QImageReader reader(fileName);
    // Applies the orientation stored in the file, so a rotated photo shows upright.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    // The message shows the path with the platform's own separators.
    if (picture.isNull())
        throw VerodanError(QStringLiteral("Cannot show the picture %1: %2")
                               .arg(QDir::toNativeSeparators(fileName), reader.errorString()));
    Image1->setPicture(picture);
}

void TSingleImage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the screen, as designed.
    if (QScreen *s = screen())
        centreOn(this, s->availableGeometry());
}

void ShowPictureWindow(const QString &fileName)
{
    if (!SingleImage)
        return;
    // If loading throws, exec() is never reached and the window stays hidden.
    SingleImage->loadPicture(fileName);
    SingleImage->exec();
}
