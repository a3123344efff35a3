// The list windows at 100,000 assets, on each engine, against baselines in
// the same run (baseline and subject alternate; medians of at least seven
// timings each, fifteen for the chooser's opening, a repetition; each timed
// ratio the median of five repetitions, so that a stretch of other work on
// the machine cannot decide it alone; the memory, no timing, the median of
// five measures):
//
// - the asset chooser of the calibration's Setup opened (read, shown,
//   columns sized, first paint) against the plain query of its rows: at most 2;
// - one key typed into its filter (the list sorted by a heading first)
//   against one pass over the plain rows with the same match: at most 2;
// - the memory the chooser holds once open against the bytes of the shown
//   texts of its rows as QStrings hold them (UTF-16): at most 3;
// - Ctrl+C of every row selected in the results viewer (Ctrl+A): the time per
//   row at 60,000 rows against that at 6,000: at most 1.5.
//
// SQLite always runs; PostgreSQL runs when TESSALY_TEST_PG names a cluster.
// Exit code 1 when a ratio is above its target.
#include "alternate.h"
#include "bench_databases.h"
#include "core/list_filter.h"
#include "core/state.h"
#include "core/ui/row_chooser.h"
#include "platform/database.h"
#include "platform/prompter.h"
#include "platform/rowset.h"
#include "platform/ui/prompters.h"
#include "schema/grow.h"
#include "viewer/results.h"
#include "viewer/ui/frm_view_results.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>

using namespace tsl;
using platform::Database;
using platform::Engine;

namespace {

constexpr int kAssets = 100000;
constexpr int kRounds = 7;
// The chooser's opening and its query take a tenth of a second or more each,
// a fifth more or less from one timing to the next on a server shared with
// other work: fifteen rounds of each steady their medians.
constexpr int kOpenRounds = 15;

// The asset list of the calibration's Setup ("Items to be calibrated...").
const QString kChooserSql = QStringLiteral(
    "select I4201,I4202,I4203,I4204,I4206,I4241,mtag from zv.inventory order by i4201");

std::unique_ptr<QTemporaryDir> g_tmp;
std::map<Engine, bench::BenchDatabase> g_targets;

void logOn(Engine e) {
    core::resetState();
    core::session().MainConnection = g_targets.at(e).db;
    core::session().SegregateOwner = QStringLiteral("ZV");
    core::session().LoginUser = QStringLiteral("zv");
}

core::ChooserRequest chooserRequest() {
    core::ChooserRequest req;
    req.sql = kChooserSql;
    req.keyColumn = QStringLiteral("I4201");
    req.hiddenColumns = {QStringLiteral("I4241"), QStringLiteral("mtag")};
    req.setColumnCaptions = false;   // the field titles are no part of the measure
    return req;
}

size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

double msSince(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// A key typed into a widget, as the keyboard sends it.
void press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(w, &up);
}

void BM_ChooserOpenOverQuery(benchmark::State& state, Engine e) {
    logOn(e);
    platform::ScriptedPrompter prompter;
    Database& db = *g_targets.at(e).db;
    const core::ChooserRequest req = chooserRequest();
    bool ok = true;
    for (auto _ : state) {
        const bench::Alternation a = bench::alternateTimed(
            kOpenRounds,
            [&] {
                QElapsedTimer t;
                t.start();
                const platform::RowSet rows = db.select(req.sql);
                benchmark::DoNotOptimize(rows.rowCount());
                return msSince(t);
            },
            [&] {
                QElapsedTimer t;
                t.start();
                auto w = std::make_unique<core::frmGrid_Selection>(req);
                w->resize(900, 700);
                w->show();
                QCoreApplication::processEvents();
                const double ms = msSince(t);
                ok = ok && w->model()->rowCount() == kAssets;
                return ms;
            });
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["query_ms"] = a.baseMedianMs();
        state.counters["chooser_ms"] = a.subjectMedianMs();
    }
    if (!ok || !prompter.errorWindows.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(prompter.errorWindows.join(QLatin1Char('\n'))));
        state.SkipWithError("the chooser did not list every asset");
    }
}

