// Growing a demo database to a laboratory's size, on both engines, at a small
// size: the totals are reached (and a second run adds nothing), the records
// are spread as the program expects (hibernated ones current, codes mixed),
// and the datasheets are whole copies.
#include "db_fixture.h"
#include "platform/database.h"
#include "schema/grow.h"

#include <QDate>
#include <iterator>
#include <tuple>
#include <gtest/gtest.h>

using namespace tsl::platform;
using tsl::test::DbTest;
namespace schema = tsl::schema;

class GrowTest : public DbTest {
protected:
    // One datasheet of two steps to copy, as the store writes one, that
    // calibrations may be hibernated with.
    void addDatasheet(Database& db) {
        const auto& d = db.dialect();
        db.exec(QStringLiteral("INSERT INTO zv.tsl_DatasheetMgr (DatasheetName, Datasheet_ID, Model, %1, %2, "
                               "Approved, AllowHibernation) VALUES (?, ?, ?, ?, ?, 1, 1)")
                    .arg(d.quoteIdent("Interval"), d.quoteIdent("Interval Type")),
                {"Meter 10 V", "{00000000-0000-0000-0000-0000000000A1}", "87V", 12, "M"});
        for (int r = 0; r < 2; ++r)
            db.exec(QStringLiteral("INSERT INTO zv.tsl_DatasheetDetails (Datasheet_ID, %1, Test_Step, Test_Desc, "
                                   "Test_Type, Nominal, Units, Low_Limit, High_Limit) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                        .arg(d.quoteIdent("Row")),
                    {"{00000000-0000-0000-0000-0000000000A1}", r, QString::number(r + 1), "DC Volts", 1,
                     r == 0 ? "10" : "1", "V", r == 0 ? "9.9" : "0.99", r == 0 ? "10.1" : "1.01"});
    }

    int count(Database& db, const QString& sql, const QVariantList& params = {}) {
        return db.scalar(sql, params).toInt();
    }
};

TEST_P(GrowTest, GrowsToTheTotalsGivenAndASecondRunAddsNothing) {
    auto db = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(db);
    addDatasheet(*db);
    schema::GrowthSize size;
    size.assets = 213;
    size.calibrations = 140;
    size.resultsPerCalibration = 3;
    size.datasheets = 9;
    size.hibernated = 20;
    const int calibrationsBefore = count(*db, "SELECT count(*) FROM zv.calibration");
    const int resultsBefore = count(*db, "SELECT count(*) FROM zv.results");
    const schema::GrowthCounts c = schema::growDemo(*db, size, QDate(2026, 3, 1));

    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.inventory"), 213);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.calibration"), 140);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.tsl_DatasheetMgr"), 9);
    EXPECT_EQ(c.calibrations, 140 - calibrationsBefore);
    // Each added record has its rows, numbered from 0, under its own key: a
    // finished one three, a hibernated one a row per step of its datasheet.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.results"), resultsBefore + 3 * (c.calibrations - 20) + 2 * 20);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.calibration c WHERE c.mtag LIKE 'MGR%' AND C2323 <> 'I' AND "
                         "(SELECT count(*) FROM zv.results r WHERE r.ctag = c.ctag AND r.mtag = c.mtag AND "
                         "r.row_num BETWEEN 0 AND 2) <> 3"),
              0);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.calibration c WHERE C2323 = 'I' AND "
                         "(SELECT count(*) FROM zv.results r WHERE r.ctag = c.ctag AND r.mtag = c.mtag AND "
                         "r.row_num BETWEEN 0 AND 1) <> 2"),
              0);
    // Every added record belongs to an asset there.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.calibration c WHERE NOT EXISTS "
                         "(SELECT 1 FROM zv.inventory i WHERE i.mtag = c.mtag)"),
              0);

    // The hibernated ones are what the program lists as hibernated: each
    // the current record of an asset of its own.
    EXPECT_EQ(c.hibernated, 20);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.calibration WHERE C2323 = 'I' AND C2363 = 'h' AND cdsrc = 'tsl' "
                         "AND (C2339 = 1 OR C2339 IS NULL)"),
              20);
    EXPECT_EQ(count(*db, "SELECT count(DISTINCT mtag) FROM zv.calibration WHERE C2323 = 'I'"), 20);

    // Codes mixed as the demo's: each of EAST, WEST, STD, and assets with none.
    for (const char* code : {"EAST", "WEST", "STD"})
        EXPECT_GT(count(*db, "SELECT count(*) FROM zv.inventory WHERE I4240 = ? AND mtag LIKE 'MGR%'", {code}), 0)
            << code;
    EXPECT_GT(count(*db, "SELECT count(*) FROM zv.inventory WHERE I4240 IS NULL AND mtag LIKE 'MGR%'"), 0);

    // A copied datasheet has the steps of the one it was copied from.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.tsl_DatasheetDetails"), 2 * 9);
    EXPECT_EQ(count(*db, "SELECT count(DISTINCT DatasheetName) FROM zv.tsl_DatasheetMgr"), 9);

    const schema::GrowthCounts again = schema::growDemo(*db, size, QDate(2026, 3, 1));
    EXPECT_EQ(again.assets + again.calibrations + again.datasheets, 0);
    EXPECT_EQ(again.results, 0);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.inventory"), 213);
}

