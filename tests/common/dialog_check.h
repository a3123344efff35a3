#pragma once
// Checks that a window shows its texts in full, in each language of the
// language file: what the dialog layout tests of every folder share.
#include "platform/prompter.h"

#include <QHash>
#include <QImage>
#include <QLocale>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QWidget;

namespace tsl::test {

struct Language {
    const char* name;   // CurrentLanguage
    int column;         // LanguageColumn
};
// The six languages of the language file, English first.
extern const Language kLanguages[6];

// Makes `l` the current language, loading the program's language file and
// Qt's own translation of it.
void switchTo(const Language& l);

// Sets QLocale's default to C for the test's time, whose short date names
// the month ("d MMM yyyy"), so that a test sees which month names a window
// shows; the default before comes back when it goes.
class ShortDatesNameTheMonth {
public:
    ShortDatesNameTheMonth() { QLocale::setDefault(QLocale::c()); }
    ~ShortDatesNameTheMonth() { QLocale::setDefault(before_); }
    ShortDatesNameTheMonth(const ShortDatesNameTheMonth&) = delete;
    ShortDatesNameTheMonth& operator=(const ShortDatesNameTheMonth&) = delete;

private:
    QLocale before_;
};

// The text controls (labels, buttons, group boxes, column captions, the
// items of plain lists) of `window` whose text is not shown in full: cut by
// the control's own size or by the window's edge; and the columns of lists
// and grids that lie beyond the list's edge while the window is narrower
// than the screen. With `cells`, also the cells of lists with columns and of
// grids whose text the column cuts. Each entry names the control, its text
// and the sizes.
QStringList clipped(QWidget* window, bool cells = false);

// Whether a one-line label of plain text cuts the top or the bottom of its
// letters off (the accent of "É" in a label only as high as its font's
// line): its text drawn as the label draws it, unclipped, has ink beyond the
// label's top or bottom edge. clipped() reports such labels too.
bool lettersCutOff(const QLabel* label);

// How often each colour stands in `area` of `image`, and the most common of
// them: the background of a box or a cell, where the text is what differs.
struct ColourCounts {
    QHash<QRgb, int> counts;
    QRgb background = 0;
};
ColourCounts colourCounts(const QImage& image, const QRect& area);

// Whether a line edit shows its text cut: what it draws of the text, read
// from its picture, is narrower or lower than the text drawn unclipped in its
// font (the beginning scrolled out of a box too narrow for it, the accent of
// an "É" above a box as high as its font's line).
bool textCutOff(QLineEdit* edit);

// The Alt letters ("&x") of `window` that reach nothing or the wrong control:
// two controls of the window (the titles of its menu bar, its buttons, check
// and option boxes, group boxes, tabs and the labels that lead to a box)
// sharing a letter, or two items of one of its menus; and a letter whose
// underline is lost in its tail (g, j, p, q, y) where its caption has a
// letter that no other holder takes. `outerTitles` are the
// menu titles of a window that shares the keys (the main window's, around a
// window inside it). Each entry names the letter and its holders.
QStringList mnemonicClashes(QWidget* window, const QStringList& outerTitles = {});

// The key Alt takes with a caption's letter ("Inse&rt": Qt::Key_R); none
// when the caption has no letter.
std::optional<Qt::Key> altKey(const QString& caption);

// The buttons and tabs of `window` that the user sees and that take no Alt
// letter: push buttons, tool buttons that show their text, the tabs of tab
// bars. Each entry names the control and its text.
QStringList buttonsWithoutLetter(QWidget* window);

// The menu titles and menu items of `window`'s menu bar that take no Alt
// letter. A greyed title of a menu bar needs none:
// it cannot be opened; nor does an item that inserts a sign. Each entry
// names the holder and its text.
QStringList itemsWithoutLetter(QWidget* window);

// The titles of the main window's menu bar, in the current language: they
// share the Alt keys of every window shown inside the main window.
QStringList mainMenuTitles();

// The texts `window` shows (its title, labels, buttons, boxes, tabs, menus,
// column captions, tips, list and box items) that are neither a text of the
// language file in the current language nor one of the texts that stay as
// they are in every language (names, units, numbers: kKeptTexts). Empty in
// English.
QStringList untranslatedTexts(QWidget* window);

// The texts of `texts` (messages, their titles, the flashes of a box: what
// a path shows beside the windows) that are not in the current language, as
// untranslatedTexts judges them. Empty in English.
QStringList untranslatedMessages(const QStringList& texts);

// Everything of `window`, as it shows now, that expectTextsInFull expects
// not to find: texts cut (clipped, with `cells`), Alt letters shared
// (mnemonicClashes, with the titles of a menu bar around it), buttons and
// tabs without one (buttonsWithoutLetter) and texts not in the current
// language (untranslatedTexts). `name` names the window in the dump of
// TESSALY_MNEMONIC_DUMP. For a window that a path opens (a dialog a command
// shows through the prompter), in each language.
QStringList windowFaults(QWidget* window, const QString& name, bool cells = false,
                         const QStringList& outerTitles = {});

// The letters of `message` as the real prompter shows it
// (platform::fillMessageBox), in the current language: a button without
// its letter, two buttons of one letter (mnemonicClashes,
// buttonsWithoutLetter), and its texts not in the current language
// (untranslatedTexts).
QStringList messageFaults(const platform::MessageRequest& message);

// Builds the window with `make` in each of the six languages (a fresh
// state, the language loaded, a scripted prompter for what the window may
// report), shows it (a dialog at the size the prompters open it at) and
// expects no text of it cut (a test failure names
// the controls; `cells` as for clipped), no Alt letter shared
// (mnemonicClashes; a window that is no dialog opens inside the main window
// and shares its menu bar's letters), no button or tab without its letter
// (buttonsWithoutLetter) and no text left in English (untranslatedTexts):
// windowFaults. With TESSALY_GRAB_DIR set the windows are saved as pictures.
void expectTextsInFull(const QString& name, const std::function<std::unique_ptr<QWidget>()>& make,
                       bool cells = false);

// With TESSALY_GRAB_DIR set, saves a picture of `w` there as
// name-language.png, to be looked at.
void grab(QWidget* w, const QString& name, const Language& l);
// With TESSALY_GRAB_DIR set and a screen to read (not the offscreen
// platform), saves a picture of the screen where `w`'s window stands,
// with the note beside a box (a window of its own) when one is shown, as
// name.png.
void grabScreen(QWidget* w, const QString& name);
// The same for a message as the program shows it (platform::fillMessageBox).
void grabMessage(const platform::MessageRequest& message, const QString& name, const Language& l);

} // namespace tsl::test
