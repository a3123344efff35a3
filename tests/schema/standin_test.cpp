// The asset product's stand-in database on both engines: segregation views,
// the current-record flag, the due-date procedure and its C++ twin, the
// delete procedures, case-insensitive text, accounts and the demo data set.
#include "db_fixture.h"
#include "platform/database.h"
#include "platform/asset_session.h"
#include "schema/standin.h"
#include "schema/standin_sql.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QSet>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tsl::platform;
using tsl::test::DbTest;
namespace standindef = tsl::schema::standin;

namespace {

QStringList column(const RowSet& rs, const QString& name) {
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r)
        out << rs.text(r, name);
    return out;
}

} // namespace

class StandInTest : public DbTest {};

// A user of segregation EAST sees EAST and STD assets, not WEST ones; a ZV
// user sees all.
TEST_P(StandInTest, SegregationViewsShowOwnAndStdAssetsOnly) {
    ASSERT_TRUE(makeDatabase(Content::Demo));
    auto east = connectAs("east", "east");
    const QString inv = east->dialect().assetView("EAST", "inventory");
    const QStringList seen = column(east->select("SELECT I4201 FROM " + inv + " ORDER BY I4201"), "I4201");
    EXPECT_TRUE(seen.contains("E-100"));
    EXPECT_TRUE(seen.contains("E-104"));   // stored as 'east': codes compare without case
    EXPECT_TRUE(seen.contains("STD-001"));
    EXPECT_TRUE(seen.contains("STD-004"));   // stored as 'std'
    EXPECT_FALSE(seen.contains("W-200"));
    EXPECT_FALSE(seen.contains("X-900"));
    const QString cal = east->dialect().assetView("EAST", "calibration");
    EXPECT_EQ(east->scalar("SELECT count(*) FROM " + cal + " WHERE mtag = ?", {"MW200"}).toInt(), 0);
    EXPECT_GT(east->scalar("SELECT count(*) FROM " + cal + " WHERE mtag = ?", {"ME100"}).toInt(), 0);
    for (const char* view : {"standards", "customers", "location", "repair"})
        EXPECT_NO_THROW(east->select("SELECT * FROM " + east->dialect().assetView("EAST", view))) << view;
    EXPECT_EQ(east->scalar("SELECT count(*) FROM " + east->dialect().assetView("EAST", "customers") +
                           " WHERE ktag = ?", {"K2"}).toInt(), 0);

    // the program's join of inventory and calibration, written once for every engine
    const auto& d = east->dialect();
    const QString join = "SELECT I4201, C2301, C2303, inventory.mtag FROM " + d.assetViewAs("EAST", "inventory") +
                         " LEFT OUTER JOIN " + d.assetViewAs("EAST", "calibration") +
                         " ON inventory.mtag = calibration.mtag WHERE I4201 = ? AND (C2339 = 1 OR C2339 IS NULL)";
    EXPECT_EQ(east->select(join, {"std-003"}).rowCount(), 1);   // never calibrated: the asset alone
    EXPECT_EQ(east->select(join, {"E-100"}).rowCount(), 1);     // the current record only
    EXPECT_EQ(east->select(join, {"W-200"}).rowCount(), 0);

    auto west = connectAs("west", "west");
    const QStringList westSeen =
        column(west->select("SELECT I4201 FROM " + west->dialect().assetView("WEST", "inventory")), "I4201");
    EXPECT_TRUE(westSeen.contains("W-200"));
    EXPECT_FALSE(westSeen.contains("E-100"));

    auto super = connectAs("super", "super");   // code ZV: the tables themselves
    const QString all = super->dialect().assetView("ZV", "inventory");
    EXPECT_EQ(all, "zv.inventory");
    EXPECT_EQ(super->scalar("SELECT count(*) FROM " + all).toInt(),
              super->scalar("SELECT count(*) FROM zv.assetlist").toInt());
    EXPECT_EQ(super->scalar("SELECT count(*) FROM " + all).toInt(), 13);
}

