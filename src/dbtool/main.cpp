// tessaly-db: creates the asset product's stand-in database (with or without
// the demo data set) as a SQLite file or on a PostgreSQL server, optionally
// with Tessaly's own tables, and writes the matching data source.
//
//   tessaly-db create --sqlite FILE   [--demo | --first-user NAME] [--own-tables] [--dsn NAME --odbcini FILE]
//   tessaly-db create --postgres "CONNINFO" [--demo | --first-user NAME] [--own-tables] [--dsn NAME --odbcini FILE]
//   tessaly-db grow --sqlite FILE | --postgres "CONNINFO" [--assets N] [--calibrations N]
//                   [--results-per-calibration N] [--datasheets N] [--steps-per-datasheet N]
//                   [--hibernated N]
//   tessaly-db user add NAME (--sqlite FILE | --postgres "CONNINFO") [--full-name TEXT] [--level N]
//                   [--segregation CODE] [--tasks LIST]
//   tessaly-db user change NAME (--sqlite FILE | --postgres "CONNINFO") [--password] [--full-name TEXT]
//                   [--level N] [--segregation CODE] [--tasks LIST]
//
// Without --demo the System Manager's (zv) password is read from the
// environment variable TESSALY_SYSMGR_PASSWORD, and the first account's
// (--first-user NAME, "admin" by default) from TESSALY_FIRST_USER_PASSWORD;
// each is asked for on the terminal when its variable is not set.
#include "datasheet/demo_datasheets.h"
#include "platform/database.h"
#include "schema/grow.h"
#include "schema/own_tables.h"
#include "schema/standin.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace tsl::platform;
namespace standin = tsl::schema::standin;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage:\n"
                 "  tessaly-db create --sqlite FILE [--demo | --first-user NAME] [--own-tables] [--dsn NAME --odbcini FILE]\n"
                 "  tessaly-db create --postgres \"CONNINFO\" [--demo | --first-user NAME] [--own-tables]\n"
                 "                    [--dsn NAME --odbcini FILE]\n"
                 "  tessaly-db grow (--sqlite FILE | --postgres \"CONNINFO\") [--assets N] [--calibrations N]\n"
                 "                  [--results-per-calibration N] [--datasheets N] [--steps-per-datasheet N]\n"
                 "                  [--hibernated N]\n"
                 "  tessaly-db user add NAME (--sqlite FILE | --postgres \"CONNINFO\") [--full-name TEXT] [--level N]\n"
                 "                  [--segregation CODE] [--tasks LIST]\n"
                 "  tessaly-db user change NAME (--sqlite FILE | --postgres \"CONNINFO\") [--password]\n"
                 "                  [--full-name TEXT] [--level N] [--segregation CODE] [--tasks LIST]\n"
                 "\n"
                 "  --demo        add the demo data set and its accounts (each password is the account name)\n"
                 "  --own-tables  also create Tessaly's own tables, as the System Manager does on first use\n"
                 "                (with --demo: and store the demo datasheets in them)\n"
                 "  --dsn NAME    write a data source of that name into the ODBC file given by --odbcini\n"
                 "Without --demo the database gets its version row, the field definitions and two accounts:\n"
                 "the System Manager (zv), whose password comes from TESSALY_SYSMGR_PASSWORD, and the first\n"
                 "account to log on to Tessaly with (--first-user, \"admin\" when not given; level 5),\n"
                 "whose password comes from TESSALY_FIRST_USER_PASSWORD; either is asked for on the\n"
                 "terminal when its variable is not set.\n"
                 "\n"
                 "grow adds rows to a stand-in database until it holds the totals given (the rows there count):\n"
                 "assets, calibration records (the hibernated ones among them), result rows of each added\n"
                 "record, datasheets (copies of those there, each with the steps per datasheet given, made of\n"
                 "its original's steps over and over; 0: as many as its original). Without numbers it grows to\n"
                 "100014 assets, 100011 calibration records with 10 result rows each, 10004 datasheets of 93\n"
                 "steps, 2000 hibernated calibrations (each resumes; made with approved datasheets that allow\n"
                 "hibernation). A few standards have records of their own, in calibration, and every added\n"
                 "record names one. Records and result rows are written as the calibration window saves them.\n"
                 "\n"
                 "user adds an account of the laboratory (level 2, segregation ZV and no task rights unless\n"
                 "given) or changes one; what is not given stays. LIST is any of design,calibrate,delete,reports\n"
                 "(or none). The System Manager's password comes from TESSALY_SYSMGR_PASSWORD, the account's\n"
                 "password (add, or change --password) from TESSALY_USER_PASSWORD; either is asked for on the\n"
                 "terminal when its variable is not set.\n");
    return 2;
}

