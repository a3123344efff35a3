// Saving and loading a 1,000-step datasheet against a baseline of the same
// rows inserted and selected with plain prepared statements in one
// transaction, on each engine, in the same run: the two alternate on the same
// database, nine times each, and the ratio is that of the medians; the
// ratio judged is the median of five such repetitions (one repetition of
// nine rounds takes under a second, which a build beside can stretch on one
// side alone). The target: the datasheet round trip takes at most 1.5 times
// the baseline.
//
// SQLite always runs; PostgreSQL runs when TESSALY_TEST_PG names a cluster
// (a libpq connection text of a superuser, as scripts/test and
// scripts/pg-cluster give it). Exit code 1 when a ratio is above 1.5.
#include "alternate.h"
#include "bench_databases.h"
#include "core/state.h"
#include "datasheet/editor.h"
#include "datasheet/model.h"
#include "platform/database.h"
#include "platform/xarray.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

using namespace tsl;
using platform::Database;
using platform::Engine;

namespace {

constexpr int kSteps = 1000;

using Target = bench::BenchDatabase;

std::unique_ptr<QTemporaryDir> g_tmp;
std::map<Engine, Target> g_targets;

Target makeTarget(Engine e) {
    Target t = bench::makeStandInBenchDatabase(e, g_tmp->filePath(QStringLiteral("bench.db")), QStringLiteral("tsl_bench"));
    return t;
}

// A datasheet of kSteps numeric steps (with a label every tenth row).
void fillDatasheet(ds::Datasheet& d) {
    ds::StepArray& a = d.steps;
    a.redim(kSteps, ds::StepColumnCount);
    for (int r = 0; r < kSteps; ++r) {
        const bool label = r % 10 == 0;
        a.set(r, ds::Col::TestStep, QStringLiteral("%1").arg(r + 1));
        a.set(r, ds::Col::TestDesc, label ? QStringLiteral("Range %1").arg(r / 10) : QStringLiteral("DC volts"));
        a.set(r, ds::Col::TestType, label ? ds::Label : ds::BetweenPasses);
        if (label) continue;
        a.set(r, ds::Col::TestValue, QStringLiteral("%1.000").arg(r));
        a.set(r, ds::Col::Units, QStringLiteral("V"));
        a.set(r, ds::Col::LowLimit, QStringLiteral("%1.995").arg(r - 1));
        a.set(r, ds::Col::HighLimit, QStringLiteral("%1.005").arg(r));
        a.set(r, ds::Col::Resolution, QStringLiteral("3"));
        a.set(r, ds::Col::TUR, QStringLiteral("4.0"));
        a.set(r, ds::Col::Uncertainty, QStringLiteral("0.001"));
    }
    ds::Clear_DS_InfoType(d.header);
    d.header.DatasheetName = QStringLiteral("Bench datasheet");
}

constexpr int kRounds = 9;
constexpr int kRepetitions = 5;
constexpr double kTarget = 1.5;

// The designer's save of the whole datasheet, then its load by key.
class Subject {
public:
    explicit Subject(Target& t) {
        core::resetState();
        core::session().MainConnection = t.db;
        core::appOptions().AutoRenumber = false;
        ed_.setSaveDialog([](const ds::SaveDialogRequest& r) { return std::optional<ds::DS_InfoType>(r.header); });
        fillDatasheet(ed_.datasheet());
        ed_.SaveMode = 0;
        ed_.ds_Save();   // makes the key; the timed saves replace the stored datasheet
        key_ = ed_.Current_Datasheet_ID;
    }
    ~Subject() { core::session().MainConnection.reset(); }

