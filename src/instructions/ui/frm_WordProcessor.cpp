/*
 * Implements the instructions editor window, a menu bar built from a static table above a
 * rich-text word-processor control, plus the hooks that docs_ calls back through. A menu item
 * either sends a command code to the control or runs one of the window's handlers. Items that
 * carry an enabling code are enabled from the control's command availability only while their menu
 * is open. The tool bar, status ribbon and ruler switches are read from user settings at load and
 * written back when one is switched and again at unload. Closing goes through mayEnd and then
 * Form_Unload, which runs at most once.
 */
#include "instructions/ui/frm_WordProcessor.h"

#include "core/errors.h"
#include "core/main_window_actions.h"
#include "core/state.h"
#include "core/translation.h"
#include "core/ui/form_translation.h"
#include "core/ui/menu_letters.h"
#include "core/ui/row_chooser.h"
#include "core/ui/window_services.h"
#include "instructions/ui/frm_Save_Instructions.h"
#include "platform/prompter.h"
#include "platform/user_settings.h"
#include "richtext/ui/word_processor.h"
#include "richtext/wp_commands.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QScreen>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace tsl::instructions {

namespace cmd = richtext::wp;

namespace {

// One item of the editor's menus.
struct Item {
    const char* name;      // nullptr: a separator
    const char* caption;
    int code = 0;          // the command code the item sends (0: the window's own handler)
    int enableBy = 0;      // enabled, when its menu opens, by the availability of this code (0: never disabled)
    // The shortcut in QKeySequence text form; an empty string means no shortcut.
    const char* keys = "";
    // A hidden item is still added to its menu, but it is not shown.
    bool hidden = false;
    // Makes the action checkable, so that its check mark can show the state.
    bool checkable = false;
};

// One top-level menu: its object name, its caption, and its items in display order.
struct Menu {
    const char* name;
    const char* caption;
    std::vector<Item> items;
};

// A separator has a null name, which is how buildMenus tells it apart. A hidden separator is added
// but not shown.
Item sep(bool hidden = false) { return Item{nullptr, nullptr, 0, 0, "", hidden}; }
// An item that sends its code and is enabled by it.
Item sends(const char* name, const char* caption, int code, const char* keys = "", bool hidden = false) {
    // The one code is used twice: it is the command sent when the item is triggered, and the
    // command whose availability enables the item.
    return Item{name, caption, code, code, keys, hidden};
}
// An item whose check mark shows the state it switches.
Item checks(Item item) {
    item.checkable = true;
    return item;
}
// An item of the window's own.
Item own(const char* name, const char* caption, int enableBy = 0, const char* keys = "", bool checkable = false) {
    // The code is 0, so the item sends nothing and acts only through a handler that buildMenus
    // connects by name. enableBy may still be a command code, so the control can disable the item.
    return Item{name, caption, 0, enableBy, keys, false, checkable};
}

const std::vector<Menu>& menuTable() {
    // Built on the first call and kept from then on. The order here is the order on the menu bar.
    // Find and Replace send their codes but have enableBy 0, so they are never disabled. The
    // object names must match the names that buildMenus and Form_Load look up.
    static const std::vector<Menu> menus = {
        {"mnuFile", "&File",
         {own("mnuNew", "&New Document", cmd::NewDocument, "Ctrl+N"), sep(true),
          own("mnuOpen", "&Open Document...", cmd::OpenDocument, "Ctrl+O"), sep(), own("mnuSave", "&Save", 0, "Ctrl+S"),
          own("mnuSaveAs", "Save &As..."), sep(), own("mnuImport", "&Import Text File"), sep(),
          sends("mnuPageLayout", "Page &Layout...", cmd::PageLayout),
          sends("mnuPrinterSetup", "Printer Se&tup...", cmd::PrinterSetup, "Shift+F4"),
          sends("mnuPrint", "&Print...", cmd::Print, "F4"), sends("mnuPrintPreview", "Print Pre&view", cmd::PrintPreview),
          sep(), own("mnuClose", "&Close", 0, "Ctrl+F3")}},
        {"mnuEdit", "&Edit",
         {sends("mnuCut", "Cu&t", cmd::Cut, "Ctrl+X"), sends("mnuCopy", "&Copy", cmd::Copy, "Ctrl+C"),
          sends("mnuPaste", "&Paste", cmd::Paste, "Ctrl+V"), sends("mnuPasteSpecial", "Paste &Special...", cmd::PasteSpecial),
          sep(), sends("mnuUndo", "&Undo...", cmd::Undo, "Ctrl+Z"), sends("mnuRedo", "&Redo...", cmd::Redo, "Ctrl+Y"),
          sep(), sends("mnuSelectAll", "Select &All", cmd::SelectAll, "Ctrl+A"), sep(),
          own("mnuFirstPageHeader", "First Page Header", 0, "", true),
          own("mnuEditHeader", "&Edit Header and Footer", 0, "", true), sep(),
          own("mnuDeleteFirstPageHeader", "Delete First Page Header"), own("mnuDeleteHeader", "Delete Header/Footer"),
          sep(), Item{"mnuFind", "&Find", cmd::Find, 0, "Ctrl+F"}, Item{"mnuReplace", "Rep&lace", cmd::Replace, 0, "Ctrl+H"}}},
        {"mnuView", "&View",
         {checks(sends("mnuPageMode", "&Page Mode", cmd::PageMode)),
          checks(sends("mnuFittedView", "Fitted View", cmd::FittedView)), sep(),
          own("mnuRuler", "&Ruler", cmd::Ruler, "", true), own("mnuToolBar", "&Tool Bar", cmd::ToolBar, "", true),
          own("mnuStatusRibbon", "&Status Ribbon", cmd::StatusRibbon, "", true), sep(),
          sends("mnuZoom", "Zoom...", cmd::Zoom)}},
        {"mnuInsert", "&Insert",
         {Item{"mnuInsertBreak", "&Insert Break...", 0, 0, "", true}, sends("mnuPageBreak", "&Page Break", cmd::PageBreak),
          sends("mnuSectionBreak", "&Section Break", cmd::SectionBreak, "", true),
          sends("mnuColumnBreak", "&Column Break", cmd::ColumnBreak, "", true), sep(true),
          sends("mnuPageNumber", "Page Number", cmd::PageNumber), sends("mnuPageCount", "Page Count", cmd::PageCount),
          sends("mnuDateTime", "&Date and Time...", cmd::DateTime)}},
        {"mnuFont", "Fo&nt",
         {sends("mnuFontNormal", "Normal", cmd::CharNormal), sep(), sends("mnuBold", "Bold", cmd::Bold, "Ctrl+B"),
          sends("mnuUnderline", "Underline", cmd::Underline, "Ctrl+U"), sends("mnuItalic", "Italic", cmd::Italic, "Ctrl+I"),
          sends("mnuSuperscript", "Superscript", cmd::Superscript), sends("mnuSubscript", "Subscript", cmd::Subscript),
          sep(), sends("mnuFonts", "Fonts...", cmd::Fonts), sends("mnuStyle", "Style...", cmd::Style, "", true), sep(),
          sends("mnuTextColor", "Text Color...", cmd::TextColor),
          sends("mnuBackgroundColor", "Background Color", cmd::BackgroundColor)}},
        {"mnuParagraph", "&Paragraph",
         {sends("mnuParaNormal", "Normal", cmd::ParaNormal), sep(), sends("mnuCenter", "Center", cmd::Center),
          sends("mnuRightJustify", "Right Justify", cmd::RightJustify),
          sends("mnuJustifyBoth", "Justify Both", cmd::JustifyBoth), sends("mnuDoubleSpace", "Double Space", cmd::DoubleSpace),
          sep(), sends("mnuBorders", "Borders and Shading...", cmd::ParaBorder),
          sends("mnuParaSpacing", "Paragraph Spacing...", cmd::ParaSpacing),
          sends("mnuParaBackColor", "Background Color...", cmd::ParaBackColor), sep(),
          sends("mnuBullet", "Bullet", cmd::Bullet), sends("mnuNumbering", "Numbering", cmd::Numbering)}},
        {"mnuTable", "&Table",
         {own("mnuInsertTable", "Insert &Table", cmd::InsertTable), sep(),
          sends("mnuInsertRow", "&Insert Row", cmd::InsertRow), sends("mnuInsertColumn", "Insert Co&lumn", cmd::InsertColumn),
          sends("mnuMergeCells", "&Merge Cells", cmd::MergeCells), sends("mnuSplitCells", "&Split Cells", cmd::SplitCells),
          sends("mnuDeleteCells", "&Delete Cells", cmd::DeleteCells), sep(),
          sends("mnuRowPosition", "&Row Position...", cmd::RowPosition),
          sends("mnuRowHeight", "Row &Height...", cmd::RowHeight), sends("mnuHeaderRow", "H&eader Row", cmd::HeaderRow),
          sends("mnuKeepRowTogether", "&Keep Row Together", cmd::KeepRowTogether), sep(),
          sends("mnuCellBorder", "Cell &Border...", cmd::CellBorder),
          sends("mnuCellShading", "Cell Sh&ading...", cmd::CellShading), sends("mnuCellColor", "Cell &Color", cmd::CellColor),
          sends("mnuCellVertAlign", "Cell Vertical Align...", cmd::CellVertAlign), sep(),
          sends("mnuSelectColumn", "Select Current Column", cmd::SelectColumn),
          sends("mnuShowGridlines", "Show &Gridlines", cmd::ShowGridlines)}},
    };
    return menus;
}

// The view switches: their items, their codes and their stored defaults.
struct ViewSwitch {
    const char* item;
    int code;
    // The state used when the setting is missing or has text that cannot be read.
    bool byDefault;
};
// In the order they are applied at load and stored at unload.
constexpr ViewSwitch kViewSwitches[] = {
    {"mnuToolBar", cmd::ToolBar, true}, {"mnuStatusRibbon", cmd::StatusRibbon, false}, {"mnuRuler", cmd::Ruler, true}};

bool storedSwitch(const QString& item, bool byDefault) {
    // A missing key reads as an empty string, which matches none of the known texts and so gives
    // byDefault.
    const QString v = platform::UserSettings().value(frm_WordProcessor::settingKey(item), QString()).trimmed();
    // "1", "-1" and "True" in any case mean on. For example, " -1 " trims to "-1" and gives true,
    // and "0" or "false" give false.
    if (v == QLatin1String("1") || v == QLatin1String("-1") || v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (v == QLatin1String("0") || v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    return byDefault;
}

// The stored form is always "True" or "False", which storedSwitch reads back without regard to
// case.
QString switchText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

} // namespace

QString frm_WordProcessor::settingKey(const QString& item) {
    // For example, mnuRuler gives WrdProc/mnuRuler.CHECKED. Loading, storing at unload and storing
    // on a switch all use this key.
    return QStringLiteral("WrdProc/") + item + QStringLiteral(".CHECKED");
}

frm_WordProcessor::frm_WordProcessor(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      docs_(*this) {
    setObjectName(QStringLiteral("frm_WordProcessor"));
    setWindowTitle(QStringLiteral("Instructions Editor..."));
    setSizeGripEnabled(true);
    // The control's own New, Open, Zoom, Page Mode and Preview buttons are
    // not offered: the menus do these.
    for (int icon : {richtext::WordProcessor::IconZoom, richtext::WordProcessor::IconNew,
                     richtext::WordProcessor::IconPageMode, richtext::WordProcessor::IconPreview,
                     richtext::WordProcessor::IconOpen})
        richtext::WordProcessor::hideToolbarIcon(icon, true);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    lay->setMenuBar(menuBar);
    rtb = new richtext::WordProcessor(this);
    rtb->setObjectName(QStringLiteral("rtb"));
    lay->addWidget(rtb);
    // 5100 x 3000 twips at least.
    setMinimumSize(340, 200);
    // Built before Form_Load, so that translation, letter assignment and the view-switch lookups
    // there find the actions.
    buildMenus();
    // preprocess lets the window take over Open and Save before the control runs them.
    connect(rtb, &richtext::WordProcessor::preprocess, this, &frm_WordProcessor::rtb_Preprocess);
    connect(rtb, &richtext::WordProcessor::modified, this, &frm_WordProcessor::rtb_Modified);
    // Runs at the end of construction; Form_Load reports its own errors instead of throwing them.
    Form_Load();
}

frm_WordProcessor::~frm_WordProcessor() {
    // Drops a wait cursor that a handler left set. Form_Unload then does nothing if closeEvent has
    // already run it.
    setBusy(false);
    Form_Unload();
}

void frm_WordProcessor::buildMenus() {
    for (const Menu& m : menuTable()) {
        QMenu* menu = menuBar->addMenu(QString::fromUtf8(m.caption));
        menu->setObjectName(QString::fromLatin1(m.name));
        menu->menuAction()->setObjectName(QString::fromLatin1(m.name));
        // menus_ and actions_ are keyed by the object names from the table; actions_ also receives
        // every named item below.
        menus_.insert(QString::fromLatin1(m.name), menu);
        for (const Item& it : m.items) {
            QAction* a = nullptr;
            if (!it.name) {
                a = menu->addSeparator();
            } else {
                a = menu->addAction(QString::fromUtf8(it.caption));
                a->setObjectName(QString::fromLatin1(it.name));
                actions_.insert(a->objectName(), a);
                if (*it.keys) a->setShortcut(QKeySequence(QString::fromLatin1(it.keys)));
                a->setCheckable(it.checkable);
                // codes_ holds only items with a nonzero code, and each of them gets its triggered
                // connection in the loop below.
                if (it.code) codes_.insert(a, it.code);
                // The enabling code is carried in the action's data. enableMenu reads it, and an
                // item with no data reads as 0 and is never disabled.
                if (it.enableBy) a->setData(it.enableBy);
            }
            a->setVisible(!it.hidden);
        }
        // Enabled by availability each time the menu opens, so the states match the control at
        // that moment.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { enableMenu(menu, true); });
        // Closed, every item is enabled again, so that its keys reach the
        // control, which refuses what is not available.
        connect(menu, &QMenu::aboutToHide, this, [this, menu] { enableMenu(menu, false); });
    }

    // Items that send a code.
    for (auto it = codes_.cbegin(); it != codes_.cend(); ++it) {
        const int code = it.value();
        // After each sent command, the Page Mode and Fitted View check marks are read again from
        // the control, because the command may have changed the view.
        connect(it.key(), &QAction::triggered, this, [this, code] {
            rtb->runCommand(code);
            showViewMode();
        });
    }
    // The view items show which view is on, however it was chosen.
    connect(rtb, &richtext::WordProcessor::viewChanged, this, &frm_WordProcessor::showViewMode);
    // The window's own items.
    auto on = [this](const char* name, void (frm_WordProcessor::*handler)()) {
        // Connects the named item to a member handler that takes no arguments; the bool that
        // triggered passes is dropped.
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this, handler);
    };
    on("mnuNew", &frm_WordProcessor::mnuNew_Click);
    on("mnuOpen", &frm_WordProcessor::mnuOpen_Click);
    on("mnuSave", &frm_WordProcessor::mnuSave_Click);
    on("mnuSaveAs", &frm_WordProcessor::mnuSaveAs_Click);
    on("mnuImport", &frm_WordProcessor::mnuImport_Click);
    on("mnuDeleteFirstPageHeader", &frm_WordProcessor::mnuDeleteFirstPageHeader_Click);
    on("mnuDeleteHeader", &frm_WordProcessor::mnuDeleteHeader_Click);
    on("mnuInsertTable", &frm_WordProcessor::mnuInsertTable_Click);
    // Close goes through close(), so closeEvent's save question still runs.
    connect(action(QStringLiteral("mnuClose")), &QAction::triggered, this, [this] { close(); });
    // Check items keep the state they had until their handler turns it.
    auto onCheck = [this](const char* name, const std::function<void()>& handler) {
        QAction* a = action(QString::fromLatin1(name));
        // Qt flips a checkable action before triggered fires. Putting the old state back leaves
        // the handler to set the new one. For example, Ruler is checked: the click unchecks it,
        // triggered(false) checks it again, and mnuViewSwitch_Click then unchecks it.
        connect(a, &QAction::triggered, this, [a, handler](bool checked) {
            a->setChecked(!checked);
            handler();
        });
    };
    onCheck("mnuFirstPageHeader", [this] { mnuFirstPageHeader_Click(); });
    onCheck("mnuEditHeader", [this] { mnuEditHeader_Click(); });
    for (const ViewSwitch& s : kViewSwitches) {
        QAction* a = action(QString::fromLatin1(s.item));
        const int code = s.code;
        // Each view switch passes its own action and code to the one shared handler.
        onCheck(s.item, [this, a, code] { mnuViewSwitch_Click(a, code); });
    }
}

void frm_WordProcessor::showViewMode() {
    // Reads the state from the control rather than flipping the mark, so the marks stay right
    // whichever path changed the view.
    action(QStringLiteral("mnuPageMode"))->setChecked(rtb->pageMode());
    action(QStringLiteral("mnuFittedView"))->setChecked(rtb->fittedView());
}

void frm_WordProcessor::enableMenu(QMenu* m, bool byCommands) {
    for (QAction* a : m->actions()) {
        const int code = a->data().toInt();
        // Separators and items without an enabling code (0) are left as they are.
        if (code == 0 || a->isSeparator()) continue;
        // When a menu opens, each item is enabled only if the control reports its code as
        // available. When it closes (byCommands false), every item is enabled again.
        a->setEnabled(!byCommands || rtb->isCommandAvailable(code));
    }
}

void frm_WordProcessor::Form_Load() {
    try {
        core::SetMyIcon(this);
        if (core::globals().CurrentLanguage != QLatin1String("english")) {
            core::TranslateFormToLocal(this);
            QCoreApplication::processEvents();
        }
        // The items the language file gives no letter take a free one.
        for (QAction* title : menuBar->actions())
            if (title->menu()) core::giveMenuItemsLetters(title->menu());
        // Falls back to the primary screen if the window has none yet. The size is 80% of the
        // available area, and the window is centred there. For example, 1920x1040 available gives
        // 1536x832.
        if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            const QSize sz = s->availableGeometry().size();
            resize(int(sz.width() * 0.8), int(sz.height() * 0.8));
            move(s->availableGeometry().center() - rect().center());
        }
        core::CenterForm(this);

        // Paired with Toolbar_enabled(true) in Form_Unload.
        core::Toolbar_enabled(false);
        docs_.startNewDocument();
        docs_.Previous_Document_ID.clear();

        // Uses metric units unless the system locale uses the US imperial system.
        rtb->setMetricUnits(QLocale::system().measurementSystem() != QLocale::ImperialUSSystem);
        rtb->setStatusColor(palette().color(QPalette::Button));
        rtb->setDefaultDirectory(core::ProgramFolder());
        // RTF is chosen before any text goes in, and rtfText sets it again before every read.
        rtb->setDataFormat(richtext::WordProcessor::RtfFormat);
        rtb->setWordWrap(true);
        rtb->runCommand(cmd::Repaginate);

        // Applied in the table's order. A switch that is on sets its control property and also has
        // its command run. A switch that is off only sets its property to false.
        for (const ViewSwitch& s : kViewSwitches) {
            const QString item = QString::fromLatin1(s.item);
            const bool on = storedSwitch(item, s.byDefault);
            // The check mark is set from the stored value directly, not through onCheck, so no
            // handler runs and nothing is stored again.
            action(item)->setChecked(on);
            if (on) {
                if (s.code == cmd::ToolBar) rtb->setToolBar(true);
                if (s.code == cmd::StatusRibbon) rtb->setStatusRibbon(true);
                if (s.code == cmd::Ruler) rtb->setRuler(true);
                rtb->runCommand(s.code);
            } else {
                if (s.code == cmd::ToolBar) rtb->setToolBar(false);
                if (s.code == cmd::StatusRibbon) rtb->setStatusRibbon(false);
                if (s.code == cmd::Ruler) rtb->setRuler(false);
            }
        }

        rtb->setDefaultFont(QStringLiteral("ms sans serif"), 10);
        rtb->setDefaultDirectory(core::ProgramFolder());
        // Cleared last, so that none of the setup steps above counts as an edit.
        rtb->setModified(false);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_WordProcessor.Form_Load"));
    }
}

QString frm_WordProcessor::storeViewSwitches() {
    // A snapshot of the stored settings, used to compare each switch against what is already
    // stored.
    const platform::UserSettings kept;
    platform::UserSettings::Values changed;
    for (const ViewSwitch& s : kViewSwitches) {
        const QString key = settingKey(QString::fromLatin1(s.item));
        const QString value = switchText(action(QString::fromLatin1(s.item))->isChecked());
        // Only switches whose stored text differs from their check mark are written, all in one
        // call.
        if (kept.value(key) != value) changed.emplace_back(key, value);
    }
    // With no change, the result is an empty string, which sayUnsaved ignores. A non-empty result
    // from keepUserSettings is shown as a notice.
    return changed.empty() ? QString() : platform::keepUserSettings(changed);
}

void frm_WordProcessor::sayUnsaved(const QString& text) {
    // An empty text means there is nothing to report.
    if (text.isEmpty()) return;
    platform::prompter().message({text, core::Translate(QStringLiteral("Notice")), platform::MsgIcon::Exclamation,
                                  platform::MsgButtons::OK},
                                 this);
}

void frm_WordProcessor::Form_Unload(bool say) {
    // Guarded so that a second call, such as the destructor's after closeEvent, does nothing. The
    // flag is set before the work, so the window counts as unloaded even if the work fails.
    if (unloaded_) return;
    unloaded_ = true;
    try {
        const QString unsaved = storeViewSwitches();
        // A failed store is shown only when say is true, which closeEvent passes.
        if (say) sayUnsaved(unsaved);
        core::Toolbar_enabled(true);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_WordProcessor.Form_Unload"));
    }
}

void frm_WordProcessor::closeEvent(QCloseEvent* e) {
    // Once unloaded, a further close is accepted without asking.
    if (unloaded_) {
        e->accept();
        return;
    }
    if (!mayEnd()) {
        // Cancelled, or the text could not be stored: the window stays with it.
        e->ignore();
        return;
    }
    // Cleared once leaving is agreed, so that nothing after this point sees the text as modified.
    rtb->setModified(false);
    Form_Unload(true);
    e->accept();
    // done(Rejected) ends the modal exec run by ShowInstructionEditor.
    done(QDialog::Rejected);
}

bool frm_WordProcessor::mayEnd() {
    // After unload, leaving is always allowed; before it, the result of docs_'s save question
    // decides.
    return unloaded_ || docs_.saveBeforeLeaving(QStringLiteral("Save the instructions before exiting?"));
}

// Work counts as held only before unload and while docs_ marks the document dirty.
bool frm_WordProcessor::holdsWork() const { return !unloaded_ && docs_.DocIsDirty; }

void frm_WordProcessor::dropWork() {
    // Clears both dirty marks, the one kept by docs_ and the control's.
    docs_.DocIsDirty = false;
    rtb->setModified(false);
}

void frm_WordProcessor::keyPressEvent(QKeyEvent* e) {
    // Escape does not close the editor.
    if (e->key() == Qt::Key_Escape && !e->modifiers()) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Routing reject() through close() means that any path that rejects the dialog still goes through
// closeEvent and its save question.
void frm_WordProcessor::reject() { close(); }

// ---- menus -----------------------------------------------------------------------------

void frm_WordProcessor::uncheckHeaderItems() {
    // Clears the two header check marks without running their handlers.
    action(QStringLiteral("mnuEditHeader"))->setChecked(false);
    action(QStringLiteral("mnuFirstPageHeader"))->setChecked(false);
}

void frm_WordProcessor::mnuNew_Click() {
    try {
        // If saveBeforeLeaving returns false, the current text is left untouched.
        if (!docs_.saveBeforeLeaving(QStringLiteral("Save the instructions before clearing?"))) return;
        // Repainting is held off while the document is replaced. The catch turns it back on as
        // well, so a failure does not leave the control frozen.
        rtb->setUpdatesEnabled(false);
        rtb->setModified(false);
        docs_.startNewDocument();
        rtb->runCommand(cmd::NewDocument);
        // A new document has no header panes open, so the check marks are cleared to match.
        uncheckHeaderItems();
        rtb->setUpdatesEnabled(true);
    } catch (...) {
        rtb->setUpdatesEnabled(true);
        core::reportCurrentError(QStringLiteral("frm_WordProcessor.mnuNew_Click"));
    }
}

void frm_WordProcessor::mnuOpen_Click() { docs_.Open_Instructions(); }

void frm_WordProcessor::mnuSave_Click() { docs_.mnuSave_Click(); }

void frm_WordProcessor::mnuSaveAs_Click() { docs_.mnuSaveAs_Click(); }

void frm_WordProcessor::mnuImport_Click() {
    try {
        // The current folder is restored after a read, whether it succeeded or failed, but not
        // after a cancel or an exception.
        const QString folder = QDir::currentPath();
        platform::FileRequest req;
        req.title = core::Translate(QStringLiteral("Import Text File"));
        req.filter = core::Translate(QStringLiteral("Text Files")) + QStringLiteral(" (*.txt *.rtf);;") +
                     core::Translate(QStringLiteral("All Files")) + QStringLiteral(" (*)");
        const QString name = platform::prompter().openFileName(req, this);
        if (name.isEmpty()) return;   // cancelled: nothing to say
        // A name made only of spaces is skipped without a message.
        if (!name.trimmed().isEmpty()) {
            rtb->setDocumentName(name.trimmed());
            const richtext::RtfReadResult r = rtb->readFile(name.trimmed());
            if (!r.ok) {
                core::sMsgBox(QStringLiteral("The file cannot be read."), 48, QString());
            } else {
                // The next save stores a new document, and the imported
                // text is not dropped (New, Close) without the question.
                docs_.Current_Document_ID.clear();
                rtb->setModified(true);
                docs_.DocIsDirty = true;
                // The file's text is edited in the body (its header panes closed).
                uncheckHeaderItems();
                // Shown on its pages, as an opened document is.
                rtb->runCommand(cmd::PageModeOn);
                rtb->runCommand(cmd::PageMode);
            }
        }
        QDir::setCurrent(folder);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_WordProcessor.mnuImport_Click"));
    }
}

void frm_WordProcessor::mnuFirstPageHeader_Click() {
    try {
        QAction* a = action(QStringLiteral("mnuFirstPageHeader"));
        // When checked, the control's header/footer editing command runs. Otherwise, a first-page
        // header and footer are created. Then the mark flips from the state that onCheck restored.
        if (a->isChecked())
            rtb->runCommand(cmd::EditHeaderFooter);
        else
            rtb->createFirstHeaderFooter();
        a->setChecked(!a->isChecked());
    } catch (...) {
        // Restores the cursor in case a wait cursor was left set.
        setBusy(false);
        core::reportCurrentError(QStringLiteral("frm_WordProcessor.mnuFirstPageHeader_Click"));
    }
}

void frm_WordProcessor::mnuEditHeader_Click() {
    try {
        QAction* a = action(QStringLiteral("mnuEditHeader"));
        // Flipped before the command, so that the new state decides whether the cursor moves into
        // the header.
        a->setChecked(!a->isChecked());
        rtb->runCommand(cmd::EditHeaderFooter);
        if (a->isChecked()) rtb->moveCursorToHeaderFooter(true, false);
    } catch (...) {
        setBusy(false);
        core::reportCurrentError(QStringLiteral("frm_WordProcessor.mnuEditHeader_Click"));
    }
}

void frm_WordProcessor::mnuDeleteFirstPageHeader_Click() {
    try {
        // Nothing is done when the document has no header or footer.
        if (!rtb->hasHeaderFooter()) return;
        // Both in one step that Undo takes back.
        if (rtb->deleteHeaderFooters({cmd::FirstPageHeader, cmd::FirstPageFooter})) {
            // Marked dirty only when the control reports that something was deleted.
            rtb->setModified(true);
            docs_.DocIsDirty = true;
        }
    } catch (...) {
        setBusy(false);
        core::reportCurrentError(QStringLiteral("frm_WordProcessor.mnuDeleteFirstPageHeader_Click"));
    }
}

void frm_WordProcessor::mnuDeleteHeader_Click() {
    try {
        if (!rtb->hasHeaderFooter()) return;
        // Both in one step that Undo takes back.
        if (rtb->deleteHeaderFooters({cmd::Header, cmd::Footer})) {
            rtb->setModified(true);
            docs_.DocIsDirty = true;
        }
    } catch (...) {
        setBusy(false);
        core::reportCurrentError(QStringLiteral("frm_WordProcessor.mnuDeleteHeader_Click"));
    }
}

void frm_WordProcessor::mnuInsertTable_Click() { rtb->runCommand(cmd::InsertTable); }

void frm_WordProcessor::mnuViewSwitch_Click(QAction* item, int code) {
    try {
        // Flipped here, since onCheck put it back. Then the command switches that part of the
        // view, and the new state is stored at once. Because of this, storeViewSwitches at unload
        // finds the value unchanged and skips it.
        item->setChecked(!item->isChecked());
        rtb->runCommand(code);
        sayUnsaved(platform::keepUserSetting(settingKey(item->objectName()), switchText(item->isChecked())));
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_WordProcessor.") + item->objectName() + QStringLiteral("_Click"));
    }
}

// ---- the control's events -------------------------------------------------------------

void frm_WordProcessor::rtb_Preprocess(int code) {
    try {
        if (code == cmd::OpenDocument) {
            // docs_ takes over Open, and the control's own Open is cancelled.
            docs_.Open_Instructions();
            rtb->ignoreCommand();
        } else if (code == cmd::Save) {
            // Save is passed to docs_ without calling ignoreCommand here.
            docs_.controlSave();
        }
    } catch (...) {
        // On an error, the pending command is cancelled as well.
        rtb->ignoreCommand();
        core::reportCurrentError(QStringLiteral("frm_WordProcessor.rtb_Preprocess"));
    }
}

// Any edit in the control marks the document dirty for docs_.
void frm_WordProcessor::rtb_Modified() { docs_.DocIsDirty = true; }

// ---- DocumentView ---------------------------------------------------------------------

bool frm_WordProcessor::isModified() const { return rtb->isModified(); }

int frm_WordProcessor::wordCount() const { return rtb->wordCount(); }

QString frm_WordProcessor::rtfText() {
    // Set to RTF first, so that the buffer comes back as RTF text.
    rtb->setDataFormat(richtext::WordProcessor::RtfFormat);
    return rtb->buffer();
}

void frm_WordProcessor::loadDocument(const QString& rtf) {
    // The modified flag is cleared around each step, so that loading the text does not count as an
    // edit. Repainting is held off until the text is in.
    setUpdatesEnabled(false);
    rtb->setModified(false);
    rtb->runCommand(cmd::NewDocument);
    rtb->setReadOnly(false);
    rtb->setModified(false);
    rtb->setRtfText(rtf);
    rtb->setCursorPosition(0, -1);
    rtb->setModified(false);
    rtb->setReadOnly(false);
    // Lets pending events run before repainting is turned back on.
    QCoreApplication::processEvents();
    setUpdatesEnabled(true);
    // Always on pages, whatever the view was.
    rtb->runCommand(cmd::PageMode);
    rtb->runCommand(cmd::PageModeOn);
    rtb->runCommand(cmd::PageMode);
    // A freshly loaded document starts with no header panes marked as open.
    uncheckHeaderItems();
}

void frm_WordProcessor::ignoreCommand() { rtb->ignoreCommand(); }

void frm_WordProcessor::afterOpen() {
    rtb->runCommand(cmd::EditHeaderFooter);
    rtb->runCommand(cmd::EditHeaderFooter);
    // Focus goes to the control only if it is visible.
    focusControl();
}

void frm_WordProcessor::focusControl() {
    if (rtb->isVisible()) rtb->setFocus();
}

void frm_WordProcessor::setCaption(const QString& caption) { setWindowTitle(caption); }

void frm_WordProcessor::setBusy(bool busy) {
    // Guarded so that each wait cursor that is set is matched by exactly one restore, since Qt
    // stacks override cursors.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void frm_WordProcessor::processEvents() { QCoreApplication::processEvents(); }

std::optional<QString> frm_WordProcessor::chooseDocument(const ChooserRequest& request) {
    const std::optional<core::ChooserResult> r = core::chooseRow(request, this);
    // A cancelled chooser and an empty selection both give no document.
    if (!r || r->SelectedKeys.isEmpty()) return std::nullopt;
    return r->SelectedKeys;
}

std::optional<DocInfoType> frm_WordProcessor::editMetadata(const DocInfoType& info, bool titleEditable) {
    return EditDocumentInfo(info, titleEditable, this);
}

void ShowInstructionEditor(QWidget* owner) {
    // The hourglass while the editor loads.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<frm_WordProcessor> w;
    try {
        w = std::make_unique<frm_WordProcessor>(owner);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // exec blocks until closeEvent calls done(). The unique_ptr then destroys the window, and its
    // destructor runs Form_Unload, which does nothing if it has already run.
    platform::prompter().exec(*w);
}

} // namespace tsl::instructions
