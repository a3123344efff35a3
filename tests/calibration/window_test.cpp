// The calibration window on both engines: its opening with the hibernation
// count, the tab check by mouse and by code, the datasheet loaded at each
// change to the Calibrate tab, closing with unsaved readings, two windows
// with their own calibrations, the splitter and the instructions pane.
#include "cal_support.h"
#include "dialog_check.h"
#include "file_opens.h"
#include "real_message_box.h"
#include "window_support.h"
#include "calibration/ui/frm_runtime.h"
#include "calibration/ui/runtime_panels.h"
#include "core/main_window_actions.h"
#include "core/translation.h"
#include "core/ui/image_lists.h"
#include "platform/desktop_opener.h"
#include "richtext/ui/rich_text_view.h"
#include "worksheet/ui/worksheet_commands.h"
#include "worksheet/ui/worksheet_grid.h"
#include "worksheet/worksheet.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

using namespace tsl;
using namespace tsl::cal;
using platform::MsgAnswer;

namespace {

class CalibrationWindowTest : public test::CalibrationDbTest {
protected:
    void SetUp() override {
        test::CalibrationDbTest::SetUp();
        if (IsSkipped()) return;
        frm_RunTime::setDefaultFlashDurations(0, 0);
        core::mainWindowActions().getTasks = [this] { ++getTasksCalls; };
        core::mainWindowActions().toolbarEnabled = [this](bool on) { toolbar = on; };
    }
    void TearDown() override {
        windows.clear();
        frm_RunTime::setDefaultFlashDurations(1500, 300);
        test::CalibrationDbTest::TearDown();
    }

    // A new window, opened and shown as the main window opens it.
    frm_RunTime& open() {
        auto w = std::make_unique<frm_RunTime>();
        w->Form_Load();
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        windows.push_back(std::move(w));
        return *windows.back();
    }
    // A new window with one unit and one standard, on its Calibrate tab.
    frm_RunTime& openOnCalibrate(const QString& datasheet) {
        frm_RunTime& w = open();
        listStandard(w, "STD-001");
        listUnit(w, "E-100");
        w.setup().setDatasheetName(datasheet);
        clickTab(w, 1);
        return w;
    }
    static void clickTab(frm_RunTime& w, int index) {
        QTest::mouseClick(w.TabStrip1, Qt::LeftButton, {}, w.TabStrip1->tabRect(index).center());
        QCoreApplication::processEvents();
    }
    // A unit and a standard listed as the Setup tab would list them.
    static void listUnit(frm_RunTime& w, const QString& asset) {
        UnitItem u;
        u.assetNumber = asset;
        u.mtag = test::CalibrationDbTest::mtagOf(asset);
        w.setup().addUnit(u);
    }
    static void listStandard(frm_RunTime& w, const QString& asset) {
        StandardItem s;
        s.assetNumber = asset;
        w.setup().addStandard(s);
    }
    void addHibernated(int n) {
        for (int i = 0; i < n; ++i)
            addCalibration(QStringLiteral("MHIB%1").arg(++hibernated), QDate::currentDate(), {}, QStringLiteral("I"),
                           QStringLiteral("TSL"), QStringLiteral("h"));
    }

