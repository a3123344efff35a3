// The accounts of the stand-in database on a server: role passwords reach
// the server only as verifiers, and no account but the owner may change the
// users' rights or the field definitions and their security.
#include "db_fixture.h"
#include "platform/database.h"
#include "schema/standin.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tsl::platform;
using tsl::test::DbTest;
namespace standindef = tsl::schema::standin;

namespace {

QString randomHex() { return QString::number(QRandomGenerator::global()->generate64(), 16); }

// The server's log as a superuser reads it: the logging collector's current
// file when it runs, else the file that the test cluster's start command
// (scripts/pg-cluster) sends the server's output to, beside its data folder.
class ServerLog {
public:
    explicit ServerLog(Database& admin) : admin_(admin) {
        const QString dataDir = admin.scalar(QStringLiteral("SHOW data_directory")).toString();
        const QVariant current = admin.scalar(QStringLiteral("SELECT pg_current_logfile()"));
        path_ = current.isNull() ? dataDir + QStringLiteral("/../server.log") : current.toString();
        if (!path_.startsWith(QLatin1Char('/'))) path_ = dataDir + QLatin1Char('/') + path_;
        start_ = size();
    }
    bool readable() const { return start_ >= 0; }
    // What the server wrote since this object was made.
    QString sinceStart() {
        const qint64 end = size();
        if (start_ < 0 || end <= start_) return {};
        return QString::fromUtf8(admin_
                                     .scalar(QStringLiteral("SELECT pg_read_binary_file(?::text, ?::bigint, ?::bigint)"),
                                             {path_, start_, end - start_})
                                     .toByteArray());
    }

private:
    qint64 size() {
        const QVariant v =
            admin_.scalar(QStringLiteral("SELECT (pg_stat_file(?::text, true)).size"), {path_});
        return v.isNull() ? -1 : v.toLongLong();
    }
    Database& admin_;
    QString path_;
    qint64 start_ = -1;
};

} // namespace

class AccountsTest : public DbTest {};

