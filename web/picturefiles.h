#pragma once
#include <QByteArray>
#include <QStringList>
#include <optional>

// The picture files the viewer may serve: only regular files inside the picture
// folders, reached without "..", whose real path (symlinks resolved) stays inside.
// A path in the database is the user's text, so everything else is refused.
class PictureFiles {
public:
    // baseFolder resolves relative names; folders are the roots served from.
    PictureFiles(QString baseFolder, const QStringList &folders);

    const QStringList &roots() const { return roots_; }

    // The real path of stored when it may be served; nothing (and why) otherwise.
    std::optional<QString> resolve(const QString &stored, QString *why) const;

private:
    QString base_;
    QStringList roots_; // canonical, no trailing slash
};

// Bytes and content type of an image to send; a thumbnail fits in size x size.
struct PictureData {
    QByteArray bytes;
    QByteArray contentType;
};
std::optional<PictureData> loadPicture(const QString &realPath, int thumbnailSize, QString *why);