void fail(const QString& text) { std::fprintf(stderr, "tessaly-db: %s\n", qPrintable(text)); }

// A password from its environment variable, or asked for on the terminal
// (not echoed); empty when neither gives one.
QString askPassword(const char* variable, const QString& prompt) {
    const QString env = qEnvironmentVariable(variable);
    if (!env.isEmpty())
        return env;
    if (!isatty(STDIN_FILENO))
        return {};
    std::fprintf(stderr, "%s: ", qPrintable(prompt));
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::string line;
    std::getline(std::cin, line);
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::fprintf(stderr, "\n");
    return QString::fromStdString(line);
}

QString describe(const DbException& e) {
    QString s = e.message();
    for (const DbError& err : e.errors())
        if (err.description != e.message())
            s += QStringLiteral("\n  ") + err.description.trimmed();
    if (!e.sql().isEmpty())
        s += QStringLiteral("\n  in: ") + e.sql().left(300);
    return s;
}

// A stand-in database made already, as --sqlite FILE or --postgres CONNINFO
// names it (one of them). Throws DbException when it cannot be opened or
// holds no stand-in schema.
std::shared_ptr<Database> openStandIn(const QString& sqlite, const QString& postgres) {
    std::shared_ptr<Database> db;
    if (!sqlite.isEmpty()) {
        if (!QFileInfo::exists(sqlite))
            throw DbException(DbException::Kind::Unreachable, QStringLiteral("%1 does not exist.").arg(sqlite));
        db = Database::openSqliteFile(sqlite, false);
    } else {
        const ConnInfo ci = parseConnInfo(postgres);
        db = Database::open(ci.server, ci.user, ci.password);
    }
    if (!standin::exists(*db))
        throw DbException(DbException::Kind::Other,
                          QStringLiteral("The database holds no stand-in schema: create it first."));
    return db;
}

int grow(const QStringList& args) {
    QString sqlite, postgres;
    tsl::schema::GrowthSize size;
    size.assets = 100014;
    size.calibrations = 100011;
    size.resultsPerCalibration = 10;
    size.datasheets = 10004;
    size.hibernated = 2000;
    // About the 935,000 steps of 10,000 datasheets of a large laboratory.
    size.stepsPerDatasheet = 93;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        if (i + 1 >= args.size()) {
            fail(QStringLiteral("\"%1\" needs a value").arg(a));
            return usage();
        }
        const QString v = args[++i];
        bool ok = true;
        const int n = v.toInt(&ok);
        if (a == QLatin1String("--sqlite")) sqlite = v;
        else if (a == QLatin1String("--postgres")) postgres = v;
        else if (a == QLatin1String("--assets") && ok && n >= 0) size.assets = n;
        else if (a == QLatin1String("--calibrations") && ok && n >= 0) size.calibrations = n;
        else if (a == QLatin1String("--results-per-calibration") && ok && n >= 0) size.resultsPerCalibration = n;
        else if (a == QLatin1String("--datasheets") && ok && n >= 0) size.datasheets = n;
        else if (a == QLatin1String("--hibernated") && ok && n >= 0) size.hibernated = n;
        else if (a == QLatin1String("--steps-per-datasheet") && ok && n >= 0) size.stepsPerDatasheet = n;
        else {
            fail(QStringLiteral("\"%1 %2\" is not understood").arg(a, v));
            return usage();
        }
    }
    if (sqlite.isEmpty() == postgres.isEmpty()) {
        fail(QStringLiteral("give exactly one of --sqlite FILE and --postgres CONNINFO"));
        return usage();
    }
    try {
        const std::shared_ptr<Database> db = openStandIn(sqlite, postgres);
        const tsl::schema::GrowthCounts c = tsl::schema::growDemo(*db, size);
        std::printf("Added %d assets, %d calibration records (%d hibernated) with %lld result rows and %d standards "
                    "rows, %d datasheets with %lld steps.\n",
                    c.assets, c.calibrations, c.hibernated, static_cast<long long>(c.results), c.standards,
                    c.datasheets, static_cast<long long>(c.steps));
    } catch (const DbException& e) {
        fail(describe(e));
        return 1;
    }
    return 0;
}

