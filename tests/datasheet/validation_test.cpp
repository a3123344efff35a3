/*
 * Checks a datasheet's steps row by row and judges the Check command around those checks.
 * ValidationTest runs every row of kCases through CheckDS or CheckTransducerDS. Each row is placed
 * in row 1 after a good row 0. The test compares the one warning the prompter records, and the
 * cell the RecordingView is told to select. CheckCommandTest drives ds_Check on an editor cleared
 * by ClearAll and judges its side effects: the six command states, flashes, the dirty flag, the
 * decimal symbol and renumbering. The ReadingPlaces test calls readingPlacesExcess directly on
 * single steps.
 */
#include "core/state.h"
#include "datasheet/cell_limits.h"
#include "datasheet/editor.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "qt_print.h"
#include "recording_view.h"

#include <gtest/gtest.h>

using namespace tsl::ds;
using tsl::ds::testing::RecordingView;
using tsl::platform::MsgIcon;
using tsl::platform::ScriptedPrompter;

namespace {

// A cell value in a case table: Null, or a text.
struct Cell {
    int col;
    QVariant value;   // a null QVariant is a Null cell
};
// An invalid QVariant, so a case can set a cell to Null rather than to an empty or blank text; the
// table gives the two different messages.
const QVariant Null;

// One table row: the cells of row 1, the mode that checks them, and the warning expected. The icon
// defaults to Exclamation because most failures use it; only the empty upper limit of a standard
// type-2 step is Critical.
struct ValidationCase {
    const char* name;
    bool transducer;
    std::vector<Cell> row;       // the row under test (row 1, after a good row 0)
    QString message;             // expected message text; empty: the row passes
    int col = -1;                // where the cursor goes
    MsgIcon icon = MsgIcon::Exclamation;
};

class ValidationTest : public ::testing::TestWithParam<ValidationCase> {
protected:
    // AutoRenumber is off so step numbers stay as typed, and the messages can name "2.00". State
    // is reset on both sides so global options do not leak between cases.
    void SetUp() override {
        tsl::core::resetState();
        tsl::core::appOptions().AutoRenumber = false;
        // The editor reports cursor moves and flashes to this view; the assertions read currentRow
        // and currentCol from it.
        ed.setView(&view);
    }
    void TearDown() override {
        tsl::core::resetState();
    }
    // A good type-1 row (complete for either mode) in row r.
    void goodRow(int r) {
        StepArray& a = ed.stepArray();
        a.set(r, Col::TestStep, "1.00");
        a.set(r, Col::TestDesc, "DC volts");
        a.set(r, Col::TestType, 1);
        a.set(r, Col::InputValue, "0");
        a.set(r, Col::InputUnits, "degC");
        a.set(r, Col::TestValue, "10");
        a.set(r, Col::Units, "V");
        a.set(r, Col::LowLimit, "9.9");
        a.set(r, Col::HighLimit, "10.1");
    }
    RecordingView view;
    DatasheetEditor ed;
    // Collects every message box the check raises, with text, title and icon, in the order shown.
    ScriptedPrompter prompter;
};

// A failing case must raise exactly one warning, titled "Warning", and leave the cursor on row 1
// at the case's column. A passing case must raise none.
TEST_P(ValidationTest, MessageAndCursor) {
    const ValidationCase& c = GetParam();
    StepArray& a = ed.stepArray();
    // Two rows, so the checker first walks past a valid row 0 before reaching the row under test.
    a.redim(2, StepColumnCount);
    goodRow(0);
    a.set(1, Col::TestStep, "2.00");
    // Cells not listed in the case stay as redim left them. Only TestStep is preset, so failing
    // messages read "for test 2.00".
    for (const Cell& cell : c.row) a.set(1, cell.col, cell.value);
    // StandardMode is set to match the checker being called, because the two checkers share the
    // editor's mode.
    ed.StandardMode = !c.transducer;

    const bool ok = c.transducer ? ed.CheckTransducerDS() : ed.CheckDS();
    if (c.message.isEmpty()) {
        EXPECT_TRUE(ok);
        // The streamed text is evaluated only when the expectation fails, so front() is reached
        // only when the list is not empty.
        EXPECT_TRUE(prompter.messages.empty())
            << prompter.messages.front().text.toStdString();
        return;
    }
    EXPECT_FALSE(ok);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, c.message);
    EXPECT_EQ(prompter.messages[0].title, "Warning");
    EXPECT_EQ(prompter.messages[0].icon, c.icon);
    EXPECT_EQ(view.currentRow, 1);
    EXPECT_EQ(view.currentCol, c.col);
}

