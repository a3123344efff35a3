/*
 * Checks the datasheet editor's step model: what ClearAll resets, which cells BlankDataSheet
 * reads, and how numeric cells are shown and typed under a comma decimal symbol. It also covers
 * how test type codes are read as numbers, how MakeClean and MakeDirty set the command flags, and
 * how intervals are worded. Global state is reset around each test because the decimal symbol, the
 * session user and the language are shared across the process.
 */
#include "datasheet/editor.h"
#include "datasheet/model.h"
#include "core/state.h"
#include "dialog_check.h"

#include <gtest/gtest.h>

using namespace tsl::ds;

namespace {
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        tsl::core::resetState();
    }
    void TearDown() override {
        tsl::core::resetState();
    }
    DatasheetEditor ed;
};

// Writes each (column, value) pair straight into row r of the array, bypassing typeCell, so no
// shown-to-stored conversion takes place.
void setRow(StepArray& a, int r, std::initializer_list<std::pair<int, QVariant>> cells) {
    for (auto& [c, v] : cells) a.set(r, c, v);
}
} // namespace

TEST_F(ModelTest, ClearAllGivesOneTypeOneRowDefaultHeaderAndEmptyCaption) {
    // The session user supplies the new header's Author (full name) and Approver (login name).
    tsl::core::session().UserFullName = QStringLiteral("Ann Smith");
    tsl::core::session().LoginUser = QStringLiteral("ann");
    // Old values are set first so the test can see ClearAll overwrite each of them.
    ed.dsInfo().DatasheetName = QStringLiteral("Old");
    ed.instLink().InstType = InstWeb;
    ed.instLink().InstSource = QStringLiteral("http://x");
    ed.Current_Datasheet_ID = QStringLiteral("{X}");
    ed.MakeDirty();
    ed.ClearAll();

    EXPECT_EQ(ed.stepArray().rows(), 1);
    EXPECT_EQ(ed.stepArray().cols(), 13);
    EXPECT_EQ(ed.stepArray().testType(0), BetweenPasses);
    for (int c = 0; c < 13; ++c)
        if (c != Col::TestType) {
            // never written: the empty text, not Null
            EXPECT_FALSE(ed.stepArray().isNull(0, c)) << c;
            EXPECT_EQ(ed.shownText(0, c), QString()) << c;
        }
    EXPECT_TRUE(ed.Current_Datasheet_ID.isEmpty());
    // With no datasheet ID, the caption ends in empty brackets.
    EXPECT_TRUE(ed.caption().endsWith(QStringLiteral(" []")));
    EXPECT_FALSE(ed.IsDirty);
    EXPECT_EQ(ed.instLink().InstType, InstNone);
    EXPECT_TRUE(ed.instLink().InstSource.isEmpty());

    const DS_InfoType& d = ed.dsInfo();
    EXPECT_EQ(d.DatasheetName, QStringLiteral("Untitled"));
    EXPECT_EQ(d.Interval, QStringLiteral("12"));
    EXPECT_EQ(d.IntervalType, QStringLiteral("M"));
    EXPECT_EQ(d.Version, QStringLiteral("1.0"));
    EXPECT_EQ(d.Author, QStringLiteral("Ann Smith"));
    EXPECT_EQ(d.Approver, QStringLiteral("ann"));
    EXPECT_TRUE(d.Approved);
    EXPECT_TRUE(d.UUTMeasures);
    EXPECT_EQ(d.SaveCount, 0);
    EXPECT_TRUE(d.VersionDate.isValid());
    // ApprovedDate carries a midnight time.
    EXPECT_EQ(d.ApprovedDate.time(), QTime(0, 0));
    EXPECT_TRUE(ed.BlankDataSheet());
}

