#pragma once
// The report engine's report object: a report file opened, its parameters
// with their values, its paper orientation, and the rendering that runs its
// datasets read-only on the session's connection and lays it out.
//
//   auto r = Report::open(path);                       // throws ReportFailure
//   for (int i = 0; i < r.parameterCount(); ++i)
//       if (r.parameterName(i) == "{?asset_ctag}") r.setParameterValue(i, ctag);
//   LaidOutReport doc = r.render(*db, segregationCode);  // throws
//   writePdf(doc, "/tmp/x.pdf");
//
// No credentials ever come from a report file: the datasets run on the
// connection they are given, so the user's log-on and segregation apply.
#include "reports/report_data.h"
#include "reports/report_definition.h"
#include "reports/report_layout.h"

#include <QDateTime>
#include <QVariantList>

namespace tsl::platform { class Database; }

namespace tsl::reports {

class Report {
public:
    explicit Report(ReportDefinition def);
    // Reads a report file. Throws ReportFailure (missing, not ours, damaged).
    static Report open(const QString& path);

    const ReportDefinition& definition() const { return def_; }
    const QString& path() const { return def_.path; }

    // The parameters in the file's order, named as written ("{?asset_ctag}").
    int parameterCount() const { return int(def_.parameters.size()); }
    QString parameterName(int index) const { return def_.parameters.value(index); }
    // Gives a parameter its value (a text). A parameter given no value is
    // null in the datasets: a comparison with it selects no row.
    void setParameterValue(int index, const QString& value);
    bool hasValue(int index) const { return !values_.value(index).isNull(); }
    QVariant parameterValue(int index) const { return values_.value(index); }

    // 1 portrait, 2 landscape.
    int paperOrientation() const { return def_.page.orientation; }

    // Runs the datasets on the connection, read-only, as the user of the
    // segregation code, within the limits, and lays the report out. Throws
    // ReportFailure (ReportStopped for a run that was stopped) and
    // platform::DbException.
    LaidOutReport render(platform::Database& db, const QString& segregationCode,
                         const QDateTime& now = QDateTime::currentDateTime(), const RunLimits& limits = {}) const;
    // The same with rows from another source (no read-only session).
    LaidOutReport render(RowSource& source, const QDateTime& now = QDateTime::currentDateTime()) const;

private:
    ReportDefinition def_;
    QVariantList values_;
};

} // namespace tsl::reports
