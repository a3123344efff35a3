#include "shell/ui/main_window.h"

#include "calibration/ui/frm_runtime.h"
#include "core/command_line.h"
#include "core/errors.h"
#include "core/lookups.h"
#include "core/numbers.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/translation.h"
#include "core/ui/form_translation.h"
#include "core/ui/menu_letters.h"
#include "core/ui/image_lists.h"
#include "designer/ui/frm_editor.h"
#include "instructions/ui/frm_WordProcessor.h"
#include "library/ui/deletion_commands.h"
#include "library/ui/frm_ApproveDS.h"
#include "library/ui/frm_Assign_Datasheets.h"
#include "platform/ini_file.h"
#include "platform/outside_file.h"
#include "platform/prompter.h"
#include "platform/user_settings.h"
#include "reports/ui/frm_PrintDatasheet.h"
#include "reports/ui/frm_Reports_Browser.h"
#include "shell/ui/about.h"
#include "shell/ui/db_check.h"
#include "shell/ui/logon.h"
#include "shell/ui/options_dialog.h"
#include "shell/program_end.h"
#include "shell/ui/schema_ui.h"
#include "shell/ui/session_helpers.h"
#include "viewer/ui/frm_view_results.h"
#include "shell/ui/single_instance.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QShortcut>
#include <QApplication>
#include <QClipboard>
#include <QChildEvent>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace tsl::shell {

using core::globals;
using core::session;
using core::Translate;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

// The off-line mark, drawn here (the buttons' pictures come from the image
// lists, core/ui/image_lists.h).
QPixmap offlinePicture() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A broken plug.
    p.setPen(QPen(QColor(190, 20, 20), 3));
    p.drawLine(5, 16, 12, 16);
    p.drawLine(20, 16, 27, 16);
    p.drawLine(12, 9, 12, 23);
    p.drawLine(20, 9, 20, 23);
    return pm;
}

struct LanguageItem {
    const char* name;
    const char* design;
    const char* english;   // the name translated for the menu
    const char* language;  // CurrentLanguage
    int column;
};
const LanguageItem kLanguages[] = {
    {"mnuLang_Eng", "English", "&English", "english", 0},
    {"mnuLang_Fra", "French", "&French", "french", 3},
    {"mnuLang_Ger", "Deutsch", "&German", "deutsch", 4},
    {"mnuLang_Ita", "Italiano", "&Italian", "italiano", 2},
    {"mnuLang_Port", "Portuguese", "&Portuguese", "portuguese", 5},
    {"mnuLang_Spa", "Español", "&Spanish", "español", 1},
};

} // namespace

// ---------------------------------------------------------------------------

Main::Main(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Tessaly"));
    setMinimumSize(413, 153);   // 6200 by 2300 twips
    pause = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    buildToolbar();
    v->addWidget(tbToolBar);
    buildSplash();
    v->addWidget(pic_Splash, 1);
    mdi_ = new QMdiArea(central);
    mdi_->setObjectName(QStringLiteral("MDIClient"));
    mdi_->setBackground(palette().brush(QPalette::Dark));
    // A window that reaches past the area (the main window made small, a
    // window moved off it) is scrolled to, never cut off out of reach.
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    v->addWidget(mdi_, 1);
    connect(mdi_, &QMdiArea::subWindowActivated, this, &Main::childActivated);
    // The windows of the frame are watched as they come and go: what the
    // main window offers follows them.
    mdi_->viewport()->installEventFilter(this);
    // Alt+minus opens the active child window's own menu (Close Ctrl+F4 and
    // the window's sizes), as a multiple-document frame does.
    auto* childMenuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Minus), this);
    childMenuKey->setObjectName(QStringLiteral("childWindowMenuKey"));
    connect(childMenuKey, &QShortcut::activated, this, [this] {
        if (QMdiSubWindow* sub = mdi_->activeSubWindow()) sub->showSystemMenu();
    });
    if (qGuiApp) connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &Main::commitData);
    setCentralWidget(central);
    buildMenus();
    bindActions();
    SetMyIcon(this);
}

Main::~Main() {
    MDIForm_Unload();
    mainWindowActions() = {};
}

void Main::buildToolbar() {
    tbToolBar = new QFrame(this);
    tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    static_cast<QFrame*>(tbToolBar)->setFrameShape(QFrame::NoFrame);
    tbToolBar->setFixedHeight(60);   // 900 twips
    tbToolBar->setAutoFillBackground(true);
    auto* h = new QHBoxLayout(tbToolBar);
    h->setContentsMargins(2, 2, 4, 2);
    h->setSpacing(0);
    auto makeButton = [this, h](QToolButton*& b, const char* name, const char* caption, const char* tip,
                                const char* picture) {
        b = new QToolButton(tbToolBar);
        b->setObjectName(QLatin1String(name));
        b->setText(QLatin1String(caption));
        b->setToolTip(QLatin1String(tip));
        core::setButtonPicture(b, core::Image_Lst_Enabled(), QLatin1String(picture));
        b->setIconSize(QSize(28, 28));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFixedSize(109, 57);   // 1635 by 855 twips
        b->setEnabled(false);
        h->addWidget(b);
    };
    makeButton(cmd_Cal, "cmd_Cal", "Calibrate", "Calibrate one or more items", "Calibrate");
    makeButton(cmd_InstReports, "cmd_InstReports", "Reports", "Select and run reports...", "Report_2");
    makeButton(cmd_Design, "cmd_Design", "Designers", "Design datasheets, instructions and reports", "Logo");
    h->addSpacing(12);
    auto* marks = new QVBoxLayout;
    auto* offline = new QHBoxLayout;
    pic_Disconnected = new QLabel(tbToolBar);
    pic_Disconnected->setObjectName(QStringLiteral("pic_Disconnected"));
    pic_Disconnected->setPixmap(offlinePicture());
    pic_Disconnected->hide();
    lbl_disconnected = new QLabel(QStringLiteral("Off-line"), tbToolBar);
    lbl_disconnected->setObjectName(QStringLiteral("lbl_disconnected"));
    lbl_disconnected->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    lbl_disconnected->hide();
    offline->addWidget(pic_Disconnected);
    offline->addWidget(lbl_disconnected);
    offline->addStretch(1);
    marks->addLayout(offline);
    lbl_Segregate = new QLabel(QStringLiteral("Segregate:"), tbToolBar);
    lbl_Segregate->setObjectName(QStringLiteral("lbl_Segregate"));
    lbl_Segregate->setStyleSheet(QStringLiteral("color: #00008b; font-weight: bold"));
    lbl_Segregate->hide();
    marks->addStretch(1);
    marks->addWidget(lbl_Segregate);
    h->addLayout(marks);
    h->addStretch(1);
    pic_DrevantLogo = new QLabel(QStringLiteral("Quorvin"), tbToolBar);
    pic_DrevantLogo->setObjectName(QStringLiteral("pic_DrevantLogo"));
    pic_DrevantLogo->setStyleSheet(QStringLiteral("color: #1e5aa0; font-style: italic; font-weight: bold"));
    h->addWidget(pic_DrevantLogo, 0, Qt::AlignTop | Qt::AlignRight);
}

