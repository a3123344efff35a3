// Rendering a 1,000-row result report to PDF against painting the same rows
// as one QTextDocument to PDF, in the same run. Both read the rows with the
// same statement from the same SQLite database and write the PDF to memory;
// they alternate within each repetition. The target: the report takes at most
// twice as long as the text document (the median "ratio" of
// ReportOverTextDocument). Exit code 1 when it does not.
#include "platform/database.h"
#include "platform/rowset.h"
#include "schema/standin.h"
#include "reports/report.h"
#include "reports/report_paint.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace tsl;

namespace {

constexpr int kRows = 1000;
const QString kCtag = QStringLiteral("BENCH0000000000000000000000000001");

std::unique_ptr<QTemporaryDir> g_tmp;
std::shared_ptr<platform::Database> g_db;

void makeDatabase() {
    g_db = platform::Database::openSqliteFile(g_tmp->filePath(QStringLiteral("bench.db")), true);
    schema::standin::CreateOptions opts;
    opts.sysMgrPassword = QStringLiteral("zv");
    schema::standin::create(*g_db, opts);
    auto tx = g_db->begin();
    g_db->exec(QStringLiteral("INSERT INTO zv.inventory (mtag, I4201, I4202, I4203, I4204, I4206) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               {QStringLiteral("MB1"), QStringLiteral("B-1"), QStringLiteral("Fluke"), QStringLiteral("8846A"),
                QStringLiteral("Bench multimeter"), QStringLiteral("SN-1")});
    g_db->exec(QStringLiteral("INSERT INTO zv.calibration (ctag, mtag, C2301, C2323, C2307, C2320, C2321) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {kCtag, QStringLiteral("MB1"), QStringLiteral("2024-05-02"), QStringLiteral("Y"), QStringLiteral("tech"),
                QStringLiteral("DMM 1000 points"), QStringLiteral("1.0")});
    for (int i = 0; i < kRows; ++i) {
        const double nominal = 0.1 * (i % 100 + 1);
        g_db->exec(QStringLiteral("INSERT INTO zv.results (row_num, test_step, test_desc, nominal, nominal_u, "
                                  "sys_actual, uut_ind, uut_ind_u, dev, tol_err, lower_limit, upper_limit, "
                                  "test_status, tur, fsc, mtag, ctag) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {i, QStringLiteral("S%1").arg(i + 1), QStringLiteral("DC volts, range %1").arg(i % 7 + 1),
                    QString::number(nominal, 'f', 4), QStringLiteral("V"), QString::number(nominal, 'f', 4),
                    QString::number(nominal * 1.0001, 'f', 4), QStringLiteral("V"),
                    QString::number(nominal * 0.0001, 'f', 4), QStringLiteral("25.0"),
                    QString::number(nominal * 0.999, 'f', 4), QString::number(nominal * 1.001, 'f', 4),
                    QStringLiteral("Pass"), QStringLiteral("4:1"), QStringLiteral(">pass<"), QStringLiteral("MB1"),
                    kCtag});
    }
    tx.commit();
}

// The shipped report, copied next to the programs of the build.
QString reportPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/reports/rt_Results.rpt"); }

// The subject: the shipped results report, from the file to the PDF.
qint64 renderReport() {
    reports::Report r = reports::Report::open(reportPath());
    r.setParameterValue(0, kCtag);
    const reports::LaidOutReport doc = r.render(*g_db, QStringLiteral("ZV"));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    reports::writePdf(doc, out);
    if (doc.pageCount() < 20) std::abort();
    return out.size();
}

// The baseline: the same rows, read by the same statement, as one table of a
// QTextDocument painted on a PDF writer of the same paper.
qint64 paintTextDocument() {
    const platform::RowSet rows = g_db->select(
        QStringLiteral("SELECT row_num, test_step, test_desc, nominal, nominal_u, sys_actual, uut_ind, uut_ind_u, dev, "
                       "dev_u, tol_err, lower_limit, upper_limit, test_status, condition, tur, exp_uncert, fsc, remark "
                       "FROM zv.results WHERE ctag = ? ORDER BY row_num"),
        {kCtag});
    QTextDocument doc;
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(8);
    doc.setDefaultFont(f);
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("Calibration Results"));
    QTextTableFormat tf;
    tf.setBorder(0.5);
    tf.setCellPadding(1);
    tf.setHeaderRowCount(1);
    static const char* heads[] = {"Row", "Step", "Description", "Nominal", "Actual", "Reading",
                                  "Deviation", "Tol. %", "Lower", "Upper", "Status", "TUR"};
    const int cols = 12;
    QTextTable* t = c.insertTable(rows.rowCount() + 1, cols, tf);
    for (int col = 0; col < cols; ++col) t->cellAt(0, col).firstCursorPosition().insertText(QLatin1String(heads[col]));
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString v[cols] = {rows.text(r, QStringLiteral("row_num")),
                                 rows.text(r, QStringLiteral("test_step")),
                                 rows.text(r, QStringLiteral("test_desc")),
                                 rows.text(r, QStringLiteral("nominal")) + QLatin1Char(' ') +
                                     rows.text(r, QStringLiteral("nominal_u")),
                                 rows.text(r, QStringLiteral("sys_actual")),
                                 rows.text(r, QStringLiteral("uut_ind")) + QLatin1Char(' ') +
                                     rows.text(r, QStringLiteral("uut_ind_u")),
                                 rows.text(r, QStringLiteral("dev")),
                                 rows.text(r, QStringLiteral("tol_err")),
                                 rows.text(r, QStringLiteral("lower_limit")),
                                 rows.text(r, QStringLiteral("upper_limit")),
                                 rows.text(r, QStringLiteral("test_status")),
                                 rows.text(r, QStringLiteral("tur"))};
        for (int col = 0; col < cols; ++col) t->cellAt(r + 1, col).firstCursorPosition().insertText(v[col]);
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QPdfWriter w(&out);
    w.setResolution(1200);
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                                QPageLayout::Millimeter));
    doc.print(&w);
    return out.size();
}

void BM_ReportToPdf(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(renderReport());
}
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextDocumentToPdf(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(paintTextDocument());
}
BENCHMARK(BM_TextDocumentToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both in each iteration, alternately; the ratio of one repetition is the
// report's time over the text document's.
void BM_ReportOverTextDocument(benchmark::State& state) {
    double report = 0, text = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(paintTextDocument());
        const qint64 d = t.nsecsElapsed();
        t.restart();
        benchmark::DoNotOptimize(renderReport());
        const qint64 r = t.nsecsElapsed();
        text += d;
        report += r;
        state.SetIterationTime((d + r) / 1e9);
    }
    state.counters["ratio"] = text > 0 ? report / text : 0;
}
BENCHMARK(BM_ReportOverTextDocument)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                const auto it = r.counters.find("ratio");
                if (it != r.counters.end()) medianRatio = it->second;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    double medianRatio = -1;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    g_tmp = std::make_unique<QTemporaryDir>();
    try {
        makeDatabase();
        renderReport();   // fonts and caches warmed outside the timings
        paintTextDocument();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot prepare the benchmark: %s\n", e.what());
        return 2;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The connection goes before the application does.
    g_db.reset();
    g_tmp.reset();
    if (reporter.medianRatio < 0) return 0;   // filtered out
    std::printf("1,000-row report to PDF / QTextDocument to PDF: median ratio %.2f (target at most 2.00)\n",
                reporter.medianRatio);
    std::fflush(stdout);
    return reporter.medianRatio > 2.0 ? 1 : 0;
}
