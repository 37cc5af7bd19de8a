/*
 * Replaces a file in one step. The content goes to a hidden temporary file in the same folder;
 * writeAndSync checks every write, the flush to disk and the stored size, and only then is the
 * temporary renamed over the target. On any failure the temporary is removed and the error names
 * the file. A symbolic link is followed, so the file it points to is replaced and the link stays.
 * A file that already stood there passes its permission bits to the new one.
 */
#include "reports/engine/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace report {

namespace {

// The system's text for an errno value, decoded from the local 8-bit encoding.
QString reason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// The reason the content could not be stored in fd, or an empty text.
QString writeAndSync(int fd, const QByteArray &content)
{
    qint64 done = 0;
    while (done < content.size()) {
        // Each call asks for at most 1<<30 bytes, and a short write only advances done, so the
        // loop asks for the rest; 2.5 GiB takes at least three calls (1 GiB, 1 GiB, 0.5 GiB).
        const ssize_t n = ::write(fd, content.constData() + done, size_t(qMin<qint64>(content.size() - done, 1 << 30)));
        // Interrupted by a signal before anything was written: the same chunk is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // A write that stores nothing and sets no errno is reported as ENOSPC, as a full disk.
        if (n <= 0)
            return reason(n < 0 ? errno : ENOSPC);
        done += n;
    }
    // Flushing here means a failure that shows only at flush time is seen before the rename.
    if (::fsync(fd) != 0)
        return reason(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return reason(errno);
    if (qint64(st.st_size) != content.size())
        return QStringLiteral("only %1 of %2 bytes were stored").arg(qint64(st.st_size)).arg(content.size());
    // An empty text means success; the caller tests isEmpty.
    return {};
}

} // namespace

bool saveFileContent(const QString &fileName, const QByteArray &content, QString *error)
{
    // Through a symbolic link the file it names is replaced, not the link.
    const QFileInfo given(QFileInfo(fileName).absoluteFilePath());
    // The link's target path is used, so rename replaces the file it names and the link keeps
    // pointing at it.
    const QFileInfo info(given.isSymLink() ? given.symLinkTarget() : given.absoluteFilePath());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    struct stat old {};
    // hadOld decides both whether permissions are copied and whether the message says the file was
    // left unchanged.
    const bool hadOld = ::stat(target.constData(), &old) == 0;
    QString problem;
    // A directory, device or pipe at the name is refused before anything is created.
    if (hadOld && !S_ISREG(old.st_mode)) {
        problem = QStringLiteral("it is not a regular file");
    } else {
        // For report.qr2 the name is ".report.qr2.<random base-36 number>.tmp", in the target's
        // own folder, so the rename stays within one file system.
        const QByteArray temporary = QFile::encodeName(info.absolutePath()) + "/." + QFile::encodeName(info.fileName())
                                     + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        // O_EXCL makes the open fail rather than reuse an existing file of that name; 0666 is
        // reduced by the process umask.
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            problem = reason(errno);
        } else {
            // The replacement keeps the old file's access bits, including the setuid, setgid and
            // sticky bits; a new file keeps the umask default.
            if (hadOld)
                ::fchmod(fd, old.st_mode & 07777);
            problem = writeAndSync(fd, content);
            // A failing close counts only when nothing failed before and the failure is not EINTR.
            if (::close(fd) != 0 && problem.isEmpty() && errno != EINTR)
                problem = reason(errno);
            // The rename is reached only after a complete, synced and size-checked write, so the
            // target holds either the old content or all of the new.
            if (problem.isEmpty() && ::rename(temporary.constData(), target.constData()) != 0)
                problem = reason(errno);
            // On any failure only the temporary is removed; the target was never touched.
            if (!problem.isEmpty())
                ::unlink(temporary.constData());
        }
    }
    if (problem.isEmpty())
        return true;
    if (error) {
        *error = QStringLiteral("Unable to write %1: %2.").arg(QDir::toNativeSeparators(fileName), problem);
        if (hadOld)
            *error += QStringLiteral(" The file was left unchanged.");
    }
    return false;
}

} // namespace report
