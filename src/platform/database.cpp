// The connection: opening by data source (each engine's set-up is in
// sqlite_connection.cpp and postgres_connection.cpp), the statements and
// their rows, another connection like this one and its interrupter.
#include "platform/database.h"
#include "platform/fixed_text.h"
#include "platform/database_internal.h"

#include "platform/asset_session.h"
#include "platform/open_database_files.h"
#include "platform/sqlite_statement_rows.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace tsl::platform {

using detail::isBusy;
using detail::makeError;
using detail::normalized;

namespace {

std::atomic<int> connectionCounter{0};

// Removes a trailing ';' and refuses a text that holds a second statement.
QString singleStatement(const QString& sql) {
    int end = -1;   // position of the first ';' outside quotes and comments
    const int n = int(sql.size());
    int start = 0;
    // A trigger's body (BEGIN ... END) holds statements of its own.
    static const QRegularExpression trigger(QStringLiteral("^\\s*CREATE\\s+(TEMP\\s+|TEMPORARY\\s+)?TRIGGER\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (trigger.match(sql).hasMatch()) {
        static const QRegularExpression endWord(QStringLiteral("\\bEND\\b"), QRegularExpression::CaseInsensitiveOption);
        auto it = endWord.globalMatch(sql);
        while (it.hasNext())
            start = int(it.next().capturedEnd());
    }
    for (int i = start; i < n && end < 0; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            for (++i; i < n; ++i) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c)
                        ++i;
                    else
                        break;
                }
            }
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int close = int(sql.indexOf(QLatin1String("*/"), i + 2));
            i = close < 0 ? n : close + 1;
        } else if (c == QLatin1Char('$')) {
            // PostgreSQL dollar quoting: $tag$ ... $tag$
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            if (j < n && sql[j] == QLatin1Char('$') && !(j > i + 1 && sql[i + 1].isDigit())) {
                const QString tag = sql.mid(i, j - i + 1);
                const int close = int(sql.indexOf(tag, j + 1));
                i = close < 0 ? n : close + int(tag.size()) - 1;
            }
        } else if (c == QLatin1Char(';')) {
            end = i;
        }
    }
    if (end < 0)
        return sql;
    const QString rest = sql.mid(end + 1).trimmed();
    if (!rest.isEmpty())
        throw DbException(DbException::Kind::Other,
                          QStringLiteral("Only one statement may be run at a time."), {}, sql);
    return sql.left(end);
}

} // namespace

namespace detail {

QVariant normalized(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.isNull() ? QVariant() : QVariant(v.toBool() ? 1 : 0);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return QVariant();
        return dt.time().msec() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
    }
    case QMetaType::QTime:
        return v.toTime().isValid() ? QVariant(v.toTime().toString(QStringLiteral("HH:mm:ss"))) : QVariant();
    default:
        return v;
    }
}

} // namespace detail

// What an interrupter reaches: the handle of the connection open now (null
// while it is closed), changed under the lock, so that a Stop from another
// thread never meets a handle the engine has let go.
struct Database::InterruptTarget {
    std::mutex mutex;
    const void* handle = nullptr;        // the driver's handle it was taken of
    sqlite3* sqlite = nullptr;
    std::shared_ptr<PGcancel> cancel;    // PostgreSQL: the session's cancel key
};

Database::Database(Engine e, DataSource ds, QString user)
    : interruptTarget_(std::make_shared<InterruptTarget>()), progress_(std::make_shared<ProgressChecks>()), dialect_(e),
      ds_(std::move(ds)), user_(std::move(user)) {
    connectionName_ = QStringLiteral("tsl-db-%1").arg(++connectionCounter);
}

Database::~Database() {
    releaseInterruptTarget();
    if (db_.isValid()) {
        if (!levels_.empty())
            rollbackLevel(1);
        // A connection the server ended lets its kept statements go quietly.
        if (connectionGone())
            letGoOfLostConnection();
        dropKeptQueries();
        detachProgressChecks();
        keepOthersFilesOnClose();
        db_.close();
    }
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
    forgetOpenDatabaseFile(connectionName_);
}