    platform::ScriptedPrompter prompter;
    std::vector<std::unique_ptr<frm_RunTime>> windows;
    int getTasksCalls = 0;
    bool toolbar = true;
    int hibernated = 0;
};

// The Setup tab says how many calibrations are hibernated in the user's
// language from the opening on (it said so in English until New).
TEST_P(CalibrationWindowTest, OpeningCountsHibernatedCalibrationsInTheUsersLanguage) {
    ASSERT_TRUE(logOn("zv"));
    struct Case {
        int add;
        const char* caption;
    };
    const Case cases[] = {{0, ""}, {1, "Il y a 1 étalonnage en veille"}, {11, "Il y a 12 étalonnages en veille"}};
    core::globals().CurrentLanguage = "french";
    core::setTranslationTable(std::make_unique<core::TranslationTable>(4));
    core::translationTable()->set(1, "There is 1 calibration in hibernation", "Il y a 1 étalonnage en veille");
    core::translationTable()->set(2, "Get hibernated calibrations", "Reprendre les étalonnages en veille");
    core::translationTable()->set(3, "There are xxx calibrations in hibernation", "Il y a xxx étalonnages en veille");
    for (const Case& c : cases) {
        addHibernated(c.add);
        // Another program's records, and a saved one, are not counted.
        addCalibration("MOTHER", QDate::currentDate(), {}, "I", "ZV", "h");
        frm_RunTime& w = open();
        EXPECT_EQ(w.lbl_Hibernated->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(w.lbl_Hibernated->isVisible(), *c.caption != 0);
        EXPECT_EQ(w.cmd_GetHibernatedCalibrations->isVisible(), *c.caption != 0);
        EXPECT_EQ(w.windowTitle(), "Calibration Run-Time...");
        EXPECT_EQ(w.currentTab(), 0);
        EXPECT_TRUE(w.pnl_master->isVisible());
        EXPECT_FALSE(w.pnl_RunTime->isVisible());
        EXPECT_FALSE(w.cmd_ClearUUT->isEnabled());
        EXPECT_FALSE(w.cmd_Select_DS->isEnabled());
        EXPECT_FALSE(w.cmd_PopSave->isEnabled());
        // The main window's toolbar goes off while the window is open.
        EXPECT_FALSE(toolbar);
    }
    // The button's tool tip is translated, the opening's label is not.
    EXPECT_EQ(windows.back()->cmd_GetHibernatedCalibrations->toolTip(), "Reprendre les étalonnages en veille");
}

TEST_P(CalibrationWindowTest, HibernatedRecordsOfOtherSegregationsAreNotCounted) {
    addCalibration("MW200", QDate::currentDate(), {}, "I", "TSL", "h");
    addCalibration("ME101", QDate::currentDate(), {}, "I", "TSL", "h");
    ASSERT_TRUE(logOn("tech"));
    frm_RunTime& w = open();
    EXPECT_EQ(w.HibernatedCount, 1);
    EXPECT_EQ(w.lbl_Hibernated->text(), "There is 1 calibration in hibernation");
}

TEST_P(CalibrationWindowTest, TabCheckRefusesInItsOrderByMouseAndByCode) {
    ASSERT_TRUE(logOn("tech"));
    storeDatasheet("DMM 4-wire");
    frm_RunTime& w = open();
    ASSERT_TRUE(w.StandardsRequired);   // field 2340 is required in the demo data

    // No standard: refused first, even with no unit.
    clickTab(w, 1);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages.back().text, "One or more standards must be entered.");
    EXPECT_EQ(prompter.messages.back().title, "Notice");
    EXPECT_EQ(w.currentTab(), 0);
    EXPECT_TRUE(w.pnl_master->isVisible());
    EXPECT_TRUE(w.tb_STD->hasFocus());
    listUnit(w, "E-100");
    EXPECT_FALSE(w.selectTab(1));
    EXPECT_EQ(prompter.messages.back().text, "One or more standards must be entered.");

    // A standard and a unit but no datasheet.
    listStandard(w, "STD-001");
    clickTab(w, 1);
    EXPECT_EQ(prompter.messages.back().text, "A Datasheet must first be selected!");
    EXPECT_EQ(prompter.messages.back().icon, platform::MsgIcon::Exclamation);
    EXPECT_EQ(w.currentTab(), 0);

    // No unit at all.
    w.setup().clearUnits();
    w.setup().setDatasheetName("DMM 4-wire");
    clickTab(w, 1);
    EXPECT_EQ(prompter.messages.back().text, "Select a UUT first");
    EXPECT_TRUE(w.tb_AssetNumber->hasFocus());
    EXPECT_EQ(w.currentTab(), 0);
    // Keys on the tab strip take the same way.
    w.TabStrip1->setFocus();
    QTest::keyClick(w.TabStrip1, Qt::Key_Right);
    EXPECT_EQ(prompter.messages.back().text, "Select a UUT first");
    EXPECT_EQ(w.currentTab(), 0);
    EXPECT_EQ(prompter.messages.size(), 5u);

    // Everything given: the Calibrate tab opens with the worksheet.
    listUnit(w, "E-100");
    clickTab(w, 1);
    EXPECT_EQ(prompter.messages.size(), 5u);
    EXPECT_EQ(w.currentTab(), 1);
    EXPECT_TRUE(w.pnl_RunTime->isVisible());
    EXPECT_FALSE(w.pnl_master->isVisible());
    EXPECT_EQ(w.worksheet().rowCount(), 4);
    EXPECT_EQ(w.worksheet().UUTCount, 1);
    EXPECT_EQ(w.lbl_DS_ID->text(), "DS: DMM 4-wire");
}

TEST_P(CalibrationWindowTest, StandardsNotRequiredWhenTheFieldSaysSoOrIsMissing) {
    struct Case {
        const char* sql;
        bool required;
    };
    const Case cases[] = {{"UPDATE zv.qx7_customiz SET ireq = 'Y' WHERE fldnum = '2340'", true},
                          {"UPDATE zv.qx7_customiz SET ireq = 'N' WHERE fldnum = '2340'", false},
                          {"UPDATE zv.qx7_customiz SET ireq = NULL WHERE fldnum = '2340'", false},
                          {"DELETE FROM zv.qx7_customiz WHERE fldnum = '2340'", false}};
    storeDatasheet("DMM 4-wire");
    addHibernated(2);
    for (const Case& c : cases) {
        owner->exec(QString::fromLatin1(c.sql));
        ASSERT_TRUE(logOn("zv"));
        frm_RunTime& w = open();
        EXPECT_EQ(w.StandardsRequired, c.required) << c.sql;
        // The opening goes on to its end.
        EXPECT_EQ(w.lbl_Hibernated->text(), "There are 2 calibrations in hibernation") << c.sql;
        listUnit(w, "E-100");
        w.setup().setDatasheetName("DMM 4-wire");
        EXPECT_EQ(w.selectTab(1), !c.required) << c.sql;
    }
}

TEST_P(CalibrationWindowTest, EachChangeToCalibrateLoadsTheDatasheetAgain) {
    ASSERT_TRUE(logOn("tech"));
    const QString key = storeDatasheet("DMM 4-wire", "1.0");
    frm_RunTime& w = open();
    listStandard(w, "STD-001");
    listUnit(w, "E-100");
    listUnit(w, "E-101");
    w.setup().setDatasheetName("DMM 4-wire");
    clickTab(w, 1);
    ASSERT_EQ(w.currentTab(), 1);
    EXPECT_EQ(w.worksheet().cellText(0, ws::WsCol::TestDesc), "DC volts 10 V");
    EXPECT_EQ(w.worksheet().UUTCount, 2);
    EXPECT_EQ(w.calibration().CalInfo.DatasheetVersion, "1.0");
    EXPECT_EQ(w.calibration().CalInfo.Technician, "Terry Technician");
    EXPECT_EQ(w.calibration().CalInfo.CalDate, QDate::currentDate().toString("yyyy-MM-dd"));

    // Another user saves a new version meanwhile.
    auto loaded = ds::DatasheetStore(*owner).loadByKey(key);
    ASSERT_TRUE(loaded.datasheet);
    loaded.datasheet->header.Version = "1.1";
    loaded.datasheet->steps.set(0, ds::Col::TestDesc, QStringLiteral("DC volts 10 V, new text"));
    ASSERT_TRUE(ds::DatasheetStore(*owner).save(*loaded.datasheet, {}).ok());

    // Back to Setup: the unit columns go; Calibrate again: loaded afresh,
    // with the units listed now.
    clickTab(w, 0);
    EXPECT_EQ(w.currentTab(), 0);
    EXPECT_EQ(w.worksheet().UUTCount, 0);
    EXPECT_FALSE(w.worksheet().DatasheetLoaded);
    EXPECT_TRUE(w.cmd_ClearSTD->isEnabled());
    w.setup().clearUnits();
    listUnit(w, "E-102");
    clickTab(w, 1);
    ASSERT_EQ(w.currentTab(), 1);
    EXPECT_EQ(w.worksheet().cellText(0, ws::WsCol::TestDesc), "DC volts 10 V, new text");
    EXPECT_EQ(w.worksheet().UUTCount, 1);
    EXPECT_EQ(w.Grid->assetLabel(19)->text(), "E-102");
    EXPECT_EQ(w.calibration().CalInfo.DatasheetVersion, "1.1");
}

// The Setup tab proposed an approved datasheet; the supervisor saves an edit
// of it before the Calibrate tab loads it, which takes its approval away
// while approval is on. The Calibrate tab then says so and stays closed,
// with nothing of the datasheet in the worksheet; approved again, it loads.
// With approval off, the same datasheet loads.
TEST_P(CalibrationWindowTest, ADatasheetWhoseApprovalWasTakenAwayAfterItWasChosenIsNotLoaded) {
    ASSERT_TRUE(logOn("tech"));
    const QString key = storeDatasheet("DMM 4-wire", "1.0");
    frm_RunTime& w = open();
    listStandard(w, "STD-001");
    listUnit(w, "E-100");
    w.setup().setDatasheetName("DMM 4-wire");

    auto loaded = ds::DatasheetStore(*owner).loadByKey(key);
    ASSERT_TRUE(loaded.datasheet);
    loaded.datasheet->steps.set(0, ds::Col::TestDesc, QStringLiteral("DC volts 10 V, changed"));
    ds::SaveOptions supervisor;
    supervisor.approvalRequired = true;
    ASSERT_TRUE(ds::DatasheetStore(*owner).save(*loaded.datasheet, supervisor).ok());
    ASSERT_EQ(owner->scalar("SELECT Approved FROM zv.tsl_DatasheetMgr WHERE Datasheet_ID = ?", {key}).toInt(), 0);

    prompter.messages.clear();
    clickTab(w, 1);
    EXPECT_EQ(w.currentTab(), 0);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text,
              "The datasheet \"DMM 4-wire\" is no longer approved: its approval was taken away after it was chosen, "
              "for example by a change to it. It cannot be used for a calibration until a supervisor approves it "
              "again.");
    EXPECT_EQ(prompter.messages[0].title, "Notice");
    EXPECT_FALSE(w.worksheet().DatasheetLoaded);
    EXPECT_EQ(w.worksheet().cellText(0, ws::WsCol::TestDesc), QString());
    EXPECT_EQ(w.worksheet().UUTCount, 0);
    EXPECT_TRUE(w.pnl_master->isVisible());
    EXPECT_FALSE(w.pnl_RunTime->isVisible());
    EXPECT_EQ(w.TabStrip1->currentIndex(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Approved again: loaded, as the supervisor changed it.
    owner->exec("UPDATE zv.tsl_DatasheetMgr SET Approved = 1 WHERE Datasheet_ID = ?", {key});
    prompter.messages.clear();
    clickTab(w, 1);
    ASSERT_EQ(w.currentTab(), 1);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(w.worksheet().cellText(0, ws::WsCol::TestDesc), "DC volts 10 V, changed");

    // Approval off: an unapproved datasheet is any datasheet.
    clickTab(w, 0);
    owner->exec("UPDATE zv.tsl_DatasheetMgr SET Approved = 0 WHERE Datasheet_ID = ?", {key});
    core::appOptions().EnableApproval = false;
    clickTab(w, 1);
    EXPECT_EQ(w.currentTab(), 1);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_P(CalibrationWindowTest, ClosingWithUnsavedReadingsAsksAndKeepsTheWindow) {
    ASSERT_TRUE(logOn("tech"));
    storeDatasheet("One step", "1.0", {{1, "1", "DC volts", "10", "V", "9", "11", 2}});
    frm_RunTime& w = open();
    listStandard(w, "STD-001");
    listUnit(w, "E-100");
    w.setup().setDatasheetName("One step");
    clickTab(w, 1);
    ASSERT_EQ(w.currentTab(), 1);
    test::typeReading(w, 0, 19, "10.2");
    ASSERT_TRUE(w.worksheet().UnsavedReadings);
    ASSERT_TRUE(w.cmd_PopSave->isEnabled());
    // Typing a reading shuts the tab strip.
    EXPECT_FALSE(w.TabStrip1->isEnabled());

    // Cancel: the window stays with its readings; the rights apply again.
    getTasksCalls = 0;
    prompter.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(prompter.messages.back().text, "The calibration data has not been saved. Save it now?");
    EXPECT_EQ(prompter.messages.back().buttons, platform::MsgButtons::YesNoCancel);
    EXPECT_EQ(w.worksheet().cellText(0, 19), "10.20");
    EXPECT_EQ(getTasksCalls, 1);

    // Yes with a save that does not complete keeps it too.
    int saves = 0;
    bool saveCompletes = false;
    w.saveCalibration = [&] {
        ++saves;
        return saveCompletes;
    };
    prompter.answer(MsgAnswer::Yes);
    EXPECT_FALSE(w.close());
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.worksheet().cellText(0, 19), "10.20");
    EXPECT_EQ(getTasksCalls, 2);

    // Yes with a completed save closes it.
    saveCompletes = true;
    prompter.answer(MsgAnswer::Yes);
    EXPECT_TRUE(w.close());
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(getTasksCalls, 3);
}

TEST_P(CalibrationWindowTest, ClosingWithIncompleteReadingsAsksToResume) {
    ASSERT_TRUE(logOn("tech"));
    storeDatasheet("DMM 4-wire");
    frm_RunTime& w = openOnCalibrate("DMM 4-wire");
    test::typeReading(w, 0, 19, "10");
    ASSERT_FALSE(w.cmd_PopSave->isEnabled());
    prompter.answer(MsgAnswer::Yes);
    EXPECT_FALSE(w.close());
    EXPECT_EQ(prompter.messages.back().text, "The calibration is not complete. Resume the calibration?");
    prompter.answer(MsgAnswer::No);
    EXPECT_TRUE(w.close());
    // Nothing unsaved: no question.
    frm_RunTime& w2 = open();
    const size_t asked = prompter.messages.size();
    EXPECT_TRUE(w2.close());
    EXPECT_EQ(prompter.messages.size(), asked);
}

// Escape (or the close button) of the real "Resume the calibration?" box
// resumes: it is the key a user presses to go back, and No would drop the
// readings. Asked by the window's close box and by New.
TEST_P(CalibrationWindowTest, EscapeOnTheResumeQuestionKeepsTheReadings) {
    ASSERT_TRUE(logOn("tech"));
    storeDatasheet("DMM 4-wire");
    frm_RunTime& w = openOnCalibrate("DMM 4-wire");
    test::typeReading(w, 0, 19, "10");
    ASSERT_FALSE(w.cmd_PopSave->isEnabled());
    const QString typed = w.worksheet().cellText(0, 19);
    ASSERT_FALSE(typed.isEmpty());
    // New is on once a calibration was saved or hibernated.
    w.cmd_New->setEnabled(true);
    for (const test::LeaveBy how : {test::LeaveBy::EscapeKey, test::LeaveBy::CloseButton}) {
        SCOPED_TRACE(how == test::LeaveBy::EscapeKey ? "Escape" : "close button");
        {
            test::RealMessageBoxes boxes(how);
            EXPECT_FALSE(w.close());
            QTest::mouseClick(w.cmd_New, Qt::LeftButton);
            EXPECT_EQ(boxes.texts, QStringList(2, "The calibration is not complete. Resume the calibration?"));
            EXPECT_FALSE(boxes.stuck());
        }
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.currentTab(), 1);
        EXPECT_TRUE(w.worksheet().UnsavedReadings);
        EXPECT_EQ(w.worksheet().cellText(0, 19), typed);
    }
    prompter.answer(MsgAnswer::No);
    EXPECT_TRUE(w.close());
}

TEST_P(CalibrationWindowTest, TwoWindowsKeepTheirOwnDatasheets) {
    ASSERT_TRUE(logOn("tech"));
    storeDatasheet("DMM 4-wire", "1.0");
    storeDatasheet("Pressure gauge 0-10 bar", "3.2",
                   {{1, "P1", "0 bar", "0", "bar", "-0.05", "0.05", 2}, {1, "P2", "5 bar", "5", "bar", "4.95", "5.05", 2}});
    frm_RunTime& a = open();
    frm_RunTime& b = open();
    for (frm_RunTime* w : {&a, &b}) listStandard(*w, "STD-001");
    listUnit(a, "E-100");
    a.setup().setDatasheetName("DMM 4-wire");
    listUnit(b, "E-104");
    b.setup().setDatasheetName("Pressure gauge 0-10 bar");
    a.selectTab(1);
    b.selectTab(1);
    // Each reads its own state after the other loaded.
    EXPECT_EQ(a.calibration().CalInfo.DatasheetName, "DMM 4-wire");
    EXPECT_EQ(a.calibration().CalInfo.DatasheetVersion, "1.0");
    EXPECT_EQ(a.worksheet().Loaded.DatasheetName, "DMM 4-wire");
    EXPECT_EQ(a.worksheet().rowCount(), 4);
    EXPECT_EQ(b.calibration().CalInfo.DatasheetName, "Pressure gauge 0-10 bar");
    EXPECT_EQ(b.calibration().CalInfo.DatasheetVersion, "3.2");
    EXPECT_EQ(b.worksheet().rowCount(), 2);
    EXPECT_EQ(a.lbl_DS_ID->text(), "DS: DMM 4-wire");
    EXPECT_EQ(b.lbl_DS_ID->text(), "DS: Pressure gauge 0-10 bar");
    a.calibration().PartialSave = true;
    EXPECT_FALSE(b.calibration().PartialSave);
}

TEST_P(CalibrationWindowTest, InstructionsInThePaneOnTheDesktopOrRefused) {
    ASSERT_TRUE(logOn("tech"));
    const QString txt = tempPath() + "/Procedure.TXT";
    const QString pdf = tempPath() + "/manual.pdf";
    const QString exe = tempPath() + "/setup.exe";
    for (const QString& path : {txt, pdf, exe}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Zero the meter before the first step.\n");
    }
    storeDatasheet("With text", "1.0", test::meterSteps(), true, 2, txt);
    storeDatasheet("With pdf", "1.0", test::meterSteps(), true, 2, pdf);
    storeDatasheet("With program", "1.0", test::meterSteps(), true, 2, exe);
    platform::RecordingDesktopOpener opener;

    auto calibrateWith = [&](const QString& datasheet) -> frm_RunTime& {
        frm_RunTime& w = open();
        listStandard(w, "STD-001");
        listUnit(w, "E-100");
        w.setup().setDatasheetName(datasheet);
        EXPECT_TRUE(w.selectTab(1));
        return w;
    };

    // A .txt file shows in the pane, read-only; the toggle hides and shows it.
    frm_RunTime& t = calibrateWith("With text");
    EXPECT_TRUE(t.RTB->isVisible());
    EXPECT_TRUE(t.RTB->isReadOnly());
    EXPECT_TRUE(t.RTB->toPlainText().contains("Zero the meter"));
    EXPECT_TRUE(t.chk_Instructions->isChecked());
    EXPECT_TRUE(t.picSplitter->isVisible());
    QTest::mouseClick(t.chk_Instructions, Qt::LeftButton);
    EXPECT_FALSE(t.RTB->isVisible());
    EXPECT_FALSE(t.picSplitter->isVisible());
    QTest::mouseClick(t.chk_Instructions, Qt::LeftButton);
    EXPECT_TRUE(t.RTB->isVisible());
    EXPECT_TRUE(t.RTB->toPlainText().contains("Zero the meter"));
    EXPECT_TRUE(opener.opened.isEmpty());

    // A .pdf goes to the desktop; the toggle pops up again.
    frm_RunTime& p = calibrateWith("With pdf");
    EXPECT_FALSE(p.RTB->isVisible());
    EXPECT_TRUE(p.chk_Instructions->isEnabled());
    QTest::mouseClick(p.chk_Instructions, Qt::LeftButton);
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(QFileInfo(opener.opened.first().toLocalFile()).canonicalFilePath(), QFileInfo(pdf).canonicalFilePath());
    EXPECT_FALSE(p.chk_Instructions->isChecked());
    EXPECT_FALSE(p.RTB->isVisible());

    // A program never leaves the window.
    frm_RunTime& x = calibrateWith("With program");
    const size_t before = prompter.messages.size();
    QTest::mouseClick(x.chk_Instructions, Qt::LeftButton);
    EXPECT_EQ(opener.opened.size(), 1);
    ASSERT_EQ(prompter.messages.size(), before + 1);
    EXPECT_TRUE(prompter.messages.back().text.startsWith("The instructions cannot be opened:"));
    EXPECT_FALSE(x.chk_Instructions->isChecked());
}

// A warning its author boxed reaches the technician boxed: the instructions
// pane draws a paragraph's borders (over its shading) as the editor and the
// print do, in every language. With TESSALY_GRAB_DIR set the window is saved.
TEST_P(CalibrationWindowTest, TheInstructionsPaneDrawsAParagraphsBorders) {
    ASSERT_TRUE(logOn("tech"));
    struct Case {
        const test::Language& language;
        const char* before;    // RTF text of the paragraphs before and after it
        const char* warning;   // and of the boxed paragraph
        const char* after;
        const char* shown;
    } cases[] = {{test::kLanguages[0], "Connect the leads to the 4-wire terminals.",
                  "WARNING: switch the supply off before you open the case.", "Then zero the meter.", "WARNING"},
                 {test::kLanguages[3], "Branchez les cordons sur les bornes 4 fils.",
                  "AVERTISSEMENT : coupez l'alimentation avant d'ouvrir le bo\\'eetier.",
                  "Puis mettez l'appareil \\'e0 z\\'e9ro.", "AVERTISSEMENT"}};
    storeDatasheet("Boxed", "1.0", test::meterSteps(), true, 1, "{DOC-BOX}");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language.name);
        test::switchTo(c.language);
        owner->exec(QStringLiteral("DELETE FROM zv.tsl_Documents"));
        owner->exec(QStringLiteral("INSERT INTO zv.tsl_Documents (Document_ID, Title, Instructions_RTF) VALUES (?, ?, ?)"),
                    {QStringLiteral("{DOC-BOX}"), QStringLiteral("Boxed warning"),
                     QStringLiteral("{\\rtf1\\ansi\\ansicpg1252{\\colortbl;\\red255\\green242\\blue204;}"
                                    "\\pard %1\\par"
                                    "\\pard\\sb240\\sa240\\brdrt\\brdrs\\brdrw20\\brdrb\\brdrs\\brdrw20\\brdrl\\brdrs\\brdrw20"
                                    "\\brdrr\\brdrs\\brdrw20\\cbpat1 {\\b %2}\\par"
                                    "\\pard %3\\par}")
                         .arg(QString::fromLatin1(c.before), QString::fromLatin1(c.warning),
                              QString::fromLatin1(c.after))});
        frm_RunTime& w = open();
        w.resize(1000, 700);
        listStandard(w, "STD-001");
        listUnit(w, "E-100");
        w.setup().setDatasheetName("Boxed");
        clickTab(w, 1);
        ASSERT_EQ(w.currentTab(), 1);
        ASSERT_TRUE(w.RTB->isVisible());
        QTextBlock boxed = w.RTB->document()->begin();
        while (boxed.isValid() && !boxed.text().startsWith(QString::fromLatin1(c.shown))) boxed = boxed.next();
        ASSERT_TRUE(boxed.isValid());
        QCoreApplication::processEvents();

