#include "platform/sqlite_statement_rows.h"

#include "platform/database.h"
#include "platform/database_internal.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QTime>
#include <QUuid>

#include <sqlite3.h>

namespace tsl::platform {

namespace {

// A value the driver binds as a null: none, or a null text, bytes or date,
// an invalid date and time or time.
bool boundAsNull(const QVariant& v) {
    if (v.isNull()) return true;
    switch (v.typeId()) {
    case QMetaType::QString: return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime: return !static_cast<const QDateTime*>(v.constData())->isValid();
    case QMetaType::QDate: return static_cast<const QDate*>(v.constData())->isNull();
    case QMetaType::QTime: return !static_cast<const QTime*>(v.constData())->isValid();
    case QMetaType::QUuid: return static_cast<const QUuid*>(v.constData())->isNull();
    default: return false;
    }
}

int bindText(sqlite3_stmt* stmt, int at, const QString& s) {
    return sqlite3_bind_text16(stmt, at, s.utf16(), int(s.size() * qsizetype(sizeof(char16_t))), SQLITE_TRANSIENT);
}

// One value as the driver binds it (after the layer's own normalization:
// a bool as 1 or 0, dates and times as ISO texts).
int bindValue(sqlite3_stmt* stmt, int at, const QVariant& v) {
    if (boundAsNull(v)) return sqlite3_bind_null(stmt, at);
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
        return sqlite3_bind_blob(stmt, at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, at, v.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, at, v.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, at, v.toLongLong());
    case QMetaType::QString:
        return bindText(stmt, at, *static_cast<const QString*>(v.constData()));
    default:
        return bindText(stmt, at, v.toString());
    }
}

bool onlySpace(const void* tail, const QString& sql) {
    if (!tail) return true;
    const auto* at = static_cast<const QChar*>(tail);
    const QChar* end = sql.constData() + sql.size();
    for (; at < end; ++at)
        if (!at->isSpace()) return false;
    return true;
}

} // namespace

SqliteStatementRows::SqliteStatementRows(Database& db, const QString& sql, const QVariantList& params) : db_(&db) {
    // As Database::exec runs a statement: one statement, the connection
    // followed (opened again where due), counted.
    sql_ = db.startOwnStatement(sql);
    prepare(0);
    bind(params);
}

SqliteStatementRows::SqliteStatementRows(Database& db, const QString& sql, Kept) : db_(&db), sql_(sql) {
    // Kept for a long time: the engine is told so (it then takes its memory
    // from the heap rather than from its small look-aside pool).
    prepare(SQLITE_PREPARE_PERSISTENT);
}

SqliteStatementRows::~SqliteStatementRows() = default;

void SqliteStatementRows::Finalize::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

void SqliteStatementRows::prepare(unsigned flags) {
    sqlite3* handle = db_->sqliteHandle();
    if (!handle)
        db_->failRead(QSqlError(QStringLiteral("Unable to execute statement"), QStringLiteral("No database connection"),
                                QSqlError::ConnectionError),
                      sql_);
    const void* tail = nullptr;
    QElapsedTimer started;
    started.start();
    int rc;
    sqlite3_stmt* compiled = nullptr;
    // A schema that another program is changing keeps the compile out as a
    // write keeps out a read: tried again as exec() tries a statement again.
    while ((rc = sqlite3_prepare16_v3(handle, sql_.utf16(), int(sql_.size() * qsizetype(sizeof(char16_t))), flags,
                                      &compiled, &tail)) != SQLITE_OK &&
           (rc & 0xff) == SQLITE_BUSY && db_->mayRetryBusy(started)) {
        sqlite3_finalize(compiled);
        compiled = nullptr;
    }
    stmt_.reset(compiled);
    if (rc != SQLITE_OK) {
        stmt_.reset();
        fail("Unable to execute statement", rc);
    }
    if (!onlySpace(tail, sql_)) {
        stmt_.reset();
        db_->failRead(QSqlError(QStringLiteral("Unable to execute statement"),
                                QStringLiteral("Unable to execute multiple statements at a time"),
                                QSqlError::StatementError, QString::number(SQLITE_MISUSE)),
                      sql_);
    }
    if (stmt_) readColumns();   // none for a text without a statement
}