void Main::buildSplash() {
    pic_Splash = new QWidget(this);
    pic_Splash->setObjectName(QStringLiteral("pic_Splash"));
    pic_Splash->setAutoFillBackground(true);
    pic_Splash->hide();
    auto* outer = new QVBoxLayout(pic_Splash);
    container_Splash = new QFrame(pic_Splash);
    container_Splash->setObjectName(QStringLiteral("container_Splash"));
    // 5055 by 2775 twips, wider where a language's notice lines need it.
    container_Splash->setMinimumSize(337, 185);
    container_Splash->setStyleSheet(QStringLiteral("#container_Splash { background: white; border: 1px solid #808080; }"));
    auto* v = new QVBoxLayout(container_Splash);
    auto* name = new QLabel(QStringLiteral("Tessaly"), container_Splash);
    QFont f = name->font();
    f.setPointSizeF(f.pointSizeF() * 1.8);
    f.setBold(true);
    name->setFont(f);
    lblBuild = new QLabel(container_Splash);
    lblBuild->setObjectName(QStringLiteral("lblBuild"));
    auto grey = [this] {
        auto* l = new QFrame(container_Splash);
        l->setFrameShape(QFrame::HLine);
        l->setStyleSheet(QStringLiteral("color: grey"));
        return l;
    };
    v->addWidget(name);
    v->addWidget(lblBuild);
    v->addWidget(grey());
    v->addWidget(new QLabel(QStringLiteral("Calibration datasheets and manual calibrations."), container_Splash));
    v->addWidget(new QLabel(QStringLiteral("Part of the Quorvin family of calibration products."), container_Splash));
    v->addWidget(grey());
    v->addWidget(new QLabel(QStringLiteral("All rights reserved."), container_Splash));
    outer->addStretch(1);
    outer->addWidget(container_Splash, 0, Qt::AlignHCenter);
    outer->addStretch(2);
}

QAction* Main::addItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& key) {
    QAction* a = menu->addAction(QLatin1String(caption));
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) a->setShortcut(key);
    actions_.insert(QLatin1String(name), a);
    return a;
}

void Main::buildMenus() {
    auto top = [this](const char* name, const char* caption) {
        QMenu* m = menuBar()->addMenu(QLatin1String(caption));
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setObjectName(QLatin1String(name));
        menus_.insert(QLatin1String(name), m);
        return m;
    };
    auto sep = [this](QMenu* m, const char* name = nullptr) {
        QAction* s = m->addSeparator();
        if (name) {
            s->setObjectName(QLatin1String(name));
            actions_.insert(QLatin1String(name), s);
        }
        return s;
    };
    QMenu* file = top("mnuFile", "&File");
    addItem(file, "mnu_Log_In", "&Log-in as a new user", QKeySequence(Qt::CTRL | Qt::Key_L));
    addItem(file, "mnuLog_out", "Log-&out", QKeySequence(Qt::CTRL | Qt::Key_O));
    sep(file);
    addItem(file, "mnuExit", "E&xit");

    QMenu* cal = top("mnuCalibrate", "&Calibrate");
    addItem(cal, "mnu_Calibrate_Select_Procedure", "Calibrate Instruments", QKeySequence(Qt::Key_F2));
    sep(cal);
    addItem(cal, "mnuPrintDatasheet", "&Print Datasheet");

    QMenu* rep = top("mnuRunReports", "&Reports");
    addItem(rep, "mnuReportBrowser", "Report Browser", QKeySequence(Qt::Key_F3));

    QMenu* des = top("mnuDesign", "&Designers");
    addItem(des, "mnuDesignDS", "Datasheet Designer", QKeySequence(Qt::Key_F6));
    sep(des);
    addItem(des, "mnuInst", "Instruction Editor", QKeySequence(Qt::Key_F7));
    sep(des, "sepInstructions")->setVisible(false);

    QMenu* tools = top("mnuTools", "&Tools");
    addItem(tools, "mnuApproveDS", "&Approve Datasheets");
    sep(tools, "SepApprove");
    addItem(tools, "mnuAssignDS", "A&ssign Datasheets to Assets", QKeySequence(Qt::CTRL | Qt::Key_A));
    addItem(tools, "mnuExportDS", "Export Datasheet")->setVisible(false);
    addItem(tools, "mnuImportDS", "Import Datasheet")->setVisible(false);
    sep(tools);
    addItem(tools, "mnuDeleteDatasheet", "De&lete Datasheets...");
    addItem(tools, "mnuDeleteInstructions", "&Delete Instructions...");
    sep(tools);
    addItem(tools, "mnuRunZV", "Run &Zorvath", QKeySequence(Qt::CTRL | Qt::Key_T))->setVisible(false);
    addItem(tools, "mnuResultsViewer", "&Custom Results Viewer", QKeySequence(Qt::CTRL | Qt::Key_R));
    sep(tools, "sepDeveloper")->setVisible(false);
    addItem(tools, "mnuDropTables", "(tmp) Drop Tables")->setVisible(false);
    addItem(tools, "mnuInitDB", "(tmp) Initilize Database")->setVisible(false);
    sep(tools);
    QAction* tb = addItem(tools, "mnuViewToolbar", "&Toolbar");
    tb->setCheckable(true);
    tb->setChecked(true);
    sep(tools);
    addItem(tools, "mnuOptions", "&Options");
    sep(tools);
    QMenu* langs = tools->addMenu(QStringLiteral("La&nguages"));
    langs->setObjectName(QStringLiteral("mnuLangiages"));
    langs->menuAction()->setObjectName(QStringLiteral("mnuLangiages"));
    menus_.insert(QStringLiteral("mnuLangiages"), langs);
    auto lang = [this, langs](const char* name, const char* caption) {
        QAction* a = addItem(langs, name, caption);
        a->setCheckable(true);
        return a;
    };
    lang("mnuLang_Eng", "English");
    lang("mnuLang_Chi", "Chinese");
    lang("mnuLang_Cze", "Czech")->setVisible(false);
    lang("mnuLang_Fra", "French");
    lang("mnuLang_Ger", "Deutsch");
    lang("mnuLang_Ita", "Italiano");
    lang("mnuLang_Port", "Portuguese");
    lang("mnuLang_Spa", "Español");
    lang("mnuLang_Rus", "Russian");

    QMenu* win = top("mnuWindow", "&Window");
    addItem(win, "mnuWindowCascade", "&Cascade");
    addItem(win, "mnuWindowTileHorizontal", "Tile &Horizontal");
    addItem(win, "mnuWindowTileVertical", "Tile &Vertical");
    addItem(win, "mnuWindowArrangeIcons", "&Arrange Icons");
    win->menuAction()->setVisible(false);

    QMenu* help = top("mnuHelp", "&Help");
    addItem(help, "mnuManual", "On-Line Manual");
    sep(help);
    addItem(help, "mnuHelpAbout", "&About Tessaly");
    addItem(help, "mnuAboutYou", "About You");

    // The commands that open a working window: off while one is open. A
    // command's own state (the rights, the log-on's choice of the approval
    // and Assign items) is kept beneath and shows again when none is.
    opensWorkingWindow_ = new QActionGroup(this);
    opensWorkingWindow_->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (const char* name : {"mnu_Calibrate_Select_Procedure", "mnuPrintDatasheet", "mnuReportBrowser", "mnuDesignDS",
                             "mnuInst", "mnuApproveDS", "mnuAssignDS", "mnuDeleteDatasheet", "mnuDeleteInstructions",
                             "mnuResultsViewer", "mnuOptions"})
        opensWorkingWindow_->addAction(action(QLatin1String(name)));
}

