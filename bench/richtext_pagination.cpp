// The pages of a body counted and printed with the body laid out once: the
// paginator's page count of a document against one QTextDocument layout of
// the same body, its print to PDF against QTextDocument::print, and its page
// count in proportion to the body's size, in the same run.
//
// The bodies: a table of 100 columns and 200 rows pasted as HTML (made into
// RTF and read back, as the editor's paste makes it), and 30 RTF rows (40
// KB) each nesting tables eight deep (the depth the reader keeps).
//
// Targets ("ratio" counters):
// - TablePagesOverOneLayout, NestedPagesOverOneLayout: the page count over
//   one layout of a copy of the body on the same pages (its margins and
//   paper set before, the layout made afresh), at most 1.3;
// - TablePrintOverQtPrint: the table's pages to PDF over Qt's print of the
//   body to PDF, at most 1.0;
// - TablePagesLinear: how the page count grows from 100 rows to 400 over
//   how one layout of the body grows, at most 1.2: the page count adds
//   nothing that grows faster than the body. (Qt's layout of one table
//   itself takes about 5.3 times as long for 4 times the rows; a body of
//   many tables or paragraphs grows in proportion, bench_richtext_section_pages.)
// Each ratio: the two sides alternate (the order within a round turning
// every round), five rounds a repetition, the repetition's ratio that of the
// two sides' medians; the target holds the median of five repetitions.
#include "alternate.h"
#include "richtext/html_import.h"
#include "richtext/page_layout.h"
#include "richtext/rich_document.h"
#include "richtext/rtf_reader.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace tsl::richtext;

namespace {

QString tableHtml(int columns, int rows) {
    QString html = QStringLiteral("<table border=\"1\">");
    for (int r = 0; r < rows; ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < columns; ++c) html += QStringLiteral("<td>r%1c%2</td>").arg(r).arg(c);
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

// Rows each holding in their first cell a table nested `depth` deep (one
// row a level), as a word processor writes nested tables.
QByteArray nestedRows(int level, int depth, int rows) {
    QByteArray out;
    for (int r = 0; r < rows; ++r) {
        if (level == 1) out += "\\trowd\\trgaph108\\cellx4000\\cellx8000\n";
        for (int c = 0; c < 2; ++c) {
            if (c == 0 && level < depth) out += nestedRows(level + 1, depth, 1);
            out += "\\pard\\intbl\\itap" + QByteArray::number(level) + " Level " + QByteArray::number(level) +
                   " row " + QByteArray::number(r) + " cell " + QByteArray::number(c) +
                   (level == 1 ? "\\cell\n" : "\\nestcell\n");
        }
        if (level == 1) {
            out += "\\row\n";
        } else {
            const int w = 4000 >> (level - 1);
            out += "{\\*\\nesttableprops\\trowd\\trgaph108\\cellx" + QByteArray::number(w / 2) + "\\cellx" +
                   QByteArray::number(w) + "\\nestrow}{\\nonesttables\\par}\n";
        }
    }
    return out;
}

enum class Body { Table100x200, Table100x100, Table100x400, Nested };

const RichDocument& document(Body which) {
    static std::map<Body, std::unique_ptr<RichDocument>> made;
    auto& d = made[which];
    if (d) return *d;
    d = std::make_unique<RichDocument>();
    if (which == Body::Nested) {
        readRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n" + nestedRows(1, 8, 30) + "\\pard\\par}", *d);
        return *d;
    }
    const int rows = which == Body::Table100x100 ? 100 : which == Body::Table100x400 ? 400 : 200;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(12);
    readRtf(htmlAsRtf(tableHtml(100, rows), font, PageGeometry::of(PageSetup{}).textWidth()).rtf, *d);
    return *d;
}

// A copy of the body on the document's pages, its layout made: then laid
// out afresh for each timing, as one QTextDocument layout of it.
std::unique_ptr<QTextDocument> layoutCopy(const RichDocument& doc) {
    std::unique_ptr<QTextDocument> copy = copyOfPart(doc.body());
    const PageGeometry geo = PageGeometry::of(doc.page);
    copy->setUseDesignMetrics(true);
    setPageMargins(copy.get(), geo.margins);
    copy->setPageSize(geo.paper);
    registerObjectHandlers(copy.get());
    benchmark::DoNotOptimize(copy->pageCount());
    return copy;
}

int oneLayout(QTextDocument* d) {
    d->markContentsDirty(0, d->characterCount());
    return d->pageCount();
}

int pageCount(const RichDocument& doc) { return Paginator(doc).pageCount(); }

void pagesOverOneLayout(benchmark::State& state, Body which) {
    const RichDocument& doc = document(which);
    const std::unique_ptr<QTextDocument> copy = layoutCopy(doc);
    int ours = 0, qt = 0;
    for (auto _ : state) {
        const tsl::bench::Alternation a =
            tsl::bench::alternate(5, [&] { qt = oneLayout(copy.get()); }, [&] { ours = pageCount(doc); });
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["layout_ms"] = a.baseMedianMs();
        state.counters["pages_ms"] = a.subjectMedianMs();
    }
    state.counters["pages"] = ours;
    state.counters["layout_pages"] = qt;
}

void BM_TablePagesOverOneLayout(benchmark::State& state) { pagesOverOneLayout(state, Body::Table100x200); }
void BM_NestedPagesOverOneLayout(benchmark::State& state) { pagesOverOneLayout(state, Body::Nested); }

// A PDF of the document made by `print`.
template <class Print> void pdf(Print print) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    print(w);
    benchmark::DoNotOptimize(bytes.size());
}

