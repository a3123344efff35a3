// Judging readings, completeness, unit verdicts and counts, and the layout of
// a worksheet filled from datasheet rows (no database, no window).
#include "core/state.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "sheet_support.h"
#include "worksheet/worksheet.h"

#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::ws;
using tsl::ws::testing::sheetOf;
using tsl::ws::testing::stepOf;

namespace {

// Builds a step with number "1", description "step" and unit "V", for the given type. Nominal,
// limits and resolution are passed in, and an empty QVariant leaves that cell unset.
ds::Step step(int type, QVariant nominal = {}, QVariant low = {}, QVariant high = {}, QVariant res = {}) {
    return stepOf(type, QStringLiteral("1"), QStringLiteral("step"), nominal, QStringLiteral("V"), low, high, res);
}

// Each test starts from reset globals with a point as the decimal symbol, Pass100 on and Beep off,
// so a test only sets what it varies. TearDown resets again so that changed globals do not reach
// the next test.
class WorksheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::resetState();
        core::globals().DecimalSymbol = QStringLiteral(".");
        // With Pass100 on, a reading exactly on a limit passes (see
        // ReadingAtTheLimitDependsOnPass100).
        core::appOptions().Pass100 = true;
        // Beep is off so that failing commits stay silent; tests that count beeps turn it on
        // themselves.
        core::appOptions().Beep = false;
    }
    void TearDown() override { core::resetState(); }

    // A worksheet of the given steps for `units` units.
    void load(const std::vector<ds::Step>& steps, int units = 1) {
        // The units can only be added after layOut has built the step rows.
        ASSERT_TRUE(ws.layOut(sheetOf(steps, true), units));
        QStringList assets;
        // Names the assets A1, A2 and so on, one per unit. Add_UUT_Columns adds an
        // As-Found/As-Left column pair for each one, so three units give 19 + 2 × 3 = 25 columns.
        for (int k = 0; k < units; ++k) assets << QStringLiteral("A%1").arg(k + 1);
        ws.Add_UUT_Columns(assets);
    }
    // Commits a typed entry into (row, col) and judges it; returns the mark.
    QString enter(int row, const QString& text, int col = BaseColumnCount) {
        // setCellText stores the raw text as if typed. judgeCell then tidies it, cuts it to the
        // step's places and marks it. For rows that are not judged the mark returned is empty.
        ws.setCellText(row, col, text);
        return ws.judgeCell(row, col);
    }

    // Tests read its beeps, messages and errorWindows to see what the worksheet reported.
    platform::ScriptedPrompter prompter;
    // load may be called again on the same worksheet within a test; each layOut replaces the
    // earlier sheet.
    Worksheet ws;
};

} // namespace

