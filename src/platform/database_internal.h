#pragma once
// What the files of the database layer share among themselves; not for the
// rest of the program.
#include "platform/database.h"

#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

class QSqlDatabase;
class QSqlDriver;
class QSqlQuery;
struct pg_conn;
struct pg_result;
struct sqlite3;

namespace tsl::platform {

// The checks of a SQLite connection's progress handler (Database::watchProgress;
// engine_handles.cpp).
struct Database::ProgressChecks {
    sqlite3* handle = nullptr;   // the connection it is installed on (null: closed)
    std::vector<std::pair<quint64, std::function<bool()>>> checks;
    quint64 last = 0;
    bool installed = false;
    static int onProgress(void* self);
    // Installed while a check is set, and only then.
    void update();
};

} // namespace tsl::platform

namespace tsl::platform::detail {

// The engines' own handles behind Qt's connections, looked up in
// engine_handles.cpp alone. SQLite's connection of an open Qt connection of
// its driver; Qt's PostgreSQL driver's libpq connection (PGconn names the
// struct pg_conn) and the libpq result behind a query (PGresult names
// pg_result). Each null for another driver or none.
sqlite3* sqliteHandle(const QSqlDatabase& db);
pg_conn* libpqConnection(const QSqlDriver* driver);
pg_result* libpqResult(const QSqlQuery& query);

// SQLite's locks on its files made as open-file-description locks, all of
// one file on one description of the process (sqlite_file_locks.cpp), so
// that closing any other handle of the file leaves them. Done once, before
// the first connection opens a file (also before main); called again, it
// does nothing.
void holdSqliteLocksOnOneDescription();
// The errno with which the file system of `file` refused its OFD locks,
// when the engine's locks on it are the process's own for that reason; 0
// when they are OFD locks (or it holds none).
int processLocksOf(const QString& file);
// Tests: the file system of every file whose name `refused` accepts
// refuses OFD locks (EINVAL), as some file systems do; empty: none.
void refuseOfdLocksForTests(std::function<bool(const QString& file)> refused);

// The busy timeout of SQLite connections opened from now on.
extern std::atomic<int> g_busyTimeoutMs;
// How long a write refused as busy is tried again, in all.
extern std::atomic<int> g_busyRetryMs;

// One entry of an error list.
DbError makeError(const QString& text, const QString& source, qint64 number = 0, const QString& state = {});

// Another program's lock outlasted the wait: SQLITE_BUSY (its extended codes
// share the low byte) or PostgreSQL's lock_not_available.
inline bool isBusy(Engine engine, const QString& code) {
    return engine == Engine::SQLite ? (code.toLongLong() & 0xff) == 5 : code == QLatin1String("55P03");
}

// A write refused because the database is read-only: SQLITE_READONLY (and
// its extended codes) or PostgreSQL's read_only_sql_transaction.
inline bool isReadOnly(Engine engine, const QString& code) {
    return engine == Engine::SQLite ? (code.toLongLong() & 0xff) == 8 : code == QLatin1String("25006");
}

// PostgreSQL's SQL states of a connection the server ended or cannot take:
// class 08 (connection exception), admin_shutdown, crash_shutdown,
// cannot_connect_now.
inline bool isConnectionEndedState(const QString& state) {
    return state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") ||
           state == QLatin1String("57P02") || state == QLatin1String("57P03");
}

// A value as the engines take it bound: a bool as 1 or 0, dates and times as
// ISO texts, an invalid date or time as null.
QVariant normalized(const QVariant& v);

} // namespace tsl::platform::detail
