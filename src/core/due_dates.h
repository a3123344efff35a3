#pragma once
// Due dates of a calibration save: the interval data of every unit under test
// read in one statement, and the asset product's due-date procedure
// zv_calc_due_date called once per run of units with the same interval.
#include <QString>
#include <QVariant>
#include <QList>
#include <functional>
#include <utility>

namespace tsl::platform { class Database; }

namespace tsl::core {

// One call of the due-date procedure.
struct DueDateCall {
    QString caldate;    // "yyyy-mm-dd"
    QString caltime;    // "hh:mm:ss"
    QString passfail;   // lower case ("y")
    QString inttype;    // the interval type letter as read
    qint32 interval = 0;
};
// What the procedure gives back.
struct DueDateAnswer {
    QVariant duedate;   // "yyyy-mm-dd", or Null
    QVariant duetime;
    QVariant rtn;       // 0 when the procedure succeeded
};

// The procedure as the program calls it: the PostgreSQL function, or its
// twin on SQLite. Tests may wrap it (to count the calls); an empty function
// restores the real one.
using DueDateProcedure = std::function<DueDateAnswer(platform::Database&, const DueDateCall&)>;
void setDueDateProcedure(DueDateProcedure procedure);
// The real procedure on the connection's engine.
DueDateAnswer callDueDateProcedure(platform::Database& db, const DueDateCall& call);

// One line per unit under test, each ended by CR LF, in the order of the
// unit list: asset number, interval type, interval, mtag and the due date
// ("yyyy-mm-dd", empty when the unit needs none or none could be had),
// joined by ",". unitList: asset numbers in single quotes joined by
// ListDelimiter(); calDate "yyyy-mm-dd" (empty: today). Empty after a
// failure (reported as
// "frm_RunTime.GetUUT_DueDates"), also when a listed unit is not in the
// user's inventory.
QString GetUUT_DueDates(const QString& unitList, const QString& calDate);

// Whether the due-date rule knows an interval type: D, W, M and Y give a
// due date from the interval, U and N none (in any case, blanks around it
// aside). The procedure refuses any other, and a calibration saved with one
// would have no due date.
bool dueDateRuleKnows(const QString& intervalType);
// The units of the list (as GetUUT_DueDates takes it) whose interval type
// the rule does not know, each as its asset number and its type as stored,
// in the order of the list. Throws on a database failure.
QList<std::pair<QString, QString>> unknownIntervalTypes(const QString& unitList);

// The due date of a calibration by the procedure, "yyyy-mm-dd"; empty when
// there is none (interval 0, a failure, or a procedure that reports one).
// altFlag and altInterval are the raw I4258 and I4259 (possibly Null).
QString Get_DueDate(const QString& calDate, const QString& calTime, const QString& passFail,
                    const QString& intervalType, const QString& interval, const QVariant& altFlag,
                    const QVariant& altInterval);

} // namespace tsl::core
