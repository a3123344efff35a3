#pragma once
// The asset product's stand-in database: the tables, views and procedures of
// the asset-management product that Tessaly reads and writes, for both
// engines, and its demo data set. The command tessaly-db and the test
// fixtures create it through these functions.
#include "platform/database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tsl::platform::standin {

struct CreateOptions {
    bool demo = false;                  // add the demo data set (and its accounts)
    // The System Manager's (zv) password when the demo data set is not added.
    // The demo accounts' passwords are their own names.
    QString sysMgrPassword;
};

// Creates the stand-in schema in an empty database, in one transaction where
// the engine allows it.
//   SQLite: `admin` is Database::openSqliteFile(path, true).
//   PostgreSQL: `admin` is a connection of an account that may create roles,
//   schemas and extensions, to the target database.
// Roles of the cluster (PostgreSQL) are created when missing and kept as they
// are when they exist. Throws DbException; refuses (Kind::Other) a database
// that already holds the stand-in schema.
void create(Database& admin, const CreateOptions& options);

// True when the database holds the stand-in schema.
bool exists(Database& db);

// A fingerprint of the schema and the demo data definitions: it changes when
// either changes (the test fixtures key their template databases on it).
QString fingerprint();

// The asset product's due-date procedure zv_calc_due_date. On PostgreSQL it
// is a function of the owner zv; on SQLite the same arithmetic runs here.
// Types D, W, M, Y add days, weeks, months, years to the calibration date (a
// day that the target month lacks becomes its last day: 31 January + 1 month
// is 28 or 29 February, 29 February + 1 year is 28 February); N and U have no
// due date (rtn 1); a calibration that did not pass ("y") is due on its date;
// an invalid date, unknown type or missing interval give rtn < 0 and no date.
struct DueDateResult {
    QVariant duedate;   // "yyyy-mm-dd", or null
    QVariant duetime;   // the calibration time as given
    int rtn = 0;        // 0 done, 1 no due date for the type, < 0 bad arguments
};
// The C++ arithmetic (the SQLite side, and the reference for tests).
DueDateResult calcDueDate(const QString& caldate, const QString& caltime, const QString& passfail,
                          const QString& inttype, const QVariant& interval);
// The procedure on the connection's engine. Throws DbException.
DueDateResult zv_calc_due_date(Database& db, const QString& caldate, const QString& caltime,
                               const QString& passfail, const QString& inttype, const QVariant& interval);

// SQLite: checks the account's password against its salted hash, where a
// server would refuse the log-on; returns the account's stored name. Throws
// DbException(Refused).
QString checkSqliteAccount(Database& db, const QString& user, const QString& password);
// SQLite: makes the TEMP segregation views of the logged-on user (the server
// keeps them for every user on PostgreSQL).
void prepareSqliteSession(Database& db);

} // namespace tsl::platform::standin