QAction* Main::action(const QString& name) const { return actions_.value(name); }
QMenu* Main::menu(const QString& name) const { return menus_.value(name); }

void Main::bindActions() {
    auto on = [this](const char* name, auto slot) {
        connect(action(QLatin1String(name)), &QAction::triggered, this, slot);
    };
    on("mnu_Log_In", [] { mnu_Log_In_Click(); });
    on("mnuLog_out", &Main::mnuLog_out_Click);
    on("mnuExit", &Main::mnuExit_Click);
    on("mnu_Calibrate_Select_Procedure", &Main::mnu_Calibrate_Select_Procedure_Click);
    on("mnuPrintDatasheet", &Main::mnuPrintDatasheet_Click);
    on("mnuReportBrowser", &Main::mnuReportBrowser_Click);
    on("mnuDesignDS", &Main::mnuDesignDS_Click);
    on("mnuInst", &Main::mnuInst_Click);
    on("mnuApproveDS", &Main::mnuApproveDS_Click);
    on("mnuAssignDS", &Main::mnuAssignDS_Click);
    on("mnuDeleteDatasheet", &Main::mnuDeleteDatasheet_Click);
    on("mnuDeleteInstructions", &Main::mnuDeleteInstructions_Click);
    on("mnuResultsViewer", &Main::mnuResultsViewer_Click);
    on("mnuDropTables", [] { mnuDropTables_Click(); });
    on("mnuInitDB", [] { mnuInitDB_Click(); });
    on("mnuViewToolbar", &Main::mnuViewToolbar_Click);
    on("mnuOptions", [this] {
        runModalWork([this] { mnuOptions_Click(this); });
    });
    on("mnuManual", &Main::mnuManual_Click);
    on("mnuHelpAbout", &Main::mnuHelpAbout_Click);
    on("mnuAboutYou", &Main::mnuAboutYou_Click);
    on("mnuWindowCascade", [this] { Arrange(0); });
    on("mnuWindowTileHorizontal", [this] { Arrange(1); });
    on("mnuWindowTileVertical", [this] { Arrange(2); });
    on("mnuWindowArrangeIcons", [this] { Arrange(3); });
    for (const LanguageItem& l : kLanguages) {
        const QString language = QString::fromUtf8(l.language);
        on(l.name, [this, language] { chooseLanguage(language); });
    }
    connect(cmd_Cal, &QToolButton::clicked, this, [this] {
        try {
            mnu_Calibrate_Select_Procedure_Click();
        } catch (const std::exception&) {
            core::reportCurrentError(QStringLiteral("Main.cmd_Cal_Click"));
        }
    });
    connect(cmd_InstReports, &QToolButton::clicked, this,
            [this] { reportsCommand(QStringLiteral("Main.cmd_InstReports_Click")); });
    connect(cmd_Design, &QToolButton::clicked, this, &Main::cmd_Design_Click);

    // What the other parts of the program ask of the main window.
    auto& a = mainWindowActions();
    // The database check's log-out (at a log-on, with no working window
    // open): the File menu's log-out without its question to the windows.
    a.logOutMenu = [this] { logOutNow(); };
    a.logOut = [this] { Log_out(*this); };
    a.endProgram = [] { EndProgram(0); };
    a.unloadMainWindow = [this] { close(); };
    a.mainMenuState = [this](bool s) { MainMenu_State(s); };
    a.toolbarEnabled = [this](bool s) { Toolbar_enabled(*this, s); };
    a.toolbarState = [this] { return Toolbar_state(*this); };
    a.restoreToolbar = [this](const core::ToolbarState& state) { Toolbar_restore(*this, state); };
    a.approvalMenu = [this](bool on) {
        action(QStringLiteral("mnuApproveDS"))->setEnabled(on);
        action(QStringLiteral("mnuApproveDS"))->setVisible(on);
        action(QStringLiteral("SepApprove"))->setVisible(on);
    };
    a.getTasks = [this] { GetTasks(*this); };
    a.showSplash = [this](bool s) { ShowSplash(s); };
    a.splashArea = [this] {
        if (!container_Splash->isVisible()) return QRect();
        // Just shown: its place is known once the layouts have run.
        if (QLayout* l = centralWidget()->layout()) l->activate();
        if (QLayout* l = pic_Splash->layout()) l->activate();
        return QRect(container_Splash->mapToGlobal(QPoint(0, 0)), container_Splash->size());
    };
    a.offline = [this](bool on) {
        lbl_disconnected->setVisible(on);
        pic_Disconnected->setVisible(on);
        if (!on) lbl_disconnected->setText(Translate(QStringLiteral("Off-Line")));
    };
    a.segregationLabel = [this](const QString& caption) {
        lbl_Segregate->setTextFormat(Qt::PlainText);   // it names the segregation code as stored
        lbl_Segregate->setText(caption);
        lbl_Segregate->setVisible(!caption.isEmpty());
    };
    a.logOutMenuEnabled = [this](bool on) { action(QStringLiteral("mnuLog_out"))->setEnabled(on); };
    a.assignMenuEnabled = [this](bool on) { action(QStringLiteral("mnuAssignDS"))->setEnabled(on); };
    a.askWindowsToEnd = [this] { return askWindowsToEnd(*this); };
    a.waitNotice = [this](const QString& text) {
        // Shown at once: the program is about to wait without handling
        // events (painted now, no events run).
        statusBar()->setVisible(!text.isEmpty());
        statusBar()->showMessage(text);
        if (!text.isEmpty()) statusBar()->repaint();
    };
    a.unloadChildWindows = [this] {
        const auto children = mdi_->subWindowList(QMdiArea::CreationOrder);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it) (*it)->close();
    };
}

