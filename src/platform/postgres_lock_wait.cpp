// PostgreSQL's lock waits for the calibration window's save: the unit's
// transaction waits at most about a second for a lock another session holds
// (lock_timeout), so that the window can show its busy window instead of
// freezing; the statement kept out is then tried again, waiting a few
// milliseconds and rolled back at once, while the busy window is shown.
#include "platform/database.h"
#include "platform/database_internal.h"

#include <QSqlError>

namespace tsl::platform {

Transaction Database::beginWithLockTimeout(int waitMs) {
    Transaction tx = begin();
    // A number of the program's own; 0 would mean no limit at all.
    control(QStringLiteral("SET LOCAL lock_timeout = %1").arg(qMax(1, waitMs)));
    return tx;
}

DbException Database::keptOutOr(DbException e, const QString& sql, const QVariantList& params) {
    if (engine() == Engine::PostgreSQL && e.kind() == DbException::Kind::Busy)
        keptOut_ = KeptOut{sql, params};
    return e;
}

bool Database::keptOutLockFree() {
    if (!keptOut_)
        return true;
    if (!levels_.empty())
        throw DbException(DbException::Kind::Other,
                          QStringLiteral("A write transaction cannot wait inside another transaction."));
    // The statement that waited, run again as it was (the lock it waited
    // for may be a row's, or a table's that it only reads through a key),
    // waiting a few milliseconds at most, and rolled back at once: nothing
    // of it stays, not even a certificate number taken.
    const KeptOut probe = *keptOut_;
    Transaction tx = begin();
    bool ok = true;
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("SET LOCAL lock_timeout = 10"))) {
        ok = false;
    } else {
        ok = q.prepare(probe.sql);
        if (ok) {
            for (const QVariant& p : probe.params)
                q.addBindValue(detail::normalized(p));
            ok = q.exec();
        }
    }
    const QSqlError e = q.lastError();
    q.finish();
    tx.rollback();
    if (!ok) {
        if (detail::isBusy(engine(), e.nativeErrorCode()))
            return false;
        // Another failure: the write meets it and reports it.
        keptOut_.reset();
        throw errorOf(e, probe.sql);
    }
    keptOut_.reset();
    return true;
}

} // namespace tsl::platform
