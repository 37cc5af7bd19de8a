/*
 * Lists the plain files of folder_ that match mask_, sorted by name, rebuilt whenever either
 * changes.
 */
#include "app/filelistbox.h"

#include <QDir>

FileListBox::FileListBox(QWidget *parent) : QListWidget(parent) {}

void FileListBox::setMask(const QString &mask)
{
    mask_ = mask;
    update();
}

void FileListBox::setDirectory(const QString &folder)
{
    folder_ = folder;
    update();
}

void FileListBox::update()
{
    clear();
    if (folder_.isEmpty())
        return;
    QDir dir(folder_);
    // Several patterns may be separated by semicolons, e.g. "*.qr2;*.txt"; empty pieces are
    // dropped.
    dir.setNameFilters(mask_.split(QLatin1Char(';'), Qt::SkipEmptyParts));
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    addItems(dir.entryList());
}
