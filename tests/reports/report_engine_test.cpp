// The report engine on both engines: datasets run read-only with bound
// parameters, rows come in their order over several pages with the page
// count, the paper turns for landscape, and the user's segregation applies.
#include "report_test_support.h"

#include "reports/report.h"
#include "reports/report_data.h"
#include "reports/report_paint.h"
#include "reports/statement_worker.h"

#include "db_fixture.h"
#include "qt_print.h"
#include "platform/database.h"
#include "platform/db_error.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <random>

using namespace tsl::reports;
using tsl::platform::Database;
using tsl::platform::DbException;
using namespace tsl::test;

namespace {

class ReportEngineTest : public tsl::test::DbTest {};

int resultCount(Database& db) { return db.scalar(QStringLiteral("SELECT count(*) FROM zv.results")).toInt(); }

// "Row n" texts of every page, in reading order.
QList<int> rowsShown(const LaidOutReport& doc) {
    QList<int> out;
    static const QRegularExpression re(QStringLiteral("^Row (\\d+)$"));
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const QString& line : doc.pageText(p).split(QLatin1Char('\n')))
            if (const auto m = re.match(line); m.hasMatch()) out << m.captured(1).toInt();
    return out;
}

} // namespace

TEST_P(ReportEngineTest, RowsComeInRowNumberOrderOverPagesWithTheirCount) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    // Stored out of order, so that only the statement's order can sort them.
    QList<int> order;
    for (int i = 0; i < 120; ++i) order << i;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    insertResultRows(*db, QStringLiteral("CTAG120"), QStringLiteral("ME100"), order);

    Report r = Report::open(testReport(QStringLiteral("rows.rpt")));
    r.setParameterValue(0, QStringLiteral("CTAG120"));
    const LaidOutReport doc = r.render(*db, QStringLiteral("ZV"));
    ASSERT_EQ(doc.pageCount(), 3);
    QList<int> expected;
    for (int i = 0; i < 120; ++i) expected << i;
    EXPECT_EQ(rowsShown(doc), expected);   // 10 comes after 9
    EXPECT_TRUE(doc.pageText(2).contains(QLatin1String("Page 3 of 3")));
    EXPECT_TRUE(doc.pageText(0).contains(QLatin1String("Page 1 of 3")));
    // The table heading starts every page the rows continue on.
    for (int p = 0; p < 3; ++p) EXPECT_TRUE(doc.pageText(p).startsWith(QLatin1String("Row heading"))) << p;

    // The same in the PDF.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("rows.pdf"));
    writePdf(doc, pdf);
    const QString text = squeezed(pdfText(pdf));
    EXPECT_EQ(text.count(QLatin1Char('\f')), 3);
    EXPECT_TRUE(text.contains(QLatin1String("Page 3 of 3")));
    ASSERT_GE(text.indexOf(QLatin1String("Row 9 S9\n")), 0) << text.toStdString();
    EXPECT_LT(text.indexOf(QLatin1String("Row 9 S9\n")), text.indexOf(QLatin1String("Row 10 S10\n")));
}

TEST_P(ReportEngineTest, LandscapePagesAreTurned) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    Report r = Report::open(testReport(QStringLiteral("both_params.rpt")));
    ASSERT_EQ(r.paperOrientation(), 2);
    const LaidOutReport doc = r.render(*db, QStringLiteral("ZV"));
    EXPECT_EQ(doc.page.pageSizeMm(), QSizeF(279.4, 215.9));
    const QImage img = pageImage(doc, 0, 72);
    EXPECT_GT(img.width(), img.height());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("l.pdf"));
    writePdf(doc, pdf);
    EXPECT_TRUE(pdfInfo(pdf).contains(QLatin1String("792 x 612 pts"))) << pdfInfo(pdf).toStdString();
}

TEST_P(ReportEngineTest, AQuoteInAParameterIsAValueNotSql) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    insertResultRows(*db, QStringLiteral("CTAG5"), QStringLiteral("ME100"), {0, 1, 2, 3, 4});
    Report r = Report::open(testReport(QStringLiteral("rows.rpt")));
    r.setParameterValue(0, QStringLiteral("x' or '1'='1"));
    const LaidOutReport doc = r.render(*db, QStringLiteral("ZV"));
    EXPECT_TRUE(rowsShown(doc).isEmpty());
    // A parameter given no value selects nothing either.
    Report unset = Report::open(testReport(QStringLiteral("rows.rpt")));
    EXPECT_TRUE(rowsShown(unset.render(*db, QStringLiteral("ZV"))).isEmpty());
}