// Entries are tidied and cut (never rounded) to the step's decimal places.
TEST_F(WorksheetTest, EntriesAreCutToTheStepsDecimals) {
    struct Case {
        const char* res;   // nullptr: no resolution
        const char* typed;
        const char* stored;
    };
    // Examples: at 2 places, 1.239 becomes 1.23 (not 1.24) and 1.2 is padded to 1.20. At 0 places,
    // 12.7 becomes 12. At 3 places, .5 becomes 0.500. With no resolution, "5." gets one place and
    // "7.25" is left as typed.
    const Case cases[] = {
        {"2", "1.239", "1.23"}, {"2", "-1.239", "-1.23"}, {"2", "1.2", "1.20"},
        {"0", "12.7", "12"},    {"3", ".5", "0.500"},     {nullptr, "5.", "5.0"},
        {nullptr, "7.25", "7.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case lays out a fresh one-step sheet with wide limits of -100 to 100, so every
        // entry passes and only the stored text differs.
        load({step(1, "0", "-100", "100", c.res ? QVariant(QString::fromLatin1(c.res)) : QVariant())});
        EXPECT_EQ(enter(0, QString::fromLatin1(c.typed)), Mark::Pass);
        EXPECT_EQ(ws.cellText(0, BaseColumnCount), QString::fromLatin1(c.stored));
    }
}

TEST_F(WorksheetTest, CutReadingIsWhatIsJudged) {
    // 10.509 cut to 10.50 lies inside a high limit of 10.5.
    load({step(1, "10", "9.5", "10.5", "2")});
    // 10.509 is cut to 10.50, which is not above 10.5, so it passes. 10.51 is already at two
    // places and lies above the limit.
    EXPECT_EQ(enter(0, "10.509"), Mark::Pass);
    EXPECT_EQ(enter(0, "10.51"), Mark::Fail);
}

// A reading exactly at a limit passes with Pass100 on and fails with it off.
TEST_F(WorksheetTest, ReadingAtTheLimitDependsOnPass100) {
    struct Case {
        int type;
        const char* low;
        const char* high;
        const char* reading;
    };
    const Case cases[] = {
        {1, "9", "11", "11"}, {1, "9", "11", "9"}, {2, nullptr, "11", "11"}, {3, "9", nullptr, "9"},
        {1, "0.1", "0.3", "0.3"},   // a limit that is not exact in binary
    };
    for (const Case& c : cases) {
        // Each case runs twice: Pass100 on expects Pass, and Pass100 off expects Fail for the same
        // reading on the limit.
        for (bool pass100 : {true, false}) {
            SCOPED_TRACE(QStringLiteral("type %1 reading %2 pass100 %3").arg(c.type).arg(c.reading).arg(pass100).toStdString());
            core::appOptions().Pass100 = pass100;
            load({step(c.type, "10", c.low ? QVariant(c.low) : QVariant(), c.high ? QVariant(c.high) : QVariant())});
            EXPECT_EQ(enter(0, QString::fromLatin1(c.reading)), pass100 ? Mark::Pass : Mark::Fail);
        }
    }
}

TEST_F(WorksheetTest, LimitsOutsideAndInside) {
    // Row 0 has both limits (type 1), row 1 only a high limit (type 2) and row 2 only a low limit
    // (type 3). A missing limit puts no bound on that side, so -50 passes on row 1 and 1000 passes
    // on row 2.
    load({step(1, "10", "9", "11"), step(2, "10", {}, "11"), step(3, "10", "9", {})});
    EXPECT_EQ(enter(0, "8.99"), Mark::Fail);
    EXPECT_EQ(enter(0, "11.01"), Mark::Fail);
    EXPECT_EQ(enter(0, "-10"), Mark::Fail);
    EXPECT_EQ(enter(1, "-50"), Mark::Pass);
    EXPECT_EQ(enter(1, "11.5"), Mark::Fail);
    EXPECT_EQ(enter(2, "1000"), Mark::Pass);
    EXPECT_EQ(enter(2, "8"), Mark::Fail);
}

TEST_F(WorksheetTest, TypeTwoWithItsLimitStoredAsLowLimit) {
    // The type-2 step's only limit comes in the low-limit argument. It still lands in the
    // HighLimit column and is judged as an upper bound.
    load({step(2, "10", "11", {})});
    EXPECT_EQ(ws.cellText(0, WsCol::HighLimit), "11");
    EXPECT_EQ(enter(0, "10.9"), Mark::Pass);
    EXPECT_EQ(enter(0, "11.1"), Mark::Fail);
}

TEST_F(WorksheetTest, ActualValueShiftsTheLimitsNotTheReading) {
    load({step(1, "10", "9.5", "10.5"), step(3, "10", "9.5", {})});
    // An actual value of 10.02 on nominal 10 moves the limits by +0.02. Row 0 becomes 9.52 to
    // 10.52, so 10.51 passes and 9.51 fails. Row 1's low limit becomes 9.52, so 9.51 fails and
    // 9.52 passes on the limit.
    ws.setCellText(0, WsCol::Actual, QStringLiteral("10.02"));
    ws.setCellText(1, WsCol::Actual, QStringLiteral("10.02"));
    EXPECT_EQ(enter(0, "10.51"), Mark::Pass);
    EXPECT_EQ(enter(0, "9.51"), Mark::Fail);
    EXPECT_EQ(enter(1, "9.51"), Mark::Fail);
    EXPECT_EQ(enter(1, "9.52"), Mark::Pass);
}

TEST_F(WorksheetTest, CommaLocaleReadsStoredPointAndTypedComma) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    // The step's limits are stored with a point ("9.5", "10.5") and are still read under the comma
    // locale. Typed entries with a comma are stored with a comma at the step's one place.
    load({step(1, "10", "9.5", "10.5", "1")});
    EXPECT_EQ(enter(0, "10,5"), Mark::Pass);
    EXPECT_EQ(ws.cellText(0, BaseColumnCount), "10,5");
    EXPECT_EQ(enter(0, "10,6"), Mark::Fail);
    // A point typed or pasted is stored with the locale's separator.
    EXPECT_EQ(enter(0, "9.7"), Mark::Pass);
    EXPECT_EQ(ws.cellText(0, BaseColumnCount), "9,7");
}

TEST_F(WorksheetTest, YesNoCheckTextAndLabelRows) {
    // Rows by type: 4 expects yes, 5 expects no, 6 is a check, 9 is free text, and 0 and 7 are
    // label rows. Yes/no compares without regard to case. Free text gets no mark and is kept as
    // typed even though it holds a number.
    load({step(4), step(5), step(6), step(9), step(0), step(7)});
    for (const char* y : {"y", "Y"}) {
        EXPECT_EQ(enter(0, y), Mark::Pass) << y;
        EXPECT_EQ(enter(1, y), Mark::Fail) << y;
    }
    EXPECT_EQ(enter(0, "N"), Mark::Fail);
    EXPECT_EQ(enter(1, "N"), Mark::Pass);
    EXPECT_EQ(enter(2, "Checked"), Mark::Checked);
    EXPECT_EQ(enter(3, "any text 1.5"), QString());
    EXPECT_EQ(ws.cellText(3, BaseColumnCount), "any text 1.5");
    EXPECT_EQ(enter(4, "x"), QString());
    EXPECT_EQ(enter(5, "x"), QString());
}