        // The paragraph's box in the pane's viewport, and the pane as drawn.
        QWidget* viewport = w.RTB->viewport();
        const QRectF box = w.RTB->document()->documentLayout()->blockBoundingRect(boxed).translated(
            -w.RTB->horizontalScrollBar()->value(), -w.RTB->verticalScrollBar()->value());
        ASSERT_TRUE(viewport->rect().contains(box.toRect())) << "the warning is out of view";
        const QImage shot = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const auto dark = [&](int x, int y) { return shot.rect().contains(x, y) && qGray(shot.pixel(x, y)) < 100; };
        // A dark line across the paragraph a little above and below its
        // text, and one down each side.
        auto lineAcross = [&](double at) {
            for (int y = int(at) - 4; y <= int(at) + 4; ++y) {
                int n = 0;
                for (int x = int(box.left()) + 4; x < int(box.right()) - 4; ++x) n += dark(x, y);
                if (n >= int(box.width()) - 8) return true;
            }
            return false;
        };
        auto lineDown = [&](double at) {
            for (int x = int(at) - 4; x <= int(at) + 4; ++x) {
                int n = 0;
                for (int y = int(box.top()) + 2; y < int(box.bottom()) - 2; ++y) n += dark(x, y);
                if (n >= int(box.height()) - 4) return true;
            }
            return false;
        };
        EXPECT_TRUE(lineAcross(box.top())) << "no border above the warning";
        EXPECT_TRUE(lineAcross(box.bottom())) << "no border below the warning";
        EXPECT_TRUE(lineDown(box.left())) << "no border left of the warning";
        EXPECT_TRUE(lineDown(box.right())) << "no border right of the warning";
        // The plain paragraph before it is not boxed.
        const QRectF plain = w.RTB->document()->documentLayout()->blockBoundingRect(boxed.previous()).translated(
            -w.RTB->horizontalScrollBar()->value(), -w.RTB->verticalScrollBar()->value());
        int across = 0;
        for (int x = int(plain.left()) + 4; x < int(plain.right()) - 4; ++x) across += dark(x, int(plain.top()) - 1);
        EXPECT_LT(across, int(plain.width()) / 2);
        test::grab(&w, "calibration-window-boxed-warning", c.language);
        windows.clear();
    }
    test::switchTo(test::kLanguages[0]);
}