// A grown laboratory works as a real one: every added record, the
// hibernated ones too, names a standard, and each standard named has a
// current record of its own that passed and is due after today (and none
// of the round's records); the hibernated ones are of active assets with a
// code, the newest record of each.
TEST_P(GrowTest, RecordsNameStandardsInCalibrationAndHibernationsAreTheirAssetsNewest) {
    auto db = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(db);
    addDatasheet(*db);
    const QDate today(2026, 3, 1);
    schema::GrowthSize size;
    size.assets = 240;
    size.calibrations = 200;
    size.resultsPerCalibration = 2;
    size.datasheets = 4;
    size.hibernated = 12;
    const schema::GrowthCounts c = schema::growDemo(*db, size, today);
    ASSERT_GT(c.calibrations, 12);
    // Every added record of an asset that is no standard names one.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.calibration c WHERE c.mtag LIKE 'MGR%' AND c.mtag NOT IN "
                         "(SELECT C2430 FROM zv.standards) AND NOT EXISTS (SELECT 1 FROM zv.standards s "
                         "WHERE s.ctag = c.ctag AND s.mtag = c.mtag)"),
              0);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.calibration c WHERE C2323 = 'I' AND NOT EXISTS "
                         "(SELECT 1 FROM zv.standards s WHERE s.ctag = c.ctag)"),
              0);
    // The standards named: active, of the code every segregation sees, in
    // calibration by their current record, and calibrated with no round.
    const int named = count(*db, "SELECT count(DISTINCT C2430) FROM zv.standards s JOIN zv.calibration c ON "
                                 "c.ctag = s.ctag WHERE c.mtag LIKE 'MGR%'");
    EXPECT_GE(named, 1);
    EXPECT_EQ(count(*db, "SELECT count(DISTINCT s.C2430) FROM zv.standards s JOIN zv.inventory i ON i.mtag = s.C2430 "
                         "JOIN zv.calibration c ON c.mtag = s.C2430 AND c.C2339 = 1 WHERE upper(i.I4240) = 'STD' "
                         "AND i.I4299 = 'A' AND upper(c.C2323) = 'Y' AND c.C2303 >= ? AND s.mtag LIKE 'MGR%'",
                    {"2026-03-01"}),
              named);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.calibration c WHERE c.mtag IN (SELECT C2430 FROM zv.standards) "
                         "AND c.C2323 <> 'Y'"),
              0);
    // The hibernated ones: current, of active assets with a code, and
    // their rows are their datasheet's steps, the first read.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.calibration c JOIN zv.inventory i ON i.mtag = c.mtag WHERE "
                         "c.C2323 = 'I' AND c.C2339 = 1 AND i.I4299 = 'A' AND i.I4240 IS NOT NULL"),
              12);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.calibration c WHERE C2323 = 'I' AND EXISTS (SELECT 1 FROM "
                         "zv.calibration n WHERE n.mtag = c.mtag AND n.calseq > c.calseq)"),
              0);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.results r JOIN zv.calibration c ON c.ctag = r.ctag WHERE "
                         "c.C2323 = 'I' AND r.row_num = 0 AND r.test_status = 'Pass' AND r.uut_ind = '10'"),
              12);
    // Their datasheets may be used (approved).
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.calibration c WHERE C2323 = 'I' AND NOT EXISTS (SELECT 1 FROM "
                         "zv.tsl_DatasheetMgr m WHERE m.DatasheetName = c.C2320 AND m.Approved = 1)"),
              0);

    // A second run with more hibernated calibrations gives them to other
    // assets: the first ones stay open.
    size.calibrations = 210;
    size.hibernated = 17;
    EXPECT_EQ(schema::growDemo(*db, size, today).hibernated, 5);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.calibration WHERE C2323 = 'I' AND C2339 = 1"), 17);
}

