#pragma once
// The databases of the benchmarks: one of its own per engine, SQLite in a
// file, PostgreSQL in the cluster named by TESSALY_TEST_PG (a libpq
// connection text of a superuser, as scripts/test and scripts/pg-cluster
// give it), dropped again at the end.
#include "platform/database.h"
#include "schema/own_tables.h"
#include "schema/standin.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tsl::bench {

struct BenchDatabase {
    std::shared_ptr<platform::Database> db;
    std::shared_ptr<platform::Database> admin;   // PostgreSQL: the cluster connection that made it
    QString pgName;
};

// The engines to measure: SQLite always, PostgreSQL when a cluster is named.
inline std::vector<std::pair<platform::Engine, std::string>> benchEngines() {
    std::vector<std::pair<platform::Engine, std::string>> engines = {{platform::Engine::SQLite, "SQLite"}};
    if (!qgetenv("TESSALY_TEST_PG").isEmpty()) engines.push_back({platform::Engine::PostgreSQL, "PostgreSQL"});
    else std::printf("PostgreSQL not measured: TESSALY_TEST_PG is not set\n");
    return engines;
}

// A new, empty database: the SQLite file at sqlitePath, or the PostgreSQL
// database pgPrefix_<process id>. Throws platform::DbException.
inline BenchDatabase makeBenchDatabase(platform::Engine e, const QString& sqlitePath, const QString& pgPrefix) {
    BenchDatabase t;
    if (e == platform::Engine::SQLite) {
        t.db = platform::Database::openSqliteFile(sqlitePath, true);
        return t;
    }
    const platform::ConnInfo ci = platform::parseConnInfo(QString::fromUtf8(qgetenv("TESSALY_TEST_PG")));
    t.admin = platform::Database::open(ci.server, ci.user, ci.password);
    t.pgName = QStringLiteral("%1_%2").arg(pgPrefix).arg(QCoreApplication::applicationPid());
    t.admin->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + t.pgName);
    t.admin->exec(QStringLiteral("CREATE DATABASE ") + t.pgName);
    platform::DataSource ds = ci.server;
    ds.database = t.pgName;
    t.db = platform::Database::open(ds, ci.user, ci.password);
    return t;
}

// The same, holding the asset product's stand-in schema (no demo data) and
// Tessaly's own tables.
inline BenchDatabase makeStandInBenchDatabase(platform::Engine e, const QString& sqlitePath, const QString& pgPrefix) {
    BenchDatabase t = makeBenchDatabase(e, sqlitePath, pgPrefix);
    schema::standin::CreateOptions opts;
    opts.demo = false;
    opts.sysMgrPassword = QStringLiteral("zv");
    schema::standin::create(*t.db, opts);
    schema::createAllOwnTables(*t.db);
    return t;
}

// A database just filled, brought to the state a laboratory's database is in
// (PostgreSQL: every row's visibility written down and the statistics taken,
// VACUUM ANALYZE), so that the server's own clean-up of the rows just
// written (autovacuum, which starts on a table that took many rows) does not
// run beside the timings of some rounds and not of others, and no first
// read pays for marking the rows it reads. Nothing on SQLite.
inline void settle(platform::Database& db) {
    if (db.engine() == platform::Engine::PostgreSQL) db.exec(QStringLiteral("VACUUM ANALYZE"));
}

// SQLite: the write-ahead log emptied into the file before a timing, so
// that a timing never pays for copying what the timings before it wrote:
// the commit that fills the log past its limit copies every page in it, on
// a busy machine at the pace of the disk, whichever side of the comparison
// it falls to. Nothing on PostgreSQL.
inline void emptyWriteAheadLog(platform::Database& db) {
    if (db.engine() == platform::Engine::SQLite) db.exec(QStringLiteral("PRAGMA zv.wal_checkpoint(TRUNCATE)"));
}

// Closes the connection and drops a PostgreSQL database.
inline void dropBenchDatabase(BenchDatabase& t) {
    t.db.reset();
    if (t.admin && !t.pgName.isEmpty()) {
        try {
            t.admin->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + t.pgName);
        } catch (...) {
        }
    }
}

} // namespace tsl::bench