void BM_TablePrintOverQtPrint(benchmark::State& state) {
    const RichDocument& doc = document(Body::Table100x200);
    for (auto _ : state) {
        const tsl::bench::Alternation a = tsl::bench::alternate(
            5, [&] { pdf([&](QPdfWriter& w) { doc.body()->print(&w); }); },
            [&] { pdf([&](QPdfWriter& w) { Paginator(doc).print(w); }); });
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["qt_ms"] = a.baseMedianMs();
        state.counters["ours_ms"] = a.subjectMedianMs();
    }
}

void BM_TablePagesLinear(benchmark::State& state) {
    const RichDocument& small = document(Body::Table100x100);
    const RichDocument& large = document(Body::Table100x400);
    const std::unique_ptr<QTextDocument> smallCopy = layoutCopy(small), largeCopy = layoutCopy(large);
    for (auto _ : state) {
        const tsl::bench::Alternation ours =
            tsl::bench::alternate(5, [&] { pageCount(small); }, [&] { pageCount(large); });
        const tsl::bench::Alternation qt =
            tsl::bench::alternate(5, [&] { oneLayout(smallCopy.get()); }, [&] { oneLayout(largeCopy.get()); });
        state.SetIterationTime(ours.totalSeconds() + qt.totalSeconds());
        state.counters["ratio"] = qt.ratio() > 0 ? ours.ratio() / qt.ratio() : 0;
        state.counters["ours_400_over_100"] = ours.ratio();
        state.counters["layout_400_over_100"] = qt.ratio();
    }
}

#define PAGES_BENCHMARK(f) \
    BENCHMARK(f)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)
PAGES_BENCHMARK(BM_TablePagesOverOneLayout);
PAGES_BENCHMARK(BM_NestedPagesOverOneLayout);
PAGES_BENCHMARK(BM_TablePrintOverQtPrint);
PAGES_BENCHMARK(BM_TablePagesLinear);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Made once, outside the timings.
    for (Body b : {Body::Table100x200, Body::Table100x100, Body::Table100x400, Body::Nested}) document(b);
    tsl::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const int failures = tsl::bench::checkTargets(
        reporter,
        {{"BM_TablePagesOverOneLayout", 1.3, "page count of a pasted 100 x 200 table / one layout of its body"},
         {"BM_NestedPagesOverOneLayout", 1.3, "page count of rows nesting tables 8 deep / one layout of the body"},
         {"BM_TablePrintOverQtPrint", 1.0, "the pasted table's pages to PDF / Qt's print of its body"},
         {"BM_TablePagesLinear", 1.2,
          "page count of a pasted table of 400 rows over 100 rows / one layout of 400 rows over 100 rows"}},
        tsl::bench::Unmeasured::Skipped);
    return failures ? 1 : 0;
}
