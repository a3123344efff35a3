// The command tessaly-db, run as a program, on both engines.
#include "db_fixture.h"
#include "platform/data_source.h"
#include "platform/connect_failure.h"
#include "platform/database.h"
#include "platform/ini_file.h"
#include "platform/asset_session.h"
#include "private_cluster.h"
#include "schema/standin.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tsl::platform;
using tsl::test::DbTest;

namespace {

struct ToolRun {
    int code = -1;
    QString out;
    QString err;
};

QString toolPath() { return QCoreApplication::applicationDirPath() + "/tessaly-db"; }

// Starts the command without waiting for it (for runs side by side).
std::unique_ptr<QProcess> startTool(const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    p->setProgram(toolPath());
    p->setArguments(args);
    p->setStandardInputFile(QProcess::nullDevice());
    p->start();
    return p;
}

ToolRun finish(QProcess& p) {
    ToolRun r;
    if (!p.waitForFinished(180000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

ToolRun runTool(const QStringList& args) { return finish(*startTool(args)); }

// Environment variables of the command set for one test, unset when it
// ends (also when an assertion ends it early).
class ScopedEnv {
public:
    void set(const char* name, const QByteArray& value) {
        qputenv(name, value);
        if (!names_.contains(name))
            names_ << name;
    }
    ~ScopedEnv() {
        for (const QByteArray& n : names_)
            qunsetenv(n.constData());
    }

private:
    QList<QByteArray> names_;
};

// A libpq connection text with another database named in it.
QString withDatabase(const QString& conninfo, const QString& database) {
    QString out = conninfo;
    out.replace(QRegularExpression(QStringLiteral("dbname=('[^']*'|\\S+)")), QStringLiteral("dbname=") + database);
    return out;
}

// The test's own roles, with their rights to connect to the test's
// databases, dropped at the end (roles belong to the whole cluster).
struct RolesDropped {
    QString conninfo;
    QStringList roles;
    QStringList databases;
    ~RolesDropped() {
        if (conninfo.isEmpty())
            return;
        try {
            const ConnInfo ci = parseConnInfo(conninfo);
            auto admin = Database::open(ci.server, ci.user, ci.password);
            for (const QString& role : roles) {
                if (!admin->scalar("SELECT 1 FROM pg_roles WHERE rolname = ?", {role}).isValid())
                    continue;
                for (const QString& db : databases)
                    admin->exec(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM %2").arg(db, role));
                admin->exec(QStringLiteral("DROP ROLE %1").arg(role));
            }
        } catch (const DbException& e) {
            ADD_FAILURE() << "roles not dropped: " << e.what();
        }
    }
};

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
    // To a laboratory it is its own database: no "stand-in" anywhere.
    EXPECT_TRUE(r.out.startsWith("Created the demo database")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("stand-in") || r.err.contains("stand-in")) << r.out.toStdString();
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
    EXPECT_TRUE(r.err.contains("already holds a laboratory's")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("stand-in")) << r.err.toStdString();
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
    EXPECT_TRUE(r.out.startsWith(QString("Changed the account %1; the change takes effect at its next log-on.\n").arg(tech)))
        << r.out.toStdString();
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
    // The data-source file never goes over a database's file: the one this
    // run makes, or another laboratory's (left as it was).
    const QString other = QDir::tempPath() + "/tessaly-dbtool-other-" + QString::number(QCoreApplication::applicationPid()) + ".db";
    ASSERT_EQ(runTool({"create", "--sqlite", other, "--demo"}).code, 0);
    QFile otherFile(other);
    ASSERT_TRUE(otherFile.open(QIODevice::ReadOnly));
    const QByteArray otherBefore = otherFile.readAll();
    otherFile.close();
    for (const QString& ini : {made, made + "-wal", other, other + "-wal"}) {
        const ToolRun refused = runTool({"create", "--sqlite", made, "--demo", "--dsn", "Lab", "--odbcini", ini});
        EXPECT_EQ(refused.code, 2) << ini.toStdString();
        EXPECT_FALSE(refused.err.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(made)) << ini.toStdString();
    }
    ASSERT_TRUE(otherFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(otherFile.readAll(), otherBefore);
    otherFile.close();
    QFile::remove(other);
    const ToolRun r = runTool({"create", "--sqlite", "/no/such/folder/x.db", "--demo"});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.isEmpty());
}

// A data source of the name given exists already (the laboratory's own,
// written by hand for a server, or one the program reads from another
// file): the run is refused before anything is made, and the message names
// the data source, the database it points at and the way out.
TEST_P(DbToolTest, ADataSourceThatExistsIsNeverReplaced) {
    const QStringList where = target();
    const QString ini = tempPath() + "/lab-odbc.ini";
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[ODBC Data Sources]\nLab=SQLite3\nPgLab=PostgreSQL Unicode\n\n"
                "[Lab]\nDriver=SQLite3\nDatabase=/srv/lab/tessaly.db\n\n"
                "; the server's, written by hand\n"
                "[PgLab]\nDriver=PostgreSQL Unicode\nServername=db.lab.example\nPort=5433\nDatabase=lab1\n"
                "Username=jsmith\nReadOnly=No\n");
    }
    // One the program reads, from the data-source file of the session.
    {
        QFile f(odbcIniPath());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("\n[Shared]\nDriver=PostgreSQL\nServername=db.lab.example\nDatabase=shared\n");
    }
    const QByteArray before = fileHash(ini);
    struct Case {
        const char* dsn;
        QStringList said;
    };
    const Case cases[] = {
        {"Lab", {"\"Lab\"", "/srv/lab/tessaly.db", "--dsn", "[Lab]", ini}},
        {"lab", {"\"Lab\"", "/srv/lab/tessaly.db"}},   // names compared without case
        {"PgLab", {"\"PgLab\"", "lab1", "db.lab.example:5433", "[PgLab]"}},
        {"Shared", {"\"Shared\"", "shared", odbcIniPath()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dsn);
        const ToolRun r = runTool(QStringList{"create"} + where + QStringList{"--demo", "--dsn", c.dsn, "--odbcini", ini});
        EXPECT_EQ(r.code, 1) << r.out.toStdString();
        for (const QString& s : c.said)
            EXPECT_TRUE(r.err.contains(s)) << s.toStdString() << " not in: " << r.err.toStdString();
        EXPECT_EQ(fileHash(ini), before);
        if (isPostgres()) {
            const ConnInfo ci = parseConnInfo(where[1]);
            auto probe = Database::open(ci.server, ci.user, ci.password);
            EXPECT_FALSE(probe->scalar("SELECT 1 FROM pg_namespace WHERE nspname = 'zv'").isValid());
        } else {
            EXPECT_FALSE(QFileInfo::exists(where[1]));
        }
    }
    // Another name is written beside them, which stay as they were.
    const ToolRun r = runTool(QStringList{"create"} + where + QStringList{"--demo", "--dsn", "Lab2", "--odbcini", ini});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    IniFile written(ini);
    EXPECT_EQ(written.read("Lab", "Database"), "/srv/lab/tessaly.db");
    EXPECT_EQ(written.read("PgLab", "Driver"), "PostgreSQL Unicode");
    EXPECT_EQ(written.read("PgLab", "Username"), "jsmith");
    EXPECT_FALSE(written.read("Lab2", "Database").isEmpty());
}

// A refused or failed run leaves an empty file it was given exactly as it
// was, and never opens it for writing before its checks: a later run on it
// starts as on a new file.
TEST(DbTool, ACreateThatFailsLeavesTheFileItWasGivenAsItWas) {
    ScopedEnv env;
    if (!QFileInfo::exists(toolPath()))
        GTEST_SKIP() << "tessaly-db is not built next to the tests";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("a.db");
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));   // touch a.db
    const QDateTime touched = QDateTime::currentDateTime().addSecs(-3600);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(touched, QFileDevice::FileModificationTime));
    }
    const QString taken = dir.filePath("taken.ini");
    {
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Lab]\nDriver=SQLite3\nDatabase=/srv/lab/tessaly.db\n");
    }
    env.set("TESSALY_SYSMGR_PASSWORD", "S3cret-pw");
    env.set("TESSALY_FIRST_USER_PASSWORD", "Fir5t-pw");
    struct Case {
        const char* what;
        QStringList args;
        const char* said;
    };
    const Case cases[] = {
        {"a name the server reserves", {"--first-user", "public"}, "reserves that name"},
        {"a data source that exists", {"--dsn", "Lab", "--odbcini", taken}, "never replaced"},
        {"the data source cannot be written", {"--dsn", "Lab", "--odbcini", dir.filePath("no/such/folder/odbc.ini")},
         "taken back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun r = runTool(QStringList{"create", "--sqlite", file} + c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
        const QFileInfo fi(file);
        EXPECT_TRUE(fi.exists());
        EXPECT_EQ(fi.size(), 0);
        EXPECT_EQ(fi.lastModified(), touched);
        for (const char* side : {"-journal", "-wal", "-shm"})
            EXPECT_FALSE(QFileInfo::exists(file + side)) << side;
    }
    // The next run takes it as it takes a new file.
    const ToolRun r = runTool({"create", "--sqlite", file, "--dsn", "Lab", "--odbcini", dir.filePath("odbc.ini")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(Database::openSqliteFile(file, false)->scalar("SELECT count(*) FROM zv.userlist").toInt(), 2);

    // A file that holds anything (here no database at all, and a database
    // of no table) is not one to make the database in: refused, unchanged.
    const QString text = dir.filePath("notes.txt");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database\n");
    }
    const QString bare = dir.filePath("bare.db");
    Database::openSqliteFile(bare, true).reset();   // a database in WAL mode, no table
    for (const QString& path : {text, bare}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray before = fileHash(path);
        const ToolRun refused = runTool({"create", "--sqlite", path});
        EXPECT_EQ(refused.code, 1);
        EXPECT_TRUE(refused.err.contains("is not empty")) << refused.err.toStdString();
        EXPECT_EQ(fileHash(path), before);
        EXPECT_FALSE(QFileInfo::exists(path + "-wal"));
    }
}

// A data source named as the README shows it, with letters beyond ASCII:
// the tool writes it in UTF-8 with LF line ends (as the system's ODBC tools
// and every editor here read it; the Database line holds the UTF-8 bytes of
// the file's name), and the program reads it, a hand-written UTF-8 one and a
// Windows-1252 one of an earlier tool alike.
TEST(DbTool, DataSourcesAreWrittenAndReadInUtf8) {
    ScopedEnv env;
    if (!QFileInfo::exists(toolPath()))
        GTEST_SKIP() << "tessaly-db is not built next to the tests";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QString::fromUtf8("Labor Süd.db"));
    const QString ini = dir.filePath("odbc.ini");
    const ToolRun r =
        runTool({"create", "--sqlite", file, "--demo", "--dsn", QString::fromUtf8("Labor Süd"), "--odbcini", ini});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    EXPECT_FALSE(bytes.contains('\r')) << bytes.constData();
    EXPECT_TRUE(bytes.contains("[Labor S\xc3\xbc" "d]\n")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("Database=" + QFile::encodeName(file) + "\n")) << bytes.constData();
    EXPECT_TRUE(QFile::exists(QString::fromUtf8(QByteArray("Database=" + QFile::encodeName(file)).mid(9))));
    env.set("ODBCINI", ini.toUtf8());
    EXPECT_EQ(Database::open(QString::fromUtf8("labor süd"), "super", "super")->engine(), Engine::SQLite);

    // Written by hand in UTF-8, and by an earlier tool in Windows-1252.
    const QString nord = dir.filePath(QString::fromUtf8("Nörd.db"));
    ASSERT_TRUE(QFile::copy(file, nord));
    for (const QByteArray& text :
         {QByteArray("[ODBC Data Sources]\nLabor N\xc3\xb6rd=SQLite3\n\n[Labor N\xc3\xb6rd]\nDriver=SQLite3\nDatabase=") +
              nord.toUtf8() + "\n",
          QByteArray("[Labor N\xf6rd]\r\nDriver=SQLite3\r\nDatabase=") + nord.toUtf8() + "\r\n"}) {
        QFile w(ini);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        w.write(text);
        w.close();
        const auto ds = findDataSource(QString::fromUtf8("Labor Nörd"));
        ASSERT_TRUE(ds) << text.constData();
        EXPECT_EQ(ds->database, nord);
        EXPECT_EQ(Database::open(QString::fromUtf8("LABOR NÖRD"), "tech", "tech")->engine(), Engine::SQLite);
    }
}

