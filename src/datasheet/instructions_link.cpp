/*
 * Drives the designer's choice of the instructions a datasheet links to, and the later opening of
 * that link. cmd_Inst_Select_Click first snapshots the editor's link, panel, shown type, dirty
 * flag and command states. It then asks the view for a type and runs the matching pick: document
 * chooser, file dialog or web address box. A cancelled or refused pick restores the snapshot. The
 * pick helpers write the panel and mark the editor dirty themselves, so the snapshot must be taken
 * before they run. Clear_Inst empties a shown link, and OpenInstructionLink checks a stored file
 * or address again before handing it to the desktop.
 */
#include "datasheet/instructions_link.h"

#include "core/errors.h"
#include "core/lookups.h"
#include "core/state.h"
#include "core/translation.h"
#include "datasheet/messages.h"
#include "datasheet/model.h"
#include "platform/prompter.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace tsl::ds {

using core::trimBlanks;

namespace {

// The panel with its indicator moved: moving it to "No Instructions" also
// empties the source box.
void moveIndicator(InstructionPanel& p, int index) {
    p.indicator = index;
    // Index 0 means no link, so a source text left behind would show a path or title under "No
    // Instructions".
    if (index == 0) p.filespec.clear();
}

// The link, the panel and the type shown, as they were before a pick.
struct LinkState {
    InstLinkType link;
    InstructionPanel panel;
    int shown = 0;
    bool dirty = false;
    // The command states are saved as well, so restoring also undoes whatever the pick enabled or
    // disabled.
    CommandStates commands;
};
LinkState saveState(const DatasheetEditor& ed) {
    return {ed.instLink(), ed.instructionPanel(), ed.Inst_Type_Shown, ed.IsDirty, ed.commands()};
}
void restoreState(DatasheetEditor& ed, const LinkState& s) {
    ed.instLink() = s.link;
    ed.Inst_Type_Shown = s.shown;
    ed.setInstructionPanel(s.panel);
    // The dirty flag is restored after the panel, so a MakeDirty called by a helper during a
    // failed pick does not survive the rollback.
    ed.IsDirty = s.dirty;
    ed.setCommands(s.commands);
}

// The web address box: an input box with the prompt "Enter Web address".
QString askWebAddress() {
    platform::InputRequest r;
    r.title = QStringLiteral("Tessaly");
    r.label = tr(QStringLiteral("Enter Web address"));
    // A cancelled box yields the empty string, which the caller treats the same as a blank
    // address.
    return platform::prompter().input(r).value_or(QString());
}

} // namespace

// The base view has no window and answers nullopt, so without an override the selection flow stops
// as if Cancel were pressed.
std::optional<int> InstructionView::showSelectInstructions(int) { return std::nullopt; }

bool instructionFileAllowed(const QString& path) {
    // The test matches anywhere in the path, not only at its end; "notes.exe.pdf", or any file
    // inside a folder named "kit.zip", is refused.
    for (const char* bad : {".dll", ".exe", ".zip"})
        if (path.contains(QLatin1String(bad))) return false;
    return platform::isOpenableDocument(path);
}

// ---- choosing a document ------------------------------------------------------------

