#include "data/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

class Failure {
public:
    explicit Failure(QString reason) : reason_(std::move(reason)) {}
    const QString &reason() const { return reason_; }

private:
    QString reason_;
};

[[noreturn]] void failWith(int err)
{
    throw Failure(systemReason(err));
}

void writeAll(int fd, const QByteArray &content, bool positioned)
{
    const char *p = content.constData();
    qint64 done = 0;
    while (done < content.size()) {
        const size_t chunk = size_t(qMin<qint64>(content.size() - done, qint64(1) << 30));
        const ssize_t n = positioned ? ::pwrite(fd, p + done, chunk, off_t(done)) : ::write(fd, p + done, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failWith(errno);
        }
        if (n == 0)
            failWith(ENOSPC);
        done += n;
    }
}

// What is on the disk, not what the library buffered.
void syncAndCheckSize(int fd, qint64 expected)
{
    if (::fsync(fd) != 0)
        failWith(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        failWith(errno);
    if (qint64(st.st_size) != expected)
        throw Failure(QStringLiteral("only %1 of %2 bytes were stored").arg(qint64(st.st_size)).arg(expected));
}

void closeChecked(int &fd)
{
    const int f = fd;
    fd = -1;
    if (::close(f) != 0 && errno != EINTR)
        failWith(errno);
}

// A new file beside the target, named so that it is hidden and cannot collide.
int createTemporary(const QByteArray &folder, const QByteArray &baseName, QByteArray &name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "/." + baseName + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

void replaceThroughTemporary(int &fd, const QByteArray &temporary, const QByteArray &target, bool hadOld,
                             const struct stat &old, const QByteArray &content)
{
    if (hadOld) {
        // The new file keeps the old one's owner and permissions. Only root may give
        // a file away; anyone else's new file simply stays their own.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM)
            failWith(errno);
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            failWith(errno);
    }
    writeAll(fd, content, false);
    syncAndCheckSize(fd, content.size());
    closeChecked(fd);
    if (::rename(temporary.constData(), target.constData()) != 0)
        failWith(errno);
}

void rewriteInPlace(const QByteArray &target, const QByteArray &content)
{
    int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        failWith(errno);
    try {
        // Reserving the space first means a full disk fails here, before a byte of
        // the old content is overwritten.
        if (!content.isEmpty()) {
            const int rc = ::posix_fallocate(fd, 0, off_t(content.size()));
            if (rc != 0)
                failWith(rc);
        }
        writeAll(fd, content, true);
        if (::ftruncate(fd, off_t(content.size())) != 0)
            failWith(errno);
        syncAndCheckSize(fd, content.size());
        closeChecked(fd);
    } catch (...) {
        if (fd >= 0)
            ::close(fd);
        throw;
    }
}

} // namespace

bool writeFileSafely(const QString &fileName, const QByteArray &content, QString *error)
{
    QString targetName = QFileInfo(fileName).absoluteFilePath();
    // Through a symbolic link the file it names is replaced, not the link.
    const QFileInfo link(targetName);
    if (link.isSymLink())
        targetName = link.symLinkTarget();
    const QFileInfo info(targetName);
    const QByteArray target = QFile::encodeName(targetName);

    struct stat old {};
    const bool hadOld = ::stat(target.constData(), &old) == 0;
    try {
        if (hadOld && !S_ISREG(old.st_mode))
            throw Failure(QStringLiteral("it is not a regular file"));
        QByteArray temporary;
        int fd = createTemporary(QFile::encodeName(info.absolutePath()), QFile::encodeName(info.fileName()), temporary);
        if (fd < 0) {
            const int err = errno;
            if (!hadOld || (err != EACCES && err != EPERM && err != EROFS)
                || ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
                failWith(err);
            rewriteInPlace(target, content);
            return true;
        }
        try {
            replaceThroughTemporary(fd, temporary, target, hadOld, old, content);
        } catch (...) {
            if (fd >= 0)
                ::close(fd);
            ::unlink(temporary.constData());
            throw;
        }
        // The new name on the disk too, not only the content (best effort: some file
        // systems cannot sync a folder).
        const int folder =
            ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
        return true;
    } catch (const Failure &f) {
        if (error) {
            *error = QStringLiteral("Unable to write %1: %2.").arg(QDir::toNativeSeparators(fileName), f.reason());
            if (hadOld)
                *error += QStringLiteral(" The file was left unchanged.");
        }
        return false;
    }
}
