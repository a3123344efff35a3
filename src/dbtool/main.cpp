// tessaly-db: creates the asset product's stand-in database (with or without
// the demo data set) as a SQLite file or on a PostgreSQL server, optionally
// with Tessaly's own tables, and writes the matching data source.
//
//   tessaly-db create --sqlite FILE   [--demo | --first-user NAME [--full-name TEXT]] [--own-tables]
//                     [--dsn NAME --odbcini FILE]
//   tessaly-db create --postgres "CONNINFO" [--demo | --first-user NAME [--full-name TEXT]] [--own-tables]
//                     [--dsn NAME --odbcini FILE]
//   tessaly-db grow --sqlite FILE | --postgres "CONNINFO" [--assets N] [--calibrations N]
//                   [--results-per-calibration N] [--datasheets N] [--steps-per-datasheet N]
//                   [--hibernated N]
//   tessaly-db user add NAME (--sqlite FILE | --postgres "CONNINFO") [--full-name TEXT] [--level N]
//                   [--segregation CODE] [--tasks LIST] [--keep-connect | --revoke-connect]
//   tessaly-db user change NAME (--sqlite FILE | --postgres "CONNINFO") [--password] [--full-name TEXT]
//                   [--level N] [--segregation CODE] [--tasks LIST] [--keep-connect | --revoke-connect]
//   tessaly-db user retire NAME (--sqlite FILE | --postgres "CONNINFO")
//
// Without --demo the System Manager's (zv) password is read from the
// environment variable TESSALY_SYSMGR_PASSWORD, and the first account's
// (--first-user NAME, "admin" by default) from TESSALY_FIRST_USER_PASSWORD;
// each is asked for on the terminal when its variable is not set.
//
//   tessaly-db --help (also create --help, user --help, grow --help) prints
//   the usage and exits 0.
#include "core/errors.h"
#include "datasheet/demo_datasheets.h"
#include "platform/database.h"
#include "platform/file_rights.h"
#include "platform/ini_file.h"
#include "platform/open_database_files.h"
#include "schema/grow.h"
#include "schema/own_tables.h"
#include "schema/standin.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace tsl::platform;
namespace standin = tsl::schema::standin;

