// The database layer on both engines: data sources, failures told apart,
// bound values, one statement per execution, transactions and the fault hook.
#include "db_fixture.h"
#include "private_cluster.h"
#include "platform/database.h"
#include "platform/password_hash.h"
#include "platform/rowset.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace tsl::platform;
using tsl::test::DbTest;

namespace {

void writeFile(const QString& path, const QString& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {}
    ~EnvGuard() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

} // namespace

// ---------------------------------------------------------------------------
// Data sources (no engine needed)

TEST(DataSources, FoundInUserThenSystemFileWithoutCase) {
    QTemporaryDir dir;
    EnvGuard g1("ODBCINI"), g2("ODBCSYSINI");
    writeFile(dir.filePath("user.ini"),
              "[ODBC Data Sources]\nLab=SQLite3\n\n[Lab]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n"
              "Database=/data/lab.db\n");
    writeFile(dir.filePath("odbc.ini"),
              "[Lab]\nDriver=PostgreSQL Unicode\nDatabase=other\n\n[Server]\nDriver=psqlodbcw.so\n"
              "Servername=db.example\nPort=5433\nDatabase=assets\nSSLmode=require\n");
    qputenv("ODBCINI", dir.filePath("user.ini").toLocal8Bit());
    qputenv("ODBCSYSINI", dir.path().toLocal8Bit());

    auto lab = findDataSource("lab");
    ASSERT_TRUE(lab);
    EXPECT_EQ(lab->engine, Engine::SQLite);   // the user's file comes first
    EXPECT_EQ(lab->database, "/data/lab.db");

    auto server = findDataSource("SERVER");
    ASSERT_TRUE(server);
    EXPECT_EQ(server->engine, Engine::PostgreSQL);
    EXPECT_EQ(server->host, "db.example");
    EXPECT_EQ(server->port, 5433);
    EXPECT_EQ(server->database, "assets");
    EXPECT_EQ(server->sslMode, "require");

    EXPECT_FALSE(findDataSource("Nowhere"));
    EXPECT_FALSE(findDataSource(""));
}

TEST(DataSources, UnknownDriverIsAClearError) {
    QTemporaryDir dir;
    EnvGuard g1("ODBCINI"), g2("ODBCSYSINI");
    writeFile(dir.filePath("user.ini"), "[Acc]\nDriver=Microsoft Access Driver\nDatabase=x.mdb\n");
    qputenv("ODBCINI", dir.filePath("user.ini").toLocal8Bit());
    qputenv("ODBCSYSINI", dir.path().toLocal8Bit());
    try {
        findDataSource("Acc");
        FAIL() << "no error";
    } catch (const DbException& e) {
        EXPECT_EQ(e.kind(), DbException::Kind::Other);
        EXPECT_TRUE(e.message().contains("Microsoft Access Driver"));
    }
}

TEST(DataSources, WrittenSourceIsFoundAgainAndReplaced) {
    QTemporaryDir dir;
    EnvGuard g1("ODBCINI");
    const QString ini = dir.filePath("odbc.ini");
    writeFile(ini, "; kept comment\n[Other]\nDriver=SQLite3\nDatabase=/x.db\n");
    qputenv("ODBCINI", ini.toLocal8Bit());
    DataSource ds;
    ds.name = "Demo";
    ds.engine = Engine::PostgreSQL;
    ds.host = "127.0.0.1";
    ds.port = 5999;
    ds.database = "first";
    ASSERT_TRUE(writeDataSource(ini, ds));
    ds.database = "second";
    ASSERT_TRUE(writeDataSource(ini, ds));
    auto found = findDataSource("demo");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->engine, Engine::PostgreSQL);
    EXPECT_EQ(found->database, "second");
    EXPECT_EQ(found->port, 5999);
    ASSERT_TRUE(findDataSource("Other"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("; kept comment"));
    EXPECT_EQ(text.count("[Demo]"), 1);
}

TEST(DataSources, NamesAreWhatTheDataSourceFilesAllow) {
    for (const QString good : {"Lab", "Lab-East", "Lab East 2", "lab.main", "Lab_1", "Zürich Labor", "x"})
        EXPECT_TRUE(isValidDataSourceName(good)) << good.toStdString();
    for (const QString bad : {"", "   ", "Lab[1]", "Lab]", "{Lab}", "Lab(1)", "a,b", "a;b", "Lab?", "Lab*", "a=b",
                              "Lab!", "who@lab", "back\\slash", "two\nlines", "tab\there"})
        EXPECT_FALSE(isValidDataSourceName(bad)) << bad.toStdString();
}

TEST(ConnInfo, ItemsQuotingAndEscapes) {
    auto ci = parseConnInfo("host=127.0.0.1 port=5432 user=admin password='p w' dbname = lab");
    EXPECT_EQ(ci.server.host, "127.0.0.1");
    EXPECT_EQ(ci.server.port, 5432);
    EXPECT_EQ(ci.user, "admin");
    EXPECT_EQ(ci.server.database, "lab");
    // libpq: inside quotes a backslash escapes; '' ends and reopens nothing
    auto ci2 = parseConnInfo("password='a\\'b c' user=u");
    EXPECT_EQ(ci2.password, "a'b c");
    EXPECT_EQ(ci2.server.database, "u");   // dbname defaults to the user
    EXPECT_THROW(parseConnInfo("host"), DbException);
    EXPECT_THROW(parseConnInfo("password='open"), DbException);
    EXPECT_THROW(parseConnInfo("postgresql://u@h/db"), DbException);
}

TEST(Names, CheckedPatterns) {
    struct Case {
        const char* name;
        NameKind kind;
        bool ok;
    } cases[] = {
        {"C2301", NameKind::FieldNumber, true},   {"I4241", NameKind::FieldNumber, true},
        {"c2301", NameKind::FieldNumber, true},   {"C23", NameKind::FieldNumber, false},
        {"C2301;", NameKind::FieldNumber, false}, {"C2301 or 1=1", NameKind::FieldNumber, false},
        {"2301", NameKind::FieldNumber, false},   {"", NameKind::FieldNumber, false},
        {"EAST", NameKind::Segregation, true},    {"ZV", NameKind::Segregation, true},
        {"east_2", NameKind::Segregation, true},  {"e.ast", NameKind::Segregation, false},
        {"EAST--", NameKind::Segregation, false}, {"\"x\"", NameKind::Segregation, false},
        {"tsl_Options", NameKind::Identifier, true}, {"_x1", NameKind::Identifier, true},
        {"a b", NameKind::Identifier, false},     {"x'y", NameKind::Identifier, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isValidName(c.name, c.kind), c.ok) << c.name;
        if (c.ok)
            EXPECT_EQ(checkedName(c.name, c.kind), QString(c.name));
        else
            EXPECT_THROW(checkedName(c.name, c.kind), DbException) << c.name;
    }
}

TEST(Dialect, AssetViewsAndQuoting) {
    Dialect pg(Engine::PostgreSQL), lite(Engine::SQLite);
    EXPECT_EQ(pg.assetView("EAST", "inventory"), "east.inventory");
    EXPECT_EQ(pg.assetView("East", "Standards"), "east.standards");
    EXPECT_EQ(lite.assetView("EAST", "inventory"), "temp.seg_inventory");
    EXPECT_EQ(pg.assetView("zv", "calibration"), "zv.calibration");
    EXPECT_EQ(lite.assetView("ZV", "Calibration"), "zv.calibration");
    EXPECT_THROW(pg.assetView("east; drop", "inventory"), DbException);
    EXPECT_EQ(pg.quoteIdent("Version Date"), "\"version date\"");
    EXPECT_EQ(lite.quoteIdent("Version Date"), "\"Version Date\"");
    EXPECT_EQ(lite.quoteIdent("a\"b"), "\"a\"\"b\"");
}

TEST(Passwords, Pbkdf2KnownVectorAndVerify) {
    // RFC 7914 test vector for PBKDF2-HMAC-SHA256
    EXPECT_EQ(pbkdf2Sha256("passwd", "salt", 1, 64).toHex(),
              QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
    const QString h = hashPassword("Secret", 1000);
    EXPECT_TRUE(verifyPassword("Secret", h));
    EXPECT_FALSE(verifyPassword("secret", h));
    EXPECT_FALSE(verifyPassword("Secret", "plain"));
    EXPECT_NE(hashPassword("Secret", 1000), h);   // salted
}

// ---------------------------------------------------------------------------
// RowSet

TEST(RowSet, FilterAndSortInMemory) {
    RowSet rs({"FieldName", "Num", "When"});
    rs.appendRow({"C2301", 3, QDate(2024, 5, 1)});
    rs.appendRow({"c2302", 10, QDate(2023, 1, 1)});
    rs.appendRow({"I4241", QVariant(), QDate(2024, 1, 1)});
    rs.appendRow({"C2303", 2});   // padded with a null
    EXPECT_EQ(rs.indexOf("fieldname"), 0);
    EXPECT_EQ(rs.find("FIELDNAME", "c2301"), 0);
    EXPECT_EQ(rs.filteredEq("fieldname", "C2302").rowCount(), 1);
    EXPECT_EQ(rs.filtered([](const RowSet& s, int r) { return s.text(r, "FieldName").startsWith("C", Qt::CaseInsensitive); })
                  .rowCount(),
              3);
    auto byNum = rs.sorted("num");
    EXPECT_TRUE(byNum.value(0, "num").isNull());   // nulls first
    EXPECT_EQ(byNum.value(1, "num").toInt(), 2);
    EXPECT_EQ(byNum.value(3, "num").toInt(), 10);   // numbers as numbers, not texts
    auto byName = rs.sorted(QList<RowSet::SortKey>{{"FieldName", false}});
    EXPECT_EQ(byName.text(0, "fieldname"), "I4241");
    EXPECT_EQ(byName.text(1, "fieldname"), "C2303");
    auto byDate = rs.sorted("When");
    EXPECT_EQ(byDate.text(1, "FieldName"), "c2302");
    EXPECT_TRUE(rs.value(9, "Num").isNull());
    EXPECT_TRUE(rs.value(0, "nope").isNull());
}

// ---------------------------------------------------------------------------
// Both engines

class DatabaseTest : public DbTest {};

TEST_P(DatabaseTest, UndefinedDataSourceIsUnreachable) {
    try {
        Database::open("NoSuchSource", "zv", "zv");
        FAIL() << "opened";
    } catch (const DbException& e) {
        EXPECT_EQ(e.kind(), DbException::Kind::Unreachable);
        EXPECT_FALSE(e.errors().isEmpty());
    }
}

TEST_P(DatabaseTest, WrongPasswordRefusedUnknownUserRefusedGoodOneOpens) {
    ASSERT_TRUE(makeDatabase(Content::Demo));
    for (auto [user, pw] : {std::pair{"tech", "wrong"}, std::pair{"tech", "TECH"}, std::pair{"nobody", "nobody"},
                            std::pair{"tech", ""}}) {
        try {
            connectAs(user, pw);
            FAIL() << "opened as " << user << "/" << pw;
        } catch (const DbException& e) {
            EXPECT_EQ(e.kind(), DbException::Kind::Refused) << user << " " << e.what();
        }
    }
    auto db = connectAs("tech", "tech");
    ASSERT_TRUE(db);
    EXPECT_EQ(db->user(), "tech");
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.dummy").toInt(), 1);
}

TEST_P(DatabaseTest, MissingFileOrSilentServerIsUnreachable) {
    DataSource ds;
    ds.name = "Gone";
    ds.engine = engine();
    if (engine() == Engine::SQLite) {
        ds.database = tempPath() + "/missing.db";
    } else {
        ds.host = "127.0.0.1";
        ds.port = 1;   // nothing listens there
        ds.database = "x";
    }
    writeDataSource(odbcIniPath(), ds);
    try {
        Database::open("Gone", "zv", "zv");
        FAIL() << "opened";
    } catch (const DbException& e) {
        EXPECT_EQ(e.kind(), DbException::Kind::Unreachable) << e.what();
    }
    if (engine() == Engine::SQLite) {
        EXPECT_FALSE(QFile::exists(ds.database));   // not created by the attempt
        // a file that is no database
        writeFile(ds.database, QString(4096, QLatin1Char('x')));
        try {
            Database::open("Gone", "zv", "zv");
            FAIL() << "opened";
        } catch (const DbException& e) {
            EXPECT_EQ(e.kind(), DbException::Kind::Unreachable) << e.what();
        }
    }
}

TEST_P(DatabaseTest, BoundValuesRoundTrip) {
    auto db = makeDatabase(Content::Empty);
    ASSERT_TRUE(db);
    const QString t = engine() == Engine::SQLite ? "zv.t" : "t";
    db->exec("CREATE TABLE " + t + " (s varchar(40), n integer, d timestamp, x double precision, b smallint)");
    const QString nasty = "O'Brien; DROP TABLE t; --";
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 7));
    db->exec("INSERT INTO " + t + " (s, n, d, x, b) VALUES (?, ?, ?, ?, ?)", {nasty, 42, when, 1.25, true});
    db->exec("INSERT INTO " + t + " (s, n, d, x, b) VALUES (?, ?, ?, ?, ?)", {QVariant(), QVariant(), QVariant(), 0.0, false});
    auto rs = db->select("SELECT s, n, d, x, b FROM " + t + " WHERE s = ?", {nasty});
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(rs.text(0, "S"), nasty);
    EXPECT_EQ(rs.value(0, "n").toInt(), 42);
    EXPECT_EQ(rs.value(0, "d").toDateTime(), when);
    EXPECT_DOUBLE_EQ(rs.value(0, "x").toDouble(), 1.25);
    EXPECT_EQ(rs.value(0, "b").toInt(), 1);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM " + t + " WHERE s IS NULL AND n IS NULL AND b = ?", {0}).toInt(), 1);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM " + t + " WHERE d = ?", {when}).toInt(), 1);
    EXPECT_FALSE(db->scalar("SELECT s FROM " + t + " WHERE n = ?", {-1}).isValid());
}

