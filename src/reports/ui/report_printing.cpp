#include "reports/ui/report_printing.h"

#include "reports/report_paint.h"
#include "reports/ui/report_progress.h"

#include "core/translation.h"
#include "platform/prompter.h"
#include "platform/ui/print_dialog.h"
#include "platform/ui_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tsl::reports {

namespace {
QPrinter* g_override = nullptr;
int g_runs = 0;          // print runs under way (nested ones included)
int g_jobs = 0;          // jobs of the outermost run so far
QStringList g_files;     // the files the outermost run's jobs wrote
QString g_printer;       // the printer its jobs went to
QStringList g_diverted;  // the files chosen that were made meanwhile, so that a job took another name

// The word given in the printer dialog just confirmed: the file it names,
// and the file that was there when the user was asked (its identity), if
// any. The word covers that file alone.
std::optional<platform::ReplaceConsent> g_confirmed;

QString absolute(const QString& path) { return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath(); }

// Why the disk of `folder` takes no more of a file, in the user's language;
// empty when it takes it now. Qt's PDF engine writes its file by itself and
// keeps the system's answer to a refused write to itself: a file of this
// program's own asks again (made beside the print, written until the system
// refuses or a megabyte went in, then removed).
QString whyTheDiskTakesNoMore(const QString& folder) {
    QByteArray name = QFile::encodeName(folder + QStringLiteral("/.tessaly-room.XXXXXX"));
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return platform::writeFailureCause(errno);
    static const QByteArray block(64 * 1024, '\0');
    int refused = 0;
    for (int i = 0; i < 16 && refused == 0; ++i)
        if (::write(fd, block.constData(), size_t(block.size())) < 0 && errno != EINTR) refused = errno;
    if (refused == 0 && ::fsync(fd) != 0) refused = errno;
    ::close(fd);
    ::unlink(name.constData());
    return refused == 0 ? QString() : platform::writeFailureCause(refused);
}

// What the file writer says of a PDF that is not whole.
QString cutShort() { return platform::uiText(QStringLiteral("the printer did not write all of it (the disk may be full)")); }

// The program's own printer, kept between prints with what the printer
// dialogs set up on it.
std::unique_ptr<QPrinter>& ownPrinter() {
    static std::unique_ptr<QPrinter> printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return printer;
}

// Qt's PDF engine (which an installed printer's engine is too) writes
// through a stream that keeps its first failed write for good: after one
// print cut short by a full disk, every later print on that printer opens
// its file and writes nothing into it. A print that did not end gives the
// program a new printer, set up as the old one was. The old one stays, for
// the windows whose print was under way when it failed may still name it.
std::vector<std::unique_ptr<QPrinter>>& spentPrinters() {
    static std::vector<std::unique_ptr<QPrinter>> spent;
    return spent;
}

void copySetUp(const QPrinter& from, QPrinter& to) {
    if (from.outputFormat() == QPrinter::NativeFormat) to.setPrinterName(from.printerName());
    else to.setOutputFormat(from.outputFormat());
    to.setOutputFileName(from.outputFileName());
    to.setPageLayout(from.pageLayout());
    to.setCopyCount(from.copyCount());
    to.setCollateCopies(from.collateCopies());
    to.setColorMode(from.colorMode());
    to.setDuplex(from.duplex());
    to.setPageOrder(from.pageOrder());
    to.setPrintRange(from.printRange());
    to.setFromTo(from.fromPage(), from.toPage());
    to.setFullPage(from.fullPage());
    to.setDocName(from.docName());
    to.setCreator(from.creator());
    to.setPaperSource(from.paperSource());
    to.setFontEmbeddingEnabled(from.fontEmbeddingEnabled());
    to.setPdfVersion(from.pdfVersion());
    to.setResolution(from.resolution());
}

void renewOwnPrinter() {
    std::unique_ptr<QPrinter>& own = ownPrinter();
    auto fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
    copySetUp(*own, *fresh);
    spentPrinters().push_back(std::exchange(own, std::move(fresh)));
}

} // namespace