// ---------------------------------------------------------------------------
// Menus and panels

void Main::setMenuEnabled(const QString& name, bool on) {
    if (const auto it = shadowedMenus_.find(name); it != shadowedMenus_.end()) it.value() = on;
    else if (QMenu* m = menus_.value(name)) m->menuAction()->setEnabled(on);
}

void Main::closeKeyOfChild(QMdiSubWindow* sub) {
    if (!sub || sub->property("tslCloseKey").toBool()) return;
    QMenu* menu = sub->systemMenu();
    if (!menu) return;
    // The menu's Close carries the platform's key for closing (only Ctrl+W
    // on X11, which the menu may not show): Ctrl+F4 first, shown beside it.
    const QList<QKeySequence> platformKeys = QKeySequence::keyBindings(QKeySequence::Close);
    if (platformKeys.isEmpty()) return;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || a->shortcuts() != platformKeys) continue;
        QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_F4)};
        for (const QKeySequence& k : platformKeys)
            if (!keys.contains(k)) keys << k;
        a->setShortcuts(keys);
        sub->setProperty("tslCloseKey", true);
        return;
    }
}

void Main::childActivated(QMdiSubWindow* sub) {
    closeKeyOfChild(sub);
    static const char* const names[] = {"mnuFile", "mnuCalibrate", "mnuRunReports", "mnuDesign", "mnuTools", "mnuHelp"};
    // The windows whose own menu bar (six empty, disabled menus) stands in
    // for the main window's while they are active.
    const bool ownMenus = sub && sub->widget() && sub->widget()->property(core::kGreysMainMenus).toBool();
    if (ownMenus && shadowedMenus_.isEmpty()) {
        for (const char* n : names)
            if (QMenu* m = menus_.value(QLatin1String(n))) {
                shadowedMenus_.insert(QLatin1String(n), m->menuAction()->isEnabled());
                m->menuAction()->setEnabled(false);
                // A greyed title keeps no Alt letter: the menu bar would
                // take the key from the window's own control of that letter
                // (a tab, a button) and highlight a menu that cannot open.
                shadowedTitles_.insert(QLatin1String(n), m->title());
                QString plain = m->title();
                plain.replace(QLatin1String("&&"), QLatin1String("\x01"));
                plain.remove(QLatin1Char('&'));
                plain.replace(QLatin1Char('\x01'), QLatin1String("&&"));
                m->setTitle(plain);
            }
    } else if (!ownMenus && !shadowedMenus_.isEmpty()) {
        for (auto it = shadowedMenus_.cbegin(); it != shadowedMenus_.cend(); ++it)
            if (QMenu* m = menus_.value(it.key())) {
                m->menuAction()->setEnabled(it.value());
                if (const auto t = shadowedTitles_.constFind(it.key()); t != shadowedTitles_.cend()) m->setTitle(*t);
            }
        shadowedMenus_.clear();
        shadowedTitles_.clear();
    }
}

void Main::offer(QToolButton* button, bool on) {
    if (!button) return;
    button->setProperty("tslOffered", on);
    button->setEnabled(on && !workingWindowOpen());
}

bool Main::offered(const QToolButton* button) const {
    if (!button) return false;
    const QVariant v = button->property("tslOffered");
    return v.isValid() ? v.toBool() : button->isEnabled();
}

bool Main::workingWindowOpen() const {
    if (modalWork_ > 0) return true;
    // A window of the frame that is closing is hidden before it goes; one
    // whose window inside closed by itself leaves only its empty frame.
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (sub && sub->widget() && !sub->isHidden() && !sub->widget()->isHidden()) return true;
    return false;
}

void Main::followOpenWindows() {
    const bool working = workingWindowOpen();
    if (opensWorkingWindow_) opensWorkingWindow_->setEnabled(!working);
    for (QToolButton* b : {cmd_Cal, cmd_InstReports, cmd_Design})
        if (b) b->setEnabled(offered(b) && !working);
}

void Main::runModalWork(const std::function<void()>& command) {
    // Counted while it runs, whatever way it ends.
    struct Open {
        Main& m;
        explicit Open(Main& main) : m(main) {
            ++m.modalWork_;
            m.followOpenWindows();
        }
        ~Open() {
            --m.modalWork_;
            m.followOpenWindows();
        }
        Open(const Open&) = delete;
        Open& operator=(const Open&) = delete;
    } const open(*this);
    command();
}

bool Main::eventFilter(QObject* watched, QEvent* event) {
    if (mdi_ && watched == mdi_->viewport()) {
        // Each window of the frame, from its making on.
        if (event->type() == QEvent::ChildAdded)
            if (QObject* child = static_cast<QChildEvent*>(event)->child()) child->installEventFilter(this);
    } else if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        // A window of the frame shown, or hidden as it closes (a closing
        // question kept it open: it was never hidden); the window inside it
        // is watched too, since it may close by itself.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(watched); sub && sub->widget())
            sub->widget()->installEventFilter(this);
        followOpenWindows();
    }
    return QMainWindow::eventFilter(watched, event);
}

