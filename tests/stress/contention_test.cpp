// Eight processes at once, on each engine: each saves 25 calibrations of four
// units (every unit takes its certificate number from the counter) and then
// takes 1,000 certificate numbers one call at a time. No save and no call may
// fail, no number may be given twice, and every record is whole; the slowest
// save is reported. Outside the default run (ctest label "stress"):
// TESSALY_STRESS=1 scripts/test -L stress
#include "db_fixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

using namespace tsl;

namespace {

class ContentionTest : public test::DbTest {};

constexpr int kProcesses = 8;
constexpr int kSaves = 25;
constexpr int kUnits = 4;
constexpr int kNumbers = 1000;
constexpr int kSteps = 20;

// A number a child printed ("failedCalls=0"); -1 when missing.
long long valueOf(const QString& out, const char* name) {
    const auto m = QRegularExpression(QString::fromLatin1(name) + QStringLiteral("=(\\d+)")).match(out);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

TEST_P(ContentionTest, EightProcessesSaveAndTakeCertificateNumbers) {
    auto owner = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(owner);
    owner->exec(QStringLiteral("UPDATE zv.tsl_options SET cert_num = 0"));

    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < kProcesses; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(QProcessEnvironment::systemEnvironment());   // ODBCINI of this test
        p->start(QStringLiteral(CONTENTION_CHILD),
                 {dsn(), QStringLiteral("east"), QStringLiteral("east"), QStringLiteral("EAST"),
                  QString::number(kSaves), QString::number(kNumbers), QString::number(kSteps), tempPath()});
        ASSERT_TRUE(p->waitForStarted());
        children.push_back(std::move(p));
    }

    std::map<long long, int> taken;   // number -> times given
    long long failedSaves = 0, failedCalls = 0, slowest = 0;
    QString firstErrors;   // what the first child that failed wrote
    for (auto& p : children) {
        ASSERT_TRUE(p->waitForFinished(1500000));
        const QString out = QString::fromUtf8(p->readAllStandardOutput());
        const QString err = QString::fromUtf8(p->readAllStandardError());
        SCOPED_TRACE(err.left(2000).toStdString());
        EXPECT_EQ(p->exitCode(), 0);
        const QString summary = out.section(QLatin1Char('\n'), -2, -2);
        ASSERT_EQ(valueOf(summary, "saves"), kSaves) << summary.toStdString();
        ASSERT_EQ(valueOf(summary, "calls"), kNumbers) << summary.toStdString();
        failedSaves += valueOf(summary, "failedSaves");
        failedCalls += valueOf(summary, "failedCalls");
        if (firstErrors.isEmpty() && valueOf(summary, "failedSaves") + valueOf(summary, "failedCalls") > 0)
            firstErrors = err.left(3000);
        slowest = std::max(slowest, valueOf(summary, "slowestSaveMs"));
        for (const QString& line : out.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("number "))) ++taken[line.mid(7).toLongLong()];
    }

    // The records' numbers and the calls' numbers together: each once.
    const platform::RowSet records = owner->select(
        QStringLiteral("SELECT c.ctag, c.C2395, (SELECT count(*) FROM zv.standards s WHERE s.ctag = c.ctag), "
                       "(SELECT count(*) FROM zv.results r WHERE r.ctag = c.ctag) FROM zv.calibration c "
                       "WHERE c.C2320 = 'Contention datasheet'"));
    for (int r = 0; r < records.rowCount(); ++r) {
        SCOPED_TRACE(records.value(r, 0).toString().toStdString());
        EXPECT_FALSE(records.value(r, 1).isNull());
        ++taken[records.value(r, 1).toLongLong()];
        EXPECT_EQ(records.value(r, 2).toInt(), 2);
        EXPECT_EQ(records.value(r, 3).toInt(), kSteps);
    }
    int duplicates = 0;
    for (const auto& [number, times] : taken) duplicates += times > 1;

    std::printf("%s: %d records, %zu numbers, %lld failed saves, %lld failed calls, %d duplicate numbers, "
                "slowest save %lld ms\n",
                platform::engineName(engine()).toUtf8().constData(), records.rowCount(), taken.size(), failedSaves,
                failedCalls, duplicates, slowest);
    EXPECT_EQ(failedSaves, 0) << firstErrors.toStdString();
    EXPECT_EQ(failedCalls, 0);
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(records.rowCount(), kProcesses * kSaves * kUnits);
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT cert_num FROM zv.tsl_options")).toLongLong(),
              static_cast<long long>(taken.size()));
}

TSL_DB_TEST_SUITE(ContentionTest);

} // namespace
