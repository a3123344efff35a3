// What the calibration window keeps from being lost or stored wrongly (both
// engines), through its real widgets: the commands that the Set-Actual mode
// turns off stay off by every route and nothing is saved while the actual
// values are typed; New after a save that a failure stopped asks before it
// drops the readings; averaged readings lock the Setup tab as typed ones do.
#include "cal_support.h"
#include "window_save_support.h"
#include "text_entry.h"
#include "window_support.h"
#include "calibration/ui/frm_runtime.h"
#include "platform/ui/masked_edit.h"
#include "worksheet/ui/frm_AvgReadings_2.h"
#include "worksheet/ui/worksheet_commands.h"
#include "worksheet/ui/worksheet_grid.h"
#include "worksheet/worksheet.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace tsl;
using namespace tsl::cal;
using platform::MsgAnswer;

namespace {

class WindowGuardTest : public test::WindowSaveFixture {
protected:
    // "Set Actual", "Actual - Set All", OK: the Actual column open.
    void enterSetActualMode(frm_RunTime& w) {
        ws::WorksheetCommands& c = *w.Commands;
        QTest::mouseClick(w.cmdSetActual, Qt::LeftButton);
        QMenu* setAll = c.mnuPopup2;
        ASSERT_TRUE(QTest::qWaitFor([&] { return setAll->isVisible(); }, 2000));
        prompter.answer(MsgAnswer::OK);
        QTest::mouseClick(setAll, Qt::LeftButton, {}, setAll->actionGeometry(c.mnuSetActualAll).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.actualColumnShown(); }, 2000));
    }
    // A mouse click on a cell of a pane.
    void click(frm_RunTime& w, int split, int row, int col) {
        QTableView* v = w.Grid->pane(split);
        const QRect r = v->visualRect(w.Grid->model().index(row, col));
        ASSERT_TRUE(r.isValid()) << row << "," << col;
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
    }
    // The menu a right click on a reading opens (nullptr: none).
    QMenu* rightClick(frm_RunTime& w, int row, int col) {
        QMenu* opened = nullptr;
        w.Commands->popupMenu = [&](QMenu* m, const QPoint&) { opened = m; };
        QTableView* units = w.Grid->pane(1);
        const QRect r = units->visualRect(w.Grid->model().index(row, col));
        QTest::mouseClick(units->viewport(), Qt::RightButton, {}, r.center());
        QContextMenuEvent right(QContextMenuEvent::Mouse, r.center(), units->viewport()->mapToGlobal(r.center()));
        QCoreApplication::sendEvent(units->viewport(), &right);
        return opened;
    }
    QString resultOf(const QString& asset, const char* step, const char* column) {
        const QString ctag = recordsOf(asset).value(0).value(0);
        return owner
            ->scalar(QStringLiteral("SELECT %1 FROM zv.results WHERE ctag = ? AND test_step = ?").arg(QLatin1String(column)),
                     {ctag, QString::fromLatin1(step)})
            .toString();
    }
};

