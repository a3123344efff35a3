// The datasheet library at a large laboratory's size, on databases made by
// the grower, against baselines in the same run (baseline and subject
// alternate; medians of at least five timings each):
//
// - one datasheet of 13 steps opened through the datasheet store while the
//   step table holds 935,000 steps (10,000 datasheets), against the same
//   datasheet opened while it holds 85,000: at most 1.3 (an open takes a few
//   milliseconds: each timing is 5 opens, on PostgreSQL on a new connection,
//   9 rounds alternate, and the ratio is the median of 5 repetitions of
//   that);
// - 20 datasheets deleted through the library's deletion (their steps, then
//   their headers) at 935,000 steps, against one DELETE of the steps and one
//   of the headers of 20 other datasheets in twin tables of the same rows
//   that have the index (PostgreSQL, whose check of the steps' foreign key
//   reads the step table for every header deleted): at most 2 (5 rounds
//   alternate, each of 20 datasheets not deleted before, and the ratio is
//   the median of 5 repetitions of that);
// - the Assign window's save of 6,000 changed assets (of 100,000), against
//   one set-based UPDATE of the same rows: at most 3 (the median of five
//   repetitions, as for the conflict below);
// - the same save when one of its assets was changed elsewhere after it was
//   read (the last row the save writes: the conflict is found in its last
//   statement), which fails naming that asset, against the same save
//   without the change: at most 1.5.
//
// The grower copies the datasheets there are: the database starts with a
// datasheet of 13 steps and one of 174, so that 10,000 of them hold 935,000
// steps and 909 hold about 85,000. A schema without the index of the steps
// gets one of its own while it grows (dropped again), so that the same
// program measures tables made with and without it.
//
// SQLite always runs; PostgreSQL runs when TESSALY_TEST_PG names a cluster.
// Exit code 1 when a ratio is above its target.
#include "alternate.h"
#include "bench_databases.h"
#include "core/lookups.h"
#include "core/state.h"
#include "datasheet/store.h"
#include "library/assignment.h"
#include "library/batch_rows.h"
#include "library/deletion.h"
#include "platform/database.h"
#include "platform/rowset.h"
#include "schema/grow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

using namespace tsl;
using platform::Database;
using platform::Engine;

