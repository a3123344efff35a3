// Stress: two processes save one datasheet 200 times each while a third
// loads it, on both engines. Each saver saves over the version it read, as
// the designer does: a save whose version the other saver replaced in
// between is refused, and the saver reads again and saves once more. No save
// may fail, every one counts (SaveCount ends at the number of saves), and
// no load may mix the header of one version with the steps of another.
// Outside the default run (ctest label "stress"):
// TESSALY_STRESS=1 scripts/test -L stress
#include "datasheet/store.h"
#include "db_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tsl;

namespace {

class DatasheetStressTest : public test::DbTest {};

// The numbers a child printed ("saves=200 failed=0").
int valueOf(const QString& out, const char* name) {
    const auto m = QRegularExpression(QString::fromLatin1(name) + QStringLiteral("=(\\d+)")).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TEST_P(DatasheetStressTest, TwoSaversAndALoaderOfOneDatasheet) {
    auto db = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(db);
    const QString key = QStringLiteral("{57E55000-0000-0000-0000-000000000001}");
    ds::Datasheet first;
    first.key = key;
    first.header.DatasheetName = QStringLiteral("Stress datasheet");
    first.header.Comments = QStringLiteral("start-0");
    first.header.SaveCount = 1;
    first.steps.redim(10);
    for (int r = 0; r < 10; ++r) first.steps.set(r, ds::Col::TestDesc, QStringLiteral("start-0"));
    ASSERT_TRUE(ds::DatasheetStore(*db).save(first, {}).ok());

    const QString stop = QDir(tempPath()).filePath(QStringLiteral("stop"));
    auto start = [&](const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(QProcessEnvironment::systemEnvironment());   // ODBCINI of this test
        p->start(QStringLiteral(STRESS_CHILD), args);
        EXPECT_TRUE(p->waitForStarted());
        return p;
    };
    auto loader = start({"load", dsn(), "tech", "tech", key, stop});
    auto saverA = start({"save", dsn(), "super", "super", key, "200", "a"});
    auto saverB = start({"save", dsn(), "admin", "admin", key, "200", "b"});
    for (QProcess* p : {saverA.get(), saverB.get()}) ASSERT_TRUE(p->waitForFinished(900000));
    QFile(stop).open(QIODevice::WriteOnly);
    ASSERT_TRUE(loader->waitForFinished(60000));

    for (QProcess* p : {saverA.get(), saverB.get()}) {
        const QString out = QString::fromUtf8(p->readAllStandardOutput());
        SCOPED_TRACE(QString::fromUtf8(p->readAllStandardError()).left(2000).toStdString());
        EXPECT_EQ(p->exitCode(), 0);
        EXPECT_EQ(valueOf(out, "saves"), 200) << out.toStdString();
        EXPECT_EQ(valueOf(out, "failed"), 0) << out.toStdString();
        EXPECT_GE(valueOf(out, "refused"), 0) << out.toStdString();
        std::printf("%s saver: %s", platform::engineName(engine()).toUtf8().constData(), qPrintable(out));
    }
    const QString out = QString::fromUtf8(loader->readAllStandardOutput());
    SCOPED_TRACE(QString::fromUtf8(loader->readAllStandardError()).left(2000).toStdString());
    EXPECT_EQ(loader->exitCode(), 0);
    EXPECT_GT(valueOf(out, "loads"), 0) << out.toStdString();
    EXPECT_EQ(valueOf(out, "mixed"), 0) << out.toStdString();
    EXPECT_EQ(valueOf(out, "failed"), 0) << out.toStdString();
    std::printf("%s: %s", platform::engineName(engine()).toUtf8().constData(), qPrintable(out));

    // What is stored at the end is one whole version.
    const ds::LoadResult last = ds::DatasheetStore(*db).loadByKey(key);
    ASSERT_TRUE(last.datasheet);
    // Every save counted once: the first and the 400 of the savers.
    EXPECT_EQ(last.datasheet->header.SaveCount, 401);
    for (int s = 0; s < last.datasheet->steps.rows(); ++s)
        EXPECT_EQ(last.datasheet->steps.text(s, ds::Col::TestDesc), last.datasheet->header.Comments);
}

TSL_DB_TEST_SUITE(DatasheetStressTest);

} // namespace
