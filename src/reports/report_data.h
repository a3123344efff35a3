#pragma once
// The datasets of a report: their SQL with its tokens turned into bound
// parameters, and the read-only session in which they run.
//
//   {?name}        a report parameter, bound
//   {master.col}   a column of the master dataset's current row, bound
//   {view:name}    the user's segregated asset view (inventory, calibration,
//                  standards, customers), named by the database layer
#include "reports/report_definition.h"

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

// Where a report's rows come from. The program's source runs them on the
// session's connection; tests may give rows of their own.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual platform::RowSet select(const QString& sql, const QVariantList& params) = 0;
    // The full name of an asset view of the user's segregation.
    virtual QString viewName(const QString& view) = 0;
};

// A connection switched to read-only for as long as this object lives:
// PostgreSQL runs a READ ONLY transaction that is rolled back at the end,
// SQLite sets PRAGMA query_only and restores its former value. A statement
// that tries to write fails on the engine itself. Throws DbException, and
// ReportFailure while the connection is inside a transaction of its own.
class ReadOnlySession {
public:
    explicit ReadOnlySession(platform::Database& db);
    ~ReadOnlySession();
    ReadOnlySession(const ReadOnlySession&) = delete;
    ReadOnlySession& operator=(const ReadOnlySession&) = delete;

private:
    platform::Database& db_;
    std::unique_ptr<platform::Transaction> tx_;
    int sqliteQueryOnly_ = 0;
};

// Rows from a database connection, for the user of a segregation code.
class DatabaseRowSource : public RowSource {
public:
    DatabaseRowSource(platform::Database& db, QString segregationCode)
        : db_(db), segregation_(std::move(segregationCode)) {}
    platform::RowSet select(const QString& sql, const QVariantList& params) override;
    QString viewName(const QString& view) override;

private:
    platform::Database& db_;
    QString segregation_;
};

} // namespace tsl::reports
