// Reading and laying out a report file takes time in proportion to the file,
// whatever it holds. Five files that a reader with a look-up along a list (or
// a line breaker that measures a long word again for every line) takes
// minutes over, each made at two sizes, n and 8n:
//
// - DatasetChain: datasets each the child of the one before, each binding a
//   column of its master, and a detail over the last (3,000 at 8n);
// - DetailChain: the same datasets with a detail over each, so that each
//   detail prints inside the one over its master, nested as deep as the
//   datasets (8,000 at 8n; the pages of a chain were once laid out in time
//   growing with its square, 3.5 s for 8,000 deep, and 16,000 deep took the
//   program's whole stack);
// - Parameters: a [Parameters] section of many parameters (40,000 at 8n);
// - ParameterFields: as many parameters, each printed by a text of its own
//   in one band, the first of them growing (25,000 at 8n);
// - LongWord: a growing text 1 mm wide of letters without a blank (80,000 at
//   8n).
//
// Each is parsed from its bytes and laid out (every page's items made) over
// rows of memory, timed by the processor time of the thread (a machine busy
// with other work cuts a long run more often than a short one), and each is
// also run through a baseline beside it, a plain pass over the same file in
// one pass of its own (its lines split and kept in a hash; for the long word,
// Qt breaking its letters anywhere in one layout). The two sizes alternate,
// five rounds a repetition (the order turning every round). The "ratio"
// counter is the time over the baseline's at 8n to that at n, of the rounds'
// medians; the target holds the median of five repetitions (so that a
// stretch of other work on the machine cannot decide it alone): at most 1.5
// (a reader that grows with the square of the file gives about 8). Per unit alone, the sizes part by what any pass over more
// memory pays on a loaded machine (the caches, the pages the system hands
// out): for a hash of 40,000 parameters over one of 5,000 the plain pass
// itself gave up to 2.5; "per_unit_8n_over_n" shows it for reference.
// Exit code 1 when a ratio is above its target.
//
// With --once: each file at 8n read and laid out once, its time printed
// (each at most a few seconds).
#include "alternate.h"
#include "platform/rowset.h"
#include "reports/report_data.h"
#include "reports/report_definition.h"
#include "reports/report_layout.h"
#include "reports/report_text.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

using namespace tsl;

namespace {

// Every statement gives one row of one column "x".
class OneRowSource : public reports::RowSource {
public:
    platform::RowSet select(const QString&, const QVariantList&) override {
        platform::RowSet rs(QStringList{QStringLiteral("x")});
        rs.appendRow({1});
        return rs;
    }
    QString viewName(const QString& v) override { return v; }
};

QByteArray datasetChain(int n) {
    QByteArray f = "TESSALY REPORT 1\n[Dataset d0]\nSELECT 1 AS x\n";
    for (int i = 1; i < n; ++i)
        f += "[Dataset d" + QByteArray::number(i) + " : d" + QByteArray::number(i - 1) + "]\nSELECT {d" +
             QByteArray::number(i - 1) + ".x} AS x FROM t\n";
    f += "[Detail last]\nData = d" + QByteArray::number(n - 1) + "\nHeight = 5\nText 0 0 50 5 : {x}\n";
    return f;
}

// Datasets each the child of the one before, as above, and a detail over
// each: every detail prints inside the one over its master, a chain of
// details n deep, each of one row.
QByteArray detailChain(int n) {
    QByteArray f = datasetChain(n);
    f.truncate(f.indexOf("[Detail last]"));
    for (int i = 0; i < n; ++i)
        f += "[Detail d" + QByteArray::number(i) + "]\nData = d" + QByteArray::number(i) + "\nHeight = 5\nText 0 0 50 5 : {x}\n";
    return f;
}

QByteArray parameterList(int n, bool printed) {
    QByteArray f = "TESSALY REPORT 1\n[Parameters]\n";
    for (int i = 0; i < n; ++i) f += "{?p" + QByteArray::number(i) + "}\n";
    f += printed ? "[ReportHeader]\nHeight = 205\n" : "[ReportHeader]\nHeight = 5\n";
    // The first text grows, and moves the texts below it down.
    if (printed)
        for (int i = 0; i < n; ++i)
            f += (i == 0 ? "Text 0 0 20 1 grow : {?p" : "Text 0 " + QByteArray::number(2 + i % 40 * 5) + " 20 5 : {?p") +
                 QByteArray::number(i) + "}\n";
    else
        f += "Text 0 0 20 5 : {?p0}\n";
    return f;
}

QByteArray longWord(int n) {
    return "TESSALY REPORT 1\n[ReportHeader]\nHeight = 5\nText 0 0 1 5 grow : " + QByteArray(n, 'm') + "\n";
}

double threadMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Parses the file and lays out every page; the milliseconds it took.
double readAndLayOut(const QByteArray& file) {
    const double start = threadMs();
    const reports::ReportDefinition def = reports::parseReport(file, QStringLiteral("/tmp/bench.rpt"));
    OneRowSource source;
    QVariantList params;
    for (qsizetype i = 0; i < def.parameters.size(); ++i) params << QStringLiteral("v%1").arg(i);
    const reports::LaidOutReport doc =
        reports::layoutReport(def, params, source, QDateTime(QDate(2024, 5, 2), QTime(12, 0)));
    qsizetype items = 0;
    for (int p = 0; p < doc.pageCount(); ++p) items += doc.pageItems(p).size();
    benchmark::DoNotOptimize(items);
    return threadMs() - start;
}

// What any reader of a file of lines does at the least: its text split into
// lines, each kept in a hash by its text case-folded (as the reader keeps
// parameters and datasets); the milliseconds it took.
double linesHashed(const QByteArray& file) {
    const double start = threadMs();
    const QStringList lines = QString::fromUtf8(file).split(QLatin1Char('\n'));
    QHash<QString, int> kept;
    for (int i = 0; i < lines.size(); ++i) kept.insert(lines[i].trimmed().toCaseFolded(), i);
    benchmark::DoNotOptimize(kept.size());
    return threadMs() - start;
}

// Qt's own breaking of the long word's letters anywhere into lines of the
// box's width, one pass over them; the milliseconds it took.
double lettersBrokenAnywhere(const QByteArray& file) {
    const double start = threadMs();
    QImage dev(1, 1, QImage::Format_RGB32);
    dev.setDotsPerMeterX(47244);
    dev.setDotsPerMeterY(47244);
    QTextLayout layout(QString::fromLatin1(file.mid(file.lastIndexOf(':') + 2).trimmed()),
                       reports::reportFont(reports::TextStyle()), &dev);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++lines)
        line.setLineWidth(reports::measurePxPerMm());
    layout.endLayout();
    benchmark::DoNotOptimize(lines);
    return threadMs() - start;
}

