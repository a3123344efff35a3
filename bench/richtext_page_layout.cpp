// Paginating and painting a 200-page instruction document to PDF (pages of
// its paper, headers and footers with page fields) against QTextDocument's
// own print to PDF of the same body, in the same run. The target: ours no
// slower than Qt's, which lays the same body out once and paints it (the
// "ratio" counter of PagesOverQtPrint: in each
// repetition the two run alternately, five rounds, and its ratio is the
// median of ours over the median of Qt's; the target holds the median of
// five such repetitions, so that a stretch of other work on the machine
// cannot decide it alone).
#include "alternate.h"
#include "richtext/page_layout.h"
#include "richtext/rich_document.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextTable>

#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

using namespace tsl::richtext;

namespace {

QTextCharFormat field(const char* instruction, QTextCharFormat f = {}) {
    f.setProperty(rtfprop::FieldInstruction, QString::fromLatin1(instruction));
    return f;
}

// An instruction document: per procedure a title, a few paragraphs of
// directions, a table of test points and a closing note; a header with the
// page number and count, a footer with the date.
void buildInstructions(RichDocument& d, int procedures) {
    d.page.marginLeft = d.page.marginRight = d.page.marginTop = d.page.marginBottom = 1134;  // 2 cm
    QTextCursor h(d.header());
    h.insertText(QStringLiteral("Torque wrench calibration - page "));
    h.insertText(QStringLiteral("1"), field("PAGE"));
    h.insertText(QStringLiteral(" of "));
    h.insertText(QStringLiteral("1"), field("NUMPAGES"));
    QTextCursor f(d.footer());
    f.insertText(QStringLiteral("Printed "));
    f.insertText(QStringLiteral("x"), field("DATE \\@ \"d MMMM yyyy\""));

    QTextCursor c(d.body());
    QTextCharFormat plain, strong, title;
    strong.setFontWeight(QFont::Bold);
    title.setFontWeight(QFont::Bold);
    title.setFontPointSize(15);
    for (int p = 0; p < procedures; ++p) {
        QTextBlockFormat tb;
        tb.setTopMargin(10);
        tb.setBottomMargin(4);
        if (p > 0) c.insertBlock(tb, title);
        else c.setBlockFormat(tb);
        c.insertText(QStringLiteral("Procedure %1: clockwise torque at five points").arg(p + 1), title);
        for (int para = 0; para < 5; ++para) {
            QTextBlockFormat b;
            b.setBottomMargin(5);
            b.setAlignment(para % 2 ? Qt::AlignJustify : Qt::AlignLeft);
            c.insertBlock(b, plain);
            for (int s = 0; s < 3; ++s) {
                c.insertText(QStringLiteral("Mount the wrench in the loading fixture, exercise it three times to "
                                            "the full scale and release it; then load it slowly to "),
                             plain);
                c.insertText(QStringLiteral("%1 N\u00b7m").arg(20 * (para + 1) + s), strong);
                c.insertText(QStringLiteral(" and read the transducer when the wrench signals. "), plain);
            }
        }
        c.insertBlock(QTextBlockFormat(), plain);
        QTextTableFormat tf;
        tf.setBorderCollapse(true);
        tf.setBorder(0.5);
        tf.setCellPadding(4);
        tf.setHeaderRowCount(1);
        QTextTable* t = c.insertTable(6, 4, tf);
        const char* heads[] = {"Point", "Nominal", "Reading", "Tolerance"};
        for (int r = 0; r < 6; ++r)
            for (int col = 0; col < 4; ++col)
                t->cellAt(r, col).firstCursorPosition().insertText(
                    r == 0 ? QString::fromLatin1(heads[col]) : QString::number(r * 20 + col * 0.5, 'f', 1),
                    r == 0 ? strong : plain);
        c.movePosition(QTextCursor::End);
        c.insertBlock(QTextBlockFormat(), plain);
        c.insertText(QStringLiteral("Record every reading before going on to the next procedure."), plain);
    }
}

const RichDocument& document() {
    static RichDocument* d = [] {
        auto* doc = new RichDocument;
        buildInstructions(*doc, 316);
        return doc;
    }();
    return *d;
}

// Times one PDF of the document made by `print`, which gives its page count.
template <class Print> qint64 timedPdf(int* pages, Print print) {
    QElapsedTimer t;
    t.start();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    const int n = print(w, bytes);
    if (pages) *pages = n;
    benchmark::DoNotOptimize(bytes.size());
    return t.nsecsElapsed();
}

qint64 ours(int* pages = nullptr) {
    return timedPdf(pages, [](QPdfWriter& w, const QByteArray&) {
        Paginator p(document());
        p.print(w);
        return p.pageCount();
    });
}

qint64 qtPrint(int* pages = nullptr) {
    // The same body, as QTextDocument prints it: laid out again for the
    // device, with its own page numbers.
    return timedPdf(pages, [](QPdfWriter& w, const QByteArray& bytes) {
        document().body()->print(&w);
        return int(bytes.count("/Type /Page\n"));
    });
}

double median(std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? double(v[n / 2]) : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

void BM_QtPrintToPdf(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(qtPrint() / 1e9);
}
BENCHMARK(BM_QtPrintToPdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_PagesToPdf(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(ours() / 1e9);
}
BENCHMARK(BM_PagesToPdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Both in each iteration, alternately, on the same document: one iteration
// is one round; five rounds a repetition, five repetitions.
void BM_PagesOverQtPrint(benchmark::State& state) {
    std::vector<qint64> qt, own;
    int qtPages = 0, ownPages = 0;
    for (auto _ : state) {
        const bool qtFirst = qt.size() % 2 == 0;
        if (qtFirst) qt.push_back(qtPrint(&qtPages));
        own.push_back(ours(&ownPages));
        if (!qtFirst) qt.push_back(qtPrint(&qtPages));
        state.SetIterationTime((qt.back() + own.back()) / 1e9);
    }
    state.counters["ratio"] = median(own) / median(qt);
    state.counters["qt_ms"] = median(qt) / 1e6;
    state.counters["ours_ms"] = median(own) / 1e6;
    state.counters["pages"] = ownPages;
    state.counters["qt_pages"] = qtPages;
}
BENCHMARK(BM_PagesOverQtPrint)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    document();  // built once, outside the timings
    tsl::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const int failures = tsl::bench::checkTargets(
        reporter, {{"BM_PagesOverQtPrint", 1.0, "our pages of a 200-page document to PDF / Qt's print of it"}},
        tsl::bench::Unmeasured::Skipped);
    return failures ? 1 : 0;
}