// A grown laboratory's records all lie in the past, its hibernations too:
// a calibration saved today, at any hour, is newer than a hibernation and
// takes its place as the asset's current record. A hibernation's readings
// are those a technician types (the first half of the steps): "Y" for a
// yes/no step where Y passes, "N" where Y fails, "Checked" for a check
// step, a text for an enter-text step, a number step's nominal at its
// decimal places where that passes inside its limits; and its rows say
// what the window's save says of them (a check or enter-text step has no
// status or result type; a step not read is incomplete). Only a datasheet
// that allows hibernation is hibernated with.
TEST_P(GrowTest, RecordsLieInThePastAndHibernatedReadingsAreStoredAsTheProgramStoresThem) {
    auto db = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(db);
    const auto& d = db->dialect();
    const QString key = "{00000000-0000-0000-0000-0000000000B2}";
    for (const auto& [name, id, hibernation] :
         {std::tuple{"Meter checks", key, 1}, std::tuple{"Never hibernated", QString("{00000000-0000-0000-0000-0000000000B3}"), 0}}) {
        db->exec(QStringLiteral("INSERT INTO zv.tsl_DatasheetMgr (DatasheetName, Datasheet_ID, Model, %1, %2, Approved, "
                                "AllowHibernation) VALUES (?, ?, ?, ?, ?, 1, ?)")
                     .arg(d.quoteIdent("Interval"), d.quoteIdent("Interval Type")),
                 {name, id, "87V", 12, "M", hibernation});
        db->exec(QStringLiteral("INSERT INTO zv.tsl_DatasheetDetails (Datasheet_ID, %1, Test_Step, Test_Type, Nominal) "
                                "VALUES (?, 0, '1', 4, 'Works?')")
                     .arg(d.quoteIdent("Row")),
                 {id});
    }
    db->exec("DELETE FROM zv.tsl_DatasheetDetails WHERE Datasheet_ID = ?", {key});
    struct StepCase {
        int type;
        const char* nominal;
        const char* low;
        const char* high;
        int places;
        QVariant reading;   // of a read step (the first half of the steps)
        QVariant status, resultType;
    };
    const StepCase steps[] = {
        {1, "10", "9.9", "10.1", 3, "10.000", "Pass", "Numeric"},
        {4, "Beeper sounds?", nullptr, nullptr, 0, "Y", "Pass", "Text"},
        {5, "Display blank?", nullptr, nullptr, 0, "N", "Pass", "Text"},
        {6, "Leads inspected", nullptr, nullptr, 0, "Checked", QVariant(), QVariant()},
        {9, nullptr, nullptr, nullptr, 0, "OK", QVariant(), QVariant()},
        {2, "0.05", nullptr, "0.05", 2, QVariant(), "Incomplete", "Numeric"},   // on its limit: left for later
        {3, "10", "9", nullptr, 1, QVariant(), "Incomplete", "Numeric"},        // the second half: not read
        {1, "5", "4.9", "5.1", 1, QVariant(), "Incomplete", "Numeric"},
        {4, "Backlight on?", nullptr, nullptr, 0, QVariant(), "Incomplete", "Text"},
        {6, "Case clean", nullptr, nullptr, 0, QVariant(), QVariant(), QVariant()},
        {9, nullptr, nullptr, nullptr, 0, QVariant(), QVariant(), QVariant()},
    };
    for (int r = 0; r < int(std::size(steps)); ++r)
        db->exec(QStringLiteral("INSERT INTO zv.tsl_DatasheetDetails (Datasheet_ID, %1, Test_Step, Test_Desc, "
                                "Test_Type, Nominal, Units, Low_Limit, High_Limit, Resolution) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                     .arg(d.quoteIdent("Row")),
                 {key, r, QString::number(r + 1), "Step", steps[r].type,
                  steps[r].nominal ? QVariant(steps[r].nominal) : QVariant(),
                  steps[r].type <= 3 ? QVariant("V") : QVariant(), steps[r].low ? QVariant(steps[r].low) : QVariant(),
                  steps[r].high ? QVariant(steps[r].high) : QVariant(),
                  steps[r].places ? QVariant(steps[r].places) : QVariant()});
    const QDate today = QDate::currentDate();
    const QString todayText = today.toString("yyyy-MM-dd");
    schema::GrowthSize size;
    size.assets = 200;
    size.calibrations = 150;
    size.resultsPerCalibration = 1;
    size.hibernated = 6;
    ASSERT_EQ(schema::growDemo(*db, size, today).hibernated, 6);

    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.calibration WHERE mtag LIKE 'MGR%' AND C2301 >= ?", {todayText}), 0);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.calibration WHERE C2323 = 'I' AND C2339 = 1 AND C2301 < ?",
                    {todayText}),
              6);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.calibration WHERE C2323 = 'I' AND C2320 <> 'Meter checks'"), 0);
    // Their readings, step by step.
    for (int r = 0; r < int(std::size(steps)); ++r) {
        SCOPED_TRACE(r);
        const RowSet rows = db->select("SELECT DISTINCT r.uut_ind, r.test_status, r.result_type FROM zv.results r "
                                       "JOIN zv.calibration c ON c.ctag = r.ctag WHERE c.C2323 = 'I' AND r.row_num = ?",
                                       {r});
        ASSERT_EQ(rows.rowCount(), 1);
        EXPECT_EQ(rows.value(0, 0).isNull(), steps[r].reading.isNull());
        EXPECT_EQ(rows.value(0, 0).toString(), steps[r].reading.toString());
        EXPECT_EQ(rows.value(0, 1).isNull(), steps[r].status.isNull());
        EXPECT_EQ(rows.value(0, 1).toString(), steps[r].status.toString());
        EXPECT_EQ(rows.value(0, 2).isNull(), steps[r].resultType.isNull());
        EXPECT_EQ(rows.value(0, 2).toString(), steps[r].resultType.toString());
    }
    // A number step's limits are written at its decimal places.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.results r JOIN zv.calibration c ON c.ctag = r.ctag WHERE "
                         "c.C2323 = 'I' AND r.row_num = 0 AND r.lower_limit = '9.900' AND r.upper_limit = '10.100'"),
              6);
    // A calibration of each of those assets saved today, early in the day.
    const RowSet hibernated = db->select("SELECT mtag FROM zv.calibration WHERE C2323 = 'I'");
    for (int r = 0; r < hibernated.rowCount(); ++r)
        db->exec("INSERT INTO zv.calibration (ctag, mtag, C2301, C2333, C2323) VALUES (?, ?, ?, '00:00:01', 'Y')",
                 {QStringLiteral("SAVED%1").arg(r), hibernated.value(r, 0), todayText});
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.calibration WHERE C2323 = 'I' AND C2339 = 1"), 0);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.calibration WHERE ctag LIKE 'SAVED%' AND C2339 = 1"), 6);
}