TEST_F(WorksheetTest, YesNoEntryIsNotPaddedByAResolution) {
    // A resolution of 2 would pad a number to two places. A yes/no entry is stored exactly as "Y".
    load({step(4, {}, {}, {}, "2")});
    EXPECT_EQ(enter(0, "Y"), Mark::Pass);
    EXPECT_EQ(ws.cellText(0, BaseColumnCount), "Y");
}

TEST_F(WorksheetTest, EmptyingACellClearsItsMarkNoteAndAverage) {
    load({step(1, "10", "9", "11")});
    // The cell first gets a failing mark, a note, three measurements and a standard deviation. A
    // commit of only blanks then clears all four and returns no mark.
    EXPECT_EQ(enter(0, "12"), Mark::Fail);
    ws.setNote(0, BaseColumnCount, QStringLiteral("note"));
    ws.setNumMeas(0, BaseColumnCount, 3);
    ws.setSDev(0, BaseColumnCount, QStringLiteral("0.1"));
    EXPECT_EQ(enter(0, "  "), QString());
    EXPECT_EQ(ws.mark(0, BaseColumnCount), QString());
    EXPECT_EQ(ws.note(0, BaseColumnCount), QString());
    EXPECT_EQ(ws.numMeas(0, BaseColumnCount), 0);
    EXPECT_EQ(ws.sDev(0, BaseColumnCount), QString());
}

TEST_F(WorksheetTest, NotApplicableKeepsMarkAndNoteAndDoesNotBeep) {
    // Beep is on here. Committing N/A over an NA mark keeps the mark and the note, makes no beep,
    // and counts the cell as entered.
    core::appOptions().Beep = true;
    load({step(1, "10", "9", "11")});
    ws.setMark(0, BaseColumnCount, Mark::NA);
    ws.setNote(0, BaseColumnCount, QStringLiteral("not fitted"));
    EXPECT_EQ(enter(0, "N/A"), Mark::NA);
    EXPECT_EQ(ws.note(0, BaseColumnCount), "not fitted");
    EXPECT_EQ(prompter.beeps, 0);
    EXPECT_TRUE(ws.allRequiredEntered());
}

TEST_F(WorksheetTest, EveryFailingCommitBeepsWhenTheOptionIsOn) {
    load({step(1, "10", "9", "11")});
    // The first failing commit is silent because Beep is off. Once it is on, every failing commit
    // beeps, even when it repeats the same value, so two commits give 2. A passing commit adds
    // none.
    enter(0, "12");
    EXPECT_EQ(prompter.beeps, 0);
    core::appOptions().Beep = true;
    enter(0, "12");
    enter(0, "12");
    EXPECT_EQ(prompter.beeps, 2);
    enter(0, "10");
    EXPECT_EQ(prompter.beeps, 2);
}

TEST_F(WorksheetTest, AveragedReadingIsNotCut) {
    load({step(1, "10", "9", "11", "1")});
    // Two measurements mark the reading as an average. A resolution of 1 would otherwise cut
    // 10.002 to 10.0, but the text is kept and 10.002 is judged inside 9 to 11.
    ws.setCellText(0, BaseColumnCount, QStringLiteral("10.002"));
    ws.setNumMeas(0, BaseColumnCount, 2);
    EXPECT_EQ(ws.judgeCell(0, BaseColumnCount), Mark::Pass);
    EXPECT_EQ(ws.cellText(0, BaseColumnCount), "10.002");
}

// A text that is no number on a numeric step (pasted past the key filter)
// is a fail, not an earlier pass, and keeps the sheet incomplete.
TEST_F(WorksheetTest, UnreadableReadingFailsAndKeepsTheSheetIncomplete) {
    load({step(1, "10", "9", "11")});
    // The column goes complete after a pass, incomplete after the unreadable "ten", and complete
    // again once a readable reading replaces it.
    EXPECT_EQ(enter(0, "10"), Mark::Pass);
    EXPECT_TRUE(ws.allRequiredEntered());
    EXPECT_EQ(enter(0, "ten"), Mark::Fail);
    EXPECT_FALSE(ws.allRequiredEntered());
    EXPECT_EQ(enter(0, "10.1"), Mark::Pass);
    EXPECT_TRUE(ws.allRequiredEntered());
}

