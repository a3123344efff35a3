#pragma once
// What the process does with an embedded database's files, as the system
// tells it: the locks held on them, the descriptors open, each opening.
#include <QHash>
#include <QString>
#include <QStringList>

namespace tsl::test {

// The locks this process holds on `file` (found by its device and inode),
// as the system lists them for the open file descriptions of the process
// (/proc/self/fdinfo): POSIX record locks and open-file-description locks
// alike, each once, as "READ 128 128" (kind, first and last byte). Empty
// when the file is not there.
QStringList heldLocks(const QString& file);

// The kinds of the locks this process holds on `file`: "OFDLCK" (an open
// file description's), "POSIX" (the process's), each once, sorted.
QStringList heldLockKinds(const QString& file);

// The engine's locks on an SQLite database: those on the file ("db: READ
// ...") and on its -shm file ("shm: READ ...").
QStringList databaseLocks(const QString& database);

// How many descriptors of this process are open on `file` (by device and
// inode).
int openDescriptors(const QString& file);

// Counts every opening of the files named (by anyone, through any name),
// from its construction on, as the system reports it (inotify).
class FileOpenings {
public:
    explicit FileOpenings(const QStringList& files);
    ~FileOpenings();
    FileOpenings(const FileOpenings&) = delete;
    FileOpenings& operator=(const FileOpenings&) = delete;

    // The names of the files opened since the last call (one entry an
    // opening); "cannot watch" when the system would not watch them.
    QStringList take();

private:
    int fd_ = -1;
    QHash<int, QString> names_;
};

} // namespace tsl::test
