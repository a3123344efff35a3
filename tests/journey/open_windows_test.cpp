// What the main window offers while a working window is open. Each working
// window is opened by the main window's own command, given work, and closed
// by its close box; every answer of its closing question that keeps it open
// (Cancel, Escape, "Resume the calibration?"'s Yes, a Yes whose save does
// not complete) must leave the main window offering no command that opens
// another working window: not by its menu item, its key or its toolbar
// button. Every other command stays as the user's rights gave it, and when
// the window finally closes, everything is as before it opened.
#include "../calibration/cal_support.h"
#include "journey_support.h"
#include "dialog_check.h"

#include "core/ui/work_window.h"
#include "datasheet/store.h"
#include "designer/ui/frm_editor.h"
#include "designer/ui/step_grid.h"
#include "instructions/ui/frm_WordProcessor.h"
#include "library/batch_rows.h"
#include "library/ui/batch_grid.h"
#include "library/ui/frm_ApproveDS.h"
#include "library/ui/frm_Assign_Datasheets.h"
#include "richtext/ui/word_processor.h"
#include "viewer/ui/frm_view_results.h"

#include <QMap>
#include <QPointer>
#include <QTableView>
#include <functional>

using namespace tsl;
using platform::MsgAnswer;

namespace {

// The commands that open a working window, with the keys that give them.
struct WorkCommand {
    const char* name;
    QKeySequence key;
};
const WorkCommand kOpensWorkingWindow[] = {
    {"mnu_Calibrate_Select_Procedure", QKeySequence(Qt::Key_F2)},
    {"mnuPrintDatasheet", {}},
    {"mnuReportBrowser", QKeySequence(Qt::Key_F3)},
    {"mnuDesignDS", QKeySequence(Qt::Key_F6)},
    {"mnuInst", QKeySequence(Qt::Key_F7)},
    {"mnuApproveDS", {}},
    {"mnuAssignDS", QKeySequence(Qt::CTRL | Qt::Key_A)},
    {"mnuDeleteDatasheet", {}},
    {"mnuDeleteInstructions", {}},
    {"mnuResultsViewer", QKeySequence(Qt::CTRL | Qt::Key_R)},
    {"mnuOptions", {}},
    {"cmd_Cal", {}},
    {"cmd_InstReports", {}},
    {"cmd_Design", {}},
};

bool opensWorkingWindow(const QString& name) {
    for (const WorkCommand& c : kOpensWorkingWindow)
        if (name == QLatin1String(c.name)) return true;
    return false;
}

// Every command of the main window by name: the items of its menus (not the
// menus' titles, which a calibration window or viewer greys while it is
// active) and the toolbar's three buttons.
QMap<QString, bool> commandStates(shell::Main& m) {
    QMap<QString, bool> states;
    for (QAction* a : m.findChildren<QAction*>())
        if (!a->objectName().isEmpty() && !a->isSeparator() && !a->menu()) states.insert(a->objectName(), a->isEnabled());
    for (QToolButton* b : {m.cmd_Cal, m.cmd_InstReports, m.cmd_Design}) states.insert(b->objectName(), b->isEnabled());
    return states;
}

// What a closing question is answered with, to keep the window.
enum class Keep { Cancel, Escape, Resume, YesSaveCancelled };
const char* nameOf(Keep k) {
    switch (k) {
    case Keep::Cancel: return "Cancel";
    case Keep::Escape: return "Escape";
    case Keep::Resume: return "Yes (resume)";
    case Keep::YesSaveCancelled: return "Yes, its save cancelled";
    }
    return "";
}

const QString kDatasheet = QStringLiteral("DMM 4-wire");

class OpenWindowsTest : public test::JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(ds::DatasheetStore(*owner)
                        .save(test::datasheetOf(kDatasheet, QStringLiteral("2.0"), test::meterSteps()), {})
                        .ok());
        owner->exec(QStringLiteral("UPDATE zv.tsl_DatasheetMgr SET Approved = 1"));
        // Every command by the rights: the approval system on, and Assign
        // for the administrator's level.
        owner->exec(QStringLiteral("UPDATE zv.tsl_options SET enableapproval = 1"));
        owner->exec(QStringLiteral("UPDATE zv.qx7_customiz SET slevels = '' WHERE fldnum = '4241'"));
    }

    void script(Keep k) {
        switch (k) {
        case Keep::Cancel: prompter.answer(MsgAnswer::Cancel); break;
        case Keep::Escape: prompter.escape(); break;
        case Keep::Resume: prompter.answer(MsgAnswer::Yes); break;
        case Keep::YesSaveCancelled:
            prompter.answer(MsgAnswer::Yes);
            prompter.onDialog([](QDialog& d) {
                auto* dialog = dynamic_cast<cal::frm_Save_Cal*>(&d);
                if (!dialog) {
                    ADD_FAILURE() << "not the post-calibration dialog: " << d.windowTitle().toStdString();
                    return int(QDialog::Rejected);
                }
                QTest::mouseClick(dialog->cmd_Cancel, Qt::LeftButton);
                return d.result();
            });
            break;
        }
    }

    // The window closed by its close box and kept by each answer: after each,
    // the commands that open a working window are off, the rest as before.
    // `byKeys`: the main window is the active window meanwhile, so its keys
    // and buttons are tried too (they must open nothing).
    void keepEachWay(const std::vector<Keep>& keeping, const QMap<QString, bool>& before,
                     const std::function<void()>& closeBox, const std::function<bool()>& stillOpen, bool byKeys) {
        for (const Keep k : keeping) {
            SCOPED_TRACE(nameOf(k));
            const size_t asked = prompter.messages.size();
            script(k);
            closeBox();
            QCoreApplication::processEvents();
            EXPECT_EQ(prompter.messages.size(), asked + 1) << messages().toStdString();
            ASSERT_TRUE(stillOpen()) << "the window was closed";
            const QMap<QString, bool> now = commandStates(*main);
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                EXPECT_EQ(now.value(it.key()), opensWorkingWindow(it.key()) ? false : it.value()) << it.key().toStdString();
            if (!byKeys) continue;
            const qsizetype windows = main->mdiArea()->subWindowList().size();
            const QStringList dialogs = prompter.dialogTitles;
            for (const WorkCommand& c : kOpensWorkingWindow) {
                if (c.key.isEmpty()) continue;
                QTest::keySequence(main.get(), c.key);
                QCoreApplication::processEvents();
            }
            for (QToolButton* b : {main->cmd_Cal, main->cmd_InstReports, main->cmd_Design})
                QTest::mouseClick(b, Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_EQ(main->mdiArea()->subWindowList().size(), windows);
            EXPECT_EQ(prompter.dialogTitles, dialogs);
        }
    }
};