// Standard type-1 row builder: value, units, low, high.
std::vector<Cell> t1(QVariant tv, QVariant un, QVariant lo, QVariant hi, int type = 1) {
    return {{Col::TestType, type}, {Col::TestValue, tv}, {Col::Units, un}, {Col::LowLimit, lo},
            {Col::HighLimit, hi}};
}
// Adds the input value and input units that transducer rows also need, on top of t1's cells.
std::vector<Cell> tr1(QVariant in, QVariant inu, QVariant tv, QVariant un, QVariant lo, QVariant hi,
                      int type = 1) {
    auto v = t1(tv, un, lo, hi, type);
    v.push_back({Col::InputValue, in});
    v.push_back({Col::InputUnits, inu});
    return v;
}

// The expected column is where the cursor lands: 5 for the test value, 6 units, 7 low limit, 8
// high limit, 1 description, 3 and 4 the input cells. Null and blank give different texts. For
// example, a Null type-1 test value is reported "for test 2.00", while a blank one is reported
// without the step. Standard mode accepts a limit equal to the value (std1_low_equal_ok), but
// transducer mode rejects it (tr1_low_equal). In transducer mode, types 2 and 3 are not compared
// with the value, so tr2_no_comparison passes with an upper limit of 1 under a value of 8.
const ValidationCase kCases[] = {
    // ---- standard, type 1
    {"std1_ok", false, t1("5", "V", "4", "6"), ""},
    {"std1_low_equal_ok", false, t1("5", "V", "5", "6"), ""},
    {"std1_high_equal_ok", false, t1("5", "V", "4", "5"), ""},
    {"std1_value_absent", false, t1(Null, "V", "4", "6"), "The test value for test 2.00 is blank.", 5},
    {"std1_value_blank", false, t1("  ", "V", "4", "6"), "The test value is blank.", 5},
    {"std1_units_absent", false, t1("5", Null, "4", "6"), "The units are blank.", 6},
    {"std1_units_blank", false, t1("5", "", "4", "6"), "The units are blank.", 6},
    {"std1_low_absent", false, t1("5", "V", Null, "6"), "The low limit value for test 2.00 is blank.", 7},
    {"std1_low_blank", false, t1("5", "V", " ", "6"), "The low limit is blank.", 7},
    {"std1_high_absent", false, t1("5", "V", "4", Null), "The high limit value for test 2.00 is blank.", 8},
    {"std1_high_blank", false, t1("5", "V", "4", ""), "The high limit is blank.", 8},
    {"std1_both_equal", false, t1("5", "V", "5", "5"),
     "Both the low limit and high limit equal the nominal.", 7},
    {"std1_low_above", false, t1("5", "V", "5.1", "6"),
     "The low limit must be less equal to or than the test value.", 7},
    {"std1_high_below", false, t1("5", "V", "4", "4.99"),
     "The high limit must be equal to or greater than the test value.", 8},
    {"std1_value_not_number", false, t1("five", "V", "4", "6"),
     "The test value for test 2.00 is not a number.", 5},
    {"std1_low_not_number", false, t1("5", "V", "4x", "6"),
     "The low limit value for test 2.00 is not a number.", 7},
    {"std1_high_not_number", false, t1("5", "V", "4", "6..0"),
     "The high limit value for test 2.00 is not a number.", 8},
    // ---- standard, type 2
    {"std2_ok", false, t1("5", "V", "", "6", 2), ""},
    {"std2_upper_empty", false, t1("5", "V", "", "", 2), "The upper limit is empty.", 8, MsgIcon::Critical},
    {"std2_upper_null_first", false, t1(Null, Null, "", Null, 2), "The upper limit is empty.", 8,
     MsgIcon::Critical},
    {"std2_value_blank", false, t1(" ", "V", "", "6", 2), "The test value for test 2.00 is blank.", 5},
    {"std2_units_absent", false, t1("5", Null, "", "6", 2), "The units are blank.", 6},
    {"std2_units_blank", false, t1("5", "", "", "6", 2), "The units for test 2.00 is blank.", 6},
    {"std2_limit_below", false, t1("5", "V", "", "4", 2),
     "The limit must be equal to or greater than the test value.", 8},
    {"std2_limit_not_number", false, t1("5", "V", "", "abc", 2),
     "The high limit value for test 2.00 is not a number.", 8},
    // ---- standard, type 3
    {"std3_ok", false, t1("5", "V", "5", "", 3), ""},
    {"std3_value_empty", false, t1("", "V", "4", "", 3), "The test value  for test 2.00 is blank.", 5},
    {"std3_value_absent", false, t1(Null, "V", "4", "", 3), "The test value  for test 2.00 is blank.", 5},
    {"std3_units_absent", false, t1("5", Null, "4", "", 3), "The units are blank.", 6},
    {"std3_units_blank", false, t1("5", " ", "4", "", 3), "The units for test 2.00 is blank.", 6},
    {"std3_low_blank", false, t1("5", "V", " ", "", 3), "The low limit for test 2.00 is blank.", 7},
    {"std3_low_above", false, t1("5", "V", "6", "", 3),
     "The limit must be equal to or less than the test value.", 7},
    // a test value of spaces is "present" for type 3 but is no number
    {"std3_value_spaces", false, t1("  ", "V", "4", "", 3),
     "The test value for test 2.00 is not a number.", 5},
    // ---- standard, question, label and blank types
    {"std4_blank", false, {{Col::TestType, 4}, {Col::TestValue, " "}},
     "The test value for test 2.00 is blank.", 5},
    {"std5_absent", false, {{Col::TestType, 5}, {Col::TestValue, Null}},
     "The test value for test 2.00 is blank.", 5},
    {"std6_ok", false, {{Col::TestType, 6}, {Col::TestValue, "Check the fuse."}}, ""},
    {"std7_blank", false, {{Col::TestType, 7}}, "The Test Description is blank.", 1},
    {"std9_blank", false, {{Col::TestType, 9}, {Col::TestDesc, Null}}, "The Test Description is blank.", 1},
    {"std0_ok", false, {{Col::TestType, 0}}, ""},
    {"std_type_as_text", false, {{Col::TestType, "8"}}, "The Test Description is blank.", 1},
    // ---- transducer
    {"tr1_ok", true, tr1("25", "degC", "8", "mA", "7.9", "8.1"), ""},
    {"tr1_input_blank_first", true, tr1("", "degC", Null, Null, Null, Null),
     "The input value for test 2.00 is blank.", 3},
    {"tr2_input_units_absent", true, tr1("25", Null, "8", "mA", "", "9", 2),
     "The input units for test 2.00 is blank.", 4},
    {"tr1_value_blank", true, tr1("25", "degC", " ", "mA", "7", "9"), "The test value for test 2.00 is blank.", 5},
    {"tr1_units_absent", true, tr1("25", "degC", "8", Null, "7", "9"), "The units for test 2.00 is blank.", 6},
    {"tr1_low_blank", true, tr1("25", "degC", "8", "mA", "", "9"),
     "The low limit value for test 2.00 is blank.", 7},
    {"tr1_high_absent", true, tr1("25", "degC", "8", "mA", "7", Null),
     "The high limit value for test 2.00 is blank.", 8},
    {"tr1_low_equal", true, tr1("25", "degC", "8", "mA", "8", "9"),
     "The low limit must be less than the test value.", 7},
    {"tr1_high_equal", true, tr1("25", "degC", "8", "mA", "7", "8"),
     "The high limit must be greater than the test value.", 8},
    {"tr1_all_equal", true, tr1("25", "degC", "8", "mA", "8", "8"),
     "The low limit must be less than the test value.", 7},
    {"tr1_low_not_number", true, tr1("25", "degC", "8", "mA", "x", "9"),
     "The low limit value for test 2.00 is not a number.", 7},
    {"tr2_upper_blank", true, tr1("25", "degC", "8", "mA", "", "", 2), "The upper limit for test 2.00 is blank.", 8},
    {"tr2_no_comparison", true, tr1("25", "degC", "8", "mA", "", "1", 2), ""},
    {"tr3_value_empty", true, tr1("25", "degC", "", "mA", "7", "", 3),
     "The test value  for test 2.00 is blank.", 5},
    {"tr3_low_absent", true, tr1("25", "degC", "8", "mA", Null, "", 3), "The low limit for test 2.00 is blank.", 7},
    {"tr3_no_comparison", true, tr1("25", "degC", "8", "mA", "99", "", 3), ""},
    {"tr6_blank", true, {{Col::TestType, 6}, {Col::TestValue, ""}}, "The test value for test 2.00 is blank.", 5},
    {"tr8_label_blank", true, {{Col::TestType, 8}}, "The Label text is blank.", 1},
    {"tr9_not_tested", true, {{Col::TestType, 9}}, ""},
};

