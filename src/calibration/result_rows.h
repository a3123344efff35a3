#pragma once
// The per-step result rows of one unit under test, as the asset product's
// results table keeps them: one As-Found row for every worksheet row (blank
// lines and labels included) and, directly after it, an As-Left row for every
// step whose As-Left cell holds a reading, numbered from 0 in that order.
//
// The rows are built as plain values from the worksheet (no database): every
// number with "." as its decimal point whatever the user's locale, notes as
// they were typed. A column whose rule does not hold is left out of its row,
// so that the database gives it its default. The writer inserts the rows of
// one unit in one go inside the caller's transaction, with bound values.
#include "core/errors.h"
#include "platform/db_error.h"
#include "schema/result_row.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace tsl::platform { class Database; }
namespace tsl::ws { class Worksheet; }

namespace tsl::cal {

// One row of zv.results (its columns and values, in the order written).
using ResultRow = schema::ResultRow;

// The rows of the unit whose As-Found column is `asFoundCol` (its As-Left
// column is the next one), keyed by the calibration record's ctag and the
// unit's mtag. Reads the marginal threshold and the decimal symbol of the
// shared values. Pure: the worksheet is not changed.
std::vector<ResultRow> Full_Results_Rows(const ws::Worksheet& sheet, int asFoundCol, const QString& ctag,
                                         const QString& mtag);

// Inserts the rows into zv.results, bound, rows of one column list together
// in multi-row statements, inside the caller's transaction (a savepoint of
// it; its own transaction when there is none). Returns the number of rows
// written. Throws platform::DbException when the database refuses a
// statement, platform::Failure when a statement wrote fewer rows than it
// carried; nothing of the rows stays written then.
int insertResultRows(platform::Database& db, const std::vector<ResultRow>& rows);

// Builds and inserts the rows of one unit (the two above); returns the rows
// written. `rows` (when given) receives what was built, for the error log.
int Save_Full_Results(platform::Database& db, const ws::Worksheet& sheet, int asFoundCol, const QString& ctag,
                      const QString& mtag, std::vector<ResultRow>* rows = nullptr);

// The rows as readable INSERT statements (values shown as SQL literals), for
// the error log only; never run.
QString resultRowsText(const std::vector<ResultRow>& rows);

// Appends the results writer's entry to "tsl_ErrorLog.txt": the failure, the
// program's and the database's versions, the time and user, the statements
// of the rows and the database's errors. Throws platform::Failure when the
// log cannot be written.
void Log_Full_Results_Failure(const core::ErrorInfo& failure, const platform::DbErrorList& errors,
                              const QString& statements, int line = 0);

} // namespace tsl::cal
