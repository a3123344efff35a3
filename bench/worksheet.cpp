// Speed of the worksheet, as ratios against a baseline in the same run:
//  - entering and judging one reading in a 2,000-step worksheet with 10 units
//    costs at most three times what it costs in a 10-step worksheet with one
//    unit;
//  - loading a 2,000-step datasheet into the worksheet takes at most twice as
//    long as loading the datasheet itself (the designer's load).
// The program exits non-zero when a ratio is exceeded.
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

void BM_EnterAndJudgeReading(benchmark::State& state) {
    const int steps = int(state.range(0)), units = int(state.range(1));
    auto grid = makeGrid(steps, units);
    const int row = steps / 2 - (steps / 2) % 3;   // a type-1 row
    const int col = grid->worksheet().FirstUUTCol + 2 * (units - 1);
    const QModelIndex index = grid->model().index(row, col);
    bool flip = false;
    for (auto _ : state) {
        grid->model().setData(index, flip ? QStringLiteral("10.239") : QStringLiteral("11.7"));
        flip = !flip;
    }
}
BENCHMARK(BM_EnterAndJudgeReading)->Args({10, 1})->Args({kBigSteps, 10});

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

void BM_LoadDatasheetItself(benchmark::State& state) {
    ds::DatasheetEditor editor;
    for (auto _ : state) {
        editor.stepArray().redim(1);
        editor.Current_Datasheet_ID = kId;
        if (!editor.LoadDatasheet()) state.SkipWithError("the designer's load failed");
    }
}
BENCHMARK(BM_LoadDatasheetItself)->Unit(benchmark::kMillisecond);

void BM_LoadIntoWorksheet(benchmark::State& state) {
    ws::WorksheetGrid grid;
    for (auto _ : state) {
        grid.Clear_All_UUT();
        if (!grid.Load_Datasheet(kId, QString(), 1)) state.SkipWithError("the worksheet's load failed");
    }
}
BENCHMARK(BM_LoadIntoWorksheet)->Unit(benchmark::kMillisecond);

// Keeps the time per iteration of every run besides printing it.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.benchmark_name()] = r.GetAdjustedRealTime() *
                                            benchmark::GetTimeUnitMultiplier(r.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    platform::ScriptedPrompter prompter;   // no window may wait for an answer
    QTemporaryDir dir;
    if (!dir.isValid() || !makeDatabase(dir.path())) return 2;

    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    int failures = 0;
    auto ratio = [&](const char* what, const std::string& measured, const std::string& base, double limit) {
        auto m = reporter.times.find(measured), b = reporter.times.find(base);
        if (m == reporter.times.end() || b == reporter.times.end() || b->second <= 0) return;
        const double r = m->second / b->second;
        const bool ok = r <= limit;
        std::printf("%s: %.2f (at most %.1f) %s\n", what, r, limit, ok ? "ok" : "TOO SLOW");
        failures += !ok;
    };
    ratio("one reading, 2000 steps x 10 units against 10 steps x 1 unit",
          "BM_EnterAndJudgeReading/2000/10", "BM_EnterAndJudgeReading/10/1", 3.0);
    ratio("loading 2000 steps into the worksheet against the datasheet load", "BM_LoadIntoWorksheet",
          "BM_LoadDatasheetItself", 2.0);
    g_db.reset();
    core::session().MainConnection.reset();
    return failures ? 1 : 0;
}
