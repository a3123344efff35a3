#include "reports/ui/report_printing.h"

#include "reports/report_paint.h"

#include "platform/prompter.h"

#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPrinter>

#include <memory>

namespace tsl::reports {

namespace {
QPrinter* g_override = nullptr;
}

QPrinter& programPrinter() {
    if (g_override) return *g_override;
    static std::unique_ptr<QPrinter> printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

void setProgramPrinter(QPrinter* printer) { g_override = printer; }

bool programPrinterAvailable() { return g_override || !QPrinterInfo::defaultPrinterName().isEmpty(); }

QString programPrinterName() {
    QPrinter& p = programPrinter();
    if (!p.printerName().isEmpty()) return p.printerName();
    if (p.outputFormat() == QPrinter::PdfFormat) return QFileInfo(p.outputFileName()).fileName();
    return QPrinterInfo::defaultPrinterName();
}

void printReport(const LaidOutReport& doc, QPrinter& printer, int copies, bool collate) {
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

bool showPrinterDialog(QPrinter& printer, QWidget* owner) {
    QPrintDialog dlg(&printer, owner);
    dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dlg.setOption(QAbstractPrintDialog::PrintToFile, false);
    return platform::prompter().exec(dlg) == QDialog::Accepted;
}

} // namespace tsl::reports
