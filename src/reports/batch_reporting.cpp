#include "reports/batch_reporting.h"

#include "reports/runner.h"

#include "core/state.h"
#include "platform/database.h"
#include "core/settings.h"
#include "platform/ini_file.h"
#include "platform/rowset.h"

#include <QFileInfo>
#include <algorithm>

namespace tsl::reports {

namespace {

const QString kSection = QStringLiteral("TSL");
const QString kKey = QStringLiteral("PostCalReports");

QString runTimeCondition(const platform::Database& db, bool hibernated) {
    const QString col = db.dialect().quoteIdent(QStringLiteral("Run-Time"));
    return hibernated ? col + QStringLiteral(" = ?") : col + QStringLiteral(" = ? or ") + col + QStringLiteral(" = ?");
}

QVariantList runTimeValues(bool hibernated) {
    if (hibernated) return {QStringLiteral("-1")};
    return {QStringLiteral("-1"), QStringLiteral("255")};
}

} // namespace

std::vector<RegisterReport> postCalibrationReports(platform::Database& db) {
    const platform::RowSet r =
        db.select(QStringLiteral("Select Description, FileName, Comments, Author from zv.Reports where ") +
                      runTimeCondition(db, false),
                  runTimeValues(false));
    std::vector<RegisterReport> out;
    out.reserve(size_t(r.rowCount()));
    for (int i = 0; i < r.rowCount(); ++i) {
        RegisterReport rep;
        rep.fileName = r.text(i, QStringLiteral("FileName")).trimmed();
        const QVariant d = r.value(i, QStringLiteral("Description"));
        rep.description = d.isNull() ? rep.fileName : d.toString().trimmed();
        rep.comments = r.text(i, QStringLiteral("Comments")).trimmed();
        rep.author = r.text(i, QStringLiteral("Author")).trimmed();
        out.push_back(rep);
    }
    return out;
}

int postCalibrationReportCount(platform::Database& db, bool hibernated) {
    return db
        .scalar(QStringLiteral("Select count(*) from zv.Reports where ") + runTimeCondition(db, hibernated),
                runTimeValues(hibernated))
        .toInt();
}

// --- Remembered check marks -------------------------------------------------

std::vector<bool> presetMarks(const QString& stored, int rowCount) {
    std::vector<bool> marks(size_t(std::max(0, rowCount)), false);
    const QString value = stored.trimmed();
    // Marks are digits; a text of many marks is a number beyond what a
    // double holds, above 0 when any of its digits is not 0.
    const bool digits = !value.isEmpty() && std::all_of(value.cbegin(), value.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    if (digits) {
        if (!std::any_of(value.cbegin(), value.cend(), [](QChar c) { return c != QLatin1Char('0'); })) return marks;
    } else {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok || !(number > 0)) return marks;
    }
    // Row c (from 1) belongs to the character at position N - c + 1.
    for (int c = 1; c <= rowCount; ++c) {
        const int pos = rowCount - c;   // from 0
        if (pos < value.size() && value.at(pos) == QLatin1Char('1')) marks[size_t(c - 1)] = true;
    }
    return marks;
}

QString rememberedMarks(const std::vector<bool>& checked) {
    QString text;
    for (bool on : checked) text.prepend(on ? QLatin1Char('1') : QLatin1Char('0'));
    return text;
}

QString readPostCalReports() {
    // The whole value: one mark per report, however many the register
    // offers (not the 254 characters of an ordinary value). The user's own,
    // else what a site's file gives.
    return core::iniValue(kSection, kKey, QStringLiteral("0"), -1).trimmed();
}

bool writePostCalReports(const QString& marks) {
    // Into the user's own quorvin.ini, never the site's.
    return core::keepInIni(kSection, kKey, marks);
}

// --- The run ----------------------------------------------------------------

QStringList batchUnits(const QString& selectedKeys) {
    QString units = selectedKeys;
    units.remove(QLatin1Char('\''));
    if (units.isEmpty()) return {};
    return units.split(core::ListDelimiter());
}

QStringList splitSavedCTags(const QString& savedCTags) {
    if (savedCTags.isEmpty()) return {};
    return savedCTags.split(QLatin1Char(','));
}

BatchEnd runBatch(const BatchRun& run, BatchActions& actions) {
    for (int unit = 0; unit < run.units.size(); ++unit) {
        // The i-th key belongs to the i-th unit; a list too short has none.
        const QString ctag = run.keys.value(unit).trimmed();
        for (const QString& fileName : run.fileNames) {
            const std::optional<QString> found = locateReport(run.reportFolder, fileName);
            if (!found) {
                actions.reportMissing(reportFileInFolder(run.reportFolder, fileName)
                                          .value_or(run.reportFolder + QLatin1Char('/') + fileName));
                continue;
            }
            const std::optional<QString>& inFolder = found;
            if (ctag.isEmpty()) {
                actions.noCalibrationRecord();
                if (!run.print) return BatchEnd::Stopped;
                break;   // nothing to certify for this unit: on with the next one
            }
            if (run.print) actions.printReport(*inFolder, ctag);
            else actions.previewReport(*inFolder, ctag);
            if (actions.stopRequested()) return BatchEnd::Stopped;
        }
    }
    return BatchEnd::Finished;
}

} // namespace tsl::reports
