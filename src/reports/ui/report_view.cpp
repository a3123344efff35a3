/*
 * Shows a laid-out report one page at a time and offers printing and saving it as PDF. ReportView
 * owns the document and the zoom mode (1 fits the page's width, 2 shows the whole page).
 * relayout() turns the scroll area's size into a scale and hands it to ReportPageCanvas, which
 * renders the current page to a cached image. updateControls() then matches the toolbar to the
 * page and page count. Printing and saving run through the program's printer and a PDF writer,
 * painted a slice at a time under runs::paintWithProgress, and their outcome is reported on the
 * status line under the page.
 */
#include "reports/ui/report_view.h"

#include "reports/report_paint.h"
#include "reports/ui/report_printing.h"
#include "reports/ui/report_progress.h"
#include "reports/ui/run_support.h"
#include "platform/plain_text.h"

#include "core/errors.h"
#include "core/translation.h"
#include "platform/prompter.h"
#include "platform/ui/print_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tsl::reports {

// The grey desk with the page on it.
class ReportPageCanvas : public QWidget {
public:
    // Opaque painting is declared because paintEvent fills every pixel, starting with the grey
    // desk. With no focus, keys go to the ReportView that owns it.
    explicit ReportPageCanvas(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

    // Pixels of desk kept around the page, on the left, at the top and (through the minimum size)
    // on every side.
    static constexpr int kMargin = 14;

    // Each call sets imagePage_ to -1, so the next paint renders the page again. A change of scale
    // or a null document also drops the old image. The minimum size is the page plus both margins,
    // which is what makes the scroll area scroll.
    void show(const LaidOutReport* doc, int page, double pxPerMm) {
        doc_ = doc;
        page_ = page;
        if (pxPerMm != pxPerMm_ || !doc) image_ = QImage();
        pxPerMm_ = pxPerMm;
        imagePage_ = -1;
        const QSize s = pageSize();
        setMinimumSize(s.width() + 2 * kMargin, s.height() + 2 * kMargin);
        update();
    }

    // The page in device-independent pixels, rounded. For example, 210 x 297 mm at 2 px/mm gives
    // 420 x 594.
    QSize pageSize() const {
        if (!doc_) return QSize(0, 0);
        const QSizeF mm = doc_->page.pageSizeMm();
        return QSize(int(std::lround(mm.width() * pxPerMm_)), int(std::lround(mm.height() * pxPerMm_)));
    }

    // Rendered lazily and kept until the page or the scale changes. The resolution in dots per
    // inch is pxPerMm * 25.4 times the screen's pixel ratio, so the image stays sharp on
    // high-density screens. For example, 4 px/mm at a ratio of 2 gives 203.2 dpi.
    const QImage& image() {
        if (doc_ && (imagePage_ != page_ || image_.isNull())) {
            const double dpr = devicePixelRatioF();
            image_ = pageImage(*doc_, page_, pxPerMm_ * 25.4 * dpr);
            image_.setDevicePixelRatio(dpr);
            imagePage_ = page_;
        }
        return image_;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x86, 0x8c));
        if (!doc_) return;
        const QSize s = pageSize();
        // The page is centred when the desk is wider than it, and otherwise starts at the margin
        // so that its left edge can still be scrolled to.
        const QPoint at(std::max(kMargin, (width() - s.width()) / 2), kMargin);
        // A translucent shadow 4 px down and to the right, partly covered by the page drawn over
        // it.
        p.fillRect(QRect(at + QPoint(4, 4), s), QColor(0, 0, 0, 70));
        p.drawImage(QRect(at, s), image());
        p.setPen(QColor(0x50, 0x50, 0x50));
        // The rectangle is shrunk by one pixel so that the outline lies on the page's last row and
        // column, not just outside them.
        p.drawRect(QRect(at, s).adjusted(0, 0, -1, -1));
    }

private:
    const LaidOutReport* doc_ = nullptr;
    int page_ = 0;
    double pxPerMm_ = 1;
    QImage image_;
    int imagePage_ = -1;
};

