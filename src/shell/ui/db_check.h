#pragma once
// The check of Tessaly's own tables at every log-on: missing tables are
// created under the System Manager's account, and tables of earlier versions
// get the columns of this version. Also the two developer items of the Tools
// menu that drop the tables and run the check again.
#include "shell/ui/table_creation.h"

#include <QString>
#include <QStringList>

namespace tsl::platform { class Database; }

namespace tsl::shell {

// How a check or an upgrade step ended.
enum class CheckOutcome {
    Done,        // went through (whatever it had to do)
    Skipped,     // an upgrade step that did nothing (no System Manager password)
    LoggedOut,   // the session was logged out
    Ended,       // the program is to end
    Failed       // a failure was reported
};

// Catalog lookups on a connection, in the owner zv. On PostgreSQL they read
// pg_catalog, which lists tables whatever the user's grants on them.
bool ownerTableExists(platform::Database& db, const QString& table);
bool ownerColumnExists(platform::Database& db, const QString& table, const QString& column);
// The own tables that exist (compared by their whole names, without case).
QList<OwnTable> existingOwnTables(platform::Database& db);

// Makes a connection take up schema changes that another connection made
// (SQLite keeps each connection's copy of the schema until a statement finds
// it stale; a SELECT * prepared on the stale copy then reads wrong columns
// through Qt's driver). Nothing to do on PostgreSQL.
void refreshSchema(platform::Database& db);

// The check run at every log-on, on the session's MainConnection. When it
// creates the tables for the first time, `progress` (when given) receives
// the progress code of the creation ("12367" when complete).
CheckOutcome Init_Database(QString* progress = nullptr);

// Shows the System Manager log-on before missing tables are created; logs
// out when it is cancelled.
void Get_ZV_Password();

// The upgrade steps (each on its own owner connection).
CheckOutcome Update_Database_2_0();
CheckOutcome Patch_AutoRenumber();
CheckOutcome Patch_Options_1();
// Patches the asset product's delete procedures when the check finds one
// without the block; a cancelled System Manager log-on skips it until the
// next log-on.
CheckOutcome Patch_DeleteProcedures();
// Takes back from every account but the owner the right to change the users
// and the field definitions (a database made before they were kept for the
// owner), and says so; a cancelled System Manager log-on skips it until the
// next log-on.
CheckOutcome Patch_OwnerRights();
// Creates the indexes of this version that the own tables lack (a database
// made before they were part of the tables), and says so; a cancelled System
// Manager log-on skips it until the next log-on.
CheckOutcome Patch_Indexes();
// Brings a stand-in asset database made by an earlier version up to this
// one (schema/standin_upgrade.h): its current-record marking and the indexes
// it needs (among them the one the customers' segregation view reads; the
// views themselves are not touched); a cancelled System Manager log-on
// skips it until the next log-on.
CheckOutcome Patch_StandIn();
// Lets only the laboratory's own accounts connect to a PostgreSQL database
// that every role of the server may still connect to (made before creation
// took that back), and says so; a cancelled System Manager log-on skips it
// until the next log-on.
CheckOutcome Patch_ConnectRights();
// Whether Patch_ConnectRights has something to do that the System Manager
// may do: every role may connect, and zv may change that (zv owns the
// database, is a member of its owner or a superuser; where it may not, only
// the database's owner can, by hand). Always false on SQLite.
bool connectOpenToEveryRole(platform::Database& db);
// The indexes of this version missing from the own tables that exist.
QList<schema::OwnIndex> missingOwnIndexes(platform::Database& db);
bool ownerIndexExists(platform::Database& db, const QString& index);
// Whether another account than the owner may still change the users or the
// field definitions (PostgreSQL; always false on SQLite, which has no
// accounts).
bool ownerOnlyRightsOpen(platform::Database& db);

// The statements of the version 2.0 upgrade on the engine of `db`, in order
// (an empty entry changes nothing). On SQLite the entry that would change a
// column's null rule or default is a rebuild of the header table, written
// "rebuild tsl_DatasheetMgr".
QStringList update20Statements(const platform::Database& db);
// The header table as it stands now rebuilt with the definition of this
// version, its rows kept (SQLite, which cannot change a column in place).
void rebuildDatasheetMgr(platform::Database& owner);

// Developer items of the Tools menu.
// "(tmp) Drop Tables": only when the "\Drop" switch was given. Drops the five
// tables with the development account of the settings, logs out and ends
// the program.
void mnuDropTables_Click();
// "(tmp) Initilize Database": runs the check.
void mnuInitDB_Click();
// Whether the Drop Tables item is shown (the "\Drop" switch).
bool dropTablesVisible();
// The development account of Drop Tables, from the per-user settings
// (group "Developer"; defaults are the database installation's own).
QString dropTablesUser();
QString dropTablesPassword();

} // namespace tsl::shell
