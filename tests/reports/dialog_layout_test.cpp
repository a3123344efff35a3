// The report window shows its texts in full in each language.
#include "dialog_check.h"
#include "reports/ui/frm_Report_Called.h"

#include <gtest/gtest.h>

using namespace tsl;

TEST(ReportDialogLayout, ReportWindow) {
    test::expectTextsInFull("report-window", [] { return std::make_unique<reports::frm_Report_Called>(); });
}
