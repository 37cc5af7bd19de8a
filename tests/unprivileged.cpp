/*
 * Lets tests of file permissions mean something under root by switching the effective user, group
 * and supplementary groups to "nobody". This happens for a scoped region, or for good in a child
 * process, and root comes back when the scope ends. The helpers also report which uid and gid
 * those regions run as, and open a folder tree to them. FileSizeLimit caps file size through
 * RLIMIT_FSIZE with SIGXFSZ ignored, so writes past the cap fail with EFBIG. Every step that
 * cannot be completed aborts the process, so a test never runs under the wrong identity.
 */
#include "tests/unprivileged.h"

#include <QDirIterator>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const struct passwd *nobody()
{
    // Looked up once per process. Without a nobody account these tests cannot mean anything, so
    // the process aborts.
    static const struct passwd *const user = ::getpwnam("nobody");
    if (!user) {
        std::fprintf(stderr, "unprivileged: no user \"nobody\"\n");
        std::abort();
    }
    return user;
}

[[noreturn]] void fail(const char *what)
{
    std::perror(what);
    std::abort();
}

} // namespace

UnprivilegedScope::UnprivilegedScope()
{
    if (::geteuid() != 0)
        return;
    // getgroups(0, nullptr) only returns the count. Root's supplementary groups are then saved so
    // the destructor can put them back.
    const int n = ::getgroups(0, nullptr);
    groups_.resize(size_t(n > 0 ? n : 0));
    if (n > 0 && ::getgroups(n, groups_.data()) != n)
        fail("getgroups");
    // Root's own groups would still open group-writable files: drop them too.
    if (::setgroups(0, nullptr) != 0 || ::setegid(nobody()->pw_gid) != 0 || ::seteuid(nobody()->pw_uid) != 0)
        fail("switching to nobody");
    // Set only after all three switches succeed, so the destructor only undoes a switch that
    // actually happened.
    switched_ = true;
}

UnprivilegedScope::~UnprivilegedScope()
{
    if (!switched_)
        return;
    // The order matters: the effective uid must return to 0 first, because as nobody neither
    // setegid(0) nor setgroups is allowed.
    if (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(groups_.size(), groups_.data()) != 0)
        fail("switching back to root");
}

uid_t unprivilegedUid()
{
    return ::geteuid() == 0 ? nobody()->pw_uid : ::geteuid();
}

gid_t unprivilegedGid()
{
    return ::geteuid() == 0 ? nobody()->pw_gid : ::getegid();
}

void becomeUnprivilegedInChild()
{
    if (::geteuid() != 0)
        return;
    // Groups go first because they can no longer be changed once root is given up. setuid as root
    // sets the real, effective and saved uid, so the child cannot get back to root. On failure the
    // child exits with 127 through _exit, skipping the forked copy's exit handlers.
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody()->pw_gid) != 0 || ::setuid(nobody()->pw_uid) != 0)
        ::_exit(127);
}

void shareWithUnprivileged(const QString &folder)
{
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    // Hidden entries are included so dot files are opened too. Folders get the execute bit so they
    // can be traversed, hence 0777 for folders against 0666 for files.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ::chmod(QFile::encodeName(it.filePath()).constData(), it.fileInfo().isDir() ? 0777 : 0666);
    }
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    // Left at its default, SIGXFSZ would end the process when a write passes the soft limit.
    // Ignored, the write returns EFBIG instead.
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0)
        fail("getrlimit");
    struct rlimit limited = saved_;
    limited.rlim_cur = rlim_t(bytes); // the hard limit stays, so the old one can come back
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0)
        fail("setrlimit");
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    // The handler is restored after the limit, so no write under the restored limit can raise
    // SIGXFSZ into the test's handler early.
    std::signal(SIGXFSZ, savedHandler_);
}
