/*
 * Carries out the main window's two deletion commands. Each one checks the right to delete and
 * that the list is not empty, then lets the user choose rows keyed by their version in a row
 * chooser. It asks for confirmation, deletes through library/deletion on the main connection, and
 * then warns about rows another user saved meanwhile or reports success. The helpers here build
 * the shared messages. Any failure in a command is caught and reported under that command's name.
 */
#include "library/ui/deletion_commands.h"

#include "core/errors.h"
#include "core/lookups.h"
#include "core/main_window_actions.h"
#include "core/ui/row_chooser.h"
#include "core/state.h"
#include "core/translation.h"
#include "library/deletion.h"
#include "library/ui/window_parts.h"
#include "platform/database.h"
#include "platform/prompter.h"

namespace tsl::library {

using core::Translate;

namespace {

// Named icon codes that are passed to core::sMsgBox in place of bare numbers.
enum : int { Critical = 16, Exclamation = 48, Information = 64 };

void refuse() {
    core::sMsgBox(QStringLiteral("You are not allowed to delete datasheets or instruction documents."), Exclamation,
                  QStringLiteral("Notice"));
}

// An OK/Cancel question with Cancel as the default button; true for OK.
bool confirm(const QString& text, const QString& title, platform::MsgIcon icon, QWidget* parent) {
    platform::MessageRequest r;
    r.text = text;
    r.title = title;
    r.icon = icon;
    r.buttons = platform::MsgButtons::OKCancel;
    // Index 1 is the second button of OKCancel, so Return on its own answers Cancel and nothing is
    // deleted.
    r.defaultButton = 1;
    return platform::prompter().message(r, parent) == platform::MsgAnswer::OK;
}

// The user's rights are applied again however the command ends.
struct RightsAgain {
    // Runs the main window's getTasks action from the destructor, so every return and any
    // exception that leaves the try block applies the rights again.
    ~RightsAgain() { core::runAction(core::mainWindowActions().getTasks); }
};

std::optional<core::ChooserResult> choose(const core::RowChooser& chooser, const core::ChooserRequest& req,
                                          QWidget* parent) {
    // An unset RowChooser falls back to core::chooseRow over parent; a set one is called with the
    // same request instead.
    return chooser ? chooser(req) : core::chooseRow(req, parent);
}

// Names the rows another user saved since the list was read, which were
// not deleted; true when there were any.
bool sayLeft(const SkippedRows& left, int deleted, const QString& heading, const QString& others, QWidget* parent) {
    if (left.isEmpty()) return false;
    platform::MessageRequest r;
    // The closing sentence about the other items being deleted is added only when at least one row
    // was deleted; otherwise an empty string is passed.
    r.text = skippedRowsText(left, heading, deleted > 0 ? others : QString());
    r.title = Translate(QStringLiteral("Warning"));
    r.icon = platform::MsgIcon::Exclamation;
    platform::prompter().message(r, parent);
    return true;
}

void refuseLinked(int linking, int chosen) {
    // The message depends on the counts: a single chosen document gets the instruction-document
    // text whatever the number of links; several chosen with one linking datasheet get the
    // singular text; otherwise the count is spelled out, e.g. 3 gives "...as they are used by 3
    // datasheets.".
    if (chosen == 1) {
        core::sMsgBox(QStringLiteral("The instruction document cannot be deleted as it is used by 1 or more datasheets"),
                      Critical, QStringLiteral("Warning..."));
    } else if (linking == 1) {
        core::sMsgBox(QStringLiteral("The document cannot be deleted as it is used by 1 datasheet."), Critical,
                      QStringLiteral("Warning..."));
    } else {
        platform::MessageRequest r;
        r.text = Translate(QStringLiteral("The documents cannot be deleted as they are used by")) + QLatin1Char(' ') +
                 QString::number(linking) + QLatin1Char(' ') + Translate(QStringLiteral("datasheets."));
        r.title = Translate(QStringLiteral("Warning"));
        r.icon = platform::MsgIcon::Critical;
        platform::prompter().message(r);
    }
}

} // namespace

void mnuDeleteDatasheet_Click(QWidget* parent, const core::RowChooser& chooser) {
    try {
        // The rights check comes before the count, so a user without rights sees the refusal even
        // when there is nothing to delete.
        if (!mayDelete()) {
            refuse();
            return;
        }
        if (core::Get_Row_Count(QStringLiteral("zv.tsl_DatasheetMgr")) == 0) {
            core::sMsgBox(QStringLiteral("No Datasheets are available"), Exclamation, QStringLiteral("Notice"));
            return;
        }
        core::ChooserRequest req;
        req.sql = datasheetDeleteListSql();
        // The key of each row's version: a datasheet saved again after the
        // list was read is not deleted unseen.
        req.keyColumn = QStringLiteral("Datasheet_Version");
        req.hiddenColumns = QStringList{QStringLiteral("Datasheet_ID"), QStringLiteral("Datasheet_Version")};
        req.setColumnCaptions = true;
        req.translateCaptions = true;
        req.caption = Translate(QStringLiteral("Delete Datasheet"));
        req.multiSelect = true;
        req.readOnly = true;
        // Width in twips; at the 15 twips a pixel the approval window's sizes use, this is about
        // 893 pixels, with half the screen's height.
        req.widthTwips = 13400;
        req.heightOfScreen = 0.5;

        // The toolbar goes off before RightsAgain exists, so the early returns above leave it
        // untouched, and every way out below applies the rights again.
        core::Toolbar_enabled(false);
        RightsAgain again;
        const std::optional<core::ChooserResult> answer = choose(chooser, req, parent);
        // Closing the chooser or choosing nothing ends the command without a message.
        if (!answer || answer->SelectedKeys.isEmpty()) return;
        const core::ChooserResult& chosen = *answer;
        const QList<ChosenDatasheet> versions = chosenDatasheets(chosen.SelectedKeys);
        // n counts the versions parsed from the chosen keys; it picks the plural or singular
        // question and result text.
        const int n = int(versions.size());
        // The question names what the deletion strands: hibernated
        // calibrations that could no longer be resumed, and the assets
        // whose default datasheet goes.
        const QString leftBehind = leftBehindText(leftBehindBy(*core::mainConnection(), keysOf(versions)));
        if (n > 1) {
            if (!confirm(Translate(QStringLiteral("Really delete the")) + QLatin1Char(' ') + QString::number(n) +
                             QLatin1Char(' ') + Translate(QStringLiteral("selected datasheets?")) + leftBehind,
                         QStringLiteral("Tessaly"), platform::MsgIcon::Question, parent))
                return;
        } else {
            // For a single datasheet, the label is built from the chosen row's fields, split at
            // the list delimiter.
            const QString label = datasheetLabel(chosen.SelectedRows.split(core::ListDelimiter()));
            if (!confirm(Translate(QStringLiteral("Really delete datasheet")) + QStringLiteral(" \"") + label +
                             QLatin1Char('"') + leftBehind,
                         QStringLiteral("Tessaly"), platform::MsgIcon::Question, parent))
                return;
        }
        const DatasheetDeletion done = deleteDatasheets(*core::mainConnection(), versions);
        // Any left rows give the warning in place of the success message, even when others were
        // deleted.
        if (sayLeft(done.left, done.deleted,
                    QStringLiteral("These datasheets were saved by another user since the list was read and have not "
                                   "been deleted:"),
                    QStringLiteral("The other datasheets have been deleted."), parent))
            return;
        // When nothing was deleted and nothing was left, no message is shown.
        if (done.deleted <= 0) return;
        // The plural or singular text follows the number chosen, not the number deleted.
        core::sMsgBox(n > 1 ? QStringLiteral("Datasheets successfully deleted.")
                            : QStringLiteral("Datasheet successfully deleted."),
                      Information, QString());
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Main.mnuDeleteDatasheet_Click"));
    }
}

// Unlike the datasheet command, this one leaves the toolbar and the rights alone and sizes the
// chooser in fixed twips.
void mnuDeleteInstructions_Click(QWidget* parent, const core::RowChooser& chooser) {
    try {
        if (!mayDelete()) {
            refuse();
            return;
        }
        if (core::Get_Row_Count(QStringLiteral("zv.TSL_Documents")) == 0) {
            core::sMsgBox(QStringLiteral("No documents are available."), Exclamation, QStringLiteral("Notice"));
            return;
        }
        core::ChooserRequest req;
        req.sql = documentDeleteListSql(*core::mainConnection());
        // The key names the version listed, so that one saved since is left.
        req.keyColumn = QStringLiteral("Document_Version");
        req.hiddenColumns = QStringList{QStringLiteral("Document_ID"), QStringLiteral("Document_Version")};
        req.setColumnCaptions = true;
        req.translateCaptions = true;
        req.caption = Translate(QStringLiteral("Select Instructions to delete"));
        req.multiSelect = true;
        req.readOnly = true;
        req.widthTwips = 9485;
        req.heightTwips = 7000;
        const std::optional<core::ChooserResult> answer = choose(chooser, req, parent);
        // The selected row text is also required, because a single document's title is read from
        // it.
        if (!answer || answer->SelectedKeys.isEmpty() || answer->SelectedRows.isEmpty()) return;
        const core::ChooserResult& chosen = *answer;

        const QList<instructions::DocumentVersion> versions = chosenDocuments(chosen.SelectedKeys);
        QStringList keys;
        // Only the document IDs go to the link count; the full versions go to the deletion.
        for (const instructions::DocumentVersion& v : versions) keys << v.documentId;
        const int n = int(keys.size());
        auto db = core::mainConnection();
        // The links are counted before the question, so a linked document is refused without the
        // user being asked first.
        if (const int linking = datasheetsLinking(*db, keys); linking > 0) {
            refuseLinked(linking, n);
            return;
        }
        if (n > 1) {
            if (!confirm(Translate(QStringLiteral("Really delete the")) + QLatin1Char(' ') + QString::number(n) +
                             QLatin1Char(' ') + Translate(QStringLiteral("selected documents")),
                         Translate(QStringLiteral("Delete")), platform::MsgIcon::Exclamation, parent))
                return;
        } else {
            // The first field of the selected row is taken as the title; value(0) gives an empty
            // string instead of failing.
            const QString title = chosen.SelectedRows.split(core::ListDelimiter()).value(0);
            if (!confirm(Translate(QStringLiteral("Really delete document title")) + QStringLiteral(" \"") + title +
                             QLatin1Char('"'),
                         Translate(QStringLiteral("Delete...")), platform::MsgIcon::Exclamation, parent))
                return;
        }
        // A datasheet may have linked one of them meanwhile: counted again
        // in the deleting transaction.
        const DocumentDeletion done = deleteDocuments(*db, versions);
        // A link found inside the deleting transaction gives the same refusal, and the deleted and
        // left rows are not reported then.
        if (done.linking > 0) {
            refuseLinked(done.linking, n);
            return;
        }
        if (sayLeft(done.left, done.deleted,
                    QStringLiteral("These documents were saved by another user since the list was read and have not "
                                   "been deleted:"),
                    QStringLiteral("The other documents have been deleted."), parent))
            return;
        // No success message when no rows were deleted.
        if (done.deleted < 1) return;
        core::sMsgBox(n > 1 ? QStringLiteral("Documents successfully deleted.")
                            : QStringLiteral("Document successfully deleted."),
                      Information, QString());
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Main.mnuDeleteInstructions_Click"));
    }
}

} // namespace tsl::library