TEST_F(ModelTest, BlankDataSheetLooksOnlyAtRowZeroColumnsOneToTwelve) {
    ed.stepArray().makeNew();
    EXPECT_TRUE(ed.BlankDataSheet());
    ed.typeCell(0, Col::TestStep, QStringLiteral("1.1"));
    EXPECT_TRUE(ed.BlankDataSheet()) << "the step label is not looked at";
    ed.typeCell(0, Col::TestDesc, QStringLiteral("   "));
    EXPECT_TRUE(ed.BlankDataSheet()) << "spaces are trimmed";
    // A second row is filled in, but only row 0 is read.
    ed.stepArray().insertRow(1);
    setRow(ed.stepArray(), 1, {{Col::TestDesc, QStringLiteral("later row")}, {Col::TestType, 6}});
    EXPECT_TRUE(ed.BlankDataSheet()) << "later rows are not looked at";
    ed.typeCell(0, Col::TestDesc, QStringLiteral("Volts"));
    EXPECT_FALSE(ed.BlankDataSheet());
    ed.typeCell(0, Col::TestDesc, QVariant());
    EXPECT_TRUE(ed.BlankDataSheet()) << "Null reads as the empty text";
    // A type code of 2 makes the sheet non-blank, while the text "1" does not, since codes are
    // compared as numbers.
    ed.typeCell(0, Col::TestType, 2);
    EXPECT_FALSE(ed.BlankDataSheet());
    ed.typeCell(0, Col::TestType, QStringLiteral("1"));
    EXPECT_TRUE(ed.BlankDataSheet());
}

