// Every window and dialog of the program on a small laptop's screen: a work
// area of 1024 by 576 logical pixels (1280 by 720 at 125 %, 1366 by 768 at
// 133 %), in each of the six languages. Each opens the way the program opens
// it and must lie wholly on the work area (its frame too), keep every control
// within its edges or in a part that scrolls, and be no smaller than its
// contents need (a squeezed layout cuts its buttons). The grids keep the
// current cell in view as the keys move down a long datasheet.
//
// The screen is the offscreen platform's, sized by the tests' main from
// TESSALY_TEST_SCREEN (set for this program by its ctest entries).
#include "../calibration/cal_support.h"
#include "../common/dialog_check.h"
#include "../journey/journey_support.h"

#include "calibration/ui/frm_Save_Cal.h"
#include "core/ui/asset_prompt.h"
#include "core/ui/database_busy.h"
#include "core/ui/form_translation.h"
#include "core/ui/row_chooser.h"
#include "core/ui/select_dates.h"
#include "datasheet/store.h"
#include "designer/ui/frm_editor.h"
#include "instructions/ui/frm_ReportPreview.h"
#include "instructions/ui/frm_Save_Instructions.h"
#include "instructions/ui/frm_Select_Instructions.h"
#include "instructions/ui/frm_WordProcessor.h"
#include "library/ui/frm_ApproveDS.h"
#include "library/ui/frm_Assign_Datasheets.h"
#include "library/ui/frm_BigTextBox.h"
#include "library/ui/frm_Save_DS.h"
#include "library/ui/batch_write_progress.h"
#include "platform/ui/error_window.h"
#include "platform/ui/work_area.h"
#include "reports/ui/frm_PrintDatasheet.h"
#include "reports/ui/frm_Report_Called.h"
#include "reports/ui/frm_Reports_Browser.h"
#include "reports/ui/frm_Reports_Inst_Runner.h"
#include "reports/ui/report_printing.h"
#include "reports/ui/report_progress.h"
#include "richtext/wp_commands.h"
#include "richtext/ui/word_processor.h"
#include "shell/ui/about.h"
#include "shell/ui/logon.h"
#include "shell/ui/options_dialog.h"
#include "shell/ui/post_cal_fields.h"
#include "shell/ui/sysmgr_logon.h"
#include "shell/ui/upgrade_progress.h"
#include "viewer/ui/frm_view_builder.h"
#include "viewer/ui/frm_view_results.h"
#include "worksheet/ui/frm_AvgReadings_2.h"
#include "worksheet/ui/frm_SetActual.h"
#include "worksheet/ui/worksheet_commands.h"
#include "worksheet/ws_text.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFileDialog>
#include <QPrinter>
#include <QLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QTabBar>
#include <QTextBrowser>
#include <QTextEdit>

using namespace tsl;

