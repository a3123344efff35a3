#pragma once
// Resuming a hibernated calibration, apart from the window: which
// hibernated calibrations the user may resume (only those of assets in the
// user's segregation, read through the segregated views), whether the
// datasheet changed after the hibernation, and the restore of the stored
// result rows onto the first unit of a worksheet: readings, marks, notes,
// averaging data and the actual values shown. Nothing here writes to the
// database; a resumed calibration is saved as a new record, and only while
// its hibernation is still open (resumedStillOpen): the record writer checks
// it again in the unit's transaction, so that two windows or programs that
// resumed the same hibernated calibration do not both save it.
//
//   auto cal = findHibernated(ctag);            // nullopt: not the user's
//   if (datasheetModifiedSince(cal->datasheetName, cal->calDate)) ask...;
//   restoreReadings(sheet, readResults(cal->ctag), DecimalSymbol);
#include "calibration/setup.h"
#include "core/chooser.h"
#include "platform/prompter.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace tsl::platform { class Database; }
namespace tsl::ws { class Worksheet; }

namespace tsl::cal {

// One hibernated calibration, as the chooser lists it.
struct HibernatedCalibration {
    QString assetNumber;    // I4201
    QString manufacturer;   // I4202
    QString model;          // I4203
    QString description;    // I4204
    QString serialNumber;   // I4206
    QString datasheetName;  // C2320
    QString mtag;
    QString ctag;
    QDateTime calDate;      // C2335, the record's time stamp
};

// The chooser of hibernated calibrations: the asset's number, manufacturer,
// model, description and serial number, then (hidden) the datasheet's name,
// mtag and ctag, then "Cal Date"; one row at a time, its key the ctag.
core::ChooserRequest hibernatedChooserRequest();
// The chooser's answer as a calibration (its first row); nullopt when it
// holds none.
std::optional<HibernatedCalibration> chosenHibernated(const core::ChooserResult& answer);

// The hibernated calibrations the user may resume, by asset number.
std::vector<HibernatedCalibration> listHibernated();
// The hibernated calibration with that key, read again through the user's
// segregated views, when it is still the current hibernated record of an
// asset the user may see and still open (resumedStillOpen); nullopt
// otherwise. Throws on a database failure.
std::optional<HibernatedCalibration> findHibernated(const QString& ctag);

// Whether the hibernation record `ctag` of the asset `mtag` is still open
// for a calibration resumed from it: it is there as a hibernation record of
// that asset (read through the user's view), and no record of the asset was
// entered after it. A save or hibernation of the resumed calibration, in
// this window or any other, enters one; the hibernation record itself is
// never changed. Throws on a database failure.
bool resumedStillOpen(platform::Database& db, const QString& ctag, const QString& mtag);

// Whether the named datasheet was modified after `calDate`. A datasheet
// without a modification time was not modified; an equal time is not
// "after". Throws when no datasheet of that name is stored.
bool datasheetModifiedSince(const QString& datasheetName, const QDateTime& calDate);

// One stored result row, as the resume reads it (Null kept).
struct StoredResult {
    QVariant fsc;
    QVariant testStep;
    QVariant testStatus;
    QVariant uutInd;
    QVariant sysActual;
    QVariant nominal;
    QVariant nominalUnits;
    QVariant numMeas;
    QVariant sdev;
    QVariant remark;
};

// The result rows of a calibration, in row order (key bound).
std::vector<StoredResult> readResults(const QString& ctag);

// The number of steps the rows hold: rows that are neither average nor note
// rows, whose step text is not Null and holds no "as-left".
int storedStepCount(const std::vector<StoredResult>& rows);

struct RestoreOutcome {
    int steps = 0;            // the worksheet's rows afterwards
    bool asLeftShown = false; // the first unit's As-Left column was shown
};

// Restores the rows onto the first unit of the worksheet (its As-Found and
// As-Left columns and the Test Value column): the worksheet gets as many
// rows as the calibration had steps, readings are matched to rows by
// position. Actual values are shown with `decimalSymbol`.
RestoreOutcome restoreReadings(ws::Worksheet& sheet, const std::vector<StoredResult>& rows,
                               const QString& decimalSymbol);

// The standards of a calibration that have a current calibration record and
// that the user may see, as the standards list shows them.
std::vector<StandardItem> hibernatedStandards(const QString& ctag);

// The standards of a calibration that hibernatedStandards leaves out, each
// with why it cannot be used: one line each, translated, by asset number
// ("STD-003: it has no current calibration record."); a standard the user's
// views do not show is not named.
QStringList leftOutStandards(const QString& ctag);
// The notice that names them; nullopt when every standard can be used.
std::optional<platform::MessageRequest> leftOutStandardsNotice(const QString& ctag);

} // namespace tsl::cal
