#include "datasheet/editor.h"
#include "datasheet/model.h"
#include "core/state.h"

#include <gtest/gtest.h>

using namespace tsl::ds;

namespace {
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        tsl::core::resetState();
        resetModelState();
    }
    void TearDown() override {
        tsl::core::resetState();
        resetModelState();
    }
};

void setRow(int r, std::initializer_list<std::pair<int, QVariant>> cells) {
    for (auto& [c, v] : cells) stepArray().set(r, c, v);
}
} // namespace

TEST_F(ModelTest, ClearAllGivesOneTypeOneRowDefaultHeaderAndEmptyCaption) {
    tsl::core::session().UserFullName = QStringLiteral("Ann Smith");
    tsl::core::session().LoginUser = QStringLiteral("ann");
    dsInfo().HasID = true;
    dsInfo().DatasheetName = QStringLiteral("Old");
    instLink().InstType = InstWeb;
    instLink().InstSource = QStringLiteral("http://x");
    DatasheetEditor ed;
    ed.Current_Datasheet_ID = QStringLiteral("{X}");
    ed.MakeDirty();
    ed.ClearAll();

    EXPECT_EQ(stepArray().rows(), 1);
    EXPECT_EQ(stepArray().cols(), 13);
    EXPECT_EQ(stepArray().testType(0), BetweenPasses);
    for (int c = 0; c < 13; ++c)
        if (c != Col::TestType) {
            // never written: the empty text, not Null
            EXPECT_FALSE(stepArray().isNull(0, c)) << c;
            EXPECT_EQ(stepArray().text(0, c), QString()) << c;
        }
    EXPECT_TRUE(ed.Current_Datasheet_ID.isEmpty());
    EXPECT_TRUE(ed.caption().endsWith(QStringLiteral(" []")));
    EXPECT_FALSE(ed.IsDirty);
    EXPECT_EQ(instLink().InstType, InstNone);
    EXPECT_TRUE(instLink().InstSource.isEmpty());

    const DS_InfoType& d = dsInfo();
    EXPECT_EQ(d.DatasheetName, QStringLiteral("Untitled"));
    EXPECT_EQ(d.Interval, QStringLiteral("12"));
    EXPECT_EQ(d.IntervalType, QStringLiteral("M"));
    EXPECT_EQ(d.Version, QStringLiteral("1.0"));
    EXPECT_EQ(d.Author, QStringLiteral("Ann Smith"));
    EXPECT_EQ(d.Approver, QStringLiteral("ann"));
    EXPECT_TRUE(d.Approved);
    EXPECT_TRUE(d.UUTMeasures);
    EXPECT_EQ(d.SaveCount, 0);
    EXPECT_TRUE(d.HasID) << "HasID is left as it was";
    EXPECT_TRUE(d.VersionDate.isValid());
    EXPECT_EQ(d.ApprovedDate.time(), QTime(0, 0));
    EXPECT_TRUE(BlankDataSheet());
}

TEST_F(ModelTest, BlankDataSheetLooksOnlyAtRowZeroColumnsOneToTwelve) {
    stepArray().makeNew();
    EXPECT_TRUE(BlankDataSheet());
    stepArray().set(0, Col::TestStep, QStringLiteral("1.1"));
    EXPECT_TRUE(BlankDataSheet()) << "the step label is not looked at";
    stepArray().set(0, Col::TestDesc, QStringLiteral("   "));
    EXPECT_TRUE(BlankDataSheet()) << "spaces are trimmed";
    stepArray().insertRow(1);
    setRow(1, {{Col::TestDesc, QStringLiteral("later row")}, {Col::TestType, 6}});
    EXPECT_TRUE(BlankDataSheet()) << "later rows are not looked at";
    stepArray().set(0, Col::TestDesc, QStringLiteral("Volts"));
    EXPECT_FALSE(BlankDataSheet());
    stepArray().set(0, Col::TestDesc, QVariant());
    EXPECT_TRUE(BlankDataSheet()) << "Null reads as the empty text";
    stepArray().set(0, Col::TestType, 2);
    EXPECT_FALSE(BlankDataSheet());
    stepArray().set(0, Col::TestType, QStringLiteral("1"));
    EXPECT_TRUE(BlankDataSheet());
}