TEST_F(WorksheetTest, CompletenessCountsOnlyRequiredAsFoundCells) {
    // Types 0 to 9, two units.
    std::vector<ds::Step> steps;
    for (int t = 0; t <= 9; ++t) steps.push_back(step(t, "10", "9", "11"));
    load(steps, 2);
    EXPECT_FALSE(ws.allRequiredEntered());
    // Entries are indexed by test type. Types 0, 7 and 8 have an empty entry and are never filled,
    // so they need no reading. Every other type gets an entry fitting its kind.
    const QStringList entries = {"", "10", "10", "10", "Y", "N", "Checked", "", "", "text"};
    for (int unit = 0; unit < 2; ++unit) {
        // Unit k's As-Found column is FirstUUTCol + 2k; its As-Left column is the next one and is
        // left untouched.
        const int c = ws.FirstUUTCol + 2 * unit;
        for (int t = 0; t <= 9; ++t)
            if (!entries[t].isEmpty()) enter(t, entries[t], c);
    }
    EXPECT_TRUE(ws.allRequiredEntered());   // As-Left cells all empty
    // Emptying any one required cell makes it incomplete again.
    for (int t : {1, 2, 3, 4, 5, 6, 9}) {
        SCOPED_TRACE(t);
        enter(t, "", ws.FirstUUTCol + 2);
        EXPECT_FALSE(ws.allRequiredEntered());
        enter(t, entries[t], ws.FirstUUTCol + 2);
        EXPECT_TRUE(ws.allRequiredEntered());
    }
    // N/A fills a required cell.
    enter(1, "N/A");
    EXPECT_TRUE(ws.allRequiredEntered());
}

// --------------------------------------------------------------------------
// Verdicts and counts

TEST_F(WorksheetTest, PassedOverall) {
    struct Case {
        const char* found;
        const char* left;
        bool overall;
    };
    // The As-Found mark sits at c and the As-Left mark at c + 1, both on row 1. A failed As-Found
    // is overcome by an As-Left of pass, n/a or checked, but not by an empty one. A failed As-Left
    // sinks a passed As-Found. "FAIL" in capitals fails like "fail".
    const Case cases[] = {
        {"fail", "pass", true}, {"fail", "", false},     {"pass", "fail", false},
        {"fail", "n/a", true},  {"fail", "checked", true}, {"pass", "", true},
        {"", "", true},          {"FAIL", "", false},
    };
    // Only row 1's marks change across the cases; row 0 stays unmarked throughout.
    load({step(1, "10", "9", "11"), step(1, "10", "9", "11")});
    const int c = ws.FirstUUTCol;
    for (const Case& k : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(k.found, k.left).toStdString());
        ws.setMark(1, c, QString::fromLatin1(k.found));
        ws.setMark(1, c + 1, QString::fromLatin1(k.left));
        EXPECT_EQ(ws.PassedOverall(c), k.overall);
    }
    ws.setMark(1, c, QStringLiteral("fail"));
    ws.setMark(1, c + 1, QStringLiteral("pass"));
    // Column_Passed reads only the As-Found failure, while AsLeft_Passed reads the As-Left column
    // on its own.
    EXPECT_FALSE(ws.Column_Passed(c));
    EXPECT_TRUE(ws.AsLeft_Passed(c + 1));
}

TEST_F(WorksheetTest, CountsOfAnEmptyColumnAndOfMarks) {
    load({step(1, "10", "9", "11"), step(1, "10", "9", "11"), step(4), step(6)});
    const int c = ws.FirstUUTCol;
    // An untouched column passes with zero counts, and its As-Left column has no data.
    EXPECT_TRUE(ws.Column_Passed(c));
    EXPECT_EQ(ws.TotalPasses(c), 0);
    EXPECT_EQ(ws.TotalFails(c), 0);
    EXPECT_FALSE(ws.IveGotData(c + 1));
    enter(0, "10");
    enter(1, "12");
    enter(2, "Y");
    enter(3, "Checked");
    // 10 and Y pass and 12 fails. The Checked mark counts in neither total, giving 2 passes and 1
    // fail.
    EXPECT_EQ(ws.TotalPasses(c), 2);
    EXPECT_EQ(ws.TotalFails(c), 1);
    EXPECT_FALSE(ws.Column_Passed(c));
}

TEST_F(WorksheetTest, IveGotDataAndAdjustmentsReadTexts) {
    load({step(1, "10", "9", "11"), step(1, "10", "9", "11")});
    const int c = ws.FirstUUTCol;
    // A single blank is enough for IveGotData.
    ws.setCellText(0, c + 1, QStringLiteral(" "));
    EXPECT_TRUE(ws.IveGotData(c + 1));
    ws.setCellText(1, c + 1, QStringLiteral("10"));
    EXPECT_EQ(ws.TotalAdjustments(c), 0);   // As-Left column hidden
    // Adjustments count only once the As-Left column is shown. Row 0's blank does not count and
    // row 1's "10" does, giving 1.
    ws.Add_AsLeftColumn(c);
    EXPECT_EQ(ws.TotalAdjustments(c), 1);   // the blank does not count
}

