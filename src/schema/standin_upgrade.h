#pragma once
// A stand-in database made by an earlier version of Tessaly, brought up to
// this version by the System Manager's database check: the current-record
// marking (PostgreSQL: zv.zv_mark_current; SQLite: the three triggers of
// zv.calibration) with its indexes, the index of an asset's customer with
// its code, which the customers' segregation view reads, and the indexes of
// the hibernated records and of the assets by their default datasheet; the
// index of an asset's customer alone, which an earlier stand-in made beside
// it, goes.
//
// Only what the stand-in made itself is replaced or added to: a marking
// whose text is one that an earlier stand-in made. A real asset product's
// marking is never touched (a database without it has nothing to do).
#include <QStringList>

namespace tsl::platform { class Database; }

namespace tsl::schema::standin {

// The statements that bring `db` up to this version, in order; empty when
// there is nothing to do. Reads only the catalog, so any account may ask.
QStringList upgradeStatements(platform::Database& db);

// Runs them on `owner` (the System Manager's connection) in one transaction.
// False when there was nothing to do.
bool upgrade(platform::Database& owner);

} // namespace tsl::schema::standin
