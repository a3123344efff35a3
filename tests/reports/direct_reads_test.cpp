// The reads that take their rows straight from the engine (a chooser's list,
// a report's dataset, a read the connection keeps prepared) hold what the
// plain read through Qt's driver holds, on results of no row to three rows
// and every kind of value, on both engines; they fail as the plain read
// fails. On SQLite they run on statements of the database layer's own, and
// the one progress handler of a connection serves every user of it.
#include "core/dates.h"
#include "core/list_rows.h"
#include "reports/report.h"
#include "reports/report_data.h"
#include "reports/report_rows.h"

#include "db_fixture.h"
#include "platform/database.h"
#include "platform/rowset.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

using namespace tsl;
using platform::DbException;

namespace {

class DirectReadsTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        db = makeDatabase(Content::Empty);
        ASSERT_TRUE(db);
        pg = db->engine() == platform::Engine::PostgreSQL;
        table = pg ? QStringLiteral("direct_kinds") : QStringLiteral("zv.direct_kinds");
        db->exec(QStringLiteral("CREATE TABLE %1 (n integer, i bigint, r %2, t text, b %3, d date)")
                     .arg(table, pg ? "double precision" : "real", pg ? "bytea" : "blob"));
        // A text with an embedded NUL where the engine keeps one (SQLite;
        // PostgreSQL's texts cannot hold it).
        const QString nul = pg ? QStringLiteral("a-b") : QString(QStringLiteral("a\0b")).left(3);
        const QList<QVariantList> rows = {
            {0, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
            {1, qlonglong(9007199254740993LL), 0.1, QStringLiteral("Zeichen 😀 Ω Łódź"), QByteArray("a\0b", 3),
             QDate(2026, 12, 15)},
            {2, qlonglong(-42), -2.5e300, nul, QByteArray("xyz"), QDate(1999, 1, 31)},
            {3, qlonglong(0), 3.0, QStringLiteral(""), QByteArray(""), QDate(2000, 2, 29)},
        };
        for (const QVariantList& r : rows)
            db->exec(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?)").arg(table), r);
    }

    // The plain read: Qt's driver, row by row.
    platform::RowSet plain(const QString& sql, const QVariantList& params) {
        QSqlQuery q = db->exec(sql, params);
        const QSqlRecord rec = q.record();
        QStringList cols;
        for (int i = 0; i < rec.count(); ++i) cols << rec.fieldName(i);
        platform::RowSet rs(cols);
        while (db->next(q)) {
            platform::RowSet::Row r;
            for (int i = 0; i < rec.count(); ++i) r << q.value(i);
            rs.appendRow(r);
        }
        return rs;
    }

    std::shared_ptr<platform::Database> db;
    bool pg = false;
    QString table;
};

// What a list holds of a value of the plain read: SQLite hands a date or a
// time stamp back as its ISO text, which a list takes as that date.
QVariant inList(const QVariant& v) {
    if (v.typeId() != QMetaType::QString) return v;
    const QString s = v.toString();
    if (s.size() < 10 || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-')) return v;
    const QDateTime t = core::dateTimeOf(v);
    if (!t.isValid()) return v;
    return s.size() == 10 ? QVariant(t.date()) : QVariant(t);
}

void expectSame(const QVariant& got, const QVariant& want, const std::string& where) {
    EXPECT_EQ(got.typeId(), want.typeId()) << where;
    EXPECT_EQ(got.isNull(), want.isNull()) << where;
    EXPECT_EQ(got, want) << where << ": " << got.toString().toStdString() << " / " << want.toString().toStdString();
}

// The failure of a read as the program reports it.
struct Failure {
    bool thrown = false;
    DbException::Kind kind = DbException::Kind::Other;
    QString message;
    qint64 number = 0;
    QString sql;
};

Failure failureOf(const std::function<void()>& read) {
    Failure f;
    try {
        read();
    } catch (const DbException& e) {
        f.thrown = true;
        f.kind = e.kind();
        // (The name Qt's PostgreSQL driver gives each statement it prepares
        // differs from one run to the next.)
        f.message = QString(e.message()).replace(QRegularExpression(QStringLiteral("qpsqlpstmt_[0-9a-f]+")),
                                        QStringLiteral("qpsqlpstmt"));
        f.number = e.errors().front().number;
        f.sql = e.sql();
    }
    return f;
}

void expectSameFailure(const Failure& got, const Failure& want, const std::string& where) {
    ASSERT_TRUE(want.thrown) << where;
    ASSERT_TRUE(got.thrown) << where << ": no failure";
    EXPECT_EQ(got.kind, want.kind) << where;
    EXPECT_EQ(got.message, want.message) << where << ": " << got.message.toStdString() << " / "
                                         << want.message.toStdString();
    EXPECT_EQ(got.number, want.number) << where;
    EXPECT_EQ(got.sql, want.sql) << where;
}

} // namespace

