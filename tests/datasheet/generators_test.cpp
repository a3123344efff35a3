// The wizards' step generators: the tolerance and decimal-places rules, the
// single step, the range and the transducer range, with their worked
// examples, messages and failures.
#include "datasheet/generators.h"

#include "core/state.h"
#include "datasheet/editor.h"
#include "datasheet/model.h"
#include "platform/failure.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "recording_view.h"

#include <QDialog>
#include <QLabel>
#include <gtest/gtest.h>

using namespace tsl::ds;
using tsl::platform::MsgIcon;
using tsl::platform::ScriptedPrompter;

namespace {

// Stands in for the wizard window: each override returns a field the test sets beforehand or
// records the call, so a test can steer the cursor, the Ctrl key and the auto-renumber check and
// then inspect what the generator asked of the view.
class RecordingWizardView : public WizardView {
public:
    // The row the generator treats as the cursor; a single step and a range insert below it, but a
    // transducer range ignores it.
    int cursorRow() override { return cursor; }
    void positionCursorAt(int row) override { positionedAt = row; }
    // Counted rather than recorded, so a test can check that the closing step ran exactly once,
    // even on a range whose writing failed.
    void positionCursorOnBottomRow() override { ++bottomRow; }
    void controlsEnabled(bool e) override { enabled = e; }
    void focusBox(WizardBox b) override { focus.push_back(b); }
    bool ctrlHeld() override { return ctrl; }
    bool autoRenumberChecked() override { return autoRenumber; }

    int cursor = 0;
    // Stays at -1 unless the generator calls positionCursorAt.
    int positionedAt = -1;
    int bottomRow = 0;
    bool enabled = false;
    bool ctrl = false;
    bool autoRenumber = false;
    // Every focus request in call order, so a failed check can be shown to have focused exactly
    // one box.
    std::vector<WizardBox> focus;
};

// The texts of an error window the prompter was shown.
void captureDialogLabels(ScriptedPrompter& sp, QStringList& into) {
    // Every dialog the prompter opens is answered here, and `into` is captured by reference, so
    // the list must outlive the calls that can raise a dialog.
    sp.onDialog([&into](QDialog& d) {
        // The dialog's labels together hold the routine name and the error text the tests search
        // for.
        for (QLabel* l : d.findChildren<QLabel*>()) into << l->text();
        // Rejecting closes the error window the way a user dismissing it would.
        return int(QDialog::Rejected);
    });
}

// Wires one editor to a recording datasheet view and a scripted prompter; each test starts from a
// fresh one-row sheet, and `wv` is passed to each generator call by the test itself.
class GeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The global state holds the decimal symbol and the app options, which some tests change,
        // so it is reset both before and after each test.
        tsl::core::resetState();
        // Turned off so the transducer generator renumbers only in the test that turns it back on.
        tsl::core::appOptions().AutoRenumber = false;
        ed.setView(&dv);
        // The fresh sheet has a single blank row, which is why the failure cases expect `rows()`
        // to stay at 1.
        ed.stepArray().makeNew();
    }
    void TearDown() override {
        tsl::core::resetState();
    }
    // A datasheet of n numbered description-only rows.
    void rows(int n) {
        // Redim replaces the blank starting row, so the sheet holds exactly n rows afterwards.
        ed.stepArray().redim(n, StepColumnCount);
        for (int r = 0; r < n; ++r) {
            // Each row's description names its original index, so a test can see where the
            // inserted steps landed and which rows moved down.
            ed.typeCell(r, Col::TestDesc, QStringLiteral("row %1").arg(r));
            ed.typeCell(r, Col::TestType, 7);
        }
    }
    // The whole column as the grid shows it, for comparing a range in one expectation.
    QStringList column(int col) const {
        QStringList out;
        for (int r = 0; r < ed.stepArray().rows(); ++r) out << ed.shownText(r, col);
        return out;
    }

    ScriptedPrompter sp;
    tsl::ds::testing::RecordingView dv;
    RecordingWizardView wv;
    DatasheetEditor ed;
};

// The five arguments fill Spec[0] to Spec[4] in order: reading, full scale, percent of reading,
// percent of full scale, floor; `places` is the resolution box. An empty string leaves that term
// out.
TestWizardPanel spec(QString reading, QString fullScale, QString pctReading, QString pctFs, QString floorValue,
                     QString places) {
    TestWizardPanel p;
    p.Spec = {reading, fullScale, pctReading, pctFs, floorValue};
    p.tb_Places = places;
    return p;
}

// ---- the two rules ------------------------------------------------------------

struct RuleCase {
    const char* name;
    TestWizardPanel panel;
    float R;
    float expectT;
    int expectD;
};

