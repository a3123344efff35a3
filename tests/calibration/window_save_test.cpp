// Save, Hibernate and Reports on the calibration window itself (both
// engines): the buttons clicked with the mouse, the post-calibration dialog,
// the closing question and the batch report window answered through the
// prompter, the records, standards rows and result rows in the database and
// the buttons' states afterwards.
#include "../reports/report_test_support.h"
#include "../reports/report_windows_support.h"
#include "cal_support.h"
#include "window_save_support.h"
#include "window_support.h"
#include "real_message_box.h"

#include <optional>
#include "text_entry.h"
#include "calibration/ui/frm_Save_Cal.h"
#include "calibration/ui/frm_runtime.h"
#include "calibration/resume.h"
#include "calibration/ui/runtime_panels.h"
#include "calibration/ui/runtime_save.h"
#include "core/numbers.h"
#include "core/ui/database_busy.h"
#include "platform/ui/box_notice.h"
#include "platform/ui/entry_box.h"
#include "reports/report_paint.h"
#include "reports/runner.h"
#include "reports/ui/frm_Report_Called.h"
#include "reports/ui/frm_Reports_Inst_Runner.h"
#include "worksheet/entry_rules.h"
#include "worksheet/ui/worksheet_commands.h"
#include "worksheet/ui/worksheet_grid.h"
#include "worksheet/worksheet.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

using namespace tsl;
using namespace tsl::cal;
using platform::MsgAnswer;

namespace {

class WindowSaveTest : public test::WindowSaveFixture {};
const QString kDatasheet = test::kWindowSaveDatasheet;

TEST_P(WindowSaveTest, SaveOfTwoUnitsWritesTheRecordsAndReportsGetsThem) {
    frm_RunTime& w = openOnCalibrate();
    typeAll();
    ASSERT_TRUE(w.cmd_PopSave->isEnabled());
    ASSERT_TRUE(w.worksheet().UnsavedReadings);
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front().text.toStdString();

    // One record per unit, in the order of the units, each with its standard
    // and its two result rows; the keys handed on in the same order.
    const QList<QStringList> e100 = recordsOf(QStringLiteral("E-100")), e101 = recordsOf(QStringLiteral("E-101"));
    ASSERT_EQ(e100.size(), 1);
    ASSERT_EQ(e101.size(), 1);
    EXPECT_EQ(w.calibration().SavedCTags, e100[0][0] + QLatin1Char(',') + e101[0][0]);
    for (const QList<QStringList>& recs : {e100, e101}) {
        EXPECT_EQ(recs[0][1], QStringLiteral("Y"));
        EXPECT_EQ(rowsOf("standards", recs[0][0]), 1);
        EXPECT_EQ(rowsOf("results", recs[0][0]), 2);
    }
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT uut_ind FROM zv.results WHERE ctag = ? AND test_step = '2'"),
                            {e101[0][0]})
                  .toString(),
              QStringLiteral("1.0031"));

    // Saved: only New and Reports (the demo registers run-time reports).
    EXPECT_FALSE(w.worksheet().UnsavedReadings);
    EXPECT_FALSE(w.cmd_PopSave->isEnabled());
    EXPECT_FALSE(w.cmd_SavePartial->isEnabled());
    EXPECT_FALSE(w.Grid->isEnabled());
    EXPECT_TRUE(w.cmd_New->isEnabled());
    EXPECT_TRUE(w.cmd_reports->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Reports: the batch window, modal, for the units just saved; Reports is
    // off while it is open and on again afterwards.
    QStringList units;
    bool reportsOffWhileOpen = false;
    prompter.onDialog([&](QDialog& d) {
        auto* r = dynamic_cast<reports::frm_Reports_Inst_Runner*>(&d);
        if (!r) {
            ADD_FAILURE() << "not the batch window: " << d.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        units = r->BatchUnits();
        reportsOffWhileOpen = !w.cmd_reports->isEnabled();
        EXPECT_EQ(r->windowTitle(), QStringLiteral("Batch Reporting..."));
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(w.cmd_reports, Qt::LeftButton);
    EXPECT_EQ(units, (QStringList{QStringLiteral("E-100"), QStringLiteral("E-101")}));
    EXPECT_TRUE(reportsOffWhileOpen);
    EXPECT_TRUE(w.cmd_reports->isEnabled());

    // Closing asks nothing: everything is saved.
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(prompter.messages.empty());
}

// A standard whose record has no due date: the question says it has no
// dates (no placeholders). Accepted, it is refused by Save on the
// calibration date; the technician then changes the standard on the Setup
// tab, comes back to the same readings and saves them.
TEST_P(WindowSaveTest, AStandardWithoutDatesRefusedAtSaveIsChangedKeepingTheReadings) {
    addAsset(QStringLiteral("STD-W9"), QStringLiteral("W"), QStringLiteral("STD"));
    addCalibration(mtagOf(QStringLiteral("STD-W9")), QDate::currentDate().addDays(-30), QDate());
    window = std::make_unique<frm_RunTime>();
    frm_RunTime& w = *window;
    w.Form_Load();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (const QString& a : {QStringLiteral("E-100"), QStringLiteral("E-101")}) {
        UnitItem u;
        u.assetNumber = a;
        u.mtag = QStringLiteral("M") + QString(a).remove(QLatin1Char('-'));
        w.setup().addUnit(u);
    }
    w.setup().setDatasheetName(kDatasheet);
    auto enterStandard = [&](const QString& number) {
        w.tb_STD->setFocus();
        QTest::keyClicks(w.tb_STD, number);
        QTest::keyClick(w.tb_STD, Qt::Key_Return);
    };
    prompter.answer(MsgAnswer::OK);
    enterStandard(QStringLiteral("STD-W9"));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text,
              QStringLiteral("Calibration Standard \"STD-W9\" is currently out-of-calibration. \r\n\r\nIt has no "
                             "calibration date or no due date on record. \r\n\r\nClick OK if you are entering field "
                             "calibration data for a calibration done while it was in calibration. \r\n\r\nOtherwise "
                             "press Cancel"));
    ASSERT_EQ(w.setup().standardAssets(), QStringList{QStringLiteral("STD-W9")});

    QTest::mouseClick(w.TabStrip1, Qt::LeftButton, {}, w.TabStrip1->tabRect(1).center());
    ASSERT_EQ(w.currentTab(), 1);
    typeAll();
    const int a = w.worksheet().FirstUUTCol;
    ASSERT_TRUE(w.cmd_PopSave->isEnabled());
    prompter.messages.clear();
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(QStringLiteral("The calibration cannot be saved.")));
    EXPECT_TRUE(recordsOf(QStringLiteral("E-100")).isEmpty());
    // Nothing is locked: Save, the panel and the tabs stay usable, the
    // readings unsaved.
    EXPECT_TRUE(w.cmd_PopSave->isEnabled());
    EXPECT_TRUE(w.pnl_RunTime->isEnabled());
    EXPECT_TRUE(w.TabStrip1->isEnabled());
    EXPECT_TRUE(w.worksheet().UnsavedReadings);

    // The standard changed on the Setup tab.
    QTest::mouseClick(w.TabStrip1, Qt::LeftButton, {}, w.TabStrip1->tabRect(0).center());
    ASSERT_EQ(w.currentTab(), 0);
    w.lv_Std_List->setCurrentItem(w.lv_Std_List->topLevelItem(0));
    w.lv_Std_List->setFocus();
    prompter.answer(MsgAnswer::OK);
    QTest::keyClick(w.lv_Std_List, Qt::Key_Delete);
    enterStandard(QStringLiteral("STD-001"));
    ASSERT_EQ(w.setup().standardAssets(), QStringList{QStringLiteral("STD-001")});

    // Back on the Calibrate tab with the same readings, which Save writes.
    QTest::mouseClick(w.TabStrip1, Qt::LeftButton, {}, w.TabStrip1->tabRect(1).center());
    ASSERT_EQ(w.currentTab(), 1);
    EXPECT_EQ(w.worksheet().cellText(0, a), QStringLiteral("10.012"));
    EXPECT_EQ(w.worksheet().cellText(1, a + 2), QStringLiteral("1.0031"));
    ASSERT_TRUE(w.cmd_PopSave->isEnabled());
    prompter.messages.clear();
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front().text.toStdString();
    const QList<QStringList> saved = recordsOf(QStringLiteral("E-100"));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(recordsOf(QStringLiteral("E-101")).size(), 1);
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT C2430 FROM zv.standards WHERE ctag = ?"), {saved[0][0]}).toString(),
              QStringLiteral("MSTD001"));
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join('\n').toStdString();
}

