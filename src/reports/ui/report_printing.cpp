#include "reports/ui/report_printing.h"

#include "reports/report_paint.h"

#include "core/translation.h"
#include "platform/prompter.h"
#include "platform/ui/print_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>
#include <memory>

namespace tsl::reports {

namespace {
QPrinter* g_override = nullptr;
int g_runs = 0;   // print runs under way (nested ones included)
int g_jobs = 0;   // jobs of the outermost run so far
} // namespace

QPrinter& programPrinter() {
    if (g_override) return *g_override;
    static std::unique_ptr<QPrinter> printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

void setProgramPrinter(QPrinter* printer) { g_override = printer; }

bool programPrinterReady() {
    const QPrinter& p = programPrinter();
    if (p.outputFormat() == QPrinter::PdfFormat) return !p.outputFileName().isEmpty();
    return !p.printerName().isEmpty() || !QPrinterInfo::defaultPrinterName().isEmpty();
}

QString programPrinterName() {
    QPrinter& p = programPrinter();
    if (p.outputFormat() == QPrinter::PdfFormat) return QFileInfo(p.outputFileName()).fileName();
    if (!p.printerName().isEmpty()) return p.printerName();
    return QPrinterInfo::defaultPrinterName();
}

PrintRun::PrintRun() {
    if (g_runs++ == 0) g_jobs = 0;
}

PrintRun::~PrintRun() { --g_runs; }

PrintJob::PrintJob(QPrinter& printer) : printer_(printer) {
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty() || g_runs == 0) return;
    if (++g_jobs == 1) return;
    chosen_ = printer.outputFileName();
    const QFileInfo fi(chosen_);
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    const QString stem = fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName();
    printer.setOutputFileName(fi.dir().filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(g_jobs).arg(suffix)));
}

PrintJob::~PrintJob() {
    if (!chosen_.isEmpty()) printer_.setOutputFileName(chosen_);
}

void printReport(const LaidOutReport& doc, QPrinter& printer, int copies, bool collate) {
    PrintJob job(printer);
    copies = std::max(1, copies);
    printer.setFullPage(true);
    if (!printer.setPageLayout(pageLayoutOf(doc))) {
        // A printer without this paper keeps its own; the orientation still holds.
        printer.setPageOrientation(doc.page.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    printer.setDocName(doc.title.isEmpty() ? QStringLiteral("Tessaly report") : doc.title);
    printer.setCopyCount(copies);
    printer.setCollateCopies(collate);
    paintDocument(doc, printer, printer.supportsMultipleCopies() ? 1 : copies, collate);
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
    PrintJob job(printer);
    copies = std::max(1, copies);
    const int copiesBefore = printer.copyCount();
    // Each copy is painted: the document once per copy, in one job.
    printer.setCopyCount(1);
    printer.setFullPage(false);
    printer.setDocName(QFileInfo(path).fileName());
    const QSizeF first = pdf.pagePointSize(0);
    printer.setPageOrientation(first.width() > first.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPainter p;
    if (!p.begin(&printer)) {
        printer.setCopyCount(copiesBefore);
        throw cannot(QStringLiteral("(The printer cannot be used.)"));
    }
    // Pages are drawn as images of the printer's resolution, at most 300 dpi.
    const double dpi = std::min(300, printer.resolution());
    bool firstPage = true;
    for (int c = 0; c < copies; ++c) {
        for (int page = 0; page < pdf.pageCount(); ++page) {
            if (!firstPage && !printer.newPage()) {
                p.end();
                printer.setCopyCount(copiesBefore);
                throw cannot(QStringLiteral("(The printer refused a new page.)"));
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
}

bool showPrinterDialog(QPrinter& printer, QWidget* owner) {
    QPrintDialog dlg(&printer, owner);
    dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    platform::offerPrintToFile(dlg);
    return platform::prompter().exec(dlg) == QDialog::Accepted;
}

} // namespace tsl::reports