namespace {

// The test runs only when the primary screen's available geometry is exactly this size; otherwise
// it skips.
const QSize kWorkArea(1024, 576);

// Formats a rectangle as "x,y wxh" for the failure messages; QRect(10, 20, 300, 400) gives "10,20
// 300x400".
QString rectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
// Falls back to the class name when a widget has no object name, so every message still names
// something.
QString nameOf(const QObject* o) {
    return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
}

// Whether `w` lies in the part of `window` that scrolls: the contents of a
// scroll area, an item view's cells, a text box's text.
bool inScrollingPart(const QWidget* w, const QWidget* window) {
    // Walks the ancestors from w's parent up to, but not including, window; w counts as scrolling
    // when one of them is the viewport of the QAbstractScrollArea that is its parent. The contents
    // of a QScrollArea sit under its viewport, so their descendants qualify.
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
            return true;
    // Also reached when w's parent is window itself, or when no viewport lies between them.
    return false;
}

// A control the user reaches: a button, a box, a list or grid, a tab bar.
bool isControl(const QWidget* w) {
    // Labels, frames and group boxes are not controls here, so they are never checked against the
    // window's edges. QTextBrowser counts through QTextEdit.
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTabBar*>(w);
}

// What of `window`, as it shows now, does not fit the work area.
QStringList offScreen(QWidget* window) {
    // Pending layout and resize events are applied first, so the sizes measured below are the ones
    // now showing.
    QCoreApplication::processEvents();
    QStringList out;
    // For a widget inside a subwindow this is the main window, and its screen's work area is the
    // one compared.
    QWidget* top = window->window();
    const QRect area = top->screen()->availableGeometry();
    // A hidden window yields this single message, and none of its geometry is examined.
    if (!window->isVisible()) return {QStringLiteral("not shown")};
    // The window on the work area, or inside the main window's area.
    QWidget* framed = top;
    for (QWidget* p = window; p && p != top; p = p->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) {
            framed = sub;
            // The room a subwindow has is the MDI area's viewport rectangle, with its origin at
            // 0,0, compared with the subwindow's geometry.
            const QRect room = sub->mdiArea()->viewport()->rect();
            if (!room.contains(sub->geometry()))
                out << QStringLiteral("its frame %1 goes beyond the main window's area %2")
                           .arg(rectText(sub->geometry()), rectText(room));
            // Even a subwindow that fits now is reported when its minimum size could not fit in
            // either dimension, since it can never be shrunk to fit.
            if (sub->minimumSize().width() > room.width() || sub->minimumSize().height() > room.height())
                out << QStringLiteral("its least size %1x%2 exceeds the main window's area %3")
                           .arg(sub->minimumSize().width())
                           .arg(sub->minimumSize().height())
                           .arg(rectText(room));
        }
    // The frame geometry includes the title bar and borders, so a window whose client area fits
    // but whose title bar sits above the work area is still reported.
    if (!area.contains(top->frameGeometry()))
        out << QStringLiteral("the window's frame %1 goes beyond the work area %2")
                   .arg(rectText(top->frameGeometry()), rectText(area));
    // The decoration's size, e.g. a frame of 1024x600 around a geometry of 1016x570 gives 8x30.
    const QSize frame = top->frameGeometry().size() - top->geometry().size();
    // With that 8x30 decoration, a minimum height of 560 needs 590 pixels, more than the 576 of
    // the work area, and is reported.
    if (top->minimumWidth() + frame.width() > area.width() || top->minimumHeight() + frame.height() > area.height())
        out << QStringLiteral("the window's least size %1x%2 exceeds the work area")
                   .arg(top->minimumWidth())
                   .arg(top->minimumHeight());
    // Its contents at their least size at most: smaller, a layout squeezes
    // its controls over each other or cuts them.
    for (QWidget* w : {window, framed}) {
        // Both the checked widget and its subwindow or top window are measured. A widget without a
        // layout has no least size to compare and is passed over.
        QLayout* layout = w->layout();
        if (!layout) continue;
        // totalMinimumSize includes the layout's margins, and width and height are compared
        // separately.
        const QSize need = layout->totalMinimumSize();
        if (w->width() < need.width() || w->height() < need.height())
            out << QStringLiteral("%1 is %2x%3, its contents need %4x%5")
                       .arg(nameOf(w))
                       .arg(w->width())
                       .arg(w->height())
                       .arg(need.width())
                       .arg(need.height());
    }
    // Every control within the window's edges, or in a part that scrolls.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Skips hidden widgets, widgets in other top-level windows such as popups, and anything
        // that isn't a control.
        if (!w->isVisibleTo(window) || w->window() != window->window() || !isControl(w)) continue;
        if (inScrollingPart(w, window)) continue;
        // A control whose direct parent is a scroll area other than window itself is passed over.
        if (qobject_cast<QAbstractScrollArea*>(w->parentWidget()) && w->parentWidget() != window) continue;   // a scroll bar
        // The control's rectangle in window's coordinates, mapped through every parent in between.
        const QRect at(w->mapTo(window, QPoint(0, 0)), w->size());
        // For example, a 120x30 button at 900,540 in a 1000x560 window ends at 1020,570 and is
        // reported with its text.
        if (!window->rect().contains(at))
            out << QStringLiteral("%1 \"%2\" at %3 goes beyond the window's edge %4")
                       .arg(nameOf(w),
                            qobject_cast<QAbstractButton*>(w) ? static_cast<QAbstractButton*>(w)->text() : QString(),
                            rectText(at), rectText(window->rect()));
    }
    return out;
}