    // False (with the reason) when the round trip failed.
    bool run(QString* why) {
        QElapsedTimer t;
        t.start();
        const bool saved = ed_.ds_Save();
        saveMs.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        ed_.Current_Datasheet_ID = key_;
        ed_.stepArray().redim(1);
        ds::Clear_DS_InfoType(ed_.dsInfo());
        const bool loaded = ed_.LoadDatasheet() && ed_.stepArray().rows() == kSteps;
        loadMs.push_back(t.nsecsElapsed() / 1e6);
        if (saved && loaded && prompter_.messages.empty() && prompter_.dialogTitles.isEmpty()) return true;
        *why = prompter_.messages.empty()
                   ? (prompter_.dialogTitles.isEmpty() ? QStringLiteral("?") : prompter_.dialogTitles.join(", "))
                   : prompter_.messages.front().text;
        return false;
    }
    std::vector<double> saveMs, loadMs;

private:
    platform::ScriptedPrompter prompter_;
    ds::DatasheetEditor ed_;
    QString key_;
};

// The editor of each engine's timed datasheet, kept for every repetition.
std::map<Engine, std::unique_ptr<Subject>> g_subjects;

// The same rows with plain prepared statements in one transaction, then read
// back. False (with the reason) when a statement failed.
bool plainSaveLoad(Target& t, const ds::StepArray& rows, QString* why) {
    QSqlDatabase qdb = t.db->qt();
    const platform::Dialect& d = t.db->dialect();
    const QString key = QStringLiteral("{BBBBBBBB-0000-0000-0000-000000000001}");
    const QString cols = QStringLiteral("Datasheet_ID, %1, Test_Step, %2, Test_Type, SourceNominal, SourceUnits, "
                                        "Nominal, Units, %3, %4, %5, %6, %7")
                             .arg(d.quoteIdent("Row"), d.quoteIdent("Test_Desc"), d.quoteIdent("Low_Limit"),
                                  d.quoteIdent("High_Limit"), d.quoteIdent("Resolution"), d.quoteIdent("TUR"),
                                  d.quoteIdent("MeasUnc"));
    {
        auto tx = t.db->begin();
        QSqlQuery del(qdb);
        del.prepare(QStringLiteral("delete from zv.tsl_DatasheetDetails where Datasheet_ID = ?"));
        del.addBindValue(key);
        del.exec();
        QSqlQuery delh(qdb);
        delh.prepare(QStringLiteral("delete from zv.tsl_DatasheetMgr where Datasheet_ID = ?"));
        delh.addBindValue(key);
        delh.exec();
        QSqlQuery head(qdb);
        head.prepare(QStringLiteral("insert into zv.tsl_DatasheetMgr (DatasheetName, Datasheet_ID, SaveCount) "
                                    "values (?, ?, ?)"));
        head.addBindValue(QStringLiteral("Baseline"));
        head.addBindValue(key);
        head.addBindValue(1);
        if (!head.exec()) {
            *why = head.lastError().text();
            return false;
        }
        QSqlQuery ins(qdb);
        ins.prepare(QStringLiteral("insert into zv.tsl_DatasheetDetails (") + cols +
                    QStringLiteral(") values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int r = 0; r < rows.rows(); ++r) {
            ins.addBindValue(key);
            ins.addBindValue(r);
            for (int c = 0; c <= ds::Col::Uncertainty; ++c) {
                const QString v = rows.text(r, c);
                if (c == ds::Col::TestType || c == ds::Col::Resolution)
                    ins.addBindValue(v.isEmpty() ? QVariant() : QVariant(v.toInt()));
                else
                    ins.addBindValue(v.isEmpty() ? QVariant() : QVariant(v));
            }
            if (!ins.exec()) {
                *why = ins.lastError().text();
                return false;
            }
        }
        tx.commit();
    }
    QSqlQuery sel(qdb);
    sel.prepare(QStringLiteral("select * from zv.tsl_DatasheetDetails where Datasheet_ID = ? order by ") +
                d.quoteIdent("Row"));
    sel.addBindValue(key);
    sel.exec();
    platform::XArray back(0, ds::StepColumnCount);
    const int fields = std::min(int(ds::StepColumnCount), sel.record().count());
    while (sel.next()) {
        const int r = back.rows();
        back.insertRow(r);
        for (int c = 0; c < fields; ++c) back.set(r, c, sel.value(c));
    }
    benchmark::DoNotOptimize(back);
    if (back.rows() != kSteps) {
        *why = QStringLiteral("the baseline rows did not come back");
        return false;
    }
    return true;
}

void BM_SaveLoadOverPlain(benchmark::State& state, Engine e) {
    Target& t = g_targets.at(e);
    ds::Datasheet sheet;
    fillDatasheet(sheet);
    const ds::StepArray rows = sheet.steps;
    // One editor and one stored datasheet for every repetition: a second
    // editor would save a new datasheet of the same name, which is refused.
    std::unique_ptr<Subject>& kept = g_subjects[e];
    if (!kept) kept = std::make_unique<Subject>(t);
    core::session().MainConnection = t.db;
    Subject& subject = *kept;
    subject.saveMs.clear();
    subject.loadMs.clear();
    for (auto _ : state) {
        QString why;
        bool ok = true;
        const bench::Alternation a = bench::alternate(
            kRounds, [&] { ok = plainSaveLoad(t, rows, &why) && ok; }, [&] { ok = subject.run(&why) && ok; });
        if (!ok) {
            state.SkipWithError(("failed: " + why).toStdString().c_str());
            break;
        }
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["plain_ms"] = a.baseMedianMs();
        state.counters["ours_ms"] = a.subjectMedianMs();
        state.counters["save_ms"] = bench::median(subject.saveMs);
        state.counters["load_ms"] = bench::median(subject.loadMs);
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_tmp = std::make_unique<QTemporaryDir>();

    const auto engines = bench::benchEngines();

    for (auto& [e, name] : engines) {
        try {
            g_targets[e] = makeTarget(e);
        } catch (const std::exception& ex) {
            std::fprintf(stderr, "%s: cannot make the bench database: %s\n", name.c_str(), ex.what());
            // The connections go before the application object does.
            g_targets.clear();
            return 2;
        }
        benchmark::RegisterBenchmark(("SaveLoadOverPlain/" + name).c_str(), BM_SaveLoadOverPlain, e)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    int rc = 0;
    for (auto& [e, name] : engines) {
        const auto it = reporter.ratios.find("SaveLoadOverPlain/" + name);
        if (it == reporter.ratios.end()) {
            std::printf("%s: not measured\n", name.c_str());
            rc = 1;
            continue;
        }
        const double ratio = it->second;
        std::printf("%s: datasheet save and load / plain prepared statements = %.2f (median of %d repetitions of %d "
                    "rounds; target at most %.2f) %s\n",
                    name.c_str(), ratio, kRepetitions, kRounds, kTarget, ratio <= kTarget ? "ok" : "TOO HIGH");
        if (ratio > kTarget) rc = 1;
    }

    g_subjects.clear();
    for (auto& [e, t] : g_targets) bench::dropBenchDatabase(t);
    g_targets.clear();
    return rc;
}
