#include "platform/database.h"

#include "platform/ini_file.h"
#include "platform/standin.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <QTimeZone>
#include <algorithm>
#include <atomic>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace tsl::platform {

QString engineName(Engine e) {
    return e == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

// ---------------------------------------------------------------------------
// Data sources

QStringList dataSourceFiles() {
    QStringList files;
    const QString user = qEnvironmentVariable("ODBCINI");
    files << (user.isEmpty() ? QDir::homePath() + QStringLiteral("/.odbc.ini") : user);
    const QString sys = qEnvironmentVariable("ODBCSYSINI");
    files << (sys.isEmpty() ? QStringLiteral("/etc/odbc.ini") : sys + QStringLiteral("/odbc.ini"));
    return files;
}

namespace {

// The busy timeout of SQLite connections opened from now on.
std::atomic<int> g_busyTimeoutMs{Database::BusyTimeoutMs};
// How long a write refused as busy is tried again, in all.
std::atomic<int> g_busyRetryMs{Database::BusyRetryMs};

std::optional<Engine> engineOfDriver(const QString& driver) {
    const QString d = driver.toLower();
    if (d.contains(QLatin1String("sqlite")))
        return Engine::SQLite;
    if (d.contains(QLatin1String("psql")) || d.contains(QLatin1String("postgres")))
        return Engine::PostgreSQL;
    return std::nullopt;
}

DbError makeError(const QString& text, const QString& source, qint64 number = 0, const QString& state = {}) {
    DbError e;
    e.number = number;
    e.sqlState = state;
    e.description = text;
    e.source = source;
    return e;
}

} // namespace

std::optional<DataSource> findDataSource(const QString& name) {
    if (name.trimmed().isEmpty())
        return std::nullopt;
    for (const QString& file : dataSourceFiles()) {
        IniFile ini(file);
        if (!ini.exists())
            continue;
        bool found = false;
        for (const QString& s : ini.sections())
            if (s.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                found = true;
        if (!found)
            continue;
        const QString sect = name.trimmed();
        DataSource ds;
        ds.name = sect;
        ds.driver = ini.read(sect, QStringLiteral("Driver"), {}, 4096);
        ds.database = ini.read(sect, QStringLiteral("Database"), {}, 4096);
        for (const char* k : {"Servername", "Server", "Host"}) {
            ds.host = ini.read(sect, QString::fromLatin1(k), {}, 4096);
            if (!ds.host.isEmpty())
                break;
        }
        ds.port = ini.read(sect, QStringLiteral("Port")).toInt();
        ds.sslMode = ini.read(sect, QStringLiteral("SSLmode"));
        const auto engine = engineOfDriver(ds.driver);
        if (!engine)
            throw DbException(DbException::Kind::Other,
                              QStringLiteral("The data source \"%1\" uses the driver \"%2\", which is neither "
                                             "SQLite nor PostgreSQL.")
                                  .arg(sect, ds.driver));
        ds.engine = *engine;
        return ds;
    }
    return std::nullopt;
}

bool isValidDataSourceName(const QString& name) {
    if (name.trimmed().isEmpty())
        return false;
    static const QString forbidden = QStringLiteral("[]{}(),;?*=!@\\");
    for (const QChar c : name)
        if (forbidden.contains(c) || c.category() == QChar::Other_Control)
            return false;
    return true;
}

bool writeDataSource(const QString& iniPath, const DataSource& ds) {
    IniFile ini(iniPath);
    ini.removeSection(ds.name);
    const QString driver = !ds.driver.isEmpty() ? ds.driver
                           : ds.engine == Engine::SQLite ? QStringLiteral("SQLite3")
                                                         : QStringLiteral("PostgreSQL");
    bool ok = ini.write(QStringLiteral("ODBC Data Sources"), ds.name, driver);
    ok = ok && ini.write(ds.name, QStringLiteral("Driver"), driver);
    ok = ok && ini.write(ds.name, QStringLiteral("Database"), ds.database);
    if (ds.engine == Engine::PostgreSQL) {
        if (!ds.host.isEmpty())
            ok = ok && ini.write(ds.name, QStringLiteral("Servername"), ds.host);
        if (ds.port > 0)
            ok = ok && ini.write(ds.name, QStringLiteral("Port"), QString::number(ds.port));
        if (!ds.sslMode.isEmpty())
            ok = ok && ini.write(ds.name, QStringLiteral("SSLmode"), ds.sslMode);
    }
    return ok;
}

ConnInfo parseConnInfo(const QString& conninfo) {
    ConnInfo ci;
    ci.server.engine = Engine::PostgreSQL;
    ci.server.driver = QStringLiteral("PostgreSQL");
    const QString s = conninfo;
    int i = 0;
    auto bad = [&](const QString& why) {
        return DbException(DbException::Kind::Other, QStringLiteral("Malformed connection text: %1").arg(why));
    };
    if (s.trimmed().startsWith(QLatin1String("postgres"), Qt::CaseInsensitive) && s.contains(QLatin1String("://")))
        throw bad(QStringLiteral("write it as key=value items, not as a URI"));
    while (true) {
        while (i < s.size() && s[i].isSpace())
            ++i;
        if (i >= s.size())
            break;
        QString key;
        while (i < s.size() && !s[i].isSpace() && s[i] != QLatin1Char('='))
            key += s[i++];
        while (i < s.size() && s[i].isSpace())
            ++i;
        if (i >= s.size() || s[i] != QLatin1Char('='))
            throw bad(QStringLiteral("\"%1\" has no value").arg(key));
        ++i;
        while (i < s.size() && s[i].isSpace())
            ++i;
        QString val;
        if (i < s.size() && s[i] == QLatin1Char('\'')) {
            ++i;
            bool closed = false;
            while (i < s.size()) {
                if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
                    val += s[i + 1];
                    i += 2;
                } else if (s[i] == QLatin1Char('\'')) {
                    ++i;
                    closed = true;
                    break;
                } else {
                    val += s[i++];
                }
            }
            if (!closed)
                throw bad(QStringLiteral("unterminated quoted value"));
        } else {
            while (i < s.size() && !s[i].isSpace()) {
                if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
                    val += s[i + 1];
                    i += 2;
                } else {
                    val += s[i++];
                }
            }
        }
        const QString k = key.toLower();
        if (k == QLatin1String("host") || k == QLatin1String("hostaddr"))
            ci.server.host = val;
        else if (k == QLatin1String("port"))
            ci.server.port = val.toInt();
        else if (k == QLatin1String("dbname"))
            ci.server.database = val;
        else if (k == QLatin1String("user"))
            ci.user = val;
        else if (k == QLatin1String("password"))
            ci.password = val;
        else if (k == QLatin1String("sslmode"))
            ci.server.sslMode = val;
        // other items (connect_timeout, application_name ...) are not needed here
    }
    if (ci.server.database.isEmpty())
        ci.server.database = ci.user;
    return ci;
}