// The controls of a dialog whose contents scroll, each brought into sight
// as `key` gives it the focus (Tab; Return where it moves on from a field,
// up to the first button, which it would press).
QStringList outOfSight(QWidget* window, QScrollArea* scroll, Qt::Key key) {
    QStringList out;
    // Keys go to the active window, so without activation the walk would test nothing; a window
    // that never becomes active gives this one message.
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window)) return {QStringLiteral("the window does not take the keys")};
    // From the first control that scrolls.
    for (QWidget* w = scroll->widget()->nextInFocusChain(); w && w != scroll->widget(); w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && scroll->widget()->isAncestorOf(w)) {
            // Focus starts at the first control after the scroll contents in the focus chain that
            // takes Tab, is shown, is enabled and lies inside the contents.
            w->setFocus(Qt::TabFocusReason);
            break;
        }
    // Every control of the part that scrolls is a stop of the keys.
    QSet<QWidget*> stops;
    // A widget that is its parent's focus proxy is left out, and the parent counts as reached when
    // its proxy has the focus, so a compound control is one stop, not two.
    for (QWidget* w : scroll->widget()->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled() &&
            !(w->parentWidget() && w->parentWidget()->focusProxy() == w))
            stops << w;
    QSet<QWidget*> reached;
    QWidget* first = nullptr;
    // At most 200 presses, so a focus chain that loops without coming back to the first widget
    // still ends.
    for (int i = 0; i < 200; ++i) {
        QWidget* f = QApplication::focusWidget();
        // One full round ends the walk: focus back on the first widget, or no widget focused at
        // all.
        if (!f || f == first) break;
        if (!first) first = f;
        // With Return, a focused push button would be pressed, so the walk stops before it.
        if (key == Qt::Key_Return && qobject_cast<QPushButton*>(f)) break;
        if (scroll->widget()->isAncestorOf(f)) {
            reached << f;
            // The focused control's rectangle in viewport coordinates must lie wholly inside the
            // viewport. Controls outside the contents are keyed through but not measured.
            const QRect at(f->mapTo(scroll->viewport(), QPoint(0, 0)), f->size());
            if (!scroll->viewport()->rect().contains(at))
                out << QStringLiteral("%1 has the focus out of sight at %2 (by key %3)")
                           .arg(nameOf(f), rectText(at))
                           .arg(key);
        }
        // Each key goes to the widget that has the focus now, and events are processed so the
        // focus and any scrolling settle before the next one.
        QTest::keyClick(f, key);
        QCoreApplication::processEvents();
    }
    // Return too goes through all of them before the first button (the
    // dialog's own order of its keys, kept as its contents went to scroll).
    for (QWidget* w : stops)
        if (!reached.contains(w) && !(w->focusProxy() && reached.contains(w->focusProxy())) &&
            !(key == Qt::Key_Return && qobject_cast<QPushButton*>(w)))
            out << QStringLiteral("%1 was never reached (by key %2)").arg(nameOf(w)).arg(key);
    return out;
}

// Each helper checks a window, records its name in seen_, and the test compares seen_ with the
// names expected in every language.
class WindowsFitTest : public test::JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        // After a skipped or fatally failed base set-up nothing is saved.
        if (IsSkipped() || HasFatalFailure()) return;
        // A datasheet of many steps to calibrate with and to approve.
        stepNumbers_.clear();
        // Sixty step numbers, "1" to "60". The c_str() pointers taken below stay valid only while
        // stepNumbers_ is unchanged.
        for (int i = 1; i <= 60; ++i) stepNumbers_.push_back(std::to_string(i));
        keptSteps_.clear();
        for (const std::string& n : stepNumbers_)
            keptSteps_.push_back({1, n.c_str(), "DC volts 10 V", "10", "V", "9.95", "10.05", 3});
        // The update after the save has no WHERE, so it approves every datasheet saved so far. The
        // Draft is saved after it.
        ASSERT_TRUE(ds::DatasheetStore(*owner).save(test::datasheetOf(kDatasheet, QStringLiteral("1.0"), keptSteps_), {}).ok());
        owner->exec(QStringLiteral("UPDATE zv.tsl_DatasheetMgr SET Approved = 1"));
        // One awaiting approval, for the approval window.
        ASSERT_TRUE(ds::DatasheetStore(*owner)
                        .save(test::datasheetOf(QStringLiteral("Draft"), QStringLiteral("0.1"), test::meterSteps()), {})
                        .ok());
        // Set after the Draft is saved, together with the unapproved Draft, for the approval
        // window checked among the main window's commands.
        owner->exec(QStringLiteral("UPDATE zv.tsl_Options SET EnableApproval = 1"));
    }

    // Shows a dialog as the prompter shows it (the size and place it opens
    // at), checks it, and closes it.
    void checkDialog(const QString& name, QDialog& d) {
        // Shown without exec, so the test can measure the dialog and go on; it is hidden again
        // afterwards.
        platform::placeOverOwner(d);
        d.show();
        QCoreApplication::processEvents();
        check(name, &d);
        d.hide();
    }
    void check(const QString& name, QWidget* w) {
        QStringList faults = offScreen(w);
        // Only a dialog with a scroll area named contentsScroll gets the keyboard walk. The Return
        // walk is run for the save-calibration dialog alone.
        if (auto* scroll = w->findChild<QScrollArea*>(QStringLiteral("contentsScroll"))) {
            faults << outOfSight(w, scroll, Qt::Key_Tab);
            if (name == QLatin1String("save-calibration")) faults << outOfSight(w, scroll, Qt::Key_Return);
        }
        EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << " in " << language_ << ":\n  "
                                      << faults.join(QStringLiteral("\n  ")).toStdString();
        // The window is grabbed with the current language, whether or not the checks passed.
        test::grab(w->window(), QStringLiteral("screen-") + name, *current_);
        // Under Xvfb, the whole screen as the user sees it.
        if (const QString dir = qEnvironmentVariable("TESSALY_SCREENSHOTS"); !dir.isEmpty()) {
            // A short wait lets the screen repaint; grabWindow(0) then takes the whole screen. The
            // file name ends with the language's first three letters, e.g. main-eng.png for
            // english.
            QTest::qWait(100);
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                QDir(dir).filePath(name + QLatin1Char('-') + QString::fromLatin1(current_->name).left(3) + ".png"));
        }
        // A window counts as seen even when it failed its checks, so the closing list reports only
        // windows that never opened.
        seen_ << name;
    }
    // The dialog a command opens through the prompter, checked as it shows.
    void checkOpened(const QString& name, const std::function<void()>& command) {
        bool shown = false;
        // The handler checks the dialog and answers Rejected, so nothing the dialog would do on
        // acceptance takes place.
        prompter.onDialog([&](QDialog& d) {
            shown = true;
            check(name, &d);
            return int(QDialog::Rejected);
        });
        command();
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown) << name.toStdString() << " did not open: " << messages().toStdString();
    }
    void closeInside() {
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList()) {
            // A calibration window's unsaved-readings flag is cleared before its close.
            if (auto* c = qobject_cast<cal::frm_RunTime*>(sub->widget())) c->worksheet().UnsavedReadings = false;
            sub->close();
        }
        QCoreApplication::processEvents();
    }

    // Each path opens its windows in the current language and checks them; the test calls them in
    // this order for each language.
    void designer();
    void calibration();
    void viewer();
    void instructionEditor();
    void mainWindowCommands();
    void dialogs();

    const QString kDatasheet = QStringLiteral("Long DMM");
    std::vector<std::string> stepNumbers_;
    std::vector<test::CalStep> keptSteps_;
    const test::Language* current_ = &test::kLanguages[0];
    std::string language_;
    // Cleared at the start of each language and compared there with the full list of names.
    QStringList seen_;   // the windows checked in the current language
};

