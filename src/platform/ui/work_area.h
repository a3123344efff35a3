#pragma once
// The work area a window may take on its screen (the screen less the
// desktop's panels) and the rules that keep every window of the program on
// it, also on a small laptop's screen (1024 by 576 logical pixels: 1280 by
// 720 at 125 %): a window is never larger than the area with its frame, lies
// wholly on it, and a dialog whose contents need more room than the area
// gives shows them in a part that scrolls, its buttons and boxes all within
// reach.
#include <QMargins>
#include <QRect>
#include <QSize>

class QDialog;
class QWidget;

namespace tsl::platform {

// The work area of the screen `window` is on (the primary screen's when it
// is on none yet).
QRect workArea(const QWidget* window);

// The margins a window manager's frame adds around a window of the program:
// the window's own once it is shown framed, else those of another window of
// the program shown framed (the window's owner, the active window, the main
// window: one window manager frames them alike), else none.
QMargins frameMargins(const QWidget* window);

// The room a window's client area may take: the work area less its frame.
QSize clientRoom(const QWidget* window);

// A top-level window no larger than the work area with its frame (down to
// its least size) and moved so that its frame lies on it. A maximised or
// full-screen window is left to the window manager.
void keepOnWorkArea(QWidget& window);

// A window that shows more of itself while it is open (an Options button
// that unfolds a part below) grows to what its contents then need, as far
// as the work area allows, and stays on it. Qt's own printer dialog does not
// (its options' captions were cut).
void growWithContents(QWidget& window);

// When the least size of a dialog's contents exceeds `room`, its contents
// go into a part that scrolls (in both directions), so that the dialog can
// be as small as the room while every control stays within reach: a
// control that takes the focus is scrolled into view. True when the
// contents scroll (also when they did already).
bool scrollWhenLarger(QDialog& dialog, QSize room);

} // namespace tsl::platform