namespace {

// SP_CustomBase serves as "no icon": such buttons show their text instead.
QToolButton* toolButton(QWidget* parent, const QString& text, const QString& tip, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    if (icon != QStyle::SP_CustomBase) {
        b->setIcon(parent->style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    b->setAutoRaise(true);
    // Every command is reached by the keyboard too: Tab, then Space.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

ReportView::ReportView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ReportViewer1"));
    setFocusPolicy(Qt::StrongFocus);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ReportViewerToolbar"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 2, 4, 2);
    h->setSpacing(2);
    // Their Alt letters are free in every window that shows a report (the
    // report browser's Preview has P).
    cmd_Print = toolButton(bar, QStringLiteral("P&rint..."), QStringLiteral("Print the report"), QStyle::SP_CustomBase);
    cmd_Print->setObjectName(QStringLiteral("cmd_Print"));
    cmd_SavePdf = toolButton(bar, QStringLiteral("Save as P&DF..."), QStringLiteral("Save the report as a PDF file"),
                             QStyle::SP_CustomBase);
    cmd_SavePdf->setObjectName(QStringLiteral("cmd_SavePdf"));
    cmd_First = toolButton(bar, QStringLiteral("First Page"), QStringLiteral("First Page"), QStyle::SP_MediaSkipBackward);
    cmd_Previous = toolButton(bar, QStringLiteral("Previous Page"), QStringLiteral("Previous Page"),
                              QStyle::SP_MediaSeekBackward);
    // The spin box has no arrows, and its value is 1-based, while page_ is 0-based. A typed page
    // is taken only when editing finishes.
    sp_Page = new QSpinBox(bar);
    sp_Page->setObjectName(QStringLiteral("sp_Page"));
    sp_Page->setRange(1, 1);
    sp_Page->setButtonSymbols(QAbstractSpinBox::NoButtons);
    sp_Page->setAlignment(Qt::AlignRight);
    sp_Page->setMinimumWidth(44);
    lbl_PageCount = new QLabel(QStringLiteral("/ 0"), bar);
    cmd_Next = toolButton(bar, QStringLiteral("Next Page"), QStringLiteral("Next Page"), QStyle::SP_MediaSeekForward);
    cmd_Last = toolButton(bar, QStringLiteral("Last Page"), QStringLiteral("Last Page"), QStyle::SP_MediaSkipForward);
    cmd_FitWidth = toolButton(bar, QStringLiteral("Page &Width"), QStringLiteral("Fit the page's width"),
                              QStyle::SP_CustomBase);
    cmd_WholePage = toolButton(bar, QStringLiteral("W&hole Page"), QStringLiteral("Show the whole page"),
                               QStyle::SP_CustomBase);
    cmd_FitWidth->setCheckable(true);
    cmd_WholePage->setCheckable(true);
    h->addWidget(cmd_Print);
    h->addWidget(cmd_SavePdf);
    h->addSpacing(12);
    h->addWidget(cmd_First);
    h->addWidget(cmd_Previous);
    h->addWidget(sp_Page);
    h->addWidget(lbl_PageCount);
    h->addWidget(cmd_Next);
    h->addWidget(cmd_Last);
    h->addSpacing(12);
    h->addWidget(cmd_FitWidth);
    h->addWidget(cmd_WholePage);
    h->addStretch(1);
    v->addWidget(bar);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::StyledPanel);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setWidgetResizable(true);
    scroll_->setBackgroundRole(QPalette::Dark);
    canvas_ = new ReportPageCanvas(scroll_);
    scroll_->setWidget(canvas_);
    v->addWidget(scroll_, 1);
    lbl_Status = new QLabel(this);
    lbl_Status->setObjectName(QStringLiteral("lbl_Status"));
    lbl_Status->setTextFormat(Qt::PlainText);   // it names the files and printers, as the user named them
    lbl_Status->setContentsMargins(4, 2, 4, 2);
    lbl_Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path must not widen the window that holds the view.
    lbl_Status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lbl_Status->hide();
    v->addWidget(lbl_Status);

    connect(cmd_First, &QToolButton::clicked, this, &ReportView::firstPage);
    connect(cmd_Previous, &QToolButton::clicked, this, &ReportView::previousPage);
    connect(cmd_Next, &QToolButton::clicked, this, &ReportView::nextPage);
    connect(cmd_Last, &QToolButton::clicked, this, &ReportView::lastPage);
    connect(cmd_FitWidth, &QToolButton::clicked, this, [this] { setZoom(1); });
    connect(cmd_WholePage, &QToolButton::clicked, this, [this] { setZoom(2); });
    connect(cmd_Print, &QToolButton::clicked, this, &ReportView::printReport);
    connect(cmd_SavePdf, &QToolButton::clicked, this, &ReportView::saveAsPdf);
    connect(sp_Page, &QSpinBox::editingFinished, this, [this] { showPage(sp_Page->value() - 1); });
    // Ctrl+P prints wherever a report is offered, from any control of its window.
    auto* print = new QShortcut(QKeySequence::Print, this, this, &ReportView::printReport, Qt::WindowShortcut);
    print->setObjectName(QStringLiteral("scPrint"));
    // Sets the controls for an empty view: no page and everything but the page box disabled.
    updateControls();
}

ReportView::~ReportView() = default;

// The view takes the document over. It starts on the first page, and the status line of an earlier
// print or save is cleared.
void ReportView::setReport(LaidOutReport doc) {
    doc_ = std::make_unique<LaidOutReport>(std::move(doc));
    page_ = 0;
    say(QString());
    relayout();
}

// clear() leaves the status line as it was.
void ReportView::clear() {
    doc_.reset();
    page_ = 0;
    relayout();
}

void ReportView::setZoom(int zoom) {
    // Any value other than 1 is taken as 2, so the mode is always one of the two that relayout()
    // knows.
    zoom_ = zoom == 1 ? 1 : 2;
    relayout();
}

void ReportView::showPage(int page) {
    if (!doc_) return;
    // A page typed or asked for outside the document is brought to the first or the last page.
    page = std::clamp(page, 0, doc_->pageCount() - 1);
    // For the same page, already laid out, only the controls are set again. This puts back the
    // number in the page box when the user typed one that was clamped to the current page.
    if (page == page_ && canvas_->pageSize().width() > 0) {
        updateControls();
        return;
    }
    page_ = page;
    relayout();
    // A new page is shown from its top.
    scroll_->verticalScrollBar()->setValue(0);
}

QImage ReportView::shownPageImage() const { return doc_ ? canvas_->image() : QImage(); }

// Called on every resize, zoom and page change. The scale is worked out from the scroll area's
// size each time.
void ReportView::relayout() {
    if (!doc_) {
        canvas_->show(nullptr, 0, 1);
        updateControls();
        return;
    }
    const QSizeF mm = doc_->page.pageSizeMm();
    const int m = ReportPageCanvas::kMargin;
    const int frame = 2 * scroll_->frameWidth();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Fitting the width leaves room for the vertical scroll bar it brings.
    const double availW = std::max(40, scroll_->width() - frame - 2 * m - (zoom_ == 1 ? bar : 0));
    const double availH = std::max(40, scroll_->height() - frame - 2 * m);
    double pxPerMm = availW / mm.width();
    // The whole page takes the smaller of the two scales. For example, 570 px of height for 297 mm
    // gives about 1.92 px/mm, which wins over 3.59.
    if (zoom_ == 2) pxPerMm = std::min(pxPerMm, availH / mm.height());
    // The 40 px floor for the room and the 0.3 px/mm floor for the scale keep the page drawable in
    // a view squeezed to nothing.
    pxPerMm = std::max(0.3, pxPerMm);
    canvas_->show(doc_.get(), page_, pxPerMm);
    updateControls();
}

void ReportView::updateControls() {
    const int n = pageCount();
    const bool has = doc_ != nullptr;
    // Signals are blocked so that setting the range and value from code triggers nothing in the
    // view.
    sp_Page->blockSignals(true);
    // With no document the box shows 0, inside a range of 0 to 1.
    sp_Page->setRange(has ? 1 : 0, std::max(1, n));
    sp_Page->setValue(has ? page_ + 1 : 0);
    sp_Page->blockSignals(false);
    sp_Page->setEnabled(has && n > 1);
    lbl_PageCount->setText(QStringLiteral("/ %1").arg(n));
    cmd_First->setEnabled(has && page_ > 0);
    cmd_Previous->setEnabled(has && page_ > 0);
    cmd_Next->setEnabled(has && page_ < n - 1);
    cmd_Last->setEnabled(has && page_ < n - 1);
    cmd_Print->setEnabled(has);
    cmd_SavePdf->setEnabled(has);
    cmd_FitWidth->setEnabled(has);
    cmd_WholePage->setEnabled(has);
    cmd_FitWidth->setChecked(zoom_ == 1);
    cmd_WholePage->setChecked(zoom_ == 2);
}

void ReportView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    relayout();
}

void ReportView::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    // Page Down and Page Up always turn the page. Home and End only do so with Ctrl, and otherwise
    // go on to the base class.
    case Qt::Key_PageDown: nextPage(); return;
    case Qt::Key_PageUp: previousPage(); return;
    case Qt::Key_Home:
        if (e->modifiers() & Qt::ControlModifier) {
            firstPage();
            return;
        }
        break;
    case Qt::Key_End:
        if (e->modifiers() & Qt::ControlModifier) {
            lastPage();
            return;
        }
        break;
    default: break;
    }
    QWidget::keyPressEvent(e);
}