TEST_P(CalibrationWindowTest, SplitterKeepsItsShareWhenTheWindowIsResized) {
    ASSERT_TRUE(logOn("tech"));
    const QString txt = tempPath() + "/steps.txt";
    {
        QFile f(txt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Warm up for 30 minutes.\n");
    }
    storeDatasheet("With text", "1.0", test::meterSteps(), true, 2, txt);
    frm_RunTime& w = open();
    w.resize(1000, 700);
    listStandard(w, "STD-001");
    listUnit(w, "E-100");
    listUnit(w, "E-101");
    w.setup().setDatasheetName("With text");
    ASSERT_TRUE(w.selectTab(1));
    ASSERT_TRUE(w.picSplitter->isVisible());
    QWidget* bar = w.picSplitter;
    QWidget* panel = w.pnl_RunTime;

    // Drag the bar to half of the panel.
    const int half = panel->height() / 2;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(10, 1));
    QMouseEvent move(QEvent::MouseMove, QPointF(10, half - bar->y()), bar->mapToGlobal(QPointF(10, half - bar->y())),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(10, half - bar->y()));
    EXPECT_NEAR(w.splitter.fraction, 0.5, 0.01);
    EXPECT_NEAR(bar->y(), half, 2);
    EXPECT_EQ(w.Grid->y() + w.Grid->height(), bar->y());

    // The panel resized: the bar stays at half of it.
    w.resize(1100, 900);
    QCoreApplication::processEvents();
    EXPECT_NEAR(bar->y(), panel->height() / 2, 2);
    EXPECT_NEAR(w.splitter.fraction, 0.5, 0.01);
    w.resize(900, 560);
    QCoreApplication::processEvents();
    EXPECT_NEAR(bar->y(), panel->height() / 2, 2);
    // The pane lies under the bar and its heading, down to the panel's end.
    EXPECT_GE(w.RTB->y(), bar->y() + bar->height());
    EXPECT_EQ(w.RTB->y() + w.RTB->height(), panel->height());
}

