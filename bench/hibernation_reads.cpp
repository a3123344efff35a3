// The reads of hibernated calibrations at a large laboratory's size, on each
// engine, against the same reads on the demo database in the same run
// (baseline and subject alternate; each timing a batch of calls of a few
// milliseconds, on PostgreSQL on new connections; the ratio is the median
// of 5 repetitions of 61 rounds each):
//
// - HibernatedCountOverDemo: the calibration window's count of hibernated
//   calibrations at its opening (and at every New), by the technician tech
//   (EAST): at most 1.2;
// - ResumeListOverDemo: the resume chooser's list, read as the chooser reads
//   it, by tech: at most 1.2;
// - DeletionQuestionOverDemo: what the question before deleting 20
//   datasheets names (the hibernated calibrations made with them and the
//   assets whose default they are, through the user's views, and how many
//   more), by level4 (EAST): at most 1.2.
//
// The demo database is the one tessaly-db makes (--demo --own-tables) with
// 12 hibernated calibrations grown onto it; the large one is made the same
// way and then grown to 100,014 assets, 100,011 calibration records (none
// of them hibernated) and 10,004 datasheets. In both, 20 datasheets of the benchmark's own
// are named by the same 12 hibernations and the same 30 assets' defaults:
// the statements find the same rows on both, and any time above the
// demo's is what the other records cost them. Before timing, each
// statement is explained on the large database as it runs: the index of
// the hibernated records (and that of the assets' default datasheets) must
// answer it.
//
// SQLite always runs; PostgreSQL runs when TESSALY_TEST_PG names a cluster.
// Exit code 1 when a ratio is above its target.
#include "alternate.h"
#include "bench_databases.h"
#include "calibration/resume.h"
#include "calibration/runtime.h"
#include "core/list_rows.h"
#include "core/lookups.h"
#include "core/state.h"
#include "datasheet/demo_datasheets.h"
#include "library/deletion.h"
#include "platform/database.h"
#include "platform/ui/prompters.h"
#include "schema/grow.h"
#include "schema/own_tables.h"
#include "schema/standin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

using namespace tsl;
using platform::Database;
using platform::Engine;