TEST_P(ReportEngineTest, ADatasetThatWritesFailsAndChangesNothing) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    const int before = resultCount(*db);
    ASSERT_GT(before, 0);
    // Refused as it is read.
    EXPECT_THROW(parseReport("TESSALY REPORT 1\n[Dataset d]\nDELETE FROM zv.results\n", QStringLiteral("/tmp/d.rpt")),
                 ReportFailure);
    // Looks like a query, writes all the same: the engine refuses it.
    for (const char* sql : {"WITH x AS (SELECT 1 AS n) DELETE FROM zv.results WHERE 1 = 1",
                            "WITH x AS (SELECT 1 AS n) UPDATE zv.calibration SET C2307 = 'hacked'",
                            "WITH x AS (SELECT 1 AS n) INSERT INTO zv.results (row_num) SELECT n FROM x"}) {
        const Report r(parseReport(QByteArray("TESSALY REPORT 1\n[Dataset d]\n") + sql + "\n[Detail d]\nData = d\n"
                                                                                          "Height = 5\n",
                                   QStringLiteral("/tmp/w.rpt")));
        try {
            r.render(*db, QStringLiteral("ZV"));
            ADD_FAILURE() << "ran: " << sql;
        } catch (const ReportFailure& e) {
            EXPECT_TRUE(e.description().startsWith(
                QStringLiteral("w.rpt, line 2: the database refused the query of the dataset \"d\": ")))
                << e.description().toStdString();
        }
        EXPECT_FALSE(db->inTransaction());
    }
    EXPECT_EQ(resultCount(*db), before);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration WHERE C2307 = 'hacked'")).toInt(), 0);
    // The connection writes again afterwards.
    db->exec(QStringLiteral("INSERT INTO zv.results (row_num, ctag) VALUES (?, ?)"), {1, QStringLiteral("AFTER")});
    EXPECT_EQ(resultCount(*db), before + 1);
}

// A results dataset whose fourth row fails as the engine reads it (SQLite: a
// JSON function over a text that is no JSON; PostgreSQL: a cast of a text
// that is no number) fails the run with the engine's message; it never
// prints the three rows before it as if they were all.
TEST_P(ReportEngineTest, ARowThatFailsAsItIsReadFailsTheRun) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    QList<int> rows;
    for (int i = 0; i < 123; ++i) rows << i;
    insertResultRows(*db, QStringLiteral("CTAG123"), QStringLiteral("ME100"), rows);
    db->exec(QStringLiteral("UPDATE zv.results SET test_desc = CASE WHEN row_num = 3 THEN '{bad' "
                            "ELSE CAST(row_num AS varchar(10)) END WHERE ctag = ?"),
             {QStringLiteral("CTAG123")});
    const bool sqlite = db->engine() == tsl::platform::Engine::SQLite;
    const QByteArray value = sqlite ? "json_extract(test_desc, '$')" : "CAST(test_desc AS integer)";
    Report run(parseReport("TESSALY REPORT 1\n[Parameters]\n{?asset_ctag}\n"
                           "[Dataset r]\nSELECT row_num, " + value +
                               " AS v FROM zv.results WHERE ctag = {?asset_ctag} ORDER BY row_num\n"
                               "[Detail r]\nData = r\nHeight = 5\nText 0 0 50 5 : Row {row_num}\n",
                           QStringLiteral("/tmp/json.rpt")));
    run.setParameterValue(0, QStringLiteral("CTAG123"));
    try {
        const LaidOutReport doc = run.render(*db, QStringLiteral("ZV"));
        FAIL() << "printed " << rowsShown(doc).size() << " rows";
    } catch (const ReportFailure& e) {
        // The file, the dataset and the engine's words.
        const QString engineText = sqlite ? QStringLiteral("malformed JSON") : QStringLiteral("invalid input syntax");
        EXPECT_TRUE(e.description().startsWith(
            QStringLiteral("json.rpt, line 4: the database refused the query of the dataset \"r\": ")))
            << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(engineText)) << e.description().toStdString();
    }
    EXPECT_FALSE(db->inTransaction());
}

