// A technician who works with the keys only, in English and in German, in
// the real main window: Tab goes round the calibration window and back to
// the readings (never into a round of its own in the steps' columns);
// Ctrl+F4 closes the active child window, the calibration window and the
// results viewer, asking as their close boxes do, and Alt+minus opens the
// child window's own menu that shows it; after a save Alt+N starts a new
// calibration; a resumed calibration takes its first key into its first
// reading still to take.
#include "../calibration/cal_support.h"
#include "dialog_check.h"
#include "journey_support.h"
#include "text_entry.h"

#include "core/ui/row_chooser.h"
#include "datasheet/store.h"
#include "platform/ui/box_notice.h"
#include "viewer/ui/frm_view_builder.h"
#include "viewer/ui/frm_view_results.h"

#include <QPointer>
#include <QScreen>

using namespace tsl;
using platform::MsgAnswer;

namespace {

const QString kDatasheet = QStringLiteral("Keyboard DMM");
// A label first, two readings, a label, a question: E-100's default
// datasheet is another, so the datasheet is chosen by name.
const std::vector<test::CalStep> kSteps = {
    {7, "", "DC voltage", nullptr, nullptr, nullptr, nullptr, 0},
    {1, "1", "DC volts 10 V", "10", "V", "9.95", "10.05", 3},
    {1, "2", "DC volts 1 V", "1", "V", "0.995", "1.005", 4},
    {7, "", "Functional checks", nullptr, nullptr, nullptr, nullptr, 0},
    {4, "3", "Display readable?", nullptr, nullptr, nullptr, nullptr, 0},
};
enum Row { V10 = 1, V1 = 2, Display = 4 };

// The screen saved under a name when TESSALY_SCREENSHOTS names a folder
// (under Xvfb, to look at what a user sees).
void screenshot(const QString& name) {
    const QString dir = qEnvironmentVariable("TESSALY_SCREENSHOTS");
    if (dir.isEmpty()) return;
    QTest::qWait(200);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

class KeyboardDayTest : public test::JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(ds::DatasheetStore(*owner).save(test::datasheetOf(kDatasheet, QStringLiteral("1.0"), kSteps), {}).ok());
        owner->exec(QStringLiteral("UPDATE zv.tsl_DatasheetMgr SET Approved = 1"));
    }
    void TearDown() override {
        test::switchTo(test::kLanguages[0]);
        JourneyTest::TearDown();
    }

    // Logged on as the technician in a language; E-100 against STD-001 on
    // the keyboard datasheet, on the Calibrate tab.
    cal::frm_RunTime& onCalibrate(int language) {
        start(QStringLiteral("tech"));
        test::switchTo(test::kLanguages[language]);
        cal::frm_RunTime& w = openCalibration();
        enterInto(w.tb_AssetNumber, QStringLiteral("E-100"));
        enterInto(w.tb_STD, QStringLiteral("STD-001"));
        w.setup().setDatasheetName(kDatasheet);
        clickTab(w, 1);
        EXPECT_EQ(w.currentTab(), 1) << messages().toStdString();
        return w;
    }
    // A key to whatever has the focus (the main window when nothing has).
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* f = QApplication::focusWidget();
        QTest::keyClick(f ? f : main.get(), k, mods);
        QCoreApplication::processEvents();
    }
    void keys(const QString& text) {
        for (QChar c : text) {
            QWidget* f = QApplication::focusWidget();
            QTest::keyClicks(f ? f : main.get(), QString(c));
        }
        QCoreApplication::processEvents();
    }
    static QString nameOf(const QWidget* w) {
        return w ? QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(':') + w->objectName()
                 : QStringLiteral("nothing");
    }
    // Hibernated: the question, the prompts, the window closed for the day.
    void hibernate(cal::frm_RunTime& w) {
        prompter.answer(MsgAnswer::OK);
        answerSaveDialog();
        QTest::mouseClick(w.cmd_SavePartial, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList()) sub->close();
        QCoreApplication::processEvents();
    }
    // The hibernated calibration of an asset chosen in the chooser.
    void resume(cal::frm_RunTime& w, const QString& asset) {
        prompter.onDialog([asset](QDialog& d) {
            auto* chooser = dynamic_cast<core::frmGrid_Selection*>(&d);
            if (!chooser) {
                ADD_FAILURE() << "not the chooser: " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            QTableView* g = chooser->grid();
            for (int r = 0; r < g->model()->rowCount(); ++r)
                for (int c = 0; c < g->model()->columnCount(); ++c)
                    if (g->model()->index(r, c).data().toString() == asset) {
                        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(r, 0)).center());
                        QTest::mouseClick(chooser->okButton(), Qt::LeftButton);
                        return d.result();
                    }
            ADD_FAILURE() << asset.toStdString() << " is not listed";
            return int(QDialog::Rejected);
        });
        ASSERT_TRUE(w.cmd_GetHibernatedCalibrations->isVisible());
        QTest::mouseClick(w.cmd_GetHibernatedCalibrations, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_EQ(w.currentTab(), 1) << messages().toStdString();
    }
    // What a window manager does once a dialog has gone: the main window is
    // active again (the test platform has none).
    void dialogsGone() {
        QCoreApplication::processEvents();
        main->activateWindow();
        QApplication::setActiveWindow(main.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }
};

