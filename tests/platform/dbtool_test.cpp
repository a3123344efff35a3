// The command tessaly-db, run as a program, on both engines.
#include "db_fixture.h"
#include "platform/database.h"
#include "platform/standin.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace tsl::platform;
using tsl::test::DbTest;

namespace {

struct ToolRun {
    int code = -1;
    QString out;
    QString err;
};

QString toolPath() { return QCoreApplication::applicationDirPath() + "/tessaly-db"; }

ToolRun runTool(const QStringList& args) {
    QProcess p;
    p.setProgram(toolPath());
    p.setArguments(args);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    ToolRun r;
    if (!p.waitForFinished(120000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

} // namespace

class DbToolTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        if (!QFileInfo::exists(toolPath()))
            GTEST_SKIP() << "tessaly-db is not built next to the tests";
    }
    // The target of the command: a new SQLite file, or a fresh empty
    // PostgreSQL database.
    QStringList target() {
        if (!isPostgres())
            return {"--sqlite", tempPath() + "/made.db"};
        return {"--postgres", newEmptyPgDatabase()};
    }
};

TEST_P(DbToolTest, CreatesDemoDatabaseAndDataSourceThenRefusesASecondRun) {
    const QStringList where = target();
    const QString ini = tempPath() + "/made-odbc.ini";
    // Any name the data-source files allow: a hyphen and a blank too.
    ToolRun r = runTool(QStringList{"create"} + where +
                        QStringList{"--demo", "--own-tables", "--dsn", "Made-Here 2", "--odbcini", ini});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    qputenv("ODBCINI", ini.toLocal8Bit());
    {
        auto db = Database::open("made-here 2", "super", "super");
        EXPECT_EQ(db->engine(), engine());
        EXPECT_GT(db->scalar("SELECT count(*) FROM zv.inventory").toInt(), 0);
        EXPECT_TRUE(db->tableExists("tsl_options"));   // the own tables, as the System Manager makes them
        // ... holding the demo datasheets, which a user of the demo can open.
        const auto names = db->select("SELECT DatasheetName, Approved FROM zv.tsl_DatasheetMgr ORDER BY 1");
        QStringList stored;
        for (int r = 0; r < names.rowCount(); ++r)
            stored << names.value(r, 0).toString() + (names.value(r, 1).toInt() ? "" : " (not approved)");
        EXPECT_EQ(stored, (QStringList{"DMM 4-wire", "Oscilloscope 2-channel (not approved)",
                                       "Pressure transmitter 0-10 bar", "Thermocouple thermometer"}));
        // Approval is required in the demo: the draft waits for it.
        EXPECT_EQ(db->scalar("SELECT EnableApproval FROM zv.tsl_Options").toInt(), 1);
        EXPECT_THROW(Database::open("Made", "super", "wrong"), DbException);
    }

    const QByteArray before = isPostgres() ? QByteArray() : fileHash(where[1]);
    r = runTool(QStringList{"create"} + where + QStringList{"--demo"});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains("already holds the stand-in")) << r.err.toStdString();
    if (!isPostgres())
        EXPECT_EQ(fileHash(where[1]), before);
    auto db = Database::open("Made-Here 2", "super", "super");
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.userlist WHERE zvuser = 'tech'").toInt(), 1);
}

TEST_P(DbToolTest, WithoutDemoDataBothPasswordsAreRequired) {
    const QStringList where = target();
    ToolRun r = runTool(QStringList{"create"} + where);   // no terminal, no TESSALY_SYSMGR_PASSWORD
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("TESSALY_SYSMGR_PASSWORD")) << r.err.toStdString();

    // The first account's password is asked for in its own right.
    qputenv("TESSALY_SYSMGR_PASSWORD", "S3cret-pw");
    r = runTool(QStringList{"create"} + where);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("TESSALY_FIRST_USER_PASSWORD")) << r.err.toStdString();

    // Roles belong to the whole cluster: a name of this run's own.
    const QString first = QString("lab%1").arg(QDateTime::currentMSecsSinceEpoch() % 1000000000);
    qputenv("TESSALY_FIRST_USER_PASSWORD", "Fir5t-pw");
    r = runTool(QStringList{"create"} + where +
                QStringList{"--first-user", first, "--dsn", "Plain", "--odbcini", odbcIniPath()});
    qunsetenv("TESSALY_SYSMGR_PASSWORD");
    qunsetenv("TESSALY_FIRST_USER_PASSWORD");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(first)) << r.out.toStdString();
    if (!isPostgres()) {   // on PostgreSQL the role zv may already exist in the cluster
        EXPECT_THROW(Database::open("Plain", "zv", "zv"), DbException);
        auto db = Database::open("Plain", "zv", "S3cret-pw");
        EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.inventory").toInt(), 0);
    }
    EXPECT_THROW(Database::open("Plain", first, first), DbException);
    auto db = Database::open("Plain", first, "Fir5t-pw");
    // What the log-on reads first: the version, the colours, the account.
    EXPECT_EQ(db->scalar("SELECT version FROM zv.dbconfig").toString().trimmed(), "8");
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.desktop WHERE Desktop = 'default'").toInt(), 1);
    const auto user = db->select("SELECT zvlevel, I4240 FROM zv.userlist WHERE zvuser = ?", {first});
    ASSERT_EQ(user.rowCount(), 1);
    EXPECT_EQ(user.value(0, 0).toInt(), 5);
    EXPECT_EQ(user.value(0, 1).toString(), "ZV");
    // No demo account came with it.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.userlist").toInt(), 2);
}

