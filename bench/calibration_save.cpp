// Saving a calibration of 10 units with 500 steps each (record, two
// standards rows and 500 result rows per unit) against a baseline of the same
// rows inserted with plain prepared statements in one transaction per unit,
// on each engine, in the same run. Baseline and save alternate within each
// iteration on the same data; the target (the median "ratio" of the
// repetitions): at most 1.5 on SQLite, at most 2 on PostgreSQL.
//
// And a calibration save of one unit (13 steps, two standards) for an asset
// with 2,000 records already, against the same save for an asset with one:
// at most 1.2 on each engine (the current-record marking of the asset's
// records must not grow with them). The two saves alternate; each timing
// is a few saves of each, the median of the rounds is taken, and the ratio
// is the median of five repetitions.
//
// And the program's INSERT of that record alone (the statement the record
// writer runs, the current-record marking of its trigger with it) for the
// asset with 2,000 records, against the same INSERT for the asset with one:
// at most 1.2 on each engine. Each INSERT is rolled back, so that the two
// assets keep their records; each timing is 40 INSERTs, medians of 11
// rounds, the median of five repetitions.
//
// SQLite always runs; PostgreSQL runs when TESSALY_TEST_PG names a cluster.
// Exit code 1 when a ratio is above its target.
#include "alternate.h"
#include "bench_databases.h"
#include "calibration/record_writer.h"
#include "core/lookups.h"
#include "core/state.h"
#include "platform/database.h"
#include "platform/ui/prompters.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

using namespace tsl;
using platform::Engine;

