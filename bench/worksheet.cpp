// Speed of the worksheet, as ratios against a baseline in the same run:
//  - entering and judging one reading in a 2,000-step worksheet with 10 units
//    costs at most three times what it costs in a 10-step worksheet with one
//    unit;
//  - loading a 2,000-step datasheet into the worksheet takes at most twice as
//    long as loading the datasheet itself (the designer's load).
// Each ratio: baseline and subject alternate in the same process on the same
// data, nine (loads: seven) timings each a repetition, the repetition's ratio
// is that of the medians, and the target holds the median of five
// repetitions (so that a stretch of other work on the machine cannot decide
// it alone). The program exits non-zero when a ratio is exceeded.
#include "alternate.h"
#include "core/state.h"
#include "datasheet/editor.h"
#include "datasheet/model.h"
#include "datasheet/store.h"
#include "platform/database.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "schema/own_tables.h"
#include "worksheet/ui/worksheet_grid.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

using namespace tsl;

namespace {

const QString kId = QStringLiteral("{B0000000-0000-4000-8000-000000002000}");
constexpr int kBigSteps = 2000;

ds::Step benchStep(int i) {
    ds::Step s;
    s.setCell(ds::Col::TestType, 1 + i % 3);
    s.setCell(ds::Col::TestStep, QString::number(i + 1));
    s.setCell(ds::Col::TestDesc, QStringLiteral("Step %1").arg(i + 1));
    s.setCell(ds::Col::TestValue, QString::number(10 + i % 50));
    s.setCell(ds::Col::Units, QStringLiteral("V"));
    s.setCell(ds::Col::LowLimit, QString::number(9 + i % 50) + QStringLiteral(".5"));
    s.setCell(ds::Col::HighLimit, QString::number(10 + i % 50) + QStringLiteral(".5"));
    s.setCell(ds::Col::Resolution, 2);
    return s;
}

ds::Datasheet benchDatasheet(int steps) {
    ds::Datasheet d;
    d.key = kId;
    d.header.DatasheetName = QStringLiteral("Bench");
    d.header.AllowHibernation = true;
    for (int i = 0; i < steps; ++i) d.steps.steps().push_back(benchStep(i));
    return d;
}

// A grid laid out from steps in memory (no database).
std::unique_ptr<ws::WorksheetGrid> makeGrid(int steps, int units) {
    auto grid = std::make_unique<ws::WorksheetGrid>();
    grid->worksheet().layOut(benchDatasheet(steps), units);
    QStringList assets;
    for (int k = 0; k < units; ++k) assets << QStringLiteral("U%1").arg(k);
    grid->Add_UUT_Columns(assets);
    return grid;
}

constexpr int kRounds = 9;
constexpr int kLoadRounds = 7;   // a load takes tens of milliseconds
constexpr int kRepetitions = 5;

// One reading entered (and judged) `calls` times into a grid, alternating two
// values so that each entry changes the cell.
struct ReadingEntry {
    ReadingEntry(int steps, int units) : grid(makeGrid(steps, units)) {
        const int row = steps / 2 - (steps / 2) % 3;   // a type-1 row
        const int col = grid->worksheet().FirstUUTCol + 2 * (units - 1);
        index = grid->model().index(row, col);
    }
    void operator()() {
        grid->model().setData(index, flip ? QStringLiteral("10.239") : QStringLiteral("11.7"));
        flip = !flip;
    }
    std::unique_ptr<ws::WorksheetGrid> grid;
    QModelIndex index;
    bool flip = false;
};

void BM_ReadingBigOverSmall(benchmark::State& state) {
    ReadingEntry small(10, 1), big(kBigSteps, 10);
    for (auto _ : state) {
        const bench::Alternation a = bench::alternate(kRounds, std::ref(small), std::ref(big), 200);
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["small_us"] = a.baseMedianMs() * 1000 / 200;
        state.counters["big_us"] = a.subjectMedianMs() * 1000 / 200;
    }
}
BENCHMARK(BM_ReadingBigOverSmall)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

std::shared_ptr<platform::Database> g_db;

bool makeDatabase(const QString& folder) {
    try {
        g_db = platform::Database::openSqliteFile(folder + QStringLiteral("/bench.db"), true);
        schema::createAllOwnTables(*g_db);
        const ds::SaveResult saved = ds::DatasheetStore(*g_db).save(benchDatasheet(kBigSteps), {});
        if (!saved.ok()) throw std::runtime_error(saved.failure->info.description.toStdString());
        core::session().MainConnection = g_db;
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot make the benchmark database: %s\n", e.what());
        return false;
    }
}

void BM_WorksheetLoadOverDatasheetLoad(benchmark::State& state) {
    ds::DatasheetEditor editor;
    ws::WorksheetGrid grid;
    bool ok = true;
    auto designer = [&] {
        editor.stepArray().redim(1);
        editor.Current_Datasheet_ID = kId;
        ok = editor.LoadDatasheet() && ok;
    };
    auto worksheet = [&] {
        grid.Clear_All_UUT();
        ok = grid.Load_Datasheet(kId, QString(), 1) && ok;
    };
    for (auto _ : state) {
        const bench::Alternation a = bench::alternate(kLoadRounds, designer, worksheet);
        if (!ok) {
            state.SkipWithError("a load failed");
            break;
        }
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["designer_ms"] = a.baseMedianMs();
        state.counters["worksheet_ms"] = a.subjectMedianMs();
    }
}
BENCHMARK(BM_WorksheetLoadOverDatasheetLoad)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    platform::ScriptedPrompter prompter;   // no window may wait for an answer
    QTemporaryDir dir;
    if (!dir.isValid() || !makeDatabase(dir.path())) return 2;

    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    int failures = 0;
    auto ratio = [&](const char* what, const std::string& name, double limit) {
        const auto it = reporter.ratios.find(name);
        if (it == reporter.ratios.end()) return;
        const double r = it->second;
        const bool ok = r <= limit;
        std::printf("%s: %.2f (at most %.1f; the median of %d repetitions) %s\n", what, r, limit, kRepetitions,
                    ok ? "ok" : "TOO HIGH");
        failures += !ok;
    };
    ratio("one reading, 2000 steps x 10 units against 10 steps x 1 unit", "BM_ReadingBigOverSmall", 3.0);
    ratio("loading 2000 steps into the worksheet against the datasheet load", "BM_WorksheetLoadOverDatasheetLoad",
          2.0);
    g_db.reset();
    core::session().MainConnection.reset();
    return failures ? 1 : 0;
}
