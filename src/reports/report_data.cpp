/*
 * Compiles a report dataset's SQL text into one statement with bound parameters, and runs such
 * statements read-only within a run's limits. compileDataset walks the text with skipQuoted so
 * that quoted texts and comments are copied untouched, turns each {?param} and {master.col} token
 * into '?' with a BindRef in the same order, pastes the view name in for {view:...}, and lets
 * looksLikeSelect refuse anything not starting with SELECT or WITH. DatabaseRowSource::rows counts
 * statements and rows, wraps each statement in an outer SELECT with a LIMIT, and hands it to the
 * run's runStatement or to runReadOnly. runReadOnly opens a ReadOnlySession for that one statement
 * and turns a time-out, whether from the SQLite progress check or PostgreSQL's statement timeout,
 * into ReportStopped(TimeLimit).
 */
#include "reports/report_data.h"

#include "core/translation.h"
#include "platform/database.h"
#include "platform/rowset.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStringList>

namespace tsl::reports {

namespace {

// Skips a quoted text, a quoted name, a comment or a dollar-quoted text that
// starts at i; returns the position after it, or i when none starts there.
int skipQuoted(const QString& s, int i) {
    const int n = int(s.size());
    const QChar c = s[i];
    // A doubled quote inside is the quote itself, so the scan goes on: for 'a''b' at i=0, j=2 and
    // j=3 pair up, the close is at 5 and 6 is returned. An unclosed quote runs to the end of the
    // text.
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        for (int j = i + 1; j < n; ++j) {
            if (s[j] == c) {
                if (j + 1 < n && s[j + 1] == c) ++j;
                else return j + 1;
            }
        }
        return n;
    }
    // A line comment takes its newline with it; without one it runs to the end.
    if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
        const int eol = int(s.indexOf(QLatin1Char('\n'), i));
        return eol < 0 ? n : eol + 1;
    }
    if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
        const int close = int(s.indexOf(QLatin1String("*/"), i + 2));
        return close < 0 ? n : close + 2;
    }
    // A tag of letters, digits and '_' between two '$', or "$$"; a tag starting with a digit ($1$)
    // is not one. For "$body$ x $body$" at i=0 the tag is "$body$", found again at 9, so 15 is
    // returned. A lone '$' falls through and stays an ordinary character.
    if (c == QLatin1Char('$')) {
        int j = i + 1;
        while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_'))) ++j;
        if (j < n && s[j] == QLatin1Char('$') && !(j > i + 1 && s[i + 1].isDigit())) {
            const QString tag = s.mid(i, j - i + 1);
            const int close = int(s.indexOf(tag, j + 1));
            return close < 0 ? n : close + int(tag.size());
        }
    }
    // Callers compare the result with i to learn whether anything was skipped.
    return i;
}

// Whether only blanks and comments follow `from`: what may come after a dataset's ';'.
bool onlyBlanksAndComments(const QString& s, int from) {
    int i = from;
    const int n = int(s.size());
    while (i < n) {
        if (s[i].isSpace()) {
            ++i;
            continue;
        }
        const bool comment = (s[i] == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) ||
                             (s[i] == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*'));
        if (!comment) return false;
        // A comment starts at i here, so skipQuoted always moves past it and the loop ends.
        i = skipQuoted(s, i);
    }
    return true;
}

} // namespace

bool looksLikeSelect(const QString& sql) {
    int i = 0;
    const int n = int(sql.size());
    while (i < n) {
        // Leading blanks, '(' and comments are passed over, so "(SELECT ..." and "-- note\nWITH
        // ..." pass.
        if (sql[i].isSpace() || sql[i] == QLatin1Char('(')) {
            ++i;
            continue;
        }
        const int j = skipQuoted(sql, i);
        // A quoted text at the start is not skipped: the word read below is then empty and the
        // statement is refused.
        if (j != i && (sql[i] == QLatin1Char('-') || sql[i] == QLatin1Char('/'))) {
            i = j;
            continue;
        }
        break;
    }
    int e = i;
    while (e < n && sql[e].isLetter()) ++e;
    // Only letters count, so "select*" gives "select"; the comparison is without case.
    const QString word = sql.mid(i, e - i).toLower();
    return word == QLatin1String("select") || word == QLatin1String("with");
}

