#pragma once
// The rows of a forward-only SQLite result, read from the engine's statement
// itself. Qt's driver makes every cell of every row a QVariant, a text one
// around a new QString; a list of 100,000 assets that keeps its texts in one
// buffer of its own (core::ListRows) would make and drop half a million of
// them only to copy their characters. Here the caller moves the statement on
// itself once the driver has read the first row, and copies a text cell's
// characters from the engine's own UTF-16 form of it: the same characters,
// and any other cell the same value, that the driver would have handed over.
//
// Only a forward-only query of SQLite standing on a row is read so; valid()
// says whether this one is. Every cell of a row is then read here (the
// driver's own values stay those of the first row).
#include <QSqlQuery>
#include <QStringView>
#include <QVariant>

struct sqlite3_stmt;

namespace tsl::platform {

class Database;

class SqliteStatementRows {
public:
    // Over `query`, a forward-only SQLite query that Database::next has just
    // moved to its first row.
    explicit SqliteStatementRows(const QSqlQuery& query);

    bool valid() const { return stmt_ != nullptr; }
    // Moves to the next row: false after the last. A row the engine fails
    // to work out throws as Database::next throws it.
    bool next(Database& db, const QSqlQuery& query);
    bool isText(int column) const;
    // A text cell's characters, held by the engine until the next row.
    QStringView text(int column) const;
    // Any cell as the driver hands it over (a null as the driver's null).
    QVariant value(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

} // namespace tsl::platform
