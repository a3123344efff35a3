// Growing a demo database to a laboratory's size, on both engines, at a small
// size: the totals are reached (and a second run adds nothing), the records
// are spread as the program expects (hibernated ones current, codes mixed),
// and the datasheets are whole copies.
#include "db_fixture.h"
#include "platform/database.h"
#include "schema/grow.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace tsl::platform;
using tsl::test::DbTest;
namespace schema = tsl::schema;

class GrowTest : public DbTest {
protected:
    // One datasheet of two steps to copy, as the store writes one.
    void addDatasheet(Database& db) {
        const auto& d = db.dialect();
        db.exec(QStringLiteral("INSERT INTO zv.tsl_DatasheetMgr (DatasheetName, Datasheet_ID, Model, %1, %2, "
                               "Approved) VALUES (?, ?, ?, ?, ?, 1)")
                    .arg(d.quoteIdent("Interval"), d.quoteIdent("Interval Type")),
                {"Meter 10 V", "{00000000-0000-0000-0000-0000000000A1}", "87V", 12, "M"});
        for (int r = 0; r < 2; ++r)
            db.exec(QStringLiteral("INSERT INTO zv.tsl_DatasheetDetails (Datasheet_ID, %1, Test_Step, Test_Desc, "
                                   "Test_Type, Nominal, Units) VALUES (?, ?, ?, ?, ?, ?, ?)")
                        .arg(d.quoteIdent("Row")),
                    {"{00000000-0000-0000-0000-0000000000A1}", r, QString::number(r + 1), "DC Volts", 1,
                     r == 0 ? "10" : "1", "V"});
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
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.results"), resultsBefore + 3 * c.calibrations);
    // Each added record has its rows, numbered from 0, under its own key.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.calibration c WHERE c.mtag LIKE 'MGR%' AND "
                         "(SELECT count(*) FROM zv.results r WHERE r.ctag = c.ctag AND r.mtag = c.mtag AND "
                         "r.row_num BETWEEN 0 AND 2) <> 3"),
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
    size.hibernated = 0;
    size.datasheets = 5;    // nothing to copy
    EXPECT_THROW(schema::growDemo(*db, size), DbException);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zv.inventory"), assets);
    EXPECT_FALSE(db->inTransaction());
}

TSL_DB_TEST_SUITE(GrowTest);
