/*
 * Writes new files durably and swaps them in under their target names through a journal, so an
 * interrupted swap can be finished later. writeCompleteFile produces flushed temporary files.
 * replaceFilesTogether checks the names, writes the journal under a .tmp name, renames it into
 * place, and then finish runs rollForward and removes the journal. completePendingReplacement
 * drops an unrenamed .tmp journal, parses a pending journal strictly and reuses the same finish
 * path.
 */
#include "data/replacejournal.h"

#include "data/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace verodan {

namespace {

const char JournalHeader[] = "verodan file replacement 1";
const char JournalEnd[] = "end";

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString reason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QString inFolder(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

[[noreturn]] void fail(const QString &what, int err)
{
    throw VerodanError(QStringLiteral("%1: %2").arg(what, reason(err)));
}

// Loops over partial writes and retries on EINTR. A write that returns 0 leaves errno unset, so it
// is reported as ENOSPC.
void writeAll(int fd, const QByteArray &content, const QString &fileName)
{
    qint64 done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(QStringLiteral("Unable to write %1").arg(native(fileName)), n < 0 ? errno : ENOSPC);
        done += n;
    }
}

// The folder's entries themselves on the disk (best effort: some file systems cannot
// sync a folder).
void syncFolder(const QString &folder)
{
    // An empty folder name means the current folder, opened as '.'. The result of fsync is
    // ignored.
    const int fd = ::open(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Names go into the journal as tab-separated lines, so tabs and line breaks are refused. '/' and
// the dot names are refused so that every rename stays inside the folder.
bool plainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\t')) && !name.contains(QLatin1Char('\n'))
           && !name.contains(QLatin1Char('\r'));
}

// Uses lstat, so a symbolic link counts as existing even when its target does not.
bool exists(const QString &fileName)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(fileName).constData(), &st) == 0;
}

// The renames of a written journal, in order; a temporary file already gone was
// renamed before.
void rollForward(const QString &folder, const QList<FileRename> &renames, QStringList *replaced)
{
    for (const FileRename &r : renames) {
        const QString from = inFolder(folder, r.temporary);
        const QString to = inFolder(folder, r.target);
        // Skipping a missing temporary lets a second run after a partial one resume at the first
        // rename not yet done.
        if (!exists(from))
            continue;
        // An old database's write-ahead log would be applied to the new file.
        for (const char *suffix : {"-wal", "-shm", "-journal"}) {
            // A missing companion (ENOENT) is fine; any other unlink failure stops the roll before
            // the rename.
            const QByteArray companion = QFile::encodeName(to + QLatin1String(suffix));
            if (::unlink(companion.constData()) != 0 && errno != ENOENT)
                fail(QStringLiteral("Unable to remove %1").arg(native(to + QLatin1String(suffix))), errno);
        }
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
            fail(QStringLiteral("Unable to rename %1 to %2").arg(native(from), r.target), errno);
        if (replaced)
            *replaced << r.target;
    }
    // The folder is synced once, after all the renames.
    syncFolder(folder);
}

// Any failure of the renames or of the journal removal is rethrown with a note that the next open
// completes the work. The journal is still there for that, since it is removed only after every
// rename has succeeded.
void finish(const QString &folder, const QList<FileRename> &renames, QStringList *replaced)
{
    const QString journal = inFolder(folder, replacementJournalName());
    try {
        rollForward(folder, renames, replaced);
        if (::unlink(QFile::encodeName(journal).constData()) != 0 && errno != ENOENT)
            fail(QStringLiteral("Unable to remove %1").arg(native(journal)), errno);
        syncFolder(folder);
    } catch (const VerodanError &e) {
        throw VerodanError(
            QStringLiteral("%1. The replacement of the files in %2 is completed the next time the "
                           "workspace is opened (%3).")
                .arg(e.message(), native(folder.isEmpty() ? QDir::currentPath() : folder), replacementJournalName()));
    }
}

} // namespace

QString replacementJournalName()
{
    return QStringLiteral(".verodan-replace.journal");
}