// While the actual values are typed, the commands the mode turns off are off
// by every route: the cell menu shows them off, and neither a stale menu
// item, nor Ctrl+I, Ctrl+N, Ctrl+X, Delete, Backspace, the space bar and F2,
// nor a call changes a reading, a note or the As-Left column, and no editor
// opens on a reading. Save and Hibernate stay off until the mode
// ends, whatever is done on the readings; a Save or Hibernate called all the
// same writes nothing. Leaving the mode applies the actual value, and what
// is then saved is what the worksheet shows: the actual and its limits.
TEST_P(WindowGuardTest, SetActualModeKeepsItsCommandsAndSaveOffUntilTheValuesAreApplied) {
    frm_RunTime& w = openOnCalibrate();
    typeAll();
    ASSERT_TRUE(w.cmd_PopSave->isEnabled());
    ws::WorksheetCommands& c = *w.Commands;
    const ws::Worksheet& sheet = w.worksheet();
    const int a = sheet.FirstUUTCol, b = a + 2;

    enterSetActualMode(w);
    prompter.messages.clear();   // the mode's own notice
    EXPECT_FALSE(w.cmd_PopSave->isEnabled());
    EXPECT_FALSE(w.cmd_SavePartial->isEnabled());

    // The cell menu of a reading: every command there is off.
    ASSERT_EQ(rightClick(w, 1, b), c.mnuPopup);
    for (QAction* item : {c.mnuAdd_As_Left, c.mnu_RemoveAs_Left, c.mnuClearCell, c.mnuTestNA, c.mnu_AvgReadings,
                          c.mnuInsertComment, c.mnuDeleteComment})
        EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();

    // The actual value of the second step typed into its Actual cell.
    click(w, 0, 1, ws::WsCol::Actual);
    QTest::keyClicks(w.Grid->pane(0), QStringLiteral("1"));
    QLineEdit* editor = w.Grid->delegate(0)->openEditor();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral(".0004"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet.cellText(1, ws::WsCol::Actual), QStringLiteral("1.0004"));

    // Every other route to the reading commands, on a reading.
    click(w, 1, 1, b);
    QTableView* units = w.Grid->pane(1);
    for (QAction* item : {c.mnuTestNA, c.mnuClearCell, c.mnuInsertComment, c.mnuAdd_As_Left}) {
        item->trigger();
        QCoreApplication::processEvents();
    }
    for (Qt::Key key : {Qt::Key_I, Qt::Key_N, Qt::Key_X}) QTest::keyClick(units, key, Qt::ControlModifier);
    for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Space, Qt::Key_F2}) QTest::keyClick(units, key);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Grid->delegate(1)->openEditor(), nullptr);
    EXPECT_EQ(sheet.cellText(1, b), QStringLiteral("1.0031"));
    EXPECT_EQ(sheet.mark(1, b), ws::Mark::Pass);
    EXPECT_FALSE(sheet.hasNote(1, b));
    EXPECT_FALSE(sheet.shownInUnitPane(b + 1));
    EXPECT_TRUE(prompter.dialogTitles.isEmpty()) << prompter.dialogTitles.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front().text.toStdString();
    EXPECT_FALSE(w.cmd_PopSave->isEnabled());
    EXPECT_FALSE(w.cmd_SavePartial->isEnabled());

    // Save and Hibernate called all the same: nothing asked, nothing written.
    EXPECT_FALSE(w.cmd_PopSave_Click());
    w.cmd_SavePartial_Click();
    EXPECT_TRUE(prompter.dialogTitles.isEmpty()) << prompter.dialogTitles.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front().text.toStdString();
    EXPECT_TRUE(recordsOf(QStringLiteral("E-100")).isEmpty());
    EXPECT_TRUE(recordsOf(QStringLiteral("E-101")).isEmpty());
    EXPECT_FALSE(w.cmd_PopSave->isEnabled());
    EXPECT_FALSE(w.cmd_SavePartial->isEnabled());

    // The mode ends: the step shows its actual value and shifted limits, the
    // readings are gone and are taken again against them.
    QTest::mouseClick(w.cmdSetActual, Qt::LeftButton);
    ASSERT_FALSE(c.actualColumnShown());
    EXPECT_EQ(sheet.cellText(1, ws::WsCol::TestValue), QStringLiteral("@1.0004 V"));
    const QString limits = sheet.cellText(1, ws::WsCol::Limits);
    EXPECT_TRUE(limits.contains(QLatin1String("0.9954")) && limits.contains(QLatin1String("1.0054")))
        << limits.toStdString();
    EXPECT_TRUE(sheet.cellText(1, b).isEmpty());
    type(0, a, QStringLiteral("10.012"));
    type(1, a, QStringLiteral("1.0005"));
    type(0, b, QStringLiteral("9.996"));
    type(1, b, QStringLiteral("1.0010"));
    ASSERT_TRUE(w.cmd_PopSave->isEnabled());
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(recordsOf(QStringLiteral("E-101")).size(), 1);
    EXPECT_EQ(recordsOf(QStringLiteral("E-101"))[0][1], QStringLiteral("Y"));
    EXPECT_EQ(resultOf(QStringLiteral("E-101"), "2", "sys_actual"), QStringLiteral("1.0004"));
    EXPECT_EQ(resultOf(QStringLiteral("E-101"), "2", "lower_limit"), QStringLiteral("0.9954"));
    EXPECT_EQ(resultOf(QStringLiteral("E-101"), "2", "upper_limit"), QStringLiteral("1.0054"));
    EXPECT_EQ(resultOf(QStringLiteral("E-101"), "1", "sys_actual"), QStringLiteral("10"));
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
}

// New after a save that a failure stopped asks as closing does: Cancel keeps
// the readings and the units, No drops them, Yes saves the rest first.
TEST_P(WindowGuardTest, NewAfterAFailedSaveAsksBeforeDroppingTheReadings) {
    struct Case {
        MsgAnswer answer;
        bool kept;
    };
    for (const Case& k : {Case{MsgAnswer::Cancel, true}, Case{MsgAnswer::No, false}, Case{MsgAnswer::Yes, false}}) {
        SCOPED_TRACE(int(k.answer));
        prompter.messages.clear();
        frm_RunTime& w = openOnCalibrate();
        typeAll();
        auto db = core::session().MainConnection;
        test::refuseSecondRecord(db);
        answerDialog();
        QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
        QCoreApplication::processEvents();
        db->setBeforeStatement(nullptr);
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, QStringLiteral("1 of the 2 units were saved; click Save to save the rest."));
        ASSERT_TRUE(w.cmd_New->isEnabled());

        prompter.answer(k.answer);
        if (k.answer == MsgAnswer::Yes) answerDialog();
        QTest::mouseClick(w.cmd_New, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_EQ(prompter.messages.size(), 2u);
        EXPECT_EQ(prompter.messages[1].text, QStringLiteral("The calibration data has not been saved. Save it now?"));
        if (k.kept) {
            EXPECT_EQ(w.currentTab(), 1);
            EXPECT_EQ(w.setup().units().size(), 2u);
            EXPECT_EQ(w.worksheet().cellText(0, w.worksheet().FirstUUTCol), QStringLiteral("10.012"));
            EXPECT_TRUE(w.worksheet().UnsavedReadings);
            EXPECT_TRUE(w.cmd_PopSave->isEnabled());
        } else {
            EXPECT_EQ(w.currentTab(), 0);
            EXPECT_TRUE(w.setup().units().empty());
            EXPECT_FALSE(w.worksheet().UnsavedReadings);
        }
        // Only Yes wrote the second unit.
        EXPECT_EQ(recordsOf(QStringLiteral("E-101")).size(), k.answer == MsgAnswer::Yes ? 1 : 0);
        window.reset();
    }
}