// A read that a window runs again and again: on PostgreSQL it stays prepared
// on the connection (one round trip a run instead of three), takes each run's
// own values, and follows a view whose columns change or a server that has
// forgotten it.
TEST_P(DatabaseTest, AReadRunAgainStaysPreparedAndFollowsItsView) {
    auto db = makeDatabase(Content::Empty);
    ASSERT_TRUE(db);
    const QString t = engine() == Engine::SQLite ? "zv.t" : "t";
    const QString v = engine() == Engine::SQLite ? "zv.v" : "v";
    db->exec("CREATE TABLE " + t + " (s varchar(40), n integer)");
    db->exec("INSERT INTO " + t + " (s, n) VALUES ('one', 1)");
    db->exec("INSERT INTO " + t + " (s, n) VALUES ('two', 2)");
    db->exec("CREATE VIEW " + v + " AS SELECT s, n FROM " + t);
    const QString read = "SELECT * FROM " + v + " WHERE n = ?";
    EXPECT_EQ(db->select(read, {1}).text(0, "s"), QStringLiteral("one"));
    EXPECT_EQ(db->scalar(read, {2}).toString(), QStringLiteral("two"));
    EXPECT_EQ(db->select(read, {3}).rowCount(), 0);
    // One prepared statement serves the three reads; on SQLite it is reset
    // after each read, so that it holds no read of the file between them.
    // (SQLite's driver hands the engine its markers by number.)
    auto onSqlite = [&](const QString& sql, const char* which) {
        return db->scalar(QStringLiteral("SELECT count(*) FROM sqlite_stmt WHERE sql LIKE ?") + which,
                          {sql.left(sql.indexOf(QLatin1Char('?'))) + QLatin1Char('%')})
            .toInt();
    };
    auto keptOnSqlite = [&](const char* which) { return onSqlite(read, which); };
    if (engine() == Engine::PostgreSQL) {
        EXPECT_EQ(db->scalar("SELECT count(*) FROM pg_prepared_statements WHERE statement LIKE ?",
                             {QStringLiteral("%FROM v WHERE n = $1%")})
                      .toInt(),
                  1);
    } else {
        EXPECT_EQ(keptOnSqlite(""), 1);
        EXPECT_EQ(keptOnSqlite(" AND busy"), 0);
        // A value taken from the first of several rows leaves it reset too.
        const QString first = "SELECT s FROM " + t + " WHERE n > ? ORDER BY n";
        EXPECT_EQ(db->scalar(first, {0}).toString(), QStringLiteral("one"));
        EXPECT_EQ(db->scalar(first, {0}).toString(), QStringLiteral("one"));
        EXPECT_EQ(onSqlite(first, ""), 1);
        EXPECT_EQ(onSqlite(first, " AND busy"), 0);
    }

    // The view gains a column: the same read now gives three.
    db->exec("DROP VIEW " + v);
    db->exec("CREATE VIEW " + v + " AS SELECT s, n, 'new' AS e FROM " + t);
    RowSet rs = db->select(read, {2});
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(rs.columns().size(), 3);
    EXPECT_EQ(rs.text(0, "e"), QStringLiteral("new"));

    if (engine() == Engine::PostgreSQL) db->exec("DEALLOCATE ALL");
    EXPECT_EQ(db->select(read, {1}).text(0, "s"), QStringLiteral("one"));

    // A refused read still throws, and leaves the next one working.
    EXPECT_THROW(db->select("SELECT * FROM " + v + " WHERE n = ? AND nothere = 1", {1}), DbException);
    EXPECT_EQ(db->select(read, {2}).text(0, "s"), QStringLiteral("two"));
    // Inside a transaction, too.
    auto tx = db->begin();
    EXPECT_EQ(db->select(read, {1}).text(0, "s"), QStringLiteral("one"));
    tx.commit();

    // A long read is not kept: the driver would hold all its rows.
    if (engine() == Engine::PostgreSQL) {
        const QString series = "SELECT g FROM generate_series(1, ?) g";
        auto kept = [&] {
            return db->scalar("SELECT count(*) FROM pg_prepared_statements WHERE statement LIKE ?",
                              {QStringLiteral("%generate_series(1, $1)%")})
                .toInt();
        };
        EXPECT_EQ(db->select(series, {10}).rowCount(), 10);
        EXPECT_EQ(kept(), 1);
        EXPECT_EQ(db->select(series, {5000}).rowCount(), 5000);
        EXPECT_EQ(kept(), 0);
        EXPECT_EQ(db->select(series, {3}).rowCount(), 3);
    }
}