QPrinter& programPrinter() {
    if (g_override) return *g_override;
    return *ownPrinter();
}

void setProgramPrinter(QPrinter* printer) { g_override = printer; }

bool programPrinterReady() {
    const QPrinter& p = programPrinter();
    if (p.outputFormat() == QPrinter::PdfFormat) return !p.outputFileName().isEmpty();
    return !p.printerName().isEmpty() || !QPrinterInfo::defaultPrinterName().isEmpty();
}

bool programPrinterWritesFiles() { return !g_override && programPrinter().outputFormat() == QPrinter::PdfFormat; }

QString programPrinterName() {
    QPrinter& p = programPrinter();
    if (p.outputFormat() == QPrinter::PdfFormat) return QFileInfo(p.outputFileName()).fileName();
    if (!p.printerName().isEmpty()) return p.printerName();
    return QPrinterInfo::defaultPrinterName();
}

void printerConfirmed(QPrinter& printer, const std::optional<platform::ReplaceConsent>& consent) {
    g_confirmed.reset();
    if (printer.outputFormat() != QPrinter::PdfFormat || !consent) return;
    // The word is for the file the printer writes, named as the dialog named it.
    if (consent->path.isEmpty() || absolute(printer.outputFileName()) != absolute(consent->path)) return;
    g_confirmed = consent;
    g_confirmed->path = absolute(consent->path);
}

PrintRun::PrintRun() {
    if (g_runs++ == 0) {
        g_jobs = 0;
        g_files.clear();
        g_printer.clear();
        g_diverted.clear();
    }
}

PrintRun::~PrintRun() {
    // The word given in a printer dialog is for the run it was given for:
    // one whose report did not run leaves none behind for a later print.
    if (--g_runs == 0) g_confirmed.reset();
}

QStringList PrintRun::files() const { return g_files; }

QString PrintRun::said() const {
    if (!g_files.isEmpty()) {
        // A chosen file made by another program after it was chosen was left
        // as it is: said before where the job went.
        QString meanwhile;
        for (const QString& f : g_diverted)
            meanwhile += core::Translate(QStringLiteral("xxx was made by another program after it was chosen and "
                                                        "was not replaced."))
                             .replace(QLatin1String("xxx"), QDir::toNativeSeparators(f)) +
                         QLatin1Char(' ');
        // Files of one folder by their names, and the folder once.
        const QString folder = QFileInfo(g_files.first()).absolutePath();
        bool oneFolder = g_files.size() > 1;
        QStringList names, paths;
        for (const QString& f : g_files) {
            oneFolder = oneFolder && QFileInfo(f).absolutePath() == folder;
            names << QFileInfo(f).fileName();
            paths << QDir::toNativeSeparators(f);
        }
        if (oneFolder)
            return meanwhile + core::Translate(QStringLiteral("Printed to xxx in yyy."))
                                   .replace(QLatin1String("yyy"), QDir::toNativeSeparators(folder))
                                   .replace(QLatin1String("xxx"), names.join(QStringLiteral(", ")));
        return meanwhile +
               core::Translate(QStringLiteral("Printed to xxx.")).replace(QLatin1String("xxx"), paths.join(QStringLiteral(", ")));
    }
    if (!g_printer.isEmpty())
        return core::Translate(QStringLiteral("Sent to the printer xxx.")).replace(QLatin1String("xxx"), g_printer);
    return {};
}