void Main::MainMenu_State(bool state) {
    try {
        for (const char* name : {"mnuCalibrate", "mnuRunReports", "mnuTools", "mnuWindow", "mnuDesign"})
            setMenuEnabled(QLatin1String(name), state);
        offer(cmd_Design, state);
        setMenuEnabled(QStringLiteral("mnuHelp"), state);
        QApplication::processEvents();
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("Main.MainMenu_State"));
    }
}

void Main::ShowSplash(bool show) {
    if (!show) {
        pic_Splash->hide();
        mdi_->show();
        return;
    }
    lblBuild->setText(Translate(QStringLiteral("Version")) + QStringLiteral(" %1.%2 ").arg(kVersionMajor).arg(kVersionMinor) +
                      Translate(QStringLiteral("Build")) + QStringLiteral(" %1").arg(kVersionBuild));
    mdi_->hide();
    pic_Splash->show();
}

void Main::Arrange(int mode) {
    switch (mode) {
    case 0: mdi_->cascadeSubWindows(); break;
    case 1:
    case 2: {
        // Tile in rows (horizontal) or in columns (vertical).
        QList<QMdiSubWindow*> wins;
        for (QMdiSubWindow* w : mdi_->subWindowList())
            if (!w->isMinimized() && w->isVisible()) wins << w;
        if (wins.isEmpty()) return;
        const QRect area = mdi_->viewport()->rect();
        const int n = int(wins.size());
        for (int i = 0; i < n; ++i) {
            wins[i]->showNormal();
            if (mode == 1) {
                const int h = area.height() / n;
                wins[i]->setGeometry(0, i * h, area.width(), h);
            } else {
                const int w = area.width() / n;
                wins[i]->setGeometry(i * w, 0, w, area.height());
            }
        }
        break;
    }
    case 3: {
        // Minimised windows in a row along the bottom.
        int x = 0;
        for (QMdiSubWindow* w : mdi_->subWindowList()) {
            if (!w->isMinimized()) continue;
            w->move(x, mdi_->viewport()->height() - w->height());
            x += w->width();
        }
        break;
    }
    default: break;
    }
}

void Main::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    // The logo stays at the right edge through the toolbar's layout.
}

void Main::mnuViewToolbar_Click() {
    try {
        QAction* a = action(QStringLiteral("mnuViewToolbar"));
        tbToolBar->setVisible(a->isChecked());
        // A choice that cannot be kept is said, once while the file cannot
        // be written; the toolbar stays as chosen for this run.
        const QString unsaved = platform::keepUserSetting(QStringLiteral("Settings/Toolbar"),
                                                          a->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        if (!unsaved.isEmpty())
            platform::prompter().message({unsaved, Translate(QStringLiteral("Notice")), MsgIcon::Exclamation,
                                          MsgButtons::OK},
                                         this);
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("Main.mnuViewToolbar_Click"));
    }
}

void Main::mnuLog_out_Click() {
    try {
        // Cancel in a window with work not saved keeps the user logged on,
        // so that the work can still be saved.
        if (!askWindowsToEnd(*this)) return;
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("Main.mnuLog_Out_Click"));
        return;
    }
    logOutNow();
}

void Main::sayOtherDataSourceNotLoggedOn(const QString& named, const QString& here) {
    const QString text =
        (session().MainConnection
             ? Translate(QStringLiteral("Tessaly was started again, to log on to the data source \"%1\". This "
                                        "program is logged on to the data source \"%2\", and the log-on to \"%1\" "
                                        "was not made: one Tessaly runs for each user."))
             : Translate(QStringLiteral("Tessaly was started again, to log on to the data source \"%1\". This "
                                        "program logs on to the data source \"%2\" (it is off-line now), and the "
                                        "log-on to \"%1\" was not made: one Tessaly runs for each user.")))
            .arg(named, here) +
        QStringLiteral("\r\n\r\n") +
        Translate(QStringLiteral("To work on \"%1\", end this program and start Tessaly with that data source."))
            .arg(named);
    platform::prompter().message({text, QStringLiteral("Tessaly"), MsgIcon::Information, MsgButtons::OK}, this);
}

void Main::logOutNow() {
    try {
        MainMenu_State(false);
        Toolbar_enabled(*this, false);
        Log_out(*this);
        lbl_disconnected->show();
        pic_Disconnected->show();
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("Main.mnuLog_Out_Click"));
    }
}

// ---------------------------------------------------------------------------
// Languages

void Main::RememberEnglishNames() {
    // Every caption the window shows, named or not (the splash panel's
    // labels have no names): a switch of language starts from English for
    // each of them, so none keeps the language before.
    englishNames_.clear();
    for (QObject* o : findChildren<QObject*>()) {
        QString caption;
        if (auto* l = qobject_cast<QLabel*>(o)) caption = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(o)) caption = b->text();
        else if (auto* a = qobject_cast<QAction*>(o)) caption = a->text();
        else continue;
        // A text given later (the version line) is set again where it is given.
        if (!caption.isEmpty()) englishNames_.append({QPointer<QObject>(o), caption});
    }
}

void Main::RevertFormToEnglish() {
    for (const auto& [o, caption] : englishNames_) {
        if (!o) continue;
        if (auto* l = qobject_cast<QLabel*>(o)) l->setText(caption);
        else if (auto* b = qobject_cast<QAbstractButton*>(o)) b->setText(caption);
        else if (auto* a = qobject_cast<QAction*>(o)) a->setText(caption);
    }
    setWindowTitle(QStringLiteral("Tessaly"));
    QApplication::processEvents();
    QApplication::processEvents();
}

