#pragma once

class QLabel;
class QWidget;

namespace tsl::platform {

// A label is as high as its font's line, and in some fonts an accented
// capital ("É") reaches above that line: the label would cut the accent off
// and "État" would read "Etat". A one-line label whose text does so gets the
// room, above and below, for the text to stand whole in its middle; any
// other label is left as it is.
void roomForAccents(QLabel* label);

// The width a window needs for its title bar to show its title whole: the
// title in the bold letters window managers draw it in (at least 11
// points), with room for the bar's icon, three buttons and margins. Every
// window opens at least this wide (placeOverOwner for a dialog the user may
// widen; a window of a fixed size makes itself so wide).
int titleBarWidth(const QWidget& window);

} // namespace tsl::platform
