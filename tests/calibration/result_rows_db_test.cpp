// The result rows of one unit written to zv.results, on both engines.
#include "../worksheet/sheet_support.h"
#include "calibration/result_rows.h"
#include "core/state.h"
#include "db_fixture.h"
#include "platform/ui/prompters.h"
#include "worksheet/worksheet.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace tsl;
using tsl::ws::testing::sheetOf;
using tsl::ws::testing::stepOf;

namespace {

constexpr int AF = ws::BaseColumnCount;
constexpr int AL = AF + 1;
const QString kCtag = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
const QString kMtag = QStringLiteral("M-RESULTS-TEST");

class ResultRowsDbTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        core::globals().DecimalSymbol = QStringLiteral(".");
        core::appOptions().Pass100 = true;
        core::appOptions().Beep = false;
    }

    // A worksheet of `n` inside-limits steps with a label in front, every
    // step read; the first step also read as left, with a note.
    void fill(int n) {
        std::vector<ds::Step> steps;
        steps.push_back(stepOf(7, "L", "Section 'A'", QVariant(), QVariant(), QVariant(), QVariant()));
        for (int i = 1; i <= n; ++i)
            steps.push_back(stepOf(1, QString::number(i), "DC volts", "10", "V", "9.9", "10.1", "3"));
        ASSERT_TRUE(sheet.layOut(sheetOf(steps, true), 1));
        sheet.Add_UUT_Columns({QStringLiteral("A1")});
        for (int r = 1; r <= n; ++r) {
            sheet.setCellText(r, AF, r == 1 ? QStringLiteral("10.2") : QStringLiteral("10.01"));
            sheet.judgeCell(r, AF);
        }
        sheet.Add_AsLeftColumn(AF);
        sheet.setCellText(1, AL, QStringLiteral("10.0"));
        sheet.judgeCell(1, AL);
        sheet.setNote(1, AF, QStringLiteral("Operator's note; it's drifting"));
    }

    int stored(Database& db) {
        return db.scalar(QStringLiteral("SELECT count(*) FROM zv.results WHERE ctag = ?"), {kCtag}).toInt();
    }

    platform::ScriptedPrompter prompter;
    ws::Worksheet sheet;
};

} // namespace

// The rows go in with the caller's transaction and read back as built:
// numbers, suffixes, the note with its quotes as typed, and the defaults of
// the columns a row leaves out.
TEST_P(ResultRowsDbTest, RowsOfAUnitAreStoredAsBuilt) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    fill(3);
    {
        auto tx = db->begin();
        EXPECT_EQ(cal::Save_Full_Results(*db, sheet, AF, kCtag, kMtag), 5);
        tx.commit();
    }
    const platform::RowSet rows = db->select(
        QStringLiteral("SELECT row_num, test_step, remark, fsc, dev, uut_ind, test_status, condition, nominal_u, "
                       "lower_limit, mtag FROM zv.results WHERE ctag = ? ORDER BY row_num"),
        {kCtag});
    ASSERT_EQ(rows.rowCount(), 5);
    const char* steps[] = {"L", "1 (as-found)", "1 (as-left)", "2", "3"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rows.value(i, "row_num").toInt(), i);
        EXPECT_EQ(rows.text(i, "test_step"), QString::fromLatin1(steps[i]));
        EXPECT_EQ(rows.text(i, "mtag"), kMtag);
    }
    EXPECT_EQ(rows.text(0, "remark"), "Section 'A'");
    EXPECT_EQ(rows.text(0, "fsc"), "label");
    EXPECT_TRUE(rows.value(0, "test_status").isNull());   // left out: no value
    EXPECT_EQ(rows.text(0, "nominal_u"), "");              // left out: the column's default
    EXPECT_EQ(rows.text(1, "remark"), "Operator's note; it's drifting");
    EXPECT_EQ(rows.text(1, "dev"), "0.200");
    EXPECT_EQ(rows.text(1, "condition"), "Notify User");
    EXPECT_EQ(rows.text(1, "test_status"), "Fail");
    EXPECT_EQ(rows.text(2, "uut_ind"), "10.000");
    EXPECT_EQ(rows.text(2, "test_status"), "Pass");
    EXPECT_EQ(rows.text(3, "lower_limit"), "9.900");
    EXPECT_TRUE(rows.value(3, "remark").isNull());
}

// A unit's rows are written in a few statements on the server, not one per
// row (SQLite, in the program's own process, runs one prepared statement per
// row), and nothing of them stays when the caller's transaction is rolled
// back.
TEST_P(ResultRowsDbTest, RowsGoInOneBatchOfTheCallersTransaction) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    fill(200);
    const int before = db->statementCount();
    {
        auto tx = db->begin();
        EXPECT_EQ(cal::Save_Full_Results(*db, sheet, AF, kCtag, kMtag), 202);
        if (isPostgres()) EXPECT_LT(db->statementCount() - before, 20);
        EXPECT_EQ(stored(*db), 202);
        tx.rollback();
    }
    EXPECT_EQ(stored(*db), 0);
}

// A statement the database refuses part-way stops the rows of the unit:
// none of them stays, and the failure reaches the caller.
TEST_P(ResultRowsDbTest, ARefusedStatementLeavesNoRow) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    fill(200);
    db->failAtStatement(2);
    auto tx = db->begin();
    EXPECT_THROW(cal::Save_Full_Results(*db, sheet, AF, kCtag, kMtag), platform::DbException);
    tx.rollback();
    EXPECT_EQ(stored(*db), 0);
}

TSL_DB_TEST_SUITE(ResultRowsDbTest);

// The results writer's entry in the error log: its module, the failure, the
// statements of the rows with the note's quote doubled as SQL text, and the
// database's errors.
TEST(ResultRowsLog, EntryNamesTheModuleTheRowsAndTheDatabaseErrors) {
    QTemporaryDir dir;
    core::resetState();
    core::globals().IniDirectory = dir.path();
    core::session().LoginUser = QStringLiteral("tech");
    cal::ResultRow row;
    row.add(QStringLiteral("row_num"), 0);
    row.add(QStringLiteral("remark"), QStringLiteral("it's"));
    platform::DbError e;
    e.number = -7;
    e.description = QStringLiteral("constraint failed");
    cal::Log_Full_Results_Failure({13, QStringLiteral("Type mismatch")}, {e}, cal::resultRowsText({row}), 4);
    QFile f(QDir(dir.path()).filePath(QStringLiteral("tsl_ErrorLog.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("\r\n\r\n") + QString(38, QLatin1Char('*')) +
                                QStringLiteral("\r\nModule: Save Full Results\r\nLine: 4\r\nError Number: 13\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("User : tech\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Insert into zv.Results (\"row_num\", \"remark\") \r\nValues ( '0', 'it''s' );")));
    EXPECT_TRUE(text.contains(QStringLiteral("Database Error 7\tconstraint failed\r\n")));
    core::resetState();
}