// Readings a stopped save left unsaved: the Setup tab stays locked (its
// opening and its commands would drop them), whatever stopped the save.
TEST_P(WindowSaveTest, AStoppedSaveKeepsTheSetupTabLocked) {
    frm_RunTime& w = openOnCalibrate();
    typeAll();
    ASSERT_FALSE(w.TabStrip1->isEnabled());   // readings under way
    auto db = core::session().MainConnection;
    test::refuseSecondRecord(db);
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    db->setBeforeStatement(nullptr);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("1 of the 2 units were saved; click Save to save the rest."));
    EXPECT_TRUE(w.worksheet().UnsavedReadings);
    EXPECT_FALSE(w.TabStrip1->isEnabled());
    QTest::mouseClick(w.TabStrip1, Qt::LeftButton, {}, w.TabStrip1->tabRect(0).center());
    EXPECT_EQ(w.currentTab(), 1);
    EXPECT_EQ(w.worksheet().cellText(1, w.worksheet().FirstUUTCol + 2), QStringLiteral("1.0031"));

    // Save writes the rest; the window is then done.
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    EXPECT_EQ(recordsOf(QStringLiteral("E-100")).size(), 1);
    EXPECT_EQ(recordsOf(QStringLiteral("E-101")).size(), 1);
    EXPECT_FALSE(w.worksheet().UnsavedReadings);
}

// A write of the embedded database's file that fails (its file, -wal and
// folder made unchangeable: SQLite's "disk I/O error", here given by the
// engine's own code at the unit's first write) is said in one window, with
// what to do and how far the save came, not in the error window first; the
// readings stay and the Setup tab stays locked.
TEST_P(WindowSaveTest, ADiskIOErrorIsOneWindowSayingTheDatabaseCannotBeWritten) {
    if (isPostgres()) GTEST_SKIP() << "an I/O error of the embedded database's file";
    frm_RunTime& w = openOnCalibrate();
    typeAll();
    auto db = core::session().MainConnection;
    db->setBeforeStatement([](const QString& sql) {
        if (sql.contains(QLatin1String("calibration (mtag"), Qt::CaseInsensitive))
            throw platform::DbException(platform::DbException::Kind::Other, QStringLiteral("disk I/O error"),
                                        {platform::DbError{778, {}, QStringLiteral("disk I/O error"),
                                                           QStringLiteral("QSQLITE")}},
                                        sql);
    });
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    db->setBeforeStatement(nullptr);
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text,
              QStringLiteral("The database cannot be written: writing its file failed (the file, its folder or the "
                             "disk it is on may have been made unchangeable, or the disk may be failing). The "
                             "readings are kept; once the file can be written again, the units not yet saved can be "
                             "saved. 0 of the 2 units were saved; click Save to save the rest."));
    EXPECT_TRUE(recordsOf(QStringLiteral("E-100")).isEmpty());
    EXPECT_TRUE(w.cmd_PopSave->isEnabled());
    EXPECT_TRUE(w.worksheet().UnsavedReadings);
    EXPECT_FALSE(w.TabStrip1->isEnabled());

    // The file writable again: Save writes both units once.
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    EXPECT_EQ(recordsOf(QStringLiteral("E-100")).size(), 1);
    EXPECT_EQ(recordsOf(QStringLiteral("E-101")).size(), 1);
}