// With every statement logged, no account's password appears in the
// server's log (the first account's, an account added, a password changed);
// the server keeps a SCRAM verifier, and the roles log on with their
// passwords.
TEST_P(AccountsTest, RolePasswordsReachTheServerOnlyAsVerifiers) {
    if (!isPostgres()) GTEST_SKIP() << "SQLite has no server and no roles; its accounts keep salted hashes";
    auto ci = parseConnInfo(newEmptyPgDatabase());
    auto admin = Database::open(ci.server, ci.user, ci.password);
    // The System Manager's role belongs to the cluster, which every test
    // shares (made by the fixtures with the password "zv"): a second
    // database takes it with that password.
    ASSERT_TRUE(makeDatabase(Content::StandIn));
    ServerLog log(*admin);
    if (!log.readable()) GTEST_SKIP() << "the server's log cannot be read on this cluster";
    admin->exec(QStringLiteral("SET log_statement = 'all'"));

    const QString role = QStringLiteral("tsl_pw_%1").arg(randomHex()).toLower();
    const QString tech = QStringLiteral("tsl_tech_%1").arg(randomHex()).toLower();
    // A quote, a blank and a letter beyond ASCII: the password is taken whole.
    const QString password = QStringLiteral("Pw-%1 it's caf\u00e9").arg(randomHex());
    const QString techPassword = QStringLiteral("Tp-%1").arg(randomHex());
    const QString newPassword = QStringLiteral("Np-%1").arg(randomHex());
    struct DropRole {
        Database& db;
        QStringList roles;
        ~DropRole() {
            for (const QString& role : roles) {
                try {
                    // The right to connect to the test's database goes first.
                    db.exec(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM %2")
                                .arg(db.scalar(QStringLiteral("SELECT current_database()")).toString(), role));
                    db.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
                } catch (...) {
                }
            }
        }
    } dropRole{*admin, {role, tech}};

    // The creation with its first account, then an account added and its
    // password changed.
    standindef::CreateOptions options;
    options.sysMgrPassword = QStringLiteral("zv");
    options.firstUser = role;
    options.firstUserPassword = password;
    standindef::create(*admin, options);
    standindef::Account account;
    account.name = tech;
    account.password = techPassword;
    standindef::addAccount(*admin, account);
    standindef::AccountChange change;
    change.password = newPassword;
    standindef::changeAccount(*admin, tech, change);

    const QString written = log.sinceStart();
    ASSERT_TRUE(written.contains(QStringLiteral("CREATE ROLE ") + role)) << "statement logging did not reach the log";
    // Each role is made first and given its password then, as a verifier.
    for (const QString& r : {role, tech}) {
        EXPECT_TRUE(written.contains(QStringLiteral("CREATE ROLE %1 LOGIN").arg(r)));
        EXPECT_TRUE(written.contains(QStringLiteral("ALTER ROLE %1 PASSWORD 'SCRAM-SHA-256$4096:").arg(r)));
    }
    for (const QString& secret : {password, techPassword, newPassword})
        EXPECT_FALSE(written.contains(secret)) << written.toStdString();
    for (const char* prefix : {"Pw-", "Tp-", "Np-"})
        EXPECT_FALSE(written.contains(QLatin1String(prefix))) << written.toStdString();
    {
        auto user = Database::open(ci.server, tech, newPassword);
        EXPECT_EQ(user->scalar(QStringLiteral("SELECT current_user")).toString(), tech);
    }
    EXPECT_THROW(Database::open(ci.server, tech, techPassword), DbException);

    const QString stored =
        admin->scalar(QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = ?"), {role}).toString();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("SCRAM-SHA-256$4096:"))) << stored.toStdString();

    {
        auto user = Database::open(ci.server, role, password);
        EXPECT_EQ(user->scalar(QStringLiteral("SELECT current_user")).toString(), role);
    }
    try {
        Database::open(ci.server, role, password.toUpper());
        ADD_FAILURE() << "a wrong password was let in";
    } catch (const DbException& e) {
        EXPECT_EQ(e.kind(), DbException::Kind::Refused) << e.what();
    }
}

// The verifier's form, salted anew each time; SQLite has none to give.
TEST_P(AccountsTest, VerifierIsSaltedScramOnPostgresAndRefusedOnSqlite) {
    if (isPostgres()) {
        auto zv = makeDatabase(Content::StandIn);
        ASSERT_TRUE(zv);
        const QString a = zv->passwordVerifier(QStringLiteral("someone"), QStringLiteral("secret"));
        const QString b = zv->passwordVerifier(QStringLiteral("someone"), QStringLiteral("secret"));
        // SCRAM-SHA-256$<iterations>:<salt>$<StoredKey>:<ServerKey>, base64
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^SCRAM-SHA-256\\$4096:[A-Za-z0-9+/=]+\\$[A-Za-z0-9+/=]{44}:"
                                                      "[A-Za-z0-9+/=]{44}$"))
                        .match(a)
                        .hasMatch())
            << a.toStdString();
        EXPECT_NE(a, b);
        return;
    }
    auto db = makeDatabase(Content::StandIn);
    ASSERT_TRUE(db);
    EXPECT_THROW(db->passwordVerifier(QStringLiteral("someone"), QStringLiteral("secret")), DbException);
}

// A user of level 2 (and even one of level 5) cannot change, add or remove a
// user or a field definition with an SQL tool of its own; it still reads its
// own row (log-on, About You) and the fields.
TEST_P(AccountsTest, OnlyTheOwnerChangesUsersAndFieldSecurity) {
    if (!isPostgres()) GTEST_SKIP() << "SQLite has no server accounts: the file's permissions are all there is";
    auto owner = makeDatabase(Content::Demo);
    ASSERT_TRUE(owner);
    const char* refused[] = {
        "UPDATE zv.userlist SET zvlevel = 5 WHERE zvuser = 'tech'",
        "UPDATE zv.userlist SET I4240 = 'ZV' WHERE zvuser = 'tech'",
        "UPDATE zv.userlist SET TaskPermission = 1023 WHERE zvuser = 'tech'",
        "UPDATE zv.userlist SET zvlevel = 0 WHERE zvuser = 'admin'",
        "INSERT INTO zv.userlist (zvuser, name, TaskPermission, I4240, zvlevel) VALUES ('tech2', 'x', 1023, 'ZV', 5)",
        "DELETE FROM zv.userlist WHERE zvuser = 'level5'",
        "UPDATE zv.qx7_customiz SET slevels = '1' WHERE fldnum = '4241'",
        "UPDATE zv.qx7_customiz SET validation = 'none', len = 200 WHERE fldnum = '4240'",
        "INSERT INTO zv.qx7_customiz (fform, fldnum, datacol, desktop, slevels) VALUES (7, '4241', 'I4241', 'default', '1')",
        "DELETE FROM zv.qx7_customiz WHERE fldnum = '4241'",
    };
    // Every row of both tables, as text.
    const auto snapshot = [&] {
        QStringList out;
        for (const char* table : {"zv.userlist", "zv.qx7_customiz"}) {
            const RowSet rows = owner->select(QStringLiteral("SELECT * FROM %1").arg(table));
            for (const RowSet::Row& row : rows.rows()) {
                QStringList cells;
                for (const QVariant& v : row) cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
                out << cells.join(QLatin1Char('|'));
            }
        }
        out.sort();
        return out;
    };
    const QStringList unchanged = snapshot();
    for (const char* user : {"tech", "admin"}) {
        auto db = connectAs(QString::fromLatin1(user), QString::fromLatin1(user));
        for (const char* sql : refused) {
            try {
                db->exec(QString::fromLatin1(sql));
                ADD_FAILURE() << user << " may run: " << sql;
            } catch (const DbException& e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("permission denied")) ||
                            e.errors().first().description.contains(QStringLiteral("permission denied")))
                    << user << ": " << sql << ": " << e.what();
            }
        }
        // What the program reads as that user still reads.
        EXPECT_EQ(db->select(QStringLiteral("SELECT * FROM zv.userlist WHERE zvuser = ?"), {db->user()}).rowCount(), 1);
        EXPECT_GT(db->scalar(QStringLiteral("SELECT count(*) FROM zv.qx7_customiz WHERE desktop = 'default'")).toInt(), 0);
    }
    EXPECT_EQ(snapshot(), unchanged);
    // The owner still keeps them.
    owner->exec(QStringLiteral("UPDATE zv.userlist SET zvlevel = 3 WHERE zvuser = 'tech'"));
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT zvlevel FROM zv.userlist WHERE zvuser = 'tech'")).toInt(), 3);
}

