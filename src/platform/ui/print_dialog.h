#pragma once
// Qt's printer dialog as the program opens it.
#include "platform/file_choice.h"
#include "platform/file_writer.h"

#include <QString>
#include <optional>

class QPrintDialog;
class QWidget;

namespace tsl::platform {

// Offers Qt's "Print to File (PDF)" beside the installed printers (the one
// way to print on a machine without a printer) and lets the printer list
// show that entry's name whole: Qt adds it only as the dialog is shown,
// after the dialog took its size from the list as it was. The file to print
// to is chosen with the prompter's file chooser. A name without ".pdf" takes
// it as Print is pressed (the name box shows it), and Print on a file asks
// through the prompter (not Qt's own message box) whether to replace a file
// that is there, naming the file that will be written (a link's through
// the link), and takes that file's identity as it asks (replaceConsent); a
// folder, a database's file (platform/open_database_files.h), a file this
// account may not write or one in a folder it may not write (the print is
// made beside the file before it takes the file's place) is refused with a
// word and the dialog stays. False when the dialog's printer list, file
// name, file button or buttons are not found by the names Qt's print
// support gives them (its own file dialog, or its own question, then stays).
bool offerPrintToFile(QPrintDialog& dialog);

// The word given in a dialog that offerPrintToFile prepared and that was
// confirmed on a file; nullopt when it went to a printer or the dialog did
// not ask itself.
std::optional<ReplaceConsent> replaceConsent(const QPrintDialog& dialog);

} // namespace tsl::platform