void SqliteStatementRows::bind(const QVariantList& params) {
    started_ = done_ = false;
    if (!stmt_) return;
    sqlite3_reset(stmt_.get());
    sqlite3_clear_bindings(stmt_.get());
    if (params.size() != sqlite3_bind_parameter_count(stmt_.get()))
        db_->failRead(QSqlError(QStringLiteral("Parameter count mismatch"), QString(), QSqlError::StatementError),
                      sql_);
    for (int i = 0; i < params.size(); ++i) {
        const int rc = bindValue(stmt_.get(), i + 1, detail::normalized(params.at(i)));
        if (rc != SQLITE_OK) {
            sqlite3_reset(stmt_.get());
            fail("Unable to bind parameters", rc);
        }
    }
}

void SqliteStatementRows::reset() {
    if (stmt_) sqlite3_reset(stmt_.get());
    started_ = false;
    done_ = true;
}

void SqliteStatementRows::readColumns() {
    prepares_ = sqlite3_stmt_status(stmt_.get(), SQLITE_STMTSTATUS_REPREPARE, 0);
    const int n = sqlite3_column_count(stmt_.get());
    // Compared before they are made again: a statement compiled anew keeps
    // its columns mostly, and its texts then stay shared with the rows read.
    bool same = n == columns_.size();
    for (int i = 0; same && i < n; ++i) {
        const char* declared = sqlite3_column_decltype(stmt_.get(), i);
        same = columns_.at(i) == QString::fromUtf8(sqlite3_column_name(stmt_.get(), i)) &&
               declared_.at(i) == QByteArrayView(declared ? declared : "");
    }
    if (same) return;
    columns_.clear();
    declared_.clear();
    for (int i = 0; i < n; ++i) {
        columns_ << QString::fromUtf8(sqlite3_column_name(stmt_.get(), i));
        const char* declared = sqlite3_column_decltype(stmt_.get(), i);
        declared_ << QByteArray(declared ? declared : "");
    }
}

bool SqliteStatementRows::next() {
    if (done_ || !stmt_) return false;
    int rc;
    if (!started_) {
        started_ = true;
        QElapsedTimer started;
        started.start();
        // The first row kept out by another program's lock: the statement
        // has read nothing, and runs again within the retry time (each
        // attempt waits in the connection's busy handler first).
        while (((rc = sqlite3_step(stmt_.get())) & 0xff) == SQLITE_BUSY && db_->mayRetryBusy(started))
            sqlite3_reset(stmt_.get());
        // Compiled again since its columns were read (the schema changed
        // under it): they are read again, names and declared types.
        if (sqlite3_stmt_status(stmt_.get(), SQLITE_STMTSTATUS_REPREPARE, 0) != prepares_) readColumns();
    } else {
        rc = sqlite3_step(stmt_.get());
    }
    if (rc == SQLITE_ROW) return true;
    // Past the last row the engine would start the statement again.
    done_ = true;
    if (rc == SQLITE_DONE) return false;
    // As the driver says a row it could not fetch: the engine's error and
    // its code, the statement reset.
    const int code = sqlite3_reset(stmt_.get());
    fail("Unable to fetch row", code == SQLITE_OK ? rc : code);
}

void SqliteStatementRows::fail(const char* what, int code) {
    sqlite3* handle = db_->sqliteHandle();
    const QString text = handle ? QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(handle)))
                                : QString::fromUtf8(sqlite3_errstr(code));
    db_->failRead(QSqlError(QString::fromLatin1(what), text, QSqlError::StatementError, QString::number(code)), sql_);
}

bool SqliteStatementRows::isText(int column) const { return sqlite3_column_type(stmt_.get(), column) == SQLITE_TEXT; }

QStringView SqliteStatementRows::text(int column) const {
    const auto* chars = static_cast<const char16_t*>(sqlite3_column_text16(stmt_.get(), column));
    if (!chars) return QStringView(u"");
    return QStringView(chars, sqlite3_column_bytes16(stmt_.get(), column) / 2);
}

QVariant SqliteStatementRows::value(int column) const {
    switch (sqlite3_column_type(stmt_.get(), column)) {
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt_.get(), column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_.get(), column));
    case SQLITE_BLOB: {
        const char* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_.get(), column));
        return QVariant(QByteArray(bytes, sqlite3_column_bytes(stmt_.get(), column)));
    }
    default:
        return QVariant(text(column).toString());
    }
}

} // namespace tsl::platform