// A read kept prepared over a view that is made again with the same number
// of columns: two of them swapped, then one of another type. SQLite compiles
// the kept statement again by itself and its columns are read again (names
// and declared types); PostgreSQL refuses to run a prepared statement whose
// result changed, and the read runs the ordinary way. Either way each run
// reads the view as it now is.
TEST_P(DatabaseTest, AKeptReadFollowsAViewMadeAgainWithItsColumnsSwappedOrRetyped) {
    auto db = makeDatabase(Content::Empty);
    ASSERT_TRUE(db);
    const bool pg = engine() == Engine::PostgreSQL;
    const QString t = pg ? "t" : "zv.t";
    const QString v = pg ? "v" : "zv.v";
    db->exec("CREATE TABLE " + t + " (a varchar(10), b varchar(10), n integer, d date)");
    db->exec("INSERT INTO " + t + " (a, b, n, d) VALUES ('alpha', 'beta', 1, ?)", {QDate(2026, 12, 16)});
    db->exec("CREATE VIEW " + v + " AS SELECT a, b FROM " + t);
    const QString read = "SELECT * FROM " + v + " WHERE a <> ?";
    for (int run = 0; run < 2; ++run) {
        const RowSet rs = db->select(read, {QStringLiteral("none")});
        ASSERT_EQ(rs.rowCount(), 1);
        EXPECT_EQ(rs.columns(), QStringList({"a", "b"}));
        EXPECT_EQ(rs.text(0, "a"), QStringLiteral("alpha"));
    }
    // SQLite: made again on another connection, so that the schema changes
    // under the kept statement without this connection's knowing.
    auto other = pg ? db : Database::openSqliteFile(sqlitePath(), false);
    other->exec("DROP VIEW " + v);
    other->exec("CREATE VIEW " + v + " AS SELECT b, a FROM " + t);
    for (int run = 0; run < 2; ++run) {
        const RowSet rs = db->select(read, {QStringLiteral("none")});
        ASSERT_EQ(rs.rowCount(), 1);
        EXPECT_EQ(rs.columns(), QStringList({"b", "a"}));
        EXPECT_EQ(rs.rows().at(0).at(0).toString(), QStringLiteral("beta"));
        EXPECT_EQ(rs.text(0, "a"), QStringLiteral("alpha"));
        EXPECT_EQ(rs.text(0, "b"), QStringLiteral("beta"));
    }
    // Names as before, the second of another type: a whole number, then a
    // date (PostgreSQL hands a date as a date, SQLite as its text).
    db->exec("DROP VIEW " + v);
    db->exec("CREATE VIEW " + v + " AS SELECT b AS a, n AS b FROM " + t);
    for (int run = 0; run < 2; ++run) {
        const RowSet rs = db->select(read, {QStringLiteral("none")});
        ASSERT_EQ(rs.rowCount(), 1);
        EXPECT_EQ(rs.columns(), QStringList({"a", "b"}));
        EXPECT_EQ(rs.text(0, "a"), QStringLiteral("beta"));
        EXPECT_TRUE(isNumericValue(rs.value(0, "b"))) << rs.value(0, "b").typeName();
        EXPECT_EQ(rs.value(0, "b").toInt(), 1);
    }
    db->exec("DROP VIEW " + v);
    db->exec("CREATE VIEW " + v + " AS SELECT b AS a, d AS b FROM " + t);
    const RowSet rs = db->select(read, {QStringLiteral("none")});
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(rs.value(0, "b").toDate(), QDate(2026, 12, 16));
    EXPECT_EQ(rs.value(0, "b").typeId(), pg ? QMetaType::QDate : QMetaType::QString);
}

TEST_P(DatabaseTest, OneStatementPerExecution) {
    auto db = makeDatabase(Content::Empty);
    ASSERT_TRUE(db);
    const QString t = engine() == Engine::SQLite ? "zv.t" : "t";
    db->exec("CREATE TABLE " + t + " (s varchar(40));");   // a trailing ';' is fine
    try {
        db->exec("INSERT INTO " + t + " VALUES ('a'); INSERT INTO " + t + " VALUES ('b')");
        FAIL() << "ran two statements";
    } catch (const DbException& e) {
        EXPECT_EQ(e.kind(), DbException::Kind::Other);
        EXPECT_FALSE(e.sql().isEmpty());
    }
    EXPECT_EQ(db->scalar("SELECT count(*) FROM " + t).toInt(), 0);
    // semicolons inside literals, quoted names and comments are no statement end
    db->exec("INSERT INTO " + t + " VALUES ('x;y') -- ; comment");
    db->exec("INSERT INTO " + t + " VALUES (?) /* ; */", {"a;b"});
    EXPECT_EQ(db->scalar("SELECT count(*) FROM " + t + " WHERE s LIKE '%;%'").toInt(), 2);
}

TEST_P(DatabaseTest, EngineErrorCarriesListAndStatement) {
    auto db = makeDatabase(Content::Empty);
    ASSERT_TRUE(db);
    try {
        db->exec("SELECT * FROM zv.no_such_table WHERE a = ?", {1});
        FAIL();
    } catch (const DbException& e) {
        EXPECT_EQ(e.kind(), DbException::Kind::Other);
        ASSERT_EQ(e.errors().size(), 1);
        EXPECT_TRUE(e.errors()[0].description.contains("no_such_table")) << e.errors()[0].description.toStdString();
        EXPECT_EQ(e.sql(), "SELECT * FROM zv.no_such_table WHERE a = ?");
        if (engine() == Engine::PostgreSQL)
            EXPECT_EQ(e.errors()[0].sqlState, "42P01");
        else
            EXPECT_EQ(e.errors()[0].number, 1);   // SQLITE_ERROR
    }
}

// A save that fails at its third statement leaves the database as it was.
TEST_P(DatabaseTest, FailureAtThirdStatementRollsEverythingBack) {
    auto db = makeDatabase(Content::Empty);
    ASSERT_TRUE(db);
    const QString t = engine() == Engine::SQLite ? "zv.t" : "t";
    db->exec("CREATE TABLE " + t + " (n integer)");
    db->exec("INSERT INTO " + t + " VALUES (1)");
    db->failAtStatement(3);
    try {
        auto tx = db->begin();
        db->exec("INSERT INTO " + t + " VALUES (2)");
        db->exec("UPDATE " + t + " SET n = n + 10");
        db->exec("INSERT INTO " + t + " VALUES (3)");   // fails
        db->exec("INSERT INTO " + t + " VALUES (4)");
        tx.commit();
        FAIL() << "no failure";
    } catch (const DbException& e) {
        EXPECT_EQ(e.kind(), DbException::Kind::Other);
        EXPECT_EQ(e.sql(), "INSERT INTO " + t + " VALUES (3)");
    }
    EXPECT_FALSE(db->inTransaction());
    auto rs = db->select("SELECT n FROM " + t);
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(rs.value(0, "n").toInt(), 1);
    // another connection sees the same
    db->exec("INSERT INTO " + t + " VALUES (5)");   // the hook fired once only
    EXPECT_EQ(db->scalar("SELECT count(*) FROM " + t).toInt(), 2);
}

// A caller that catches a failed statement and commits anyway must not be told
// the save worked (PostgreSQL would silently roll back such a commit).
// One statement prepared once and run for each list of values: every run
// counts, null and text values travel, and a run that fails stops the rest
// with the statement in the error (and the injected failure counts runs).
TEST_P(DatabaseTest, ExecManyRunsOneStatementForEachListOfValues) {
    auto db = makeDatabase(Content::Empty);
    ASSERT_TRUE(db);
    const QString t = engine() == Engine::SQLite ? "zv.m" : "m";
    db->exec("CREATE TABLE " + t + " (n integer PRIMARY KEY, s varchar(10))");
    const QString insert = "INSERT INTO " + t + " (n, s) VALUES (?, ?), (?, ?)";
    EXPECT_EQ(db->execMany(insert, {{1, "a", 2, QVariant()}, {3, "c", 4, "d"}, {5, "e", 6, "f"}}), 6);
    EXPECT_EQ(db->lastRowsAffected(), 6);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM " + t + " WHERE s IS NULL").toInt(), 1);
    EXPECT_EQ(db->scalar("SELECT s FROM " + t + " WHERE n = 4").toString(), "d");
    EXPECT_EQ(db->execMany(insert, {}), 0);

    // The second run repeats a key: the third never runs.
    try {
        db->execMany(insert, {{7, "g", 8, "h"}, {1, "x", 9, "i"}, {10, "j", 11, "k"}});
        FAIL() << "no failure";
    } catch (const DbException& e) {
        EXPECT_EQ(e.sql(), insert);
    }
    EXPECT_EQ(db->scalar("SELECT count(*) FROM " + t + " WHERE n >= 10").toInt(), 0);
    // Each run is a statement for the failure injection.
    db->failAtStatement(2);
    EXPECT_THROW(db->execMany(insert, {{20, "a", 21, "b"}, {22, "c", 23, "d"}}), DbException);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM " + t + " WHERE n >= 20").toInt(), 2);
}