TEST_F(ModelTest, DecimalConversionsFollowTheirColumnRules) {
    tsl::core::globals().DecimalSymbol = QStringLiteral(",");
    StepArray& a = stepArray();
    a.redim(4, 13);
    setRow(0, {{Col::TestType, 1}, {Col::TestValue, "1.5"}, {Col::LowLimit, "1.4"},
               {Col::HighLimit, "1.6"}, {Col::Resolution, "2"}, {Col::TUR, "4.0"},
               {Col::InputValue, "0.5"}});
    setRow(1, {{Col::TestType, 4}, {Col::TestValue, "Is it on. Really?"}});
    setRow(2, {{Col::TestType, 9}, {Col::TUR, "1.5"}});
    // a numeric row whose low limit holds nothing: the others still convert
    setRow(3, {{Col::TestType, "3"}, {Col::TestValue, "2.5"}, {Col::HighLimit, ""},
               {Col::Uncertainty, "0.01"}});

    SetDecimalSymbol();
    EXPECT_EQ(a.text(0, Col::TestValue), "1,5");
    EXPECT_EQ(a.text(0, Col::LowLimit), "1,4");
    EXPECT_EQ(a.text(0, Col::HighLimit), "1,6");
    EXPECT_EQ(a.text(0, Col::TUR), "4,0");
    EXPECT_EQ(a.text(0, Col::InputValue), "0,5");
    EXPECT_EQ(a.text(0, Col::Resolution), "2");
    EXPECT_EQ(a.text(1, Col::TestValue), "Is it on. Really?");
    EXPECT_EQ(a.text(2, Col::TUR), "1,5");
    EXPECT_EQ(a.text(3, Col::TestValue), "2,5");
    EXPECT_EQ(a.text(3, Col::LowLimit), "");
    EXPECT_EQ(a.text(3, Col::Uncertainty), "0,01");
    EXPECT_FALSE(a.isNull(3, Col::HighLimit));

    ResetDecimalSymbol();
    EXPECT_EQ(a.text(0, Col::TestValue), "1.5");
    EXPECT_EQ(a.text(0, Col::LowLimit), "1.4");
    EXPECT_EQ(a.text(0, Col::HighLimit), "1.6");
    EXPECT_EQ(a.text(0, Col::InputValue), "0.5");
    EXPECT_EQ(a.text(1, Col::TestValue), "Is it on. Really?");
    EXPECT_EQ(a.text(2, Col::TUR), "1,5") << "non-numeric rows are not turned back";
    EXPECT_EQ(a.text(3, Col::Uncertainty), "0.01");
    a.setNull(3, Col::LowLimit);
    SetDecimalSymbol();
    EXPECT_TRUE(a.isNull(3, Col::LowLimit)) << "Null stays Null";
}

TEST_F(ModelTest, DecimalConversionsWithPointChangeNothing) {
    StepArray& a = stepArray();
    a.redim(1, 13);
    setRow(0, {{Col::TestType, 1}, {Col::TestValue, "1.5"}, {Col::LowLimit, "1,4"}});
    const StepArray before = a;
    SetDecimalSymbol();
    EXPECT_TRUE(a == before);
    ResetDecimalSymbol();
    EXPECT_TRUE(a == before);
}

TEST_F(ModelTest, TestTypeCodesAreComparedAsNumbers) {
    EXPECT_EQ(testTypeCode(QVariant(1)), 1);
    EXPECT_EQ(testTypeCode(QVariant(QStringLiteral("1"))), 1);
    EXPECT_EQ(testTypeCode(QVariant(QStringLiteral(" 9 "))), 9);
    EXPECT_EQ(testTypeCode(QVariant(QStringLiteral("x"))), -1);
    EXPECT_EQ(testTypeCode(QVariant()), -1);
    EXPECT_TRUE(typeUsesColumn(LessThanPasses, Col::HighLimit, false));
    EXPECT_FALSE(typeUsesColumn(LessThanPasses, Col::LowLimit, false));
    EXPECT_FALSE(typeUsesColumn(GreaterThanPasses, Col::HighLimit, false));
    EXPECT_FALSE(typeUsesColumn(BetweenPasses, Col::InputValue, false));
    EXPECT_TRUE(typeUsesColumn(BetweenPasses, Col::InputValue, true));
    EXPECT_TRUE(typeUsesColumn(Ypasses, Col::TestValue, false));
    EXPECT_FALSE(typeUsesColumn(Label, Col::TestValue, false));
}

TEST_F(ModelTest, EditStateTable) {
    DatasheetEditor ed;
    // Clean keeps the Check button as it was.
    ed.dsCheckEnabled(true);
    ed.setCommands({true, true, true, true, true, true});
    ed.MakeClean();
    EXPECT_EQ(ed.commands(), (CommandStates{true, false, false, false, false, false}));
    EXPECT_FALSE(ed.IsDirty);
    ed.setCommands({false, false, true, true, true, true});
    ed.MakeDirty();
    EXPECT_EQ(ed.commands(), (CommandStates{true, true, false, false, false, false}));
    EXPECT_TRUE(ed.IsDirty);
    ed.MakeClean();
    EXPECT_EQ(ed.commands(), (CommandStates{true, false, false, false, false, false}));
    ed.dsCheckEnabled(false);
    EXPECT_EQ(ed.commands(), (CommandStates{false, false, false, false, false, false}));
    EXPECT_FALSE(ed.IsDirty);
}