namespace {

// The usage: on stderr with exit code 2 after a wrong command line, on
// stdout with 0 when asked for (--help).
int usage(bool asked = false) {
    std::fprintf(asked ? stdout : stderr,
                 "usage:\n"
                 "  tessaly-db create --sqlite FILE [--demo | --first-user NAME [--full-name TEXT]] [--own-tables]\n"
                 "                    [--dsn NAME --odbcini FILE]\n"
                 "  tessaly-db create --postgres \"CONNINFO\" [--demo | --first-user NAME [--full-name TEXT]]\n"
                 "                    [--own-tables] [--dsn NAME --odbcini FILE]\n"
                 "  tessaly-db grow (--sqlite FILE | --postgres \"CONNINFO\") [--assets N] [--calibrations N]\n"
                 "                  [--results-per-calibration N] [--datasheets N] [--steps-per-datasheet N]\n"
                 "                  [--hibernated N]\n"
                 "  tessaly-db user add NAME (--sqlite FILE | --postgres \"CONNINFO\") [--full-name TEXT] [--level N]\n"
                 "                  [--segregation CODE] [--tasks LIST] [--keep-connect | --revoke-connect]\n"
                 "  tessaly-db user change NAME (--sqlite FILE | --postgres \"CONNINFO\") [--password]\n"
                 "                  [--full-name TEXT] [--level N] [--segregation CODE] [--tasks LIST]\n"
                 "                  [--keep-connect | --revoke-connect]\n"
                 "  tessaly-db user retire NAME (--sqlite FILE | --postgres \"CONNINFO\")\n"
                 "  tessaly-db --help\n"
                 "\n"
                 "  --demo        add the demo data set and its accounts (each password is the account name)\n"
                 "  --own-tables  also create Tessaly's own tables, as the System Manager does on first use\n"
                 "                (with --demo: and store the demo datasheets in them)\n"
                 "  --dsn NAME    write a data source of that name into the ODBC file given by --odbcini\n"
                 "                (a data source that exists is never replaced)\n"
                 "Without --demo the database gets its version row, the field definitions and two accounts:\n"
                 "the System Manager (zv), whose password comes from TESSALY_SYSMGR_PASSWORD, and the first\n"
                 "account to log on to Tessaly with (--first-user, \"admin\" when not given; level 5; its full\n"
                 "name, which certificates give, from --full-name, else its account name),\n"
                 "whose password comes from TESSALY_FIRST_USER_PASSWORD; either is asked for on the\n"
                 "terminal when its variable is not set. A SQLite FILE is a new file or an empty one.\n"
                 "CONNINFO is a libpq connection text of an account that may create roles and owns the\n"
                 "database (or a superuser); leave its password out and give it in PGPASSWORD or the\n"
                 "password file ~/.pgpass. On PostgreSQL only the laboratory's own accounts may connect\n"
                 "to the database.\n"
                 "\n"
                 "grow adds rows to a database made by create until it holds the totals given (the rows there\n"
                 "count):\n"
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
                 "(or none alone). A change takes effect at the account's next log-on (a retired account stays\n"
                 "retired, a new password too). On a server database\n"
                 "that every role of the server may still connect to (made by an earlier tessaly-db), user\n"
                 "also lets only the laboratory's accounts connect; where roles that use the database today\n"
                 "would lose that (connected now, granted anything in it, in the user list in capitals,\n"
                 "backup or monitoring roles), it names them and changes nothing unless told:\n"
                 "--keep-connect lets them keep connecting, --revoke-connect takes it from them too.\n"
                 "user retire retires an account of someone who leaves the laboratory: it can no longer log on\n"
                 "(on a server its role may no longer log in), and its row in the user list stays, so that the\n"
                 "records it made keep its name; the name stays taken. A program logged on with it keeps its\n"
                 "session until it ends.\n"
                 "The System Manager's password comes from TESSALY_SYSMGR_PASSWORD, the account's\n"
                 "password (add, or change --password) from TESSALY_USER_PASSWORD; either is asked for on the\n"
                 "terminal when its variable is not set.\n");
    return asked ? 0 : 2;
}

bool asksForHelp(const QStringList& args) {
    return args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"));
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

// A failure as the command says it. A statement that set a password is
// never shown with it (the stand-in code gives such a statement without
// the verifier already; this is the second lock).
QString describe(const DbException& e) {
    QString s = e.message();
    for (const DbError& err : e.errors())
        if (err.description != e.message())
            s += QStringLiteral("\n  ") + err.description.trimmed();
    if (!e.sql().isEmpty())
        s += QStringLiteral("\n  in: ") + e.sql().left(300);
    return tsl::core::maskPasswords(s);
}

// The data source of that name where one is defined already: in the file
// it would be written to, or in a data-source file the program reads
// (where a new one would stand in for it). Empty when none is.
QString existingDataSource(const QString& odbcini, const QString& name) {
    QStringList files{odbcini};
    for (const QString& f : dataSourceFiles())
        if (QFileInfo(f).absoluteFilePath() != QFileInfo(odbcini).absoluteFilePath())
            files << f;
    for (const QString& file : files) {
        const IniFile ini(file);
        if (!ini.exists())
            continue;
        for (const QString& section : ini.sections()) {
            if (section.trimmed().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            QStringList where;
            const QString driver = ini.read(section, QStringLiteral("Driver"), {}, 4096);
            const QString database = ini.read(section, QStringLiteral("Database"), {}, 4096);
            QString host;
            for (const char* k : {"Servername", "Server", "Host"})
                if (host.isEmpty())
                    host = ini.read(section, QString::fromLatin1(k), {}, 4096);
            const QString port = ini.read(section, QStringLiteral("Port"));
            if (!driver.isEmpty())
                where << QStringLiteral("driver %1").arg(driver);
            where << QStringLiteral("database %1").arg(database.isEmpty() ? QStringLiteral("(none named)") : database);
            if (!host.isEmpty())
                where << QStringLiteral("server %1%2").arg(host, port.isEmpty() ? QString() : QLatin1Char(':') + port);
            return QStringLiteral("The data source \"%1\" is defined already in %2 (%3), and a data source is never "
                                  "replaced; nothing was made. Give another name with --dsn, or remove the section "
                                  "[%1] from %2 first.")
                .arg(section.trimmed(), file, where.join(QStringLiteral(", ")));
        }
    }
    return {};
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
                          QStringLiteral("The database holds no laboratory's tables: make it with tessaly-db "
                                         "create first."));
    return db;
}

int grow(const QStringList& args) {
    if (asksForHelp(args))
        return usage(true);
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

// A command the tool does not know: one line that names it and the ones it
// knows, exit code 2.
int unknownCommand(const QString& given, const QString& known) {
    fail(QStringLiteral("unknown command \"%1\"; the commands are %2 (tessaly-db --help shows them)")
             .arg(given, known));
    return 2;
}

// The account work of the System Manager: add an account, change one, or
// retire one.
int user(const QStringList& argsIn) {
    if (asksForHelp(argsIn))
        return usage(true);
    QStringList args = argsIn;
    if (args.isEmpty())
        return usage();
    const QStringList commands{QStringLiteral("add"), QStringLiteral("change"), QStringLiteral("retire")};
    if (!commands.contains(args[0]))
        return unknownCommand(QStringLiteral("user ") + args[0],
                              QStringLiteral("user add, user change and user retire"));
    if (args.size() < 2 || args[1].startsWith(QLatin1String("--"))) {
        fail(QStringLiteral("user %1 needs the account's name: tessaly-db user %1 NAME ...").arg(args[0]));
        return 2;
    }
    const bool add = args[0] == QLatin1String("add");
    const bool retire = args[0] == QLatin1String("retire");
    const QString name = args[1];
    args = args.mid(2);
    QString sqlite, postgres;
    standin::Account account;
    standin::AccountChange change;
    bool newPassword = add;
    enum class ConnectChoice { Ask, Keep, Revoke } connectChoice = ConnectChoice::Ask;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        if (retire && (a == QLatin1String("--password") || a == QLatin1String("--keep-connect") ||
                       a == QLatin1String("--revoke-connect"))) {
            fail(QStringLiteral("user retire takes only --sqlite FILE or --postgres CONNINFO, not \"%1\"").arg(a));
            return 2;
        }
        if (a == QLatin1String("--password")) {
            newPassword = true;
            continue;
        }
        if (a == QLatin1String("--keep-connect") || a == QLatin1String("--revoke-connect")) {
            const ConnectChoice c = a == QLatin1String("--keep-connect") ? ConnectChoice::Keep : ConnectChoice::Revoke;
            if (connectChoice != ConnectChoice::Ask && connectChoice != c) {
                fail(QStringLiteral("give --keep-connect or --revoke-connect, not both"));
                return usage();
            }
            connectChoice = c;
            continue;
        }
        if (i + 1 >= args.size()) {
            fail(QStringLiteral("\"%1\" needs a value").arg(a));
            return usage();
        }
        const QString v = args[++i];
        bool ok = true;
        if (retire && a != QLatin1String("--sqlite") && a != QLatin1String("--postgres")) {
            fail(QStringLiteral("user retire takes only --sqlite FILE or --postgres CONNINFO, not \"%1\"").arg(a));
            return 2;
        }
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
                fail(QStringLiteral("\"%1\" is not a list of design, calibrate, delete and reports (or none "
                                    "alone)")
                         .arg(v));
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
        if (retire) {
            standin::retireAccount(*db, name);
            std::printf("Retired the account %s: it can no longer log on; the records it made keep its name.\n",
                        qPrintable(name.trimmed().toLower()));
            return 0;
        }
        // A database made by an earlier tessaly-db still lets every role of
        // the server connect: the account of the connection text closes it
        // where it may, under the lock the programs take for it. Roles that
        // use the database today and would lose it are named first, and
        // nothing is changed unless the command says what becomes of them.
        const bool mayClose = standin::connectOpenToEveryRole(*db) &&
                              standin::mayChangeConnect(
                                  *db, db->scalar(QStringLiteral("SELECT current_user")).toString());
        auto losing = [&db] {
            auto tx = db->begin();
            db->lockForWrite(standin::ownTablesLock());
            const QStringList roles = standin::rolesLosingConnect(*db);
            tx.commit();
            return roles;
        };
        const QString database = db->dataSource().database;
        auto refuseFor = [&](const QStringList& roles, const QString& changed) {
            fail(QStringLiteral("every role of the server may connect to the database %1, and only the "
                                "laboratory's own accounts are to: these roles use it today and would no longer "
                                "connect: %2. Give --keep-connect to let them keep connecting, or --revoke-connect "
                                "to take it from them too. %3")
                     .arg(database, roles.join(QStringLiteral(", ")), changed));
        };
        if (mayClose && connectChoice == ConnectChoice::Ask) {
            const QStringList roles = losing();
            if (!roles.isEmpty()) {
                refuseFor(roles, QStringLiteral("Nothing was changed."));
                return 1;
            }
        }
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
            // A retired account stays retired whatever is changed (a new
            // password too): it is not told it will log on.
            if (standin::isRetired(*db, name))
                std::printf("Changed the account %s; it stays retired: it can no longer log on.\n",
                            qPrintable(name.trimmed().toLower()));
            else
                std::printf("Changed the account %s; the change takes effect at its next log-on.\n",
                            qPrintable(name.trimmed().toLower()));
        }
        if (standin::connectOpenToEveryRole(*db)) {
            if (mayClose) {
                QStringList roles;
                bool closed = false;
                {
                    auto tx = db->begin();
                    db->lockForWrite(standin::ownTablesLock());
                    roles = standin::rolesLosingConnect(*db);
                    if (roles.isEmpty() || connectChoice != ConnectChoice::Ask)
                        closed = standin::keepConnectToAccounts(
                            *db, connectChoice == ConnectChoice::Keep ? roles : QStringList());
                    tx.commit();
                }
                if (!closed) {
                    // Roles that began to use it since the look before.
                    refuseFor(roles, QStringLiteral("The account work was done; who may connect was not changed."));
                    return 1;
                }
                if (roles.isEmpty())
                    std::printf("Only the laboratory's own accounts may now connect to the database (until now "
                                "every role of the server could).\n");
                else if (connectChoice == ConnectChoice::Keep)
                    std::printf("Only the laboratory's own accounts and %s may now connect to the database (until "
                                "now every role of the server could).\n",
                                qPrintable(roles.join(QStringLiteral(", "))));
                else
                    std::printf("Only the laboratory's own accounts may now connect to the database (until now "
                                "every role of the server could); %s no longer may.\n",
                                qPrintable(roles.join(QStringLiteral(", "))));
            } else {
                std::printf("Every role of the server may still connect to the database; run tessaly-db as its "
                            "owner or a superuser to let only the laboratory's own accounts connect.\n");
            }
        }
    } catch (const DbException& e) {
        fail(describe(e));
        return 1;
    }
    return 0;
}

} // namespace

