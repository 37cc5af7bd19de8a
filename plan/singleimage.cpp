#include "singleimage.h"

TSingleImage *SingleImage = nullptr;

TSingleImage::TSingleImage(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SingleImage"));
    setWindowTitle(QStringLiteral("Image"));
    setMinimumSize(200, 150);
    resize(272, 214);
}
