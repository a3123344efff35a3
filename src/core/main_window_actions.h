#pragma once
// What the program's windows ask of the main window, which sits above them
// all: log-out, ending the program, the menus, the toolbar, the splash and
// status labels. The main window binds these when it loads and unbinds them
// when it closes; until then they do nothing, so that the procedures also run
// without a main window (the database command, tests). resetState() unbinds
// them too.
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

namespace tsl::core {

// The property of a window inside the main window that stands in for the
// main window's menus while it is active (a calibration, the results
// viewer): the main window's menus then show greyed and take no Alt letter,
// so that the window's own controls have every letter.
inline constexpr char kGreysMainMenus[] = "greysMainMenus";

// Which of the toolbar's buttons are enabled, in their order.
using ToolbarState = std::vector<bool>;

// The actions of the main window.
struct MainWindowActions {
    std::function<void()> logOutMenu;           // the File menu's log-out
    std::function<void()> logOut;               // Log_out: close windows and the connection
    std::function<void()> endProgram;           // end the program
    std::function<void()> unloadMainWindow;     // close the main window
    std::function<void(bool)> mainMenuState;    // menus on or off
    std::function<void(bool)> toolbarEnabled;   // toolbar buttons on or off
    std::function<ToolbarState()> toolbarState;               // the buttons' states now
    std::function<void(const ToolbarState&)> restoreToolbar;  // the buttons' states put back
    std::function<void(bool)> approvalMenu;     // "&Approve Datasheets" shown and enabled, or hidden
    std::function<void()> getTasks;             // the user's rights applied to menus and toolbar
    std::function<void(bool)> showSplash;       // the splash panel shown or hidden
    std::function<QRect()> splashArea;          // where the splash panel is on the screen; empty when hidden
    std::function<void(bool)> offline;          // the off-line label and picture shown or hidden
    std::function<void(const QString&)> segregationLabel;   // lbl_Segregate: caption, or hidden when empty
    std::function<void(bool)> logOutMenuEnabled;   // "Log-&out"
    std::function<void(bool)> assignMenuEnabled;   // "Assign Datasheets to Assets"
    std::function<void()> unloadChildWindows;   // every window but the main window, newest first
    // Before the session ends: each window that holds work not saved asked
    // once; false when one is kept (its Cancel), and nothing is to end.
    std::function<bool()> askWindowsToEnd;
    // A word while the program waits for another workstation (its
    // preparation of the database's tables, its index build), shown at once
    // without a window to answer; an empty text takes it away.
    std::function<void(const QString&)> waitNotice;
};
MainWindowActions& mainWindowActions();

// Runs one of the actions when it is bound.
inline void runAction(const std::function<void()>& action) {
    if (action) action();
}
inline void runAction(const std::function<void(bool)>& action, bool on) {
    if (action) action(on);
}

// The toolbar's three buttons on or off (a working window switches them off
// while it is open and on again when it closes).
inline void Toolbar_enabled(bool enabled) { runAction(mainWindowActions().toolbarEnabled, enabled); }

// The toolbar's state, to be put back as it was by a window that switches
// it off for a while (empty without a main window; restoring an empty state
// does nothing).
inline ToolbarState Toolbar_state() {
    const auto& a = mainWindowActions().toolbarState;
    return a ? a() : ToolbarState();
}
inline void Toolbar_restore(const ToolbarState& state) {
    const auto& a = mainWindowActions().restoreToolbar;
    if (a && !state.empty()) a(state);
}

} // namespace tsl::core