TEST_P(DatabaseTest, CommitAfterAFailedStatementThrows) {
    auto db = makeDatabase(Content::Empty);
    ASSERT_TRUE(db);
    const QString t = engine() == Engine::SQLite ? "zv.t" : "t";
    db->exec("CREATE TABLE " + t + " (n integer PRIMARY KEY)");
    auto tx = db->begin();
    db->exec("INSERT INTO " + t + " VALUES (1)");
    EXPECT_THROW(db->exec("INSERT INTO " + t + " VALUES (1)"), DbException);
    EXPECT_THROW(tx.commit(), DbException);
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(db->scalar("SELECT count(*) FROM " + t).toInt(), 0);
}

// A commit that the engine refuses (a deferred constraint) is a failure, and
// nothing of the transaction stays.
TEST_P(DatabaseTest, RefusedCommitThrowsAndLeavesNothing) {
    auto db = makeDatabase(Content::Empty);
    ASSERT_TRUE(db);
    const QString p = engine() == Engine::SQLite ? "zv.parent" : "parent";
    const QString c = engine() == Engine::SQLite ? "zv.child" : "child";
    if (engine() == Engine::SQLite)
        db->exec("PRAGMA foreign_keys = ON");
    db->exec("CREATE TABLE " + p + " (id integer PRIMARY KEY)");
    db->exec("CREATE TABLE " + c + " (pid integer REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED)");
    auto tx = db->begin();
    db->exec("INSERT INTO " + c + " (pid) VALUES (99)");   // accepted until the commit
    EXPECT_THROW(tx.commit(), DbException);
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(db->scalar("SELECT count(*) FROM " + c).toInt(), 0);
    db->exec("INSERT INTO " + p + " (id) VALUES (1)");   // the connection goes on working
    EXPECT_EQ(db->scalar("SELECT count(*) FROM " + p).toInt(), 1);
}

// Another connection that holds the write lock for `holdMs` from its own
// thread (a connection belongs to the thread that opened it); started() is
// true once it holds the lock.
class LockHolder {
public:
    LockHolder(const QString& dsn, int holdMs)
        : thread_([this, dsn, holdMs] {
              try {
                  auto db = Database::open(dsn, QStringLiteral("admin"), QStringLiteral("admin"));
                  auto tx = db->begin();
                  db->exec(QStringLiteral("UPDATE zv.dummy SET dummy_col = 7"));
                  started_ = true;
                  QThread::msleep(holdMs);
                  tx.commit();
              } catch (...) {
                  started_ = true;
                  failed_ = true;
              }
          }) {
        while (!started_) QThread::msleep(5);
    }
    ~LockHolder() { thread_.join(); }
    bool failed() const { return failed_; }

private:
    std::atomic<bool> started_{false}, failed_{false};
    std::thread thread_;
};

// Restores the retry time of busy writes when the test ends.
struct BusyRetryTime {
    explicit BusyRetryTime(int ms) { Database::setBusyRetryTime(ms); }
    ~BusyRetryTime() { Database::setBusyRetryTime(0); }
};

// SQLite: a write transaction takes the write lock at its start, so a second
// writer waits (up to the busy timeout) at begin(), not halfway through a save;
// readers go on reading.
TEST_P(DatabaseTest, SecondWriterWaitsAtBeginThenGivesUp) {
    ASSERT_TRUE(makeDatabase(Content::Demo));
    auto a = connectAs("tech", "tech");
    auto b = connectAs("super", "super");
    b->setBusyTimeout(300);
    const BusyRetryTime noRetry(1);   // given up at once, as if the retry time had passed
    auto txA = a->begin();
    a->exec("UPDATE zv.dummy SET dummy_col = 1");
    // The writer that gives up is told that another program holds the
    // database, not the engine's "database is locked".
    auto expectBusy = [](const std::function<void()>& work) {
        try {
            work();
            ADD_FAILURE() << "no failure";
        } catch (const DbException& e) {
            EXPECT_EQ(e.kind(), DbException::Kind::Busy) << e.message().toStdString();
            EXPECT_EQ(e.message(), databaseBusyMessage());
            ASSERT_FALSE(e.errors().isEmpty());   // the engine's own report stays for the log
        }
    };
    if (engine() == Engine::SQLite) {
        expectBusy([&] { auto txB = b->begin(); });
        EXPECT_FALSE(b->inTransaction());
    } else {
        // The server queues writers; a lock timeout set on the session ends the wait the same way.
        b->exec("SET lock_timeout = 300");
        expectBusy([&] { b->exec("UPDATE zv.dummy SET dummy_col = 3"); });
        b->exec("SET lock_timeout = 0");
    }
    EXPECT_EQ(b->scalar("SELECT dummy_col FROM zv.dummy").toInt(), 0);   // not yet committed
    txA.commit();
    auto txB = b->begin();
    b->exec("UPDATE zv.dummy SET dummy_col = 2");
    txB.commit();
    EXPECT_EQ(a->scalar("SELECT dummy_col FROM zv.dummy").toInt(), 2);
}

// SQLite: a write kept out by another writer for longer than the busy
// timeout is tried again within the retry time and goes through once the
// other has committed: a statement of its own, the start of a transaction
// and a whole transaction (retryWhileBusy). Beyond the retry time it fails
// with the plain busy message. PostgreSQL queues the writers itself.
TEST_P(DatabaseTest, AWriteKeptOutLongerThanTheBusyTimeoutIsTriedAgain) {
    ASSERT_TRUE(makeDatabase(Content::Demo));
    const BusyRetryTime retry(4000);
    auto b = connectAs("super", "super");
    b->setBusyTimeout(200);
    QElapsedTimer t;
    {
        LockHolder other(dsn(), 900);
        t.start();
        b->exec("UPDATE zv.dummy SET dummy_col = 1");
        EXPECT_GE(t.elapsed(), 700);
        ASSERT_FALSE(other.failed());
    }
    EXPECT_EQ(b->scalar("SELECT dummy_col FROM zv.dummy").toInt(), 1);
    {
        LockHolder other(dsn(), 900);
        b->retryWhileBusy([&] {
            auto tx = b->begin();
            b->exec("UPDATE zv.dummy SET dummy_col = dummy_col + 1");
            tx.commit();
        });
        ASSERT_FALSE(other.failed());
    }
    EXPECT_EQ(b->scalar("SELECT dummy_col FROM zv.dummy").toInt(), 8);

    // A write of several statements refused as busy halfway is run again
    // whole (SQLite only: the server never says busy without a lock timeout).
    int attempts = 0;
    auto flaky = [&] {
        auto tx = b->begin();
        b->exec("UPDATE zv.dummy SET dummy_col = dummy_col + 1");
        if (++attempts < 3)
            throw DbException(DbException::Kind::Busy, databaseBusyMessage(), {{}}, QStringLiteral("UPDATE"));
        tx.commit();
    };
    if (engine() == Engine::SQLite) {
        b->retryWhileBusy(flaky);
        EXPECT_EQ(attempts, 3);
        EXPECT_EQ(b->scalar("SELECT dummy_col FROM zv.dummy").toInt(), 9);
    } else {
        EXPECT_THROW(b->retryWhileBusy(flaky), DbException);
        EXPECT_EQ(attempts, 1);
    }

    // Held longer than the retry time: the plain busy message, after about
    // the retry time.
    if (engine() == Engine::SQLite) {
        LockHolder other(dsn(), 6000);
        t.restart();
        try {
            b->exec("UPDATE zv.dummy SET dummy_col = 3");
            ADD_FAILURE() << "no failure";
        } catch (const DbException& e) {
            EXPECT_EQ(e.kind(), DbException::Kind::Busy);
            EXPECT_EQ(e.message(), databaseBusyMessage());
        }
        EXPECT_GE(t.elapsed(), 3500);
        EXPECT_LT(t.elapsed(), 5500);
    }
}

// A database that was read-only when the connection was opened (SQLite: the
// file; PostgreSQL: default_transaction_read_only): the write is refused,
// and once the database is writable the next attempt on the same connection
// goes through, the session's segregation views included.
TEST_P(DatabaseTest, AConnectionRefusedAsReadOnlyIsReopenedForTheNextAttempt) {
    auto owner = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(owner);
    ASSERT_TRUE(setDatabaseReadOnly(true));
    auto db = connectAs("east", "east");
    // The user list gives the account another code meanwhile: the session
    // keeps the code it logged on with until it logs on again.
    ASSERT_TRUE(setDatabaseReadOnly(false));
    owner->exec("UPDATE zv.userlist SET I4240 = 'WEST' WHERE zvuser = 'east'");
    ASSERT_TRUE(setDatabaseReadOnly(true));
    const QString view = db->dialect().assetView(QStringLiteral("EAST"), QStringLiteral("calibration"));
    const QString insert = QStringLiteral("INSERT INTO ") + view + QStringLiteral(" (ctag, mtag, cdsrc) VALUES (?, ?, ?)");
    try {
        auto tx = db->begin();
        db->exec(insert, {QStringLiteral("C-READONLY-1"), QStringLiteral("ME100"), QStringLiteral("TSL")});
        tx.commit();
        ADD_FAILURE() << "a read-only database took the write";
    } catch (const DbException& e) {
        const QString text = e.errors().isEmpty() ? e.message() : e.errors().front().description;
        EXPECT_TRUE(text.contains(QLatin1String("read-only")) || text.contains(QLatin1String("readonly")))
            << text.toStdString();
    }
    EXPECT_FALSE(db->inTransaction());

    ASSERT_TRUE(setDatabaseReadOnly(false));
    auto tx = db->begin();
    db->exec(insert, {QStringLiteral("C-READONLY-2"), QStringLiteral("ME100"), QStringLiteral("TSL")});
    EXPECT_EQ(db->lastRowsAffected(), 1);
    tx.commit();
    EXPECT_EQ(owner->scalar("SELECT count(*) FROM zv.calibration WHERE ctag LIKE 'C-READONLY-%'").toInt(), 1);
    // The same account and its segregation: a unit of another code stays out.
    EXPECT_EQ(db->user(), QStringLiteral("east"));
    EXPECT_THROW(db->exec(insert, {QStringLiteral("C-READONLY-3"), QStringLiteral("MW200"), QStringLiteral("TSL")}),
                 DbException);
    EXPECT_EQ(owner->scalar("SELECT count(*) FROM zv.calibration WHERE ctag LIKE 'C-READONLY-%'").toInt(), 1);
}