TEST_F(WorksheetTest, MarginalReadings) {
    struct Case {
        const char* reading;
        int marginal;
    };
    // Nominal 10, limits 9 and 11, default threshold 0.7.
    const Case cases[] = {{"10.8", 1}, {"11.0", 1}, {"9.2", 1}, {"10.5", 0}, {"11.5", 0},
                          {"10", 0},   {"9.3", 0}, {"8.95", 0}};
    // Each case lays out a fresh sheet, so only one reading is counted at a time. With a tolerance
    // of 1, 10.8 and 9.2 have share 0.8 and count. 9.3 has share 0.7, which is not above the
    // threshold. 11.5 and 8.95 fail and are not marginal.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.reading);
        load({step(1, "10", "9", "11")});
        enter(0, QString::fromLatin1(k.reading));
        EXPECT_EQ(ws.TotalMarginal(ws.FirstUUTCol), k.marginal);
    }
}

TEST_F(WorksheetTest, MarginalShareOfExactlyPointSevenDoesNotCount) {
    // The tolerance is 10 on each side. 7 has share exactly 0.7 and does not count; 7.5 has share
    // 0.75 and does.
    load({step(1, "0", "-10", "10"), step(1, "0", "-10", "10")});
    enter(0, "7");
    EXPECT_EQ(ws.TotalMarginal(ws.FirstUUTCol), 0);
    enter(1, "7.5");
    EXPECT_EQ(ws.TotalMarginal(ws.FirstUUTCol), 1);
}

TEST_F(WorksheetTest, MarginalAsLeftAndSeveralRows) {
    load({step(1, "10", "9", "11"), step(1, "10", "9", "11"), step(1, "10", "9", "11"),
          step(1, "10", "9", "11")});
    const int c = ws.FirstUUTCol;
    enter(0, "10.8");
    enter(1, "9.2");
    enter(2, "10.9");
    enter(3, "10");
    // 10.8, 9.2 and 10.9 are marginal and 10 is not, giving 3.
    EXPECT_EQ(ws.TotalMarginal(c), 3);
    // An As-Left reading counts only while its column is shown.
    ws.setCellText(0, c + 1, QStringLiteral("10.9"));
    EXPECT_EQ(ws.TotalMarginal(c), 3);
    ws.Add_AsLeftColumn(c);
    EXPECT_EQ(ws.TotalMarginal(c), 4);
    // An N/A As-Found row adds nothing, its As-Left reading included.
    ws.setCellText(0, c, QStringLiteral("N/A"));
    // Row 0's As-Found 10.8 and As-Left 10.9 both drop out, so 4 − 2 = 2.
    EXPECT_EQ(ws.TotalMarginal(c), 2);
    // An As-Left cell set to N/A has no reading and is passed over.
    ws.setCellText(1, c + 1, QStringLiteral("n/a"));
    // The lowercase "n/a" is recognised like "N/A".
    EXPECT_EQ(ws.TotalMarginal(c), 2);
}

// A less-than step uses its tolerance toward its high limit, a greater-than
// step toward its low limit, As-Found and As-Left alike: a reading near the
// limit is marginal, one beyond it (a fail) or on the safe side is not.
TEST_F(WorksheetTest, MarginalLessThanAndGreaterThanSteps) {
    struct Case {
        int type;
        const char* found;
        const char* left;   // nullptr: no As-Left reading
        int marginal;
    };
    // Type 2: nominal 10, high limit 11 (tolerance 1 above). Type 3: nominal
    // 10, low limit 4 (tolerance 6 below).
    const Case cases[] = {
        {2, "10.8", nullptr, 1},  // share 0.8
        {2, "11", nullptr, 1},    // at the limit: share 1
        {2, "10.5", nullptr, 0},  // share 0.5
        {2, "18", nullptr, 0},    // a clear fail: share 8
        {2, "9", nullptr, 0},     // below the actual value: no share
        {2, "10", "10.9", 1},     // As-Left near the limit
        {2, "10.8", "9.5", 1},    // As-Left on the safe side
        {3, "5.2", nullptr, 1},   // share 4.8 / 6 = 0.8
        {3, "4", nullptr, 1},     // at the limit
        {3, "1", nullptr, 0},     // a clear fail
        {3, "14.5", nullptr, 0},  // above the actual value: no share
        {3, "9", "5.5", 1},       // As-Left 4.5 / 6 = 0.75
        {3, "5.2", "5.2", 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.type) + " " + k.found + " " + (k.left ? k.left : "-"));
        // Type 2 gets only its high limit of 11 and type 3 only its low limit of 4. The As-Left
        // column is shown only for cases with an As-Left reading, so {3, 5.2, 5.2} counts two
        // marginal cells.
        load({k.type == 2 ? step(2, "10", {}, "11") : step(3, "10", "4", {})});
        const int c = ws.FirstUUTCol;
        enter(0, QString::fromLatin1(k.found));
        if (k.left) {
            ws.Add_AsLeftColumn(c);
            enter(0, QString::fromLatin1(k.left), c + 1);
        }
        EXPECT_EQ(ws.TotalMarginal(c), k.marginal);
    }
}

