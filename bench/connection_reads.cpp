// What a session pays on its connection, against the same work on the
// engine's own terms, in one run (baseline and subject alternating, medians
// of nine rounds; each ratio the median of five repetitions):
//   - 500 reads on a connection that has written / the same reads on a fresh
//     connection, new connections each round (SQLite and PostgreSQL; target
//     at most 1.3);
//   - 500 reads of a segregated user / the same reads of an unsegregated one
//     (SQLite, where a segregated session keeps views and a counter of its
//     own; on PostgreSQL the segregation views are schemas of the database
//     and the session holds nothing of them; target at most 1.3);
//   - 200 one-row write transactions through the program's database layer /
//     plain Qt SQL on the same database, new connections each round (both
//     engines; target at most 1.5).
// SQLite always runs; PostgreSQL runs when TESSALY_TEST_PG names a cluster.
// Exit code 1 when a ratio is above its target.
#include "alternate.h"
#include "bench_databases.h"
#include "platform/database.h"
#include "schema/standin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

using namespace tsl;
using platform::Database;
using platform::Engine;

namespace {

constexpr int kRounds = 9;
constexpr int kReads = 500;
constexpr int kWrites = 200;
constexpr double kReadTarget = 1.3;
constexpr double kWriteTarget = 1.5;

std::unique_ptr<QTemporaryDir> g_tmp;
std::map<Engine, bench::BenchDatabase> g_targets;

QString sqlitePath() { return g_tmp->filePath(QStringLiteral("bench.db")); }

// Another connection to the bench database, as the System Manager (SQLite:
// the file itself, as tessaly-db opens it).
std::shared_ptr<Database> connect(Engine e) {
    if (e == Engine::SQLite) return Database::openSqliteFile(sqlitePath(), false);
    const platform::ConnInfo ci = platform::parseConnInfo(QString::fromUtf8(qgetenv("TESSALY_TEST_PG")));
    platform::DataSource ds = ci.server;
    ds.database = g_targets.at(e).pgName;
    return Database::open(ds, ci.user, ci.password);
}

void reads(Database& db) {
    for (int i = 0; i < kReads; ++i)
        benchmark::DoNotOptimize(
            db.scalar(QStringLiteral("SELECT I4201 FROM zv.inventory WHERE mtag = ?"), {QStringLiteral("MB%1").arg(i % 50)}));
}

// Each timing reads on a new connection: the server gives each connection a
// process of its own, and two connections kept for the whole run would
// measure where those two processes happen to run rather than the write.
double readsOnNewConnection(Engine e, bool written) {
    auto db = connect(e);
    if (written) db->exec(QStringLiteral("UPDATE zv.dummy SET dummy_col = dummy_col + 1"));
    reads(*db);   // untimed: the first reads of a connection
    QElapsedTimer t;
    t.start();
    reads(*db);
    return t.nsecsElapsed() / 1e6;
}

void BM_ReadsAfterWrite(benchmark::State& state, Engine e) {
    bench::Alternation a;
    for (auto _ : state) {
        a = bench::alternateTimed(kRounds, [&] { return readsOnNewConnection(e, false); },
                                  [&] { return readsOnNewConnection(e, true); });
        state.SetIterationTime(a.totalSeconds());
    }
    state.counters["fresh_ms"] = a.baseMedianMs();
    state.counters["written_ms"] = a.subjectMedianMs();
    state.counters["ratio"] = a.ratio();
}

void BM_SegregatedReads(benchmark::State& state) {
    platform::DataSource ds;
    ds.name = QStringLiteral("Bench");
    ds.engine = Engine::SQLite;
    ds.database = sqlitePath();
    // east: segregation EAST; super: ZV, no views.
    auto segregated = Database::open(ds, QStringLiteral("east"), QStringLiteral("east"));
    auto plain = Database::open(ds, QStringLiteral("super"), QStringLiteral("super"));
    bench::Alternation a;
    for (auto _ : state) {
        a = bench::alternate(kRounds, [&] { reads(*plain); }, [&] { reads(*segregated); });
        state.SetIterationTime(a.totalSeconds());
    }
    state.counters["unsegregated_ms"] = a.baseMedianMs();
    state.counters["segregated_ms"] = a.subjectMedianMs();
    state.counters["ratio"] = a.ratio();
}

// The plain Qt connection of the same database.
QSqlDatabase plainConnection(Engine e) {
    const QString name = QStringLiteral("bench-plain-%1").arg(int(e));
    QSqlDatabase db;
    if (e == Engine::SQLite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(sqlitePath());
    } else {
        const platform::ConnInfo ci = platform::parseConnInfo(QString::fromUtf8(qgetenv("TESSALY_TEST_PG")));
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(ci.server.host);
        if (ci.server.port > 0) db.setPort(ci.server.port);
        db.setDatabaseName(g_targets.at(e).pgName);
        db.setUserName(ci.user);
        db.setPassword(ci.password);
    }
    if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
    return db;
}

// Each timing writes on new connections, for the reason the reads do: two
// connections kept for the whole run measure where the server happened to
// run their two processes (on a machine busy with other work, one of them
// may share its core with a build for the whole run).
void BM_WriteTransactions(benchmark::State& state, Engine e) {
    const QString table = e == Engine::SQLite ? QStringLiteral("bench_rows") : QStringLiteral("zv.bench_rows");
    int n = 0;
    bool failed = false;
    bench::Alternation a;
    auto plainWrites = [&](QSqlDatabase& plain, int count) {
        for (int i = 0; i < count; ++i) {
            plain.transaction();
            QSqlQuery q(plain);
            q.prepare(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (n) VALUES (?)"));
            q.addBindValue(++n);
            failed = !q.exec() || failed;
            failed = !plain.commit() || failed;
        }
    };
    auto ourWrites = [&](Database& ours, int count) {
        for (int i = 0; i < count; ++i) {
            auto tx = ours.begin();
            ours.exec(QStringLiteral("INSERT INTO zv.bench_rows (n) VALUES (?)"), {++n});
            tx.commit();
        }
    };
    for (auto _ : state) {
        a = bench::alternateTimed(
            kRounds,
            [&] {
                QString name;
                double ms = 0;
                {
                    QSqlDatabase plain = plainConnection(e);
                    name = plain.connectionName();
                    plainWrites(plain, 1);   // untimed: the first write of a connection
                    QElapsedTimer t;
                    t.start();
                    plainWrites(plain, kWrites);
                    ms = t.nsecsElapsed() / 1e6;
                    plain.close();
                }
                QSqlDatabase::removeDatabase(name);
                return ms;
            },
            [&] {
                auto ours = connect(e);
                ourWrites(*ours, 1);
                QElapsedTimer t;
                t.start();
                ourWrites(*ours, kWrites);
                return t.nsecsElapsed() / 1e6;
            });
        state.SetIterationTime(a.totalSeconds());
    }
    if (failed) state.SkipWithError("a plain write failed");
    state.counters["plain_ms"] = a.baseMedianMs();
    state.counters["layer_ms"] = a.subjectMedianMs();
    state.counters["ratio"] = a.ratio();
}

void fill(Engine e, Database& db) {
    for (int i = 0; i < 50; ++i)
        db.exec(QStringLiteral("INSERT INTO zv.inventory (mtag, I4201, I4240) VALUES (?, ?, 'EAST')"),
                {QStringLiteral("MB%1").arg(i), QStringLiteral("BENCH-%1").arg(i)});
    db.exec(QStringLiteral("CREATE TABLE zv.bench_rows (n integer)"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_tmp = std::make_unique<QTemporaryDir>();

    const auto engines = bench::benchEngines();
    struct Measure {
        std::string name;
        std::string what;
        double target;
    };
    std::vector<Measure> measures;
    for (auto& [e, name] : engines) {
        try {
            if (e == Engine::SQLite) {
                // With the demo accounts, for the segregated session.
                g_targets[e] = bench::makeBenchDatabase(e, sqlitePath(), QStringLiteral("tsl_bench_reads"));
                schema::standin::CreateOptions opts;
                opts.demo = true;
                opts.sysMgrPassword = QStringLiteral("zv");
                schema::standin::create(*g_targets[e].db, opts);
                g_targets[e].db->exec(QStringLiteral("DELETE FROM zv.inventory WHERE mtag LIKE 'MB%'"));
            } else {
                g_targets[e] = bench::makeStandInBenchDatabase(e, sqlitePath(), QStringLiteral("tsl_bench_reads"));
            }
            fill(e, *g_targets[e].db);
        } catch (const std::exception& ex) {
            std::fprintf(stderr, "%s: cannot make the bench database: %s\n", name.c_str(), ex.what());
            // The connections go before the application object does.
            g_targets.clear();
            return 2;
        }
        benchmark::RegisterBenchmark(("ReadsAfterWrite/" + name).c_str(), BM_ReadsAfterWrite, e)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
        measures.push_back({"ReadsAfterWrite/" + name, "reads on a connection that has written / on a fresh one",
                            kReadTarget});
        if (e == Engine::SQLite) {
            benchmark::RegisterBenchmark(("SegregatedReads/" + name).c_str(), BM_SegregatedReads)
                ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
            measures.push_back({"SegregatedReads/" + name, "reads of a segregated user / of an unsegregated one",
                                kReadTarget});
        }
        benchmark::RegisterBenchmark(("WriteTransactions/" + name).c_str(), BM_WriteTransactions, e)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
        measures.push_back({"WriteTransactions/" + name, "200 one-row write transactions / plain Qt SQL",
                            kWriteTarget});
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    int rc = 0;
    for (const Measure& m : measures) {
        const auto it = reporter.ratios.find(m.name);
        if (it == reporter.ratios.end()) {
            std::printf("%s: not measured\n", m.name.c_str());
            rc = 1;
            continue;
        }
        std::printf("%s: %s = %.2f (median of 5 repetitions of %d; target at most %.2f) %s\n", m.name.c_str(), m.what.c_str(), it->second,
                    kRounds, m.target, it->second <= m.target ? "ok" : "TOO HIGH");
        if (it->second > m.target) rc = 1;
    }
    for (auto& [e, t] : g_targets) bench::dropBenchDatabase(t);
    g_targets.clear();
    return rc;
}
