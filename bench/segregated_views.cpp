// A segregated user's work on a database of 100,000 assets (grown by
// schema::growDemo, codes mixed), on each engine, against the same work on
// the base tables in the same run (alternating, medians of 7 rounds; each
// ratio the median of five repetitions, so that a stretch of rounds under
// other work does not decide it alone):
//
//   AssignmentSave    the user level4 (EAST) saves datasheet assignments of
//                     200 assets through the assignment window's save, over
//                     the same 200 updates without the segregation guard, of
//                     200 other assets, one statement each as the save runs
//                     them, in one transaction; target: at most 3.
//   ViewLookUp        200 look-ups of an asset's calibration records through
//                     the user's view, ten times over, against the same
//                     look-ups on the table;
//                     target: at most 3.
//   TechSaveOverSuper a calibration save of one unit (13 steps, two
//                     standards, the demo's copied fields: the asset's model,
//                     its customer, its location, a field of its current
//                     record) by the technician tech (EAST), over the same
//                     save by super (ZV, the base tables), alternating, a few
//                     saves per timing on a new connection of each user,
//                     medians of 11; target: at most 1.2.
//                     (Every look-up of one asset's rows through the views
//                     costs what it costs through the tables, whatever the
//                     number of assets of other codes.)
//
// SQLite always runs; PostgreSQL runs when TESSALY_TEST_PG names a cluster.
// Exit code 1 when a ratio is above its target.
#include "alternate.h"
#include "bench_databases.h"
#include "calibration/record_writer.h"
#include "core/copy_forward.h"
#include "core/lookups.h"
#include "core/state.h"
#include "library/assignment.h"
#include "library/batch_rows.h"
#include "platform/database.h"
#include "platform/ui/prompters.h"
#include "schema/grow.h"
#include "schema/own_tables.h"
#include "schema/standin.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

using namespace tsl;
using platform::Engine;