using tsl::bench::median;

// The file at n and at 8n, each read and laid out, and each run through
// its baseline (a plain pass over the same file) beside it: the ratio is
// that of the time over the baseline's at 8n to that at n, so that what
// grows with the sizes alone (caches, pages the system hands out) cancels.
// Alternating, five rounds; `warmed` tells whether an earlier repetition
// already warmed fonts, caches and the heap for this file.
void linear(benchmark::State& state, const std::function<QByteArray(int)>& make,
            const std::function<double(const QByteArray&)>& baseline, int n, bool& warmed) {
    const QByteArray small = make(n), large = make(8 * n);
    std::vector<double> msSmall, msLarge, overSmall, overLarge;
    auto measure = [&](const QByteArray& file, std::vector<double>& ms, std::vector<double>& over) {
        const double base = baseline(file);
        const double t = readAndLayOut(file);
        ms.push_back(t);
        over.push_back(base > 0 ? t / base : 0);
    };
    for (auto _ : state) {
        if (!warmed) {
            readAndLayOut(small);   // fonts, caches and the heap warmed
            readAndLayOut(large);
            warmed = true;
        }
        for (int round = 0; round < 5; ++round) {
            if (round % 2 == 0) {
                measure(small, msSmall, overSmall);
                measure(large, msLarge, overLarge);
            } else {
                measure(large, msLarge, overLarge);
                measure(small, msSmall, overSmall);
            }
        }
    }
    state.counters["ms_n"] = median(msSmall);
    state.counters["ms_8n"] = median(msLarge);
    state.counters["per_unit_8n_over_n"] = median(msLarge) / 8 / median(msSmall);
    state.counters["kB_8n"] = double(large.size()) / 1024;
    state.counters["ratio"] = median(overLarge) / median(overSmall);
}

void BM_DatasetChainLinear(benchmark::State& state) {
    static bool warmed = false;
    linear(state, datasetChain, linesHashed, 375, warmed);
}
BENCHMARK(BM_DatasetChainLinear)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DetailChainLinear(benchmark::State& state) {
    static bool warmed = false;
    linear(state, detailChain, linesHashed, 1000, warmed);
}
BENCHMARK(BM_DetailChainLinear)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ParametersLinear(benchmark::State& state) {
    static bool warmed = false;
    linear(state, [](int n) { return parameterList(n, false); }, linesHashed, 5000, warmed);
}
BENCHMARK(BM_ParametersLinear)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ParameterFieldsLinear(benchmark::State& state) {
    static bool warmed = false;
    linear(state, [](int n) { return parameterList(n, true); }, linesHashed, 3125, warmed);
}
BENCHMARK(BM_ParameterFieldsLinear)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_LongWordLinear(benchmark::State& state) {
    static bool warmed = false;
    linear(state, longWord, lettersBrokenAnywhere, 10000, warmed);
}
BENCHMARK(BM_LongWordLinear)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--once") == 0) {
        const std::pair<const char*, QByteArray> files[] = {
            {"3,000 chained datasets", datasetChain(3000)},
            {"8,000 chained details", detailChain(8000)},
            {"40,000 parameters", parameterList(40000, false)},
            {"25,000 parameter fields", parameterList(25000, true)},
            {"a word of 80,000 letters 1 mm wide", longWord(80000)}};
        for (const auto& [what, file] : files) {
            QElapsedTimer t;
            t.start();
            readAndLayOut(file);
            std::printf("%s (%lld kB): %.2f s\n", what, static_cast<long long>(file.size() / 1024),
                        double(t.elapsed()) / 1000);
            std::fflush(stdout);
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    tsl::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const int failures = tsl::bench::checkTargets(
        reporter,
        {{"BM_DatasetChainLinear", 1.5,
          "time per dataset reading a chain of 3,000 datasets / of 375, each over a plain pass of its file"},
         {"BM_DetailChainLinear", 1.5,
          "time per detail laying out a chain of details 8,000 deep / 1,000 deep, each over a plain pass of its "
          "file"},
         {"BM_ParametersLinear", 1.5,
          "time per parameter reading 40,000 parameters / 5,000, each over a plain pass of its file"},
         {"BM_ParameterFieldsLinear", 1.5,
          "time per field printing 25,000 parameters / 3,125, each over a plain pass of its file"},
         {"BM_LongWordLinear", 1.5,
          "time per letter breaking a word of 80,000 letters 1 mm wide / of 10,000, each over Qt breaking it "
          "anywhere"}},
        tsl::bench::Unmeasured::Skipped);
    return failures ? 1 : 0;
}