void Main::SetNewLanguage() {
    auto& g = globals();
    try {
        g.LocaleID = core::UserLcid();
        g.DecimalSymbol = core::GetLocaleText(g.LocaleID, core::LOCALE_SDECIMAL);
        if (core::hasCommandSwitch(g.CommandArguments, QStringLiteral("-ds=."))) g.DecimalSymbol = QStringLiteral(".");
        if (core::hasCommandSwitch(g.CommandArguments, QStringLiteral("-ds=,"))) g.DecimalSymbol = QStringLiteral(",");
        for (const LanguageItem& l : kLanguages)
            if (g.CurrentLanguage.toLower() == QString::fromUtf8(l.language)) g.LanguageColumn = l.column;
        if (g.CurrentLanguage == QLatin1String("english")) {
            // Qt's own dialogs take the program's letters in English too.
            core::loadQtTranslations();
            return;
        }
        if (QFileInfo::exists(core::programFile(QStringLiteral("tsl_Language.dat")))) {
            core::newTranslationTable();
            core::LoadTranslatedNames();
            core::loadQtTranslations();
            QApplication::processEvents();
            core::TranslateFormToLocal(this);
            QApplication::processEvents();
        } else {
            QString name = g.CurrentLanguage;
            if (!name.isEmpty()) name[0] = name[0].toUpper();
            platform::prompter().message({QStringLiteral("Quorvin is configured for ") + name +
                                              QStringLiteral(", but the language file\r\n\"tsl_language.dat\" cannot be "
                                                             "found.\r\n\r\nTessaly will continue in English."),
                                          QStringLiteral("Notice:"), MsgIcon::Exclamation, MsgButtons::OK},
                                         this);
        }
    } catch (const std::exception&) {
        platform::prompter().message({QStringLiteral("Unable to set language"), QStringLiteral("Notice"),
                                      MsgIcon::Exclamation, MsgButtons::OK},
                                     this);
    }
}

void Main::SetLanguageMenu() {
    for (const LanguageItem& l : kLanguages)
        action(QLatin1String(l.name))->setText(Translate(QLatin1String(l.english)));
    // The items the language file gives no letter take a free one.
    for (QMenu* m : menus_) core::giveMenuItemsLetters(m);
}

void Main::ResetLanguageCheckMarks() {
    for (QAction* a : menu(QStringLiteral("mnuLangiages"))->actions()) a->setChecked(false);
}

void Main::chooseLanguage(const QString& language) {
    auto& g = globals();
    ResetLanguageCheckMarks();
    for (const LanguageItem& l : kLanguages)
        if (QString::fromUtf8(l.language) == language) action(QLatin1String(l.name))->setChecked(true);
    g.CurrentLanguage = language;
    // Kept in the user's own quorvin.ini (a site's beside the program is
    // never written) once the windows speak the language chosen: a choice
    // that cannot be kept is said in it, naming the file and the cause (the
    // file stays as it was).
    auto keep = [this, &language] {
        QString why;
        if (core::keepInIni(QStringLiteral("TSL"), QStringLiteral("Language"), language, &why)) return;
        QString text = Translate(QStringLiteral("INI file not updated."));
        if (!why.isEmpty()) text += QStringLiteral("\r\n\r\n") + why;
        platform::prompter().message({text, Translate(QStringLiteral("Notice")), MsgIcon::Exclamation, MsgButtons::OK},
                                     this);
    };
    if (language == QLatin1String("english")) {
        RevertFormToEnglish();
        SetLanguageMenu();
        core::loadQtTranslations();
        showSegregationInLanguage();
        keep();
        return;
    }
    RevertFormToEnglish();
    SetNewLanguage();
    core::TranslateFormToLocal(this);
    SetLanguageMenu();
    showSegregationInLanguage();
    keep();
}

void Main::showSegregationInLanguage() {
    // The label was given its text at the log-on, after the window's own
    // translation: it follows the language switch itself.
    if (!lbl_Segregate->isHidden()) lbl_Segregate->setText(segregationCaption(session().SegregateOwner));
    // So was the splash panel's version line.
    if (!pic_Splash->isHidden()) ShowSplash(true);
}

// ---------------------------------------------------------------------------
// Start-up and stop