// Each case's name becomes the test name, so names must stay unique and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, ValidationTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A fixture for whole Check commands. ClearAll starts each test from an empty datasheet rather
// than a sized array.
class CheckCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        tsl::core::resetState();
        tsl::core::appOptions().AutoRenumber = false;
        ed.setView(&view);
        ed.ClearAll();
    }
    void TearDown() override {
        tsl::core::resetState();
    }
    // The good row uses comma decimals, so the tests that expect it to pass set DecimalSymbol to
    // "," first.
    void fillGood() {
        StepArray& a = ed.stepArray();
        a.set(0, Col::TestStep, "1");
        a.set(0, Col::TestValue, "1,5");
        a.set(0, Col::Units, "V");
        a.set(0, Col::LowLimit, "1,4");
        a.set(0, Col::HighLimit, "1,6");
    }
    RecordingView view;
    DatasheetEditor ed;
    ScriptedPrompter prompter;
};

// A type-0 first row is an empty procedure. Check re-enables the first two commands and turns the
// other four off, even though all six were on.
TEST_F(CheckCommandTest, EmptyProcedureDisablesSavingAndKeepsCheck) {
    ed.typeCell(0, Col::TestType, 0);
    ed.setCommands({true, true, true, true, true, true});
    ed.ds_Check();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "The procedure is empty.");
    EXPECT_EQ(prompter.messages[0].title, "Warning");
    // CommandStates holds six booleans compared as a whole.
    EXPECT_EQ(ed.commands(), (CommandStates{true, true, false, false, false, false}));
}