// The modes the README asks for, whatever the administrator's umask: a new
// data-source file every account can read (it holds no password; under a
// umask of 077 it was the writer's alone, and every other account was told
// the data source is not defined), a data-source file that only its owner
// may read said as such, and a database file given empty that every account
// may read (the password hashes) said with what to give it.
TEST(DbTool, TheFilesItWritesOrIsGivenAreSaidWhereOtherAccountsCannotOrMayReadThem) {
    ScopedEnv env;
    if (!QFileInfo::exists(toolPath()))
        GTEST_SKIP() << "tessaly-db is not built next to the tests";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    auto modeOf = [](const QString& path) {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    };
    const QString me = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    const QString myGroup = QString::fromLocal8Bit(::getgrgid(::getegid())->gr_name);
    // Under the umask 077, as the README's administrator might run it.
    auto runUnderUmask = [&](const QStringList& args) {
        QProcess p;
        p.setProgram("sh");
        p.setArguments(QStringList{"-c", "umask 077 && exec \"$0\" \"$@\"", toolPath()} + args);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start();
        return finish(p);
    };
    const QString shared = dir.filePath("odbc.ini");
    ToolRun r = runUnderUmask({"create", "--sqlite", dir.filePath("one.db"), "--demo", "--dsn", "One", "--odbcini", shared});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(modeOf(shared), 0644u);
    EXPECT_FALSE(r.out.contains("Only its owner")) << r.out.toStdString();
    // The new database file is its group's only, whatever the umask.
    EXPECT_EQ(modeOf(dir.filePath("one.db")), 0660u);
    EXPECT_FALSE(r.out.contains("Every account of the machine")) << r.out.toStdString();

    // A data-source file that only its owner may read keeps its mode, and
    // that is said.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0600), 0);
    r = runTool({"create", "--sqlite", dir.filePath("two.db"), "--demo", "--dsn", "Two", "--odbcini", shared});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QString("Only its owner may read %1 (owner %2, group %3, mode rw-------): other "
                                       "accounts do not find the data source \"Two\" in %1. Where they are to use "
                                       "it: chmod a+r %1")
                                   .arg(shared, me, myGroup)))
        << r.out.toStdString();
    EXPECT_EQ(modeOf(shared), 0600u);

    // An empty file made by root (touch, umask 022) keeps its mode: said,
    // with the mode the README asks for.
    const QString touched = dir.filePath("three.db");
    ASSERT_EQ(QProcess::execute("sh", {"-c", "umask 022 && touch \"$0\"", touched}), 0);
    r = runTool({"create", "--sqlite", touched, "--demo"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QString("Every account of the machine may read %1 (owner %2, group %3, mode "
                                       "rw-r--r--), and it holds the accounts' password hashes: give it the "
                                       "laboratory's group and the mode rw-rw---- (chgrp GROUP %1 && chmod 660 %1).")
                                   .arg(touched, me, myGroup)))
        << r.out.toStdString();
}