// ---------------------------------------------------------------------------
// Errors

DbException::DbException(Kind kind, QString message, DbErrorList errors, QString sql)
    : kind_(kind), message_(std::move(message)), errors_(std::move(errors)), sql_(std::move(sql)) {
    if (errors_.isEmpty())
        errors_ << makeError(message_, QStringLiteral("Tessaly"));
    what_ = message_.toStdString();
}

// ---------------------------------------------------------------------------
// Names

bool isValidName(const QString& name, NameKind kind) {
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    static const QRegularExpression field(QStringLiteral("^[A-Za-z][0-9]{3,5}$"));
    static const QRegularExpression seg(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,29}$"));
    switch (kind) {
    case NameKind::Identifier: return ident.match(name).hasMatch();
    case NameKind::FieldNumber: return field.match(name).hasMatch();
    case NameKind::Segregation: return seg.match(name).hasMatch();
    }
    return false;
}

QString checkedName(const QString& name, NameKind kind) {
    if (!isValidName(name, kind)) {
        const char* what = kind == NameKind::FieldNumber   ? "field number"
                           : kind == NameKind::Segregation ? "segregation code"
                                                           : "name";
        throw DbException(DbException::Kind::Other,
                          QStringLiteral("\"%1\" is not a valid %2.").arg(name, QString::fromLatin1(what)));
    }
    return name;
}

// ---------------------------------------------------------------------------
// Dialect

