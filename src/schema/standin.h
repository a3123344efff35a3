#pragma once
// The asset product's stand-in database: the tables, views and procedures of
// the asset-management product that Tessaly reads and writes, for both
// engines, and its demo data set. The command tessaly-db and the test
// fixtures create it through these functions. (What a session needs of it at
// run time, the SQLite account check, the segregation views and the due-date
// procedure, is in platform/asset_session.h.)
#include "platform/database.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tsl::schema::standin {

using platform::Database;

struct CreateOptions {
    bool demo = false;                  // add the demo data set (and its accounts)
    // The System Manager's (zv) password when the demo data set is not added.
    // The demo accounts' passwords are their own names.
    QString sysMgrPassword;
    // Without the demo data set: the first account of the laboratory, which
    // the log-on takes (the System Manager's it refuses), at level 5 with
    // every task right, seeing every segregation (tessaly-db always makes
    // one). Its name is a lower-case identifier, its password required;
    // empty: no account but the System Manager's.
    QString firstUser;
    QString firstUserPassword;
    // The first account's full name (the name certificates give); empty:
    // its account name.
    QString firstUserFullName;
};

// What a create made that a later step's failure must take back: the roles
// this run created (PostgreSQL; roles that existed stay) and the schemas.
struct Created {
    QStringList roles;
    QStringList schemas;
    bool extension = false;   // citext, made in this database by the run
    // Who may connect to the database before the run: every role (PUBLIC
    // held CONNECT), and the roles that existed before the run and were
    // given CONNECT by it.
    bool publicConnect = false;
    QStringList connectGranted;
    // The administrator's account was made a member of zv by the run.
    bool joinedZv = false;
};

// The task rights of an account (TaskPermission): the bits the program reads,
// ten digits of a 16-bit mask.
namespace tasks {
constexpr qint64 design = 512, calibrate = 256, erase = 128, reports = 4;
constexpr qint64 all = design | calibrate | erase | reports;
// "design,calibrate,delete,reports" (any of them, or "none" alone) to the
// mask; false on a word that is none of them, on "none" beside another word
// and on an empty list.
bool parse(const QString& list, qint64* mask);
QString describe(qint64 mask);
} // namespace tasks

// An account of the laboratory, as the System Manager adds it.
struct Account {
    QString name;            // a letter, then letters, digits or _ (at most 32)
    QString fullName;
    QString password;
    QString segregation = QStringLiteral("ZV");
    int level = 2;           // 0 to 5
    qint64 tasks = 0;        // tasks:: bits
};

// A change to an account; what is not set stays as it is.
struct AccountChange {
    std::optional<QString> password, fullName, segregation;
    std::optional<int> level;
    std::optional<qint64> tasks;
};

// Creates the stand-in schema in an empty database, in one transaction where
// the engine allows it.
//   SQLite: `admin` is Database::openSqliteFile(path, true).
//   PostgreSQL: `admin` is a connection of an account that may create roles,
//   schemas and extensions, to the target database.
// Roles of the cluster (PostgreSQL) are created when missing, their
// passwords as SCRAM-SHA-256 verifiers (Database::passwordVerifier), never in
// clear; a role that exists is kept as it is and must take the password this
// run would give it, save the first account's, which must not exist yet.
// Without the demo data set the database gets its version row, field
// colours, field definitions and report register (startStatements) and the
// first account when one is named. Throws DbException; refuses (Kind::Other)
// a database that already holds the stand-in schema.
//
// Everything is checked before anything is made: the account names (the
// pattern, names the server reserves, names taken), and on PostgreSQL every
// role that exists already must accept the password this run would give it
// (the System Manager's, the demo accounts'), since it keeps its own. Then
// everything, the new roles included, is made in one transaction. A later
// step of the caller that fails takes it back with undoCreate.
//
// PostgreSQL: only the laboratory's own accounts may connect to the
// database (CONNECT is taken from PUBLIC and given to zv, the report group
// zvreports and the accounts made), so `admin` must be allowed to change
// who connects (the database's owner, a member of its owner or a
// superuser); that is checked first too. An account that is no superuser
// must be allowed to create roles (CREATEROLE), and it makes zv's objects as
// zv's member: it makes itself one where the server lets it (PostgreSQL 15:
// always; 16 and later: for a zv it made itself), and otherwise is refused,
// with the statement a superuser runs once, before anything is made. The
// membership stays (account work needs it too). Another creator on the same server
// that makes one of the same roles meanwhile (two creations started
// together) is met by starting again from the checks.
Created create(Database& admin, const CreateOptions& options);

// What create checks of its options before it touches any database: the
// passwords given and the first account's name (its pattern and the names
// the database servers reserve, refused on both engines). Throws
// DbException (Kind::Other) saying why. tessaly-db calls it before it opens
// a SQLite file for writing; create calls it again itself.
void checkCreateOptions(const CreateOptions& options);

