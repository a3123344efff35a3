#include "platform/standin.h"

#include "platform/password_hash.h"
#include "platform/standin_sql.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace tsl::platform::standin {

namespace {

using Kind = DbException::Kind;

// The comparison ignores case, so "zv" and "Zv" also name the segregation that sees the tables
// themselves.
bool isZv(const QString& code) { return code.compare(QLatin1String("ZV"), Qt::CaseInsensitive) == 0; }

// A literal for a value we write into DDL ourselves (role passwords in a DO
// block, which takes no parameters). Only for values the schema code controls.
QString literal(const QString& v) {
    // Doubling each single quote keeps the value inside one SQL string literal: it's becomes
    // 'it''s'.
    QString s = v;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// The name is checked and lower-cased because it goes into the statement unquoted. An existing
// role raises duplicate_object, or unique_violation when another session creates it at the same
// time; the handler swallows either, so an existing role keeps its old password.
void createRole(Database& db, const QString& name, const QString& password) {
    const QString role = checkedName(name, NameKind::Identifier).toLower();
    db.exec(QStringLiteral("DO $tsl$ BEGIN CREATE ROLE %1 LOGIN PASSWORD %2; "
                           "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $tsl$")
                .arg(role, literal(password)));
}

} // namespace

QString fingerprint() {
    QCryptographicHash h(QCryptographicHash::Sha1);
    // Both engines' lists are hashed whatever the engine at hand, with the demo set of segregation
    // codes, so one fingerprint covers every variant.
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        for (const QString& s : schemaStatements(e))
            h.addData(s.toUtf8());
        for (const Statement& s : demoStatements(e)) {
            h.addData(s.sql.toUtf8());
            // Parameters enter through their text form, so a changed demo value changes the
            // fingerprint even when its SQL does not.
            for (const QVariant& v : s.params)
                h.addData(v.toString().toUtf8());
        }
        for (const QString& code : segregationCodes(true))
            for (const QString& s : segregationStatements(e, code))
                h.addData(s.toUtf8());
    }
    for (const QString& s : grantStatements(segregationCodes(true)))
        h.addData(s.toUtf8());
    for (const QString& s : sqliteSessionStatements(QStringLiteral("EAST")))
        h.addData(s.toUtf8());
    // the code around the statements
    h.addData(QByteArrayLiteral("standin-2"));
    for (const DemoAccount& a : demoAccounts())
        h.addData((a.name + a.segregation + QString::number(a.level)).toUtf8());
    // The first 12 hex digits of the SHA-1 digest, that is, its first 6 bytes.
    return QString::fromLatin1(h.result().toHex().left(12));
}

bool exists(Database& db) { return db.tableExists(QStringLiteral("dbconfig")); }