void WindowsFitTest::designer() {
    // The editor opens modally through the prompter, so all of its checks run inside this handler
    // before it is answered.
    prompter.onDialog([&](QDialog& d) {
        auto& e = dynamic_cast<designer::frm_Editor&>(d);
        check(QStringLiteral("designer"), &e);
        // Each panel, and all of them one after the other.
        for (QToolButton* panel : {e.chk_Wizard, e.chk_Transducer, e.chk_Instructions}) {
            // A disabled panel is skipped, and its missing name is then reported at the test's
            // end.
            if (!panel->isEnabled()) continue;
            // Each panel is clicked on, checked, and clicked off again, so the next one starts
            // from the plain editor.
            panel->click();
            check(QStringLiteral("designer-") + panel->objectName(), &e);
            panel->click();
        }
        // The Transducer Wizard: the transducer's columns and its wizard.
        e.chk_Transducer->click();
        // Transducer on, then the wizard; they are turned off in the reverse order.
        e.chk_Wizard->click();
        check(QStringLiteral("designer-transducer-wizard"), &e);
        e.chk_Wizard->click();
        e.chk_Transducer->click();
        // The save dialog over it.
        ds::DS_InfoType header;
        header.VersionDate = QDateTime::currentDateTime();
        // Built over the editor from a header holding only the current date.
        library::frm_Save_DS save(ds::SaveDialogRequest{header, false}, &e);
        checkDialog(QStringLiteral("save-datasheet"), save);
        // Cleared before the editor is answered, so it is not left with changes to save.
        e.editor().IsDirty = false;
        return int(QDialog::Rejected);
    });
    main->action(QStringLiteral("mnuDesignDS"))->trigger();
    QCoreApplication::processEvents();
}

