// SQLite's journal and locking: WAL, the busy handler that lets writers
// take turns, the write lock taken at BEGIN IMMEDIATE (tryBegin,
// writeLockFree) and the retry of a write that other programs kept out.
#include "platform/database.h"
#include "platform/database_internal.h"

#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <sqlite3.h>

namespace tsl::platform {

namespace detail {

// The busy timeout of SQLite connections opened from now on.
std::atomic<int> g_busyTimeoutMs{Database::BusyTimeoutMs};
// How long a write refused as busy is tried again, in all.
std::atomic<int> g_busyRetryMs{Database::BusyRetryMs};

} // namespace detail

using detail::g_busyRetryMs;
using detail::g_busyTimeoutMs;
using detail::isBusy;

void Database::useWalJournal() {
    // WAL (see database.h). The mode stays with the file, so this changes
    // it once; a file opened read-only, or one another connection holds
    // at this moment, keeps its mode until a later connection sets it.
    QSqlQuery wal(db_);
    if (wal.exec(QStringLiteral("PRAGMA zv.journal_mode")) && wal.next() &&
        wal.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        wal.finish();
        wal.exec(QStringLiteral("PRAGMA zv.journal_mode = WAL"));
    }
}

void Database::setDefaultBusyTimeout(int ms) { g_busyTimeoutMs = ms > 0 ? ms : BusyTimeoutMs; }

void Database::setBusyRetryTime(int ms) { g_busyRetryMs = ms > 0 ? ms : BusyRetryMs; }

bool Database::mayRetryBusy(const QElapsedTimer& started) const {
    if (engine() != Engine::SQLite || !levels_.empty())
        return false;
    const QElapsedTimer& since = busyWindow_ ? *busyWindow_ : started;
    // Another attempt may wait a whole busy timeout again.
    if (since.elapsed() + busyTimeoutMs_ > g_busyRetryMs.load())
        return false;
    // A moment's pause lets the writer that holds the database finish (SQLite
    // refuses at once, without waiting, a reader that would block a writer).
    QThread::msleep(20);
    return true;
}

void Database::retryWhileBusy(const std::function<void()>& write) {
    QElapsedTimer started;
    started.start();
    const QElapsedTimer* outer = busyWindow_;
    if (!outer)
        busyWindow_ = &started;
    struct Restore {
        Database* db;
        const QElapsedTimer* outer;
        ~Restore() { db->busyWindow_ = outer; }
    } restore{this, outer};
    for (;;) {
        try {
            write();
            return;
        } catch (const DbException& e) {
            if (e.kind() != DbException::Kind::Busy || !mayRetryBusy(started))
                throw;
        }
    }
}

void Database::setBusyTimeout(int ms) {
    if (engine() != Engine::SQLite)
        return;
    control(QStringLiteral("PRAGMA busy_timeout = %1").arg(qMax(0, ms)));
    busyTimeoutMs_ = qMax(0, ms);
    installBusyWait();
}

void Database::installBusyWait() {
    if (sqlite3* handle = sqliteHandle())
        sqlite3_busy_handler(
            handle, [](void* self, int count) { return static_cast<Database*>(self)->busyWait(count); }, this);
}

int Database::busyWait(int count) {
    if (count == 0)
        busySince_.start();
    if (busySince_.elapsed() >= busyTimeoutMs_)
        return 0;
    QThread::usleep(500 + QRandomGenerator::global()->bounded(1000));
    return 1;
}

std::optional<Transaction> Database::tryBegin(int waitMs) {
    if (!levels_.empty())
        throw DbException(DbException::Kind::Other,
                          QStringLiteral("A write transaction cannot wait inside another transaction."));
    if (engine() != Engine::SQLite)
        return beginWithLockTimeout(waitMs);
    reopenIfOpenedReadOnly();
    reopenIfDue(true);
    const int keep = busyTimeoutMs_;
    busyTimeoutMs_ = qMax(0, waitMs);   // the busy handler's limit for this BEGIN
    QSqlQuery q(db_);
    const bool ok = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
    busyTimeoutMs_ = keep;
    if (!ok) {
        if (isBusy(engine(), q.lastError().nativeErrorCode()))
            return std::nullopt;
        throw errorOf(q.lastError(), QStringLiteral("BEGIN IMMEDIATE"));
    }
    writeTransaction_ = true;
    levels_.push_back(false);
    return Transaction(*this, 1);
}

bool Database::writeLockFree() {
    if (engine() != Engine::SQLite)
        return keptOutLockFree();
    auto tx = tryBegin(0);
    if (!tx)
        return false;
    tx->rollback();
    return true;
}

} // namespace tsl::platform
