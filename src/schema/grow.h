#pragma once
// Grows a stand-in database to the size of a large laboratory, for measuring
// the program at that size: assets of mixed segregation codes, calibration
// records with their standards and result rows, datasheets and hibernated
// calibrations. tessaly-db grow, scripts/grow-demo and the benchmarks use it.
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
};

// What one run added.
struct GrowthCounts {
    int assets = 0;
    int calibrations = 0;
    int hibernated = 0;
    qint64 results = 0;
    int standards = 0;
    int datasheets = 0;
};

// Adds rows until the database holds `size`, in one transaction, through
// prepared statements of many rows each. The stand-in schema must be there;
// datasheets need Tessaly's own tables and at least one datasheet to copy
// (the demo's), whose steps each new one takes. Assets get the codes EAST,
// WEST and STD in mixed spellings, a few none; the added calibration records
// are spread over the assets, dated before `today`, and the hibernated ones
// are the newest record of assets of their own. `owner` is a connection of
// the owner zv (or of a superuser). Throws platform::DbException, and
// DbException(Other) when the hibernated records to add outnumber the added
// records or the assets, or datasheets are asked for without one to copy.
GrowthCounts growDemo(platform::Database& owner, const GrowthSize& size, const QDate& today = QDate::currentDate());

} // namespace tsl::schema