TEST_P(ReportEngineTest, AChildDatasetRunsForEachRowOfItsMaster) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    const Report r(parseReport(
        "TESSALY REPORT 1\n"
        "[Dataset cal]\nSELECT c.ctag, i.I4201 AS asset FROM zv.calibration c JOIN zv.inventory i ON i.mtag = c.mtag\n"
        "WHERE i.I4201 IN ('E-100', 'W-200') AND c.cdsrc = 'TSL' ORDER BY i.I4201, c.C2301\n"
        "[Dataset res : cal]\nSELECT row_num, test_step FROM zv.results WHERE ctag = {cal.ctag} ORDER BY row_num\n"
        "[Detail cal]\nData = cal\nHeight = 5\nText 0 0 50 5 : Asset {asset} record {RowNumber}\n"
        "[Detail res]\nData = res\nHeight = 5\nText 10 0 50 5 : step {test_step} of {asset}\n",
        QStringLiteral("/tmp/c.rpt")));
    const QStringList lines = r.render(*db, QStringLiteral("ZV")).pageText(0).split(QLatin1Char('\n'));
    // E-100 has three TSL records, W-200 one; each record lists its three steps.
    ASSERT_EQ(lines.size(), 4 * 4) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Asset E-100 record 1"));
    EXPECT_EQ(lines[1], QStringLiteral("step 1 of E-100"));
    EXPECT_EQ(lines[3], QStringLiteral("step 3 of E-100"));
    EXPECT_EQ(lines[12], QStringLiteral("Asset W-200 record 4"));
    EXPECT_EQ(lines[13], QStringLiteral("step 1 of W-200"));
}

TEST_P(ReportEngineTest, TheUsersSegregationApplies) {
    auto owner = makeDatabase(Content::Demo);
    ASSERT_TRUE(owner);
    const QString eastCtag =
        owner->scalar(QStringLiteral("SELECT ctag FROM zv.calibration WHERE mtag = 'ME100' AND C2339 = 1")).toString();
    ASSERT_FALSE(eastCtag.isEmpty());
    const Report r = [&] {
        Report x(parseReport("TESSALY REPORT 1\n[Parameters]\n{?asset_ctag}\n"
                             "[Dataset c]\nSELECT i.I4201 AS asset FROM {view:calibration} c\n"
                             "JOIN {view:inventory} i ON i.mtag = c.mtag WHERE c.ctag = {?asset_ctag}\n"
                             "[Detail c]\nData = c\nHeight = 5\nText 0 0 50 5 : Asset {asset}\n",
                             QStringLiteral("/tmp/s.rpt")));
        x.setParameterValue(0, eastCtag);
        return x;
    }();
    auto east = connectAs(QStringLiteral("east"), QStringLiteral("east"));
    auto west = connectAs(QStringLiteral("west"), QStringLiteral("west"));
    ASSERT_TRUE(east && west);
    EXPECT_EQ(r.render(*east, QStringLiteral("EAST")).pageText(0), QStringLiteral("Asset E-100"));
    EXPECT_EQ(r.render(*west, QStringLiteral("WEST")).pageText(0), QString());
}

