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

#include "core/numbers.h"
#include "core/ui/row_chooser.h"
#include "datasheet/store.h"
#include "platform/ui/box_notice.h"
#include "viewer/ui/frm_view_results.h"
#include "designer/ui/frm_editor.h"
#include "designer/ui/step_grid.h"

#include <QRadioButton>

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
    addView(*v, QStringLiteral("Weekly"));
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

namespace {

// A group of option buttons is one stop for Tab, which reaches one of them
// (the arrows and their letters the others): its first button stands for
// it.
QWidget* stopOf(QWidget* w) {
    auto* option = qobject_cast<QRadioButton*>(w);
    if (!option || !option->autoExclusive() || !option->parentWidget()) return w;
    for (QRadioButton* first : option->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
        if (first->autoExclusive()) return first;
    return w;
}

// The controls of `window` that the keys must reach: shown, enabled and
// taking the focus by Tab.
QSet<QWidget*> tabStops(QWidget* window) {
    QSet<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        out.insert(stopOf(w));
    }
    return out;
}

QStringList namesOf(const QSet<QWidget*>& widgets) {
    QStringList out;
    for (QWidget* w : widgets)
        out << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(':') + w->objectName();
    out.sort();
    return out;
}

} // namespace

// In the results viewer and in the designer's step grid, Ctrl+Tab and
// Ctrl+Shift+Tab leave the grid (they moved from cell to cell, and Tab,
// Shift+Tab with them, round and round: the view list, the asset and date
// boxes and the view buttons could not be reached once a view was shown),
// and going round with the keys reaches every control of the window, each
// way. The viewer's grid, which nobody types into, passes Tab on as every
// other control does; the designer's keeps Tab and Enter for its cells, and
// a cell's edit goes with Ctrl+Tab into the datasheet.
TEST_P(KeyboardDayTest, CtrlTabLeavesTheViewerAndDesignerGridsAndTheKeysReachEveryControl) {
    start(QStringLiteral("admin"));
    main->show();
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    // Goes round the window from its grid with `key` (Ctrl+Tab in a grid
    // that keeps Tab for itself) until the grid again: the controls passed.
    const auto round = [&](QWidget* window, QAbstractItemView* grid, bool forward) {
        QSet<QWidget*> passed;
        QStringList order;
        for (int i = 0; i < 80; ++i) {
            QWidget* f = QApplication::focusWidget();
            const bool inGrid = f == grid || (f && grid->isAncestorOf(f));
            Qt::KeyboardModifiers mods = forward ? Qt::NoModifier : Qt::ShiftModifier;
            if (inGrid && grid->tabKeyNavigation()) mods |= Qt::ControlModifier;
            key(Qt::Key_Tab, mods);
            f = QApplication::focusWidget();
            order << nameOf(f);
            EXPECT_TRUE(f && window->isAncestorOf(f)) << "the keys left the window: " << order.join(", ").toStdString();
            if (!f || !window->isAncestorOf(f)) break;
            if (f == grid) return std::pair{passed, order};
            passed.insert(stopOf(f));
        }
        ADD_FAILURE() << "the keys never came back to the grid: " << order.join(", ").toStdString();
        return std::pair{passed, order};
    };

    // The results viewer inside the main window, with a view built here, so
    // that its Save, Rename and Delete are on, and a view shown.
    main->action(QStringLiteral("mnuResultsViewer"))->trigger();
    QCoreApplication::processEvents();
    auto* v = qobject_cast<viewer::frm_View_Results*>(main->mdiArea()->subWindowList().last()->widget());
    ASSERT_TRUE(v);
    addView(*v, QStringLiteral("Steps"));
    dialogsGone();
    QTest::mouseClick(v->Test_UUT->lineEdit(), Qt::LeftButton);
    keys(QStringLiteral("E-100"));
    key(Qt::Key_Return);
    ASSERT_EQ(v->resultsModel()->rowCount(), 3) << messages().toStdString();
    ASSERT_EQ(QApplication::focusWidget(), v->Grid);
    ASSERT_TRUE(v->cmdDeleteView->isEnabled());
    const QSet<QWidget*> viewerStops = tabStops(v);
    for (QWidget* c : {static_cast<QWidget*>(v->TreeView1), static_cast<QWidget*>(v->Test_UUT),
                       static_cast<QWidget*>(v->lb_CalDate), static_cast<QWidget*>(v->cmd_AddView),
                       static_cast<QWidget*>(v->cmd_Save), static_cast<QWidget*>(v->cmd_RenameView),
                       static_cast<QWidget*>(v->cmdDeleteView), static_cast<QWidget*>(v->cmd_RefreshView),
                       static_cast<QWidget*>(v->GridView0)})
        EXPECT_TRUE(viewerStops.contains(c)) << nameOf(c).toStdString();
    // Ctrl+Tab and Ctrl+Shift+Tab leave the grid (the window's area took
    // Ctrl+Tab for itself), to the control Tab and Shift+Tab go to.
    QWidget* next = nullptr;
    QWidget* previous = nullptr;
    for (const bool ctrl : {false, true}) {
        SCOPED_TRACE(ctrl ? "with Ctrl" : "without Ctrl");
        const Qt::KeyboardModifiers c = ctrl ? Qt::ControlModifier : Qt::NoModifier;
        v->Grid->setFocus();
        key(Qt::Key_Tab, c);
        EXPECT_NE(QApplication::focusWidget(), v->Grid);
        EXPECT_TRUE(v->isAncestorOf(QApplication::focusWidget()));
        if (!ctrl) next = QApplication::focusWidget();
        else EXPECT_EQ(QApplication::focusWidget(), next);
        v->Grid->setFocus();
        key(Qt::Key_Tab, c | Qt::ShiftModifier);
        EXPECT_NE(QApplication::focusWidget(), v->Grid);
        EXPECT_TRUE(v->isAncestorOf(QApplication::focusWidget()));
        if (!ctrl) previous = QApplication::focusWidget();
        else EXPECT_EQ(QApplication::focusWidget(), previous);
    }
    // Round the window each way: every control.
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "Tab" : "Shift+Tab");
        v->Grid->setFocus();
        const auto [passed, order] = round(v, v->Grid, forward);
        EXPECT_EQ(namesOf(viewerStops - passed - QSet<QWidget*>{v->Grid}), QStringList()) << order.join(", ").toStdString();
    }
    // The display choices by their letters, and back into the grid's
    // neighbours by the keys from there.
    key(Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return v->GridView1->isChecked(); }, 1000));   // a button's letter clicks it a moment later
    EXPECT_EQ(QApplication::focusWidget(), v->Grid);
    key(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), v->Grid);
    key(Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return v->GridView0->isChecked(); }, 1000));
    v->dropWork();
    for (QMdiSubWindow* sub : main->mdiArea()->subWindowList()) sub->close();
    QCoreApplication::processEvents();

    // The designer, a window of its own: Tab and Enter keep to the cells,
    // Ctrl+Tab leaves with the cell's edit written.
    bool opened = false;
    prompter.onDialog([&](QDialog& d) -> int {
        opened = true;
        auto& e = dynamic_cast<designer::frm_Editor&>(d);
        QApplication::setActiveWindow(&e);
        QCoreApplication::processEvents();
        designer::StepGrid* grid = e.Grid;
        const QModelIndex step = grid->model()->index(0, ds::Col::TestStep);
        const QModelIndex desc = grid->model()->index(0, ds::Col::TestDesc);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(step).center());
        QCoreApplication::processEvents();
        EXPECT_TRUE(grid->hasFocus());
        key(Qt::Key_Tab);
        EXPECT_TRUE(grid->hasFocus()) << nameOf(QApplication::focusWidget()).toStdString();
        EXPECT_EQ(grid->currentIndex(), desc);
        keys(QStringLiteral("Leak test"));
        EXPECT_TRUE(grid->openEditor());
        key(Qt::Key_Tab, Qt::ControlModifier);
        QWidget* f = QApplication::focusWidget();
        EXPECT_TRUE(f && f != grid && !grid->isAncestorOf(f) && e.isAncestorOf(f)) << nameOf(f).toStdString();
        EXPECT_FALSE(grid->openEditor());
        EXPECT_EQ(grid->model()->index(0, ds::Col::TestDesc).data().toString(), QStringLiteral("Leak test"));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(desc).center());
        key(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        f = QApplication::focusWidget();
        EXPECT_TRUE(f && f != grid && !grid->isAncestorOf(f) && e.isAncestorOf(f)) << nameOf(f).toStdString();
        const QSet<QWidget*> stops = tabStops(&e);
        for (const bool forward : {true, false}) {
            SCOPED_TRACE(forward ? "Tab" : "Shift+Tab");
            grid->setFocus();
            const auto [passed, order] = round(&e, grid, forward);
            EXPECT_EQ(namesOf(stops - passed - QSet<QWidget*>{grid}), QStringList()) << order.join(", ").toStdString();
        }
        e.editor().IsDirty = false;
        return int(QDialog::Rejected);
    });
    main->action(QStringLiteral("mnuDesignDS"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
}

// An asset number typed into the viewer's asset box loads as the user
// leaves the box, by Tab or Shift+Tab as by Return (Tab loaded nothing and
// said nothing), and a number that names no asset is said; the focus goes
// where Tab takes it, back to the box after a number that loads nothing.
// Leaving the box again with the same number loads nothing twice.
TEST_P(KeyboardDayTest, AnAssetNumberTypedIntoTheViewerLoadsByTabAsByReturn) {
    start(QStringLiteral("admin"));
    main->show();
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    main->action(QStringLiteral("mnuResultsViewer"))->trigger();
    QCoreApplication::processEvents();
    auto* v = qobject_cast<viewer::frm_View_Results*>(main->mdiArea()->subWindowList().last()->widget());
    ASSERT_TRUE(v);
    ASSERT_EQ(QApplication::focusWidget(), v->Test_UUT);
    keys(QStringLiteral("E-100"));
    key(Qt::Key_Tab);
    EXPECT_EQ(v->resultsModel()->rowCount(), 3) << messages().toStdString();
    EXPECT_EQ(v->lb_CalDate->count(), 4);
    EXPECT_EQ(QApplication::focusWidget(), v->lb_CalDate);
    EXPECT_TRUE(prompter.messages.empty()) << messages().toStdString();

    // Back with Shift+Tab, a number of no asset, Tab: said, and the focus
    // stays in the box to mend it.
    key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), v->Test_UUT);
    key(Qt::Key_A, Qt::ControlModifier);
    keys(QStringLiteral("NO-SUCH-1"));
    key(Qt::Key_Tab);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages.back().text, QStringLiteral("Asset \"NO-SUCH-1\" does not exist in the database."));
    EXPECT_EQ(v->resultsModel()->rowCount(), 0);
    EXPECT_EQ(QApplication::focusWidget(), v->Test_UUT);
    // Shift+Tab with the same number: nothing said again.
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(prompter.messages.size(), 1u);

    // Return, as before; then the number of another asset and Shift+Tab.
    v->Test_UUT->setFocus(Qt::MouseFocusReason);
    key(Qt::Key_A, Qt::ControlModifier);
    keys(QStringLiteral("E-100"));
    key(Qt::Key_Return);
    EXPECT_EQ(v->resultsModel()->rowCount(), 3);
    EXPECT_EQ(QApplication::focusWidget(), v->Grid);
    v->Test_UUT->setFocus(Qt::MouseFocusReason);
    key(Qt::Key_A, Qt::ControlModifier);
    keys(QStringLiteral("E-101"));
    key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages.back().text, QStringLiteral("This item does not have any calibration records."));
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

