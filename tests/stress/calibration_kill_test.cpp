// A calibration save killed at random moments, 50 times on each engine:
// afterwards no calibration record lacks its standards or result rows.
// Outside the default run (ctest label "stress"):
// TESSALY_STRESS=1 scripts/test -L stress
#include "db_fixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

using namespace tsl;

namespace {

class CalibrationKillTest : public test::DbTest {};

constexpr int kKills = 50;
constexpr int kSteps = 200;

TEST_P(CalibrationKillTest, AKilledSaveNeverLeavesAPartialUnit) {
    auto owner = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(owner);
    QRandomGenerator random(20261214);
    int killedWhileSaving = 0;
    for (int k = 0; k < kKills; ++k) {
        QProcess child;
        child.setProcessEnvironment(QProcessEnvironment::systemEnvironment());   // ODBCINI of this test
        child.start(QStringLiteral(CALIBRATION_CHILD),
                    {dsn(), QStringLiteral("east"), QStringLiteral("east"), QStringLiteral("EAST"),
                     QString::number(kSteps)});
        ASSERT_TRUE(child.waitForStarted());
        // Wait for the first save to start, then kill it a random moment later.
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains("saving") && t.elapsed() < 30000 && child.state() == QProcess::Running) {
            child.waitForReadyRead(100);
            out += child.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("saving")) << child.readAllStandardError().toStdString();
        QThread::msleep(random.bounded(1, 400));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        out += child.readAllStandardOutput();
        const int started = int(out.count("saving"));
        const int finished = int(out.count("saved"));
        if (started > finished) ++killedWhileSaving;
    }
    EXPECT_GT(killedWhileSaving, kKills / 2);

    // Every record the children wrote is complete: its standards and every
    // result row.
    const auto records = owner->select(QStringLiteral(
        "SELECT c.ctag, (SELECT count(*) FROM zv.standards s WHERE s.ctag = c.ctag), "
        "(SELECT count(*) FROM zv.results r WHERE r.ctag = c.ctag) FROM zv.calibration c "
        "WHERE c.C2320 = 'Stress datasheet'"));
    EXPECT_GT(records.rowCount(), 0);
    for (int r = 0; r < records.rowCount(); ++r) {
        SCOPED_TRACE(records.value(r, 0).toString().toStdString());
        EXPECT_EQ(records.value(r, 1).toInt(), 2);
        EXPECT_EQ(records.value(r, 2).toInt(), kSteps);
    }
    // And no row belongs to a record that is not there.
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM zv.results r WHERE r.test_desc = 'Stress step' AND "
                                           "NOT EXISTS (SELECT 1 FROM zv.calibration c WHERE c.ctag = r.ctag)"))
                  .toInt(),
              0);
    std::printf("%s: %d records, %d of %d kills in the middle of a save\n",
                platform::engineName(engine()).toUtf8().constData(), records.rowCount(), killedWhileSaving, kKills);
}

TSL_DB_TEST_SUITE(CalibrationKillTest);

} // namespace
