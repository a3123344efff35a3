#pragma once
// Reports on the printer: the program's printer object (which the printer
// dialogs set up and every print run uses) and the printing of a laid-out
// report with a number of copies.
#include "reports/report_layout.h"

#include <QString>

class QPrinter;
class QWidget;

namespace tsl::reports {

// The program's printer. Tests put a printer of their own in its place (one
// that writes a PDF file); nullptr gives the program's own back.
QPrinter& programPrinter();
void setProgramPrinter(QPrinter* printer);
// Whether the program has a printer to print on (a test's printer counts),
// and the name the windows show for it.
bool programPrinterAvailable();
QString programPrinterName();

// Prints every page on the printer, from the paper's corner, in the
// report's paper and orientation: the printer is set to `copies` copies,
// collated or not, and when it cannot make copies itself the pages are
// painted that many times in that order. Throws ReportFailure.
void printReport(const LaidOutReport& doc, QPrinter& printer, int copies, bool collate);

// The printer dialog of a worksheet print (no selection, no page range, no
// print to file), through the prompter. True when it was confirmed.
bool showPrinterDialog(QPrinter& printer, QWidget* owner);

} // namespace tsl::reports