// A report run as the window runs it, each dataset on a connection of its
// own like the session's, for a segregated user whose code the user list
// changes after the log-on (to another code, then to none): the report shows
// what the session sees, by the code it logged on with, and keeps working.
TEST_P(ReportEngineTest, AReportOnAConnectionOfItsOwnKeepsTheSessionsSegregation) {
    auto owner = makeDatabase(Content::Demo);
    ASSERT_TRUE(owner);
    const Report r = [] {
        return Report(parseReport("TESSALY REPORT 1\n"
                                  "[Dataset i]\nSELECT I4201 AS asset FROM {view:inventory} "
                                  "WHERE I4201 IN ('E-100', 'W-200') ORDER BY I4201\n"
                                  "[Detail i]\nData = i\nHeight = 5\nText 0 0 50 5 : Asset {asset}\n",
                                  QStringLiteral("/tmp/s.rpt")));
    }();
    auto east = connectAs(QStringLiteral("east"), QStringLiteral("east"));
    ASSERT_TRUE(east);
    std::unique_ptr<StatementWorker> worker;
    RunLimits limits;
    limits.runStatement = [&](const QString& sql, const QVariantList& binds, int seconds) {
        if (!worker) worker = std::make_unique<StatementWorker>(east->likeness());
        worker->start(sql, binds, seconds);
        EXPECT_TRUE(worker->waitDone(20000));
        return worker->take();
    };
    for (const char* code : {"WEST", ""}) {
        SCOPED_TRACE(code);
        owner->exec(QStringLiteral("UPDATE zv.userlist SET I4240 = ? WHERE zvuser = 'east'"),
                    {*code ? QVariant(QString::fromLatin1(code)) : QVariant()});
        worker.reset();   // a new run, a new connection
        try {
            EXPECT_EQ(r.render(*east, QStringLiteral("EAST"), QDateTime::currentDateTime(), limits).pageText(0),
                      QStringLiteral("Asset E-100"));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// Only a date is printed as a date: a column the database keeps as a date
// (read straight, through the user's segregated view, through a subquery)
// takes the language's form, a time stamp its time too; a text of the same
// form (a work order, a datasheet version "2024-05-01") prints as stored.
// SQLite hands both back as the same text, so the column tells them apart.
TEST_P(ReportEngineTest, OnlyADateColumnIsPrintedAsADate) {
    auto owner = makeDatabase(Content::Demo);
    ASSERT_TRUE(owner);
    owner->exec(QStringLiteral("INSERT INTO zv.calibration (ctag, mtag, C2301, C2303, C2313, C2321, C2323, C2335) "
                               "VALUES ('CD1', 'ME100', '2024-05-01', '2025-05-01', '2024-05-01', '2024-05-02', 'Y', "
                               "'2024-05-01 14:05:00')"));
    const Report r(parseReport(
        "TESSALY REPORT 1\n[Dataset c]\n"
        "SELECT c.C2301 AS cal_date, c.C2313 AS work_order, c.C2321 AS version, c.C2335 AS stamp FROM "
        "{view:calibration} c WHERE c.ctag = 'CD1'\n"
        "[Dataset x]\nSELECT y.* FROM (SELECT z.C2303 AS due, z.C2313 AS lot FROM zv.calibration z "
        "WHERE z.ctag = 'CD1') y\n"
        "[ReportHeader]\nHeight = 30\n"
        "Text 0 0 150 5 : date [{cal_date}] order [{work_order}] version [{version}]\n"
        "Text 0 5 150 5 : stamp [{stamp}] due [{x.due}] lot [{x.lot}]\n"
        "Text 0 10 150 5 : long [{cal_date:long}] pattern [{work_order:dd/MM/yyyy}]\n",
        QStringLiteral("/tmp/dates.rpt")));
    auto tech = connectAs(QStringLiteral("tech"), QStringLiteral("tech"));
    ASSERT_TRUE(tech);
    for (auto* db : {owner.get(), tech.get()}) {
        const LaidOutReport doc = r.render(*db, db == owner.get() ? QStringLiteral("ZV") : QStringLiteral("EAST"));
        const QString text = doc.pageText(0);
        EXPECT_TRUE(text.contains(QLatin1String("date [1 May 2024] order [2024-05-01] version [2024-05-02]")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String("stamp [1 May 2024 14:05] due [1 May 2025] lot [2024-05-01]")))
            << text.toStdString();
        // A pattern of the report's own asks for a date, of a text too.
        EXPECT_TRUE(text.contains(QLatin1String("long [1 May 2024] pattern [01/05/2024]"))) << text.toStdString();
    }
}

TEST_P(ReportEngineTest, AFieldTheDatasetLacksIsAClearError) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    const Report r(parseReport("TESSALY REPORT 1\n[Dataset a]\nSELECT I4201 FROM zv.inventory\n"
                               "[Detail a]\nData = a\nHeight = 5\nText 0 0 50 5 : {I4299x}\n",
                               QStringLiteral("/tmp/f.rpt")));
    try {
        r.render(*db, QStringLiteral("ZV"));
        FAIL() << "rendered";
    } catch (const ReportFailure& e) {
        EXPECT_TRUE(e.description().contains(QLatin1String("{I4299x} is not a column of the dataset \"a\"")))
            << e.description().toStdString();
    }
    EXPECT_FALSE(db->inTransaction());
}

namespace {

// A report of one dataset with one line per row.
Report oneDataset(const QString& sql) {
    return Report(parseReport(QByteArray("TESSALY REPORT 1\n[Dataset d]\n") + sql.toUtf8() +
                                  "\n[Detail d]\nData = d\nHeight = 5\nText 0 0 50 5 : {n}\n",
                              QStringLiteral("/tmp/limits.rpt")));
}

ReportStopped stoppedBy(const Report& r, Database& db, const RunLimits& limits) {
    try {
        r.render(db, QStringLiteral("ZV"), QDateTime::currentDateTime(), limits);
    } catch (const ReportStopped& e) {
        return e;
    }
    ADD_FAILURE() << "the run was not stopped";
    return ReportStopped(ReportStopped::Reason::Cancelled, QString(), 0);
}

const char* const kEndless = "WITH RECURSIVE t(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM t) ";

} // namespace

// A dataset that never ends is stopped by its time limit (a statement that
// waits, one that computes without end) and one that never stops giving rows
// by the row limit, on the engine itself; the run says why, and the
// connection is as it was.
TEST_P(ReportEngineTest, ADatasetIsStoppedByItsTimeLimitAndByTheRowLimit) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    RunLimits limits;
    limits.timeLimitSeconds = 1;
    limits.rowLimit = 500;
    QStringList slow = {QString::fromLatin1(kEndless) + QStringLiteral("SELECT count(*) AS n FROM t")};
    if (isPostgres()) slow << QStringLiteral("SELECT pg_sleep(600) AS n");
    for (const QString& sql : slow) {
        const ReportStopped e = stoppedBy(oneDataset(sql), *db, limits);
        EXPECT_EQ(e.reason(), ReportStopped::Reason::TimeLimit) << sql.toStdString();
        EXPECT_EQ(e.dataset(), QStringLiteral("d"));
        EXPECT_EQ(e.number(), ErrReportStopped);
        EXPECT_EQ(e.description(),
                  QStringLiteral("The report was stopped: its dataset \"d\" ran longer than its time limit of 1 seconds. "
                                 "An administrator sets this limit with report_time_limit in the section [startup] of "
                                 "quorvin.ini (0: no limit)."));
        EXPECT_FALSE(db->inTransaction());
    }
    // Endless rows: the run reads one more than the limit and stops.
    const ReportStopped rows = stoppedBy(oneDataset(QString::fromLatin1(kEndless) + QStringLiteral("SELECT n FROM t")),
                                         *db, limits);
    EXPECT_EQ(rows.reason(), ReportStopped::Reason::RowLimit);
    EXPECT_TRUE(rows.description().contains(QLatin1String("more than 500 rows"))) << rows.description().toStdString();
    // The limit is of the whole run: 500 rows pass, in their order.
    const LaidOutReport doc = oneDataset(QStringLiteral("WITH RECURSIVE t(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM t "
                                                       "WHERE n < 500) SELECT n FROM t ORDER BY n DESC"))
                                  .render(*db, QStringLiteral("ZV"), QDateTime::currentDateTime(), limits);
    QStringList shown;
    for (int p = 0; p < doc.pageCount(); ++p) shown << doc.pageText(p).split(QLatin1Char('\n'));
    ASSERT_EQ(shown.size(), 500);
    EXPECT_EQ(shown.first(), QStringLiteral("500"));
    EXPECT_EQ(shown.last(), QStringLiteral("1"));
    // The connection is itself again: it writes, and nothing interrupts a
    // statement of its own however long it takes.
    EXPECT_FALSE(db->inTransaction());
    db->exec(QStringLiteral("INSERT INTO zv.results (row_num, ctag) VALUES (?, ?)"), {1, QStringLiteral("AFTER")});
    if (!isPostgres())
        EXPECT_EQ(db->scalar(QString::fromLatin1(kEndless) +
                             QStringLiteral("SELECT count(*) FROM (SELECT n FROM t LIMIT 3000000) x"))
                      .toInt(),
                  3000000);
    else
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM (SELECT pg_sleep(1.2)) x")).toInt(), 1);
}

// A master whose child dataset reads no row runs a statement for each of
// its rows: the row limit counts the statements too, so that the run of
// the statement beyond as many stops it, naming the child; a run of as many
// statements as the limit goes through, and a run of no limit too.
TEST_P(ReportEngineTest, TheRowLimitCountsTheStatementsOfAChildDataset) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    auto masters = [](int n) {
        return Report(parseReport(
            "TESSALY REPORT 1\n[Dataset m]\nWITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < " +
                QByteArray::number(n) +
                ") SELECT n, 'NONE-' || CAST(n AS varchar(10)) AS tag FROM s ORDER BY n\n"
                "[Dataset c : m]\nSELECT row_num AS k FROM zv.results WHERE ctag = {m.tag}\n"
                "[Detail m]\nData = m\nHeight = 5\nText 0 0 50 5 : Row {n}\n"
                "[Detail c]\nData = c\nHeight = 5\nText 10 0 50 5 : Result {k}\n",
            QStringLiteral("/tmp/statements.rpt")));
    };
    int statements = 0;
    db->setBeforeStatement([&](const QString& sql) {
        if (sql.contains(QLatin1String("zv.results"))) ++statements;
    });
    RunLimits limits;
    limits.rowLimit = 50;
    // 50 masters: 50 rows, and with their children 51 statements.
    const ReportStopped e = stoppedBy(masters(50), *db, limits);
    EXPECT_EQ(e.reason(), ReportStopped::Reason::StatementLimit);
    EXPECT_EQ(e.dataset(), QStringLiteral("c"));
    EXPECT_EQ(e.number(), ErrReportStopped);
    EXPECT_EQ(e.description(),
              QStringLiteral("The report was stopped: its datasets ran more than 50 statements (the dataset \"c\" went "
                             "beyond). An administrator sets this limit with report_row_limit in the section [startup] "
                             "of quorvin.ini (0: no limit)."));
    EXPECT_EQ(statements, 49) << "a child statement beyond the limit ran";
    EXPECT_FALSE(db->inTransaction());
    // 49 masters: 50 statements.
    statements = 0;
    const LaidOutReport doc = masters(49).render(*db, QStringLiteral("ZV"), QDateTime::currentDateTime(), limits);
    EXPECT_EQ(statements, 49);
    EXPECT_EQ(rowsShown(doc).size(), 49);
    limits.rowLimit = 0;
    EXPECT_EQ(rowsShown(masters(500).render(*db, QStringLiteral("ZV"), QDateTime::currentDateTime(), limits)).size(),
              500);
}

