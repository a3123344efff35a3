// Datasheets built in the designer's model (its wizards and typed cells),
// saved by its Save command, then laid out in a worksheet that judges
// readings against them: a measuring one, a sourcing one under a "," locale,
// and a transducer one; on both engines.
#include "core/state.h"
#include "datasheet/editor.h"
#include "datasheet/generators.h"
#include "db_fixture.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "qt_print.h"
#include "worksheet/worksheet.h"

#include <gtest/gtest.h>

using namespace tsl;
namespace Col = tsl::ds::Col;

namespace {

// Each test designs a datasheet in the designer, saves it through the designer's Save, loads it
// back into a worksheet for one unit and judges readings against what the store returned.
class DesignedDatasheetTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // When the base fixture has skipped this engine, setup stops here, before any database is
        // made or the shared state is touched.
        if (IsSkipped()) return;
        db = makeDatabase(Content::DemoOwnTables);
        ASSERT_TRUE(db);
        // The fixture's database goes into the session's main connection; TearDown clears that
        // before dropping the fixture's own pointer.
        core::session().MainConnection = db;
        core::session().UserFullName = QStringLiteral("Ann Smith");
        core::session().LoginUser = QStringLiteral("ann");
        core::globals().IniDirectory = tempPath();
        core::appOptions().AutoRenumber = false;
        core::appOptions().Pass100 = true;
        // With Beep off, judging a failing reading makes no sound, so a failing mark raises no
        // error here.
        core::appOptions().Beep = false;
        // The designer is cleared so each test starts from an empty step array and header.
        ed.ClearAll();
    }
    void TearDown() override {
        core::session().MainConnection.reset();
        db.reset();
        DbTest::TearDown();
    }

    // The designer's Save command, its dialog naming the datasheet; the key.
    QString save(const QString& name, bool uutMeasures) {
        // The save dialog is answered by this callback: the header it is offered comes back
        // filled, with the test's name, who measures and hibernation allowed.
        ed.setSaveDialog([&](const ds::SaveDialogRequest& r) {
            ds::DS_InfoType h = r.header;
            h.DatasheetName = name;
            h.UUTMeasures = uutMeasures;
            h.AllowHibernation = true;
            return std::optional<ds::DS_InfoType>(h);
        });
        ed.SaveMode = 0;
        EXPECT_TRUE(ed.ds_Save());
        // gtest builds the streamed message only when the check fails, so front() is reached only
        // with at least one message.
        EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front().text.toStdString();
        // The key of the saved datasheet is the designer's current ID after the save; layOut loads
        // by it.
        return ed.Current_Datasheet_ID;
    }

    // A worksheet of the stored datasheet for one unit.
    void layOut(const QString& key) {
        ASSERT_TRUE(ws.Load_Datasheet(key, QString(), 1));
        // A single unit column, A-1, begins at FirstUUTCol, the column judge writes into.
        ws.Add_UUT_Columns({QStringLiteral("A-1")});
    }
    QString judge(int row, const QString& reading) {
        // The reading must be in the cell before judgeCell, which judges the cell's text.
        ws.setCellText(row, ws.FirstUUTCol, reading);
        return ws.judgeCell(row, ws.FirstUUTCol);
    }

    std::shared_ptr<platform::Database> db;
    ds::DatasheetEditor ed;
    ds::WizardView wizard;
    platform::ScriptedPrompter prompter;
    ws::Worksheet ws;
};

