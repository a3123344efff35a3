#pragma once
// The record of the calibration being saved and its companions. Each
// calibration window keeps its own CalibrationState, so two calibration
// windows open at once never read or overwrite each other's datasheet,
// dates, prompted fields or saved keys.
//
// Who writes what:
//   - loading the datasheet on the Calibrate tab: Cancelled, CalDate, the
//     datasheet's identity, Technician, Temperature and Humidity defaults;
//   - opening the window and New: StartTime, SaveTime (0), PartialSave;
//   - the post-calibration dialog's answer, copied in by the save: Cancelled,
//     CalDate, Temperature, Humidity, ExtraColumns, ExtraValues, LaborMinutes;
//   - Save and Hibernate: Cancelled (0), SaveTime (while 0), UUTCount,
//     PartialSave, SavedCTags, the copy-forward lists, ResumedFrom;
//   - the resume of a hibernated calibration: ResumedFrom (New and the
//     Setup tab empty it).
#include "core/copy_forward.h"

#include <QString>
#include <QStringList>

namespace tsl::cal {

struct CalInfoType {
    // -1: the post-calibration dialog was cancelled or closed; 0: confirmed.
    qint16 Cancelled = 0;
    // The calibration date, "yyyy-mm-dd".
    QString CalDate;
    // Four text fields of the record that nothing reads; the datasheet load
    // sets the third to empty and the fourth to today's date.
    QString Spare1;
    QString Spare2;
    QString Spare3;
    QString Spare4;
    // The datasheet on the worksheet.
    QString DatasheetName;
    QString DatasheetVersion;
    QString DatasheetID;
    qint16 SaveCount = 0;
    // Ambient temperature ("." as decimal point) and relative humidity.
    QString Temperature;
    QString Humidity;
    // The user's full name.
    QString Technician;
    // A text field that the save empties after each save; nothing reads it.
    QString Spare5;
    // The prompted fields of the calibration record: the columns
    // ("C2301,C2312,C2311" and ",C" + the code of each further field) and
    // their values in the same order, as typed. The values stay a list so
    // that the record writer binds each one; they never become SQL text.
    QString ExtraColumns;
    QStringList ExtraValues;
    // Seconds since midnight when the worksheet was opened or cleared, and at
    // the first save or hibernation of the worksheet (0 before).
    double StartTime = 0;
    double SaveTime = 0;
    // The time spent as typed in field 2324; never part of the two lists.
    QString LaborMinutes;
    // The number of units under test on the worksheet.
    qint16 UUTCount = 0;
};

// Everything a calibration window keeps about the calibration it saves.
struct CalibrationState {
    CalInfoType CalInfo;
    // True from the moment a hibernation is confirmed until it ends.
    bool PartialSave = false;
    // The keys of the calibration records written by the last save or
    // hibernation of this window, joined by "," in the order of the units.
    QString SavedCTags;
    // The copy-forward columns prepared by this window's last save (a
    // hibernation writes with whatever an earlier save prepared).
    core::CopyColumns CopyLists;
    // The hibernated calibration whose readings this window resumed (empty
    // key: none): the hibernation record's key, the unit's asset key and
    // asset number. Another window or program may have resumed it as well,
    // so a Save or Hibernate of that unit writes only while no record of
    // the asset was entered after that hibernation record. After a complete
    // Hibernate this window's own hibernation record stands for it; after a
    // complete Save, nothing does.
    struct Resumed {
        QString ctag;
        QString mtag;
        QString assetNumber;
    } ResumedFrom;
};

// Seconds since midnight, local time (the "timer" of the start and save times).
double secondsSinceMidnight();

} // namespace tsl::cal
