// The memory a report takes by the shape of its datasets, on SQLite: every
// statement a run reads its rows with, the one of a master's row too, is
// kept compactly, so that a run of many statements stays within bounds as a
// run of many rows does. Each shape runs in a child process of its own (this
// program started again with --shape=NAME), so that its peak is the child's
// own high-water mark (VmHWM) and nothing one run left counts for the next:
//
//   flat         one detail of 100,000 rows (the yardstick)
//   child1       100,000 master rows, one child dataset each, empty
//   child1row    100,000 master rows, one child dataset each, of one row
//   children5    40,000 master rows, five child datasets each, empty
//   chain375     a chain of details 375 deep: 266 rows at the top, one row
//                at every level below (99,485 statements)
//
// A child runs a warm-up report first (fonts, connection), then the shape's
// report with the row limit lifted, and lays out every page of it. It prints
// the peak (VmHWM once done, less the resident size before the run), what
// the laid-out report holds (resident size with the report alive, less the
// same), the statements and pages, and the time of the run. Memory does not
// vary from run to run as time does: each shape runs once.
//
// Targets: child1 peaks below 100 MB (ReportShapesChildPeak); every shape's
// peak is at most 4 times the flat detail's (ReportShapesPeakOverFlat/NAME:
// a statement is kept as compactly as a row). Exit code 1 when one is
// missed. (Before child statements were kept compactly the ratios were 30
// for child1, 107 for child1row, 58 for children5 and 69 for chain375.)
#include "platform/database.h"
#include "reports/report.h"
#include "reports/report_data.h"
#include "reports/report_layout.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <optional>

using namespace tsl;

namespace {

constexpr int kRows = 100000;

double statusBytes(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() * 1024.0;
    return 0;
}

// A report over zv.t (n, name): its datasets and the details that print them.
QByteArray reportOf(const QString& shape) {
    QByteArray r = "TESSALY REPORT 1\n[Report]\nTitle = Shapes\nPaper = A4\n";
    auto detail = [](const QByteArray& ds) {
        return "[Detail " + ds + "]\nData = " + ds + "\nHeight = 5\nText 0 0 30 5 : {n}\n";
    };
    if (shape == QLatin1String("flat")) {
        r += "[Dataset m]\nSELECT n, name FROM zv.t ORDER BY n\n";
        r += "[Detail m]\nData = m\nHeight = 5\nText 0 0 30 5 : {n}\nText 30 0 60 5 : {name}\n";
    } else if (shape == QLatin1String("child1") || shape == QLatin1String("child1row")) {
        r += "[Dataset m]\nSELECT n, name FROM zv.t ORDER BY n\n";
        r += shape == QLatin1String("child1") ? "[Dataset c : m]\nSELECT n, name FROM zv.t WHERE n = -{m.n}\n"
                                               : "[Dataset c : m]\nSELECT n, name FROM zv.t WHERE n = {m.n}\n";
        r += "[Detail m]\nData = m\nHeight = 5\nText 0 0 30 5 : {n}\nText 30 0 60 5 : {name}\n";
        r += "[Detail c]\nData = c\nHeight = 5\nText 10 0 30 5 : {n}\nText 40 0 60 5 : {name}\n";
    } else if (shape == QLatin1String("children5")) {
        r += "[Dataset m]\nSELECT n, name FROM zv.t WHERE n <= 40000 ORDER BY n\n";
        for (int k = 1; k <= 5; ++k)
            r += "[Dataset c" + QByteArray::number(k) + " : m]\nSELECT n, name FROM zv.t WHERE n = -" +
                 QByteArray::number(k) + " * {m.n}\n";
        r += detail("m");
        for (int k = 1; k <= 5; ++k) r += detail("c" + QByteArray::number(k));
    } else if (shape == QLatin1String("chain375")) {
        r += "[Dataset d0]\nSELECT n FROM zv.t WHERE n <= 266 ORDER BY n\n";
        for (int k = 1; k < 375; ++k)
            r += "[Dataset d" + QByteArray::number(k) + " : d" + QByteArray::number(k - 1) +
                 "]\nSELECT n FROM zv.t WHERE n = {d" + QByteArray::number(k - 1) + ".n}\n";
        for (int k = 0; k < 375; ++k) r += detail("d" + QByteArray::number(k));
    } else {
        r += "[Dataset m]\nSELECT n, name FROM zv.t WHERE n <= 40 ORDER BY n\n";   // the warm-up
        r += detail("m");
    }
    return r;
}

int shapeChild(int argc, char** argv, const QString& shape, const QString& file) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        auto db = platform::Database::openSqliteFile(file, false);
        reports::RunLimits limits;
        limits.rowLimit = 0;   // lifted: the shapes are measured whole
        limits.timeLimitSeconds = 0;
        {
            const reports::Report warm(reports::parseReport(reportOf(QStringLiteral("warm")), QStringLiteral("w.rpt")));
            const reports::LaidOutReport doc = warm.render(*db, QStringLiteral("ZV"), QDateTime::currentDateTime(), limits);
            for (int p = 0; p < doc.pageCount(); ++p) doc.pageText(p);
        }
        const reports::Report report(reports::parseReport(reportOf(shape), QStringLiteral("s.rpt")));
        malloc_trim(0);
        const double before = statusBytes("VmRSS:");
        int statements = 0;
        db->setBeforeStatement([&](const QString& sql) {
            if (sql.contains(QLatin1String("zv.t"))) ++statements;
        });
        QElapsedTimer t;
        t.start();
        const reports::LaidOutReport doc = report.render(*db, QStringLiteral("ZV"), QDateTime::currentDateTime(), limits);
        const double ms = double(t.elapsed());
        const double held = statusBytes("VmRSS:") - before;
        // Every page laid out again, as printing does.
        qsizetype chars = 0;
        for (int p = 0; p < doc.pageCount(); ++p) chars += doc.pageText(p).size();
        const double peak = statusBytes("VmHWM:") - before;
        std::printf("peak=%.0f held=%.0f statements=%d pages=%d ms=%.0f chars=%lld\n", peak, held, statements,
                    doc.pageCount(), ms, qlonglong(chars));
        std::fflush(stdout);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shape %s: %s\n", qPrintable(shape), e.what());
        return 2;
    }
}

