// Kept reads: a read run again and again outside a transaction stays
// prepared on its connection (the most recent few). On PostgreSQL each run
// is then a single round trip; on SQLite the statement is not compiled
// again, which through a segregation view (the view expanded with every
// column of its table) costs more than most look-ups themselves.
#include "platform/database.h"
#include "platform/database_internal.h"

#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>

namespace tsl::platform {

namespace {
// The reads a connection keeps prepared: enough for the windows that read
// the same few statements again and again.
constexpr size_t kKeptStatements = 24;
}

QSqlQuery* Database::keptQuery(const QString& sql) {
    auto it = std::find_if(kept_.begin(), kept_.end(), [&](const KeptQuery& k) { return k.sql == sql; });
    if (it != kept_.end()) {
        std::rotate(kept_.begin(), it, it + 1);   // the most recent first
        return &kept_.front().query;
    }
    QSqlQuery q(db_);
    // SQLite's driver steps through the rows as they are read: read forward
    // only, it keeps none of them once read (the statement is reset after
    // each read, so that it holds no read of the file between reads).
    if (engine() == Engine::SQLite)
        q.setForwardOnly(true);
    if (!q.prepare(sql))
        return nullptr;   // the ordinary run reports why
    if (kept_.size() >= kKeptStatements)
        kept_.pop_back();
    kept_.insert(kept_.begin(), KeptQuery{sql, std::move(q)});
    return &kept_.front().query;
}

void Database::dropKeptQueries() { kept_.clear(); }

void Database::doneWithKept(QSqlQuery* kept) {
    if (!kept)
        return;
    // PostgreSQL's driver holds the last rows of a kept statement until it
    // runs again: after a long read the statement goes, and its rows with
    // it. The round trips it would save are nothing beside such a read.
    // (SQLite's reports no size: its statement is reset, which ends its read.)
    constexpr int kKeptRowsAtMost = 1000;
    if (kept->size() > kKeptRowsAtMost && !kept_.empty() && &kept_.front().query == kept)
        kept_.erase(kept_.begin());
    else
        kept->finish();
}

QSqlQuery* Database::runKept(const QString& sql, const QVariantList& params) {
    // Qt prepares a statement with bound values on PostgreSQL by a round trip
    // of its own and frees it by another after the run; on SQLite it compiles
    // it anew each time. A read that is run again and again outside a
    // transaction keeps its prepared statement. (SQLite compiles a kept
    // statement again by itself when the schema changed under it, a session's
    // views made anew for instance.) Should the kept statement fail (a view
    // changed its columns, the server forgot it, another writer held the
    // file), it is dropped and the read runs once more the ordinary way,
    // which waits for a busy file and reports any error.
    QSqlQuery* kept = keptQuery(sql);
    if (!kept)
        return nullptr;
    for (int i = 0; i < params.size(); ++i) kept->bindValue(i, detail::normalized(params.at(i)));
    if (kept->exec()) {
        // SQLite's driver sizes a statement's rows once, when it is prepared:
        // compiled again over a view that gained or lost columns, the kept
        // statement would read the rows in the old size. It goes, and the
        // read runs the ordinary way.
        int& columns = kept_.front().columns;
        const int now = kept->record().count();
        if (columns < 0)
            columns = now;
        if (columns == now) {
            lastRowsAffected_ = kept->numRowsAffected();
            return kept;
        }
        kept_.erase(kept_.begin());
        return nullptr;
    }
    // A connection the server ended keeps it until it is opened again, when
    // the kept statements go without a word (letGoOfLostConnection).
    if (!connectionEnded(kept->lastError()))
        kept_.erase(kept_.begin());
    return nullptr;
}

} // namespace tsl::platform
