// Reading and writing a 130-page RTF document against QTextDocument's own
// HTML import and export of the same content, in the same run. The target:
// RTF no slower than twice HTML (the "ratio" counter of RtfOverHtml).
// Also: reading a long table takes time in proportion to its rows (the
// "ratio" counter of TableRowsLinear, per row of 16,000 rows over 2,000),
// also when its rows go on without a row definition of their own
// (TableRowsWithoutRowDefinitionLinear) and when they go on without a
// paragraph mark "in table" of their own either (TableRowsWithoutIntblLinear,
// per row of 16,000 rows over 4,000: no more than 1.5); and reading a
// document of many sections takes time in proportion to its sections
// (SectionsLinear: 20,000 sections read once over 2,500 read eight times, no
// more than 1.5). The reads are timed by the processor time of the thread
// that reads.
// Each ratio: the two sides alternate, five rounds a repetition (the order
// within a round turning every round), the repetition's ratio is that of the
// two sides' medians, and the target holds the median of five repetitions, so
// that a stretch of other work on the machine cannot decide it alone.
#include "alternate.h"
#include "richtext/rich_document.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <malloc.h>
#include <string>
#include <vector>

using namespace tsl::richtext;

namespace {

// A calibration procedure of about 130 Letter pages as printed: headings, paragraphs
// with bold and italic runs, numbered steps and a table of readings per section.
void buildDocument(RichDocument& d, int sections) {
    QTextCursor c(d.body());
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    heading.setFontPointSize(16);
    for (int s = 0; s < sections; ++s) {
        QTextBlockFormat h;
        h.setHeadingLevel(1);
        h.setTopMargin(12);
        h.setBottomMargin(6);
        if (s > 0) c.insertBlock(h, heading);
        else c.setBlockFormat(h);
        c.insertText(QStringLiteral("Section %1: pressure gauge check").arg(s + 1), heading);
        for (int p = 0; p < 6; ++p) {
            QTextBlockFormat b;
            b.setBottomMargin(6);
            b.setAlignment(p % 3 == 2 ? Qt::AlignJustify : Qt::AlignLeft);
            c.insertBlock(b, plain);
            for (int w = 0; w < 4; ++w) {
                c.insertText(QStringLiteral("Apply the reference pressure slowly and wait until the reading is "
                                            "stable, then note the value shown at "),
                             plain);
                c.insertText(QStringLiteral("%1 kPa").arg((s * 7 + p * 3 + w) % 400), bold);
                c.insertText(QStringLiteral(" at 20 \u00b0C \u00b1 2 \u00b0C; "), plain);
                c.insertText(QStringLiteral("repeat it twice"), italic);
                c.insertText(QStringLiteral(" before the next point. "), plain);
            }
        }
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::ListDecimal);
        c.insertBlock(QTextBlockFormat(), plain);
        QTextList* list = c.createList(lf);
        for (int i = 0; i < 5; ++i) {
            if (i > 0) {
                c.insertBlock();
                list->add(c.block());
            }
            c.insertText(QStringLiteral("Step %1: read the gauge and write the value in the worksheet.").arg(i + 1),
                         plain);
        }
        c.insertBlock(QTextBlockFormat(), plain);
        QTextTableFormat tf;
        tf.setBorder(1);
        tf.setCellPadding(2);
        QTextTable* t = c.insertTable(6, 4, tf);
        for (int r = 0; r < 6; ++r)
            for (int col = 0; col < 4; ++col)
                t->cellAt(r, col).firstCursorPosition().insertText(
                    r == 0 ? QStringLiteral("Column %1").arg(col + 1) : QString::number(r * 10.5 + col, 'f', 2),
                    r == 0 ? bold : plain);
        c.movePosition(QTextCursor::End);
    }
}

struct Content {
    QByteArray rtf;
    QString html;
    int pages = 0;
};

