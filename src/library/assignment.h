#pragma once
// Assigning datasheets to assets: the datasheets that may be assigned, the
// assets of the user's segregation with their default datasheet (the field
// I4241), and where Save writes it. The window is frm_Assign_Datasheets
// (library/ui/frm_Assign_Datasheets.h).
#include "library/batch_rows.h"

#include <QList>
#include <QString>

namespace tsl::platform { class Dialect; }

namespace tsl::library {

// Whether the logged-on user may write the default datasheet of assets (the
// right decided at log-on from the field's security levels). Checked when
// the window opens and again when it saves.
bool mayAssign();

// The datasheet list: with approval enabled only approved datasheets and no
// notes column, else every datasheet with its approval notes. The column
// "Interval" shows the interval and its type letter ("90 M").
QString assignDatasheetSql(bool enableApproval, const platform::Dialect& d);
// The user's assets (asset number, default datasheet, manufacturer, model,
// serial number) with their hidden key.
QString assignAssetSql(const QString& segregation, const platform::Dialect& d);

// The shown columns of the asset list.
namespace AssetCol {
constexpr int AssetNumber = 0;   // I4201
constexpr int Datasheet = 1;     // I4241
} // namespace AssetCol

// Reads both lists and sets their columns (captions translated; the asset
// captions are the asset product's field titles). The assets come sorted by
// asset number. Throws platform::DbException when a statement fails.
void loadAssignDatasheets(platform::Database& db, bool enableApproval, BatchRows& datasheets);
void loadAssignAssets(platform::Database& db, const QString& segregation, BatchRows& assets);

// Where Save writes the assets: the inventory, each row only while it lies
// in the user's segregation and still holds the asset number, the model and
// the default datasheet it was read with (the other columns shown, such as
// the manufacturer and serial number, are not compared).
BatchRows::Target assignTarget(const QString& segregation, const platform::Dialect& d);
// Save: writes the asset rows' pending edits there (BatchRows::save) and
// answers the rows left. Refuses a user who may not assign (mayAssign)
// before writing anything: platform::Failure (ErrPermissionDenied), the
// edits still pending.
SkippedRows saveAssignments(platform::Database& db, BatchRows& assets, const QString& segregation);
// The same taken apart, for a write on another connection: refuses as
// saveAssignments does, then gives the pending edits to write (run them,
// then assets.markWritten).
BatchWrite assignmentWrite(const BatchRows& assets, const QString& segregation, const platform::Dialect& d);

// The shown asset rows get the datasheet name (assign) or Null (un-assign).
void assignDatasheet(BatchRows& assets, const QList<int>& rows, const QString& datasheetName);
void unassignDatasheet(BatchRows& assets, const QList<int>& rows);

} // namespace tsl::library
