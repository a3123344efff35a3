// Two measures of the report engine, each against a baseline in the same run:
//
// - Rendering a 1,000-row result report to PDF against painting the same rows
//   as one QTextDocument to PDF. Both read the rows with the same statement
//   from the same SQLite database and write the PDF to memory; they alternate
//   within each repetition. Target: the report takes at most twice as long as
//   the text document (the median "ratio" of ReportOverTextDocument).
//
// - The shipped "Asset List" (AssetList.rpt) of 100,000 assets, on a database
//   made by the grower (100,000 assets, each with a current calibration
//   record), with the row limit lifted, rendered to a PDF file, on each
//   engine (SQLite always, PostgreSQL when TESSALY_TEST_PG names a cluster):
//   * its time against the plain query of its rows (the report's own
//     statement read by Database::select), printed for reference only
//     (AssetListPdfOverQuery): Qt's PDF writer alone takes more than four
//     times the query, so that the report is held to the floor below;
//   * the peak memory of the run against the bytes of its rows' texts (each
//     value as the report prints it without a format, UTF-16 as QString holds
//     it): at most 4 (AssetListPeakOverTexts).
//   Every run is a child process of its own (this program started again with
//   --asset-list-child), so that the peak is a process's own high-water mark
//   and nothing one run left in the heap counts for the next. Each child opens
//   the database, reads the report file and renders it once over 40 rows of
//   its own to a PDF (fonts, PDF writer and connection warmed), then: the
//   baseline child stops there; the query child times the plain query; the
//   report child times the run from the file's datasets to the PDF written,
//   and tells what it still holds once the report is gone (held_after_MB);
//   the floor child times Qt's PDF writer alone drawing the same texts at
//   points, 42 rows a page, nothing laid out (qt_pdf_floor_ms: the part of
//   the report's time no layout can take away).
//   * its time against the plain query plus Qt's PDF writer alone drawing the
//     same texts (the floor child below): at most 1.6
//     (AssetListPdfOverQueryAndQtPdf), the report's own layout and paint on
//     top of what the writer costs.
//   The peak of a run is the report child's maximum resident size (VmHWM)
//   minus the baseline child's. The four children alternate (their order
//   turning every round), five rounds a repetition, five repetitions. In a
//   repetition the report's time is held to the query and the floor of its
//   own round, seconds apart (the median of the rounds' ratios): the
//   report's and the floor's medians came from different rounds, and with a
//   build beside them each could fall in another of its phases (the floor's
//   median moved by a sixth from one run to the next, the report's by less
//   than a tenth); the target holds the median of the five repetitions'
//   ratios, so that a stretch of other work on the machine cannot decide it
//   alone. The peak's ratio and the reference ratio against the query come
//   from each repetition's medians, and are the median over the
//   repetitions.
//   On SQLite a child's time is its processor time (the engine works in the
//   child), on PostgreSQL the clock's (the server does part of the work).
//
// Exit code 1 when a ratio is above its target.
#include "alternate.h"
#include "bench_databases.h"
#include "platform/database.h"
#include "platform/rowset.h"
#include "reports/report.h"
#include "reports/report_data.h"
#include "reports/report_paint.h"
#include "schema/grow.h"
#include "schema/standin.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <ctime>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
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



// ---------------------------------------------------------------------------
// The Asset List of 100,000 assets

constexpr int kAssets = 100000;
constexpr int kAssetRounds = 5;        // a repetition's rounds of the four children
constexpr int kAssetRepetitions = 5;

QString assetListPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/reports/AssetList.rpt"); }

// The process's resident memory now, in bytes.
double rssBytes() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * 4096.0 : 0;
}

// The process's high-water mark of resident memory, in bytes: VmHWM of its
// own address space (getrusage would give at least the resident size of the
// parent at the fork that started it).
double maxRssBytes() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024.0;
    return 0;
}