namespace {

// The pick of a document; true when one was chosen.
bool pickInternalDocument(DatasheetEditor& ed) {
    try {
        ChooserRequest req;
        // The aliases keep the column names as written on both engines (the
        // captions are their translations).
        req.sql = QStringLiteral("Select Title as \"Title\", Author as \"Author\", Version as \"Version\", "
                                 "Comments as \"Comments\", Document_ID as \"Document_ID\" from zv.TSL_Documents "
                                 "order by Title");
        req.keyColumn = QStringLiteral("Document_ID");
        req.hiddenColumns = QStringList{QStringLiteral("Document_ID")};
        req.setColumnCaptions = true;
        req.translateCaptions = true;
        req.widthTwips = 9485;
        req.heightTwips = 7000;
        req.caption = tr(QStringLiteral("Select Instructions"));
        req.multiSelect = false;
        // A missing chooser counts as a cancelled choice.
        const std::optional<ChooserResult> chosen = ed.rowChooser() ? ed.rowChooser()(req) : std::nullopt;

        InstructionPanel p = ed.instructionPanel();
        // No key chosen: the indicator goes to none, which also empties the source box, and
        // Preview is disabled.
        if (!chosen || chosen->SelectedKeys.isEmpty()) {
            moveIndicator(p, 0);
            p.previewEnabled = false;
            ed.setInstructionPanel(p);
            return false;
        }
        // The title is the first field of the returned row text, split at the program's list
        // delimiter; value(0) gives an empty string instead of failing when the text is empty.
        const QString title = chosen->SelectedRows.split(core::ListDelimiter()).value(0);
        p.filespec = title;
        ed.instLink().InstSource = title;
        p.previewEnabled = true;
        p.indicator = 1;
        // Recording the shown type lets a later cancelled file pick move the indicator back to
        // this document type.
        ed.Inst_Type_Shown = 1;
        p.specTitle = tr(QStringLiteral("Instruction Title"));
        ed.setInstructionPanel(p);
        ed.MakeDirty();
        return true;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.Get_Internal_Document"));
        // Any exception counts as "nothing chosen", so cmd_Inst_Select_Click rolls the link back.
        return false;
    }
}

// The pick of a file; true when one was accepted.
bool pickInstFile(DatasheetEditor& ed) {
    try {
        InstructionPanel p = ed.instructionPanel();
        platform::FileRequest req;
        req.title = tr(QStringLiteral("Select Document..."));
        req.filter = QStringLiteral("DOC, RTF, TXT, PDF (*.DOC *.RTF *.TXT *.PDF *.doc *.rtf *.txt *.pdf);;") +
                     tr(QStringLiteral("All Files")) + QStringLiteral(" (*)");
        // The dialog opens at the current source's folder, or at the user's Documents folder when
        // the box is blank.
        if (!trimBlanks(p.filespec).isEmpty()) {
            req.defaultName = p.filespec;
            req.directory = QFileInfo(p.filespec).absolutePath();
        } else {
            req.directory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        }
        const QString returned = platform::prompter().openFileName(req);
        const QString name = trimBlanks(returned);
        // A blank name is the dialog's cancel; only the trimmed text is tested.
        if (name.isEmpty()) {
            // The indicator returns to the type last shown. If that is 0, moveIndicator already
            // clears the source, and the line after clears it in every case.
            moveIndicator(p, ed.Inst_Type_Shown);
            p.filespec.clear();
            p.previewEnabled = false;
            ed.setInstructionPanel(p);
            return false;
        }
        if (!QFileInfo::exists(name)) {
            // A missing file only shows the message and leaves the panel as it was; the caller
            // restores the snapshot.
            msgBox(QStringLiteral("File Not found"), IconNone, QString());
            return false;
        }
        if (!instructionFileAllowed(name)) {
            msgBox(QStringLiteral("This type of file cannot used."), IconStop, QString());
            p.filespec.clear();
            p.previewEnabled = false;
            ed.setInstructionPanel(p);
            return false;
        }
        p.filespec = returned;
        p.previewEnabled = true;
        p.indicator = 2;
        ed.Inst_Type_Shown = 2;
        p.specTitle = tr(QStringLiteral("Instruction Filespec"));
        ed.setInstructionPanel(p);
        ed.MakeDirty();
        return true;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.Get_Inst_Type"));
        return false;
    }
}

} // namespace

// These entry points discard the success flag that cmd_Inst_Select_Click relies on.
void Get_Internal_Document(DatasheetEditor& ed) { pickInternalDocument(ed); }
void Get_Inst_Type(DatasheetEditor& ed) { pickInstFile(ed); }

// ---- the choosing flow -------------------------------------------------------------------

void cmd_Inst_Select_Click(DatasheetEditor& ed, InstructionView& view) {
    try {
        // The snapshot must precede the type dialog and every helper, because the helpers change
        // the panel and the dirty flag directly.
        const LinkState before = saveState(ed);
        const std::optional<int> chosen = view.showSelectInstructions(ed.instLink().InstType);
        // Cancel returns before anything is written, so no restore is needed here.
        if (!chosen) return;
        // The new type is written before the pick. Each failing branch therefore has to restore
        // the snapshot, or the link would keep a type with no source.
        ed.instLink().InstType = *chosen;

        InstructionPanel p = ed.instructionPanel();
        switch (ed.instLink().InstType) {
        case InstNone:
            p.filespec.clear();
            p.filespecWhite = false;
            p.specTitle = tr(QStringLiteral("Instructions"));
            p.previewEnabled = false;
            p.resetEnabled = false;
            ed.Inst_Type_Shown = 0;
            moveIndicator(p, 0);
            ed.setInstructionPanel(p);
            ed.MakeDirty();
            break;
        case InstDocument:
            // An empty document table is checked before opening the chooser, so the user is told
            // instead of seeing an empty list.
            if (core::Get_Row_Count(QStringLiteral("zv.tsl_Documents")) == 0) {
                msgBox(QStringLiteral("No documents are available."), IconExclamation, QStringLiteral("Notice"));
                restoreState(ed, before);
                return;
            }
            // A chosen row whose title trims to nothing is refused as well.
            if (!pickInternalDocument(ed) || trimBlanks(ed.instructionPanel().filespec).isEmpty()) {
                restoreState(ed, before);
                return;
            }
            p = ed.instructionPanel();
            p.filespecWhite = true;
            p.specTitle = tr(QStringLiteral("Instruction Title"));
            p.resetEnabled = true;
            p.indicator = 1;
            ed.instLink().InstType = InstDocument;
            ed.setInstructionPanel(p);
            ed.MakeDirty();
            break;
        case InstFile:
            // Cancelled, refused or missing: the link stays as it was.
            if (!pickInstFile(ed)) {
                restoreState(ed, before);
                return;
            }
            p = ed.instructionPanel();
            p.filespecWhite = true;
            p.specTitle = tr(QStringLiteral("Instruction filespec"));
            p.resetEnabled = true;
            p.indicator = 2;
            ed.setInstructionPanel(p);
            ed.MakeDirty();
            break;
        case InstWeb: {
            const QString address = trimBlanks(askWebAddress());
            if (address.isEmpty()) {
                restoreState(ed, before);
                return;
            }
            if (!platform::isOpenableWebAddress(address)) {
                msgBox(QStringLiteral("Only web addresses beginning with http:// or https:// can be used."),
                       IconStop, QString());
                restoreState(ed, before);
                return;
            }
            p.filespec = address;
            p.filespecWhite = true;
            p.specTitle = tr(QStringLiteral("Instructions URL"));
            p.resetEnabled = true;
            p.indicator = 3;
            p.previewEnabled = true;
            ed.Inst_Type_Shown = 3;
            ed.setInstructionPanel(p);
            ed.MakeDirty();
            break;
        }
        default:
            // Any code beyond the four link types reverts the link.
            restoreState(ed, before);
            return;
        }
        // Every successful branch ends here, so the link's source always equals the panel's text:
        // the title, path or address, or empty for none.
        ed.instLink().InstSource = ed.instructionPanel().filespec;
        view.focusPanelClose();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.cmd_Inst_Select_Click"));
    }
}

