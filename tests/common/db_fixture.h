#pragma once
// A test fixture that gives every database test a fresh database of its own,
// once on SQLite and once on PostgreSQL.
//
//   class MyDbTest : public tsl::test::DbTest {};
//
//   TEST_P(MyDbTest, SavesARecord) {
//       auto db = makeDatabase(Content::Demo);        // connected as the System Manager zv
//       db->exec("INSERT INTO zv.Results ...", {...});
//       auto user = connectAs("east", "east");        // another connection, as a demo user
//       EXPECT_EQ(user->scalar("SELECT count(*) FROM " +
//                              user->dialect().assetView("EAST", "inventory")).toInt(), 5);
//   }
//   TSL_DB_TEST_SUITE(MyDbTest);                      // instantiates it on both engines
//
// Contents: Empty (no tables; the System Manager connection is replaced by an
// administrator's), StandIn (the asset product's stand-in schema, no demo
// data), Demo (schema and demo data set), DemoOwnTables (also Tessaly's own
// tables, as the System Manager creates them on first use; the demo
// datasheets, which tessaly-db adds, are left out: a test that wants them
// writes them with datasheet/demo_datasheets.h).
//
// The test's database is also a data source: dsn() names it in an ODBC
// data-source file of the test's own, and $ODBCINI points at that file while
// the test runs, so Database::open(dsn(), user, password) and a log-in string
// "dsn=...;uid=...;pwd=..." work as in the program. Demo accounts: zv, tech
// (level 2), super (level 4), admin (level 5), one user per segregation code
// (east, west, std) and level0 .. level5; each password is the account name.
//
// PostgreSQL: the cluster named by TESSALY_TEST_PG (a libpq connection text of
// a superuser; scripts/test sets it). Without it the PostgreSQL cases are
// skipped. Each test gets a fresh database copied from a template database
// (built once per schema version), dropped when the test ends.
// SQLite: a temporary file, copied from a cached template file.
//
// The fixture also resets the process-wide state (tsl::core::resetState())
// before and after each test.
#include "platform/database.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace tsl::test {

// SQLite: the ways a laboratory's embedded database becomes unwritable.
enum class Unwritable {
    File,          // the file's mode (0444)
    Folder,        // its folder's mode (0555)
    FullDisk,      // a full disk: no room left at all
    FullDisk16K,   // a full disk with 16 KB left
    Mount          // a read-only mount
};

class DbTest : public ::testing::TestWithParam<tsl::platform::Engine> {
protected:
    using Engine = tsl::platform::Engine;
    using Database = tsl::platform::Database;
    enum class Content { Empty, StandIn, Demo, DemoOwnTables };

    void SetUp() override;
    void TearDown() override;

    Engine engine() const { return GetParam(); }
    bool isPostgres() const { return GetParam() == Engine::PostgreSQL; }

    // Makes this test's database (once per test) and returns a connection of
    // the System Manager zv (password "zv"); with Content::Empty, a
    // connection of the cluster's superuser (PostgreSQL) or to the bare file
    // (SQLite). Fails the test (ADD_FAILURE, null) when it cannot be made.
    std::shared_ptr<Database> makeDatabase(Content content = Content::Demo);
    // Another connection to this test's database through its data source,
    // with the account's password checked.
    std::shared_ptr<Database> connectAs(const QString& user, const QString& password);

    // The data source of this test's database (defined in odbcIniPath()).
    QString dsn() const { return dsn_; }
    QString odbcIniPath() const;
    // A folder of the test's own, removed afterwards.
    QString tempPath() const { return tmp_->path(); }
    // SQLite: the database file. PostgreSQL: empty.
    QString sqlitePath() const { return sqlitePath_; }
    // PostgreSQL: a libpq connection text of the superuser to this test's
    // database (for tests of tessaly-db). SQLite: empty.
    QString adminConnInfo() const;
    // PostgreSQL: a fresh, empty database of its own (dropped afterwards) and
    // its superuser connection text, for a second target in one test.
    QString newEmptyPgDatabase();
    // Makes this test's database read-only for the connections opened from
    // now on (SQLite: the file's mode; a test run as root gives up, on the
    // test's thread, the capability that lets it write whatever the mode;
    // PostgreSQL: the database's default_transaction_read_only), or
    // writable again. False (with the reason) when it cannot be done here.
    ::testing::AssertionResult setDatabaseReadOnly(bool readOnly);
    static std::string unwritableName(Unwritable how);
    // Whether this environment can make the small file systems that a full
    // disk and a read-only mount need (root, with the right to mount); the
    // reason when not.
    static bool smallFileSystems(std::string* whyNot);
    // SQLite: makes this test's database unwritable as `how` says, for a
    // user without root's override of file modes (this thread gives it up
    // until the test ends): the file moved to a folder of its own first, or
    // onto a small file system of its own (tmpfs) left full or mounted
    // read-only. Every connection to the file must be closed first, as when
    // the program starts on such a disk. Undone by makeSqliteWritable (room
    // freed, mounted read-write, modes back) and at the end of the test.
    ::testing::AssertionResult makeSqliteUnwritable(Unwritable how);
    ::testing::AssertionResult makeSqliteWritable();

    // PostgreSQL: ends the server process of a connection's session, as an
    // administrator's pg_terminate_backend (or a server going down) does,
    // and waits until it is gone. The connection learns of it when it next
    // reads from the server.
    ::testing::AssertionResult endServerSession(tsl::platform::Database& db);

private:
    std::unique_ptr<QTemporaryDir> tmp_;
    QString dsn_;
    QString sqlitePath_;
    QStringList pgDatabases_;     // made by this test, dropped in TearDown
    QString pgDatabase_;
    QByteArray oldOdbcIni_;
    bool hadOdbcIni_ = false;
    bool made_ = false;
    bool readOnly_ = false;
    std::optional<Unwritable> unwritable_;
    QString mountPoint_;          // the small file system of this test, mounted
    bool overrideGivenUp_ = false;
};

// The printable name of an engine parameter ("SQLite", "PostgreSQL").
std::string engineParamName(const ::testing::TestParamInfo<tsl::platform::Engine>& info);

// The superuser connection text of the test cluster, or nullopt when
// TESSALY_TEST_PG is not set.
std::optional<QString> testClusterConnInfo();

// Makes zv.value_kinds (n, i, r, t, b, x) with 12 rows, n = 0..11: whole
// numbers beyond a double's exactness, negative and fractional numbers,
// texts beyond ASCII and beyond the basic plane, empty texts, bytes with a
// zero among them, nulls; on SQLite x holds a whole number, a text, a real
// and a null in turn (on PostgreSQL, a text column, their texts).
void createValueKinds(platform::Database& db);

} // namespace tsl::test

// Instantiates a DbTest-derived suite on both engines.
#define TSL_DB_TEST_SUITE(Suite)                                                                    \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                        \
                             ::testing::Values(::tsl::platform::Engine::SQLite,                     \
                                               ::tsl::platform::Engine::PostgreSQL),                \
                             ::tsl::test::engineParamName)