// A calibration as a technician sets it up: two units typed, the standards
// of the first unit's last calibration, then readings on the Calibrate tab
// with the instructions under the grid. Every text is shown in full; with
// TESSALY_GRAB_DIR set the window is saved as pictures to be looked at.
TEST_P(CalibrationWindowTest, ADemoCalibrationShowsItsTextsInFull) {
    ASSERT_TRUE(logOn("tech"));
    const QString txt = tempPath() + "/DMM procedure.txt";
    ASSERT_TRUE(test::writeDmmProcedure(txt));
    storeDatasheet("DMM 4-wire", "2.1", test::dmmSteps(), true, 2, txt);
    addHibernated(2);
    frm_RunTime& w = open();
    w.resize(1180, 740);

    // The units typed, the standards of last time.
    QTest::keyClicks(w.tb_AssetNumber, "E-100, e-101");
    QTest::keyClick(w.tb_AssetNumber, Qt::Key_Return);
    ASSERT_EQ(w.setup().unitAssets(), QStringList({"E-100", "E-101"}));
    EXPECT_EQ(w.lbl_DatasheetToUse->text(), "DMM 4-wire");
    QTest::mouseClick(w.cmd_Last, Qt::LeftButton);
    ASSERT_EQ(w.setup().standardAssets(), QStringList({"STD-001"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(test::clipped(&w), QStringList());
    test::grab(&w, "calibration-window-setup", test::kLanguages[0]);

    clickTab(w, 1);
    ASSERT_EQ(w.currentTab(), 1);
    test::typeReading(w, 1, 19, "100.02");
    test::typeReading(w, 2, 19, "1.0004");
    test::typeReading(w, 3, 19, "10.013");
    test::typeReading(w, 1, 21, "99.98");
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.RTB->isVisible());
    // The unit labels stand over their columns.
    EXPECT_EQ(w.Grid->assetLabel(19)->text(), "E-100");
    EXPECT_EQ(w.Grid->assetLabel(21)->text(), "E-101");
    // The reading columns' captions are the worksheet's own (its current
    // column's caption is drawn bold and may lose a pixel or two).
    QStringList cut = test::clipped(&w);
    cut.removeIf([](const QString& c) { return c.startsWith("column caption \"UUT Reading\""); });
    EXPECT_EQ(cut, QStringList());
    test::grab(&w, "calibration-window-calibrate", test::kLanguages[0]);

    // The pane hidden: the grid takes the panel's height.
    QTest::mouseClick(w.chk_Instructions, Qt::LeftButton);
    EXPECT_FALSE(w.RTB->isVisible());
    EXPECT_EQ(w.Grid->y() + w.Grid->height(), w.pnl_RunTime->height());
    test::grab(&w, "calibration-window-no-instructions", test::kLanguages[0]);
    // Nothing saved: the window closes without asking.
    w.worksheet().UnsavedReadings = false;
}

// An asset number and a datasheet name that look like HTML show as they are
// stored: the datasheet to use and the unit's label over its columns show
// the angle brackets, and nothing an <img> of theirs names is opened (a
// FIFO nobody writes to would hang the program).
TEST_P(CalibrationWindowTest, AnAssetNumberAndADatasheetNameShowAsStored) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    test::Fifo fifo(folder.filePath("pipe"));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    const QString datasheet = "<img src=pipe><b>x</b>";
    const QString asset = "<b>A1</b>";
    storeDatasheet(datasheet);
    addAsset(asset, "M", "EAST", datasheet);
    ASSERT_TRUE(logOn("east"));
    test::OpenWatch watch(folder.path());
    frm_RunTime& w = open();
    QTest::keyClicks(w.tb_AssetNumber, asset);
    QTest::keyClick(w.tb_AssetNumber, Qt::Key_Return);
    ASSERT_EQ(w.setup().unitAssets(), QStringList({asset}));
    w.grab();
    EXPECT_EQ(w.lbl_DatasheetToUse->text(), datasheet);
    EXPECT_EQ(w.lbl_DatasheetToUse->textFormat(), Qt::PlainText);
    listStandard(w, "STD-001");
    clickTab(w, 1);
    ASSERT_EQ(w.currentTab(), 1);
    w.grab();
    QLabel* unit = w.Grid->assetLabel(19);
    ASSERT_TRUE(unit);
    EXPECT_TRUE(unit->isVisible());
    EXPECT_EQ(unit->text(), asset);
    EXPECT_EQ(unit->textFormat(), Qt::PlainText);
    EXPECT_EQ(watch.opened(), QStringList());
    w.worksheet().UnsavedReadings = false;
}

// A refusal flashes in its box on a timer while the window's events go on:
// the message in the box, read-only, then the box's own text again, selected.
// Refusals that come during a flash follow it one after the other.
TEST_P(CalibrationWindowTest, RefusalsFlashInTheirBoxOnATimer) {
    ASSERT_TRUE(logOn("tech"));
    frm_RunTime& w = open();
    w.warningMs = 40;
    QTest::keyClicks(w.tb_AssetNumber, "E-100, XX, E-101");
    QTest::keyClick(w.tb_AssetNumber, Qt::Key_Return);
    EXPECT_EQ(w.setup().unitAssets(), QStringList({"E-100"}));
    EXPECT_TRUE(w.flashing(SetupBox::AssetNumber));
    EXPECT_EQ(w.shownBoxText(SetupBox::AssetNumber), "Asset \"XX\" cannot be located");
    EXPECT_TRUE(w.tb_AssetNumber->isReadOnly());
    // Enter during the flash enters nothing.
    QTest::keyClick(w.tb_AssetNumber, Qt::Key_Return);
    EXPECT_EQ(w.flashedMessages.size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.flashing(SetupBox::AssetNumber); }, 3000));
    EXPECT_EQ(w.tb_AssetNumber->text(), "XX");
    EXPECT_EQ(w.tb_AssetNumber->selectedText(), "XX");
    EXPECT_FALSE(w.tb_AssetNumber->isReadOnly());
    EXPECT_EQ(w.lv_UUT_List->topLevelItemCount(), 1);

    // Two refusals in the standards box, then the emptied box.
    QTest::keyClicks(w.tb_STD, "e-100, E-100");
    QTest::keyClick(w.tb_STD, Qt::Key_Return);
    EXPECT_TRUE(w.flashing(SetupBox::Standard));
    EXPECT_EQ(w.shownBoxText(SetupBox::Standard), "Asset \"e-100\" already selected as a UUT");
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.shownBoxText(SetupBox::Standard).contains("\"E-100\""); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.flashing(SetupBox::Standard); }, 3000));
    EXPECT_EQ(w.tb_STD->text(), "");
    EXPECT_EQ(w.flashedMessages.size(), 3);
    EXPECT_TRUE(w.setup().standards().empty());
}

