#pragma once
// Grows a stand-in database to the size of a large laboratory, for measuring
// the program at that size: assets of mixed segregation codes, calibration
// records with their standards and result rows, datasheets and hibernated
// calibrations that resume. tessaly-db grow, scripts/grow-demo and the
// benchmarks use it.
//
//   schema::GrowthSize size;          // the totals to reach
//   size.assets = 100014;
//   schema::growDemo(*owner, size);
#include <QDate>

namespace tsl::platform {
class Database;
}

namespace tsl::schema {

// The totals the database is grown to: the rows already there count, so a
// second run with the same totals adds nothing.
struct GrowthSize {
    int assets = 0;                  // rows of zv.inventory
    int calibrations = 0;            // rows of zv.calibration (the hibernated ones among them)
    int resultsPerCalibration = 0;   // result rows of each added calibration record
    int datasheets = 0;              // rows of zv.tsl_DatasheetMgr
    int hibernated = 0;              // hibernated calibrations (added among the added records)
    int stepsPerDatasheet = 0;       // steps of each added datasheet (0: those of the one it copies)
};

// What one run added.
struct GrowthCounts {
    int assets = 0;
    int calibrations = 0;
    int hibernated = 0;
    qint64 results = 0;
    int standards = 0;
    int datasheets = 0;
    qint64 steps = 0;                // steps of the added datasheets (with stepsPerDatasheet)
};

// Adds rows until the database holds `size`, in one transaction, through
// prepared statements of many rows each, as a laboratory of that size would
// have them, so that every window works on it as on a real one. The stand-in
// schema must be there; datasheets need Tessaly's own tables and at least
// one datasheet to copy (the demo's): each new one takes its steps, or
// `stepsPerDatasheet` steps made of them over and over. Assets get the codes
// EAST, WEST and STD in mixed spellings, a few none. A few active standards
// (code STD) have yearly records of their own, the newest passed and due
// after `today`, and take no other records; every added record names one
// of them in the standards table. The added calibration records are spread
// over the other assets, dated before `today`, with their approved datasheets
// named; the hibernated ones are the newest record of active assets with a
// code, one each, dated the day before `today`, made with approved datasheets
// that allow hibernation, with one result row per step of their datasheet,
// so that they resume. Records and rows are written as the calibration
// window's save writes them for the readings typed: a hibernation's the
// first half of its steps (a number step's nominal at its decimal places
// where that passes inside its limits, "Y" where Y passes, "N" where it
// fails, "Checked", "OK" for an enter-text step), a finished record's number
// steps read inside their limits (the last far outside in a record that
// failed); each entered, and stamped, at its own date and time. `owner` is a
// connection of the owner zv (or of a superuser). Throws
// platform::DbException, and DbException(Other) when the hibernated records
// to add outnumber the added records or the assets that may take one, or no
// approved datasheet allows hibernation, or datasheets are asked for without
// one to copy.
GrowthCounts growDemo(platform::Database& owner, const GrowthSize& size, const QDate& today = QDate::currentDate());

} // namespace tsl::schema