// PostgreSQL: the server ended the session's process (an administrator, a
// server going down). The next statement opens the connection again with the
// same account and the session's settings, without a new log-on; the
// segregation views and a statement kept prepared read as before. A
// connection that dies inside a transaction fails its statement as a server
// that cannot be reached, and the transaction with it; the next statement
// outside it goes through, and nothing of the transaction stays.
TEST_P(DatabaseTest, AConnectionTheServerEndedIsOpenedAgainForTheNextStatement) {
    if (!isPostgres()) GTEST_SKIP() << "an embedded database has no server";
    auto owner = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(owner);
    auto db = connectAs("east", "east");
    const QString view = db->dialect().assetView(QStringLiteral("EAST"), QStringLiteral("inventory"));
    const QString read = QStringLiteral("SELECT count(*) FROM ") + view + QStringLiteral(" WHERE I4201 <> ?");
    const int seen = db->scalar(read, {QStringLiteral("none")}).toInt();   // kept prepared from here on
    ASSERT_GT(seen, 0);
    EXPECT_EQ(db->scalar(read, {QStringLiteral("none")}).toInt(), seen);

    ASSERT_TRUE(endServerSession(*db));
    EXPECT_EQ(db->scalar(read, {QStringLiteral("none")}).toInt(), seen);
    EXPECT_FALSE(db->connectionLost());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT session_user")).toString(), QStringLiteral("east"));
    EXPECT_EQ(db->scalar(QStringLiteral("SHOW client_min_messages")).toString(), QStringLiteral("warning"));

    const QString calibration = db->dialect().assetView(QStringLiteral("EAST"), QStringLiteral("calibration"));
    const QString insert =
        QStringLiteral("INSERT INTO ") + calibration + QStringLiteral(" (ctag, mtag, cdsrc) VALUES (?, ?, ?)");
    {
        auto tx = db->begin();
        db->exec(insert, {QStringLiteral("C-LOST-1"), QStringLiteral("ME100"), QStringLiteral("TSL")});
        ASSERT_TRUE(endServerSession(*db));
        try {
            db->exec(insert, {QStringLiteral("C-LOST-2"), QStringLiteral("ME100"), QStringLiteral("TSL")});
            ADD_FAILURE() << "a statement went through on a connection the server ended";
        } catch (const DbException& e) {
            EXPECT_EQ(e.kind(), DbException::Kind::Unreachable) << e.what();
            EXPECT_EQ(e.message(), QStringLiteral("The database server of \"TslTest\" cannot be reached.")) << e.what();
            EXPECT_FALSE(e.errors().front().description.isEmpty());
        }
        EXPECT_TRUE(db->connectionLost());
        EXPECT_THROW(tx.commit(), DbException);
    }
    EXPECT_FALSE(db->inTransaction());
    auto tx = db->begin();
    db->exec(insert, {QStringLiteral("C-LOST-3"), QStringLiteral("ME100"), QStringLiteral("TSL")});
    tx.commit();
    EXPECT_FALSE(db->connectionLost());
    EXPECT_EQ(owner->scalar("SELECT count(*) FROM zv.calibration WHERE ctag LIKE 'C-LOST-%'").toInt(), 1);
    EXPECT_EQ(owner->scalar("SELECT count(*) FROM zv.calibration WHERE ctag = 'C-LOST-3'").toInt(), 1);
}

// Stop reaches the statement that runs now, also after the connection was
// opened again (PostgreSQL: the server ended the session; SQLite: opened
// again for a write once a read-only database became writable), and does
// nothing once the connection is gone.
TEST_P(DatabaseTest, StopReachesTheConnectionOpenedAgain) {
    auto owner = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(owner);
    std::shared_ptr<Database> db;
    std::function<void()> stop;
    if (isPostgres()) {
        db = connectAs("east", "east");
        stop = db->interrupter();
        ASSERT_TRUE(endServerSession(*db));
        EXPECT_EQ(db->scalar("SELECT 1").toInt(), 1);   // opened again
    } else {
        ASSERT_TRUE(setDatabaseReadOnly(true));
        db = connectAs("east", "east");
        stop = db->interrupter();
        const QString write = "UPDATE zv.userlist SET name = name WHERE zvuser = 'east'";
        EXPECT_THROW(db->exec(write), DbException);
        ASSERT_TRUE(setDatabaseReadOnly(false));
        db->exec(write);   // opened again
    }
    const QString slow = isPostgres() ? QStringLiteral("SELECT pg_sleep(3)")
                                      : QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                                                       "WHERE n < 100000000) SELECT count(*) FROM c");
    std::atomic<bool> ran{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop();
        ran = true;
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(db->scalar(slow), DbException);
    const qint64 ms = timer.elapsed();
    stopper.join();
    EXPECT_TRUE(ran.load());
    EXPECT_LT(ms, 2000) << "the statement ran on after Stop";
    // The connection is usable afterwards, and Stop without a statement
    // does nothing.
    stop();
    EXPECT_EQ(db->scalar("SELECT 2").toInt(), 2);
    db.reset();
    stop();   // the connection is gone: nothing is reached
}

// PostgreSQL: a server that refuses the account when the session is opened
// again (its password changed, its log-on withdrawn while the program ran)
// is said as a refusal, as at log-on, on every attempt; once the account is
// let in again the next attempt goes through.
TEST_P(DatabaseTest, AReconnectTheServerRefusesIsSaidAsARefusal) {
    if (!isPostgres()) GTEST_SKIP() << "an embedded database has no server";
    auto owner = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(owner);
    const auto ci = parseConnInfo(adminConnInfo());
    auto admin = Database::open(ci.server, ci.user, ci.password);
    // An account of the test's own: roles belong to the whole cluster.
    const QString role = QStringLiteral("tsl_refused_%1").arg(QCoreApplication::applicationPid());
    admin->exec(QStringLiteral("DROP ROLE IF EXISTS ") + role);
    admin->exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'first-pw'").arg(role));
    // Only the laboratory's accounts may connect to its database.
    admin->exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2")
                    .arg(admin->scalar(QStringLiteral("SELECT current_database()")).toString(), role));
    struct Case {
        const char* what;
        QString refuse, admit, said;
    };
    // A log-on withdrawn with the password still right is an account
    // retired, and said so.
    const Case cases[] = {
        {"password changed", QStringLiteral("ALTER ROLE %1 PASSWORD 'changed-pw'").arg(role),
         QStringLiteral("ALTER ROLE %1 PASSWORD 'first-pw'").arg(role),
         QStringLiteral("The server refused the user or password.")},
        {"log-on withdrawn", QStringLiteral("ALTER ROLE %1 NOLOGIN").arg(role),
         QStringLiteral("ALTER ROLE %1 LOGIN").arg(role),
         QStringLiteral("The account %1 is retired: it may no longer log on.").arg(role)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto db = Database::open(dsn(), role, QStringLiteral("first-pw"));
        admin->exec(c.refuse);
        ASSERT_TRUE(endServerSession(*db));
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                db->scalar(QStringLiteral("SELECT 1"));
                ADD_FAILURE() << "the server let the account in";
            } catch (const DbException& e) {
                EXPECT_EQ(e.kind(), DbException::Kind::Refused) << e.what();
                EXPECT_EQ(e.message(), c.said) << e.what();
            }
            EXPECT_TRUE(db->connectionLost());
        }
        admin->exec(c.admit);
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT session_user")).toString(), role);
        EXPECT_FALSE(db->connectionLost());
    }
    admin->exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = ?"), {role});
    admin->exec(QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM %2")
                    .arg(admin->scalar(QStringLiteral("SELECT current_database()")).toString(), role));
    admin->exec(QStringLiteral("DROP ROLE IF EXISTS ") + role);
}

