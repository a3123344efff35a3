// The reopen of a connection: after the server ended it (PostgreSQL: a
// server restarted, the session's server process ended), before the next
// statement; after a write refused because the database itself was
// read-only, before the next write. Same data source and account, with the
// session's state, and without a new log-on. (PostgreSQL's set-up and the
// check of a connection the server ended are in postgres_connection.cpp.)
#include "platform/database.h"
#include "platform/database_internal.h"

#include "platform/asset_session.h"

#include <QSqlError>

namespace tsl::platform {

using detail::makeError;

bool Database::databaseReadOnly() {
    if (engine() == Engine::PostgreSQL) {
        // A write inside a read transaction of the program's own is refused
        // by that transaction; anywhere else the server is read-only.
        return levels_.empty() || writeTransaction_;
    }
    // PRAGMA query_only (the report session's guard) refuses every write of
    // the connection with the same code as a read-only file.
    QSqlQuery q(db_);
    if (q.exec(QStringLiteral("PRAGMA query_only")) && q.next() && q.value(0).toInt() != 0)
        return false;
    return true;
}

void Database::reopenIfDue(bool forWrite) {
    if (!levels_.empty())
        return;
    // A file read as one that nothing writes, written by another program since.
    followSqliteFile();
    if (!reconnectDue_ && serverEndedConnection())
        reconnectDue_ = true;
    if (!reconnectDue_ && !(reopenDue_ && forWrite)) {
        // A write goes to the files the engine has open: only while they
        // are still the database's (SQLite; a connection opened again just
        // now has the files as they are).
        if (forWrite)
            refuseWriteToFilesNotOpen();
        return;
    }
    // The session's set-up below runs statements of its own.
    const bool readOnlyDue = reopenDue_, lostDue = reconnectDue_;
    reopenDue_ = reconnectDue_ = false;
    try {
        if (engine() == Engine::SQLite) {
            dropKeptQueries();
            releaseInterruptTarget();
            detachProgressChecks();
            keepOthersFilesOnClose();
            db_.close();
            connectSqlite();
            // The views of the code the session was opened with, whatever the
            // user list says now: the program's session holds that code.
            if (sqliteSession_ && !sqliteSegregation_.isEmpty())
                asset_session::prepareSqliteSession(*this, sqliteSegregation_);
        } else {
            // The server's side of a session is its settings (the kept
            // statements went with the old connection, and are prepared
            // again as they are read); the segregation views are the
            // server's own, named by the session's code.
            reconnectPostgres();
        }
    } catch (...) {
        // Tried again before the next attempt.
        reopenDue_ = readOnlyDue;
        reconnectDue_ = lostDue || engine() == Engine::PostgreSQL;
        throw;
    }
}

void Database::ensureConnected() { reopenIfDue(false); }

void Database::reopenIfOpenedReadOnly() {
    // Whether the database is writable again is found by opening it: the
    // write transaction that follows needs the ordinary way in.
    if (levels_.empty() && sqliteReadOnlyOpen_ != SqliteReadOnlyOpen::No)
        reopenDue_ = true;
}

} // namespace tsl::platform