QString Dialect::assetView(const QString& segregationCode, const QString& view) const {
    const QString code = checkedName(segregationCode.trimmed(), NameKind::Segregation);
    const QString v = checkedName(view, NameKind::Identifier).toLower();
    if (code.compare(QLatin1String("ZV"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("zv.") + v;
    if (engine_ == Engine::SQLite)
        return QStringLiteral("temp.seg_") + v;
    return code.toLower() + QLatin1Char('.') + v;
}

QString Dialect::assetViewAs(const QString& segregationCode, const QString& view) const {
    return assetView(segregationCode, view) + QStringLiteral(" AS ") + view.toLower();
}

QString Dialect::table(const QString& name) const {
    return QStringLiteral("zv.") + checkedName(name, NameKind::Identifier);
}

QString Dialect::quoteIdent(const QString& name) const {
    QString n = engine_ == Engine::PostgreSQL ? name.toLower() : name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString Dialect::varcharType(int n) const { return QStringLiteral("varchar(%1)").arg(n); }
QString Dialect::textType() const { return QStringLiteral("text"); }
QString Dialect::bitType() const { return QStringLiteral("smallint"); }
QString Dialect::timestampType() const { return QStringLiteral("timestamp"); }
QString Dialect::ciTextType(int n) const {
    if (engine_ == Engine::PostgreSQL)
        return QStringLiteral("citext");
    return (n > 0 ? varcharType(n) : textType()) + QStringLiteral(" COLLATE NOCASE");
}
QString Dialect::integerType() const { return QStringLiteral("integer"); }
QString Dialect::doubleType() const {
    return engine_ == Engine::PostgreSQL ? QStringLiteral("double precision") : QStringLiteral("real");
}
QString Dialect::autoKeyType() const {
    return engine_ == Engine::PostgreSQL ? QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY")
                                         : QStringLiteral("integer");
}

QString Dialect::currentTimestamp() const {
    return engine_ == Engine::PostgreSQL ? QStringLiteral("localtimestamp(0)")
                                         : QStringLiteral("datetime('now','localtime')");
}

QString Dialect::currentTimestampDefault() const {
    return engine_ == Engine::PostgreSQL ? QStringLiteral("localtimestamp(0)")
                                         : QStringLiteral("(datetime('now','localtime'))");
}

QString Dialect::currentUser() const {
    return engine_ == Engine::PostgreSQL ? QStringLiteral("session_user") : QStringLiteral("zv_current_user()");
}

QStringList Dialect::auditTriggerStatements(const QString& table, const QString& whoCreated,
                                            const QString& whoModified, const QString& whenModified) const {
    const QString t = checkedName(table, NameKind::Identifier);
    auto name = [](const QString& c) { return c.isEmpty() ? QString() : checkedName(c, NameKind::Identifier); };
    const QString wc = name(whoCreated), wm = name(whoModified), tm = name(whenModified);
    if (engine_ == Engine::PostgreSQL)
        return {QStringLiteral("CREATE TRIGGER %1_audit BEFORE INSERT OR UPDATE ON zv.%1 FOR EACH ROW "
                               "EXECUTE FUNCTION zv.zv_audit('%2', '%3', '%4')")
                    .arg(t.toLower(), wc.toLower(), wm.toLower(), tm.toLower())};
    QStringList out;
    QStringList ins, upd;
    for (const QString& c : {wc, wm})
        if (!c.isEmpty())
            ins << QStringLiteral("%1 = COALESCE(%1, zv_current_user())").arg(c);
    if (!tm.isEmpty())
        ins << QStringLiteral("%1 = COALESCE(%1, datetime('now','localtime'))").arg(tm);
    if (!wm.isEmpty())
        upd << QStringLiteral("%1 = zv_current_user()").arg(wm);
    if (!tm.isEmpty())
        upd << QStringLiteral("%1 = datetime('now','localtime')").arg(tm);
    if (!ins.isEmpty())
        out << QStringLiteral("CREATE TRIGGER zv.%1_audit_ins AFTER INSERT ON %1 FOR EACH ROW BEGIN "
                              "UPDATE %1 SET %2 WHERE rowid = NEW.rowid; END")
                   .arg(t, ins.join(QStringLiteral(", ")));
    if (!upd.isEmpty())
        out << QStringLiteral("CREATE TRIGGER zv.%1_audit_upd AFTER UPDATE ON %1 FOR EACH ROW BEGIN "
                              "UPDATE %1 SET %2 WHERE rowid = NEW.rowid; END")
                   .arg(t, upd.join(QStringLiteral(", ")));
    return out;
}

QString Dialect::columnsQuery() const {
    if (engine_ == Engine::PostgreSQL)
        return QStringLiteral("SELECT column_name FROM information_schema.columns "
                              "WHERE table_schema = 'zv' AND table_name = lower(?) ORDER BY ordinal_position");
    return QStringLiteral("SELECT name FROM pragma_table_info(?, 'zv') ORDER BY cid");
}

QString Dialect::tableExistsQuery() const {
    if (engine_ == Engine::PostgreSQL)
        return QStringLiteral("SELECT 1 FROM information_schema.tables "
                              "WHERE table_schema = 'zv' AND table_name = lower(?)");
    return QStringLiteral("SELECT 1 FROM zv.sqlite_master WHERE type IN ('table','view') "
                          "AND name = ? COLLATE NOCASE");
}

QString Dialect::functionExistsQuery() const {
    if (engine_ == Engine::PostgreSQL)
        return QStringLiteral("SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                              "WHERE n.nspname = 'zv' AND p.proname = lower(?)");
    return QStringLiteral("SELECT 1 WHERE 0 = ?");
}

QString Dialect::updateReturning(const QString& table, const QString& assignments, const QString& where,
                                 const QString& returning) const {
    QString s = QStringLiteral("UPDATE %1 SET %2").arg(table, assignments);
    if (!where.isEmpty())
        s += QStringLiteral(" WHERE ") + where;
    return s + QStringLiteral(" RETURNING ") + returning;
}

// ---------------------------------------------------------------------------
// Database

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

void sqliteCurrentUser(sqlite3_context* ctx, int, sqlite3_value**) {
    const auto* user = static_cast<const std::string*>(sqlite3_user_data(ctx));
    sqlite3_result_text(ctx, user->c_str(), int(user->size()), SQLITE_TRANSIENT);
}

} // namespace

Database::Database(Engine e, DataSource ds, QString user)
    : dialect_(e), ds_(std::move(ds)), user_(std::move(user)) {
    connectionName_ = QStringLiteral("tsl-db-%1").arg(++connectionCounter);
}

Database::~Database() {
    if (db_.isValid()) {
        if (!levels_.empty())
            rollbackLevel(1);
        dropKeptQueries();
        db_.close();
    }
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

std::shared_ptr<Database> Database::open(const QString& dsn, const QString& user, const QString& password) {
    const auto ds = findDataSource(dsn);
    if (!ds)
        throw DbException(DbException::Kind::Unreachable,
                          QStringLiteral("The data source \"%1\" is not defined.").arg(dsn));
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

std::shared_ptr<Database> Database::openSqliteFile(const QString& path, bool create, const QString& asUser) {
    DataSource ds;
    ds.engine = Engine::SQLite;
    ds.driver = QStringLiteral("SQLite3");
    ds.database = path;
    std::shared_ptr<Database> db(new Database(Engine::SQLite, ds, asUser));
    db->openSqlite({}, false, create);
    return db;
}

void Database::openSqlite(const QString& password, bool checkAccount, bool create) {
    const QString path = ds_.database;
    const QFileInfo fi(path);
    if (path.isEmpty())
        throw DbException(DbException::Kind::Unreachable,
                          QStringLiteral("The data source \"%1\" names no database file.").arg(ds_.name));
    if (!create && !(fi.exists() && fi.isFile() && fi.isReadable()))
        throw DbException(DbException::Kind::Unreachable,
                          QStringLiteral("The database file \"%1\" is missing or cannot be read.").arg(path));
    if (create && !fi.absoluteDir().exists())
        throw DbException(DbException::Kind::Unreachable,
                          QStringLiteral("The folder of the database file \"%1\" does not exist.").arg(path));

    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db_.setDatabaseName(QStringLiteral(":memory:"));
    busyTimeoutMs_ = g_busyTimeoutMs.load();
    // The session's own user, for triggers that keep a "last user" column.
    sqliteUser_ = std::make_unique<std::string>(user_.toStdString());
    connectSqlite();

    if (checkAccount)
        user_ = standin::checkSqliteAccount(*this, user_, password);
    // user_ may have changed to the stored spelling of the account
    *sqliteUser_ = user_.toStdString();
    if (checkAccount) {
        standin::prepareSqliteSession(*this);
        sqliteSession_ = true;
    }
}

void Database::connectSqlite() {
    const QString path = ds_.database;
    const QFileInfo fi(path);
    db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs_));
    if (!db_.open())
        throw DbException(DbException::Kind::Unreachable, QStringLiteral("SQLite cannot be started."),
                          {makeError(db_.lastError().text(), QStringLiteral("QSQLITE"))});

    const QVariant h = db_.driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
        if (sqlite3* handle = *static_cast<sqlite3* const*>(h.constData()))
            sqlite3_create_function_v2(handle, "zv_current_user", 0, SQLITE_UTF8, sqliteUser_.get(),
                                       &sqliteCurrentUser, nullptr, nullptr, nullptr);
    }

    try {
        control(QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeoutMs_));
        installBusyWait();
        QSqlQuery q(db_);
        q.prepare(QStringLiteral("ATTACH DATABASE ? AS zv"));
        q.addBindValue(fi.absoluteFilePath());
        if (!q.exec())
            throw errorOf(q.lastError(), q.lastQuery());
        q.finish();
        QSqlQuery probe(db_);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM zv.sqlite_master")))
            throw errorOf(probe.lastError(), probe.lastQuery());
        probe.finish();
        // WAL (see database.h). The mode stays with the file, so this changes
        // it once; a file opened read-only, or one another connection holds
        // at this moment, keeps its mode until a later connection sets it.
        QSqlQuery wal(db_);
        if (wal.exec(QStringLiteral("PRAGMA zv.journal_mode")) && wal.next() &&
            wal.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
            wal.finish();
            wal.exec(QStringLiteral("PRAGMA zv.journal_mode = WAL"));
        }
    } catch (const DbException& e) {
        throw DbException(DbException::Kind::Unreachable,
                          QStringLiteral("The database file \"%1\" cannot be read.").arg(path), e.errors());
    }
}

void Database::openPostgres(const QString& password) {
    static const QRegularExpression sslPattern(QStringLiteral("^[a-z-]{0,20}$"));
    if (!sslPattern.match(ds_.sslMode.toLower()).hasMatch())
        throw DbException(DbException::Kind::Other,
                          QStringLiteral("The data source \"%1\" has an unknown SSLmode \"%2\".")
                              .arg(ds_.name, ds_.sslMode));
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName_);
    if (!db_.isValid())
        throw DbException(DbException::Kind::Unreachable,
                          QStringLiteral("The PostgreSQL driver of Qt is not installed."));
    db_.setHostName(ds_.host);
    if (ds_.port > 0)
        db_.setPort(ds_.port);
    db_.setDatabaseName(ds_.database);
    db_.setUserName(user_);
    db_.setPassword(password);
    QString opts = QStringLiteral("connect_timeout=10");
    if (!ds_.sslMode.isEmpty())
        opts += QStringLiteral(";sslmode=") + ds_.sslMode.toLower();
    db_.setConnectOptions(opts);
    if (!db_.open()) {
        const QSqlError e = db_.lastError();
        const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
        const QString t = text.toLower();
        DbException::Kind kind = DbException::Kind::Unreachable;
        if (t.contains(QLatin1String("password authentication failed")) ||
            (t.contains(QLatin1String("role \"")) && t.contains(QLatin1String("does not exist"))) ||
            t.contains(QLatin1String("no pg_hba.conf entry")) ||
            t.contains(QLatin1String("permission denied for database")) ||
            t.contains(QLatin1String("not permitted to log in")) ||
            t.contains(QLatin1String("authentication failed")) ||
            t.contains(QLatin1String("no password supplied")))
            kind = DbException::Kind::Refused;
        const QString msg = kind == DbException::Kind::Refused
                                ? QStringLiteral("The server refused the user or password.")
                                : QStringLiteral("The database server of \"%1\" cannot be reached.")
                                      .arg(ds_.name.isEmpty() ? ds_.host : ds_.name);
        throw DbException(kind, msg, {makeError(text.trimmed(), QStringLiteral("QPSQL"), 0, e.nativeErrorCode())});
    }
    startPostgresSession();
}

void Database::startPostgresSession() {
    // Notices (such as "does not exist, skipping") are no news to the user.
    try {
        control(QStringLiteral("SET client_min_messages TO warning"));
    } catch (const DbException&) {
    }
    // The server's clock in the client's time zone, so that current times
    // written by the server and by the program agree.
    try {
        const QByteArray tz = QTimeZone::systemTimeZoneId();
        static const QRegularExpression tzPattern(QStringLiteral("^[A-Za-z0-9_/+-]{1,60}$"));
        if (tzPattern.match(QString::fromLatin1(tz)).hasMatch())
            control(QStringLiteral("SET TIME ZONE '%1'").arg(QString::fromLatin1(tz)));
    } catch (const DbException&) {
        // an unknown zone name leaves the server's own
    }
}

namespace {

// Another program's lock outlasted the wait: SQLITE_BUSY (its extended codes
// share the low byte) or PostgreSQL's lock_not_available.
bool isBusy(Engine engine, const QString& code) {
    return engine == Engine::SQLite ? (code.toLongLong() & 0xff) == 5 : code == QLatin1String("55P03");
}

// A write refused because the database is read-only: SQLITE_READONLY (and
// its extended codes) or PostgreSQL's read_only_sql_transaction.
bool isReadOnly(Engine engine, const QString& code) {
    return engine == Engine::SQLite ? (code.toLongLong() & 0xff) == 8 : code == QLatin1String("25006");
}

} // namespace

DbException Database::errorOf(const QSqlError& e, const QString& sql) {
    const QString source = engine() == Engine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    DbError err;
    err.source = source;
    err.description = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    const QString code = e.nativeErrorCode();
    if (engine() == Engine::SQLite) {
        err.number = code.toLongLong();
    } else {
        err.sqlState = code;
    }
    if (isReadOnly(engine(), code) && databaseReadOnly())
        reopenDue_ = true;
    if (isBusy(engine(), code))
        return DbException(DbException::Kind::Busy, databaseBusyMessage(), {err}, sql);
    QString msg = err.description.trimmed();
    if (msg.isEmpty())
        msg = QStringLiteral("The database refused the statement.");
    return DbException(DbException::Kind::Other, msg, {err}, sql);
}

QString databaseBusyMessage() {
    return QStringLiteral("Another program is using the database. Please wait a moment and try again.");
}

void Database::setDefaultBusyTimeout(int ms) { g_busyTimeoutMs = ms > 0 ? ms : BusyTimeoutMs; }

void Database::setBusyRetryTime(int ms) { g_busyRetryMs = ms > 0 ? ms : BusyRetryMs; }

bool Database::mayRetryBusy(const QElapsedTimer& started) const {
    if (engine() != Engine::SQLite || !levels_.empty())
        return false;
    const QElapsedTimer& since = busyWindow_ ? *busyWindow_ : started;
    // Another attempt may wait a whole busy timeout again.
    if (since.elapsed() + busyTimeoutMs_ > g_busyRetryMs.load())
        return false;
    // A moment's pause lets the writer that holds the database finish (SQLite
    // refuses at once, without waiting, a reader that would block a writer).
    QThread::msleep(20);
    return true;
}

void Database::retryWhileBusy(const std::function<void()>& write) {
    QElapsedTimer started;
    started.start();
    const QElapsedTimer* outer = busyWindow_;
    if (!outer)
        busyWindow_ = &started;
    struct Restore {
        Database* db;
        const QElapsedTimer* outer;
        ~Restore() { db->busyWindow_ = outer; }
    } restore{this, outer};
    for (;;) {
        try {
            write();
            return;
        } catch (const DbException& e) {
            if (e.kind() != DbException::Kind::Busy || !mayRetryBusy(started))
                throw;
        }
    }
}

bool Database::databaseReadOnly() {
    if (engine() == Engine::PostgreSQL) {
        // A write inside a read transaction of the program's own is refused
        // by that transaction; anywhere else the server is read-only.
        return levels_.empty() || writeTransaction_;
    }
    // PRAGMA query_only (the report session's guard) refuses every write of
    // the connection with the same code as a read-only file.
    QSqlQuery q(db_);
    if (q.exec(QStringLiteral("PRAGMA query_only")) && q.next() && q.value(0).toInt() != 0)
        return false;
    return true;
}

void Database::reopenIfDue() {
    if (!reopenDue_ || !levels_.empty())
        return;
    // The session's set-up below runs statements of its own.
    reopenDue_ = false;
    try {
        dropKeptQueries();
        db_.close();
        if (engine() == Engine::SQLite) {
            connectSqlite();
            // The views of the code the session was opened with, whatever the
            // user list says now: the program's session holds that code.
            if (sqliteSession_ && !sqliteSegregation_.isEmpty())
                standin::prepareSqliteSession(*this, sqliteSegregation_);
        } else {
            if (!db_.open()) {
                const QSqlError e = db_.lastError();
                throw DbException(DbException::Kind::Unreachable,
                                  QStringLiteral("The database server of \"%1\" cannot be reached.")
                                      .arg(ds_.name.isEmpty() ? ds_.host : ds_.name),
                                  {makeError((e.databaseText().isEmpty() ? e.text() : e.databaseText()).trimmed(),
                                             QStringLiteral("QPSQL"), 0, e.nativeErrorCode())});
            }
            startPostgresSession();
        }
    } catch (...) {
        reopenDue_ = true;   // tried again before the next attempt
        throw;
    }
}

void Database::control(const QString& sql) {
    QSqlQuery q(db_);
    if (!q.exec(sql))
        throw errorOf(q.lastError(), sql);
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

namespace {
// The reads a PostgreSQL connection keeps prepared: enough for the windows
// that read the same few statements again and again.
constexpr size_t kKeptStatements = 24;
}

QSqlQuery* Database::keptQuery(const QString& sql) {
    auto it = std::find_if(kept_.begin(), kept_.end(), [&](const KeptQuery& k) { return k.sql == sql; });
    if (it != kept_.end()) {
        std::rotate(kept_.begin(), it, it + 1);   // the most recent first
        return &kept_.front().query;
    }
    QSqlQuery q(db_);
    if (!q.prepare(sql))
        return nullptr;   // the ordinary run reports why
    if (kept_.size() >= kKeptStatements)
        kept_.pop_back();
    kept_.insert(kept_.begin(), KeptQuery{sql, std::move(q)});
    return &kept_.front().query;
}

void Database::dropKeptQueries() { kept_.clear(); }

void Database::doneWithKept(QSqlQuery* kept) {
    if (!kept)
        return;
    // The driver holds the last rows of a kept statement until it runs again:
    // after a long read the statement goes, and its rows with it. The round
    // trips it would save are nothing beside such a read.
    constexpr int kKeptRowsAtMost = 1000;
    if (kept->size() > kKeptRowsAtMost && !kept_.empty() && &kept_.front().query == kept)
        kept_.erase(kept_.begin());
    else
        kept->finish();
}

QSqlQuery Database::run(const QString& sqlIn, const QVariantList& params, QSqlQuery** keptOut, bool forwardOnly) {
    const QString sql = statementText(sqlIn);
    const bool isSelect = sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive);
    if (!isSelect)
        reopenIfDue();   // the next write after a refusal as read-only
    aboutToRun(sql, sqlIn);
    // Qt prepares a statement with bound values on PostgreSQL by a round trip
    // of its own and frees it by another after the run. A read that is run
    // again and again outside a transaction keeps its prepared statement, so
    // that each run is a single round trip. Should the kept statement fail
    // (a view changed its columns, the server forgot it), it is dropped and
    // the read runs once more the ordinary way, which reports any error.
    if (keptOut && isSelect && !params.isEmpty() && engine() == Engine::PostgreSQL && levels_.empty()) {
        if (QSqlQuery* kept = keptQuery(sql)) {
            for (int i = 0; i < params.size(); ++i) kept->bindValue(i, normalized(params.at(i)));
            if (kept->exec()) {
                lastRowsAffected_ = kept->numRowsAffected();
                *keptOut = kept;
                return QSqlQuery();
            }
            kept_.erase(kept_.begin());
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
        throw errorOf(q.lastError(), sqlIn);
    }
    lastRowsAffected_ = q.numRowsAffected();
    if (countView)
        lastRowsAffected_ = std::max(lastRowsAffected_, 0) + (viewCount() - viewBefore);
    return q;
}

int Database::execMany(const QString& sqlIn, const std::vector<QVariantList>& runs) {
    reopenIfDue();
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
            throw errorOf(q.lastError(), sqlIn);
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
    if (query.lastError().type() != QSqlError::NoError) {
        markFailed();
        throw errorOf(query.lastError(), query.lastQuery());
    }
    return false;
}

QVariant Database::scalar(const QString& sql, const QVariantList& params) {
    QSqlQuery* kept = nullptr;
    QSqlQuery own = run(sql, params, &kept);
    QSqlQuery& q = kept ? *kept : own;
    QVariant v;
    if (next(q))
        v = q.value(0);
    if (kept)
        doneWithKept(kept);
    return v;
}

RowSet Database::select(const QString& sql, const QVariantList& params) {
    QSqlQuery* kept = nullptr;
    QSqlQuery own = run(sql, params, &kept);
    QSqlQuery& q = kept ? *kept : own;
    const QSqlRecord rec = q.record();
    QStringList cols;
    for (int i = 0; i < rec.count(); ++i)
        cols << rec.fieldName(i);
    RowSet rs(cols);
    while (next(q)) {
        RowSet::Row r;
        r.reserve(cols.size());
        for (int i = 0; i < cols.size(); ++i)
            r << q.value(i);
        rs.appendRow(std::move(r));
    }
    if (kept)
        doneWithKept(kept);
    return rs;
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
    return l;
}

std::shared_ptr<Database> Database::openLike(const Likeness& l) {
    std::shared_ptr<Database> db(new Database(l.engine, l.ds, l.user));
    if (l.engine == Engine::SQLite) {
        db->openSqlite({}, false, false);
        // The account was checked when the first connection opened.
        standin::prepareSqliteSession(*db);
        db->sqliteSession_ = true;
    } else {
        db->openPostgres(l.password);
    }
    return db;
}

std::function<void()> Database::interrupter() {
    const QVariant handle = db_.isValid() && db_.driver() ? db_.driver()->handle() : QVariant();
    if (!handle.isValid())
        return [] {};
    if (engine() == Engine::SQLite) {
        if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
            return [] {};
        sqlite3* h = *static_cast<sqlite3* const*>(handle.constData());
        return [h] {
            if (h) sqlite3_interrupt(h);
        };
    }
    PGconn* conn = nullptr;
    if (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0)
        conn = *static_cast<PGconn* const*>(handle.constData());
    PGcancel* c = conn ? PQgetCancel(conn) : nullptr;
    if (!c)
        return [] {};
    std::shared_ptr<PGcancel> cancel(c, PQfreeCancel);
    return [cancel] {
        char error[256];
        PQcancel(cancel.get(), error, sizeof error);
    };
}

QString Database::passwordVerifier(const QString& role, const QString& password) {
    const auto failed = [](const QString& why) {
        return DbException(DbException::Kind::Other, QStringLiteral("The password could not be prepared for the server."),
                           {makeError(why, QStringLiteral("QPSQL"))});
    };
    if (engine() != Engine::PostgreSQL)
        throw failed(QStringLiteral("Only a PostgreSQL server keeps role passwords."));
    // Qt's PostgreSQL driver hands out its libpq connection (PGconn names
    // the struct pg_conn).
    const QVariant handle = db_.driver() ? db_.driver()->handle() : QVariant();
    PGconn* conn = nullptr;
    if (handle.isValid() &&
        (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0))
        conn = *static_cast<PGconn* const*>(handle.constData());
    if (!conn)
        throw failed(QStringLiteral("The connection is not open."));
    // The algorithm is named, so libpq asks the server nothing: it only
    // computes.
    char* verifier = PQencryptPasswordConn(conn, password.toUtf8().constData(), role.toUtf8().constData(),
                                           "scram-sha-256");
    if (!verifier)
        throw failed(QString::fromLocal8Bit(PQerrorMessage(conn)).trimmed());
    const QString out = QString::fromLatin1(verifier);
    PQfreemem(verifier);
    return out;
}

void Database::setBusyTimeout(int ms) {
    if (engine() != Engine::SQLite)
        return;
    control(QStringLiteral("PRAGMA busy_timeout = %1").arg(qMax(0, ms)));
    busyTimeoutMs_ = qMax(0, ms);
    installBusyWait();
}

void Database::installBusyWait() {
    const QVariant h = db_.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return;
    if (sqlite3* handle = *static_cast<sqlite3* const*>(h.constData()))
        sqlite3_busy_handler(
            handle, [](void* self, int count) { return static_cast<Database*>(self)->busyWait(count); }, this);
}

int Database::busyWait(int count) {
    if (count == 0)
        busySince_.start();
    if (busySince_.elapsed() >= busyTimeoutMs_)
        return 0;
    QThread::usleep(500 + QRandomGenerator::global()->bounded(1000));
    return 1;
}

void Database::failAtStatement(int n) { failAt_ = n > 0 ? statementCount_ + n : 0; }

void Database::markFailed() {
    if (!levels_.empty())
        levels_.back() = true;
}

Transaction Database::begin() {
    beginLevel();
    return Transaction(*this, int(levels_.size()));
}

std::optional<Transaction> Database::tryBegin(int waitMs) {
    if (!levels_.empty())
        throw DbException(DbException::Kind::Other,
                          QStringLiteral("A write transaction cannot wait inside another transaction."));
    if (engine() != Engine::SQLite)
        return begin();
    reopenIfDue();
    const int keep = busyTimeoutMs_;
    busyTimeoutMs_ = qMax(0, waitMs);   // the busy handler's limit for this BEGIN
    QSqlQuery q(db_);
    const bool ok = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
    busyTimeoutMs_ = keep;
    if (!ok) {
        if (isBusy(engine(), q.lastError().nativeErrorCode()))
            return std::nullopt;
        throw errorOf(q.lastError(), QStringLiteral("BEGIN IMMEDIATE"));
    }
    writeTransaction_ = true;
    levels_.push_back(false);
    return Transaction(*this, 1);
}

bool Database::writeLockFree() {
    if (engine() != Engine::SQLite)
        return true;
    auto tx = tryBegin(0);
    if (!tx)
        return false;
    tx->rollback();
    return true;
}

Transaction Database::beginRead() {
    beginLevel(true);
    return Transaction(*this, int(levels_.size()));
}

void Database::lockForWrite(const QString& name) {
    if (levels_.empty())
        throw DbException(DbException::Kind::Other, QStringLiteral("A write lock needs a transaction."));
    if (engine() != Engine::PostgreSQL)
        return;
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(hashtextextended(?, 0))"));
    q.addBindValue(name);
    if (!q.exec()) {
        markFailed();
        throw errorOf(q.lastError(), q.lastQuery());
    }
}

void Database::beginLevel(bool readOnly) {
    if (levels_.empty()) {
        if (!readOnly)
            reopenIfDue();
        if (engine() == Engine::SQLite) {
            const QString sql = readOnly ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
            // Kept out by other writers longer than the busy timeout: nothing
            // has begun, so it is tried again within the retry time.
            QElapsedTimer started;
            started.start();
            QSqlQuery q(db_);
            bool ok = q.exec(sql);
            while (!ok && isBusy(engine(), q.lastError().nativeErrorCode()) && mayRetryBusy(started))
                ok = q.exec(sql);
            if (!ok)
                throw errorOf(q.lastError(), sql);
        } else
            control(readOnly ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                             : QStringLiteral("BEGIN"));
    } else {
        control(QStringLiteral("SAVEPOINT tsl_sp%1").arg(levels_.size() + 1));
    }
    if (levels_.empty())
        writeTransaction_ = !readOnly;
    levels_.push_back(false);
}

void Database::commitLevel(int depth) {
    if (depth != int(levels_.size())) {
        rollbackLevel(depth);
        throw DbException(DbException::Kind::Other,
                          QStringLiteral("A transaction was committed while an inner one was still open."));
    }
    if (levels_.back()) {
        rollbackLevel(depth);
        throw DbException(DbException::Kind::Other,
                          QStringLiteral("The transaction was rolled back because one of its statements failed."));
    }
    const QString sql = depth == 1 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE SAVEPOINT tsl_sp%1").arg(depth);
    try {
        control(sql);
    } catch (const DbException&) {
        rollbackLevel(depth);
        throw;
    }
    levels_.pop_back();
}

void Database::rollbackLevel(int depth) noexcept {
    if (depth < 1 || depth > int(levels_.size()))
        return;
    QSqlQuery q(db_);
    if (depth == 1) {
        q.exec(QStringLiteral("ROLLBACK"));
    } else {
        q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT tsl_sp%1").arg(depth));
        q.exec(QStringLiteral("RELEASE SAVEPOINT tsl_sp%1").arg(depth));
    }
    levels_.resize(depth - 1);
}

Transaction::~Transaction() {
    if (open_)
        rollback();
}

void Transaction::commit() {
    if (!open_)
        throw DbException(DbException::Kind::Other, QStringLiteral("The transaction is no longer open."));
    open_ = false;
    db_->commitLevel(depth_);
}

void Transaction::rollback() noexcept {
    if (!open_)
        return;
    open_ = false;
    db_->rollbackLevel(depth_);
}

} // namespace tsl::platform