// The account work of the System Manager: add an account or change one.
int user(const QStringList& argsIn) {
    QStringList args = argsIn;
    if (args.size() < 2 || (args[0] != QLatin1String("add") && args[0] != QLatin1String("change")))
        return usage();
    const bool add = args[0] == QLatin1String("add");
    const QString name = args[1];
    args = args.mid(2);
    QString sqlite, postgres;
    standin::Account account;
    standin::AccountChange change;
    bool newPassword = add;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        if (a == QLatin1String("--password")) {
            newPassword = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            fail(QStringLiteral("\"%1\" needs a value").arg(a));
            return usage();
        }
        const QString v = args[++i];
        bool ok = true;
        if (a == QLatin1String("--sqlite")) {
            sqlite = v;
        } else if (a == QLatin1String("--postgres")) {
            postgres = v;
        } else if (a == QLatin1String("--full-name")) {
            account.fullName = v;
            change.fullName = v;
        } else if (a == QLatin1String("--level")) {
            const int n = v.toInt(&ok);
            if (!ok || n < 0 || n > 5) {
                fail(QStringLiteral("the level is 0 to 5, not \"%1\"").arg(v));
                return 2;
            }
            account.level = n;
            change.level = n;
        } else if (a == QLatin1String("--segregation")) {
            account.segregation = v;
            change.segregation = v;
        } else if (a == QLatin1String("--tasks")) {
            qint64 mask = 0;
            if (!standin::tasks::parse(v, &mask)) {
                fail(QStringLiteral("\"%1\" is not a list of design, calibrate, delete and reports").arg(v));
                return 2;
            }
            account.tasks = mask;
            change.tasks = mask;
        } else {
            fail(QStringLiteral("\"%1 %2\" is not understood").arg(a, v));
            return usage();
        }
    }
    if (sqlite.isEmpty() == postgres.isEmpty()) {
        fail(QStringLiteral("give exactly one of --sqlite FILE and --postgres CONNINFO"));
        return usage();
    }
    const QString sysPw = askPassword("TESSALY_SYSMGR_PASSWORD", QStringLiteral("Password of the System Manager (zv)"));
    if (sysPw.isEmpty()) {
        fail(QStringLiteral("no password for the System Manager: set TESSALY_SYSMGR_PASSWORD or run it on a terminal"));
        return 2;
    }
    QString password;
    if (newPassword) {
        password = askPassword("TESSALY_USER_PASSWORD",
                               QStringLiteral("Password of the account %1").arg(name.trimmed().toLower()));
        if (password.isEmpty()) {
            fail(QStringLiteral("no password for the account: set TESSALY_USER_PASSWORD or run it on a terminal"));
            return 2;
        }
    }
    try {
        const std::shared_ptr<Database> db = openStandIn(sqlite, postgres);
        standin::checkSystemManager(*db, sysPw);
        if (add) {
            account.name = name;
            account.password = password;
            standin::addAccount(*db, account);
            std::printf("Added the account %s (level %d, segregation %s, tasks %s).\n",
                        qPrintable(name.trimmed().toLower()), account.level,
                        qPrintable(account.segregation.trimmed().toUpper()),
                        qPrintable(standin::tasks::describe(account.tasks)));
        } else {
            if (newPassword)
                change.password = password;
            if (!change.password && !change.fullName && !change.level && !change.segregation && !change.tasks) {
                fail(QStringLiteral("nothing to change: give --password, --full-name, --level, --segregation or "
                                    "--tasks"));
                return 2;
            }
            standin::changeAccount(*db, name, change);
            std::printf("Changed the account %s.\n", qPrintable(name.trimmed().toLower()));
        }
    } catch (const DbException& e) {
        fail(describe(e));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("grow"))
        return grow(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("user"))
        return user(args.mid(1));
    if (args.isEmpty() || args.first() != QLatin1String("create"))
        return usage();
    args.removeFirst();

    QString sqlite, postgres, dsn, odbcini, firstUser;
    bool demo = false, ownTables = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        auto value = [&](QString& target) {
            if (i + 1 >= args.size())
                return false;
            target = args[++i];
            return true;
        };
        if (a == QLatin1String("--sqlite")) {
            if (!value(sqlite))
                return usage();
        } else if (a == QLatin1String("--postgres")) {
            if (!value(postgres))
                return usage();
        } else if (a == QLatin1String("--dsn")) {
            if (!value(dsn))
                return usage();
        } else if (a == QLatin1String("--odbcini")) {
            if (!value(odbcini))
                return usage();
        } else if (a == QLatin1String("--first-user")) {
            if (!value(firstUser))
                return usage();
        } else if (a == QLatin1String("--demo")) {
            demo = true;
        } else if (a == QLatin1String("--own-tables")) {
            ownTables = true;
        } else {
            fail(QStringLiteral("unknown argument \"%1\"").arg(a));
            return usage();
        }
    }
    if (sqlite.isEmpty() == postgres.isEmpty()) {
        fail(QStringLiteral("give exactly one of --sqlite FILE and --postgres CONNINFO"));
        return usage();
    }
    if (dsn.isEmpty() != odbcini.isEmpty()) {
        fail(QStringLiteral("--dsn and --odbcini go together"));
        return usage();
    }
    dsn = dsn.trimmed();
    if (!odbcini.isEmpty() && !isValidDataSourceName(dsn)) {
        fail(QStringLiteral("\"%1\" is not a usable data-source name: it may hold none of []{}(),;?*=!@\\")
                 .arg(dsn));
        return 2;
    }

    standin::CreateOptions options;
    options.demo = demo;
    if (!demo) {
        options.firstUser = firstUser.isEmpty() ? QStringLiteral("admin") : firstUser;
        options.sysMgrPassword =
            askPassword("TESSALY_SYSMGR_PASSWORD", QStringLiteral("Password of the System Manager (zv)"));
        if (options.sysMgrPassword.isEmpty()) {
            fail(QStringLiteral("no password for the System Manager: set TESSALY_SYSMGR_PASSWORD or run it on a terminal"));
            return 2;
        }
        // The System Manager may not log on to the program: the laboratory
        // starts with an account of its own.
        options.firstUserPassword = askPassword("TESSALY_FIRST_USER_PASSWORD",
                                                QStringLiteral("Password of the first account (%1)").arg(options.firstUser));
        if (options.firstUserPassword.isEmpty()) {
            fail(QStringLiteral("no password for the first account: set TESSALY_FIRST_USER_PASSWORD or run it on a "
                                "terminal"));
            return 2;
        }
    } else if (!firstUser.isEmpty()) {
        fail(QStringLiteral("--first-user goes without --demo (the demo has its own accounts)"));
        return usage();
    } else {
        // The demo's System Manager keeps the demo's password, unless the
        // server has zv already (another database): then its password.
        options.sysMgrPassword = qEnvironmentVariable("TESSALY_SYSMGR_PASSWORD");
    }

    DataSource ds;
    ds.name = dsn;
    bool createdFile = false, emptyFile = false;
    std::shared_ptr<Database> admin;
    standin::Created made;
    bool createDone = false;
    try {
        if (!sqlite.isEmpty()) {
            const QFileInfo fi(sqlite);
            ds.engine = Engine::SQLite;
            ds.driver = QStringLiteral("SQLite3");
            ds.database = fi.absoluteFilePath();
            if (fi.exists() && fi.size() > 0) {
                // Refuse before touching it: only an empty file may be used.
                auto probe = Database::openSqliteFile(ds.database, false);
                if (standin::exists(*probe))
                    throw DbException(DbException::Kind::Other,
                                      QStringLiteral("%1 already holds the stand-in database; nothing was changed.")
                                          .arg(ds.database));
            }
            createdFile = !fi.exists();
            emptyFile = fi.exists() && fi.size() == 0;
            admin = Database::openSqliteFile(ds.database, true);
        } else {
            const ConnInfo ci = parseConnInfo(postgres);
            ds = ci.server;
            ds.name = dsn;
            admin = Database::open(ci.server, ci.user, ci.password);
        }
        made = standin::create(*admin, options);
        createDone = true;
        if (ds.engine == Engine::SQLite)
            admin.reset();

        if (ownTables) {
            // As the System Manager creates them on first use, on the owner's
            // own connection.
            const QString pw = options.sysMgrPassword.isEmpty() ? QStringLiteral("zv") : options.sysMgrPassword;
            auto owner = ds.engine == Engine::SQLite ? Database::openSqliteFile(ds.database, false, QStringLiteral("zv"))
                                                     : Database::open(ds, QStringLiteral("zv"), pw);
            tsl::schema::createAllOwnTables(*owner);
            // The demo's datasheets need the own tables.
            if (demo)
                tsl::ds::demo::writeDemoDatasheets(*owner);
        }

        if (!dsn.isEmpty() && !writeDataSource(odbcini, ds))
            throw DbException(DbException::Kind::Other,
                              QStringLiteral("The data source could not be written to %1.").arg(odbcini));
    } catch (const DbException& e) {
        fail(describe(e));
        // Nothing of a failed run stays: a second run starts clean.
        bool undone = true;
        if (ds.engine == Engine::SQLite) {
            admin.reset();
            if (createdFile)
                QFile::remove(ds.database);
            else if (emptyFile && createDone)
                QFile::resize(ds.database, 0);
            for (const char* side : {"-journal", "-wal", "-shm"})
                if (createdFile || emptyFile)
                    QFile::remove(ds.database + QLatin1String(side));
        } else if (createDone && admin) {
            try {
                standin::undoCreate(*admin, made);
            } catch (const DbException& u) {
                undone = false;
                fail(QStringLiteral("what was made could not be taken back: ") + describe(u));
            }
        }
        if (createDone && undone)
            fail(QStringLiteral("what this run had made was taken back; nothing was changed"));
        return 1;
    }
    admin.reset();

    std::printf("Created the stand-in database%s%s on %s.\n", demo ? " with demo data" : "",
                ownTables ? (demo ? ", Tessaly's own tables and the demo datasheets" : " and Tessaly's own tables") : "",
                qPrintable(ds.engine == Engine::SQLite ? ds.database : ds.host + QLatin1Char('/') + ds.database));
    if (!dsn.isEmpty())
        std::printf("Data source \"%s\" written to %s.\n", qPrintable(dsn), qPrintable(odbcini));
    if (demo && options.sysMgrPassword.isEmpty())
        std::printf("Demo accounts (password = account name): zv (System Manager), tech, super, admin, east, west, "
                    "std, level0 ... level5.\n");
    else if (demo)
        std::printf("Demo accounts (password = account name): tech, super, admin, east, west, std, level0 ... level5; "
                    "the System Manager zv has the password given.\n");
    else
        std::printf("Log on to Tessaly as %s (level 5) with the password given for it.\n",
                    qPrintable(options.firstUser.trimmed().toLower()));
    return 0;
}
