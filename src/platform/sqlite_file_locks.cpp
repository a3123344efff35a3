// SQLite's locks on its files, held on one open file description per file
// so that no other handle of the process can drop them.
//
// SQLite's unix VFS locks a database file and its -shm file with POSIX
// record locks. Those belong to the process and the file: the system drops
// every one of them when the process closes any descriptor of the file,
// whoever opened it (a file chooser's listing, the completer of Qt's print
// dialog, a type or picture probe, a copy, a header read). The next program
// to close the database then takes itself for the last one, checkpoints
// and removes the -wal file this program still writes to: what it writes
// afterwards is lost, and the file may be damaged.
//
// Open-file-description locks (F_OFD_SETLK) belong to the open file
// description they were taken through, not to the process: closing another
// descriptor of the file leaves them, and they conflict with every other
// description's locks and with other programs' POSIX locks alike. The VFS
// calls fcntl through a table it lets a program replace, so every lock call
// of the engine comes here and is made as an OFD lock.
//
// A file system may refuse OFD locks (some network and user-space file
// systems; a system without them). That is decided per file, on the file's
// first lock call: that file alone is then locked as the engine locks it,
// with locks of the process, and the connection says so with what it risks
// (Database::sqliteLockNotice); every other file, another database of the
// same program included, keeps its OFD locks.
//
// The engine keeps the locks of all its connections of one process to one
// file in one record per file (its unixInodeInfo) and takes or releases
// the file's lock through whichever connection's descriptor is at hand:
// taken through one descriptor, released through another. That is sound
// for locks of the process; OFD locks taken on two descriptions would not
// be released so, and two connections would lock each other out. So every
// lock call for a file goes to ONE description per file (device and inode):
// a duplicate, made on the file's first lock call, of the engine's
// descriptor it came through, kept while the engine has any descriptor of
// that file open that it locked through, and closed with the last one (the
// engine closes a descriptor of a file only while the process holds no
// lock on it, or the -shm file once no connection uses it, to let go of
// its locks: closing the last one lets them go here too). Locks of one
// description never conflict among themselves, as a process's own never
// did; F_GETLK reports, as before, only the locks of others.
#include "platform/database_internal.h"

#include <QFile>
#include <QString>
#include <sqlite3.h>

#include <cerrno>
#include <cstdarg>
#include <functional>
#include <string>
#include <fcntl.h>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tsl::platform::detail {

