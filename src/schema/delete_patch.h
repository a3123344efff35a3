#pragma once
// The patch of the asset product's delete procedures. Earlier versions of
// Tessaly kept per-step results in a table of their own, tsl_Results, keyed
// by the asset key mtag and the calibration key ctag. So that deleting an
// asset or a calibration in the asset product also removes those rows, its
// procedures zv_inv_delete and zv_cal_delete are re-created once with an added
// block that deletes the matching tsl_Results rows whenever that table exists.
//
// On PostgreSQL the procedures are functions of the owner zv. SQLite has no
// stored procedures (the asset product's logic is C++ there), so there is
// nothing to patch: the procedures are "not found" and left alone.
#include <QString>

namespace tsl::platform { class Database; }

namespace tsl::schema {

// What the patch found and did.
enum class PatchOutcome {
    NothingToDo,   // both patched already, or not found
    Patched        // at least one procedure was re-created
};

// The text a procedure's definition holds once patched (compared in lower case).
inline QString patchMarker() { return QStringLiteral("zv.tsl_results"); }
// The prefix of the comment of a patched procedure.
inline QString patchCommentPrefix() { return QStringLiteral("July 2004: TSL: "); }

// The definition `definition` (a CREATE OR REPLACE FUNCTION text of a
// PL/pgSQL function) with the block that deletes the tsl_Results rows whose
// column `keyColumn` ("mtag" or "ctag") equals the function's argument number
// `argNumber` inserted at the start of its body. Empty when the text has no
// body to patch.
QString patchedDefinition(const QString& definition, const QString& keyColumn, int argNumber);

// Whether a procedure still lacks the block (and can take it): read from
// the catalog, so the user's own connection may ask. Always false on SQLite.
bool deleteProceduresNeedPatch(platform::Database& db);

// Patches both procedures on `owner` (opened as zv) in one transaction (a
// savepoint when the caller's transaction is open); a procedure already
// patched or not found is left out. Throws platform::DbException on failure
// (the transaction is rolled back).
PatchOutcome patchDeleteProcedures(platform::Database& owner);

// A text that changes when the patch changes (the test fixtures key their
// template databases on it).
QString deletePatchFingerprint();

} // namespace tsl::schema