// 40 rows of the Asset List's columns, whatever the statement: the warm-up.
class WarmRows : public reports::RowSource {
public:
    platform::RowSet select(const QString&, const QVariantList&) override {
        platform::RowSet rs({QStringLiteral("seg"), QStringLiteral("asset_no"), QStringLiteral("description"),
                             QStringLiteral("manufacturer"), QStringLiteral("model"), QStringLiteral("serial_no"),
                             QStringLiteral("last_cal"), QStringLiteral("due_date"), QStringLiteral("result"),
                             QStringLiteral("overdue")});
        for (int i = 0; i < 40; ++i)
            rs.appendRow({i < 20 ? QStringLiteral("EAST") : QStringLiteral("WEST"), QStringLiteral("W-%1").arg(i),
                          QStringLiteral("Digital multimeter"), QStringLiteral("Fluke"), QStringLiteral("8846A"),
                          QStringLiteral("SN%1").arg(i), QStringLiteral("2024-05-01"), QStringLiteral("2025-05-01"),
                          QStringLiteral("Y"), i % 3 ? QString() : QStringLiteral("overdue")});
        return rs;
    }
    QString viewName(const QString& v) override { return QStringLiteral("zv.") + v; }
};

// The time of a child's timed part. On SQLite the whole of the work is the
// child's own (the engine runs in it): its processor time, which a machine
// busy with other work does not stretch as it stretches the time on the
// clock. On PostgreSQL part of the work is the server's: the clock's time.
class ChildTimer {
public:
    explicit ChildTimer(bool processTime) : processTime_(processTime) {}
    void start() {
        started_ = now();
        wall_.start();
    }
    double ms() const { return processTime_ ? (now() - started_) / 1e6 : wall_.nsecsElapsed() / 1e6; }

private:
    qint64 now() const {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    bool processTime_;
    qint64 started_ = 0;
    QElapsedTimer wall_;
};

// A child process: opens the database, warms up, then does what `mode` says
// (baseline, query or report) and prints its figures on one line.
int assetListChild(int argc, char** argv, const QString& mode, const QString& engine, const QString& target,
                   const QString& outPdf) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        std::shared_ptr<platform::Database> db;
        if (engine == QLatin1String("sqlite")) {
            db = platform::Database::openSqliteFile(target, false);
        } else {
            const platform::ConnInfo ci = platform::parseConnInfo(QString::fromUtf8(qgetenv("TESSALY_TEST_PG")));
            platform::DataSource ds = ci.server;
            ds.database = target;
            db = platform::Database::open(ds, ci.user, ci.password);
        }
        reports::Report report = reports::Report::open(assetListPath());
        {
            WarmRows warm;
            reports::writePdf(report.render(warm), outPdf);
        }
        const reports::Dataset& ds = report.definition().datasets.at(0);
        const QString sql = reports::compileDataset(report.definition(), ds, [&](const QString& v) {
                                return db->dialect().assetView(QStringLiteral("ZV"), v);
                            }).sql;
        db->scalar(QStringLiteral("SELECT count(*) FROM zv.inventory"));
        malloc_trim(0);
        const double rssBefore = rssBytes();
        double ms = 0, renderMs = 0, textBytes = 0, held = 0;
        int rows = 0, pages = 0;
        ChildTimer t(engine == QLatin1String("sqlite"));
        if (mode == QLatin1String("query")) {
            t.start();
            const platform::RowSet plain = db->select(sql);
            ms = t.ms();
            rows = plain.rowCount();
            for (int r = 0; r < plain.rowCount(); ++r)
                for (int c = 0; c < plain.columnCount(); ++c)
                    textBytes += 2.0 * double(reports::formatValue(plain.value(r, c), QString()).size());
        } else if (mode == QLatin1String("report")) {
            reports::RunLimits limits;
            limits.rowLimit = 0;   // lifted
            t.start();
            {
                const reports::LaidOutReport doc =
                    report.render(*db, QStringLiteral("ZV"), QDateTime::currentDateTime(), limits);
                renderMs = t.ms();
                reports::writePdf(doc, outPdf);
                pages = doc.pageCount();
            }
            ms = t.ms();
            // What the run still holds once its report is gone.
            held = rssBytes() - rssBefore;
        } else if (mode == QLatin1String("floor")) {
            // Qt's PDF writer alone: the texts of the same rows, 42 rows a
            // page as the report has them, each drawn at a point in the
            // report's font, with the line below the row; nothing laid out.
            // Painted with the heap kept as the report's paint keeps it.
            const platform::RowSet plain = db->select(sql);
            mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
            mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
            t.start();
            QFile file(outPdf);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write");
            QPdfWriter writer(&file);
            writer.setResolution(1200);
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
            QPainter painter(&writer);
            reports::TextStyle style;
            style.pointSize = 8;
            painter.setFont(reports::reportFont(style));
            const double dots = 1200 / 25.4;
            const double x[] = {13.7, 37.7, 87.7, 131.7, 157.7, 179.7};
            const QPen rule(QColor(0xc0, 0xc6, 0xcc), 0.1 * dots);
            for (int r = 0; r < plain.rowCount(); ++r) {
                if (r > 0 && r % 42 == 0) writer.newPage();
                const double y = 45 + (r % 42) * 5.28;
                const QString texts[] = {plain.text(r, QStringLiteral("asset_no")),
                                         plain.text(r, QStringLiteral("description")),
                                         plain.text(r, QStringLiteral("manufacturer")) + QLatin1Char(' ') +
                                             plain.text(r, QStringLiteral("model")),
                                         plain.text(r, QStringLiteral("serial_no")),
                                         reports::formatValue(plain.value(r, QStringLiteral("last_cal")), QString()),
                                         reports::formatValue(plain.value(r, QStringLiteral("due_date")), QString())};
                painter.setPen(Qt::black);
                for (int c = 0; c < 6; ++c) painter.drawText(QPointF(x[c] * dots, y * dots), texts[c]);
                painter.setPen(rule);
                painter.drawLine(QLineF(12.7 * dots, (y + 1.5) * dots, 203.3 * dots, (y + 1.5) * dots));
            }
            painter.end();
            ms = t.ms();
        }
        std::printf("ms=%.3f render_ms=%.3f peak=%.0f held=%.0f rows=%d text_bytes=%.0f pages=%d\n", ms, renderMs,
                    maxRssBytes(), held, rows, textBytes, pages);
        std::fflush(stdout);
        db.reset();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "asset list child (%s): %s\n", qPrintable(mode), e.what());
        return 2;
    }
}

