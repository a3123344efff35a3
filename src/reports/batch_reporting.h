#pragma once
// The rules of batch certificate reporting that need no window: the reports
// the asset product's register offers after a calibration, the check marks
// remembered in quorvin.ini (key PostCalReports of section TSL), and the run
// that pairs every unit just calibrated with its calibration record and runs
// every checked report for it, in the order units, then reports.
//
//   BatchRun run;
//   run.units = batchUnits(selectedKeys);          // asset numbers, in order
//   run.keys = splitSavedCTags(savedCTags);        // the i-th key for the i-th unit
//   run.reportFolder = ReportDirectory;
//   run.fileNames = {"rt_Certificate.rpt"};        // the checked rows, as shown
//   run.print = false;                             // preview
//   runBatch(run, actions);                        // actions: the window's outputs
#include <QString>
#include <QStringList>
#include <vector>

namespace tsl::platform { class Database; }

namespace tsl::reports {

// One report of the register offered after a calibration ("Run-Time" '-1'
// or '255').
struct RegisterReport {
    QString description;   // the report's name as shown
    QString fileName;      // the report file's name inside the report folder
    QString comments;
    QString author;
};

// The register's reports for after a calibration, in the order the query
// gives them. A row without a description is shown by its file name. Throws
// platform::DbException.
std::vector<RegisterReport> postCalibrationReports(platform::Database& db);

// How many reports the register offers after a calibration (the calibration
// window's Reports button is enabled when there is one). `hibernated`
// counts only the '-1' rows, which are also offered after a hibernation.
// Throws platform::DbException.
int postCalibrationReportCount(platform::Database& db, bool hibernated = false);

// --- Remembered check marks -------------------------------------------------

// Which of `rowCount` listed rows the remembered text checks: one character
// per row, the first character for the last row; "1" checks. A text that is
// not a number above 0 ("0", "0000", empty, words) checks nothing. The
// marks go by position only: the last row takes the first character, and
// rows beyond the text's length stay unchecked.
std::vector<bool> presetMarks(const QString& stored, int rowCount);
// The text that remembers the marks of the rows (first row last).
QString rememberedMarks(const std::vector<bool>& checked);

// The remembered text from quorvin.ini (IniFilePath), "0" when missing;
// blanks trimmed; the whole value, however long.
QString readPostCalReports();
// Writes the text; false when the file cannot be written.
bool writePostCalReports(const QString& marks);

// --- The run ----------------------------------------------------------------

// What the calibration window hands to the batch report window after a save
// or a hibernation.
struct BatchReportRequest {
    QStringList units;        // asset numbers of the units under test, in the order of its list
    QStringList savedCTags;   // keys of the calibration records of the last save: the i-th for the i-th unit
};

// The units of the calibration window's list (each asset number in single
// quotes, joined by ListDelimiter): the quotes removed, split in order. An
// empty text gives no unit.
QStringList batchUnits(const QString& selectedKeys);
// The keys of the calibration records of the last save, joined by ",".
QStringList splitSavedCTags(const QString& savedCTags);

// What the run does through the window.
class BatchActions {
public:
    virtual ~BatchActions() = default;
    // The report file does not exist (or is not a plain name of the folder):
    // "Cannot locate report 'path'."
    virtual void reportMissing(const QString& path) = 0;
    // No calibration record for this unit: "There are no calibration
    // records for this asset".
    virtual void noCalibrationRecord() = 0;
    // Prints the report for the record, or shows it in the report window
    // and returns when the user has closed it.
    virtual void printReport(const QString& path, const QString& ctag) = 0;
    virtual void previewReport(const QString& path, const QString& ctag) = 0;
    // The user cancelled a report of the run: nothing more runs.
    virtual bool stopRequested() const { return false; }
};

struct BatchRun {
    QStringList units;         // the units under test, in order
    QStringList keys;          // the i-th calibration key for the i-th unit
    QString reportFolder;      // ReportDirectory
    QStringList fileNames;     // the checked reports, in the list's order
    bool print = false;        // false: preview in the report window
};

// How a run ended.
enum class BatchEnd {
    Finished,
    Stopped,   // a preview reached a unit without a calibration record, or the user cancelled
};

// Runs every checked report for every unit: for each unit (outer loop) each
// report (inner loop). A report is the report folder's file, else the
// shipped report of that name (locateReport); a file neither holds is
// announced (with the report folder's path) and the run goes on. A unit without a key (empty, or none left in the key list) is
// announced once; a preview then stops, a print goes on with the next unit
// without printing an unfilled certificate. A report the user cancelled
// ends the run.
BatchEnd runBatch(const BatchRun& run, BatchActions& actions);

} // namespace tsl::reports