TEST(DbTool, HelpPrintsTheUsageAndExitsZero) {
    if (!QFileInfo::exists(toolPath()))
        GTEST_SKIP() << "tessaly-db is not built next to the tests";
    const QStringList asks[] = {{"--help"}, {"-h"}, {"create", "--help"}, {"user", "--help"}, {"user", "add", "--help"},
                                {"grow", "--help"}};
    for (const QStringList& args : asks) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ToolRun r = runTool(args);
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(r.out.contains("usage:")) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("tessaly-db user change NAME"));
        EXPECT_TRUE(r.out.contains("tessaly-db user retire NAME"));
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
}

// A command the tool does not know is named in one line (not the whole
// usage), with the commands it knows; exit code 2.
TEST(DbTool, AnUnknownCommandIsNamedInOneLine) {
    if (!QFileInfo::exists(toolPath()))
        GTEST_SKIP() << "tessaly-db is not built next to the tests";
    const std::pair<QStringList, const char*> cases[] = {
        {{"user", "remove", "tmiller", "--sqlite", "/tmp/x.db"},
         "tessaly-db: unknown command \"user remove\"; the commands are user add, user change and user retire "
         "(tessaly-db --help shows them)\n"},
        {{"user", "delete", "tmiller"},
         "tessaly-db: unknown command \"user delete\"; the commands are user add, user change and user retire "
         "(tessaly-db --help shows them)\n"},
        {{"drop", "--sqlite", "/tmp/x.db"},
         "tessaly-db: unknown command \"drop\"; the commands are create, grow and user (tessaly-db --help shows "
         "them)\n"},
        {{"user", "retire", "--sqlite", "/tmp/x.db"},
         "tessaly-db: user retire needs the account's name: tessaly-db user retire NAME ...\n"},
    };
    for (const auto& [args, said] : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ToolRun r = runTool(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err.toStdString(), said);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

// A technician leaves: user retire retires the account. Its log-on is then
// refused as retired (only with its own password: another password is
// refused as any wrong one), its calibration records keep its name and its
// row stays for the certificates' full name; a new password keeps it
// retired; the name stays taken. The System Manager, an unknown name, an
// account retired already and the last full account are refused, changing
// nothing.
TEST_P(DbToolTest, RetiresAnAccountThatCanNoLongerLogOnWhileItsRecordsKeepItsName) {
    ScopedEnv env;
    const QString sysPw = isPostgres() ? "zv" : "S3cret-pw";
    env.set("TESSALY_SYSMGR_PASSWORD", sysPw.toUtf8());
    env.set("TESSALY_FIRST_USER_PASSWORD", "Fir5t-pw");
    env.set("TESSALY_USER_PASSWORD", "Tech-Pw1");
    const QStringList where = target();
    const QString suffix = QString::number(QDateTime::currentMSecsSinceEpoch() % 1000000000);
    const QString first = "lab" + suffix, tech = "tech" + suffix;
    std::optional<RolesDropped> dropped;
    if (isPostgres())
        dropped.emplace(where[1], QStringList{first, tech}, QStringList{parseConnInfo(where[1]).server.database});
    ToolRun r = runTool(QStringList{"create"} + where +
                        QStringList{"--first-user", first, "--dsn", "Retiring", "--odbcini", odbcIniPath()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = runTool(QStringList{"user", "add", tech} + where + QStringList{"--full-name", "Tom Miller", "--tasks", "calibrate"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    {
        // The technician's record of a calibration, as the save writes its
        // technician.
        auto db = Database::open("Retiring", tech, "Tech-Pw1");
        db->exec("INSERT INTO zv.inventory (mtag, I4201, I4240) VALUES ('MRET1', 'R-1', 'ZV')");
        db->exec("INSERT INTO zv.calibration (ctag, mtag, C2301, C2333, C2307) VALUES ('CRET1', 'MRET1', "
                 "'2024-01-01', '08:00:00', ?)",
                 {tech});
    }

    r = runTool(QStringList{"user", "retire", tech} + where);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), QString("Retired the account %1: it can no longer log on; the records it made "
                                           "keep its name.\n")
                                       .arg(tech)
                                       .toStdString());
    auto refusal = [&](const QString& password) {
        try {
            Database::open("Retiring", tech, password);
        } catch (const DbException& e) {
            return std::pair{connectFailureOf(e), QString(e.message())};
        }
        return std::pair{ConnectFailure::Other, QStringLiteral("(logged on)")};
    };
    auto [failure, said] = refusal("Tech-Pw1");
    EXPECT_EQ(failure, ConnectFailure::AccountRetired) << said.toStdString();
    EXPECT_EQ(said, QString("The account %1 is retired: it may no longer log on.").arg(tech));
    std::tie(failure, said) = refusal("wrong-pw");
    EXPECT_EQ(failure, ConnectFailure::Other) << said.toStdString();
    EXPECT_NE(said, QStringLiteral("(logged on)"));
    {
        auto db = Database::open("Retiring", first, "Fir5t-pw");
        EXPECT_EQ(db->scalar("SELECT C2307 FROM zv.calibration WHERE ctag = 'CRET1'").toString(), tech);
        EXPECT_EQ(db->scalar("SELECT name FROM zv.userlist WHERE zvuser = ?", {tech}).toString(), "Tom Miller");
    }

    // A new password and a new full name: still retired, and said so (not
    // that the change takes effect at a log-on that will not come).
    env.set("TESSALY_USER_PASSWORD", "Tech-Pw2");
    r = runTool(QStringList{"user", "change", tech} + where + QStringList{"--password", "--full-name", "T. Miller"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QString("Changed the account %1; it stays retired: it can no longer log on.\n").arg(tech)))
        << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("log-on.")) << r.out.toStdString();
    EXPECT_EQ(refusal("Tech-Pw2").first, ConnectFailure::AccountRetired);

    struct Refusal {
        QStringList args;
        int code;
        const char* said;
    };
    const Refusal refusals[] = {
        {{"user", "retire", tech}, 1, "is retired already"},
        {{"user", "retire", "zv"}, 1, "zv is the System Manager: it is never retired"},
        {{"user", "retire", "nobody" + suffix}, 1, "has no account"},
        {{"user", "retire", first}, 1, "is the last account with level 5"},
        {{"user", "add", tech}, 1, "retired: its name stays taken"},
        {{"user", "retire", first, "--level", "2"}, 2, "user retire takes only --sqlite FILE or --postgres CONNINFO"},
    };
    for (const Refusal& f : refusals) {
        SCOPED_TRACE(f.args.join(' ').toStdString());
        const ToolRun refused = runTool(f.args.mid(0, 3) + where + f.args.mid(3));
        EXPECT_EQ(refused.code, f.code) << refused.out.toStdString();
        EXPECT_TRUE(refused.err.contains(f.said)) << refused.err.toStdString();
    }
    // The first account still logs on.
    EXPECT_NO_THROW(Database::open("Retiring", first, "Fir5t-pw"));
}

// Two laboratories on one server: each one's accounts (the first account and
// a technician added later) connect to its own database and not to the
// other's; the System Manager's role is the server's and connects to both.
TEST_P(DbToolTest, EachLaboratoryOfAServerConnectsOnlyToItsOwnDatabase) {
    ScopedEnv env;
    if (!isPostgres()) GTEST_SKIP() << "SQLite has no server: a laboratory's file is its database";
    const QString lab1 = newEmptyPgDatabase(), lab2 = newEmptyPgDatabase();
    const QString suffix = QString::number(QDateTime::currentMSecsSinceEpoch() % 1000000000);
    const QString first1 = "ja" + suffix, first2 = "jb" + suffix, tech1 = "ta" + suffix, tech2 = "tb" + suffix;
    RolesDropped dropped{lab1, {first1, first2, tech1, tech2},
                         {parseConnInfo(lab1).server.database, parseConnInfo(lab2).server.database}};
    // zv is the server's: the password it has on this cluster.
    env.set("TESSALY_SYSMGR_PASSWORD", "zv");
    env.set("TESSALY_FIRST_USER_PASSWORD", "Fir5t-pw");
    env.set("TESSALY_USER_PASSWORD", "Tech-pw1");
    for (const auto& [where, first, tech] : {std::tuple{lab1, first1, tech1}, std::tuple{lab2, first2, tech2}}) {
        ToolRun r = runTool({"create", "--postgres", where, "--first-user", first});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("Only the laboratory's own accounts may connect")) << r.out.toStdString();
        r = runTool({"user", "add", tech, "--postgres", where, "--tasks", "calibrate"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }

    struct Account {
        QString name, password;
        bool lab1, lab2;
    };
    const Account accounts[] = {{first1, "Fir5t-pw", true, false},
                                {tech1, "Tech-pw1", true, false},
                                {first2, "Fir5t-pw", false, true},
                                {tech2, "Tech-pw1", false, true},
                                {"zv", "zv", true, true}};
    for (const Account& a : accounts) {
        for (const auto& [where, allowed] : {std::pair{lab1, a.lab1}, std::pair{lab2, a.lab2}}) {
            const DataSource server = parseConnInfo(where).server;
            SCOPED_TRACE((a.name + " on " + server.database).toStdString());
            try {
                auto db = Database::open(server, a.name, a.password);
                EXPECT_TRUE(allowed) << "connected to another laboratory's database";
                if (allowed) {   // and reads its own laboratory's user list
                    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.userlist").toInt(), 3);
                }
            } catch (const DbException& e) {
                EXPECT_FALSE(allowed) << e.what();
                EXPECT_EQ(e.kind(), DbException::Kind::Refused) << e.what();
            }
        }
    }
    const ConnInfo ci = parseConnInfo(lab1);
    auto admin = Database::open(ci.server, ci.user, ci.password);
    for (const QString& where : {lab1, lab2})
        EXPECT_FALSE(admin->scalar("SELECT has_database_privilege('public', ?, 'CONNECT')",
                                   {parseConnInfo(where).server.database})
                         .toBool());

    // A database made by an earlier tessaly-db let every role connect: the
    // next account work of its owner lets only its own accounts connect.
    admin->exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO PUBLIC").arg(ci.server.database));
    EXPECT_NO_THROW(Database::open(ci.server, tech2, "Tech-pw1"));
    // --revoke-connect: a role of another test on the same server that reads
    // every database (a backup role) would otherwise be named as one that
    // uses this database today, and the change would wait for the choice.
    const ToolRun r = runTool({"user", "change", tech1, "--postgres", lab1, "--full-name", "Tom Miller",
                               "--revoke-connect"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Only the laboratory's own accounts may now connect")) << r.out.toStdString();
    EXPECT_THROW(Database::open(ci.server, tech2, "Tech-pw1"), DbException);
    EXPECT_NO_THROW(Database::open(ci.server, tech1, "Tech-pw1"));
    EXPECT_NO_THROW(Database::open(ci.server, first1, "Fir5t-pw"));
}

// A database made before creation let only the laboratory's accounts
// connect: account work closes it, but names the roles that use it today
// and would be shut out (a backup role, a reporting role made by hand with
// capitals that was given a table), and changes nothing until told whether
// they keep connecting.
TEST_P(DbToolTest, AccountWorkNamesTheRolesThatWouldLoseConnect) {
    ScopedEnv env;
    if (!isPostgres()) GTEST_SKIP() << "SQLite has no accounts";
    ASSERT_TRUE(makeDatabase(Content::Demo));
    const ConnInfo ci = parseConnInfo(adminConnInfo());
    auto admin = Database::open(ci.server, ci.user, ci.password);
    const QString database = ci.server.database;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString backup = "tsl_bk_" + pid, reporter = "Tsl_Rep_" + pid, added = "tsl_new_" + pid;
    struct Dropped {
        Database& db;
        QStringList roles;
        QString database;
        ~Dropped() {
            for (const QString& role : roles) {
                try {
                    if (!db.scalar("SELECT 1 FROM pg_roles WHERE rolname = ?", {role}).isValid()) continue;
                    const QString r = db.scalar("SELECT quote_ident(?)", {role}).toString();
                    db.exec(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM %2").arg(database, r));
                    db.exec(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA zv FROM %1").arg(r));
                    db.exec(QStringLiteral("DROP ROLE %1").arg(r));
                } catch (const DbException& e) {
                    ADD_FAILURE() << "role not dropped: " << e.what();
                }
            }
        }
    } dropped{*admin, {backup, reporter, added}, database};
    admin->exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'bk-pw'").arg(backup));
    admin->exec(QStringLiteral("GRANT pg_read_all_data TO %1").arg(backup));
    admin->exec(QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD 'rep-pw'").arg(reporter));
    admin->exec(QStringLiteral("GRANT SELECT ON zv.inventory TO \"%1\"").arg(reporter));
    auto mayConnect = [&](const QString& role) {
        return admin->scalar("SELECT has_database_privilege(?, current_database(), 'CONNECT')", {role}).toBool();
    };
    env.set("TESSALY_SYSMGR_PASSWORD", "zv");
    env.set("TESSALY_USER_PASSWORD", "New-pw12");

    admin->exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO PUBLIC").arg(database));
    ToolRun r = runTool({"user", "add", added, "--postgres", adminConnInfo()});
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(backup) && r.err.contains(reporter)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("--keep-connect") && r.err.contains("Nothing was changed.")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("tech")) << r.err.toStdString();
    EXPECT_FALSE(admin->scalar("SELECT 1 FROM pg_roles WHERE rolname = ?", {added}).isValid());
    EXPECT_TRUE(mayConnect("public"));

    r = runTool({"user", "add", added, "--postgres", adminConnInfo(), "--keep-connect"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Only the laboratory's own accounts and ")) << r.out.toStdString();
    EXPECT_FALSE(mayConnect("public"));
    EXPECT_TRUE(mayConnect(backup));
    EXPECT_TRUE(mayConnect(reporter));
    EXPECT_TRUE(mayConnect(added));

    admin->exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO PUBLIC").arg(database));
    admin->exec(QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM %2, \"%3\"").arg(database, backup, reporter));
    r = runTool({"user", "change", added, "--postgres", adminConnInfo(), "--full-name", "Nina New", "--revoke-connect"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("no longer may")) << r.out.toStdString();
    EXPECT_FALSE(mayConnect("public"));
    EXPECT_FALSE(mayConnect(backup));
    EXPECT_FALSE(mayConnect(reporter));
    EXPECT_TRUE(mayConnect(added));
    EXPECT_TRUE(mayConnect("tech"));
}

// The System Manager's password never shows: a statement that sets one and
// fails (here: the account of the connection text may not change roles) is
// said without its verifier, and the password is nowhere in the output.
TEST_P(DbToolTest, AFailedPasswordChangeShowsNoPasswordNorItsVerifier) {
    ScopedEnv env;
    if (!isPostgres()) GTEST_SKIP() << "SQLite binds a password's hash as a value: no statement carries it";
    ASSERT_TRUE(makeDatabase(Content::Demo));
    // The connection of an account that may not change roles: zv's own.
    const QString asZv = adminConnInfo()
                             .replace(QRegularExpression("user=('[^']*'|\\S+)"), "user=zv")
                             .replace(QRegularExpression("password=('[^']*'|\\S+)"), "password=zv");
    env.set("TESSALY_SYSMGR_PASSWORD", "zv");
    env.set("TESSALY_USER_PASSWORD", "N3w-Secret-pw");
    const QStringList runs[] = {{"user", "change", "tech", "--postgres", asZv, "--password"},
                                {"user", "add", "nobody_here", "--postgres", asZv}};
    for (const QStringList& args : runs) {
        SCOPED_TRACE(args.mid(0, 2).join(' ').toStdString());
        const ToolRun r = runTool(args);
        EXPECT_EQ(r.code, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains("The account zv may not") || r.err.contains("permission denied"))
            << r.err.toStdString();
        for (const char* secret : {"SCRAM-SHA-256", "N3w-Secret-pw"})
            EXPECT_FALSE((r.out + r.err).contains(secret)) << r.err.toStdString();
    }
    // Nothing changed: the old password still logs on.
    EXPECT_NO_THROW(connectAs("tech", "tech"));

    // The statement itself refused by the server (an account that may
    // create roles changes a superuser's password): said without the
    // verifier it carried.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString creator = "tsl_creator_" + pid, chief = "tsl_chief_" + pid;
    const QString database = parseConnInfo(adminConnInfo()).server.database;
    RolesDropped dropped{adminConnInfo(), {creator, chief}, {database}};
    ASSERT_EQ(runTool({"user", "add", chief, "--postgres", adminConnInfo()}).code, 0);
    const ConnInfo ci = parseConnInfo(adminConnInfo());
    auto admin = Database::open(ci.server, ci.user, ci.password);
    admin->exec(QStringLiteral("ALTER ROLE %1 SUPERUSER").arg(chief));
    admin->exec(QStringLiteral("CREATE ROLE %1 LOGIN CREATEROLE PASSWORD 'creator-pw'").arg(creator));
    admin->exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(database, creator));
    const QString asCreator = adminConnInfo()
                                  .replace(QRegularExpression("user=('[^']*'|\\S+)"), "user=" + creator)
                                  .replace(QRegularExpression("password=('[^']*'|\\S+)"), "password=creator-pw");
    const ToolRun r = runTool({"user", "change", chief, "--postgres", asCreator, "--password"});
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("superuser")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("PASSWORD ********")) << r.err.toStdString();
    for (const char* secret : {"SCRAM-SHA-256", "N3w-Secret-pw"})
        EXPECT_FALSE((r.out + r.err).contains(secret)) << r.err.toStdString();
}

// The accounts' rules that keep a laboratory working, each refusal a
// sentence that says why, and an account whose user-list row was removed by
// hand: adding the name again says what is left and how to remove it.
TEST_P(DbToolTest, TheSystemManagerAndTheLastFullAccountKeepTheirRights) {
    ScopedEnv env;
    const QString sysPw = isPostgres() ? "zv" : "S3cret-pw";
    env.set("TESSALY_SYSMGR_PASSWORD", sysPw.toUtf8());
    env.set("TESSALY_FIRST_USER_PASSWORD", "Fir5t-pw");
    env.set("TESSALY_USER_PASSWORD", "Tech-Pw1");
    const QStringList where = target();
    const QString suffix = QString::number(QDateTime::currentMSecsSinceEpoch() % 1000000000);
    const QString first = "lab" + suffix, other = "boss" + suffix, tech = "tech" + suffix;
    std::optional<RolesDropped> dropped;
    if (isPostgres())
        dropped.emplace(where[1], QStringList{first, other, tech}, QStringList{parseConnInfo(where[1]).server.database});
    ToolRun r = runTool(QStringList{"create"} + where + QStringList{"--first-user", first});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    struct Refusal {
        QStringList args;
        int code;
        const char* said;
    };
    const Refusal refusals[] = {
        {{"user", "change", "zv", "--level", "0", "--tasks", "none"}, 1, "zv is the System Manager"},
        {{"user", "change", "zv", "--segregation", "EAST"}, 1, "zv is the System Manager"},
        {{"user", "change", first, "--level", "4"}, 1, "is the last account with level 5"},
        {{"user", "change", first, "--tasks", "design,calibrate,reports"}, 1, "is the last account with level 5"},
        {{"user", "change", first, "--segregation", "EAST"}, 1, "is the last account with level 5"},
        {{"user", "add", tech, "--tasks", "none,calibrate"}, 2, "(or none alone)"},
        {{"user", "add", tech, "--tasks", ""}, 2, "(or none alone)"},
        {{"user", "add", tech, "--segregation", "SELECT"}, 1, "cannot be a segregation code: the database server reserves"},
        {{"user", "change", first, "--segregation", "user"}, 1, "cannot be a segregation code: the database server reserves"},
        {{"user", "add", "select", "--level", "2"}, 1, "cannot be an account's name: the database server reserves"},
    };
    for (const Refusal& f : refusals) {
        SCOPED_TRACE(f.args.join(' ').toStdString());
        const ToolRun refused = runTool(f.args.mid(0, 3) + where + f.args.mid(3));
        EXPECT_EQ(refused.code, f.code) << refused.out.toStdString();
        EXPECT_TRUE(refused.err.contains(f.said)) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(f.code == 1 ? "Nothing was changed" : "")) << refused.err.toStdString();
    }
    auto read = [&](const QString& name) {
        auto db = isPostgres() ? Database::open(parseConnInfo(where[1]).server, "zv", sysPw)
                               : Database::openSqliteFile(where[1], false);
        const auto row = db->select("SELECT zvlevel, TaskPermission, I4240 FROM zv.userlist WHERE zvuser = ?", {name});
        return row.isEmpty() ? QString() : QStringLiteral("%1 %2 %3").arg(row.value(0, 0).toString(),
                                                                          row.value(0, 1).toString(),
                                                                          row.value(0, 2).toString().trimmed());
    };
    EXPECT_EQ(read("zv"), "5 900 ZV");
    EXPECT_EQ(read(first), "5 900 ZV");
    EXPECT_EQ(read(tech), "");

    // With a second such account the first may be lowered.
    r = runTool(QStringList{"user", "add", other} + where +
                QStringList{"--level", "5", "--tasks", "design,calibrate,delete,reports"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = runTool(QStringList{"user", "change", first} + where + QStringList{"--level", "4"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("next log-on")) << r.out.toStdString();
    EXPECT_EQ(read(first), "4 900 ZV");
    r = runTool(QStringList{"user", "change", other} + where + QStringList{"--tasks", "none"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("is the last account with level 5")) << r.err.toStdString();

    // An account whose user-list row was removed by hand.
    r = runTool(QStringList{"user", "add", tech} + where);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    {
        auto db = isPostgres() ? Database::open(parseConnInfo(where[1]).server, "zv", sysPw)
                               : Database::openSqliteFile(where[1], false);
        db->exec("DELETE FROM zv.userlist WHERE zvuser = ?", {tech});
    }
    r = runTool(QStringList{"user", "add", tech} + where);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("removed by hand")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(isPostgres() ? QString("DROP ROLE %1").arg(tech)
                                            : QString("sqlite3 %1 \"DELETE FROM dbaccounts WHERE user_id = '%2'\"")
                                                  .arg(QFileInfo(where[1]).absoluteFilePath(), tech)))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(" FILE ")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("UNIQUE")) << r.err.toStdString();

    // The System Manager's password changes as any account's (on a server
    // zv is the cluster's, which the other tests share: SQLite only).
    if (!isPostgres()) {
        env.set("TESSALY_USER_PASSWORD", "N3w-sys-pw");
        r = runTool(QStringList{"user", "change", "zv"} + where + QStringList{"--password"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        auto db = Database::openSqliteFile(where[1], false);
        EXPECT_NO_THROW(tsl::schema::standin::checkSystemManager(*db, "N3w-sys-pw"));
        EXPECT_THROW(tsl::schema::standin::checkSystemManager(*db, sysPw), DbException);
    }
}

TSL_DB_TEST_SUITE(DbToolTest);

// Two creators started together on one server (a cluster of this test's
// own, whose roles are all new): both make their database, where before
// the second met the first's roles and failed on a duplicate key. Neither
// output shows a password or a verifier.
TEST(DbToolOnAServer, TwoCreatorsStartedTogetherBothSucceed) {
    if (!QFileInfo::exists(toolPath()))
        GTEST_SKIP() << "tessaly-db is not built next to the tests";
    if (!tsl::test::testClusterConnInfo())
        GTEST_SKIP() << "TESSALY_TEST_PG is not set";
    tsl::test::PrivateCluster cluster;
    if (!cluster.start())
        GTEST_SKIP() << cluster.error().toStdString();
    const ConnInfo ci = parseConnInfo(cluster.connInfo());
    auto admin = Database::open(ci.server, ci.user, ci.password);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QString lab1 = QString("lab1_%1").arg(round), lab2 = QString("lab2_%1").arg(round);
        admin->exec("CREATE DATABASE " + lab1);
        admin->exec("CREATE DATABASE " + lab2);
        // Each round on a server without the laboratories' roles.
        const auto a = startTool({"create", "--postgres", withDatabase(cluster.connInfo(), lab1), "--demo"});
        const auto b = startTool({"create", "--postgres", withDatabase(cluster.connInfo(), lab2), "--demo"});
        const ToolRun ra = finish(*a), rb = finish(*b);
        EXPECT_EQ(ra.code, 0) << ra.err.toStdString();
        EXPECT_EQ(rb.code, 0) << rb.err.toStdString();
        for (const ToolRun& r : {ra, rb})
            EXPECT_FALSE((r.out + r.err).contains("SCRAM-SHA-256")) << r.err.toStdString();
        for (const QString& lab : {lab1, lab2}) {
            DataSource server = ci.server;
            server.database = lab;
            auto db = Database::open(server, "tech", "tech");
            EXPECT_GT(db->scalar("SELECT count(*) FROM zv.inventory").toInt(), 0) << lab.toStdString();
        }
        admin->exec("DROP DATABASE " + lab1 + " WITH (FORCE)");
        admin->exec("DROP DATABASE " + lab2 + " WITH (FORCE)");
        const auto roles = admin->select("SELECT rolname FROM pg_roles WHERE rolname !~ '^pg_' AND rolname <> current_user");
        for (int row = 0; row < roles.rowCount(); ++row)
            admin->exec("DROP ROLE " + roles.value(row, 0).toString());
    }
}

namespace {

// A libpq connection text of another account (its password in it).
QString asAccount(const QString& conninfo, const QString& user, const QString& password) {
    return QString(conninfo)
        .replace(QRegularExpression("user=('[^']*'|\\S+)"), "user=" + user)
        .replace(QRegularExpression("password=('[^']*'|\\S+)"), "password=" + password);
}

} // namespace

// The administrator's account a laboratory is told to use: it may create
// roles and owns the database, and is no superuser. It makes a laboratory
// on a server that has no zv yet, a second one on the same server, and
// adds accounts to both; another such account makes a third where zv is
// there already (made by the first). An account that may not create roles
// is refused before anything is made, with the sentence that says what it
// lacks. The first account gets the full name given.
TEST(DbToolOnAServer, TheAdministratorsAccountThatIsNoSuperuserMakesLaboratories) {
    if (!QFileInfo::exists(toolPath()))
        GTEST_SKIP() << "tessaly-db is not built next to the tests";
    if (!tsl::test::testClusterConnInfo())
        GTEST_SKIP() << "TESSALY_TEST_PG is not set";
    tsl::test::PrivateCluster cluster;
    if (!cluster.start())
        GTEST_SKIP() << cluster.error().toStdString();
    const ConnInfo ci = parseConnInfo(cluster.connInfo());
    auto superuser = Database::open(ci.server, ci.user, ci.password);
    superuser->exec("CREATE ROLE labadmin LOGIN CREATEROLE PASSWORD 'Adm1n-pw'");
    superuser->exec("CREATE ROLE labadmin2 LOGIN CREATEROLE PASSWORD 'Adm1n-pw'");
    superuser->exec("CREATE ROLE plainowner LOGIN PASSWORD 'Adm1n-pw'");
    for (const char* lab : {"lab_east", "lab_west"}) superuser->exec(QString("CREATE DATABASE %1 OWNER labadmin").arg(lab));
    superuser->exec("CREATE DATABASE lab_north OWNER labadmin2");
    superuser->exec("CREATE DATABASE lab_south OWNER plainowner");
    auto on = [&](const QString& db, const QString& user) {
        return asAccount(withDatabase(cluster.connInfo(), db), user, "Adm1n-pw");
    };

    ScopedEnv env;
    env.set("TESSALY_SYSMGR_PASSWORD", "Sys-Mgr9");
    env.set("TESSALY_FIRST_USER_PASSWORD", "Fir5t-pw");
    env.set("TESSALY_USER_PASSWORD", "Tech-pw1");
    struct Lab {
        const char* database;
        const char* admin;
        const char* first;
        const char* tech;
    };
    const Lab labs[] = {{"lab_east", "labadmin", "ebrown", "etech"},
                        {"lab_west", "labadmin", "wbrown", "wtech"},
                        {"lab_north", "labadmin2", "nbrown", "ntech"}};
    for (const Lab& lab : labs) {
        SCOPED_TRACE(lab.database);
        ToolRun r = runTool({"create", "--postgres", on(lab.database, lab.admin), "--first-user", lab.first,
                             "--full-name", "Jane Brown", "--own-tables"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        r = runTool({"user", "add", lab.tech, "--postgres", on(lab.database, lab.admin), "--full-name", "Tom Miller",
                     "--segregation", "EAST", "--tasks", "calibrate"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        r = runTool({"user", "change", lab.tech, "--postgres", on(lab.database, lab.admin), "--level", "3"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        DataSource server = ci.server;
        server.database = lab.database;
        auto first = Database::open(server, lab.first, "Fir5t-pw");
        EXPECT_EQ(first->scalar("SELECT name FROM zv.userlist WHERE zvuser = ?", {lab.first}).toString(), "Jane Brown");
        auto tech = Database::open(server, lab.tech, "Tech-pw1");
        EXPECT_EQ(tech->scalar("SELECT zvlevel FROM zv.userlist WHERE zvuser = ?", {lab.tech}).toInt(), 3);
        EXPECT_EQ(first->scalar("SELECT count(*) FROM zv.tsl_options").toInt(), 1);
        // The laboratory's objects are zv's, as a superuser makes them.
        EXPECT_EQ(first->scalar("SELECT nspowner::regrole::text FROM pg_namespace WHERE nspname = 'east'").toString(),
                  "zv");
    }

    // No CREATEROLE: refused before anything is made, in a sentence.
    superuser->exec("GRANT CONNECT ON DATABASE lab_east TO plainowner");
    for (const QStringList& args :
         {QStringList{"create", "--postgres", on("lab_south", "plainowner"), "--first-user", "sbrown"},
          QStringList{"user", "add", "stech", "--postgres", on("lab_east", "plainowner")}}) {
        SCOPED_TRACE(args.mid(0, 2).join(' ').toStdString());
        const ToolRun r = runTool(args);
        EXPECT_EQ(r.code, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains("may not") && !r.err.contains("permission denied to create role"))
            << r.err.toStdString();
    }
    // An account of another laboratory of the server, with its right
    // password: it may not use this laboratory's database, said as that.
    {
        const ToolRun r = runTool({"user", "add", "xtech", "--postgres",
                                   asAccount(withDatabase(cluster.connInfo(), "lab_east"), "wbrown", "Fir5t-pw")});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains("The account wbrown may not use the database \"lab_east\"")) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("refused the user or password")) << r.err.toStdString();
    }
    const ToolRun refused = runTool({"create", "--postgres", on("lab_south", "plainowner"), "--first-user", "sbrown"});
    EXPECT_TRUE(refused.err.contains("The account plainowner may not create roles")) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("ALTER ROLE plainowner CREATEROLE")) << refused.err.toStdString();
    DataSource south = ci.server;
    south.database = "lab_south";
    auto southDb = Database::open(south, ci.user, ci.password);
    EXPECT_FALSE(southDb->scalar("SELECT 1 FROM pg_namespace WHERE nspname = 'zv'").isValid());
    EXPECT_FALSE(superuser->scalar("SELECT 1 FROM pg_roles WHERE rolname = 'sbrown'").isValid());
}