// Worked example: 10 × 0.1 % + 20 × 0.05 % + 0.002 = 0.01 + 0.01 + 0.002 = 0.022, which has three
// decimals, more than the resolution 2, so 3 places are used.
TEST_F(GeneratorTest, ToleranceAndDecimalPlacesRules) {
    // With the ppm box checked, 100 is read as parts per million, so 1 × 100 ppm = 0.0001, which
    // has 4 decimals.
    TestWizardPanel ppmReading = spec("1", "", "100", "", "", "");
    ppmReading.chK_PPM_Reading = true;
    // 0.01 % of reading 1 gives 0.0001, and 20 ppm of full scale 10 gives 0.0002; the sum is
    // 0.0003.
    TestWizardPanel ppmFs = spec("1", "10", "0.01", "20", "", "");
    ppmFs.chk_PPM_Range = true;
    // On a negative reading every term is negative, including the floor: −10 × 1 % − 0.1 = −0.2.
    // The whole tolerance 25 counts its two characters as places. A blank full scale or a blank
    // reading box drops the term that needs it, even though R is 10.
    const RuleCase cases[] = {
        {"worked example", spec("10", "20", "0.1", "0.05", "0.002", "2"), 10.0f, 0.022f, 3},
        {"floor only", spec("10", "", "", "", "0.5", "2"), 10.0f, 0.5f, 2},
        {"negative reading: terms and floor negative", spec("-10", "", "1", "", "0.1", "2"), -10.0f, -0.2f, 2},
        {"zero reading adds the floor", spec("0", "", "1", "", "0.5", ""), 0.0f, 0.5f, 1},
        {"ppm of reading", ppmReading, 1.0f, 0.0001f, 4},
        {"percent reading plus ppm of full scale", ppmFs, 1.0f, 0.0003f, 4},
        {"whole tolerance counts its length", spec("100", "", "25", "", "", "1"), 100.0f, 25.0f, 2},
        {"resolution above the count wins", spec("100", "", "25", "", "", "3"), 100.0f, 25.0f, 3},
        {"zero tolerance counts one", spec("5", "", "0", "", "", ""), 5.0f, 0.0f, 1},
        {"full scale term needs the full scale", spec("10", "", "", "0.05", "", ""), 10.0f, 0.0f, 1},
        {"floor needs a reading", spec("", "", "", "", "0.5", ""), 10.0f, 0.0f, 1},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The reading is passed as R separately from the reading box; the last case shows that the
        // floor still follows the box.
        const float T = ToleranceRule(c.panel, c.R);
        EXPECT_FLOAT_EQ(T, c.expectT);
        // The places are the larger of the resolution box and the tolerance's own decimal count.
        EXPECT_EQ(DecimalPlacesRule(T, c.panel.tb_Places), c.expectD);
    }
}

// Tolerances are rounded to six places before their decimals are counted, so a value that rounds
// to zero counts one place and a seventh digit is never counted.
TEST_F(GeneratorTest, DecimalPlacesRuleRoundsToSixPlacesAndCountsPlainDecimals) {
    EXPECT_EQ(DecimalPlacesRule(0.0000015f, QString()), 6);   // not counted on "1.5E-06"
    EXPECT_EQ(DecimalPlacesRule(0.00000004f, QString()), 1);  // rounds to 0
    EXPECT_EQ(DecimalPlacesRule(0.1234567f, QString()), 6);
    EXPECT_EQ(DecimalPlacesRule(-0.2f, QString()), 1);
}

// A box that is not empty and not a number raises a Failure instead of being read as zero.
TEST_F(GeneratorTest, ABoxThatIsNotANumberIsATypeMismatch) {
    EXPECT_THROW(ToleranceRule(spec("10", "abc", "", "0.05", "", ""), 10.0f), tsl::platform::Failure);
    EXPECT_THROW(DecimalPlacesRule(0.5f, QStringLiteral("x")), tsl::platform::Failure);
}

// Halves round away from zero on both signs. A result that rounds to zero loses its minus sign,
// zero places keep the trailing separator, and the global decimal symbol replaces the point.
TEST_F(GeneratorTest, DisplayPatternRoundsHalfAwayFromZero) {
    EXPECT_EQ(displayPattern(4.94f, 2), QStringLiteral("4.94"));
    EXPECT_EQ(displayPattern(0.125f, 2), QStringLiteral("0.13"));
    EXPECT_EQ(displayPattern(-0.125f, 2), QStringLiteral("-0.13"));
    EXPECT_EQ(displayPattern(2.675f, 2), QStringLiteral("2.68"));   // the value as shown, 2.675
    EXPECT_EQ(displayPattern(9.999f, 2), QStringLiteral("10.00"));
    EXPECT_EQ(displayPattern(-0.001f, 2), QStringLiteral("0.00"));
    EXPECT_EQ(displayPattern(-25.0f, 0), QStringLiteral("-25."));
    EXPECT_EQ(displayPattern(0.5f, 0), QStringLiteral("1."));
    // TearDown resets this global, so the comma affects only this test.
    tsl::core::globals().DecimalSymbol = QStringLiteral(",");
    EXPECT_EQ(displayPattern(7.2f, 4), QStringLiteral("7,2000"));
}

// ---- the single step ------------------------------------------------------------

struct SingleCase {
    const char* name;
    TestWizardPanel panel;
    const char* value;
    const char* low;
    const char* high;
    int places;
};