// Results of 0 to 3 rows holding a null, whole numbers beyond a double's
// exactness, reals, texts beyond ASCII and beyond the basic plane (with a
// NUL on SQLite), empty ones, bytes with a zero among them and dates; also
// every kind of bound value handed back. Each direct reader holds what the
// plain read holds: the list and the report rows cell by cell (the report
// a date column's text as its date), the kept read value by value, again on
// its second run.
TEST_P(DirectReadsTest, EveryDirectReaderHoldsWhatThePlainReadHolds) {
    const QString sql = QStringLiteral("SELECT n, i, r, t, b, d FROM %1 WHERE n < ? ORDER BY n").arg(table);
    // Bound values of every kind, read back (PostgreSQL: typed by casts).
    const QString echo = pg ? QStringLiteral("SELECT n, CAST(? AS bigint) AS i, CAST(? AS double precision) AS r, "
                                             "CAST(? AS text) AS t, CAST(? AS bytea) AS b, CAST(? AS date) AS d, "
                                             "CAST(? AS text) AS e FROM %1 WHERE n < ? ORDER BY n")
                                  .arg(table)
                            : QStringLiteral("SELECT n, ? AS i, ? AS r, ? AS t, ? AS b, ? AS d, ? AS e FROM %1 "
                                             "WHERE n < ? ORDER BY n")
                                  .arg(table);
    struct Case {
        QString sql;
        QVariantList params;
    };
    QList<Case> cases;
    for (int rows = 0; rows <= 3; ++rows) cases << Case{sql, {rows}};
    const QList<QVariantList> bound = {
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QString()},
        {qlonglong(-9007199254740993LL), 2.5, QStringLiteral("Ω 😀 ü"), QByteArray("\0\x01", 2), QDate(2026, 1, 2),
         QStringLiteral("x")},
        {42, -0.125, pg ? QStringLiteral("nul") : QString(QStringLiteral("n\0l")).left(3), QByteArray(),
         QDate(1970, 1, 1), QString()},
        {uint(4000000000u), 1e-300, QStringLiteral(""), QByteArray("b"), QDate(2024, 2, 29), QStringLiteral("")},
    };
    for (int rows = 0; rows <= 3; ++rows) cases << Case{echo, bound[rows] + QVariantList{rows + 1}};
    // SQLite only: a bool, a time stamp and a time, as the layer binds them.
    if (!pg)
        cases << Case{QStringLiteral("SELECT ? AS a, ? AS b, ? AS c, ? AS d FROM %1 WHERE n < ?").arg(table),
                      {true, QDateTime(QDate(2026, 12, 16), QTime(13, 45, 10, 250)), QTime(8, 30), qulonglong(7), 2}};

    for (const Case& c : cases) {
        const std::string where = c.sql.left(40).toStdString() + " with " + c.params.last().toString().toStdString();
        SCOPED_TRACE(where);
        const platform::RowSet want = plain(c.sql, c.params);
        // The table's date column (a bound date is a text of no declared type).
        const int dateColumn = c.sql == sql ? int(want.columns().indexOf(QStringLiteral("d"))) : -1;

        // The chooser's list.
        const core::ListRows list = core::ListRows::read(*db, c.sql, c.params);
        platform::RowSet shown(want.columns());
        for (const platform::RowSet::Row& r : want.rows()) {
            platform::RowSet::Row row;
            for (const QVariant& v : r) row << inList(v);
            shown.appendRow(row);
        }
        const core::ListRows listWant = core::ListRows::fromRowSet(shown);
        ASSERT_EQ(list.rowCount(), want.rowCount());
        ASSERT_EQ(list.columnCount(), listWant.columnCount());
        for (int r = 0; r < list.rowCount(); ++r)
            for (int col = 0; col < list.columnCount(); ++col) {
                const std::string at = "list row " + std::to_string(r) + " column " + std::to_string(col);
                EXPECT_EQ(list.isNull(r, col), listWant.isNull(r, col)) << at;
                expectSame(list.value(r, col), listWant.value(r, col), at);
                EXPECT_EQ(list.textString(r, col), listWant.textString(r, col)) << at;
            }

        // The report's dataset: a date column's value as a date on both.
        const reports::ReportRows report = reports::ReportRows::read(*db, c.sql, c.params);
        ASSERT_EQ(report.rowCount(), want.rowCount());
        EXPECT_EQ(report.columns(), want.columns());
        for (int r = 0; r < want.rowCount(); ++r)
            for (int col = 0; col < want.columns().size(); ++col) {
                QVariant w = want.rows().at(r).at(col);
                if (col == dateColumn && w.typeId() == QMetaType::QString && !w.isNull())
                    w = QDate::fromString(w.toString(), Qt::ISODate);
                expectSame(report.value(r, col), w, "report row " + std::to_string(r) + " column " + std::to_string(col));
            }

        // The kept read, twice: prepared at the first run, read again at the
        // second.
        for (int run = 0; run < 2; ++run) {
            const platform::RowSet kept = db->select(c.sql, c.params);
            EXPECT_EQ(kept.columns(), want.columns());
            ASSERT_EQ(kept.rowCount(), want.rowCount());
            for (int r = 0; r < want.rowCount(); ++r)
                for (int col = 0; col < want.columns().size(); ++col)
                    expectSame(kept.rows().at(r).at(col), want.rows().at(r).at(col),
                               "kept run " + std::to_string(run) + " row " + std::to_string(r) + " column " +
                                   std::to_string(col));
            expectSame(db->scalar(c.sql, c.params), want.rowCount() ? want.rows().at(0).at(0) : QVariant(),
                       "kept scalar");
        }
    }
}

