/*
 * Shows instruction RTF read-only, on pages, in a word-processor control, with one Close button
 * kept in the window's bottom right corner. ShowDocument and ShowInstructions each build the
 * window on the stack, size it, load the text, run page commands and show it modally through the
 * prompter. The window is destroyed when they return. The constructor lays out the design sizes,
 * given in twips and turned into pixels by px. Form_Resize relays out both children on every
 * resize, and Form_Activate pages back to the start each time the window becomes active.
 */
#include "instructions/ui/frm_ReportPreview.h"

#include "core/errors.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/prompter.h"
#include "richtext/ui/word_processor.h"
#include "core/ui/form_translation.h"
#include "core/ui/window_services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPageSize>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace tsl::instructions {

namespace {

// Twips of the window's design, in pixels of a 96-dpi screen.
constexpr int px(int twips) { return (twips + 7) / 15; }
constexpr int kMargin = px(60);

// The available area of the window's screen, else of the primary screen, and 1280 x 800 when there
// is no screen at all.
QSize screenSize(QWidget* w) {
    QScreen* s = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry().size() : QSize(1280, 800);
}

// The default printer's page in whole inches (Letter without a printer).
QSizeF printerPage() {
    QSizeF inches(8.5, 11);
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (!info.isNull()) {
        const QSizeF s = info.defaultPageSize().size(QPageSize::Inch);
        if (s.width() > 0 && s.height() > 0) inches = s;
    }
    // Each side is rounded and kept at one inch or more, so an A4 page of 8.27 x 11.69 inches
    // becomes 8 x 12.
    return QSizeF(std::max(1.0, std::nearbyint(inches.width())), std::max(1.0, std::nearbyint(inches.height())));
}

} // namespace

frm_ReportPreview::frm_ReportPreview(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint) {
    setObjectName(QStringLiteral("frm_ReportPreview"));
    setWindowTitle(core::Translate(QStringLiteral("Preview Window...")));
    rtb = new richtext::WordProcessor(this);
    rtb->setObjectName(QStringLiteral("rtb"));
    rtb->setGeometry(kMargin, kMargin, px(5835), px(1695));
    cmd_Close = new QPushButton(core::Translate(QStringLiteral("&Close")), this);
    cmd_Close->setObjectName(QStringLiteral("cmd_Close"));
    // As designed, or as wide as the caption needs in the language.
    const int captionWidth =
        cmd_Close->fontMetrics().horizontalAdvance(cmd_Close->text().remove(QLatin1Char('&'))) + 16;
    cmd_Close->setGeometry(px(6480), px(4080), std::max(px(915), captionWidth), px(375));
    connect(cmd_Close, &QPushButton::clicked, this, &frm_ReportPreview::cmd_Close_Click);
    // The design size of 7980 x 4770 twips, 532 x 318 pixels, before any caller resizes the
    // window.
    resize(px(7980), px(4770));

    // Form_Load
    try {
        core::SetMyIcon(this);
        // The form's texts are translated only for a language other than English.
        if (core::globals().CurrentLanguage != QLatin1String("english")) {
            core::TranslateFormToLocal(this);
            QCoreApplication::processEvents();
        }
        rtb->setReadOnly(true);
        QCoreApplication::processEvents();
        // The same four commands that ShowInstructions runs after it loads its text.
        for (int code : {richtext::wp::Repaginate, richtext::wp::PageMode, richtext::wp::PageModeOn,
                         richtext::wp::PageMode})
            rtb->runCommand(code);
        QCoreApplication::processEvents();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_ReportPreview.Form_Load"));
    }
}

void frm_ReportPreview::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    Form_Resize();
}

