#pragma once
// Tessaly's own tables in the asset product's database: their definitions on
// each engine, the routines that create them on the owner's connection, the
// first options row, and the first-time creation under the System Manager's
// log-on.
//
// Schema changes always run on a connection opened as the owner zv, never on
// the user's MainConnection.
#include <QList>
#include <QString>
#include <QStringList>

namespace tsl::platform { class Database; }

namespace tsl::shell {

enum class OwnTable { DatasheetMgr, Documents, DatasheetDetails, Viewers, Options };

// The five, in the order of the first-time creation (the header table before
// its details).
const QList<OwnTable>& allOwnTables();
// The table's name as the program spells it ("tsl_DatasheetMgr", ...).
QString ownTableName(OwnTable t);
// The digit the table's creation adds to the progress code.
QChar progressDigit(OwnTable t);
// The progress code of a complete first-time creation.
inline QString completeProgress() { return QStringLiteral("12367"); }

// The statements that create one table on the engine of `owner`: the CREATE
// TABLE, then its comment, triggers and the like (each one statement).
QStringList createStatements(const platform::Database& owner, OwnTable t);
// The CREATE TABLE statement alone, optionally under another name of the
// owner (for a table that is rebuilt).
QString createTableStatement(const platform::Database& owner, OwnTable t, const QString& asName = QString());
// The names of the table's columns in their order, audit columns included.
QStringList ownColumnNames(OwnTable t);
// The grant statements of one table (none on SQLite, which has no accounts).
QStringList grantStatements(const platform::Database& owner, OwnTable t);
// The statements that keep the audit columns of a table ("who" and "when"
// of the last change) up to date on every update.
QStringList auditStatements(const platform::Database& owner, OwnTable t);

// Runs one statement of a schema change (a SQLite trigger included, whose
// body holds statements of its own). Throws platform::DbException.
void runSchemaStatement(platform::Database& db, const QString& sql);

// Creates all five tables with their comments and grants and the first
// options row on the owner's connection, and patches the asset product's
// delete procedures, in one transaction; any failure
// rolls everything back and is thrown (platform::DbException). No window is
// shown. This is what the database command and the test fixtures use.
void createAllOwnTables(platform::Database& owner);

// The table routines of the interactive creation. Each drops and creates
// one table with its comment and grants on `owner` (opened as zv), shows a
// message when the create or the grant fails and records its digit in
// DlgResult ("1" replaces the text, the others are appended).
// CreateTable_Options also inserts the first options row; a failure of that
// insert is thrown to the caller.
void CreateTable_DatasheetMgr(platform::Database& owner);
void CreateTable_Documents(platform::Database& owner);
void CreateTable_Datasheets(platform::Database& owner);   // tsl_DatasheetDetails
void CreateTable_Viewers(platform::Database& owner);
void CreateTable_Options(platform::Database& owner);
// The routine of one table.
void createTableRoutine(platform::Database& owner, OwnTable t);

// The first-time creation: asks for the System Manager, opens the owner's
// connection on the session's data source, creates the five tables in one
// transaction, patches the asset product's delete procedures and reports the
// outcome. May log out or end the program through the main window's actions.
// Returns true when the five tables were created ("12367").
bool Create_All_Tables();

} // namespace tsl::shell