TEST_F(CheckCommandTest, MissingTypeCountsAsEmptyProcedure) {
    ed.typeCell(0, Col::TestType, QVariant());
    ed.ds_Check();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "The procedure is empty.");
}

// A freshly cleared datasheet has a blank test value. The rejected check turns every command off
// here and flashes nothing.
TEST_F(CheckCommandTest, NewDatasheetReportsBlankTestValue) {
    ed.MakeDirty();
    ed.ds_Check();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "The test value is blank.");
    // Rejected: the Check commands off, the save commands as they were.
    EXPECT_EQ(ed.commands(), (CommandStates{false, false, false, false, false, false}));
    EXPECT_EQ(view.flashes, 0);
}

// On success, the third, fourth and sixth commands come on but the fifth stays off. The fifth
// differs from the stored-datasheet case, where Current_Datasheet_ID is set.
TEST_F(CheckCommandTest, PassedCheckOnNewDatasheetLeavesSaveAsOff) {
    tsl::core::globals().DecimalSymbol = ",";
    fillGood();
    ed.MakeDirty();
    ed.ds_Check();
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(view.flashes, 1);
    // The view is not left busy after the check.
    EXPECT_EQ(ed.commands(), (CommandStates{false, false, true, true, false, true}));
    EXPECT_TRUE(ed.IsDirty) << "a check leaves the dirty flag alone";
    EXPECT_FALSE(view.busy);
}

// With a datasheet key set, the same passing check also enables the fifth command. The next
// MakeDirty returns the states to those of an edited sheet.
TEST_F(CheckCommandTest, PassedCheckOnStoredDatasheetEnablesSaveAs) {
    fillGood();
    tsl::core::globals().DecimalSymbol = ",";
    ed.Current_Datasheet_ID = "{00000000-0000-0000-0000-000000000001}";
    ed.MakeDirty();
    ed.ds_Check();
    EXPECT_EQ(ed.commands(), (CommandStates{false, false, true, true, true, true}));
    // any edit afterwards disables the save commands again
    ed.MakeDirty();
    EXPECT_EQ(ed.commands(), (CommandStates{true, true, false, false, false, false}));
}

