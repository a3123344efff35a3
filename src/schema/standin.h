#pragma once
// The asset product's stand-in database: the tables, views and procedures of
// the asset-management product that Tessaly reads and writes, for both
// engines, and its demo data set. The command tessaly-db and the test
// fixtures create it through these functions. (What a session needs of it at
// run time, the SQLite account check, the segregation views and the due-date
// procedure, is in platform/standin.h.)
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
};

// What a create made that a later step's failure must take back: the roles
// this run created (PostgreSQL; roles that existed stay) and the schemas.
struct Created {
    QStringList roles;
    QStringList schemas;
    bool extension = false;   // citext, made in this database by the run
};

// The task rights of an account (TaskPermission): the bits the program reads,
// ten digits of a 16-bit mask.
namespace tasks {
constexpr qint64 design = 512, calibrate = 256, erase = 128, reports = 4;
constexpr qint64 all = design | calibrate | erase | reports;
// "design,calibrate,delete,reports" (any of them, or "none") to the mask;
// false on a word that is none of them.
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
Created create(Database& admin, const CreateOptions& options);

// Takes back what create made (drops its schemas and the roles it created)
// after a later step failed. PostgreSQL only; SQLite's caller removes or
// empties the file. Throws DbException.
void undoCreate(Database& admin, const Created& made);

// Refuses (DbException, Kind::Refused) unless `password` is the System
// Manager's (zv) password of the database that `db` is connected to: the
// server checks it (PostgreSQL), or the stand-in's account hash (SQLite).
void checkSystemManager(Database& db, const QString& password);

// The System Manager's account work, in one transaction on `admin` (SQLite:
// the file opened with openSqliteFile; PostgreSQL: an account that may
// create roles and act as zv). addAccount checks the account as create
// checks the first one (name, level, segregation code, the name not taken in
// the user list nor, on PostgreSQL, as a role) and makes its login; a
// segregation code that has no views yet gets them. changeAccount refuses a
// name that is not in the user list. Both throw DbException (Kind::Other,
// with what is wrong, when refused; nothing is changed then).
void addAccount(Database& admin, const Account& account);
void changeAccount(Database& admin, const QString& name, const AccountChange& change);


// True when the database holds the stand-in schema.
bool exists(Database& db);

// The most characters a text column of a stand-in table holds; 0 when it
// takes any number (or there is no such column).
int textColumnSize(const QString& table, const QString& column);

// A fingerprint of the schema and the demo data definitions: it changes when
// either changes (the test fixtures key their template databases on it).
QString fingerprint();

} // namespace tsl::schema::standin
