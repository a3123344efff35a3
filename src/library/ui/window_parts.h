#pragma once
// Pieces the library's windows share: their picture buttons, the etched rule
// under the buttons, the blue headings, their size on the screen, their
// translation, and the report of a batch that another user's change stopped.
#include "library/ui/pictures.h"

#include <QString>

class QFrame;
class QLabel;
class QToolButton;
class QWidget;

namespace tsl::library {

class BatchConflict;

// A button with a picture over its caption, 720 by 585 twips unless given
// (wider when its caption needs it).
QToolButton* pictureButton(QWidget* parent, const char* name, const char* caption, Picture pic, int width = 48,
                           int height = 39);
// The etched rule under a window's buttons.
QFrame* etchedRule(QWidget* parent);
// A dark blue bold heading ("Datasheets:").
QLabel* heading(QWidget* parent, const char* name, const char* caption);

// Translates a window's texts unless the language is English.
void translateWindow(QWidget* window);
// Sizes a window to shares of the screen's available width and height.
void sizeToScreen(QWidget* window, double widthShare, double heightShare);
// Moves a window over the middle of its parent's window.
void centerOnParent(QWidget* window);

// Tells the user that Save wrote nothing because a row was changed or
// deleted by another user meanwhile.
void reportConflict(const BatchConflict& conflict, QWidget* parent);

// The answer of a translated Yes/No/Cancel question.
enum class SaveAnswer { Yes, No, Cancel };
SaveAnswer askYesNoCancel(const QString& translatedText, const QString& translatedTitle, bool warningIcon,
                          QWidget* parent);

} // namespace tsl::library