void WindowsFitTest::calibration() {
    cal::frm_RunTime& w = openCalibration();
    check(QStringLiteral("calibration-setup"), &w);
    enterInto(w.tb_AssetNumber, QStringLiteral("E-100"));
    enterInto(w.tb_STD, QStringLiteral("STD-001"));
    w.setup().setDatasheetName(kDatasheet);
    // Tab 1 is the calibrate tab. Its grid is checked only after the setup tab's fields are
    // filled.
    clickTab(w, 1);
    ASSERT_EQ(w.currentTab(), 1) << messages().toStdString();
    check(QStringLiteral("calibration-calibrate"), &w);
    // The reading being typed stays in view as the keys go down the
    // datasheet, on the screen and in the grid.
    QApplication::setActiveWindow(main.get());
    // Pane 1 of the grid holds the readings whose current cell is followed.
    QTableView* readings = w.Grid->pane(1);
    clickCell(w, 1, 0, w.worksheet().FirstUUTCol);
    // The keys go to whatever holds the focus, such as a cell's editor, or to the grid when
    // nothing does.
    const auto keyTarget = [&]() -> QWidget* {
        QWidget* f = QApplication::focusWidget();
        return f ? f : readings;
    };
    // 59 entries for 60 steps: starting on the first row, each Return moves down one, ending on
    // row 59, the last step, which the check below expects.
    for (int row = 0; row + 1 < int(keptSteps_.size()); ++row) {
        QTest::keyClicks(keyTarget(), QStringLiteral("10.001"));
        QTest::keyClick(keyTarget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    const auto expectCurrentCellInView = [&](const char* how) {
        const QModelIndex current = readings->currentIndex();
        EXPECT_EQ(current.row(), int(keptSteps_.size()) - 1) << how;
        // visualRect is in viewport coordinates, so it is compared with the viewport's own
        // rectangle, then mapped to the screen for the work-area check.
        const QRect cell = readings->visualRect(current);
        EXPECT_TRUE(readings->viewport()->rect().contains(cell))
            << how << ": the current cell " << rectText(cell).toStdString() << " lies outside the grid's view "
            << rectText(readings->viewport()->rect()).toStdString() << " in " << language_;
        const QRect onScreen(readings->viewport()->mapToGlobal(cell.topLeft()), cell.size());
        EXPECT_TRUE(main->screen()->availableGeometry().contains(onScreen))
            << how << ": the current cell " << rectText(onScreen).toStdString() << " lies off the work area in "
            << language_;
    };
    expectCurrentCellInView("as opened");
    // Maximised in the main window as well.
    QMdiSubWindow* sub = main->mdiArea()->subWindowList().last();
    sub->showMaximized();
    QCoreApplication::processEvents();
    check(QStringLiteral("calibration-maximised"), &w);
    expectCurrentCellInView("maximised");
    sub->showNormal();
    QCoreApplication::processEvents();
    // The window's own dialogs over it.
    ws::AverageRequest avg;
    ws::frm_AvgReadings_2 average(avg, &w);
    checkDialog(QStringLiteral("average"), average);
    ws::ActualRequest actual;
    actual.Nominal = QStringLiteral("10");
    actual.Resolution = QStringLiteral("3");
    ws::frm_SetActual setActual(actual, &w);
    checkDialog(QStringLiteral("set-actual"), setActual);
    ws::NoteDialog note(ws::wsTranslate(QStringLiteral("Enter a note or comment.")), QStringLiteral("Range checked"), &w);
    checkDialog(QStringLiteral("note"), note);
    // The prompts of a save, with every field a laboratory may ask for.
    cal::frm_Save_Cal saveCal(cal::SaveCalRequest::fromOptions(false), &w);
    checkDialog(QStringLiteral("save-calibration"), saveCal);
    // Cleared here as well as in closeInside.
    w.worksheet().UnsavedReadings = false;
    closeInside();
}

void WindowsFitTest::viewer() {
    main->action(QStringLiteral("mnuResultsViewer"))->trigger();
    QCoreApplication::processEvents();
    // The newest subwindow holds the results viewer. An ASSERT failure returns from this helper
    // only, and the test goes on with the next path.
    auto* v = qobject_cast<viewer::frm_View_Results*>(main->mdiArea()->subWindowList().last()->widget());
    ASSERT_TRUE(v);
    check(QStringLiteral("viewer"), v);
    // An asset's results, and the grid's menu by the Menu key.
    QApplication::setActiveWindow(main.get());
    v->Test_UUT->setFocus();
    QTest::keyClicks(v->Test_UUT, QStringLiteral("E-100"));
    QTest::keyClick(v->Test_UUT, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The demo content has results for asset E-100, so an empty grid means the lookup failed.
    EXPECT_GT(v->resultsModel()->rowCount(), 0) << messages().toStdString();
    check(QStringLiteral("viewer-results"), v);
    QTest::keyClick(v->Grid, Qt::Key_Menu);
    // The Menu key should open a popup menu, whose frame must lie on the work area; without one
    // the failure is recorded.
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        EXPECT_TRUE(main->screen()->availableGeometry().contains(menu->frameGeometry()))
            << "the grid's menu " << rectText(menu->frameGeometry()).toStdString() << " in " << language_;
        test::grab(menu, QStringLiteral("screen-viewer-grid-menu"), *current_);
        menu->close();
    } else {
        ADD_FAILURE() << "the Menu key opened no menu in " << language_;
    }
    viewer::frm_View_Builder builder({}, v);
    checkDialog(QStringLiteral("view-builder"), builder);
    closeInside();
}

void WindowsFitTest::instructionEditor() {
    prompter.onDialog([&](QDialog& d) {
        auto& e = dynamic_cast<instructions::frm_WordProcessor&>(d);
        check(QStringLiteral("instruction-editor"), &e);
        using namespace richtext::wp;
        // Paste-special is tried too, but its name is not among those the test requires.
        const std::pair<int, const char*> commands[] = {
            {PageLayout, "page-layout"}, {Find, "find"},       {Replace, "replace"},        {Zoom, "zoom"},
            {DateTime, "date-and-time"}, {Style, "style"},     {ParaBorder, "borders"},     {ParaSpacing, "spacing"},
            {InsertTable, "insert-table"}, {PasteSpecial, "paste-special"}};
        for (const auto& [code, name] : commands) {
            // A command the editor doesn't offer is skipped, and the name it would have had is
            // reported as not opened.
            if (!e.rtb->isCommandAvailable(code)) continue;
            checkOpened(QStringLiteral("editor-") + QLatin1String(name), [&] { e.rtb->runCommand(code); });
        }
        instructions::DocInfoType info;
        info.Title = QStringLiteral("Pressure Gauge Check");
        instructions::frm_Save_Instructions save(info, true, &e);
        checkDialog(QStringLiteral("save-instructions"), save);
        // Marked unmodified before the editor is answered, so it is not left with changes to save.
        e.rtb->setModified(false);
        return int(QDialog::Rejected);
    });
    main->action(QStringLiteral("mnuInst"))->trigger();
    QCoreApplication::processEvents();
}

void WindowsFitTest::mainWindowCommands() {
    // Seven commands of the main window, each expected to open one dialog through the prompter.
    for (const auto& [command, name] :
         {std::pair{"mnuAssignDS", "assign"}, std::pair{"mnuApproveDS", "approve"}, std::pair{"mnuHelpAbout", "about"},
          std::pair{"mnuAboutYou", "about-you"}, std::pair{"mnuReportBrowser", "report-browser"},
          std::pair{"mnuPrintDatasheet", "print-datasheet"}, std::pair{"mnuDeleteDatasheet", "delete-datasheets"}}) {
        QAction* a = main->action(QLatin1String(command));
        ASSERT_TRUE(a) << command;
        // A hidden or disabled command is recorded as a failure, and the loop goes on with the
        // rest.
        if (!a->isVisible() || !a->isEnabled()) {
            ADD_FAILURE() << command << " is off";
            continue;
        }
        checkOpened(QLatin1String(name), [a] { a->trigger(); });
    }
    // The options: the System Manager's log-on, then the dialog.
    prompter.onDialog([&](QDialog& d) {
        check(QStringLiteral("system-manager"), &d);
        // A reference dynamic_cast throws std::bad_cast when the dialog is not the log-on, so this
        // also asserts its type.
        auto& logOn = dynamic_cast<shell::frm_SysMgrLogOn&>(d);
        Q_UNUSED(logOn);
        // With this password set and the cancel flag cleared, accepting lets the options dialog
        // follow.
        core::session().SysMgrPassword = QStringLiteral("zv");
        core::appOptions().Cancelled = false;
        return int(QDialog::Accepted);
    });
    checkOpened(QStringLiteral("options"), [this] { main->action(QStringLiteral("mnuOptions"))->trigger(); });
    // The help window.
    main->action(QStringLiteral("mnuManual"))->trigger();
    QCoreApplication::processEvents();
    QWidget* help = nullptr;
    // The help window is taken to be a shown dialog other than the main window that contains a
    // text browser; if several match, the last is checked.
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t != main.get() && qobject_cast<QDialog*>(t) && t->isVisible() && t->findChild<QTextBrowser*>()) help = t;
    if (!help) ADD_FAILURE() << "the help window did not open";
    else {
        check(QStringLiteral("help"), help);
        help->close();
    }
}

void WindowsFitTest::dialogs() {
    // This owner is the main window and hides the fixture's database owner, which is why the
    // progress windows below name JourneyTest::owner.
    QWidget* owner = main.get();
    {
        // Each dialog lives in its own block, so it is destroyed before the next one is made.
        shell::frm_ODBCLogon d(owner);
        checkDialog(QStringLiteral("log-on"), d);
    }
    {
        core::ChooserRequest req;
        req.sql = QStringLiteral("select I4201, I4202, I4203, I4204 from zv.inventory order by I4201");
        req.keyColumn = QStringLiteral("I4201");
        req.caption = QStringLiteral("Select Asset");
        req.widthTwips = 8600;
        req.heightOfScreen = 0.8;
        core::frmGrid_Selection d(req, owner);
        checkDialog(QStringLiteral("chooser"), d);
    }
    {
        core::frm_AssetPrompt d({}, owner);
        checkDialog(QStringLiteral("asset-prompt"), d);
    }
    {
        core::frm_SelectDates d(owner);
        checkDialog(QStringLiteral("select-dates"), d);
    }
    {
        // The callback it is given always returns false.
        core::DatabaseBusyDialog d([] { return false; }, owner);
        checkDialog(QStringLiteral("database-busy"), d);
    }
    {
        platform::frm_ErrMessage d(owner);
        const auto [message, details] = core::errorWindowTexts(
            QStringLiteral("Designer.SaveDatasheet.WriteTheStepsOfTheDatasheet"), 23503,
            QStringLiteral("insert or update on table \"tsl_datasheetdetails\" violates foreign key constraint "
                           "\"tsl_datasheetdetails_fk\"\nDETAIL: Key (datasheet_id)=({8B1C}) is not present in "
                           "table \"tsl_datasheetmgr\".\nHINT: The datasheet was deleted by another user."));
        d.lblMsg->setText(message);
        d.lblDetailedMsg->setText(details);
        // The texts are set before fitTexts, so the window is sized to this long server message.
        d.fitTexts();
        checkDialog(QStringLiteral("error-window"), d);
    }
    {
        library::BigTextInfoType in;
        in.Text = QStringLiteral("Checked against the manual.");
        library::frm_BigTextBox d(in, owner);
        checkDialog(QStringLiteral("approval-notes"), d);
    }
    {
        instructions::frm_Select_Instructions d(1, owner);
        checkDialog(QStringLiteral("select-instructions"), d);
    }
    {
        instructions::frm_ReportPreview d(owner);
        checkDialog(QStringLiteral("instruction-preview"), d);
    }
    {
        reports::frm_Report_Called d(owner);
        // Translated first, then fitted to its texts, so it is measured in the current language.
        core::translateWindow(d);
        d.fitToTexts();
        checkDialog(QStringLiteral("report-window"), d);
    }
    {
        reports::runs::RunProgress d(core::Translate(QStringLiteral("Certificate of Calibration")) +
                                         QStringLiteral(" (rt_Certificate.rpt)"),
                                     owner);
        checkDialog(QStringLiteral("running-report"), d);
    }
    {
        // The windows of a long database work: the rows of a batch being
        // written, an upgrade step.
        library::BatchWriteProgress rows(library::BatchWrite(), JourneyTest::owner->likeness(), owner);
        checkDialog(QStringLiteral("writing-rows"), rows);
        // Finished only after its check, since the check needs it shown.
        rows.finish();
        shell::UpgradeProgress upgrade(QStringLiteral("Building an index of the datasheet steps..."),
                                       [](platform::Database&) {}, JourneyTest::owner->likeness(), owner);
        checkDialog(QStringLiteral("upgrade"), upgrade);
        upgrade.finish();
    }
    {
        reports::frm_Reports_Inst_Runner d(reports::BatchReportRequest(), owner);
        // Form_Load is called before showing.
        d.Form_Load();
        checkDialog(QStringLiteral("batch-reports"), d);
    }
    // Qt's own dialogs as the program opens them: the input box, the file
    // chooser, the printer dialog (with its options shown too).
    checkOpened(QStringLiteral("input-box"), [owner] {
        platform::prompter().input({core::Translate(QStringLiteral("Search")),
                                    core::Translate(QStringLiteral("Enter search string")), QString()},
                                   owner);
    });
    {
        bool shown = false;
        // Returning an empty name leaves the file chooser with no file chosen.
        prompter.onFileDialog([&](QFileDialog& d) {
            shown = true;
            check(QStringLiteral("file-chooser"), &d);
            return QString();
        });
        platform::prompter().openFileName({core::Translate(QStringLiteral("Import Datasheet")), tempPath(),
                                           QStringLiteral("Datasheet (*.tds *.TDS)"), QString()},
                                          owner);
        EXPECT_TRUE(shown) << "the file chooser did not open";
    }
    {
        bool shown = false;
        prompter.onDialog([&](QDialog& d) {
            shown = true;
            check(QStringLiteral("printer"), &d);
            // Qt's Options button (the last of its buttons, without a name)
            // shows the dialog's options below.
            QList<QPushButton*> buttons = d.findChildren<QPushButton*>();
            if (!buttons.isEmpty() && buttons.last()->isVisible()) {
                buttons.last()->click();
                QCoreApplication::processEvents();
                check(QStringLiteral("printer-options"), &d);
            }
            return int(QDialog::Rejected);
        });
        QPrinter printer;
        reports::showPrinterDialog(printer, owner);
        EXPECT_TRUE(shown) << "the printer dialog did not open";
    }
    {
        // A long question, as the administrator's messages are.
        QMessageBox box(owner);
        QStringList lines;
        // Thirty long lines make the box tall and wide.
        for (int i = 0; i < 30; ++i)
            lines << QStringLiteral("/var/lib/tessaly/laboratory-%1.db-wal: owner tessaly, group lab, mode 0600").arg(i);
        platform::fillMessageBox(box, {lines.join(QStringLiteral("\n")), core::Translate(QStringLiteral("Warning")),
                                       platform::MsgIcon::Exclamation, platform::MsgButtons::OKCancel});
        // Shown directly rather than through the prompter, and hidden after its check.
        box.show();
        check(QStringLiteral("message"), &box);
        box.hide();
    }
}

} // namespace