// Each notice of the Setup tab stands whole in its box while it shows, the
// asset number it begins with and the accent of a capital ("Équipement",
// "Étalon") included, in each language; the box takes its own place again
// when the notices end.
TEST_P(CalibrationWindowTest, NoticesStandWholeInTheirBoxInEveryLanguage) {
    ASSERT_TRUE(logOn("tech"));
    for (const test::Language& l : test::kLanguages) {
        test::switchTo(l);
        frm_RunTime& w = open();
        w.warningMs = 0;   // a notice ends once events are let run
        listUnit(w, "E-100");
        listStandard(w, "STD-001");
        const QRect units = w.tb_AssetNumber->geometry();
        const QRect standards = w.tb_STD->geometry();
        const struct {
            QLineEdit* box;
            SetupBox which;
            const char* typed;
        } cases[] = {{w.tb_AssetNumber, SetupBox::AssetNumber, "E-100"}, {w.tb_AssetNumber, SetupBox::AssetNumber, "STD-001"},
                     {w.tb_AssetNumber, SetupBox::AssetNumber, "NOPE-1"}, {w.tb_STD, SetupBox::Standard, "E-100"},
                     {w.tb_STD, SetupBox::Standard, "STD-001"},         {w.tb_STD, SetupBox::Standard, "NOPE-1"}};
        for (const auto& c : cases) {
            c.box->setText(QString::fromLatin1(c.typed));
            QTest::keyClick(c.box, Qt::Key_Return);
            ASSERT_TRUE(w.flashing(c.which)) << l.name << " " << c.typed;
            const QString notice = c.box->text();
            EXPECT_FALSE(test::textCutOff(c.box)) << l.name << ": \"" << notice.toStdString() << "\" cut in a box of "
                                                  << c.box->width() << "x" << c.box->height();
            test::grab(w.pnl_master, QStringLiteral("setup-notice-%1").arg(&c - cases), l);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w.flashing(c.which); }, 3000));
        }
        EXPECT_EQ(w.tb_AssetNumber->geometry(), units) << l.name;
        EXPECT_EQ(w.tb_STD->geometry(), standards) << l.name;
        windows.clear();
    }
    test::switchTo(test::kLanguages[0]);
}

