// The calibration window shows its texts in full in each language, and
// opens large enough for what it shows.
#include "cal_support.h"
#include "window_support.h"
#include "dialog_check.h"

#include "calibration/ui/frm_runtime.h"
#include "calibration/ui/runtime_panels.h"
#include "core/lookups.h"
#include "core/ui/database_busy.h"
#include "core/ui/row_chooser.h"
#include "worksheet/ui/worksheet_grid.h"

#include "richtext/ui/rich_text_view.h"
#include "worksheet/worksheet.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace tsl;
using namespace tsl::cal;

TEST(CalibrationWindowLayout, TextsInFullInEveryLanguage) {
    // Without a connection the opening reports what it cannot count and goes
    // on; both tabs are looked at.
    for (int tab : {0, 1}) {
        test::expectTextsInFull(tab == 0 ? QStringLiteral("calibration-setup") : QStringLiteral("calibration-calibrate"),
                                [tab] {
                                    auto w = std::make_unique<cal::frm_RunTime>();
                                    w->Form_Load();
                                    if (tab == 1) {
                                        // The Calibrate panel as it stands before a datasheet loads.
                                        w->pnl_master->hide();
                                        w->pnl_RunTime->show();
                                        w->pnl_RunTime->setEnabled(true);
                                        // The grid's column captions are the worksheet's own.
                                        w->Grid->hide();
                                    }
                                    return w;
                                });
    }
}

// The small window of a save kept out by another program.
TEST(CalibrationWindowLayout, TheBusyWindowInFullInEveryLanguage) {
    test::expectTextsInFull(QStringLiteral("database-busy"), [] {
        return std::make_unique<core::DatabaseBusyDialog>([] { return false; });
    });
}

// ---------------------------------------------------------------------------
// The window as the main window opens it, on the demo database.

namespace {

class CalibrationOpeningLayout : public test::CalibrationDbTest {
protected:
    void TearDown() override {
        test::switchTo(test::kLanguages[0]);
        test::CalibrationDbTest::TearDown();
    }
};

// The worksheet rows the grid shows in full.
int rowsShownInFull(ws::WorksheetGrid& grid) {
    QTableView* v = grid.pane(1);
    int n = 0;
    for (int r = 0; r < grid.model().rowCount(); ++r)
        if (v->viewport()->rect().contains(v->visualRect(grid.model().index(r, grid.worksheet().FirstUUTCol)))) ++n;
    return n;
}

} // namespace

// Opened in the main window's frame at its opening size, the window shows
// every column of its unit and standard lists in full, under whole captions;
// on the Calibrate tab the worksheet and the instructions under it both show
// a good part of what they hold, and nothing covers the New button; in each
// language.
TEST_P(CalibrationOpeningLayout, OpensLargeEnoughForWhatItShowsInEveryLanguage) {
    const QString txt = tempPath() + "/DMM procedure.txt";
    ASSERT_TRUE(test::writeDmmProcedure(txt));
    storeDatasheet("DMM 4-wire", "2.1", test::dmmSteps(), true, 2, txt);
    frm_RunTime::setDefaultFlashDurations(0, 0);
    for (const test::Language& l : test::kLanguages) {
        test::switchTo(l);
        ASSERT_TRUE(logOn("tech"));
        core::Open_Qx7Customiz_And_DbConfig();   // the field titles, as after a log-on
        platform::ScriptedPrompter prompter;
        // The main window's frame on a 1280 by 800 screen.
        QMdiArea frame;
        frame.resize(1280, 710);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        frm_RunTime* w = openCalibrationWindow(&frame);
        ASSERT_TRUE(w);
        QCoreApplication::processEvents();

        QTest::keyClicks(w->tb_AssetNumber, "E-100, E-101");
        QTest::keyClick(w->tb_AssetNumber, Qt::Key_Return);
        QTest::keyClicks(w->tb_STD, "STD-001, STD-002");
        QTest::keyClick(w->tb_STD, Qt::Key_Return);
        QCoreApplication::processEvents();
        ASSERT_EQ(w->setup().standardAssets(), QStringList({"STD-001", "STD-002"})) << l.name;
        EXPECT_EQ(test::clipped(w), QStringList()) << l.name;
        test::grab(w, "calibration-opening-setup", l);
        // The chooser of the standards in calibration shows its columns in full.
        bool chosen = false;
        prompter.onDialog([&](QDialog& d) {
            chosen = qobject_cast<core::frmGrid_Selection*>(&d) != nullptr;
            QCoreApplication::processEvents();
            EXPECT_EQ(test::clipped(&d), QStringList()) << l.name;
            test::grab(&d, "standards-chooser", l);
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(w->cmd_Select_Std, Qt::LeftButton);
        EXPECT_TRUE(chosen) << l.name;

        ASSERT_TRUE(w->selectTab(1)) << l.name;
        QCoreApplication::processEvents();
        ASSERT_TRUE(w->RTB->isVisible()) << l.name;
        QStringList cut = test::clipped(w);
        // The current column's caption is drawn bold and may lose a pixel or two.
        cut.removeIf([](const QString& c) { return c.startsWith("column caption \"") && c.contains("needs"); });
        EXPECT_EQ(cut, QStringList()) << l.name;
        // Nothing lies over New.
        const QRect newButton = w->cmd_New->geometry();
        for (QWidget* other : std::initializer_list<QWidget*>{w->Grid, w->RTB, w->lbl_Procedure, w->picSplitter}) {
            if (other->isVisible()) {
                EXPECT_FALSE(other->geometry().intersects(newButton))
                    << l.name << ": " << other->objectName().toStdString() << " covers New";
            }
        }
        // The worksheet shows most of its twelve rows, the pane several lines.
        EXPECT_GE(rowsShownInFull(*w->Grid), 8) << l.name;
        EXPECT_GE(w->RTB->viewport()->height(), 6 * w->RTB->fontMetrics().lineSpacing()) << l.name;
        test::grab(w, "calibration-opening-calibrate", l);
        // Readings typed, then the window as a save leaves it: every control
        // disabled, the worksheet still to be read.
        const int unit = w->worksheet().FirstUUTCol;
        test::typeReading(*w, 1, unit, "100.02");
        test::typeReading(*w, 2, unit, "1.0004");
        test::typeReading(*w, 3, unit, "10.013");
        ws::WorksheetGrid::Enable_Controls(w, false);
        QCoreApplication::processEvents();
        test::grab(w, "calibration-finished", l);
        w->worksheet().UnsavedReadings = false;
        frame.closeAllSubWindows();
    }
    frm_RunTime::setDefaultFlashDurations(1500, 300);
}

TSL_DB_TEST_SUITE(CalibrationOpeningLayout);
