#pragma once
// What an entry box takes besides its keys, and how it names itself when it
// refuses something: a text dragged onto a line edit and dropped, or pasted,
// handed to a function that checks it in place of the line edit's own
// insertion (for the event filter of an editor whose text follows rules: a
// grid's cell editor, a number box); the rule of a box of one line and what
// it says; the keypad's decimal key typed as the user's decimal symbol; and
// the caption a box is named by in its refusals.
#include "platform/typed_text.h"

#include <QString>

#include <functional>

class QEvent;
class QKeyEvent;
class QObject;
class QLineEdit;
class QMenu;
class QPoint;
class QWidget;

namespace tsl::platform {

// When `event` is a drag of text entering or moving over `edit`, or its drop,
// takes it: the drag is accepted when it carries text, and a drop calls
// `insert` with the text and the position in the text where it landed (the
// selection cleared first). True when the event was one of these, so that the
// filter ends it there.
bool takeTextDrop(QLineEdit* edit, QEvent* event, const std::function<void(const QString& text, int at)>& insert);

// Every way a text enters `edit` at once besides typing, handed to `insert`
// in place of the line edit's own insertion: the paste keys, the Paste of the
// line edit's own context menu (its other entries as they are), a drop and
// the middle button where the system keeps a selection. `insert` gets the
// text and where it goes (-1: over the selection or at the caret). The menu
// is made a child of `edit`, named `menuName`, its Paste "edit-paste", and is
// shown by `popup` (QMenu::popup when empty). True when the event was one of
// these, so that the filter ends it there.
//
// `insert` runs inside the line edit's handler (its menu's action among
// them): anything it shows that takes the focus (a message box, a dialog)
// must be deferred, or the line edit and its menu may be deleted under it.
bool takeTextInsertion(QLineEdit* edit, QEvent* event, const std::function<void(const QString& text, int at)>& insert,
                       const QString& menuName = {},
                       const std::function<void(QMenu*, const QPoint&)>& popup = {});

// Makes `edit` take every text that enters it at once (the ways of
// takeTextInsertion) as if it were typed key by key through `rule`, the
// box's own rule for a typed key: a text it takes replaces the selection as
// one edit (textEdited is emitted, one undo takes it back); a text it
// refuses, or one longer than the box holds, leaves the box as it was, with
// the warning sound. Blanks and line ends around the text are dropped first
// when `trimBlanks` (a number or a date copied from elsewhere often carries
// them), else only line ends. The filter is a child of `edit`; a filter
// installed on `edit` after it sees the events first. `refused`, when given,
// is called for a refused text in place of the warning sound (after the
// handler that took the text has returned is its own affair).
void takeOnlyTypedText(QLineEdit* edit, KeyRule rule, bool trimBlanks = true, const QString& menuName = {},
                       std::function<void()> refused = {});

// The rule of a box of one line of text: any character that typing puts
// there (no tab, no line break, no other control character; the box's own
// length limit holds). For a text box whose paste and drop would otherwise
// take what no key types. A text refused says beside the box what it takes
// (oneLineRule), naming the box by its caption (boxCaption).
void takeOnlyOneLine(QLineEdit* edit, const QString& menuName = {});
// Makes a key typed into `edit` beyond its length say so (sayOneLineRule)
// in place of vanishing, as QLineEdit drops it.
void sayKeysPastLength(QLineEdit* edit);
// Says beside the box (box_notice.h) what the box of one line takes
// (oneLineRule with its caption and `length`, -1: the box's own length).
void sayOneLineRule(QLineEdit* edit, int length = -1);

// What a box of one line of text named `name` takes, as its refusal says
// it: one line, no tab or line break, at most `length` characters (a length
// of 0 or QLineEdit's default names no count).
QString oneLineRule(const QString& name, int length);

// The numeric keypad's decimal key types the user's decimal symbol in a
// number box, whatever the keyboard layout gives that key ("." or ","): when
// `event` is that key typing something else, the same key typing `symbol`
// is sent to `target` in its place and true is returned (the caller ends
// the event there).
bool retypeKeypadDecimal(QObject* target, const QKeyEvent* event, const QString& symbol);

// The other decimal sign in a number box: where the box's numbers take
// `symbol()` ("," or "."), the other of the two typed into `edit` is neither
// dropped (the digits around it would join into another number) nor taken
// for the separator (it may have meant thousands). It stays in the box,
// marked, and the note beside the box says why (otherDecimalSignRule). The
// same holds for a sign the box's rule refuses as the separator where it is
// typed (a second one, one in a whole number or in an exponent, one past the
// box's length): it stays, marked, and the note says the box's rule
// (`ruleText`) and that the sign is to be mended (refusedSignRule). So no
// key after a refused sign joins two parts of a number into another one.
// The entry does not end while a sign is held: Return, Enter, Tab, the
// arrows up and down and the focus leaving (for anything but the box's own
// menu) are held, with the note again; nothing reads the box as a number
// meanwhile (holdsOtherDecimalSign: a grid's delegate writes nothing, a
// dialog takes no value). It is mended by deleting it or typing over it, or,
// for the other sign, by typing the separator right after it, which takes
// its place (`1 0 . , 5` is 10,5). The keypad's decimal key types the
// separator as before. `takesKey` is the box's own rule for a key typed over
// the selection of a text; while a sign is held, a digit goes in where the
// rule would take it with the other sign in the separator's place, or with
// a refused sign left out (a rule that refuses it, with `ruleText`, is
// said).
using TakesKey = std::function<bool(QChar key, const QString& text, int start, int length)>;
void holdOtherDecimalSign(QLineEdit* edit, std::function<QString()> symbol, TakesKey takesKey,
                          std::function<QString()> ruleText = {});
// A key that the box's owner refuses because the entry would otherwise end
// with a number the user did not type (a digit past the places a reading
// takes: refused and gone, the reading judged would be the cut one): it is
// held in `edit` as a refused sign is (holdOtherDecimalSign must guard the
// box), typed at the caret or over the selection, marked, with `rule` and
// refusedSignRule's mend said beside the box; the entry does not end until
// it is deleted or typed over. With a sign or key held already nothing is put
// in and `rule` alone is said. Returns whether the key is held.
bool holdRefusedKey(QLineEdit* edit, const QString& key, const QString& rule);
// Puts the guard of holdOtherDecimalSign first again among `edit`'s event
// filters, for a window that installs a key filter of its own on the box
// after the box made its guard: that filter would otherwise see a decimal
// sign before the guard can hold it.
void signGuardFirst(QLineEdit* edit);
// Whether `edit` holds a decimal sign or a refused key, marked (nothing may
// take its text as a number).
bool holdsOtherDecimalSign(const QWidget* edit);
// Says beside `edit` why its entry cannot end, and gives it the focus back.
// For a grid that closes a cell's editor without its focus leaving (a click
// on another cell), and for a dialog's OK. Nothing for a box that
// holdOtherDecimalSign does not guard (it holds no sign).
void sayOtherDecimalSign(QLineEdit* edit);
// What the note says: the box's numbers take `symbol`, and the other sign,
// marked, is to be mended before the entry ends.
QString otherDecimalSignRule(const QString& symbol);
// What the note says of a sign the box refuses: the box's rule, and that the
// marked sign is to be mended before the entry ends.
QString refusedSignRule(const QString& rule, const QString& sign);
// The most characters `edit` takes, a held sign not counted (a full box
// holds one all the same).
int lengthWithoutHeldSign(const QLineEdit* edit);

// The label that names a box in what the box says: `caption` (its text is
// read when the box speaks, so a translated caption is said translated).
void setBoxCaption(QWidget* box, const QWidget* caption);
// The box's name: the text of the label set by setBoxCaption, else of a
// label whose buddy the box is, without its "&" and a closing ":"; "This
// box" when it has none.
QString boxCaption(const QWidget* box);

} // namespace tsl::platform