// Each case inserts one step below the cursor row 1 of a three-row sheet, so the step becomes row
// 2 and the old row 2 moves to row 3.
TEST_F(GeneratorTest, SingleStepWritesValueLimitsAndPlaces) {
    // The value is cut to the places, and the limits are value ∓ tolerance, swapped when the
    // tolerance is negative. For −10, T = −0.2, so the limits are −10.20 and −9.80. The tiny case
    // gives −0.011 and 0.009, which are cut to −0.01 and 0.00.
    const SingleCase cases[] = {
        {"worked example", spec("10", "20", "0.1", "0.05", "0.002", "2"), "10.000", "9.978", "10.022", 3},
        {"floor only", spec("10", "", "", "", "0.5", "2"), "10.00", "9.50", "10.50", 2},
        {"negative reading exchanges the limits", spec("-10", "", "1", "", "0.1", "2"), "-10.00", "-10.20",
         "-9.80", 2},
        {"zero is not negative", spec("0", "", "", "", "0.5", "1"), "0.0", "-0.5", "0.5", 1},
        {"value and limits are cut, not rounded", spec("1.23456", "", "", "", "0.001", "1"), "1.234", "1.233",
         "1.235", 3},
        {"a tiny negative reading keeps its limits in order", spec("-0.001", "", "", "", "0.01", "2"), "-0.00",
         "-0.01", "0.00", 2},
    };
    for (const SingleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt on every pass, so each case starts again from three rows.
        rows(3);
        wv.cursor = 1;
        TestWizardPanel p = c.panel;
        // The padding checks that the units are trimmed before they are written.
        p.tb_Units = QStringLiteral("  V ");
        ASSERT_TRUE(DoSingleStep(ed, p, wv));
        ASSERT_EQ(ed.stepArray().rows(), 4);
        EXPECT_EQ(ed.shownText(1, Col::TestDesc), QStringLiteral("row 1"));
        EXPECT_EQ(ed.shownText(3, Col::TestDesc), QStringLiteral("row 2"));
        EXPECT_EQ(ed.shownText(2, Col::TestValue), QString::fromLatin1(c.value));
        EXPECT_EQ(ed.shownText(2, Col::LowLimit), QString::fromLatin1(c.low));
        EXPECT_EQ(ed.shownText(2, Col::HighLimit), QString::fromLatin1(c.high));
        // The resolution cell holds the places that were used, which is the tolerance's count when
        // that is larger than the box.
        EXPECT_EQ(ed.stepArray().at(2, Col::Resolution).toInt(), c.places);
        EXPECT_EQ(ed.stepArray().testType(2), BetweenPasses);
        EXPECT_EQ(ed.shownText(2, Col::Units), QStringLiteral("V"));
        // The new step's description is left blank.
        EXPECT_TRUE(ed.shownText(2, Col::TestDesc).isEmpty());
        // After the insert, the cursor moves to the new row and the focus returns to the reading
        // box for the next entry.
        EXPECT_EQ(wv.positionedAt, 2);
        EXPECT_EQ(wv.focus.back(), WizardBox::Spec0);
    }
    // None of these cases raises a notice or an error dialog.
    EXPECT_TRUE(sp.messages.empty());
    EXPECT_TRUE(sp.dialogTitles.isEmpty());
}

// A step the wizard makes of more places than its readings can have in
// their ten characters is made, and said once it is in the grid.
TEST_F(GeneratorTest, AStepOfMorePlacesThanItsReadingsHoldIsMadeAndSaid) {
    // Floor 0.5 on a reading of 1000 with 7 places gives a high limit of 1000.5000000, too long
    // for ten characters.
    TestWizardPanel p = spec("1000", "", "", "", "0.5", "7");
    ASSERT_TRUE(DoSingleStep(ed, p, wv));
    EXPECT_EQ(ed.shownText(1, Col::HighLimit), QStringLiteral("1000.5000000"));
    // The step is still written, and the warning names its row and the places a reading can hold,
    // here 5.
    ASSERT_EQ(sp.messages.size(), 1u);
    EXPECT_TRUE(sp.messages[0].text.endsWith("Row 2, Resolution: 7 decimal places, a reading of this step holds at "
                                             "most 5 in its 10 characters"))
        << sp.messages[0].text.toStdString();
    sp.messages.clear();
    // 1000.50000 is exactly ten characters, so 5 places raises no warning.
    p = spec("1000", "", "", "", "0.5", "5");
    ASSERT_TRUE(DoSingleStep(ed, p, wv));
    EXPECT_TRUE(sp.messages.empty()) << "1000.50000 fits";
}

// On a fresh sheet the cursor is row 0, the blank starting row, so the step goes to row 1 and row
// 0 stays empty.
TEST_F(GeneratorTest, SingleStepGoesBelowTheUntouchedStartingRow) {
    TestWizardPanel p = spec("5", "", "1", "", "", "2");
    ASSERT_TRUE(DoSingleStep(ed, p, wv));
    ASSERT_EQ(ed.stepArray().rows(), 2);
    EXPECT_TRUE(ed.shownText(0, Col::TestValue).isEmpty());
    EXPECT_EQ(ed.shownText(1, Col::TestValue), QStringLiteral("5.00"));
    EXPECT_TRUE(ed.shownText(1, Col::Units).isEmpty()) << "blank units are not written";
}