// An insert through the calibration view of EAST works; one for a WEST asset
// is refused and leaves nothing.
TEST_P(StandInTest, InsertThroughSegregationViewIsChecked) {
    auto zv = makeDatabase(Content::Demo);
    ASSERT_TRUE(zv);
    auto east = connectAs("east", "east");
    const QString cal = east->dialect().assetView("EAST", "calibration");
    const QString sql = "Insert into " + cal +
                        " ( mtag, C2333, C2302, C2331, C2323, C2303, C2301, Ctag, CDSRC) "
                        "Values( ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    east->exec(sql, {"ME101", "14:05:09.09", "12", "M", "Y", "2030-01-01", today, "A1B2C3", "TSL"});
    EXPECT_EQ(east->lastRowsAffected(), 1);
    auto row = zv->select("SELECT C2335, C2339, cdsrc FROM zv.calibration WHERE ctag = ?", {"a1b2c3"});
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.value(0, "C2339").toInt(), 1);        // the only, so the current record
    EXPECT_FALSE(row.value(0, "C2335").isNull());       // stamped by its default
    EXPECT_EQ(row.text(0, "cdsrc"), "TSL");

    EXPECT_THROW(east->exec(sql, {"MW200", "10:00:00", "12", "M", "Y", "2030-01-01", today, "WESTKEY", "TSL"}),
                 DbException);
    EXPECT_EQ(zv->scalar("SELECT count(*) FROM zv.calibration WHERE ctag = ?", {"WESTKEY"}).toInt(), 0);
    // STD assets are the user's too
    east->exec(sql, {"MSTD003", "10:00:00", "12", "M", "Y", "2030-01-01", today, "STDKEY", "TSL"});
    EXPECT_EQ(zv->scalar("SELECT count(*) FROM zv.calibration WHERE ctag = ?", {"stdkey"}).toInt(), 1);
}

// The newest record of an asset is the current one, whatever order they
// arrive in; deleting it makes the one before current again.
TEST_P(StandInTest, CurrentRecordFlagFollowsNewestRecord) {
    auto db = makeDatabase(Content::StandIn);
    ASSERT_TRUE(db);
    db->exec("INSERT INTO zv.inventory (mtag, I4201, I4240) VALUES ('M1', 'A-1', 'EAST')");
    const QString ins = "INSERT INTO zv.calibration (ctag, mtag, C2301, C2333) VALUES (?, 'M1', ?, ?)";
    auto current = [&] {
        return db->select("SELECT ctag FROM zv.calibration WHERE mtag = 'M1' AND C2339 = 1");
    };
    db->exec(ins, {"c1", "2024-03-01", "10:00:00"});
    db->exec(ins, {"c2", "2024-05-01", "09:00:00"});
    db->exec(ins, {"c0", "2023-01-01", "09:00:00"});   // an old record entered late
    db->exec(ins, {"c3", "2024-05-01", "11:30:00"});   // same day, later
    auto cur = current();
    ASSERT_EQ(cur.rowCount(), 1);
    EXPECT_EQ(cur.text(0, "ctag"), "c3");
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.calibration WHERE mtag = 'M1' AND C2339 = 0").toInt(), 3);
    // the program's own condition on the flag, written both ways
    EXPECT_EQ(db->scalar("SELECT ctag FROM zv.calibration WHERE mtag = 'M1' AND C2339 = '1'").toString(), "c3");
    db->exec("DELETE FROM zv.calibration WHERE ctag = 'c3'");
    EXPECT_EQ(current().text(0, "ctag"), "c2");
    db->exec("UPDATE zv.calibration SET C2301 = '2025-01-01' WHERE ctag = 'c0'");
    EXPECT_EQ(current().text(0, "ctag"), "c0");
}

