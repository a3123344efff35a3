// A stored step value a calibration cannot use, written into the database
// outside the program (both engines): the calibration window names it (row,
// column, value) when it loads the datasheet and refuses the datasheet, with
// nothing laid out and nothing judged; once the value is mended the same
// datasheet loads.
#include "cal_support.h"
#include "window_save_support.h"
#include "calibration/ui/frm_runtime.h"
#include "worksheet/worksheet.h"

#include <QCoreApplication>
#include <QTabBar>
#include <QTest>

using namespace tsl;

namespace {

class UnusableValueTest : public test::WindowSaveFixture {
protected:
    // Sets a column of the stored datasheet's first step, as SQL outside the
    // program would.
    void storeFirstStep(const char* column, const QVariant& value) {
        owner->exec(QStringLiteral("UPDATE zv.tsl_DatasheetDetails SET %1 = ? WHERE \"row\" = 0 AND Datasheet_ID = "
                                   "(SELECT Datasheet_ID FROM zv.tsl_DatasheetMgr WHERE DatasheetName = ?)")
                        .arg(QLatin1String(column)),
                    {value, test::kWindowSaveDatasheet});
    }
    // The window with its units and standard, the Calibrate tab clicked.
    cal::frm_RunTime& openWindow() {
        window = std::make_unique<cal::frm_RunTime>();
        cal::frm_RunTime& w = *window;
        w.Form_Load();
        w.show();
        cal::StandardItem s;
        s.assetNumber = QStringLiteral("STD-001");
        s.mtag = QStringLiteral("MSTD001");
        w.setup().addStandard(s);
        cal::UnitItem u;
        u.assetNumber = QStringLiteral("E-100");
        u.mtag = QStringLiteral("ME100");
        w.setup().addUnit(u);
        w.setup().setDatasheetName(test::kWindowSaveDatasheet);
        clickCalibrate();
        return w;
    }
    void clickCalibrate() {
        QTest::mouseClick(window->TabStrip1, Qt::LeftButton, {}, window->TabStrip1->tabRect(1).center());
        QCoreApplication::processEvents();
    }
};

TEST_P(UnusableValueTest, AStoredValueThatIsNoneIsNamedAndTheDatasheetRefused) {
    // A resolution column of text, as an upgraded table has it, so that
    // every case can be written on both engines.
    if (isPostgres()) {
        owner->exec(QStringLiteral("ALTER TABLE zv.tsl_DatasheetDetails DROP CONSTRAINT IF EXISTS "
                                   "tsl_datasheetdetails_resolution_check"));
        owner->exec(QStringLiteral("ALTER TABLE zv.tsl_DatasheetDetails ALTER COLUMN Resolution TYPE varchar(32)"));
    } else {
        owner->exec(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
    }
    struct Case {
        const char* column;
        QVariant stored;
        const char* named;   // the line of the notice
    } const cases[] = {
        {"Low_Limit", "NaN", "Row 1 (1), Low Limit: \"NaN\" is not a number"},
        {"Low_Limit", "abc", "Row 1 (1), Low Limit: \"abc\" is not a number"},
        {"High_Limit", "", "Row 1 (1), High Limit: no value"},
        {"High_Limit", " ", "Row 1 (1), High Limit: \" \" is not a number"},
        {"Nominal", "0x10", "Row 1 (1), Test Value: \"0x10\" is not a number"},
        {"Nominal", "abc", "Row 1 (1), Test Value: \"abc\" is not a number"},
        {"Low_Limit", "9,95", "Row 1 (1), Low Limit: \"9,95\" is written with a decimal comma; a stored number has a point"},
        {"High_Limit", "1e308", "Row 1 (1), High Limit: \"1e308\" has an exponent of more than 2 digits"},
        {"Resolution", "abc", "Row 1 (1), Resolution: \"abc\" is not a whole number of decimal places"},
        {"Resolution", "-1", "Row 1 (1), Resolution: \"-1\" is not a whole number of decimal places"},
        {"Test_Type", -1, "Row 1 (1), Test Type: \"-1\" is no test type"},
        {"Test_Type", 10, "Row 1 (1), Test Type: \"10\" is no test type"},
        {"Test_Type", 99, "Row 1 (1), Test Type: \"99\" is no test type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const platform::RowSet before = owner->select(
            QStringLiteral("SELECT %1 FROM zv.tsl_DatasheetDetails WHERE \"row\" = 0").arg(QLatin1String(c.column)));
        storeFirstStep(c.column, c.stored);
        prompter.messages.clear();
        cal::frm_RunTime& w = openWindow();
        EXPECT_EQ(w.currentTab(), 0) << "the Setup tab stays";
        EXPECT_FALSE(w.worksheet().DatasheetLoaded);
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(prompter.messages.size(), 1u);
        const QString notice = prompter.messages[0].text;
        EXPECT_TRUE(notice.startsWith(QStringLiteral("The datasheet \"Bench DMM\" holds values that a calibration "
                                                     "cannot use:\r\n")))
            << notice.toStdString();
        EXPECT_TRUE(notice.contains(QStringLiteral("\r\n") + QLatin1String(c.named) + QStringLiteral("\r\n")))
            << notice.toStdString();

        // Mended, the same window calibrates against it.
        storeFirstStep(c.column, before.value(0, 0));
        prompter.messages.clear();
        clickCalibrate();
        EXPECT_EQ(w.currentTab(), 1);
        EXPECT_TRUE(w.worksheet().DatasheetLoaded);
        EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front().text.toStdString();
        window.reset();
    }
}

// A unit whose interval type the due-date rule does not know: Save names it
// before anything is asked or written (no record is saved without the due
// date it should have), the readings stay, and once the asset is mended the
// same Save writes both units with their due dates.
TEST_P(UnusableValueTest, AUnitWhoseIntervalTypeHasNoDueDateRuleIsNamedBeforeSaving) {
    owner->exec(QStringLiteral("UPDATE zv.inventory SET I4228 = 'X' WHERE I4201 = 'E-101'"));
    cal::frm_RunTime& w = openOnCalibrate();
    typeAll();
    ASSERT_TRUE(w.cmd_PopSave->isEnabled());
    prompter.messages.clear();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text,
              QStringLiteral("The calibration cannot be saved: no due date can be set for these units under test, as "
                             "the due-date rule knows no such interval type (it knows D, W, M, Y, U and N):\r\n"
                             "E-101: \"X\"\r\n"
                             "Correct their interval type in the asset database; the readings stay on the worksheet."));
    EXPECT_TRUE(recordsOf(QStringLiteral("E-100")).isEmpty());
    EXPECT_TRUE(recordsOf(QStringLiteral("E-101")).isEmpty());
    EXPECT_TRUE(w.worksheet().UnsavedReadings);
    EXPECT_EQ(w.worksheet().cellText(0, w.worksheet().FirstUUTCol), QStringLiteral("10.012"));
    EXPECT_TRUE(w.cmd_PopSave->isEnabled());

    owner->exec(QStringLiteral("UPDATE zv.inventory SET I4228 = 'M' WHERE I4201 = 'E-101'"));
    prompter.messages.clear();
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    for (const QString asset : {QStringLiteral("E-100"), QStringLiteral("E-101")}) {
        SCOPED_TRACE(asset.toStdString());
        const QList<QStringList> records = recordsOf(asset);
        ASSERT_EQ(records.size(), 1);
        EXPECT_FALSE(owner->scalar(QStringLiteral("SELECT C2303 FROM zv.calibration WHERE ctag = ?"), {records[0][0]})
                         .isNull());
    }
}

TSL_DB_TEST_SUITE(UnusableValueTest);

} // namespace
