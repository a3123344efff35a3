#pragma once
// A read of SQLite run on a statement of the database layer's own, prepared,
// bound and stepped through the engine's interface on the connection's
// handle: never a statement that Qt's driver began. Qt's driver makes every
// cell of every row a QVariant, a text one around a new QString; a list of
// 100,000 assets that keeps its texts in one buffer of its own
// (core::ListRows) would make and drop half a million of them only to copy
// their characters. Here a text cell's characters are read from the engine's
// own UTF-16 form of it, and any other cell is the same value the driver
// would hand over (Database::exec's read of the same statement).
//
// The values are bound as the driver binds them (a null, a whole number, a
// real, a text, bytes; dates and times as their ISO texts, as the layer
// stores them). The rows are stepped from the first to the last, once: a
// row the engine fails to work out (another program's lock outlasting the
// busy timeout, an interrupted statement, any other error) throws
// DbException as Database::next throws it, and a read past the last row
// stays there. The columns (names and declared types) are those of the
// statement as the engine last compiled it: SQLite compiles a statement
// again by itself when the schema changed under it (a view made anew), and
// the columns are read again then.
//
//   platform::SqliteStatementRows rows(db, "SELECT mtag, I4201 FROM ...", {code});
//   while (rows.next()) ... rows.text(0) ... rows.value(1) ...
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <memory>

struct sqlite3_stmt;

namespace tsl::platform {

class Database;

class SqliteStatementRows {
public:
    // Prepares `sql` (one statement) on the connection of `db`, a SQLite
    // one, and binds `params` ('?' markers, in order), as Database::exec
    // would run it. Throws DbException as exec() does.
    SqliteStatementRows(Database& db, const QString& sql, const QVariantList& params = {});
    ~SqliteStatementRows();
    SqliteStatementRows(const SqliteStatementRows&) = delete;
    SqliteStatementRows& operator=(const SqliteStatementRows&) = delete;

    // Moves to the next row (the first one at the first call): false after
    // the last, and at every call after that. Throws DbException as
    // Database::next does; a first row kept out by another program's lock is
    // tried again as Database::exec tries a statement again.
    bool next();

    // The result's columns as the engine compiled the statement (read once
    // next() has been called once, for a statement compiled again then).
    const QStringList& columns() const { return columns_; }
    int columnCount() const { return int(columns_.size()); }
    // The declared type of each column as the engine gives it (the column
    // of a table or view the result column reads; empty for an expression).
    const QList<QByteArray>& declaredTypes() const { return declared_; }

    // The cells of the row at hand.
    bool isText(int column) const;
    // A text cell's characters, held by the engine until the next row.
    QStringView text(int column) const;
    // Any cell as the driver hands it over (a null as the driver's null).
    QVariant value(int column) const;

private:
    friend class Database;
    // A statement the connection keeps prepared (Database's kept reads).
    struct Kept {};
    SqliteStatementRows(Database& db, const QString& sql, Kept);
    // Ready to be read again with other values.
    void bind(const QVariantList& params);
    // Done with a read: the statement reset, so that it holds no read of
    // the file until it runs again.
    void reset();
    void prepare(unsigned flags);
    void readColumns();
    [[noreturn]] void fail(const char* what, int code);

    // Finalizes the statement: by the owner, so that a constructor that
    // throws after the prepare (a bind refused) lets it go too. A statement
    // left unfinalized keeps the connection from closing, and with it the
    // database file and its side files open after the Database is gone.
    struct Finalize {
        void operator()(sqlite3_stmt* stmt) const;
    };

    Database* db_;
    QString sql_;
    std::unique_ptr<sqlite3_stmt, Finalize> stmt_;
    QStringList columns_;
    QList<QByteArray> declared_;
    int prepares_ = 0;       // the engine's count of compiles when the columns were read
    bool started_ = false;   // stepped since it was bound
    bool done_ = false;      // past the last row
};

} // namespace tsl::platform
