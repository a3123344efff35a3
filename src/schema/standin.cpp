#include "schema/standin.h"

#include "platform/password_hash.h"
#include "schema/standin_sql.h"
#include "platform/standin.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace tsl::schema::standin {

using namespace tsl::platform;

namespace {

using Kind = DbException::Kind;

// A literal for a value we write into DDL ourselves (a role's password
// verifier: CREATE ROLE and ALTER ROLE take no parameters). Only for values
// the schema code computes.
QString literal(const QString& v) {
    QString s = v;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

} // namespace

int textColumnSize(const QString& table, const QString& column) {
    if (const TableDef* t = findTable(table))
        for (const ColumnDef& c : t->columns)
            if (c.type == 'c' && c.name.compare(column, Qt::CaseInsensitive) == 0) return c.size;
    return 0;
}

QString fingerprint() {
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        for (const QString& s : schemaStatements(e))
            h.addData(s.toUtf8());
        for (const Statement& s : demoStatements(e)) {
            h.addData(s.sql.toUtf8());
            for (const QVariant& v : s.params)
                h.addData(v.toString().toUtf8());
        }
        for (const QString& code : segregationCodes(true))
            for (const QString& s : segregationStatements(e, code))
                h.addData(s.toUtf8());
    }
    for (const QString& s : grantStatements(segregationCodes(true)))
        h.addData(s.toUtf8());
    for (const auto& v : platform::standin::segregationViews())
        h.addData((v.table + v.filter + QString::number(v.insertable)).toUtf8());
    for (const Statement& s : startStatements(QStringLiteral("Laboratory"))) {
        h.addData(s.sql.toUtf8());
        for (const QVariant& v : s.params)
            h.addData(v.toString().toUtf8());
    }
    // the code around the statements
    h.addData(QByteArrayLiteral("standin-4"));
    for (const DemoAccount& a : demoAccounts())
        h.addData((a.name + a.segregation + QString::number(a.level)).toUtf8());
    return QString::fromLatin1(h.result().toHex().left(12));
}

bool exists(Database& db) { return db.tableExists(QStringLiteral("dbconfig")); }

namespace tasks {

bool parse(const QString& list, qint64* mask) {
    qint64 m = 0;
    for (const QString& w : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString word = w.trimmed().toLower();
        if (word == QLatin1String("design")) m |= design;
        else if (word == QLatin1String("calibrate")) m |= calibrate;
        else if (word == QLatin1String("delete")) m |= erase;
        else if (word == QLatin1String("reports")) m |= reports;
        else if (word == QLatin1String("none")) continue;
        else return false;
    }
    *mask = m;
    return true;
}

QString describe(qint64 mask) {
    QStringList words;
    if (mask & design) words << QStringLiteral("design");
    if (mask & calibrate) words << QStringLiteral("calibrate");
    if (mask & erase) words << QStringLiteral("delete");
    if (mask & reports) words << QStringLiteral("reports");
    return words.isEmpty() ? QStringLiteral("none") : words.join(QLatin1Char(','));
}

} // namespace tasks