namespace {

constexpr int kAssets = 100014;
constexpr int kCalibrations = 100011;
constexpr int kHibernated = 12;
constexpr int kDatasheets = 20;
constexpr int kDefaults = 30;
constexpr int kGrownDatasheets = 10004;
// Many short timings: on a machine busy with other work a timing of tens of
// milliseconds is always cut by the scheduler, a timing of a few is often
// not, and the median of many finds what the reads themselves cost.
constexpr int kRounds = 61;
constexpr int kRepetitions = 5;
constexpr double kTarget = 1.2;

std::unique_ptr<QTemporaryDir> g_tmp;

struct Laboratory {
    bench::BenchDatabase base;
    std::shared_ptr<Database> tech, level4;   // EAST: the technician, and a user who may delete
    platform::DataSource source;              // what both log on to
    QStringList chosen;                       // the keys of the 20 datasheets
};
struct Pair {
    Laboratory demo, large;
};
std::map<Engine, Pair> g_labs;

// The demo as tessaly-db makes it, with its hibernations grown onto it;
// the large one then grown to a laboratory's size. The benchmark's 20
// datasheets are named by the same hibernations and assets on both.
Laboratory makeLaboratory(Engine e, const QString& name, bool large) {
    Laboratory lab;
    lab.base = bench::makeBenchDatabase(e, g_tmp->filePath(name + QStringLiteral(".db")),
                                        QStringLiteral("tsl_bench_") + name);
    Database& db = *lab.base.db;
    schema::standin::CreateOptions opts;
    opts.demo = true;
    schema::standin::create(db, opts);
    schema::createAllOwnTables(db);
    ds::demo::writeDemoDatasheets(db);
    const auto total = [&](const char* table) {
        return db.scalar(QStringLiteral("SELECT count(*) FROM zv.") + QLatin1String(table)).toInt();
    };
    schema::GrowthSize size;
    size.assets = total("inventory") + 60;
    size.calibrations = total("calibration") + 40;
    size.hibernated = kHibernated;
    schema::growDemo(db, size);
    if (large) {
        size.assets = kAssets;
        size.calibrations = kCalibrations;
        size.datasheets = kGrownDatasheets;   // the assets' defaults spread over them, as in a laboratory
        schema::growDemo(db, size);
    }
    for (int i = 0; i < kDatasheets; ++i) {
        const QString key = QStringLiteral("{BE0C0000-0000-0000-0000-%1}").arg(i, 12, 10, QLatin1Char('0'));
        db.exec(QStringLiteral("INSERT INTO zv.tsl_DatasheetMgr (DatasheetName, Datasheet_ID, SaveCount, Approved, "
                               "AllowHibernation) VALUES (?, ?, 1, 1, 1)"),
                {QStringLiteral("Bench sheet %1").arg(i + 1, 2, 10, QLatin1Char('0')), key});
        lab.chosen << key;
    }
    const platform::RowSet hibernations =
        db.select(QStringLiteral("SELECT ctag FROM zv.calibration WHERE C2323 = 'I' ORDER BY mtag"));
    for (int r = 0; r < hibernations.rowCount(); ++r)
        db.exec(QStringLiteral("UPDATE zv.calibration SET C2320 = ? WHERE ctag = ?"),
                {QStringLiteral("Bench sheet %1").arg(r % kDatasheets + 1, 2, 10, QLatin1Char('0')),
                 hibernations.value(r, 0)});
    const platform::RowSet assets = db.select(
        QStringLiteral("SELECT mtag FROM zv.inventory ORDER BY mtag LIMIT %1").arg(kDefaults));
    for (int r = 0; r < assets.rowCount(); ++r)
        db.exec(QStringLiteral("UPDATE zv.inventory SET I4241 = ? WHERE mtag = ?"),
                {QStringLiteral("Bench sheet %1").arg(r % kDatasheets + 1, 2, 10, QLatin1Char('0')),
                 assets.value(r, 0)});
    bench::settle(db);
    platform::DataSource ds = db.dataSource();
    if (e == Engine::SQLite) ds.driver = QStringLiteral("SQLite3");
    lab.source = ds;
    lab.tech = Database::open(ds, QStringLiteral("tech"), QStringLiteral("tech"));
    lab.level4 = Database::open(ds, QStringLiteral("level4"), QStringLiteral("level4"));
    std::printf("%s: %d assets, %d calibration records, %d hibernated\n", qPrintable(name), total("inventory"),
                total("calibration"),
                db.scalar(QStringLiteral("SELECT count(*) FROM zv.calibration WHERE C2323 = 'I'")).toInt());
    return lab;
}

void logOn(const std::shared_ptr<Database>& db, const QString& user, const QString& level) {
    auto& s = core::session();
    s.MainConnection = db;
    s.SegregateOwner = QStringLiteral("EAST");
    s.LoginUser = user;
    s.UserLevel = level;
    s.UserTaskPermission = QStringLiteral("1023");
}

// The three reads, each as the program runs it; each gives what it found,
// so that both databases are seen to answer alike.
int countRead(Laboratory& lab) {
    logOn(lab.tech, QStringLiteral("tech"), QStringLiteral("2"));
    return cal::countHibernated();
}
int listRead(Laboratory& lab) {
    logOn(lab.tech, QStringLiteral("tech"), QStringLiteral("2"));
    const core::ChooserRequest req = cal::hibernatedChooserRequest();
    return core::ListRows::read(*lab.tech, req.sql, req.params).rowCount();
}
int questionRead(Laboratory& lab) {
    logOn(lab.level4, QStringLiteral("level4"), QStringLiteral("4"));
    const library::LeftBehind left = library::leftBehindBy(*lab.level4, lab.chosen);
    return int(left.hibernated.size()) * 1000 + left.hibernatedHidden * 100 + int(left.defaults.size()) * 10 +
           left.defaultsHidden;
}

struct Read {
    const char* name;
    int (*run)(Laboratory&);
    int batch;         // calls per timing
    bool byLevel4;     // the question's user, else the technician
};
const std::vector<Read>& reads() {
    static const std::vector<Read> r = {{"HibernatedCountOverDemo", countRead, 100, false},
                                        {"ResumeListOverDemo", listRead, 20, false},
                                        {"DeletionQuestionOverDemo", questionRead, 10, true}};
    return r;
}

// The plan of a statement as the engine runs it (its values in the text on
// the server, which cannot explain a statement with markers).
QString planOf(Database& db, const QString& sql, const QStringList& values) {
    QStringList lines;
    if (db.engine() == Engine::SQLite) {
        QVariantList bound;
        for (int i = 0; i < sql.count(QLatin1Char('?')); ++i) bound << values.value(i);
        const platform::RowSet r = db.select(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, bound);
        for (int i = 0; i < r.rowCount(); ++i) lines << r.value(i, r.columnCount() - 1).toString();
    } else {
        QString text;
        int next = 0;
        for (const QChar c : sql)
            text += c == QLatin1Char('?') ? QLatin1Char('\'') + values.value(next++) + QLatin1Char('\'') : QString(c);
        const platform::RowSet r = db.select(QStringLiteral("EXPLAIN ") + text);
        for (int i = 0; i < r.rowCount(); ++i) lines << r.value(i, 0).toString();
    }
    return lines.join(QLatin1Char('\n'));
}

// Whether the large database answers each statement of the read by the
// index of the hibernated records (and the assets' default datasheets).
bool answeredByIndex(Laboratory& lab, const Read& read, std::string& why) {
    QStringList run;
    for (const auto& db : {lab.tech, lab.level4}) db->setBeforeStatement([&](const QString& sql) { run << sql; });
    read.run(lab);
    for (const auto& db : {lab.tech, lab.level4}) db->setBeforeStatement(nullptr);
    Database& db = read.byLevel4 ? *lab.level4 : *lab.tech;
    bool ok = true;
    for (const QString& sql : run) {
        const bool hibernations = sql.contains(QLatin1String("C2363"), Qt::CaseInsensitive);
        const bool defaults = sql.contains(QLatin1String("I4241 IN"), Qt::CaseInsensitive);
        if (!hibernations && !defaults) continue;
        QStringList names;
        for (int i = 0; i < kDatasheets; ++i) names << QStringLiteral("Bench sheet %1").arg(i + 1, 2, 10, QLatin1Char('0'));
        const QString plan = planOf(db, sql, sql.contains(QLatin1String("Datasheet_ID IN")) ? lab.chosen : names);
        const char* index = hibernations ? "calibration_hibernated" : "inventory_datasheet";
        if (!plan.contains(QLatin1String(index))) {
            ok = false;
            why += std::string(index) + " not used by: " + sql.toStdString() + "\n" + plan.toStdString() + "\n";
        }
    }
    return ok;
}

void BM_Read(benchmark::State& state, Engine e, const Read& read) {
    Pair& p = g_labs.at(e);
    platform::ScriptedPrompter prompter;
    core::resetState();
    const int found = read.run(p.demo);
    bool same = read.run(p.large) == found;
    std::string why;
    const bool indexed = answeredByIndex(p.large, read, why);
    // On PostgreSQL each timing reads on new connections (the first call
    // untimed): two sessions kept for the whole run would measure where the
    // server happened to run their two processes, not the reads.
    auto side = [&](Laboratory& lab, int& result) {
        return [&e, &read, &l = lab, &result]() -> double {
            if (e == Engine::PostgreSQL) {
                std::shared_ptr<Database>& db = read.byLevel4 ? l.level4 : l.tech;
                const QString user = read.byLevel4 ? QStringLiteral("level4") : QStringLiteral("tech");
                core::session().MainConnection.reset();
                db.reset();
                db = Database::open(l.source, user, user);
                result = read.run(l);
            }
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < read.batch; ++i) result = read.run(l);
            return t.nsecsElapsed() / 1e6;
        };
    };
    for (auto _ : state) {
        int large = 0, demo = 0;
        const bench::Alternation a = bench::alternateTimed(kRounds, side(p.demo, demo), side(p.large, large));
        same = same && large == found && demo == found;
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["demo_ms"] = a.baseMedianMs() / read.batch;
        state.counters["large_ms"] = a.subjectMedianMs() / read.batch;
    }
    core::session().MainConnection.reset();
    if (!prompter.errorWindows.isEmpty())
        state.SkipWithError(("an error window: " + prompter.errorWindows.join(QLatin1Char('\n')).toStdString()).c_str());
    else if (!same)
        state.SkipWithError("the large database did not find what the demo found");
    else if (!indexed)
        state.SkipWithError(why.c_str());
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    bool filtered = false;
    for (int i = 1; i < argc; ++i) filtered = filtered || QByteArray(argv[i]).startsWith("--benchmark_filter");
    benchmark::Initialize(&argc, argv);
    g_tmp = std::make_unique<QTemporaryDir>();

