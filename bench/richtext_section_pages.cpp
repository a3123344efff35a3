// Paginating a document whose sections each have a page size of their own
// (a procedure put together from sheets of several papers and orientations):
// the page count, the pages painted and printed to PDF, as the status bar,
// the preview and the print do it. Time and memory must grow in proportion to
// the sections.
//
// SectionPagesLinear: 5,000 sections against 500, in the same run; the
// "ratio" counter is the time of 5,000 over the time of 500, which stays near
// 10 for pages in proportion to the sections (the target: at most 12); one
// that grows with the square of the sections gives 100. SectionPagesMemory:
// the same for the memory the pages hold once printed (the heap in use then,
// over that before).
//
// 5,000 sections are 5,000 pages, more than the paginator lays out
// (Paginator::kMaxPages): it lays out the first 2,000 and says so. So that the
// layout of every page is measured too, SectionPagesLaidOutLinear and
// SectionPagesLaidOutMemory compare 2,000 sections with 200, all laid out.
//
// Each ratio: the two sizes alternate (the order within a round turning every
// round), five rounds a repetition, the repetition's ratio that of the two
// sides' medians; the target holds the median of five repetitions.
#include "alternate.h"
#include "richtext/page_layout.h"
#include "richtext/rich_document.h"
#include "richtext/rtf_reader.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <limits>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace tsl::richtext;

namespace {

// n sections, each a heading and a paragraph on a paper of its own: widths
// and heights that differ from section to section, every other one landscape,
// a table in every tenth.
QByteArray sectionsRtf(int sections) {
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840\n"
                     "{\\header\\pard Procedure sheet\\par}\n";
    rtf.reserve(sections * 320 + 256);
    for (int s = 0; s < sections; ++s) {
        if (s > 0) {
            const int shortSide = 11000 + s % 2000, longSide = 15000 + s % 1000;
            rtf += "\\sect\\sectd\\sbkpage";
            if (s % 2)
                rtf += "\\lndscpsxn\\pgwsxn" + QByteArray::number(longSide) + "\\pghsxn" + QByteArray::number(shortSide);
            else
                rtf += "\\pgwsxn" + QByteArray::number(shortSide) + "\\pghsxn" + QByteArray::number(longSide);
            rtf += "\n";
        }
        rtf += "\\pard\\b Sheet " + QByteArray::number(s + 1) + "\\b0\\par\n"
               "\\pard Read the gauge at the five points and note each reading before going on.\\par\n";
        if (s % 10 == 9)
            rtf += "\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl Point\\cell Reading\\cell\\row\n"
                   "\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl 1\\cell \\cell\\row\n";
    }
    rtf += "}";
    return rtf;
}

const RichDocument& document(int sections) {
    static std::map<int, std::unique_ptr<RichDocument>> documents;
    auto& d = documents[sections];
    if (!d) {
        d = std::make_unique<RichDocument>();
        readRtf(sectionsRtf(sections), *d);
    }
    return *d;
}

size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

struct Measure {
    double ms = 0;
    double mb = 0;   // held once printed
    int pages = 0;
    bool truncated = false;
};

// The pages counted, then painted to a PDF writer, as printing and the
// preview do.
Measure paginate(const RichDocument& doc) {
    const size_t before = heapInUse();
    QElapsedTimer t;
    t.start();
    Measure m;
    QByteArray bytes;
    {
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        QPdfWriter w(&buf);
        Paginator pages(doc);
        m.pages = pages.pageCount();
        m.truncated = pages.truncated();
        pages.print(w);
        m.mb = (double(heapInUse()) - double(before)) / 1e6;
        benchmark::DoNotOptimize(bytes.size());
    }
    m.ms = t.nsecsElapsed() / 1e6;
    return m;
}

using tsl::bench::median;

// The time or the memory of `large` sections over that of `small`.
enum class What { Time, Memory };
void sectionPages(benchmark::State& state, int small, int large, What what) {
    const RichDocument& a = document(small);
    const RichDocument& b = document(large);
    std::vector<double> smallMb, largeMb;
    Measure ms, ml;
    for (auto _ : state) {
        smallMb.clear();
        largeMb.clear();
        const tsl::bench::Alternation alt = tsl::bench::alternateTimed(
            5,
            [&] {
                ms = paginate(a);
                smallMb.push_back(ms.mb);
                return ms.ms;
            },
            [&] {
                ml = paginate(b);
                largeMb.push_back(ml.mb);
                return ml.ms;
            });
        state.SetIterationTime(alt.totalSeconds());
        const double memoryRatio = median(smallMb) > 0 ? median(largeMb) / median(smallMb) : 0;
        state.counters["ratio"] = what == What::Time ? alt.ratio() : memoryRatio;
        state.counters["ms_" + std::to_string(small)] = alt.baseMedianMs();
        state.counters["ms_" + std::to_string(large)] = alt.subjectMedianMs();
        state.counters["mb_" + std::to_string(small)] = median(smallMb);
        state.counters["mb_" + std::to_string(large)] = median(largeMb);
    }
    state.counters["pages_" + std::to_string(small)] = ms.pages;
    state.counters["pages_" + std::to_string(large)] = ml.pages;
    state.counters["truncated_" + std::to_string(large)] = ml.truncated;
}

void BM_SectionPagesLinear(benchmark::State& state) { sectionPages(state, 500, 5000, What::Time); }
void BM_SectionPagesMemory(benchmark::State& state) { sectionPages(state, 500, 5000, What::Memory); }
void BM_SectionPagesLaidOutLinear(benchmark::State& state) { sectionPages(state, 200, 2000, What::Time); }
void BM_SectionPagesLaidOutMemory(benchmark::State& state) { sectionPages(state, 200, 2000, What::Memory); }

#define SECTION_BENCHMARK(f) \
    BENCHMARK(f)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)
SECTION_BENCHMARK(BM_SectionPagesLinear);
SECTION_BENCHMARK(BM_SectionPagesMemory);
SECTION_BENCHMARK(BM_SectionPagesLaidOutLinear);
SECTION_BENCHMARK(BM_SectionPagesLaidOutMemory);

} // namespace

int main(int argc, char** argv) {
    // Memory a run frees stays with the process for the next one (else the
    // larger document pays the system's first touch of fresh pages on every
    // run, which the smaller one, run in memory freed a moment before, does
    // not); and the heap in use counts what the pages hold, mapped or not.
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    mallopt(M_MMAP_THRESHOLD, std::numeric_limits<int>::max());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (int n : {200, 500, 2000, 5000}) document(n);   // read once, outside the timings
    tsl::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const int failures = tsl::bench::checkTargets(
        reporter,
        {{"BM_SectionPagesLinear", 12.0, "time to paginate and print 5,000 sections of their own page sizes / 500"},
         {"BM_SectionPagesMemory", 12.0, "memory the pages of 5,000 such sections hold / of 500"},
         {"BM_SectionPagesLaidOutLinear", 12.0, "time to paginate and print 2,000 such sections, all laid out / 200"},
         {"BM_SectionPagesLaidOutMemory", 12.0, "memory the pages of 2,000 such sections hold / of 200"}},
        tsl::bench::Unmeasured::Skipped);
    return failures ? 1 : 0;
}
