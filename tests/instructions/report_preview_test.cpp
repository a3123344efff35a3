// The instruction preview window: read-only pages, the layout on resizing,
// the Page Up keys on activation, and its two callers' ways of showing it.
#include "instructions/ui/frm_ReportPreview.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "richtext/ui/word_processor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace tsl;
using instructions::frm_ReportPreview;
namespace cmd = richtext::wp;

namespace {

// Three pages, each ended by \page, on a portrait sheet.
const QString kThreePages = QStringLiteral(
    "{\\rtf1\\ansi\\paperw12240\\paperh15840\\sectd one\\par\\page two\\par\\page three\\par}");
// One section marked landscape, its page width and height swapped against the paper size.
const QString kLandscape = QStringLiteral(
    "{\\rtf1\\ansi\\paperw12240\\paperh15840\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240 wide\\par}");

// Counts the Page Up keys a widget receives.
struct PageUpCounter : QObject {
    int count = 0;
    // Returns false so each Page Up still reaches the editor and turns the page; the filter only
    // counts.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_PageUp) ++count;
        return false;
    }
};

} // namespace

TEST(ReportPreview, LoadsReadOnlyOnPages) {
    frm_ReportPreview w;
    EXPECT_EQ(w.windowTitle(), "Preview Window...");
    EXPECT_TRUE(w.rtb->isReadOnly());
    EXPECT_TRUE(w.rtb->pageMode());
    w.rtb->setRtfText(kThreePages);
    w.show();
    // Typing into the body of a read-only preview must leave its text as it was.
    QTest::keyClicks(w.rtb->bodyEditor(), "typed");
    EXPECT_FALSE(w.rtb->bodyEditor()->toPlainText().contains("typed"));
}

TEST(ReportPreview, ActivationTurnsBackToTheFirstPage) {
    frm_ReportPreview w;
    w.resize(700, 500);
    w.rtb->setRtfText(kThreePages);
    w.show();
    QTextEdit* body = w.rtb->bodyEditor();
    body->moveCursor(QTextCursor::End);
    // Scrolled to the end so that the activation below has pages to turn back.
    body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum());
    ASSERT_EQ(w.rtb->pageCount(), 3);
    ASSERT_EQ(w.rtb->currentPage(), 3);

    // The window's own activation on being shown runs here, so the cursor is put back at the end
    // afterwards before counting.
    QApplication::processEvents();  // the activation of showing it
    body->moveCursor(QTextCursor::End);
    body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum());
    ASSERT_EQ(w.rtb->currentPage(), 3);
    PageUpCounter counter;
    body->installEventFilter(&counter);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&w, &activate);
    // Three pages give four keys: one per page and one more, ending on page 1 at scroll position
    // 0.
    EXPECT_EQ(counter.count, 4);  // once per page and once more
    EXPECT_EQ(w.rtb->currentPage(), 1);
    EXPECT_EQ(body->verticalScrollBar()->value(), 0);

    // Coming back to the window sends them again.
    QEvent again(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&w, &again);
    // Each activation sends a full set again: 4 + 4 = 8.
    EXPECT_EQ(counter.count, 8);

    // A one-page document: two keys.
    w.rtb->setRtfText(QStringLiteral("{\\rtf1\\ansi single\\par}"));
    counter.count = 0;
    // Calling Form_Activate directly sends the same keys as the event does; one page gives 1 + 1 =
    // 2.
    w.Form_Activate();
    EXPECT_EQ(counter.count, 2);
}

TEST(ReportPreview, ResizingKeepsButtonInTheCornerAndControlFilling) {
    frm_ReportPreview w;
    w.show();
    for (QSize size : {QSize(640, 480), QSize(900, 300), QSize(300, 700)}) {
        w.resize(size);
        const QRect b = w.cmd_Close->geometry();
        // Four-pixel margins: at width 640 the button's right edge sits at 635, and 640 - 635 - 1
        // = 4.
        EXPECT_EQ(size.width() - b.right() - 1, 4) << size.width();
        EXPECT_EQ(size.height() - b.bottom() - 1, 4) << size.height();
        const QRect r = w.rtb->geometry();
        EXPECT_EQ(r.left(), 4);
        EXPECT_EQ(r.top(), 4);
        EXPECT_EQ(size.width() - r.right() - 1, 4);
        // The control fills the window above the button, with a four-pixel gap between them.
        EXPECT_EQ(b.top() - r.bottom() - 1, 4);
    }
    // Too small for both: the control gets no room, nothing fails.
    w.resize(40, 20);
    // A 40 by 20 window leaves no height for the control once the button and margins are placed.
    EXPECT_EQ(w.rtb->height(), 0);
}

TEST(ReportPreview, DesignerPreviewOpensLandscapeForALandscapeText) {
    struct Seen { bool landscape = false, preview = false; QSize size; } seen;
    platform::ScriptedPrompter prompter;
    // Records what the shown window looks like, then accepts it so ShowDocument returns.
    auto look = [&seen](QDialog& d) {
        auto& w = static_cast<frm_ReportPreview&>(d);
        seen = {w.rtb->isLandscape(), w.rtb->isPreview(), w.size()};
        return int(QDialog::Accepted);
    };
    prompter.onDialog(look);
    frm_ReportPreview::ShowDocument(kLandscape, nullptr, QSizeF(8, 11));
    EXPECT_TRUE(seen.landscape);
    EXPECT_TRUE(seen.preview);
    EXPECT_GT(seen.size.width(), seen.size.height());
    // For a landscape text on an 8 by 11 page, height over width comes to about 8/11.
    EXPECT_NEAR(double(seen.size.height()) / seen.size.width(), 8.0 / 11.0, 0.01);

    prompter.onDialog(look);
    frm_ReportPreview::ShowDocument(kThreePages, nullptr, QSizeF(8, 11));
    EXPECT_FALSE(seen.landscape);
    EXPECT_LT(seen.size.width(), seen.size.height());
    // The portrait text gives the reverse ratio, width over height, near 8/11.
    EXPECT_NEAR(double(seen.size.width()) / seen.size.height(), 8.0 / 11.0, 0.01);
}

TEST(ReportPreview, PrintingPreviewShowsPagesFromTheFirst) {
    struct Seen { bool pages = false, readOnly = false; int page = 0, count = 0; } seen;
    platform::ScriptedPrompter prompter;
    prompter.onDialog([&seen](QDialog& d) {
        auto& w = static_cast<frm_ReportPreview&>(d);
        QEvent activate(QEvent::WindowActivate);
        // The activation is sent while the dialog is up, so the page read below is the one it
        // turned to.
        QCoreApplication::sendEvent(&w, &activate);
        seen = {w.rtb->pageMode(), w.rtb->isReadOnly(), w.rtb->currentPage(), w.rtb->pageCount()};
        return int(QDialog::Accepted);
    });
    frm_ReportPreview::ShowInstructions(kThreePages, QString());
    EXPECT_TRUE(seen.pages);
    EXPECT_TRUE(seen.readOnly);
    EXPECT_EQ(seen.count, 3);
    // After activation the three-page preview stands on its first page.
    EXPECT_EQ(seen.page, 1);
}
