#include "schema/standin.h"

#include "platform/password_hash.h"
#include "schema/standin_sql.h"
#include "platform/asset_session.h"
#include "platform/file_rights.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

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
    for (const auto& v : platform::asset_session::segregationViews())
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
    const QStringList words = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    bool none = false;
    for (const QString& w : words) {
        const QString word = w.trimmed().toLower();
        if (word == QLatin1String("design")) m |= design;
        else if (word == QLatin1String("calibrate")) m |= calibrate;
        else if (word == QLatin1String("delete")) m |= erase;
        else if (word == QLatin1String("reports")) m |= reports;
        else if (word == QLatin1String("none")) none = true;
        else return false;
    }
    // "none" stands alone: beside a right it would say two things at once.
    if (words.isEmpty() || (none && words.size() > 1))
        return false;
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

// The words a PostgreSQL server takes as a name only in quotes (its
// keywords other than the unreserved ones, as quote_ident quotes them).
// Account names and segregation codes become roles and schemas there; they
// are refused on both engines, so that a database may move between them.
bool serverReservedWord(const QString& lower) {
    static const QStringList words = QStringLiteral(
        "all analyse analyze and any array as asc asymmetric authorization between bigint binary bit boolean both "
        "case cast char character check coalesce collate collation column concurrently constraint create cross "
        "current_catalog current_date current_role current_schema current_time current_timestamp current_user dec "
        "decimal default deferrable desc distinct do else end except exists extract false fetch float for foreign "
        "freeze from full grant greatest group grouping having ilike in initially inner inout int integer intersect "
        "interval into is isnull join lateral leading least left like limit localtime localtimestamp national "
        "natural nchar none normalize not notnull null nullif numeric offset on only or order out outer overlaps "
        "overlay placing position precision primary real references returning right row select session_user setof "
        "similar smallint some substring symmetric table tablesample then time timestamp to trailing treat trim true "
        "union unique user using values varchar variadic verbose when where window with xmlattributes xmlconcat "
        "xmlelement xmlexists xmlforest xmlnamespaces xmlparse xmlpi xmlroot xmlserialize xmltable")
                                         .split(QLatin1Char(' '));
    return words.contains(lower);
}

// Names a server keeps for itself: its keywords, public, its own schemas.
bool reservedName(Database* db, const QString& lower) {
    if (lower == QLatin1String("public") || lower == QLatin1String("information_schema") ||
        lower.startsWith(QLatin1String("pg_")) || serverReservedWord(lower))
        return true;
    // The server itself has the last word (a newer one may reserve more).
    return db && db->engine() == Engine::PostgreSQL &&
           db->scalar(QStringLiteral("SELECT quote_ident(?) <> ?"), {lower, lower}).toBool();
}

// An account's name, lower case, or a refusal saying why (`what` names the
// account in the message: "the first account's name"). `db` (when given)
// is asked too, on a server.
QString checkedAccountName(Database* db, const QString& given, const QString& what) {
    const QString name = given.trimmed().toLower();
    const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9_]{0,31}$"));
    if (!pattern.match(name).hasMatch() || name == QLatin1String("zv"))
        throw DbException(Kind::Other, QStringLiteral("\"%1\" cannot be %2: it takes a letter, then letters, digits "
                                                      "or _ (at most 32), and not zv. Nothing was changed.")
                                           .arg(given, what));
    if (reservedName(db, name))
        throw DbException(Kind::Other, QStringLiteral("\"%1\" cannot be %2: the database server reserves that name. "
                                                      "Nothing was changed.")
                                           .arg(given, what));
    return name;
}