// A row the engine cannot work out, a statement the engine refuses, a read
// interrupted, and (SQLite) a read that another program's lock keeps out
// longer than the busy timeout: each direct reader fails as the plain read
// fails, with the same kind, message, engine code and statement.
TEST_P(DirectReadsTest, EveryDirectReaderFailsAsThePlainReadFails) {
    // A row after the first that the engine cannot work out.
    const QString bad = pg ? QStringLiteral("CAST(CASE WHEN n = 2 THEN 'x' ELSE '1' END AS integer)")
                           : QStringLiteral("json_extract(CASE WHEN n = 2 THEN '{bad' ELSE '1' END, '$')");
    const QList<std::pair<QString, QVariantList>> cases = {
        {QStringLiteral("SELECT n, %1 AS v FROM %2 WHERE n < ? ORDER BY n").arg(bad, table), {4}},
        {QStringLiteral("SELECT nothere FROM %1 WHERE n < ?").arg(table), {4}},
    };
    for (const auto& [sql, params] : cases) {
        SCOPED_TRACE(sql.toStdString());
        const Failure want = failureOf([&] { plain(sql, params); });
        expectSameFailure(failureOf([&] { core::ListRows::read(*db, sql, params); }), want, "list");
        expectSameFailure(failureOf([&] { reports::ReportRows::read(*db, sql, params); }), want, "report rows");
        expectSameFailure(failureOf([&] { db->select(sql, params); }), want, "kept read");
        // And the connection reads on.
        EXPECT_EQ(db->select(QStringLiteral("SELECT n FROM %1 WHERE n < ?").arg(table), {2}).rowCount(), 2);
    }
    if (pg) return;

    // Interrupted by a check of the progress handler.
    const QString longRead = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                            "WHERE x < ?) SELECT x FROM c");
    {
        const auto stop = db->watchProgress([] { return true; });
        const Failure want = failureOf([&] { plain(longRead, {10000000}); });
        EXPECT_EQ(want.number, 9) << want.message.toStdString();   // SQLITE_INTERRUPT
        expectSameFailure(failureOf([&] { core::ListRows::read(*db, longRead, {10000000}); }), want, "list");
        expectSameFailure(failureOf([&] { reports::ReportRows::read(*db, longRead, {10000000}); }), want,
                          "report rows");
        expectSameFailure(failureOf([&] { db->select(longRead, {10000000}); }), want, "kept read");
    }
    EXPECT_EQ(db->select(longRead, {3}).rowCount(), 3);

    // Another program holds the write lock that a statement run through a
    // direct reader needs (a write that returns its rows: a read in WAL
    // mode waits for no writer): the statement waits the busy timeout in
    // the connection's busy handler, is tried again within the retry time,
    // then fails as busy.
    db->setBusyTimeout(150);
    platform::Database::setBusyRetryTime(400);
    struct RetryBack {
        ~RetryBack() { platform::Database::setBusyRetryTime(0); }
    } retryBack;
    auto other = platform::Database::openSqliteFile(sqlitePath(), false);
    auto holding = other->begin();
    other->exec(QStringLiteral("UPDATE zv.direct_kinds SET n = n"));
    const QString write = QStringLiteral("UPDATE %1 SET n = n WHERE n < ? RETURNING n").arg(table);
    const Failure want = failureOf([&] { plain(write, {3}); });
    EXPECT_EQ(want.kind, DbException::Kind::Busy) << want.message.toStdString();
    const std::pair<const char*, std::function<void()>> readers[] = {
        {"list", [&] { core::ListRows::read(*db, write, {3}); }},
        {"report rows", [&] { reports::ReportRows::read(*db, write, {3}); }},
    };
    for (const auto& [name, run] : readers) {
        QElapsedTimer t;
        t.start();
        expectSameFailure(failureOf(run), want, name);
        EXPECT_GE(t.elapsed(), 150) << name << ": the busy timeout was not waited";
    }
    holding.rollback();
    EXPECT_EQ(core::ListRows::read(*db, write, {3}).rowCount(), 3);
}