void BM_FilterKeyOverOnePass(benchmark::State& state, Engine e) {
    logOn(e);
    platform::ScriptedPrompter prompter;
    Database& db = *g_targets.at(e).db;
    const core::ChooserRequest req = chooserRequest();
    const platform::RowSet plain = db.select(req.sql);
    core::frmGrid_Selection w(req);
    w.resize(900, 700);
    w.show();
    QCoreApplication::processEvents();
    // Sorted by maker, then the filter on.
    w.grid()->horizontalHeader()->sectionClicked(1);
    w.filterButton()->click();
    QLineEdit* maker = w.filterCell(1);
    QCoreApplication::processEvents();
    int kept = 0, counted = 0;
    for (auto _ : state) {
        const bench::Alternation a = bench::alternateTimed(
            kRounds,
            [&] {
                QElapsedTimer t;
                t.start();
                const QRegularExpression rx = core::prefixFilter(QStringLiteral("F"));
                int n = 0;
                for (int r = 0; r < plain.rowCount(); ++r) {
                    const QVariant v = plain.value(r, 1);
                    if (!v.isNull() && rx.match(core::listText(v)).hasMatch()) ++n;
                }
                counted = n;
                return msSince(t);
            },
            [&] {
                maker->setFocus();
                maker->selectAll();
                press(maker, Qt::Key_Backspace);   // the whole list again (not timed)
                QCoreApplication::processEvents();
                QElapsedTimer t;
                t.start();
                press(maker, Qt::Key_F, Qt::ShiftModifier, QStringLiteral("F"));
                QCoreApplication::processEvents();
                const double ms = msSince(t);
                kept = w.model()->rowCount();
                return ms;
            });
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["pass_ms"] = a.baseMedianMs();
        state.counters["key_ms"] = a.subjectMedianMs();
    }
    if (kept != counted || kept == 0 || !prompter.errorWindows.isEmpty())
        state.SkipWithError("the filter did not keep the rows the pass counted");
}

void BM_ChooserMemoryOverTexts(benchmark::State& state, Engine e) {
    logOn(e);
    platform::ScriptedPrompter prompter;
    Database& db = *g_targets.at(e).db;
    const core::ChooserRequest req = chooserRequest();
    double textBytes = 0;
    {
        const platform::RowSet plain = db.select(req.sql);
        for (int r = 0; r < plain.rowCount(); ++r)
            for (int c = 0; c < plain.columnCount(); ++c) textBytes += 2.0 * core::listText(plain.value(r, c)).size();
    }
    // One chooser first: what Qt keeps once for any window (fonts, styles)
    // is no part of the rows.
    { core::frmGrid_Selection warm(req); }
    for (auto _ : state) {
        std::vector<double> held, rowSet;
        for (int i = 0; i < 5; ++i) {
            malloc_trim(0);
            size_t before = heapInUse();
            {
                const platform::RowSet rows = db.select(req.sql);
                rowSet.push_back(double(heapInUse() - before));
            }
            malloc_trim(0);
            before = heapInUse();
            auto w = std::make_unique<core::frmGrid_Selection>(req);
            malloc_trim(0);
            held.push_back(double(heapInUse()) - double(before));
        }
        state.SetIterationTime(0.001);
        state.counters["ratio"] = bench::median(held) / textBytes;
        state.counters["chooser_MB"] = bench::median(held) / 1e6;
        state.counters["texts_MB"] = textBytes / 1e6;
        state.counters["rowset_MB"] = bench::median(rowSet) / 1e6;
    }
}

// The results viewer showing `rows` result rows of six columns.
platform::RowSet resultRows(int rows) {
    platform::RowSet out({QStringLiteral("test_step"), QStringLiteral("test_desc"), QStringLiteral("nominal"),
                          QStringLiteral("uut_ind"), QStringLiteral("test_status"), QStringLiteral("result_type")});
    for (int r = 0; r < rows; ++r)
        out.appendRow({QString::number(r + 1), QStringLiteral("DC volts, range %1").arg(r % 7),
                       QStringLiteral("%1.000").arg(r % 1000), QStringLiteral("%1.001").arg(r % 1000),
                       QStringLiteral("Pass"), QStringLiteral("Numeric")});
    return out;
}