// Readings kept while the standards change (a standard refused at save):
// each Setup command that would drop them (clearing the units, adding or
// deleting one, choosing another datasheet) asks first, as New does;
// Cancel keeps the units and the readings, No lets the command go on.
TEST_P(WindowSaveTest, SetupCommandsAskBeforeDroppingKeptReadings) {
    addAsset(QStringLiteral("STD-W9"), QStringLiteral("W"), QStringLiteral("STD"));
    addCalibration(mtagOf(QStringLiteral("STD-W9")), QDate::currentDate().addDays(-30), QDate());
    window = std::make_unique<frm_RunTime>();
    frm_RunTime& w = *window;
    w.Form_Load();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (const QString& a : {QStringLiteral("E-100"), QStringLiteral("E-101")}) {
        UnitItem u;
        u.assetNumber = a;
        u.mtag = QStringLiteral("M") + QString(a).remove(QLatin1Char('-'));
        w.setup().addUnit(u);
    }
    w.setup().setDatasheetName(kDatasheet);
    prompter.answer(MsgAnswer::OK);
    w.tb_STD->setFocus();
    QTest::keyClicks(w.tb_STD, QStringLiteral("STD-W9"));
    QTest::keyClick(w.tb_STD, Qt::Key_Return);
    QTest::mouseClick(w.TabStrip1, Qt::LeftButton, {}, w.TabStrip1->tabRect(1).center());
    ASSERT_EQ(w.currentTab(), 1);
    typeAll();
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    ASSERT_TRUE(w.TabStrip1->isEnabled());   // refused for the standard: the readings are kept for its change
    QTest::mouseClick(w.TabStrip1, Qt::LeftButton, {}, w.TabStrip1->tabRect(0).center());
    ASSERT_EQ(w.currentTab(), 0);
    const QString question = QStringLiteral("The calibration data has not been saved. Save it now?");

    struct Command {
        const char* what;
        std::function<void()> run;
    };
    const Command commands[] = {
        {"clear the units", [&] { w.setup().cmd_ClearUUT_Click(); }},
        {"type a unit", [&] { w.setup().cmd_Enter_Click(QStringLiteral("E-102")); }},
        {"delete a unit", [&] { w.setup().deleteUnit(0); }},
        {"choose a datasheet", [&] { w.setup().cmd_Select_DS_Click(); }},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.what);
        prompter.messages.clear();
        prompter.answer(MsgAnswer::Cancel);
        c.run();
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, question);
        EXPECT_EQ(w.setup().unitAssets(), (QStringList{QStringLiteral("E-100"), QStringLiteral("E-101")}));
    }
    // The readings are all still there, under way again: the Setup tab,
    // whose opening would now drop them, is locked until Save refuses the
    // standard again.
    QTest::mouseClick(w.TabStrip1, Qt::LeftButton, {}, w.TabStrip1->tabRect(1).center());
    ASSERT_EQ(w.currentTab(), 1);
    EXPECT_EQ(w.worksheet().cellText(1, w.worksheet().FirstUUTCol + 2), QStringLiteral("1.0031"));
    EXPECT_FALSE(w.TabStrip1->isEnabled());
    QTest::mouseClick(w.TabStrip1, Qt::LeftButton, {}, w.TabStrip1->tabRect(0).center());
    ASSERT_EQ(w.currentTab(), 1);
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    ASSERT_TRUE(w.TabStrip1->isEnabled());
    QTest::mouseClick(w.TabStrip1, Qt::LeftButton, {}, w.TabStrip1->tabRect(0).center());
    ASSERT_EQ(w.currentTab(), 0);

    // No: the command goes on with its own question.
    prompter.messages.clear();
    prompter.answer(MsgAnswer::No).answer(MsgAnswer::OK);
    w.setup().cmd_ClearUUT_Click();
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].text, question);
    EXPECT_EQ(prompter.messages[1].text, QStringLiteral("Really clear UUT list?"));
    EXPECT_TRUE(w.setup().units().empty());
    EXPECT_TRUE(recordsOf(QStringLiteral("E-100")).isEmpty());
}

TEST_P(WindowSaveTest, HibernateWritesIncompleteRecordsAndKeepsTheWindowForReports) {
    frm_RunTime& w = openOnCalibrate();
    type(0, w.worksheet().FirstUUTCol, QStringLiteral("10.012"));
    ASSERT_FALSE(w.cmd_PopSave->isEnabled());
    ASSERT_TRUE(w.cmd_SavePartial->isEnabled());
    prompter.answer(MsgAnswer::OK);
    answerDialog();
    QTest::mouseClick(w.cmd_SavePartial, Qt::LeftButton);
    QCoreApplication::processEvents();

    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages.front().text, QStringLiteral("Hibernate this incomplete calibration?"));
    // The readings left blank are no readings: no error window.
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    for (const QString& asset : {QStringLiteral("E-100"), QStringLiteral("E-101")}) {
        const QList<QStringList> recs = recordsOf(asset);
        ASSERT_EQ(recs.size(), 1) << asset.toStdString();
        EXPECT_EQ(recs[0][1], QStringLiteral("I"));
        EXPECT_EQ(recs[0][2], QStringLiteral("h"));
    }
    // A '-1' report is registered: the window stays with Reports and New.
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.cmd_reports->isEnabled());
    EXPECT_TRUE(w.cmd_New->isEnabled());
    EXPECT_FALSE(w.cmd_SavePartial->isEnabled());
    EXPECT_FALSE(w.cmd_PopSave->isEnabled());
    EXPECT_FALSE(w.lbl_Hibernated->isVisible());
    EXPECT_TRUE(w.lbl_Hibernated->text().isEmpty());
    EXPECT_FALSE(w.calibration().PartialSave);
    EXPECT_EQ(w.calibration().SavedCTags.split(QLatin1Char(',')).size(), 2);
}

TEST_P(WindowSaveTest, HibernateWithoutAReportForItClosesTheWindow) {
    owner->exec(QStringLiteral("DELETE FROM zv.reports WHERE %1 = ?").arg(owner->dialect().quoteIdent("Run-Time")),
                {QStringLiteral("-1")});
    frm_RunTime& w = openOnCalibrate();
    type(0, w.worksheet().FirstUUTCol, QStringLiteral("10.012"));
    prompter.answer(MsgAnswer::OK);
    answerDialog();
    QTest::mouseClick(w.cmd_SavePartial, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(recordsOf(QStringLiteral("E-101")).size(), 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(prompter.messages.size(), 1u);   // closing asked nothing
}

// A save that a failure stopped at the second unit, finished by the closing
// question: the first unit is not written a second time.
TEST_P(WindowSaveTest, AFailedSaveIsFinishedOnClosingWithoutWritingAUnitTwice) {
    frm_RunTime& w = openOnCalibrate();
    typeAll();
    auto db = core::session().MainConnection;
    test::refuseSecondRecord(db);
    answerDialog();
    const int dialogsBefore = int(prompter.dialogTitles.size());
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    db->setBeforeStatement(nullptr);

    // The failure was shown (the error window after the dialog); unit 1 is
    // saved, unit 2 is not; the readings stay and Save is on again.
    EXPECT_EQ(int(prompter.dialogTitles.size()), dialogsBefore + 2);
    const QList<QStringList> first = recordsOf(QStringLiteral("E-100"));
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(recordsOf(QStringLiteral("E-101")).isEmpty());
    EXPECT_TRUE(w.worksheet().UnsavedReadings);
    EXPECT_TRUE(w.cmd_PopSave->isEnabled());
    EXPECT_TRUE(w.Grid->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // How far it came, in one sentence.
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("1 of the 2 units were saved; click Save to save the rest."));

    // Closing: "Save it now?" Yes saves the rest and the window closes.
    prompter.answer(MsgAnswer::Yes);
    answerDialog();
    EXPECT_TRUE(w.close());
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[1].text, QStringLiteral("The calibration data has not been saved. Save it now?"));
    EXPECT_EQ(recordsOf(QStringLiteral("E-100")), first);
    const QList<QStringList> second = recordsOf(QStringLiteral("E-101"));
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(rowsOf("standards", second[0][0]), 1);
    EXPECT_EQ(rowsOf("results", second[0][0]), 2);
    EXPECT_EQ(w.calibration().SavedCTags, first[0][0] + QLatin1Char(',') + second[0][0]);
}

// A save that fails while the error log cannot be written (its name taken
// by a folder, as unwritable as a read-only folder is to a user): the
// failure's own error window is the only one; the log's trouble raises none.
TEST_P(WindowSaveTest, AFailedSaveWithAnUnwritableErrorLogShowsOneErrorWindow) {
    const QString folder = tempPath() + QStringLiteral("/log-not-writable");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/tsl_ErrorLog.txt")));
    core::globals().IniDirectory = folder;
    frm_RunTime& w = openOnCalibrate();
    typeAll();
    auto db = core::session().MainConnection;
    test::refuseSecondRecord(db);
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    db->setBeforeStatement(nullptr);
    ASSERT_EQ(prompter.errorWindows.size(), 1) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(prompter.errorWindows[0].contains(QLatin1String("tsl_ErrorLog"))) << prompter.errorWindows[0].toStdString();
    EXPECT_TRUE(prompter.errorWindows[0].contains(QLatin1String("Save_CalResults"))) << prompter.errorWindows[0].toStdString();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("1 of the 2 units were saved; click Save to save the rest."));
}