namespace {

constexpr int kAssets = 100000;
constexpr int kRows = 200;
constexpr int kRounds = 7;
// The look-ups of one timing of ViewLookUp: its 200 assets, ten times over.
// One pass takes about 1.5 ms on SQLite, a sample that a single preemption
// by other work on the machine stretches several times over (3.17 once with
// a build beside, 1.14-1.22 in every other run).
constexpr int kLookUpPasses = 10;
constexpr int kRepetitions = 5;
constexpr double kTarget = 3.0;

std::unique_ptr<QTemporaryDir> g_tmp;

constexpr int kSaveRounds = 11;
constexpr int kSavesPerTiming = 8;
constexpr int kWarmSaves = 5;
constexpr double kSaveTarget = 1.2;

struct Target {
    bench::BenchDatabase base;
    std::shared_ptr<platform::Database> user;   // level4, segregation EAST
    std::shared_ptr<platform::Database> tech, super;
};
std::map<Engine, Target> g_targets;

Target makeTarget(Engine e) {
    Target t;
    t.base = bench::makeBenchDatabase(e, g_tmp->filePath(QStringLiteral("views.db")), QStringLiteral("tsl_bench_views"));
    schema::standin::CreateOptions opts;
    opts.demo = true;   // the accounts and, on PostgreSQL, the segregation schemas
    schema::standin::create(*t.base.db, opts);
    schema::createAllOwnTables(*t.base.db);
    schema::GrowthSize size;
    size.assets = kAssets;
    size.calibrations = 20000;
    schema::growDemo(*t.base.db, size);
    bench::settle(*t.base.db);
    platform::DataSource ds = t.base.db->dataSource();
    if (e == Engine::SQLite) ds.driver = QStringLiteral("SQLite3");
    t.user = platform::Database::open(ds, QStringLiteral("level4"), QStringLiteral("level4"));
    t.tech = platform::Database::open(ds, QStringLiteral("tech"), QStringLiteral("tech"));
    t.super = platform::Database::open(ds, QStringLiteral("super"), QStringLiteral("super"));
    return t;
}

// Assets the user sees, each once, in a fixed order.
QStringList visibleAssets(platform::Database& db, int count, int skip) {
    const platform::RowSet rs = db.select(QStringLiteral("SELECT mtag FROM ") +
                                          db.dialect().assetView(QStringLiteral("EAST"), QStringLiteral("inventory")) +
                                          QStringLiteral(" WHERE mtag LIKE 'MGR%' ORDER BY mtag"));
    QStringList out;
    for (int r = skip; r < rs.rowCount() && out.size() < count; r += 7) out << rs.value(r, 0).toString();
    return out;
}

void BM_AssignmentSave(benchmark::State& state, Engine e) {
    Target& t = g_targets.at(e);
    core::resetState();
    auto& s = core::session();
    s.MainConnection = t.user;
    s.SegregateOwner = QStringLiteral("EAST");
    s.LoginUser = QStringLiteral("level4");
    s.CanUpdateI4241 = true;
    core::Open_Qx7Customiz_And_DbConfig();   // the field titles of the asset list
    platform::Database& db = *t.user;

    library::BatchRows assets;
    library::loadAssignAssets(db, QStringLiteral("EAST"), assets);
    const QStringList saved = visibleAssets(db, kRows, 0);
    const QStringList plain = visibleAssets(db, kRows, 3);
    QList<int> rows;
    {
        QHash<QString, int> rowOf;
        for (int r = 0; r < assets.rowCount(); ++r) rowOf.insert(assets.key(r).toString(), r);
        for (const QString& m : saved) rows << rowOf.value(m, -1);
    }
    if (rows.contains(-1) || rows.size() != kRows || plain.size() != kRows) {
        state.SkipWithError("the assets to save were not found");
        return;
    }
    int round = 0;
    QString why;
    for (auto _ : state) {
        const bench::Alternation a = bench::alternate(
            kRounds,
            [&] {
                const QString name = QStringLiteral("Plain %1").arg(++round);
                auto tx = db.begin();
                for (const QString& m : plain)
                    db.exec(QStringLiteral("UPDATE zv.inventory SET I4241 = ? WHERE mtag = ?"), {name, m});
                tx.commit();
            },
            [&] {
                library::assignDatasheet(assets, rows, QStringLiteral("Saved %1").arg(++round));
                try {
                    library::saveAssignments(db, assets, QStringLiteral("EAST"));
                } catch (const std::exception& ex) {
                    why = QString::fromUtf8(ex.what());
                }
            });
        if (!why.isEmpty()) {
            state.SkipWithError(("save: " + why).toStdString().c_str());
            break;
        }
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["plain_ms"] = a.baseMedianMs();
        state.counters["save_ms"] = a.subjectMedianMs();
    }
    s.MainConnection.reset();
}

void BM_ViewLookUp(benchmark::State& state, Engine e) {
    Target& t = g_targets.at(e);
    platform::Database& db = *t.user;
    const QStringList mtags = visibleAssets(db, kRows, 1);
    const QString view = db.dialect().assetView(QStringLiteral("EAST"), QStringLiteral("calibration"));
    qint64 seen = 0;
    auto lookUps = [&](const QString& from) {
        return [&, from] {
            for (int pass = 0; pass < kLookUpPasses; ++pass)
                for (const QString& m : mtags)
                    seen += db.select(QStringLiteral("SELECT ctag, C2301, C2323 FROM ") + from +
                                          QStringLiteral(" WHERE mtag = ? ORDER BY C2301"),
                                      {m})
                                .rowCount();
        };
    };
    for (auto _ : state) {
        const bench::Alternation a = bench::alternate(kRounds, lookUps(QStringLiteral("zv.calibration")), lookUps(view));
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["table_ms"] = a.baseMedianMs();
        state.counters["view_ms"] = a.subjectMedianMs();
    }
    benchmark::DoNotOptimize(seen);
}

// One unit of 13 steps, as the row builder gives them.
cal::SaveUnits oneUnit(const QString& asset) {
    cal::SaveUnits s;
    cal::UnitResult unit;
    unit.asFoundCol = 4;
    unit.totalPasses = 13;
    unit.resultRows = [](const QString& ctag, const QString& mtag) {
        std::vector<cal::ResultRow> rows;
        for (int i = 0; i < 13; ++i) {
            cal::ResultRow r;
            r.add(QStringLiteral("row_num"), i);
            r.add(QStringLiteral("test_step"), QString::number(i + 1));
            r.add(QStringLiteral("test_desc"), QStringLiteral("DC Volts %1 V").arg(i));
            r.add(QStringLiteral("nominal"), QStringLiteral("10.000"));
            r.add(QStringLiteral("uut_ind"), QStringLiteral("10.002"));
            r.add(QStringLiteral("test_status"), QStringLiteral("Pass"));
            r.add(QStringLiteral("fsc"), QStringLiteral(">pass<"));
            r.add(QStringLiteral("result_type"), QStringLiteral("Numeric"));
            r.add(QStringLiteral("mtag"), mtag);
            r.add(QStringLiteral("ctag"), ctag);
            rows.push_back(std::move(r));
        }
        return rows;
    };
    s.units.push_back(unit);
    s.unitList = QLatin1Char('\'') + asset + QLatin1Char('\'');
    s.standards = {QStringLiteral("MSTD001"), QStringLiteral("MSTD002")};
    return s;
}

void BM_TechSaveOverSuper(benchmark::State& state, Engine e) {
    Target& t = g_targets.at(e);
    // Units of EAST that have a customer, a location and records: the
    // technician may calibrate them, and every copied field has its row.
    const platform::RowSet units = t.base.db->select(QStringLiteral(
        "SELECT i.I4201, i.mtag FROM zv.inventory i WHERE i.I4240 = 'EAST' AND i.ktag IS NOT NULL AND i.mtag LIKE 'MGR%' "
        "AND EXISTS (SELECT 1 FROM zv.calibration c WHERE c.mtag = i.mtag) ORDER BY i.mtag LIMIT 2"));
    if (units.rowCount() < 2) {
        state.SkipWithError("no units to save");
        return;
    }
    // Their locations, once for every repetition.
    for (int r = 0; r < 2; ++r)
        if (t.base.db->scalar(QStringLiteral("SELECT count(*) FROM zv.location WHERE ltag = ?"),
                              {QStringLiteral("LBENCH%1").arg(r)})
                .toInt() == 0)
            t.base.db->exec(
                QStringLiteral("INSERT INTO zv.location (ltag, mtag, L2802, L2815) VALUES (?, ?, 'Bench', 1)"),
                {QStringLiteral("LBENCH%1").arg(r), units.value(r, 1)});
    platform::ScriptedPrompter prompter;
    bool ok = true;
    QString why;
    // Each timing saves on a new connection of its user: two connections
    // kept for the whole run measure where the server happened to run their
    // two processes (on a machine busy with other work, one of them may
    // share its core with a build for the whole run).
    platform::DataSource source = t.base.db->dataSource();
    if (e == Engine::SQLite) source.driver = QStringLiteral("SQLite3");
    auto saves = [&](const QString& user, const QString& code, const QString& asset) {
        const std::shared_ptr<platform::Database> db = platform::Database::open(source, user, user);
        core::resetState();
        auto& s = core::session();
        s.MainConnection = db;
        s.SegregateOwner = code;
        s.LoginUser = user;
        core::Open_Qx7Customiz_And_DbConfig();
        core::LoadCalFormFields();
        const core::CopyColumns copy = core::Get_sCopy_Flds();
        if (!copy.CopyFromColumns.contains(QLatin1String("K4601"))) {
            ok = false;
            why = QStringLiteral("copied: ") + copy.CopyFromColumns;
        }
        const cal::SaveUnits units = oneUnit(asset);
        QElapsedTimer timer;
        qint64 ns = 0;
        // The first saves of a connection untimed: its server process reads
        // the catalog at the first, and plans a statement kept prepared
        // for its values at its first five runs (from the sixth it may keep
        // one plan), as a session does early in a technician's day.
        for (int i = -kWarmSaves; i < kSavesPerTiming; ++i) {
            cal::CalibrationState st;
            st.CalInfo.CalDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
            st.CalInfo.DatasheetName = QStringLiteral("Bench datasheet");
            st.CalInfo.DatasheetVersion = QStringLiteral("1.0");
            st.CalInfo.LaborMinutes = QStringLiteral("5");
            st.CalInfo.UUTCount = 1;
            st.CopyLists.CopyFromColumns = copy.CopyFromColumns;
            st.CopyLists.CopyToColumns = copy.CopyToColumns;
            timer.restart();
            const cal::SaveOutcome out = cal::Save_CalResults(st, units);
            if (i >= 0) ns += timer.nsecsElapsed();
            if (!out.completed) {
                ok = false;
                if (out.failure) why = out.failure->description;
            }
        }
        s.MainConnection.reset();
        return ns / 1e6;
    };
    const QString techUnit = units.value(0, 0).toString(), superUnit = units.value(1, 0).toString();
    for (auto _ : state) {
        const bench::Alternation a = bench::alternateTimed(
            kSaveRounds, [&] { return saves(QStringLiteral("super"), QStringLiteral("ZV"), superUnit); },
            [&] { return saves(QStringLiteral("tech"), QStringLiteral("EAST"), techUnit); });
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["super_ms"] = a.baseMedianMs() / kSavesPerTiming;
        state.counters["tech_ms"] = a.subjectMedianMs() / kSavesPerTiming;
    }
    if (!ok) state.SkipWithError(("a save failed or copied no customer field: " + why).toStdString().c_str());
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_tmp = std::make_unique<QTemporaryDir>();
    const auto engines = bench::benchEngines();
    std::vector<std::string> names;
    for (auto& [e, name] : engines) {
        QElapsedTimer fill;
        fill.start();
        try {
            g_targets[e] = makeTarget(e);
        } catch (const std::exception& ex) {
            std::fprintf(stderr, "%s: cannot make the bench database: %s\n", name.c_str(), ex.what());
            // The connections go before the application object does.
            g_targets.clear();
            return 2;
        }
        std::printf("%s: %d assets grown in %.1f s\n", name.c_str(), kAssets, fill.elapsed() / 1000.0);
        for (const auto& [bench, fn] :
             {std::pair{std::string("AssignmentSave/"), &BM_AssignmentSave}, std::pair{std::string("ViewLookUp/"), &BM_ViewLookUp},
              std::pair{std::string("TechSaveOverSuper/"), &BM_TechSaveOverSuper}}) {
            names.push_back(bench + name);
            benchmark::RegisterBenchmark(names.back().c_str(), fn, e)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(kRepetitions)
                ->ReportAggregatesOnly(true);
        }
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    int rc = 0;
    for (const std::string& n : names) {
        const auto it = reporter.ratios.find(n);
        if (it == reporter.ratios.end()) {
            std::printf("%s: not measured\n", n.c_str());
            rc = 1;
            continue;
        }
        const bool save = n.rfind("TechSaveOverSuper/", 0) == 0;
        const double target = save ? kSaveTarget : kTarget;
        std::printf("%s: %s = %.2f (median of %d repetitions of %d rounds; target at most %.1f) %s\n",
                    n.c_str(),
                    save ? "a save of one unit by tech (EAST) / by super" : "segregated / plain", it->second,
                    kRepetitions, save ? kSaveRounds : kRounds, target, it->second <= target ? "ok" : "TOO HIGH");
        if (it->second > target) rc = 1;
    }
    for (auto& [e, t] : g_targets) {
        t.user.reset();
        t.tech.reset();
        t.super.reset();
        bench::dropBenchDatabase(t.base);
    }
    g_targets.clear();
    return rc;
}
