#pragma once
// The database files no file written for the user may replace. Written over
// one of them (a PDF printed, a document saved or a datasheet exported under
// its name), a database this process has open would be replaced under its
// connection, and the work written after it would go with the replaced file;
// another program's database, or its -wal, -shm or -journal file, would be
// lost with everything that program keeps in it.
#include <QString>

namespace tsl::platform {

// Whether `path` names (through links, by device and inode) a database file
// a connection of this process has open, or one of the files beside it (its
// -wal, -shm or -journal file). False when nothing of that name is there.
bool isOpenDatabaseFile(const QString& path);

// What `path` (through links) is to a database: nothing; a file of a
// database this process has open (isOpenDatabaseFile), or the -wal, -shm or
// -journal name beside one, there yet or not; or an SQLite database of any
// program (its file begins "SQLite format 3" and a NUL), or the -wal, -shm
// or -journal name beside one. A database this process has open is never
// opened to read its first bytes: closing that handle would drop the locks
// the engine holds on it.
enum class DatabaseFile { None, OpenHere, Sqlite };
DatabaseFile databaseFileAt(const QString& path);

// Why no file for the user may be written at `path`, in the user's
// language, when it is a database's file (databaseFileAt), named through
// its links; empty when it is none.
QString databaseFileRefusal(const QString& path);

// The connection `connection` has the database file `path` open (a later
// call for the same connection replaces its file); forget it when it closes.
void noteOpenDatabaseFile(const QString& connection, const QString& path);
void forgetOpenDatabaseFile(const QString& connection);

} // namespace tsl::platform