// Two users of the progress handler on one connection: a report's time
// limit and another check. Each is asked while both are set, each stops a
// statement on its own, and the report's going leaves the other in place
// (the report once replaced the connection's one handler, and took it off
// at its end).
TEST_P(DirectReadsTest, TwoUsersOfTheProgressHandlerBothWork) {
    if (pg) GTEST_SKIP() << "PostgreSQL bounds a report's statements by the session's statement_timeout";
    const QString endless = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                           "SELECT count(*) FROM c");
    const QString counted = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                           "WHERE x < 200000) SELECT count(*) FROM c");
    int asked = 0;
    bool stopOther = false;
    auto other = db->watchProgress([&] {
        ++asked;
        return stopOther;
    });
    // The report's time limit stops its endless read, the other check asked
    // meanwhile.
    try {
        reports::runReadOnly(*db, endless, {}, 1);
        ADD_FAILURE() << "the report's read was not stopped";
    } catch (const reports::ReportStopped& e) {
        EXPECT_EQ(e.reason(), reports::ReportStopped::Reason::TimeLimit);
    }
    EXPECT_GT(asked, 0);
    // The other check stops a read while the report's session is open, and
    // the report's session tells it from its own time limit.
    {
        reports::ReadOnlySession session(*db, 60000);
        stopOther = true;
        try {
            reports::ReportRows::read(*db, endless, {});
            ADD_FAILURE() << "the other check did not stop the read";
        } catch (const DbException& e) {
            EXPECT_EQ(e.errors().front().number, 9) << e.message().toStdString();
        }
        EXPECT_FALSE(session.timedOut());
        stopOther = false;
        EXPECT_EQ(db->scalar(counted).toInt(), 200000);
    }
    // The report's session gone, the other check is still asked.
    asked = 0;
    EXPECT_EQ(db->scalar(counted).toInt(), 200000);
    EXPECT_GT(asked, 0);
    stopOther = true;
    EXPECT_THROW(db->scalar(counted), DbException);
    // Its check taken off, nothing stops a read.
    other = {};
    asked = 0;
    EXPECT_EQ(db->scalar(counted).toInt(), 200000);
    EXPECT_EQ(asked, 0);
    // And a report with a time limit still stops.
    EXPECT_THROW(reports::runReadOnly(*db, endless, {}, 1), reports::ReportStopped);
    EXPECT_EQ(db->scalar(counted).toInt(), 200000);
}

namespace {

// The descriptors this process holds open on a SQLite database file and its
// side files (-wal, -shm, -journal).
int descriptorsOn(const QString& path) {
    const QFileInfo file(path);
    const QString base = QDir(file.absoluteDir().canonicalPath()).filePath(file.fileName());
    const QStringList names = {base, base + "-wal", base + "-shm", base + "-journal"};
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t length = readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        if (length > 0 && names.contains(QFile::decodeName(QByteArray(target, int(length))))) ++n;
    }
    return n;
}

} // namespace

