/*
 * Decides which picture files named in the database may be served and reads them as bytes a
 * browser can show. PictureFiles keeps the allowed folders as canonical paths; resolve() turns a
 * stored name into a real path only after rejecting "..", NUL, missing files, anything outside
 * those folders, non-regular files and files above 64 MiB. loadPicture() then opens that path
 * again with its own checks and returns either the file's bytes or a PNG re-encoding, scaled down
 * for thumbnails.
 */
#include "web/picturefiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Applied in both resolve() and loadPicture(), since the file may change between the two.
constexpr qint64 MaxPictureBytes = 64 * 1024 * 1024;

// Gives the folder with symlinks resolved, or empty when it is missing, not a folder, or the root
// "/".
QString canonicalFolder(const QString &folder)
{
    const QString c = QFileInfo(folder).canonicalFilePath();
    if (c.isEmpty() || !QFileInfo(c).isDir())
        return {};
    return c == QLatin1String("/") ? QString() : c;
}

} // namespace

// Missing folders, non-folders, "/" and repeats are dropped; when none is left, resolve() refuses
// every picture.
PictureFiles::PictureFiles(QString baseFolder, const QStringList &folders) : base_(std::move(baseFolder))
{
    for (const QString &f : folders) {
        const QString c = canonicalFolder(f);
        // The root folder would let every file through.
        if (!c.isEmpty() && !roots_.contains(c))
            roots_ << c;
    }
}

std::optional<QString> PictureFiles::resolve(const QString &stored, QString *why) const
{
    const QString text = stored.trimmed();
    if (text.isEmpty()) {
        *why = QStringLiteral("no picture stored");
        return std::nullopt;
    }
    // Backslashes become slashes first, so "a\..\b" is split into parts and its ".." caught as
    // well.
    const QString slashed = QString(text).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (slashed.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
        *why = QStringLiteral("picture path with '..'");
        return std::nullopt;
    }
    if (slashed.contains(QChar(0))) {
        *why = QStringLiteral("picture path with a NUL character");
        return std::nullopt;
    }
    // Relative names are taken from the base folder, absolute ones stand as they are; both must
    // still pass the root check on their canonical form.
    const QString absolute = QDir::isAbsolutePath(slashed) ? slashed : QDir(base_).filePath(slashed);
    // canonicalFilePath follows symlinks and is empty when the file does not exist.
    const QString real = QFileInfo(absolute).canonicalFilePath();
    if (real.isEmpty()) {
        *why = QStringLiteral("picture file missing");
        return std::nullopt;
    }
    // The root is tested with a trailing slash, so root "/srv/pic" admits "/srv/pic/a.png" but not
    // "/srv/pictures/a.png", and never the root folder itself.
    bool inside = false;
    for (const QString &root : roots_)
        inside = inside || real.startsWith(root + QLatin1Char('/'));
    if (!inside) {
        *why = QStringLiteral("picture outside the picture folders");
        return std::nullopt;
    }
    struct stat st {};
    if (::stat(QFile::encodeName(real).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = QStringLiteral("picture is not a regular file");
        return std::nullopt;
    }
    if (st.st_size > MaxPictureBytes) {
        *why = QStringLiteral("picture file too large");
        return std::nullopt;
    }
    return real;
}

// thumbnailSize 0 or less asks for the full picture; on failure why holds the reason and nothing
// is returned.
std::optional<PictureData> loadPicture(const QString &realPath, int thumbnailSize, QString *why)
{
    // Opened without following a symlink put there since resolve(), and never
    // blocking on a FIFO.
    const int fd = ::open(QFile::encodeName(realPath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = QStringLiteral("picture cannot be opened");
        return std::nullopt;
    }
    struct stat st {};
    // Checked again on the opened descriptor, so the file read is the one tested even if the path
    // changed since resolve().
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxPictureBytes) {
        ::close(fd);
        *why = QStringLiteral("picture is not a regular file");
        return std::nullopt;
    }
    QFile file;
    // With AutoCloseHandle the QFile closes fd from here on; only when this open fails is it
    // closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *why = QStringLiteral("picture cannot be read");
        return std::nullopt;
    }
    const QByteArray raw = file.readAll();
    QBuffer buffer;
    buffer.setData(raw);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format is found from the buffer's contents before decoding, so it names the file's real
    // encoding, not its extension.
    const QByteArray format = reader.format();
    QImage image;
    if (!reader.read(&image)) {
        *why = QStringLiteral("not a readable picture: ") + reader.errorString();
        return std::nullopt;
    }
    // Only full-size PNG, JPEG and GIF go out as the stored bytes, typed for example "image/jpeg";
    // every other case is re-encoded as PNG.
    const bool browserFormat = format == "png" || format == "jpeg" || format == "gif";
    if (thumbnailSize <= 0 && browserFormat)
        return PictureData{raw, "image/" + format};
    // Thumbnails only shrink: with size 160 an 800x600 picture becomes 160x120, while a 100x80 one
    // stays as is.
    if (thumbnailSize > 0 && (image.width() > thumbnailSize || image.height() > thumbnailSize))
        image = image.scaled(thumbnailSize, thumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer outBuffer(&out);
    outBuffer.open(QIODevice::WriteOnly);
    image.save(&outBuffer, "PNG");
    return PictureData{out, "image/png"};
}