// The marking of the current record writes only the records whose flag
// changes (the one that was current and the new one), whatever the number
// of the asset's records, and keeps the rule: newest by date, time, then
// order of entry; a record without a date is never newer.
TEST_P(StandInTest, MarkingTheCurrentRecordWritesOnlyTheFlagsThatChange) {
    auto db = makeDatabase(Content::StandIn);
    ASSERT_TRUE(db);
    db->exec("INSERT INTO zv.inventory (mtag, I4201, I4240) VALUES ('M1', 'A-1', 'EAST')");
    const QString ins = "INSERT INTO zv.calibration (ctag, mtag, C2301, C2333) VALUES (?, 'M1', ?, ?)";
    {
        auto tx = db->begin();
        for (int i = 0; i < 40; ++i)
            db->exec(ins, {QString("c%1").arg(i, 2, 10, QLatin1Char('0')),
                           QDate(2020, 1, 1).addDays(i).toString("yyyy-MM-dd"), "08:00:00"});
        tx.commit();
    }
    // The records the statement's marking wrote (the statement's own row aside).
    auto flagWrites = [&](const QString& sql, const QVariantList& params) {
        auto tx = db->begin();
        if (isPostgres()) {
            const QString updated = "SELECT n_tup_upd FROM pg_stat_xact_user_tables WHERE relid = 'zv.calibration'::regclass";
            const int before = db->scalar(updated).toInt();
            db->exec(sql, params);
            const int n = db->scalar(updated).toInt() - before - (sql.startsWith("UPDATE") ? 1 : 0);
            tx.commit();
            return n;
        }
        const int before = db->scalar("SELECT total_changes()").toInt();
        db->exec(sql, params);
        const int n = db->scalar("SELECT total_changes()").toInt() - before - 1;
        tx.commit();
        return n;
    };
    struct Case {
        const char* what;
        QString sql;
        QVariantList params;
        int writes;
        QString current;
    };
    const Case cases[] = {
        {"a newer record", ins, {"n1", "2021-01-01", "08:00:00"}, 2, "n1"},
        {"an older record entered late", ins, {"o1", "2019-01-01", "08:00:00"}, 1, "n1"},
        {"the same date and time, entered later", ins, {"n2", "2021-01-01", "08:00:00"}, 2, "n2"},
        {"the same date, a later time", ins, {"n3", "2021-01-01", "09:00:00"}, 2, "n3"},
        {"a record without a date", ins, {"z1", QVariant(), "10:00:00"}, 1, "n3"},
        {"the current record deleted", "DELETE FROM zv.calibration WHERE ctag = ?", {"n3"}, 1, "n2"},
        {"an old record moved to the newest date", "UPDATE zv.calibration SET C2301 = ? WHERE ctag = ?",
         {"2022-01-01", "c00"}, 2, "c00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(flagWrites(c.sql, c.params), c.writes);
        const RowSet current = db->select("SELECT ctag FROM zv.calibration WHERE mtag = 'M1' AND C2339 = 1");
        ASSERT_EQ(current.rowCount(), 1);
        EXPECT_EQ(current.text(0, "ctag"), c.current);
        EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.calibration WHERE mtag = 'M1' AND "
                             "(C2339 IS NULL OR C2339 NOT IN (0, 1))")
                      .toInt(),
                  0);
    }
}

