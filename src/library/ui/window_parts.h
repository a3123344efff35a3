#pragma once
// Pieces the library's windows share: their picture buttons, the etched rule
// under the buttons, the blue headings, their size on the screen, their
// translation, and the report of a batch that another user's change stopped.
#include "library/batch_rows.h"
#include "library/ui/pictures.h"

#include <QApplication>
#include <QString>

class QFrame;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QWidget;

namespace tsl::library {

// The hourglass while it lives.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// A button with a picture over its caption, 720 by 585 twips unless given
// (wider when its caption needs it).
QToolButton* pictureButton(QWidget* parent, const char* name, const char* caption, Picture pic, int width = 48,
                           int height = 39);
// The row of buttons at the top of a window, beginning with "&Save" (tool
// tip "Save Datasheet") and "Cancel"; the window adds its own after them.
struct ButtonBar {
    QHBoxLayout* row = nullptr;
    QToolButton* save = nullptr;
    QToolButton* cancel = nullptr;
};
ButtonBar saveCancelBar(QWidget* window);

// The etched rule under a window's buttons.
QFrame* etchedRule(QWidget* parent);
// A dark blue bold heading ("Datasheets:").
QLabel* heading(QWidget* parent, const char* name, const char* caption);

// Gives a window the program's icon and translates its texts unless the
// language is English (what every window does when it loads).
void setUpWindow(QWidget* window);
// Sizes a window to shares of the screen's available width and height.
void sizeToScreen(QWidget* window, double widthShare, double heightShare);
// Moves a window over the middle of its parent's window.
void centerOnParent(QWidget* window);

// Writes the pending edits of a window's rows. A row changed by another user
// meanwhile is reported as such, any other failure under the procedure's
// name; then nothing is written and false is returned.
bool writeBatch(BatchRows& rows, const BatchRows::Target& target, QWidget* window, const QString& procedure);

// The answer of a translated Yes/No/Cancel question.
enum class SaveAnswer { Yes, No, Cancel };
SaveAnswer askYesNoCancel(const QString& translatedText, const QString& translatedTitle, bool warningIcon,
                          QWidget* parent);

} // namespace tsl::library
