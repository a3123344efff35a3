// Pasted HTML is imported in time proportional to its size, however deeply
// its tables nest: tables nested N deep (each in the first cell of the one
// around it) against the same N tables one after another, the same number
// of characters, made into RTF as a paste makes them, read back and laid
// out on pages as the editor then shows them. Targets ("ratio" counters):
// 60 nested over 60 in a row, and 400 nested over 400 in a row, no more than
// 2. (Before the import kept eight levels, Qt's layout doubled its time with
// each level: 20 levels took 19 s, 60 never ended.)
//
// PasteOverSetHtml: the paste of a table of 100 columns and 200 rows (the
// HTML made into RTF with the widths its columns show and read back, as the
// editor reads it before it lays it out) against QTextDocument::setHtml of
// the same HTML: at most 3. (Before the widths were measured on the text
// rather than on a layout of the table, it took 10 times setHtml.)
//
// Each ratio: the two sides alternate, five rounds a repetition (the order
// within a round turning every round), the repetition's ratio is that of the
// two sides' medians, and the target holds the median of five repetitions.
#include "alternate.h"
#include "richtext/html_import.h"
#include "richtext/rich_document.h"
#include "richtext/rtf_reader.h"

#include <QFont>
#include <QGuiApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

using namespace tsl::richtext;

namespace {

QString tablesHtml(int n, bool nested) {
    QString html;
    for (int i = 0; i < n; ++i) {
        html += QStringLiteral("<table border=\"1\"><tr><td>Step %1</td><td>").arg(i);
        if (!nested) html += QStringLiteral("Value %1</td></tr></table>").arg(i);
    }
    if (nested)
        for (int i = n; i-- > 0;) html += QStringLiteral("Value %1</td></tr></table>").arg(i);
    return html;
}

// The paste's import: the HTML as RTF, read as the editor reads it, and its pages.
void import(const QString& html) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(12);
    const HtmlAsRtf rtf = htmlAsRtf(html, font, 576);
    RichDocument doc;
    readRtf(rtf.rtf, doc);
    benchmark::DoNotOptimize(doc.pageCount());
}

void nestedOverFlat(benchmark::State& state) {
    const int n = int(state.range(0));
    const QString flat = tablesHtml(n, false), nested = tablesHtml(n, true);
    for (auto _ : state) {
        const tsl::bench::Alternation a = tsl::bench::alternate(5, [&] { import(flat); }, [&] { import(nested); });
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["flat_ms"] = a.baseMedianMs();
        state.counters["nested_ms"] = a.subjectMedianMs();
    }
}

void BM_NestedTablesOverFlat60(benchmark::State& state) { nestedOverFlat(state); }
BENCHMARK(BM_NestedTablesOverFlat60)
    ->Arg(60)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_NestedTablesOverFlat400(benchmark::State& state) { nestedOverFlat(state); }
BENCHMARK(BM_NestedTablesOverFlat400)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

QString tableHtml(int columns, int rows) {
    QString html = QStringLiteral("<table border=\"1\">");
    for (int r = 0; r < rows; ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < columns; ++c) html += QStringLiteral("<td>Point %1.%2</td>").arg(r).arg(c);
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

// The paste up to the text the editor lays out: the HTML as RTF, read.
void paste(const QString& html) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(12);
    const HtmlAsRtf rtf = htmlAsRtf(html, font, 576);
    RichDocument doc;
    readRtf(rtf.rtf, doc);
    benchmark::DoNotOptimize(doc.body()->characterCount());
}

void BM_PasteOverSetHtml(benchmark::State& state) {
    const QString html = tableHtml(100, 200);
    for (auto _ : state) {
        const tsl::bench::Alternation a = tsl::bench::alternate(
            5,
            [&] {
                QTextDocument d;
                d.setHtml(html);
                benchmark::DoNotOptimize(d.characterCount());
            },
            [&] { paste(html); });
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["sethtml_ms"] = a.baseMedianMs();
        state.counters["paste_ms"] = a.subjectMedianMs();
    }
}
BENCHMARK(BM_PasteOverSetHtml)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    tsl::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const int failures = tsl::bench::checkTargets(
        reporter,
        {{"BM_NestedTablesOverFlat60", 2.0, "pasted HTML: 60 tables nested / 60 tables in a row"},
         {"BM_NestedTablesOverFlat400", 2.0, "pasted HTML: 400 tables nested / 400 tables in a row"},
         {"BM_PasteOverSetHtml", 3.0, "paste of a 100 x 200 table as HTML / QTextDocument::setHtml of it"}},
        tsl::bench::Unmeasured::Skipped);
    return failures ? 1 : 0;
}
