/*
 * The word-processor control: a widget that stacks a toolbar, a ruler, a header pane, the body
 * editor (or the print preview in its place), a footer pane and a status ribbon over one
 * RichDocument. The body, header, footer and first-page header and footer each get their own
 * PageTextEdit, and command keys from all five reach runCommand through their commandHandler.
 * runCommand checks isCommandAvailable, emits preprocess so that a listener can call
 * ignoreCommand, then hands the code to execute. Each edit ends in contentChanged, which marks the
 * document modified and drops the cached Paginator. Row heights are then fitted inside the same
 * undo step. Page set-up changes and header and footer deletions are undo items of the body's
 * history, and the counter quiet_ silences the change handlers while the control makes edits of
 * its own.
 */
#include "richtext/ui/word_processor.h"

#include "platform/codepage.h"
#include "platform/display_locale.h"
#include "platform/open_database_files.h"
#include "platform/prompter.h"
#include "richtext/rtf_writer.h"
#include "richtext/ui/page_preview.h"
#include "richtext/ui/page_text_edit.h"
#include "platform/ui/print_dialog.h"
#include "richtext/ui/wp_cells.h"
#include "richtext/ui/wp_dialogs.h"
#include "richtext/ui/wp_ruler.h"
#include "platform/ui_text.h"

#include <QAbstractUndoItem>
#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFontComboBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QDir>
#include <QPrinter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextTable>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace tsl::richtext {

using namespace wp_cells;

namespace {

// One set for the whole program, shared by every control: hideToolbarIcon writes it and
// buildToolbar reads it only when a control is built, so a change affects only controls made
// afterwards.
QSet<int>& hiddenIcons() {
    static QSet<int> icons;
    return icons;
}

// The English text is the key handed to platform::uiText, which gives the text to show.
QString wpText(const char* english) { return platform::uiText(QString::fromUtf8(english)); }

// Every message of the control goes through the platform prompter under the same title; the icon
// is Information unless the caller asks for another.
void tell(QWidget* parent, const QString& text, platform::MsgIcon icon = platform::MsgIcon::Information) {
    platform::MessageRequest m;
    m.text = text;
    m.title = QStringLiteral("Tessaly");
    m.icon = icon;
    platform::prompter().message(m, parent);
}

// Applies fn to the character formats of the selection, one run at a time
// (so that it can take properties away), or to the typing format.
void editCharFormats(QTextEdit* ed, const std::function<void(QTextCharFormat&)>& fn) {
    // Without a selection only the typing format changes, so the next typed text takes it.
    QTextCursor c = ed->textCursor();
    if (!c.hasSelection()) {
        QTextCharFormat f = ed->currentCharFormat();
        fn(f);
        ed->setCurrentCharFormat(f);
        return;
    }
    // The runs are collected before any format is set, because setCharFormat splits and merges
    // fragments and would disturb the iteration. Example: a selection from 5 to 12 over a bold
    // fragment [0,8) and a plain one [8,20) gives the runs [5,8) bold and [8,12) plain.
    const int start = c.selectionStart(), end = c.selectionEnd();
    QTextDocument* d = ed->document();
    // Each run keeps its own format, and fn edits that format, which setCharFormat then puts back
    // whole (not merged). This is how fn can clear a property.
    struct Run { int from, to; QTextCharFormat format; };
    std::vector<Run> runs;
    // Blocks are visited from the one holding the start until a block starts after the end. Each
    // fragment is clipped to the selection, and fragments outside it give an empty range that is
    // skipped.
    for (QTextBlock b = d->findBlock(start); b.isValid() && b.position() <= end; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const int from = std::max(start, f.position()), to = std::min(end, f.position() + f.length());
            if (from < to) runs.push_back({from, to, f.charFormat()});
        }
    // All runs are changed in one edit block, so Undo takes the change back in one step.
    c.beginEditBlock();
    for (Run& r : runs) {
        QTextCursor x(d);
        x.setPosition(r.from);
        x.setPosition(r.to, QTextCursor::KeepAnchor);
        fn(r.format);
        x.setCharFormat(r.format);
    }
    c.endEditBlock();
}

// Applies fn to the format of each paragraph of the selection.
void editBlockFormats(QTextEdit* ed, const std::function<void(QTextBlockFormat&, QTextBlock&)>& fn) {
    // Without a selection the first and the last block are the cursor's own, so only its paragraph
    // changes. fn also receives the block, so it can take the paragraph out of its list.
    QTextCursor c = ed->textCursor();
    QTextDocument* d = ed->document();
    // The formats are replaced, not merged: whatever fn leaves in f is the paragraph's whole
    // format.
    const QTextBlock first = d->findBlock(c.selectionStart());
    const QTextBlock last = d->findBlock(c.selectionEnd());
    c.beginEditBlock();
    // The isValid test ends the walk at the end of the document; the break after the last block
    // ends it at the selection.
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        fn(f, b);
        QTextCursor(b).setBlockFormat(f);
        if (b == last) break;
    }
    c.endEditBlock();
}

// A named paper size for the Page Layout dialog, its sides in twips with the width the shorter
// side.
struct Paper {
    const char* name;
    int width, height;  // twips, portrait
};
// pageLayout picks the entry whose sides lie within 30 twips of the page's sides; a page that
// matches none is shown as Custom.
const Paper kPapers[] = {{"Letter", 12240, 15840}, {"Legal", 12240, 20160}, {"A4", 11906, 16838},
                         {"A5", 8391, 11906},      {"B5", 9978, 14173},     {"Executive", 10440, 15120}};

} // namespace

// ---- Construction -----------------------------------------------------------------------

WordProcessor::WordProcessor(QWidget* parent) : QWidget(parent) {
    // Units start as metric unless the system locale uses US imperial measures; setMetricUnits can
    // change this later.
    setObjectName(QStringLiteral("WordProcessor"));
    metric_ = QLocale::system().measurementSystem() != QLocale::ImperialUSSystem;
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    toolbar_->setIconSize(QSize(20, 20));
    buildToolbar();
    lay->addWidget(toolbar_);
    ruler_ = new WpRuler(this);
    lay->addWidget(ruler_);

    // Each header or footer editor is fixed at five lines of its own font, so a long header
    // scrolls inside its pane.
    auto makePart = [this](const QString& name) {
        auto* e = new PageTextEdit(this);
        e->setObjectName(name);
        // The fixed height also sets maximumHeight, which the pane below reads to size itself.
        e->setFixedHeight(e->fontMetrics().height() * 5);
        return e;
    };
    header_ = makePart(QStringLiteral("header"));
    footer_ = makePart(QStringLiteral("footer"));
    firstHeader_ = makePart(QStringLiteral("firstHeader"));
    firstFooter_ = makePart(QStringLiteral("firstFooter"));
    // The headers above the text and the footers below it, the first page's
    // in a tab of its own while the document has a different first page.
    auto pane = [this](const char* name, PageTextEdit* first, const char* firstCaption, PageTextEdit* other,
                       const char* otherCaption) {
        // Builds a tabbed pane. Tab 0 is the part shown on every page and tab 1 the first page's
        // own; showPartTabs hides or shows tab 1 by its index, so the order of the two addTab
        // calls matters.
        auto* tabs = new QTabWidget(this);
        tabs->setObjectName(QString::fromLatin1(name));
        tabs->setDocumentMode(true);
        tabs->addTab(other, wpText(otherCaption));
        tabs->addTab(first, wpText(firstCaption));
        // The pane is as high as its tab bar plus the editor's fixed height plus 2 pixels, so the
        // layout neither stretches nor squeezes it.
        tabs->setFixedHeight(tabs->tabBar()->sizeHint().height() + first->maximumHeight() + 2);
        return tabs;
    };
    // Both panes stay hidden until header and footer editing is switched on
    // (setHeaderFooterEditing).
    headerPane_ = pane("headerPane", firstHeader_, "First Page Header", header_, "Header");
    footerPane_ = pane("footerPane", firstFooter_, "First Page Footer", footer_, "Footer");

    // The stack holds the body editor and, once it is first shown, the print preview page;
    // setPreview and isPreview switch and test the stack's current widget.
    stack_ = new QStackedWidget(this);
    body_ = new PageTextEdit(stack_);
    body_->setObjectName(QStringLiteral("body"));
    stack_->addWidget(body_);

    lay->addWidget(headerPane_);
    lay->addWidget(stack_, 1);
    lay->addWidget(footerPane_);

    statusBar_ = new QWidget(this);
    statusBar_->setObjectName(QStringLiteral("statusRibbon"));
    // The background fill is what makes the Window colour set by setStatusColor show.
    statusBar_->setAutoFillBackground(true);
    auto* sl = new QHBoxLayout(statusBar_);
    sl->setContentsMargins(6, 1, 6, 1);
    status_ = new QLabel(statusBar_);
    sl->addWidget(status_, 1);
    lay->addWidget(statusBar_);

    // Pairs each editor with the document it edits. The loop below gives all five the same wiring,
    // and isBody tells the body apart.
    const std::pair<PageTextEdit*, QTextDocument*> parts[] = {{body_, doc_.body()},
                                                              {header_, doc_.header()},
                                                              {footer_, doc_.footer()},
                                                              {firstHeader_, doc_.firstHeader()},
                                                              {firstFooter_, doc_.firstFooter()}};
    for (const auto& [editor, d] : parts) {
        PageTextEdit* e = editor;
        e->attachDocument(d);
        // Every command key counts as taken, even when runCommand refuses the command, so the
        // editor never handles such a key itself.
        e->commandHandler = [this](int code) {
            runCommand(code);
            return true;
        };
        // After each key the rows' room is fitted at once, so the change joins the undo step that
        // the key made.
        e->afterEdit = [this] { fitRows(); };
        // The filter (eventFilter) handles Tab in tables, tracks which editor has focus, and
        // updates the ruler after the body is resized.
        e->installEventFilter(this);
        const bool isBody = e == body_;
        // Reports changes of the text to the control. The isBody flag is captured by value,
        // because the loop variable goes out of scope.
        connect(d, &QTextDocument::contentsChange, this, [this, isBody](int, int removed, int added) {
            // Edits made while quiet_ is above zero (loading, fitting rows, updating fields) and
            // calls that neither remove nor add characters are ignored.
            if (quiet_ || (removed == 0 && added == 0)) return;
            contentChanged();
            // (What Undo and Redo bring back brings its rows' room with it.)
            if (!undoing_) fitRowsLater();
            // hfRefreshPending_ collects the changes of one turn of the event loop into a single
            // refreshHeaderFooter call, which clears the flag again. A header's height can move
            // the body's margins.
            if (!isBody && !hfRefreshPending_) {
                hfRefreshPending_ = true;
                QTimer::singleShot(0, this, [this] { refreshHeaderFooter(); });
            }
        });
        // Besides ending a field for typing, each move of the cursor brings the toolbar's marks
        // and the status ribbon up to date.
        connect(e, &QTextEdit::cursorPositionChanged, this, [this, e] {
            // Text typed after a field is not part of it.
            const QTextCharFormat f = e->currentCharFormat();
            // With a selection the typing format is left alone, because it describes the selected
            // text.
            if (!e->textCursor().hasSelection() && f.hasProperty(rtfprop::FieldInstruction)) {
                QTextCharFormat plain = f;
                plain.clearProperty(rtfprop::FieldInstruction);
                e->setCurrentCharFormat(plain);
            }
            updateToolbar();
            updateStatus();
        });
        // A selection change can alter what is checked and enabled (Cut, Copy, merge) without
        // moving the cursor.
        connect(e, &QTextEdit::selectionChanged, this, [this] { updateToolbar(); });
        // Said once the paste or the drop is done, never inside its handler.
        connect(
            e, &PageTextEdit::picturesLeftOut, this,
            [this](int n) {
                // The queued connection delivers the signal after the paste handler has returned,
                // so the message box does not open inside it.
                tell(this, wpText("Pictures left out of the pasted text: %1. A picture that the text only names (a "
                                  "file or a web address) is never opened; its description, where it has one, "
                                  "stands in its place.")
                               .arg(n));
            },
            Qt::QueuedConnection);
        // sayPicturesOverLimit posts its message itself, so a direct connection is enough here.
        connect(e, &PageTextEdit::picturesOverLimit, this, &WordProcessor::sayPicturesOverLimit);
        // The ruler's text origin moves with horizontal scrolling, and updateStatus sets the
        // ruler's state again.
        connect(e->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateStatus(); });
    }
    // Single-shot, 400 ms: updateStatus starts it again while the page count is unknown, so the
    // count is made only once typing pauses. On timeout pages() builds the cached Paginator, and
    // updateStatus then finds it.
    statusTimer_ = new QTimer(this);
    statusTimer_->setSingleShot(true);
    statusTimer_->setInterval(400);
    connect(statusTimer_, &QTimer::timeout, this, [this] {
        pages();
        updateStatus();
    });
    // Restarted by contentChanged and applyView while the panes are open; when it fires it
    // refreshes the page fields shown in the panes.
    paneFieldsTimer_ = new QTimer(this);
    paneFieldsTimer_->setSingleShot(true);
    paneFieldsTimer_->setInterval(400);
    connect(paneFieldsTimer_, &QTimer::timeout, this, &WordProcessor::refreshPaneFields);
    // The body is the active editor until another part gets focus. The toolbar, ruler, status
    // ribbon and panes start hidden, and commands or setters show them.
    active_ = body_;
    toolbar_->hide();
    ruler_->hide();
    statusBar_->hide();
    headerPane_->hide();
    footerPane_->hide();
    // Focus given to the control goes to the body editor.
    setFocusProxy(body_);
    // Brings the new empty document into the clean starting state: undo history cleared, not
    // modified, cursor at the start.
    loaded();
}

