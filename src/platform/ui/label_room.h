#pragma once

class QLabel;

namespace tsl::platform {

// A label is as high as its font's line, and in some fonts an accented
// capital ("É") reaches above that line: the label would cut the accent off
// and "État" would read "Etat". A one-line label whose text does so gets the
// room, above and below, for the text to stand whole in its middle; any
// other label is left as it is.
void roomForAccents(QLabel* label);

} // namespace tsl::platform