struct ChildFigures {
    double ms = 0, renderMs = 0, peak = 0, held = 0, textBytes = 0;
    int rows = 0, pages = 0;
};

// Starts this program as a child of the given mode; nullopt when it failed.
std::optional<ChildFigures> runChild(const QString& mode, const QString& engine, const QString& target,
                                     const QString& outPdf) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("XDG_RUNTIME_DIR"))) env.insert(QStringLiteral("XDG_RUNTIME_DIR"), g_tmp->path());
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--asset-list-child=") + mode, QStringLiteral("--engine=") + engine,
             QStringLiteral("--target=") + target, QStringLiteral("--out=") + outPdf});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    ChildFigures f;
    for (const QString& part : QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' '))) {
        const QString key = part.section(QLatin1Char('='), 0, 0), value = part.section(QLatin1Char('='), 1);
        if (key == QLatin1String("ms")) f.ms = value.toDouble();
        else if (key == QLatin1String("render_ms")) f.renderMs = value.toDouble();
        else if (key == QLatin1String("peak")) f.peak = value.toDouble();
        else if (key == QLatin1String("held")) f.held = value.toDouble();
        else if (key == QLatin1String("rows")) f.rows = value.toInt();
        else if (key == QLatin1String("text_bytes")) f.textBytes = value.toDouble();
        else if (key == QLatin1String("pages")) f.pages = value.toInt();
    }
    return f;
}

struct AssetListTarget {
    QString engine;   // "sqlite" or "postgres"
    QString target;   // the SQLite file or the PostgreSQL database
};
std::map<std::string, AssetListTarget> g_assetLists;   // by engine name

