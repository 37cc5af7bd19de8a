#include "reports/engine/regularfile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace report {

namespace {

QString tooLarge(qint64 maxSize)
{
    return QStringLiteral("it is larger than %1 MB").arg(maxSize / (1024 * 1024));
}

} // namespace

std::optional<QByteArray> readRegularFile(const QString &fileName, qint64 maxSize, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QFile file;
#ifdef Q_OS_UNIX
    // The kind of file is asked of the opened handle, so it cannot change between the
    // question and the reading; O_NONBLOCK keeps the open itself from waiting on a pipe.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        return fail(folder ? QStringLiteral("it is a folder") : QStringLiteral("it is not a regular file"));
    }
    if (st.st_size > maxSize) {
        ::close(fd);
        return fail(tooLarge(maxSize));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
#else
    const QFileInfo info(fileName);
    if (info.isDir())
        return fail(QStringLiteral("it is a folder"));
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("it is not a regular file"));
    file.setFileName(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
#endif
    // Read in pieces up to the limit: a file that grows meanwhile is refused too, and
    // never read whole.
    QByteArray data;
    char chunk[64 * 1024];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0)
            return fail(file.errorString());
        if (n == 0)
            break;
        data.append(chunk, qsizetype(n));
        if (data.size() > maxSize)
            return fail(tooLarge(maxSize));
    }
    return data;
}

} // namespace report
