#pragma once
// A window that may hold work not yet saved: readings in a calibration
// window, a datasheet in the designer, an instruction document, ticks in
// the approval manager or the Assign window. Every way of ending the
// program or the session (the main window's close box, File > Exit,
// Log-out, the desktop session's end) asks each such window once, before
// anything ends, and ends nothing when one of them is kept.
namespace tsl::core {

class WorkWindow {
public:
    virtual ~WorkWindow() = default;

    // Whether the window holds work not saved now.
    virtual bool holdsWork() const = 0;

    // Asks the user about the work not saved, as closing the window does,
    // but does not close it. True when the window may go: nothing to keep,
    // saved now, or dropped by the user's No. False keeps the window and its
    // work: Cancel, or a save that did not complete.
    virtual bool mayEnd() = 0;
    // Lets go of the work the user agreed to drop, once every window has
    // agreed to end, so that the window then closes without asking again.
    virtual void dropWork() = 0;
};

} // namespace tsl::core