// A save stopped after the first unit: the Save button turns red. A reading
// of the second unit erased, Hibernate (which the worksheet then offers)
// writes a hibernation record for the second unit only; the first keeps its
// calibration record as its current one and takes no second certificate
// number.
TEST_P(WindowSaveTest, HibernateAfterAPartlyFailedSaveWritesOnlyTheUnitsNotSaved) {
    core::appOptions().CertMethod = 2;
    auto counter = [&] { return owner->scalar(QStringLiteral("SELECT cert_num FROM zv.tsl_options")).toLongLong(); };
    const qint64 numbers = counter();
    frm_RunTime& w = openOnCalibrate();
    typeAll();
    auto db = core::session().MainConnection;
    test::refuseSecondRecord(db);
    RunTimeSaveView::flashMs = 60000;   // long enough to see the colour
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    db->setBeforeStatement(nullptr);
    EXPECT_TRUE(w.cmd_PopSave->styleSheet().contains(QLatin1String("255,0,0"))) << w.cmd_PopSave->styleSheet().toStdString();
    RunTimeSaveView::flashMs = 0;
    ASSERT_EQ(prompter.errorWindows.size(), 1);   // the failure itself
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("1 of the 2 units were saved; click Save to save the rest."));
    const QList<QStringList> saved = recordsOf(QStringLiteral("E-100"));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0][1], QStringLiteral("Y"));

    // The last reading of E-101 erased with the keyboard.
    const int b = w.worksheet().FirstUUTCol + 2;
    QTableView* v = w.Grid->pane(1);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(w.Grid->model().index(1, b)).center());
    QTest::keyClick(v, Qt::Key_F2);
    QLineEdit* editor = w.Grid->delegate()->openEditor();
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_End);
    for (int i = 0; i < 8; ++i) QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.worksheet().cellText(1, b).isEmpty());
    ASSERT_TRUE(w.cmd_SavePartial->isEnabled());

    prompter.answer(MsgAnswer::OK);
    answerDialog();
    QTest::mouseClick(w.cmd_SavePartial, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.errorWindows.size(), 1) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(recordsOf(QStringLiteral("E-100")), saved);
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT C2339 FROM zv.calibration WHERE ctag = ?"), {saved[0][0]}).toInt(), 1);
    const QList<QStringList> hibernated = recordsOf(QStringLiteral("E-101"));
    ASSERT_EQ(hibernated.size(), 1);
    EXPECT_EQ(hibernated[0][1], QStringLiteral("I"));
    EXPECT_EQ(hibernated[0][2], QStringLiteral("h"));
    EXPECT_EQ(counter(), numbers + 2);   // one number for each unit
    EXPECT_EQ(w.calibration().SavedCTags, saved[0][0] + QLatin1Char(',') + hibernated[0][0]);
}

// The database was read-only when the technician logged on: Save is
// refused (one window says why, what to do and that nothing was saved; the
// Save button red); once the database is writable again, Save in the same
// window saves both units.
TEST_P(WindowSaveTest, ASaveRefusedByAReadOnlyDatabaseSavesOnceItIsWritable) {
    ASSERT_TRUE(setDatabaseReadOnly(true));
    ASSERT_TRUE(logOn(QStringLiteral("tech")));
    frm_RunTime& w = openOnCalibrate();
    typeAll();
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text,
              (isPostgres() ? QStringLiteral("The database server accepts no changes at the moment (it is in read-only "
                                             "mode). The readings are kept; once it accepts changes again, the units "
                                             "not yet saved can be saved.")
                            // The file's own mode keeps this account from writing it: the file
                            // is named with its owner, group and mode.
                            : QStringLiteral("The database cannot be written. This account (%1) may not write the "
                                             "database file %2 (owner %1, group %3, mode r--------). Its owner or "
                                             "root mends it with one command: chmod u+rw %2\r\n\r\nThe readings are "
                                             "kept; once this account may write it, the units not yet saved can be "
                                             "saved.")
                                  .arg(ownAccountName(), QFileInfo(sqlitePath()).absoluteFilePath(), ownGroupName())) +
                  QStringLiteral(" 0 of the 2 units were saved; click Save to save the rest."));
    EXPECT_TRUE(recordsOf(QStringLiteral("E-100")).isEmpty());
    ASSERT_TRUE(w.cmd_PopSave->isEnabled());
    // Nothing saved: nothing to report on.
    EXPECT_FALSE(w.cmd_reports->isEnabled());

    ASSERT_TRUE(setDatabaseReadOnly(false));
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompter.messages.size(), 1u);
    for (const QString& asset : {QStringLiteral("E-100"), QStringLiteral("E-101")}) {
        const QList<QStringList> recs = recordsOf(asset);
        ASSERT_EQ(recs.size(), 1) << asset.toStdString();
        EXPECT_EQ(recs[0][1], QStringLiteral("Y"));
        EXPECT_EQ(rowsOf("results", recs[0][0]), 2);
    }
    EXPECT_FALSE(w.worksheet().UnsavedReadings);
}

// The database stops answering part way through a save (the second
// record and everything after it fail, as on a disk that has gone): the
// failure is shown in one error window and the sentence says how far the
// save came; the check that offers reports afterwards meets the same
// failure and shows nothing more.
TEST_P(WindowSaveTest, ASaveThatLosesTheDatabaseShowsOneErrorWindow) {
    frm_RunTime& w = openOnCalibrate();
    typeAll();
    auto db = core::session().MainConnection;
    auto records = std::make_shared<int>(0);
    std::weak_ptr<platform::Database> weak = db;
    db->setBeforeStatement([weak, records](const QString& sql) {
        if (sql.contains(QLatin1String("calibration (mtag"), Qt::CaseInsensitive)) ++*records;
        if (*records >= 2)
            if (auto d = weak.lock()) d->failAtStatement(1);
    });
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    db->setBeforeStatement(nullptr);
    EXPECT_EQ(prompter.errorWindows.size(), 1) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("1 of the 2 units were saved; click Save to save the rest."));
    EXPECT_EQ(recordsOf(QStringLiteral("E-100")).size(), 1);
    EXPECT_TRUE(w.cmd_PopSave->isEnabled());
}

