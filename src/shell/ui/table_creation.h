#pragma once
// The interactive creation of Tessaly's own tables: the first-time creation
// under the System Manager's log-on and the routine of one table, which says
// what failed in a message. The messages of a creation are shown after its
// transaction has ended, never while it is open.
#include "core/errors.h"
#include "schema/delete_patch.h"
#include "schema/own_tables.h"

#include <QString>
#include <functional>
#include <vector>

#include "platform/database.h"

namespace tsl::shell {

using schema::OwnTable;

// What the routine of one table did: whether the table was made (its digit
// belongs to the progress code) and the messages and error reports to show
// once the transaction has ended, in order.
struct TableRoutineOutcome {
    bool created = false;
    std::vector<std::function<void()>> notices;
};

// Creates one table with its comment and grants on `owner` (opened as zv); a
// failed create or grant gives its message. The options table also gets its
// first row; a failure of that insert is thrown to the caller. It drops
// nothing: an existing table is never made again (see createMissingTables).
TableRoutineOutcome createTableRoutine(platform::Database& owner, OwnTable t);

// Shows the notices of routines, in order.
void showNotices(const std::vector<TableRoutineOutcome>& outcomes);

// The progress code of routines: the digits of the tables made, in order.
QString progressOf(const std::vector<std::pair<OwnTable, TableRoutineOutcome>>& outcomes);

// The name under which the programs' creations and upgrades of the own
// tables take turns (platform::Database::lockForWrite, in the transaction
// of the change; on SQLite that transaction holds the whole database).
QString ownTablesLock();

// Begins a write transaction on `owner` holding the own tables' lock. Where
// another workstation holds it (preparing the tables, building an index),
// the main window says so while this program waits for it
// (mainWindowActions().waitNotice), and takes the word away once it has the
// lock. Inside a transaction already: a savepoint, and the lock waited for.
platform::Transaction beginUnderOwnTablesLock(platform::Database& owner);

// A patch run of the delete procedures whose outcome is shown later, once
// the caller's transaction has ended (no window is shown while it is open).
struct PatchRun {
    schema::PatchOutcome outcome = schema::PatchOutcome::NothingToDo;
    bool failed = false;
    bool rolledBack = true;      // a failure of the batch, which was rolled back
    core::ErrorInfo error;
};

// What a creation did, to be said once its transaction has ended.
struct CreationRun {
    // The routines run, in order: one for each table that was missing.
    std::vector<std::pair<OwnTable, TableRoutineOutcome>> made;
    // Every table asked for exists now (made here, or found made).
    bool complete = false;
    PatchRun patch;
};

// Makes those tables of `order` that are missing on `owner` (opened as zv)
// when the own tables' lock is held: another program at the same prompt may
// have made them, and saved in them, since this one looked. The tables are
// made together or not at all, in one transaction, and with `patchProcedures`
// the asset product's delete procedures are patched in it once all exist.
CreationRun createMissingTables(platform::Database& owner, const QList<OwnTable>& order, bool patchProcedures);

// The first-time creation: asks for the System Manager, opens the owner's
// connection on the session's data source, creates the five tables in one
// transaction with the patch of the asset product's delete procedures (so
// that the tables never stand without it) and reports the outcome. May log out or end the program through the main window's actions.
// Returns true when the five tables exist; `progress` (when given) receives
// the progress code of the tables this run made ("12367" when it made all).
bool Create_All_Tables(QString* progress = nullptr);

// Runs the patch on `owner` and catches its failure.
PatchRun runDeletePatch(platform::Database& owner);
// Shows what a run did: "Modification succeded" when it changed the
// procedures; a failure through the error report and, when the batch was
// rolled back, "Modification did not succeed. Transcation rolled back".
void reportDeletePatch(const PatchRun& run);

// The interactive patch of the delete procedures (the log-on check's step
// for a procedure still without the block): runs it and reports it.
void Init_Procedures(platform::Database& owner);

} // namespace tsl::shell
