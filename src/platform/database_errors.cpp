// The errors of the database layer: the engine's failures mapped to the
// exception the program handles (busy, read-only, the rest).
#include "platform/connect_failure.h"
#include "platform/database.h"
#include "platform/database_internal.h"

#include <QRegularExpression>
#include <QSqlError>

namespace tsl::platform {

namespace detail {

DbError makeError(const QString& text, const QString& source, qint64 number, const QString& state) {
    DbError e;
    e.number = number;
    e.sqlState = state;
    e.description = text;
    e.source = source;
    return e;
}

} // namespace detail

using detail::makeError;

ConnectFailure connectFailureOf(const DbException& e) {
    // A non-empty statement means the failure came from running SQL rather than from opening the
    // connection, so no connect cause is looked for.
    if (!e.sql().isEmpty())
        return ConnectFailure::Other;
    // The first error whose state matches the exception's kind decides the result; a state under
    // the other kind, such as a refusal state on an unreachable failure, is ignored.
    for (const DbError& err : e.errors()) {
        if (e.kind() == DbException::Kind::Refused && err.sqlState == QLatin1String("42501"))
            return ConnectFailure::NoConnectRight;
        if (e.kind() == DbException::Kind::Refused && err.sqlState == QLatin1String("28000"))
            return ConnectFailure::AccountRetired;
        if (e.kind() == DbException::Kind::Unreachable && err.sqlState == QLatin1String("3D000"))
            return ConnectFailure::NoSuchDatabase;
        if (e.kind() == DbException::Kind::Unreachable && err.sqlState == QLatin1String("IM002"))
            return ConnectFailure::NoSuchDataSource;
    }
    return ConnectFailure::Other;
}

bool databaseFilesReplaced(const DbException& e) {
    for (const DbError& err : e.errors())
        if (err.number == kDatabaseFilesReplaced && err.source == QLatin1String("Tessaly")) return true;
    return false;
}

DbException::DbException(Kind kind, QString message, DbErrorList errors, QString sql)
    : kind_(kind), message_(std::move(message)), errors_(std::move(errors)), sql_(std::move(sql)) {
    // Every exception keeps at least one error, which lets callers such as engineText read the
    // first one without checking.
    if (errors_.isEmpty())
        errors_ << makeError(message_, QStringLiteral("Tessaly"));
    what_ = message_.toStdString();
}

QString DbException::engineText() const {
    QString text = errors_.isEmpty() ? message_ : errors_.first().description;
    // Example: "ERROR:  no such table x (ABCDE)\nHINT: ..." keeps its first line, then loses the
    // level prefix and the trailing five-character state, leaving "no such table x".
    text = text.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    static const QRegularExpression level(QStringLiteral("^(ERROR|FATAL|PANIC):\\s+"));
    static const QRegularExpression state(QStringLiteral("\\s*\\([0-9A-Z]{5}\\)$"));
    text.remove(level);
    text.remove(state);
    // Falls back to the message when stripping leaves nothing.
    return text.isEmpty() ? message_ : text;
}

DbException Database::errorOf(const QSqlError& e, const QString& sql) {
    const QString source = engine() == Engine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    DbError err;
    err.source = source;
    // The engine's own text is preferred; the driver's text is used only when the engine gave
    // none.
    err.description = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    const QString code = e.nativeErrorCode();
    if (engine() == Engine::SQLite) {
        // SQLite reports a numeric code; a non-numeric code becomes 0. The other engine's code is
        // kept as its state string.
        err.number = code.toLongLong();
    } else {
        err.sqlState = code;
    }
    // The server ended the connection: said as a server that cannot be
    // reached, and opened again before the next statement.
    if (connectionEnded(e)) {
        reconnectDue_ = true;
        return DbException(DbException::Kind::Unreachable, serverUnreachableMessage(), {err}, sql);
    }
    // Both the error code and the open database must be read-only before a reopen is scheduled; a
    // read-only error on a writable database goes on to the busy and generic handling.
    if (detail::isReadOnly(engine(), code) && databaseReadOnly()) {
        reopenDue_ = true;
        // Opened for reading only because the disk had no room for the
        // write-ahead log: the refusal says what keeps the write out.
        if (engine() == Engine::SQLite && sqliteReadOnlyOpen_ == SqliteReadOnlyOpen::DiskFull) {
            const QString full = QStringLiteral("database or disk is full");
            // The explanatory error comes first, so engineText reports it instead of the engine's
            // bare text.
            return DbException(DbException::Kind::Other, full,
                               {makeError(full + QStringLiteral(" (the disk had no room for the database's "
                                                                "write-ahead log: it was opened for reading only)"),
                                          source, 13),
                                err},
                               sql);
        }
    }
    if (detail::isBusy(engine(), code))
        return DbException(DbException::Kind::Busy, databaseBusyMessage(), {err}, sql);
    QString msg = err.description.trimmed();
    // An empty engine description still yields a readable refusal.
    if (msg.isEmpty())
        msg = QStringLiteral("The database refused the statement.");
    return DbException(DbException::Kind::Other, msg, {err}, sql);
}

QString databaseBusyMessage() {
    return QStringLiteral("Another program is using the database. Please wait a moment and try again.");
}

} // namespace tsl::platform