// With "," as the symbol, "1,51" reads as 1.51, above the value 1,5, so the low-limit warning
// appears.
TEST_F(CheckCommandTest, CommaLimitsAreReadWithTheLocaleSymbol) {
    tsl::core::globals().DecimalSymbol = ",";
    fillGood();
    ed.typeCell(0, Col::LowLimit, "1,51");   // above 1,5
    ed.ds_Check();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "The low limit must be less equal to or than the test value.");
}

TEST_F(CheckCommandTest, PassedButIncompleteRowsKeepSavingOff) {
    // In transducer mode a type-3 test value of spaces passes the validator
    // (it tests for the empty text untrimmed) but the row is not complete.
    ed.StandardMode = false;
    StepArray& a = ed.stepArray();
    a.set(0, Col::TestType, 3);
    a.set(0, Col::InputValue, "1");
    a.set(0, Col::InputUnits, "V");
    a.set(0, Col::TestValue, "  ");
    a.set(0, Col::Units, "mA");
    a.set(0, Col::LowLimit, "4");
    ed.setCommands({true, true, true, true, true, true});
    ed.ds_Check();
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(ed.commands(), (CommandStates{false, false, false, false, false, false}));
}

// OK_to_Save judges presence per type, not numbers. A blank high limit fails type 1 but not type
// 3, a Null unit fails type 3 but not type 5, an empty value fails type 5, and type 9 needs none
// of them.
TEST_F(CheckCommandTest, CompletenessPerType) {
    fillGood();
    StepArray& a = ed.stepArray();
    EXPECT_TRUE(ed.OK_to_Save());
    a.set(0, Col::HighLimit, " ");
    EXPECT_FALSE(ed.OK_to_Save());
    a.set(0, Col::TestType, 3);
    EXPECT_TRUE(ed.OK_to_Save()) << "type 3 needs only value and units";
    a.set(0, Col::Units, QVariant());
    EXPECT_FALSE(ed.OK_to_Save());
    a.set(0, Col::TestType, 5);
    EXPECT_TRUE(ed.OK_to_Save());
    a.set(0, Col::TestValue, "");
    EXPECT_FALSE(ed.OK_to_Save());
    a.set(0, Col::TestType, 9);
    EXPECT_TRUE(ed.OK_to_Save());
}

// The same row checked twice: first in standard mode, where a low limit equal to the value passes,
// then in transducer mode with input cells added, where it is refused.
TEST_F(CheckCommandTest, TransducerModeUsesStrictLimits) {
    fillGood();
    StepArray& a = ed.stepArray();
    a.set(0, Col::TestValue, "1.5");
    a.set(0, Col::LowLimit, "1.5");
    a.set(0, Col::HighLimit, "1.6");
    ed.ds_Check();
    EXPECT_TRUE(prompter.messages.empty()) << "standard mode allows a limit equal to the value";
    ed.StandardMode = false;
    a.set(0, Col::InputValue, "1");
    a.set(0, Col::InputUnits, "V");
    // The row is marked dirty again before the second check, as an edit would.
    ed.MakeDirty();
    ed.ds_Check();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "The low limit must be less than the test value.");
    EXPECT_EQ(view.currentCol, Col::LowLimit);
}

// The view's renumber hook rewrites the step. The second message names "1.00", not "old", so
// renumbering ran before validation. The first message is the unlabelled blank-value text, and a
// Null value switches it to the labelled one.
TEST_F(CheckCommandTest, AutoRenumberRunsBeforeTheCheckAndLabelsTheMessages) {
    tsl::core::appOptions().AutoRenumber = true;
    ed.typeCell(0, Col::TestStep, "old");
    view.renumber = [this] { ed.typeCell(0, Col::TestStep, "1.00"); };
    ed.ds_Check();
    EXPECT_EQ(view.renumbers, 1);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "The test value is blank.");
    ed.typeCell(0, Col::TestValue, QVariant());
    ed.ds_Check();
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[1].text, "The test value for test 1.00 is blank.");
}

} // namespace

