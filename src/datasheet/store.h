#pragma once
// The one store of datasheets: it loads a datasheet (by key or by name) and
// saves one, on the connection it is given. It shows nothing, asks nothing
// and keeps no state between calls: a failure comes back as a value, with
// the failed statement and the engine's errors for the error log.
//
//   ds::DatasheetStore store(*core::session().MainConnection);
//   const ds::LoadResult r = store.loadByKey(key);
//   if (r.failure) ...                  // the database failed
//   else if (!r.datasheet) ...          // not stored
//   else use(*r.datasheet);
//
// A load reads the header and the steps in one read transaction, so that a
// save of another user in between never mixes two versions. A save replaces
// the header and the steps in one transaction; two saves of one datasheet
// take turns (the first holds the datasheet until it commits).
#include "core/errors.h"
#include "datasheet/cell_limits.h"
#include "datasheet/model.h"
#include "platform/db_error.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tsl::platform { class Database; }

namespace tsl::ds {

// A value that the save would write longer than its stored column holds.
struct OverlongValue {
    int row = -1;            // the step's row; -1 for a header field
    StoredText label;        // the step's label (a header field: none)
    QString caption;         // the English caption of the field or grid column
    int length = 0;          // characters the value holds
    int size = 0;            // characters the column holds
    bool operator==(const OverlongValue&) const = default;
};

// A value that holds a control character no datasheet may hold (any but
// tab, CR and LF): the engines treat them apart (a NUL cannot reach a
// server at all), so none is ever sent.
struct UnstorableValue {
    int row = -1;            // the step's row; -1 for a header field
    StoredText label;        // the step's label (a header field: none)
    QString caption;         // the English caption of the field or grid column
    int code = 0;            // the character's code
    bool operator==(const UnstorableValue&) const = default;
};

// The approval of a stored datasheet as it was read: what the approval
// manager writes (the flag, the approver, the day of the approval and the
// notes). A designer's save replaces it (the datasheet is stored anew: not
// approved while approval is on, without notes), so one given or changed
// after the saver read the datasheet is told before it is replaced
// (SaveOptions::replacesApproval).
struct StoredApproval {
    bool approved = false;
    QString approver;
    QDate approvedOn;
    QString notes;
    bool operator==(const StoredApproval&) const = default;
};

// Why a load or a save failed.
struct StoreFailure {
    // Where a save failed: before writing (values longer than their columns,
    // in `overlong`), before or in the header row, in the steps, or at the
    // commit; or before writing because another save replaced the version
    // this one was to replace (Conflict), or because that version was
    // deleted since (Deleted), or because its approval changed since it was
    // read (Approval). A load fails in Header.
    enum class Stage { Values, Header, Steps, Commit, Conflict, Deleted, Approval };
    Stage stage = Stage::Header;
    QString statement;               // the statement that failed (empty: none)
    core::ErrorInfo info;            // number and description
    platform::DbErrorList errors;    // the engine's errors (empty: none)
    QList<OverlongValue> overlong;   // Values: what does not fit
    QList<UnstorableValue> unstorable;   // Values: what holds a control character
    QList<CellExcess> excess;        // Values: a Resolution its integer column may not hold
    // Conflict: the account that stored the version now stored, and when.
    // Approval: the account that last changed the approval, and when.
    QString savedBy;
    QDateTime savedAt;
    // Approval: the approval stored now.
    StoredApproval approval;
};

struct LoadResult {
    // The datasheet; nullopt when it is not stored (or the load failed).
    std::optional<Datasheet> datasheet;
    // Its approval as read with it.
    StoredApproval approval;
    std::optional<StoreFailure> failure;
};

struct SaveOptions {
    // Approval of datasheets is on: every save stores the datasheet as not
    // approved (AppOptions.EnableApproval).
    bool approvalRequired = false;
    // The SaveCount of the stored version this save replaces, as its saver
    // read it (a Null count is 0). When the datasheet stored under the key
    // holds another count, another save came between: nothing is written
    // and the save fails with Stage::Conflict, naming that save. When none
    // is stored under the key any more, it was deleted since it was read:
    // nothing is written (it does not come back under its old key) and the
    // save fails with Stage::Deleted. Unset: the save replaces whatever is
    // stored (a datasheet of a new key).
    std::optional<int> replacesSaveCount;
    // The approval of that version as its saver saw it (read with it, or
    // stored by its own last save). An approval given, withdrawn or noted
    // since (in the approval manager, which leaves SaveCount as it is) is
    // not replaced unseen: nothing is written and the save fails with
    // Stage::Approval, naming the approval now and who changed it when. The
    // saver, once told, saves again with that approval as seen. Unset: not
    // checked.
    std::optional<StoredApproval> replacesApproval;
};

struct SaveResult {
    // The key the datasheet was (or was to be) stored under: its own, or a
    // new one when it had none.
    QString key;
    // The approval the save stored (nothing when it failed).
    StoredApproval approval;
    std::optional<StoreFailure> failure;
    bool ok() const { return !failure; }
};

class DatasheetStore {
public:
    explicit DatasheetStore(platform::Database& db) : db_(db) {}