void ReportView::say(const QString& text) {
    lbl_Status->setText(text);
    // The tool tip repeats the text, because a long path is cut off in the label, whose width is
    // ignored by the layout.
    lbl_Status->setToolTip(platform::plainToolTip(text));
    lbl_Status->setVisible(!text.isEmpty());
}

void ReportView::printReport() {
    if (!doc_) return;
    try {
        QPrinter& printer = programPrinter();
        // A cancelled dialog ends the command without a word.
        if (!showPrinterDialog(printer, this)) return;
        // The run is made after the dialog and lives through the job, so said() tells where this
        // one print went.
        PrintRun run;
        try {
            reports::printReport(*doc_, printer, printer.copyCount(), printer.collateCopies(), this);
        } catch (const ReportStopped& e) {
            // A run stopped for any reason other than Cancel goes on to the outer handlers.
            if (e.reason() != ReportStopped::Reason::Cancelled) throw;
            say(core::Translate(QStringLiteral("Printing was cancelled.")));
            return;
        }
        say(run.said());
    } catch (const ReportFailure& e) {
        // A print that could not be made (a file the disk took no more of,
        // a folder that refuses it): said as it is, and the line under the
        // page no longer tells of the print before.
        say(core::Translate(QStringLiteral("Printing failed.")));
        runs::notice(e.description(), this);
    } catch (...) {
        say(core::Translate(QStringLiteral("Printing failed.")));
        // Any other error is reported under this name, together with the error under way.
        core::reportCurrentError(QStringLiteral("ReportViewer1.Print"));
    }
}