// Another program holds the database when Save writes (SQLite: its write
// transaction; PostgreSQL: a transaction holding the calibration table, as
// any long transaction may, where the save's insert would wait without
// limit). After about a second the busy window says so, and tries again
// while it is shown, with no transaction open. Stop waiting: nothing is
// saved, the usual sentence says so, no error window, no Reports. Save
// again, and the other program finishes while the busy window is shown: it
// closes by itself and both units are saved.
TEST_P(WindowSaveTest, ASaveKeptOutByAnotherProgramShowsTheBusyWindow) {
    frm_RunTime& w = openOnCalibrate();
    typeAll();
    auto other = isPostgres() ? connectAs(QStringLiteral("zv"), QStringLiteral("zv"))
                              : connectAs(QStringLiteral("super"), QStringLiteral("super"));
    ASSERT_TRUE(other);
    auto held = std::make_unique<platform::Transaction>(other->begin());
    other->exec(isPostgres() ? QStringLiteral("LOCK TABLE zv.calibration IN EXCLUSIVE MODE")
                             : QStringLiteral("UPDATE zv.dummy SET dummy_col = 1"));
    auto db = core::session().MainConnection;

    QElapsedTimer t;
    qint64 shownAfter = -1;
    answerDialog();
    prompter.onDialog([&](QDialog& d) {
        shownAfter = t.elapsed();
        auto* busy = dynamic_cast<core::DatabaseBusyDialog*>(&d);
        if (!busy) {
            ADD_FAILURE() << "not the busy window: " << d.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Database busy"));
        EXPECT_FALSE(db->inTransaction());
        QTest::qWait(3 * core::DatabaseBusyDialog::TryAgainMs);
        EXPECT_GE(busy->tries(), 2);
        EXPECT_TRUE(d.isVisible());
        QTest::mouseClick(busy->cmd_StopWaiting, Qt::LeftButton);
        return d.result();
    });
    t.start();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_GE(shownAfter, 800);
    EXPECT_LT(shownAfter, 5000);
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("0 of the 2 units were saved; click Save to save the rest."));
    EXPECT_TRUE(recordsOf(QStringLiteral("E-100")).isEmpty());
    EXPECT_TRUE(w.cmd_PopSave->isEnabled());
    EXPECT_FALSE(w.cmd_reports->isEnabled());
    EXPECT_FALSE(db->inTransaction());

    answerDialog();
    bool closedByItself = false;
    prompter.onDialog([&](QDialog& d) {
        held->commit();
        held.reset();
        closedByItself = QTest::qWaitFor([&] { return !d.isVisible(); }, 3000);
        return d.result();
    });
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(closedByItself);
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompter.messages.size(), 1u);
    for (const QString& asset : {QStringLiteral("E-100"), QStringLiteral("E-101")})
        EXPECT_EQ(recordsOf(asset).size(), 1) << asset.toStdString();
    EXPECT_FALSE(w.worksheet().UnsavedReadings);
    EXPECT_TRUE(w.cmd_reports->isEnabled());
}

// The disk fills up while a hibernation writes: the first unit is
// hibernated, the second fails. Space freed and the readings finished, Save
// writes a complete record for every unit, and the first unit's hibernation
// record gives way to it: one record per unit, that one current, and the
// calibration is not offered for resuming.
TEST_P(WindowSaveTest, SaveAfterAPartlyFailedHibernateLeavesOneCurrentRecordPerUnit) {
    // The engines' own "disk full" refusal once one record of this datasheet
    // is in (a small disk cannot be made here without privileges).
    if (isPostgres()) {
        owner->exec(QStringLiteral(
            "CREATE FUNCTION zv.tsl_test_disk_full() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
            "IF (SELECT count(*) FROM zv.calibration WHERE c2320 = 'Bench DMM') >= 1 THEN "
            "RAISE EXCEPTION 'could not extend file: No space left on device' USING ERRCODE = '53100'; END IF; "
            "RETURN NEW; END $f$"));
        owner->exec(QStringLiteral("CREATE TRIGGER tsl_test_disk_full BEFORE INSERT ON zv.calibration FOR EACH ROW "
                                   "EXECUTE FUNCTION zv.tsl_test_disk_full()"));
    } else {
        owner->exec(QStringLiteral(
            "CREATE TRIGGER zv.tsl_test_disk_full BEFORE INSERT ON calibration WHEN (SELECT count(*) FROM "
            "calibration WHERE C2320 = 'Bench DMM') >= 1 BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    }
    frm_RunTime& w = openOnCalibrate();
    type(0, w.worksheet().FirstUUTCol, QStringLiteral("10.012"));
    prompter.answer(MsgAnswer::OK);
    answerDialog();
    QTest::mouseClick(w.cmd_SavePartial, Qt::LeftButton);
    QCoreApplication::processEvents();
    // The server's "disk full" is said in words with how far the save came,
    // in one window; SQLite's stand-in here is a trigger's refusal, which is
    // no full disk to the engine, and shows in the error window.
    ASSERT_EQ(prompter.errorWindows.size(), isPostgres() ? 0 : 1);
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[1].text,
              (isPostgres() ? QStringLiteral("The database cannot be written: the disk it is on is full. The readings "
                                             "are kept; once room has been made on the disk, the units not yet saved "
                                             "can be saved. ")
                            : QString()) +
                  QStringLiteral("1 of the 2 units were saved; click Hibernate to save the rest."));
    const QList<QStringList> hibernated = recordsOf(QStringLiteral("E-100"));
    ASSERT_EQ(hibernated.size(), 1);
    EXPECT_EQ(hibernated[0][2], QStringLiteral("h"));
    ASSERT_TRUE(recordsOf(QStringLiteral("E-101")).isEmpty());

    owner->exec(isPostgres() ? QStringLiteral("DROP TRIGGER tsl_test_disk_full ON zv.calibration")
                             : QStringLiteral("DROP TRIGGER zv.tsl_test_disk_full"));
    typeAll();
    ASSERT_TRUE(w.cmd_PopSave->isEnabled());
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.errorWindows.size(), isPostgres() ? 0 : 1)
        << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompter.messages.size(), 2u);
    QStringList keys;
    for (const QString& asset : {QStringLiteral("E-100"), QStringLiteral("E-101")}) {
        SCOPED_TRACE(asset.toStdString());
        const QList<QStringList> recs = recordsOf(asset);
        ASSERT_EQ(recs.size(), 1);
        EXPECT_EQ(recs[0][1], QStringLiteral("Y"));
        EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration c JOIN zv.inventory i ON "
                                               "i.mtag = c.mtag WHERE i.I4201 = ? AND c.C2339 = 1"),
                                {asset})
                      .toInt(),
                  1);
        EXPECT_EQ(owner->scalar(QStringLiteral("SELECT C2339 FROM zv.calibration WHERE ctag = ?"), {recs[0][0]}).toInt(), 1);
        EXPECT_EQ(rowsOf("standards", recs[0][0]), 1);
        EXPECT_EQ(rowsOf("results", recs[0][0]), 2);
        keys << recs[0][0];
    }
    // Nothing of the hibernation stays behind.
    EXPECT_EQ(rowsOf("standards", hibernated[0][0]), 0);
    EXPECT_EQ(rowsOf("results", hibernated[0][0]), 0);
    for (const HibernatedCalibration& h : listHibernated())
        EXPECT_NE(h.datasheetName, kDatasheet) << h.assetNumber.toStdString();
    EXPECT_EQ(w.calibration().SavedCTags, keys.join(QLatin1Char(',')));
}