// A dataset that takes an advisory lock for the session leaves none behind:
// another connection can take it at once.
TEST_P(ReportEngineTest, ARunLeavesNoLockOfItsOwn) {
    if (!isPostgres()) GTEST_SKIP() << "advisory locks are PostgreSQL's";
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    auto other = connectAs(QStringLiteral("super"), QStringLiteral("super"));
    ASSERT_TRUE(other);
    for (const char* sql : {"SELECT pg_advisory_lock(4242) AS n", "SELECT pg_advisory_lock_shared(4243) AS n",
                            "SELECT pg_try_advisory_lock(4244) AS n, pg_advisory_lock(4244) AS m"}) {
        const LaidOutReport doc = oneDataset(QLatin1String(sql)).render(*db, QStringLiteral("ZV"));
        EXPECT_EQ(doc.pageCount(), 1);
    }
    for (int key : {4242, 4243, 4244}) {
        EXPECT_TRUE(other->scalar(QStringLiteral("SELECT pg_try_advisory_lock(?)"), {key}).toBool()) << key;
        other->exec(QStringLiteral("SELECT pg_advisory_unlock_all()"));
    }
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = "
                                        "pg_backend_pid()"))
                  .toInt(),
              0);
}

TSL_DB_TEST_SUITE(ReportEngineTest);