// A segregation code, upper case, or a refusal saying why. A code other
// than ZV is a schema on a server, so it follows the account names' rule.
QString checkedSegregation(Database& db, const QString& given) {
    const QString code = given.trimmed().toUpper();
    if (!isValidName(code, NameKind::Segregation))
        throw DbException(Kind::Other, QStringLiteral("\"%1\" cannot be a segregation code: it takes a letter, then "
                                                      "letters, digits or _ (at most 30). Nothing was changed.")
                                           .arg(given));
    if (code != QLatin1String("ZV") && reservedName(&db, code.toLower()))
        throw DbException(Kind::Other, QStringLiteral("\"%1\" cannot be a segregation code: the database server "
                                                      "reserves that name. Nothing was changed.")
                                           .arg(given));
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

QString currentUser(Database& db) { return db.scalar(QStringLiteral("SELECT current_user")).toString(); }

// A failure of a statement that carried a role's password verifier, said
// without it: neither the statement nor any text of the error holds it.
DbException withoutSecret(const DbException& e, const QString& secret, const QString& shownSql) {
    const QString hidden = QStringLiteral("********");
    auto clean = [&](QString text) { return secret.isEmpty() ? text : text.replace(secret, hidden); };
    DbErrorList errors = e.errors();
    for (DbError& err : errors)
        err.description = clean(err.description);
    return DbException(e.kind(), clean(e.message()), errors, shownSql);
}

void setRolePassword(Database& admin, const QString& role, const QString& password) {
    // Refused before the statement is sent: the server writes a statement
    // it refuses to its log, verifier and all.
    if (!admin.scalar(QStringLiteral("SELECT rolsuper OR rolcreaterole FROM pg_catalog.pg_roles "
                                     "WHERE rolname = current_user"))
             .toBool())
        throw DbException(Kind::Other,
                          QStringLiteral("The account %1 may not set the password of a role: it takes an account "
                                         "that may create roles (CREATEROLE) or a superuser. Nothing was changed.")
                              .arg(currentUser(admin)));
    const QString verifier = admin.passwordVerifier(role, password);
    try {
        admin.exec(QStringLiteral("ALTER ROLE %1 PASSWORD %2").arg(role, literal(verifier)));
    } catch (const DbException& e) {
        throw withoutSecret(e, verifier, QStringLiteral("ALTER ROLE %1 PASSWORD ********").arg(role));
    }
}

// The role first, its password then: a creator that meets a role another
// creator made meanwhile fails on a statement that holds no verifier (the
// server writes a failed statement to its log).
void createRoleNow(Database& admin, const QString& name, const QString& password) {
    const QString role = checkedName(name, NameKind::Identifier).toLower();
    admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
    setRolePassword(admin, role, password);
}

// ---- The administrator's own rights (PostgreSQL) ----------------------------

// The account of the connection as the server quotes it (for a statement
// said to a superuser, and for GRANT zv TO it).
QString selfIdent(Database& admin) { return admin.scalar(QStringLiteral("SELECT quote_ident(current_user)")).toString(); }

// An account that is no superuser makes the laboratory's roles: it must
// be allowed to create roles (CREATEROLE). Said before anything is made.
void checkMayCreateRoles(Database& admin) {
    if (admin.scalar(QStringLiteral("SELECT rolsuper OR rolcreaterole FROM pg_catalog.pg_roles "
                                    "WHERE rolname = current_user"))
            .toBool())
        return;
    const QString self = selfIdent(admin);
    throw DbException(Kind::Other,
                      QStringLiteral("The account %1 may not create roles, and each account of a laboratory is a "
                                     "role of the server: use an account that may create roles (CREATEROLE), or "
                                     "let a superuser give this one the right once: ALTER ROLE %1 CREATEROLE; "
                                     "Nothing was changed.")
                          .arg(self));
}

// Whether the account may act as the System Manager zv: make schemas that zv
// owns and run statements as zv (SET ROLE zv). A superuser may; another
// account must be a member of zv that may take its role (from PostgreSQL 16
// on a membership says so by its SET option).
bool actsAsZv(Database& admin) {
    return admin
        .scalar(QStringLiteral("SELECT r.rolsuper OR (EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = 'zv') "
                               "AND pg_has_role(current_user, 'zv', CASE WHEN "
                               "current_setting('server_version_num')::int >= 160000 THEN 'SET' ELSE 'MEMBER' END)) "
                               "FROM pg_catalog.pg_roles r WHERE r.rolname = current_user"))
        .toBool();
}

// Makes the account a member of zv, which it needs to make and keep the
// laboratory's objects as zv. On PostgreSQL 15 an account that may create
// roles may do that for any role but a superuser; from 16 on only for a
// role it holds with the ADMIN option (one it made itself). False when the
// server does not let it (nothing is then changed).
bool becomeZv(Database& admin) {
    const QString self = selfIdent(admin);
    try {
        auto sp = admin.begin();
        admin.exec(QStringLiteral("GRANT zv TO %1").arg(self));
        sp.commit();
        return true;
    } catch (const DbException& e) {
        for (const DbError& err : e.errors())
            if (err.sqlState == QLatin1String("42501") || err.sqlState == QLatin1String("0LP01"))
                return false;
        if (e.message().contains(QLatin1String("permission denied")) ||
            e.message().contains(QLatin1String("must have admin option")))
            return false;
        throw;
    }
}

// Refuses, before anything is made, an account that is not zv's member and
// may not become one, saying the statement a superuser runs once. Looked at
// in a transaction that is taken back: nothing stays.
void checkMayBecomeZv(Database& admin) {
    if (actsAsZv(admin))
        return;
    bool may = false;
    {
        auto probe = admin.begin();
        may = becomeZv(admin);
        probe.rollback();
    }
    if (may)
        return;
    const QString self = selfIdent(admin);
    throw DbException(Kind::Other,
                      QStringLiteral("The account %1 is not a member of the System Manager's role zv (made before, "
                                     "for another database of the server), and this server does not let it make "
                                     "itself one: a superuser runs once GRANT zv TO %1; and this account can then "
                                     "make laboratories and accounts. Nothing was changed.")
                          .arg(self));
}

// In the transaction of the change: the account becomes zv's member where
// it is not one yet. True when it was made one here.
bool joinZv(Database& admin) {
    if (actsAsZv(admin))
        return false;
    if (!becomeZv(admin))
        throw DbException(Kind::Other,
                          QStringLiteral("The account %1 may not become a member of the System Manager's role zv: "
                                         "a superuser runs once GRANT zv TO %1; Nothing was changed.")
                              .arg(selfIdent(admin)));
    return true;
}

// ---- Who may connect (PostgreSQL) ------------------------------------------

// The database's name as the server quotes it (any name a database was made
// with).
QString databaseIdent(Database& db) {
    return db.scalar(QStringLiteral("SELECT quote_ident(current_database())")).toString();
}

bool publicMayConnect(Database& db) {
    return db.scalar(QStringLiteral("SELECT has_database_privilege('public', current_database(), 'CONNECT')")).toBool();
}

// The laboratory's roles: zv, the report group and every account of the
// user list that is a role of the server (a name that a role takes only in
// quotes is left out: tessaly-db never made it).
QStringList laboratoryRoles(Database& db) {
    const RowSet rs = db.select(QStringLiteral(
        "SELECT r.rolname FROM pg_catalog.pg_roles r WHERE r.rolname IN ('zv', 'zvreports') "
        "OR r.rolname IN (SELECT lower(u.zvuser::text) FROM zv.userlist u) ORDER BY r.rolname"));
    QStringList roles;
    for (int row = 0; row < rs.rowCount(); ++row) {
        const QString role = rs.value(row, 0).toString();
        if (isValidName(role, NameKind::Identifier) && role == role.toLower() && !serverReservedWord(role))
            roles << role;
    }
    return roles;
}

// The roles given CONNECT on the database by name (not through PUBLIC).
QStringList explicitConnect(Database& db) {
    const RowSet rs = db.select(QStringLiteral(
        "SELECT r.rolname FROM pg_catalog.pg_database d, aclexplode(d.datacl) a "
        "JOIN pg_catalog.pg_roles r ON r.oid = a.grantee "
        "WHERE d.datname = current_database() AND a.privilege_type = 'CONNECT'"));
    QStringList roles;
    for (int row = 0; row < rs.rowCount(); ++row) roles << rs.value(row, 0).toString();
    return roles;
}

// CONNECT taken from PUBLIC and given to the laboratory's roles, on the
// account of `db` (which must be allowed to). Throws when the server did not
// take it back (it only warns where the account may not).
void connectOnlyLaboratory(Database& db, const QStringList& roles) {
    const QString database = databaseIdent(db);
    db.exec(QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM PUBLIC").arg(database));
    if (!roles.isEmpty())
        db.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(database, roles.join(QStringLiteral(", "))));
    if (publicMayConnect(db))
        throw DbException(Kind::Other,
                          QStringLiteral("The account %1 may not change who connects to the database %2: only its "
                                         "owner, a member of its owner or a superuser may. Nothing was changed.")
                              .arg(db.scalar(QStringLiteral("SELECT current_user")).toString(), database));
}

// Whether the failure is one of another creator on the same server that made
// a role of the same name meanwhile: the role there when this one was made
// (42710), or made at the same time (a unique key of the server's roles,
// pg_authid), or the two waiting for each other (40P01). Told by the error's
// state, whatever language the server speaks.
bool metAnotherCreator(const DbException& e) {
    for (const DbError& err : e.errors()) {
        if (err.sqlState == QLatin1String("42710") || err.sqlState == QLatin1String("40P01"))
            return true;
        if (err.sqlState == QLatin1String("23505") && err.description.contains(QLatin1String("pg_authid")))
            return true;
    }
    return false;
}

Created createOnce(Database& admin, const CreateOptions& options) {
    checkCreateOptions(options);
    const Engine engine = admin.engine();
    if (engine == Engine::PostgreSQL) {
        const bool hasZv = admin.scalar(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = 'zv'")).isValid();
        if (hasZv && exists(admin))
            throw DbException(Kind::Other, QStringLiteral("The database already holds a laboratory's tables (the "
                                                          "schema zv); nothing was changed."));
        if (hasZv)
            throw DbException(Kind::Other, QStringLiteral("The database already has a schema zv; "
                                                          "nothing was changed."));
        const QString self = currentUser(admin);
        if (!mayChangeConnect(admin, self))
            throw DbException(Kind::Other,
                              QStringLiteral("The account %1 may not change who connects to the database %2, and "
                                             "only the laboratory's own accounts are to connect to it: make the "
                                             "database with that account (its owner) or use a superuser. Nothing "
                                             "was changed.")
                                  .arg(self, databaseIdent(admin)));
        // The laboratory's roles, and its objects as zv's.
        checkMayCreateRoles(admin);
        if (roleExists(admin, QStringLiteral("zv")))
            checkMayBecomeZv(admin);
    } else if (exists(admin)) {
        throw DbException(Kind::Other,
                          QStringLiteral("The database file already holds a laboratory's tables; nothing was changed."));
    } else if (admin.scalar(QStringLiteral("SELECT count(*) FROM zv.sqlite_master")).toInt() > 0) {
        throw DbException(Kind::Other, QStringLiteral("The database file already holds tables; nothing was changed."));
    }

    // The demo's System Manager has the demo's password unless one is given.
    const QString sysPw = !options.sysMgrPassword.isEmpty() ? options.sysMgrPassword : QStringLiteral("zv");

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
        first = checkedAccountName(&admin, options.firstUser, QStringLiteral("the first account's name"));
        DemoAccount user;
        user.name = first;
        user.password = options.firstUserPassword;
        user.segregation = QStringLiteral("ZV");
        user.level = 5;
        user.fullName = options.firstUserFullName.trimmed().isEmpty() ? first : options.firstUserFullName.trimmed();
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
        // Everything below belongs to the owner zv, as on the original server:
        // an account that is no superuser makes it as zv's member.
        made.joinedZv = joinZv(admin);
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
    if (engine == Engine::PostgreSQL) {
        for (const QString& s : grantStatements(segregationCodes(options.demo)))
            admin.exec(s);
        // Several laboratories may share a server: only this one's accounts
        // connect to its database (the grants inside stay as the asset
        // product makes them). On the administrator's own role again.
        admin.exec(QStringLiteral("RESET ROLE"));
        const QStringList roles = laboratoryRoles(admin);
        const QStringList before = explicitConnect(admin);
        made.publicConnect = publicMayConnect(admin);
        for (const QString& r : roles)
            if (!made.roles.contains(r) && !before.contains(r)) made.connectGranted << r;
        connectOnlyLaboratory(admin, roles);
    }
    tx.commit();
    return made;
}

} // namespace

void checkCreateOptions(const CreateOptions& options) {
    if (options.sysMgrPassword.isEmpty() && !options.demo)
        throw DbException(Kind::Other, QStringLiteral("The System Manager's password is missing."));
    if (!options.demo && !options.firstUser.trimmed().isEmpty()) {
        checkedAccountName(nullptr, options.firstUser, QStringLiteral("the first account's name"));
        if (options.firstUserPassword.isEmpty())
            throw DbException(Kind::Other, QStringLiteral("The first account's password is missing."));
    }
}

Created create(Database& admin, const CreateOptions& options) {
    // Another creator on the same server may make a role between the check
    // and the transaction: the transaction then fails as a whole, and the
    // run starts again from the checks, which now see that role.
    for (int attempt = 0;; ++attempt) {
        try {
            return createOnce(admin, options);
        } catch (const DbException& e) {
            if (admin.engine() != Engine::PostgreSQL || attempt >= 3 || !metAnotherCreator(e))
                throw;
        }
    }
}

QStringList undoCreate(Database& admin, const Created& made) {
    if (admin.engine() != Engine::PostgreSQL)
        return {};
    const QString database = databaseIdent(admin);
    {
        auto tx = admin.begin();
        for (const QString& schema : made.schemas)
            admin.exec(
                QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(checkedName(schema, NameKind::Identifier)));
        if (made.extension)
            admin.exec(QStringLiteral("DROP EXTENSION IF EXISTS citext"));
        if (made.publicConnect)
            admin.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO PUBLIC").arg(database));
        for (const QString& role : made.connectGranted)
            if (roleExists(admin, role))
                admin.exec(QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM %2")
                               .arg(database, checkedName(role, NameKind::Identifier)));
        // A membership of zv the run gave itself goes with it (a zv the run
        // made goes below, its memberships with it).
        if (made.joinedZv && !made.roles.contains(QStringLiteral("zv")))
            admin.exec(QStringLiteral("REVOKE zv FROM %1").arg(selfIdent(admin)));
        tx.commit();
    }
    // Each role on its own: one that another database uses by now stays,
    // and the others go.
    QStringList kept;
    for (const QString& role : made.roles) {
        const QString r = checkedName(role, NameKind::Identifier);
        try {
            // Its right to connect here goes also when the role stays.
            admin.exec(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM %2").arg(database, r));
            admin.exec(QStringLiteral("DROP ROLE %1").arg(r));
        } catch (const DbException& e) {
            bool usedElsewhere = false;
            for (const DbError& err : e.errors())
                if (err.sqlState == QLatin1String("2BP01")) usedElsewhere = true;
            kept << (usedElsewhere ? QStringLiteral("%1 (another database of the server uses it now)").arg(r)
                                   : QStringLiteral("%1 (%2)").arg(r, e.message()));
        }
    }
    return kept;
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
        throw DbException(Kind::Other, QStringLiteral("The database holds no laboratory's tables: make it with tessaly-db create first."));
    const QString name = checkedAccountName(&admin, account.name, QStringLiteral("an account's name"));
    checkLevel(account.level);
    const QString code = checkedSegregation(admin, account.segregation);
    if (account.password.isEmpty())
        throw DbException(Kind::Other, QStringLiteral("The account's password is missing. Nothing was changed."));
    if (admin.scalar(QStringLiteral("SELECT 1 FROM zv.userlist WHERE lower(zvuser) = ?"), {name}).isValid())
        throw DbException(Kind::Other,
                          isRetired(admin, name)
                              ? QStringLiteral("The database already has an account %1, retired: its name stays "
                                               "taken, since the records it made keep it. Choose another name. "
                                               "Nothing was changed.")
                                    .arg(name)
                              : QStringLiteral("The database already has an account %1. Nothing was changed.")
                                    .arg(name));
    const bool pg = admin.engine() == Engine::PostgreSQL;
    if (pg) {
        checkMayCreateRoles(admin);
        checkMayBecomeZv(admin);
    }
    if (pg && roleExists(admin, name))
        throw DbException(Kind::Other,
                          QStringLiteral("The server already has a role %1, but the user list of this database has "
                                         "no account %1: it is another database's account, or this database's "
                                         "whose user-list row was removed by hand. Its password would stay as it "
                                         "is: choose another name, or, when the role is left over from this "
                                         "database and no other database uses it, remove it first (DROP ROLE %1, "
                                         "as an account that may drop roles). Nothing was changed.")
                              .arg(name));
    // SQLite keeps an account's password apart from its user-list row.
    if (!pg && admin.scalar(QStringLiteral("SELECT 1 FROM zv.dbaccounts WHERE user_id = ?"), {name}).isValid())
        throw DbException(Kind::Other,
                          QStringLiteral("The database still keeps the password of an account %1 whose user-list row "
                                         "was removed by hand (a row of zv.dbaccounts). Choose another name, or "
                                         "remove that row first: sqlite3 %2 \"DELETE FROM dbaccounts WHERE "
                                         "user_id = '%1'\". Nothing was changed.")
                              .arg(name, platform::shellWord(QFileInfo(admin.dataSource().database).absoluteFilePath())));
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
        // The account may connect to this laboratory's database.
        const QString database = databaseIdent(admin);
        admin.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(database, name));
        if (!admin.scalar(QStringLiteral("SELECT has_database_privilege(?, current_database(), 'CONNECT')"), {name})
                 .toBool())
            throw DbException(Kind::Other,
                              QStringLiteral("The account %1 may not let %2 connect to the database %3: only its "
                                             "owner, a member of its owner or a superuser may. Nothing was changed.")
                                  .arg(currentUser(admin), name, database));
        joinZv(admin);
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

namespace {

// The accounts of the user list other than `name` and the System Manager,
// not retired, with level 5, every task right and every segregation: those
// that may still design, delete and assign datasheets and see every asset.
int otherFullAccounts(Database& db, const QString& name) {
    const bool pg = db.engine() == Engine::PostgreSQL;
    const QString retired = pg ? QStringLiteral("SELECT rolname FROM pg_catalog.pg_roles WHERE NOT rolcanlogin")
                               : QStringLiteral("SELECT lower(user_id) FROM zv.dbaccounts WHERE substr(pwhash, 1, 1) = ?");
    QVariantList params{name};
    if (!pg) params << asset_session::kRetiredHashMark;
    return db
        .scalar(QStringLiteral("SELECT count(*) FROM zv.userlist WHERE lower(zvuser) <> 'zv' AND lower(zvuser) <> ? "
                               "AND zvlevel = 5 AND (TaskPermission & %1) = %1 AND I4240 = 'ZV' AND "
                               "lower(zvuser) NOT IN (%2)")
                    .arg(tasks::all)
                    .arg(retired),
                params)
        .toInt();
}

// Level 5, every task right and every segregation: what an account needs to
// design, delete and assign datasheets and to see every asset.
bool hasEveryRight(int level, qint64 mask, const QString& segregation) {
    return level == 5 && (mask & tasks::all) == tasks::all && segregation.trimmed().toUpper() == QLatin1String("ZV");
}

// The System Manager does not log on to the program: some other account
// must keep every right, or nobody could design, delete, assign or see every
// asset any more. Refuses taking them from `stored` (`name` in lower case)
// when it is the last account that has them.
void keepAnotherFullAccount(Database& db, const QString& name, const QString& stored) {
    if (otherFullAccounts(db, name) > 0) return;
    throw DbException(Kind::Other,
                      QStringLiteral("%1 is the last account with level 5, every task right and every segregation "
                                     "(the System Manager does not log on to the program): without it nobody could "
                                     "design, delete and assign datasheets or see every asset. Give another account "
                                     "these rights first. Nothing was changed.")
                          .arg(stored));
}

// The user-list row of the account `name` (in lower case; `given` as the
// administrator wrote it): its name as stored, level, task rights and
// segregation. Refused for a database without the laboratory's tables and
// for a name that is not in the user list.
RowSet accountRow(Database& admin, const QString& name, const QString& given) {
    if (!exists(admin))
        throw DbException(Kind::Other, QStringLiteral("The database holds no laboratory's tables: make it with tessaly-db create first."));
    RowSet rs = admin.select(
        QStringLiteral("SELECT zvuser, zvlevel, TaskPermission, I4240 FROM zv.userlist WHERE lower(zvuser) = ?"), {name});
    if (rs.isEmpty())
        throw DbException(Kind::Other,
                          QStringLiteral("The database has no account %1. Nothing was changed.").arg(given.trimmed()));
    return rs;
}

} // namespace

bool isRetired(Database& db, const QString& given) {
    const QString name = given.trimmed().toLower();
    if (db.engine() == Engine::PostgreSQL)
        return db.scalar(QStringLiteral("SELECT NOT rolcanlogin FROM pg_catalog.pg_roles WHERE rolname = ?"), {name})
            .toBool();
    return db
        .scalar(QStringLiteral("SELECT substr(pwhash, 1, 1) = ? FROM zv.dbaccounts WHERE lower(user_id) = ?"),
                {asset_session::kRetiredHashMark, name})
        .toBool();
}

void retireAccount(Database& admin, const QString& given) {
    const QString name = given.trimmed().toLower();
    const RowSet rs = accountRow(admin, name, given);
    if (name == QLatin1String("zv"))
        throw DbException(Kind::Other, QStringLiteral("zv is the System Manager: it is never retired. Nothing was "
                                                      "changed."));
    const bool pg = admin.engine() == Engine::PostgreSQL;
    if (pg) checkMayCreateRoles(admin);
    auto tx = admin.begin();
    if (isRetired(admin, name))
        throw DbException(Kind::Other,
                          QStringLiteral("The account %1 is retired already. Nothing was changed.").arg(name));
    if (hasEveryRight(rs.value(0, 1).toInt(), rs.value(0, 2).toLongLong(), rs.text(0, QStringLiteral("I4240"))))
        keepAnotherFullAccount(admin, name, rs.text(0, QStringLiteral("zvuser")));
    if (pg) {
        // The role may no longer log in; its row in the user list and the
        // records that name it stay. (A program logged on with it keeps its
        // session until it ends.)
        if (!roleExists(admin, name))
            throw DbException(Kind::Other,
                              QStringLiteral("The server has no role %1 (removed by hand): the account cannot log "
                                             "on already. Nothing was changed.")
                                  .arg(name));
        admin.exec(QStringLiteral("ALTER ROLE %1 NOLOGIN").arg(checkedName(name, NameKind::Identifier)));
    } else {
        admin.exec(QStringLiteral("UPDATE zv.dbaccounts SET pwhash = ? || pwhash WHERE lower(user_id) = ?"),
                   {asset_session::kRetiredHashMark, name});
        if (admin.lastRowsAffected() != 1)
            admin.exec(QStringLiteral("INSERT INTO zv.dbaccounts (user_id, pwhash) VALUES (?, ?)"),
                       {rs.text(0, QStringLiteral("zvuser")), asset_session::kRetiredHashMark});
    }
    tx.commit();
}

void changeAccount(Database& admin, const QString& given, const AccountChange& change) {
    const QString name = given.trimmed().toLower();
    const RowSet rs = accountRow(admin, name, given);
    const QString stored = rs.text(0, QStringLiteral("zvuser"));
    if (name == QLatin1String("zv") && (change.level || change.tasks || change.segregation))
        throw DbException(Kind::Other,
                          QStringLiteral("zv is the System Manager: its level, task rights and segregation code stay "
                                         "as they are (only its password and full name may change). Nothing was "
                                         "changed."));
    if (change.level)
        checkLevel(*change.level);
    QString code;
    if (change.segregation)
        code = checkedSegregation(admin, *change.segregation);
    if (change.password && change.password->isEmpty())
        throw DbException(Kind::Other, QStringLiteral("The new password is empty. Nothing was changed."));
    const bool pg = admin.engine() == Engine::PostgreSQL;
    if (pg)
        checkMayBecomeZv(admin);
    auto tx = admin.begin();
    if (pg)
        joinZv(admin);
    const int level = rs.value(0, 1).toInt();
    const qint64 mask = rs.value(0, 2).toLongLong();
    const QString seg = rs.text(0, QStringLiteral("I4240"));
    if (name != QLatin1String("zv") && hasEveryRight(level, mask, seg) &&
        !hasEveryRight(change.level.value_or(level), change.tasks.value_or(mask), change.segregation ? code : seg))
        keepAnotherFullAccount(admin, name, stored);
    if (change.password) {
        if (pg) {
            setRolePassword(admin, checkedName(name, NameKind::Identifier), *change.password);
        } else {
            // A retired account stays retired with its new password.
            const QString hash = (isRetired(admin, name) ? asset_session::kRetiredHashMark : QString()) +
                                 hashPassword(*change.password);
            admin.exec(QStringLiteral("UPDATE zv.dbaccounts SET pwhash = ? WHERE user_id = ?"), {hash, stored});
            if (admin.lastRowsAffected() != 1)
                admin.exec(QStringLiteral("INSERT INTO zv.dbaccounts (user_id, pwhash) VALUES (?, ?)"), {stored, hash});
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

QString ownTablesLock() { return QStringLiteral("tessaly own tables"); }

bool connectOpenToEveryRole(Database& db) {
    if (db.engine() != Engine::PostgreSQL || !db.tableExists(QStringLiteral("userlist")))
        return false;
    return publicMayConnect(db);
}

bool mayChangeConnect(Database& db, const QString& role) {
    if (db.engine() != Engine::PostgreSQL)
        return false;
    return db.scalar(QStringLiteral("SELECT r.rolsuper OR pg_has_role(r.oid, d.datdba, 'MEMBER') "
                                    "FROM pg_catalog.pg_roles r, pg_catalog.pg_database d "
                                    "WHERE r.rolname = ? AND d.datname = current_database()"),
                     {role})
        .toBool();
}

QStringList rolesLosingConnect(Database& db) {
    if (!connectOpenToEveryRole(db))
        return {};
    // The roles that use the database today: connected to it now, owning or
    // granted anything in it, named in the user list (in any case), or made
    // to read or watch every database (backups, reporting, monitoring).
    // Superusers always connect.
    const RowSet rs = db.select(QStringLiteral(
        "SELECT r.rolname FROM pg_catalog.pg_roles r "
        "WHERE NOT r.rolsuper AND r.rolname !~ '^pg_' AND ("
        " r.rolname IN (SELECT a.usename FROM pg_catalog.pg_stat_activity a WHERE a.datname = current_database())"
        " OR r.oid IN (SELECT s.refobjid FROM pg_catalog.pg_shdepend s"
        "   JOIN pg_catalog.pg_database d ON d.oid = s.dbid"
        "   WHERE d.datname = current_database() AND s.refclassid = 'pg_catalog.pg_authid'::regclass)"
        " OR lower(r.rolname) IN (SELECT lower(u.zvuser::text) FROM zv.userlist u)"
        " OR EXISTS (SELECT 1 FROM pg_catalog.pg_auth_members m JOIN pg_catalog.pg_roles g ON g.oid = m.roleid"
        "   WHERE m.member = r.oid AND g.rolname IN ('pg_read_all_data', 'pg_write_all_data', 'pg_monitor',"
        "   'pg_read_all_stats', 'pg_read_all_settings', 'pg_stat_scan_tables'))"
        ") ORDER BY r.rolname"));
    QStringList candidates;
    for (int row = 0; row < rs.rowCount(); ++row) candidates << rs.value(row, 0).toString();
    if (candidates.isEmpty())
        return {};
    // The server says who keeps it: the change is made, looked at and
    // taken back.
    QStringList losing;
    auto sp = db.begin();
    connectOnlyLaboratory(db, laboratoryRoles(db));
    for (const QString& role : candidates)
        if (!db.scalar(QStringLiteral("SELECT has_database_privilege(?, current_database(), 'CONNECT')"), {role})
                 .toBool())
            losing << role;
    sp.rollback();
    return losing;
}

bool keepConnectToAccounts(Database& db, const QStringList& alsoKeep) {
    if (!connectOpenToEveryRole(db))
        return false;
    auto tx = db.begin();
    connectOnlyLaboratory(db, laboratoryRoles(db));
    // Roles the System Manager lets keep connecting, each by its name as the
    // server quotes it.
    const QString database = databaseIdent(db);
    for (const QString& role : alsoKeep) {
        if (!roleExists(db, role))
            continue;
        const QString ident = db.scalar(QStringLiteral("SELECT quote_ident(?)"), {role}).toString();
        db.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(database, ident));
    }
    tx.commit();
    return true;
}

FileContent sqliteFileContent(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.exists())
        return FileContent::Missing;
    if (!fi.isFile())
        return FileContent::Other;
    if (fi.size() == 0)
        return FileContent::Empty;
    FileContent content = FileContent::Other;
    const QString connection = QStringLiteral("tessaly-file-content-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // Read-only, no lock and nothing beside the file: it stays as it is.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        db.setDatabaseName(QUrl::fromLocalFile(fi.absoluteFilePath()).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=ro&immutable=1"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'dbconfig'")) &&
                q.next())
                content = FileContent::StandIn;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return content;
}

} // namespace tsl::schema::standin