// PostgreSQL: the program's write transactions run READ COMMITTED (each
// statement sees what was committed before it), whatever isolation the
// database gives a transaction by default; its read transactions keep one
// state of the database.
TEST_P(DatabaseTest, WriteTransactionsReadCommittedWhateverTheDatabasesDefault) {
    if (!isPostgres()) GTEST_SKIP() << "SQLite's writer holds the whole database";
    auto owner = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(owner);
    const auto ci = parseConnInfo(adminConnInfo());
    auto admin = Database::open(ci.server, ci.user, ci.password);
    const QString name = owner->scalar(QStringLiteral("SELECT current_database()")).toString();
    admin->exec(QStringLiteral("ALTER DATABASE %1 SET default_transaction_isolation = 'repeatable read'")
                    .arg(admin->dialect().quoteIdent(name)));
    auto db = connectAs("east", "east");
    auto other = connectAs("admin", "admin");
    ASSERT_EQ(db->scalar(QStringLiteral("SHOW default_transaction_isolation")).toString(), "repeatable read");
    const QString count = QStringLiteral("SELECT count(*) FROM zv.calibration WHERE ctag LIKE 'C-ISO-%'");
    const QString insert = QStringLiteral("INSERT INTO zv.calibration (ctag, mtag, cdsrc) VALUES (?, 'ME100', 'TSL')");
    {
        auto tx = db->begin();
        EXPECT_EQ(db->scalar(QStringLiteral("SHOW transaction_isolation")).toString(), "read committed");
        EXPECT_EQ(db->scalar(count).toInt(), 0);
        other->exec(insert, {QStringLiteral("C-ISO-1")});
        EXPECT_EQ(db->scalar(count).toInt(), 1) << "a commit of another session after the first statement";
        tx.commit();
    }
    {
        auto tx = db->tryBegin(1000);
        ASSERT_TRUE(tx);
        EXPECT_EQ(db->scalar(QStringLiteral("SHOW transaction_isolation")).toString(), "read committed");
        tx->commit();
    }
    {
        auto tx = db->beginRead();
        EXPECT_EQ(db->scalar(QStringLiteral("SHOW transaction_isolation")).toString(), "repeatable read");
        EXPECT_EQ(db->scalar(count).toInt(), 1);
        other->exec(insert, {QStringLiteral("C-ISO-2")});
        EXPECT_EQ(db->scalar(count).toInt(), 1);
        tx.commit();
    }
}

namespace {

// What Qt's drivers say on the terminal while it is installed.
class DriverWarnings {
public:
    DriverWarnings() { previous_ = qInstallMessageHandler(&DriverWarnings::collect); }
    ~DriverWarnings() { qInstallMessageHandler(previous_); }
    static QStringList& said() {
        static QStringList lines;
        return lines;
    }

private:
    static void collect(QtMsgType, const QMessageLogContext&, const QString& text) { said() << text; }
    QtMessageHandler previous_ = nullptr;
};

} // namespace

// PostgreSQL: the statements a connection keeps prepared go quietly with a
// connection the server ended: when it is opened again, and when it is
// closed while the server is gone (the server freed them with the session;
// Qt's driver would try to free each one and say on the terminal that it
// could not).
TEST_P(DatabaseTest, StatementsOfAConnectionTheServerEndedGoQuietly) {
    if (!isPostgres()) GTEST_SKIP() << "an embedded database has no server";
    auto owner = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(owner);
    auto db = connectAs("east", "east");
    const QString view = db->dialect().assetView(QStringLiteral("EAST"), QStringLiteral("inventory"));
    const auto read = [&](int i) {
        return QStringLiteral("SELECT count(*) FROM ") + view + QStringLiteral(" WHERE I4201 <> ? AND %1 = %1").arg(i);
    };
    const auto readAll = [&] {
        for (int i = 0; i < 30; ++i) db->scalar(read(i), {QStringLiteral("none")});
    };
    readAll();
    DriverWarnings::said().clear();
    {
        DriverWarnings warnings;
        ASSERT_TRUE(endServerSession(*db));
        EXPECT_GT(db->scalar(read(1), {QStringLiteral("none")}).toInt(), 0);   // opened again
        readAll();
        // A statement in a transaction meets the end.
        auto tx = db->begin();
        ASSERT_TRUE(endServerSession(*db));
        EXPECT_THROW(db->exec(read(2), {QStringLiteral("none")}), DbException);
        tx.rollback();
        EXPECT_GT(db->scalar(read(3), {QStringLiteral("none")}).toInt(), 0);
        readAll();
        ASSERT_TRUE(endServerSession(*db));
        db.reset();   // closed with the server's side gone
    }
    EXPECT_TRUE(DriverWarnings::said().filter(QStringLiteral("Unable to free statement")).isEmpty())
        << DriverWarnings::said().join(QLatin1Char('\n')).toStdString();
}

// PostgreSQL: the server stopped and started again (a cluster of the test's
// own). While it is away every attempt, a read or a write, fails alike, as a
// server that cannot be reached, and the connection stays ready to be opened
// again; the first attempt after the server is back goes through.
TEST_P(DatabaseTest, WhileTheServerIsAwayEveryAttemptFailsAlikeAndTheFirstAfterItGoesThrough) {
    if (!isPostgres()) GTEST_SKIP() << "an embedded database has no server";
    tsl::test::PrivateCluster cluster;
    if (!cluster.start()) GTEST_SKIP() << "no cluster of the test's own: " << cluster.error().toStdString();
    tsl::test::ScopedTestCluster use(cluster.connInfo());
    auto owner = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(owner);
    auto db = connectAs("east", "east");
    const QString read = QStringLiteral("SELECT count(*) FROM ") +
                         db->dialect().assetView(QStringLiteral("EAST"), QStringLiteral("inventory"));
    const int seen = db->scalar(read).toInt();
    const QString insert = QStringLiteral("INSERT INTO ") +
                           db->dialect().assetView(QStringLiteral("EAST"), QStringLiteral("calibration")) +
                           QStringLiteral(" (ctag, mtag, cdsrc) VALUES (?, ?, ?)");

    ASSERT_TRUE(cluster.stopServer());
    const std::vector<std::pair<const char*, std::function<void()>>> attempts = {
        {"read", [&] { db->scalar(read); }},
        {"read again", [&] { db->select(read); }},
        {"write", [&] {
             auto tx = db->begin();
             db->exec(insert, {QStringLiteral("C-AWAY-1"), QStringLiteral("ME100"), QStringLiteral("TSL")});
             tx.commit();
         }},
        {"write lock", [&] { (void)db->tryBegin(1000); }},
    };
    for (const auto& [what, attempt] : attempts) {
        SCOPED_TRACE(what);
        try {
            attempt();
            ADD_FAILURE() << "went through while the server was away";
        } catch (const DbException& e) {
            EXPECT_EQ(e.kind(), DbException::Kind::Unreachable) << e.what();
            EXPECT_EQ(e.message(), QStringLiteral("The database server of \"TslTest\" cannot be reached.")) << e.what();
        }
        EXPECT_TRUE(db->connectionLost());
        EXPECT_FALSE(db->inTransaction());
    }

    ASSERT_TRUE(cluster.startServer());
    EXPECT_EQ(db->scalar(read).toInt(), seen);
    EXPECT_FALSE(db->connectionLost());
    auto tx = db->begin();
    db->exec(insert, {QStringLiteral("C-AWAY-2"), QStringLiteral("ME100"), QStringLiteral("TSL")});
    tx.commit();
    auto check = connectAs("zv", "zv");
    EXPECT_EQ(check->scalar("SELECT count(*) FROM zv.calibration WHERE ctag LIKE 'C-AWAY-%'").toInt(), 1);
}

// A write refused by the connection's own guard (SQLite: PRAGMA query_only,
// as a report's read-only session sets it; a write inside a read
// transaction) fails that statement only: the connection is not opened
// again, so its TEMP state stays, and the next write goes through.
TEST_P(DatabaseTest, AWriteRefusedByTheConnectionsOwnGuardKeepsTheSession) {
    ASSERT_TRUE(makeDatabase(Content::Demo));
    auto db = connectAs("east", "east");
    db->exec("CREATE TEMP TABLE tsl_probe (n integer)");
    db->exec("INSERT INTO tsl_probe VALUES (1)");
    const QString view = db->dialect().assetView(QStringLiteral("EAST"), QStringLiteral("calibration"));
    const QString insert = QStringLiteral("INSERT INTO ") + view + QStringLiteral(" (ctag, mtag, cdsrc) VALUES (?, ?, ?)");

    struct Guard {
        const char* name;
        std::function<void()> on, off;
    };
    // (A read transaction of SQLite's may write: only PostgreSQL's refuses.)
    std::unique_ptr<Transaction> readTx;
    std::vector<Guard> guards;
    if (engine() == Engine::SQLite)
        guards.push_back({"query_only", [&] { db->exec("PRAGMA query_only = 1"); },
                          [&] { db->exec("PRAGMA query_only = 0"); }});
    else
        guards.push_back({"read transaction", [&] { readTx = std::make_unique<Transaction>(db->beginRead()); },
                          [&] { readTx.reset(); }});
    int n = 0;
    for (const Guard& g : guards) {
        SCOPED_TRACE(g.name);
        g.on();
        EXPECT_THROW(db->exec(insert, {QStringLiteral("C-GUARD-%1").arg(++n), QStringLiteral("ME100"), QStringLiteral("TSL")}),
                     DbException);
        g.off();
        auto tx = db->begin();
        db->exec(insert, {QStringLiteral("C-GUARD-OK-%1").arg(n), QStringLiteral("ME100"), QStringLiteral("TSL")});
        EXPECT_EQ(db->lastRowsAffected(), 1);   // the view's insert counter is still there
        tx.commit();
        EXPECT_EQ(db->scalar("SELECT n FROM tsl_probe").toInt(), 1);
    }
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.calibration WHERE ctag LIKE 'C-GUARD-OK-%'").toInt(),
              int(guards.size()));
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.calibration WHERE ctag LIKE 'C-GUARD-_'").toInt(), 0);
}