void ReportView::saveAsPdf() {
    if (!doc_) return;
    try {
        QString name = doc_->title.isEmpty() ? QStringLiteral("Report") : doc_->title;
        static const QRegularExpression bad(QStringLiteral("[\\\\/:*?\"<>|]"));
        name.replace(bad, QStringLiteral("_"));
        platform::FileRequest req;
        req.title = core::Translate(QStringLiteral("Save as PDF"));
        req.directory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        req.filter = QStringLiteral("PDF (*.pdf)");
        req.defaultName = name + QStringLiteral(".pdf");
        // The file that will be written (the name with ".pdf", through its
        // links) is the one checked and asked about.
        const std::optional<platform::ReplaceConsent> chosen = platform::chooseFileToWrite(req, QStringLiteral(".pdf"), this);
        if (!chosen) return;
        // The word covers the file that was there when the user was asked:
        // one another program made or wrote meanwhile stays, and the PDF
        // goes to the next free name, said.
        QString why;
        // The name is taken now. When the chosen file was changed after the user agreed to replace
        // it, diverted is set and path names a free file beside it. An empty path means nothing
        // could be taken, and why says the reason.
        const platform::PrintFile target = platform::claimPrintFile(chosen->path, chosen, &why);
        if (target.path.isEmpty())
            throw cannotWrite(chosen->path, why);
        // Written beside the file and put in its place when whole: a save
        // cancelled or failed leaves no file, and a file of that name as it was.
        PdfFileWriter writer(*doc_, target.path, target.claimed);
        try {
            // The document is written a slice at a time, within the time budget that
            // paintWithProgress passes in. done() feeds the page bar.
            runs::paintWithProgress(
                this, core::Translate(QStringLiteral("Saving as PDF...")), doc_->title, writer.total(),
                [&](int budgetMs) { return writer.paintSome(budgetMs); }, [&] { return writer.done(); });
        } catch (const ReportStopped& e) {
            if (e.reason() != ReportStopped::Reason::Cancelled) throw;
            say(core::Translate(QStringLiteral("Saving was cancelled.")));
            // The return skips commit(), so a cancelled save gives the written file no name.
            return;
        }
        // Only a save painted in full reaches commit(), which can itself throw, and the error then
        // goes to the handlers below.
        writer.commit();
        // Named as the user named it (a link by its own name), or where it went.
        const QString saved = core::Translate(QStringLiteral("Saved as xxx."))
                                  .replace(QLatin1String("xxx"),
                                           QDir::toNativeSeparators(target.diverted ? target.path : chosen->path));
        // The message names both the file that was kept and the file the PDF went to.
        if (target.diverted)
            say(core::Translate(QStringLiteral("xxx was made by another program after it was chosen and was not "
                                               "replaced."))
                    .replace(QLatin1String("xxx"), QDir::toNativeSeparators(chosen->path)) +
                QLatin1Char(' ') + saved);
        else
            say(saved);
    } catch (const ReportFailure& e) {
        say(core::Translate(QStringLiteral("Saving failed.")));
        runs::notice(e.description(), this);
    } catch (...) {
        say(core::Translate(QStringLiteral("Saving failed.")));
        core::reportCurrentError(QStringLiteral("ReportViewer1.SaveAsPdf"));
    }
}

} // namespace tsl::reports