// From the keyboard to the certificate: two units saved through the window,
// Reports, the certificate checked and previewed; each unit's certificate
// names the unit and shows its own readings, not the other's.
TEST_P(WindowSaveTest, TheCertificatesOfASavedCalibrationNameEachUnitAndItsReadings) {
    reports::resetReportInfo();
    reports::frm_Report_Called::setScreenHeightTwips(11520);
    const QString reportDir = tempPath() + QStringLiteral("/reports");
    ASSERT_TRUE(QDir().mkpath(reportDir));
    core::globals().ReportDirectory = reportDir;
    // The demo register offers the shipped certificate and results report.
    for (const char* f : {"rt_Certificate.rpt", "rt_Results.rpt"})
        ASSERT_TRUE(QFile::copy(test::shippedReport(QStringLiteral("reports/") + QString::fromLatin1(f)),
                                QDir(reportDir).filePath(QString::fromLatin1(f))));

    frm_RunTime& w = openOnCalibrate();
    typeAll();
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(recordsOf(QStringLiteral("E-101")).size(), 1);
    ASSERT_TRUE(w.cmd_reports->isEnabled());

    // The batch window: the certificate checked, then Preview; each report
    // window is written to a PDF file and closed.
    QStringList pdfs;
    int listed = 0;
    prompter.onDialog([&](QDialog& d) {
        auto* r = dynamic_cast<reports::frm_Reports_Inst_Runner*>(&d);
        if (!r) {
            ADD_FAILURE() << "not the batch window: " << d.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        r->show();
        listed = r->ListView1->topLevelItemCount();
        for (int i = 0; i < listed; ++i)
            if (r->ListView1->topLevelItem(i)->text(0) == QLatin1String("Calibration Certificate"))
                test::clickCheckBox(r->ListView1, i);
        QTest::mouseClick(r->cmd_Preview, Qt::LeftButton);
        return int(QDialog::Rejected);
    });
    for (int i = 0; i < 2; ++i)
        prompter.onDialog([&, i](QDialog& d) {
            auto* rw = dynamic_cast<reports::frm_Report_Called*>(&d);
            if (!rw) {
                ADD_FAILURE() << "not a report window: " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            if (rw->ReportViewer1->hasReport()) {
                pdfs << tempPath() + QStringLiteral("/certificate%1.pdf").arg(i + 1);
                reports::writePdf(*rw->ReportViewer1->report(), pdfs.last());
            }
            return int(QDialog::Rejected);
        });
    QTest::mouseClick(w.cmd_reports, Qt::LeftButton);
    EXPECT_EQ(listed, 2);
    ASSERT_EQ(pdfs.size(), 2);
    const QString first = test::squeezed(test::pdfText(pdfs[0]));
    const QString second = test::squeezed(test::pdfText(pdfs[1]));
    for (const char* expected : {"E-100", "E87-100", "10.012", "0.9987"})
        EXPECT_TRUE(first.contains(QLatin1String(expected))) << expected << "\n" << first.toStdString();
    for (const char* foreign : {"E-101", "9.996", "1.0031"})
        EXPECT_FALSE(first.contains(QLatin1String(foreign))) << foreign << "\n" << first.toStdString();
    for (const char* expected : {"E-101", "E87-101", "9.996", "1.0031"})
        EXPECT_TRUE(second.contains(QLatin1String(expected))) << expected << "\n" << second.toStdString();
    for (const char* foreign : {"E-100", "10.012", "0.9987"})
        EXPECT_FALSE(second.contains(QLatin1String(foreign))) << foreign << "\n" << second.toStdString();
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front().text.toStdString();

    reports::frm_Report_Called::setScreenHeightTwips(0);
    reports::resetReportInfo();
}

// Averaging stays off while the actual values are typed, by the button, the
// context menu and Ctrl+A alike, on the Actual cell and on a reading. Leaving
// the mode empties every reading, and Save follows the emptied worksheet;
// a Save that comes all the same writes nothing and says why.
TEST_P(WindowSaveTest, AWorksheetEmptiedBySetActualIsNeverSavedAsAPass) {
    frm_RunTime& w = openOnCalibrate();
    typeAll();
    ASSERT_TRUE(w.cmd_PopSave->isEnabled());
    ws::WorksheetCommands& c = *w.Commands;
    const ws::Worksheet& sheet = w.worksheet();
    const int a = sheet.FirstUUTCol;

    // Set Actual, "Actual - Set All", OK.
    QTest::mouseClick(w.cmdSetActual, Qt::LeftButton);
    QMenu* setAll = c.mnuPopup2;
    ASSERT_TRUE(QTest::qWaitFor([&] { return setAll->isVisible(); }, 2000));
    prompter.answer(MsgAnswer::OK);
    QTest::mouseClick(setAll, Qt::LeftButton, {}, setAll->actionGeometry(c.mnuSetActualAll).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.actualColumnShown(); }, 2000));
    EXPECT_FALSE(w.cmd_Average->isEnabled());
    EXPECT_FALSE(w.cmd_PopSave->isEnabled());

    // Ctrl+A on the Actual cell of the first step.
    QTableView* steps = w.Grid->pane(0);
    const QRect actual = steps->visualRect(w.Grid->model().index(0, ws::WsCol::Actual));
    ASSERT_TRUE(actual.isValid());
    QTest::mouseClick(steps->viewport(), Qt::LeftButton, {}, actual.center());
    QTest::keyClick(steps, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::processEvents();
    // Ctrl+A and the context menu on a reading of the first step.
    QTableView* units = w.Grid->pane(1);
    const QRect reading = units->visualRect(w.Grid->model().index(0, a));
    QTest::mouseClick(units->viewport(), Qt::LeftButton, {}, reading.center());
    QTest::keyClick(units, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.cmd_Average->isEnabled());
    QMenu* opened = nullptr;
    c.popupMenu = [&](QMenu* m, const QPoint&) { opened = m; };
    QContextMenuEvent right(QContextMenuEvent::Mouse, reading.center(), units->viewport()->mapToGlobal(reading.center()));
    QCoreApplication::sendEvent(units->viewport(), &right);
    ASSERT_EQ(opened, c.mnuPopup);
    EXPECT_FALSE(c.mnu_AvgReadings->isEnabled());
    c.mnu_AvgReadings->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.dialogTitles.isEmpty()) << prompter.dialogTitles.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(sheet.cellText(0, ws::WsCol::Actual), QStringLiteral("10"));
    EXPECT_EQ(sheet.numMeas(0, a), 0);
    EXPECT_FALSE(w.cmd_PopSave->isEnabled());
    EXPECT_FALSE(sheet.UnsavedReadings);

    // Set Actual again: every reading is emptied, and nothing is left to save.
    QTest::mouseClick(w.cmdSetActual, Qt::LeftButton);
    ASSERT_FALSE(c.actualColumnShown());
    for (int r = 0; r < 2; ++r)
        for (int col : {a, a + 2}) EXPECT_EQ(sheet.cellText(r, col), QString()) << r << "," << col;
    EXPECT_FALSE(w.cmd_PopSave->isEnabled());
    EXPECT_TRUE(w.cmd_SavePartial->isEnabled());   // the datasheet allows hibernation
    EXPECT_TRUE(w.cmd_Average->isEnabled());

    // A Save all the same (as the closing question's would be): refused
    // before its dialog, nothing written.
    prompter.messages.clear();
    EXPECT_FALSE(w.cmd_PopSave_Click());
    EXPECT_TRUE(prompter.dialogTitles.isEmpty()) << prompter.dialogTitles.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("The calibration cannot be saved: readings are missing."));
    EXPECT_TRUE(recordsOf(QStringLiteral("E-100")).isEmpty());
    EXPECT_TRUE(recordsOf(QStringLiteral("E-101")).isEmpty());
    EXPECT_FALSE(w.cmd_PopSave->isEnabled());
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
}