// The single step reads the wizard's own auto-renumber check, not the app option that SetUp turned
// off.
TEST_F(GeneratorTest, SingleStepRenumbersOnlyWhenTheMenuIsChecked) {
    TestWizardPanel p = spec("5", "", "1", "", "", "2");
    DoSingleStep(ed, p, wv);
    EXPECT_EQ(dv.renumbers, 0);
    wv.autoRenumber = true;
    DoSingleStep(ed, p, wv);
    EXPECT_EQ(dv.renumbers, 1);
}

struct CheckCase {
    const char* name;
    TestWizardPanel panel;
    const char* message;
    WizardBox focus;
};

// Each failed check shows one Notice and focuses the box to fix, and no row is inserted. A
// resolution of only "-" counts as no resolution.
TEST_F(GeneratorTest, SingleStepChecksShowTheirMessageAndChangeNothing) {
    const CheckCase cases[] = {
        {"no resolution", spec("10", "", "1", "", "", "  "), "Please enter the resolution.", WizardBox::Places},
        {"resolution a minus", spec("10", "", "1", "", "", "-"), "Please enter the resolution.",
         WizardBox::Places},
        {"no reading", spec(" ", "", "1", "", "", "2"), "Please enter a value in the Reading box.",
         WizardBox::Spec0},
        {"no specification", spec("10", "20", " ", "  ", "", "2"), "Please enter a specification.",
         WizardBox::Spec2},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        sp.messages.clear();
        wv.focus.clear();
        TestWizardPanel p = c.panel;
        EXPECT_FALSE(DoSingleStep(ed, p, wv));
        ASSERT_EQ(sp.messages.size(), 1u);
        EXPECT_EQ(sp.messages[0].text, QString::fromLatin1(c.message));
        EXPECT_EQ(sp.messages[0].title, QStringLiteral("Notice"));
        EXPECT_EQ(sp.messages[0].icon, MsgIcon::Exclamation);
        ASSERT_EQ(wv.focus.size(), 1u);
        EXPECT_EQ(wv.focus[0], c.focus);
        // The sheet stays at its one blank starting row.
        EXPECT_EQ(ed.stepArray().rows(), 1);
    }
}

// A full scale that is not a number fails inside the rule, so the failure is reported under the
// routine's name before any row is inserted.
TEST_F(GeneratorTest, SingleStepErrorIsReportedAndLeavesTheArrayAlone) {
    QStringList labels;
    captureDialogLabels(sp, labels);
    TestWizardPanel p = spec("10", "twenty", "", "0.05", "", "2");
    EXPECT_FALSE(DoSingleStep(ed, p, wv));
    EXPECT_EQ(ed.stepArray().rows(), 1) << "no half-written row";
    ASSERT_EQ(sp.dialogTitles, QStringList{QStringLiteral("Error...")});
    EXPECT_TRUE(labels.join('\n').contains(QStringLiteral("Tessaly.frm_Editor.DoSingleStep")));
    EXPECT_TRUE(labels.join('\n').contains(QStringLiteral("Type mismatch")));
}

// Boxes typed with a point are rewritten in the panel to the comma symbol, as Spec[1] and the step
// size show afterwards, and the values are shown with a comma.
TEST_F(GeneratorTest, SingleStepUnderACommaLocale) {
    tsl::core::globals().DecimalSymbol = QStringLiteral(",");
    TestWizardPanel p = spec("10", "20.5", "", "", "0,5", "2");
    p.num_Step_Size = QStringLiteral("0.5");
    ASSERT_TRUE(DoSingleStep(ed, p, wv));
    EXPECT_EQ(ed.shownText(1, Col::TestValue), QStringLiteral("10,00"));
    EXPECT_EQ(ed.shownText(1, Col::LowLimit), QStringLiteral("9,50"));
    EXPECT_EQ(ed.shownText(1, Col::HighLimit), QStringLiteral("10,50"));
    EXPECT_EQ(p.Spec[1], QStringLiteral("20,5"));
    EXPECT_EQ(p.num_Step_Size, QStringLiteral("0,5"));
}

// ---- the range ---------------------------------------------------------------------

TestWizardPanel range(QString start, QString end, QString stepSize, QString pct, QString floorValue,
                      QString places) {
    // A range reuses the single-step layout: Spec[0] is the start, Spec[1] is the end and so also
    // the full scale, and the percent of full scale is left blank.
    TestWizardPanel p = spec(start, end, pct, "", floorValue, places);
    p.num_Step_Size = stepSize;
    // The multi-line flag marks the panel as a range.
    p.chk_MultiLine = true;
    return p;
}

