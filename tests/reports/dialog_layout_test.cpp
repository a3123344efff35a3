// The report window shows its texts in full in each language.
#include "dialog_check.h"
#include "core/translation.h"
#include "core/ui/form_translation.h"
#include "reports/ui/frm_PrintDatasheet.h"
#include "reports/ui/frm_Report_Called.h"
#include "reports/ui/frm_Reports_Browser.h"
#include "reports/ui/frm_Reports_Inst_Runner.h"
#include "reports/ui/report_progress.h"

#include <gtest/gtest.h>

using namespace tsl;

TEST(ReportDialogLayout, ReportWindow) {
    test::expectTextsInFull("report-window", [] {
        // Translated as its load translates it, before the report runs.
        auto w = std::make_unique<reports::frm_Report_Called>();
        core::translateWindow(*w);
        w->fitToTexts();
        return w;
    });
}

TEST(ReportDialogLayout, ReportBrowser) {
    test::expectTextsInFull("report-browser", [] {
        auto w = std::make_unique<reports::frm_Reports_Browser>();
        w->Form_Load();
        return w;
    });
}

TEST(ReportDialogLayout, BatchReporting) {
    test::expectTextsInFull("batch-reporting", [] {
        auto w = std::make_unique<reports::frm_Reports_Inst_Runner>(reports::BatchReportRequest());
        w->Form_Load();
        return w;
    });
}

TEST(ReportDialogLayout, PrintDatasheet) {
    test::expectTextsInFull("print-datasheet", [] {
        auto w = std::make_unique<reports::frm_PrintDatasheet>();
        w->Form_Load();
        return w;
    });
}

TEST(ReportDialogLayout, RunningReport) {
    test::expectTextsInFull("running-report", [] {
        // The title as a run gives it: the report's own title in the user's language.
        return std::make_unique<reports::runs::RunProgress>(core::Translate(QStringLiteral("Certificate of Calibration")) +
                                                            QStringLiteral(" (rt_Certificate.rpt)"));
    });
}