// The Test Wizard's range: 2, 4 and 6 V, 1 % of the reading, two decimals.
TEST_P(DesignedDatasheetTest, MeasuringDatasheetFromTheTestWizard) {
    ds::TestWizardPanel p;
    p.Spec = {QStringLiteral("2"), QStringLiteral("6"), QStringLiteral("1"), QString(), QString()};
    p.tb_Places = QStringLiteral("2");
    p.tb_Units = QStringLiteral("V");
    p.num_Step_Size = QStringLiteral("2");
    p.chk_MultiLine = true;
    ASSERT_TRUE(ds::DoMultiStep(ed, p, wizard, false));
    // From 2 to 6 V in steps of 2: rows for 2, 4 and 6 V, each at 1 % of its value.
    ASSERT_EQ(ed.stepArray().rows(), 3);
    const QString key = save(QStringLiteral("Meter 6 V"), true);

    layOut(key);
    EXPECT_TRUE(ws.Loaded.UUTMeasures);
    EXPECT_EQ(ws.DatasheetType, 0);
    EXPECT_EQ(ws.HibernationAllowed, 1);
    ASSERT_EQ(ws.rowCount(), 3);
    EXPECT_EQ(ws.step(1).nominal, tsl::platform::Decimal::read(QStringLiteral("4.0")));
    EXPECT_EQ(ws.step(1).lowLimit, tsl::platform::Decimal::read(QStringLiteral("3.96")));
    EXPECT_EQ(ws.step(1).highLimit, tsl::platform::Decimal::read(QStringLiteral("4.04")));
    EXPECT_EQ(ws.step(1).decimals, 2);
    // Readings are cut, not rounded, to the step's two places: 2.021 becomes 2.02, equal to 2 + 1
    // % and so passing; 3.959 becomes 3.95, under 3.96, and fails.
    const struct {
        int row;
        const char* reading;
        const QString& mark;
    } cases[] = {
        {0, "2.021", ws::Mark::Pass},   // cut to 2.02, the high limit
        {0, "2.03", ws::Mark::Fail},    {1, "3.96", ws::Mark::Pass},
        {1, "3.959", ws::Mark::Fail},   // cut to 3.95
        {2, "6.06", ws::Mark::Pass},    {2, "6.07", ws::Mark::Fail},
    };
    for (const auto& c : cases) EXPECT_EQ(judge(c.row, QString::fromLatin1(c.reading)), c.mark) << c.reading;
}

// Typed rows of several types under a "," locale: the designer shows and
// takes commas, the store keeps points, the worksheet judges the numbers.
TEST_P(DesignedDatasheetTest, SourcingDatasheetTypedUnderACommaLocale) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    // The step array is sized for the four rows before any cell is typed.
    ed.stepArray().redim(4);
    const QVariantList rows[] = {
        {"1", "Output 10 V", 1, "10,00", "V", "9,95", "10,05", "2"},
        {"2", "Ripple", 2, "0,5", "mV", "", "0,8", "1"},
        {"3", "Insulation", 3, "100", "MΩ", "95,5", "", "1"},
        {"4", "Display lit?", 4, "Lit, all segments?", "", "", "", ""},
    };
    // The order of the values in each row above: step, description, type, value, units, low, high,
    // resolution.
    const int cols[] = {Col::TestStep, Col::TestDesc, Col::TestType, Col::TestValue,
                        Col::Units,    Col::LowLimit, Col::HighLimit, Col::Resolution};
    // Every value goes in as typed text, commas and all, as a user would enter it.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 8; ++k) ed.typeCell(r, cols[k], rows[r][k]);
    EXPECT_EQ(ed.shownText(0, Col::LowLimit), "9,95");
    EXPECT_TRUE(ed.CheckDS());
    const QString key = save(QStringLiteral("Source 10 V"), false);
    // The stored low limit reads 9.95 with a point, though it was typed as 9,95.
    EXPECT_EQ(db->scalar(QStringLiteral("select Low_Limit from zv.tsl_DatasheetDetails where datasheet_id = ? and "
                                        "Test_Step = '1'"),
                         {key})
                  .toString(),
              "9.95");

    layOut(key);
    EXPECT_FALSE(ws.Loaded.UUTMeasures);
    // The ripple row has only a high limit: reading 0,8 passes, 0,9 fails.
    EXPECT_EQ(ws.rowType(1), ds::LessThanPasses);
    EXPECT_EQ(ws.step(1).highLimit, tsl::platform::Decimal::read(QStringLiteral("0.8")));
    // The limits column writes low and high in the comma notation, eight spaces apart.
    EXPECT_EQ(ws.cellText(0, ws::WsCol::Limits), QStringLiteral("9,95") + QString(8, ' ') + QStringLiteral("10,05"));
    const struct {
        int row;
        const char* reading;
        const QString& mark;
    } cases[] = {
        {0, "10,05", ws::Mark::Pass}, {0, "9,94", ws::Mark::Fail}, {1, "0,8", ws::Mark::Pass},
        {1, "0,9", ws::Mark::Fail},   {2, "95,5", ws::Mark::Pass}, {2, "95,4", ws::Mark::Fail},
        {3, "Y", ws::Mark::Pass},     {3, "N", ws::Mark::Fail},
    };
    for (const auto& c : cases) EXPECT_EQ(judge(c.row, QString::fromLatin1(c.reading)), c.mark) << c.reading;
}