std::shared_ptr<Database> Database::open(const QString& dsn, const QString& user, const QString& password) {
    const auto ds = findDataSource(dsn);
    if (!ds) {
        QString msg = QStringLiteral("The data source \"%1\" is not defined in the data-source files looked in: %2.")
                          .arg(dsn, dataSourceFiles().join(QStringLiteral(", ")));
        // A file this account cannot read may define it.
        if (const QString unread = unreadableDataSourceFilesText(); !unread.isEmpty())
            msg += QLatin1Char(' ') + unread;
        throw DbException(DbException::Kind::Unreachable, msg,
                          {detail::makeError(msg, QStringLiteral("Tessaly"), 0, QStringLiteral("IM002"))});
    }
    return open(*ds, user, password);
}

std::shared_ptr<Database> Database::open(const DataSource& ds, const QString& user, const QString& password) {
    if (ds.engine == Engine::PostgreSQL) {
        std::shared_ptr<Database> db(new Database(Engine::PostgreSQL, ds, user.trimmed().toLower()));
        db->openPostgres(password);
        return db;
    }
    std::shared_ptr<Database> db(new Database(Engine::SQLite, ds, user.trimmed()));
    db->openSqlite(password, true, false);
    return db;
}

void Database::aboutToRun(const QString& sql, const QString& sqlIn) {
    if (beforeStatement_) {
        const auto hook = beforeStatement_;   // the hook may replace itself
        hook(sql);
    }
    ++statementCount_;
    if (failAt_ > 0 && statementCount_ >= failAt_) {
        failAt_ = 0;
        markFailed();
        lastRowsAffected_ = -1;
        throw DbException(DbException::Kind::Other, QStringLiteral("Injected failure"),
                          {makeError(QStringLiteral("injected failure at statement %1").arg(statementCount_),
                                     QStringLiteral("Tessaly"), -1)},
                          sqlIn);
    }
}

QString Database::statementText(const QString& sqlIn) {
    try {
        return singleStatement(sqlIn);
    } catch (...) {
        markFailed();
        throw;
    }
}

QSqlQuery Database::exec(const QString& sqlIn, const QVariantList& params) { return run(sqlIn, params, nullptr); }

QSqlQuery Database::execForward(const QString& sqlIn, const QVariantList& params) {
    return run(sqlIn, params, nullptr, true);
}

QString Database::startOwnStatement(const QString& sqlIn) {
    const QString sql = statementText(sqlIn);
    const bool isSelect = sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive);
    reopenIfDue(!isSelect);
    followConnection();
    aboutToRun(sql, sqlIn);
    lastRowsAffected_ = -1;
    return sql;
}

QSqlQuery Database::run(const QString& sqlIn, const QVariantList& params, KeptQuery** keptOut, bool forwardOnly) {
    const QString sql = statementText(sqlIn);
    const bool isSelect = sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive);
    reopenIfDue(!isSelect);   // after a lost server, or before the next write after a refusal as read-only
    followConnection();
    aboutToRun(sql, sqlIn);
    // A read run again and again outside a transaction may stay prepared
    // (see kept_reads.cpp).
    if (keptOut && isSelect && !params.isEmpty() && levels_.empty()) {
        if (KeptQuery* kept = runKept(sql, params)) {
            *keptOut = kept;
            return QSqlQuery();
        }
    }
    // On SQLite, inserts through a segregation view are counted by its trigger.
    const bool countView = sqliteViewCounter_ && sql.trimmed().startsWith(QLatin1String("insert"), Qt::CaseInsensitive) &&
                           sql.contains(QLatin1String("seg_"), Qt::CaseInsensitive);
    auto viewCount = [this]() {
        QSqlQuery c(db_);
        return c.exec(QStringLiteral("SELECT n FROM temp.tsl_view_changes")) && c.next() ? c.value(0).toInt() : 0;
    };
    const int viewBefore = countView ? viewCount() : 0;
    QElapsedTimer started;
    started.start();
    QSqlQuery q(db_);
    q.setForwardOnly(forwardOnly);
    bool ok;
    if (params.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            for (const QVariant& p : params)
                q.addBindValue(normalized(p));
            ok = q.exec();
        }
    }
    // A statement of its own that other writers kept out did nothing: it is
    // run again, within the retry time.
    while (!ok && isBusy(engine(), q.lastError().nativeErrorCode()) && mayRetryBusy(started))
        ok = params.isEmpty() ? q.exec(sql) : q.exec();
    if (!ok) {
        lastRowsAffected_ = -1;
        markFailed();
        throw keptOutOr(errorOf(q.lastError(), sqlIn), sql, params);
    }
    lastRowsAffected_ = q.numRowsAffected();
    if (countView)
        lastRowsAffected_ = std::max(lastRowsAffected_, 0) + (viewCount() - viewBefore);
    if (!isSelect && levels_.empty())
        noteSqliteSideFilesMade();
    return q;
}