// The calibration window (not complete: "Resume the calibration?"; complete
// and not saved: "Save it now?") and the results viewer with a view not
// saved, inside the main window.
TEST_P(OpenWindowsTest, AFrameWindowKeptAtItsClosingQuestionKeepsEveryOtherWorkingWindowAway) {
    enum class Work { Incomplete, Complete, View };
    struct Case {
        const char* name;
        Work work;
        std::vector<Keep> keeping;
        const test::Language& language;
    } const cases[] = {
        {"calibration not complete", Work::Incomplete, {Keep::Resume, Keep::Escape}, test::kLanguages[0]},
        {"calibration not complete, in German", Work::Incomplete, {Keep::Resume}, test::kLanguages[4]},
        {"calibration not saved", Work::Complete, {Keep::Cancel, Keep::Escape, Keep::YesSaveCancelled},
         test::kLanguages[0]},
        {"view not saved", Work::View, {Keep::Cancel, Keep::Escape}, test::kLanguages[0]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner->exec(QStringLiteral("DELETE FROM zv.tsl_Viewers"));
        QFile ini(tempPath() + QStringLiteral("/quorvin.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QStringLiteral("[startup]\r\nreport_dir=%1\r\n[TSL]\r\nlanguage=%2\r\n")
                      .arg(reportDir, QString::fromUtf8(c.language.name))
                      .toUtf8());
        ini.close();
        start(QStringLiteral("admin"));
        const QMap<QString, bool> before = commandStates(*main);
        for (const WorkCommand& w : kOpensWorkingWindow)
            ASSERT_TRUE(before.value(QLatin1String(w.name))) << w.name << " is off by the rights";
        QPointer<QWidget> window;
        if (c.work == Work::View) {
            QTest::keyClick(main.get(), Qt::Key_R, Qt::ControlModifier);
            QCoreApplication::processEvents();
            ASSERT_EQ(main->mdiArea()->subWindowList().size(), 1);
            auto* v = qobject_cast<viewer::frm_View_Results*>(main->mdiArea()->subWindowList().first()->widget());
            ASSERT_TRUE(v);
            addView(*v, QStringLiteral("Weekly"));
            ASSERT_TRUE(v->holdsWork()) << messages().toStdString();
            window = v;
        } else {
            cal::frm_RunTime& w = openCalibration();
            enterInto(w.tb_AssetNumber, QStringLiteral("E-100"));
            enterInto(w.tb_STD, QStringLiteral("STD-001"));
            clickTab(w, 1);
            ASSERT_EQ(w.currentTab(), 1) << messages().toStdString();
            const int col = w.worksheet().FirstUUTCol;
            test::typeReading(w, 0, col, QStringLiteral("10.001"));
            if (c.work == Work::Complete) {
                test::typeReading(w, 1, col, QStringLiteral("1.0001"));
                test::typeReading(w, 3, col, QStringLiteral("Y"));
            }
            ASSERT_TRUE(w.worksheet().UnsavedReadings);
            ASSERT_EQ(w.cmd_PopSave->isEnabled(), c.work == Work::Complete);
            window = &w;
        }
        QMdiSubWindow* sub = main->mdiArea()->subWindowList().first();
        QApplication::setActiveWindow(main.get());
        keepEachWay(c.keeping, before, [sub] { sub->close(); }, [&] { return bool(window); }, true);
        // To be looked at: the main window with the window kept.
        test::grab(main.get(), QStringLiteral("main-window-%1-kept").arg(int(c.work)), c.language);

        // No: the window goes, and the main window offers what it did.
        prompter.answer(MsgAnswer::No);
        sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(window) << "the window is still open";
        EXPECT_EQ(commandStates(*main), before);
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
        main.reset();
    }
    test::switchTo(test::kLanguages[0]);
}

// The modal working windows: each asks its question at its close box, and
// every keeping answer leaves the main window's commands of working windows
// off while it stays open; once it has gone they are as before.
TEST_P(OpenWindowsTest, AModalWindowKeptAtItsClosingQuestionLeavesTheMainWindowsCommandsOff) {
    struct Case {
        const char* name;
        const char* command;
        std::function<void(QDialog&)> work;   // what the user does in the window
    };
    const Case cases[] = {
        {"designer", "cmd_Design",
         [](QDialog& d) {
             auto& w = dynamic_cast<designer::frm_Editor&>(d);
             w.Grid->setCurrentCell(0, ds::Col::TestDesc);
             w.Grid->setFocus();
             QTest::keyClick(w.Grid, Qt::Key_F2);
             ASSERT_TRUE(w.Grid->openEditor());
             QTest::keyClicks(w.Grid->openEditor(), "Zero check");
         }},
        {"instructions", "mnuInst",
         [](QDialog& d) {
             auto& w = dynamic_cast<instructions::frm_WordProcessor&>(d);
             w.rtb->bodyEditor()->setFocus();
             QTest::keyClicks(w.rtb->bodyEditor(), "Warm up for an hour.");
         }},
        {"approval", "mnuApproveDS",
         [](QDialog& d) {
             auto& w = dynamic_cast<library::frm_ApproveDS&>(d);
             QTableView* t = w.Grid->table();
             t->setCurrentIndex(w.rows()->index(0, 0));
             QTest::keyClick(t, Qt::Key_Space);
         }},
        {"assignment", "mnuAssignDS",
         [](QDialog& d) {
             auto& w = dynamic_cast<library::frm_Assign_Datasheets&>(d);
             w.DatasheetGrid->setCurrentRow(0);
             QTableView* t = w.AssetGrid->table();
             QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(w.assets()->index(0, 0)).center());
             w.cmd_Assign->click();
         }},
    };
    start(QStringLiteral("admin"));
    const QMap<QString, bool> before = commandStates(*main);
    for (const WorkCommand& w : kOpensWorkingWindow)
        ASSERT_TRUE(before.value(QLatin1String(w.name))) << w.name << " is off by the rights";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool shown = false;
        prompter.onDialog([&](QDialog& d) {
            shown = true;
            c.work(d);
            auto* w = dynamic_cast<core::WorkWindow*>(&d);
            if (!w || !w->holdsWork()) {
                ADD_FAILURE() << "the window holds no work";
                return int(QDialog::Rejected);
            }
            keepEachWay({Keep::Cancel, Keep::Escape}, before, [&d] { d.close(); }, [&d] { return d.isVisible(); },
                        false);
            prompter.answer(MsgAnswer::No);
            d.close();
            EXPECT_FALSE(d.isVisible());
            return d.result();
        });
        if (QToolButton* b = main->findChild<QToolButton*>(QLatin1String(c.command))) QTest::mouseClick(b, Qt::LeftButton);
        else main->action(QLatin1String(c.command))->trigger();
        EXPECT_TRUE(shown);
        EXPECT_EQ(commandStates(*main), before);
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
    }
}

TSL_DB_TEST_SUITE(OpenWindowsTest);

} // namespace
