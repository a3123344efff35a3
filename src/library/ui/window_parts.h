#pragma once
// Pieces the library's windows share: their picture buttons, the etched rule
// under the buttons, the blue headings, their size on the screen, their
// translation, and the report of a batch that another user's change stopped.
#include "library/batch_rows.h"
#include "library/ui/pictures.h"
#include "platform/prompter.h"

#include <QApplication>
#include <QString>
#include <functional>

class QFrame;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace tsl::platform { class Database; }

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
// The top of a window: the window laid out as a column (4-pixel margins and
// spacing) headed by a row of buttons beginning with "&Save" (tool tip "Save
// Datasheet") and "Cancel". The window adds its own buttons to `row`, then
// calls endButtonBar and goes on filling `column`.
struct ButtonBar {
    QWidget* window = nullptr;
    QVBoxLayout* column = nullptr;
    QHBoxLayout* row = nullptr;
    QToolButton* save = nullptr;
    QToolButton* cancel = nullptr;
};
ButtonBar saveCancelBar(QWidget* window);
// Ends the row of buttons (they stand at its left) and puts the etched rule
// under it.
void endButtonBar(const ButtonBar& bar);
// The funnel button that shows and hides a grid's filter bar (checkable);
// without a caption it shows its picture alone.
QToolButton* filterButton(QWidget* parent, const char* name, const char* caption, int width = 48, int height = 39);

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
// Opens a window modally, unless its load refused the user (it then has
// said why and is not shown).
template <class Window>
void showIfLoaded(QWidget* parent) {
    Window w(parent);
    if (w.loaded()) platform::prompter().exec(w);
}

// What a window's save wrote: every pending row, all but the rows another
// user saved or deleted since the list was read (named in one message; they
// now show what is stored), or nothing (a failure, reported under the
// procedure's name).
enum class Written { All, Partly, Nothing };
// Writes the pending edits of a window's rows through the window's save
// procedure (saveApprovals) on the main connection.
Written writeBatch(const std::function<SkippedRows(platform::Database&)>& save, QWidget* window,
                   const QString& procedure);
// The same for a save taken apart (assignmentWrite): `take` checks the
// user's right and takes the pending edits of `rows`. A write of at least
// rowsWrittenWithProgress() rows runs on a connection of its own with the
// window of its progress (BatchWriteProgress, through the prompter); a
// smaller one on the main connection at once.
Written writeRows(BatchRows& rows, const std::function<BatchWrite()>& take, QWidget* window, const QString& procedure);
// The message that names the rows a save left: each with who saved it when,
// under a heading and above a closing line (English: translated here).
QString skippedRowsText(const SkippedRows& skipped, const QString& heading, const QString& closing);
int rowsWrittenWithProgress();
// Tests: another number of rows (0 restores the default).
void setRowsWrittenWithProgress(int rows);

// The answer of a translated Yes/No/Cancel question.
enum class SaveAnswer { Yes, No, Cancel };
SaveAnswer askYesNoCancel(const QString& translatedText, const QString& translatedTitle, bool warningIcon,
                          QWidget* parent);

} // namespace tsl::library
