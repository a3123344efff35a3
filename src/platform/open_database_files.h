#pragma once
// The database files this process has open: a file written over one of them
// (a PDF printed, a document saved or a datasheet exported under its name)
// would replace the database under the open connection, and the work written
// after it would go with the replaced file.
#include <QString>

namespace tsl::platform {

// Whether `path` names (through links, by device and inode) a database file
// a connection of this process has open, or one of the files beside it (its
// -wal, -shm or -journal file). False when nothing of that name is there.
bool isOpenDatabaseFile(const QString& path);

// The connection `connection` has the database file `path` open (a later
// call for the same connection replaces its file); forget it when it closes.
void noteOpenDatabaseFile(const QString& connection, const QString& path);
void forgetOpenDatabaseFile(const QString& connection);

} // namespace tsl::platform