namespace {

// A SQLite file as the run found it, so that a run that fails leaves it so:
// a file it made is removed, an empty file it was given is empty again (with
// its time), and of the files beside it only those it made go.
// Makes the new database file readable and writable by its owner and its
// group only (rw-rw----, whatever the umask): it holds the accounts'
// password hashes, and the laboratory's accounts share it through its group
// (the folder's, where the folder has the set-group-ID bit). SQLite gives
// the files it makes beside it (-wal, -shm) the same mode. A file that
// cannot be made here is left to the open, which says why.
void makeGroupFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
    if (fd < 0)
        return;
    ::fchmod(fd, 0660);
    ::close(fd);
}

struct SqliteTarget {
    QString path;
    bool made = false;      // did not exist
    bool empty = false;     // existed, empty
    QDateTime modified;
    QStringList sidesBefore;

    static QStringList sides(const QString& path) {
        QStringList found;
        for (const char* side : {"-journal", "-wal", "-shm"})
            if (QFileInfo::exists(path + QLatin1String(side)))
                found << path + QLatin1String(side);
        return found;
    }
    void restore() const {
        if (path.isEmpty())
            return;
        if (made) {
            QFile::remove(path);
        } else if (empty) {
            QFile f(path);
            if (f.open(QIODevice::ReadWrite)) {
                f.resize(0);
                f.setFileTime(modified, QFileDevice::FileModificationTime);
            }
        }
        for (const QString& side : sides(path))
            if (!sidesBefore.contains(side))
                QFile::remove(side);
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h") ||
                            args.first() == QLatin1String("help")))
        return usage(true);
    if (!args.isEmpty() && args.first() == QLatin1String("grow"))
        return grow(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("user"))
        return user(args.mid(1));
    if (args.isEmpty())
        return usage();
    if (args.first() != QLatin1String("create"))
        return unknownCommand(args.first(), QStringLiteral("create, grow and user"));
    args.removeFirst();
    if (asksForHelp(args))
        return usage(true);

    QString sqlite, postgres, dsn, odbcini, firstUser, fullName;
    bool demo = false, ownTables = false, fullNameGiven = false;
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
        } else if (a == QLatin1String("--full-name")) {
            if (!value(fullName))
                return usage();
            fullNameGiven = true;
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
    // The data-source file is written as text: never over a database's own
    // file, nor over the embedded database this run makes (or its side files).
    if (!odbcini.isEmpty()) {
        QString refusal = tsl::platform::databaseFileRefusal(odbcini);
        if (refusal.isEmpty() && !sqlite.isEmpty()) {
            const QString ini = QFileInfo(odbcini).absoluteFilePath();
            const QString db = QFileInfo(sqlite).absoluteFilePath();
            for (const char* side : {"", "-wal", "-shm", "-journal"})
                if (ini == db + QLatin1String(side))
                    refusal = QStringLiteral("%1 is the database this run makes (or a file beside it): the data "
                                             "source goes into a file of its own.")
                                  .arg(odbcini);
        }
        if (!refusal.isEmpty()) {
            fail(refusal);
            return 2;
        }
    }
    if (demo && (!firstUser.isEmpty() || fullNameGiven)) {
        fail(QStringLiteral("--first-user and --full-name go without --demo (the demo has its own accounts)"));
        return usage();
    }

    // Everything that may refuse the run is checked before the database is
    // opened for writing: a refused run changes nothing, not even an empty
    // file it was given.
    if (!dsn.isEmpty()) {
        const QString taken = existingDataSource(odbcini, dsn);
        if (!taken.isEmpty()) {
            fail(taken);
            return 1;
        }
    }
    SqliteTarget target;
    if (!sqlite.isEmpty()) {
        target.path = QFileInfo(sqlite).absoluteFilePath();
        switch (standin::sqliteFileContent(target.path)) {
        case standin::FileContent::StandIn:
            fail(QStringLiteral("%1 already holds a laboratory's database; nothing was changed.").arg(target.path));
            return 1;
        case standin::FileContent::Other:
            fail(QStringLiteral("%1 is not empty: the database is made in a new file or an empty one. Nothing was "
                                "changed.")
                     .arg(target.path));
            return 1;
        case standin::FileContent::Missing:
            target.made = true;
            break;
        case standin::FileContent::Empty:
            target.empty = true;
            target.modified = QFileInfo(target.path).lastModified();
            break;
        }
        target.sidesBefore = SqliteTarget::sides(target.path);
    }

    standin::CreateOptions options;
    options.demo = demo;
    if (!demo) {
        options.firstUser = firstUser.isEmpty() ? QStringLiteral("admin") : firstUser;
        options.firstUserFullName = fullName;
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
    } else {
        // The demo's System Manager keeps the demo's password, unless the
        // server has zv already (another database): then its password.
        options.sysMgrPassword = qEnvironmentVariable("TESSALY_SYSMGR_PASSWORD");
    }
    try {
        standin::checkCreateOptions(options);
    } catch (const DbException& e) {
        fail(describe(e));
        return 1;
    }

    DataSource ds;
    ds.name = dsn;
    std::shared_ptr<Database> admin;
    standin::Created made;
    bool createDone = false;
    try {
        if (!sqlite.isEmpty()) {
            ds.engine = Engine::SQLite;
            ds.driver = QStringLiteral("SQLite3");
            ds.database = target.path;
            if (target.made)
                makeGroupFile(target.path);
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

        if (!dsn.isEmpty()) {
            const bool newFile = !QFileInfo::exists(odbcini);
            if (!writeDataSource(odbcini, ds))
                throw DbException(DbException::Kind::Other,
                                  QStringLiteral("The data source could not be written to %1.").arg(odbcini));
            // A data-source file holds no password, and the accounts that
            // are to log on must read it: a new one is readable by every
            // account whatever the umask (as /etc/odbc.ini is).
            if (newFile)
                ::chmod(QFile::encodeName(odbcini).constData(), 0644);
        }
    } catch (const DbException& e) {
        fail(describe(e));
        // Nothing of a failed run stays: a second run starts clean.
        bool undone = true;
        if (!sqlite.isEmpty()) {
            admin.reset();
            target.restore();
        } else if (createDone && admin) {
            try {
                const QStringList kept = standin::undoCreate(*admin, made);
                for (const QString& role : kept)
                    fail(QStringLiteral("the role %1 was kept").arg(role));
                undone = kept.isEmpty();
            } catch (const DbException& u) {
                undone = false;
                fail(QStringLiteral("what was made could not be taken back: ") + describe(u));
            }
        }
        if (createDone && undone)
            fail(QStringLiteral("what this run had made was taken back; nothing was changed"));
        else if (createDone && ds.engine == Engine::PostgreSQL)
            fail(QStringLiteral("the rest of what this run had made was taken back"));
        return 1;
    }
    admin.reset();

    std::printf("Created the %s%s on %s.\n", demo ? "demo database" : "laboratory's database",
                ownTables ? (demo ? ", Tessaly's own tables and the demo datasheets" : " and Tessaly's own tables") : "",
                qPrintable(ds.engine == Engine::SQLite ? ds.database : ds.host + QLatin1Char('/') + ds.database));
    if (ds.engine == Engine::PostgreSQL)
        std::printf("Only the laboratory's own accounts may connect to the database %s.\n", qPrintable(ds.database));
    if (!dsn.isEmpty()) {
        std::printf("Data source \"%s\" written to %s.\n", qPrintable(dsn), qPrintable(odbcini));
        // A file (or a folder on its way) of an earlier mode that only its
        // owner may read: the other accounts do not find the data source.
        if (const QString closed = tsl::platform::ownerOnlyOnTheWay(odbcini); !closed.isEmpty()) {
            const tsl::platform::FileRights r = tsl::platform::fileRights(closed);
            std::printf("Only its owner may %s %s (owner %s, group %s, mode %s): other accounts do not find the "
                        "data source \"%s\" in %s. Where they are to use it: chmod %s %s\n",
                        r.folder ? "enter" : "read", qPrintable(closed), qPrintable(r.owner), qPrintable(r.group),
                        qPrintable(r.mode), qPrintable(dsn), qPrintable(odbcini), r.folder ? "a+x" : "a+r",
                        qPrintable(tsl::platform::shellWord(closed)));
        }
    }
    // The database file holds the accounts' password hashes: an empty file
    // given keeps its owner and mode, which may let every account read it.
    if (ds.engine == Engine::SQLite) {
        const tsl::platform::FileRights r = tsl::platform::fileRights(ds.database);
        if (r.known && (r.permissions & S_IROTH) != 0)
            std::printf("Every account of the machine may read %s (owner %s, group %s, mode %s), and it holds the "
                        "accounts' password hashes: give it the laboratory's group and the mode rw-rw---- (chgrp "
                        "GROUP %s && chmod 660 %s).\n",
                        qPrintable(ds.database), qPrintable(r.owner), qPrintable(r.group), qPrintable(r.mode),
                        qPrintable(tsl::platform::shellWord(ds.database)),
                        qPrintable(tsl::platform::shellWord(ds.database)));
    }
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
