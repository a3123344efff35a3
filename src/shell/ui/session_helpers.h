#pragma once
// Small procedures that act on the session and on the windows: the user's
// rights turned into the main window's menus and buttons, the toolbar
// switched while a working window is open, the log-out, the window icon and
// centring, the help and a few file and list tests.
#include "core/main_window_actions.h"
#include "core/rights.h"
#include "core/ui/window_services.h"

#include <QString>

class QWidget;

namespace tsl::shell {

class Main;

// Sets the main window's menus and toolbar buttons from UserLevel and the
// task bits of UserTaskPermission; a working window open keeps the
// commands it takes away off (Main::followOpenWindows).
void GetTasks(Main& m);
// The account's stored permissions (its task mask) when the program cannot
// read them, so that GetTasks gives none of the rights they decide: the
// message that says so, naming the account, the value and the tessaly-db
// command that mends them on this database, in the user's language; empty
// when they read. Said once at each log-on (sayUnreadableTaskRights).
QString unreadableTaskRightsText();
void sayUnreadableTaskRights(QWidget* parent);
// Switches the three toolbar buttons together (on only while no working
// window is open; they come on when the last one closes).
void Toolbar_enabled(Main& m, bool enabled);
// The three buttons' states as the rights and the windows' switching gave
// them, and the same put back.
core::ToolbarState Toolbar_state(Main& m);
void Toolbar_restore(Main& m, const core::ToolbarState& state);
// Closes every working window (newest first; one that refuses stays open),
// the connection, and clears the user of the session.
void Log_out(Main& m);
// Every way of ending the program or the session asks this first: each
// window that holds work not saved (core::WorkWindow) is asked once, the
// dialogs over the main window first (one opened over another before it),
// then the child windows, newest first. The first Cancel, or a save that did
// not complete, stops there and answers false: every window stays with its
// work (a No answered before it drops nothing). When every window may go,
// those the user answered No let go of their work and all of them close
// without asking again: true. While it asks, another call (a second way
// out, such as the desktop session's end arriving during the question) is
// refused at once: false, nothing asked, nothing closed.
bool askWindowsToEnd(Main& m);
// Whether a window holds work not saved now.
bool windowsHoldWork(Main& m);
// (Windows below the main window reach these through mainWindowActions(),
// which the main window binds when it loads.)

using core::CenterForm;
using core::SetMyIcon;
// The help file of the program's folder, and the help window on it.
QString helpFilePath();
void ShowHelp(QWidget* owner);

bool FileExists(const QString& path);
bool IsDirectory(const QString& path);
bool PrinterAvailable();
// True when one element of the list (split at the delimiter) equals the item,
// both trimmed and compared without case.
bool IsInList(const QString& list, const QString& item, const QString& delimiter);

// The task digits of the user's mask and the rights they grant (core/rights.h).
using core::taskDigits;
using core::taskGranted;

} // namespace tsl::shell
