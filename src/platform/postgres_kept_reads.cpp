// PostgreSQL's kept reads: a read run again and again outside a
// transaction stays prepared on its connection (the most recent few), so
// that each run is a single round trip.
#include "platform/database.h"
#include "platform/database_internal.h"

#include <QSqlError>
#include <algorithm>

namespace tsl::platform {

namespace {
// The reads a PostgreSQL connection keeps prepared: enough for the windows
// that read the same few statements again and again.
constexpr size_t kKeptStatements = 24;
}

QSqlQuery* Database::keptQuery(const QString& sql) {
    auto it = std::find_if(kept_.begin(), kept_.end(), [&](const KeptQuery& k) { return k.sql == sql; });
    if (it != kept_.end()) {
        std::rotate(kept_.begin(), it, it + 1);   // the most recent first
        return &kept_.front().query;
    }
    QSqlQuery q(db_);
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
    // The driver holds the last rows of a kept statement until it runs again:
    // after a long read the statement goes, and its rows with it. The round
    // trips it would save are nothing beside such a read.
    constexpr int kKeptRowsAtMost = 1000;
    if (kept->size() > kKeptRowsAtMost && !kept_.empty() && &kept_.front().query == kept)
        kept_.erase(kept_.begin());
    else
        kept->finish();
}

QSqlQuery* Database::runKept(const QString& sql, const QVariantList& params) {
    // Qt prepares a statement with bound values on PostgreSQL by a round trip
    // of its own and frees it by another after the run. A read that is run
    // again and again outside a transaction keeps its prepared statement, so
    // that each run is a single round trip. Should the kept statement fail
    // (a view changed its columns, the server forgot it), it is dropped and
    // the read runs once more the ordinary way, which reports any error.
    QSqlQuery* kept = keptQuery(sql);
    if (!kept)
        return nullptr;
    for (int i = 0; i < params.size(); ++i) kept->bindValue(i, detail::normalized(params.at(i)));
    if (kept->exec()) {
        lastRowsAffected_ = kept->numRowsAffected();
        return kept;
    }
    // A connection the server ended keeps it until it is opened again, when
    // the kept statements go without a word (letGoOfLostConnection).
    if (!connectionEnded(kept->lastError()))
        kept_.erase(kept_.begin());
    return nullptr;
}

} // namespace tsl::platform
