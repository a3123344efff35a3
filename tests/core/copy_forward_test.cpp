// Copy-forward: the column lists from the field definitions, the statement
// for one asset and its value list, on the demo database of both engines.
#include "core/copy_forward.h"
#include "core/lookups.h"
#include "core/state.h"
#include "db_fixture.h"
#include "lookups_support.h"
#include "qt_print.h"

#include <QDate>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace tsl::core;
using tsl::platform::Database;
using tsl::platform::RowSet;
using tsl::test::RecordingPrompter;

namespace {

// --- The column lists (no database) -----------------------------------------

FieldSet definitions(const QList<QVariantList>& rows) {
    // Builds the field definitions a test gives as rows of five columns, in the order fform,
    // fldnum, desktop, scopy, suppressed, and wraps them as a FieldSet, so the column lists can be
    // tested without a database.
    RowSet rs(QStringList{QStringLiteral("fform"), QStringLiteral("fldnum"), QStringLiteral("desktop"),
                          QStringLiteral("scopy"), QStringLiteral("suppressed")});
    for (const auto& r : rows) rs.appendRow(r);
    return FieldSet(rs);
}

// The field definitions and options are shared state, reset before and after each test so that one
// test's customFields() or appOptions() never reaches the next.
class CopyListsTest : public ::testing::Test {
protected:
    void SetUp() override { resetState(); }
    void TearDown() override { resetState(); }
};

// Only form 8 rows that are not suppressed, have a source other than OFF or none, and are neither
// written by the save (2307, 2323, 2395) nor listed in SaveFormFields (2311) are kept. They come
// in fldnum order, so 2350 leads although listed second, and its ON becomes C2350, its own column.
TEST_F(CopyListsTest, SourcesAndTargetsInFieldNumberOrder) {
    const QString d = QStringLiteral("default");
    customFields() = definitions({
        {8, "2355", d, "4203", "N"},   // inventory
        {8, "2350", d, "ON", "N"},     // the same field of the current calibration
        {8, "2360", d, "2807", "N"},   // location
        {8, "2361", d, "4601", "N"},   // customer
        {8, "2362", d, "3210", "N"},   // repair
        {8, "2363", d, "9999", "N"},   // no known table: used unchanged
        {8, "2364", d, "OFF", "N"},    // not copied
        {8, "2365", d, "4202", "Y"},   // suppressed
        {7, "4205", d, "4203", "N"},   // another form
        {8, "2307", d, "ON", "N"},     // the save writes these itself
        {8, "2323", d, "4203", "N"},
        {8, "2395", d, "ON", "N"},
        {8, "2311", d, "ON", "N"},     // asked in the post-calibration dialog
        {8, "2366", d, QVariant(), "N"},   // no source at all
    });
    // A filter of form 7 would hide every row of form 8; the last two checks show Get_sCopy_Flds
    // clears it and sorts by fldnum.
    customFields().setFilter(QStringLiteral("fform = 7"));   // left over from another reader
    // 2311 is left out by this list; 2312 has no definition and changes nothing.
    appOptions().SaveFormFields = QStringLiteral("2311,2312");
    const CopyColumns lists = Get_sCopy_Flds();
    EXPECT_EQ(lists.CopyFromColumns, QStringLiteral("C2350,I4203,L2807,K4601,R3210,9999"));
    EXPECT_EQ(lists.CopyToColumns, QStringLiteral("C2350,C2355,C2360,C2361,C2362,C2363"));
    EXPECT_EQ(customFields().filter(), QString());
    EXPECT_EQ(customFields().sort(), QStringLiteral("fldnum"));
}

// 2350 is OFF and 2307 is one the save writes, so no pair is left, and both lists are empty
// strings rather than a stray comma.
TEST_F(CopyListsTest, NothingLeftToCopyGivesEmptyLists) {
    customFields() = definitions({{8, "2350", "default", "OFF", "N"}, {8, "2307", "default", "ON", "N"}});
    const CopyColumns lists = Get_sCopy_Flds();
    EXPECT_EQ(lists.CopyFromColumns, QString());
    EXPECT_EQ(lists.CopyToColumns, QString());
}

// The source letter follows from the number, as the cases show: 4203 gives I, 2350 gives C, 2807
// gives L, 3210 gives R and 4601 gives K. ON comes back unchanged, as 9999 did in the first test.
TEST_F(CopyListsTest, TableLetters) {
    EXPECT_EQ(copyColumnOf(QStringLiteral("4203")), QStringLiteral("I4203"));
    EXPECT_EQ(copyColumnOf(QStringLiteral("2350")), QStringLiteral("C2350"));
    EXPECT_EQ(copyColumnOf(QStringLiteral("2807")), QStringLiteral("L2807"));
    EXPECT_EQ(copyColumnOf(QStringLiteral("3210")), QStringLiteral("R3210"));
    EXPECT_EQ(copyColumnOf(QStringLiteral("4601")), QStringLiteral("K4601"));
    EXPECT_EQ(copyColumnOf(QStringLiteral("ON")), QStringLiteral("ON"));
}

// --- On the demo database ----------------------------------------------------

class CopyForwardDbTest : public tsl::test::DbTest {
protected:
    // The demo database is made as its owner and kept in owner_, so tests can change data as the
    // owner. Only "zv" uses that connection itself; any other user connects with its name as
    // password. The session then holds the connection, segregation and user that the code under
    // test reads.
    void logOnAs(const QString& user, const QString& segregation) {
        owner_ = makeDatabase(Content::Demo);
        ASSERT_TRUE(owner_);
        auto db = user == QLatin1String("zv") ? owner_ : connectAs(user, user);
        ASSERT_TRUE(db);
        session().MainConnection = db;
        session().SegregateOwner = segregation;
        session().LoginUser = user;
    }
    // The rows the statement of MakeQuery gives.
    RowSet run(const QString& asset, const QString& columns) {
        // MakeQuery fills params with the values to bind; an empty statement gives an empty RowSet
        // without touching the database.
        QVariantList params;
        const QString sql = MakeQuery(asset, columns, &params);
        if (sql.isEmpty()) return {};
        return session().MainConnection->select(sql, params);
    }
    std::shared_ptr<Database> owner_;
};

// The definitions must be loaded from the demo database first; they give four pairs, the sources
// again in fldnum order of their targets.
TEST_P(CopyForwardDbTest, DemoFieldDefinitionsGiveTheirLists) {
    logOnAs(QStringLiteral("tech"), QStringLiteral("ZV"));
    ASSERT_TRUE(Open_Qx7Customiz_And_DbConfig());
    const CopyColumns lists = Get_sCopy_Flds();
    EXPECT_EQ(lists.CopyFromColumns, QStringLiteral("C2350,I4203,K4601,L2802"));
    EXPECT_EQ(lists.CopyToColumns, QStringLiteral("C2350,C2355,C2357,C2358"));
}

// The values come back in the order of the columns asked for, one row per asset even when several
// tables are read.
TEST_P(CopyForwardDbTest, OneRowWithNullsWhereTheAssetHasNoRecord) {
    logOnAs(QStringLiteral("east"), QStringLiteral("EAST"));
    const QString cols = QStringLiteral("I4203,C2301,K4601,L2802,R3202,C2324");
    const RowSet full = run(QStringLiteral("E-100"), cols);
    ASSERT_EQ(full.rowCount(), 1);
    EXPECT_EQ(full.value(0, 0).toString(), QStringLiteral("87V"));
    EXPECT_EQ(full.value(0, 1).toString().left(10),
              QDate::currentDate().addMonths(-11).toString(QStringLiteral("yyyy-MM-dd")));   // the current record
    EXPECT_EQ(full.value(0, 2).toString(), QStringLiteral("Eastern Instruments Ltd"));
    EXPECT_EQ(full.value(0, 3).toString(), QStringLiteral("Lab 2, bench 4"));                 // the current location
    EXPECT_EQ(full.value(0, 4).toString(), QStringLiteral("Replaced fuse"));

    // E-103: no calibration, customer, location or repair.
    const RowSet bare = run(QStringLiteral("E-103"), cols);
    // The inventory value is there while every other column is null, so a table with no record for
    // the asset does not drop the row.
    ASSERT_EQ(bare.rowCount(), 1);
    EXPECT_EQ(bare.value(0, 0).toString(), QStringLiteral("HH506RA"));
    for (int c = 1; c < 6; ++c) EXPECT_TRUE(bare.value(0, c).isNull()) << c;

    // Only calibration columns, for an asset never calibrated: still its row.
    const RowSet calOnly = run(QStringLiteral("E-101"), QStringLiteral("C2350,C2301"));
    // A list with no inventory column still yields exactly one row, its calibration value null.
    ASSERT_EQ(calOnly.rowCount(), 1);
    EXPECT_TRUE(calOnly.value(0, 0).isNull());
}

TEST_P(CopyForwardDbTest, StatementShapes) {
    logOnAs(QStringLiteral("zv"), QStringLiteral("ZV"));
    // A list of blanks gives no statement at all.
    EXPECT_EQ(MakeQuery(QStringLiteral("E-100"), QStringLiteral("   ")), QString());
    // The statement is built in lines separated by CR LF. Inventory columns alone need no join,
    // but still a WHERE on the asset.
    const QString invOnly = MakeQuery(QStringLiteral("E-100"), QStringLiteral("I4203"));
    EXPECT_TRUE(invOnly.startsWith(QStringLiteral("SELECT \r\nI4203\r\n\r\nFROM \r\n")));
    EXPECT_FALSE(invOnly.contains(QStringLiteral("JOIN")));
    EXPECT_TRUE(invOnly.contains(QStringLiteral("WHERE\r\n")));
    // One calibration column adds exactly one outer join, with the condition C2339 = '1' in it.
    const QString withCal = MakeQuery(QStringLiteral("E-100"), QStringLiteral("I4203,C2350"));
    EXPECT_EQ(withCal.count(QStringLiteral("LEFT OUTER JOIN")), 1);
    EXPECT_TRUE(withCal.contains(QStringLiteral("C2339 = '1'")));
}

TEST_P(CopyForwardDbTest, ValuesAreWrittenByTheirColumnsType) {
    logOnAs(QStringLiteral("east"), QStringLiteral("EAST"));
    // An apostrophe checks quoting, and "3-4" checks that a text that looks like a number or date
    // stays a text.
    owner_->exec(QStringLiteral("update zv.inventory set I4202 = ?, I4204 = ? where I4201 = 'E-100'"),
                 {QStringLiteral("it's"), QStringLiteral("3-4")});
    const QLocale old;
    // Under German defaults a number would be written 0,5; the expected '0.5' shows values are
    // written with a point whatever the default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));   // "," as decimal separator
    QString asset = QStringLiteral("  E-100 ");
    const CopyValues values = Get_sCopy_Values(asset, QStringLiteral("I4202,I4204,C2301,C2324,C2302,R3202,L2815"));
    // Restored before any check, so a failing ASSERT cannot leave later tests in German.
    QLocale::setDefault(old);
    EXPECT_EQ(asset, QStringLiteral("E-100"));   // trimmed in the caller's variable
    const QString date = QDate::currentDate().addMonths(-11).toString(QStringLiteral("yyyy-MM-dd"));
    // Each value is quoted, with an apostrophe doubled, and the values are joined by a comma and a
    // space; the date is written yyyy-MM-dd.
    EXPECT_EQ(values.CopyValues,
              QStringLiteral("'it''s', '3-4', '%1', '0.5', '12', 'Replaced fuse', '1'").arg(date));
    // The typed list holds the same values unquoted and typed, a QDate and a double among them,
    // one per column.
    const QVariantList& typed = values.CopyValueList;
    ASSERT_EQ(typed.size(), 7);
    EXPECT_EQ(typed[0].toString(), QStringLiteral("it's"));
    EXPECT_EQ(typed[2].toDate(), QDate::currentDate().addMonths(-11));
    EXPECT_DOUBLE_EQ(typed[3].toDouble(), 0.5);
}

TEST_P(CopyForwardDbTest, EveryColumnGetsAValueEvenWithoutASourceRow) {
    logOnAs(QStringLiteral("east"), QStringLiteral("EAST"));
    RecordingPrompter rec;
    QString columns = QStringLiteral("I4203,C2350,L2802,R3202,K4601");
    QString asset = QStringLiteral("E-103");
    // Only the inventory value exists for E-103; each other column gives an unquoted NULL, one per
    // column asked.
    EXPECT_EQ(Get_sCopy_Values(asset, columns).CopyValues, QStringLiteral("'HH506RA', NULL, NULL, NULL, NULL"));

    // An asset of another segregation: no row visible.
    asset = QStringLiteral("W-200");
    // The row of another segregation is not visible to this user, so all five columns give NULL
    // and no message.
    EXPECT_EQ(Get_sCopy_Values(asset, columns).CopyValues, QStringLiteral("NULL, NULL, NULL, NULL, NULL"));

    // An asset missing from the asset directory: the message, and Nulls.
    asset = QStringLiteral("NOPE");
    // The recorder shows exactly one message and no error report.
    EXPECT_EQ(Get_sCopy_Values(asset, columns).CopyValues, QStringLiteral("NULL, NULL, NULL, NULL, NULL"));
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, QStringLiteral("No MTAG"));
    EXPECT_TRUE(rec.reports.isEmpty());

