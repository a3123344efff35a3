// The reopen of a connection: after a write refused because the database
// itself was read-only, the connection is opened again (same data source
// and account) before the next write, with the session's state.
#include "platform/database.h"
#include "platform/database_internal.h"

#include "platform/standin.h"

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

void Database::reopenIfDue() {
    if (!reopenDue_ || !levels_.empty())
        return;
    // The session's set-up below runs statements of its own.
    reopenDue_ = false;
    try {
        dropKeptQueries();
        db_.close();
        if (engine() == Engine::SQLite) {
            connectSqlite();
            // The views of the code the session was opened with, whatever the
            // user list says now: the program's session holds that code.
            if (sqliteSession_ && !sqliteSegregation_.isEmpty())
                standin::prepareSqliteSession(*this, sqliteSegregation_);
        } else {
            if (!db_.open()) {
                const QSqlError e = db_.lastError();
                throw DbException(DbException::Kind::Unreachable,
                                  QStringLiteral("The database server of \"%1\" cannot be reached.")
                                      .arg(ds_.name.isEmpty() ? ds_.host : ds_.name),
                                  {makeError((e.databaseText().isEmpty() ? e.text() : e.databaseText()).trimmed(),
                                             QStringLiteral("QPSQL"), 0, e.nativeErrorCode())});
            }
            startPostgresSession();
        }
    } catch (...) {
        reopenDue_ = true;   // tried again before the next attempt
        throw;
    }
}

} // namespace tsl::platform