PrintJob::PrintJob(QPrinter& printer) : printer_(printer) {
    ++g_jobs;
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) return;
    chosen_ = printer.outputFileName();
    const std::optional<platform::ReplaceConsent> consent = g_confirmed;
    const bool consented = consent && consent->path == absolute(chosen_);
    g_confirmed.reset();   // the word given covers one job
    if (QFileInfo(chosen_).isDir())
        throw ReportFailure(core::Translate(QStringLiteral("xxx is a folder. Choose the name of a file to print to."))
                                .replace(QLatin1String("xxx"), QDir::toNativeSeparators(chosen_)),
                            platform::ErrFileAccess);
    bool claimed = false;   // target_ made by this job (given back with a job given up)
    if (g_override) {
        // A test's printer: the n-th job of a window's run writes "(n)".
        target_ = g_runs == 0 || g_jobs <= 1 ? chosen_ : platform::numberedFileName(chosen_, g_jobs);
    } else {
        // The file the user agreed to replace (through a link, as Save as PDF
        // writes it), as it was when asked; else the name when nothing of it
        // is there, made now; else the first free numbered name. A file
        // made, put in its place or written over after the user was asked
        // (while the question was open too) is not covered by the word: it
        // stays, and the run says so.
        QString why;
        const platform::PrintFile file = platform::claimPrintFile(chosen_, consented ? consent : std::nullopt, &why);
        if (file.path.isEmpty())
            throw QFileInfo(platform::throughLinks(chosen_)).isDir()
                ? ReportFailure(why, platform::ErrFileAccess)
                : cannotWrite(chosen_, why);
        target_ = file.path;
        claimed = file.claimed;
        shown_ = file.diverted ? file.path : chosen_;
        if (file.diverted && consented && g_runs > 0) g_diverted << absolute(chosen_);
    }
    // The job is painted into a file of its own beside the one it is for.
    file_ = std::make_unique<platform::FileWriter>(target_, claimed);
    const QString temp = file_->open();
    if (temp.isEmpty())
        throw cannotWrite(chosen_, file_->cause());
    printer.setOutputFileName(temp);
}

PrintJob::~PrintJob() {
    if (!chosen_.isEmpty()) printer_.setOutputFileName(chosen_);
    // A job given up gives back the name it claimed (file_ does), and the
    // program's printer it failed on is made new (see spentPrinters).
    if (!done_ && &printer_ == ownPrinter().get()) renewOwnPrinter();
}

void PrintJob::done() {
    if (chosen_.isEmpty()) {
        if (g_runs > 0)
            g_printer = printer_.printerName().isEmpty() ? QPrinterInfo::defaultPrinterName() : printer_.printerName();
        done_ = true;
        return;
    }
    // Whole, as the printer reports no failed write. A test's printer keeps
    // the mode its file was made with.
    using platform::FileWriter;
    if (!file_->commit(FileWriter::Check::WholePdf,
                       g_override ? FileWriter::Mode::OwnerOnly : FileWriter::Mode::OfTheFileReplaced)) {
        // A file cut short is said by the disk's own answer where it has one.
        const QString why =
            file_->cause() == cutShort() ? whyTheDiskTakesNoMore(QFileInfo(target_).absolutePath()) : QString();
        throw cannotWrite(target_, why.isEmpty() ? file_->cause() : why);
    }
    // A claimed name another program took meanwhile: the job took the next.
    if (file_->diverted()) {
        if (g_runs > 0) g_diverted << absolute(target_);
        target_ = shown_ = file_->target();
    }
    done_ = true;
    if (g_runs > 0) g_files << absolute(shown_.isEmpty() ? target_ : shown_);
}

ReportFailure PrintJob::failed(const ReportFailure& painting) const {
    if (chosen_.isEmpty()) return painting;
    const QString why = whyTheDiskTakesNoMore(QFileInfo(target_).absolutePath());
    return cannotWrite(target_, why.isEmpty() ? cutShort() : why);
}