// A statement whose values do not match its markers (a report's dataset
// with a bare '?', '?1', ':x' or '$x' binds none) fails on binding, before
// a row is read. Each direct reader fails so, and the connection lets go of
// everything it held: once its Database is gone, no descriptor of the
// process is left on the file or its side files (the statement, left
// unfinalized by a constructor that threw, once kept the engine from
// closing the connection, and the file open for the life of the process).
// On PostgreSQL the readers fail alike and the connection reads on.
TEST_P(DirectReadsTest, AReadThatFailsOnBindingLeavesNothingOpenOnTheFile) {
    const QString t = table;
    struct Case {
        const char* what;
        QString sql;
        QVariantList params;
    };
    QList<Case> cases = {
        {"a '?' given no value", QStringLiteral("SELECT n FROM %1 WHERE n < ?").arg(t), {}},
        {"a '?' given two", QStringLiteral("SELECT n FROM %1 WHERE n < ?").arg(t), {2, 3}},
    };
    if (!pg)
        cases << Case{"'?1' given none", QStringLiteral("SELECT n FROM %1 WHERE n < ?1").arg(t), {}}
              << Case{"':x' given two", QStringLiteral("SELECT n FROM %1 WHERE n < :x").arg(t), {2, 3}}
              << Case{"'$x' given none", QStringLiteral("SELECT n FROM %1 WHERE n < $x").arg(t), {}};
    using Read = std::function<void(platform::Database&, const Case&)>;
    const std::pair<const char*, Read> readers[] = {
        {"list", [](platform::Database& d, const Case& c) { core::ListRows::read(d, c.sql, c.params); }},
        {"report rows", [](platform::Database& d, const Case& c) { reports::ReportRows::read(d, c.sql, c.params); }},
        {"report's read-only run",
         [](platform::Database& d, const Case& c) { reports::runReadOnly(d, c.sql, c.params, 60); }},
        {"kept read", [](platform::Database& d, const Case& c) { d.select(c.sql, c.params); }},
        {"kept scalar", [](platform::Database& d, const Case& c) { d.scalar(c.sql, c.params); }},
    };
    // SQLite: the fixture's connection goes, so that every descriptor on
    // the file is one of the connection a case opens. PostgreSQL: the
    // fixture's connection serves every case.
    if (!pg) db.reset();
    auto connect = [&]() -> std::shared_ptr<platform::Database> {
        if (pg) return db;
        return platform::Database::openSqliteFile(sqlitePath(), false);
    };
    if (!pg) {
        ASSERT_EQ(descriptorsOn(sqlitePath()), 0);
    }
    for (const Case& c : cases)
        for (const auto& [name, read] : readers) {
            // The kept reads take no values as a statement without any (Qt's
            // driver binds nothing): they are asked with values only.
            if (c.params.isEmpty() && QByteArray(name).startsWith("kept")) continue;
            SCOPED_TRACE(std::string(name) + ", " + c.what);
            auto d = connect();
            ASSERT_TRUE(d);
            if (!pg) {
                EXPECT_GT(descriptorsOn(sqlitePath()), 0);
            }
            EXPECT_THROW(read(*d, c), DbException);
            // The connection reads on.
            EXPECT_EQ(d->select(QStringLiteral("SELECT n FROM %1 WHERE n < ?").arg(t), {2}).rowCount(), 2);
            EXPECT_EQ(reports::ReportRows::read(*d, QStringLiteral("SELECT n FROM %1").arg(t)).rowCount(), 4);
            d.reset();
            if (!pg) {
                EXPECT_EQ(descriptorsOn(sqlitePath()), 0);
            }
        }

    // A report file's dataset with a bare '?': the whole run, within its
    // row limit (which binds a value of its own).
    const QByteArray file = "TESSALY REPORT 1\n[Dataset d]\nSELECT n FROM " + t.toUtf8() +
                            " WHERE n < ?\n[Detail d]\nData = d\nHeight = 5\nText 0 0 20 5 : {n}\n";
    const reports::Report report(reports::parseReport(file, QStringLiteral("bare.rpt")));
    for (int limit : {0, 1000}) {
        SCOPED_TRACE("row limit " + std::to_string(limit));
        auto d = connect();
        reports::RunLimits limits;
        limits.rowLimit = limit;
        EXPECT_THROW(report.render(*d, QStringLiteral("ZV"), QDateTime::currentDateTime(), limits), reports::ReportFailure);
        d.reset();
        if (!pg) {
            EXPECT_EQ(descriptorsOn(sqlitePath()), 0);
        }
    }
}

TSL_DB_TEST_SUITE(DirectReadsTest);
