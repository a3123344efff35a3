// Saving the datasheet in the designer: the save dialog by the save mode,
// then the store, which replaces the header and the steps in one
// transaction. Nothing is shown while that transaction is open.
#include "core/errors.h"
#include "core/lookups.h"
#include "core/numbers.h"
#include "core/state.h"
#include "datasheet/editor.h"
#include "datasheet/messages.h"
#include "datasheet/store.h"
#include "platform/database.h"
#include "platform/display_locale.h"
#include "platform/prompter.h"

#include <climits>
#include <stdexcept>

namespace tsl::ds {

namespace {

// The failed statement and the engine's errors go to the error log.
void logFailure(const StoreFailure& f) {
    try {
        core::WriteErrorLog(f.statement, f.info, f.errors);
    } catch (...) {
        // The log is a help, not a condition of the save's outcome.
    }
}

} // namespace

bool DatasheetEditor::askToReplaceApproval(const StoreFailure& f, bool approvalRequired) {
    const StoredApproval& a = f.approval;
    const QString crlf = QStringLiteral("\r\n");
    const QString name = QLatin1Char('"') + ds_.header.DatasheetName.trimmed() + QLatin1Char('"');
    const QString at = f.savedAt.isValid()    ? platform::displayLocale().toString(f.savedAt, QLocale::ShortFormat)
                       : a.approvedOn.isValid() ? platform::displayLocale().toString(a.approvedOn, QLocale::ShortFormat)
                                                : tr(QStringLiteral("an unknown time"));
    QString text;
    if (a.approved) {
        const QString by = !a.approver.isEmpty() ? a.approver
                           : !f.savedBy.isEmpty() ? f.savedBy
                                                  : tr(QStringLiteral("another user"));
        text = tr(QStringLiteral("The datasheet %1 was approved by %2 on %3, after you opened it.")).arg(name, by, at);
    } else {
        const QString by = f.savedBy.isEmpty() ? tr(QStringLiteral("another user")) : f.savedBy;
        text = tr(QStringLiteral("The approval of the datasheet %1 was changed by %2 on %3, after you opened it."))
                   .arg(name, by, at);
    }
    // The notes as the approver wrote them (a long one cut short here; the
    // approval manager shows it whole).
    const QString notes = a.notes.trimmed();
    if (!notes.isEmpty()) {
        constexpr int shown = 600;
        text += crlf + crlf + tr(QStringLiteral("Approval Notes")) + QStringLiteral(":") + crlf +
                (notes.size() > shown ? notes.left(shown) + QChar(0x2026) : notes);
    }
    text += crlf;
    if (a.approved && approvalRequired)
        text += crlf + tr(QStringLiteral("Saving your changes undoes this approval: the datasheet must be approved again."));
    if (!notes.isEmpty()) text += crlf + tr(QStringLiteral("Saving your changes removes the approval notes."));
    text += crlf + tr(QStringLiteral("Do you want to save the changes?"));
    platform::MessageRequest q;
    q.text = text;
    q.title = tr(QStringLiteral("Warning"));
    q.icon = platform::MsgIcon::Exclamation;
    q.buttons = platform::MsgButtons::YesNo;
    // No (and Escape) keeps both: the approval stored, the changes here.
    q.defaultButton = 1;
    q.keeps = platform::MsgAnswer::No;
    return platform::prompter().message(q) == platform::MsgAnswer::Yes;
}

bool DatasheetEditor::showSaveDialog(bool hasId) {
    if (!saveDialog_) return false;
    const std::optional<DS_InfoType> answer = saveDialog_(SaveDialogRequest{ds_.header, hasId});
    if (!answer) return false;
    ds_.header = *answer;
    return true;
}

bool DatasheetEditor::ds_Save() {
    // The commands as the user had them: a save that fails stores nothing,
    // and the datasheet is as unsaved as before it. Its commands come back
    // as they were (Save and Export enabled again where they were), so that
    // it can be saved once the cause is gone (the server back, the database
    // free again), not only by the closing question.
    const CommandStates before = commands_;
    auto commandsBack = [&] {
        commands_.cmd_Save_Procedure = before.cmd_Save_Procedure;
        commands_.mnuExportDatasheet = before.mnuExportDatasheet;
        commands_.cmd_CheckDS = commands_.cmd_CheckDS || before.cmd_CheckDS;
        commands_.mnuCheck = commands_.mnuCheck || before.mnuCheck;
        notifyCommands();
    };
    auto controlsBack = [&] {
        view_->setControlsEnabled(true);
        view_->focusGrid();
    };
    auto flash = [&](bool saved) {
        view_->processEvents();
        view_->flashSaveButton(saved);
        if (saved) {
            MakeClean();
            commands_.cmd_CheckDS = false;
        } else {
            commands_.cmd_CheckDS = true;
        }
        commands_.mnuSaveAs = true;
        notifyCommands();
        view_->processEvents();
    };
    auto failed = [&](bool rowsFailed, const StoreFailure* f) {
        // The database server gone: said so, with the data source and the
        // server and port it names.
        if (f && core::sessionServerLost())
            msgBoxPlain(tr(QStringLiteral("Unable to save the datasheet.")) + QStringLiteral("\r\n\r\n") +
                            core::serverLostText(),
                        IconStop, tr(QStringLiteral("Warning")));
        else
            msgBox(QStringLiteral("Unable to save the datasheet."), IconStop, QStringLiteral("Warning"));
        if (f) logFailure(*f);
        if (rowsFailed) flash(false);
        commandsBack();
        controlsBack();
        return false;
    };
    try {
        // A step read with a test type that is none of the ten would be
        // written as another step (a blank line, or without its limits): it
        // is named, and nothing is saved until the user chooses its type.
        QStringList unknownTypes;
        for (int r = 0; r < ds_.steps.rows(); ++r) {
            const Step& s = ds_.steps.step(r);
            const int code = int(s.type);
            if (!s.unknownType && code >= NoType && code < TestTypeCount) continue;
            const QString stored = s.unknownType ? *s.unknownType : QString::number(code);
            unknownTypes << stepLineStart(r, s.label) + tr(QStringLiteral("Test Type")) + QStringLiteral(": ") +
                                (stored.trimmed().isEmpty()
                                     ? tr(QStringLiteral("no test type"))
                                     : tr(QStringLiteral("%1 is no test type")).arg(QLatin1Char('"') + stored + QLatin1Char('"')));
        }
        if (!unknownTypes.isEmpty()) {
            msgBoxPlain(tr(QStringLiteral("Unable to save the datasheet.")) + QStringLiteral("\r\n\r\n") +
                            tr(QStringLiteral("These steps were stored with a test type that is none of the ten, and "
                                              "would be saved as other steps. Choose a test type for each:")) +
                            QStringLiteral("\r\n") + unknownTypes.join(QStringLiteral("\r\n")),
                        IconExclamation, tr(QStringLiteral("Warning")));
            controlsBack();
            return false;
        }
        DS_InfoType& info = ds_.header;
        commands_.cmd_Save_Procedure = false;
        commands_.mnuExportDatasheet = false;
        notifyCommands();
        view_->processEvents();
        view_->setControlsEnabled(false);

        // The count goes on from the version stored (a failed attempt, which
        // stored nothing, does not count). It is a full integer; it stops at
        // its largest value rather than wrap around.
        auto countUp = [&] {
            const bool known = storedVersion_ && !Current_Datasheet_ID.trimmed().isEmpty() &&
                               storedVersion_->key == Current_Datasheet_ID;
            const int from = known ? storedVersion_->saveCount : info.SaveCount;
            if (from < INT_MAX) info.SaveCount = from + 1;
        };
        switch (SaveMode) {
        case 0:
            if (!Current_Datasheet_ID.trimmed().isEmpty()) {
                countUp();
            } else {
                if (!showSaveDialog(false)) {
                    controlsBack();
                    return false;
                }
                info.SaveCount = 1;
            }
            break;
        case 1:
            if (!showSaveDialog(!Current_Datasheet_ID.trimmed().isEmpty())) {
                view_->setBusy(false);
                controlsBack();
                return false;
            }
            countUp();
            break;
        case 2: {
            const QString old = Current_Datasheet_ID;
            Current_Datasheet_ID.clear();
            if (!showSaveDialog(false)) {
                Current_Datasheet_ID = old;
                view_->setBusy(false);
                controlsBack();
                return false;
            }
            info.Version = QStringLiteral("1.0");
            info.SaveCount = 0;
            break;
        }
        default:
            controlsBack();
            return false;
        }

        if (info.DatasheetName.trimmed().isEmpty()) {
            msgBox(QStringLiteral("Please enter a Datasheet Name."), IconInformation, QString());
            return failed(false, nullptr);
        }
        platform::Database& db = mainConnection();
        DatasheetStore store(db);

        // A new datasheet gets its key now; a failed save keeps it, so that
        // the next attempt stores under the same key.
        if (Current_Datasheet_ID.trimmed().isEmpty()) {
            Current_Datasheet_ID = core::CreateGUID();
            if (Current_Datasheet_ID.isEmpty()) throw std::runtime_error("No key could be made for the datasheet.");
            storedVersion_ = StoredVersion{Current_Datasheet_ID, 0, false};
        }
        // The stored form: the key, and for a document its key instead of
        // its title.
        Datasheet stored = ds_;
        stored.key = Current_Datasheet_ID;
        if (stored.link.InstType == InstDocument) {
            try {
                stored.link.InstSource = store.documentKey(stored.link.InstSource.trimmed());
            } catch (const std::exception& e) {
                StoreFailure f;
                f.info = core::errorInfo(e);
                if (auto* dbe = dynamic_cast<const platform::DbException*>(&e)) {
                    f.errors = dbe->errors();
                    f.statement = dbe->sql();
                }
                return failed(false, &f);
            }
        }

        SaveOptions options;
        options.approvalRequired = core::appOptions().EnableApproval;
        if (storedVersion_ && storedVersion_->stored && storedVersion_->key == Current_Datasheet_ID) {
            options.replacesSaveCount = storedVersion_->saveCount;
            options.replacesApproval = storedVersion_->approval;
        }
        SaveResult result;
        for (;;) {
            view_->setBusy(true);
            result = store.save(stored, options);
            view_->setBusy(false);
            if (result.ok() || result.failure->stage != StoreFailure::Stage::Approval) break;
            // Approved (or its approval changed) by another user after this
            // window read it: nothing was written. Told who and when, with
            // the notes, the user saves over it or keeps the work unsaved.
            if (!askToReplaceApproval(*result.failure, options.approvalRequired)) {
                commands_.mnuSaveAs = true;
                notifyCommands();
                commandsBack();
                controlsBack();
                return false;
            }
            options.replacesApproval = result.failure->approval;
        }
        if (!result.ok()) {
            const StoreFailure& f = *result.failure;
            if (f.stage == StoreFailure::Stage::Conflict) {
                // Another save stored the datasheet after this window read
                // it: nothing was written, and the window keeps its content
                // to be saved under another name or dropped for a reload.
                const QString by = f.savedBy.isEmpty() ? tr(QStringLiteral("another user")) : f.savedBy;
                const QString at = f.savedAt.isValid()
                                       ? platform::displayLocale().toString(f.savedAt, QLocale::ShortFormat)
                                       : tr(QStringLiteral("an unknown time"));
                msgBoxPlain(tr(QStringLiteral("Unable to save the datasheet.")) + QStringLiteral("\r\n\r\n") +
                                tr(QStringLiteral("It was saved by %1 on %2, after you opened it.")).arg(by, at) +
                                QStringLiteral("\r\n") +
                                tr(QStringLiteral("Your changes are still here: save them under another name with "
                                                  "Save As, or open the datasheet again to see the stored version.")),
                            IconExclamation, tr(QStringLiteral("Warning")));
                commands_.mnuSaveAs = true;
                notifyCommands();
                controlsBack();
                return false;
            }
            if (f.stage == StoreFailure::Stage::Deleted) {
                // Deleted after this window read it: nothing was written,
                // the datasheet does not come back under its old key, and
                // the window keeps its content for Save As.
                msgBoxPlain(tr(QStringLiteral("Unable to save the datasheet.")) + QStringLiteral("\r\n\r\n") +
                                tr(QStringLiteral("The datasheet %1 was deleted by another user after you opened it."))
                                    .arg(QLatin1Char('"') + info.DatasheetName.trimmed() + QLatin1Char('"')) +
                                QStringLiteral("\r\n") +
                                tr(QStringLiteral("Your changes are still here: save them as a new datasheet with "
                                                  "Save As.")),
                            IconExclamation, tr(QStringLiteral("Warning")));
                commands_.mnuSaveAs = true;
                notifyCommands();
                controlsBack();
                return false;
            }
            if (f.stage == StoreFailure::Stage::Values) {
                // Nothing was written; the user mends what is named.
                const QString what =
                    !f.overlong.isEmpty()
                        ? tr(QStringLiteral("These values are longer than their columns can hold:")) +
                              QStringLiteral("\r\n") + overlongLines(f.overlong)
                    : !f.excess.isEmpty()
                        ? tr(QStringLiteral("These values go past what their cells take:")) + QStringLiteral("\r\n") +
                              cellExcessLines(f.excess)
                        : tr(QStringLiteral("These values hold a control character, which no datasheet may hold:")) +
                              QStringLiteral("\r\n") + unstorableLines(f.unstorable);
                msgBoxPlain(tr(QStringLiteral("Unable to save the datasheet.")) + QStringLiteral("\r\n\r\n") + what,
                            IconStop, tr(QStringLiteral("Warning")));
                controlsBack();
                return false;
            }
            // Only a datasheet whose rows were all written counts as
            // unchanged: a failed save must still ask before the designer is
            // closed.
            if (f.stage == StoreFailure::Stage::Commit) IsDirty = true;
            return failed(f.stage != StoreFailure::Stage::Header, &f);
        }
        storedVersion_ = StoredVersion{Current_Datasheet_ID, info.SaveCount, true, result.approval};
        MakeClean();
        setCaptionFor(info.DatasheetName);
        flash(true);
        // The grid was disabled while the datasheet was written, which sent
        // the focus on to the next button: the keys go back to the grid.
        controlsBack();
        return true;
    } catch (...) {
        view_->setBusy(false);
        const core::ErrorInfo e = core::currentErrorInfo();
        core::ReportError(QStringLiteral("Datasheet Save"), e.number, e.description,
                          QStringLiteral("Unable to save the datasheet"), 0);
        commandsBack();
        view_->setControlsEnabled(true);
        return false;
    }
}

} // namespace tsl::ds