const Content& content() {
    static const Content c = [] {
        Content out;
        RichDocument d;
        buildDocument(d, 115);
        out.pages = d.pageCount();
        out.rtf = writeRtf(d);
        out.html = d.body()->toHtml();
        return out;
    }();
    return c;
}

void rtfRoundTrip() {
    RichDocument d;
    readRtf(content().rtf, d);
    benchmark::DoNotOptimize(writeRtf(d));
}

void htmlRoundTrip() {
    QTextDocument d;
    d.setHtml(content().html);
    benchmark::DoNotOptimize(d.toHtml());
}

void BM_HtmlSetAndToHtml(benchmark::State& state) {
    for (auto _ : state) htmlRoundTrip();
    state.counters["pages"] = content().pages;
}
BENCHMARK(BM_HtmlSetAndToHtml)->Unit(benchmark::kMillisecond);

void BM_RtfReadAndWrite(benchmark::State& state) {
    for (auto _ : state) rtfRoundTrip();
    state.counters["pages"] = content().pages;
}
BENCHMARK(BM_RtfReadAndWrite)->Unit(benchmark::kMillisecond);

// Both alternately in the same run, five timings each a repetition; the
// ratio is that of the medians, five repetitions.
void BM_RtfOverHtml(benchmark::State& state) {
    for (auto _ : state) {
        const tsl::bench::Alternation a = tsl::bench::alternate(5, htmlRoundTrip, rtfRoundTrip);
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["html_ms"] = a.baseMedianMs();
        state.counters["rtf_ms"] = a.subjectMedianMs();
    }
    state.counters["pages"] = content().pages;
}
BENCHMARK(BM_RtfOverHtml)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// How the rows of a table follow each other in the file.
enum class Rows {
    EachDefined,     // the row definition before each row
    FirstDefined,    // before the first only, the later rows going on with it
    FirstInTable,    // and the later rows without \pard\intbl of their own
};

// A one-column table of n rows, as a word processor writes it.
QByteArray tableRtf(int rows, Rows kind = Rows::EachDefined) {
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n\\pard before\\par\n";
    rtf.reserve(rows * 64 + 128);
    for (int r = 0; r < rows; ++r) {
        if (kind == Rows::EachDefined || r == 0) rtf += "\\trowd\\trgaph108\\cellx4000";
        if (kind != Rows::FirstInTable || r == 0) rtf += "\\pard\\intbl";
        rtf += " reading " + QByteArray::number(r) + "\\cell\\row\n";
    }
    rtf += "\\pard after\\par}";
    return rtf;
}

// The reading thread's own processor time: a read of 16,000 rows takes a
// tenth of a second and, on a machine busy with other work, is always cut
// by the scheduler, where one of 2,000 rows mostly is not; the time the
// thread itself ran is what the reader's growth with the rows shows in.
double threadMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double readMs(const QByteArray& rtf) {
    const double start = threadMs();
    RichDocument d;
    readRtf(rtf, d);
    return threadMs() - start;
}

using tsl::bench::median;

// Reading a table must take time in proportion to its rows: the time per row
// of 16,000 rows over that of a smaller table ("ratio") stays near 1; a
// reader that grows with the square of the rows gives 16,000 / small. Both
// sizes alternate in the same run (the smaller first in every other round),
// five rounds a repetition, the ratio that of the medians; five repetitions.
void tableRowsLinear(benchmark::State& state, Rows kind, int smallRows = 2000) {
    constexpr int largeRows = 16000;
    const QByteArray small = tableRtf(smallRows, kind), large = tableRtf(largeRows, kind);
    std::vector<double> perRowSmall, perRowLarge;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            if (round % 2 == 0) {
                perRowSmall.push_back(readMs(small) / smallRows);
                perRowLarge.push_back(readMs(large) / largeRows);
            } else {
                perRowLarge.push_back(readMs(large) / largeRows);
                perRowSmall.push_back(readMs(small) / smallRows);
            }
        }
    }
    state.counters["ms_" + std::to_string(smallRows)] = median(perRowSmall) * smallRows;
    state.counters["ms_16000"] = median(perRowLarge) * largeRows;
    state.counters["ratio"] = median(perRowLarge) / median(perRowSmall);
}

