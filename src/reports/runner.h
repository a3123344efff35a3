#pragma once
// The rules of a report run that need no window: the report to run
// (ReportInfo), how each kind of run fills the report's parameters from the
// shared values, the report window's size by the paper's orientation, report
// file names from the database, and the texts of the run's messages. The
// runs themselves (printing, the report window, the browser's viewer) are in
// reports/ui/report_runs.h.
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

namespace tsl::reports {

class Report;

// The report to run, set by the window that asks for it before a batch print
// or before it shows the report window.
struct ReportInfoType {
    QString ReportFile;        // full path of the report file
    QString AssetNumber;       // of a single-asset request; no run reads it
    QString CTag;              // calibration record: the value of "{?asset_ctag}"
    bool PrintDirect = false;  // true: batch print; false: the report window
};
ReportInfoType& reportInfo();
void resetReportInfo();

// The four runs of a report.
enum class RunKind {
    WorksheetPrint,    // PrintWorksheet of the print-datasheet window
    BatchPrint,        // PrintReportFile of the batch reporting window
    BrowserRun,        // RunReport of the report browser
    ReportWindowRun,   // RunReport of the report window frm_Report_Called
};

// The calibration parameter is matched by its exact name, the datasheet
// parameter after lower-casing.
inline const QString kAssetCtagParameter = QStringLiteral("{?asset_ctag}");
inline const QString kDatasheetIdParameter = QStringLiteral("{?datasheet_id}");

// What the shared values hold for the parameter rules, and what they change.
struct ParameterInputs {
    QString ctag;                          // ReportInfo.CTag
    QString* dlgResult = nullptr;          // DlgResult: read, and emptied where the run says
    std::function<QString()> promptCtag;   // the browser's Prompt_for_CTAG
};

// Empties DlgResult where the run does that first (batch print, browser run).
void startRun(RunKind kind, QString& dlgResult);

// Visits the report's parameters in their order and gives each, first by the
// calibration rule and then by the datasheet rule, the value the run gives
// it. Returns false for a quiet stop: the report window without a
// calibration key, or the browser's prompt answered with none.
bool applyParameterRules(Report& report, RunKind kind, const ParameterInputs& in);

// The report window's size (twips) on a screen of the given height (twips):
// 0.8 of the screen's height; the width for an 8.5 by 11 inch page, turned
// for orientation 2.
QSizeF reportWindowSizeTwips(int orientation, double screenHeightTwips);

// A report file named by the database: its path in the report folder when
// the name is a bare file name, none when it holds a path, a drive or "..".
std::optional<QString> reportFileInFolder(const QString& folder, const QString& fileName);
// The report file to run for a name of the register: the report folder's,
// else the shipped report of that name (core::shippedReportFolder), so that
// the shipped certificate prints where the laboratory's report folder does
// not hold it (or none is set); none when neither holds it.
std::optional<QString> locateReport(const QString& folder, const QString& fileName);

// "Cannot find file xxx." with the path, translated (title "Notice").
QString cannotFindFileText(const QString& path);
// What a run that failed for any other reason says (title "Notice").
QString runFailedText(const QString& path, const QString& reason);
// "The report xxx could not be printed." and the reason after a blank line:
// the report ran, its print did not (a file the disk took no more of).
QString printFailedText(const QString& path, const QString& reason);
// The browser run's error text, in the user's language: the report that
// could not run, what went wrong (a mistake of the report file names the
// file and its line, the one line number the text gives) and the error's
// number.
QString browserRunErrorText(qint32 number, const QString& path, const QString& reason);

} // namespace tsl::reports