// Reading 0, 5 and 10 at 1 % plus 0.01 gives tolerances of 0.01, 0.06 and 0.11, so the limits are
// ±0.01, 4.94/5.06 and 9.89/10.11. The three steps go below cursor row 3, so the sheet grows from
// 6 rows to 9.
TEST_F(GeneratorTest, RangeWorkedExampleInsertsBelowTheCursor) {
    rows(6);
    wv.cursor = 3;
    TestWizardPanel p = range("0", "10", "5", "1", "0.01", "2");
    ASSERT_TRUE(DoMultiStep(ed, p, wv, false));
    ASSERT_EQ(ed.stepArray().rows(), 9);
    EXPECT_EQ(column(Col::TestDesc).mid(3),
              (QStringList{"row 3", "", "", "", "row 4", "row 5"}));
    EXPECT_EQ(column(Col::TestValue).mid(4, 3), (QStringList{"0.00", "5.00", "10.00"}));
    EXPECT_EQ(column(Col::LowLimit).mid(4, 3), (QStringList{"-0.01", "4.94", "9.89"}));
    EXPECT_EQ(column(Col::HighLimit).mid(4, 3), (QStringList{"0.01", "5.06", "10.11"}));
    EXPECT_EQ(column(Col::Resolution).mid(4, 3), (QStringList{"2", "2", "2"}));
    for (int r = 4; r <= 6; ++r) EXPECT_EQ(ed.stepArray().testType(r), BetweenPasses);
    // After a range, the sheet is marked dirty, the wizard controls are turned back on, the cursor
    // moves to the bottom once and the datasheet view is no longer busy.
    EXPECT_TRUE(ed.IsDirty);
    EXPECT_TRUE(wv.enabled);
    EXPECT_EQ(wv.bottomRow, 1);
    EXPECT_FALSE(dv.busy);
}

struct RangeCase {
    const char* name;
    const char* start;
    const char* end;
    const char* step;
    bool ctrl;
    QStringList values;
};

// Each value is the previous one plus the step in single precision, and the loop stops once the
// end is passed. Adding 0.1 ten times overshoots 1.0 in float, so 1.00 is missing. Ctrl walks from
// the end back to the start, and "1k" is read as 1000.
TEST_F(GeneratorTest, RangeValuesFollowThirtyTwoBitAddition) {
    const RangeCase cases[] = {
        {"quarters", "0", "1", "0.25", false, {"0.00", "0.25", "0.50", "0.75", "1.00"}},
        {"start above end", "10", "0", "2", false, {"10.00", "8.00", "6.00", "4.00", "2.00", "0.00"}},
        {"end reached", "1", "10", "3", false, {"1.00", "4.00", "7.00", "10.00"}},
        {"end not a multiple", "1", "10", "4", false, {"1.00", "5.00", "9.00"}},
        {"tenths stop before 1", "0", "1", "0.1", false,
         {"0.00", "0.10", "0.20", "0.30", "0.40", "0.50", "0.60", "0.70", "0.80", "0.90"}},
        {"Ctrl reverses", "0", "1", "0.25", true, {"1.00", "0.75", "0.50", "0.25", "0.00"}},
        {"SI prefixes", "0", "1k", "500", false, {"0.00", "500.00", "1000.00"}},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh one-row sheet, and the range fills that blank row first.
        ed.stepArray().makeNew();
        TestWizardPanel p = range(c.start, c.end, c.step, "", "0.01", "2");
        ASSERT_TRUE(DoMultiStep(ed, p, wv, c.ctrl));
        EXPECT_EQ(column(Col::TestValue), c.values) << "the blank starting row is reused";
    }
}

// At −5, 1 % gives −0.05 and the floor gives −0.1, so T = −0.15; the limits are swapped so that
// the low limit −5.15 comes first.
TEST_F(GeneratorTest, RangeNegativeValuesExchangeTheLimits) {
    TestWizardPanel p = range("-5", "-5", "1", "1", "0.1", "2");
    ASSERT_TRUE(DoMultiStep(ed, p, wv, false));
    EXPECT_EQ(ed.shownText(0, Col::TestValue), QStringLiteral("-5.00"));
    EXPECT_EQ(ed.shownText(0, Col::LowLimit), QStringLiteral("-5.15"));
    EXPECT_EQ(ed.shownText(0, Col::HighLimit), QStringLiteral("-4.85"));
}

// A blank resolution falls back to the tolerance's count: a floor of 0.5 gives one place.
TEST_F(GeneratorTest, RangeWithoutResolutionTakesTheTolerancesDecimals) {
    TestWizardPanel p = range("10", "10", "1", "", "0.5", "");
    ASSERT_TRUE(DoMultiStep(ed, p, wv, false));
    EXPECT_EQ(ed.shownText(0, Col::TestValue), QStringLiteral("10.0"));
    EXPECT_EQ(ed.stepArray().at(0, Col::Resolution).toInt(), 1);
}