void BM_CopyPerRowBigOverSmall(benchmark::State& state) {
    logOn(Engine::SQLite);
    platform::ScriptedPrompter prompter;
    constexpr int kSmall = 6000, kBig = 60000;
    auto open = [](int rows) {
        viewer::frm_View_Results* w = viewer::openResultsViewer(nullptr);
        w->resize(900, 700);
        w->show();
        w->resultsModel()->setResult(resultRows(rows));
        QCoreApplication::processEvents();
        return w;
    };
    std::unique_ptr<viewer::frm_View_Results> small(open(kSmall)), big(open(kBig));
    bool ok = true;
    auto copyAll = [&](viewer::frm_View_Results* w, int rows) {
        w->Grid->setFocus();
        press(w->Grid, Qt::Key_A, Qt::ControlModifier);
        QElapsedTimer t;
        t.start();
        press(w->Grid, Qt::Key_C, Qt::ControlModifier);
        const double ms = msSince(t);
        ok = ok && QGuiApplication::clipboard()->text().count(QLatin1Char('\n')) == rows + 2;
        return ms / rows;
    };
    for (auto _ : state) {
        const bench::Alternation a =
            bench::alternateTimed(kRounds, [&] { return copyAll(small.get(), kSmall); },
                                  [&] { return copyAll(big.get(), kBig); });
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["small_us_per_row"] = a.baseMedianMs() * 1000;
        state.counters["big_us_per_row"] = a.subjectMedianMs() * 1000;
    }
    if (!ok || !prompter.messages.empty()) state.SkipWithError("Ctrl+C did not copy every selected row");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_tmp = std::make_unique<QTemporaryDir>();

    std::vector<bench::RatioTarget> targets;
    for (auto& [e, name] : bench::benchEngines()) {
        QElapsedTimer fill;
        fill.start();
        try {
            g_targets[e] = bench::makeStandInBenchDatabase(e, g_tmp->filePath(QStringLiteral("lists.db")),
                                                           QStringLiteral("tsl_bench_lists"));
            schema::GrowthSize size;   // the grower of scripts/grow-demo, assets only
            size.assets = kAssets;
            schema::growDemo(*g_targets[e].db, size);
            bench::settle(*g_targets[e].db);
        } catch (const std::exception& ex) {
            std::fprintf(stderr, "%s: cannot make the bench database: %s\n", name.c_str(), ex.what());
            // The connections go before the application object does.
            g_targets.clear();
            return 2;
        }
        std::printf("%s: %d assets stored in %.1f s\n", name.c_str(), kAssets, fill.elapsed() / 1000.0);
        const Engine engine = e;
        const std::string open = "ChooserOpenOverQuery/" + name, key = "FilterKeyOverOnePass/" + name,
                          memory = "ChooserMemoryOverTexts/" + name;
        benchmark::RegisterBenchmark(open.c_str(), [engine](benchmark::State& s) { BM_ChooserOpenOverQuery(s, engine); })
            ->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(key.c_str(), [engine](benchmark::State& s) { BM_FilterKeyOverOnePass(s, engine); })
            ->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(memory.c_str(),
                                     [engine](benchmark::State& s) { BM_ChooserMemoryOverTexts(s, engine); })
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
        targets.push_back({open, 2.0, "the asset chooser opened / the plain query of its rows"});
        targets.push_back({key, 2.0, "one key in its filter / one pass over the rows with the same match"});
        targets.push_back({memory, 3.0, "the memory the chooser's rows take / the bytes of their texts"});
    }
    benchmark::RegisterBenchmark("CopyPerRowBigOverSmall", BM_CopyPerRowBigOverSmall)
        ->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
    targets.push_back({"CopyPerRowBigOverSmall", 1.5, "Ctrl+C of all rows: time per row at 60,000 / at 6,000"});

    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const int failures = bench::checkTargets(reporter, targets, bench::Unmeasured::Fails);
    core::session().MainConnection.reset();
    for (auto& [e, t] : g_targets) bench::dropBenchDatabase(t);
    g_targets.clear();
    return failures ? 1 : 0;
}
