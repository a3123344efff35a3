// Start-up: from process start to a logged-on main window on the demo
// database (the log-on by a log-in string, the database check, the options,
// the rights), against an empty Qt main window that opens the same database
// connection, in the same run. Both are child processes of this program
// started alike (this very executable, in one of its two child modes), so
// that loading the program and its libraries counts on both sides; the
// pause the splash keeps after a start with a log-in string is left out.
// The two alternate, 9 starts each a repetition; a repetition's ratio is the
// median of the ratios of each round's two starts (a start is one process of
// a few hundred milliseconds, and the load of a shared machine changes
// between rounds), and the target holds the median of five repetitions, so
// that a stretch of other work on the machine cannot decide it alone.
// The target: at most 1.5. Exit code 1 when it is above.
//
// The demo database is a SQLite file made here as tessaly-db makes it
// (stand-in schema, demo data, Tessaly's own tables and the demo datasheets),
// named by a data-source file of the run's own.
#include "alternate.h"
#include "core/state.h"
#include "datasheet/demo_datasheets.h"
#include "platform/database.h"
#include "platform/ui/prompters.h"
#include "schema/delete_patch.h"
#include "schema/own_tables.h"
#include "schema/standin.h"
#include "shell/app_identity.h"
#include "shell/program_end.h"
#include "shell/ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace tsl;