// With a number of steps per datasheet, each added datasheet has that many:
// its source's steps over and over, its rows in order and its numbered steps
// numbered on; without, exactly its source's.
TEST_P(GrowTest, DatasheetsTakeTheStepsPerDatasheetAsked) {
    auto db = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(db);
    addDatasheet(*db);
    schema::GrowthSize size;
    size.datasheets = 4;
    size.stepsPerDatasheet = 25;
    const schema::GrowthCounts c = schema::growDemo(*db, size);
    EXPECT_EQ(c.datasheets, 3);
    EXPECT_EQ(c.steps, 75);
    const QString row = db->dialect().quoteIdent("Row");
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.tsl_DatasheetDetails"), 2 + 3 * 25);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM (SELECT Datasheet_ID FROM zv.tsl_DatasheetDetails GROUP BY "
                         "Datasheet_ID HAVING count(*) = 25 AND count(DISTINCT " + row + ") = 25 AND min(" + row +
                         ") = 0 AND max(" + row + ") = 24) x"),
              3);
    // The steps alternate as in the source (10 V, 1 V) and are numbered 1 to 25.
    const auto steps = db->select("SELECT d.Test_Step, d.Nominal FROM zv.tsl_DatasheetDetails d JOIN "
                                  "zv.tsl_DatasheetMgr m ON m.Datasheet_ID = d.Datasheet_ID WHERE m.DatasheetName "
                                  "LIKE 'GR%' ORDER BY m.DatasheetName, d." + row);
    ASSERT_EQ(steps.rowCount(), 75);
    for (int r = 0; r < 25; ++r) {
        EXPECT_EQ(steps.value(r, 0).toString(), QString::number(r + 1));
        EXPECT_EQ(steps.value(r, 1).toString(), r % 2 == 0 ? "10" : "1");
    }
    // Without: as the datasheet copied (here two of the first copies).
    size.datasheets = 6;
    size.stepsPerDatasheet = 0;
    EXPECT_EQ(schema::growDemo(*db, size).steps, 0);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.tsl_DatasheetDetails"), 2 + 3 * 25 + 2 * 25);
}

// Sizes that cannot be met are refused before anything is written.
TEST_P(GrowTest, RefusesWhatCannotBeMetAndWritesNothing) {
    auto db = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(db);
    const int assets = count(*db, "SELECT count(*) FROM zv.inventory");
    schema::GrowthSize size;
    size.assets = 50;
    size.calibrations = 30;
    size.hibernated = 25;   // more than the 20 records added
    EXPECT_THROW(schema::growDemo(*db, size), DbException);
    size.hibernated = 3;    // no datasheet allows hibernation
    EXPECT_THROW(schema::growDemo(*db, size), DbException);
    size.hibernated = 0;
    size.datasheets = 5;    // nothing to copy
    EXPECT_THROW(schema::growDemo(*db, size), DbException);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.inventory"), assets);
    EXPECT_FALSE(db->inTransaction());
}

TSL_DB_TEST_SUITE(GrowTest);
