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
// verifier in a DO block, which takes no parameters). Only for values the
// schema code controls.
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

void createLoginRole(Database& admin, const QString& name, const QString& password) {
    const QString role = checkedName(name, NameKind::Identifier).toLower();
    // The server gets the password's SCRAM verifier, never the password: a
    // statement's text may reach the server's log and its activity view.
    admin.exec(QStringLiteral("DO $tsl$ BEGIN CREATE ROLE %1 LOGIN PASSWORD %2; "
                              "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $tsl$")
                   .arg(role, literal(admin.passwordVerifier(role, password))));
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

void create(Database& admin, const CreateOptions& options) {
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

    const QString sysPw = options.demo ? QStringLiteral("zv") : options.sysMgrPassword;
    if (sysPw.isEmpty())
        throw DbException(Kind::Other, QStringLiteral("The System Manager's password is missing."));

    QList<DemoAccount> accounts;
    if (options.demo)
        accounts = demoAccounts();
    DemoAccount zv;
    zv.name = QStringLiteral("zv");
    zv.password = sysPw;
    zv.segregation = QStringLiteral("ZV");
    zv.level = 5;
    zv.fullName = QStringLiteral("System Manager");
    zv.tasks = 0x7fffffff;
    if (!options.demo)
        accounts = {zv};
    if (!options.demo && !options.firstUser.trimmed().isEmpty()) {
        const QString first = options.firstUser.trimmed().toLower();
        const QRegularExpression name(QStringLiteral("^[a-z][a-z0-9_]{0,31}$"));
        if (!name.match(first).hasMatch() || first == QLatin1String("zv"))
            throw DbException(Kind::Other, QStringLiteral("\"%1\" cannot be the first account's name: it takes a "
                                                          "letter, then letters, digits or _ (at most 32), and not zv.")
                                               .arg(options.firstUser));
        if (options.firstUserPassword.isEmpty())
            throw DbException(Kind::Other, QStringLiteral("The first account's password is missing."));
        if (engine == Engine::PostgreSQL &&
            admin.scalar(QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = ?"), {first}).isValid())
            throw DbException(Kind::Other,
                              QStringLiteral("The server already has a role %1, whose password would stay as it is; "
                                             "choose another name for the first account. Nothing was changed.")
                                  .arg(first));
        DemoAccount user;
        user.name = first;
        user.password = options.firstUserPassword;
        user.segregation = QStringLiteral("ZV");
        user.level = 5;
        user.fullName = first;
        user.tasks = 0x7fffffff;
        accounts << user;
    }

    if (engine == Engine::PostgreSQL) {
        // Roles belong to the cluster: created when missing, outside the
        // transaction so that concurrent creators of other databases agree.
        for (const DemoAccount& a : accounts)
            createLoginRole(admin, a.name, a.password);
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
}

} // namespace tsl::schema::standin
