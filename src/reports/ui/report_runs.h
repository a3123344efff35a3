#pragma once
// The report runs that print or show a report for the windows of the
// reports menu: the worksheet print of the print-datasheet window, the batch
// print of the batch reporting window and the run of the report browser.
// (The report window's run is frm_Report_Called::RunReport.)
//
// Every run opens the report file, fills its parameters by the rules of its
// kind (reports/runner.h), renders it read-only on the session's connection
// and prints it or shows it. A missing file says "Cannot find file xxx."; any
// other failure says what failed; the run then ends and the caller goes on.
#include <QString>
#include <functional>

class QWidget;

namespace tsl::reports {

class ReportView;

// The flags of the print-datasheet window that the worksheet print reads and sets.
struct WorksheetPrintState {
    bool PrinterDialogPending = false;   // the printer dialog is still to be shown in this run
    bool PrintCancelled = false;         // the user cancelled the printer dialog
};

// PrintWorksheet: prints the worksheet report `fileName` of the program's
// folder for the datasheet key in DlgResult, on the program's printer, with
// the copies of its dialog. Shows the printer dialog first when it is
// pending (once per print run); cancelling it sets PrintCancelled.
void PrintWorksheet(const QString& fileName, WorksheetPrintState& state, QWidget* owner = nullptr);

// PrintReportFile: prints ReportInfo.ReportFile for ReportInfo.CTag (when not
// empty) on the program's printer, `copyCount` copies, collated. Empties
// DlgResult first.
void PrintReportFile(int copyCount, QWidget* owner = nullptr);

// RunReport of the report browser: the report `file` of `folder` in the
// browser's viewer. The calibration key of "{?asset_ctag}" comes from
// `promptCtag` (the asset and date prompts); no key stops the run quietly.
// `reportRunning` is true while the run is under way.
struct BrowserRunRequest {
    ReportView* viewer = nullptr;
    QString folder;
    QString file;
    std::function<QString()> promptCtag;
    bool* reportRunning = nullptr;
    QWidget* owner = nullptr;
};
void RunBrowserReport(const BrowserRunRequest& request);

} // namespace tsl::reports
