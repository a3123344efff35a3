#include "reports/report_browser.h"

#include <QDir>

namespace tsl::reports {

QStringList reportFilesOf(const QString& folder, const QString& pattern) {
    if (folder.isEmpty()) return {};
    const QDir dir(folder);
    if (!dir.exists()) return {};
    // Name filters compare without case unless told otherwise.
    return dir.entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

} // namespace tsl::reports