// Two sessions save a record of one asset at the same moment: the second
// waits until the first has committed, then marks with the first's record
// in sight, so that exactly the newest record is current, whichever of the
// two is newer.
TEST_P(StandInTest, TwoSessionsSavingOneAssetAtOnceLeaveOneCurrentRecord) {
    auto db = makeDatabase(Content::StandIn);
    ASSERT_TRUE(db);
    struct Case {
        const char* what;
        const char* firstDate;
        const char* secondDate;
        const char* current;
    };
    const Case cases[] = {
        {"the second session's record is the newer", "2024-06-01", "2024-07-01", "r2"},
        {"the first session's record is the newer", "2024-07-01", "2024-06-01", "r1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString mtag = QStringLiteral("MCONC%1").arg(++n);
        db->exec("INSERT INTO zv.inventory (mtag, I4201, I4240) VALUES (?, ?, 'EAST')", {mtag, mtag});
        db->exec("INSERT INTO zv.calibration (ctag, mtag, C2301, C2333) VALUES (?, ?, '2024-01-01', '08:00:00')",
                 {mtag + "r0", mtag});
        const QString ins = "INSERT INTO zv.calibration (ctag, mtag, C2301, C2333) VALUES (?, ?, ?, '08:00:00')";
        auto first = connectAs("zv", "zv");
        const Database::Likeness like = first->likeness();
        auto tx = first->begin();
        first->exec(ins, {mtag + "r1", mtag, c.firstDate});
        std::atomic<bool> secondDone{false};
        QString secondError;
        std::thread second([&] {
            try {
                auto other = Database::openLike(like);
                auto t2 = other->begin();
                other->exec(ins, {mtag + "r2", mtag, c.secondDate});
                t2.commit();
            } catch (const DbException& e) {
                secondError = e.message();
            }
            secondDone = true;
        });
        // On the server the second session is seen waiting for a lock
        // before the first commits (on SQLite it waits to begin).
        if (isPostgres()) {
            QElapsedTimer waited;
            waited.start();
            while (!secondDone && waited.elapsed() < 20000 &&
                   db->scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                              "AND wait_event_type = 'Lock'")
                           .toInt() == 0)
                QThread::msleep(5);
            EXPECT_FALSE(secondDone) << "the second session did not wait for the first";
        }
        tx.commit();
        second.join();
        EXPECT_TRUE(secondError.isEmpty()) << secondError.toStdString();
        const RowSet current = db->select("SELECT ctag FROM zv.calibration WHERE mtag = ? AND C2339 = 1", {mtag});
        EXPECT_EQ(column(current, "ctag"), QStringList{mtag + c.current});
        EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.calibration WHERE mtag = ? AND C2339 = 0", {mtag}).toInt(), 2);
    }
}

TEST_P(StandInTest, TextComparesWithoutCase) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->scalar("SELECT mtag FROM zv.assetlist WHERE I4201 = ?", {"e-100"}).toString(), "ME100");
    EXPECT_EQ(db->scalar("SELECT mtag FROM zv.assetlist WHERE I4201 = 'e-100'").toString(), "ME100");
    EXPECT_EQ(db->scalar("SELECT zvlevel FROM zv.userlist WHERE zvuser = ?", {"TECH"}).toInt(), 2);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.inventory WHERE I4201 IN ('e-100', 'E-101')").toInt(), 2);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.calibration WHERE cdsrc = 'tsl'").toInt(),
              db->scalar("SELECT count(*) FROM zv.calibration WHERE cdsrc = 'TSL'").toInt());
    EXPECT_GT(db->scalar("SELECT count(*) FROM zv.calibration WHERE cdsrc = 'tsl'").toInt(), 0);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.inventory WHERE I4201 LIKE 'e-10%'").toInt(), 5);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.qx7_customiz WHERE fldnum = '4241' AND desktop = 'DEFAULT'").toInt(), 1);
    // a unique column refuses a name that differs only in case
    EXPECT_THROW(db->exec("INSERT INTO zv.inventory (mtag, I4201) VALUES ('MX', 'e-100')"), DbException);
}