TEST_F(ModelTest, DecimalSymbolIsShownAndTypedByTheColumnRules) {
    // The user's decimal symbol becomes a comma while the stored texts keep the point.
    tsl::core::globals().DecimalSymbol = QStringLiteral(",");
    StepArray& a = ed.stepArray();
    // Four rows: a numeric step, a text question, a type-9 row, and a numeric row whose type is
    // given as text.
    a.redim(4, 13);
    // The stored form.
    setRow(a, 0, {{Col::TestType, 1}, {Col::TestValue, "1.5"}, {Col::LowLimit, "1.4"},
                  {Col::HighLimit, "1.6"}, {Col::Resolution, "2"}, {Col::TUR, "4.0"},
                  {Col::InputValue, "0.5"}});
    setRow(a, 1, {{Col::TestType, 4}, {Col::TestValue, "Is it on. Really?"}});
    setRow(a, 2, {{Col::TestType, 9}, {Col::TUR, "1.5"}});
    // a numeric row whose low limit holds nothing: the others still convert
    setRow(a, 3, {{Col::TestType, "3"}, {Col::TestValue, "2.5"}, {Col::HighLimit, ""},
                  {Col::Uncertainty, "0.01"}});

    // Shown with the user's symbol; the steps keep the stored form.
    EXPECT_EQ(ed.shownText(0, Col::TestValue), "1,5");
    EXPECT_EQ(ed.shownText(0, Col::LowLimit), "1,4");
    EXPECT_EQ(ed.shownText(0, Col::HighLimit), "1,6");
    EXPECT_EQ(ed.shownText(0, Col::TUR), "4,0");
    EXPECT_EQ(ed.shownText(0, Col::InputValue), "0,5");
    // Resolution "2" has no decimal point, so it shows unchanged.
    EXPECT_EQ(ed.shownText(0, Col::Resolution), "2");
    EXPECT_EQ(ed.shownText(1, Col::TestValue), "Is it on. Really?");
    // The TUR column shows a comma even on the type-9 row, though typing there is not turned back.
    EXPECT_EQ(ed.shownText(2, Col::TUR), "1,5");
    EXPECT_EQ(ed.shownText(3, Col::TestValue), "2,5");
    EXPECT_EQ(ed.shownText(3, Col::LowLimit), "");
    EXPECT_EQ(ed.shownText(3, Col::Uncertainty), "0,01");
    // An empty string stays a non-Null empty value when shown.
    EXPECT_FALSE(ed.shownCell(3, Col::HighLimit).isNull());
    EXPECT_EQ(a.text(0, Col::TestValue), "1.5") << "showing changes nothing stored";

    // Typed in the user's form, kept in the stored form.
    ed.typeCell(0, Col::TestValue, QStringLiteral("1,5"));
    ed.typeCell(0, Col::LowLimit, QStringLiteral("1,4"));
    ed.typeCell(0, Col::HighLimit, QStringLiteral("1,6"));
    ed.typeCell(0, Col::InputValue, QStringLiteral("0,5"));
    ed.typeCell(1, Col::TestValue, QStringLiteral("Is it on. Really?"));
    ed.typeCell(2, Col::TUR, QStringLiteral("1,5"));
    ed.typeCell(3, Col::Uncertainty, QStringLiteral("0,01"));
    EXPECT_EQ(a.text(0, Col::TestValue), "1.5");
    EXPECT_EQ(a.text(0, Col::LowLimit), "1.4");
    EXPECT_EQ(a.text(0, Col::HighLimit), "1.6");
    EXPECT_EQ(a.text(0, Col::InputValue), "0.5");
    EXPECT_EQ(a.text(1, Col::TestValue), "Is it on. Really?");
    EXPECT_EQ(a.text(2, Col::TUR), "1,5") << "non-numeric rows are not turned back";
    EXPECT_EQ(a.text(3, Col::Uncertainty), "0.01");
    // The numbers beside the texts.
    EXPECT_EQ(a.step(0).nominal, tsl::platform::Decimal::read(QStringLiteral("1.5")));
    EXPECT_EQ(a.step(0).lowLimit, tsl::platform::Decimal::read(QStringLiteral("1.4")));
    EXPECT_EQ(a.step(0).decimals, 2);
    // A text row keeps no parsed nominal.
    EXPECT_FALSE(a.step(1).nominal.has_value());
    a.setNull(3, Col::LowLimit);
    EXPECT_TRUE(ed.shownCell(3, Col::LowLimit).isNull()) << "Null stays Null";

    // A row that becomes numeric takes the numbers typed before into the
    // stored form.
    a.insertRow(4);
    ed.typeCell(4, Col::TestValue, QStringLiteral("3,25"));
    ed.typeCell(4, Col::LowLimit, QStringLiteral("3,2"));
    EXPECT_EQ(a.text(4, Col::TestValue), "3,25");
    // Setting type 1 converts the texts typed earlier: 3,25 becomes 3.25, and the nominal is
    // parsed from it.
    ed.typeCell(4, Col::TestType, 1);
    EXPECT_EQ(a.text(4, Col::TestValue), "3.25");
    EXPECT_EQ(a.text(4, Col::LowLimit), "3.2");
    EXPECT_EQ(a.step(4).nominal, tsl::platform::Decimal::read(QStringLiteral("3.25")));
}

// With the point as the symbol, neither showing nor typing alters any cell, not even the comma in
// the low limit.
TEST_F(ModelTest, DecimalRulesWithPointChangeNothing) {
    StepArray& a = ed.stepArray();
    a.redim(1, 13);
    setRow(a, 0, {{Col::TestType, 1}, {Col::TestValue, "1.5"}, {Col::LowLimit, "1,4"}});
    // A copy of the whole array, compared with operator== after typing.
    const StepArray before = a;
    for (int c = 0; c < StepColumnCount; ++c) EXPECT_EQ(ed.shownText(0, c), a.text(0, c)) << c;
    ed.typeCell(0, Col::TestValue, QStringLiteral("1.5"));
    ed.typeCell(0, Col::LowLimit, QStringLiteral("1,4"));
    EXPECT_TRUE(a == before);
}