// Save, Reports and Set Actual show the main window's pictures, Save and
// Reports their own disabled forms; Set Actual follows the worksheet's mode
// and gives the grid the focus back when a mouse button is released over it.
TEST_P(CalibrationWindowTest, ButtonsShowTheMainWindowsPicturesAndSetActualItsMode) {
    ASSERT_TRUE(logOn("tech"));
    storeDatasheet("DMM 4-wire");
    frm_RunTime& w = openOnCalibrate("DMM 4-wire");
    ASSERT_EQ(w.currentTab(), 1);

    const core::ImageList& enabled = core::Image_Lst_Enabled();
    auto image = [](const QPixmap& pm) { return pm.toImage().convertToFormat(QImage::Format_ARGB32); };
    struct Case {
        QToolButton* button;
        const char* key;
        const core::ImageList& offList;
        const char* offKey;
    };
    for (const Case& c : {Case{w.cmd_PopSave, "Save", core::Image_Lst_Disabled(), "Save"},
                          Case{w.cmd_reports, "Cert", enabled, "Cert_Disabled"}}) {
        const QIcon icon = c.button->icon();
        EXPECT_EQ(image(icon.pixmap(32)), image(enabled.pixmap(c.key, 32))) << c.key;
        EXPECT_EQ(image(icon.pixmap(32, QIcon::Disabled)), image(c.offList.pixmap(c.offKey, 32))) << c.key;
    }
    auto shows = [&](const char* key) {
        EXPECT_EQ(w.cmdSetActual->property("picture").toString(), key);
        EXPECT_EQ(image(w.cmdSetActual->icon().pixmap(24)), image(enabled.pixmap(key, 24))) << key;
    };
    shows("Actual_Open");

    // A click on the button opens its menu; "Set All" opens the mode.
    ASSERT_TRUE(w.cmdSetActual->isEnabled());
    QTest::mouseClick(w.cmdSetActual, Qt::LeftButton);
    QMenu* menu = w.Commands->mnuPopup2;
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    prompter.answer(MsgAnswer::OK);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(w.Commands->mnuSetActualAll).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Commands->actualColumnShown(); }, 2000));
    shows("Actual_Close");
    // A click again leaves it.
    QTest::mouseClick(w.cmdSetActual, Qt::LeftButton);
    EXPECT_FALSE(w.Commands->actualColumnShown());
    shows("Actual_Open");

    QTableView* grid = w.Grid->pane(w.Grid->currentSplit());
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        w.cmd_AsLeft->setFocus();
        ASSERT_TRUE(w.cmd_AsLeft->hasFocus());
        QTest::mouseRelease(w.cmdSetActual, button, {}, w.cmdSetActual->rect().center());
        EXPECT_TRUE(grid->hasFocus()) << int(button);
    }
}