// The due-date procedure (a PostgreSQL function) and its C++ twin (SQLite)
// agree on a table of cases: both engines run the same table.
TEST_P(StandInTest, DueDateProcedureOnTableOfCases) {
    auto db = makeDatabase(Content::StandIn);
    ASSERT_TRUE(db);
    struct Case {
        const char* date;
        const char* pf;
        const char* type;
        QVariant interval;
        const char* due;   // nullptr: no date
        int rtn;
    } cases[] = {
        {"2024-01-15", "y", "D", 30, "2024-02-14", 0},
        {"2024-02-28", "y", "D", 1, "2024-02-29", 0},   // leap day
        {"2023-02-28", "y", "D", 1, "2023-03-01", 0},
        {"2024-12-31", "y", "D", 1, "2025-01-01", 0},
        {"2024-01-01", "y", "W", 2, "2024-01-15", 0},
        {"2024-12-25", "y", "w", 1, "2025-01-01", 0},
        {"2024-01-31", "y", "M", 1, "2024-02-29", 0},   // month end into a leap February
        {"2023-01-31", "y", "M", 1, "2023-02-28", 0},
        {"2024-03-31", "y", "M", 1, "2024-04-30", 0},
        {"2024-01-15", "y", "M", 12, "2025-01-15", 0},
        {"2024-11-30", "y", "m", 3, "2025-02-28", 0},
        {"2024-05-31", "y", "M", 0, "2024-05-31", 0},
        {"2024-02-29", "y", "Y", 1, "2025-02-28", 0},   // leap day into a common year
        {"2024-02-29", "y", "Y", 4, "2028-02-29", 0},
        {"2023-06-30", "Y", "y", 2, "2025-06-30", 0},
        {"2024-01-15", "n", "M", 12, "2024-01-15", 0},  // failed: due at once
        {"2024-01-15", "y", "N", 12, nullptr, 1},
        {"2024-01-15", "y", "u", 0, nullptr, 1},
        {"2024-01-15", "y", "Q", 12, nullptr, -2},
        {"2024-02-30", "y", "M", 12, nullptr, -1},
        {"15.01.2024", "y", "M", 12, nullptr, -1},
        {"2024-01-15", "y", "M", QVariant(), nullptr, -3},
    };
    for (const Case& c : cases) {
        const auto got = asset_session::zv_calc_due_date(*db, c.date, "10:15:00", c.pf, c.type, c.interval);
        const auto twin = asset_session::calcDueDate(c.date, "10:15:00", c.pf, c.type, c.interval);
        const QString where = QString("%1 %2 %3 %4").arg(c.date, c.pf, c.type, c.interval.toString());
        EXPECT_EQ(got.rtn, c.rtn) << where.toStdString();
        EXPECT_EQ(twin.rtn, c.rtn) << where.toStdString();
        if (c.due) {
            EXPECT_EQ(got.duedate.toString(), QString(c.due)) << where.toStdString();
            EXPECT_EQ(twin.duedate.toString(), QString(c.due)) << where.toStdString();
        } else {
            EXPECT_TRUE(got.duedate.isNull()) << where.toStdString();
            EXPECT_TRUE(twin.duedate.isNull()) << where.toStdString();
        }
    }
}

TEST_P(StandInTest, DeleteProceduresRemoveAssetAndCalibration) {
    if (!isPostgres())
        GTEST_SKIP() << "the delete procedures are PostgreSQL functions";
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    const QString ctag = db->scalar("SELECT ctag FROM zv.calibration WHERE mtag = 'ME100' AND C2339 = 1").toString();
    ASSERT_FALSE(ctag.isEmpty());
    const int before = db->scalar("SELECT count(*) FROM zv.calibration WHERE mtag = 'ME100'").toInt();
    EXPECT_EQ(db->scalar("SELECT zv.zv_cal_delete(?)", {ctag.toLower()}).toInt(), 1);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.calibration WHERE mtag = 'ME100'").toInt(), before - 1);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.results WHERE ctag = ?", {ctag}).toInt(), 0);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.standards WHERE ctag = ?", {ctag}).toInt(), 0);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.calibration WHERE mtag = 'ME100' AND C2339 = 1").toInt(), 1);

    EXPECT_EQ(db->scalar("SELECT zv.zv_inv_delete(?)", {"me100"}).toInt(), 1);
    for (const char* t : {"inventory", "calibration", "results", "standards", "location", "repair"})
        EXPECT_EQ(db->scalar(QString("SELECT count(*) FROM zv.%1 WHERE mtag = 'ME100'").arg(t)).toInt(), 0) << t;
    // the procedures hold what the delete-procedure patch looks for
    const QString def = db->scalar("SELECT pg_get_functiondef('zv.zv_inv_delete(citext)'::regprocedure)").toString();
    EXPECT_TRUE(def.contains("char(128);")) << def.toStdString();
    EXPECT_FALSE(db->scalar("SELECT obj_description('zv.zv_cal_delete(citext)'::regprocedure)").toString().isEmpty());
}

