#pragma once
#include <QListWidget>

// A list of the file names in one folder that match a mask ("*.qr2"), compared
// without regard to letter case.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget *parent = nullptr);

    void setMask(const QString &mask);
    QString mask() const { return mask_; }
    void setDirectory(const QString &folder);
    QString directory() const { return folder_; }
    void update();

private:
    QString mask_ = QStringLiteral("*.*");
    QString folder_;
};