void frm_ReportPreview::Form_Resize() {
    try {
        // The button in the bottom right corner, the control filling the rest
        // with equal margins; a window too small for both gives the control
        // no room rather than a negative size.
        const QSize client = size();
        const int bw = cmd_Close->width(), bh = cmd_Close->height();
        cmd_Close->move(client.width() - bw - kMargin, client.height() - bh - kMargin);
        // The control's left offset is used on both sides, so its right margin equals its left
        // one. With a client of 532 x 318 and a 25-pixel button, the height is 318 - 4 - 25 - 8 =
        // 281.
        const int w = std::max(0, client.width() - 2 * rtb->x());
        const int h = std::max(0, client.height() - rtb->y() - bh - 2 * kMargin);
        rtb->resize(w, h);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_ReportPreview.Form_Resize"));
    }
}

bool frm_ReportPreview::event(QEvent* e) {
    const bool r = QDialog::event(e);
    // The base class handles the event first, so the window is already active when the paging
    // runs.
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return r;
}

void frm_ReportPreview::Form_Activate() {
    // (Letting events run below may deliver the activation once more.)
    if (activating_) return;
    activating_ = true;
    try {
        const int pages = rtb->pageCount();
        QWidget* target = rtb->bodyEditor();
        // Runs pages + 1 times, so a 3-page text gets 4 Page Up presses, one more than the page
        // count.
        for (int i = 0; i <= pages; ++i) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageUp, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &release);
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        if (rtb->isVisible()) rtb->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_ReportPreview.Form_Activate"));
    }
    // Cleared after the catch, so the guard is also lifted when the paging fails.
    activating_ = false;
}

void frm_ReportPreview::cmd_Close_Click() {
    try {
        close();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_ReportPreview.cmd_Close_Click"));
    }
}

void frm_ReportPreview::ShowDocument(const QString& rtf, QWidget* owner, QSizeF printerInches) {
    frm_ReportPreview w(owner);
    // A missing, invalid or empty size falls back to the default printer's page.
    const QSizeF page = printerInches.isValid() && !printerInches.isEmpty() ? printerInches : printerPage();
    const QSize screen = screenSize(&w);
    // The text is shown as landscape when its RTF holds this marker.
    if (rtf.contains(QLatin1String("\\lndscpsxn\\"))) {
        w.rtb->setSectionOrientation(true);
        const int width = int(screen.width() * 0.8);
        // The window is 0.8 of the screen's width, and its height follows from the page's
        // proportions. A 1280-pixel screen and an 8 x 11 page give 1024 x 744.
        w.resize(width, int(width * page.width() / page.height()));
    } else {
        w.rtb->setSectionOrientation(false);
        const int height = int(screen.height() * 0.8);
        // Portrait is 0.8 of the screen's height instead, so an 800-pixel screen and an 8 x 11
        // page give 465 x 640.
        w.resize(int(height * page.width() / page.height()), height);
    }
    w.rtb->insertRtf(rtf);
    w.rtb->setWordWrap(true);
    w.rtb->runCommand(richtext::wp::Repaginate);
    w.rtb->runCommand(richtext::wp::FittedView);
    w.rtb->setPreview(false);
    w.rtb->runCommand(richtext::wp::PrintPreview);
    w.rtb->setPreview(true);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    platform::prompter().exec(w);
}

void frm_ReportPreview::ShowInstructions(const QString& rtf, const QString& path, QWidget* owner) {
    frm_ReportPreview w(owner);
    const QSize screen = screenSize(&w);
    w.resize(int(screen.width() * 0.8), int(screen.height() * 0.8));
    core::CenterForm(&w);
    // The file is read only when no RTF text is given and a path is set; otherwise the RTF is set,
    // even when it is empty.
    if (rtf.isEmpty() && !path.isEmpty()) w.rtb->readFile(path);
    else w.rtb->setRtfText(rtf);
    for (int code : {richtext::wp::Repaginate, richtext::wp::PageMode, richtext::wp::PageModeOn,
                     richtext::wp::PageMode})
        w.rtb->runCommand(code);
    // Undoes one override cursor the application holds, before the modal run begins.
    QApplication::restoreOverrideCursor();
    platform::prompter().exec(w);
}

} // namespace tsl::instructions
