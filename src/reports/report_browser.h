#pragma once
// The report browser's list of report files: every report file of the
// report folder ("*.rpt"), or only the calibration run-time reports
// ("rt_*.rpt"), matched without regard to letter case ("RT_Cert.RPT" is a
// run-time report), in the order of their names.
#include <QString>
#include <QStringList>

namespace tsl::reports {

inline const QString kAllReportsPattern = QStringLiteral("*.rpt");
inline const QString kRunTimeReportsPattern = QStringLiteral("rt_*.rpt");

// The names of the files of `folder` that match `pattern`, sorted by name
// without regard to case; none when the folder does not exist.
QStringList reportFilesOf(const QString& folder, const QString& pattern);

// What the browser lists: what a calibration would print, the report
// folder's files and the shipped reports that the folder does not replace
// (no file of the same name), sorted as above.
QStringList browserReportFiles(const QString& folder, const QString& pattern);

} // namespace tsl::reports