void create(Database& admin, const CreateOptions& options) {
    const Engine engine = admin.engine();
    if (engine == Engine::PostgreSQL) {
        // hasZv holds when the query yields a value, that is, when a schema named zv exists.
        const bool hasZv = admin.scalar(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = 'zv'")).isValid();
        if (hasZv && exists(admin))
            throw DbException(Kind::Other, QStringLiteral("The database already holds the stand-in schema; "
                                                          "nothing was changed."));
        // A schema zv without dbconfig is refused too, since CREATE SCHEMA zv below would fail on
        // it.
        if (hasZv)
            throw DbException(Kind::Other, QStringLiteral("The database already has a schema zv; "
                                                          "nothing was changed."));
    } else if (exists(admin)) {
        throw DbException(Kind::Other,
                          QStringLiteral("The database already holds the stand-in schema; nothing was changed."));
    } else if (admin.scalar(QStringLiteral("SELECT count(*) FROM zv.sqlite_master")).toInt() > 0) {
        throw DbException(Kind::Other, QStringLiteral("The database file already holds tables; nothing was changed."));
    }

    // With the demo set the System Manager's password is fixed to zv, so that it equals the
    // account name like every other demo password. An empty password is refused before anything is
    // written.
    const QString sysPw = options.demo ? QStringLiteral("zv") : options.sysMgrPassword;
    if (sysPw.isEmpty())
        throw DbException(Kind::Other, QStringLiteral("The System Manager's password is missing."));

    QList<DemoAccount> accounts;
    if (options.demo)
        accounts = demoAccounts();
    // Without the demo set, this System Manager is the only account: level 5, with a task mask
    // that sets every bit below bit 31.
    DemoAccount zv;
    zv.name = QStringLiteral("zv");
    zv.password = sysPw;
    zv.segregation = QStringLiteral("ZV");
    zv.level = 5;
    zv.fullName = QStringLiteral("System Manager");
    zv.tasks = 0x7fffffff;
    if (!options.demo)
        accounts = {zv};

    if (engine == Engine::PostgreSQL) {
        // Roles belong to the cluster: created when missing, outside the
        // transaction so that concurrent creators of other databases agree.
        for (const DemoAccount& a : accounts)
            createRole(admin, a.name, a.password);
        // The asset product's group of report users.
        admin.exec(QStringLiteral("DO $tsl$ BEGIN CREATE ROLE zvreports NOLOGIN; "
                                  "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $tsl$"));
    }

    auto tx = admin.begin();
    if (engine == Engine::PostgreSQL) {
        // Everything below belongs to the owner zv, as on the original server.
        admin.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext WITH SCHEMA public"));
        admin.exec(QStringLiteral("CREATE SCHEMA zv AUTHORIZATION zv"));
        for (const QString& code : segregationCodes(options.demo))
            admin.exec(QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION zv")
                           .arg(checkedName(code, NameKind::Segregation).toLower()));
        // SET LOCAL lasts only until the transaction ends, so the objects created below are owned
        // by zv and the connection gets its own role back after the commit.
        admin.exec(QStringLiteral("SET LOCAL ROLE zv"));
    }
    // The schema comes first, then the per-segregation objects, then account and demo rows, and
    // the grants come last, so that each statement finds what it refers to.
    for (const QString& s : schemaStatements(engine))
        admin.exec(s);
    for (const QString& code : segregationCodes(options.demo))
        for (const QString& s : segregationStatements(engine, code))
            admin.exec(s);
    for (const DemoAccount& a : accounts) {
        // SQLite has no server log-on, so the salted hash is kept in zv.dbaccounts for
        // checkSqliteAccount to verify.
        if (engine == Engine::SQLite)
            admin.exec(QStringLiteral("INSERT INTO zv.dbaccounts (user_id, pwhash) VALUES (?, ?)"),
                       {a.name, hashPassword(a.password)});
        for (const QString& s : accountStatements(engine, a))
            admin.exec(s, accountParams(a));
    }
    if (options.demo)
        for (const Statement& s : demoStatements(engine))
            admin.exec(s.sql, s.params);
    if (engine == Engine::PostgreSQL)
        for (const QString& s : grantStatements(segregationCodes(options.demo)))
            admin.exec(s);
    tx.commit();
}

QString checkSqliteAccount(Database& db, const QString& user, const QString& password) {
    const QString refused = QStringLiteral("The user or password was refused.");
    RowSet rs;
    // A failed lookup, such as a file without zv.dbaccounts, becomes a refusal that keeps the
    // engine's errors.
    try {
        rs = db.select(QStringLiteral("SELECT user_id, pwhash FROM zv.dbaccounts WHERE user_id = ?"), {user});
    } catch (const DbException& e) {
        throw DbException(Kind::Refused, QStringLiteral("The database holds no accounts."), e.errors());
    }
    // An unknown user and a wrong password get the same message, with SQLSTATE 28000, the class a
    // server gives a refused authorization.
    if (rs.rowCount() != 1 || !verifyPassword(password, rs.text(0, QStringLiteral("pwhash"))))
        throw DbException(Kind::Refused, refused,
                          {DbError{28000, QStringLiteral("28000"), refused, QStringLiteral("QSQLITE")}});
    return rs.text(0, QStringLiteral("user_id"));
}

void prepareSqliteSession(Database& db) {
    if (!exists(db))
        return;
    const QVariant code = db.scalar(QStringLiteral("SELECT I4240 FROM zv.userlist WHERE zvuser = ?"), {db.user()});
    const QString seg = code.toString().trimmed();
    // No views are made for an empty code (which is also what a missing userlist row gives), for
    // ZV, which reads the tables themselves, or for a code that isValidName refuses.
    if (seg.isEmpty() || isZv(seg) || !isValidName(seg, NameKind::Segregation))
        return;
    for (const QString& s : sqliteSessionStatements(seg))
        db.exec(s);
    markSqliteViewCounter(db);
}

DueDateResult calcDueDate(const QString& caldate, const QString& caltime, const QString& passfail,
                          const QString& inttype, const QVariant& interval) {
    DueDateResult r;
    // duetime echoes caltime in every outcome, the error ones included.
    r.duetime = caltime.isNull() ? QVariant() : QVariant(caltime);
    static const QRegularExpression datePattern(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QDate d = QDate::fromString(caldate, QStringLiteral("yyyy-MM-dd"));
    // The pattern demands exactly four, two and two digits, and the QDate check rejects a
    // well-formed but impossible day such as 2023-02-29. Either failure gives rtn -1.
    if (!datePattern.match(caldate).hasMatch() || !d.isValid()) {
        r.rtn = -1;
        return r;
    }
    const QString t = inttype.trimmed().toUpper();
    // N and U are answered before the interval is looked at, so they need none.
    if (t == QLatin1String("N") || t == QLatin1String("U")) {
        r.rtn = 1;
        return r;
    }
    if (interval.isNull() || !interval.isValid()) {
        r.rtn = -3;
        return r;
    }
    // A non-numeric interval passes the null check and counts as 0 here, giving the calibration
    // date itself.
    const int n = interval.toInt();
    // This is checked before the type, so a failed calibration is due on its own date with rtn 0
    // even for an unknown type.
    if (passfail.trimmed().toLower() != QLatin1String("y")) {
        r.duedate = d.toString(QStringLiteral("yyyy-MM-dd"));
        return r;
    }
    // For example, 2024-01-31 with M and 1 gives 2024-02-29, since addMonths keeps to the month's
    // last day. Weeks multiply in 64 bits, so 7 * n cannot overflow an int.
    QDate due;
    if (t == QLatin1String("D"))
        due = d.addDays(n);
    else if (t == QLatin1String("W"))
        due = d.addDays(7LL * n);
    else if (t == QLatin1String("M"))
        due = d.addMonths(n);
    else if (t == QLatin1String("Y"))
        due = d.addYears(n);
    else {
        r.rtn = -2;
        return r;
    }
    r.duedate = due.toString(QStringLiteral("yyyy-MM-dd"));
    return r;
}

DueDateResult zv_calc_due_date(Database& db, const QString& caldate, const QString& caltime,
                               const QString& passfail, const QString& inttype, const QVariant& interval) {
    if (db.engine() == Engine::SQLite)
        return calcDueDate(caldate, caltime, passfail, inttype, interval);
    // The casts pin each argument to the char and integer types the server function takes, and a
    // null interval stays a typed null rather than becoming 0.
    const RowSet rs = db.select(QStringLiteral("SELECT duedate, duetime, rtn FROM zv.zv_calc_due_date("
                                               "CAST(? AS char(10)), CAST(? AS char(8)), CAST(? AS char(1)), "
                                               "CAST(? AS char(1)), CAST(? AS integer))"),
                                {caldate, caltime, passfail, inttype,
                                 interval.isNull() ? QVariant() : QVariant(interval.toInt())});
    DueDateResult r;
    if (rs.isEmpty())
        throw DbException(Kind::Other, QStringLiteral("zv_calc_due_date gave no answer."));
    const QVariant due = rs.value(0, QStringLiteral("duedate"));
    // The date is trimmed of surrounding blanks, while the time is passed on as the server gives
    // it.
    r.duedate = due.isNull() ? QVariant() : QVariant(due.toString().trimmed());
    const QVariant time = rs.value(0, QStringLiteral("duetime"));
    r.duetime = time.isNull() ? QVariant() : QVariant(time.toString());
    r.rtn = rs.value(0, QStringLiteral("rtn")).toInt();
    return r;
}

} // namespace tsl::platform::standin