CompiledSql compileDataset(const ReportDefinition& def, const Dataset& ds,
                           const std::function<QString(const QString&)>& viewName) {
    CompiledSql out;
    const QString& s = ds.sql;
    const int n = int(s.size());
    // The datasets whose columns this one may bind: its master and theirs
    // (def.isSelfOrMaster(name, ds.master)).

    QString sql;
    sql.reserve(n);
    int i = 0;
    while (i < n) {
        // A '{' or ';' inside a quoted text or comment is no token and no end of statement.
        const int j = skipQuoted(s, i);
        if (j != i) {
            sql += s.mid(i, j - i);
            i = j;
            continue;
        }
        const QChar c = s[i];
        // Only the first statement is kept; its ';' and any trailing blanks or comments are
        // dropped, anything else after it is refused.
        if (c == QLatin1Char(';')) {
            if (!onlyBlanksAndComments(s, i + 1))
                throw ReportFailure(inUserLanguage("the dataset \"%1\" holds more than one statement.").arg(ds.name));
            break;
        }
        if (c != QLatin1Char('{')) {
            sql += c;
            ++i;
            continue;
        }
        // A token ends at the first '}', so tokens cannot nest; "{ ?id }" is trimmed to "?id".
        const int close = int(s.indexOf(QLatin1Char('}'), i + 1));
        if (close < 0) throw ReportFailure(inUserLanguage("the dataset \"%1\" has a '{' without '}'.").arg(ds.name));
        const QString token = s.mid(i + 1, close - i - 1).trimmed();
        i = close + 1;
        if (token.startsWith(QLatin1Char('?'))) {
            // Rebuilt with its braces to match the form in ReportDefinition::parameters, where it
            // is looked up without case.
            const QString name = QStringLiteral("{") + token + QStringLiteral("}");
            const int p = def.parameterIndex(name);
            if (p < 0)
                throw ReportFailure(inUserLanguage("the dataset \"%1\" uses the parameter %2, which [Parameters] does "
                                                   "not list.")
                                        .arg(ds.name, name));
            BindRef b;
            b.isParameter = true;
            b.parameter = p;
            out.binds << b;
            // Each '?' is written together with its BindRef, so binds stay in the order of the
            // placeholders.
            sql += QLatin1Char('?');
        } else if (token.startsWith(QLatin1String("view:"), Qt::CaseInsensitive)) {
            // "{VIEW: Inventory}" gives "inventory"; only the four listed names are let through to
            // viewName.
            const QString view = token.mid(5).trimmed().toLower();
            static const QStringList views = {QStringLiteral("inventory"), QStringLiteral("calibration"),
                                              QStringLiteral("standards"), QStringLiteral("customers")};
            if (!views.contains(view))
                throw ReportFailure(inUserLanguage("the dataset \"%1\" asks for the view \"%2\"; the views are %3.")
                                        .arg(ds.name, view, views.join(QStringLiteral(", "))));
            sql += viewName(view);
        } else if (token.contains(QLatin1Char('.'))) {
            // "orders.Id" gives the master "orders" and the column "Id"; section(1) keeps all
            // after the first dot, so "a.b.c" gives "b.c", which the identifier check below
            // refuses.
            const QString master = token.section(QLatin1Char('.'), 0, 0).trimmed().toLower();
            const QString column = token.section(QLatin1Char('.'), 1).trimmed();
            // The named dataset must be this dataset's master or a master of that master, checked
            // from ds.master.
            if (!def.isSelfOrMaster(master, ds.master))
                throw ReportFailure(inUserLanguage("the dataset \"%1\" binds {%2}, but \"%3\" is not its master.")
                                        .arg(ds.name, token, master));
            static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
            if (!ident.match(column).hasMatch())
                throw ReportFailure(inUserLanguage("the dataset \"%1\" binds {%2}, which is no column name.")
                                        .arg(ds.name, token));
            BindRef b;
            b.column.dataset = master;
            b.column.name = column;
            b.column.key = column.toLower();
            out.binds << b;
            sql += QLatin1Char('?');
        } else {
            throw ReportFailure(inUserLanguage("the dataset \"%1\" has an unknown token {%2}.").arg(ds.name, token));
        }
    }
    // Checked on the compiled text, after the tokens are replaced and only the first statement
    // kept.
    out.sql = sql.trimmed();
    if (!looksLikeSelect(out.sql))
        throw ReportFailure(inUserLanguage("the dataset \"%1\" is not a SELECT statement; a report only reads.")
                                .arg(ds.name));
    return out;
}

