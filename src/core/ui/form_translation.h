#pragma once
// The translation of a whole window into the current language when it loads.
#include <QString>

class QWidget;

namespace tsl::core {

// Translates the window's caption and the captions and tool tips of its
// labels, group boxes, buttons, check and option boxes, menu items and tabs,
// and the tool tips of its other controls (entry boxes, lists), into the
// current language. Does nothing in English or without a table.
void TranslateFormToLocal(QWidget* window);

// The same, called where a window loads: nothing happens in English.
void translateWindow(QWidget& window);

} // namespace tsl::core
