// Showing one calibration's 500 result rows out of 1,000,000 stored rows in
// the results viewer, against the plain indexed SELECT of the same rows
// (prepared, bound and read through Qt SQL alone, on the same connection), on
// each engine. Each iteration runs the baseline and the viewer's load one
// after the other on the same data; the ratio of their medians is taken per
// repetition, and the median of five repetitions is reported. The target: at
// most 1.3.
//
// The viewer's load is what a viewer window does for an asset and "Most
// Recent": the asset's key and record count, the current record's key, the
// view's statement (a user view is first read as the builder's form) and its
// rows into the grid's model.
//
// SQLite always runs; PostgreSQL runs when TESSALY_TEST_PG names a cluster.
// Exit code 1 when a ratio is above 1.3.
#include "bench_databases.h"
#include "core/state.h"
#include "platform/database.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "viewer/results.h"
#include "viewer/view_sql.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace tsl;
using platform::Database;
using platform::Engine;

namespace {

constexpr int kRows = 1000000;
constexpr int kCalibrations = 2000;   // 500 rows each
constexpr int kIterations = 25;
constexpr int kRepetitions = 5;

const QString kUserView = QStringLiteral(
    "Select test_step, test_desc as \"Description\", nominal, uut_ind, test_status, result_type "
    "from zv.results where ctag = 'xxx' order by row_num");

using Target = bench::BenchDatabase;

std::unique_ptr<QTemporaryDir> g_tmp;
std::map<Engine, Target> g_targets;

Target makeTarget(Engine e) {
    Target t = bench::makeStandInBenchDatabase(e, g_tmp->filePath(QStringLiteral("bench.db")), QStringLiteral("tsl_bench_viewer"));

    Database& db = *t.db;
    db.exec(QStringLiteral("INSERT INTO zv.inventory (mtag, I4201, I4202, I4203, I4240) VALUES ('MB1', 'BENCH-1', "
                           "'Fluke', '87V', 'EAST')"));
    db.exec(QStringLiteral("INSERT INTO zv.calibration (ctag, mtag, C2301, C2333) VALUES ('CB0', 'MB1', '2023-05-01', "
                           "'09:00:00')"));
    db.exec(QStringLiteral("INSERT INTO zv.calibration (ctag, mtag, C2301, C2333) VALUES ('CB1', 'MB1', '2024-05-01', "
                           "'10:00:00')"));
    // The rows of all calibrations interleaved, as a laboratory's table
    // fills; calibration i % 2000 == 0 is the one shown.
    const QString cols = QStringLiteral(
        "row_num, test_step, test_desc, nominal, nominal_u, uut_ind, uut_ind_u, lower_limit, lower_limit_u, "
        "upper_limit, upper_limit_u, test_status, fsc, result_type, createdby, ctag, mtag");
    const QString values = QStringLiteral(
        "i / %1, CAST(i / %1 + 1 AS varchar(12)), 'DC volts, range ' || CAST(i % 7 AS varchar(4)), "
        "CAST(i % 1000 AS varchar(12)) || '.000', 'V', CAST(i % 1000 AS varchar(12)) || '.001', 'V', "
        "CAST(i % 1000 AS varchar(12)) || '.995', 'V', CAST(i % 1000 AS varchar(12)) || '.005', 'V', 'Pass', "
        "'>pass<', 'Numeric', 'bench', CASE WHEN i % %1 = 0 THEN 'CB1' ELSE 'C' || CAST(i % %1 AS varchar(8)) END, "
        "'MB1'")
                               .arg(kCalibrations);
    if (e == Engine::SQLite) {
        auto tx = db.begin();
        db.exec(QStringLiteral("INSERT INTO zv.results (%1) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 "
                               "FROM n WHERE i < %2) SELECT %3 FROM n")
                    .arg(cols)
                    .arg(kRows - 1)
                    .arg(values));
        tx.commit();
        db.exec(QStringLiteral("ANALYZE zv"));
    } else {
        db.exec(QStringLiteral("ALTER TABLE zv.results DISABLE TRIGGER USER"));
        db.exec(QStringLiteral("INSERT INTO zv.results (%1) SELECT %3 FROM generate_series(0, %2) AS g(i)")
                    .arg(cols)
                    .arg(kRows - 1)
                    .arg(values));
        db.exec(QStringLiteral("ALTER TABLE zv.results ENABLE TRIGGER USER"));
        bench::settle(db);
    }
    return t;
}

// True when the engine reads the calibration's rows through the results
// table's index on its calibration key (the plan of the statement with the
// key written in).
bool readsThroughIndex(Database& db, const QString& sql) {
    QString s = sql;
    s.replace(QLatin1Char('?'), QStringLiteral("'CB1'"));
    const platform::RowSet plan =
        db.select((db.engine() == Engine::SQLite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ")) + s);
    for (const auto& row : plan.rows())
        for (const QVariant& v : row)
            if (v.toString().contains(QLatin1String("results_ctag"), Qt::CaseInsensitive)) return true;
    return false;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_ShowResults(benchmark::State& state, Engine e, bool builtIn) {
    Target& t = g_targets.at(e);
    core::resetState();
    core::session().MainConnection = t.db;
    core::session().SegregateOwner = QStringLiteral("ZV");
    core::session().LoginUser = QStringLiteral("zv");
    platform::ScriptedPrompter prompter;

    const QString viewSql = builtIn ? viewer::Get_FR_Basic_Fields() : kUserView;
    viewer::ResultsLoader loader;      // one per window: the catalogue is read once
    viewer::ResultsModel model;
    const auto plain = loader.statementFor(viewSql, builtIn);
    if (!plain) {
        state.SkipWithError("the view was refused");
        return;
    }
    if (!readsThroughIndex(*t.db, plain->sql)) {
        state.SkipWithError("the engine does not read the rows through the index on the calibration key");
        return;
    }
    std::vector<double> base, ours;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            // Plain Qt SQL, as a program without the layer would read them.
            QSqlQuery q(t.db->qt());
            q.prepare(plain->sql);
            q.addBindValue(QStringLiteral("CB1"));
            q.exec();
            const int columns = q.record().count();
            std::vector<QVariantList> rows;
            while (q.next()) {
                QVariantList r;
                r.reserve(columns);
                for (int i = 0; i < columns; ++i) r << q.value(i);
                rows.push_back(std::move(r));
            }
            if (rows.size() != 500) {
                state.SkipWithError("the plain select did not read the calibration's 500 rows");
                break;
            }
            benchmark::DoNotOptimize(rows.data());
        }
        const qint64 b = timer.nsecsElapsed();
        timer.restart();
        {
            const viewer::AssetCheck check = loader.checkAsset(QStringLiteral("BENCH-1"));
            viewer::ResultsOutcome out = loader.load(check.mtag, QString(), viewSql, builtIn);
            if (check.calibrationCount != 2 || out.kind != viewer::ResultsOutcome::Rows || out.rows.rowCount() != 500) {
                state.SkipWithError("the viewer did not show the calibration's 500 rows");
                break;
            }
            model.setResult(std::move(out.rows), out.headings);
        }
        const qint64 o = timer.nsecsElapsed();
        base.push_back(b / 1e6);
        ours.push_back(o / 1e6);
        state.SetIterationTime((b + o) / 1e9);
    }
    if (!prompter.messages.empty() || !prompter.dialogTitles.isEmpty())
        state.SkipWithError("the viewer reported a message or an error");
    if (!base.empty()) {
        state.counters["plain_ms"] = median(base);
        state.counters["viewer_ms"] = median(ours);
        state.counters["ratio"] = median(ours) / median(base);
    }
    core::session().MainConnection.reset();
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            const auto it = r.counters.find("ratio");
            if (it != r.counters.end()) ratios[r.run_name.function_name].push_back(it->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::vector<double>> ratios;
};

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
        std::printf("%s: %d result rows stored in %.1f s\n", name.c_str(), kRows, fill.elapsed() / 1000.0);
        for (const bool builtIn : {true, false}) {
            const std::string n = std::string(builtIn ? "BasicView/" : "UserView/") + name;
            names.push_back(n);
            benchmark::RegisterBenchmark(n.c_str(), BM_ShowResults, e, builtIn)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(kIterations)
                ->Repetitions(kRepetitions);
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    int rc = 0;
    for (const std::string& n : names) {
        const auto it = reporter.ratios.find(n);
        if (it == reporter.ratios.end() || it->second.size() < size_t(kRepetitions)) {
            std::printf("%s: not measured\n", n.c_str());
            rc = 1;
            continue;
        }
        const double r = median(it->second);
        std::printf("%s: viewer load / plain indexed SELECT = %.2f (median of %zu repetitions; target at most 1.30) %s\n",
                    n.c_str(), r, it->second.size(), r <= 1.3 ? "ok" : "TOO HIGH");
        if (r > 1.3) rc = 1;
    }

    for (auto& [e, t] : g_targets) bench::dropBenchDatabase(t);
    g_targets.clear();
    return rc;
}
