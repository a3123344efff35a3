#pragma once
// The few window services the schema routines use: translated and plain
// message boxes, the error report of a trapped failure, and the actions of
// the main window (log-out, ending the program) that these routines start.
// The main window binds the actions when it loads; until then they do
// nothing, so that the routines also run without a main window (the
// database command, tests).
#include "platform/prompter.h"

#include <QString>
#include <functional>

class QWidget;

namespace tsl::shell {

// What the schema routines ask of the main window.
struct MainWindowActions {
    std::function<void()> logOutMenu;           // the File menu's log-out
    std::function<void()> logOut;               // Log_out: close windows and the connection
    std::function<void()> endProgram;           // end the program
    std::function<void()> unloadMainWindow;     // close the main window
    std::function<void(bool)> mainMenuState;    // menus on or off
    std::function<void(bool)> toolbarEnabled;   // toolbar buttons on or off
    std::function<void(bool)> approvalMenu;     // "&Approve Datasheets" shown and enabled, or hidden
    std::function<void()> getTasks;             // the user's rights applied to menus and toolbar
    std::function<void(bool)> showSplash;       // the splash panel shown or hidden
    std::function<void(bool)> offline;          // the off-line label and picture shown or hidden
    std::function<void(const QString&)> segregationLabel;   // lbl_Segregate: caption, or hidden when empty
    std::function<void(bool)> logOutMenuEnabled;   // "Log-&out"
    std::function<void(bool)> assignMenuEnabled;   // "Assign Datasheets to Assets"
    std::function<void()> unloadChildWindows;   // every window but the main window, newest first
};
MainWindowActions& mainWindowActions();

namespace ui {

// A message through the translated message box (an empty title shows the
// program's title).
void sMsg(const QString& text, platform::MsgIcon icon = platform::MsgIcon::None,
          const QString& title = QString());
// A plain (untranslated) message box with buttons; returns the answer.
platform::MsgAnswer plainBox(const QString& text, const QString& title = QString(),
                             platform::MsgIcon icon = platform::MsgIcon::None,
                             platform::MsgButtons buttons = platform::MsgButtons::OK);
// A message box whose text and title are translated, with buttons.
platform::MsgAnswer translatedBox(const QString& text, const QString& title,
                                  platform::MsgIcon icon, platform::MsgButtons buttons);
// Reports the failure being handled under the procedure's name (call only
// inside a catch block).
void reportCurrent(const QString& procedure);
// Translates a window's texts unless the language is English.
void translateForm(QWidget* form);
// Lets pending window events run.
void doEvents();
// Back to the normal mouse pointer.
void normalPointer();

// Runs one of the main window's actions when it is bound.
void run(const std::function<void()>& action);
void run(const std::function<void(bool)>& action, bool on);

} // namespace ui
} // namespace tsl::shell
