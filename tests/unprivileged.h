#pragma once
#include <QString>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

// File modes do not bind root, and the suite runs as root in CI. A test of what a
// user cannot read or write runs that part as the unprivileged user "nobody" when
// the process is root; otherwise the modes bind already and nothing changes.
class UnprivilegedScope {
public:
    UnprivilegedScope();
    ~UnprivilegedScope();
    UnprivilegedScope(const UnprivilegedScope &) = delete;
    UnprivilegedScope &operator=(const UnprivilegedScope &) = delete;

private:
    bool switched_ = false;
    std::vector<gid_t> groups_;
};

// The user and group the unprivileged parts run as (nobody when root, else ourselves).
uid_t unprivilegedUid();
gid_t unprivilegedGid();
// In a child process before it runs a program (QProcess's child modifier): become
// that user for good. Does nothing when not root.
void becomeUnprivilegedInChild();
// The folder and what is in it, open to that user: folders 0777, files 0666, as
// a user's own workspace would be.
void shareWithUnprivileged(const QString &folder);

// Any file this process writes stops growing at the given size, as on a full disk:
// writes beyond it fail (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    struct rlimit saved_ {};
    void (*savedHandler_)(int) = nullptr;
};
