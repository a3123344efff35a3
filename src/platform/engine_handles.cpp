// The engines' own handles behind Qt's connections, looked up here alone
// (SQLite's connection, PostgreSQL's connection and a query's result), and
// what the layer sets on them through that: the progress handler of a
// SQLite connection, shared by every user of it.
#include "platform/database.h"
#include "platform/database_internal.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <algorithm>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace tsl::platform {

namespace detail {

namespace {

// A driver's handle of the type named (Qt names a client library's handle
// by its struct or by its typedef, depending on how it was built).
void* handleOf(const QVariant& h, const char* type, const char* other = nullptr) {
    if (!h.isValid()) return nullptr;
    if (qstrcmp(h.typeName(), type) != 0 && !(other && qstrcmp(h.typeName(), other) == 0)) return nullptr;
    return *static_cast<void* const*>(h.constData());
}

} // namespace

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    if (!db.isValid() || !db.isOpen() || !db.driver()) return nullptr;
    return static_cast<sqlite3*>(handleOf(db.driver()->handle(), "sqlite3*"));
}

pg_conn* libpqConnection(const QSqlDriver* driver) {
    return driver ? static_cast<pg_conn*>(handleOf(driver->handle(), "PGconn*", "pg_conn*")) : nullptr;
}

pg_result* libpqResult(const QSqlQuery& query) {
    const QSqlResult* result = query.result();
    return result ? static_cast<pg_result*>(handleOf(result->handle(), "PGresult*", "pg_result*")) : nullptr;
}

} // namespace detail

sqlite3* Database::sqliteHandle() const {
    return engine() == Engine::SQLite ? detail::sqliteHandle(db_) : nullptr;
}

// ---------------------------------------------------------------------------
// The progress handler: SQLite keeps one a connection, so the layer installs
// it itself and asks each check set through watchProgress in turn.

namespace {
// Every so many of the engine's steps: a few thousand a millisecond.
constexpr int kProgressSteps = 1000;
} // namespace

int Database::ProgressChecks::onProgress(void* self) {
    for (const auto& check : static_cast<ProgressChecks*>(self)->checks)
        if (check.second()) return 1;   // the statement is interrupted
    return 0;
}

void Database::ProgressChecks::update() {
    // Only while a check is set does the engine call out between its steps.
    const bool wanted = handle && !checks.empty();
    if (wanted == installed) return;
    if (handle) sqlite3_progress_handler(handle, wanted ? kProgressSteps : 0, wanted ? &onProgress : nullptr, this);
    installed = wanted;
}

void Database::attachProgressChecks() {
    ProgressChecks& p = *progress_;
    p.handle = sqliteHandle();
    p.installed = false;   // a connection opened anew has none
    p.update();
}

void Database::detachProgressChecks() {
    ProgressChecks& p = *progress_;
    if (p.handle && p.installed) sqlite3_progress_handler(p.handle, 0, nullptr, nullptr);
    p.handle = nullptr;
    p.installed = false;
}

Database::ProgressCheck Database::watchProgress(std::function<bool()> stop) {
    ProgressCheck c;
    if (engine() != Engine::SQLite || !stop) return c;
    ProgressChecks& p = *progress_;
    c.checks_ = progress_;
    c.id_ = ++p.last;
    p.checks.emplace_back(c.id_, std::move(stop));
    p.update();
    return c;
}

Database::ProgressCheck::ProgressCheck(ProgressCheck&& o) noexcept : checks_(std::move(o.checks_)), id_(o.id_) {
    o.checks_.reset();
}

Database::ProgressCheck& Database::ProgressCheck::operator=(ProgressCheck&& o) noexcept {
    if (this != &o) {
        release();
        checks_ = std::move(o.checks_);
        id_ = o.id_;
        o.checks_.reset();
    }
    return *this;
}

Database::ProgressCheck::~ProgressCheck() { release(); }

void Database::ProgressCheck::release() {
    const auto p = checks_.lock();
    checks_.reset();
    if (!p) return;   // the connection is gone, and its handler with it
    auto& list = p->checks;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& c) { return c.first == id_; }), list.end());
    p->update();
}

} // namespace tsl::platform