// The editors hang on the stack and the panes, and Qt deletes child widgets only in QWidget's
// destructor, which runs after doc_ (a member) is gone. Deleting these three first keeps every
// editor from outliving its document.
WordProcessor::~WordProcessor() {
    // The editors go before the documents they show.
    delete stack_;
    delete headerPane_;
    delete footerPane_;
}

void WordProcessor::buildToolbar() {
    // icon 0 marks a separator. The font name and size entries have code 0 and become widgets
    // instead of actions.
    struct Item { int icon; int code; const char* tip; };
    const Item items[] = {
        {IconNew, wp::NewDocument, "New Document"}, {IconOpen, wp::OpenDocument, "Open Document"},
        {IconSave, wp::Save, "Save"}, {IconPrint, wp::Print, "Print"}, {IconPreview, wp::PrintPreview, "Print Preview"},
        {0, 0, nullptr},
        {IconCut, wp::Cut, "Cut"}, {IconCopy, wp::Copy, "Copy"}, {IconPaste, wp::Paste, "Paste"},
        {IconUndo, wp::Undo, "Undo"}, {IconRedo, wp::Redo, "Redo"}, {IconFind, wp::Find, "Find"},
        {0, 0, nullptr},
        {IconFontName, 0, nullptr}, {IconFontSize, 0, nullptr},
        {IconBold, wp::Bold, "Bold"}, {IconItalic, wp::Italic, "Italic"}, {IconUnderline, wp::Underline, "Underline"},
        {0, 0, nullptr},
        {IconLeft, wp::ParaNormal, "Left"}, {IconCenter, wp::Center, "Center"},
        {IconRight, wp::RightJustify, "Right Justify"}, {IconJustify, wp::JustifyBoth, "Justify Both"},
        {0, 0, nullptr},
        {IconBullet, wp::Bullet, "Bullet"}, {IconNumbering, wp::Numbering, "Numbering"},
        {IconTable, wp::InsertTable, "Insert Table"}, {IconPageMode, wp::PageMode, "Page Mode"},
        {IconZoom, wp::Zoom, "Zoom"},
    };
    for (const Item& it : items) {
        // A hidden icon is simply left out of the toolbar, and so are its entries in toolActions_.
        if (hiddenIcons().contains(it.icon)) continue;
        if (it.icon == 0) {
            toolbar_->addSeparator();
        } else if (it.icon == IconFontName) {
            auto* box = new QFontComboBox(toolbar_);
            box->setObjectName(QStringLiteral("fontName"));
            box->setToolTip(wpText("Font"));
            box->setMaximumWidth(180);
            // The family is merged into the selection, or into the typing format when nothing is
            // selected, of whichever part has focus.
            connect(box, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
                // quiet_ matters because updateToolbar sets the box's font to match the cursor,
                // which fires this signal. Without the check the displayed font would be applied
                // back to the text.
                if (quiet_ || readOnly_ || !active_) return;
                QTextCharFormat m;
                m.setFontFamilies(QStringList{f.family()});
                active_->mergeCurrentCharFormat(m);
                active_->setFocus();
            });
            // The widget's action goes into toolActions_ with no data, so updateToolbar reads code
            // 0 for it and neither enables nor checks it.
            toolActions_.insert(IconFontName, toolbar_->addWidget(box));
        } else if (it.icon == IconFontSize) {
            auto* box = new QComboBox(toolbar_);
            box->setObjectName(QStringLiteral("fontSize"));
            box->setToolTip(wpText("Font Size"));
            box->setEditable(true);
            // The sizes offered in the list; the box is editable, so any other size can be typed
            // in.
            for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 36, 48, 72}) box->addItem(QString::number(s));
            connect(box, &QComboBox::textActivated, this, [this](const QString& text) {
                const double size = text.toDouble();
                // A typed value that is not a number converts to 0 and is rejected, as is anything
                // above 1638 points.
                if (quiet_ || readOnly_ || !active_ || size <= 0 || size > 1638) return;
                QTextCharFormat m;
                m.setFontPointSize(size);
                active_->mergeCurrentCharFormat(m);
                active_->setFocus();
            });
            toolActions_.insert(IconFontSize, toolbar_->addWidget(box));
        } else {
            QAction* a = toolbar_->addAction(toolbarIcon(it.icon), wpText(it.tip));
            // The object name is "tool" followed by the command's code, for example tool12 for
            // code 12, so each button can be found by its command.
            a->setObjectName(QStringLiteral("tool%1").arg(it.code));
            a->setData(it.code);
            // The buttons that show a state (character look, alignment, list, page mode, preview)
            // are checkable; updateToolbar sets their marks.
            const bool checkable = it.code == wp::Bold || it.code == wp::Italic || it.code == wp::Underline ||
                                   it.code == wp::ParaNormal || it.code == wp::Center || it.code == wp::RightJustify ||
                                   it.code == wp::JustifyBoth || it.code == wp::PageMode || it.code == wp::Bullet ||
                                   it.code == wp::Numbering || it.code == wp::PrintPreview;
            a->setCheckable(checkable);
            const int code = it.code;
            // A checkable action flips its own mark when clicked, even when the command is
            // refused, so updateToolbar runs afterwards to set the mark from the real state.
            connect(a, &QAction::triggered, this, [this, code] {
                runCommand(code);
                updateToolbar();
            });
            // Keyed by icon; the command code lives in the action's data.
            toolActions_.insert(it.icon, a);
        }
    }
}

// Changes only the shared set that buildToolbar reads; toolbars already built keep their buttons.
void WordProcessor::hideToolbarIcon(int icon, bool hide) {
    if (hide) hiddenIcons().insert(icon);
    else hiddenIcons().remove(icon);
}

// ---- Content ----------------------------------------------------------------------------

void WordProcessor::loaded() {
    // A document that replaces the one shown (New, Open, a file read) is
    // edited in its body: the header and footer panes close, as the menu's
    // mark says.
    if (hfEditing_) setHeaderFooterEditing(false);
    // Called after New, Open, a file read and setRtfText: each of them replaced the whole
    // document.
    active_ = body_;
    // The clean-up below changes the documents, and quiet_ keeps those edits from counting as the
    // user's.
    ++quiet_;
    applyPageFormat();
    // All five parts are handled, headers and footers included.
    for (QTextDocument* d : {doc_.body(), doc_.header(), doc_.footer(), doc_.firstHeader(), doc_.firstFooter()}) {
        // The date fields show the date the paper will, and rows of a height
        // of their own are that high.
        updateDateFields(d);
        fitRowHeights(d);
        // The history is cleared so that Undo cannot reach back into the previous document.
        d->clearUndoRedoStacks();
        d->setModified(false);
    }
    --quiet_;
    modified_ = false;
    // The page count is made again from the new text when it is next needed.
    pages_.reset();
    // A new document may again be too large to lay out, so the warning may be given once more.
    tooLargeTold_ = false;
    // The first-page tabs follow the new document's title-page setting.
    showPartTabs();
    body_->moveCursor(QTextCursor::Start);
    body_->verticalScrollBar()->setValue(0);
    body_->horizontalScrollBar()->setValue(0);
    // An open preview shows the new document at once.
    if (isPreview()) refreshPreview();
    updateStatus();
    updateToolbar();
}

void WordProcessor::fitRowsLater() {
    // Any number of calls before the event loop runs add up to one fitRows.
    if (rowFitPending_) return;
    rowFitPending_ = true;
    // The flag is tested again when the deferred call runs, because fitRows may have run directly
    // in the meantime and cleared it.
    QTimer::singleShot(0, this, [this] {
        if (rowFitPending_) fitRows();
    });
}

// Runs after each key (afterEdit), after each command except Undo and Redo (runCommand), and
// deferred after other changes (fitRowsLater).
void WordProcessor::fitRows() {
    // The room a row of a height of its own leaves round its cells' text
    // follows the text: changed with the step of the history that changed
    // the text, at once after the key, the command or the paste that made
    // it, so that Undo and Redo take both back together.
    rowFitPending_ = false;
    // Each part has its own undo history, so each is fitted and joined on its own.
    for (QTextDocument* d : {doc_.body(), doc_.header(), doc_.footer(), doc_.firstHeader(), doc_.firstFooter()}) {
        // step only serves to join the document's previous undo step.
        QTextCursor step(d);
        bool joined = false;
        ++quiet_;
        // The callback joins the previous step before the first change of a row, and joined
        // records that it ran. A document whose rows need no change keeps its history untouched.
        fitRowHeights(d, [&] {
            step.joinPreviousEditBlock();
            joined = true;
        });
        // The joined block is closed only if it was opened.
        if (joined) step.endEditBlock();
        --quiet_;
        if (!joined) continue;
        // Some row changed height, so the cached page count is stale.
        pages_.reset();
        // A header or footer that changed height can move the body's margins.
        if (d != doc_.body()) refreshHeaderFooter();
    }
}

void WordProcessor::contentChanged() {
    // Set by any edit; only loading a document and saving clear it.
    modified_ = true;
    // The cached page layout is dropped and built again from the text when it is next needed.
    pages_.reset();
    tooLargeTold_ = false;
    // The page count the header and footer panes show follows, once typing pauses.
    if (hfEditing_) paneFieldsTimer_->start();
    // Emitted for each edit that reaches here, not only the first.
    emit modified();
}

namespace {
// Writes a part's page fields without a step of their own in the part's
// history: joined to its last step, or outside it where it has none. Not
// while Redo has something to bring back: a change now would drop it.
bool updateFieldsKeepingHistory(QTextDocument* d, const PageFieldContext& ctx) {
    // A write while Redo is available would drop the redo steps, so fields are left as they are
    // and false is returned.
    if (d->isRedoAvailable()) return false;
    // With nothing to undo there is no step to join, so the write happens with the history
    // switched off.
    if (!d->isUndoAvailable()) {
        // Switching undo off and on again empties the stacks, and with none available nothing is
        // lost.
        d->setUndoRedoEnabled(false);
        const bool changed = updatePageFields(d, ctx);
        d->setUndoRedoEnabled(true);
        return changed;
    }
    // The write joins the last step, so Undo takes the fields back together with the edit before
    // them.
    QTextCursor step(d);
    step.joinPreviousEditBlock();
    const bool changed = updatePageFields(d, ctx);
    step.endEditBlock();
    return changed;
}
} // namespace

// Each page field is written into the part's text itself, so the panes show real numbers and not
// the instructions.
void WordProcessor::refreshPaneFields() {
    // The panes show a header's or footer's page number as on the first
    // page, and the page count of the document as it is now (not the one
    // its fields held when they were written or stored).
    if (!hfEditing_) return;
    // Page 1 matches the header and footer shown in the panes: what the first page shows.
    PageFieldContext ctx;
    // In page view the count comes from the editor's layout; otherwise it comes from the
    // Paginator, which is built here if needed.
    ctx.page = 1;
    ctx.pageCount = pageCount();
    // The fields' own writes must not mark the document modified or schedule a refresh.
    ++quiet_;
    for (QTextDocument* d : {doc_.header(), doc_.footer(), doc_.firstHeader(), doc_.firstFooter()})
        if (hasPageFields(d)) updateFieldsKeepingHistory(d, ctx);
    --quiet_;
}

// The whole document (body, headers, footers and page set-up) written as RTF text.
QString WordProcessor::rtfText() const { return writeRtfText(doc_); }

// Replaces the whole document. Text that does not start as RTF becomes the plain text of a cleared
// document.
RtfReadResult WordProcessor::setRtfText(const QString& rtf) {
    RtfReadResult r;
    ++quiet_;
    // Only the first 64 characters are tested, converted to Latin-1, which is enough for the start
    // of an RTF header.
    if (looksLikeRtf(rtf.left(64).toLatin1())) {
        r = readRtfText(rtf, doc_);
    } else {
        // clear empties every part and the page set-up before the plain text goes into the body.
        doc_.clear();
        doc_.body()->setPlainText(rtf);
    }
    --quiet_;
    // loaded also resets the modified state and clears the undo history.
    loaded();
    // The message about over-limit pictures is posted, so it shows after the document is on
    // screen.
    if (r.picturesLimited) sayPicturesOverLimit();
    return r;
}

void WordProcessor::sayPicturesOverLimit() {
    // Said once the document is in, not while it comes in.
    QTimer::singleShot(0, this, [this] {
        tell(this,
             wpText("The pictures of this document need more memory than allowed: some are shown as empty boxes. "
                    "They are kept unchanged when the document is saved."),
             platform::MsgIcon::Exclamation);
    });
}

// Adds text to the document rather than replacing it, unless nothing is there yet.
RtfReadResult WordProcessor::insertRtf(const QString& rtf) {
    // When the body is empty and there are no headers or footers, the text replaces the whole
    // document, with its own page set-up, headers and footers.
    if (isEmptyDocument(doc_.body()) && !doc_.hasHeaderFooter()) return setRtfText(rtf);
    // Plain text goes in at the cursor of the part that has focus.
    if (!looksLikeRtf(rtf.left(64).toLatin1())) {
        active_->textCursor().insertText(rtf);
        return {};
    }
    // RTF goes into the body at its cursor, converted to the code page's bytes.
    body_->insertRtfAtCursor(platform::toAnsi(rtf));
    return {};
}

RtfReadResult WordProcessor::readFile(const QString& path) {
    // The read fills doc_ directly, so quiet_ keeps it from counting as an edit.
    ++quiet_;
    // (A file that cannot be read leaves the document as it was.)
    const RtfReadResult r = readRichTextFile(path, doc_);
    --quiet_;
    // On failure the document name and state stay as they were, and the result says why.
    if (!r.ok) return r;
    // The path becomes the name that Save writes to without asking.
    docName_ = path;
    loaded();
    if (r.picturesLimited) sayPicturesOverLimit();
    return r;
}

QString WordProcessor::buffer() const {
    // The document as the host takes it: RTF of the whole document, or only the body's plain text.
    return dataFormat_ == RtfFormat ? rtfText() : doc_.body()->toPlainText();
}

