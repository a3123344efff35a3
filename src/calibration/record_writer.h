#pragma once
// The calibration record writer: for each unit under test, in the order of
// the units on the worksheet, one calibration record through the user's
// segregated calibration view, the rows of the standards used and the
// per-step result rows, all three in one transaction per unit.
//
// The save runs in two stages so that nothing is asked while the database
// is being written:
//   1. prepareRecords: the due dates, the record of every unit and every
//      question (is this the "As-Left" calibration? the typed certificate
//      number), before the first write;
//   2. writeRecords: per unit one transaction; a unit's key enters
//      SavedCTags only after its commit. A failure rolls the unit back,
//      stops the save (the units before it stay saved), is reported and
//      logged to "tsl_ErrorLog.txt". A failed commit may still have taken
//      effect: the outcome names the unit's key, which the next attempt
//      looks up (storedUnder) before writing the unit again.
// Save_CalResults runs both. Every value and key is a bound parameter.
#include "calibration/cal_info.h"
#include "calibration/result_rows.h"
#include "core/errors.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace tsl::platform { class Database; }

namespace tsl::cal {

// What the save needs to know of one unit under test on the worksheet.
struct UnitResult {
    // The unit's grid column of its As-Found readings (the As-Left column is
    // the next one); named in the error message.
    int asFoundCol = 0;
    // Whether no reading of the As-Found (As-Left) column is marked failed;
    // an empty column passes.
    bool asFoundPasses = true;
    bool asLeftPasses = true;
    // The As-Left column is shown and holds at least one reading.
    bool hasAsLeftData = false;
    // The As-Found column holds at least one reading. A unit without any
    // is only ever hibernated: its calibration record would say nothing
    // that was measured.
    bool hasReadings = true;
    // The worksheet's verdict over both columns.
    bool passedOverall = true;
    int totalPasses = 0;
    int totalFails = 0;
    int totalMarginal = 0;
    int totalAdjustments = 0;   // as-left readings
    // The unit's per-step result rows for a record key and the unit's mtag
    // (empty function: none).
    std::function<std::vector<ResultRow>(const QString& ctag, const QString& mtag)> resultRows;
    // The key of the hibernation record that the same window wrote for this
    // unit from the same readings, which the complete record replaces
    // (empty: none).
    QString replacesHibernation;
    // The key of the hibernation record whose calibration this window
    // resumed for this unit (empty: none): the unit is written only while
    // that record is still the unit's latest (resumedStillOpen).
    QString resumes;
    // The key to write the unit's record under (empty: a new one). A retry
    // writes a unit whose earlier commit failed under that attempt's key, so
    // that the record can never be there twice.
    QString key;
};

// The worksheet side of a save: the units in worksheet order and the
// standards used.
struct SaveUnits {
    // UUT_List: the units' asset numbers in single quotes joined by
    // ListDelimiter(), in the order of `units`.
    QString unitList;
    std::vector<UnitResult> units;
    // The standards' mtags (the tags of the standards list), in list order.
    QStringList standards;
};

// One column of a calibration record and its value (Null: SQL NULL).
struct RecordColumn {
    QString column;
    QVariant value;
};

// The calibration record of one unit as prepared before the first write.
struct PreparedRecord {
    QString assetNumber;
    QString mtag;
    QString ctag;                       // 32 hexadecimal digits
    int asFoundCol = 0;
    std::vector<RecordColumn> columns;  // in the order they are written
    // Certificate method 2: the record takes the next number of the counter
    // in its own transaction (so a unit rolled back uses none).
    bool automaticCertNumber = false;
    QStringList standards;              // the standards' mtags
    std::vector<ResultRow> results;
    // The hibernation record this record replaces: deleted, with its
    // standards and result rows, in the record's transaction, so that the
    // unit keeps one record of the calibration and no hibernation of it is
    // offered for resuming.
    QString replaces;
    // The hibernation record that this calibration was resumed from (empty:
    // none). The unit's transaction first holds its key, so that two saves
    // of the same resumed calibration take turns, then writes only while no
    // record of the asset was entered after it; the record itself is left
    // as it is.
    QString resumes;
};

// The outcome of a save.
// Why a save stopped, where the window says it in its own words, in the one
// notice that also says how far the save came, rather than in the error
// window: a failure the user can do nothing about but wait or ask for.
enum class SaveStop {
    Failure,      // any other failure: the error window (ReportError)
    ServerLost,   // the database server cannot be reached
    ReadOnly,     // the database refuses writes: a read-only file, folder or mount, a server in read-only mode
    DiskFull,     // the database's disk is full
    WriteError,   // writing the embedded database's file failed (SQLite's I/O error: a file or folder made
                  // unchangeable, a failing disk)
    Refused,      // the server refused the account when the connection was opened again (its password
                  // changed, the account barred or dropped)
    FilesMoved    // the embedded database's files were moved, replaced or deleted while the program had them
                  // open: nothing is written until the program is started again
};
// The stop a failure of a save is.
SaveStop saveStopOf(const std::exception& e);

struct SaveOutcome {
    bool completed = false;      // every unit written
    int unitsSaved = 0;          // units committed, from the first
    std::optional<core::ErrorInfo> failure;
    // What the failure was: anything but SaveStop::Failure is logged but not
    // shown in the error window; the window says it.
    SaveStop stop = SaveStop::Failure;
    // The user stopped waiting for a busy database (nothing reported).
    bool stoppedWaiting = false;
    // The asset number of the unit not written because the hibernated
    // calibration it was resumed from had been resumed and saved (or
    // hibernated again) elsewhere in the meantime (empty: none). The save
    // stops there, as after a failure, but nothing is reported or logged.
    QString resumedElsewhere;
    // The key of the unit whose commit failed (empty: none did). Its answer
    // may have been lost after the commit took effect (a connection lost at
    // that moment), so the unit may be written: look it up by this key
    // (storedUnder) before writing it again.
    QString unconfirmedKey;
};

// What is stored under a calibration record's key.
enum class StoredAs { Nothing, Hibernation, Complete };
// The record with that key as the user's calibration view holds it now.
// Throws on a database failure.
StoredAs storedUnder(platform::Database& db, const QString& ctag);

// Inside a catch block: reports the failure that stopped a save (ReportError
// "Save_CalResults", unless it is a stop the window says itself) and logs it,
// as the writer does its own. Sets the outcome's failure and stop.
void reportSaveFailure(SaveOutcome& outcome, int asFoundCol, const QString& asset);

// Test seam: called after each unit's commit with its key (empty: none).
// What it throws is taken as the failure of the commit itself: the unit is
// written while the save hears that its commit failed, as when the answer to
// the COMMIT is lost with the connection.
void setAfterUnitCommit(std::function<void(const QString& ctag)> hook);

// While other programs hold the database for writing: waits until it may
// be tried again (true) or the user stops waiting (false). The window's
// busy window; empty: the connection's own waiting and retry time.
using BusyWait = std::function<bool(platform::Database&)>;
// How long a unit's write waits for the database before the busy wait is
// shown.
constexpr int kBusyWaitShownAfterMs = 1000;

// The value "hh:mm:ss" of a time (the calibration time C2333 and the save
// time C2343, as every reader compares them).
QString timeOfDay(const QTime& t);

// The time spent per unit (C2324): the numeric value of the typed time
// (read with "." as decimal point) divided by the number of units; 0.1 when
// no time or a time of 0 was typed.
double laborPerUnit(const QString& laborMinutes, int unitCount);

// Whether the asset's current calibration record is a failure (C2323 "n"
// in any case). False when it has none; a failure is reported as
// "Tessaly.frm_RunTime.PreviousFailure" and gives false.
bool PreviousFailure(const QString& mtag);

// Stage 1: the records of every unit, with every question asked. Throws on a
// failure (nothing is written yet); the due dates are read on the session's
// connection.
std::vector<PreparedRecord> prepareRecords(const CalibrationState& state, const SaveUnits& units);

// Stage 2: writes the prepared records, one transaction per unit, and
// appends each unit's key to state.SavedCTags after its commit. A failure
// stops the writing, is reported (ReportError "Save_CalResults"; a server
// that cannot be reached or a database that refuses writes is left to the
// window to say, see SaveStop) and logged; the outcome tells how far it came.
// With a busy wait, each unit's transaction takes the database's write lock
// before it writes anything (SQLite), or each of its statements waits at
// most kBusyWaitShownAfterMs for another session's lock (PostgreSQL: a unit
// kept out longer is rolled back whole); while other programs hold the
// database the busy wait runs, outside any transaction, and the unit is
// written again once it is free; when the user stops waiting the save stops
// there like a failed one, the units before staying saved.
SaveOutcome writeRecords(platform::Database& db, CalibrationState& state, std::vector<PreparedRecord>& records,
                         const BusyWait& busyWait = {});

// Both stages on the session's connection. SavedCTags is emptied first.
SaveOutcome Save_CalResults(CalibrationState& state, const SaveUnits& units, const BusyWait& busyWait = {});

} // namespace tsl::cal
