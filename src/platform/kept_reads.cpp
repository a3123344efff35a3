// Kept reads: a read run again and again outside a transaction stays
// prepared on its connection (the most recent few). On PostgreSQL each run
// is then a single round trip; on SQLite the statement is not compiled
// again, which through a segregation view (the view expanded with every
// column of its table) costs more than most look-ups themselves. On SQLite
// the statement is the layer's own (SqliteStatementRows), bound and stepped
// by it; on PostgreSQL it is the driver's prepared statement.
#include "platform/database.h"
#include "platform/database_internal.h"
#include "platform/sqlite_statement_rows.h"

#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>

namespace tsl::platform {

namespace {
// The reads a connection keeps prepared: enough for the windows that read
// the same few statements again and again.
constexpr size_t kKeptStatements = 24;
}

Database::KeptQuery::KeptQuery(QString s, QSqlQuery q) : sql(std::move(s)), query(std::move(q)) {}
Database::KeptQuery::KeptQuery(KeptQuery&&) noexcept = default;
Database::KeptQuery& Database::KeptQuery::operator=(KeptQuery&&) noexcept = default;
Database::KeptQuery::~KeptQuery() = default;

Database::KeptQuery* Database::keptQuery(const QString& sql) {
    auto it = std::find_if(kept_.begin(), kept_.end(), [&](const KeptQuery& k) { return k.sql == sql; });
    if (it != kept_.end()) {
        std::rotate(kept_.begin(), it, it + 1);   // the most recent first
        return &kept_.front();
    }
    KeptQuery k(sql, QSqlQuery());
    if (engine() == Engine::SQLite) {
        // Compiled once; SQLite compiles it again by itself when the schema
        // changed under it (a session's views made anew, for instance), and
        // the statement then reads its columns again.
        k.statement.reset(new SqliteStatementRows(*this, sql, SqliteStatementRows::Kept{}));
    } else {
        QSqlQuery q(db_);
        if (!q.prepare(sql))
            return nullptr;   // the ordinary run reports why
        k.query = std::move(q);
    }
    if (kept_.size() >= kKeptStatements)
        kept_.pop_back();
    kept_.insert(kept_.begin(), std::move(k));
    return &kept_.front();
}

void Database::dropKeptQueries() { kept_.clear(); }

void Database::doneWithKept(KeptQuery* kept) {
    if (!kept)
        return;
    // SQLite: the statement is reset, which ends its read of the file.
    if (kept->statement) {
        kept->statement->reset();
        return;
    }
    // PostgreSQL's driver holds the last rows of a kept statement until it
    // runs again: after a long read the statement goes, and its rows with
    // it. The round trips it would save are nothing beside such a read.
    constexpr int kKeptRowsAtMost = 1000;
    if (kept->query.size() > kKeptRowsAtMost && !kept_.empty() && &kept_.front() == kept)
        kept_.erase(kept_.begin());
    else
        kept->query.finish();
}

Database::KeptQuery* Database::runKept(const QString& sql, const QVariantList& params) {
    // Qt prepares a statement with bound values on PostgreSQL by a round trip
    // of its own and frees it by another after the run; on SQLite it compiles
    // it anew each time. A read that is run again and again outside a
    // transaction keeps its prepared statement.
    KeptQuery* kept = keptQuery(sql);
    if (!kept)
        return nullptr;
    if (kept->statement) {
        // SQLite: bound here, stepped by the reader; a failure to step is
        // the read's (the first row kept out by another program's lock is
        // tried again by the statement as exec() tries a statement again).
        kept->statement->bind(params);
        return kept;
    }
    QSqlQuery& q = kept->query;
    for (int i = 0; i < params.size(); ++i) q.bindValue(i, detail::normalized(params.at(i)));
    if (q.exec()) {
        // The driver reads the result's columns from each run's result, so a
        // view made anew with other columns reads as it now is (the server
        // itself refuses to run a prepared statement whose result changed,
        // and the read then runs the ordinary way, below).
        lastRowsAffected_ = q.numRowsAffected();
        return kept;
    }
    // Should the kept statement fail (the server forgot it, a view changed
    // its columns), it is dropped and the read runs once more the ordinary
    // way, which reports any error. A connection the server ended keeps it
    // until it is opened again, when the kept statements go without a word
    // (letGoOfLostConnection).
    if (!connectionEnded(q.lastError()))
        kept_.erase(kept_.begin());
    return nullptr;
}

} // namespace tsl::platform
