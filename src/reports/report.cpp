#include "reports/report.h"

#include "reports/report_data.h"

#include "platform/database.h"

namespace tsl::reports {

Report::Report(ReportDefinition def) : def_(std::move(def)) {
    for (int i = 0; i < def_.parameters.size(); ++i) values_ << QVariant();
}

Report Report::open(const QString& path) { return Report(loadReportFile(path)); }

void Report::setParameterValue(int index, const QString& value) {
    if (index < 0 || index >= values_.size()) return;
    // The empty text is a value (bound as ''), unlike a parameter never given one.
    values_[index] = value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

LaidOutReport Report::render(platform::Database& db, const QString& segregationCode, const QDateTime& now,
                             const RunLimits& limits) const {
    // Each statement runs read-only on its own (DatabaseRowSource).
    if (db.inTransaction())
        throw ReportFailure(inUserLanguage("A report cannot run while the connection is writing."),
                            platform::ErrInvalidArgument);
    DatabaseRowSource source(db, segregationCode, limits);
    return layoutReport(def_, values_, source, now);
}

LaidOutReport Report::render(RowSource& source, const QDateTime& now) const {
    return layoutReport(def_, values_, source, now);
}

} // namespace tsl::reports
