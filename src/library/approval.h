#pragma once
// The datasheet approval manager's data: the list of every stored datasheet
// with its approved flag and approval notes, the columns the grid shows and
// edits, and where Save writes them. The window is frm_ApproveDS
// (library/ui/frm_ApproveDS.h).
#include "library/batch_rows.h"

#include <QString>

namespace tsl::library {

// Whether the logged-on user may approve datasheets: a user above level 3
// while approval is enabled in the options. Checked when the manager opens
// and again when it saves.
bool mayApprove();

// The list statement: the nine shown columns in the program's order, the
// hidden key the rows are written back by and the hidden SaveCount of the
// version read (a designer's save stores the datasheet anew, counted on).
QString approvalListSql();

// Shown columns of the approval list.
namespace ApprovalCol {
constexpr int Approved = 0;
constexpr int ApprovalNotes = 1;
constexpr int DatasheetName = 2;
} // namespace ApprovalCol

// Reads the list into rows and sets its columns: captions (translated), the
// approved flag as a check box, the notes locked (they are edited in the notes
// editor), every other column editable within its stored length; the whole
// notes and comments are the tips of their cells. Throws
// platform::DbException when the statement fails.
void loadApprovalList(platform::Database& db, BatchRows& rows);

// Where Save writes the approval list: a row only while it is the version
// the list showed (its SaveCount and every shown column as read); a row
// left names the last save by Who_Modified and When_Modified.
BatchRows::Target approvalTarget();
// Save: writes the list's pending edits there (BatchRows::save) and answers
// the rows left, which no approval of this save reaches. Refuses a user who
// may not approve (mayApprove) before writing anything: platform::Failure
// (ErrPermissionDenied), the edits still pending.
SkippedRows saveApprovals(platform::Database& db, BatchRows& rows);

// The largest approval note the notes editor takes.
constexpr int ApprovalNotesMaxLength = 64000;

} // namespace tsl::library
