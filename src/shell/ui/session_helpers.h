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
// task bits of UserTaskPermission.
void GetTasks(Main& m);
// Switches the three toolbar buttons together.
void Toolbar_enabled(Main& m, bool enabled);
// The three buttons' states, and the same put back.
core::ToolbarState Toolbar_state(Main& m);
void Toolbar_restore(Main& m, const core::ToolbarState& state);
// Closes every working window (newest first; one that refuses stays open),
// the connection, and clears the user of the session.
void Log_out(Main& m);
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