int Database::execMany(const QString& sqlIn, const std::vector<QVariantList>& runs) {
    reopenIfDue(true);
    followConnection();
    const QString sql = statementText(sqlIn);
    // Inserts through a segregation view are counted per statement.
    if (sqliteViewCounter_ && sql.contains(QLatin1String("seg_"), Qt::CaseInsensitive)) {
        int total = 0;
        for (const QVariantList& params : runs) {
            exec(sqlIn, params);
            total += std::max(lastRowsAffected_, 0);
        }
        lastRowsAffected_ = total;
        return total;
    }
    QSqlQuery q(db_);
    bool prepared = false;
    int total = 0;
    for (const QVariantList& params : runs) {
        aboutToRun(sql, sqlIn);
        bool ok = prepared || q.prepare(sql);
        prepared = prepared || ok;
        if (ok) {
            for (int i = 0; i < params.size(); ++i) q.bindValue(i, normalized(params.at(i)));
            ok = q.exec();
        }
        if (!ok) {
            lastRowsAffected_ = -1;
            markFailed();
            throw keptOutOr(errorOf(q.lastError(), sqlIn), sql, params);
        }
        total += std::max(q.numRowsAffected(), 0);
    }
    lastRowsAffected_ = total;
    return total;
}

void markSqliteViewCounter(Database& db, const QString& code) {
    db.sqliteViewCounter_ = true;
    db.sqliteSegregation_ = code;
}

bool Database::next(QSqlQuery& query) {
    if (query.next())
        return true;
    if (query.lastError().type() != QSqlError::NoError)
        failRead(query.lastError(), query.lastQuery());
    return false;
}

void Database::failRead(const QSqlError& e, const QString& sql) {
    markFailed();
    throw errorOf(e, sql);
}

// A file read as one that nothing writes (immutable) takes no lock: another
// program that checkpoints while a statement reads it changes pages under
// the statement, which may then have read pages of both states. A read that
// ends with the file changed since it was attached is run once more, on the
// file attached again (run follows it first), a few times at most.
namespace {
constexpr int kReadsAgainAfterAChange = 4;
} // namespace

bool Database::readMayBeTorn() const {
    return engine() == Engine::SQLite && sqliteReadOnlyOpen_ != SqliteReadOnlyOpen::No && levels_.empty() &&
           !(stampOf(QFileInfo(ds_.database).absoluteFilePath()) == sqliteFileStamp_);
}

QVariant Database::scalar(const QString& sql, const QVariantList& params) {
    const RowSet rs = readRows(sql, params, 1);
    return rs.rowCount() > 0 && !rs.columns().isEmpty() ? rs.rows().front().front() : QVariant();
}

RowSet Database::select(const QString& sql, const QVariantList& params) { return readRows(sql, params, -1); }

