#pragma once
// Reports on the printer: the program's printer object (which the printer
// dialogs set up and every print run uses), the printing of a laid-out
// report with a number of copies, and of a PDF file.
//
// Every printer dialog offers Qt's "Print to File (PDF)" beside the
// installed printers: on a machine without a printer it is the one entry.
// When the printer writes a file, the jobs of one print run (PrintRun) go
// to files of their own: the first to the file chosen, the next beside it
// with a number ("Certificates (2).pdf"), so that no job overwrites another.
#include "reports/report_layout.h"

#include <QString>

class QPrinter;
class QWidget;

namespace tsl::reports {

// The program's printer. Tests put a printer of their own in its place (one
// that writes a PDF file); nullptr gives the program's own back.
QPrinter& programPrinter();
void setProgramPrinter(QPrinter* printer);
// Whether the program's printer can print as it is: to a chosen PDF file,
// to the printer named in its set-up, or to the system's default printer.
bool programPrinterReady();
// The name the windows show for it: the printer's, or the file's.
QString programPrinterName();

// The jobs of one print run of a window (nested runs count as the
// outermost one).
class PrintRun {
public:
    PrintRun();
    ~PrintRun();
    PrintRun(const PrintRun&) = delete;
    PrintRun& operator=(const PrintRun&) = delete;
};

// One print job on a printer: while it lives, a printer that writes a file
// writes the job's own file of the run (see above).
class PrintJob {
public:
    explicit PrintJob(QPrinter& printer);
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

private:
    QPrinter& printer_;
    QString chosen_;
};

// Prints every page on the printer, from the paper's corner, in the
// report's paper and orientation: the printer is set to `copies` copies,
// collated or not, and when it cannot make copies itself the pages are
// painted that many times in that order. One job. Throws ReportFailure.
void printReport(const LaidOutReport& doc, QPrinter& printer, int copies, bool collate);

// Prints a PDF file on the printer, once per copy: every page in order,
// fitted to the printer's paper (turned for a landscape document), `copies`
// times over. One job. Throws ReportFailure when the file cannot be read as
// a PDF document or the printer cannot be painted on.
void printPdfFile(const QString& path, QPrinter& printer, int copies);

// The printer dialog of a print run (no selection, no page range; printing
// to a PDF file offered), through the prompter. True when it was confirmed.
bool showPrinterDialog(QPrinter& printer, QWidget* owner);

} // namespace tsl::reports