// Tab from the readings goes through the window's commands and back to the
// readings, never into the steps' columns (40 Tabs stayed there before, a
// digit typed there showed the actual value's rule with Set Actual off);
// Shift+Tab goes round the other way. Tab in an open reading ends the entry
// and goes on, from the last reading out of the grid.
TEST_P(KeyboardDayTest, TabGoesRoundTheWindowAndBackToTheReadings) {
    for (int language : {0, 4}) {
        SCOPED_TRACE(test::kLanguages[language].name);
        cal::frm_RunTime& w = onCalibrate(language);
        QTableView* readings = w.Grid->pane(1);
        const int c = w.worksheet().FirstUUTCol;
        // The cursor starts on the first reading, below the label.
        ASSERT_EQ(QApplication::focusWidget(), readings);
        EXPECT_EQ(readings->currentIndex().row(), V10);
        keys(QStringLiteral("10.001"));
        key(Qt::Key_Return);
        ASSERT_EQ(readings->currentIndex().row(), V1);
        // Tab passes the label to the last reading, then leaves the grid.
        key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), readings);
        EXPECT_EQ(readings->currentIndex().row(), Display);
        for (const Qt::KeyboardModifiers way : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
            // Shift+Tab from the first reading (Ctrl+Home, past the label).
            if (way == Qt::ShiftModifier) {
                key(Qt::Key_Home, Qt::ControlModifier);
                QCoreApplication::processEvents();
                ASSERT_EQ(readings->currentIndex().row(), V10);
            }
            QStringList visited;
            bool back = false;
            for (int i = 0; i < 40 && !back; ++i) {
                key(Qt::Key_Tab, way);
                QWidget* f = QApplication::focusWidget();
                visited << nameOf(f);
                ASSERT_TRUE(f && w.isAncestorOf(f)) << "Tab left the calibration window: " << visited.join(", ").toStdString();
                EXPECT_NE(f, w.Grid->pane(0)) << visited.join(", ").toStdString();
                back = f == readings;
            }
            EXPECT_TRUE(back) << visited.join(", ").toStdString();
            EXPECT_GE(visited.size(), 3) << "Tab went round nothing: " << visited.join(", ").toStdString();
            EXPECT_TRUE(visited.contains(QStringLiteral("QToolButton:cmd_SavePartial"))) << visited.join(", ").toStdString();
        }
        // Back on the readings, the keys go into them: Y, Tab commits it and
        // leaves the grid from its last reading.
        readings->setCurrentIndex(w.Grid->model().index(Display, c));
        keys(QStringLiteral("y"));
        ASSERT_TRUE(w.Grid->delegate()->openEditor());
        key(Qt::Key_Tab);
        EXPECT_EQ(w.worksheet().cellText(Display, c), QStringLiteral("Y"));
        EXPECT_FALSE(w.Grid->delegate()->openEditor());
        EXPECT_NE(QApplication::focusWidget(), readings);
        // A digit typed in the steps' columns (reached by the mouse) changes
        // nothing and says where the readings go.
        clickCell(w, 0, V1, ws::WsCol::TestDesc);
        const bool tabs = w.TabStrip1->isEnabled();
        keys(QStringLiteral("5"));
        EXPECT_TRUE(test::noteBeside(w.Grid->pane(0)->viewport()));
        EXPECT_EQ(test::noteText(), core::Translate(QStringLiteral("The readings are typed in the columns of the units under test.")));
        if (language == 4) {
            screenshot(QStringLiteral("german-steps-pane-note"));
            // The Set Actual column under its German caption.
            prompter.answer(MsgAnswer::OK);
            w.Commands->mnuSetActualAll->trigger();
            QCoreApplication::processEvents();
            EXPECT_EQ(w.Grid->model().headerData(ws::WsCol::Actual, Qt::Horizontal).toString(), QStringLiteral("Istwert"));
            screenshot(QStringLiteral("german-calibration-set-actual"));
        }
        EXPECT_EQ(w.TabStrip1->isEnabled(), tabs);
        EXPECT_EQ(w.worksheet().cellText(V1, c), QString());
        w.worksheet().UnsavedReadings = false;
        main->mnuExit_Click();
        main.reset();
    }
}

