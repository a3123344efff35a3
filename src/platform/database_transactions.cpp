// Transactions: write and read transactions, savepoints inside them, the
// named write lock, and the rollback of a transaction a statement spoiled.
#include "platform/database.h"
#include "platform/database_internal.h"

#include <QElapsedTimer>
#include <QSqlError>

namespace tsl::platform {

using detail::isBusy;

void Database::control(const QString& sql) {
    QSqlQuery q(db_);
    if (!q.exec(sql))
        throw errorOf(q.lastError(), sql);
}

void Database::markFailed() {
    if (!levels_.empty())
        levels_.back() = true;
}

Transaction Database::begin() {
    beginLevel();
    return Transaction(*this, int(levels_.size()));
}

Transaction Database::beginRead() {
    beginLevel(true);
    return Transaction(*this, int(levels_.size()));
}

void Database::lockForWrite(const QString& name) {
    if (levels_.empty())
        throw DbException(DbException::Kind::Other, QStringLiteral("A write lock needs a transaction."));
    if (engine() != Engine::PostgreSQL)
        return;
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(hashtextextended(?, 0))"));
    q.addBindValue(name);
    if (!q.exec()) {
        markFailed();
        throw keptOutOr(errorOf(q.lastError(), q.lastQuery()), q.lastQuery(), {name});
    }
}

bool Database::tryLockForWrite(const QString& name) {
    if (levels_.empty())
        throw DbException(DbException::Kind::Other, QStringLiteral("A write lock needs a transaction."));
    if (engine() != Engine::PostgreSQL)
        return true;
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT pg_try_advisory_xact_lock(hashtextextended(?, 0))"));
    q.addBindValue(name);
    if (!q.exec() || !q.next()) {
        markFailed();
        throw errorOf(q.lastError(), q.lastQuery());
    }
    return q.value(0).toBool();
}

void Database::lockForWrite(const QStringList& names) {
    if (levels_.empty())
        throw DbException(DbException::Kind::Other, QStringLiteral("A write lock needs a transaction."));
    if (engine() != Engine::PostgreSQL || names.isEmpty())
        return;
    QStringList ordered = names;
    ordered.sort();
    ordered.removeDuplicates();
    // A list of values is scanned in its order: the locks are taken so.
    QStringList rows;
    QVariantList params;
    for (const QString& n : ordered) {
        rows << QStringLiteral("(?)");
        params << n;
    }
    exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtextextended(v.k, 0)) FROM (VALUES %1) v(k)")
             .arg(rows.join(QStringLiteral(", "))),
         params);
}

void Database::beginLevel(bool readOnly) {
    if (levels_.empty()) {
        if (!readOnly)
            reopenIfOpenedReadOnly();
        reopenIfDue(!readOnly);
        if (engine() == Engine::SQLite) {
            const QString sql = readOnly ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
            // Kept out by other writers longer than the busy timeout: nothing
            // has begun, so it is tried again within the retry time.
            QElapsedTimer started;
            started.start();
            QSqlQuery q(db_);
            bool ok = q.exec(sql);
            while (!ok && isBusy(engine(), q.lastError().nativeErrorCode()) && mayRetryBusy(started))
                ok = q.exec(sql);
            if (!ok)
                throw errorOf(q.lastError(), sql);
        } else {
            // The program's writes are written for READ COMMITTED (each
            // statement sees what was committed before it, also after a
            // wait for a lock), whatever the server's or the database's
            // default_transaction_isolation says (its read-only mode still
            // holds: a database made read-only refuses the write).
            control(readOnly ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                             : QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED"));
        }
    } else {
        control(QStringLiteral("SAVEPOINT tsl_sp%1").arg(levels_.size() + 1));
    }
    if (levels_.empty())
        writeTransaction_ = !readOnly;
    levels_.push_back(false);
}

void Database::commitLevel(int depth) {
    if (depth != int(levels_.size())) {
        rollbackLevel(depth);
        throw DbException(DbException::Kind::Other,
                          QStringLiteral("A transaction was committed while an inner one was still open."));
    }
    if (levels_.back()) {
        rollbackLevel(depth);
        throw DbException(DbException::Kind::Other,
                          QStringLiteral("The transaction was rolled back because one of its statements failed."));
    }
    const QString sql = depth == 1 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE SAVEPOINT tsl_sp%1").arg(depth);
    try {
        control(sql);
    } catch (const DbException&) {
        rollbackLevel(depth);
        throw;
    }
    levels_.pop_back();
    if (depth == 1 && writeTransaction_)
        noteSqliteSideFilesMade();
}

void Database::rollbackLevel(int depth) noexcept {
    if (depth < 1 || depth > int(levels_.size()))
        return;
    QSqlQuery q(db_);
    if (depth == 1) {
        q.exec(QStringLiteral("ROLLBACK"));
    } else {
        q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT tsl_sp%1").arg(depth));
        q.exec(QStringLiteral("RELEASE SAVEPOINT tsl_sp%1").arg(depth));
    }
    levels_.resize(depth - 1);
}

Transaction::~Transaction() {
    if (open_)
        rollback();
}

void Transaction::commit() {
    if (!open_)
        throw DbException(DbException::Kind::Other, QStringLiteral("The transaction is no longer open."));
    open_ = false;
    db_->commitLevel(depth_);
}

void Transaction::rollback() noexcept {
    if (!open_)
        return;
    open_ = false;
    db_->rollbackLevel(depth_);
}

} // namespace tsl::platform
