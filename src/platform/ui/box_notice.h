#pragma once
// What a box says when it refuses a key, or a text put into it at once,
// without taking the keys away from it. A modal message in the middle of
// typing takes the focus: a cell editor closes with half a number, a box
// selects what it holds again, and the next keys start a new number. The
// note here is a small window beside the box that takes neither the focus
// nor a key; the box keeps its edit, its caret and what was typed, and the
// next keys go on with it.
#include <QRect>
#include <QString>

class QWidget;

namespace tsl::platform {

// Says `text` in a note just under `box` (under `area` when given: a
// rectangle in the box's coordinates, such as a cell of a grid's viewport;
// above it where the screen has no room below), with the warning sound. One
// note is shown at a time: a new one replaces it. The next key typed
// anywhere in the program takes it away, and so do a click, the focus
// leaving the box for anything but its own menu, the box going, and its
// window moving, hiding or losing the activation.
void sayBeside(QWidget* box, const QString& text, const QRect& area = {});

// The note shown now (nullptr when none), its text and the box it is beside.
QWidget* shownNote();
QString shownNoteText();
QWidget* shownNoteBox();
// Takes the note away, if one is shown.
void hideNote();

} // namespace tsl::platform
