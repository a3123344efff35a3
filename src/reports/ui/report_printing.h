#pragma once
// Reports on the printer: the program's printer object (which the printer
// dialogs set up and every print run uses), the printing of a laid-out
// report with a number of copies, and of a PDF file.
//
// Every printer dialog offers Qt's "Print to File (PDF)" beside the
// installed printers: on a machine without a printer it is the one entry.
// A print that goes to a file never replaces a file that is there without
// the user's word: the file chosen in the printer dialog just confirmed
// (whose replacing the dialog has asked about) is written by the first job
// after it, and the word covers only the file that was there when the user
// was asked (a file another program made under the name after it, put in
// its place or wrote over meanwhile, also while the question was open,
// stays, and the run says so); every other job goes to the
// first free name beside it, with a number ("Certificates (2).pdf",
// "Certificates (3).pdf"). The name is
// claimed when the job starts (created where nothing of that name is there),
// so two programs printing into one folder never take the same one. A job is
// painted into a temporary file in the same folder, which takes its name only
// when the job is complete, with the mode of the file it replaces or else
// the user's (umask, read from /proc/self/status: umask() would set the
// process's mask while other threads make files): a job stopped or failed
// leaves no file behind. A chosen
// symbolic link is written through, as Save as PDF writes it; a chosen folder
// is refused. Where
// the jobs of a print run went (the files, or the printer) is kept for the
// window to say (PrintRun::said).
#include "platform/ui/print_dialog.h"
#include "reports/report_layout.h"

#include <QString>
#include <QStringList>
#include <memory>

class QPrinter;
class QWidget;

namespace tsl::reports {

// The program's printer. Tests put a printer of their own in its place (one
// that writes a PDF file): it stands for an installed printer, whose file
// is its paper, and is written where it is told; nullptr gives the
// program's own back. A job on the program's own printer that does not end
// whole (a disk that took no more, a print given up) leaves a new printer
// in its place, set up as the old one was (its printer or file, paper,
// copies): Qt's engine keeps the first write it could not make for good,
// and every later print on it would write nothing. Take the printer anew
// for each print; the old one stays usable for a caller that holds it.
QPrinter& programPrinter();
void setProgramPrinter(QPrinter* printer);
// Whether the program's printer can print as it is: to a chosen PDF file,
// to the printer named in its set-up, or to the system's default printer.
bool programPrinterReady();
// Whether the program's printer writes PDF files (as opposed to an
// installed printer).
bool programPrinterWritesFiles();
// The name the windows show for it: the printer's, or the file's.
QString programPrinterName();

// The printer dialog was just confirmed on `printer` with the word the
// user gave in it (platform::replaceConsent): when the printer writes that
// file, the next job may replace the file that was there when the dialog
// asked, and only that one (the same device, inode, size and time of
// change); any other file found under the name stays. The dialogs of this
// file and of the windows tell it.
void printerConfirmed(QPrinter& printer, const std::optional<platform::ReplaceConsent>& consent);

// The jobs of one print run of a window (nested runs count as the
// outermost one): where they went.
class PrintRun {
public:
    PrintRun();
    ~PrintRun();
    PrintRun(const PrintRun&) = delete;
    PrintRun& operator=(const PrintRun&) = delete;

    // The files the run's jobs wrote, in order (empty when they went to a
    // printer or nothing was printed).
    QStringList files() const;
    // What the window says of the run, in the user's language: "Printed to
    // <file>." (the files, one after the other), "Sent to the printer
    // <name>.", or "" when nothing was printed.
    QString said() const;
};

// One print job on a printer: while it lives, a printer that writes a file
// writes a temporary file beside the job's own (see above); done() gives it
// its name. A job that goes without done() leaves no file.
class PrintJob {
public:
    explicit PrintJob(QPrinter& printer);
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;
    // The job is complete: its file takes its name (throws ReportFailure when
    // it cannot), and the run notes where it went.
    void done();
    // What a job whose painting failed (`painting`) says: on a file, the
    // file and why the disk took no more of it; on a printer, `painting`.
    ReportFailure failed(const ReportFailure& painting) const;

private:
    QPrinter& printer_;
    QString chosen_;   // the printer's file as it was set up
    QString target_;   // the file the job writes
    QString shown_;    // the name the run says it printed to
    std::unique_ptr<platform::FileWriter> file_;   // the file being painted
    bool done_ = false;   // the job ended whole
};

// Prints every page on the printer, from the paper's corner, in the
// report's paper and orientation: the printer is set to `copies` copies,
// collated or not, and when it cannot make copies itself the pages are
// painted that many times in that order. One job, painted a few pages at a
// time with the window of runs::paintWithProgress over `owner` once it takes
// a moment; its Cancel gives the job up (ReportStopped). Throws
// ReportFailure.
void printReport(const LaidOutReport& doc, QPrinter& printer, int copies, bool collate, QWidget* owner = nullptr);

// Prints a PDF file on the printer, once per copy: every page in order,
// fitted to the printer's paper (turned for a landscape document), `copies`
// times over. One job. Throws ReportFailure when the file cannot be read as
// a PDF document or the printer cannot be painted on.
void printPdfFile(const QString& path, QPrinter& printer, int copies);

// The printer dialog of a print run (no selection, no page range; printing
// to a PDF file offered), through the prompter. True when it was confirmed.
bool showPrinterDialog(QPrinter& printer, QWidget* owner);

} // namespace tsl::reports