TEST_P(DbToolTest, TheFirstAccountNeedsAUsableNameThatIsNotTakenYet) {
    qputenv("TESSALY_SYSMGR_PASSWORD", "S3cret-pw");
    qputenv("TESSALY_FIRST_USER_PASSWORD", "Fir5t-pw");
    const char* names[] = {"zv", "9lives", "two words"};
    for (const char* name : names) {
        const ToolRun r = runTool(QStringList{"create"} + target() + QStringList{"--first-user", name});
        EXPECT_EQ(r.code, 1) << name;
        EXPECT_TRUE(r.err.contains("cannot be the first account's name")) << r.err.toStdString();
    }
    // On a server, a role of that name would keep a password nobody gave here.
    if (isPostgres()) {
        ASSERT_TRUE(makeDatabase(Content::Demo));   // the demo's roles are in the cluster
        const ToolRun r = runTool(QStringList{"create"} + target() + QStringList{"--first-user", "super"});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains("already has a role super")) << r.err.toStdString();
    }
    const ToolRun r = runTool(QStringList{"create"} + target() + QStringList{"--demo", "--first-user", "x"});
    EXPECT_EQ(r.code, 2);
    qunsetenv("TESSALY_SYSMGR_PASSWORD");
    qunsetenv("TESSALY_FIRST_USER_PASSWORD");
}

// grow, as the script runs it: the demo made, then grown to the totals
// given; what it cannot grow (no stand-in database) fails with a word.
TEST_P(DbToolTest, GrowsADemoDatabaseToTheTotalsGiven) {
    const QStringList where = target();
    ToolRun r = runTool(QStringList{"grow"} + where + QStringList{"--assets", "40"});
    EXPECT_NE(r.code, 0);
    if (!isPostgres()) EXPECT_TRUE(r.err.contains("does not exist")) << r.err.toStdString();
    r = runTool(QStringList{"create"} + where + QStringList{"--demo", "--own-tables", "--dsn", "Grown", "--odbcini",
                                                            odbcIniPath()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = runTool(QStringList{"grow"} + where +
                QStringList{"--assets", "40", "--calibrations", "30", "--results-per-calibration", "2",
                            "--datasheets", "7", "--hibernated", "3"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Added 27 assets")) << r.out.toStdString();
    auto db = Database::open("Grown", "super", "super");
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.inventory").toInt(), 40);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.calibration").toInt(), 30);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.tsl_DatasheetMgr").toInt(), 7);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.calibration WHERE C2323 = 'I' AND C2339 = 1").toInt(), 3);
    EXPECT_EQ(runTool(QStringList{"grow"} + where + QStringList{"--assets", "many"}).code, 2);
}

TEST(DbTool, BadArgumentsExitNonZero) {
    if (!QFileInfo::exists(toolPath()))
        GTEST_SKIP() << "tessaly-db is not built next to the tests";
    EXPECT_EQ(runTool({}).code, 2);
    EXPECT_EQ(runTool({"create"}).code, 2);
    EXPECT_EQ(runTool({"create", "--sqlite", "/tmp/x.db", "--postgres", "host=x"}).code, 2);
    EXPECT_EQ(runTool({"create", "--sqlite", "/tmp/x.db", "--dsn", "X"}).code, 2);
    EXPECT_EQ(runTool({"create", "--sqlite", "/tmp/x.db", "--bogus"}).code, 2);
    // Names that no data-source file can hold are refused before anything is made.
    const QString made = QDir::tempPath() + "/tessaly-dbtool-refused-" + QString::number(QCoreApplication::applicationPid()) + ".db";
    for (const QString bad : {"Lab;East", "Lab[1]", "a=b", "who@lab", "back\\slash", "  ", "two\nlines"}) {
        const ToolRun refused = runTool({"create", "--sqlite", made, "--demo", "--dsn", bad, "--odbcini", made + ".ini"});
        EXPECT_EQ(refused.code, 2) << bad.toStdString();
        EXPECT_TRUE(refused.err.contains("not a usable data-source name")) << refused.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(made));
    }
    const ToolRun r = runTool({"create", "--sqlite", "/no/such/folder/x.db", "--demo"});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.isEmpty());
}

TSL_DB_TEST_SUITE(DbToolTest);