// A creation taken back after a later step failed: its schemas go first,
// then each role it made on its own. A role that another database of the
// server uses by then (here the first account, taken there meanwhile) is
// kept and named, and the rest is taken back all the same; the database
// lets every role connect again, as before the run.
TEST_P(AccountsTest, ATakeBackKeepsARoleAnotherDatabaseUsesAndTakesBackTheRest) {
    if (!isPostgres()) GTEST_SKIP() << "SQLite's take-back removes or empties the file";
    const auto ci = parseConnInfo(newEmptyPgDatabase());
    const auto other = parseConnInfo(newEmptyPgDatabase());
    auto admin = Database::open(ci.server, ci.user, ci.password);
    auto otherAdmin = Database::open(other.server, other.user, other.password);
    ASSERT_TRUE(makeDatabase(Content::StandIn));   // zv is the cluster's, with the password "zv"
    const QString first = QStringLiteral("tsl_first_%1").arg(randomHex()).toLower();
    struct DropRole {
        Database& db;
        QString role, database;
        ~DropRole() {
            try {
                db.exec(QStringLiteral("DROP OWNED BY %1").arg(role));
                db.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
            } catch (...) {
            }
        }
    } dropRole{*otherAdmin, first, other.server.database};

    standindef::CreateOptions options;
    options.sysMgrPassword = QStringLiteral("zv");
    options.firstUser = first;
    options.firstUserPassword = QStringLiteral("Fir5t-pw");
    const standindef::Created made = standindef::create(*admin, options);
    EXPECT_EQ(made.roles, QStringList{first});
    EXPECT_FALSE(admin->scalar(QStringLiteral("SELECT has_database_privilege('public', current_database(), 'CONNECT')"))
                     .toBool());
    // Another laboratory's database takes the role meanwhile: it may connect
    // there and owns a schema there.
    otherAdmin->exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(other.server.database, first));
    otherAdmin->exec(QStringLiteral("CREATE SCHEMA lab2 AUTHORIZATION %1").arg(first));

    const QStringList kept = standindef::undoCreate(*admin, made);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept.first().startsWith(first + QStringLiteral(" (another database"))) << kept.first().toStdString();
    EXPECT_TRUE(admin->scalar(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {first}).isValid());
    EXPECT_FALSE(admin->scalar(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = 'zv'")).isValid());
    EXPECT_TRUE(admin->scalar(QStringLiteral("SELECT has_database_privilege('public', current_database(), 'CONNECT')"))
                    .toBool());
    // No role but the owner holds a right of its own on the database.
    EXPECT_EQ(admin->scalar(QStringLiteral("SELECT count(*) FROM pg_database d, aclexplode(d.datacl) a WHERE d.datname "
                                           "= current_database() AND a.grantee NOT IN (0, d.datdba)"))
                  .toInt(),
              0);
    // The kept role still connects where it is used.
    EXPECT_NO_THROW(Database::open(other.server, first, QStringLiteral("Fir5t-pw")));
}

TSL_DB_TEST_SUITE(AccountsTest);