// ---------------------------------------------------------------------------

namespace {

// Why a run stopped at a limit: the sentence (its dataset xxx, its limit
// yyy), then where an administrator sets that limit.
QString stoppedAtLimit(const char* sentence, const char* setting, const QString& dataset, int limit) {
    // The English sentence is translated first and xxx and yyy replaced afterwards, so a
    // translation must keep both placeholders.
    return core::Translate(QString::fromUtf8(sentence))
               .replace(QLatin1String("xxx"), QLatin1Char('"') + dataset + QLatin1Char('"'))
               .replace(QLatin1String("yyy"), QString::number(limit)) +
           QLatin1Char(' ') + core::Translate(QString::fromUtf8(setting));
}

} // namespace

// The message is chosen in a lambda called at once because the base class takes it in the
// initialiser list; Cancelled falls out of the switch to the cancel message.
ReportStopped::ReportStopped(Reason reason, const QString& dataset, int limit)
    : ReportFailure(
          [&] {
              switch (reason) {
              case Reason::TimeLimit:
                  return stoppedAtLimit("The report was stopped: its dataset xxx ran longer than its time limit of "
                                        "yyy seconds.",
                                        "An administrator sets this limit with report_time_limit in the section "
                                        "[startup] of quorvin.ini (0: no limit).",
                                        dataset, limit);
              case Reason::RowLimit:
                  return stoppedAtLimit("The report was stopped: its datasets read more than yyy rows (the dataset "
                                        "xxx went beyond).",
                                        "An administrator sets this limit with report_row_limit in the section "
                                        "[startup] of quorvin.ini (0: no limit).",
                                        dataset, limit);
              case Reason::StatementLimit:
                  return stoppedAtLimit("The report was stopped: its datasets ran more than yyy statements (the "
                                        "dataset xxx went beyond).",
                                        "An administrator sets this limit with report_row_limit in the section "
                                        "[startup] of quorvin.ini (0: no limit).",
                                        dataset, limit);
              case Reason::Cancelled: break;
              }
              return core::Translate(QStringLiteral("The report was cancelled."));
          }(),
          ErrReportStopped),
      reason_(reason), dataset_(dataset), limit_(limit) {}

// ---------------------------------------------------------------------------

// SQLite: a session with a time limit watches the connection's progress
// (the engine asks every thousand or so steps of a statement); past the
// deadline it interrupts the statement.
struct ReadOnlySession::SqliteWatch {
    QDeadlineTimer deadline;
    bool fired = false;
    platform::Database::ProgressCheck check;
};

ReadOnlySession::ReadOnlySession(platform::Database& db, int timeLimitMs) : db_(db) {
    if (db.inTransaction())
        throw ReportFailure(inUserLanguage("A report cannot run while the connection is writing."),
                            platform::ErrInvalidArgument);
    if (db.engine() == platform::Engine::SQLite) {
        // The former value is kept so the destructor restores it instead of clearing it, leaving
        // query_only on where it was on before.
        sqliteQueryOnly_ = db.scalar(QStringLiteral("PRAGMA query_only")).toInt();
        db.exec(QStringLiteral("PRAGMA query_only = 1"));
        if (timeLimitMs > 0) {
            watch_ = std::make_unique<SqliteWatch>();
            watch_->deadline = QDeadlineTimer(timeLimitMs);
            // The check holds a raw pointer into watch_, which this session owns; the destructor
            // clears the check before watch_ goes. Returning true asks the engine to interrupt.
            watch_->check = db.watchProgress([w = watch_.get()] {
                if (!w->deadline.hasExpired()) return false;
                w->fired = true;
                return true;
            });
        }
    } else {
        // Held until the destructor's rollback; SET LOCAL makes the timeout end with that
        // transaction.
        tx_ = std::make_unique<platform::Transaction>(db.beginRead());
        // A number of the program's own, never a text of the report's.
        if (timeLimitMs > 0) db.exec(QStringLiteral("SET LOCAL statement_timeout = %1").arg(timeLimitMs));
    }
}

