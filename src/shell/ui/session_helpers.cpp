/*
 * Sets the main window's menus and toolbar buttons from the logged-on user's level and task mask,
 * and builds the notice shown when that mask cannot be read. Log_out closes the windows and clears
 * the session's log-on. askWindowsToEnd first asks every working window whether it may end, and
 * only then drops their work and closes them. Toolbar_state and Toolbar_restore keep the three
 * buttons in one fixed order, so a state taken by the one must be given back to the other. Small
 * file, printer and list checks end the file.
 */
#include "shell/ui/session_helpers.h"

#include "core/errors.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/translation.h"
#include "core/ui/work_window.h"
#include "platform/database.h"
#include "platform/file_rights.h"
#include "platform/prompter.h"
#include "platform/ui/work_area.h"
#include "shell/ui/main_window.h"
#include "shell/ui/schema_ui.h"
#include "shell/ui/sysmgr_logon.h"

#include <algorithm>
#include <array>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPrinterInfo>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tsl::shell {

using core::session;

void GetTasks(Main& main) {
    Main* m = &main;
    try {
        // Everything is switched off first, then only what the level grants is switched back on; a
        // level outside 0 to 5 keeps only the entries enabled here.
        m->MainMenu_State(false);
        // A mask that does not read grants none of its rights (said once at
        // the log-on, unreadableTaskRightsText).
        const QString digits = core::readableTaskDigits(session().UserTaskPermission);
        // A name that matches an action is toggled directly; any other name is taken as a whole
        // menu.
        auto enable = [m](const char* name, bool on) {
            if (QAction* a = m->action(QLatin1String(name))) a->setEnabled(on);
            else m->setMenuEnabled(QLatin1String(name), on);
        };
        auto button = [m](QToolButton* b, bool on) { m->offer(b, on); };
        // Tools and reports start on, so levels 2 to 4 keep Tools; levels 0 and 1 turn it off
        // again below.
        enable("mnuTools", true);
        enable("mnuRunReports", true);
        const QString level = session().UserLevel;
        auto design = [&](bool on) {
            button(m->cmd_Design, on);
            enable("mnuDesignDS", on);
            enable("mnuDesign", on);
        };
        auto calibrate = [&](bool on) {
            enable("mnuCalibrate", on);
            button(m->cmd_Cal, on);
            enable("mnu_Calibrate_Select_Procedure", on);
            enable("mnuPrintDatasheet", on);
        };
        auto erase = [&](bool on) {
            enable("mnuDeleteDatasheet", on);
            enable("mnuDeleteInstructions", on);
        };
        auto reports = [&](bool on) {
            button(m->cmd_InstReports, on);
            enable("mnuRunReports", on);
        };
        // Levels 0 and 1 get only instrument reports; levels 2 to 4 take each group from
        // taskGranted at positions 1, 2, 3 and 8 of the digits; level 5 gets all of them.
        if (level == QLatin1String("0") || level == QLatin1String("1")) {
            enable("mnuTools", false);
            enable("mnuCalibrate", false);
            enable("mnuDesign", false);
            button(m->cmd_Cal, false);
            button(m->cmd_Design, false);
            button(m->cmd_InstReports, true);
        } else if (level == QLatin1String("2") || level == QLatin1String("3") || level == QLatin1String("4")) {
            design(taskGranted(digits, 1));
            calibrate(taskGranted(digits, 2));
            erase(taskGranted(digits, 3));
            reports(taskGranted(digits, 8));
        } else if (level == QLatin1String("5")) {
            design(true);
            calibrate(true);
            erase(true);
            reports(true);
            enable("mnuTools", true);
        }
        enable("mnuHelp", true);
        // It is called on both paths, so the buttons follow the open windows even when a step
        // above throws.
        m->followOpenWindows();
        QApplication::processEvents();
    } catch (const std::exception&) {
        m->followOpenWindows();
        core::reportCurrentError(QStringLiteral("Main.GetTasks"));
    }
}

