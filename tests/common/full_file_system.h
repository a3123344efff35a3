#pragma once
// Disks that take no more, for the tests of what the program writes: a
// folder on a small file system of its own that is full (every write there
// fails with ENOSPC, as on a full disk), or the file-size limit, either way
// (FullDisk); and this thread without root's override of file modes (root
// then meets a file's mode as any account). The file system needs root's
// rights: ok() says whether it could be had, and why not.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUuid>

#include "file_size_limit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tsl::test {

class FullFileSystem {
public:
    // A file system of `bytes` mounted on a folder of its own.
    explicit FullFileSystem(qint64 bytes = 256 * 1024)
        : path_(QDir::tempPath() + QStringLiteral("/tsl-full-") + QUuid::createUuid().toString(QUuid::Id128).left(12)) {
        if (!QDir().mkpath(path_)) {
            whyNot_ = "cannot make " + path_.toStdString();
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
        if (::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
            whyNot_ = "a small file system cannot be mounted here (" + std::string(std::strerror(errno)) +
                      "): run the tests as root to include a full disk";
            QDir().rmdir(path_);
            return;
        }
        mounted_ = true;
    }
    ~FullFileSystem() {
        if (!mounted_) return;
        ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
        QDir().rmdir(path_);
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool ok() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }
    QString filePath(const QString& name) const { return QDir(path_).filePath(name); }
    const QString& path() const { return path_; }

    // Mounts it again read-only (every write there fails with EROFS, for
    // root too): false when it could not be.
    bool makeReadOnly() {
        return mounted_ && ::mount(nullptr, QFile::encodeName(path_).constData(), nullptr,
                                   MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }

    // Takes the room that is left (after the files put there first) with a
    // hidden file of its own.
    void fill() {
        const int fd = ::open(QFile::encodeName(filePath(QStringLiteral(".filler"))).constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return;
        const QByteArray block(4096, 'f');
        for (qsizetype size = block.size(); size > 0; size /= 2)
            while (::write(fd, block.constData(), size_t(size)) == size) {
            }
        ::close(fd);
    }

private:
    QString path_;
    bool mounted_ = false;
    std::string whyNot_;
};

// A disk that takes no more, one of two ways: the file-size limit of this
// process (a write past `limit` bytes fails with EFBIG; any account may set
// it), or a full file system of its own (ENOSPC; skipped, said on the
// standard output, where it cannot be mounted). Files go into folder(): the
// given one for the limit, the file system's own else.
class FullDisk {
public:
    enum class Way { SizeLimit, FileSystem };
    static constexpr Way kWays[] = {Way::SizeLimit, Way::FileSystem};

    FullDisk(Way way, const QString& folderForTheLimit, rlim_t limit = 1000) : folder_(folderForTheLimit), limit_(limit) {
        if (way == Way::SizeLimit) return;
        system_ = std::make_unique<FullFileSystem>();
        if (!system_->ok()) std::printf("Skipped the full disk: %s\n", system_->whyNot().c_str());
        folder_ = system_->path();
    }
    // Whether a full file system can be had here.
    static bool canMount() { return FullFileSystem().ok(); }

    bool ok() const { return !system_ || system_->ok(); }
    bool isFileSystem() const { return system_ != nullptr; }
    const char* name() const { return system_ ? "a full disk" : "a file-size limit"; }
    const QString& folder() const { return folder_; }
    QString filePath(const QString& name) const { return QDir(folder_).filePath(name); }

    // Runs `write` with the disk full, then gives the room back.
    template <typename Write>
    void whileFull(Write&& write) {
        if (system_) {
            system_->fill();
            write();
            QFile::remove(system_->filePath(QStringLiteral(".filler")));
        } else {
            const FileSizeLimit full(limit_);
            write();
        }
    }

private:
    std::unique_ptr<FullFileSystem> system_;
    QString folder_;
    rlim_t limit_;
};

// While it lives, root's override of file modes is given up on this thread
// (reading and writing alike). Nothing to do for another account.
class WithoutRootsOverride {
public:
    WithoutRootsOverride() : ok_(set(false)) {}
    ~WithoutRootsOverride() { set(true); }
    bool ok() const { return ok_; }

private:
    static bool set(bool on) {
        if (::geteuid() != 0) return true;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (::syscall(SYS_capget, &header, data) != 0) return false;
        const unsigned bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        data[0].effective = on ? data[0].effective | bits : data[0].effective & ~bits;
        return ::syscall(SYS_capset, &header, data) == 0;
    }
    bool ok_;
};

} // namespace tsl::test