// The child's runtime folder is the run's temporary folder (of mode 0700, as
// Qt wants it), where the environment names none.
std::optional<std::map<QString, double>> runShape(const QString& shape, const QString& file, const QString& runtime) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("XDG_RUNTIME_DIR"))) env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--shape=") + shape, QStringLiteral("--db=") + file});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    std::map<QString, double> out;
    for (const QString& part : QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' ')))
        out[part.section(QLatin1Char('='), 0, 0)] = part.section(QLatin1Char('='), 1).toDouble();
    return out;
}

} // namespace

int main(int argc, char** argv) {
    QString shape, file;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--shape="))) shape = a.section(QLatin1Char('='), 1);
        else if (a.startsWith(QLatin1String("--db="))) file = a.section(QLatin1Char('='), 1);
    }
    if (!shape.isEmpty()) {
        int one = 1;
        return shapeChild(one, argv, shape, file);
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("shapes.db"));
    try {
        auto db = platform::Database::openSqliteFile(path, true);
        db->exec(QStringLiteral("CREATE TABLE zv.t (n integer PRIMARY KEY, name text)"));
        auto tx = db->begin();
        db->exec(QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < ?) "
                                "INSERT INTO zv.t (n, name) SELECT n, 'Instrument number ' || n FROM s"),
                 {kRows});
        tx.commit();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot make the bench database: %s\n", e.what());
        return 2;
    }
    QStringList shapes = {QStringLiteral("flat"), QStringLiteral("child1"), QStringLiteral("child1row"),
                          QStringLiteral("children5"), QStringLiteral("chain375")};
    if (argc > 1) shapes = QCoreApplication::arguments().mid(1);
    int failures = 0;
    std::map<QString, double> peaks;
    std::printf("%-10s %10s %10s %11s %7s %9s\n", "shape", "peak MB", "held MB", "statements", "pages", "run ms");
    for (const QString& s : shapes) {
        const auto f = runShape(s, path, tmp.path());
        if (!f) {
            std::printf("%s: not measured\n", qPrintable(s));
            ++failures;
            continue;
        }
        peaks[s] = f->at(QStringLiteral("peak")) / 1e6;
        std::printf("%-10s %10.1f %10.1f %11.0f %7.0f %9.0f\n", qPrintable(s), peaks[s],
                    f->at(QStringLiteral("held")) / 1e6, f->at(QStringLiteral("statements")),
                    f->at(QStringLiteral("pages")), f->at(QStringLiteral("ms")));
        std::fflush(stdout);
    }
    if (peaks.count(QStringLiteral("child1"))) {
        const double mb = peaks[QStringLiteral("child1")];
        std::printf("ReportShapesChildPeak: peak MB of 100,000 master rows with an empty child statement each = %.1f "
                    "(at most 100.0) %s\n",
                    mb, mb <= 100 ? "ok" : "TOO HIGH");
        failures += mb > 100;
    }
    const auto flat = peaks.find(QStringLiteral("flat"));
    for (const auto& [s, mb] : peaks) {
        if (s == QLatin1String("flat") || flat == peaks.end() || flat->second <= 0) continue;
        const double ratio = mb / flat->second;
        std::printf("ReportShapesPeakOverFlat/%s: peak / the peak of a flat detail of 100,000 rows = %.2f (at most "
                    "4.0) %s\n",
                    qPrintable(s), ratio, ratio <= 4 ? "ok" : "TOO HIGH");
        failures += ratio > 4;
    }
    return failures ? 1 : 0;
}