// Returns an empty string when the mask reads, which is how sayUnreadableTaskRights decides to
// stay silent; otherwise the notice with a command to paste.
QString unreadableTaskRightsText() {
    const auto& s = session();
    if (core::taskMaskReadable(s.UserTaskPermission)) return {};
    const QString account = s.LoginUser.trimmed().toLower();
    // The command names this database as tessaly-db reaches it: the file,
    // or the server and the database (the administrator's own account
    // added to it).
    QString where;
    // Without a connection the command carries no database option.
    if (s.MainConnection) {
        const platform::DataSource& ds = s.MainConnection->dataSource();
        if (ds.engine == platform::Engine::PostgreSQL) {
            // Host and port go in only when set: host db1, port 6000 and database lab give
            // "host=db1 port=6000 dbname=lab", passed through shellWord as one word.
            QStringList info;
            if (!ds.host.isEmpty()) info << QStringLiteral("host=") + ds.host;
            if (ds.port > 0) info << QStringLiteral("port=%1").arg(ds.port);
            info << QStringLiteral("dbname=") + ds.database;
            where = QStringLiteral("--postgres ") + platform::shellWord(info.join(QLatin1Char(' ')));
        } else {
            where = QStringLiteral("--sqlite ") + platform::shellWord(QFileInfo(ds.database).absoluteFilePath());
        }
    }
    // The account is the trimmed, lower-cased log-in name; LIST stays literal for the
    // administrator to replace.
    const QString command = QStringLiteral("tessaly-db user change ") + platform::shellWord(account) +
                            (where.isEmpty() ? QString() : QLatin1Char(' ') + where) + QStringLiteral(" --tasks LIST");
    return core::Translate(QStringLiteral("The permissions stored for the account %1 (%2) cannot be read: they must be "
                                          "a whole number up to 32767. Until they are mended, the account has none of "
                                          "the permissions they give."))
               .arg(account, s.UserTaskPermission.trimmed()) +
           QStringLiteral("\r\n\r\n") +
           core::Translate(QStringLiteral("The laboratory's administrator mends them with this command, LIST naming the "
                                          "permissions the account is to have (tessaly-db --help names them):")) +
           QStringLiteral("\r\n\r\n") + command;
}

void sayUnreadableTaskRights(QWidget* parent) {
    const QString text = unreadableTaskRightsText();
    if (text.isEmpty()) return;
    platform::prompter().message({text, core::Translate(QStringLiteral("Notice")), platform::MsgIcon::Exclamation,
                                  platform::MsgButtons::OK},
                                 parent);
}

namespace {
// This order fixes what each entry of a ToolbarState means: calibrate, instrument reports, design.
std::array<QToolButton*, 3> toolbarButtons(Main& m) { return {m.cmd_Cal, m.cmd_InstReports, m.cmd_Design}; }
} // namespace

void Toolbar_enabled(Main& m, bool enabled) {
    try {
        // On only where no working window is open (Main::offer).
        for (QToolButton* b : toolbarButtons(m)) m.offer(b, enabled);
        QApplication::processEvents();
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("Toolbar_enabled"));
    }
}

core::ToolbarState Toolbar_state(Main& m) {
    core::ToolbarState state;
    for (QToolButton* b : toolbarButtons(m)) state.push_back(m.offered(b));
    return state;
}

void Toolbar_restore(Main& m, const core::ToolbarState& state) {
    const auto buttons = toolbarButtons(m);
    // A shorter state restores only the leading buttons; extra entries are ignored.
    for (size_t i = 0; i < buttons.size() && i < state.size(); ++i) m.offer(buttons[i], state[i]);
}

void Log_out(Main& main) {
    Main* m = &main;
    try {
        QApplication::processEvents();
        {
            // The working windows, newest first; one that refuses stays open.
            const auto children = m->mdiArea()->subWindowList(QMdiArea::CreationOrder);
            // Child windows close first, then every other visible top-level window except the main
            // window and open menus.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if (*it) (*it)->close();
            const auto tops = QApplication::topLevelWidgets();
            for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
                QWidget* w = *it;
                if (w == m || !w->isVisible() || w->inherits("QMenu")) continue;
                w->close();
            }
        }
        // The wait pointer covers the teardown; the catch pops every override, so an error does
        // not leave it showing.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        auto& s = session();
        s.MainConnection.reset();
        if (m)
            if (QAction* a = m->action(QStringLiteral("mnuLog_out"))) a->setEnabled(false);
        s.LoginUser.clear();
        s.LoginPassword.clear();
        s.UserTaskPermission = QStringLiteral("0");
        // The System Manager's password given in this session goes with it.
        forgetSysMgrLogOn();
        if (m && m->lbl_Segregate) m->lbl_Segregate->hide();
        QApplication::restoreOverrideCursor();
    } catch (const std::exception&) {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        core::reportCurrentError(QStringLiteral("Main.Log_out"));
    }
}

