#pragma once
// Text dragged onto a line edit and dropped, handed to a function that
// checks it, in place of the line edit's own insertion: for the event filter
// of an editor whose text follows rules (a grid's cell editor).
#include <QString>

#include <functional>

class QEvent;
class QLineEdit;

namespace tsl::platform {

// When `event` is a drag of text entering or moving over `edit`, or its drop,
// takes it: the drag is accepted when it carries text, and a drop calls
// `insert` with the text and the position in the text where it landed (the
// selection cleared first). True when the event was one of these, so that the
// filter ends it there.
bool takeTextDrop(QLineEdit* edit, QEvent* event, const std::function<void(const QString& text, int at)>& insert);

} // namespace tsl::platform
