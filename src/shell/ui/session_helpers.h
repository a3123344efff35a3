#pragma once
// Small procedures that act on the session and on the windows: the user's
// rights turned into the main window's menus and buttons, the toolbar
// switched while a working window is open, the log-out, the window icon and
// centring, the help and a few file and list tests.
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

// The task digits of a mask text: ten binary digits, most significant first
// (more when the mask does not fit). An empty or non-numeric text counts as 0.
QString taskDigits(const QString& taskPermission);
// Whether a right is granted: digit 1 design (512), 2 calibrate (256),
// 3 delete (128), 8 reports (4), counted from the left.
bool taskGranted(const QString& digits, int digit);

} // namespace tsl::shell
