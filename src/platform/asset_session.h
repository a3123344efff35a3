#pragma once
// What a session needs of the asset product's database at run time, on both
// engines: the SQLite account check (where a server would refuse a log-on),
// the segregation views of a user's code (kept by the server on PostgreSQL,
// made as TEMP views at log-on on SQLite) and the due-date procedure. The
// stand-in schema itself and its demo data are made by schema/standin.h.
#include "platform/database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tsl::platform::asset_session {

// A table of the asset product that a segregation code restricts: the view
// shows the rows that `filter` keeps (%1: the visible codes, as from
// visibleCodes; %2: the row tested, zv.<table> in the view and NEW in an
// insert check); the program inserts through it when `insertable`.
struct SegregationView {
    QString table;
    QString filter;
    bool insertable = false;
};
const QList<SegregationView>& segregationViews();

// The state of a hibernated calibration record, as a condition on
// zv.calibration: result 'I', mark 'h', written by this program. The
// stand-in's partial index calibration_hibernated holds the records in it,
// so that a statement whose condition includes this text word for word
// reads the hibernations alone, however many records there are (both
// engines match a partial index by the text of its condition).
QString hibernationState();

// The codes a user of segregation `code` sees, as an SQL list: "'EAST',
// 'STD'". The code is checked (NameKind::Segregation).
QString visibleCodes(const QString& code);

// SQLite: the statements that make the TEMP segregation views (and the
// INSTEAD OF triggers of the insertable ones, from the columns the database
// file holds) for a user of segregation `code`.
QStringList sqliteSessionStatements(Database& db, const QString& code);

// SQLite: checks the account's password against its salted hash, where a
// server would refuse the log-on; returns the account's stored name. Throws
// DbException(Refused): a wrong password or an unknown account with the
// state 28P01, as a server refuses them; a retired account's own password
// with 28000, as a server refuses a role that may not log in (whoever does
// not know the password is not told that the account was retired).
QString checkSqliteAccount(Database& db, const QString& user, const QString& password);
// SQLite: a retired account keeps its password hash behind this mark in
// zv.dbaccounts, so that it can no longer log on (tessaly-db user retire).
inline const QString kRetiredHashMark = QStringLiteral("!");
// SQLite: makes the TEMP segregation views of the logged-on user (the server
// keeps them for every user on PostgreSQL).
void prepareSqliteSession(Database& db);
// The same for segregation `code` (no views for an empty code or ZV).
void prepareSqliteSession(Database& db, const QString& code);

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

} // namespace tsl::platform::asset_session
