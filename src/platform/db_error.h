#pragma once
// The errors of the database layer: the list of errors a database engine
// reported for one failed statement (what the error window and the error
// log show of a database failure), and the exception that carries it.
#include <QList>
#include <QString>
#include <exception>
#include <string>

namespace tsl::platform {

struct DbError {
    qint64 number = 0;      // the engine's native error code (0 when it has none)
    QString sqlState;       // five-character state where the engine gives one
    QString description;    // the engine's text
    QString source;         // the driver that reported it ("QSQLITE", "QPSQL")
};

using DbErrorList = QList<DbError>;

class DbException : public std::exception {
public:
    enum class Kind {
        Unreachable,   // undefined data source, missing or unreadable file, server not answering
        Refused,       // user or password refused
        Busy,          // another program holds the lock the statement waited for
        Other          // anything else: see errors()
    };
    DbException(Kind kind, QString message, DbErrorList errors = {}, QString sql = {});

    Kind kind() const { return kind_; }
    const QString& message() const { return message_; }
    // The engine's errors (number, state and text per error); never empty.
    const DbErrorList& errors() const { return errors_; }
    // The statement that failed (empty for a connection failure).
    const QString& sql() const { return sql_; }
    // What the engine said of the failure, as it said it, for a message
    // that names the cause: the first error's first line, without the
    // level ("ERROR:") and the state in parentheses that the PostgreSQL
    // client puts around it ("column results.x does not exist", "no such
    // column: x").
    QString engineText() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    Kind kind_;
    QString message_;
    DbErrorList errors_;
    QString sql_;
    std::string what_;
};

// The number (DbError::number, source "Tessaly") of a write refused because
// the database's files were moved, replaced or deleted while the program
// had them open (SQLite): its message, in the user's language, says which
// file and that the program must be started again, and is shown as a
// message, not as an error.
constexpr qint64 kDatabaseFilesReplaced = 20106;
bool databaseFilesReplaced(const DbException& e);

// The message of DbException::Kind::Busy: what the user is told when
// another program holds the database longer than a statement waits.
QString databaseBusyMessage();

} // namespace tsl::platform