bool Main::Form_Load() {
    auto& g = globals();
    try {
        instance_ = new SingleInstance(instanceKey, this);
        if (!instance_->tryBecomeFirst()) {
            // The running copy is told the data source this start names, so
            // that it can say which one it is logged on to.
            if (instance_->ActivatePrevInstance(core::dataSourceOfCommandLine(g.CommandArguments))) return false;
            // The other copy did not answer: this one goes on, and says so
            // once the language is known.
        }
        instance_->onActivate = [this](const QString& named) {
            if (isMinimized()) showNormal();
            show();
            raise();
            activateWindow();
            // Another data source was named: the user is not to work on
            // here believing it is that laboratory's database. Said from the
            // event loop, not inside the channel's own handler.
            const QString here = session().LoginDSN.trimmed();
            if (named.trimmed().isEmpty() || named.trimmed().compare(here, Qt::CaseInsensitive) == 0) return;
            QTimer::singleShot(0, this, [this, named, here] { sayOtherDataSourceNotLoggedOn(named, here); });
        };
        action(QStringLiteral("mnuLang_Rus"))->setVisible(false);
        action(QStringLiteral("mnuLang_Chi"))->setVisible(false);
        core::ReadIniSettings();
        action(QStringLiteral("mnuRunZV"))->setVisible(false);
        RememberEnglishNames();

        bool ok = false;
        const int titleSet =
            core::iniValue(QStringLiteral("Language"), QStringLiteral("TitleSet"), QStringLiteral("1")).toInt(&ok);
        g.FieldTitleSet = std::clamp(ok ? titleSet : 1, 1, 5);

        // The user's language, else the site's, else English. Nothing is
        // written until the user chooses one (a site's file is never written).
        const QString language = core::iniValue(QStringLiteral("TSL"), QStringLiteral("language"), QString(), 255);
        g.CurrentLanguage = language.isEmpty() ? QStringLiteral("english") : language.toLower();
        ResetLanguageCheckMarks();
        bool known = false;
        for (const LanguageItem& l : kLanguages)
            if (QString::fromUtf8(l.language) == g.CurrentLanguage) {
                action(QLatin1String(l.name))->setChecked(true);
                known = true;
            }
        if (g.CurrentLanguage == QLatin1String("czek")) {
            action(QStringLiteral("mnuLang_Cze"))->setChecked(true);
            known = true;
        }
        if (!known) {
            g.CurrentLanguage = QStringLiteral("english");
            action(QStringLiteral("mnuLang_Eng"))->setChecked(true);
        }
        SetNewLanguage();
        SetLanguageMenu();
        // A setting that could not be read is said, with the value used
        // instead, in the user's language.
        if (const QString unread = core::unreadIniSettingsText(); !unread.isEmpty())
            platform::prompter().message({unread, Translate(QStringLiteral("Notice")), MsgIcon::Exclamation,
                                          MsgButtons::OK},
                                         this);
        // Whether another Tessaly of this account runs could not be told (the
        // lock's folder cannot be written, or its holder does not answer):
        // said, rather than a second program opened beside the first
        // without a word.
        if (const QString unsure = instance_->cannotTell(&Translate); !unsure.isEmpty())
            platform::prompter().message({unsure, Translate(QStringLiteral("Notice")), MsgIcon::Exclamation,
                                          MsgButtons::OK},
                                         this);

        const platform::UserSettings settings;
        const std::optional<QString> stored = settings.value(QStringLiteral("Settings/TestStepFormat"));
        if (!stored) g.StepNumberFormat = QStringLiteral("1") + g.DecimalSymbol + QStringLiteral("00");
        else if (stored->trimmed().isEmpty()) g.StepNumberFormat = QStringLiteral("#1") + g.DecimalSymbol + QStringLiteral("00");
        else g.StepNumberFormat = *stored;
        // A settings file (quorvin.ini, the user's settings) that is no file
        // or far too large was not read, nor waited for: said, with the file
        // and why, rather than a start that goes on as if it held nothing.
        if (const QString notRead = platform::filesNotReadText(); !notRead.isEmpty())
            platform::prompter().message({notRead, Translate(QStringLiteral("Notice")), MsgIcon::Exclamation,
                                          MsgButtons::OK},
                                         this);

        if (!isVisible()) {
            // Opened maximised; without a window manager that is the whole screen.
            if (QScreen* sc = screen()) setGeometry(sc->availableGeometry());
            showMaximized();
        }
        ShowSplash(true);
        MainMenu_State(false);
        for (const char* name : {"mnuCalibrate", "mnuRunReports", "mnuDesign", "mnuTools"})
            setMenuEnabled(QLatin1String(name), false);
        offer(cmd_Design, false);
        const bool drop = core::hasCommandSwitch(g.CommandArguments, QStringLiteral("\\Drop"), true);
        g.DropSwitch = drop;
        action(QStringLiteral("mnuDropTables"))->setVisible(drop);
        action(QStringLiteral("sepDeveloper"))->setVisible(drop);

        if (!OpenDatabase()) {
            setMenuEnabled(QStringLiteral("mnuFile"), true);
            setMenuEnabled(QStringLiteral("mnuHelp"), false);
            action(QStringLiteral("mnuLog_out"))->setEnabled(false);
            platform::prompter().message({core::Translate(QStringLiteral("Log-on canceled.")) + QStringLiteral("\r\n\r\n") +
                                              core::Translate(QStringLiteral("Terminating")),
                                          core::Translate(QStringLiteral("Notice")), platform::MsgIcon::Critical,
                                          platform::MsgButtons::OK});
            EndProgram(0);
        }
        core::Open_Qx7Customiz_And_DbConfig();
        core::LoadCalFormFields();
        core::Get_Options();
        UserCanUpdate_I4241();
        action(QStringLiteral("mnuAssignDS"))->setEnabled(session().CanUpdateI4241);
        GetTasks(*this);
        sayUnreadableTaskRights(this);
        setMenuEnabled(QStringLiteral("mnuHelp"), true);
        const bool approval = core::leadingNumber(session().UserLevel) > 3 && core::appOptions().EnableApproval;
        mainWindowActions().approvalMenu(approval);
        action(QStringLiteral("mnuLog_out"))->setEnabled(true);

        if (!core::logOnTextOfCommandLine(g.CommandArguments).isNull() && pause) pause(1500);
        ShowSplash(false);
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        const bool toolbar = settings.value(QStringLiteral("Settings/Toolbar"), QStringLiteral("1")) == QLatin1String("1");
        tbToolBar->setVisible(toolbar);
        action(QStringLiteral("mnuViewToolbar"))->setChecked(toolbar);
        return true;
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("Main.MDIForm_Load"));
        // A start that cannot go on before its log-on ends the process (and
        // the single-instance lock with it): no window ever stays without a
        // log-on, hidden or shown.
        if (!session().MainConnection) EndProgram(1);
        return true;
    }
}

void Main::closeEvent(QCloseEvent* e) {
    try {
        if (!closingFromCode_) {
            // Each window with work not saved is asked once, before anything
            // ends: Cancel (or a save that did not complete) keeps the
            // program, every window with its work, and the log-on.
            if (!askWindowsToEnd(*this)) {
                e->ignore();
                return;
            }
            Toolbar_enabled(*this, false);
            Log_out(*this);
        }
        QApplication::clipboard()->clear();
    } catch (const std::exception&) {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        core::reportCurrentError(QStringLiteral("Main.MDIForm_QueryUnload"));
    }
    e->accept();
    MDIForm_Unload();
}

void Main::commitData(QSessionManager& manager) {
    // The desktop session ends: the windows are asked as the close box asks
    // them, once the session manager lets the program ask (leave is asked
    // for only when there is something to ask about).
    if (!windowsHoldWork(*this)) return;
    if (!sessionMayEnd(manager.allowsInteraction())) manager.cancel();
}

bool Main::sessionMayEnd(bool mayAsk) {
    if (!windowsHoldWork(*this)) return true;
    // Work not saved that nobody may be asked about is kept: the end of the
    // session is refused rather than the work dropped unseen.
    if (!mayAsk) return false;
    try {
        return askWindowsToEnd(*this);
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("Main.MDIForm_QueryUnload"));
        return false;
    }
}

void Main::MDIForm_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    try {
        const auto children = mdi_->subWindowList(QMdiArea::CreationOrder);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it) (*it)->close();
        core::customFields().clear();
        core::calFormFields().clear();
        session().MainConnection.reset();
        if (QApplication::clipboard()) QApplication::clipboard()->clear();
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("Main.MDIForm_Unload"));
    }
}

void Main::mnuExit_Click() {
    try {
        // As the close box: Cancel in a window keeps everything.
        if (!askWindowsToEnd(*this)) return;
        Toolbar_enabled(*this, false);
        Log_out(*this);
        QApplication::processEvents();
        closingFromCode_ = true;
        close();
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("Main.mnuExit_Click"));
    }
}

// ---------------------------------------------------------------------------
// Commands