// ---- State ------------------------------------------------------------------------------

int WordProcessor::wordCount() const {
    // Counts a word at its first letter or digit after a separator. Example: in "a-b -- c" the
    // "a-b" counts once, "--" has no letter and does not count, and "c" counts, giving 2.
    const QString text = doc_.body()->toPlainText();
    int words = 0;
    // counted is cleared at each separator, so the next letter or digit starts a new word.
    bool inWord = false, counted = false;
    for (const QChar c : text) {
        // Pictures and other objects, paragraph ends and line breaks separate words just as spaces
        // do.
        if (c.isSpace() || c == QChar::ObjectReplacementCharacter || c == QChar::ParagraphSeparator ||
            c == QChar::LineSeparator) {
            inWord = counted = false;
            continue;
        }
        inWord = true;
        // Punctuation on its own never starts a word; once a word is counted, the rest of its
        // characters are skipped.
        if (!counted && c.isLetterOrNumber()) {
            ++words;
            counted = true;
        }
    }
    Q_UNUSED(inWord);
    return words;
}

// Applies to all five parts; the toolbar's widgets and commands follow through readOnly_.
void WordProcessor::setReadOnly(bool on) {
    readOnly_ = on;
    for (PageTextEdit* e : {body_, header_, footer_, firstHeader_, firstFooter_}) {
        e->setReadOnly(on);
        // Set after setReadOnly, which sets flags of its own, so that the text can still be
        // selected by keyboard as well as by mouse.
        if (on) e->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    updateToolbar();
}

// Const, but it fills the mutable cache pages_. The layout is made at most once between two edits,
// because contentChanged and the page commands reset it.
const Paginator& WordProcessor::pages() const {
    if (!pages_) pages_ = std::make_unique<Paginator>(doc_);
    return *pages_;
}

int WordProcessor::pageCount() const {
    // In page view the editor already shows the pages, so its count is used rather than a second
    // layout of the text.
    if (view_ == View::Pages) return body_->pagesShown();
    return pages().pageCount();
}

int WordProcessor::currentPage() const {
    // A header or footer being edited counts as page 1, as in the panes.
    if (view_ == View::Pages) return active_ == body_ ? body_->cursorPage() : 1;
    if (active_ != body_) return 1;
    // pageOf is 0-based, hence the +1.
    return pages().pageOf(body_->textCursor().position()) + 1;
}

void WordProcessor::setSectionOrientation(bool landscape) {
    // Nothing is laid out again when the orientation is already the one asked for.
    if (doc_.page.landscape == landscape) return;
    doc_.page.setLandscape(landscape);
    applyPageFormat();
    pages_.reset();
    if (isPreview()) refreshPreview();
}

void WordProcessor::setPreview(bool on) {
    // Asking for the state that is already shown does nothing.
    if (on == isPreview()) return;
    if (on) {
        // The preview page is built on first use and then kept in the stack for later use.
        if (!preview_) {
            // The preview under a bar whose button leaves it (as Escape does).
            previewPage_ = new QWidget(stack_);
            previewPage_->setObjectName(QStringLiteral("previewPage"));
            auto* page = new QVBoxLayout(previewPage_);
            page->setContentsMargins(0, 0, 0, 0);
            page->setSpacing(0);
            auto* bar = new QWidget(previewPage_);
            bar->setObjectName(QStringLiteral("previewBar"));
            auto* barLayout = new QHBoxLayout(bar);
            barLayout->setContentsMargins(6, 3, 6, 3);
            auto* close = new QPushButton(wpText("&Close Preview"), bar);
            close->setObjectName(QStringLiteral("cmdClosePreview"));
            close->setToolTip(wpText("Back to the text (Esc)"));
            close->setFocusPolicy(Qt::NoFocus);
            connect(close, &QPushButton::clicked, this, [this] {
                if (isPreview()) runCommand(wp::PrintPreview);
            });
            barLayout->addWidget(close);
            barLayout->addStretch(1);
            page->addWidget(bar);
            // Each page on its own paper, as the printer gets it.
            preview_ = new PagePreview(previewPage_);
            preview_->setObjectName(QStringLiteral("preview"));
            page->addWidget(preview_, 1);
            stack_->addWidget(previewPage_);
        }
        // The pages are made afresh from the current text each time the preview opens.
        stack_->setCurrentWidget(previewPage_);
        refreshPreview();
        // Each time the preview opens, its zoom is reset so a whole page fits.
        preview_->fitInView();
        // The keys go to the preview, so that Escape leaves it.
        preview_->setFocus();
    } else {
        // Leaving the preview puts the body back and gives it the keys.
        stack_->setCurrentWidget(body_);
        body_->setFocus();
    }
    // The ruler has no meaning over the preview; it comes back if it was on.
    ruler_->setVisible(rulerShown_ && !on);
    updateToolbar();
}

void WordProcessor::refreshPreview() {
    // A Paginator of its own, not the cached pages_: the preview keeps it.
    auto pages = std::make_unique<Paginator>(doc_);
    // Read before the move, because pages is empty afterwards.
    const bool truncated = pages->truncated();
    // The preview takes ownership of the layout.
    preview_->setPages(std::move(pages));
    // (Said once the preview is made, not while it is being made.)
    if (truncated) QTimer::singleShot(0, this, [this] { sayIfTooLarge(true); });
}

// False until the preview has been built, and false while the body is the current widget.
bool WordProcessor::isPreview() const { return previewPage_ && stack_->currentWidget() == previewPage_; }

void WordProcessor::setDefaultFont(const QString& family, double pointSize) {
    QFont f(family);
    // A size of 0 or below keeps the font's default size.
    if (pointSize > 0) f.setPointSizeF(pointSize);
    for (QTextDocument* d : {doc_.body(), doc_.header(), doc_.footer(), doc_.firstHeader(), doc_.firstFooter()})
        d->setDefaultFont(f);
    // Font size changes the layout of every page.
    pages_.reset();
}

void WordProcessor::setMetricUnits(bool on) {
    metric_ = on;
    updateStatus();
}

void WordProcessor::setStatusColor(const QColor& colour) {
    QPalette pal = statusBar_->palette();
    pal.setColor(QPalette::Window, colour);
    statusBar_->setPalette(pal);
}

void WordProcessor::setWordWrap(bool on) {
    wordWrap_ = on;
    // Only the body's wrapping changes; with wrapping on, a word longer than the line is broken
    // anywhere.
    body_->setWordWrapMode(on ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
}

void WordProcessor::setToolBar(bool on) {
    // Only ever clears the flag: setToolBar(true) shows the toolbar only if the ToolBar command
    // left it on. setRuler and setStatusRibbon below behave the same way.
    if (!on) toolbarShown_ = false;
    toolbar_->setVisible(toolbarShown_);
}

void WordProcessor::setRuler(bool on) {
    if (!on) rulerShown_ = false;
    ruler_->setVisible(rulerShown_);
}

void WordProcessor::setStatusRibbon(bool on) {
    if (!on) statusShown_ = false;
    statusBar_->setVisible(statusShown_);
}

void WordProcessor::setZoomPercent(int percent) {
    // Values are held to 10..500 percent, so 5 becomes 10 and 900 becomes 500.
    zoomPercent_ = std::clamp(percent, 10, 500);
    applyView();
}

bool WordProcessor::gridlines() const { return body_->gridlines(); }

// ---- Views ------------------------------------------------------------------------------

void WordProcessor::applyPageFormat(bool layOutAgain, bool undoable) {
    // The first section's set-up decides the page for all views and for the header and footer
    // sizes.
    const PageSetup page = sectionPageSetup(doc_, 0);
    // A new set each time, so the body editor and this control share the current headers.
    hf_ = std::make_shared<HeaderFooterSet>(doc_, page);
    // The body's margins come from the headers and footers; a header taller than its margin pushes
    // the text down.
    const QMarginsF m = hf_->bodyMargins();
    // The page margins belong to the text's layout: every page of the page
    // view starts below its top margin. A change of them is a change of the
    // document that undo must not take back on its own: unless it is one
    // step with the change of the page set-up that brings it (undoable), it
    // starts the undo history afresh (as when a header grows past its margin).
    ++quiet_;
    // quiet_ keeps the margin change from counting as the user's edit.
    const bool changed = setPageMargins(doc_.body(), m);
    // A margin change that is not part of an undoable page set-up change clears the body's undo
    // history.
    if (changed && !undoable) doc_.body()->clearUndoRedoStacks();
    --quiet_;
    // The body's page view paints these headers and footers.
    body_->setHeaderFooter(hf_);
    // The layout is redone only if the margins moved or the caller asked for it (layOutAgain
    // defaults to true).
    if (changed || layOutAgain) applyView();
}

void WordProcessor::showPartTabs() {
    // Tab 1 of each pane is the first page's part, shown only while the document has a different
    // first page.
    for (QTabWidget* tabs : {headerPane_, footerPane_}) tabs->setTabVisible(1, doc_.page.titlePage);
}

void WordProcessor::refreshHeaderFooter() {
    // The text is laid out again only when the headers' heights move its
    // margins.
    hfRefreshPending_ = false;
    // false: the view is laid out again only when the margins moved.
    applyPageFormat(false);
    showPartTabs();
}

void WordProcessor::applyView() {
    // The body is drawn on the paper of the first section.
    const PageGeometry geo = PageGeometry::of(sectionPageSetup(doc_, 0));
    const PageTextEdit::Mode mode = view_ == View::Pages    ? PageTextEdit::Mode::Pages
                                    : view_ == View::Fitted ? PageTextEdit::Mode::Fitted
                                                            : PageTextEdit::Mode::Draft;
    // The body takes the chosen view and zoom, e.g. 150 percent becomes 1.5.
    body_->setView(mode, geo, zoomPercent_ / 100.0);
    // Headers and footers wrap at the page's text width and are shown at their natural size
    // whatever the body's zoom.
    for (PageTextEdit* e : {header_, footer_, firstHeader_, firstFooter_}) e->setView(PageTextEdit::Mode::Part, geo, 1);
    // The page count may have changed with the view, so the pane fields are refreshed once it
    // settles.
    if (hfEditing_) paneFieldsTimer_->start();
    updateStatus();
}

void WordProcessor::setView(View v) {
    // viewChanged is emitted only for a real change, though the view is applied again either way.
    const bool changed = v != view_;
    view_ = v;
    applyView();
    // (A hidden control has no size to show the cursor in yet.)
    if (body_->isVisible()) body_->ensureCursorVisible();
    updateToolbar();
    if (changed) emit viewChanged();
}

void WordProcessor::setHeaderFooterEditing(bool on) {
    hfEditing_ = on;
    headerPane_->setVisible(on);
    footerPane_->setVisible(on);
    // The first-page tabs are set again as the panes open or close.
    showPartTabs();
    // On opening, the fields show the current page count at once, without the timer's delay.
    if (on) refreshPaneFields();
    if (!on) {
        // Closing the panes returns the keys and commands to the body.
        active_ = body_;
        // The headers just edited may have changed the body's margins.
        refreshHeaderFooter();
        if (isVisible()) body_->setFocus();
    }
}

void WordProcessor::updateStatus() {
    // The ruler is updated only while it is shown; its numbers are in the view's pixels at the
    // current zoom.
    if (rulerShown_) {
        const PageGeometry geo = PageGeometry::of(sectionPageSetup(doc_, 0));
        const double z = body_->zoom();
        RulerState s;
        s.metric = metric_;
        // Example: at 96 units per inch and 150 percent, the ruler draws 144 pixels to the inch.
        s.pixelsPerInch = layoutDpi() * z;
        // The ruler and the body's viewport are at different places in the control, so the
        // viewport's left edge is taken in ruler coordinates.
        const int viewportX = body_->viewport()->mapTo(this, QPoint(0, 0)).x() - ruler_->x();
        const QTextFrameFormat ff = doc_.body()->rootFrame()->frameFormat();
        const QMarginsF m(ff.leftMargin(), 0, ff.rightMargin(), 0);
        // The text starts at the viewport's left, moved by the scroll and by the zoomed left
        // margin. Example: viewport at 2, scroll 0, margin 96 and zoom 1.5 give 146.
        s.textLeft = viewportX - body_->horizontalScrollBar()->value() + m.left() * z;
        // In the fitted view the text fills the viewport between the margins; in the other views
        // it is as wide as the paper without them.
        s.textWidth = view_ == View::Fitted ? body_->viewport()->width() - (m.left() + m.right()) * z
                                            : (geo.paper.width() - m.left() - m.right()) * z;
        const QTextBlock b = active_->textCursor().block();
        const QTextBlockFormat bf = b.blockFormat();
        // The indents are those of the active part's paragraph: its left margin plus its indent
        // steps, plus the steps of its list.
        double left = bf.leftMargin() + bf.indent() * active_->document()->indentWidth();
        // A list adds its own indent steps in the document's indent width.
        if (QTextList* l = b.textList()) left += l->format().indent() * active_->document()->indentWidth();
        s.leftIndent = left * z;
        // A list paragraph's first line starts with its number.
        s.firstIndent = (b.textList() && hasOwnListMarker(bf) ? bf.doubleProperty(rtfprop::ListMarkerIndent)
                                                               : bf.textIndent()) * z;
        // Every indent is zoomed, as the text is.
        s.rightIndent = bf.rightMargin() * z;
        ruler_->setState(s);
    }
    if (statusShown_) {
        // Outside page view with no layout cached, the text is not shown but the timer is started.
        // When it fires, pages() lays the text out and this method runs again with the layout in
        // place.
        if (view_ != View::Pages && !pages_) {
            // Without the page view the pages are counted on a copy of the
            // text: once typing pauses, not at every key.
            statusTimer_->start();
            return;
        }
        // Line is the paragraph number and Col the position within the paragraph, both 1-based.
        const QTextCursor c = active_->textCursor();
        status_->setText(QStringLiteral("%1 %2 %3 %4     %5 %6     %7 %8")
                             .arg(wpText("Page"))
                             .arg(currentPage())
                             .arg(wpText("of"))
                             .arg(pageCount())
                             .arg(wpText("Line"))
                             .arg(c.blockNumber() + 1)
                             .arg(wpText("Col"))
                             .arg(c.positionInBlock() + 1));
    }
}

void WordProcessor::updateToolbar() {
    // The marks are only set on a shown toolbar; showing the toolbar runs this again.
    if (!toolbarShown_ || !active_) return;
    const QTextCharFormat cf = active_->currentCharFormat();
    // Only the horizontal part of the alignment matters to the buttons.
    const Qt::Alignment a = active_->alignment() & Qt::AlignHorizontal_Mask;
    QTextList* list = active_->textCursor().currentList();
    for (auto it = toolActions_.cbegin(); it != toolActions_.cend(); ++it) {
        QAction* act = it.value();
        const int code = act->data().toInt();
        // Entries with code 0 (the font boxes) are neither enabled nor disabled here.
        if (code) act->setEnabled(isCommandAvailable(code));
        switch (code) {
        case wp::Bold: act->setChecked(cf.fontWeight() >= QFont::DemiBold); break;
        case wp::Italic: act->setChecked(cf.fontItalic()); break;
        case wp::Underline: act->setChecked(cf.fontUnderline()); break;
        // Left is checked for left alignment and for text with no alignment of its own.
        case wp::ParaNormal: act->setChecked(a == Qt::AlignLeft || a == 0); break;
        case wp::Center: act->setChecked(a == Qt::AlignHCenter); break;
        case wp::RightJustify: act->setChecked(a == Qt::AlignRight); break;
        case wp::JustifyBoth: act->setChecked(a == Qt::AlignJustify); break;
        case wp::Bullet: act->setChecked(list && list->format().style() == QTextListFormat::ListDisc); break;
        case wp::Numbering: act->setChecked(list && list->format().style() == QTextListFormat::ListDecimal); break;
        case wp::PageMode: act->setChecked(view_ == View::Pages); break;
        case wp::PrintPreview: act->setChecked(isPreview()); break;
        default: break;
        }
    }
    // Setting the boxes fires their signals; quiet_ keeps those from being applied to the text.
    ++quiet_;
    if (auto* a = toolActions_.value(IconFontName)) {
        if (auto* box = qobject_cast<QFontComboBox*>(toolbar_->widgetForAction(a))) {
            const QStringList fam = cf.fontFamilies().toStringList();
            // Text with no family of its own shows the document's default family.
            box->setCurrentFont(QFont(fam.isEmpty() ? active_->document()->defaultFont().family() : fam.first()));
            box->setEnabled(!readOnly_);
        }
    }
    if (auto* a = toolActions_.value(IconFontSize)) {
        if (auto* box = qobject_cast<QComboBox*>(toolbar_->widgetForAction(a))) {
            // A size of 0 means the text has no size of its own, so the default font's size is
            // shown.
            const double pt = cf.fontPointSize() > 0 ? cf.fontPointSize() : active_->document()->defaultFont().pointSizeF();
            box->setEditText(QString::number(pt));
            box->setEnabled(!readOnly_);
        }
    }
    --quiet_;
}

// Escape with any modifier, and Escape outside the preview, go the usual way.
void WordProcessor::keyPressEvent(QKeyEvent* event) {
    // Escape leaves the print preview (the keys of the preview come here).
    if (event->key() == Qt::Key_Escape && !event->modifiers() && isPreview()) {
        runCommand(wp::PrintPreview);
        event->accept();
        return;
    }
    // Other keys go to QWidget's own handling.
    QWidget::keyPressEvent(event);
}

// Returns true when the key was handled here. The event filter then drops it, so the editor does
// not insert a tab character.
bool WordProcessor::tabInTable(PageTextEdit* editor, const QKeyEvent* key) {
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) return false;
    // Shift alone is allowed (Shift+Tab goes back); Ctrl, Alt or Meta leave the key to the editor.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // In a read-only or previewed document Tab is left to the editor.
    if (readOnly_ || isPreview()) return false;
    const QTextCursor c = editor->textCursor();
    QTextTable* t = c.currentTable();
    if (!t) return false;
    const bool back = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
    // The cells follow each other in the text, row by row: the next one
    // starts just after the end of this one.
    const QTextTableCell cell = t->cellAt(back ? c.selectionStart() : c.selectionEnd());
    // A position just outside the cell is in the neighbouring cell, or outside the table, where
    // cellAt gives an invalid cell. Example: in a 2 by 2 table, Tab in cell (0,1) lands in (1,0).
    QTextTableCell to = back ? t->cellAt(cell.firstPosition() - 1) : t->cellAt(cell.lastPosition() + 1);
    if (!to.isValid()) {
        // Before the first cell there is nowhere to go; after the last one
        // a new row is added.
        if (back) return true;
        QTextCursor last(c);
        // The cursor goes to the last cell first, because InsertRow works at the cursor.
        last.setPosition(cell.firstPosition());
        editor->setTextCursor(last);
        // If the row cannot be added (refused or ignored through preprocess), the key is still
        // taken.
        if (!runCommand(wp::InsertRow)) return true;
        // The new row is looked for as the table's last, at its first column.
        to = t->cellAt(t->rows() - 1, 0);
        if (!to.isValid()) return true;
    }
    // The cell's text is selected, so that typing replaces it.
    QTextCursor n = to.firstCursorPosition();
    // The whole text of the target cell ends up selected, anchor at its start.
    n.setPosition(to.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    editor->setTextCursor(n);
    editor->ensureCursorVisible();
    return true;
}

bool WordProcessor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // Only the five editors are watched for Tab.
        for (PageTextEdit* e : {body_, header_, footer_, firstHeader_, firstFooter_})
            if (watched == e && tabInTable(e, static_cast<QKeyEvent*>(event))) return true;
    }
    // Deferred: the viewport's new geometry is known only after the resize is done.
    if (event->type() == QEvent::Resize && watched == body_) QTimer::singleShot(0, this, [this] { updateStatus(); });
    // The part that gets focus becomes the active one: commands, the toolbar and the status act on
    // it.
    if (event->type() == QEvent::FocusIn) {
        for (PageTextEdit* e : {body_, header_, footer_, firstHeader_, firstFooter_})
            if (watched == e) {
                active_ = e;
                updateToolbar();
                updateStatus();
            }
    }
    return QWidget::eventFilter(watched, event);
}