// Ctrl+F4 closes the active child window as its close box does: the
// calibration window asks about its readings (Yes to "Resume?" keeps it),
// the viewer about a view not saved; the child window's own menu, opened
// with Alt+minus, shows Close with Ctrl+F4.
TEST_P(KeyboardDayTest, CtrlF4ClosesTheCalibrationWindowAndTheViewerAsTheirCloseBoxesDo) {
    const QString resumeQuestion = QStringLiteral("The calibration is not complete. Resume the calibration?");
    cal::frm_RunTime& cw = onCalibrate(0);
    const QPointer<cal::frm_RunTime> w(&cw);
    keys(QStringLiteral("10.001"));
    key(Qt::Key_Return);
    ASSERT_TRUE(w->worksheet().UnsavedReadings);

    // The window's own menu shows the key.
    QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
    ASSERT_TRUE(sub);
    ASSERT_EQ(sub->widget(), w.data());
    key(Qt::Key_Minus, Qt::AltModifier);
    QMenu* menu = sub->systemMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 1000));
    QAction* close = nullptr;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_F4)) close = a;
    EXPECT_TRUE(close) << "the window's menu shows no Close with Ctrl+F4";
    screenshot(QStringLiteral("calibration-window-menu"));
    QTest::keyClick(menu, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(menu->isVisible());

    // Yes to "Resume?": the window stays with its reading.
    prompter.answer(MsgAnswer::Yes);
    key(Qt::Key_F4, Qt::ControlModifier);
    ASSERT_FALSE(prompter.messages.empty());
    EXPECT_EQ(prompter.messages.back().text, resumeQuestion);
    ASSERT_TRUE(w);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(w->worksheet().cellText(V10, w->worksheet().FirstUUTCol), QStringLiteral("10.001"));
    // No: it closes, and the main window's commands come back.
    prompter.answer(MsgAnswer::No);
    key(Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(main->cmd_Cal->isEnabled());

    // The viewer with a view built and not saved: Cancel keeps it, No lets
    // it go.
    const QString viewQuestion = QStringLiteral("The view \"Weekly\" has not been saved. Save it now?");
    main->action(QStringLiteral("mnuResultsViewer"))->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(main->mdiArea()->subWindowList().size(), 1);
    const QPointer<viewer::frm_View_Results> v =
        qobject_cast<viewer::frm_View_Results*>(main->mdiArea()->subWindowList().first()->widget());
    ASSERT_TRUE(v);
    prompter.onDialog([](QDialog& d) {
        auto& b = static_cast<viewer::frm_View_Builder&>(d);
        b.tb_ViewName->setText(QStringLiteral("Weekly"));
        for (int r = 0; r < b.columns()->rowCount(); ++r)
            if (b.columns()->lines()[r].tag == QLatin1String("test_desc"))
                b.columns()->setData(b.columns()->index(r), Qt::Checked, Qt::CheckStateRole);
        QTest::mouseClick(b.OKButton, Qt::LeftButton);
        return d.result();
    });
    QTest::mouseClick(v->cmd_AddView, Qt::LeftButton);
    ASSERT_TRUE(v->holdsWork()) << messages().toStdString();
    dialogsGone();
    // The user goes on in the viewer's list of views.
    QTest::mouseClick(v->TreeView1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    ASSERT_TRUE(v->isAncestorOf(QApplication::focusWidget())) << nameOf(QApplication::focusWidget()).toStdString();
    prompter.answer(MsgAnswer::Cancel);
    key(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(prompter.messages.back().text, viewQuestion);
    ASSERT_TRUE(v);
    prompter.answer(MsgAnswer::No);
    key(Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(v);
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
}

// After a save the keys reach the window again, on New, and Alt and New's
// letter start a new calibration, in English and in German.
TEST_P(KeyboardDayTest, AltNStartsANewCalibrationAfterASave) {
    for (int language : {0, 4}) {
        SCOPED_TRACE(test::kLanguages[language].name);
        cal::frm_RunTime& w = onCalibrate(language);
        const int c = w.worksheet().FirstUUTCol;
        keys(QStringLiteral("10.001"));
        key(Qt::Key_Return);
        keys(QStringLiteral("1.0001"));
        key(Qt::Key_Return);
        keys(QStringLiteral("y"));
        key(Qt::Key_Return);
        ASSERT_EQ(w.worksheet().cellText(Display, c), QStringLiteral("Y"));
        ASSERT_TRUE(w.cmd_PopSave->isEnabled()) << messages().toStdString();
        answerSaveDialog();
        QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_FALSE(w.worksheet().UnsavedReadings) << messages().toStdString();
        dialogsGone();
        EXPECT_EQ(QApplication::focusWidget(), w.cmd_New);
        EXPECT_EQ(w.cmd_New->text(), language == 0 ? QStringLiteral("&New") : QStringLiteral("&Neu"));
        key(Qt::Key_N, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.currentTab() == 0; }, 2000)) << "Alt+N did not start a new calibration";
        EXPECT_EQ(QApplication::focusWidget(), w.tb_AssetNumber);
        EXPECT_TRUE(w.setup().unitAssets().isEmpty());
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
        main->mnuExit_Click();
        main.reset();
    }
}

// A resumed calibration goes on where its readings stopped: the first key
// goes into the first reading still to take, not onto the label the
// worksheet starts with ("This row takes no reading.").
TEST_P(KeyboardDayTest, AResumedCalibrationsFirstKeyGoesIntoItsFirstEmptyReading) {
    cal::frm_RunTime& first = onCalibrate(0);
    keys(QStringLiteral("10.001"));
    key(Qt::Key_Return);
    hibernate(first);
    ASSERT_TRUE(main->mdiArea()->subWindowList().isEmpty()) << messages().toStdString();

    cal::frm_RunTime& w = openCalibration();
    resume(w, QStringLiteral("E-100"));
    const int c = w.worksheet().FirstUUTCol;
    ASSERT_EQ(w.worksheet().cellText(V10, c), QStringLiteral("10.001"));
    dialogsGone();
    QTableView* readings = w.Grid->pane(1);
    EXPECT_EQ(QApplication::focusWidget(), readings);
    EXPECT_EQ(readings->currentIndex(), w.Grid->model().index(V1, c));
    keys(QStringLiteral("1.0001"));
    key(Qt::Key_Return);
    EXPECT_EQ(w.worksheet().cellText(V1, c), QStringLiteral("1.0001"));
    EXPECT_EQ(w.worksheet().mark(V1, c), QStringLiteral("pass"));
    EXPECT_FALSE(platform::shownNote()) << platform::shownNoteText().toStdString();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
    w.worksheet().UnsavedReadings = false;
}

TSL_DB_TEST_SUITE(KeyboardDayTest);

} // namespace