// A reading that holds a digit past its step's places is no reading yet:
// Hibernate says so beside it, asks nothing and writes nothing, and the keys
// stay in it. Before, the step was hibernated Incomplete while the locked
// worksheet went on showing 1.00019, and nothing said it was not kept.
// Mended, the reading typed is hibernated (its entry still open: Hibernate
// commits it first, as Save does).
TEST_P(WindowSaveTest, AReadingHeldWithARefusedDigitIsSaidBeforeHibernating) {
    frm_RunTime& w = openOnCalibrate();
    const int a = w.worksheet().FirstUUTCol;
    type(0, a, QStringLiteral("10.012"));
    ASSERT_TRUE(w.cmd_SavePartial->isEnabled());
    // The 1 V step takes four decimals.
    QTableView* units = w.Grid->pane(1);
    QTest::mouseClick(units->viewport(), Qt::LeftButton, {}, units->visualRect(w.Grid->model().index(1, a)).center());
    QTest::keyClicks(units, QStringLiteral("1"));
    QLineEdit* held = w.Grid->delegate()->openEditor();
    ASSERT_TRUE(held);
    QTest::keyClicks(held, QStringLiteral(".00019"));
    ASSERT_TRUE(platform::holdsOtherDecimalSign(held));
    platform::hideNote();
    QTest::mouseClick(w.cmd_SavePartial, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.messages.empty()) << "a question came with a reading held";
    EXPECT_TRUE(prompter.dialogTitles.isEmpty()) << prompter.dialogTitles.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(recordsOf(QStringLiteral("E-100")).isEmpty());
    ASSERT_EQ(w.Grid->delegate()->openEditor(), held);
    EXPECT_EQ(held->text(), QStringLiteral("1.00019"));
    EXPECT_EQ(QApplication::focusWidget(), held);
    EXPECT_TRUE(test::noteBeside(held));
    EXPECT_EQ(test::noteText(),
              platform::refusedSignRule(ws::placesRule(ws::Decimals::upTo(4)), QStringLiteral("9")));
    EXPECT_TRUE(w.cmd_SavePartial->isEnabled());

    QTest::keyClick(held, Qt::Key_Backspace);
    prompter.answer(MsgAnswer::OK);
    answerDialog();
    QTest::mouseClick(w.cmd_SavePartial, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    const QList<QStringList> records = recordsOf(QStringLiteral("E-100"));
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0][2], QStringLiteral("h"));
    const platform::RowSet r = owner->select(
        QStringLiteral("SELECT uut_ind, test_status FROM zv.results WHERE ctag = ? AND test_step = '2'"), {records[0][0]});
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(core::readNumber(r.text(0, QStringLiteral("uut_ind")), QStringLiteral(".")), 1.0001);
    EXPECT_EQ(r.text(0, QStringLiteral("test_status")), QStringLiteral("Pass"));
}

// Escape (or the close box) at "Asset number ... has failed. ... enter the
// As-Left data?", in the real message box, goes back to the readings as Yes
// does: the unit's As-Left column is shown and takes the next keys. Before,
// it counted as No and the save dialog came with Save focused: one more
// Return saved the failed unit without its As-Left readings.
TEST_P(WindowSaveTest, EscapeAtTheAsLeftQuestionGoesBackToTheReadings) {
    for (const test::LeaveBy how : {test::LeaveBy::EscapeKey, test::LeaveBy::CloseButton}) {
        SCOPED_TRACE(how == test::LeaveBy::EscapeKey ? "Escape" : "close button");
        frm_RunTime& w = openOnCalibrate();
        const int a = w.worksheet().FirstUUTCol;
        type(0, a, QStringLiteral("10.2"));   // E-100 fails
        type(1, a, QStringLiteral("0.9987"));
        type(0, a + 2, QStringLiteral("9.996"));
        type(1, a + 2, QStringLiteral("1.0031"));
        ASSERT_TRUE(w.cmd_PopSave->isEnabled());
        const qsizetype before = recordsOf(QStringLiteral("E-100")).size();
        // A save dialog would wait for the user: closed at once, and said.
        QStringList dialogs;
        std::optional<test::ModalAnswer> guard;
        guard.emplace(
            [] {
                QWidget* d = test::ModalAnswer::modalWindow();
                return qobject_cast<QMessageBox*>(d) ? nullptr : d;
            },
            [](QWidget& d) {
                if (auto* dialog = qobject_cast<QDialog*>(&d)) dialog->reject();
                else d.close();
            });
        guard->shown = [&dialogs](QWidget& d) { dialogs << d.windowTitle(); };
        {
            test::RealMessageBoxes boxes(how);
            QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Asset number 'E-100' has failed.\r\nDo you want to "
                                                              "correct the problem, then enter the As-Left data?")});
            EXPECT_FALSE(boxes.stuck());
        }
        guard.reset();
        EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(recordsOf(QStringLiteral("E-100")).size(), before);
        ASSERT_TRUE(w.worksheet().shownInUnitPane(a + 1)) << "the As-Left column is not shown";
        EXPECT_EQ(w.Grid->currentColumn(), a + 1);
        EXPECT_EQ(w.worksheet().cellText(0, a), QStringLiteral("10.200"));
        // The As-Left reading typed, the save writes the unit with it.
        type(0, a + 1, QStringLiteral("10.01"));
        ASSERT_TRUE(w.cmd_PopSave->isEnabled());
        answerDialog();
        QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
        const QList<QStringList> records = recordsOf(QStringLiteral("E-100"));
        ASSERT_EQ(records.size(), before + 1);
        EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM zv.results WHERE ctag = ? AND test_step LIKE "
                                               "'%(as-left)'"),
                                {records.last()[0]})
                      .toInt(),
                  1);
        window.reset();
    }
}