// A reading put in by averaging alone is a reading: the Setup tab is locked
// as after a typed one, and a click on it keeps the readings.
TEST_P(WindowGuardTest, AveragedReadingsLockTheSetupTab) {
    frm_RunTime& w = openOnCalibrate();
    const int a = w.worksheet().FirstUUTCol;
    ASSERT_TRUE(w.TabStrip1->isEnabled());
    click(w, 1, 0, a);
    ASSERT_TRUE(w.cmd_Average->isEnabled());
    prompter.onDialog([](QDialog& d) {
        auto* dlg = dynamic_cast<ws::frm_AvgReadings_2*>(&d);
        if (!dlg) {
            ADD_FAILURE() << "not the averaging dialog: " << d.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        for (const char* r : {"10.006", "10.004"}) {
            dlg->nb_Reading->selectAll();
            QTest::keyClicks(dlg->nb_Reading, QLatin1String(r));
            QTest::keyClick(dlg->nb_Reading, Qt::Key_Return);
        }
        QTest::mouseClick(dlg->OKButton, Qt::LeftButton);
        return dlg->result();
    });
    QTest::mouseClick(w.cmd_Average, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(w.worksheet().cellText(0, a), QStringLiteral("10.005"));
    EXPECT_EQ(w.worksheet().numMeas(0, a), 2);
    EXPECT_TRUE(w.worksheet().UnsavedReadings);
    EXPECT_FALSE(w.TabStrip1->isEnabled());

    QTest::mouseClick(w.TabStrip1, Qt::LeftButton, {}, w.TabStrip1->tabRect(0).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(w.currentTab(), 1);
    EXPECT_EQ(w.worksheet().cellText(0, a), QStringLiteral("10.005"));
    EXPECT_EQ(w.worksheet().numMeas(0, a), 2);
}

// A datasheet that begins with a label: the Calibrate tab puts the cursor on
// the first step, so the first reading typed without a click is taken, not
// dropped on the label.
TEST_P(WindowGuardTest, TheFirstReadingTypedLandsOnTheFirstStepNotOnALabel) {
    storeDatasheet(QStringLiteral("Labelled DMM"), QStringLiteral("1.0"),
                   {{7, "", "DC voltage", nullptr, nullptr, nullptr, nullptr, 0},
                    {1, "1", "DC volts 10 V", "10", "V", "9.95", "10.05", 3}});
    frm_RunTime& w = openOnCalibrate(QStringLiteral("Labelled DMM"), {QStringLiteral("E-100")});
    const int a = w.worksheet().FirstUUTCol;
    QTableView* units = w.Grid->pane(1);
    EXPECT_EQ(units->currentIndex(), w.Grid->model().index(1, a));
    QTest::keyClicks(units, QStringLiteral("1"));
    QLineEdit* editor = w.Grid->delegate()->openEditor();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("0.012"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.worksheet().cellText(1, a), QStringLiteral("10.012"));
    EXPECT_TRUE(w.worksheet().cellText(0, a).isEmpty());
    EXPECT_TRUE(w.cmd_PopSave->isEnabled());
}

TEST_P(WindowGuardTest, AKeyTypedOnALabelClickedIsSaidAndChangesNothing) {
    storeDatasheet(QStringLiteral("Labelled DMM"), QStringLiteral("1.0"),
                   {{7, "", "DC voltage", nullptr, nullptr, nullptr, nullptr, 0},
                    {1, "1", "DC volts 10 V", "10", "V", "9.95", "10.05", 3}});
    frm_RunTime& w = openOnCalibrate(QStringLiteral("Labelled DMM"), {QStringLiteral("E-100")});
    const int a = w.worksheet().FirstUUTCol;
    click(w, 1, 0, a);
    QTableView* units = w.Grid->pane(1);
    ASSERT_EQ(units->currentIndex(), w.Grid->model().index(0, a));
    QTest::keyClicks(units, QStringLiteral("5"));
    QCoreApplication::processEvents();
    // The label says so at the row; nothing is typed, the set-up stays open
    // and nothing counts as unsaved.
    EXPECT_TRUE(test::noteBeside(units->viewport()));
    EXPECT_EQ(test::noteText(), QStringLiteral("This row takes no reading."));
    EXPECT_TRUE(w.worksheet().cellText(0, a).isEmpty());
    EXPECT_FALSE(w.worksheet().UnsavedReadings);
    EXPECT_TRUE(w.TabStrip1->isEnabled());
    EXPECT_FALSE(w.Grid->delegate()->openEditor());
}

TSL_DB_TEST_SUITE(WindowGuardTest);

} // namespace