namespace {

constexpr int kUnits = 10;
constexpr int kSteps = 500;

constexpr int kHistory = 2000;       // records of the asset with a history
constexpr int kHistorySteps = 13;
constexpr int kHistoryRounds = 11;
constexpr int kSavesPerTiming = 8;
constexpr int kInsertsPerTiming = 40;

std::unique_ptr<QTemporaryDir> g_tmp;
std::map<Engine, bench::BenchDatabase> g_targets;
std::map<Engine, bench::BenchDatabase> g_history;

QString assetOf(int u) { return QStringLiteral("B-%1").arg(u, 3, 10, QLatin1Char('0')); }
QString mtagOf(int u) { return QStringLiteral("MB%1").arg(u, 3, 10, QLatin1Char('0')); }

void fillDatabase(platform::Database& db) {
    auto tx = db.begin();
    for (int u = 0; u < kUnits; ++u)
        db.exec(QStringLiteral("INSERT INTO zv.inventory (mtag, I4201, I4203, I4228, I4229, I4240) VALUES (?, ?, ?, ?, ?, ?)"),
                {mtagOf(u), assetOf(u), QStringLiteral("87V"), QStringLiteral("M"), 12, QStringLiteral("EAST")});
    for (const char* s : {"MS1", "MS2"})
        db.exec(QStringLiteral("INSERT INTO zv.inventory (mtag, I4201, I4228, I4229, I4240) VALUES (?, ?, ?, ?, ?)"),
                {QString::fromLatin1(s), QString::fromLatin1(s), QStringLiteral("N"), 0, QStringLiteral("STD")});
    db.exec(QStringLiteral("INSERT INTO zv.qx7_customiz (fform, fldnum, datacol, desktop, idefault) VALUES (?, ?, ?, ?, ?)"),
            {8, QStringLiteral("2307"), QStringLiteral("C2307"), QStringLiteral("default"), QStringLiteral("u_nam")});
    tx.commit();
}

// The result rows of one unit, as the row builder gives them.
std::vector<cal::ResultRow> resultRows(const QString& ctag, const QString& mtag) {
    std::vector<cal::ResultRow> rows;
    rows.reserve(kSteps);
    for (int i = 0; i < kSteps; ++i) {
        cal::ResultRow r;
        r.add(QStringLiteral("row_num"), i);
        r.add(QStringLiteral("test_step"), QString::number(i + 1));
        r.add(QStringLiteral("test_desc"), QStringLiteral("DC Volts %1 V (as-found)").arg(i));
        r.add(QStringLiteral("nominal"), QStringLiteral("10.000"));
        r.add(QStringLiteral("nominal_u"), QStringLiteral("V"));
        r.add(QStringLiteral("lower_limit"), QStringLiteral("9.990"));
        r.add(QStringLiteral("upper_limit"), QStringLiteral("10.010"));
        r.add(QStringLiteral("uut_ind"), QStringLiteral("10.002"));
        r.add(QStringLiteral("uut_ind_u"), QStringLiteral("V"));
        r.add(QStringLiteral("dev"), QStringLiteral("0.002"));
        r.add(QStringLiteral("tol_err"), QStringLiteral("20.0"));
        r.add(QStringLiteral("rel_err"), QStringLiteral("0.2"));
        r.add(QStringLiteral("uut_res"), QStringLiteral("0.001"));
        r.add(QStringLiteral("test_status"), QStringLiteral("Pass"));
        r.add(QStringLiteral("fsc"), QStringLiteral(">pass<"));
        r.add(QStringLiteral("result_type"), QStringLiteral("Numeric"));
        r.add(QStringLiteral("remark"), QStringLiteral("bench"));
        r.add(QStringLiteral("mtag"), mtag);
        r.add(QStringLiteral("ctag"), ctag);
        rows.push_back(std::move(r));
    }
    return rows;
}

cal::SaveUnits saveUnits() {
    cal::SaveUnits s;
    QStringList quoted;
    for (int u = 0; u < kUnits; ++u) {
        quoted << QLatin1Char('\'') + assetOf(u) + QLatin1Char('\'');
        cal::UnitResult unit;
        unit.asFoundCol = 4 + 2 * u;
        unit.totalPasses = kSteps;
        unit.resultRows = resultRows;
        s.units.push_back(unit);
    }
    s.unitList = quoted.join(core::ListDelimiter());
    s.standards = {QStringLiteral("MS1"), QStringLiteral("MS2")};
    return s;
}

cal::CalibrationState calibrationState() {
    cal::CalibrationState st;
    st.CalInfo.CalDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    st.CalInfo.DatasheetName = QStringLiteral("Bench datasheet");
    st.CalInfo.DatasheetVersion = QStringLiteral("1.0");
    st.CalInfo.LaborMinutes = QStringLiteral("5");
    st.CalInfo.ExtraColumns = QStringLiteral("C2301,C2312,C2311");
    st.CalInfo.ExtraValues = {st.CalInfo.CalDate, QStringLiteral("45"), QStringLiteral("21.5")};
    st.CalInfo.UUTCount = kUnits;
    return st;
}

// The same rows with plain prepared statements, one transaction per unit.
bool plainPrepared(platform::Database& db, const std::vector<cal::PreparedRecord>& recs, QString* error) {
    QSqlDatabase qdb = db.qt();
    for (const cal::PreparedRecord& r : recs) {
        auto tx = db.begin();
        QStringList cols, marks;
        for (const cal::RecordColumn& c : r.columns) {
            cols << c.column;
            marks << QStringLiteral("?");
        }
        QSqlQuery rec(qdb);
        rec.prepare(QStringLiteral("INSERT INTO zv.calibration (") + cols.join(QStringLiteral(", ")) +
                    QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"));
        for (const cal::RecordColumn& c : r.columns) rec.addBindValue(c.value);
        if (!rec.exec()) return *error = rec.lastError().text(), false;
        QSqlQuery std(qdb);
        std.prepare(QStringLiteral("INSERT INTO zv.standards (mtag, ctag, C2430) VALUES (?, ?, ?)"));
        for (const QString& s : r.standards) {
            std.addBindValue(r.mtag);
            std.addBindValue(r.ctag);
            std.addBindValue(s);
            if (!std.exec()) return *error = std.lastError().text(), false;
        }
        const cal::ResultRow& first = r.results.front();
        QStringList rm;
        for (int i = 0; i < first.columns.size(); ++i) rm << QStringLiteral("?");
        QSqlQuery res(qdb);
        res.prepare(QStringLiteral("INSERT INTO zv.results (") + first.columns.join(QStringLiteral(", ")) +
                    QStringLiteral(") VALUES (") + rm.join(QStringLiteral(", ")) + QStringLiteral(")"));
        for (const cal::ResultRow& row : r.results) {
            for (const QVariant& v : row.values) res.addBindValue(v);
            if (!res.exec()) return *error = res.lastError().text(), false;
        }
        tx.commit();
    }
    return true;
}

void clearRows(platform::Database& db) {
    for (const char* t : {"results", "standards", "calibration"})
        db.exec(QStringLiteral("DELETE FROM zv.%1").arg(QLatin1String(t)));
}

void BM_SaveOverPlainPrepared(benchmark::State& state, Engine e) {
    bench::BenchDatabase& t = g_targets.at(e);
    core::resetState();
    auto& s = core::session();
    s.MainConnection = t.db;
    s.SegregateOwner = QStringLiteral("ZV");
    s.LoginUser = QStringLiteral("zv");
    core::LoadCalFormFields();
    platform::ScriptedPrompter prompter;
    const cal::SaveUnits units = saveUnits();
    double plain = 0, ours = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearRows(*t.db);
        bench::emptyWriteAheadLog(*t.db);
        cal::CalibrationState baseState = calibrationState();
        std::vector<cal::PreparedRecord> recs = cal::prepareRecords(baseState, units);
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        QString error;
        if (!plainPrepared(*t.db, recs, &error)) {
            state.SkipWithError(("baseline: " + error).toStdString().c_str());
            break;
        }
        const qint64 p = timer.nsecsElapsed();

        state.PauseTiming();
        clearRows(*t.db);
        bench::emptyWriteAheadLog(*t.db);
        cal::CalibrationState st = calibrationState();
        state.ResumeTiming();
        timer.restart();
        const cal::SaveOutcome out = cal::Save_CalResults(st, units);
        const qint64 o = timer.nsecsElapsed();
        if (!out.completed) {
            state.SkipWithError(("save: " + (out.failure ? out.failure->description : QString())).toStdString().c_str());
            break;
        }
        plain += p;
        ours += o;
        state.SetIterationTime((p + o) / 1e9);
    }
    state.counters["ratio"] = plain > 0 ? ours / plain : 0;
    s.MainConnection.reset();
}

// Two assets of the same kind: HIST-LONG with kHistory records of earlier
// days, HIST-ONE with one.
void fillHistory(platform::Database& db) {
    const bool pg = db.engine() == Engine::PostgreSQL;
    auto tx = db.begin();
    for (const char* a : {"HIST-LONG", "HIST-ONE"})
        db.exec(QStringLiteral("INSERT INTO zv.inventory (mtag, I4201, I4203, I4228, I4229, I4240) VALUES (?, ?, ?, ?, ?, ?)"),
                {QStringLiteral("M") + QString::fromLatin1(a), QString::fromLatin1(a), QStringLiteral("87V"),
                 QStringLiteral("M"), 12, QStringLiteral("EAST")});
    for (const char* s : {"MS1", "MS2"})
        db.exec(QStringLiteral("INSERT INTO zv.inventory (mtag, I4201, I4228, I4229, I4240) VALUES (?, ?, ?, ?, ?)"),
                {QString::fromLatin1(s), QString::fromLatin1(s), QStringLiteral("N"), 0, QStringLiteral("STD")});
    db.exec(QStringLiteral("INSERT INTO zv.qx7_customiz (fform, fldnum, datacol, desktop, idefault) VALUES (?, ?, ?, ?, ?)"),
            {8, QStringLiteral("2307"), QStringLiteral("C2307"), QStringLiteral("default"), QStringLiteral("u_nam")});
    // The history is loaded with its flags as the marking leaves them (the
    // newest current), without the marking itself on the server, where a
    // marking that rewrites every record of the asset on each insert makes
    // a load of thousands of records take minutes.
    if (pg) db.exec(QStringLiteral("ALTER TABLE zv.calibration DISABLE TRIGGER calibration_current"));
    std::vector<QVariantList> records;
    const QDate today = QDate::currentDate();
    for (int i = 0; i < kHistory; ++i)
        records.push_back({QStringLiteral("HISTLONG%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("MHIST-LONG"),
                           today.addDays(-kHistory - 1 + i).toString(QStringLiteral("yyyy-MM-dd")),
                           QStringLiteral("08:00"), i == kHistory - 1 ? 1 : 0});
    records.push_back({QStringLiteral("HISTONE"), QStringLiteral("MHIST-ONE"),
                       today.addDays(-2).toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("08:00"), 1});
    db.execMany(QStringLiteral("INSERT INTO zv.calibration (ctag, mtag, C2301, C2333, C2339, C2323, cdsrc) "
                               "VALUES (?, ?, ?, ?, ?, 'y', 'tsl')"),
                records);
    if (pg) db.exec(QStringLiteral("ALTER TABLE zv.calibration ENABLE TRIGGER calibration_current"));
    tx.commit();
    if (pg) db.exec(QStringLiteral("ANALYZE zv.calibration"));
}

cal::SaveUnits oneUnit(const QString& asset) {
    cal::SaveUnits s;
    cal::UnitResult unit;
    unit.asFoundCol = 4;
    unit.totalPasses = kHistorySteps;
    unit.resultRows = [](const QString& ctag, const QString& mtag) {
        std::vector<cal::ResultRow> rows = resultRows(ctag, mtag);
        rows.resize(kHistorySteps);
        return rows;
    };
    s.units.push_back(unit);
    s.unitList = QLatin1Char('\'') + asset + QLatin1Char('\'');
    s.standards = {QStringLiteral("MS1"), QStringLiteral("MS2")};
    return s;
}

void BM_LongHistoryOverOne(benchmark::State& state, Engine e) {
    bench::BenchDatabase& t = g_history.at(e);
    core::resetState();
    auto& s = core::session();
    s.MainConnection = t.db;
    s.SegregateOwner = QStringLiteral("ZV");
    s.LoginUser = QStringLiteral("zv");
    core::LoadCalFormFields();
    platform::ScriptedPrompter prompter;
    const cal::SaveUnits longUnits = oneUnit(QStringLiteral("HIST-LONG"));
    const cal::SaveUnits oneUnits = oneUnit(QStringLiteral("HIST-ONE"));
    bool ok = true;
    auto saves = [&](const cal::SaveUnits& units) {
        QElapsedTimer timer;
        qint64 ns = 0;
        for (int i = 0; i < kSavesPerTiming; ++i) {
            cal::CalibrationState st = calibrationState();
            st.CalInfo.UUTCount = 1;
            timer.restart();
            const cal::SaveOutcome out = cal::Save_CalResults(st, units);
            ns += timer.nsecsElapsed();
            ok = ok && out.completed;
        }
        return ns / 1e6;
    };
    for (auto _ : state) {
        const bench::Alternation a =
            bench::alternateTimed(kHistoryRounds, [&] { return saves(oneUnits); }, [&] { return saves(longUnits); });
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["one_record_ms"] = a.baseMedianMs() / kSavesPerTiming;
        state.counters["long_history_ms"] = a.subjectMedianMs() / kSavesPerTiming;
    }
    // The newest record of each asset is its one current record.
    for (const char* m : {"MHIST-LONG", "MHIST-ONE"}) {
        const platform::RowSet r = t.db->select(
            QStringLiteral("SELECT count(*), sum(C2339) FROM zv.calibration WHERE mtag = ?"), {QString::fromLatin1(m)});
        ok = ok && r.value(0, 1).toInt() == 1;
    }
    if (!ok) state.SkipWithError("a save failed, or an asset has not one current record");
    s.MainConnection.reset();
}

// The program's INSERT of the record alone, timed, each rolled back.
void BM_InsertLongHistoryOverOne(benchmark::State& state, Engine e) {
    bench::BenchDatabase& t = g_history.at(e);
    core::resetState();
    auto& s = core::session();
    s.MainConnection = t.db;
    s.SegregateOwner = QStringLiteral("ZV");
    s.LoginUser = QStringLiteral("zv");
    core::LoadCalFormFields();
    platform::ScriptedPrompter prompter;
    auto prepared = [&](const QString& asset) {
        cal::CalibrationState st = calibrationState();
        st.CalInfo.UUTCount = 1;
        return cal::prepareRecords(st, oneUnit(asset)).front();
    };
    const cal::PreparedRecord longRecord = prepared(QStringLiteral("HIST-LONG"));
    const cal::PreparedRecord oneRecord = prepared(QStringLiteral("HIST-ONE"));
    bool ok = true;
    int n = 0;
    auto inserts = [&](const cal::PreparedRecord& r) {
        QStringList cols, marks;
        QVariantList values;
        for (const cal::RecordColumn& c : r.columns) {
            cols << c.column;
            marks << QStringLiteral("?");
            values << (c.column.compare(QLatin1String("ctag"), Qt::CaseInsensitive) == 0
                           ? QVariant(QStringLiteral("INS%1").arg(++n))
                           : c.value);
        }
        const QString sql = QStringLiteral("INSERT INTO zv.calibration (") + cols.join(QStringLiteral(", ")) +
                            QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
        QElapsedTimer timer;
        qint64 ns = 0;
        for (int i = 0; i < kInsertsPerTiming; ++i) {
            for (qsizetype c = 0; c < cols.size(); ++c)
                if (cols[c].compare(QLatin1String("ctag"), Qt::CaseInsensitive) == 0)
                    values[c] = QStringLiteral("INS%1").arg(++n);
            auto tx = t.db->begin();
            timer.restart();
            t.db->exec(sql, values);
            ns += timer.nsecsElapsed();
            ok = ok && t.db->lastRowsAffected() == 1;
            tx.rollback();
        }
        return ns / 1e6;
    };
    for (auto _ : state) {
        const bench::Alternation a = bench::alternateTimed(kHistoryRounds, [&] { return inserts(oneRecord); },
                                                           [&] { return inserts(longRecord); });
        state.SetIterationTime(a.totalSeconds());
        state.counters["ratio"] = a.ratio();
        state.counters["one_record_ms"] = a.baseMedianMs() / kInsertsPerTiming;
        state.counters["long_history_ms"] = a.subjectMedianMs() / kInsertsPerTiming;
    }
    if (!ok) state.SkipWithError("an INSERT did not write its record");
    s.MainConnection.reset();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A run filtered to some of the benchmarks leaves the others unmeasured.
    bool filtered = false;
    for (int i = 1; i < argc; ++i) filtered = filtered || QByteArray(argv[i]).startsWith("--benchmark_filter");
    benchmark::Initialize(&argc, argv);
    g_tmp = std::make_unique<QTemporaryDir>();
    const auto engines = bench::benchEngines();
    for (auto& [e, name] : engines) {
        try {
            g_targets[e] = bench::makeStandInBenchDatabase(e, g_tmp->filePath(QStringLiteral("bench.db")),
                                                           QStringLiteral("tsl_bench_cal"));
            fillDatabase(*g_targets[e].db);
            g_history[e] = bench::makeStandInBenchDatabase(e, g_tmp->filePath(QStringLiteral("history.db")),
                                                           QStringLiteral("tsl_bench_calhist"));
            fillHistory(*g_history[e].db);
        } catch (const std::exception& ex) {
            std::fprintf(stderr, "%s: cannot make the bench database: %s\n", name.c_str(), ex.what());
            // The connections go before the application object does.
            g_targets.clear();
            g_history.clear();
            return 2;
        }
        benchmark::RegisterBenchmark(("CalibrationSaveOverPlainPrepared/" + name).c_str(), BM_SaveOverPlainPrepared, e)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(2)
            ->Repetitions(7)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("CalibrationSaveLongHistoryOverOne/" + name).c_str(), BM_LongHistoryOverOne, e)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        // Each insert takes a tenth of a millisecond: the median of five
        // repetitions, so that a stretch of rounds in which other work took
        // the processor's caches does not decide the ratio alone.
        benchmark::RegisterBenchmark(("CalibrationInsertLongHistoryOverOne/" + name).c_str(),
                                     BM_InsertLongHistoryOverOne, e)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::vector<bench::RatioTarget> history;
    for (auto& [e, name] : engines) {
        history.push_back({"CalibrationSaveLongHistoryOverOne/" + name, 1.2,
                           "a calibration save for an asset with 2,000 records / with 1 record"});
        history.push_back({"CalibrationInsertLongHistoryOverOne/" + name, 1.2,
                           "the program's INSERT of a record for an asset with 2,000 records / with 1 record"});
    }
    const int historyFailures =
        bench::checkTargets(reporter, history, filtered ? bench::Unmeasured::Skipped : bench::Unmeasured::Fails);

    int rc = 0;
    for (auto& [e, name] : engines) {
        const auto it = reporter.ratios.find("CalibrationSaveOverPlainPrepared/" + name);
        if (it == reporter.ratios.end()) {
            std::printf("%s: calibration save / plain prepared statements not measured\n", name.c_str());
            if (!filtered) rc = 1;
            continue;
        }
        const double target = e == Engine::SQLite ? 1.5 : 2.0;
        std::printf("%s: calibration save / plain prepared statements = %.2f (median of 7; target at most %.2f) %s\n",
                    name.c_str(), it->second, target, it->second <= target ? "ok" : "TOO HIGH");
        if (it->second > target) rc = 1;
    }
    if (historyFailures) rc = 1;
    for (auto& [e, t] : g_targets) bench::dropBenchDatabase(t);
    for (auto& [e, t] : g_history) bench::dropBenchDatabase(t);
    g_targets.clear();
    g_history.clear();
    return rc;
}
