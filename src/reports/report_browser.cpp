#include "reports/report_browser.h"

#include "core/settings.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tsl::reports {

QStringList reportFilesOf(const QString& folder, const QString& pattern) {
    if (folder.isEmpty()) return {};
    const QDir dir(folder);
    if (!dir.exists()) return {};
    // Name filters compare without case unless told otherwise.
    return dir.entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QStringList browserReportFiles(const QString& folder, const QString& pattern) {
    QStringList names = reportFilesOf(folder, pattern);
    const QString shipped = core::shippedReportFolder();
    // The shipped reports the folder does not replace: a calibration prints
    // them from the shipped folder (a name of the folder takes the place of
    // the shipped file of that very name).
    if (QFileInfo(shipped).absoluteFilePath() != QFileInfo(folder).absoluteFilePath()) {
        for (const QString& name : reportFilesOf(shipped, pattern))
            if (!names.contains(name)) names << name;
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

} // namespace tsl::reports