// SQLite keeps readers and the writer apart: a read transaction under way
// neither keeps another connection's write from committing nor sees it
// (PostgreSQL behaves so by itself).
TEST_P(DatabaseTest, AReaderDoesNotKeepAWriterFromCommitting) {
    ASSERT_TRUE(makeDatabase(Content::Demo));
    auto reader = connectAs("tech", "tech");
    auto writer = connectAs("super", "super");
    writer->setBusyTimeout(200);
    const BusyRetryTime noRetry(1);
    auto read = reader->beginRead();
    EXPECT_EQ(reader->scalar("SELECT dummy_col FROM zv.dummy").toInt(), 0);
    {
        auto tx = writer->begin();
        writer->exec("UPDATE zv.dummy SET dummy_col = 5");
        EXPECT_NO_THROW(tx.commit());
    }
    EXPECT_EQ(reader->scalar("SELECT dummy_col FROM zv.dummy").toInt(), 0);   // its own state
    read.commit();
    EXPECT_EQ(reader->scalar("SELECT dummy_col FROM zv.dummy").toInt(), 5);
}

namespace {

// A colleague whose account may write the file this program may not (root's
// override of file modes, taken back on the colleague's own thread): opens
// the file, adds `rows` rows, checkpoints them into the file and, unless told
// to stay, closes it again, as the last program on it (which takes the -wal
// and -shm files away). Stays open until the object goes.
class Colleague {
public:
    Colleague(const QString& path, int rows, bool stay) {
        std::promise<QString> written;
        auto result = written.get_future();
        thread_ = std::thread([this, path, rows, stay, w = std::move(written)]() mutable {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct data[2] = {};
            ::syscall(SYS_capget, &header, data);
            data[0].effective |= 1u << CAP_DAC_OVERRIDE;
            ::syscall(SYS_capset, &header, data);
            QString error;
            {
                std::shared_ptr<Database> db;
                try {
                    db = Database::openSqliteFile(path, false);
                    std::vector<QVariantList> runs;
                    for (int i = 0; i < rows; ++i) runs.push_back({QString(200, QLatin1Char('a' + i % 26))});
                    auto tx = db->begin();
                    db->execMany(QStringLiteral("INSERT INTO zv.t63 (pad) VALUES (?)"), runs);
                    tx.commit();
                    db->exec(QStringLiteral("PRAGMA zv.wal_checkpoint(TRUNCATE)"));
                } catch (const DbException& e) {
                    error = e.message() + QLatin1Char(' ') + e.errors().front().description;
                }
                if (!stay) db.reset();
                w.set_value(error);
                if (stay) close_.get_future().wait();
            }
        });
        error = result.get();
    }
    ~Colleague() {
        close_.set_value();
        thread_.join();
    }
    QString error;

private:
    std::promise<void> close_;
    std::thread thread_;
};

} // namespace

// SQLite: a file this program may not write is read as one that nothing
// writes (immutable: no lock, no -wal read, its pages kept). A colleague
// with the right to write it (or any program once a full disk has room
// again) adds rows and checkpoints them: each reader of this program, with a
// page cache far smaller than the file, sees before its next read that the
// file changed and reads what is stored (an ordinary read-only open once the
// -shm file is there), whole and in order; so it does again after more rows.
TEST_P(DatabaseTest, AReaderOfAFileItCannotWriteSeesWhatAnotherProgramWritesAndCheckpoints) {
    if (isPostgres()) GTEST_SKIP() << "a server keeps its own files";
    if (::geteuid() != 0) GTEST_SKIP() << "a colleague with rights this test lacks needs root's override of file modes";
    {
        auto owner = makeDatabase(Content::StandIn);
        ASSERT_TRUE(owner);
        owner->exec("CREATE TABLE zv.t63 (id INTEGER PRIMARY KEY, pad TEXT)");
        owner->exec("INSERT INTO zv.t63 (pad) VALUES ('first')");
    }
    ASSERT_TRUE(makeSqliteUnwritable(tsl::test::Unwritable::File));
    const QString path = sqlitePath();
    // Two connections of the program, as the session's and a report's.
    std::vector<std::shared_ptr<Database>> readers{Database::openSqliteFile(path, false),
                                                   Database::openSqliteFile(path, false)};
    for (auto& r : readers) {
        r->exec("PRAGMA zv.cache_size = 8");
        EXPECT_EQ(r->scalar("SELECT count(*) FROM zv.t63").toInt(), 1);
    }
    int stored = 1;
    struct Step {
        int added;
        bool colleagueStays;
    };
    // The colleague's program closes the file (it takes the -wal and -shm
    // files away), stays open on it, and closes it while the readers hold it.
    for (const Step& step : {Step{4000, false}, Step{1500, true}, Step{700, false}}) {
        SCOPED_TRACE(step.added);
        Colleague colleague(path, step.added, step.colleagueStays);
        ASSERT_TRUE(colleague.error.isEmpty()) << colleague.error.toStdString();
        stored += step.added;
        for (auto& r : readers) {
            EXPECT_EQ(r->scalar("SELECT count(*) FROM zv.t63").toInt(), stored);
            EXPECT_EQ(r->scalar("SELECT max(id) FROM zv.t63").toInt(), stored);
            EXPECT_EQ(r->scalar("SELECT count(*) FROM zv.t63 WHERE pad = 'first'").toInt(), 1);
            EXPECT_EQ(r->scalar("PRAGMA zv.integrity_check").toString(), QStringLiteral("ok"));
            // This program still may not write it.
            EXPECT_THROW(r->exec("INSERT INTO zv.t63 (pad) VALUES ('mine')"), DbException);
        }
    }
}

// SQLite, a file this program may not write (read as one that nothing
// writes): a read of the program still open on it when another program
// adds rows and checkpoints them keeps the file's old attachment from being
// let go. No statement runs on that attachment, which would count neither
// the rows before nor the rows after: it is refused with a clear error while
// the read is open, and reads what is stored once the read is closed.
TEST_P(DatabaseTest, NoStatementRunsOnAFileKnownToHaveChangedWhileAReadIsOpen) {
    if (isPostgres()) GTEST_SKIP() << "a server keeps its own files";
    if (::geteuid() != 0) GTEST_SKIP() << "a colleague with rights this test lacks needs root's override of file modes";
    {
        auto owner = makeDatabase(Content::StandIn);
        ASSERT_TRUE(owner);
        owner->exec("CREATE TABLE zv.t63 (id INTEGER PRIMARY KEY, pad TEXT)");
        std::vector<QVariantList> rows;
        for (int i = 0; i < 500; ++i) rows.push_back({QString(200, QLatin1Char('x'))});
        owner->execMany("INSERT INTO zv.t63 (pad) VALUES (?)", rows);
    }
    ASSERT_TRUE(makeSqliteUnwritable(tsl::test::Unwritable::File));
    const QString path = sqlitePath();
    auto reader = Database::openSqliteFile(path, false);
    reader->exec("PRAGMA zv.cache_size = 8");
    ASSERT_EQ(reader->scalar("SELECT count(*) FROM zv.t63").toInt(), 500);
    {
        QSqlQuery open = reader->execForward("SELECT id, pad FROM zv.t63 ORDER BY id");
        ASSERT_TRUE(reader->next(open));
        Colleague colleague(path, 4000, false);
        ASSERT_TRUE(colleague.error.isEmpty()) << colleague.error.toStdString();
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                const int n = reader->scalar("SELECT count(*) FROM zv.t63").toInt();
                ADD_FAILURE() << "a statement ran on the file as it was: " << n;
            } catch (const DbException& e) {
                EXPECT_TRUE(e.message().contains("changed by another program while a read of it is still open"))
                    << e.what();
            }
        }
    }
    EXPECT_EQ(reader->scalar("SELECT count(*) FROM zv.t63").toInt(), 4500);
    EXPECT_EQ(reader->scalar("SELECT max(id) FROM zv.t63").toInt(), 4500);
}

