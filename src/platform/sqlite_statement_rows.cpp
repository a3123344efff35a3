#include "platform/sqlite_statement_rows.h"

#include "platform/database.h"
#include "platform/database_internal.h"

#include <QByteArray>
#include <QSqlError>
#include <QSqlRecord>
#include <QString>

#include <sqlite3.h>

namespace tsl::platform {

SqliteStatementRows::SqliteStatementRows(const QSqlQuery& query) {
    if (!query.isForwardOnly() || !query.isSelect() || !query.isActive()) return;
    sqlite3_stmt* stmt = detail::sqliteStatement(query);
    // Standing on a row: the engine holds a value for every column.
    if (!stmt || sqlite3_data_count(stmt) == 0 || sqlite3_data_count(stmt) != query.record().count()) return;
    stmt_ = stmt;
}

bool SqliteStatementRows::next(Database& db, const QSqlQuery& query) {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // As the driver says a row it could not fetch: the engine's error and
    // its code, the statement reset.
    const int code = sqlite3_reset(stmt_);
    const QString text = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    db.failRead(QSqlError(QStringLiteral("Unable to fetch row"), text, QSqlError::ConnectionError,
                          QString::number(code == SQLITE_OK ? rc : code)),
                query.lastQuery());
}

bool SqliteStatementRows::isText(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_TEXT; }

QStringView SqliteStatementRows::text(int column) const {
    const auto* chars = static_cast<const char16_t*>(sqlite3_column_text16(stmt_, column));
    if (!chars) return QStringView(u"");
    return QStringView(chars, sqlite3_column_bytes16(stmt_, column) / 2);
}

QVariant SqliteStatementRows::value(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt_, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_, column));
    case SQLITE_BLOB: {
        const char* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return QVariant(QByteArray(bytes, sqlite3_column_bytes(stmt_, column)));
    }
    default:
        return QVariant(text(column).toString());
    }
}

} // namespace tsl::platform
