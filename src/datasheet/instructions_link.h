#pragma once
// Choosing the instructions a datasheet points the technician to: none, an
// instruction document of tsl_Documents, an external file or a web address,
// shown on the designer's instruction panel (DatasheetEditor's
// InstructionPanel) and held in the editor's link until the datasheet is
// saved.
//
// A file or address is linked only when it can be opened safely: a document
// type on the allow-list of platform/desktop_opener.h (rtf, txt, pdf, odt,
// doc, docx, htm, html) or an http/https address. The same check runs again
// before a link is opened, so nothing is ever executed.
//
// A pick that is cancelled (or refused) leaves the link as it was before the
// "Select Instructions" button was pressed.
#include "datasheet/editor.h"
#include "platform/desktop_opener.h"

#include <QString>
#include <optional>

namespace tsl::ds {

// What the choosing flow needs of the designer window.
class InstructionView {
public:
    virtual ~InstructionView() = default;
    // Shows the instruction-type dialog frm_Select_Instructions modally with
    // the type `current` preselected. Returns the type chosen by "Select",
    // nullopt for "Cancel", and `current` when the window's close box closed
    // it (it changes nothing then). Without a window: as Cancel.
    virtual std::optional<int> showSelectInstructions(int current);
    // Give the panel's close button (cmd_Inst_OK) the focus.
    virtual void focusPanelClose() {}
};

// The "Select Instructions" button: the type dialog, then the pick of the
// chosen type (document chooser, file dialog or the web address box).
void cmd_Inst_Select_Click(DatasheetEditor& ed, InstructionView& view);

// Lets the user pick an instruction document (row chooser over
// tsl_Documents) and shows its title. Errors:
// "Tessaly.frm_Editor.Get_Internal_Document".
void Get_Internal_Document(DatasheetEditor& ed);

// Lets the user pick an external file and shows it. Refuses a file that does
// not exist ("File Not found") and one that is not an allowed document type
// ("This type of file cannot used."). Errors: "frm_Editor.Get_Inst_Type".
void Get_Inst_Type(DatasheetEditor& ed);

// Removes the link shown on the panel (nothing when the panel shows none).
// Errors: "frm_Editor.Clear_Inst".
void Clear_Inst(DatasheetEditor& ed);

// The "Reset Instructions" button: asks "Really clear instructions?" when the
// panel shows a link, and on OK runs Clear_Inst.
void cmd_Inst_Clear_Click(DatasheetEditor& ed, InstructionView& view);

// Whether a file may be linked: not a program, library or archive (a name
// containing ".dll", ".exe" or ".zip") and a document type on the allow-list.
bool instructionFileAllowed(const QString& path);

// Opens a linked external file (type 2) or web address (type 3) through the
// desktop after checking it again, with a message when it is refused,
// missing or cannot be opened. For the designer's Preview button and the
// worksheet's instructions button.
platform::OpenResult OpenInstructionLink(int instType, const QString& source);

} // namespace tsl::ds