TEST_F(WorksheetTest, MarginalReadsActualInEitherNotationUnderCommaLocale) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    load({step(1, "10", "9", "11"), step(1, "10", "9", "11")});
    const int c = ws.FirstUUTCol;
    // Row 0's actual value is written with a comma and row 1's with a point. Both must read as
    // 10.12 for both rows to count.
    ws.setCellText(0, WsCol::Actual, QStringLiteral("10,12"));
    ws.setCellText(1, WsCol::Actual, QStringLiteral("10.12"));
    // Shifted limits 9.12 and 11.12; 10.92 has share 0.8.
    ws.setCellText(0, c, QStringLiteral("10,92"));
    ws.setCellText(1, c, QStringLiteral("10,92"));
    EXPECT_EQ(ws.TotalMarginal(c), 2);
}

// A hibernated calibration has blank readings: a blank cell (never typed,
// erased, or only blanks) is no reading in any count, As-Found or As-Left,
// and no count reports an error for it.
TEST_F(WorksheetTest, BlankReadingsAreNoReadingsInAnyCount) {
    load({step(1, "10", "9", "11"), step(1, "10", "9", "11"), step(1, "10", "9", "11"), step(2, "10", {}, "11"),
          step(3, "10", "4", {}), step(4)});
    const int c = ws.FirstUUTCol;
    // The As-Left column is shown from the start, so its cells take part in every count below.
    ws.Add_AsLeftColumn(c);
    const struct {
        int row;
        const char* found;
        const char* left;
    } readings[] = {
        {0, "10.8", "10.9"},   // marginal found and left
        {1, "12", ""},         // a fail, its As-Left blank
        {2, "", "10.2"},       // no As-Found reading yet
        {3, "  ", " "},        // blanks only
        {4, "", ""},
        {5, "", ""},
    };
    for (const auto& r : readings) {
        // As-Found readings are committed and judged, while As-Left texts are only stored.
        enter(r.row, QString::fromLatin1(r.found), c);
        ws.setCellText(r.row, c + 1, QString::fromLatin1(r.left));
    }
    // A reading typed and erased again.
    enter(4, "5.2", c);
    enter(4, "", c);

    // Marginal: row 0's found and left. Passes: row 0. Fails: row 1. Adjustments: row 0's 10.9 and
    // row 2's 10.2; row 3's blank does not count.
    EXPECT_EQ(ws.TotalMarginal(c), 2);
    EXPECT_EQ(ws.TotalPasses(c), 1);
    EXPECT_EQ(ws.TotalFails(c), 1);
    EXPECT_EQ(ws.TotalAdjustments(c), 2);
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();

    // With nothing typed at all, every count is 0 and quiet.
    load({step(1, "10", "9", "11"), step(2, "10", {}, "11"), step(3, "10", "4", {})});
    ws.Add_AsLeftColumn(ws.FirstUUTCol);
    EXPECT_EQ(ws.TotalMarginal(ws.FirstUUTCol), 0);
    EXPECT_EQ(ws.TotalPasses(ws.FirstUUTCol) + ws.TotalFails(ws.FirstUUTCol), 0);
    EXPECT_EQ(ws.TotalAdjustments(ws.FirstUUTCol), 0);
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
}

TEST_F(WorksheetTest, MarginalUsesTheAdjustmentThreshold) {
    // With the threshold at 0.85, 10.8 (share 0.8) no longer counts and 10.9 (share 0.9) does,
    // giving 1.
    core::globals().AdjustmentThreshold = *platform::Decimal::read(QStringLiteral("0.85"));
    load({step(1, "10", "9", "11"), step(1, "10", "9", "11")});
    enter(0, "10.8");
    enter(1, "10.9");
    EXPECT_EQ(ws.TotalMarginal(ws.FirstUUTCol), 1);
}

// A share of the tolerance is compared exactly: on a step of many places a
// reading a digit past 70 % of it is marginal, one on 70 % is not, whatever
// single precision made of them (both read 0.7 there).
TEST_F(WorksheetTest, AMarginalShareIsJudgedOnItsExactValue) {
    // The tolerance is 0.00000001 on each side at 8 places. The readings have shares 1, 0 and 1,
    // so two are marginal.
    load({step(1, "1", "0.99999999", "1.00000001", "8"), step(1, "1", "0.99999999", "1.00000001", "8"),
          step(1, "1", "0.99999999", "1.00000001", "8")});
    enter(0, "1.00000001");   // 100 % above: marginal
    enter(1, "1.00000000");   // none
    enter(2, "0.99999999");   // 100 % below: marginal
    EXPECT_EQ(ws.TotalMarginal(BaseColumnCount), 2);
    // (Readings set as a resumed calibration brings them, past the key's
    // ten characters.)
    load({step(1, "0", "-10", "10", "9")});
    enter(0, "7.000000001");
    EXPECT_EQ(ws.TotalMarginal(BaseColumnCount), 1) << "a share of 0.7000000001 is above 0.70";
    enter(0, "7.000000000");
    EXPECT_EQ(ws.TotalMarginal(BaseColumnCount), 0) << "a share of exactly 0.7 is not";
}

// --------------------------------------------------------------------------
// Layout and filling

