#pragma once
// Whether a calibration standard may be used: the four rules of the
// calibration window in one place.
//
//   typed entry   entryRule      N: yes; D, W, M: never calibrated is refused,
//                                due before today (or none) asks; U: never
//                                calibrated is refused; anything else: yes
//   last time     lastTimeRule   due before today, or no due date unless the
//                                interval type is exactly "N", asks
//   the chooser   offeredByChooser / chooserCondition: active, current
//                                record, and one of: U with a date and no due
//                                date, due today or later, N
//   at save       inCalibrationOn / StdInCal: N; U whose current record has
//                                a date and no due date; else a passing
//                                record that covers the calibration date
//
// The rules read a standard's interval type (I4228) and its calibration
// records; dates are calendar dates (invalid = none).
#include <QDate>
#include <QString>
#include <QVariantList>
#include <vector>

namespace tsl::cal {

// A standard as the rules see it: its interval type and its current
// calibration record's date and due date.
struct StdRecord {
    QString intervalType;   // I4228 as stored; empty for none
    QDate calDate;          // C2301 of the current record
    QDate dueDate;          // C2303 of the current record
};

enum class StdEntry {
    Accept,            // listed without a question
    NeverCalibrated,   // refused
    Confirm,           // out of calibration: listed only after OK
};

// A standard typed into the box.
StdEntry entryRule(const StdRecord& s, const QDate& today);
// A standard taken over from the first unit's last calibration (never
// refused, only confirmed).
StdEntry lastTimeRule(const StdRecord& s, const QDate& today);

// Whether the chooser of standards offers a standard: it is active (status
// "A") and the record is its current one (or it has none), and it is a U
// standard with a date and no due date, or due today or later, or an N
// standard.
bool offeredByChooser(const StdRecord& s, const QString& status, bool currentRecord, const QDate& today);
// The same as the SQL condition of the chooser's statement over the
// inventory joined with the calibration records; its one '?' takes today's
// date.
QString chooserCondition();

// One calibration record of a standard.
struct StdCalRecord {
    QDate calDate;
    QDate dueDate;
    bool passed = false;   // C2323 'y' in any case
};
// The rule at save: whether the standard was in calibration on the date.
bool inCalibrationOn(const StdRecord& current, const std::vector<StdCalRecord>& records, const QDate& date);

// StdInCal: the rule at save for a standard of the user's inventory, read
// from the user's views. The asset number is the standard's own (a quote in
// it is part of it); the date is "yyyy-mm-dd". Throws on a database failure
// (the save reports it).
bool StdInCal(const QString& assetNumber, const QString& calDate);

} // namespace tsl::cal