namespace {

constexpr int kRounds = 9;
constexpr int kRepetitions = 5;
constexpr double kTarget = 1.5;
const char* const kDsn = "TessalyStartupBench";
const char* const kReady = "ready";

// --- The children ------------------------------------------------------------

// Once the window is on the screen: says so on stdout and ends the process
// the ordinary way (the program's single-instance lock is released, as when
// a user closes it).
void reportWhenShown(QWidget& w) {
    auto* timer = new QTimer(&w);
    QObject::connect(timer, &QTimer::timeout, &w, [&w, timer] {
        if (!w.windowHandle() || !w.windowHandle()->isExposed()) return;
        timer->stop();
        std::printf("%s\n", kReady);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    timer->start(0);
}

// The program as it starts (src/app/main.cpp), without the splash's pause.
int runProgram(int argc, char** argv) {
    QApplication app(argc, argv);
    shell::setApplicationIdentity();
    core::globals().CommandArguments = {QStringLiteral("-l"),
                                        QStringLiteral("dsn=%1;uid=tech;pwd=tech").arg(QLatin1String(kDsn))};
    // Nothing may wait for an answer: a message is a failure of the run.
    platform::ScriptedPrompter prompter;
    shell::setEndProgramHook([&](int) {
        std::printf("ended: %s\n", prompter.messages.empty() ? "?" : qPrintable(prompter.messages.back().text));
        std::fflush(stdout);
        std::_Exit(3);
    });
    shell::Main w;
    w.pause = [](int) {};
    if (!w.Form_Load() || !prompter.messages.empty()) {
        std::printf("failed: %s\n", prompter.messages.empty() ? "?" : qPrintable(prompter.messages.front().text));
        return 3;
    }
    reportWhenShown(w);
    return app.exec();
}

// The baseline: an empty main window that opens the same connection.
int runBaseline(int argc, char** argv) {
    QApplication app(argc, argv);
    shell::setApplicationIdentity();
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Tessaly"));
    w.showMaximized();
    try {
        core::session().MainConnection = platform::Database::open(QLatin1String(kDsn), QStringLiteral("tech"),
                                                                   QStringLiteral("tech"));
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 3;
    }
    reportWhenShown(w);
    return app.exec();
}

// --- The parent ----------------------------------------------------------------

struct Setup {
    QTemporaryDir dir;
    // The session's runtime folder, in memory as a desktop has it
    // (/run/user/<uid>), where there is a memory file system.
    QTemporaryDir runtime{QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/tessaly-bench-XXXXXX")
                                                                   : QDir::tempPath() + QStringLiteral("/tessaly-bench-XXXXXX")};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
};

// The demo database and its data source; the children's settings and
// configuration in the run's own folder.
bool prepare(Setup& s) {
    try {
        const QString file = s.dir.filePath(QStringLiteral("demo.db"));
        {
            auto db = platform::Database::openSqliteFile(file, true);
            schema::standin::CreateOptions opt;
            opt.demo = true;
            schema::standin::create(*db, opt);
            schema::createAllOwnTables(*db);
            schema::patchDeleteProcedures(*db);
            ds::demo::writeDemoDatasheets(*db);
        }
        platform::DataSource ds;
        ds.name = QLatin1String(kDsn);
        ds.engine = platform::Engine::SQLite;
        ds.driver = QStringLiteral("SQLite3");
        ds.database = file;
        const QString odbcini = s.dir.filePath(QStringLiteral("odbc.ini"));
        if (!platform::writeDataSource(odbcini, ds)) throw std::runtime_error("cannot write the data-source file");
        s.env.insert(QStringLiteral("ODBCINI"), odbcini);
        s.env.insert(QStringLiteral("QUORVIN_CONFIG_DIR"), s.dir.path());
        s.env.insert(QStringLiteral("XDG_CONFIG_HOME"), s.dir.filePath(QStringLiteral("config")));
        // A lock of the run's own: a copy of the program that runs meanwhile
        // (the user's, a test's) does not turn the starts into hand-overs.
        s.env.insert(QStringLiteral("XDG_RUNTIME_DIR"), s.runtime.path());
        s.env.insert(QStringLiteral("USER"), QStringLiteral("bench-%1").arg(QCoreApplication::applicationPid()));
        if (s.env.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
            s.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot make the demo database: %s\n", e.what());
        return false;
    }
}

// Starts this executable in a child mode and returns the milliseconds from
// its start to its "ready" (its ending is not timed); -1 (with what it said)
// when it ended without.
double startChild(const Setup& s, const char* mode, QString* said) {
    QProcess p;
    p.setProcessEnvironment(s.env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child=") + QLatin1String(mode)});
    QByteArray out;
    while (!out.contains(kReady)) {
        if (!p.waitForReadyRead(30000)) break;
        out += p.readAll();
    }
    const double ms = t.nsecsElapsed() / 1e6;
    const bool ready = out.contains(kReady);
    p.waitForFinished(30000);
    if (!ready) *said = QString::fromLocal8Bit(out + p.readAll()).trimmed();
    return ready ? ms : -1;
}

Setup* g_setup = nullptr;

void BM_StartupOverEmptyWindow(benchmark::State& state) {
    for (auto _ : state) {
        QString said;
        bool ok = true;
        auto start = [&](const char* mode) {
            const double ms = startChild(*g_setup, mode, &said);
            ok = ok && ms >= 0;
            return ms;
        };
        const bench::Alternation a =
            bench::alternateTimed(kRounds, [&] { return start("baseline"); }, [&] { return start("program"); });
        if (!ok) {
            state.SkipWithError(("a start failed: " + said).toStdString().c_str());
            break;
        }
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.pairedRatio();
        state.counters["empty_ms"] = a.baseMedianMs();
        state.counters["program_ms"] = a.subjectMedianMs();
    }
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--child=program") == 0) return runProgram(argc, argv);
        if (std::strcmp(argv[i], "--child=baseline") == 0) return runBaseline(argc, argv);
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Setup setup;
    if (!setup.dir.isValid() || !setup.runtime.isValid() || !prepare(setup)) return 2;
    g_setup = &setup;
    benchmark::RegisterBenchmark("StartupOverEmptyWindow", BM_StartupOverEmptyWindow)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto it = reporter.ratios.find("StartupOverEmptyWindow");
    if (it == reporter.ratios.end()) return 0;   // filtered out
    std::printf("StartupOverEmptyWindow: start-up to a logged-on main window / empty main window opening the "
                "connection = %.2f (median of %d repetitions of %d rounds; target at most %.2f) %s\n",
                it->second, kRepetitions, kRounds, kTarget, it->second <= kTarget ? "ok" : "TOO HIGH");
    return it->second > kTarget ? 1 : 0;
}