RowSet Database::readRows(const QString& sql, const QVariantList& params, int maxRows) {
    for (int attempt = 0;; ++attempt) {
        KeptQuery* kept = nullptr;
        // A kept statement is done with when its read ends, by an error too:
        // on SQLite a statement not reset holds its read of the file, and
        // with it the file as it was for every later read of the connection.
        const auto done = qScopeGuard([&] { doneWithKept(kept); });
        QSqlQuery own = run(sql, params, &kept);
        RowSet rs;
        if (kept && kept->statement) {
            // SQLite: the layer's own statement, its columns as the engine
            // compiled it for this run (read once it has run).
            SqliteStatementRows& st = *kept->statement;
            bool more = st.next();
            rs = RowSet(st.columns());
            const int n = st.columnCount();
            for (int rows = 0; more && rows != maxRows; ++rows, more = rows != maxRows && st.next()) {
                RowSet::Row r;
                r.reserve(n);
                for (int i = 0; i < n; ++i) r << st.value(i);
                rs.appendRow(std::move(r));
            }
        } else {
            QSqlQuery& q = kept ? kept->query : own;
            const QSqlRecord rec = q.record();
            QStringList cols;
            for (int i = 0; i < rec.count(); ++i)
                cols << rec.fieldName(i);
            rs = RowSet(cols);
            const FixedTextColumns fixed(rec, engine() == Engine::PostgreSQL);
            for (int rows = 0; rows != maxRows && next(q); ++rows) {
                RowSet::Row r;
                r.reserve(cols.size());
                for (int i = 0; i < cols.size(); ++i)
                    r << fixed.value(i, q.value(i));
                rs.appendRow(std::move(r));
            }
        }
        own.finish();
        if (attempt >= kReadsAgainAfterAChange || !readMayBeTorn())
            return rs;
    }
}

bool Database::tableExists(const QString& name) {
    return scalar(dialect_.tableExistsQuery(), {name}).isValid();
}

QStringList Database::columns(const QString& table) {
    QStringList out;
    QSqlQuery q = exec(dialect_.columnsQuery(), {table});
    while (next(q))
        out << q.value(0).toString();
    return out;
}

Database::Likeness Database::likeness() const {
    Likeness l;
    l.engine = engine();
    l.ds = ds_;
    l.user = user_;
    l.password = db_.password();
    l.segregation = sqliteSegregation_;
    return l;
}

std::shared_ptr<Database> Database::openLike(const Likeness& l) {
    std::shared_ptr<Database> db(new Database(l.engine, l.ds, l.user));
    if (l.engine == Engine::SQLite) {
        db->openSqlite({}, false, false);
        // The account was checked when the first connection opened, and the
        // session keeps the code it logged on with (as its reopen does): the
        // user list may give the account another one meanwhile.
        asset_session::prepareSqliteSession(*db, l.segregation);
        db->sqliteSession_ = true;
    } else {
        db->openPostgres(l.password);
    }
    return db;
}

void Database::followConnection() {
    sqlite3* sqlite = engine() == Engine::SQLite ? sqliteHandle() : nullptr;
    PGconn* pg = engine() == Engine::PostgreSQL && db_.isValid() && db_.isOpen()
                     ? detail::libpqConnection(db_.driver())
                     : nullptr;
    const void* handle = sqlite ? static_cast<const void*>(sqlite) : static_cast<const void*>(pg);
    InterruptTarget& t = *interruptTarget_;
    std::lock_guard<std::mutex> lock(t.mutex);
    if (handle == t.handle)
        return;
    t.handle = handle;
    t.sqlite = sqlite;
    t.cancel.reset();
    if (pg) {
        if (PGcancel* c = PQgetCancel(pg))
            t.cancel = std::shared_ptr<PGcancel>(c, PQfreeCancel);
    }
}

void Database::releaseInterruptTarget() {
    InterruptTarget& t = *interruptTarget_;
    std::lock_guard<std::mutex> lock(t.mutex);
    t.handle = nullptr;
    t.sqlite = nullptr;
    t.cancel.reset();
}

std::function<void()> Database::interrupter() {
    followConnection();
    return [target = interruptTarget_] {
        std::shared_ptr<PGcancel> cancel;
        {
            std::lock_guard<std::mutex> lock(target->mutex);
            // The engine's handle stays valid while the lock is held: the
            // connection lets it go only after taking the lock.
            if (target->sqlite)
                sqlite3_interrupt(target->sqlite);
            cancel = target->cancel;
        }
        // The cancel request goes to the server over a connection of its
        // own; its key stays alive with this copy.
        if (cancel) {
            char error[256];
            PQcancel(cancel.get(), error, sizeof error);
        }
    };
}

void Database::failAtStatement(int n) { failAt_ = n > 0 ? statementCount_ + n : 0; }

} // namespace tsl::platform