TEST_F(WorksheetTest, ThreeUnitsLayOutColumnsNineteenToTwentyFour) {
    load({step(1, "10", "9", "11")}, 3);
    // 19 step columns plus a pair per unit gives 25.
    ASSERT_EQ(ws.columnCount(), 25);
    EXPECT_EQ(ws.tableCols(), 25);
    EXPECT_EQ(ws.UUTCount, 3);
    QColor previous;
    // In each pair, As-Found shows only in the units pane (index 1) and As-Left is hidden in both
    // panes. Both columns of a pair share a background, and adjacent pairs differ.
    for (int k = 0; k < 3; ++k) {
        const int c = 19 + 2 * k;
        const ColumnSpec& found = ws.columns()[size_t(c)];
        const ColumnSpec& left = ws.columns()[size_t(c + 1)];
        EXPECT_EQ(found.caption, "UUT Reading");
        EXPECT_EQ(found.tag, "As Found");
        EXPECT_TRUE(found.visible[1]);
        EXPECT_FALSE(found.visible[0]);
        EXPECT_EQ(left.tag, "as-left");
        EXPECT_FALSE(left.visible[0] || left.visible[1]);
        EXPECT_EQ(found.background, left.background);
        if (k > 0) EXPECT_NE(found.background, previous);
        previous = found.background;
    }
    EXPECT_EQ(ws.columns()[19].background, QColor(255, 255, 192));
    // Showing the second unit's As-Left column renames its As-Found caption and makes column 22
    // visible.
    ws.Add_AsLeftColumn(21);
    EXPECT_EQ(ws.columns()[21].caption, "As-Found");
    EXPECT_TRUE(ws.columns()[22].visible[1]);

    // Clearing drops every unit column back to the 19 step columns and keeps the one step row. A
    // new load with one unit adds a single pair again.
    ws.Clear_All_UUT();
    EXPECT_EQ(ws.UUTCount, 0);
    EXPECT_EQ(ws.columnCount(), 19);
    EXPECT_EQ(ws.rowCount(), 1);
    load({step(1, "10", "9", "11")}, 1);
    EXPECT_EQ(ws.columnCount(), 21);
    EXPECT_EQ(ws.columns()[19].caption, "UUT Reading");
}

TEST_F(WorksheetTest, ClearColumnSetsDeviationToZeroText) {
    load({step(1, "10", "9", "11"), step(1, "10", "9", "11")});
    const int c = ws.FirstUUTCol + 1;
    ws.setCellText(0, c, QStringLiteral("10"));
    ws.setMark(0, c, Mark::Pass);
    ws.setNote(0, c, QStringLiteral("n"));
    ws.setNumMeas(0, c, 2);
    // Clearing empties text, mark, note and measurement count. It sets the standard deviation to
    // "0" text, even on row 1, which held nothing.
    ws.Clear_Column(c);
    EXPECT_EQ(ws.cellText(0, c), QString());
    EXPECT_EQ(ws.mark(0, c), QString());
    EXPECT_EQ(ws.note(0, c), QString());
    EXPECT_EQ(ws.numMeas(0, c), 0);
    EXPECT_EQ(ws.sDev(1, c), "0");
}

TEST_F(WorksheetTest, StepRowsAreFilledPerTestType) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    ds::Step only1High = step(1, "10", {}, "10.5");
    ds::Step only1Low = step(1, "10", "9.5", {});
    ds::Step none1 = step(1, "10", {}, {});
    ds::Step t3 = step(3, "10", {}, {});
    ds::Step unitsOnly = step(7);
    ds::Step nominalOnly = step(1, "2.5", "2", "3");
    nominalOnly.setCell(ds::Col::Units, QVariant());
    ds::Step transducer = step(1, "12", "11.9", "12.1");
    transducer.setCell(ds::Col::InputValue, QStringLiteral("50.5"));
    transducer.setCell(ds::Col::InputUnits, QStringLiteral("°C"));
    load({step(1, "10", "9.5", "10.5", "2"), only1High, only1Low, none1, step(2, "10", "11", {}), t3,
          step(0), step(4), step(9), unitsOnly, nominalOnly, transducer});
    const QString b8(8, ' '), b9(9, ' '), b20(20, ' ');
    // Under the comma locale the Limits column shows both limits with commas, separated by blanks.
    // LowLimit and HighLimit keep the stored point text.
    EXPECT_EQ(ws.cellText(0, WsCol::Limits), "9,5" + b8 + "10,5");
    EXPECT_EQ(ws.cellText(0, WsCol::LowLimit), "9.5");
    EXPECT_EQ(ws.cellText(0, WsCol::HighLimit), "10.5");
    EXPECT_EQ(ws.cellText(0, WsCol::Actual), "10");
    EXPECT_EQ(ws.cellText(0, WsCol::Res), "2");
    EXPECT_EQ(ws.cellText(0, WsCol::TestValue), "10 V");
    // A missing limit is replaced by blanks, on the left for a missing low limit and on the right
    // for a missing high one.
    EXPECT_EQ(ws.cellText(1, WsCol::Limits), b9 + "10,5");
    EXPECT_EQ(ws.cellText(2, WsCol::Limits), "9,5" + b9);
    EXPECT_EQ(ws.cellText(3, WsCol::Limits), QString());
    // A type-1 step without limits gets an empty but set Limits cell. A type-3 step without limits
    // (row 5) leaves the cell unset.
    EXPECT_FALSE(ws.cell(3, WsCol::Limits).isNull());
    EXPECT_EQ(ws.cellText(4, WsCol::Limits), "11");
    EXPECT_EQ(ws.cellText(4, WsCol::HighLimit), "11");
    EXPECT_TRUE(ws.cell(4, WsCol::LowLimit).isNull());
    EXPECT_TRUE(ws.cell(5, WsCol::Limits).isNull());
    // Rows of types 0, 4 and 9 get twenty blanks in place of limits.
    for (int r : {6, 7, 8}) EXPECT_EQ(ws.cellText(r, WsCol::Limits), b20);
    EXPECT_TRUE(ws.cell(7, WsCol::Actual).isNull());
    // A step with units and no nominal shows " V"; one with no units shows the nominal alone.
    EXPECT_EQ(ws.cellText(9, WsCol::TestValue), " V");
    EXPECT_EQ(ws.cellText(10, WsCol::TestValue), "2,5");
    EXPECT_EQ(ws.cellText(11, WsCol::TInput), "50,5");
    EXPECT_EQ(ws.cellText(11, WsCol::TUnits), "°C");
    EXPECT_EQ(ws.cellText(11, WsCol::TransducerInput), "50,5 °C");
    EXPECT_TRUE(ws.cell(0, WsCol::TransducerInput).isNull());
}