// In German with "," a reading with a digit past its step's places is never
// stored cut: `10,0509` on the 10 V step (3 places, high limit 10,05) holds
// its "9", marked, through Return, Tab and a click on another row, with the
// note beside the cell; nothing is stored or judged for the step. Before,
// the "9" was refused and gone, and Return stored 10,050, a pass. Mended
// with Backspace, the calibration saves the 10,050 then typed, and no result
// row holds a reading the technician did not type.
TEST_P(KeyboardDayTest, ADigitPastTheStepsPlacesIsNeverStoredCut) {
    const qint64 before = owner->scalar(QStringLiteral("SELECT coalesce(max(calseq), 0) FROM zv.calibration")).toLongLong();
    cal::frm_RunTime& w = onCalibrate(4);
    core::globals().DecimalSymbol = QStringLiteral(",");
    QTableView* readings = w.Grid->pane(1);
    const int c = w.worksheet().FirstUUTCol;
    ASSERT_EQ(readings->currentIndex().row(), V10);
    keys(QStringLiteral("10,0509"));
    QLineEdit* editor = w.Grid->delegate()->openEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QStringLiteral("10,0509"));
    const QString note = QStringLiteral("Ein Messwert dieses Schritts hat höchstens 3 Nachkommastellen. Das markierte "
                                        "\"9\" gehört nicht zur Zahl: Korrigieren Sie es, bevor die Eingabe endet.");
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        platform::hideNote();
        if (way == 0) key(Qt::Key_Return);
        if (way == 1) key(Qt::Key_Tab);
        if (way == 2) clickCell(w, 1, V1, c);
        QCoreApplication::processEvents();
        ASSERT_EQ(w.Grid->delegate()->openEditor(), editor) << "the entry ended";
        EXPECT_EQ(editor->text(), QStringLiteral("10,0509"));
        EXPECT_EQ(readings->currentIndex().row(), V10);
        EXPECT_EQ(w.worksheet().cellText(V10, c), QString());
        EXPECT_EQ(w.worksheet().mark(V10, c), QString());
        EXPECT_TRUE(test::noteBeside(editor));
        EXPECT_EQ(test::noteText(), note);
    }
    EXPECT_FALSE(w.cmd_PopSave->isEnabled());
    key(Qt::Key_Backspace);
    key(Qt::Key_Return);
    EXPECT_EQ(w.worksheet().cellText(V10, c), QStringLiteral("10,050"));
    EXPECT_EQ(w.worksheet().mark(V10, c), QStringLiteral("pass"));
    keys(QStringLiteral("1,0001"));
    key(Qt::Key_Return);
    keys(QStringLiteral("y"));
    key(Qt::Key_Return);
    ASSERT_TRUE(w.cmd_PopSave->isEnabled()) << messages().toStdString();
    answerSaveDialog(QStringLiteral("21,5"), QStringLiteral("45,5"));
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
    ASSERT_FALSE(w.worksheet().UnsavedReadings) << messages().toStdString();
    const platform::RowSet r = owner->select(
        QStringLiteral("SELECT r.test_step, r.uut_ind, r.test_status FROM zv.results r JOIN zv.calibration c ON "
                       "c.ctag = r.ctag WHERE c.calseq > ? AND r.test_step IN ('1', '2') ORDER BY r.row_num"),
        {before});
    ASSERT_EQ(r.rowCount(), 2) << messages().toStdString();
    EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("1"));
    EXPECT_EQ(core::readNumber(r.value(0, 1).toString(), QStringLiteral(".")), 10.05);
    EXPECT_EQ(r.value(0, 2).toString(), QStringLiteral("Pass"));
    EXPECT_EQ(core::readNumber(r.value(1, 1).toString(), QStringLiteral(".")), 1.0001);
    main->mnuExit_Click();
    main.reset();
}

TSL_DB_TEST_SUITE(KeyboardDayTest);

} // namespace
