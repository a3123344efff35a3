#pragma once
// The datasets of a report: their SQL with its tokens turned into bound
// parameters, and the read-only session in which they run.
//
//   {?name}        a report parameter, bound
//   {master.col}   a column of the master dataset's current row, bound
//   {view:name}    the user's segregated asset view (inventory, calibration,
//                  standards, customers), named by the database layer
#include "reports/report_definition.h"
#include "reports/report_rows.h"

#include "core/state.h"
#include "platform/rowset.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

namespace tsl::platform {
class Database;
class RowSet;
class Transaction;
} // namespace tsl::platform

namespace tsl::reports {

// A value a statement binds: a parameter or a column of a master's row.
struct BindRef {
    bool isParameter = false;
    int parameter = -1;     // index into ReportDefinition::parameters
    FieldRef column;        // dataset and column of a master row
};

struct CompiledSql {
    QString sql;            // '?' in place of every bound token
    QList<BindRef> binds;   // in the order of the '?'
};

// Turns a dataset's text into one statement with bound parameters. The text
// must be one SELECT (or WITH ... SELECT) statement; a token other than those
// above, a parameter the report does not declare, or a column of a dataset
// that is not the dataset's master (or the master's master ...) is refused.
// `viewName` gives the full name of an asset view. Throws ReportFailure.
CompiledSql compileDataset(const ReportDefinition& def, const Dataset& ds,
                           const std::function<QString(const QString&)>& viewName);

// True when the statement, after comments and blanks, begins with SELECT or WITH.
bool looksLikeSelect(const QString& sql);

// The bounds of a report run; the program takes them from its configuration
// (core::Globals, whose defaults are these).
struct RunLimits {
    int timeLimitSeconds = core::Globals().ReportTimeLimit;   // each dataset statement; 0: none
    // Rows of all datasets together, and as many statements (a child
    // dataset runs one for each row of its master); 0: none.
    int rowLimit = core::Globals().ReportRowLimit;
    // Called before and after every dataset statement and between the rows
    // the layout places, never inside a transaction: the window's run lets
    // its Cancel button through here, and throws ReportStopped to stop.
    std::function<void()> checkpoint;
    // Runs one dataset statement (sql, binds, time limit in seconds) as
    // runReadOnly does and hands back its rows. Empty: runReadOnly on the
    // run's connection. The window's run gives one that runs it on a
    // connection of its own off the window's thread (StatementWorker), so
    // that the window stays responsive and can stop it.
    std::function<ReportRows(const QString&, const QVariantList&, int)> runStatement;
};

// The number of a run that was stopped: by its time limit, by its row
// limit (rows or statements), or by the user.
constexpr qint32 ErrReportStopped = 322;

// A run stopped before its end; the description says why (translated).
class ReportStopped : public ReportFailure {
public:
    enum class Reason { TimeLimit, RowLimit, StatementLimit, Cancelled };
    ReportStopped(Reason reason, const QString& dataset, int limit);
    Reason reason() const { return reason_; }
    const QString& dataset() const { return dataset_; }
    int limit() const { return limit_; }

private:
    Reason reason_;
    QString dataset_;
    int limit_;
};

// Where a report's rows come from. The program's source runs them on the
// session's connection; tests may give rows of their own.
class RowSource {
public:
    virtual ~RowSource() = default;
    // The rows of a statement, kept compact: what the layout reads. By
    // default the rows that select() gives.
    virtual ReportRows rows(const QString& sql, const QVariantList& params) { return ReportRows(select(sql, params)); }
    // The same rows as a row set (the sources of tests give them so).
    virtual platform::RowSet select(const QString& sql, const QVariantList& params) = 0;
    // The full name of an asset view of the user's segregation.
    virtual QString viewName(const QString& view) = 0;
    // Between the rows of the layout (see RunLimits::checkpoint).
    virtual void checkpoint() {}
};

// A connection switched to read-only for as long as this object lives:
// PostgreSQL runs a READ ONLY transaction that is rolled back at the end,
// SQLite sets PRAGMA query_only and restores its former value. A statement
// that tries to write fails on the engine itself. With a time limit, a
// statement that runs longer is stopped by the engine (PostgreSQL: the
// transaction's statement_timeout; SQLite: a check of the connection's
// progress handler, Database::watchProgress, beside any other user's, that
// interrupts it); timedOut() then tells the failure from any other. At the
// end no lock taken inside is left: the transaction's end releases its own,
// and on PostgreSQL every advisory lock the session took is released too
// (the program itself takes them only for a transaction, so any held by the
// session then is one a statement took). Throws DbException, and
// ReportFailure while the connection is inside a transaction of its own.
class ReadOnlySession {
public:
    explicit ReadOnlySession(platform::Database& db, int timeLimitMs = 0);
    ~ReadOnlySession();
    ReadOnlySession(const ReadOnlySession&) = delete;
    ReadOnlySession& operator=(const ReadOnlySession&) = delete;

    // The engine stopped a statement because it ran past the time limit.
    bool timedOut() const;

private:
    struct SqliteWatch;
    platform::Database& db_;
    std::unique_ptr<platform::Transaction> tx_;
    std::unique_ptr<SqliteWatch> watch_;
    int sqliteQueryOnly_ = 0;
};

// Runs one statement in a read-only session of its own with a time limit
// (seconds, 0: none) and reads its rows compactly: a statement that runs
// past it throws ReportStopped(TimeLimit); any other failure throws
// DbException.
ReportRows runReadOnly(platform::Database& db, const QString& sql, const QVariantList& binds, int timeLimitSeconds);

// Rows from a database connection, for the user of a segregation code. Each
// dataset statement runs in a read-only session of its own (so that nothing
// stays open between two statements, where the run may let window events
// through), within the run's limits: a statement past its time limit, rows
// beyond the run's row limit, or a statement beyond as many statements,
// stop the run (ReportStopped). The row limit is kept by the engine itself:
// the statement is read through an outer SELECT with a LIMIT, so that an
// endless query stops at the limit. The statements are counted, so that a
// master of many rows with child datasets that read few rows or none is
// bounded as well.
class DatabaseRowSource : public RowSource {
public:
    DatabaseRowSource(platform::Database& db, QString segregationCode, RunLimits limits = {})
        : db_(db), segregation_(std::move(segregationCode)), limits_(std::move(limits)) {}
    ReportRows rows(const QString& sql, const QVariantList& params) override;
    platform::RowSet select(const QString& sql, const QVariantList& params) override;
    QString viewName(const QString& view) override;
    void checkpoint() override;
    // Rows read so far, and statements run.
    int rowsRead() const { return rowsRead_; }
    int statementsRun() const { return statementsRun_; }

private:
    platform::Database& db_;
    QString segregation_;
    RunLimits limits_;
    int rowsRead_ = 0;
    int statementsRun_ = 0;
};

} // namespace tsl::reports