TEST_P(StandInTest, AuditColumnsKeptByTheDatabase) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    const auto& d = db->dialect();
    db->exec("Insert into zv.Results (" + d.quoteIdent("Row_Num") + ", " + d.quoteIdent("Test_Step") + ", " +
             d.quoteIdent("mtag") + ", " + d.quoteIdent("ctag") + ") Values ( '0', 'Step 1', 'M1', 'C1' )");
    db->exec("DELETE FROM zv.results WHERE ctag <> 'C1'");
    auto r = db->select("SELECT created, createdby, modifiedby, editlogtime, nominal_p, nominal_u, nominal "
                        "FROM zv.results");
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.text(0, "createdby"), "zv");
    EXPECT_FALSE(r.value(0, "created").isNull());
    EXPECT_EQ(r.text(0, "modifiedby"), "zv");
    EXPECT_FALSE(r.value(0, "editlogtime").isNull());
    EXPECT_EQ(r.text(0, "nominal_p"), "");   // left out: the default, not Null
    EXPECT_TRUE(r.value(0, "nominal").isNull());
    // a change by another user is stamped with that user
    db->exec("UPDATE zv.results SET editlogtime = NULL");
    auto tech = connectAs("tech", "tech");
    tech->exec("UPDATE zv.results SET test_desc = 'x'");
    r = db->select("SELECT createdby, modifiedby, editlogtime FROM zv.results");
    EXPECT_EQ(r.text(0, "createdby"), "zv");
    EXPECT_EQ(r.text(0, "modifiedby"), "tech");
    EXPECT_FALSE(r.value(0, "editlogtime").isNull());
    EXPECT_EQ(db->scalar("SELECT row_num FROM zv.results").toInt(), 0);
}

// A reading and a note hold what the worksheet lets in; the server refuses
// more.
TEST_P(StandInTest, ReadingAndNoteColumnsHoldWhatTheWorksheetTakes) {
    auto db = makeDatabase(Content::StandIn);
    ASSERT_TRUE(db);
    for (const char* c : {"uut_ind", "remark"}) {
        SCOPED_TRACE(c);
        const int size = standindef::textColumnSize("results", QString::fromLatin1(c));
        ASSERT_EQ(size, 255);
        const QString sql = QStringLiteral("INSERT INTO zv.results (row_num, %1, ctag) VALUES (0, ?, 'C1')").arg(c);
        db->exec(sql, {QString(size, QLatin1Char('x'))});
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT length(%1) FROM zv.results").arg(c)).toInt(), size);
        db->exec("DELETE FROM zv.results");
        if (isPostgres()) {
            EXPECT_THROW(db->exec(sql, {QString(size + 1, QLatin1Char('x'))}), DbException);
        }
    }
    EXPECT_EQ(standindef::textColumnSize("results", "test_desc"), 0);
    EXPECT_EQ(standindef::textColumnSize("nosuch", "remark"), 0);
}

TEST_P(StandInTest, DemoDataSetHoldsWhatTheProgramNeeds) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    EXPECT_GE(db->scalar("SELECT version FROM zv.dbconfig").toInt(), 7);
    EXPECT_TRUE(db->scalar("SELECT RequiredColor FROM zv.Desktop WHERE Desktop = 'default'").isValid());
    QSet<int> levels;
    const auto userLevels = db->select("SELECT zvlevel FROM zv.userlist");
    for (const auto& r : userLevels.rows())
        levels << r.value(0).toInt();
    EXPECT_EQ(levels, (QSet<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(db->scalar("SELECT I4240 FROM zv.userlist WHERE zvuser = 'zv'").toString(), "ZV");
    EXPECT_GE(db->scalar("SELECT count(DISTINCT TaskPermission) FROM zv.userlist").toInt(), 5);
    for (const char* f : {"2307", "2311", "2312", "2340"})
        EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.QX7_Customiz WHERE fldnum = ? AND fform = 8 AND desktop = 'default'",
                             {f}).toInt(), 1) << f;
    // Levels 4 and 5 may assign datasheets (the empty text).
    const QVariant slevels = db->scalar("SELECT slevels FROM zv.QX7_Customiz WHERE fldnum = '4241' AND fform = 7");
    EXPECT_FALSE(slevels.isNull());
    EXPECT_EQ(slevels.toString(), "");
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.Reports WHERE " + db->dialect().quoteIdent("Run-Time") +
                         " = '-1' OR " + db->dialect().quoteIdent("Run-Time") + " = '255'").toInt(), 2);
    // standards: in calibration, out of calibration, never calibrated
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    auto dueOf = [&](const char* mtag) {
        return db->scalar("SELECT C2303 FROM zv.calibration WHERE mtag = ? AND C2339 = 1", {mtag});
    };
    EXPECT_GT(dueOf("MSTD001").toDate(), QDate::currentDate());
    EXPECT_LT(dueOf("MSTD002").toDate(), QDate::currentDate());
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.calibration WHERE mtag = 'MSTD003'").toInt(), 0);
    // assets with and without a default datasheet; history with older records
    EXPECT_GT(db->scalar("SELECT count(*) FROM zv.inventory WHERE I4241 IS NOT NULL").toInt(), 0);
    EXPECT_GT(db->scalar("SELECT count(*) FROM zv.inventory WHERE I4241 IS NULL").toInt(), 0);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.calibration WHERE mtag = 'ME100' AND C2339 = 0").toInt(), 2);
    EXPECT_GT(db->scalar("SELECT count(*) FROM zv.results").toInt(), 0);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.dummy").toInt(), 1);
    (void)today;
}