void BM_TableRowsLinear(benchmark::State& state) { tableRowsLinear(state, Rows::EachDefined); }
BENCHMARK(BM_TableRowsLinear)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// The same for a table whose rows after the first go on with its row
// definition, as some writers leave them.
void BM_TableRowsWithoutRowDefinitionLinear(benchmark::State& state) { tableRowsLinear(state, Rows::FirstDefined); }
BENCHMARK(BM_TableRowsWithoutRowDefinitionLinear)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// And for rows that go on in the table without a paragraph mark of their own
// ("a\cell\row a\cell\row ..."): 16,000 rows over 4,000.
void BM_TableRowsWithoutIntblLinear(benchmark::State& state) { tableRowsLinear(state, Rows::FirstInTable, 4000); }
BENCHMARK(BM_TableRowsWithoutIntblLinear)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// A document of n sections, each a paragraph on a page set-up of its own
// (margins and header distance that differ from section to section, as in a
// procedure whose sections were written one by one).
QByteArray sectionsRtf(int sections) {
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840\n";
    rtf.reserve(sections * 128 + 128);
    for (int s = 0; s < sections; ++s) {
        if (s > 0)
            rtf += "\\sect\\sectd\\pgwsxn12240\\pghsxn15840\\marglsxn" + QByteArray::number(1000 + s % 1000) +
                   "\\margrsxn1800\\headery" + QByteArray::number(400 + s / 1000) + "\n";
        rtf += "\\pard Section " + QByteArray::number(s + 1) + ": read the gauge.\\par\n";
    }
    rtf += "}";
    return rtf;
}

// Reading a document must take time in proportion to its sections: 20,000
// sections read once against 2,500 read eight times ("ratio") stays near 1;
// a reader that grows with the square of the sections gives 8. The two sides
// alternate, five rounds a repetition, the ratio that of the medians; five
// repetitions.
void BM_SectionsLinear(benchmark::State& state) {
    constexpr int smallSections = 2500, largeSections = 20000, times = largeSections / smallSections;
    const QByteArray small = sectionsRtf(smallSections), large = sectionsRtf(largeSections);
    for (auto _ : state) {
        const tsl::bench::Alternation a = tsl::bench::alternateTimed(
            5,
            [&] {
                double ms = 0;
                for (int i = 0; i < times; ++i) ms += readMs(small);
                return ms;
            },
            [&] { return readMs(large); });
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["ms_2500"] = a.baseMedianMs() / times;
        state.counters["ms_20000"] = a.subjectMedianMs();
    }
}
BENCHMARK(BM_SectionsLinear)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    // Memory a read frees stays with the process for the next read: else a
    // large document, whose blocks go back to the system when it goes, pays
    // the system's first touch of fresh pages on every read, which a small
    // one, read into memory freed a moment before, does not, and the ratios
    // of sizes would measure that rather than the reader.
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    mallopt(M_MMAP_THRESHOLD, std::numeric_limits<int>::max());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    content();  // built once, outside the timings
    tsl::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const int failures = tsl::bench::checkTargets(
        reporter,
        {{"BM_RtfOverHtml", 2.0, "a 130-page document read and written as RTF / as HTML"},
         {"BM_TableRowsLinear", 1.5, "time per row reading a table of 16,000 rows / of 2,000"},
         {"BM_TableRowsWithoutRowDefinitionLinear", 1.5,
          "time per row reading a table of 16,000 rows without row definitions / of 2,000"},
         {"BM_TableRowsWithoutIntblLinear", 1.5,
          "time per row reading a table of 16,000 rows without their paragraph marks / of 4,000"},
         {"BM_SectionsLinear", 1.5, "reading 20,000 sections / 2,500 sections eight times"}},
        tsl::bench::Unmeasured::Skipped);
    return failures ? 1 : 0;
}