namespace {

using FcntlCall = int (*)(int, int, ...);
using CloseCall = int (*)(int);

// The calls the VFS made before (the system's).
FcntlCall g_fcntl = nullptr;
CloseCall g_close = nullptr;

using FileKey = std::pair<dev_t, ino_t>;

constexpr off_t kToTheEnd = std::numeric_limits<off_t>::max();

// A range of bytes locked, [start, end).
struct Held {
    off_t start;
    off_t end;
    short type;
};

struct LockedFile {
    int description = -1;       // the one description every lock of the file is made on
    bool writable = false;      // it may take a write lock
    std::set<int> engineFds;    // the engine's descriptors of the file it locked through
    std::vector<Held> held;     // what the description holds
    bool heldKnown = true;      // false after a lock not counted from the file's start
    // The file's file system refused an OFD lock (its errno) on the file's
    // first lock call: this file's locks are the process's own, made on
    // the engine's descriptors as the engine makes them (no description).
    int processLocks = 0;
};

std::mutex g_mutex;
std::map<FileKey, LockedFile> g_files;
std::unordered_map<int, FileKey> g_fileOf;   // engine's descriptor -> its file
// Tests: the files (by the name of the engine's descriptor) whose file
// system is to refuse OFD locks.
std::function<bool(const QString&)> g_refuseOfd;

// How a file system (or a system without them) refuses an OFD lock: not
// the answer to a lock another holds.
bool refusesOfdLocks(int error) {
    return error == EINVAL || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS || error == ENOLCK;
}

// The name of a descriptor's file, as the system gives it.
QString nameOf(int fd) {
    char buffer[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buffer, sizeof buffer);
    return n > 0 ? QString::fromLocal8Bit(buffer, qsizetype(n)) : QString();
}

bool mayWrite(int fd) {
    const int flags = g_fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

// A descriptor of the same description, closed in a program this one
// starts, and never 0, 1 or 2 (a write to an output that was closed would
// land in the database).
int duplicate(int fd) { return g_fcntl(fd, F_DUPFD_CLOEXEC, 3); }

// Closes a file's description, its locks let go first: the engine's
// descriptor it was duplicated from may still be open (a descriptor the
// engine keeps to close later), and would keep them otherwise.
void letGo(int description) {
    struct flock all {};
    all.l_type = F_UNLCK;
    all.l_whence = SEEK_SET;
    g_fcntl(description, F_OFD_SETLK, &all);
    g_close(description);
}

// The engine's descriptor `fd` no longer counts for its file; the file's
// description goes with its last one.
void forget(int fd) {
    const auto at = g_fileOf.find(fd);
    if (at == g_fileOf.end()) return;
    const auto file = g_files.find(at->second);
    g_fileOf.erase(at);
    if (file == g_files.end()) return;
    file->second.engineFds.erase(fd);
    if (file->second.engineFds.empty()) {
        if (file->second.description >= 0) letGo(file->second.description);
        g_files.erase(file);
    }
}

// What a description holds after the lock `l` was set on it (as the system
// splits and joins the ranges).
void note(LockedFile& f, const struct flock& l) {
    if (l.l_whence != SEEK_SET) {
        f.heldKnown = false;
        return;
    }
    off_t start = l.l_start;
    off_t end = l.l_len == 0 ? kToTheEnd : l.l_start + l.l_len;
    if (l.l_len < 0) {
        end = l.l_start;
        start = l.l_start + l.l_len;
    }
    std::vector<Held> now;
    for (const Held& h : f.held) {
        if (h.end <= start || h.start >= end) {
            now.push_back(h);
            continue;
        }
        if (h.start < start) now.push_back({h.start, start, h.type});
        if (h.end > end) now.push_back({end, h.end, h.type});
    }
    if (l.l_type != F_UNLCK) now.push_back({start, end, l.l_type});
    f.held = std::move(now);
}

// The file's description was made from a descriptor opened for reading
// only (a connection that could not write the file then) and a connection
// that may write it now asks for a write lock: its descriptor becomes the
// file's description. The read locks held move over first (read locks of
// two descriptions do not conflict), so none is let go on the way.
bool takeWritableDescription(LockedFile& f, int fd) {
    if (!f.heldKnown) return false;
    const int fresh = duplicate(fd);
    if (fresh < 0) return false;
    for (const Held& h : f.held) {
        struct flock l {};
        l.l_type = h.type;
        l.l_whence = SEEK_SET;
        l.l_start = h.start;
        l.l_len = h.end == kToTheEnd ? 0 : h.end - h.start;
        if (g_fcntl(fresh, F_OFD_SETLK, &l) != 0) {
            g_close(fresh);
            return false;
        }
    }
    letGo(f.description);
    f.description = fresh;
    f.writable = true;
    return true;
}

// One lock call of the engine, made on the file's description. (The
// engine asks without waiting, F_SETLK, and tries again itself; a waiting
// F_SETLKW, which a build with SQLITE_ENABLE_SETLK_TIMEOUT makes, would
// hold the other threads' lock calls meanwhile, not their reads and
// writes.)
int lockOnDescription(int fd, int cmd, struct flock* lock) {
    const std::lock_guard<std::mutex> guard(g_mutex);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    const FileKey key{st.st_dev, st.st_ino};
    // A number the engine used for another file before (closed without
    // this wrapper) is that file's no longer.
    if (const auto at = g_fileOf.find(fd); at != g_fileOf.end() && at->second != key) forget(fd);
    LockedFile& f = g_files[key];
    f.engineFds.insert(fd);
    g_fileOf[fd] = key;
    // A file whose file system refuses OFD locks: the engine's own locks.
    if (f.processLocks) return g_fcntl(fd, cmd, lock);
    if (f.description < 0) {
        f.description = duplicate(fd);
        if (f.description < 0) {
            const int e = errno;
            f.engineFds.erase(fd);
            g_fileOf.erase(fd);
            if (f.engineFds.empty()) g_files.erase(key);
            errno = e;
            return -1;
        }
        f.writable = mayWrite(fd);
    }
    if (cmd != F_GETLK && lock->l_type == F_WRLCK && !f.writable && mayWrite(fd)) takeWritableDescription(f, fd);

    struct flock ofd = *lock;
    ofd.l_pid = 0;   // asked of OFD locks
    const int ofdCmd = cmd == F_GETLK ? F_OFD_GETLK : cmd == F_SETLKW ? F_OFD_SETLKW : F_OFD_SETLK;
    int rc;
    if (g_refuseOfd && f.held.empty() && g_refuseOfd(nameOf(fd))) {
        rc = -1;
        errno = EINVAL;
    } else {
        rc = g_fcntl(f.description, ofdCmd, &ofd);
    }
    const int e = errno;
    if (rc != 0 && refusesOfdLocks(e) && f.held.empty() && f.heldKnown) {
        // The file system of this file refuses OFD locks (some network and
        // user-space file systems, a system without them): this file alone
        // is locked as the engine locks it, with locks of the process; the
        // description goes before any such lock is taken (closing it after
        // would drop them). Every other file keeps its OFD locks. The
        // connection says so (Database::sqliteLockNotice).
        g_close(f.description);
        f.description = -1;
        f.processLocks = e;
        return g_fcntl(fd, cmd, lock);
    }
    if (rc == 0) {
        if (cmd == F_GETLK) *lock = ofd;
        else note(f, *lock);
    }
    errno = e;
    return rc;
}

int engineFcntl(int fd, int cmd, ...) {
    va_list args;
    va_start(args, cmd);
    // Every command the engine gives takes one argument or none (the
    // system's own fcntl reads its argument the same way).
    void* arg = va_arg(args, void*);
    va_end(args);
    if (cmd == F_SETLK || cmd == F_SETLKW || cmd == F_GETLK)
        return lockOnDescription(fd, cmd, static_cast<struct flock*>(arg));
    return g_fcntl(fd, cmd, arg);
}

int engineClose(int fd) {
    {
        const std::lock_guard<std::mutex> guard(g_mutex);
        forget(fd);
    }
    return g_close(fd);
}

void install() {
    sqlite3_initialize();
    // The unix VFS variants share one table of calls: set on each all the
    // same, the default first, before any connection opens a file.
    for (sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr); vfs; vfs = vfs->pNext) {
        if (vfs->iVersion < 3 || !vfs->xSetSystemCall || !vfs->xGetSystemCall) continue;
        const auto fcntlNow = reinterpret_cast<FcntlCall>(vfs->xGetSystemCall(vfs, "fcntl"));
        const auto closeNow = reinterpret_cast<CloseCall>(vfs->xGetSystemCall(vfs, "close"));
        if (!fcntlNow || !closeNow) continue;
        if (fcntlNow != &engineFcntl) {
            g_fcntl = fcntlNow;
            vfs->xSetSystemCall(vfs, "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(&engineFcntl));
        }
        if (closeNow != &engineClose) {
            g_close = closeNow;
            vfs->xSetSystemCall(vfs, "close", reinterpret_cast<sqlite3_syscall_ptr>(&engineClose));
        }
    }
}

// Before main: no connection of the process, the tests' and tessaly-db's
// included, takes a lock of the process first.
[[maybe_unused]] const bool g_installedAtStart = (holdSqliteLocksOnOneDescription(), true);

} // namespace

void holdSqliteLocksOnOneDescription() {
    static std::once_flag once;
    std::call_once(once, install);
}

int processLocksOf(const QString& file) {
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) return 0;
    const std::lock_guard<std::mutex> guard(g_mutex);
    const auto at = g_files.find(FileKey{st.st_dev, st.st_ino});
    return at == g_files.end() ? 0 : at->second.processLocks;
}

void refuseOfdLocksForTests(std::function<bool(const QString& file)> refused) {
    const std::lock_guard<std::mutex> guard(g_mutex);
    g_refuseOfd = std::move(refused);
}

} // namespace tsl::platform::detail