TEST_P(WindowsFitTest, EveryWindowAndDialogFitsALaptopsWorkAreaInEachLanguage) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Other screen sizes skip rather than fail, because the positions and sizes measured depend on
    // the work area.
    if (area.size() != kWorkArea)
        GTEST_SKIP() << "runs on a work area of 1024x576 (TESSALY_TEST_SCREEN=1024x576, as its ctest entries set it); "
                        "this screen's is "
                     << area.width() << "x" << area.height();
    // Every field of the calibration record that the save may ask for: the
    // demo's, and the others a laboratory may define, a long dialog.
    const QStringList more = {"2327", "2329", "2359", "2360", "2361", "2364", "2365", "2366", "2367", "2368",
                              "2369", "2370", "2396", "2326", "2328", "2384", "2385", "2372", "2373", "2374",
                              "2316", "2376", "2377", "2378", "2379"};
    // 25 more save fields of form 8. Those whose number starts with 237 and sorts below "2375" as
    // a string, namely 2370, 2372, 2373 and 2374, get "99/99/99" as their default.
    for (const QString& n : more)
        owner->exec(QStringLiteral("INSERT INTO zv.qx7_customiz (fform, fldnum, datacol, desktop, title, idefault, ireq, "
                                   "validation, len, scopy, suppressed) VALUES (8, ?, ?, 'default', ?, ?, 'N', 'none', "
                                   "20, 'OFF', 'N')"),
                    {n, QStringLiteral("C") + n, QStringLiteral("Laboratory field ") + n,
                     n.startsWith(QLatin1String("237")) && n < QLatin1String("2375") ? QStringLiteral("99/99/99")
                                                                                  : QString()});
    // 11 demo fields and the 25 added above make 36 fields for the save dialog.
    owner->exec(QStringLiteral("UPDATE zv.tsl_Options SET SaveForm_Fields = ?"),
                {QStringLiteral("2304,2307,2313,2314,2322,2341,2395,2306,2371,2324,2375,") + more.join(',')});
    start(QStringLiteral("admin"));
    for (const test::Language& l : test::kLanguages) {
        current_ = &l;
        language_ = l.name;
        SCOPED_TRACE(l.name);
        // Each language is chosen while the program runs, so every window below is checked with
        // its texts.
        main->chooseLanguage(QString::fromUtf8(l.name));
        QCoreApplication::processEvents();
        seen_.clear();
        check(QStringLiteral("main"), main.get());
        designer();
        calibration();
        viewer();
        instructionEditor();
        mainWindowCommands();
        dialogs();
        // Windows still open inside the main window are closed before the next language starts.
        closeInside();
        // Each path opened its windows (none passed over without a word).
        QStringList missing;
        // Two names the paths produce, the viewer's grid menu and paste-special, are not required
        // here.
        for (const char* name :
             {"designer", "designer-chk_Wizard", "designer-chk_Transducer", "designer-chk_Instructions",
              "designer-transducer-wizard",
              "save-datasheet", "calibration-setup", "calibration-calibrate", "calibration-maximised", "average", "set-actual", "note",
              "save-calibration", "viewer", "viewer-results", "view-builder", "instruction-editor", "editor-page-layout", "editor-find",
              "editor-replace", "editor-zoom", "editor-date-and-time", "editor-style", "editor-borders",
              "editor-spacing", "editor-insert-table", "save-instructions", "assign", "approve", "about",
              "about-you", "report-browser", "print-datasheet", "delete-datasheets", "system-manager", "options",
              "help", "log-on", "chooser", "asset-prompt", "select-dates", "database-busy", "error-window",
              "approval-notes", "select-instructions", "instruction-preview", "report-window", "running-report",
              "writing-rows", "upgrade", "batch-reports", "input-box", "file-chooser", "printer", "printer-options", "message"})
            if (!seen_.contains(QLatin1String(name))) missing << QLatin1String(name);
        EXPECT_TRUE(missing.isEmpty()) << "not opened in " << l.name << ": " << missing.join(", ").toStdString();
        // Every dialog handler given in this language must have been used.
        EXPECT_TRUE(prompter.exhausted()) << "dialogs: " << prompter.dialogTitles.join(", ").toStdString();
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
        // Cleared so that each language is judged only by its own error windows.
        prompter.errorWindows.clear();
    }
    // The program is left in english after the last language.
    main->chooseLanguage(QStringLiteral("english"));
}

TSL_DB_TEST_SUITE(WindowsFitTest);
