/*
 * Test helpers that make file writes fail on Linux. FileSizeLimit lowers the soft RLIMIT_FSIZE and
 * ignores SIGXFSZ, so a write past the limit returns an error instead of ending the process; its
 * destructor restores both. ReadOnlyFolder escalates until a probe file can no longer be created:
 * first it drops the write permission; for root it then switches the thread's filesystem uid to
 * nobody; last it sets the immutable attribute. Its destructor undoes whichever steps held.
 */
#include "file_faults.h"

#ifdef __linux__
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>

namespace {

constexpr QFile::Permissions read_all = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;

} // namespace

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &old_);
    // Only the soft limit changes; the hard limit is kept, so restoring the old limit later is
    // allowed.
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
    // SIGXFSZ would end the process by default.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
}

ReadOnlyFolder::ReadOnlyFolder(const QString& path) : path_(path.toLocal8Bit())
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    if (!writable()) return;
    // Root ignores permission bits, so the probe still succeeded.
    if (geteuid() == 0) {
        constexpr uid_t nobody = 65534;
        QFile::setPermissions(path, read_all | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
        for (const QFileInfo& file : QDir(path).entryInfoList(QDir::Files | QDir::Hidden))
            QFile::setPermissions(file.filePath(), file.permissions() | read_all);
        setfsuid(nobody);
        // setfsuid(-1) changes nothing and returns the current fsuid, which confirms the switch.
        as_nobody_ = static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))) == nobody;
        if (!writable()) return;
    }
    set_immutable(true);
    immutable_ = !writable();
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    // Back to root first, so the steps below act with root's file identity.
    if (as_nobody_) setfsuid(0);
    if (immutable_) set_immutable(false);
    QFile::setPermissions(QString::fromLocal8Bit(path_),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool ReadOnlyFolder::writable() const
{
    const QByteArray probe = path_ + "/.probe";
    const int fd = ::open(probe.constData(), O_CREAT | O_WRONLY, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.constData());
    return true;
}

void ReadOnlyFolder::set_immutable(bool on)
{
    const int fd = ::open(path_.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    int flags = 0;
    // Read-modify-write keeps the folder's other attribute flags.
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
}
#endif
