#pragma once
// Qt's printer dialog as the program opens it.
class QPrintDialog;

namespace tsl::platform {

// Offers Qt's "Print to File (PDF)" beside the installed printers (the one
// way to print on a machine without a printer) and lets the printer list
// show that entry's name whole: Qt adds it only as the dialog is shown,
// after the dialog took its size from the list as it was. The file to print
// to is chosen with the prompter's file chooser. False when the dialog's
// printer list, file name or file button are not found by the names Qt's
// print support gives them (its own file dialog then stays).
bool offerPrintToFile(QPrintDialog& dialog);

} // namespace tsl::platform