TEST_F(ModelTest, TestTypeCodesAreComparedAsNumbers) {
    // Codes come from ints or from trimmed whole-number text. Anything else, including fractions,
    // values outside int range, nan and inf, gives -1.
    EXPECT_EQ(testTypeCode(QVariant(1)), 1);
    EXPECT_EQ(testTypeCode(QVariant(QStringLiteral("1"))), 1);
    EXPECT_EQ(testTypeCode(QVariant(QStringLiteral(" 9 "))), 9);
    EXPECT_EQ(testTypeCode(QVariant(QStringLiteral("x"))), -1);
    EXPECT_EQ(testTypeCode(QVariant()), -1);
    // Out of an integer's range or no number at all: no code (never converted).
    for (const char* t : {"1e40", "-1e40", "nan", "inf", "-inf", "2.5"})
        EXPECT_EQ(testTypeCode(QVariant(QString::fromLatin1(t))), -1) << t;
    // typeUsesColumn reports which columns a type reads. InputValue counts for BetweenPasses only
    // when the third argument is true.
    EXPECT_TRUE(typeUsesColumn(LessThanPasses, Col::HighLimit, false));
    EXPECT_FALSE(typeUsesColumn(LessThanPasses, Col::LowLimit, false));
    EXPECT_FALSE(typeUsesColumn(GreaterThanPasses, Col::HighLimit, false));
    EXPECT_FALSE(typeUsesColumn(BetweenPasses, Col::InputValue, false));
    EXPECT_TRUE(typeUsesColumn(BetweenPasses, Col::InputValue, true));
    EXPECT_TRUE(typeUsesColumn(Ypasses, Col::TestValue, false));
    EXPECT_FALSE(typeUsesColumn(Label, Col::TestValue, false));
}

TEST_F(ModelTest, EditStateTable) {
    // Clean keeps the Check button as it was.
    ed.dsCheckEnabled(true);
    ed.setCommands({true, true, true, true, true, true});
    ed.MakeClean();
    EXPECT_EQ(ed.commands(), (CommandStates{true, false, false, false, false, false}));
    EXPECT_FALSE(ed.IsDirty);
    ed.setCommands({false, false, true, true, true, true});
    // The first flag comes back true after MakeDirty although setCommands cleared it, so it
    // follows dsCheckEnabled. Dirty turns on only the second of the other five flags.
    ed.MakeDirty();
    EXPECT_EQ(ed.commands(), (CommandStates{true, true, false, false, false, false}));
    EXPECT_TRUE(ed.IsDirty);
    ed.MakeClean();
    EXPECT_EQ(ed.commands(), (CommandStates{true, false, false, false, false, false}));
    // Turning the check off clears the first flag at once, without another MakeClean.
    ed.dsCheckEnabled(false);
    EXPECT_EQ(ed.commands(), (CommandStates{false, false, false, false, false, false}));
    EXPECT_FALSE(ed.IsDirty);
}

// The interval is shown with its type in words of the user's language, the
// word for one where the interval is 1; a type that sets no due date says
// so; a letter the program does not know stays as stored.
TEST_F(ModelTest, TheIntervalIsShownWithItsTypeInWords) {
    // Each case gives the stored interval, the type letter and the expected English and German
    // texts. The lower-case w is read like its capital, and Q is shown as stored.
    const struct {
        const char* interval;
        const char* type;
        const char* english;
        const char* german;
    } cases[] = {
        {"12", "M", "12 months", "12 Monate"}, {"1", "M", "1 month", "1 Monat"},
        {"90", "D", "90 days", "90 Tage"},     {"2", "w", "2 weeks", "2 Wochen"},
        {"1", "Y", "1 year", "1 Jahr"},        {"12", "U", "12, without a due date", "12, ohne Fälligkeitsdatum"},
        {"3", "Q", "3 Q", "3 Q"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownInterval(QString::fromUtf8(c.interval), QString::fromUtf8(c.type)), QString::fromUtf8(c.english))
            << c.type;
    // After this switch the german column is expected; switching back afterwards leaves the first
    // language for later tests.
    tsl::test::switchTo(tsl::test::kLanguages[4]);
    for (const auto& c : cases)
        EXPECT_EQ(shownInterval(QString::fromUtf8(c.interval), QString::fromUtf8(c.type)), QString::fromUtf8(c.german))
            << c.type;
    tsl::test::switchTo(tsl::test::kLanguages[0]);
}