QTextEdit* WordProcessor::bodyEditor() const { return body_; }
QTextEdit* WordProcessor::activeEditor() const { return active_; }

// Part::Body, like any value not listed, gives the body editor.
PageTextEdit* WordProcessor::editorOf(Part p) const {
    switch (p) {
    case Part::Header: return header_;
    case Part::Footer: return footer_;
    case Part::FirstHeader: return firstHeader_;
    case Part::FirstFooter: return firstFooter_;
    case Part::Body: break;
    }
    return body_;
}

WordProcessor::Part WordProcessor::activePart() const {
    if (active_ == header_) return Part::Header;
    if (active_ == footer_) return Part::Footer;
    if (active_ == firstHeader_) return Part::FirstHeader;
    if (active_ == firstFooter_) return Part::FirstFooter;
    return Part::Body;
}

QPrinter& WordProcessor::printer() {
    // A printer set through setPrinter (not owned) takes precedence over the control's own.
    if (sharedPrinter_) return *sharedPrinter_;
    // The control's own printer is made on first use, in high resolution, and kept for later
    // prints and the printer set-up dialog.
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

// The pointer is only stored; passing null goes back to the control's own printer.
void WordProcessor::setPrinter(QPrinter* printer) { sharedPrinter_ = printer; }

// ---- Headers and footers ----------------------------------------------------------------

// Undo and Redo of deleting headers and footers, a step of the body's
// history (where Ctrl+Z and Edit > Undo find it): each part's text comes
// back whole, with the first page's own header and footer switched on again.
class WordProcessor::HeaderFooterDeletion : public QAbstractUndoItem {
public:
    // One emptied part: doc is the part's document (not owned) and text is the copy that undo puts
    // back.
    struct Part {
        QTextDocument* doc;
        std::unique_ptr<QTextDocument> text;  // as it was before the deletion
    };
    // titlePageAfter_ is read when the item is built, so the item must be made after the deletion
    // changed the title-page setting.
    HeaderFooterDeletion(WordProcessor* wp, std::vector<Part> parts, bool titlePageBefore)
        : wp_(wp), parts_(std::move(parts)), titlePageBefore_(titlePageBefore), titlePageAfter_(wp->doc_.page.titlePage) {}
    // The part's whole text is replaced by the saved copy, whatever the part holds now.
    void undo() override {
        for (Part& p : parts_) {
            QTextCursor c(p.doc);
            c.select(QTextCursor::Document);
            c.insertFragment(QTextDocumentFragment(p.text.get()));
            // (A fragment takes the format of the paragraph it goes into.)
            QTextCursor first(p.doc);
            // The first paragraph's own paragraph and character formats are set again from the
            // copy.
            first.setBlockFormat(p.text->firstBlock().blockFormat());
            first.setBlockCharFormat(p.text->firstBlock().charFormat());
        }
        done(titlePageBefore_);
    }
    // Redo empties the same parts again and restores the setting as the deletion left it.
    void redo() override {
        for (Part& p : parts_) WordProcessor::emptyPart(p.doc);
        done(titlePageAfter_);
    }

private:
    void done(bool titlePage) {
        // The parts' own histories would now undo what is no longer there.
        for (Part& p : parts_) p.doc->clearUndoRedoStacks();
        // The QPointer is null once the control is gone; the documents are then left as they are.
        if (!wp_) return;
        wp_->doc_.page.titlePage = titlePage;
        wp_->pages_.reset();
        // The refresh runs after the body's undo has returned, and wp is tested again in case the
        // control was destroyed meanwhile.
        QTimer::singleShot(0, wp_, [wp = wp_] {
            if (!wp) return;
            wp->refreshHeaderFooter();
            if (wp->isPreview()) wp->refreshPreview();
        });
    }
    // A guarded pointer, because the item lives in the body's history.
    QPointer<WordProcessor> wp_;
    std::vector<Part> parts_;
    bool titlePageBefore_, titlePageAfter_;
};

void WordProcessor::emptyPart(QTextDocument* d) {
    QTextCursor c(d);
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    // Removing all the text leaves the first paragraph's format, so it is reset for a truly empty
    // part.
    c.setBlockFormat(QTextBlockFormat());
}

bool WordProcessor::deleteHeaderFooter(int kind) { return deleteHeaderFooters({kind}); }

bool WordProcessor::deleteHeaderFooters(std::initializer_list<int> kinds) {
    std::vector<HeaderFooterDeletion::Part> parts;
    bool first = false;
    // Codes that name no part and parts that are already empty are skipped.
    for (int kind : kinds) {
        QTextDocument* d = nullptr;
        switch (kind) {
        case wp::Header: d = doc_.header(); break;
        case wp::Footer: d = doc_.footer(); break;
        case wp::FirstPageHeader: d = doc_.firstHeader(); break;
        case wp::FirstPageFooter: d = doc_.firstFooter(); break;
        default: break;
        }
        if (!d || isEmptyDocument(d)) continue;
        // Deleting a first-page part may end the different first page.
        first |= kind == wp::FirstPageHeader || kind == wp::FirstPageFooter;
        // The copy is taken before the part is emptied; the undo item owns it.
        parts.push_back({d, std::unique_ptr<QTextDocument>(d->clone())});
    }
    // Returns false when there was nothing to delete; then nothing changes and no undo step is
    // made.
    if (parts.empty()) return false;
    // Read before any change, so undo can bring it back.
    const bool titlePageBefore = doc_.page.titlePage;
    for (auto& p : parts) emptyPart(p.doc);
    // The different first page ends only when no first-page header or footer has text left.
    if (first && !doc_.hasFirstHeaderFooter()) doc_.page.titlePage = false;
    // The parts' own histories would now undo text that is gone.
    for (auto& p : parts) p.doc->clearUndoRedoStacks();
    // One step of the body's history: the typing before it can still be
    // undone after it, and so can the deletion.
    QTextCursor step(doc_.body());
    // The step holds only the undo item, and Ctrl+Z in the body finds it after the typing before
    // it.
    step.beginEditBlock();
    doc_.body()->appendUndoItem(new HeaderFooterDeletion(this, std::move(parts), titlePageBefore));
    step.endEditBlock();
    // The deletion counts as an edit, and the body's margins may follow at once.
    contentChanged();
    refreshHeaderFooter();
    return true;
}

// Turning on the different first page counts as a change of the document.
void WordProcessor::createFirstHeaderFooter() {
    if (!doc_.page.titlePage) {
        doc_.page.titlePage = true;
        contentChanged();
    }
    moveCursorToHeaderFooter(true, true);
}

void WordProcessor::moveCursorToHeaderFooter(bool header, bool firstPage) {
    setHeaderFooterEditing(true);
    PageTextEdit* e = editorOf(header ? (firstPage ? Part::FirstHeader : Part::Header)
                                      : (firstPage ? Part::FirstFooter : Part::Footer));
    // Set at once rather than waiting for the focus event, so a command run before the event
    // arrives acts on this part.
    active_ = e;
    // Only the pane that holds the editor switches to its tab.
    for (QTabWidget* tabs : {headerPane_, footerPane_})
        if (tabs->indexOf(e) >= 0) tabs->setCurrentWidget(e);
    e->moveCursor(QTextCursor::Start);
    e->setFocus();
}

void WordProcessor::setCursorPosition(int paragraph, int column) {
    QTextCursor c = body_->textCursor();
    // A negative paragraph keeps the cursor's paragraph; a number past the end goes to the last
    // paragraph.
    QTextBlock b = paragraph < 0 ? c.block() : doc_.body()->findBlockByNumber(paragraph);
    if (!b.isValid()) b = doc_.body()->lastBlock();
    // A block's length counts its paragraph end, so the column is clamped to length - 1. Example:
    // "abc" has length 4, so column 10 becomes 3, the end of the text. A negative column keeps the
    // current column, clamped the same way.
    const int col = column < 0 ? std::min(c.positionInBlock(), b.length() - 1) : std::min(column, b.length() - 1);
    c.setPosition(b.position() + std::max(0, col));
    body_->setTextCursor(c);
    body_->ensureCursorVisible();
}

// ---- Finding ----------------------------------------------------------------------------

bool WordProcessor::findNext(const QString& text, QTextDocument::FindFlags flags) {
    // Empty search text finds nothing.
    if (text.isEmpty()) return false;
    QTextEdit* ed = active_;
    // The search starts from the active part's cursor; a selection counts as the place already
    // found.
    QTextCursor found = ed->document()->find(text, ed->textCursor(), flags);
    if (found.isNull()) {
        // From the other end once, as word processors wrap around.
        QTextCursor from(ed->document());
        // A backward search starts again from the end, a forward one from the start.
        if (flags & QTextDocument::FindBackward) from.movePosition(QTextCursor::End);
        found = ed->document()->find(text, from, flags);
    }
    if (found.isNull()) return false;
    ed->setTextCursor(found);
    ed->ensureCursorVisible();
    return true;
}

bool WordProcessor::replaceNext(const QString& text, const QString& with, QTextDocument::FindFlags flags) {
    if (readOnly_ || text.isEmpty()) return false;
    QTextCursor c = active_->textCursor();
    // The case rule follows the flags; the whole-word flag is not applied to the test of the
    // selection.
    const Qt::CaseSensitivity cs = (flags & QTextDocument::FindCaseSensitively) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Only a selection that already is the search text is replaced, as after Find Next; otherwise
    // this only finds the next match.
    if (c.hasSelection() && c.selectedText().compare(text, cs) == 0) {
        c.insertText(with);
        active_->setTextCursor(c);
    }
    // Returns whether another match was found; the replacement itself is not reported.
    return findNext(text, flags);
}

int WordProcessor::replaceAll(const QString& text, const QString& with, QTextDocument::FindFlags flags) {
    if (readOnly_ || text.isEmpty()) return 0;
    // Replace All always runs forward from the start, whatever direction was asked for.
    flags &= ~QTextDocument::FindBackward;
    QTextDocument* d = active_->document();
    QTextCursor edit(d);
    // All replacements make one undo step.
    edit.beginEditBlock();
    int count = 0;
    QTextCursor at(d);
    for (;;) {
        // The user's cursor is not moved.
        QTextCursor found = d->find(text, at, flags);
        if (found.isNull()) break;
        found.insertText(with);
        // The search goes on after the inserted text, so a replacement that contains the search
        // text is not found again. Example: "a" replaced with "aa" stops.
        at = found;
        ++count;
    }
    edit.endEditBlock();
    return count;
}

// ---- Output -----------------------------------------------------------------------------

void WordProcessor::print(QPrinter& p) { sayIfTooLarge(printPages(p)); }

bool WordProcessor::printPages(QPrinter& p) {
    // Full page: the Paginator places the text on the whole paper, margins included.
    p.setFullPage(true);
    Paginator pages(doc_);
    const bool range = p.printRange() == QPrinter::PageRange;
    // Without a page range, 0 and 0 are passed for the first and last page.
    pages.print(p, range ? p.fromPage() : 0, range ? p.toPage() : 0);
    // Returns whether the layout stopped at the page limit, for the caller to report.
    return pages.truncated();
}

bool WordProcessor::exportPdf(const QString& path, QString* error) const {
    const bool ok = writePdf(doc_, path, error);
    // Only after a successful export is the cached layout built, to check whether the document was
    // cut short.
    if (ok) sayIfTooLarge(pages().truncated());
    return ok;
}

void WordProcessor::sayIfTooLarge(bool truncated) const {
    // Once for each state of the document.
    if (!truncated || tooLargeTold_) return;
    // tooLargeTold_ is mutable and is reset by contentChanged and loaded, so the warning is given
    // once per state of the document.
    tooLargeTold_ = true;
    // The cast is only needed because this method is const and the message needs a parent widget.
    tell(const_cast<WordProcessor*>(this),
         wpText("The document is too large to lay out: only its first %1 pages are shown and printed.")
             .arg(Paginator::kMaxPages),
         platform::MsgIcon::Exclamation);
}

// ---- Commands ---------------------------------------------------------------------------

void WordProcessor::ignoreCommand() {
    // Has effect only while preprocess is being emitted; at other times the call does nothing.
    if (preprocessDepth_ > 0) ignored_ = true;
}

bool WordProcessor::isCommandAvailable(int code) const {
    const PageTextEdit* ed = active_;
    const QTextCursor c = ed->textCursor();
    const bool preview = isPreview();
    // Editing commands are off in the preview as well as in a read-only document.
    const bool editable = !readOnly_ && !preview;
    QTextTable* t = c.currentTable();
    switch (code) {
    // Commands that do not depend on the cursor or on editability are available at all times.
    case wp::Save: case wp::Print: case wp::PrintPreview: case wp::PrinterSetup: case wp::PageMode:
    case wp::PageModeOn: case wp::FittedView: case wp::Ruler: case wp::ToolBar: case wp::StatusRibbon:
    case wp::Zoom: case wp::Repaginate: case wp::ShowGridlines:
        return true;
    case wp::SelectAll: case wp::Find: return !preview;
    case wp::Copy: return c.hasSelection();
    case wp::Cut: return editable && c.hasSelection();
    // canPaste depends on what the clipboard holds.
    case wp::Paste: case wp::PasteSpecial: return editable && ed->canPaste();
    case wp::Undo: return editable && ed->document()->isUndoAvailable();
    case wp::Redo: return editable && ed->document()->isRedoAvailable();
    case wp::NewDocument: case wp::OpenDocument: case wp::PageLayout: return !readOnly_;
    case wp::PageBreak: case wp::SectionBreak: case wp::ColumnBreak:
        // Breaks go only in the body and never inside a table.
        return editable && ed == body_ && !t;
    case wp::Replace: case wp::EditHeaderFooter: case wp::PageNumber: case wp::PageCount: case wp::DateTime:
    case wp::CharNormal: case wp::Bold: case wp::Underline: case wp::Italic: case wp::Superscript:
    case wp::Subscript: case wp::Fonts: case wp::Style: case wp::TextColor: case wp::BackgroundColor:
    case wp::ParaNormal: case wp::Center: case wp::RightJustify: case wp::JustifyBoth: case wp::DoubleSpace:
    case wp::ParaBorder: case wp::ParaSpacing: case wp::ParaBackColor: case wp::Bullet: case wp::Numbering:
    case wp::InsertTable:
        return editable;
    case wp::InsertRow: case wp::InsertColumn: case wp::DeleteCells: case wp::RowPosition: case wp::RowHeight:
    case wp::HeaderRow: case wp::KeepRowTogether: case wp::CellBorder: case wp::CellShading: case wp::CellColor:
    case wp::CellVertAlign:
        return editable && t;
    case wp::SelectColumn: return !preview && t;
    // Merging needs a selection of more than one cell: selectedTableCells leaves r at -1 without
    // one, and 1 row by 2 columns gives 2.
    case wp::MergeCells: {
        if (!editable || !t) return false;
        int r = -1, nr = 0, col = -1, nc = 0;
        c.selectedTableCells(&r, &nr, &col, &nc);
        return r >= 0 && nr * nc > 1;
    }
    // Splitting needs a cell that spans more than one row or column.
    case wp::SplitCells: {
        if (!editable || !t) return false;
        const QTextTableCell cell = t->cellAt(c);
        return cell.rowSpan() > 1 || cell.columnSpan() > 1;
    }
    // Codes not listed, including ones unknown to the control, are refused.
    default: return false;
    }
}

bool WordProcessor::runCommand(int code) {
    // A refused command returns false without reaching preprocess.
    if (!isCommandAvailable(code)) return false;
    // The depth lets ignoreCommand act only while listeners are being told about this command.
    ++preprocessDepth_;
    ignored_ = false;
    // A listener may call ignoreCommand to take the command over; then nothing runs and false is
    // returned.
    emit preprocess(code);
    const bool dropped = ignored_;
    ignored_ = false;
    --preprocessDepth_;
    if (dropped) return false;
    // The active document and its undo count are read before the command, to detect changes that
    // move no text.
    QTextDocument* d = active_->document();
    // Undo and Redo are left out of the test below, because they change the count themselves.
    const int steps = d->availableUndoSteps();
    execute(code);
    // A command that made a step of the history changed the document, even
    // where the text says nothing of it (a table cell's format: Row Height,
    // Cell Border and the like change no text).
    if (code != wp::Undo && code != wp::Redo && active_->document() == d && d->availableUndoSteps() > steps &&
        !modified_)
        contentChanged();
    // A change the command made gets its rows' room in its own step.
    if (code != wp::Undo && code != wp::Redo) fitRows();
    // Runs after every command that was not ignored, including ones that made no change.
    updateToolbar();
    return true;
}

void WordProcessor::execute(int code) {
    PageTextEdit* ed = active_;
    switch (code) {
    case wp::SelectAll: ed->selectAll(); break;
    case wp::NewDocument: newDocument(); break;
    case wp::OpenDocument: openDocument(); break;
    case wp::Cut: ed->cut(); break;
    case wp::Copy: ed->copy(); break;
    case wp::Paste: ed->paste(); break;
    case wp::PasteSpecial: pasteSpecial(); break;
    case wp::Find: findDialog(false); break;
    case wp::Replace: findDialog(true); break;
    // undoing_ keeps the change handler from scheduling fitRowsLater, because the undone steps
    // bring their rows' room back.
    case wp::Undo: case wp::Redo:
        // After undo or redo all five parts' row heights are laid out again, since the undone step
        // may have included their room.
        ++undoing_;
        if (code == wp::Undo) ed->undo();
        else ed->redo();
        --undoing_;
        // The rows of a height of their own as high as the room they got back.
        for (QTextDocument* d : {doc_.body(), doc_.header(), doc_.footer(), doc_.firstHeader(), doc_.firstFooter()})
            layOutRowHeightsAgain(d);
        break;
    case wp::Save: saveDocument(); break;
    case wp::Print: printDocument(); break;
    case wp::PageLayout: pageLayout(); break;
    case wp::PrinterSetup: printerSetup(); break;
    case wp::CharNormal: charNormal(); break;
    case wp::Bold: case wp::Underline: case wp::Italic: case wp::Superscript: case wp::Subscript:
        toggleCharFormat(code);
        break;
    case wp::TextColor: case wp::BackgroundColor: case wp::ParaBackColor: case wp::CellColor:
        colourDialog(code);
        break;
    case wp::Fonts: fontDialog(); break;
    case wp::Style: styleDialog(); break;
    case wp::ParaNormal: paraNormal(); break;
    case wp::Center: align(Qt::AlignHCenter); break;
    case wp::RightJustify: align(Qt::AlignRight); break;
    case wp::JustifyBoth: align(Qt::AlignJustify); break;
    case wp::DoubleSpace: doubleSpace(); break;
    case wp::PageBreak: case wp::ColumnBreak: insertBreak(false); break;
    case wp::SectionBreak: insertBreak(true); break;
    // PageMode normally toggles between page and draft view; right after PageModeOn it turns page
    // view on instead.
    case wp::PageMode:
        setView(pageModeOnNext_ || view_ != View::Pages ? View::Pages : View::Draft);
        pageModeOnNext_ = false;
        break;
    // Only sets the flag; the next PageMode command uses and clears it.
    case wp::PageModeOn: pageModeOnNext_ = true; break;
    case wp::FittedView: setView(view_ == View::Fitted ? View::Draft : View::Fitted); break;
    case wp::EditHeaderFooter: setHeaderFooterEditing(!hfEditing_); break;
    // The ruler is never shown over the preview, though the flag remembers it.
    case wp::Ruler:
        rulerShown_ = !rulerShown_;
        ruler_->setVisible(rulerShown_ && !isPreview());
        updateStatus();
        break;
    case wp::ToolBar:
        toolbarShown_ = !toolbarShown_;
        toolbar_->setVisible(toolbarShown_);
        updateToolbar();
        break;
    case wp::StatusRibbon:
        statusShown_ = !statusShown_;
        statusBar_->setVisible(statusShown_);
        updateStatus();
        break;
    case wp::ParaBorder: paragraphBorder(); break;
    case wp::ParaSpacing: paragraphSpacing(); break;
    case wp::InsertTable: insertTable(); break;
    case wp::InsertRow: case wp::InsertColumn: case wp::MergeCells: case wp::SplitCells: case wp::DeleteCells:
    case wp::RowPosition: case wp::RowHeight: case wp::HeaderRow: case wp::KeepRowTogether: case wp::CellBorder:
    case wp::CellShading: case wp::CellVertAlign: case wp::SelectColumn:
        tableCommand(code);
        break;
    // The body's state decides, and all five parts take the opposite, so they stay alike.
    case wp::ShowGridlines: {
        const bool on = !body_->gridlines();
        for (PageTextEdit* e : {body_, header_, footer_, firstHeader_, firstFooter_}) e->setGridlines(on);
        break;
    }
    case wp::PrintPreview: setPreview(!isPreview()); break;
    case wp::PageNumber: insertField(QStringLiteral("PAGE")); break;
    case wp::PageCount: insertField(QStringLiteral("NUMPAGES")); break;
    case wp::Bullet: toggleList(QTextListFormat::ListDisc); break;
    case wp::Numbering: toggleList(QTextListFormat::ListDecimal); break;
    case wp::Zoom: zoomDialog(); break;
    // The page layout, the body's margins and the preview are all made again from the document.
    case wp::Repaginate:
        pages_.reset();
        applyPageFormat();
        if (isPreview()) refreshPreview();
        break;
    case wp::DateTime: dateTimeDialog(); break;
    default: break;
    }
}

// ---- File commands ----------------------------------------------------------------------

void WordProcessor::newDocument() {
    // clear resets everything but the default font, which is read first and put back on all five
    // parts.
    ++quiet_;
    const QFont font = doc_.body()->defaultFont();
    doc_.clear();
    for (QTextDocument* d : {doc_.body(), doc_.header(), doc_.footer(), doc_.firstHeader(), doc_.firstFooter()})
        d->setDefaultFont(font);
    --quiet_;
    docName_.clear();
    // Without a name, the next Save asks where to write.
    loaded();
}

void WordProcessor::openDocument() {
    platform::FileRequest req;
    req.title = wpText("Open Document");
    req.directory = defaultDir_;
    req.filter = wpText("RTF and Text Files") + QStringLiteral(" (*.rtf *.txt);;") + wpText("All Files") +
                 QStringLiteral(" (*)");
    const QString path = platform::prompter().openFileName(req, this);
    // A cancelled dialog gives an empty name; a name of blanks is treated the same.
    if (path.trimmed().isEmpty()) return;
    // readFile leaves the document unchanged when the file cannot be read.
    const RtfReadResult r = readFile(path);
    if (!r.ok) tell(this, wpText("The file cannot be read."), platform::MsgIcon::Exclamation);
}

void WordProcessor::saveDocument() {
    QString path = docName_;
    // A named document is written over without claiming: diverted and claimed start false.
    platform::PrintFile target{path, false, false};
    if (path.isEmpty()) {
        platform::FileRequest req;
        req.title = wpText("Save Document");
        req.directory = defaultDir_;
        req.filter = wpText("RTF Files") + QStringLiteral(" (*.rtf)");
        // The file that will be written (the name with ".rtf", through its
        // links) is checked (a folder, a database's file, a folder this
        // account may not write) and asked about through the prompter.
        const std::optional<platform::ReplaceConsent> chosen = platform::chooseFileToWrite(req, QStringLiteral(".rtf"), this);
        if (!chosen) return;
        // The word covers the file that was there when the user was asked:
        // one another program made or wrote meanwhile stays, and the
        // document goes to the next free name, said.
        QString why;
        // Claiming makes sure the file is the one the user agreed to replace. If another program
        // has made a file under the name since, the document goes to the next free name.
        target = platform::claimPrintFile(chosen->path, chosen, &why);
        if (target.path.isEmpty()) {
            tell(this, platform::fileNotWrittenMessage(chosen->path, why), platform::MsgIcon::Exclamation);
            return;
        }
        // The name as chosen; it changes below if the write went elsewhere.
        path = chosen->path;
    } else if (const QString refusal = platform::databaseFileRefusal(path); !refusal.isEmpty()) {
        // Written over, a database would be lost with what it keeps (the
        // open one with the work saved after it).
        tell(this, refusal, platform::MsgIcon::Exclamation);
        return;
    }
    // FileWriter writes the text and commit puts it in place; a failure at either step leaves any
    // file already there.
    platform::FileWriter file(target.path, target.claimed);
    // writeRtf gives the bytes of the whole document.
    if (!file.write(writeRtf(doc_)) || !file.commit()) {
        tell(this, file.error(), platform::MsgIcon::Exclamation);
        return;
    }
    // (A file made under the name while it was written: the next free one.)
    if (target.diverted || file.diverted()) {
        tell(this, wpText("xxx was made by another program after it was chosen and was not replaced.")
                           .replace(QLatin1String("xxx"), QDir::toNativeSeparators(path)) +
                       QLatin1Char(' ') +
                       wpText("Saved as xxx.").replace(QLatin1String("xxx"), QDir::toNativeSeparators(file.target())));
        // The document takes the name it was really written under.
        path = file.target();
    }
    // Only a successful save names the document and clears its modified state.
    docName_ = path;
    modified_ = false;
}

void WordProcessor::printDocument() {
    QPrinter& p = printer();
    QPrintDialog dlg(&p, this);
    // The dialog's page range is 1 to the page count, at least 1: an empty document gives 1 to 1.
    dlg.setMinMax(1, std::max(1, pageCount()));
    platform::offerPrintToFile(dlg);
    if (platform::prompter().exec(dlg) != QDialog::Accepted) return;
    // Only PDF output to a named file goes through the claimed-file path; a real printer prints
    // directly.
    const QString chosen = p.outputFormat() == QPrinter::PdfFormat ? p.outputFileName() : QString();
    if (chosen.isEmpty()) {
        print(p);
        return;
    }
    // The word given in the dialog covers the file that was there when the
    // user was asked: one another program made or wrote meanwhile stays,
    // and the document goes to the next free name.
    QString error;
    // replaceConsent records the answer the dialog got about an existing file.
    const platform::PrintFile target = platform::claimPrintFile(chosen, platform::replaceConsent(dlg), &error);
    if (target.path.isEmpty()) {
        tell(this, platform::fileNotWrittenMessage(chosen, error), platform::MsgIcon::Exclamation);
        return;
    }
    // Painted beside the file, which the whole print then replaces: a print
    // cut short (a full disk) leaves the file that was there.
    platform::FileWriter file(target.path, target.claimed);
    // open gives the temporary file beside the target; an empty name means it could not be made.
    const QString temp = file.open();
    bool tooLarge = false;
    if (!temp.isEmpty()) {
        // The printer writes to the temporary file and is pointed back at the chosen name
        // afterwards, so the next print dialog shows that name.
        p.setOutputFileName(temp);
        tooLarge = printPages(p);
        p.setOutputFileName(chosen);
    }
    // The file replaces the target only when it is a complete PDF.
    if (temp.isEmpty() || !file.commit(platform::FileWriter::Check::WholePdf)) {
        tell(this, platform::fileNotWrittenMessage(target.path, file.cause()), platform::MsgIcon::Exclamation);
        return;
    }
    // The page-limit warning comes after the file is in place.
    sayIfTooLarge(tooLarge);
    // (Or made while it printed: the print took the next free name.)
    if (target.diverted || file.diverted())
        tell(this, wpText("xxx was made by another program after it was chosen and was not replaced.")
                           .replace(QLatin1String("xxx"), QDir::toNativeSeparators(chosen)) +
                       QLatin1Char(' ') +
                       wpText("Printed to xxx.").replace(QLatin1String("xxx"), QDir::toNativeSeparators(file.target())));
}

// Changes the printer's page settings only; the document's own page set-up is changed in
// pageLayout.
void WordProcessor::printerSetup() {
    QPageSetupDialog dlg(&printer(), this);
    platform::prompter().exec(dlg);
}

// Undo and Redo of a change of the page set-up. The text's margins come
// back with the body's own undo; the view follows once the undo is done.
class WordProcessor::PageSetupChange : public QAbstractUndoItem {
public:
    // Holds copies of both set-ups and a guarded pointer to the control.
    PageSetupChange(WordProcessor* wp, const PageSetup& before, const PageSetup& after)
        : wp_(wp), before_(before), after_(after) {}
    void undo() override { apply(before_); }
    void redo() override { apply(after_); }

private:
    // Only the set-up is put back here; the margins are part of the body's own undo step.
    void apply(const PageSetup& page) {
        if (!wp_) return;
        wp_->doc_.page = page;
        wp_->pages_.reset();
        // Deferred: applyPageFormat changes the body's margins, and this runs inside the body's
        // undo.
        QTimer::singleShot(0, wp_, [wp = wp_] {
            if (!wp) return;
            wp->applyPageFormat();
            wp->showPartTabs();
            if (wp->isPreview()) wp->refreshPreview();
        });
    }
    QPointer<WordProcessor> wp_;
    PageSetup before_, after_;
};

void WordProcessor::pageLayout() {
    PageSetup p = doc_.page;
    const bool wasLandscape = p.landscape;
    // The sides as an upright sheet, whatever the stored orientation.
    const int portraitW = std::min(p.paperWidth, p.paperHeight), portraitH = std::max(p.paperWidth, p.paperHeight);
    // The width and height as the page is turned: in landscape the width is
    // the longer side.
    const int shownW = wasLandscape ? portraitH : portraitW, shownH = wasLandscape ? portraitW : portraitH;
    FormDialog dlg(QStringLiteral("Page Layout"), this);
    QStringList names;
    // size(kPapers) is the index of Custom, chosen when no named paper matches.
    int current = int(std::size(kPapers));
    for (size_t i = 0; i < std::size(kPapers); ++i) {
        names << QString::fromLatin1(kPapers[i].name);
        // Sides within 30 twips count as equal, so rounded sizes still find their paper. Example:
        // an A4 page stored turned, 16838 by 11906, is 11906 by 16838 upright and matches A4.
        if (std::abs(kPapers[i].width - portraitW) < 30 && std::abs(kPapers[i].height - portraitH) < 30) current = int(i);
    }
    names << QStringLiteral("Custom");
    // The lengths below are in twips; the metric flag decides how the dialog shows them.
    QComboBox* paper = dlg.addChoice(QStringLiteral("paper"), QStringLiteral("Paper size"), names, current);
    QDoubleSpinBox* width = dlg.addLength(QStringLiteral("width"), QStringLiteral("Width"), shownW, metric_);
    QDoubleSpinBox* height = dlg.addLength(QStringLiteral("height"), QStringLiteral("Height"), shownH, metric_);
    QComboBox* orient = dlg.addChoice(QStringLiteral("orientation"), QStringLiteral("Orientation"),
                                      {QStringLiteral("Portrait"), QStringLiteral("Landscape")}, wasLandscape ? 1 : 0);
    QDoubleSpinBox* left = dlg.addLength(QStringLiteral("left"), QStringLiteral("Left margin"), p.marginLeft, metric_);
    QDoubleSpinBox* right = dlg.addLength(QStringLiteral("right"), QStringLiteral("Right margin"), p.marginRight, metric_);
    QDoubleSpinBox* top = dlg.addLength(QStringLiteral("top"), QStringLiteral("Top margin"), p.marginTop, metric_);
    QDoubleSpinBox* bottom = dlg.addLength(QStringLiteral("bottom"), QStringLiteral("Bottom margin"), p.marginBottom, metric_);
    QDoubleSpinBox* header = dlg.addLength(QStringLiteral("header"), QStringLiteral("Header from edge"), p.headerDistance, metric_);
    QDoubleSpinBox* footer = dlg.addLength(QStringLiteral("footer"), QStringLiteral("Footer from edge"), p.footerDistance, metric_);
    // Copied so the lambdas below do not depend on the control.
    const bool metric = metric_;
    // Choosing a paper fills in its sides, turned when Landscape is chosen; Custom changes
    // nothing.
    connect(paper, &QComboBox::currentIndexChanged, &dlg, [=](int i) {
        if (i < 0 || i >= int(std::size(kPapers))) return;
        const bool wide = orient->currentIndex() == 1;
        FormDialog::setLength(width, wide ? kPapers[i].height : kPapers[i].width, metric);
        FormDialog::setLength(height, wide ? kPapers[i].width : kPapers[i].height, metric);
    });
    connect(orient, &QComboBox::currentIndexChanged, &dlg, [=](int i) {
        // The paper turns: its width and height change places.
        const int w = FormDialog::twipsOf(width, metric), h = FormDialog::twipsOf(height, metric);
        // The sides are swapped only when they do not already match the new orientation.
        if ((i == 1 && w < h) || (i == 0 && w > h)) {
            FormDialog::setLength(width, h, metric);
            FormDialog::setLength(height, w, metric);
        }
    });
    // A cancelled dialog changes nothing.
    if (platform::prompter().exec(dlg) != QDialog::Accepted) return;
    PageSetup n = p;
    const bool landscape = orient->currentIndex() == 1;
    const int w = FormDialog::twipsOf(width, metric_), h = FormDialog::twipsOf(height, metric_);
    // The paper is rewritten only when the orientation or a side changed, so an unchanged page
    // keeps its exact stored size.
    if (landscape != wasLandscape || w != shownW || h != shownH) {
        // Each side is at least 1440 twips.
        n.paperWidth = std::max(1440, w);
        n.paperHeight = std::max(1440, h);
        // The sides are stored as entered with landscape cleared; setLandscape then applies the
        // chosen orientation to them.
        n.landscape = false;
        n.setLandscape(landscape);
    }
    n.marginLeft = FormDialog::twipsOf(left, metric_);
    n.marginRight = FormDialog::twipsOf(right, metric_);
    n.marginTop = FormDialog::twipsOf(top, metric_);
    n.marginBottom = FormDialog::twipsOf(bottom, metric_);
    n.headerDistance = FormDialog::twipsOf(header, metric_);
    n.footerDistance = FormDialog::twipsOf(footer, metric_);
    // An unchanged set-up makes no undo step and no change.
    if (n == doc_.page) return;
    // One step of the body's undo history, with the change of the text's
    // margins that it brings: the typing before it can still be undone, and
    // so can the new page set-up.
    QTextCursor step(doc_.body());
    step.beginEditBlock();
    // The undo item comes first in the step, with the margin change inside the same block, so Undo
    // takes back both.
    doc_.body()->appendUndoItem(new PageSetupChange(this, p, n));
    doc_.page = n;
    // undoable = true: the margin change joins the step instead of clearing the history.
    applyPageFormat(true, true);
    step.endEditBlock();
    contentChanged();
}

// ---- Edit commands ----------------------------------------------------------------------

void WordProcessor::pasteSpecial() {
    // The forms the clipboard holds.
    enum class Form { Formatted, Plain, Picture };
    // forms and names are filled in step, so the chosen row maps to its form.
    std::vector<Form> forms;
    QStringList names;
    if (PageTextEdit::hasClipboardText()) {
        // The formatted form by what it is (a paste takes RTF before HTML).
        switch (PageTextEdit::clipboardFormattedKind()) {
        case PageTextEdit::FormattedKind::Rtf:
            forms.push_back(Form::Formatted);
            names << wpText("Formatted text (RTF)");
            break;
        case PageTextEdit::FormattedKind::Html:
            forms.push_back(Form::Formatted);
            names << wpText("Formatted text (HTML)");
            break;
        case PageTextEdit::FormattedKind::None: break;
        }
        // Any text on the clipboard offers the unformatted form, even when a formatted one is
        // offered too.
        forms.push_back(Form::Plain);
        names << wpText("Unformatted text");
    }
    if (PageTextEdit::hasClipboardPicture()) {
        forms.push_back(Form::Picture);
        names << wpText("Picture");
    }
    // With nothing that can be pasted, no dialog opens.
    if (forms.empty()) return;
    FormDialog dlg(QStringLiteral("Paste Special"), this);
    // The first form is chosen at the start: the formatted one when there is one.
    QListWidget* list = dlg.addList(QStringLiteral("format"), QString(), names, 0);
    if (platform::prompter().exec(dlg) != QDialog::Accepted) return;
    // The row is clamped to the list, so no row selected falls to the first form.
    switch (forms[size_t(std::clamp(list->currentRow(), 0, int(forms.size()) - 1))]) {
    case Form::Formatted: active_->paste(); break;
    case Form::Plain: active_->pastePlainText(); break;
    case Form::Picture: active_->pastePicture(); break;
    }
}

void WordProcessor::findDialog(bool replace) {
    FormDialog dlg(replace ? QStringLiteral("Replace") : QStringLiteral("Find"), this, false);
    const QTextCursor c = active_->textCursor();
    // The selection fills in the search box only when it lies within one paragraph.
    const QString selected = c.hasSelection() && !c.selectedText().contains(QChar::ParagraphSeparator) ? c.selectedText() : QString();
    QLineEdit* what = dlg.addText(QStringLiteral("find"), QStringLiteral("Find what:"), selected);
    QLineEdit* with = replace ? dlg.addText(QStringLiteral("replace"), QStringLiteral("Replace with:"), QString()) : nullptr;
    QCheckBox* matchCase = dlg.addCheck(QStringLiteral("matchCase"), QStringLiteral("&Match case"), false);
    QCheckBox* whole = dlg.addCheck(QStringLiteral("wholeWord"), QStringLiteral("&Whole words only"), false);
    // Replace has no Search up box, so its searches run only forward.
    QCheckBox* up = replace ? nullptr : dlg.addCheck(QStringLiteral("up"), QStringLiteral("Search &up"), false);
    // The flags are read when a button is pressed, so changes to the boxes after opening count.
    auto flags = [=] {
        QTextDocument::FindFlags f;
        if (matchCase->isChecked()) f |= QTextDocument::FindCaseSensitively;
        if (whole->isChecked()) f |= QTextDocument::FindWholeWords;
        if (up && up->isChecked()) f |= QTextDocument::FindBackward;
        return f;
    };
    // The same message serves Find Next and Replace.
    auto notFound = [this] { tell(this, wpText("The text was not found.")); };
    // Enter in a box finds the next (the default button); every button has
    // its Alt letter.
    QPushButton* next = dlg.addButton(QStringLiteral("findNext"), QStringLiteral("&Find Next"), [=, this] {
        if (!findNext(what->text(), flags())) notFound();
    });
    // The default button: Enter in a box finds the next match.
    next->setDefault(true);
    if (replace) {
        dlg.addButton(QStringLiteral("replaceOne"), QStringLiteral("&Replace"), [=, this] {
            if (!replaceNext(what->text(), with->text(), flags())) notFound();
        });
        dlg.addButton(QStringLiteral("replaceAll"), QStringLiteral("Replace &All"), [=, this] {
            // The count of replacements is reported even when it is 0.
            const int n = replaceAll(what->text(), with->text(), flags());
            tell(this, wpText("Replacements made:") + QLatin1Char(' ') + QString::number(n));
        });
    }
    // Close rejects the dialog; the search buttons leave it open.
    dlg.addButton(QStringLiteral("close"), QStringLiteral("&Close"), [&dlg] { dlg.reject(); });
    // The dialog stays open until closed, and each button acts at once.
    platform::prompter().exec(dlg);
}

void WordProcessor::zoomDialog() {
    FormDialog dlg(QStringLiteral("Zoom"), this);
    const QStringList presets{QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                              QStringLiteral("150%"), QStringLiteral("200%")};
    const int values[] = {50, 75, 100, 150, 200};
    // A zoom that is no preset shows 100% in the list while the box shows the real value.
    int current = 2;
    for (int i = 0; i < 5; ++i)
        if (values[i] == zoomPercent_) current = i;
    QComboBox* preset = dlg.addChoice(QStringLiteral("preset"), QStringLiteral("Zoom"), presets, current);
    QSpinBox* percent = dlg.addInt(QStringLiteral("percent"), QStringLiteral("Percent"), 10, 500, zoomPercent_);
    // A preset fills in the box, which can then be changed; the box's value is what is applied.
    connect(preset, &QComboBox::currentIndexChanged, &dlg, [=](int i) {
        if (i >= 0 && i < 5) percent->setValue(values[i]);
    });
    if (platform::prompter().exec(dlg) != QDialog::Accepted) return;
    setZoomPercent(percent->value());
}

// ---- Insert commands --------------------------------------------------------------------

void WordProcessor::insertBreak(bool section) {
    // Breaks go into the body whatever part has focus; the edits below make one undo step.
    QTextCursor c = body_->textCursor();
    c.beginEditBlock();
    // A selection is replaced by the break.
    if (c.hasSelection()) c.removeSelectedText();
    // At the start of a paragraph the break goes before it and belongs to
    // it (a list item stays the one item, with its number): no paragraph
    // is split off. Elsewhere, and where a page starts already, the
    // paragraph is split there.
    const QTextBlock at = c.block();
    // In the first paragraph, at a paragraph that already starts a page, or in one hidden by a
    // table, a new paragraph is made instead. Example: at the start of the document's first
    // paragraph an empty paragraph comes before it, and the text's paragraph gets the break.
    const bool beforeIt = c.atBlockStart() && at.previous().isValid() && !startsPage(at.blockFormat()) &&
                          !isHiddenByTable(at);
    // insertBlock leaves the cursor in the new paragraph, which holds the text after the cursor
    // and receives the break.
    if (!beforeIt) c.insertBlock();
    // Only the break asked for: not a section's start copied from the
    // paragraph it was split off.
    QTextBlockFormat f = c.blockFormat();
    // dropPageStart takes away whatever page or section start the format carried before the new
    // break is set.
    dropPageStart(f);
    f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    // A section break is a page break that also starts a section.
    if (section) f.setProperty(rtfprop::SectionBreakBefore, true);
    c.setBlockFormat(f);
    c.endEditBlock();
    // The editor's cursor is set to the one that made the edit, so it stands at the break.
    body_->setTextCursor(c);
}

// Inserts a field's current result as text marked with its instruction, so that later updates can
// find and rewrite it.
void WordProcessor::insertField(const QString& instruction) {
    PageTextEdit* ed = active_;
    PageFieldContext ctx;
    // In a header or footer the field shows page 1, as the panes do.
    ctx.page = ed == body_ ? currentPage() : 1;
    ctx.pageCount = pageCount();
    QTextCharFormat f = ed->currentCharFormat();
    // The field keeps the look of the text at the cursor.
    f.setProperty(rtfprop::FieldInstruction, instruction);
    QTextCursor c = ed->textCursor();
    // The result replaces any selection.
    c.insertText(fieldResult(instruction, ctx), f);
    ed->setTextCursor(c);
    // The typing format loses the instruction, so text typed next is not part of the field.
    f.clearProperty(rtfprop::FieldInstruction);
    ed->setCurrentCharFormat(f);
    // A field in a header or footer can change its height.
    if (ed != body_) refreshHeaderFooter();
}

void WordProcessor::dateTimeDialog() {
    const QDateTime now = QDateTime::currentDateTime();
    // The forms of the user's language, shown as they write the date.
    const QLocale locale = platform::displayLocale();
    // The format list and the samples share their index, so the chosen row picks the format.
    const QStringList formats = dateTimeFormats();
    QStringList samples;
    for (const QString& f : formats) samples << locale.toString(now, f);
    FormDialog dlg(QStringLiteral("Date and Time"), this);
    QListWidget* list = dlg.addList(QStringLiteral("format"), QStringLiteral("Available formats:"), samples, 0);
    QCheckBox* update = dlg.addCheck(QStringLiteral("update"), QStringLiteral("Update automatically"), false);
    if (platform::prompter().exec(dlg) != QDialog::Accepted) return;
    // With no row selected, the first format is taken.
    const QString format = formats.at(std::clamp(list->currentRow(), 0, int(formats.size()) - 1));
    // An updated date becomes a DATE field with the format in field notation; otherwise the date
    // goes in as plain text.
    if (update->isChecked()) {
        insertField(QStringLiteral("DATE \\@ \"%1\"").arg(qtFormatToDatePicture(format)));
    } else {
        // The text goes in at the active part's cursor and replaces any selection.
        active_->textCursor().insertText(locale.toString(now, format));
    }
}

// ---- Character formats ------------------------------------------------------------------

void WordProcessor::charNormal() {
    // The family and size stay; bold, italic, underline, strike-out, raised or lowered text,
    // capitals and colours go, run by run.
    editCharFormats(active_, [](QTextCharFormat& f) {
        f.setFontWeight(QFont::Normal);
        f.setFontItalic(false);
        f.setUnderlineStyle(QTextCharFormat::NoUnderline);
        f.setFontStrikeOut(false);
        f.setVerticalAlignment(QTextCharFormat::AlignNormal);
        f.setFontCapitalization(QFont::MixedCase);
        f.clearForeground();
        f.clearBackground();
    });
}

void WordProcessor::toggleCharFormat(int code) {
    // The current state decides the new one. With a selection that state is the one at the cursor,
    // and it is applied to the whole selection.
    const QTextCharFormat cur = active_->currentCharFormat();
    QTextCharFormat m;
    switch (code) {
    // Weights from demi-bold up count as bold, so they turn to normal.
    case wp::Bold: m.setFontWeight(cur.fontWeight() >= QFont::DemiBold ? QFont::Normal : QFont::Bold); break;
    case wp::Italic: m.setFontItalic(!cur.fontItalic()); break;
    case wp::Underline: m.setFontUnderline(!cur.fontUnderline()); break;
    case wp::Superscript:
        m.setVerticalAlignment(cur.verticalAlignment() == QTextCharFormat::AlignSuperScript
                                   ? QTextCharFormat::AlignNormal : QTextCharFormat::AlignSuperScript);
        break;
    case wp::Subscript:
        m.setVerticalAlignment(cur.verticalAlignment() == QTextCharFormat::AlignSubScript
                                   ? QTextCharFormat::AlignNormal : QTextCharFormat::AlignSubScript);
        break;
    default: return;
    }
    // Merged, so only the one property changes; without a selection it sets the typing format.
    active_->mergeCurrentCharFormat(m);
}

void WordProcessor::fontDialog() {
    // The dialog opens on the selection's own look (that of its first
    // letter, whichever way it was selected) and OK changes only what the
    // author changed in it: what a mixed selection does not share stays.
    const QTextCursor c = active_->textCursor();
    QTextCharFormat own = active_->currentCharFormat();
    if (c.hasSelection()) {
        QTextCursor first(c);
        // A cursor's format is that of the character before it, so the position after the first
        // character gives that character's look. Example: a selection from 3 to 5 reads position
        // 4, the character at 3.
        first.setPosition(c.selectionStart() + 1);
        own = first.charFormat();
    }
    QFont shown = own.font();
    // Text with no size of its own opens the dialog at the default font's size.
    if (own.fontPointSize() <= 0 && active_->document()->defaultFont().pointSizeF() > 0)
        shown.setPointSizeF(active_->document()->defaultFont().pointSizeF());
    QFontDialog dlg(shown, this);
    // As the dialog shows it (a family it cannot show stands as the one it shows instead).
    const QFont before = dlg.currentFont();
    if (platform::prompter().exec(dlg) != QDialog::Accepted) return;
    const QFont f = dlg.selectedFont();
    QTextCharFormat m;
    // Each property goes into the merge only if the user changed it in the dialog.
    if (f.family() != before.family()) m.setFontFamilies(QStringList{f.family()});
    // Differences of 0.01 point or less count as unchanged.
    if (f.pointSizeF() > 0 && std::abs(f.pointSizeF() - before.pointSizeF()) > 0.01) m.setFontPointSize(f.pointSizeF());
    if (f.weight() != before.weight()) m.setFontWeight(f.weight());
    if (f.italic() != before.italic()) m.setFontItalic(f.italic());
    if (f.underline() != before.underline()) m.setFontUnderline(f.underline());
    if (f.strikeOut() != before.strikeOut()) m.setFontStrikeOut(f.strikeOut());
    // A dialog closed with OK and no changes leaves the text as it was.
    if (m.properties().isEmpty()) return;
    active_->mergeCurrentCharFormat(m);
}

void WordProcessor::styleDialog() {
    FormDialog dlg(QStringLiteral("Style"), this);
    // Levels above 3 are shown as Heading 3.
    const int level = active_->textCursor().blockFormat().headingLevel();
    QListWidget* list = dlg.addList(QStringLiteral("style"), QString(),
                                    {wpText("Normal"), wpText("Heading 1"), wpText("Heading 2"), wpText("Heading 3")},
                                    std::clamp(level, 0, 3));
    if (platform::prompter().exec(dlg) != QDialog::Accepted) return;
    // Row 0 is Normal (level 0), rows 1 to 3 are the heading levels.
    const int heading = std::clamp(list->currentRow(), 0, 3);
    QTextCursor c = active_->textCursor();
    // The paragraph change and the character change make one undo step, with editBlockFormats'
    // block nested inside this one.
    c.beginEditBlock();
    editBlockFormats(active_, [heading](QTextBlockFormat& f, QTextBlock&) { f.setHeadingLevel(heading); });
    // The paragraphs' text takes the style's character format.
    QTextCursor whole(active_->document());
    // The whole paragraphs are covered, from the first one's start to the last one's end before
    // its paragraph mark.
    whole.setPosition(active_->document()->findBlock(c.selectionStart()).position());
    const QTextBlock last = active_->document()->findBlock(c.selectionEnd());
    whole.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    QTextCharFormat m;
    // Normal takes the document's default size; the headings 16, 14 and 12 points, all bold.
    // Example: Heading 2 gives 14-point bold.
    const double sizes[] = {active_->document()->defaultFont().pointSizeF(), 16, 14, 12};
    m.setFontWeight(heading ? QFont::Bold : QFont::Normal);
    if (sizes[heading] > 0) m.setFontPointSize(sizes[heading]);
    // Merged, so family and colour stay.
    whole.mergeCharFormat(m);
    c.endEditBlock();
}

void WordProcessor::colourDialog(int code) {
    QTextCursor c = active_->textCursor();
    // The dialog opens black for text and white for backgrounds and cells, or on the text's own
    // colour when it has one.
    QColor initial = Qt::black;
    if (code == wp::BackgroundColor || code == wp::ParaBackColor || code == wp::CellColor) initial = Qt::white;
    if (code == wp::TextColor && active_->currentCharFormat().hasProperty(QTextFormat::ForegroundBrush))
        initial = active_->currentCharFormat().foreground().color();
    QColorDialog dlg(initial, this);
    if (platform::prompter().exec(dlg) != QDialog::Accepted) return;
    const QColor colour = dlg.selectedColor();
    // A cancelled dialog changes nothing.
    if (!colour.isValid()) return;
    switch (code) {
    case wp::TextColor: {
        QTextCharFormat m;
        m.setForeground(colour);
        active_->mergeCurrentCharFormat(m);
        break;
    }
    case wp::BackgroundColor: {
        QTextCharFormat m;
        m.setBackground(colour);
        active_->mergeCurrentCharFormat(m);
        break;
    }
    case wp::ParaBackColor:
        editBlockFormats(active_, [colour](QTextBlockFormat& f, QTextBlock&) { f.setBackground(colour); });
        break;
    case wp::CellColor: {
        QTextTable* t = c.currentTable();
        if (!t) return;
        c.beginEditBlock();
        // Each selected cell, or the cursor's cell, gets the colour, all as one undo step.
        forCells(t, cellRange(c, t), [colour](QTextTableCell& cell) {
            QTextTableCellFormat cf = cell.format().toTableCellFormat();
            cf.setBackground(colour);
            cell.setFormat(cf);
        });
        c.endEditBlock();
        break;
    }
    default: break;
    }
}

// ---- Paragraph formats ------------------------------------------------------------------

void WordProcessor::paraNormal() {
    // Resets the paragraph to plain, left-aligned, single-spaced text with no list, indents,
    // spacing, border or shading.
    editBlockFormats(active_, [](QTextBlockFormat& f, QTextBlock& b) {
        // Each paragraph leaves its list.
        if (QTextList* l = b.textList()) l->remove(b);
        clearListIndents(f);
        f.setAlignment(Qt::AlignLeft);
        // The tab stops stay where they are on the page as the first line's
        // start moves to the margin.
        const double origin = f.leftMargin() + f.textIndent() + f.indent() * b.document()->indentWidth();
        QList<QTextOption::Tab> moved = f.tabPositions();
        // The tab stops are measured from the first line's start. Moving them by that start keeps
        // them at the same place on the page. Example: left margin 720 and first-line indent -360
        // give a start of 360, so a stop at 100 moves to 460.
        for (QTextOption::Tab& t : moved) t.position += origin;
        f.setTabPositions(moved);
        if (f.hasProperty(rtfprop::HangingIndentTab))
            f.setProperty(rtfprop::HangingIndentTab, f.doubleProperty(rtfprop::HangingIndentTab) + origin);
        // The margins and indents are cleared after the tab stops were moved by them.
        f.setLeftMargin(0);
        f.setRightMargin(0);
        f.setTextIndent(0);
        f.setIndent(0);
        f.setTopMargin(0);
        f.setBottomMargin(0);
        // Single line spacing replaces any proportional, minimum or fixed height.
        f.setLineHeight(0, QTextBlockFormat::SingleHeight);
        f.setNonBreakableLines(false);
        f.clearBackground();
        // Clears any list membership left in the format.
        f.clearProperty(QTextFormat::ObjectIndex);
        for (int p : {rtfprop::BorderSides, rtfprop::BorderWidth, rtfprop::BorderColor, rtfprop::KeepWithNext})
            f.clearProperty(p);
        // Without its hanging indent the paragraph loses the tab stop it gave.
        if (f.hasProperty(rtfprop::HangingIndentTab)) {
            const double at = f.doubleProperty(rtfprop::HangingIndentTab);
            QList<QTextOption::Tab> tabs = f.tabPositions();
            // The stop the hanging indent gave is found at its moved place, within 0.01.
            tabs.removeIf([at](const QTextOption::Tab& t) { return std::abs(t.position - at) < 0.01; });
            f.setTabPositions(tabs);
            f.clearProperty(rtfprop::HangingIndentTab);
        }
    });
}

void WordProcessor::align(Qt::Alignment a) {
    const Qt::Alignment cur = active_->alignment() & Qt::AlignHorizontal_Mask;
    // Choosing the alignment the paragraph already has sets it back to left.
    active_->setAlignment(cur == a ? Qt::AlignLeft : a);
}

void WordProcessor::doubleSpace() {
    const QTextBlockFormat cur = active_->textCursor().blockFormat();
    // The paragraph at the cursor decides for all: proportional spacing of 199 percent or more
    // counts as double, and turns single.
    const bool isDouble = cur.lineHeightType() == QTextBlockFormat::ProportionalHeight && cur.lineHeight() >= 199;
    editBlockFormats(active_, [isDouble](QTextBlockFormat& f, QTextBlock&) {
        if (isDouble) f.setLineHeight(0, QTextBlockFormat::SingleHeight);
        else f.setLineHeight(200, QTextBlockFormat::ProportionalHeight);
    });
}

void WordProcessor::paragraphBorder() {
    const QTextBlockFormat cur = active_->textCursor().blockFormat();
    // Sides as bits: 1 top, 2 bottom, 4 left, 8 right.
    const int sides = cur.intProperty(rtfprop::BorderSides);
    // The width is in twips, 10 when the paragraph has none, shown as 0.5 point.
    const int width = cur.hasProperty(rtfprop::BorderWidth) ? cur.intProperty(rtfprop::BorderWidth) : 10;
    FormDialog dlg(QStringLiteral("Borders and Shading"), this);
    QCheckBox* top = dlg.addCheck(QStringLiteral("top"), QStringLiteral("Top"), sides & 1);
    QCheckBox* bottom = dlg.addCheck(QStringLiteral("bottom"), QStringLiteral("Bottom"), sides & 2);
    QCheckBox* left = dlg.addCheck(QStringLiteral("left"), QStringLiteral("Left"), sides & 4);
    QCheckBox* right = dlg.addCheck(QStringLiteral("right"), QStringLiteral("Right"), sides & 8);
    QDoubleSpinBox* w = dlg.addNumber(QStringLiteral("width"), QStringLiteral("Line width (points)"), 0.25, 6,
                                      width / 20.0, 2);
    QSpinBox* shading = dlg.addInt(QStringLiteral("shading"), QStringLiteral("Shading (%)"), 0, 100,
                                   shadePercent(cur.background()));
    if (platform::prompter().exec(dlg) != QDialog::Accepted) return;
    // The checked sides are put back together as the same bits.
    const int newSides = (top->isChecked() ? 1 : 0) | (bottom->isChecked() ? 2 : 0) | (left->isChecked() ? 4 : 0) |
                         (right->isChecked() ? 8 : 0);
    // Points become twips at 20 to the point, at least 1. Example: 1.5 points gives 30.
    const int twips = std::max(1, int(std::lround(w->value() * 20)));
    const int percent = shading->value();
    editBlockFormats(active_, [=](QTextBlockFormat& f, QTextBlock&) {
        // With no side checked the border's properties are removed, colour included.
        if (newSides) {
            f.setProperty(rtfprop::BorderSides, newSides);
            f.setProperty(rtfprop::BorderWidth, twips);
        } else {
            for (int p : {rtfprop::BorderSides, rtfprop::BorderWidth, rtfprop::BorderColor}) f.clearProperty(p);
        }
        // Shading of 0 percent removes the background.
        if (percent > 0) f.setBackground(shade(percent));
        else f.clearBackground();
    });
}

void WordProcessor::paragraphSpacing() {
    const QTextBlockFormat cur = active_->textCursor().blockFormat();
    int spacing = 0;
    double at = 12;
    switch (cur.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        // Proportional heights of 199 percent or more show as Double and 149 or more as 1.5 Lines;
        // anything else shows as Single.
        spacing = cur.lineHeight() >= 199 ? 2 : cur.lineHeight() >= 149 ? 1 : 0;
        break;
    // Minimum and fixed heights are shown in points; other types keep the 12 shown by default.
    case QTextBlockFormat::MinimumHeight: spacing = 3; at = layoutToPoints(cur.lineHeight()); break;
    case QTextBlockFormat::FixedHeight: spacing = 4; at = layoutToPoints(cur.lineHeight()); break;
    default: break;
    }
    FormDialog dlg(QStringLiteral("Paragraph Spacing"), this);
    QDoubleSpinBox* before = dlg.addNumber(QStringLiteral("before"), QStringLiteral("Space before (points)"), 0, 720,
                                           layoutToPoints(cur.topMargin()), 1);
    QDoubleSpinBox* after = dlg.addNumber(QStringLiteral("after"), QStringLiteral("Space after (points)"), 0, 720,
                                          layoutToPoints(cur.bottomMargin()), 1);
    QComboBox* line = dlg.addChoice(QStringLiteral("spacing"), QStringLiteral("Line spacing"),
                                    {QStringLiteral("Single"), QStringLiteral("1.5 Lines"), QStringLiteral("Double"),
                                     QStringLiteral("At Least"), QStringLiteral("Exactly")},
                                    spacing);
    QDoubleSpinBox* value = dlg.addNumber(QStringLiteral("at"), QStringLiteral("At (points)"), 1, 720, at, 1);
    if (platform::prompter().exec(dlg) != QDialog::Accepted) return;
    // Points become layout units; the At value is used only for At Least and Exactly.
    const double b = pointsToLayout(before->value()), a = pointsToLayout(after->value()),
                 v = pointsToLayout(value->value());
    // The choice index picks the spacing: 0 single, 1 one and a half, 2 double, 3 at least, 4
    // exactly.
    const int kind = line->currentIndex();
    editBlockFormats(active_, [=](QTextBlockFormat& f, QTextBlock&) {
        f.setTopMargin(b);
        f.setBottomMargin(a);
        switch (kind) {
        case 1: f.setLineHeight(150, QTextBlockFormat::ProportionalHeight); break;
        case 2: f.setLineHeight(200, QTextBlockFormat::ProportionalHeight); break;
        case 3: f.setLineHeight(v, QTextBlockFormat::MinimumHeight); break;
        case 4: f.setLineHeight(v, QTextBlockFormat::FixedHeight); break;
        default: f.setLineHeight(0, QTextBlockFormat::SingleHeight); break;
        }
    });
}

void WordProcessor::toggleList(int style) {
    QTextCursor c = active_->textCursor();
    QTextList* list = c.currentList();
    const auto s = QTextListFormat::Style(style);
    // The same style again takes the paragraphs out of lists.
    if (list && list->format().style() == s) {
        c.beginEditBlock();
        editBlockFormats(active_, [](QTextBlockFormat& f, QTextBlock& b) {
            if (QTextList* l = b.textList()) l->remove(b);
            f.clearProperty(QTextFormat::ObjectIndex);
            leaveListFormat(f);
        });
        c.endEditBlock();
        return;
    }
    // A list of the other style changes style as a whole, not only the selected paragraphs.
    if (list) {
        QTextListFormat lf = list->format();
        lf.setStyle(s);
        list->setFormat(lf);
        return;
    }
    // Next to a list of the style (its numbering switched off and on again,
    // say), the paragraphs continue it.
    const QTextBlock first = active_->document()->findBlock(c.selectionStart());
    const QTextBlock last = active_->document()->findBlock(c.selectionEnd());
    // The list before the first paragraph or after the last one is tried, for a list of the same
    // style.
    QTextList* around = neighbouringList(first, s);
    if (!around) around = neighbouringList(last, s);
    if (around) {
        c.beginEditBlock();
        for (QTextBlock b = first; b.isValid(); b = b.next()) {
            // Paragraphs hidden by a table stay out of the list.
            if (!isHiddenByTable(b)) joinList(around, b);
            if (b == last) break;
        }
        c.endEditBlock();
        return;
    }
    // As word processors make them: the number or bullet at a quarter of an
    // inch, the text at half an inch (and so written).
    QTextListFormat lf;
    // A new list over the selected paragraphs, each given the indents below in one step.
    lf.setStyle(s);
    lf.setIndent(1);
    c.beginEditBlock();
    c.createList(lf);
    editBlockFormats(active_, [](QTextBlockFormat& f, QTextBlock&) {
        // 720 twips is the text's indent and -360 the first line's, which holds the number or
        // bullet.
        setListIndents(f, twipsToLayout(720), twipsToLayout(-360));
    });
    c.endEditBlock();
}


} // namespace tsl::richtext