TEST_P(StandInTest, SecondCreateIsRefusedAndChangesNothing) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    const int assets = db->scalar("SELECT count(*) FROM zv.inventory").toInt();
    db.reset();
    std::shared_ptr<Database> admin;
    if (isPostgres()) {
        auto ci = parseConnInfo(adminConnInfo());
        admin = Database::open(ci.server, ci.user, ci.password);
    } else {
        admin = Database::openSqliteFile(sqlitePath(), false);
    }
    standindef::CreateOptions opt;
    opt.demo = true;
    try {
        standindef::create(*admin, opt);
        FAIL() << "created twice";
    } catch (const DbException& e) {
        EXPECT_TRUE(e.message().contains("already")) << e.what();
    }
    EXPECT_EQ(admin->scalar("SELECT count(*) FROM zv.inventory").toInt(), assets);
}

TEST_P(StandInTest, SqliteAccountsKeepSaltedHashesOnly) {
    if (isPostgres())
        GTEST_SKIP() << "PostgreSQL checks its roles' passwords itself";
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    auto rs = db->select("SELECT user_id, pwhash FROM zv.dbaccounts");
    EXPECT_EQ(rs.rowCount(), int(standindef::demoAccounts().size()));
    QSet<QString> hashes;
    for (int r = 0; r < rs.rowCount(); ++r) {
        EXPECT_TRUE(rs.text(r, "pwhash").startsWith("pbkdf2-sha256$"));
        // The demo's password is the account's name: no field of the hash
        // is it (a short name may turn up inside the random base64 text).
        for (const QString& field : rs.text(r, "pwhash").split('$'))
            EXPECT_NE(field, rs.text(r, "user_id"));
        hashes << rs.text(r, "pwhash").section('$', 2, 2);   // the salts differ
    }
    EXPECT_EQ(hashes.size(), rs.rowCount());
    // the session's user is what the audit triggers write
    auto tech = connectAs("TECH", "tech");
    EXPECT_EQ(tech->user(), "tech");
    EXPECT_EQ(tech->scalar("SELECT " + tech->dialect().currentUser()).toString(), "tech");
}

TEST_P(StandInTest, OwnTablesCanBeAddedByTheFixture) {
    auto db = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->tableExists("tsl_options"));
    EXPECT_TRUE(db->tableExists("TSL_DatasheetMgr"));
}

// The segregation code of a view's statements is checked before it enters SQL.
TEST_P(StandInTest, SegregationCodesAreChecked) {
    EXPECT_THROW(standindef::segregationStatements(Engine::PostgreSQL, "a b"), DbException);
    if (isPostgres()) return;
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    EXPECT_THROW(asset_session::sqliteSessionStatements(*db, "EAST'; DROP TABLE x; --"), DbException);
    EXPECT_FALSE(asset_session::sqliteSessionStatements(*db, "EAST").isEmpty());
}

TSL_DB_TEST_SUITE(StandInTest);
