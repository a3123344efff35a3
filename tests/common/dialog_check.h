#pragma once
// Checks that a window shows its texts in full, in each language of the
// language file: what the dialog layout tests of every folder share.
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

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

// Builds the window with `make` in each of the six languages (a fresh
// state, the language loaded, a scripted prompter for what the window may
// report), shows it (a dialog at the size the prompters open it at) and
// expects no text of it cut (a test failure names
// the controls; `cells` as for clipped). With TESSALY_GRAB_DIR set the windows are saved as pictures.
void expectTextsInFull(const QString& name, const std::function<std::unique_ptr<QWidget>()>& make,
                       bool cells = false);

// With TESSALY_GRAB_DIR set, saves a picture of `w` there as
// name-language.png, to be looked at.
void grab(QWidget* w, const QString& name, const Language& l);

} // namespace tsl::test
