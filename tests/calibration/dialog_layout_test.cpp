// The calibration window shows its texts in full in each language.
#include "dialog_check.h"

#include "calibration/ui/frm_runtime.h"
#include "calibration/ui/runtime_panels.h"
#include "worksheet/ui/worksheet_grid.h"

#include <gtest/gtest.h>
#include <memory>

using namespace tsl;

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