void printReport(const LaidOutReport& doc, QPrinter& printer, int copies, bool collate, QWidget* owner) {
    copies = std::max(1, copies);
    printer.setFullPage(true);
    if (!printer.setPageLayout(pageLayoutOf(doc))) {
        // A printer without this paper keeps its own; the orientation still holds.
        printer.setPageOrientation(doc.page.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    printer.setDocName(doc.title.isEmpty() ? QStringLiteral("Tessaly report") : doc.title);
    printer.setCopyCount(copies);
    printer.setCollateCopies(collate);
    PrintJob job(printer);
    try {
        PagePainter pages(doc, printer, printer.supportsMultipleCopies() ? 1 : copies, collate);
        try {
            runs::paintWithProgress(
                owner, core::Translate(QStringLiteral("Printing...")), doc.title, pages.total(),
                [&](int budgetMs) { return pages.paintSome(budgetMs); }, [&] { return pages.done(); });
        } catch (const ReportStopped&) {
            // An installed printer's job is taken back where its driver can;
            // a file goes with the job.
            if (printer.outputFormat() != QPrinter::PdfFormat) printer.abort();
            throw;
        }
    } catch (const ReportStopped&) {
        throw;
    } catch (const ReportFailure& e) {
        // A page the printer refused: on a file, the disk took no more.
        throw job.failed(e);
    }
    job.done();
}

void printPdfFile(const QString& path, QPrinter& printer, int copies) {
    auto cannot = [&](const QString& why) {
        return ReportFailure(core::Translate(QStringLiteral("The instruction file xxx cannot be printed."))
                                     .replace(QLatin1String("xxx"), path) +
                                 QLatin1Char(' ') + why,
                             platform::ErrFileAccess);
    };
    QPdfDocument pdf;
    const QPdfDocument::Error error = pdf.load(path);
    if (error != QPdfDocument::Error::None || pdf.pageCount() <= 0)
        throw cannot(error == QPdfDocument::Error::IncorrectPassword ? QStringLiteral("(It is protected by a password.)")
                                                                    : QStringLiteral("(It is not a readable PDF file.)"));
    copies = std::max(1, copies);
    const int copiesBefore = printer.copyCount();
    // Each copy is painted: the document once per copy, in one job.
    printer.setCopyCount(1);
    printer.setFullPage(false);
    printer.setDocName(QFileInfo(path).fileName());
    const QSizeF first = pdf.pagePointSize(0);
    printer.setPageOrientation(first.width() > first.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
    PrintJob job(printer);
    QPainter p;
    if (!p.begin(&printer)) {
        printer.setCopyCount(copiesBefore);
        throw job.failed(cannot(QStringLiteral("(The printer cannot be used.)")));
    }
    // Pages are drawn as images of the printer's resolution, at most 300 dpi.
    const double dpi = std::min(300, printer.resolution());
    bool firstPage = true;
    for (int c = 0; c < copies; ++c) {
        for (int page = 0; page < pdf.pageCount(); ++page) {
            if (!firstPage && !printer.newPage()) {
                p.end();
                printer.setCopyCount(copiesBefore);
                throw job.failed(cannot(QStringLiteral("(The printer refused a new page.)")));
            }
            firstPage = false;
            const QSizeF pt = pdf.pagePointSize(page);
            const QSize px(std::max(1, int(std::lround(pt.width() / 72.0 * dpi))),
                           std::max(1, int(std::lround(pt.height() / 72.0 * dpi))));
            const QImage image = pdf.render(page, px);
            // Fitted into the printable area, centred, in its proportions.
            const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution()).translated(
                -printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
            QSizeF size = pt;
            size.scale(area.size(), Qt::KeepAspectRatio);
            const QRectF target(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
                                size.width(), size.height());
            p.drawImage(target, image);
        }
    }
    p.end();
    printer.setCopyCount(copiesBefore);
    job.done();
}

bool showPrinterDialog(QPrinter& printer, QWidget* owner) {
    QPrintDialog dlg(&printer, owner);
    dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    platform::offerPrintToFile(dlg);
    if (platform::prompter().exec(dlg) != QDialog::Accepted) return false;
    printerConfirmed(printer, platform::replaceConsent(dlg));
    return true;
}

} // namespace tsl::reports