namespace {

// The windows that hold work, in the order they are asked.
QList<QPointer<QWidget>> workWindows(Main& m) {
    QList<QPointer<QWidget>> out;
    // The dialogs over the main window: one opened over another (its
    // parent, or its parent's) is asked first.
    auto depth = [](const QWidget* w) {
        int n = 0;
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) ++n;
        return n;
    };
    QList<QWidget*> dialogs;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &m && w->isVisible() && dynamic_cast<core::WorkWindow*>(w)) dialogs << w;
    // A stable sort keeps dialogs of equal depth in the order the application lists them.
    std::stable_sort(dialogs.begin(), dialogs.end(),
                     [&](const QWidget* a, const QWidget* b) { return depth(a) > depth(b); });
    for (QWidget* w : dialogs) out << w;
    // The child windows, newest first.
    const auto children = m.mdiArea()->subWindowList(QMdiArea::CreationOrder);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (*it && dynamic_cast<core::WorkWindow*>((*it)->widget())) out << (*it)->widget();
    return out;
}

} // namespace

bool askWindowsToEnd(Main& m) {
    // One asking at a time: a way out that arrives while another is asking
    // (the desktop session's end while File > Exit's question is open, in
    // that question's event loop) is refused, and the first goes on alone;
    // no window is asked twice.
    static bool asking = false;
    if (asking) return false;
    // The guard clears the flag on every return, including each early false below.
    struct Asking {
        Asking() { asking = true; }
        ~Asking() { asking = false; }
        Asking(const Asking&) = delete;
        Asking& operator=(const Asking&) = delete;
    } const once;
    // QPointer entries turn null when a window is destroyed while another is asked, so both passes
    // skip them.
    const QList<QPointer<QWidget>> windows = workWindows(m);
    // First pass: one refusal stops everything before any work is dropped.
    for (const QPointer<QWidget>& w : windows) {
        if (!w) continue;
        // The window asking is the one in front.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) m.mdiArea()->setActiveSubWindow(sub);
        if (!dynamic_cast<core::WorkWindow*>(w.data())->mayEnd()) return false;
    }
    // Second pass: each window's work is dropped and its frame closed (the MDI frame for a child
    // window); a refused close returns false, and the windows already closed stay closed.
    for (const QPointer<QWidget>& w : windows) {
        if (!w) continue;
        dynamic_cast<core::WorkWindow*>(w.data())->dropWork();
        QWidget* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        if (!frame) frame = w;
        if (!frame->close()) return false;
    }
    return true;
}

// Returns true as soon as one window holds work; it asks nothing and closes nothing.
bool windowsHoldWork(Main& m) {
    for (const QPointer<QWidget>& w : workWindows(m))
        if (w && dynamic_cast<core::WorkWindow*>(w.data())->holdsWork()) return true;
    return false;
}

QString helpFilePath() { return core::programFile(QStringLiteral("help/Tessaly.html")); }

void ShowHelp(QWidget* owner) {
    // Each call opens a new non-modal window that deletes itself when closed.
    auto* w = new QDialog(owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // The window's own texts in the user's language; the help pages
    // themselves are written in English only.
    w->setWindowTitle(core::Translate(QStringLiteral("Tessaly Help")));
    SetMyIcon(w);
    auto* browser = new QTextBrowser(w);
    // Links are not handed to the desktop; the browser follows them itself.
    browser->setOpenExternalLinks(false);
    browser->setSource(QUrl::fromLocalFile(helpFilePath()));
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    // As large as designed, as far as the work area allows with the frame.
    w->resize(QSize(720, 560).boundedTo(platform::clientRoom(owner)));
    w->show();
    platform::keepOnWorkArea(*w);
}

bool FileExists(const QString& path) {
    try {
        const QFileInfo fi(path);
        // An empty path and a directory both give false.
        return !path.isEmpty() && fi.exists() && fi.isFile();
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("General.FileExists"));
        return false;
    }
}

bool IsDirectory(const QString& path) {
    // An empty path is false without touching the file system.
    if (path.isEmpty()) return false;
    const QFileInfo fi(path);
    return fi.exists() && fi.isDir();
}

// True only when a default printer is named.
bool PrinterAvailable() { return !QPrinterInfo::defaultPrinterName().isEmpty(); }

// Blanks and case are ignored on both sides: list "A, b ,C" with item " B" and delimiter "," is
// found; an empty list is false even for an empty item.
bool IsInList(const QString& list, const QString& item, const QString& delimiter) {
    if (list.isEmpty()) return false;
    const QString wanted = item.trimmed().toLower();
    for (const QString& e : list.split(delimiter))
        if (e.trimmed().toLower() == wanted) return true;
    return false;
}

} // namespace tsl::shell
