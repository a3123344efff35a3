#pragma once
// The look of the results viewer's windows: sizes of the design in twips,
// the blue captions and the pictures of the buttons, drawn by the program.
#include <QIcon>

class QLabel;
class QWidget;

namespace tsl::viewer {

// Sizes of the design are in twips; 15 twips make a pixel at 96 dots an inch.
constexpr int tw(int twips) { return (twips + 7) / 15; }

// A caption in blue text.
QLabel* blueLabel(const char* objectName, const char* text, QWidget* parent);

} // namespace tsl::viewer

namespace tsl::viewer::icons {

enum class Picture {
    NewViewer,        // a window with a plus
    Cascade,          // two windows overlapping
    TileVertically,   // two windows one above the other
    TileHorizontally, // two windows side by side
    Refresh,          // a circular arrow
    Autosize,         // a column with arrows to both sides
    AddView,          // a list with a plus
    SaveView,         // a disk
    DeleteView,       // a cross
};

QIcon icon(Picture p);

} // namespace tsl::viewer::icons
