/*
 * Finds what this process holds on a file by reading the kernel's own listings. heldLocks and
 * heldLockKinds both go through lockLines, which matches each lock line in /proc/self/fdinfo
 * against the file's device and inode, so any name of the file finds the same locks. Both put the
 * fields they keep into a set, so duplicates collapse, and then sort the result. openDescriptors
 * compares the same device and inode with each entry of /proc/self/fd. FileOpenings is separate:
 * it collects inotify open events from its construction on, and take drains them.
 */
#include "held_locks.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/sysmacros.h>

namespace tsl::test {

namespace {

bool statOf(const QString& path, struct stat* st) { return ::stat(QFile::encodeName(path).constData(), st) == 0; }

// The lines of the locks held on `file`, split in their fields ("lock:",
// "1:", kind, "ADVISORY", type, pid, place, first, last).
QList<QList<QByteArray>> lockLines(const QString& file) {
    struct stat st {};
    if (!statOf(file, &st)) return {};
    // As the system writes a file's place: "fe:00:10952932".
    const QByteArray where = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':' +
                             QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':' +
                             QByteArray::number(qulonglong(st.st_ino));
    QList<QList<QByteArray>> lines;
    const QDir fds(QStringLiteral("/proc/self/fdinfo"));
    for (const QString& fd : fds.entryList(QDir::Files)) {
        QFile info(fds.filePath(fd));
        if (!info.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : info.readAll().split('\n')) {
            // "lock:\t1: OFDLCK  ADVISORY  READ -1 fe:00:10952932 128 128"
            if (!line.startsWith("lock:")) continue;
            // simplified turns the tab and runs of spaces into single spaces, so the sample splits
            // into f[0] "lock:", f[2] "OFDLCK", f[4] "READ", f[6] the place, and f[7] and f[8] 128
            // and 128.
            const QList<QByteArray> f = line.simplified().split(' ');
            // A "->" in the kind's place marks a request that is waiting on a lock, not one held,
            // and it shifts the later fields, so the line is skipped.
            if (f.size() < 9 || f.at(2) == "->" || f.at(6) != where) continue;
            lines << f;
        }
    }
    return lines;
}

} // namespace

QStringList heldLocks(const QString& file) {
    QSet<QString> locks;
    for (const QList<QByteArray>& f : lockLines(file))
        locks.insert(QString::fromLatin1(f.at(4) + ' ' + f.at(7) + ' ' + f.at(8)));
    QStringList list(locks.begin(), locks.end());
    list.sort();
    return list;
}

QStringList heldLockKinds(const QString& file) {
    QSet<QString> kinds;
    for (const QList<QByteArray>& f : lockLines(file)) kinds.insert(QString::fromLatin1(f.at(2)));
    QStringList list(kinds.begin(), kinds.end());
    list.sort();
    return list;
}

QStringList databaseLocks(const QString& database) {
    QStringList all;
    for (const QString& l : heldLocks(database)) all << QStringLiteral("db: ") + l;
    for (const QString& l : heldLocks(database + QStringLiteral("-shm"))) all << QStringLiteral("shm: ") + l;
    return all;
}

int openDescriptors(const QString& file) {
    struct stat st {};
    if (!statOf(file, &st)) return 0;
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // System is needed so that entries that are not regular files are listed too; stat follows
    // each link to the open file, so descriptors opened under any name of the file count.
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        struct stat open {};
        if (statOf(fds.filePath(fd), &open) && open.st_dev == st.st_dev && open.st_ino == st.st_ino) ++n;
    }
    return n;
}

// Nonblocking, so that take's read returns once the queue is empty instead of waiting.
FileOpenings::FileOpenings(const QStringList& files) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0) return;
    for (const QString& f : files) {
        const int wd = ::inotify_add_watch(fd_, QFile::encodeName(f).constData(), IN_OPEN);
        // A file that cannot be watched (not there) is left out; watching an inode twice gives
        // back the same descriptor, so the later name wins.
        if (wd >= 0) names_.insert(wd, f);
    }
}

FileOpenings::~FileOpenings() {
    if (fd_ >= 0) ::close(fd_);
}

QStringList FileOpenings::take() {
    // With no watch, take answers "cannot watch" rather than an empty list, so a test expecting no
    // openings fails.
    if (fd_ < 0 || names_.isEmpty()) return {QStringLiteral("cannot watch")};
    QStringList opened;
    // Aligned because events are read in place through a cast.
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
            if (e->mask & IN_OPEN) opened << names_.value(e->wd);
            // Each event is its header plus len bytes of name, which is 0 for a watch on a file
            // itself.
            at += ssize_t(sizeof(struct inotify_event)) + e->len;
        }
    }
    return opened;
}

} // namespace tsl::test