    // The datasheet of a key or of a name. A stored column without a value
    // leaves the field of `base` as it is (header) or gives a Null cell
    // (steps); number columns written with a decimal comma read in the point
    // form. The link holds the stored source (for a document its key).
    LoadResult loadByKey(const QString& key, const DS_InfoType& base = DS_InfoType());
    LoadResult loadByName(const QString& name, const DS_InfoType& base = DS_InfoType());

    // Replaces the stored datasheet of ds.key (a new key when it has none)
    // by `ds`, header and steps, in one transaction (see replacesSaveCount
    // for a version stored meanwhile by another save); nothing is stored when
    // any statement fails. The link must hold the stored source (for a
    // document its key). A datasheet without a name or without steps is not
    // saved, nor one holding a value longer than its column (overlongValues),
    // a control character (StoreFailure::unstorable) or a Resolution that is
    // not a whole number of places up to MaxResolution (StoreFailure::excess):
    // that is refused before anything is written, whatever the engine would
    // have done with it.
    SaveResult save(const Datasheet& ds, const SaveOptions& options);

    // The key of the instruction document of a title (empty when there is
    // none). Throws platform::DbException.
    QString documentKey(const QString& title);
    // The title of the instruction document of a key (empty when there is
    // none). Throws platform::DbException.
    QString documentTitle(const QString& key);

private:
    LoadResult load(const QString& where, const QVariant& value, const DS_InfoType& base);
    platform::Database& db_;
};

// The values the save would write longer than their columns hold: header
// fields first, then the steps by row and column. The sizes are those of the
// own tables' definitions (schema/own_tables.h).
QList<OverlongValue> overlongValues(const Datasheet& ds);
// The most characters a grid column (Col) of a step stores; 0 for a column
// without such a limit (the type, the resolution, the spare column).
int stepColumnSize(int col);
// One line per value, translated: the row and label of its step (a header
// field: nothing) and the caption, with its length and the most its column
// holds; the lines joined by CR LF.
QString overlongLines(const QList<OverlongValue>& values);
// The start of such a line: "Row 2 (1.02), " translated; nothing for a
// header field (row -1).
QString stepLineStart(int row, const StoredText& label);
// Whether a value may not hold the character: a control character other
// than tab, CR and LF.
bool isUnstorableCharacter(QChar c);
// One line per value a save refused for a control character
// (StoreFailure::unstorable), translated, as overlongLines names them, with
// the character's code.
QString unstorableLines(const QList<UnstorableValue>& values);

// Step rows written by one insert statement: on a server, enough to save most
// round trips; on SQLite, whose cost per bound value grows with their number
// in a statement, few.
int rowsPerInsert(const platform::Database& db);

} // namespace tsl::ds