    std::vector<bench::RatioTarget> targets;
    for (auto& [e, name] : bench::benchEngines()) {
        QElapsedTimer fill;
        fill.start();
        try {
            const QString n = QString::fromStdString(name).toLower();
            g_labs[e].demo = makeLaboratory(e, n + QStringLiteral("_hib_demo"), false);
            g_labs[e].large = makeLaboratory(e, n + QStringLiteral("_hib_large"), true);
        } catch (const std::exception& ex) {
            std::fprintf(stderr, "%s: cannot make the bench databases: %s\n", name.c_str(), ex.what());
            // The connections go before the application object does.
            g_labs.clear();
            return 2;
        }
        std::printf("%s: databases made in %.1f s\n", name.c_str(), fill.elapsed() / 1000.0);
        const Engine engine = e;
        for (const Read& read : reads()) {
            const std::string full = std::string(read.name) + "/" + name;
            benchmark::RegisterBenchmark(full.c_str(), [engine, &read](benchmark::State& s) { BM_Read(s, engine, read); })
                ->UseManualTime()->Iterations(1)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
        }
        targets.push_back({"HibernatedCountOverDemo/" + name, kTarget,
                           "the calibration window's hibernated count at 100,000 assets / on the demo"});
        targets.push_back({"ResumeListOverDemo/" + name, kTarget,
                           "the resume chooser's list at 100,000 assets / on the demo"});
        targets.push_back({"DeletionQuestionOverDemo/" + name, kTarget,
                           "the question before deleting 20 datasheets at 100,000 assets / on the demo"});
    }

    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const int failures =
        bench::checkTargets(reporter, targets, filtered ? bench::Unmeasured::Skipped : bench::Unmeasured::Fails);
    core::session().MainConnection.reset();
    for (auto& [e, p] : g_labs) {
        for (Laboratory* lab : {&p.demo, &p.large}) {
            lab->tech.reset();
            lab->level4.reset();
            bench::dropBenchDatabase(lab->base);
        }
    }
    g_labs.clear();
    return failures ? 1 : 0;
}
