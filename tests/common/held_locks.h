#pragma once
// The locks a database engine holds on its files, as the system lists them.
#include <QString>
#include <QStringList>

namespace tsl::test {

// The locks this process holds on `file` (found by its device and inode),
// as the system lists them for the open file descriptions of the process
// (/proc/self/fdinfo): POSIX record locks and open-file-description locks
// alike, each once, as "READ 128 128" (kind, first and last byte). Empty
// when the file is not there.
QStringList heldLocks(const QString& file);

// The engine's locks on an SQLite database: those on the file ("db: READ
// ...") and on its -shm file ("shm: READ ...").
QStringList databaseLocks(const QString& database);

// How many descriptors of this process are open on `file` (by device and
// inode).
int openDescriptors(const QString& file);

} // namespace tsl::test