// ---- removing the link --------------------------------------------------------------------

void Clear_Inst(DatasheetEditor& ed) {
    try {
        InstructionPanel p = ed.instructionPanel();
        // With nothing shown, the call returns without touching the link or the dirty flag.
        if (trimBlanks(p.filespec).isEmpty()) return;
        p.specTitle = tr(QStringLiteral("Title"));
        p.filespecWhite = false;
        p.previewEnabled = false;
        p.resetEnabled = false;
        ed.instLink().InstType = InstNone;
        ed.instLink().InstSource.clear();
        // The indicator moves last, which also empties the source box.
        moveIndicator(p, 0);
        ed.setInstructionPanel(p);
        ed.MakeDirty();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.Clear_Inst"));
    }
}

void cmd_Inst_Clear_Click(DatasheetEditor& ed, InstructionView& view) {
    try {
        // No question is asked when there is nothing to clear.
        if (trimBlanks(ed.instructionPanel().filespec).isEmpty()) return;
        platform::MessageRequest q;
        q.text = tr(QStringLiteral("Really clear instructions?"));
        q.title = tr(QStringLiteral("Warning"));
        q.icon = platform::MsgIcon::Question;
        q.buttons = platform::MsgButtons::OKCancel;
        q.defaultButton = 1;
        // Any answer but OK, including a closed box, leaves the link untouched.
        if (platform::prompter().message(q) != platform::MsgAnswer::OK) return;
        Clear_Inst(ed);
        view.focusPanelClose();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.cmd_Inst_Clear_Click"));
    }
}

// ---- opening a link ------------------------------------------------------------------------

platform::OpenResult OpenInstructionLink(int instType, const QString& source) {
    using platform::OpenResult;
    // Refused is the result for every type other than file and web; types 0 and 1 return it
    // without a message.
    OpenResult r = OpenResult::Refused;
    if (instType == InstFile) {
        const QString path = trimBlanks(source);
        // The allow-list is checked again because a stored path may have been saved without
        // passing the picker.
        if (!instructionFileAllowed(path)) {
            msgBox(QStringLiteral("This type of file cannot used."), IconStop, QString());
            return OpenResult::Refused;
        }
        r = platform::openDocument(path);
        if (r == OpenResult::Missing) {
            // msgBoxPlain is used because the text is assembled from translated pieces plus a path
            // that must not be translated.
            msgBoxPlain(tr(QStringLiteral("The instruction file")) + QLatin1Char(' ') + path + QLatin1Char(' ') +
                            tr(QStringLiteral("is missing")),
                        IconInformation, tr(QStringLiteral("Notice")));
            return r;
        }
        if (r == OpenResult::Refused) {
            msgBox(QStringLiteral("This type of file cannot used."), IconStop, QString());
            return r;
        }
    } else if (instType == InstWeb) {
        // Web addresses get no check of their own here; openWebAddress decides, and its Refused
        // gets the message below.
        r = platform::openWebAddress(source);
        if (r == OpenResult::Refused) {
            msgBox(QStringLiteral("Only web addresses beginning with http:// or https:// can be used."), IconStop,
                   QString());
            return r;
        }
    } else {
        return OpenResult::Refused;
    }
    // Failed is reported the same way for files and web addresses.
    if (r == OpenResult::Failed)
        msgBox(QStringLiteral("The instructions could not be opened."), IconExclamation, QStringLiteral("Notice"));
    return r;
}

} // namespace tsl::ds