void Main::mnu_Calibrate_Select_Procedure_Click() {
    try {
        const qint16 approved = qint16(core::Get_Row_Count(QStringLiteral("zv.tsl_DatasheetMgr"), QStringLiteral("approved <> 0 ")));
        const qint16 all = qint16(core::Get_Row_Count(QStringLiteral("zv.tsl_DatasheetMgr")));
        if (all == 0) {
            core::sMsgBox(QStringLiteral("There are no datasheets available. Datasheets are created with the Datasheet Designer."),
                          48, QStringLiteral("Notice"));
            return;
        }
        if (approved > 0) {
            // A new calibration window at each request, a child of the frame.
            cal::openCalibrationWindow(mdi_);
            return;
        }
        QString text = Translate(QStringLiteral("There are xxx datasheets available, but none approved for use. A supervisor "
                                                "must approve them before use."));
        text.replace(QLatin1String("xxx"), QString::number(all));
        platform::prompter().message({text, Translate(QStringLiteral("Notice")), MsgIcon::Exclamation, MsgButtons::OK}, this);
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("Main.mnu_Calibrate_Select_Procedure_Click"));
    }
}

void Main::mnuPrintDatasheet_Click() {
    try {
        if (core::Get_Row_Count(QStringLiteral("zv.tsl_DatasheetMgr"), QStringLiteral("approved <> 0 ")) == 0) {
            core::sMsgBox(QStringLiteral("There are no Approved Datasheets are available"), 48, QStringLiteral("Notice"));
            return;
        }
        const QStringList reports = QDir(core::ProgramFolder())
                                        .entryList({QStringLiteral("TSL Field Calibration Worksheet*.rpt")}, QDir::Files);
        if (reports.isEmpty()) {
            core::sMsgBox(QStringLiteral("The Field calibration reports are missing."), 16, QStringLiteral("Notice"));
            return;
        }
        // The window switches the toolbar off and runs the rights itself.
        runModalWork([this] { reports::ShowPrintDatasheet(this); });
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("Main.mnuPrintDatasheet_Click"));
    }
}

void Main::reportsCommand(const QString& failureName) {
    try {
        const QString dir = globals().ReportDirectory;
        if (IsDirectory(dir)) {
            Toolbar_enabled(*this, false);
            runModalWork([this] { reports::ShowReportBrowser(this); });
            GetTasks(*this);
        } else {
            QString text = Translate(QStringLiteral("The report directory xxx cannot be located."));
            text.replace(QLatin1String("xxx"), QLatin1Char('\'') + dir + QLatin1Char('\''));
            platform::prompter().message({text, QStringLiteral("Tessaly"), MsgIcon::None, MsgButtons::OK}, this);
        }
    } catch (const std::exception&) {
        core::reportCurrentError(failureName);
    }
}

void Main::mnuReportBrowser_Click() { reportsCommand(QStringLiteral("Tessaly.Main.mnuReportBrowser_Click.")); }

void Main::designerCommand(const QString& failureName) {
    try {
        QApplication::processEvents();
        Toolbar_enabled(*this, false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::processEvents();
        runModalWork([this] {
            // A window of its own at each opening, from the button as from
            // the menu: nothing of one opening is needed by the next.
            designer::frm_Editor editor(this);
            QApplication::restoreOverrideCursor();
            platform::prompter().exec(editor);
        });
        GetTasks(*this);
    } catch (const std::exception&) {
        core::reportCurrentError(failureName);
    }
}

void Main::mnuDesignDS_Click() { designerCommand(QStringLiteral("Tessaly.Main.mnuDesignDS_Click")); }
void Main::cmd_Design_Click() { designerCommand(QStringLiteral("Tessaly.Main.cmd_Design_Click")); }

void Main::mnuInst_Click() {
    try {
        // The editor switches the toolbar off and on again itself; the
        // user's rights then decide it, as after every working window.
        runModalWork([this] { instructions::ShowInstructionEditor(this); });
        GetTasks(*this);
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("Main.mnuInst_Click"));
    }
}

bool Main::anyDatasheetStored() {
    if (core::Get_Row_Count(QStringLiteral("zv.tsl_DatasheetMgr")) > 0) return true;
    core::sMsgBox(QStringLiteral("There are no Datasheets available. Datasheets are created with the Datasheet Designer."),
                  48, QStringLiteral("Notice..."));
    return false;
}

void Main::mnuApproveDS_Click() {
    if (!anyDatasheetStored()) return;
    Toolbar_enabled(*this, false);
    runModalWork([this] { library::frm_ApproveDS::Show(this); });
    GetTasks(*this);
}

void Main::mnuAssignDS_Click() {
    if (!anyDatasheetStored()) return;
    Toolbar_enabled(*this, false);
    runModalWork([this] { library::frm_Assign_Datasheets::Show(this); });
    GetTasks(*this);
}

void Main::mnuDeleteDatasheet_Click() {
    runModalWork([this] { library::mnuDeleteDatasheet_Click(this); });
}

void Main::mnuDeleteInstructions_Click() {
    runModalWork([this] { library::mnuDeleteInstructions_Click(this); });
}

void Main::mnuResultsViewer_Click() {
    try {
        Toolbar_enabled(*this, false);
        // A new viewer, a child of the frame at each request; with more than
        // one open they are cascaded.
        viewer::openResultsViewer(mdi_, [this](int mode) { Arrange(mode); });
        QApplication::processEvents();
        int viewers = 0;
        for (QMdiSubWindow* w : mdi_->subWindowList())
            if (w->windowTitle().toLower() == QLatin1String("cal results viewer...")) ++viewers;
        if (viewers > 1) Arrange(0);
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("Main.mnuResultsViewer_Click"));
    }
}

void Main::mnuManual_Click() {
    try {
        const QString path = helpFilePath();
        if (FileExists(path)) ShowHelp(this);
        else
            platform::prompter().message({core::Translate(QStringLiteral("Cannot load the help file")) +
                                              QStringLiteral("\r\n") + QDir::toNativeSeparators(path),
                                          core::Translate(QStringLiteral("Notice")), platform::MsgIcon::Exclamation,
                                          platform::MsgButtons::OK});
    } catch (const std::exception&) {
        core::sMsgBox(QStringLiteral("Cannot load the help file."), 48, QStringLiteral("Notice"));
    }
}

void Main::mnuHelpAbout_Click() {
    try {
        frm_About about(this);
        platform::prompter().exec(about);
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("Main.mnuHelpAbout_Click"));
    }
}

void Main::mnuAboutYou_Click() {
    frm_AboutYou dlg(this);
    platform::prompter().exec(dlg);
}

} // namespace tsl::shell
