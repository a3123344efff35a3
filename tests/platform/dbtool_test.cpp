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
    if (isPostgres()) {
        // The cluster has zv already (the demo's, password "zv"): it keeps
        // its password, so another one is refused before anything is made.
        ASSERT_TRUE(makeDatabase(Content::StandIn));
        r = runTool(QStringList{"create"} + where +
                    QStringList{"--first-user", first, "--dsn", "Plain", "--odbcini", odbcIniPath()});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains("does not take the password given")) << r.err.toStdString();
        auto probe = Database::open(parseConnInfo(where[1]).server, parseConnInfo(where[1]).user,
                                    parseConnInfo(where[1]).password);
        EXPECT_FALSE(probe->scalar("SELECT 1 FROM pg_namespace WHERE nspname = 'zv'").isValid());
        EXPECT_FALSE(probe->scalar("SELECT 1 FROM pg_roles WHERE rolname = ?", {first}).isValid());
        EXPECT_THROW(Database::open(probe->dataSource(), "zv", "S3cret-pw"), DbException);
        qputenv("TESSALY_SYSMGR_PASSWORD", "zv");
    }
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
    // Both accounts hold every right, as a mask the program reads as a
    // 16-bit number (design, calibrate, delete, reports).
    const auto masks = db->select("SELECT zvuser, TaskPermission FROM zv.userlist ORDER BY zvuser");
    for (int row = 0; row < masks.rowCount(); ++row)
        EXPECT_EQ(masks.value(row, 1).toLongLong(), 900) << masks.value(row, 0).toString().toStdString();
}