// The Transducer Wizard: 4 to 20 mA in 4 mA steps onto 0 to 100 %.
TEST_P(DesignedDatasheetTest, TransducerDatasheetFromTheTransducerWizard) {
    ed.dsInfo().DataSheetType = 1;
    ed.StandardMode = false;
    ds::TransducerPanel p;
    p.tb_Trans[0] = QStringLiteral("4");
    p.tb_Trans[5] = QStringLiteral("20");
    p.tb_Trans[6] = QStringLiteral("4");
    p.tb_Trans[2] = QStringLiteral("0");
    p.tb_Trans[7] = QStringLiteral("100");
    p.tb_Trans[4] = QStringLiteral("1");
    p.tb_Trans[9] = QStringLiteral("1");   // 1 % of full scale
    p.rtb_Trans_I_units = QStringLiteral("mA");
    p.rtb_Trans_O_units = QStringLiteral("%");
    // Five rows, 4 to 20 mA in 4 mA steps, map onto 0 to 100 %: row 2 is 12 mA onto 50 %, and 1 %
    // of the 100 % full scale gives 49 to 51.
    ASSERT_TRUE(ds::CreateT_DataSheet(ed, p, wizard));
    ASSERT_EQ(ed.stepArray().rows(), 5);
    // The first prompter message, if any, explains a failing check; it is built only on failure.
    EXPECT_TRUE(ed.CheckTransducerDS()) << (prompter.messages.empty() ? "" : prompter.messages[0].text.toStdString());
    const QString key = save(QStringLiteral("Transmitter 4-20"), true);

    layOut(key);
    EXPECT_EQ(ws.DatasheetType, 1);
    EXPECT_TRUE(ws.columns()[ws::WsCol::TransducerInput].visible[0]);
    EXPECT_EQ(ws.cellText(2, ws::WsCol::TransducerInput), "12.0 mA");
    EXPECT_EQ(ws.step(2).nominal, tsl::platform::Decimal::read(QStringLiteral("50.0")));
    EXPECT_EQ(ws.step(2).inputNumber, tsl::platform::Decimal::read(QStringLiteral("12.0")));
    EXPECT_EQ(ws.step(2).lowLimit, tsl::platform::Decimal::read(QStringLiteral("49.0")));
    // 50.9 lies inside 51, the high limit, while 51.1 is past it.
    EXPECT_EQ(judge(2, "50.9"), ws::Mark::Pass);
    EXPECT_EQ(judge(2, "51.1"), ws::Mark::Fail);
    // Row 4 is 100 %, so its low limit is 99: 99.0 passes and 98.9 fails.
    EXPECT_EQ(judge(4, "99.0"), ws::Mark::Pass);
    EXPECT_EQ(judge(4, "98.9"), ws::Mark::Fail);
}

// The parameterized tests run once for each database engine the suite macro supplies.
TSL_DB_TEST_SUITE(DesignedDatasheetTest);

} // namespace
