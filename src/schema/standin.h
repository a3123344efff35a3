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

// Creates the stand-in schema in an empty database, in one transaction where
// the engine allows it.
//   SQLite: `admin` is Database::openSqliteFile(path, true).
//   PostgreSQL: `admin` is a connection of an account that may create roles,
//   schemas and extensions, to the target database.
// Roles of the cluster (PostgreSQL) are created when missing and kept as they
// are when they exist, save the first account's, which must not exist yet
// (its password would not be the one given). Without the demo data set the
// database gets its version row, field colours and field definitions
// (startStatements) and the first account when one is named. Throws DbException; refuses
// (Kind::Other) a database that already holds the stand-in schema.
void create(Database& admin, const CreateOptions& options);

// PostgreSQL: creates a role that may log on, unless a role of that name
// exists (then it stays as it is). The password travels as its SCRAM-SHA-256
// verifier (Database::passwordVerifier), never in clear. Throws DbException.
void createLoginRole(Database& admin, const QString& name, const QString& password);

// True when the database holds the stand-in schema.
bool exists(Database& db);

// The most characters a text column of a stand-in table holds; 0 when it
// takes any number (or there is no such column).
int textColumnSize(const QString& table, const QString& column);

// A fingerprint of the schema and the demo data definitions: it changes when
// either changes (the test fixtures key their template databases on it).
QString fingerprint();

} // namespace tsl::schema::standin