// The figures of one repetition: the medians of its rounds.
struct AssetListFigures {
    bool ok = false;
    double queryMs = 0, reportMs = 0, renderMs = 0, floorMs = 0, pairedTime = 0, pairedFloor = 0, held = 0;
    double baselinePeak = 0, queryPeak = 0, reportPeak = 0, textBytes = 0;
    int rows = 0, pages = 0;
};
std::map<std::string, std::vector<AssetListFigures>> g_assetFigures;   // the repetitions run, by engine name
std::map<std::string, int> g_assetRoundsRun;                           // by engine name: the order's turn

// Runs one repetition of the four children on the engine's database and
// keeps its figures with those of the repetitions before.
const AssetListFigures& assetListRepetition(const std::string& name) {
    const AssetListTarget& t = g_assetLists.at(name);
    AssetListFigures f;
    f.ok = true;
    std::vector<double> baseline, queryPeak, reportPeak, queryMs, reportMs, renderMs, floorMs, held, paired,
        pairedFloor;
    const QString out = g_tmp->filePath(QStringLiteral("assetlist.pdf"));
    for (int round = 0; round < kAssetRounds && f.ok; ++round) {
        // Turn the order every round, on from the repetition before:
        // baseline, query, report, floor; query, report, floor, baseline; ...
        static const char* kinds[] = {"baseline", "query", "report", "floor"};
        const int turn = g_assetRoundsRun[name]++;
        std::optional<ChildFigures> got[4];
        for (int k = 0; k < 4; ++k) {
            const int which = (turn + k) % 4;
            got[which] = runChild(QString::fromLatin1(kinds[which]), t.engine, t.target, out);
            if (!got[which]) f.ok = false;
        }
        if (!f.ok) break;
        baseline.push_back(got[0]->peak);
        queryPeak.push_back(got[1]->peak);
        reportPeak.push_back(got[2]->peak);
        queryMs.push_back(got[1]->ms);
        reportMs.push_back(got[2]->ms);
        renderMs.push_back(got[2]->renderMs);
        floorMs.push_back(got[3]->ms);
        held.push_back(got[2]->held);
        paired.push_back(got[2]->ms / std::max(1e-6, got[1]->ms));
        pairedFloor.push_back(got[2]->ms / std::max(1e-6, got[1]->ms + got[3]->ms));
        f.textBytes = got[1]->textBytes;
        f.rows = got[1]->rows;
        f.pages = got[2]->pages;
    }
    if (f.ok) {
        f.queryMs = bench::median(queryMs);
        f.reportMs = bench::median(reportMs);
        f.renderMs = bench::median(renderMs);
        f.floorMs = bench::median(floorMs);
        f.held = bench::median(held);
        f.pairedTime = bench::median(paired);
        f.pairedFloor = bench::median(pairedFloor);
        f.baselinePeak = bench::median(baseline);
        f.queryPeak = bench::median(queryPeak);
        f.reportPeak = bench::median(reportPeak);
    }
    std::vector<AssetListFigures>& done = g_assetFigures[name];
    done.push_back(f);
    return done.back();
}

// The repetitions run so far (one run now when none was: a run filtered to
// the benchmarks that only read them).
const std::vector<AssetListFigures>& assetListRepetitions(const std::string& name) {
    if (g_assetFigures[name].empty()) assetListRepetition(name);
    return g_assetFigures[name];
}

// The median over the repetitions of `figure`; false when one failed.
template <class Figure>
bool repetitionsMedian(const std::vector<AssetListFigures>& reps, Figure figure, double* out) {
    std::vector<double> v;
    for (const AssetListFigures& f : reps) {
        if (!f.ok || f.rows < kAssets) return false;
        v.push_back(figure(f));
    }
    *out = bench::median(v);
    return true;
}