// Takes back what create made after a later step failed. PostgreSQL only;
// SQLite's caller removes or empties the file. First its schemas (and the
// citext extension it made) and the database's CONNECT rights as they were,
// in one transaction; then each role it made, on its own: a role that
// another database of the server uses by then (a creator that ran
// meanwhile) is kept. Returns those kept, each with why. Throws DbException
// when the schemas cannot be dropped.
QStringList undoCreate(Database& admin, const Created& made);

// Refuses (DbException, Kind::Refused) unless `password` is the System
// Manager's (zv) password of the database that `db` is connected to: the
// server checks it (PostgreSQL), or the stand-in's account hash (SQLite).
void checkSystemManager(Database& db, const QString& password);

// The System Manager's account work, in one transaction on `admin` (SQLite:
// the file opened with openSqliteFile; PostgreSQL: an account that may
// create roles and act as zv). addAccount checks the account as create
// checks the first one (name, level, segregation code, the name not taken in
// the user list nor, on PostgreSQL, as a role; SQLite: nor as a password
// left without its user-list row) and makes its login; on PostgreSQL the
// account may connect to the database. A segregation code that has no views
// yet gets them; a code is refused as a name is (the names the servers
// reserve). changeAccount refuses a name that is not in the user list, a
// change of the System Manager's level, rights or code (its password and
// full name may change), and a change that would leave no account but the
// System Manager's at level 5 with every task right and every segregation.
// Both throw DbException (Kind::Other, with what is wrong, when refused;
// nothing is changed then).
void addAccount(Database& admin, const Account& account);
void changeAccount(Database& admin, const QString& name, const AccountChange& change);

// Retires an account of the user list (someone who leaves the laboratory):
// it can no longer log on, and its row stays, so that the records it made
// keep its name and the reports its full name. PostgreSQL: its role may no
// longer log in (NOLOGIN; `admin` an account that may create roles); SQLite:
// its password hash is kept behind the retired mark. Its name stays taken.
// Refused (DbException, Kind::Other, nothing changed) for a name that is not
// in the user list, the System Manager, an account retired already, and the
// last account (not retired) with level 5, every task right and every
// segregation. A change of a retired account's password keeps it retired.
void retireAccount(Database& admin, const QString& name);
// Whether the account of the user list is retired.
bool isRetired(Database& db, const QString& name);

// PostgreSQL: who may connect to the stand-in database that `db` is
// connected to. Always false (nothing to do) on SQLite.
//   connectOpenToEveryRole: every role of the server may (PUBLIC holds
//   CONNECT), as on a database made before creation took it back. Read from
//   the catalog, so any account may ask.
//   mayChangeConnect: whether `role` may change that (the database's owner,
//   a member of its owner, or a superuser).
//   keepConnectToAccounts: takes CONNECT from PUBLIC and gives it to zv, the
//   report group and every account of the user list that is a role of the
//   server, in one transaction on `db` (an account that may change it).
//   False when there was nothing to do.
//   `alsoKeep`: roles that keep CONNECT as well (given it by name).
//   rolesLosingConnect: the roles that use the database today and would
//   lose CONNECT by keepConnectToAccounts: connected to it now, owning or
//   granted anything in it, named in the user list otherwise than a role
//   tessaly-db makes (in capitals), or members of the server's roles that
//   read or watch every database (backups, reporting, monitoring); not
//   superusers, nor roles that keep it (the laboratory's, their members,
//   the owner's). The server says who keeps it: the change is made in a
//   savepoint on `db` (an account that may make it), looked at and taken
//   back. Empty when there is nothing to change.
bool connectOpenToEveryRole(Database& db);
bool mayChangeConnect(Database& db, const QString& role);
bool keepConnectToAccounts(Database& db, const QStringList& alsoKeep = {});
QStringList rolesLosingConnect(Database& db);

// The name under which programs and tessaly-db take turns changing the own
// tables and the database's rights (platform::Database::lockForWrite, in the
// transaction of the change).
QString ownTablesLock();

// SQLite: what a file holds, read without writing it or making any file
// beside it (opened read-only as a file that nothing writes).
enum class FileContent { Missing, Empty, StandIn, Other };
FileContent sqliteFileContent(const QString& path);


// True when the database holds the stand-in schema.
bool exists(Database& db);

// The most characters a text column of a stand-in table holds; 0 when it
// takes any number (or there is no such column).
int textColumnSize(const QString& table, const QString& column);

// A fingerprint of the schema and the demo data definitions: it changes when
// either changes (the test fixtures key their template databases on it).
QString fingerprint();

} // namespace tsl::schema::standin