// The same file, changed by another program after the reader looked at it
// and before its statement read it (as during a long statement): the read
// does not hand back what it read from both states; it is read again from
// the file as it now is.
TEST_P(DatabaseTest, AReadOverWhichAnotherProgramCheckpointsIsReadAgain) {
    if (isPostgres()) GTEST_SKIP() << "a server keeps its own files";
    if (::geteuid() != 0) GTEST_SKIP() << "a colleague with rights this test lacks needs root's override of file modes";
    {
        auto owner = makeDatabase(Content::StandIn);
        ASSERT_TRUE(owner);
        owner->exec("CREATE TABLE zv.t63 (id INTEGER PRIMARY KEY, pad TEXT)");
        std::vector<QVariantList> rows;
        for (int i = 0; i < 500; ++i) rows.push_back({QString(200, QLatin1Char('x'))});
        owner->execMany("INSERT INTO zv.t63 (pad) VALUES (?)", rows);
    }
    ASSERT_TRUE(makeSqliteUnwritable(tsl::test::Unwritable::File));
    const QString path = sqlitePath();
    auto reader = Database::openSqliteFile(path, false);
    reader->exec("PRAGMA zv.cache_size = 8");
    ASSERT_EQ(reader->scalar("SELECT count(*) FROM zv.t63").toInt(), 500);
    int stored = 500;
    for (const bool asRows : {false, true}) {
        SCOPED_TRACE(asRows ? "select" : "scalar");
        std::unique_ptr<Colleague> colleague;
        bool due = true;
        reader->setBeforeStatement([&](const QString& sql) {
            if (due && sql.contains(QLatin1String("t63"))) {
                due = false;
                colleague = std::make_unique<Colleague>(path, 4000, false);
            }
        });
        const QString sql = "SELECT count(*), max(id), sum(length(pad)) FROM zv.t63";
        const RowSet r = asRows ? reader->select(sql) : RowSet();
        const int count = asRows ? r.value(0, 0).toInt() : reader->scalar(sql).toInt();
        reader->setBeforeStatement(nullptr);
        ASSERT_TRUE(colleague && colleague->error.isEmpty());
        stored += 4000;
        EXPECT_EQ(count, stored);
        if (asRows) {
            EXPECT_EQ(r.value(0, 1).toInt(), stored);
            EXPECT_EQ(r.value(0, 2).toLongLong(), qint64(stored) * 200);
        }
    }
}

// tryBegin waits at most the time given for another writer and then gives
// up with nothing begun; writeLockFree asks without waiting and keeps
// nothing. PostgreSQL queues writers itself: both always go ahead there.
TEST_P(DatabaseTest, TryBeginGivesUpWhileAnotherWriterHoldsTheDatabase) {
    ASSERT_TRUE(makeDatabase(Content::Demo));
    auto a = connectAs("tech", "tech");
    auto b = connectAs("super", "super");
    if (engine() == Engine::SQLite) {
        auto held = a->begin();
        a->exec("UPDATE zv.dummy SET dummy_col = 1");
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(b->tryBegin(300).has_value());
        EXPECT_GE(t.elapsed(), 250);
        EXPECT_FALSE(b->inTransaction());
        EXPECT_FALSE(b->writeLockFree());
        EXPECT_FALSE(b->inTransaction());
        held.commit();
    } else {
        // The server queues writers without limit: a statement of tryBegin's
        // transaction waits for another session's lock (here a row's) that
        // long at most, and is kept out as busy; writeLockFree runs it again
        // without waiting, and keeps nothing of it.
        auto holder = connectAs("zv", "zv");
        auto held = holder->begin();
        holder->exec("UPDATE zv.dummy SET dummy_col = 1");
        {
            auto tx = b->tryBegin(300);
            ASSERT_TRUE(tx.has_value());
            QElapsedTimer t;
            t.start();
            try {
                b->exec("UPDATE zv.dummy SET dummy_col = 3");
                ADD_FAILURE() << "went through a lock another session holds";
            } catch (const DbException& e) {
                EXPECT_EQ(e.kind(), DbException::Kind::Busy) << e.what();
            }
            EXPECT_GE(t.elapsed(), 250);
            EXPECT_LT(t.elapsed(), 5000);
        }
        EXPECT_FALSE(b->inTransaction());
        EXPECT_FALSE(b->writeLockFree());
        EXPECT_FALSE(b->inTransaction());
        held.commit();
    }
    EXPECT_TRUE(b->writeLockFree());
    EXPECT_FALSE(b->inTransaction());
    // Free again: the lock writeLockFree took is given back.
    EXPECT_TRUE(a->writeLockFree());
    {
        auto tx = b->tryBegin(0);
        ASSERT_TRUE(tx.has_value());
        EXPECT_TRUE(b->inTransaction());
        b->exec("UPDATE zv.dummy SET dummy_col = 2");
        if (engine() == Engine::SQLite) EXPECT_FALSE(a->writeLockFree());
        tx->commit();
    }
    EXPECT_EQ(a->scalar("SELECT dummy_col FROM zv.dummy").toInt(), 2);
    auto outer = b->begin();
    EXPECT_THROW((void)b->tryBegin(0), DbException);   // not inside another transaction
}

TEST_P(DatabaseTest, NestedTransactionRollsBackOnlyItsOwnPart) {
    auto db = makeDatabase(Content::Empty);
    ASSERT_TRUE(db);
    const QString t = engine() == Engine::SQLite ? "zv.t" : "t";
    db->exec("CREATE TABLE " + t + " (n integer)");
    {
        auto outer = db->begin();
        db->exec("INSERT INTO " + t + " VALUES (1)");
        {
            auto inner = db->begin();
            db->exec("INSERT INTO " + t + " VALUES (2)");
            EXPECT_THROW(db->exec("INSERT INTO no_table VALUES (3)"), DbException);
        }   // inner rolled back
        db->exec("INSERT INTO " + t + " VALUES (4)");
        outer.commit();
    }
    EXPECT_EQ(db->scalar("SELECT sum(n) FROM " + t).toInt(), 5);
    {
        auto tx = db->begin();
        db->exec("INSERT INTO " + t + " VALUES (100)");
    }   // not committed
    EXPECT_EQ(db->scalar("SELECT sum(n) FROM " + t).toInt(), 5);
}

// 123 rows of which the fourth makes the engine fail as it is read: SQLite's
// JSON function on a text that is no JSON, PostgreSQL's cast of a text that is
// no number.
static QString fourthRowFails(Engine e) {
    const QString rows = "WITH RECURSIVE t(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM t WHERE n < 123) ";
    if (e == Engine::SQLite)
        return rows + "SELECT n, json_extract(CASE WHEN n = 4 THEN '{bad' ELSE n END, '$') AS v FROM t";
    return rows + "SELECT n, (CASE WHEN n = 4 THEN 'x' ELSE n::text END)::integer AS v FROM t";
}

// A row that fails while the rows are read fails the whole read with the
// engine's message: the result is never silently cut short.
TEST_P(DatabaseTest, AnErrorWhileRowsAreReadFailsTheRead) {
    auto db = makeDatabase(Content::Empty);
    ASSERT_TRUE(db);
    const QString sql = fourthRowFails(engine());
    const QString engineText = engine() == Engine::SQLite ? "malformed JSON" : "invalid input syntax for type integer";
    try {
        const RowSet rows = db->select(sql);
        FAIL() << "read " << rows.rowCount() << " rows without a failure";
    } catch (const DbException& e) {
        EXPECT_EQ(e.kind(), DbException::Kind::Other);
        EXPECT_TRUE(e.message().contains(engineText)) << e.message().toStdString();
        ASSERT_FALSE(e.errors().isEmpty());
        EXPECT_TRUE(e.errors()[0].description.contains(engineText)) << e.errors()[0].description.toStdString();
        EXPECT_EQ(e.sql(), sql);
    }
    // Rows read one by one fail the same way, also where the engine hands
    // them over one at a time (PostgreSQL does for a forward-only query): the
    // rows before the failing one come, then the failure.
    EXPECT_THROW(
        {
            QSqlQuery q = db->exec(sql);
            while (db->next(q)) {
            }
        },
        DbException);
    {
        QSqlQuery q(db->qt());
        q.setForwardOnly(true);
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        int read = 0;
        EXPECT_THROW(
            {
                while (db->next(q)) ++read;
            },
            DbException);
        EXPECT_EQ(read, 3);
    }
    // A read transaction in which a read failed does not commit.
    {
        auto tx = db->beginRead();
        EXPECT_THROW(db->select(sql), DbException);
        EXPECT_THROW(tx.commit(), DbException);
    }
    EXPECT_FALSE(db->inTransaction());
    // The connection reads on, and a good read is whole.
    const QString good = QString(sql).replace("n = 4", "n = 0");
    EXPECT_EQ(db->select(good).rowCount(), 123);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM (" + good + ") r").toInt(), 123);
}

TEST_P(DatabaseTest, CatalogAndReturning) {
    auto db = makeDatabase(Content::StandIn);
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->tableExists("DBCONFIG"));
    EXPECT_FALSE(db->tableExists("nothing"));
    const QStringList cols = db->columns("dbconfig");
    EXPECT_TRUE(cols.contains("version", Qt::CaseInsensitive)) << cols.join(",").toStdString();
    db->exec("UPDATE zv.dummy SET dummy_col = ?", {7});
    const QString upd = db->dialect().updateReturning("zv.dummy", "dummy_col = dummy_col + 1", "dummy_col = ?", "dummy_col");
    EXPECT_EQ(db->scalar(upd, {7}).toInt(), 8);
    EXPECT_EQ(db->scalar(upd, {8}).toInt(), 9);
    EXPECT_FALSE(db->scalar(upd, {7}).isValid());   // no row matched
    const QVariant now = db->scalar("SELECT " + db->dialect().currentTimestamp());
    const QDateTime t = now.toDateTime();
    ASSERT_TRUE(t.isValid()) << now.toString().toStdString();
    EXPECT_LT(qAbs(t.secsTo(QDateTime::currentDateTime())), 120);
}

TSL_DB_TEST_SUITE(DatabaseTest);