// For reference, from the repetitions the target below ran: each figure the
// median over them of the repetition's figure.
void BM_AssetListPdfOverQuery(benchmark::State& state, const std::string& name) {
    for (auto _ : state) {
        const std::vector<AssetListFigures>& reps = assetListRepetitions(name);
        double ratio = 0, paired = 0, queryMs = 0, reportMs = 0, renderMs = 0, floorMs = 0;
        const bool ok =
            repetitionsMedian(reps, [](const AssetListFigures& f) { return f.reportMs / f.queryMs; }, &ratio) &&
            repetitionsMedian(reps, [](const AssetListFigures& f) { return f.pairedTime; }, &paired) &&
            repetitionsMedian(reps, [](const AssetListFigures& f) { return f.queryMs; }, &queryMs) &&
            repetitionsMedian(reps, [](const AssetListFigures& f) { return f.reportMs; }, &reportMs) &&
            repetitionsMedian(reps, [](const AssetListFigures& f) { return f.renderMs; }, &renderMs) &&
            repetitionsMedian(reps, [](const AssetListFigures& f) { return f.floorMs; }, &floorMs);
        if (!ok) {
            state.SkipWithError("a run failed or read too few rows");
            return;
        }
        state.SetIterationTime((queryMs + reportMs) / 1000.0);
        state.counters["ratio"] = ratio;
        state.counters["paired_ratio"] = paired;
        state.counters["query_ms"] = queryMs;
        state.counters["report_pdf_ms"] = reportMs;
        state.counters["layout_ms"] = renderMs;   // the datasets read and the pages broken
        state.counters["qt_pdf_floor_ms"] = floorMs;   // Qt's PDF writer alone on the same texts
        state.counters["rows"] = reps.back().rows;
        state.counters["pages"] = reps.back().pages;
        state.counters["repetitions"] = double(reps.size());
    }
}

// The report's run against what Qt's PDF writer alone costs on the same
// rows: the plain query plus the floor child's drawing of the same texts,
// both of the report's own round. What is left above 1 is the report's own
// layout and paint. Each repetition runs its own rounds of the children.
void BM_AssetListPdfOverQueryAndQtPdf(benchmark::State& state, const std::string& name) {
    for (auto _ : state) {
        const AssetListFigures& f = assetListRepetition(name);
        if (!f.ok || f.rows < kAssets) {
            state.SkipWithError("a run failed or read too few rows");
            return;
        }
        state.SetIterationTime((f.queryMs + f.floorMs + f.reportMs) / 1000.0);
        state.counters["ratio"] = f.pairedFloor;   // the median of the rounds' ratios
        state.counters["medians_ratio"] = f.reportMs / (f.queryMs + f.floorMs);
        state.counters["query_ms"] = f.queryMs;
        state.counters["qt_pdf_floor_ms"] = f.floorMs;
        state.counters["report_pdf_ms"] = f.reportMs;
    }
}

// The memory, from the repetitions the target above ran: each figure the
// median over them of the repetition's figure.
void BM_AssetListPeakOverTexts(benchmark::State& state, const std::string& name) {
    for (auto _ : state) {
        const std::vector<AssetListFigures>& reps = assetListRepetitions(name);
        double ratio = 0, reportPeak = 0, queryPeak = 0, baselinePeak = 0, held = 0;
        const double textBytes = reps.back().textBytes;
        const bool ok =
            textBytes > 0 &&
            repetitionsMedian(
                reps, [](const AssetListFigures& f) { return (f.reportPeak - f.baselinePeak) / f.textBytes; },
                &ratio) &&
            repetitionsMedian(reps, [](const AssetListFigures& f) { return f.reportPeak - f.baselinePeak; },
                              &reportPeak) &&
            repetitionsMedian(reps, [](const AssetListFigures& f) { return f.queryPeak - f.baselinePeak; },
                              &queryPeak) &&
            repetitionsMedian(reps, [](const AssetListFigures& f) { return f.baselinePeak; }, &baselinePeak) &&
            repetitionsMedian(reps, [](const AssetListFigures& f) { return f.held; }, &held);
        if (!ok) {
            state.SkipWithError("a run failed");
            return;
        }
        state.SetIterationTime(0.001);
        state.counters["ratio"] = ratio;
        state.counters["report_peak_MB"] = reportPeak / 1e6;
        state.counters["query_peak_MB"] = queryPeak / 1e6;
        state.counters["texts_MB"] = textBytes / 1e6;
        state.counters["baseline_MB"] = baselinePeak / 1e6;
        state.counters["held_after_MB"] = held / 1e6;   // resident once the report is gone
    }
}
} // namespace