// The standards list of the Setup tab shows its dates in the user's short
// date with the month names of the program's language.
TEST_P(CalibrationWindowTest, TheStandardsListNamesTheMonthsInTheUsersLanguage) {
    const test::ShortDatesNameTheMonth monthNames;
    ASSERT_TRUE(logOn("tech"));
    const QDate cal = QDate::currentDate().addDays(-40), due = QDate::currentDate().addDays(200);
    addAsset("STD-FR", "W", "STD");
    addCalibration(mtagOf("STD-FR"), cal, due);
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    ASSERT_TRUE(format.contains(QLatin1String("MMM"))) << format.toStdString();
    // Each language's own form of such a date: the German day takes its dot.
    struct Case {
        int language;   // in kLanguages
        QLocale::Language names;
        const char* format;
    } cases[] = {{3, QLocale::French, "d MMM yyyy"}, {4, QLocale::German, "d. MMM yyyy"}, {0, QLocale::C, "d MMM yyyy"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(test::kLanguages[c.language].name);
        test::switchTo(test::kLanguages[c.language]);
        frm_RunTime& w = open();
        QTest::keyClicks(w.tb_STD, "STD-FR");
        QTest::keyClick(w.tb_STD, Qt::Key_Return);
        ASSERT_EQ(w.lv_Std_List->topLevelItemCount(), 1);
        const QTreeWidgetItem* item = w.lv_Std_List->topLevelItem(0);
        const QLocale names(c.names);
        EXPECT_EQ(item->text(5), names.toString(cal, QLatin1String(c.format)));
        EXPECT_EQ(item->text(6), names.toString(due, QLatin1String(c.format)));
        EXPECT_TRUE(item->text(6).contains(names.monthName(due.month(), QLocale::ShortFormat)));
        w.worksheet().UnsavedReadings = false;
        windows.clear();
    }
}

TSL_DB_TEST_SUITE(CalibrationWindowTest);

// The window's minimum size depends on the grid being shown.
TEST(CalibrationWindowLayout, MinimumSizeByTab) {
    frm_RunTime w;
    const QSize setupMin = w.minimumWindowSize();
    EXPECT_EQ(setupMin, QSize((3000 + 7) / 15, (6790 + 7) / 15));
    EXPECT_EQ(w.minimumSize(), setupMin);
}

} // namespace