TEST_F(WorksheetTest, LimitsColumnIsAtLeast1410TwipsAndFollowsTheWidest) {
    load({step(1, "1", "1", "2")});
    // The limits column never falls below 1410 twips; longer limit texts widen it.
    EXPECT_EQ(ws.limitsWidth(), 1410);
    load({step(1, "10", "9.00000000000000000001", "11.000000000000000000000001")});
    EXPECT_GT(ws.limitsWidth(), 1410);
}

TEST_F(WorksheetTest, TransducerDatasheetShowsTheInputColumn) {
    ds::Datasheet h = sheetOf({step(1, "4", "3.9", "4.1")});
    h.header.DataSheetType = 1;
    // A header with DataSheetType 1 shows the Input Value column in the steps pane at 1800 twips.
    // A later layOut with the default header hides it again.
    ASSERT_TRUE(ws.layOut(h, 1));
    EXPECT_TRUE(ws.columns()[WsCol::TransducerInput].visible[0]);
    EXPECT_EQ(ws.columns()[WsCol::TransducerInput].caption, "Input Value");
    EXPECT_EQ(ws.columns()[WsCol::TransducerInput].width[0], 1800);
    ASSERT_TRUE(ws.layOut(sheetOf({step(1, "4", "3.9", "4.1")}), 1));
    EXPECT_FALSE(ws.columns()[WsCol::TransducerInput].visible[0]);
}

TEST_F(WorksheetTest, DatasheetWithoutStepsIsRefusedWithItsMessage) {
    struct ClosingView : WorksheetView {
        bool closed = false;
        void closeWindow() override { closed = true; }
    } view;
    ws.setView(&view);
    // A sheet with no steps is refused: layOut returns false, asks the view to close and shows one
    // notice.
    EXPECT_FALSE(ws.layOut(sheetOf({}), 1));
    const bool closed = view.closed;
    // The view is detached before it goes out of scope at the end of the test, so the worksheet
    // keeps no pointer to it.
    ws.setView(nullptr);
    EXPECT_TRUE(closed);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text,
              "The procedure does not contain any test steps. Closing the datasheet calibration window.");
    EXPECT_EQ(prompter.messages[0].title, "Notice...");
}

TEST_F(WorksheetTest, TwoWorksheetsShareNothing) {
    load({step(1, "10", "9", "11")});
    Worksheet other;
    // The other sheet's step runs from 4 to 6, so 10 fails there while passing on ws. Marks, names
    // and unit counts stay separate.
    ASSERT_TRUE(other.layOut(sheetOf({step(1, "5", "4", "6"), step(4)}, false, QStringLiteral("Other")), 2));
    other.Add_UUT_Columns({"B1", "B2"});
    enter(0, "10");
    other.setCellText(0, 19, QStringLiteral("10"));
    EXPECT_EQ(other.judgeCell(0, 19), Mark::Fail);
    EXPECT_EQ(ws.mark(0, 19), Mark::Pass);
    EXPECT_EQ(ws.Loaded.DatasheetName, "DS");
    EXPECT_EQ(other.Loaded.DatasheetName, "Other");
    EXPECT_EQ(ws.UUTCount, 1);
    EXPECT_EQ(other.UUTCount, 2);
}