// Unlinking first and then opening with O_EXCL means the content never goes through a link or into
// a file created meanwhile at that name; the open fails instead.
void writeCompleteFile(const QString &folder, const QString &fileName, const QByteArray &content, const QString &modeOf)
{
    const QString path = inFolder(folder, fileName);
    const QByteArray name = QFile::encodeName(path);
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        fail(QStringLiteral("Unable to remove %1").arg(native(path)), errno);
    mode_t mode = 0666;
    struct stat old {};
    // Only the permission bits (07777) of modeOf are copied. When modeOf is empty or cannot be
    // stat'ed, 0666 is used, reduced by the umask at open.
    if (!modeOf.isEmpty() && ::stat(QFile::encodeName(inFolder(folder, modeOf)).constData(), &old) == 0)
        mode = old.st_mode & 07777;
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        fail(QStringLiteral("Unable to create %1").arg(native(path)), errno);
    try {
        // open applies the umask to mode, so fchmod is needed to set a copied mode exactly; the
        // default 0666 is left to the umask.
        if (mode != 0666 && ::fchmod(fd, mode) != 0)
            fail(QStringLiteral("Unable to write %1").arg(native(path)), errno);
        writeAll(fd, content, path);
        if (::fsync(fd) != 0)
            fail(QStringLiteral("Unable to write %1").arg(native(path)), errno);
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            fail(QStringLiteral("Unable to write %1").arg(native(path)), errno);
        // The size is checked after fsync to catch a file system that stored fewer bytes than were
        // written.
        if (qint64(st.st_size) != content.size())
            throw VerodanError(QStringLiteral("Unable to write %1: only %2 of %3 bytes were stored")
                                   .arg(native(path))
                                   .arg(qint64(st.st_size))
                                   .arg(content.size()));
        // EINTR from close is treated as a completed close.
        if (::close(fd) != 0 && errno != EINTR) {
            const int err = errno;
            ::unlink(name.constData());
            fail(QStringLiteral("Unable to write %1").arg(native(path)), err);
        }
    } catch (...) {
        ::close(fd);
        ::unlink(name.constData());
        // Any failure closes and removes the partial file before rethrowing, so no incomplete
        // temporary is left under that name.
        throw;
    }
}

void syncFile(const QString &fileName)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("Unable to write %1").arg(native(fileName)), errno);
    const int rc = ::fsync(fd);
    // errno is saved before close, which could overwrite it, so the reported reason is the one
    // from fsync.
    const int err = errno;
    ::close(fd);
    if (rc != 0)
        fail(QStringLiteral("Unable to write %1").arg(native(fileName)), err);
}

void replaceFilesTogether(const QString &folder, const QList<FileRename> &renames)
{
    QByteArray text = QByteArray(JournalHeader) + '\n';
    for (const FileRename &r : renames) {
        // Every name is checked before anything is written, so a bad name leaves the folder
        // untouched.
        if (!plainName(r.temporary) || !plainName(r.target))
            throw VerodanError(QStringLiteral("Unable to replace \"%1\" by \"%2\": not a file name of the folder")
                                   .arg(r.target, r.temporary));
        // Each journal line is the temporary name, a tab and the target name, for example
        // plan.db.new, tab, plan.db.
        text += r.temporary.toUtf8() + '\t' + r.target.toUtf8() + '\n';
    }
    text += QByteArray(JournalEnd) + '\n';
    // The journal appears under its name whole, or not at all.
    const QString journalTemporary = replacementJournalName() + QStringLiteral(".tmp");
    writeCompleteFile(folder, journalTemporary, text);
    const QString journal = inFolder(folder, replacementJournalName());
    if (::rename(QFile::encodeName(inFolder(folder, journalTemporary)).constData(),
                 QFile::encodeName(journal).constData())
        != 0) {
        const int err = errno;
        QFile::remove(inFolder(folder, journalTemporary));
        fail(QStringLiteral("Unable to write %1").arg(native(journal)), err);
    }
    // The folder is synced so that the journal's name is on the disk before the first rename.
    // After this point completePendingReplacement can recover an interrupted run.
    syncFolder(folder);
    finish(folder, renames, nullptr);
}

QStringList completePendingReplacement(const QString &folder)
{
    // A journal that never took its name: the renames had not begun.
    QFile::remove(inFolder(folder, replacementJournalName() + QStringLiteral(".tmp")));
    const QString journal = inFolder(folder, replacementJournalName());
    QFile f(journal);
    if (!QFileInfo::exists(journal))
        return {};
    if (!f.open(QIODevice::ReadOnly))
        throw VerodanError(QStringLiteral("Unable to read %1, which lists files an interrupted import was "
                                          "replacing: %2")
                               .arg(native(journal), f.errorString()));
    // At most 1 MiB is read. A longer journal is cut short, loses its end line and so is reported
    // as damaged.
    const QList<QByteArray> lines = f.read(1 << 20).split('\n');
    f.close();
    QList<FileRename> renames;
    // The header must be the first line, each following line must be exactly two tab-separated
    // plain names, and an end line must follow. Anything else throws before any file is renamed;
    // lines after end are ignored.
    bool whole = !lines.isEmpty() && lines.first() == JournalHeader;
    bool ended = false;
    for (qsizetype i = 1; whole && i < lines.size(); ++i) {
        if (lines[i] == JournalEnd) {
            ended = true;
            break;
        }
        const QList<QByteArray> f2 = lines[i].split('\t');
        if (f2.size() != 2) {
            whole = false;
            break;
        }
        FileRename r{QString::fromUtf8(f2[0]), QString::fromUtf8(f2[1])};
        whole = plainName(r.temporary) && plainName(r.target);
        renames << r;
    }
    if (!whole || !ended)
        throw VerodanError(QStringLiteral("%1, which lists files an interrupted import was replacing, is damaged; "
                                          "the files were left as they are")
                               .arg(native(journal)));
    QStringList replaced;
    // Uses the same finish path as a fresh replacement. replaced lists only the targets actually
    // renamed in this run.
    finish(folder, renames, &replaced);
    return replaced;
}

} // namespace verodan
