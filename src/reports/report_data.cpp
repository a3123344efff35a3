#include "reports/report_data.h"

#include "platform/database.h"
#include "platform/rowset.h"

#include <QRegularExpression>
#include <QStringList>

namespace tsl::reports {

namespace {

// Skips a quoted text, a quoted name, a comment or a dollar-quoted text that
// starts at i; returns the position after it, or i when none starts there.
int skipQuoted(const QString& s, int i) {
    const int n = int(s.size());
    const QChar c = s[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        for (int j = i + 1; j < n; ++j) {
            if (s[j] == c) {
                if (j + 1 < n && s[j + 1] == c) ++j;
                else return j + 1;
            }
        }
        return n;
    }
    if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
        const int eol = int(s.indexOf(QLatin1Char('\n'), i));
        return eol < 0 ? n : eol + 1;
    }
    if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
        const int close = int(s.indexOf(QLatin1String("*/"), i + 2));
        return close < 0 ? n : close + 2;
    }
    if (c == QLatin1Char('$')) {
        int j = i + 1;
        while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_'))) ++j;
        if (j < n && s[j] == QLatin1Char('$') && !(j > i + 1 && s[i + 1].isDigit())) {
            const QString tag = s.mid(i, j - i + 1);
            const int close = int(s.indexOf(tag, j + 1));
            return close < 0 ? n : close + int(tag.size());
        }
    }
    return i;
}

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
        i = skipQuoted(s, i);
    }
    return true;
}

} // namespace

bool looksLikeSelect(const QString& sql) {
    int i = 0;
    const int n = int(sql.size());
    while (i < n) {
        if (sql[i].isSpace() || sql[i] == QLatin1Char('(')) {
            ++i;
            continue;
        }
        const int j = skipQuoted(sql, i);
        if (j != i && (sql[i] == QLatin1Char('-') || sql[i] == QLatin1Char('/'))) {
            i = j;
            continue;
        }
        break;
    }
    int e = i;
    while (e < n && sql[e].isLetter()) ++e;
    const QString word = sql.mid(i, e - i).toLower();
    return word == QLatin1String("select") || word == QLatin1String("with");
}

CompiledSql compileDataset(const ReportDefinition& def, const Dataset& ds,
                           const std::function<QString(const QString&)>& viewName) {
    CompiledSql out;
    const QString& s = ds.sql;
    const int n = int(s.size());
    // The datasets whose columns this one may bind: its master and theirs.
    QStringList ancestors;
    for (const Dataset* m = def.dataset(ds.master); m; m = def.dataset(m->master)) ancestors << m->name;

    QString sql;
    sql.reserve(n);
    int i = 0;
    while (i < n) {
        const int j = skipQuoted(s, i);
        if (j != i) {
            sql += s.mid(i, j - i);
            i = j;
            continue;
        }
        const QChar c = s[i];
        if (c == QLatin1Char(';')) {
            if (!onlyBlanksAndComments(s, i + 1))
                throw ReportFailure(QStringLiteral("the dataset \"%1\" holds more than one statement.").arg(ds.name));
            break;
        }
        if (c != QLatin1Char('{')) {
            sql += c;
            ++i;
            continue;
        }
        const int close = int(s.indexOf(QLatin1Char('}'), i + 1));
        if (close < 0) throw ReportFailure(QStringLiteral("the dataset \"%1\" has a '{' without '}'.").arg(ds.name));
        const QString token = s.mid(i + 1, close - i - 1).trimmed();
        i = close + 1;
        if (token.startsWith(QLatin1Char('?'))) {
            const QString name = QStringLiteral("{") + token + QStringLiteral("}");
            const int p = def.parameterIndex(name);
            if (p < 0)
                throw ReportFailure(QStringLiteral("the dataset \"%1\" uses the parameter %2, which [Parameters] does "
                                                   "not list.")
                                        .arg(ds.name, name));
            BindRef b;
            b.isParameter = true;
            b.parameter = p;
            out.binds << b;
            sql += QLatin1Char('?');
        } else if (token.startsWith(QLatin1String("view:"), Qt::CaseInsensitive)) {
            const QString view = token.mid(5).trimmed().toLower();
            static const QStringList views = {QStringLiteral("inventory"), QStringLiteral("calibration"),
                                              QStringLiteral("standards"), QStringLiteral("customers")};
            if (!views.contains(view))
                throw ReportFailure(QStringLiteral("the dataset \"%1\" asks for the view \"%2\"; the views are %3.")
                                        .arg(ds.name, view, views.join(QStringLiteral(", "))));
            sql += viewName(view);
        } else if (token.contains(QLatin1Char('.'))) {
            const QString master = token.section(QLatin1Char('.'), 0, 0).trimmed().toLower();
            const QString column = token.section(QLatin1Char('.'), 1).trimmed();
            if (!ancestors.contains(master))
                throw ReportFailure(QStringLiteral("the dataset \"%1\" binds {%2}, but \"%3\" is not its master.")
                                        .arg(ds.name, token, master));
            static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
            if (!ident.match(column).hasMatch())
                throw ReportFailure(QStringLiteral("the dataset \"%1\" binds {%2}, which is no column name.")
                                        .arg(ds.name, token));
            BindRef b;
            b.column.dataset = master;
            b.column.name = column;
            b.column.key = column.toLower();
            out.binds << b;
            sql += QLatin1Char('?');
        } else {
            throw ReportFailure(QStringLiteral("the dataset \"%1\" has an unknown token {%2}.").arg(ds.name, token));
        }
    }
    out.sql = sql.trimmed();
    if (!looksLikeSelect(out.sql))
        throw ReportFailure(QStringLiteral("the dataset \"%1\" is not a SELECT statement; a report only reads.")
                                .arg(ds.name));
    return out;
}

// ---------------------------------------------------------------------------

ReadOnlySession::ReadOnlySession(platform::Database& db) : db_(db) {
    if (db.inTransaction())
        throw ReportFailure(QStringLiteral("A report cannot run while the connection is writing."),
                            platform::ErrInvalidArgument);
    if (db.engine() == platform::Engine::SQLite) {
        sqliteQueryOnly_ = db.scalar(QStringLiteral("PRAGMA query_only")).toInt();
        db.exec(QStringLiteral("PRAGMA query_only = 1"));
    } else {
        tx_ = std::make_unique<platform::Transaction>(db.begin());
        db.exec(QStringLiteral("SET TRANSACTION READ ONLY"));
    }
}

ReadOnlySession::~ReadOnlySession() {
    if (tx_) {
        // Nothing to keep: a read-only transaction ends by a rollback.
        tx_->rollback();
        return;
    }
    try {
        db_.exec(QStringLiteral("PRAGMA query_only = %1").arg(sqliteQueryOnly_ ? 1 : 0));
    } catch (...) {
        // The connection stays as it is; nothing else can be done here.
    }
}

platform::RowSet DatabaseRowSource::select(const QString& sql, const QVariantList& params) {
    return db_.select(sql, params);
}

QString DatabaseRowSource::viewName(const QString& view) { return db_.dialect().assetView(segregation_, view); }

} // namespace tsl::reports
