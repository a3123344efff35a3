/*
 * Implements the standard-usability rules declared in the header as functions over a StdRecord.
 * StdInCal reads a standard's interval type and calibration records from the user's asset views
 * and passes them to inCalibrationOn. entryRule and offeredByChooser change the case of the
 * interval type before comparing it, and chooserCondition is the SQL form of offeredByChooser's
 * test.
 */
#include "calibration/std_rules.h"

#include "core/dates.h"
#include "core/lookups.h"
#include "platform/database.h"

namespace tsl::cal {

StdEntry entryRule(const StdRecord& s, const QDate& today) {
    // Lower-cased, so "D" and "d" take the same branch. An empty or unknown type falls through to
    // Accept.
    const QString type = s.intervalType.toLower();
    if (type == QLatin1String("n")) return StdEntry::Accept;
    if (type == QLatin1String("d") || type == QLatin1String("w") || type == QLatin1String("m")) {
        if (!s.calDate.isValid()) return StdEntry::NeverCalibrated;
        // A missing due date counts as overdue, so a standard that has a calibration date but no
        // due date gets the question.
        if (!s.dueDate.isValid() || s.dueDate < today) return StdEntry::Confirm;
        return StdEntry::Accept;
    }
    if (type == QLatin1String("u")) return s.calDate.isValid() ? StdEntry::Accept : StdEntry::NeverCalibrated;
    return StdEntry::Accept;
}

StdEntry lastTimeRule(const StdRecord& s, const QDate& today) {
    // With no due date, the type is compared as stored, so only an upper-case "N" avoids the
    // question. A due date of today is accepted.
    const bool out = s.dueDate.isValid() ? s.dueDate < today : s.intervalType != QLatin1String("N");
    return out ? StdEntry::Confirm : StdEntry::Accept;
}

bool offeredByChooser(const StdRecord& s, const QString& status, bool currentRecord, const QDate& today) {
    // The status is compared without regard to case. A record that is not current is never
    // offered.
    if (!currentRecord || status.compare(QLatin1String("A"), Qt::CaseInsensitive) != 0) return false;
    const QString type = s.intervalType.toUpper();
    return (type == QLatin1String("U") && s.calDate.isValid() && !s.dueDate.isValid()) ||
           (s.dueDate.isValid() && s.dueDate >= today) || type == QLatin1String("N");
}

QString chooserCondition() {
    return QStringLiteral("(I4228 = 'U' and C2301 is not null and C2303 is null OR C2303 >= ? OR I4228 = 'N') "
                          "AND (C2339 = 1 OR C2339 IS NULL) AND I4299 = 'A'");
}

bool inCalibrationOn(const StdRecord& current, const std::vector<StdCalRecord>& records, const QDate& date) {
    const QString type = current.intervalType.toUpper();
    if (type == QLatin1String("N")) return true;
    if (type == QLatin1String("U") && current.calDate.isValid() && !current.dueDate.isValid()) return true;
    // Any passing record whose two dates are both valid and span the date counts, with both ends
    // inclusive: a calibration on day 1 that is due on day 30 covers day 30.
    for (const StdCalRecord& r : records)
        if (r.passed && r.calDate.isValid() && r.dueDate.isValid() && r.calDate <= date && r.dueDate >= date)
            return true;
    return false;
}

bool StdInCal(const QString& assetNumber, const QString& calDate) {
    const QString number = assetNumber;
    const QDate date = QDate::fromString(calDate.left(10), QStringLiteral("yyyy-MM-dd"));
    auto db = core::mainConnection();
    const QString inventory = core::assetView(QStringLiteral("inventory"));
    const QString calibration = core::assetView(QStringLiteral("calibration"));

    const platform::RowSet asset =
        db->select(QStringLiteral("Select mtag, I4228 from ") + inventory + QStringLiteral(" where I4201 = ?"), {number});
    // No matching asset, or more than one, counts as not in calibration.
    if (asset.rowCount() != 1) return false;
    const QVariant mtag = asset.value(0, 0);
    StdRecord current;
    current.intervalType = asset.value(0, 1).toString();

    const platform::RowSet cur = db->select(QStringLiteral("Select C2301, C2303 from ") + calibration +
                                                QStringLiteral(" where mtag = ? and C2339 = 1"),
                                            {mtag});
    // Only the first row flagged C2339 = 1 is used as the current record. With no such row, both
    // dates stay invalid.
    if (cur.rowCount() > 0) {
        current.calDate = core::dateOf(cur.value(0, 0));
        current.dueDate = core::dateOf(cur.value(0, 1));
    }
    std::vector<StdCalRecord> records;
    const platform::RowSet all = db->select(
        QStringLiteral("Select C2301, C2303 from ") + calibration + QStringLiteral(" where mtag = ? and C2323 = 'y'"),
        {mtag});
    // The query selected every row by C2323 = 'y', so each one is marked passed.
    for (int r = 0; r < all.rowCount(); ++r)
        records.push_back({core::dateOf(all.value(r, 0)), core::dateOf(all.value(r, 1)), true});
    return inCalibrationOn(current, records, date);
}

} // namespace tsl::cal