// Every input is checked before anything is made, and a step that fails
// after the database was made takes back what this run made: the next run
// starts clean.
TEST_P(DbToolTest, ACreateThatFailsLeavesNothingBehind) {
    qputenv("TESSALY_SYSMGR_PASSWORD", isPostgres() ? "zv" : "S3cret-pw");
    qputenv("TESSALY_FIRST_USER_PASSWORD", "Fir5t-pw");
    if (isPostgres()) {
        ASSERT_TRUE(makeDatabase(Content::StandIn));   // zv is in the cluster
    }
    const QStringList where = target();
    std::shared_ptr<Database> server;
    if (isPostgres()) {
        const ConnInfo ci = parseConnInfo(where[1]);
        server = Database::open(ci.server, ci.user, ci.password);
    }
    const QString first = QString("lab%1").arg(QDateTime::currentMSecsSinceEpoch() % 1000000000);
    auto nothingMade = [&](const char* when) {
        if (isPostgres()) {
            EXPECT_FALSE(server->scalar("SELECT 1 FROM pg_namespace WHERE nspname = 'zv'").isValid()) << when;
            EXPECT_FALSE(server->scalar("SELECT 1 FROM pg_roles WHERE rolname = ?", {first}).isValid()) << when;
        } else {
            EXPECT_FALSE(QFileInfo::exists(where[1])) << when;
        }
    };

    // Names the server keeps for itself (and, on a server, SQL's reserved
    // words, which a role takes only in quotes).
    QStringList reserved{"public", "none", "pg_lab"};
    if (isPostgres()) reserved << "select" << "user" << "current_role";
    for (const QString& name : reserved) {
        const ToolRun r = runTool(QStringList{"create"} + where + QStringList{"--first-user", name});
        EXPECT_EQ(r.code, 1) << name.toStdString();
        EXPECT_TRUE(r.err.contains("reserves that name")) << r.err.toStdString();
        nothingMade(qPrintable(name));
    }
    if (isPostgres()) {
        // A demo whose System Manager password is not zv's.
        qputenv("TESSALY_SYSMGR_PASSWORD", "not-zvs");
        const ToolRun r = runTool(QStringList{"create"} + where + QStringList{"--demo"});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains("does not take the password given")) << r.err.toStdString();
        nothingMade("demo");
        EXPECT_FALSE(server->scalar("SELECT 1 FROM pg_namespace WHERE nspname = 'east'").isValid());
        qputenv("TESSALY_SYSMGR_PASSWORD", "zv");
    }

    // The data source cannot be written: the database made is taken back.
    const QString nowhere = tempPath() + "/no/such/folder/odbc.ini";
    ToolRun r = runTool(QStringList{"create"} + where +
                        QStringList{"--first-user", first, "--own-tables", "--dsn", "Later", "--odbcini", nowhere});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("taken back")) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains("Created")) << r.out.toStdString();
    nothingMade("after the data source failed");

    // The next run makes it.
    r = runTool(QStringList{"create"} + where +
                QStringList{"--first-user", first, "--own-tables", "--dsn", "Later", "--odbcini", odbcIniPath()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    auto db = Database::open("Later", first, "Fir5t-pw");
    EXPECT_TRUE(db->tableExists("tsl_options"));
    qunsetenv("TESSALY_SYSMGR_PASSWORD");
    qunsetenv("TESSALY_FIRST_USER_PASSWORD");
}

// The System Manager's account work: a technician added, then changed; each
// refusal changes nothing.
TEST_P(DbToolTest, AddsAndChangesAnAccount) {
    const QString sysPw = isPostgres() ? "zv" : "S3cret-pw";
    qputenv("TESSALY_SYSMGR_PASSWORD", sysPw.toUtf8());
    qputenv("TESSALY_FIRST_USER_PASSWORD", "Fir5t-pw");
    if (isPostgres()) {
        ASSERT_TRUE(makeDatabase(Content::StandIn));
    }
    const QStringList where = target();
    const QString suffix = QString::number(QDateTime::currentMSecsSinceEpoch() % 1000000000);
    const QString first = "lab" + suffix, tech = "tech" + suffix;
    ToolRun r = runTool(QStringList{"create"} + where +
                        QStringList{"--first-user", first, "--dsn", "Users", "--odbcini", odbcIniPath()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    qputenv("TESSALY_USER_PASSWORD", "Tech-Pw1");
    r = runTool(QStringList{"user", "add", tech} + where +
                QStringList{"--full-name", "Tom Miller", "--level", "2", "--tasks", "calibrate,reports"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("calibrate,reports")) << r.out.toStdString();
    {
        auto db = Database::open("Users", tech, "Tech-Pw1");
        const auto row = db->select("SELECT name, zvlevel, TaskPermission, I4240 FROM zv.userlist WHERE zvuser = ?", {tech});
        ASSERT_EQ(row.rowCount(), 1);
        EXPECT_EQ(row.value(0, 0).toString(), "Tom Miller");
        EXPECT_EQ(row.value(0, 1).toInt(), 2);
        EXPECT_EQ(row.value(0, 2).toLongLong(), 256 + 4);
        EXPECT_EQ(row.value(0, 3).toString(), "ZV");
    }
    EXPECT_THROW(Database::open("Users", tech, "tech"), DbException);

    // Refusals: each with its reason and its exit code; nothing changes.
    struct Refusal {
        QStringList args;
        const char* sysPw;
        int code;
        const char* said;
    };
    const Refusal refusals[] = {
        {{"user", "add", "other" + suffix, "--level", "2"}, "wrong", 1, "not the one given"},
        {{"user", "add", tech, "--level", "2"}, nullptr, 1, "already has an account"},
        {{"user", "add", first, "--level", "2"}, nullptr, 1, "already has an account"},
        {{"user", "add", "public", "--level", "2"}, nullptr, 1, "reserves that name"},
        {{"user", "add", "zv", "--level", "2"}, nullptr, 1, "cannot be an account's name"},
        {{"user", "add", "2nd", "--level", "2"}, nullptr, 1, "cannot be an account's name"},
        {{"user", "add", "other" + suffix, "--level", "7"}, nullptr, 2, "0 to 5"},
        {{"user", "add", "other" + suffix, "--tasks", "fly"}, nullptr, 2, "design, calibrate"},
        {{"user", "add", "other" + suffix, "--segregation", "a;b"}, nullptr, 1, "cannot be a segregation code"},
        {{"user", "change", "nobody" + suffix, "--level", "3"}, nullptr, 1, "has no account"},
        {{"user", "change", tech}, nullptr, 2, "nothing to change"},
    };
    for (const Refusal& f : refusals) {
        SCOPED_TRACE(f.args.join(' ').toStdString());
        qputenv("TESSALY_SYSMGR_PASSWORD", f.sysPw ? QByteArray(f.sysPw) : sysPw.toUtf8());
        const ToolRun refused = runTool(f.args.mid(0, 3) + where + f.args.mid(3));
        EXPECT_EQ(refused.code, f.code) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(f.said)) << refused.err.toStdString();
    }
    qputenv("TESSALY_SYSMGR_PASSWORD", sysPw.toUtf8());
    {
        auto db = Database::open("Users", first, "Fir5t-pw");
        EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.userlist").toInt(), 3);
    }

    // A new password, level, rights and segregation code.
    qputenv("TESSALY_USER_PASSWORD", "Tech-Pw2");
    r = runTool(QStringList{"user", "change", tech} + where +
                QStringList{"--password", "--level", "3", "--tasks", "design,calibrate", "--segregation", "lab2"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_THROW(Database::open("Users", tech, "Tech-Pw1"), DbException);
    auto db = Database::open("Users", tech, "Tech-Pw2");
    const auto row = db->select("SELECT zvlevel, TaskPermission, I4240 FROM zv.userlist WHERE zvuser = ?", {tech});
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.value(0, 0).toInt(), 3);
    EXPECT_EQ(row.value(0, 1).toLongLong(), 512 + 256);
    EXPECT_EQ(row.value(0, 2).toString(), "LAB2");
    // The new code has its views, through which the user reads.
    if (isPostgres()) {
        EXPECT_EQ(db->scalar("SELECT count(*) FROM lab2.inventory").toInt(), 0);
    }
    qunsetenv("TESSALY_SYSMGR_PASSWORD");
    qunsetenv("TESSALY_FIRST_USER_PASSWORD");
    qunsetenv("TESSALY_USER_PASSWORD");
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
