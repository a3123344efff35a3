// SQLite: the database's files are still the files the engine has open.
//
// The engine opens the database file, its -wal and its -shm once and keeps
// them open; it never looks at their names again. A database moved to
// another folder while the program runs, a -shm file deleted by hand (and
// made again by the next program that opens the database), a file copied
// over the database: the engine goes on writing to the files it has open,
// a commit reports success, and what it wrote is where no other program
// reads it (a -wal left at the old path, a -shm that no other program
// maps), or it writes over what another program committed meanwhile. For a
// WAL database SQLite does not notice this itself.
//
// So, before each write (the start of a write transaction, a write outside
// one), the names of the three files are looked at (stat only: only the
// engine opens them) and compared, by device and inode, with the files as
// they were when the engine opened them. A file moved, replaced or deleted
// refuses the write, naming that file; nothing is written, and the program
// must be started again.
#include "platform/database.h"
#include "platform/database_internal.h"

#include "platform/ui_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <sqlite3.h>
#include <sys/stat.h>

namespace tsl::platform {

Database::SqliteFileId Database::sqliteFileIdOf(const QString& path) {
    SqliteFileId id;
    id.path = path;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        id.there = true;
        id.device = quint64(st.st_dev);
        id.inode = quint64(st.st_ino);
    }
    return id;
}

void Database::noteSqliteFilesOpen() {
    sqliteFilesOpen_.clear();
    sqliteEngineFile_.clear();
    sqlite3* handle = sqliteHandle();
    if (!handle) return;
    // The name the engine opened (its links followed: the -wal and -shm are
    // beside the file the link leads to).
    const char* engineName = sqlite3_db_filename(handle, "zv");
    if (!engineName || !*engineName) return;
    const QString file = QFile::decodeName(engineName);
    // The database's own name as the data source gives it, and the name the
    // engine took; then the files beside it, where they are (a database in
    // WAL mode, which the engine keeps open while the connection is).
    for (const QString& name : {QFileInfo(ds_.database).absoluteFilePath(), file}) {
        const SqliteFileId id = sqliteFileIdOf(name);
        if (!id.there) continue;
        if (!sqliteFilesOpen_.empty() && sqliteFilesOpen_.front().path == name) continue;
        sqliteFilesOpen_.push_back(id);
    }
    if (sqliteFilesOpen_.empty()) return;
    sqliteEngineFile_ = file;
    noteSqliteSideFilesMade();
}

void Database::noteSqliteSideFilesMade() {
    if (sqliteFilesOpen_.empty() || sqliteEngineFile_.isEmpty()) return;
    // A new database in WAL mode gets its -wal and -shm with its first
    // write: they are this connection's once that is done.
    for (const char* side : {"-wal", "-shm"}) {
        const QString path = sqliteEngineFile_ + QLatin1String(side);
        const bool noted = std::any_of(sqliteFilesOpen_.begin(), sqliteFilesOpen_.end(),
                                       [&](const SqliteFileId& id) { return id.path == path; });
        if (noted) continue;
        SqliteFileId id = sqliteFileIdOf(path);
        id.beside = true;
        if (id.there) sqliteFilesOpen_.push_back(id);
    }
}

bool Database::sqliteFilesStillOpen() const {
    return std::all_of(sqliteFilesOpen_.begin(), sqliteFilesOpen_.end(), [](const SqliteFileId& was) {
        const SqliteFileId now = sqliteFileIdOf(was.path);
        return now.there && now.device == was.device && now.inode == was.inode;
    });
}

void Database::keepOthersFilesOnClose() {
    if (engine() != Engine::SQLite || sqliteFilesOpen_.empty() || sqliteFilesStillOpen()) return;
    // The last connection to close folds the -wal into the database file
    // and removes the -wal and -shm, by their names: with a -shm of its own
    // that is no longer the one under the name, it would fold in only what
    // it knew of, and remove what other programs committed since. Closed
    // without that, it leaves the files under the names to their programs.
    if (sqlite3* handle = sqliteHandle()) sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

void Database::refuseWriteToFilesNotOpen() {
    if (engine() != Engine::SQLite || sqliteFilesOpen_.empty() || sqliteReadOnlyOpen_ != SqliteReadOnlyOpen::No)
        return;
    bool databaseMoved = false;
    QStringList said;
    for (const SqliteFileId& was : sqliteFilesOpen_) {
        const SqliteFileId now = sqliteFileIdOf(was.path);
        if (now.there && now.device == was.device && now.inode == was.inode) continue;
        // The database file moved: the files beside it (and its name through
        // a link) are said with it.
        if (databaseMoved) break;
        QString text;
        if (!was.beside) {
            databaseMoved = true;
            text = now.there ? uiText(QStringLiteral("The database file fff was replaced by another file while this "
                                                     "program had it open."))
                             : uiText(QStringLiteral("The database file fff is no longer there: it was moved, renamed "
                                                     "or deleted while this program had it open."));
        } else {
            text = now.there ? uiText(QStringLiteral("The file fff, which the database keeps beside its file while "
                                                     "it is in use, was deleted and made again while this program had "
                                                     "the database open."))
                             : uiText(QStringLiteral("The file fff, which the database keeps beside its file while "
                                                     "it is in use, was deleted while this program had the database "
                                                     "open."));
        }
        said << text.replace(QLatin1String("fff"), QDir::toNativeSeparators(was.path));
    }
    if (said.isEmpty()) return;
    const QString message = uiText(QStringLiteral("Nothing was written.")) + QLatin1Char(' ') +
                            said.join(QLatin1Char(' ')) + QLatin1Char(' ') +
                            uiText(QStringLiteral("What this program wrote now would go where no other program reads "
                                                  "it. Close the program and start it again; never move, replace or "
                                                  "delete the files of a database in use."));
    throw DbException(DbException::Kind::Other, message,
                      {detail::makeError(message, QStringLiteral("Tessaly"), kDatabaseFilesReplaced)});
}

} // namespace tsl::platform