// A datasheet whose steps take no reading (labels only) is complete at once:
// Clear Cell (Ctrl+X) enables Save. Its units have no reading, so the Save
// writes no record that says they passed.
TEST_P(WindowSaveTest, UnitsWithoutAnyReadingAreNotSaved) {
    storeDatasheet(QStringLiteral("Labels only"), QStringLiteral("1.0"),
                   {{7, "", "Visual inspection", nullptr, nullptr, nullptr, nullptr, 0},
                    {8, "", "See the maker's manual", nullptr, nullptr, nullptr, nullptr, 0}});
    frm_RunTime& w = openOnCalibrate(QStringLiteral("Labels only"), {QStringLiteral("E-100")});
    ASSERT_EQ(w.currentTab(), 1);

    QTableView* units = w.Grid->pane(1);
    const QRect cell = units->visualRect(w.Grid->model().index(0, w.worksheet().FirstUUTCol));
    QTest::mouseClick(units->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::keyClick(units, Qt::Key_X, Qt::ControlModifier);
    ASSERT_TRUE(w.cmd_PopSave->isEnabled());
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    const platform::RowSet r = owner->select(
        QStringLiteral("SELECT c.C2323 FROM zv.calibration c JOIN zv.inventory i ON i.mtag = c.mtag "
                       "WHERE i.I4201 = ? AND c.C2320 = ?"),
        {QStringLiteral("E-100"), QStringLiteral("Labels only")});
    EXPECT_EQ(r.rowCount(), 0);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("The calibration cannot be saved: readings are missing."));
    EXPECT_FALSE(w.cmd_PopSave->isEnabled());
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
}

// In a "," language a minus typed over a reading starts a new number, as a
// digit does: 16,001 in the cell, `-16,002` Return is stored -16.002 (it was
// the sign before the old reading with the new digits run on, -16,001).
TEST_P(WindowSaveTest, AMinusTypedOverAReadingIsStoredAsTheNewNumber) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    // The failed unit is offered no As-Left column at Save.
    core::appOptions().DisableAsLeft = true;
    frm_RunTime& w = openOnCalibrate();
    const int a = w.worksheet().FirstUUTCol, b = a + 2;
    type(0, a, QStringLiteral("16,001"));
    ASSERT_EQ(w.worksheet().cellText(0, a), QStringLiteral("16,001"));
    type(0, a, QStringLiteral("-16,002"));
    EXPECT_EQ(w.worksheet().cellText(0, a), QStringLiteral("-16,002"));
    EXPECT_EQ(w.worksheet().mark(0, a), QStringLiteral("fail"));
    type(1, a, QStringLiteral("0,9987"));
    type(0, b, QStringLiteral("9,996"));
    type(1, b, QStringLiteral("1,0031"));
    ASSERT_TRUE(w.cmd_PopSave->isEnabled());
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    const QList<QStringList> e100 = recordsOf(QStringLiteral("E-100"));
    ASSERT_EQ(e100.size(), 1) << (prompter.messages.empty() ? std::string() : prompter.messages.back().text.toStdString());
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT uut_ind FROM zv.results WHERE ctag = ? AND test_step = '1'"),
                            {e100[0][0]})
                  .toString(),
              QStringLiteral("-16.002"));
}

// A reading opened by F2 or a double-click is edited, not typed over: the
// caret stands after it and the keys change it (10,01 F2, Backspace, 2 is
// 10,012; 0,998 double-clicked, 7 is 0,9987: a digit typed there replaced
// the reading, 7,0000, and failed the unit). Save stores what the cells
// showed.
TEST_P(WindowSaveTest, AReadingOpenedByF2OrADoubleClickIsEditedAndSavedAsShown) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    core::appOptions().DisableAsLeft = true;
    frm_RunTime& w = openOnCalibrate();
    const int a = w.worksheet().FirstUUTCol, b = a + 2;
    QTableView* v = w.Grid->pane(1);
    type(0, a, QStringLiteral("10,01"));
    type(1, a, QStringLiteral("0,998"));
    ASSERT_EQ(w.worksheet().cellText(0, a), QStringLiteral("10,010"));
    ASSERT_EQ(w.worksheet().cellText(1, a), QStringLiteral("0,9980"));
    const auto centre = [&](int row, int col) { return v->visualRect(w.Grid->model().index(row, col)).center(); };
    // F2 on the first, Backspace and 2.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, centre(0, a));
    QTest::keyClick(v, Qt::Key_F2);
    QLineEdit* e = w.Grid->delegate()->openEditor();
    ASSERT_TRUE(e);
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClick(e, '2');
    EXPECT_EQ(e->text(), QStringLiteral("10,012"));
    QTest::keyClick(e, Qt::Key_Return);
    QCoreApplication::processEvents();
    // A double-click on the second: its 0 past the places goes, and 7.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, centre(1, a));
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, centre(1, a));
    e = w.Grid->delegate()->openEditor();
    ASSERT_TRUE(e);
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClick(e, '7');
    EXPECT_EQ(e->text(), QStringLiteral("0,9987"));
    QTest::keyClick(e, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.worksheet().cellText(0, a), QStringLiteral("10,012"));
    EXPECT_EQ(w.worksheet().cellText(1, a), QStringLiteral("0,9987"));
    EXPECT_EQ(w.worksheet().mark(1, a), QStringLiteral("pass"));
    type(0, b, QStringLiteral("9,996"));
    type(1, b, QStringLiteral("1,0031"));
    ASSERT_TRUE(w.cmd_PopSave->isEnabled());
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    const QList<QStringList> e100 = recordsOf(QStringLiteral("E-100"));
    ASSERT_EQ(e100.size(), 1);
    const auto stored = [&](const char* step, const char* column) {
        return owner->scalar(QStringLiteral("SELECT %1 FROM zv.results WHERE ctag = ? AND test_step = ?").arg(QLatin1String(column)),
                             {e100[0][0], QString::fromLatin1(step)})
            .toString();
    };
    EXPECT_EQ(stored("1", "uut_ind"), QStringLiteral("10.012"));
    EXPECT_EQ(stored("2", "uut_ind"), QStringLiteral("0.9987"));
    EXPECT_EQ(stored("2", "test_status").trimmed().toLower().left(1), QStringLiteral("p"));
}

TSL_DB_TEST_SUITE(WindowSaveTest);

} // namespace
