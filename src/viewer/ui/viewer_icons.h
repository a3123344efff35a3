#pragma once
// The pictures of the results viewer's buttons, drawn by the program.
#include <QIcon>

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