// Spec[3] is 20 ppm of the full scale, which is the end value 10, so every row adds the same
// 0.0002 whatever its reading.
TEST_F(GeneratorTest, RangePpmOfFullScaleAddsToEveryRow) {
    TestWizardPanel p = range("5", "10", "5", "", "", "4");
    p.Spec[3] = QStringLiteral("20");
    p.chk_PPM_Range = true;
    ASSERT_TRUE(DoMultiStep(ed, p, wv, false));
    EXPECT_EQ(column(Col::LowLimit), (QStringList{"4.9998", "9.9998"}));
    EXPECT_EQ(column(Col::HighLimit), (QStringList{"5.0002", "10.0002"}));
}

// The missing-box and step-size checks warn with a Critical icon, but a missing specification
// gives the same Exclamation notice as a single step. Zero and negative steps share one message.
TEST_F(GeneratorTest, RangeChecksShowTheirMessages) {
    struct Case {
        const char* name;
        TestWizardPanel panel;
        const char* message;
        MsgIcon icon;
        const char* title;
        WizardBox focus;
    };
    const Case cases[] = {
        {"no start", range(" ", "10", "1", "1", "", "2"), "Please enter a Start value.", MsgIcon::Critical,
         "Warning", WizardBox::Spec0},
        {"no end", range("0", "", "1", "1", "", "2"), "Please enter a End Value", MsgIcon::Critical, "Warning",
         WizardBox::Spec1},
        {"no step", range("0", "10", " ", "1", "", "2"), "Please enter a Step Size.", MsgIcon::Critical,
         "Warning", WizardBox::StepSize},
        {"no specification", range("0", "10", "1", "", "", "2"), "Please enter a specification.",
         MsgIcon::Exclamation, "Notice", WizardBox::Spec2},
        {"zero step", range("0", "10", "0", "1", "", "2"), "The step size must be greater than zero.",
         MsgIcon::Critical, "Warning", WizardBox::StepSize},
        {"negative step", range("0", "10", "-1", "1", "", "2"), "The step size must be greater than zero.",
         MsgIcon::Critical, "Warning", WizardBox::StepSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sp.messages.clear();
        wv.focus.clear();
        TestWizardPanel p = c.panel;
        EXPECT_FALSE(DoMultiStep(ed, p, wv, false));
        ASSERT_EQ(sp.messages.size(), 1u);
        EXPECT_EQ(sp.messages[0].text, QString::fromLatin1(c.message));
        EXPECT_EQ(sp.messages[0].icon, c.icon);
        EXPECT_EQ(sp.messages[0].title, QString::fromLatin1(c.title));
        EXPECT_EQ(wv.focus, std::vector<WizardBox>{c.focus});
        EXPECT_EQ(ed.stepArray().rows(), 1);
        EXPECT_FALSE(ed.IsDirty);
    }
}

// 0 to 40000 in steps of 1 needs 40001 new rows, so the range is refused before it writes, and the
// error is raised under CreateDataSheet.
TEST_F(GeneratorTest, RangeThatWouldPassTheRowLimitWritesNothing) {
    QStringList labels;
    captureDialogLabels(sp, labels);
    rows(2);
    TestWizardPanel p = range("0", "40000", "1", "", "0.5", "1");
    EXPECT_FALSE(DoMultiStep(ed, p, wv, false));
    EXPECT_EQ(ed.stepArray().rows(), 2);
    EXPECT_TRUE(labels.join('\n').contains(QStringLiteral("frm_Editor.CreateDataSheet")));
    EXPECT_FALSE(dv.busy);
}

// Near 1e8, single-precision floats are 8 apart, so adding 1 leaves the value unchanged; the range
// fails with an error instead of looping forever and writes nothing.
TEST_F(GeneratorTest, RangeWhoseStepNoLongerMovesTheValueWritesNothing) {
    QStringList labels;
    captureDialogLabels(sp, labels);
    TestWizardPanel p = range("100000000", "100000010", "1", "", "0.5", "1");
    EXPECT_FALSE(DoMultiStep(ed, p, wv, false));
    EXPECT_EQ(ed.stepArray().rows(), 1);
    EXPECT_TRUE(ed.shownText(0, Col::TestValue).isEmpty());
    EXPECT_EQ(sp.dialogTitles, QStringList{QStringLiteral("Error...")});
}

TEST_F(GeneratorTest, RangeFullScaleThatIsNotANumberIsReportedAndWritesNothing) {
    // "10m" passes as the range end, but once Spec[3] asks for a full-scale term, the same text is
    // read as a plain number, fails, and is reported.
    TestWizardPanel p = range("0", "10m", "5", "", "", "2");
    p.Spec[3] = QStringLiteral("1");
    EXPECT_FALSE(DoMultiStep(ed, p, wv, false));
    EXPECT_EQ(ed.stepArray().rows(), 1);
    EXPECT_EQ(sp.dialogTitles, QStringList{QStringLiteral("Error...")});
    EXPECT_EQ(wv.bottomRow, 1) << "the range's closing steps still run";
}

// ---- the transducer range ---------------------------------------------------------

TransducerPanel trans(QString inStart, QString inEnd, QString step, QString outStart, QString outEnd,
                      QString resolution) {
    // The transducer boxes are indexed as: 0 input start, 5 input end, 6 step, 2 output start, 7
    // output end, 4 resolution. Later tests fill 8 (percent of reading), 9 (percent of full scale
    // or span) and 10 (floor).
    TransducerPanel p;
    p.tb_Trans[0] = inStart;
    p.tb_Trans[5] = inEnd;
    p.tb_Trans[6] = step;
    p.tb_Trans[2] = outStart;
    p.tb_Trans[7] = outEnd;
    p.tb_Trans[4] = resolution;
    p.rtb_Trans_I_units = QStringLiteral("°C");
    p.rtb_Trans_O_units = QStringLiteral("mA");
    return p;
}

// The output is linear in the input: 4 + (x + 25) / 125 × 16, so an input of 0 gives 7.2. A
// tolerance of 0.5 % of that reading is 0.036, which gives 7.164 and 7.236.
TEST_F(GeneratorTest, TransducerWorkedExample) {
    TransducerPanel p = trans("-25", "100", "25", "4", "20", "4");
    p.tb_Trans[8] = QStringLiteral("0.5");
    ASSERT_TRUE(CreateT_DataSheet(ed, p, wv));
    ASSERT_EQ(ed.stepArray().rows(), 6);
    EXPECT_EQ(column(Col::InputValue),
              (QStringList{"-25.0000", "0.0000", "25.0000", "50.0000", "75.0000", "100.0000"}));
    EXPECT_EQ(column(Col::TestValue),
              (QStringList{"4.0000", "7.2000", "10.4000", "13.6000", "16.8000", "20.0000"}));
    EXPECT_EQ(column(Col::LowLimit),
              (QStringList{"3.9800", "7.1640", "10.3480", "13.5320", "16.7160", "19.9000"}));
    EXPECT_EQ(column(Col::HighLimit),
              (QStringList{"4.0200", "7.2360", "10.4520", "13.6680", "16.8840", "20.1000"}));
    EXPECT_EQ(column(Col::Resolution), QStringList(6, QStringLiteral("4")));
    EXPECT_EQ(column(Col::InputUnits), QStringList(6, QStringLiteral("°C")));
    EXPECT_EQ(column(Col::Units), QStringList(6, QStringLiteral("mA")));
    for (int r = 0; r < 6; ++r) EXPECT_EQ(ed.stepArray().testType(r), BetweenPasses);
    EXPECT_TRUE(ed.IsDirty);
    EXPECT_TRUE(wv.enabled);
    EXPECT_EQ(wv.bottomRow, 1);
}

// With no tolerance the limits equal the value. A resolution of 0 shows the inputs with zero
// places ("5."), while the outputs count one place from the zero tolerance. Ctrl starts from the
// input end whichever way the range runs.
TEST_F(GeneratorTest, TransducerRangesAndDirections) {
    struct Case {
        const char* name;
        TransducerPanel panel;
        bool ctrl;
        QStringList inputs;
        QStringList values;
    };
    const Case cases[] = {
        {"no specification: resolution 0 counts one decimal", trans("0", "10", "5", "0", "100", "0"), false,
         {"0.", "5.", "10."}, {"0.0", "50.0", "100.0"}},
        {"input end below start", trans("100", "0", "25", "20", "4", "1"), false,
         {"100.0", "75.0", "50.0", "25.0", "0.0"}, {"20.0", "16.0", "12.0", "8.0", "4.0"}},
        {"Ctrl runs from the end", trans("100", "0", "25", "20", "4", "1"), true,
         {"0.0", "25.0", "50.0", "75.0", "100.0"}, {"4.0", "8.0", "12.0", "16.0", "20.0"}},
        {"Ctrl on a rising range", trans("0", "100", "50", "4", "20", "1"), true, {"100.0", "50.0", "0.0"},
         {"20.0", "12.0", "4.0"}},
        {"falling output", trans("0", "100", "50", "20", "4", "1"), false, {"0.0", "50.0", "100.0"},
         {"20.0", "12.0", "4.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ed.stepArray().makeNew();
        wv.ctrl = c.ctrl;
        ASSERT_TRUE(CreateT_DataSheet(ed, c.panel, wv));
        EXPECT_EQ(column(Col::InputValue), c.inputs);
        EXPECT_EQ(column(Col::TestValue), c.values);
        EXPECT_EQ(column(Col::LowLimit), c.values) << "no tolerance: the limits are the value";
        EXPECT_EQ(column(Col::HighLimit), c.values);
    }
}

// Box 9 is a percent of the output end (0.1 % of 20 = 0.02), or of the span with chk_Span (0.1 %
// of 16 = 0.016). A falling 20→4 span still counts as a width of 16, and the floor of 0.01 then
// gives 0.026.
TEST_F(GeneratorTest, TransducerFullScaleSpanAndFloorTerms) {
    TransducerPanel p = trans("0", "100", "100", "4", "20", "3");
    p.tb_Trans[9] = QStringLiteral("0.1");
    ASSERT_TRUE(CreateT_DataSheet(ed, p, wv));
    EXPECT_EQ(column(Col::LowLimit), (QStringList{"3.980", "19.980"})) << "0.1 % of the output end 20";

    ed.stepArray().makeNew();
    p.chk_Span = true;
    ASSERT_TRUE(CreateT_DataSheet(ed, p, wv));
    EXPECT_EQ(column(Col::LowLimit), (QStringList{"3.984", "19.984"})) << "0.1 % of the span 16";

    ed.stepArray().makeNew();
    p = trans("0", "100", "100", "20", "4", "3");
    p.tb_Trans[9] = QStringLiteral("0.1");
    p.chk_Span = true;
    p.tb_Trans[10] = QStringLiteral("0.01");
    ASSERT_TRUE(CreateT_DataSheet(ed, p, wv));
    EXPECT_EQ(column(Col::LowLimit), (QStringList{"19.974", "3.974"})) << "a falling span is a width";
}

// 1 % of −20 is −0.2, so the limits are swapped to keep −20.20 below −19.80.
TEST_F(GeneratorTest, TransducerNegativeOutputKeepsLowBelowHigh) {
    TransducerPanel p = trans("0", "10", "10", "-20", "-4", "2");
    p.tb_Trans[8] = QStringLiteral("1");
    ASSERT_TRUE(CreateT_DataSheet(ed, p, wv));
    EXPECT_EQ(column(Col::TestValue), (QStringList{"-20.00", "-4.00"}));
    EXPECT_EQ(column(Col::LowLimit), (QStringList{"-20.20", "-4.04"}));
    EXPECT_EQ(column(Col::HighLimit), (QStringList{"-19.80", "-3.96"}));
}

// Unlike a single step or a range, the transducer steps go after the last row; the cursor at row 0
// has no effect.
TEST_F(GeneratorTest, TransducerAppendsAfterTheLastRowWhateverTheCursor) {
    rows(3);
    wv.cursor = 0;
    ASSERT_TRUE(CreateT_DataSheet(ed, trans("0", "1", "1", "0", "10", "1"), wv));
    EXPECT_EQ(column(Col::TestDesc), (QStringList{"row 0", "row 1", "row 2", "", ""}));
    EXPECT_EQ(column(Col::TestValue).mid(3), (QStringList{"0.0", "10.0"}));
}

TEST_F(GeneratorTest, TransducerUnderACommaLocale) {
    tsl::core::globals().DecimalSymbol = QStringLiteral(",");
    // Comma decimals are read in the boxes too. Output end 20 × 0.5 % = 0.1 gives 19,90.
    TransducerPanel p = trans("0", "2,5", "2,5", "4", "20", "2");
    p.tb_Trans[8] = QStringLiteral("0,5");
    ASSERT_TRUE(CreateT_DataSheet(ed, p, wv));
    EXPECT_EQ(column(Col::InputValue), (QStringList{"0,00", "2,50"}));
    EXPECT_EQ(column(Col::TestValue), (QStringList{"4,00", "20,00"}));
    EXPECT_EQ(column(Col::LowLimit), (QStringList{"3,98", "19,90"}));
}

// Equal input ends are refused with a notice before any division, so no error dialog appears and
// the sheet stays untouched.
TEST_F(GeneratorTest, TransducerZeroInputSpanIsRefusedWithAMessage) {
    EXPECT_FALSE(CreateT_DataSheet(ed, trans("5", "5", "1", "4", "20", "2"), wv));
    ASSERT_EQ(sp.messages.size(), 1u);
    EXPECT_EQ(sp.messages[0].text, QStringLiteral("The input Start and End values must differ."));
    EXPECT_EQ(sp.messages[0].title, QStringLiteral("Notice"));
    EXPECT_TRUE(sp.dialogTitles.isEmpty()) << "no division-by-zero report";
    EXPECT_EQ(ed.stepArray().rows(), 1);
    EXPECT_FALSE(ed.IsDirty);
    EXPECT_FALSE(dv.busy);
}

// A blank resolution fails during generation, and the rows already added are removed again, so the
// sheet ends as it began.
TEST_F(GeneratorTest, TransducerBlankResolutionIsReportedAndWritesNothing) {
    QStringList labels;
    captureDialogLabels(sp, labels);
    EXPECT_FALSE(CreateT_DataSheet(ed, trans("0", "10", "5", "4", "20", ""), wv));
    EXPECT_TRUE(labels.join('\n').contains(QStringLiteral("frm_Editor.CreateTDataSheet")));
    EXPECT_EQ(ed.stepArray().rows(), 1);
    EXPECT_TRUE(ed.shownText(0, Col::TestValue).isEmpty()) << "no empty row is left behind";
    EXPECT_FALSE(dv.busy);
}

// The transducer generator follows the app option, not the wizard's auto-renumber check.
TEST_F(GeneratorTest, TransducerRenumbersWhenTheOptionIsOn) {
    tsl::core::appOptions().AutoRenumber = true;
    ASSERT_TRUE(CreateT_DataSheet(ed, trans("0", "1", "1", "0", "10", "1"), wv));
    EXPECT_EQ(dv.renumbers, 1);
}

} // namespace