int main(int argc, char** argv) {
    // A child run of the Asset List (see the top of this file).
    {
        QString mode, engine, target, out;
        for (int i = 1; i < argc; ++i) {
            const QString a = QString::fromLocal8Bit(argv[i]);
            if (a.startsWith(QLatin1String("--asset-list-child="))) mode = a.section(QLatin1Char('='), 1);
            else if (a.startsWith(QLatin1String("--engine="))) engine = a.section(QLatin1Char('='), 1);
            else if (a.startsWith(QLatin1String("--target="))) target = a.section(QLatin1Char('='), 1);
            else if (a.startsWith(QLatin1String("--out="))) out = a.section(QLatin1Char('='), 1);
        }
        if (!mode.isEmpty()) {
            int one = 1;
            return assetListChild(one, argv, mode, engine, target, out);
        }
    }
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

    std::vector<std::string> reference;   // figures printed without a target
    std::vector<bench::RatioTarget> targets = {
        {"BM_ReportOverTextDocument", 2.0, "1,000-row report to PDF / QTextDocument to PDF"}};
    std::map<platform::Engine, bench::BenchDatabase> grown;
    for (auto& [e, name] : bench::benchEngines()) {
        QElapsedTimer fill;
        fill.start();
        try {
            grown[e] = bench::makeStandInBenchDatabase(e, g_tmp->filePath(QStringLiteral("assets.db")),
                                                       QStringLiteral("tsl_bench_asset_list"));
            schema::GrowthSize size;   // the grower of scripts/grow-demo
            size.assets = kAssets;
            size.calibrations = kAssets;
            schema::growDemo(*grown[e].db, size);
            bench::settle(*grown[e].db);
        } catch (const std::exception& ex) {
            std::fprintf(stderr, "%s: cannot make the bench database: %s\n", name.c_str(), ex.what());
            return 2;
        }
        std::printf("%s: %d assets with their calibrations stored in %.1f s\n", name.c_str(), kAssets,
                    fill.elapsed() / 1000.0);
        g_assetLists[name] = e == platform::Engine::SQLite
                                 ? AssetListTarget{QStringLiteral("sqlite"), g_tmp->filePath(QStringLiteral("assets.db"))}
                                 : AssetListTarget{QStringLiteral("postgres"), grown[e].pgName};
        const std::string time = "AssetListPdfOverQuery/" + name, memory = "AssetListPeakOverTexts/" + name,
                          floor = "AssetListPdfOverQueryAndQtPdf/" + name;
        // The target first: its repetitions run the children, whose figures
        // the reference and the memory then take.
        benchmark::RegisterBenchmark(floor.c_str(),
                                     [name](benchmark::State& s) { BM_AssetListPdfOverQueryAndQtPdf(s, name); })
            ->UseManualTime()->Iterations(1)->Repetitions(kAssetRepetitions)->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(time.c_str(), [name](benchmark::State& s) { BM_AssetListPdfOverQuery(s, name); })
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(memory.c_str(),
                                     [name](benchmark::State& s) { BM_AssetListPeakOverTexts(s, name); })
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
        reference.push_back(time);
        targets.push_back({floor, 1.6,
                           "Asset List of 100,000 assets to PDF / (the plain query + Qt's PDF writer on the same texts)"});
        targets.push_back({memory, 4.0, "peak memory of the Asset List run / the bytes of its rows' texts"});
    }

    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const int failures = bench::checkTargets(reporter, targets, bench::Unmeasured::Skipped);
    for (const std::string& n : reference) {
        const auto it = reporter.ratios.find(n);
        if (it != reporter.ratios.end())
            std::printf("%s: Asset List of 100,000 assets to PDF / the plain query = %.2f (for reference: Qt's PDF "
                        "writer alone exceeds 4; the target is against the query + the writer)\n",
                        n.c_str(), it->second);
    }
    std::fflush(stdout);
    // The connections go before the application does.
    g_db.reset();
    for (auto& [e, t] : grown) {
        if (e == platform::Engine::SQLite) t.db.reset();
        bench::dropBenchDatabase(t);
    }
    g_tmp.reset();
    return failures ? 1 : 0;
}
