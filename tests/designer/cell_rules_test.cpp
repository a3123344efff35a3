// The cell rules of the designer's step grid: greyed cells by test type, what
// a change of type empties, the checks when the cursor leaves a cell and the
// reformatting after a new resolution.
#include "core/state.h"
#include "designer/cell_rules.h"

#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::designer;
using ds::Col::HighLimit;
using ds::Col::InputUnits;
using ds::Col::InputValue;
using ds::Col::LowLimit;
using ds::Col::Resolution;
using ds::Col::TestValue;
using ds::Col::TUR;
using ds::Col::Uncertainty;
using ds::Col::Units;

namespace {

class CellRules : public ::testing::Test {
protected:
    void SetUp() override { core::resetState(); }
    void TearDown() override { core::resetState(); }
    // Sets the global decimal symbol to a comma; because the fixture resets state in SetUp and
    // TearDown, the comma never carries over into another test.
    void useComma() { core::globals().DecimalSymbol = QStringLiteral(","); }
};

// The columns 3 to 11 that a type greys, as a string of column numbers.
std::string greyed(int type) {
    // Lists the greyed columns 0 to 12 as numbers, each followed by a space; for example, type 2
    // gives "7 " and a type that greys nothing gives "".
    std::string out;
    for (int c = 0; c <= 12; ++c)
        if (cellDisabled(type, c)) out += std::to_string(c) + " ";
    return out;
}

// Types 0, 7, 8 and 9 grey columns 3 to 11. Types 4 to 6 grey the same columns but leave column 5
// open. Type 1 and the unused values 12 and -7 grey nothing.
TEST_F(CellRules, EachTypeGreysItsColumns) {
    const struct {
        int type;
        const char* greyed;
    } cases[] = {
        {0, "3 4 5 6 7 8 9 10 11 "}, {1, ""},
        {2, "7 "},                   {3, "8 "},
        {4, "3 4 6 7 8 9 10 11 "},   {5, "3 4 6 7 8 9 10 11 "},
        {6, "3 4 6 7 8 9 10 11 "},   {7, "3 4 5 6 7 8 9 10 11 "},
        {8, "3 4 5 6 7 8 9 10 11 "}, {9, "3 4 5 6 7 8 9 10 11 "},
        {12, ""},                    {-7, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(greyed(c.type), c.greyed) << "type " << c.type;
}

TEST_F(CellRules, AnEmptyTypeCellGreysLikeABlankLine) {
    // A new row's type cell holds nothing, so ruleType reads it as 0; that opens only the first
    // three columns.
    ds::StepArray a(1, ds::StepColumnCount);   // the type cell is empty
    EXPECT_EQ(ruleType(a, 0), 0);
    for (int c = InputValue; c <= Uncertainty; ++c) EXPECT_TRUE(cellDisabled(a, 0, c)) << c;
    for (int c = 0; c <= 2; ++c) EXPECT_FALSE(cellDisabled(a, 0, c)) << c;
}

// A type-1 step with every cell filled, in the stored form.
ds::StepArray fullStep(const char* value = "10.00") {
    // Column 2 gets the integer 1 rather than text. The given value lands in column 5, and
    // texts[12] is never written.
    ds::StepArray a(1, ds::StepColumnCount);
    const char* texts[13] = {"1.00", "DC volts", "1", "4", "mA", value, "V", "9.95", "10.05", "2", "4", "0.01 V", ""};
    for (int c = 0; c < 12; ++c) a.set(0, c, c == 2 ? QVariant(1) : QVariant(QString::fromUtf8(texts[c])));
    return a;
}

// Only cells that had text before and have none after are counted, so a cell that was already
// empty is never listed.
std::string emptied(const ds::StepArray& before, const ds::StepArray& after) {
    std::string out;
    for (int c = 0; c < 12; ++c)
        if (!before.text(0, c).isEmpty() && after.text(0, c).isEmpty()) out += std::to_string(c) + " ";
    return out;
}

TEST_F(CellRules, ChangingTheTypeEmptiesWhatTheNewTypeDoesNotUse) {
    const struct {
        const char* value;
        int newType;
        const char* emptied;
    } cases[] = {
        {"10.00", 2, "7 "},                              // keeps value, units, high limit, input ...
        {"10.00", 3, "8 "},
        {"10.00", 0, "3 4 5 6 7 8 9 10 11 "},
        {"10.00", 6, "3 4 5 6 7 8 9 10 11 "},            // a number is no question
        {"Is the display lit?", 4, "3 4 6 7 8 9 10 11 "},
        {"Is the display lit?", 1, "5 "},                // a question is no number
        {"10.00", 1, ""},
        {"10.00", 12, ""},                               // no such type: nothing
    };
    // Each case also checks that the new type is stored and that the step number and description
    // stay. For example, "10.00" to type 6 empties column 5 even though type 6 leaves column 5
    // open: the value is a number, and a question type does not keep it.
    for (const auto& c : cases) {
        const ds::StepArray before = fullStep(c.value);
        ds::StepArray a = before;
        applyTestType(a, 0, c.newType);
        EXPECT_EQ(emptied(before, a), c.emptied) << c.value << " to type " << c.newType;
        EXPECT_EQ(a.testType(0), c.newType);
        EXPECT_EQ(a.text(0, 0), "1.00");
        EXPECT_EQ(a.text(0, 1), "DC volts");
    }
}

TEST_F(CellRules, AQuestionSurvivesAChangeBetweenQuestionTypes) {
    // Types 4 and 5 both leave column 5 open, and the text is not a number, so it survives both
    // changes.
    ds::StepArray a = fullStep("Is the display lit?");
    applyTestType(a, 0, 4);
    applyTestType(a, 0, 5);
    EXPECT_EQ(a.text(0, TestValue), "Is the display lit?");
}

TEST_F(CellRules, NumbersAreJudgedAsTheUserSeesThemWithACommaSeparator) {
    // With a comma, the stored "10.00" is judged as "10,00" and still counts as a number. Type 4
    // therefore empties it, while type 2 keeps both the value and its high limit.
    useComma();
    ds::StepArray a = fullStep("10.00");   // shown as 10,00
    applyTestType(a, 0, 4);
    EXPECT_EQ(a.text(0, TestValue), "");   // a number: emptied for a question
    ds::StepArray b = fullStep("10.00");
    applyTestType(b, 0, 2);
    EXPECT_EQ(b.text(0, TestValue), "10.00");
    EXPECT_EQ(b.text(0, HighLimit), "10.05");
}

TEST_F(CellRules, LeavingACellCompletesOrRefusesItsText) {
    using O = LeaveCell::Outcome;
    const struct {
        int col;
        const char* sym;
        const char* text;
        O outcome;
        const char* after;
    } cases[] = {
        {TestValue, ",", ",5", O::Move, "0,5"},
        {TestValue, ",", "-,5", O::Move, "-0,5"},
        {TestValue, ",", "5,", O::Move, "5,0"},
        {LowLimit, ".", ".5", O::Move, "0.5"},
        {HighLimit, ".", " -.25 ", O::Move, "-0.25"},
        {Uncertainty, ".", "5.", O::Move, "5.0"},
        {TestValue, ",", ".5", O::Move, ".5"},          // not a number with ","
        {LowLimit, ".", "-", O::Stay, ""},
        {LowLimit, ".", " -", O::Move, " -"},           // only a lone "-" is caught
        {InputValue, ".", "-", O::Move, "-"},           // not one of the number columns
        {Resolution, ".", "7", O::AskDecimals, "7"},
        {Resolution, ".", "6", O::Move, "6"},
        {TUR, ".", "0", O::TurZero, ""},
        {TUR, ".", "0.0", O::Move, "0.0"},
        {TUR, ".", "00", O::Move, "00"},
        {Units, ".", ".5", O::Move, ".5"},
    };
    // In number columns, a separator at either end gains a 0 and surrounding spaces are trimmed. A
    // bare "-" keeps the cursor and is emptied. A resolution of 7 asks first, and a TUR of exactly
    // "0" is refused. Any separator other than the current one leaves the text as it is.
    for (const auto& c : cases) {
        const LeaveCell r = leaveCell(c.col, QString::fromUtf8(c.text), QString::fromUtf8(c.sym));
        EXPECT_EQ(r.outcome, c.outcome) << c.col << " '" << c.text << "'";
        EXPECT_EQ(r.text, QString::fromUtf8(c.after)) << c.col << " '" << c.text << "'";
    }
    // The question repeats the digit count the user typed.
    EXPECT_EQ(decimalsQuestion("7"), "Do you really want 7 decimal places?");
}

TEST_F(CellRules, FixedTextRoundsItsDecimalDigitsHalfAwayFromZero) {
    const struct {
        double v;
        int places;
        const char* text;
    } cases[] = {
        {10, 3, "10.000"},       {2.675, 2, "2.68"},   {-2.675, 2, "-2.68"}, {0.125, 2, "0.13"},
        {9.9996, 3, "10.000"},   {10.4, 0, "10"},      {10.5, -1, "11"},     {0.001, 2, "0.00"},
        {-0.001, 2, "0.00"},     {123456.789, 1, "123456.8"}, {0.0005, 3, "0.001"},
    };
    // Halves round away from zero: 2.675 gives "2.68", and -2.675 gives "-2.68". Negative places
    // act as 0, so 10.5 with -1 gives "11". -0.001 rounds to "0.00" with no minus sign.
    for (const auto& c : cases) EXPECT_EQ(fixedText(c.v, c.places), c.text) << c.v << " " << c.places;
}

TEST_F(CellRules, ANewResolutionReformatsTheValueAndTheLimitsTheTypeUses) {
    ds::StepArray a = fullStep("10.00");
    // Only the test value and the limits are rewritten to the new number of decimals. "0" drops
    // the decimal point, so "10.000" becomes "10".
    reformatForResolution(a, 0, "3");
    EXPECT_EQ(a.text(0, TestValue), "10.000");
    EXPECT_EQ(a.text(0, LowLimit), "9.950");
    EXPECT_EQ(a.text(0, HighLimit), "10.050");
    EXPECT_EQ(a.text(0, InputValue), "4");        // not reformatted
    EXPECT_EQ(a.text(0, TUR), "4");
    reformatForResolution(a, 0, "0");
    EXPECT_EQ(a.text(0, TestValue), "10");

    // Type 3 has no high limit in use, type 2 no low limit.
    ds::StepArray b = fullStep("10.00");
    // Type 3 greys column 8, so its high limit stays "10.05" while the low limit is reformatted.
    b.set(0, 2, 3);
    reformatForResolution(b, 0, "3");
    EXPECT_EQ(b.text(0, LowLimit), "9.950");
    EXPECT_EQ(b.text(0, HighLimit), "10.05");
    ds::StepArray c = fullStep("10.00");
    c.set(0, 2, 2);
    reformatForResolution(c, 0, "3");
    EXPECT_EQ(c.text(0, LowLimit), "9.95");
    EXPECT_EQ(c.text(0, HighLimit), "10.050");

    // Text that is no number keeps its text.
    ds::StepArray d = fullStep("about ten");
    // Text that does not parse as a number is left exactly as typed.
    reformatForResolution(d, 0, "3");
    EXPECT_EQ(d.text(0, TestValue), "about ten");
}

} // namespace