// The places a reading of a step can have in its ten characters: the
// longest of its nominal and the limits it is judged by, at the step's
// places, with a sign where negative.
TEST(ReadingPlaces, AStepOfMorePlacesThanItsReadingsHoldIsFound) {
    // A reading may hold ten characters. The excess is judged on the longest of the nominal and
    // the limits the type compares with, written at the step's places. For example, 10.00000020 at
    // 8 places is eleven characters, so at most 7 places fit. The -1.1 case at 8 places gives
    // -1.10000000, also eleven characters because of the sign, so again 7.
    struct Case {
        int type;
        const char *nominal, *low, *high, *places;
        int most;   // -1: every reading fits
    } const cases[] = {
        {1, "10", "9.9999980", "10.0000020", "7", -1},      // 10.0000020: ten characters
        {1, "10", "9.99999980", "10.00000020", "8", 7},     // 10.00000020: eleven
        {1, "1", "0.99999990", "1.00000010", "8", -1},
        {1, "1", "0.999999999999", "1.000000000001", "15", 8},
        {1, "-1", "-1.1", "-0.9", "8", 7},                  // the sign takes a character
        {1, "100", "99", "101", "6", -1},                   // 101.000000
        {1, "1000", "999", "1001", "6", 5},
        {2, "5", "", "1000.5", "6", 5},                     // a less-than step: its high limit
        {2, "5", "1000.5", nullptr, "6", 5},                // ... or its low one when it has none
        {3, "5", "4", "123456.5", "4", -1},                 // a greater-than step reads no high limit
        {4, "OK?", nullptr, nullptr, "15", -1},             // not judged against limits
        {1, "10", "9", "11", "", -1},                       // no places
        {1, "1234567890", "1234567889", "1234567891", "0", -1},
        {1, "12345678901", "12345678900", "12345678902", "0", 0},
    };
    // Each case is traced by its high limit, or its low limit when there is none, together with
    // its places.
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(QLatin1String(c.high ? c.high : c.low), QLatin1String(c.places)).toStdString());
        Step s;
        s.setCell(Col::TestType, c.type);
        s.setCell(Col::TestValue, QString::fromLatin1(c.nominal));
        // A nullptr limit becomes a Null cell, unlike the empty text used for a type-2 low limit.
        s.setCell(Col::LowLimit, c.low ? QVariant(QString::fromLatin1(c.low)) : QVariant());
        s.setCell(Col::HighLimit, c.high ? QVariant(QString::fromLatin1(c.high)) : QVariant());
        s.setCell(Col::Resolution, QString::fromLatin1(c.places));
        const std::optional<CellExcess> e = readingPlacesExcess(s);
        // A most of -1 marks a step whose readings all fit, so no excess is returned.
        if (c.most < 0) {
            EXPECT_FALSE(e);
            continue;
        }
        ASSERT_TRUE(e);
        EXPECT_EQ(e->kind, CellExcess::Kind::ReadingPlaces);
        // The excess carries the places as typed and the most that fit. The most can be 0, as for
        // the eleven-digit whole number at 0 places.
        EXPECT_EQ(e->found, QString::fromLatin1(c.places));
        EXPECT_EQ(e->most, c.most);
    }
}

// Check passes such a step and says it: its readings are typed with fewer
// places and judged padded with zeros.
TEST_F(CheckCommandTest, AStepOfMorePlacesThanItsReadingsHoldPassesAndIsSaid) {
    // 10.00000010 at 8 places takes eleven characters, so Check warns about the step but still
    // passes it.
    StepArray& a = ed.stepArray();
    a.set(0, Col::TestStep, "1");
    a.set(0, Col::TestValue, "10");
    a.set(0, Col::Units, "V");
    a.set(0, Col::LowLimit, "9.99999990");
    a.set(0, Col::HighLimit, "10.00000010");
    a.set(0, Col::Resolution, "8");
    ed.MakeDirty();
    ed.ds_Check();
    ASSERT_EQ(prompter.messages.size(), 1u);
    // The notice lists each step on its own line after a CRLF, giving the row, step, column,
    // places asked for and places that fit.
    EXPECT_EQ(prompter.messages[0].text,
              "A reading holds 10 characters: these steps ask for more decimal places than their readings can have. "
              "Their readings are typed with fewer places and judged padded with zeros:\r\n"
              "Row 1 (1), Resolution: 8 decimal places, a reading of this step holds at most 7 in its 10 characters");
    EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Information);
    EXPECT_EQ(view.flashes, 1);
    // Information icon, one flash and the same command states as any passed check of an unsaved
    // datasheet: the notice does not block saving.
    EXPECT_EQ(ed.commands(), (CommandStates{false, false, true, true, false, true}));
}