ReadOnlySession::~ReadOnlySession() {
    if (tx_) {
        // Nothing to keep: a read-only transaction ends by a rollback, which
        // also ends its time limit and the locks it took; the advisory locks
        // a statement took for the session outlive it and go here.
        tx_->rollback();
        try {
            db_.exec(QStringLiteral("SELECT pg_advisory_unlock_all()"));
        } catch (...) {
            // A connection that can no longer answer holds nothing.
        }
        return;
    }
    if (watch_) watch_->check = {};   // the session's check taken off the connection
    try {
        db_.exec(QStringLiteral("PRAGMA query_only = %1").arg(sqliteQueryOnly_ ? 1 : 0));
    } catch (...) {
        // The connection stays as it is; nothing else can be done here.
    }
}

bool ReadOnlySession::timedOut() const {
    // Only the SQLite check is known here; a PostgreSQL time-out is told from its error by
    // isStatementTimeout.
    if (watch_) return watch_->fired;
    return false;
}

namespace {

// PostgreSQL's "canceling statement due to statement timeout".
bool isStatementTimeout(const platform::DbException& e) {
    for (const platform::DbError& err : e.errors())
        if (err.sqlState == QLatin1String("57014")) return true;
    return false;
}

} // namespace

ReportRows runReadOnly(platform::Database& db, const QString& sql, const QVariantList& binds, int timeLimitSeconds) {
    // 30 seconds gives 30000 ms; 0 or less gives no limit.
    const int timeLimitMs = timeLimitSeconds > 0 ? timeLimitSeconds * 1000 : 0;
    ReportRows rows;
    bool timedOut = false;
    {
        ReadOnlySession session(db, timeLimitMs);
        try {
            rows = ReportRows::read(db, sql, binds);
        } catch (const platform::DbException& e) {
            // Any failure other than a time-out leaves unchanged.
            if (!session.timedOut() && !isStatementTimeout(e)) throw;
            timedOut = true;
        }
        // An interrupted read may end without an error: rows cut short.
        timedOut = timedOut || session.timedOut();
    }
    // The dataset is left empty here; the limit is given in seconds.
    if (timedOut) throw ReportStopped(ReportStopped::Reason::TimeLimit, QString(), timeLimitSeconds);
    return rows;
}

platform::RowSet DatabaseRowSource::select(const QString& sql, const QVariantList& params) {
    return rows(sql, params).toRowSet();
}

ReportRows DatabaseRowSource::rows(const QString& sql, const QVariantList& params) {
    checkpoint();
    // The statement beyond as many as the run may read rows is not run.
    if (limits_.rowLimit > 0 && statementsRun_ >= limits_.rowLimit)
        throw ReportStopped(ReportStopped::Reason::StatementLimit, QString(), limits_.rowLimit);
    ++statementsRun_;
    QString statement = sql;
    QVariantList binds = params;
    int allowed = 0;
    if (limits_.rowLimit > 0) {
        // One row beyond what is left tells that the limit was passed. The
        // line break keeps a closing comment of the statement from taking
        // the parenthesis.
        allowed = std::max(0, limits_.rowLimit - rowsRead_);
        statement = QStringLiteral("SELECT * FROM (\n") + sql + QStringLiteral("\n) tsl_rows LIMIT ?");
        binds << allowed + 1;
    }
    // Both paths throw ReportStopped(TimeLimit) for a statement past its time.
    ReportRows rows = limits_.runStatement ? limits_.runStatement(statement, binds, limits_.timeLimitSeconds)
                                           : runReadOnly(db_, statement, binds, limits_.timeLimitSeconds);
    // Counted before the check, so after a stop rowsRead() includes the extra row.
    rowsRead_ += rows.rowCount();
    if (limits_.rowLimit > 0 && rows.rowCount() > allowed)
        throw ReportStopped(ReportStopped::Reason::RowLimit, QString(), limits_.rowLimit);
    // A second checkpoint lets a cancel take effect before the layout uses these rows.
    checkpoint();
    return rows;
}

void DatabaseRowSource::checkpoint() {
    if (limits_.checkpoint) limits_.checkpoint();
}

// The dialect names the view for this source's segregation code, never text from the report.
QString DatabaseRowSource::viewName(const QString& view) { return db_.dialect().assetView(segregation_, view); }

} // namespace tsl::reports