namespace {

bool roleExists(Database& admin, const QString& role) {
    return admin.scalar(QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = ?"), {role}).isValid();
}

// Whether the role takes the password: the server checks it, on a
// connection of its own to the same database.
bool roleAcceptsPassword(Database& admin, const QString& role, const QString& password) {
    try {
        Database::open(admin.dataSource(), role, password);
        return true;
    } catch (const DbException& e) {
        if (e.kind() == Kind::Refused)
            return false;
        throw;
    }
}

// An account's name, lower case, or a refusal saying why (`what` names the
// account in the message: "the first account's name").
QString checkedAccountName(Database& db, const QString& given, const QString& what) {
    const QString name = given.trimmed().toLower();
    const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9_]{0,31}$"));
    if (!pattern.match(name).hasMatch() || name == QLatin1String("zv"))
        throw DbException(Kind::Other, QStringLiteral("\"%1\" cannot be %2: it takes a letter, then letters, digits "
                                                      "or _ (at most 32), and not zv. Nothing was changed.")
                                           .arg(given, what));
    // Names a PostgreSQL server keeps for itself, or takes only in quotes;
    // refused on both engines so that a database may move between them.
    bool reserved = name == QLatin1String("public") || name == QLatin1String("none") ||
                    name.startsWith(QLatin1String("pg_"));
    if (!reserved && db.engine() == Engine::PostgreSQL)
        reserved = db.scalar(QStringLiteral("SELECT quote_ident(?) <> ?"), {name, name}).toBool();
    if (reserved)
        throw DbException(Kind::Other, QStringLiteral("\"%1\" cannot be %2: the database server reserves that name. "
                                                      "Nothing was changed.")
                                           .arg(given, what));
    return name;
}

QString checkedSegregation(const QString& given) {
    const QString code = given.trimmed().toUpper();
    try {
        checkedName(code, NameKind::Segregation);
    } catch (const DbException&) {
        throw DbException(Kind::Other, QStringLiteral("\"%1\" cannot be a segregation code: it takes letters and "
                                                      "digits. Nothing was changed.")
                                           .arg(given));
    }
    if (code.isEmpty() || code.startsWith(QLatin1String("PG_")) || code == QLatin1String("PUBLIC"))
        throw DbException(Kind::Other,
                          QStringLiteral("\"%1\" cannot be a segregation code. Nothing was changed.").arg(given));
    return code;
}

void checkLevel(int level) {
    if (level < 0 || level > 5)
        throw DbException(Kind::Other,
                          QStringLiteral("The level is 0 to 5, not %1. Nothing was changed.").arg(level));
}

// PostgreSQL: the schema and views of a segregation code, when it has none
// yet (ZV means the tables themselves). Called on the administrator's own
// role, in a transaction; goes on as zv (the views are the owner's, as the
// other codes' are).
void ensureSegregation(Database& admin, const QString& code) {
    if (admin.engine() != Engine::PostgreSQL || code == QLatin1String("ZV"))
        return;
    const QString schema = checkedName(code, NameKind::Segregation).toLower();
    if (admin.scalar(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = ?"), {schema}).isValid())
        return;
    admin.exec(QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION zv").arg(schema));
    admin.exec(QStringLiteral("SET LOCAL ROLE zv"));
    for (const QString& st : segregationStatements(Engine::PostgreSQL, code))
        admin.exec(st);
    admin.exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO PUBLIC").arg(schema));
    admin.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %1 TO PUBLIC").arg(schema));
}

void createRoleNow(Database& admin, const QString& name, const QString& password) {
    const QString role = checkedName(name, NameKind::Identifier).toLower();
    admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2")
                   .arg(role, literal(admin.passwordVerifier(role, password))));
}

Created createOnce(Database& admin, const CreateOptions& options) {
    const Engine engine = admin.engine();
    if (engine == Engine::PostgreSQL) {
        const bool hasZv = admin.scalar(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = 'zv'")).isValid();
        if (hasZv && exists(admin))
            throw DbException(Kind::Other, QStringLiteral("The database already holds the stand-in schema; "
                                                          "nothing was changed."));
        if (hasZv)
            throw DbException(Kind::Other, QStringLiteral("The database already has a schema zv; "
                                                          "nothing was changed."));
    } else if (exists(admin)) {
        throw DbException(Kind::Other,
                          QStringLiteral("The database already holds the stand-in schema; nothing was changed."));
    } else if (admin.scalar(QStringLiteral("SELECT count(*) FROM zv.sqlite_master")).toInt() > 0) {
        throw DbException(Kind::Other, QStringLiteral("The database file already holds tables; nothing was changed."));
    }

    // The demo's System Manager has the demo's password unless one is given.
    const QString sysPw = !options.sysMgrPassword.isEmpty() ? options.sysMgrPassword
                          : options.demo                    ? QStringLiteral("zv")
                                                            : QString();
    if (sysPw.isEmpty())
        throw DbException(Kind::Other, QStringLiteral("The System Manager's password is missing."));

    QList<DemoAccount> accounts;
    if (options.demo) {
        accounts = demoAccounts();
        for (DemoAccount& a : accounts)
            if (a.name == QLatin1String("zv"))
                a.password = sysPw;
    } else {
        DemoAccount zv;
        zv.name = QStringLiteral("zv");
        zv.password = sysPw;
        zv.segregation = QStringLiteral("ZV");
        zv.level = 5;
        zv.fullName = QStringLiteral("System Manager");
        // Every right the program reads; a wider mask does not fit the
        // 16-bit number the rights are read as.
        zv.tasks = tasks::all;
        accounts = {zv};
    }
    QString first;
    if (!options.demo && !options.firstUser.trimmed().isEmpty()) {
        first = checkedAccountName(admin, options.firstUser, QStringLiteral("the first account's name"));
        if (options.firstUserPassword.isEmpty())
            throw DbException(Kind::Other, QStringLiteral("The first account's password is missing."));
        DemoAccount user;
        user.name = first;
        user.password = options.firstUserPassword;
        user.segregation = QStringLiteral("ZV");
        user.level = 5;
        user.fullName = first;
        user.tasks = tasks::all;
        accounts << user;
    }

    // Roles belong to the cluster, and one that exists keeps its password:
    // it must take the one this run would give it, or nothing is made.
    QList<DemoAccount> newRoles;
    bool makeReportsGroup = false;
    if (engine == Engine::PostgreSQL) {
        // The first account's name first: it is refused whatever else holds.
        if (!first.isEmpty() && roleExists(admin, first))
            throw DbException(Kind::Other,
                              QStringLiteral("The server already has a role %1, whose password would stay as it "
                                             "is; choose another name for the first account. Nothing was changed.")
                                  .arg(first));
        for (const DemoAccount& a : accounts) {
            if (!roleExists(admin, a.name)) {
                newRoles << a;
                continue;
            }
            if (!roleAcceptsPassword(admin, a.name, a.password)) {
                if (a.name == QLatin1String("zv"))
                    throw DbException(
                        Kind::Other,
                        QStringLiteral("The server already has the System Manager's role zv (of another database), "
                                       "and it does not take the password given. Give zv's password "
                                       "(TESSALY_SYSMGR_PASSWORD). Nothing was changed."));
                throw DbException(Kind::Other,
                                  QStringLiteral("The server already has a role %1 that does not take the demo's "
                                                 "password for it, so the demo's account %1 could not log on. "
                                                 "Nothing was changed.")
                                      .arg(a.name));
            }
        }
        makeReportsGroup = !roleExists(admin, QStringLiteral("zvreports"));
    }

    Created made;
    auto tx = admin.begin();
    if (engine == Engine::PostgreSQL) {
        // Roles are part of the transaction: a failure later takes them back.
        for (const DemoAccount& a : newRoles) {
            createRoleNow(admin, a.name, a.password);
            made.roles << a.name;
        }
        // The asset product's group of report users.
        if (makeReportsGroup) {
            admin.exec(QStringLiteral("CREATE ROLE zvreports NOLOGIN"));
            made.roles << QStringLiteral("zvreports");
        }
        // Everything below belongs to the owner zv, as on the original server.
        made.extension =
            !admin.scalar(QStringLiteral("SELECT 1 FROM pg_extension WHERE extname = 'citext'")).isValid();
        admin.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext WITH SCHEMA public"));
        admin.exec(QStringLiteral("CREATE SCHEMA zv AUTHORIZATION zv"));
        made.schemas << QStringLiteral("zv");
        for (const QString& code : segregationCodes(options.demo)) {
            const QString schema = checkedName(code, NameKind::Segregation).toLower();
            admin.exec(QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION zv").arg(schema));
            made.schemas << schema;
        }
        admin.exec(QStringLiteral("SET LOCAL ROLE zv"));
    }
    for (const QString& s : schemaStatements(engine))
        admin.exec(s);
    for (const QString& code : segregationCodes(options.demo))
        for (const QString& s : segregationStatements(engine, code))
            admin.exec(s);
    for (const DemoAccount& a : accounts) {
        if (engine == Engine::SQLite)
            admin.exec(QStringLiteral("INSERT INTO zv.dbaccounts (user_id, pwhash) VALUES (?, ?)"),
                       {a.name, hashPassword(a.password)});
        for (const QString& s : accountStatements(engine, a))
            admin.exec(s, accountParams(a));
    }
    for (const Statement& s : options.demo ? demoStatements(engine) : startStatements(QStringLiteral("Laboratory")))
        admin.exec(s.sql, s.params);
    if (engine == Engine::PostgreSQL)
        for (const QString& s : grantStatements(segregationCodes(options.demo)))
            admin.exec(s);
    tx.commit();
    return made;
}

} // namespace

Created create(Database& admin, const CreateOptions& options) {
    // Another creator on the same server may make a role between the check
    // and the transaction: the transaction then fails as a whole, and the
    // run starts again from the checks, which now see that role.
    for (int attempt = 0;; ++attempt) {
        try {
            return createOnce(admin, options);
        } catch (const DbException& e) {
            const bool raced = admin.engine() == Engine::PostgreSQL && attempt < 3 &&
                               e.message().contains(QLatin1String("already exists")) &&
                               e.message().contains(QLatin1String("role"));
            if (!raced)
                throw;
        }
    }
}

void undoCreate(Database& admin, const Created& made) {
    if (admin.engine() != Engine::PostgreSQL)
        return;
    auto tx = admin.begin();
    for (const QString& schema : made.schemas)
        admin.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(checkedName(schema, NameKind::Identifier)));
    for (const QString& role : made.roles) {
        const QString r = checkedName(role, NameKind::Identifier);
        admin.exec(QStringLiteral("DROP OWNED BY %1").arg(r));
        admin.exec(QStringLiteral("DROP ROLE %1").arg(r));
    }
    if (made.extension)
        admin.exec(QStringLiteral("DROP EXTENSION IF EXISTS citext"));
    tx.commit();
}

void checkSystemManager(Database& db, const QString& password) {
    bool ok = false;
    if (db.engine() == Engine::PostgreSQL) {
        ok = !password.isEmpty() && roleAcceptsPassword(db, QStringLiteral("zv"), password);
    } else {
        const auto rs = db.select(QStringLiteral("SELECT pwhash FROM zv.dbaccounts WHERE user_id = 'zv'"));
        ok = !password.isEmpty() && !rs.isEmpty() && verifyPassword(password, rs.text(0, QStringLiteral("pwhash")));
    }
    if (!ok)
        throw DbException(Kind::Refused, QStringLiteral("The System Manager's (zv) password is not the one given; "
                                                        "nothing was changed."));
}

void addAccount(Database& admin, const Account& account) {
    if (!exists(admin))
        throw DbException(Kind::Other, QStringLiteral("The database holds no stand-in schema: create it first."));
    const QString name = checkedAccountName(admin, account.name, QStringLiteral("an account's name"));
    checkLevel(account.level);
    const QString code = checkedSegregation(account.segregation);
    if (account.password.isEmpty())
        throw DbException(Kind::Other, QStringLiteral("The account's password is missing. Nothing was changed."));
    if (admin.scalar(QStringLiteral("SELECT 1 FROM zv.userlist WHERE lower(zvuser) = ?"), {name}).isValid())
        throw DbException(Kind::Other,
                          QStringLiteral("The database already has an account %1. Nothing was changed.").arg(name));
    const bool pg = admin.engine() == Engine::PostgreSQL;
    if (pg && roleExists(admin, name))
        throw DbException(Kind::Other, QStringLiteral("The server already has a role %1, whose password would stay as "
                                                      "it is; choose another name. Nothing was changed.")
                                           .arg(name));
    DemoAccount a;
    a.name = name;
    a.password = account.password;
    a.fullName = account.fullName.trimmed().isEmpty() ? name : account.fullName.trimmed();
    a.segregation = code;
    a.level = account.level;
    a.tasks = account.tasks;
    auto tx = admin.begin();
    if (pg) {
        createRoleNow(admin, name, account.password);
        ensureSegregation(admin, code);
        admin.exec(QStringLiteral("SET LOCAL ROLE zv"));
    } else {
        admin.exec(QStringLiteral("INSERT INTO zv.dbaccounts (user_id, pwhash) VALUES (?, ?)"),
                   {name, hashPassword(account.password)});
    }
    for (const QString& s : accountStatements(admin.engine(), a))
        admin.exec(s, accountParams(a));
    tx.commit();
}

void changeAccount(Database& admin, const QString& given, const AccountChange& change) {
    if (!exists(admin))
        throw DbException(Kind::Other, QStringLiteral("The database holds no stand-in schema: create it first."));
    const QString name = given.trimmed().toLower();
    const auto rs = admin.select(QStringLiteral("SELECT zvuser FROM zv.userlist WHERE lower(zvuser) = ?"), {name});
    if (rs.isEmpty())
        throw DbException(Kind::Other,
                          QStringLiteral("The database has no account %1. Nothing was changed.").arg(given.trimmed()));
    const QString stored = rs.text(0, QStringLiteral("zvuser"));
    if (change.level)
        checkLevel(*change.level);
    QString code;
    if (change.segregation)
        code = checkedSegregation(*change.segregation);
    if (change.password && change.password->isEmpty())
        throw DbException(Kind::Other, QStringLiteral("The new password is empty. Nothing was changed."));
    const bool pg = admin.engine() == Engine::PostgreSQL;
    auto tx = admin.begin();
    if (change.password) {
        if (pg) {
            const QString role = checkedName(name, NameKind::Identifier);
            admin.exec(QStringLiteral("ALTER ROLE %1 PASSWORD %2")
                           .arg(role, literal(admin.passwordVerifier(role, *change.password))));
        } else {
            admin.exec(QStringLiteral("UPDATE zv.dbaccounts SET pwhash = ? WHERE user_id = ?"),
                       {hashPassword(*change.password), stored});
            if (admin.lastRowsAffected() != 1)
                admin.exec(QStringLiteral("INSERT INTO zv.dbaccounts (user_id, pwhash) VALUES (?, ?)"),
                           {stored, hashPassword(*change.password)});
        }
    }
    if (change.segregation)
        ensureSegregation(admin, code);
    if (pg)
        admin.exec(QStringLiteral("SET LOCAL ROLE zv"));
    if (change.segregation) {
        admin.exec(QStringLiteral("UPDATE zv.userlist SET I4240 = ? WHERE zvuser = ?"), {code, stored});
    }
    if (change.level)
        admin.exec(QStringLiteral("UPDATE zv.userlist SET zvlevel = ? WHERE zvuser = ?"), {*change.level, stored});
    if (change.tasks)
        admin.exec(QStringLiteral("UPDATE zv.userlist SET TaskPermission = ? WHERE zvuser = ?"), {*change.tasks, stored});
    if (change.fullName)
        admin.exec(QStringLiteral("UPDATE zv.userlist SET name = ? WHERE zvuser = ?"), {change.fullName->trimmed(), stored});
    tx.commit();
}

} // namespace tsl::schema::standin