    // Columns that no table holds, and a name that is no field at all.
    columns = QStringLiteral("K4700,I4203,x;drop table zv.inventory");
    asset = QStringLiteral("E-100");
    const CopyValues odd = Get_sCopy_Values(asset, columns);
    EXPECT_EQ(odd.CopyValues, QStringLiteral("NULL, '87V', NULL"));
    EXPECT_EQ(odd.CopyValueList.size(), 3);
    EXPECT_TRUE(rec.reports.isEmpty());
}

// Each save of a session fetches its copied values by the same statement
// while the field definitions stay: the server prepares it once and runs it
// again (its plan then made once, not at every save); other lists of
// columns are statements of their own.
TEST_P(CopyForwardDbTest, TheStatementIsPreparedOncePerSession) {
    // pg_prepared_statements exists only on a PostgreSQL server.
    if (!isPostgres()) GTEST_SKIP() << "SQLite plans a statement as it prepares it, without a server";
    logOnAs(QStringLiteral("tech"), QStringLiteral("EAST"));
    auto db = session().MainConnection;
    const QString columns = QStringLiteral("C2350,I4203,K4601,L2802");
    // Seven saves alternate between two assets with one list; the asset is bound, so the text of
    // the statement stays the same for each save.
    for (int save = 0; save < 7; ++save) {
        QString asset = save % 2 ? QStringLiteral("E-100") : QStringLiteral("E-101");
        ASSERT_EQ(Get_sCopy_Values(asset, columns).CopyValueList.size(), 4);
    }
    QString asset = QStringLiteral("E-100");
    // Another list of columns makes a second statement, run once.
    ASSERT_EQ(Get_sCopy_Values(asset, QStringLiteral("I4203,I4204")).CopyValueList.size(), 2);
    // generic_plans plus custom_plans counts the runs of each prepared statement whose text has
    // MakeQuery's opening. Exactly two rows, with 7 and 1, show all seven saves ran one prepared
    // statement.
    const RowSet prepared =
        db->select(QStringLiteral("SELECT generic_plans + custom_plans FROM pg_catalog.pg_prepared_statements "
                                  "WHERE statement LIKE ? ORDER BY 1 DESC"),
                   {QStringLiteral("%SELECT \r\n%")});
    ASSERT_EQ(prepared.rowCount(), 2);
    EXPECT_EQ(prepared.value(0, 0).toInt(), 7);
    EXPECT_EQ(prepared.value(1, 0).toInt(), 1);
}

TEST_P(CopyForwardDbTest, NoListNoValues) {
    logOnAs(QStringLiteral("east"), QStringLiteral("EAST"));
    QString asset = QStringLiteral("E-100");
    // No list gives neither a string nor any NULL entries.
    const CopyValues none = Get_sCopy_Values(asset, QString());
    EXPECT_EQ(none.CopyValues, QString());
    EXPECT_TRUE(none.CopyValueList.isEmpty());
}

// Runs each TEST_P of the suite on each database engine of the fixture.
TSL_DB_TEST_SUITE(CopyForwardDbTest);

} // namespace