namespace {

constexpr int kRounds = 7;
constexpr int kOpenRounds = 9;
constexpr int kOpensPerTiming = 5;
constexpr int kOpenRepetitions = 5;
// The Assign saves: one repetition of their rounds takes under two seconds,
// which a build beside can stretch on one side alone (the ratio of single
// repetitions went from 1.7 to 3.2 from one run to the next).
constexpr int kAssignRepetitions = 5;
constexpr int kAssignRounds = 11;   // a write of tens of milliseconds: more rounds steady the medians
constexpr int kDeleteRepetitions = 5;
constexpr int kDeleteRounds = 5;   // each subject round reads the step table once per header without the index
constexpr int kLargeDatasheets = 10000;   // 935,000 steps
constexpr int kSmallDatasheets = 909;     // about 85,000 steps
constexpr int kAssets = 100000;
constexpr int kAssigned = 6000;
constexpr int kDeleted = 20;
const QString kOpened = QStringLiteral("{BENCH000-0000-0000-0000-000000000013}");
const QString kLong = QStringLiteral("{BENCH000-0000-0000-0000-000000000174}");

std::unique_ptr<QTemporaryDir> g_tmp;
struct Pair {
    bench::BenchDatabase large, small;
};
std::map<Engine, Pair> g_db;

double msSince(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

void logOn(Database& db) {
    core::resetState();
    auto& s = core::session();
    s.MainConnection = std::shared_ptr<Database>(&db, [](Database*) {});
    s.SegregateOwner = QStringLiteral("ZV");
    s.LoginUser = QStringLiteral("zv");
    s.UserLevel = QStringLiteral("5");
    s.CanUpdateI4241 = true;
    core::Open_Qx7Customiz_And_DbConfig();   // the field titles of the asset list
}

// A datasheet of `steps` steps, written as the store writes one.
void addSource(Database& db, const QString& key, const QString& name, int steps) {
    const auto& d = db.dialect();
    db.exec(QStringLiteral("INSERT INTO zv.tsl_DatasheetMgr (DatasheetName, Datasheet_ID, SaveCount, Manufacturer, "
                           "Model, Version) VALUES (?, ?, 1, 'Fluke', '87V', '1.0')"),
            {name, key});
    std::vector<QVariantList> rows;
    for (int r = 0; r < steps; ++r)
        rows.push_back({key, r, QStringLiteral("%1.0").arg(r + 1), QStringLiteral("DC volts step %1").arg(r + 1),
                        QStringLiteral("%1.000").arg(r + 1), QStringLiteral("V"), 1,
                        QStringLiteral("%1.990").arg(r), QStringLiteral("%1.010").arg(r + 1)});
    db.execMany(QStringLiteral("INSERT INTO zv.tsl_DatasheetDetails (Datasheet_ID, %1, Test_Step, Test_Desc, Nominal, "
                               "Units, Test_Type, Low_Limit, High_Limit) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                    .arg(d.quoteIdent(QStringLiteral("Row"))),
                rows);
}

bool stepsIndexed(Database& db) {
    if (db.engine() == Engine::PostgreSQL)
        return db.scalar(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE schemaname = 'zv' AND "
                                        "tablename = 'tsl_datasheetdetails'"))
                   .toInt() > 0;
    return db.scalar(QStringLiteral("SELECT count(*) FROM zv.sqlite_master WHERE type = 'index' AND "
                                    "tbl_name = 'tsl_DatasheetDetails' COLLATE NOCASE AND sql IS NOT NULL"))
               .toInt() > 0;
}

// A database of `datasheets` datasheets (and `assets` assets) made by the grower.
bench::BenchDatabase grown(Engine e, const QString& name, int datasheets, int assets) {
    bench::BenchDatabase t = bench::makeStandInBenchDatabase(e, g_tmp->filePath(name + QStringLiteral(".db")),
                                                             QStringLiteral("tsl_bench_") + name);
    Database& db = *t.db;
    addSource(db, kOpened, QStringLiteral("A meter of 13 steps"), 13);
    addSource(db, kLong, QStringLiteral("B meter of 174 steps"), 174);
    const bool indexed = stepsIndexed(db);
    const QString helper = e == Engine::PostgreSQL ? QStringLiteral("bench_grow_steps") : QStringLiteral("zv.bench_grow_steps");
    if (!indexed)
        db.exec(QStringLiteral("CREATE INDEX %1 ON %2 (Datasheet_ID)")
                    .arg(helper, e == Engine::PostgreSQL ? QStringLiteral("zv.tsl_DatasheetDetails")
                                                         : QStringLiteral("tsl_DatasheetDetails")));
    schema::GrowthSize size;
    size.datasheets = datasheets;
    size.assets = assets;
    schema::growDemo(db, size);
    if (!indexed) db.exec(QStringLiteral("DROP INDEX ") + (e == Engine::PostgreSQL ? QStringLiteral("zv.") + helper : helper));
    bench::settle(db);
    std::printf("%s: %d datasheets, %d steps, %d assets; steps %s\n", qPrintable(name), datasheets,
                db.scalar(QStringLiteral("SELECT count(*) FROM zv.tsl_DatasheetDetails")).toInt(), assets,
                indexed ? "indexed" : "not indexed");
    return t;
}

// A connection to the database of `t` of its own: on PostgreSQL a new one
// (the server gives it a process of its own: two connections kept for the
// whole run measure where those two processes happen to run, on a machine
// busy with other work one of them perhaps beside a build for the whole
// run), on SQLite the one there is.
std::shared_ptr<Database> connectionTo(const bench::BenchDatabase& t) {
    if (t.db->engine() != Engine::PostgreSQL) return t.db;
    const platform::ConnInfo ci = platform::parseConnInfo(QString::fromUtf8(qgetenv("TESSALY_TEST_PG")));
    platform::DataSource ds = ci.server;
    ds.database = t.pgName;
    return Database::open(ds, ci.user, ci.password);
}

void BM_OpenLargeOverSmall(benchmark::State& state, Engine e) {
    bool ok = true;
    auto open = [&](const bench::BenchDatabase& target) {
        const std::shared_ptr<Database> connection = connectionTo(target);
        Database& db = *connection;
        logOn(db);
        ds::DatasheetStore(db).loadByKey(kOpened);   // untimed: the first open of a connection
        double ms = 0;
        for (int i = 0; i < kOpensPerTiming; ++i) {
            QElapsedTimer t;
            t.start();
            const ds::LoadResult r = ds::DatasheetStore(db).loadByKey(kOpened);
            ms += msSince(t);
            ok = ok && r.datasheet && r.datasheet->steps.rows() == 13;
        }
        core::session().MainConnection.reset();
        return ms;
    };
    for (auto _ : state) {
        const bench::Alternation a = bench::alternateTimed(
            kOpenRounds, [&] { return open(g_db.at(e).small); }, [&] { return open(g_db.at(e).large); });
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["small_ms"] = a.baseMedianMs() / kOpensPerTiming;
        state.counters["large_ms"] = a.subjectMedianMs() / kOpensPerTiming;
    }
    if (!ok) state.SkipWithError("the datasheet did not load with its 13 steps");
}

void BM_DeleteOverIndexedDelete(benchmark::State& state) {
    Database& db = *g_db.at(Engine::PostgreSQL).large.db;
    // Made by the first repetition, kept by the others: the twin tables and
    // the keys of the datasheets to delete, each deleted once on one side.
    static bool made = false;
    static platform::RowSet keys;
    static int next = 0;
    if (!made) {
        made = true;
        // Twin tables of the same rows, with the index and the foreign key.
        db.exec(QStringLiteral("DROP TABLE IF EXISTS zv.bench_details"));
        db.exec(QStringLiteral("DROP TABLE IF EXISTS zv.bench_mgr"));
        db.exec(QStringLiteral("CREATE TABLE zv.bench_mgr AS SELECT * FROM zv.tsl_DatasheetMgr"));
        db.exec(QStringLiteral("ALTER TABLE zv.bench_mgr ADD PRIMARY KEY (Datasheet_ID)"));
        db.exec(QStringLiteral("CREATE TABLE zv.bench_details AS SELECT * FROM zv.tsl_DatasheetDetails"));
        db.exec(QStringLiteral("CREATE INDEX bench_details_ds ON zv.bench_details (Datasheet_ID, \"row\")"));
        db.exec(QStringLiteral("ALTER TABLE zv.bench_details ADD FOREIGN KEY (Datasheet_ID) REFERENCES zv.bench_mgr"));
        db.exec(QStringLiteral("VACUUM ANALYZE zv.bench_mgr"));
        db.exec(QStringLiteral("VACUUM ANALYZE zv.bench_details"));
        keys = db.select(
            QStringLiteral("SELECT Datasheet_ID FROM zv.tsl_DatasheetMgr WHERE DatasheetName LIKE 'GR%' ORDER BY 1"));
    }
    auto twenty = [&] {
        QStringList out;
        for (int i = 0; i < kDeleted; ++i) out << keys.value(next++, 0).toString();
        return out;
    };
    bool ok = true;
    for (auto _ : state) {
        const bench::Alternation a = bench::alternateTimed(
            kDeleteRounds,
            [&] {
                const QStringList k = twenty();
                QVariantList v;
                QStringList marks;
                for (const QString& s : k) {
                    v << s;
                    marks << QStringLiteral("?");
                }
                QElapsedTimer t;
                t.start();
                auto tx = db.begin();
                db.exec(QStringLiteral("DELETE FROM zv.bench_details WHERE Datasheet_ID IN (%1)").arg(marks.join(',')), v);
                db.exec(QStringLiteral("DELETE FROM zv.bench_mgr WHERE Datasheet_ID IN (%1)").arg(marks.join(',')), v);
                tx.commit();
                ok = ok && db.lastRowsAffected() == kDeleted;
                return msSince(t);
            },
            [&] {
                const QStringList k = twenty();
                // Each as the chooser lists it: its key and save count.
                QList<library::ChosenDatasheet> chosen;
                for (const QString& key : k)
                    chosen << library::ChosenDatasheet{
                        key, db.scalar(QStringLiteral("SELECT coalesce(SaveCount, 0) FROM zv.tsl_DatasheetMgr "
                                                      "WHERE Datasheet_ID = ?"),
                                       {key})
                                 .toInt()};
                logOn(db);
                QElapsedTimer t;
                t.start();
                const int deleted = library::deleteDatasheets(db, chosen).deleted;
                ok = ok && deleted == kDeleted;
                return msSince(t);
            });
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["indexed_delete_ms"] = a.baseMedianMs();
        state.counters["delete_ms"] = a.subjectMedianMs();
    }
    if (!ok) state.SkipWithError("a deletion did not delete its 20 datasheets");
}

void BM_AssignOverSetUpdate(benchmark::State& state, Engine e) {
    Database& db = *g_db.at(e).large.db;
    logOn(db);
    // The assets of the save: 6,000 neighbours by asset number.
    const platform::RowSet range = db.select(
        QStringLiteral("SELECT I4201 FROM zv.inventory ORDER BY I4201 LIMIT 2 OFFSET ?"), {40000});
    const QString from = range.value(0, 0).toString();
    const QString to = db.select(QStringLiteral("SELECT I4201 FROM zv.inventory ORDER BY I4201 LIMIT 1 OFFSET ?"),
                                 {40000 + kAssigned})
                           .value(0, 0)
                           .toString();
    static int round = 0;   // across repetitions: every save writes names not held yet
    bool ok = true;
    library::BatchRows rows;
    for (auto _ : state) {
        const bench::Alternation a = bench::alternateTimed(
            kAssignRounds,
            [&] {
                const QString name = QStringLiteral("Set %1").arg(round++);
                bench::emptyWriteAheadLog(db);
                QElapsedTimer t;
                t.start();
                db.exec(QStringLiteral("UPDATE zv.inventory SET I4241 = ? WHERE I4201 >= ? AND I4201 < ?"),
                        {name, from, to});
                ok = ok && db.lastRowsAffected() == kAssigned;
                return msSince(t);
            },
            [&] {
                const QString name = QStringLiteral("Assigned %1").arg(round++);
                library::loadAssignAssets(db, QStringLiteral("ZV"), rows);
                int changed = 0;
                for (int r = 0; r < rows.rowCount(); ++r) {
                    const QString number = rows.value(r, library::AssetCol::AssetNumber).toString();
                    if (number >= from && number < to) {
                        rows.setValue(r, library::AssetCol::Datasheet, name);
                        ++changed;
                    }
                }
                ok = ok && changed == kAssigned;
                bench::emptyWriteAheadLog(db);
                QElapsedTimer t;
                t.start();
                library::saveAssignments(db, rows, QStringLiteral("ZV"));
                const double ms = msSince(t);
                ok = ok && !rows.hasPending();
                return ms;
            });
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["update_ms"] = a.baseMedianMs();
        state.counters["save_ms"] = a.subjectMedianMs();
    }
    if (!ok) state.SkipWithError("the save did not write its 6,000 assets");
}

void BM_AssignConflictOverClean(benchmark::State& state, Engine e) {
    Database& db = *g_db.at(e).large.db;
    logOn(db);
    const QString from = db.select(QStringLiteral("SELECT I4201 FROM zv.inventory ORDER BY I4201 LIMIT 1 OFFSET ?"), {40000})
                             .value(0, 0)
                             .toString();
    const QString to = db.select(QStringLiteral("SELECT I4201 FROM zv.inventory ORDER BY I4201 LIMIT 1 OFFSET ?"),
                                 {40000 + kAssigned})
                           .value(0, 0)
                           .toString();
    static int round = 0;   // across repetitions: every save writes names not held yet
    bool ok = true;
    library::BatchRows rows;
    auto save = [&](bool conflict) {
        const QString name = QStringLiteral("Conflict %1").arg(round++);
        library::loadAssignAssets(db, QStringLiteral("ZV"), rows);
        int changed = 0, last = -1;
        for (int r = 0; r < rows.rowCount(); ++r) {
            const QString number = rows.value(r, library::AssetCol::AssetNumber).toString();
            if (number >= from && number < to) {
                rows.setValue(r, library::AssetCol::Datasheet, name);
                ++changed;
                if (last < 0 || rows.sourceRow(r) > rows.sourceRow(last)) last = r;
            }
        }
        ok = ok && changed == kAssigned;
        // The row the save writes last, changed by another user meanwhile.
        const QString elsewhere = rows.value(last, library::AssetCol::AssetNumber).toString();
        if (conflict)
            db.exec(QStringLiteral("UPDATE zv.inventory SET I4241 = ? WHERE I4201 = ?"),
                    {QStringLiteral("Elsewhere %1").arg(round), elsewhere});
        bench::emptyWriteAheadLog(db);
        QElapsedTimer t;
        t.start();
        QString named;
        for (const library::SkippedRow& s : library::saveAssignments(db, rows, QStringLiteral("ZV"))) named += s.label;
        const double ms = msSince(t);
        ok = ok && named == (conflict ? elsewhere : QString()) && !rows.hasPending();
        return ms;
    };
    for (auto _ : state) {
        const bench::Alternation a =
            bench::alternateTimed(kAssignRounds, [&] { return save(false); }, [&] { return save(true); });
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["clean_ms"] = a.baseMedianMs();
        state.counters["conflict_ms"] = a.subjectMedianMs();
    }
    if (!ok) state.SkipWithError("a save did not write its assets, or a row changed elsewhere was not named");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // A run filtered to some of the benchmarks leaves the others unmeasured.
    bool filtered = false;
    for (int i = 1; i < argc; ++i) filtered = filtered || QByteArray(argv[i]).startsWith("--benchmark_filter");
    benchmark::Initialize(&argc, argv);
    g_tmp = std::make_unique<QTemporaryDir>();

    std::vector<bench::RatioTarget> targets;
    for (auto& [e, name] : bench::benchEngines()) {
        QElapsedTimer fill;
        fill.start();
        try {
            const QString n = QString::fromStdString(name).toLower();
            g_db[e].small = grown(e, n + QStringLiteral("_small"), kSmallDatasheets, 0);
            g_db[e].large = grown(e, n + QStringLiteral("_large"), kLargeDatasheets, kAssets);
        } catch (const std::exception& ex) {
            std::fprintf(stderr, "%s: cannot make the bench databases: %s\n", name.c_str(), ex.what());
            // The connections go before the application object does.
            g_db.clear();
            return 2;
        }
        std::printf("%s: databases made in %.1f s\n", name.c_str(), fill.elapsed() / 1000.0);
        const Engine engine = e;
        const std::string open = "OpenLargeOverSmall/" + name, assign = "AssignOverSetUpdate/" + name;
        benchmark::RegisterBenchmark(open.c_str(), [engine](benchmark::State& s) { BM_OpenLargeOverSmall(s, engine); })
            ->UseManualTime()->Iterations(1)->Repetitions(kOpenRepetitions)->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(assign.c_str(), [engine](benchmark::State& s) { BM_AssignOverSetUpdate(s, engine); })
            ->UseManualTime()->Iterations(1)->Repetitions(kAssignRepetitions)->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
        targets.push_back({open, 1.3, "a datasheet opened at 935,000 steps / at 85,000"});
        targets.push_back({assign, 3.0, "the Assign save of 6,000 assets / one set-based UPDATE of them"});
        const std::string conflict = "AssignConflictOverClean/" + name;
        benchmark::RegisterBenchmark(conflict.c_str(),
                                     [engine](benchmark::State& s) { BM_AssignConflictOverClean(s, engine); })
            ->UseManualTime()->Iterations(1)->Repetitions(kAssignRepetitions)->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
        targets.push_back({conflict, 1.5,
                           "the Assign save of 6,000 assets with one changed elsewhere / the same save without it"});
        if (e == Engine::PostgreSQL) {
            benchmark::RegisterBenchmark("DeleteOverIndexedDelete/PostgreSQL", BM_DeleteOverIndexedDelete)
                ->UseManualTime()->Iterations(1)->Repetitions(kDeleteRepetitions)->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
            targets.push_back({"DeleteOverIndexedDelete/PostgreSQL", 2.0,
                               "20 datasheets deleted at 935,000 steps / one indexed DELETE of steps and headers"});
        }
    }

    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const int failures = bench::checkTargets(reporter, targets, filtered ? bench::Unmeasured::Skipped : bench::Unmeasured::Fails);
    core::session().MainConnection.reset();
    for (auto& [e, p] : g_db) {
        bench::dropBenchDatabase(p.large);
        bench::dropBenchDatabase(p.small);
    }
    g_db.clear();
    return failures ? 1 : 0;
}
