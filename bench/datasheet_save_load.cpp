// Saving and loading a 1,000-step datasheet against a baseline of the same
// rows inserted and selected with plain prepared statements in one
// transaction, on each engine, in the same run. The target: the datasheet
// round trip takes at most twice as long as the baseline.
//
// SQLite always runs; PostgreSQL runs when TESSALY_TEST_PG names a cluster
// (a libpq connection text of a superuser, as scripts/test and
// scripts/pg-cluster give it). Exit code 1 when a ratio is above 2.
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

void BM_DatasheetSaveLoad(benchmark::State& state, Engine e) {
    Target& t = g_targets.at(e);
    core::resetState();
    core::session().MainConnection = t.db;
    core::appOptions().AutoRenumber = false;
    platform::ScriptedPrompter prompter;
    ds::DatasheetEditor ed;
    ed.setSaveDialog([](const ds::SaveDialogRequest& r) { return std::optional<ds::DS_InfoType>(r.header); });
    fillDatasheet(ed.datasheet());
    ed.SaveMode = 0;
    // The first save makes the key (once per engine: the library calls this
    // function more than once); the timed ones replace the stored datasheet.
    static std::map<Engine, QString> keys;
    if (keys.count(e)) ed.Current_Datasheet_ID = keys[e];
    ed.ds_Save();
    const QString key = keys[e] = ed.Current_Datasheet_ID;
    for (auto _ : state) {
        ed.ds_Save();
        ed.Current_Datasheet_ID = key;
        ed.stepArray().redim(1);
        ds::Clear_DS_InfoType(ed.dsInfo());
        if (!ed.LoadDatasheet() || ed.stepArray().rows() != kSteps) {
            const QString why = prompter.messages.empty()
                                    ? (prompter.dialogTitles.isEmpty() ? QStringLiteral("?") : prompter.dialogTitles.join(", "))
                                    : prompter.messages.front().text;
            state.SkipWithError(("the datasheet did not load: " + why).toStdString().c_str());
            break;
        }
    }
    if (!prompter.messages.empty() || !prompter.dialogTitles.isEmpty())
        state.SkipWithError(("the save reported: " + (prompter.messages.empty() ? prompter.dialogTitles.join(", ")
                                                                                : prompter.messages.front().text))
                                .toStdString()
                                .c_str());
    core::session().MainConnection.reset();
}

// The same rows with plain prepared statements in one transaction, then read back.
void BM_PlainPrepared(benchmark::State& state, Engine e) {
    Target& t = g_targets.at(e);
    ds::Datasheet sheet;
    fillDatasheet(sheet);
    const ds::StepArray rows = sheet.steps;
    QSqlDatabase qdb = t.db->qt();
    const platform::Dialect& d = t.db->dialect();
    const QString key = QStringLiteral("{BBBBBBBB-0000-0000-0000-000000000001}");
    const QString cols = QStringLiteral("Datasheet_ID, %1, Test_Step, %2, Test_Type, SourceNominal, SourceUnits, "
                                        "Nominal, Units, %3, %4, %5, %6, %7")
                             .arg(d.quoteIdent("Row"), d.quoteIdent("Test_Desc"), d.quoteIdent("Low_Limit"),
                                  d.quoteIdent("High_Limit"), d.quoteIdent("Resolution"), d.quoteIdent("TUR"),
                                  d.quoteIdent("MeasUnc"));
    for (auto _ : state) {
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
            state.SkipWithError(head.lastError().text().toStdString().c_str());
            break;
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
                state.SkipWithError(ins.lastError().text().toStdString().c_str());
                break;
            }
        }
        tx.commit();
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
            state.SkipWithError("the baseline rows did not come back");
            break;
        }
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0) {
                // "DatasheetSaveLoad/SQLite/min_time:1.000" -> "DatasheetSaveLoad/SQLite"
                std::string name = r.benchmark_name();
                const auto cut = name.find("/min_time");
                if (cut != std::string::npos) name.resize(cut);
                times[name] = r.GetAdjustedRealTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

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
            return 2;
        }
        benchmark::RegisterBenchmark(("PlainPrepared/" + name).c_str(), BM_PlainPrepared, e)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
        benchmark::RegisterBenchmark(("DatasheetSaveLoad/" + name).c_str(), BM_DatasheetSaveLoad, e)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    int rc = 0;
    for (auto& [e, name] : engines) {
        const auto base = reporter.times.find("PlainPrepared/" + name);
        const auto ours = reporter.times.find("DatasheetSaveLoad/" + name);
        if (base == reporter.times.end() || ours == reporter.times.end()) {
            std::printf("%s: not measured\n", name.c_str());
            rc = 1;
            continue;
        }
        const double ratio = ours->second / base->second;
        std::printf("%s: datasheet save and load / plain prepared statements = %.2f (target at most 2.00)\n",
                    name.c_str(), ratio);
        if (ratio > 2.0) rc = 1;
    }

    for (auto& [e, t] : g_targets) bench::dropBenchDatabase(t);
    g_targets.clear();
    return rc;
}
