#pragma once
// What a cell of the worksheet takes: the rules by the step's test type, in
// one place for every way a text enters a cell, a key typed or a text put in
// at once (a paste, a drop, the cell editor's own menu).
//
// - Numbers (types 1 to 3, and the actual value): digits, one decimal
//   separator (none when the step's resolution is "0") and a leading minus
//   sign, at most ReadingNumberLength characters in all. A reading takes no
//   more decimals than its step's resolution: it is judged and stored as
//   typed, never cut to a number the technician did not type.
// - Yes/no questions (4, 5): "Y" or "N".
// - Checks (6): toggled by C or the blank; nothing is put in.
// - Enter-text steps (9): any text up to what the results table keeps of a
//   reading.
// A selection is replaced, so a cell that breaks a rule can always be typed
// or pasted over.
#include "datasheet/cell_limits.h"

#include <QChar>
#include <QString>

namespace tsl::ws {

// The most characters of a number reading (the designer says which steps
// ask for more places than that leaves).
constexpr int ReadingNumberLength = ds::ReadingCharacters;
// The most characters of a text reading and of a note: what the results
// table's columns for them hold.
int readingTextLength();
int noteLength();

// How many decimals a number takes: any, or at most `most` (0: a whole
// number, no separator at all).
struct Decimals {
    int most = -1;
    static Decimals any() { return {}; }
    static Decimals upTo(int n) { return {n < 0 ? -1 : n}; }
    static Decimals whole(bool wholeNumbers) { return wholeNumbers ? upTo(0) : any(); }
    bool wholeNumbers() const { return most == 0; }
    bool limited() const { return most >= 0; }
};
// The decimals a reading of a step takes, from the step's resolution as the
// worksheet holds it ("3"): any when it is empty or no number.
Decimals readingDecimals(const QString& resolution);
// How many digits follow the decimal sign of a number text (either sign: a
// "." held in a "," language stands where the "," will be).
int decimalsIn(const QString& text);

enum class EntryKind {
    Number,
    YesNo,
    Check,
    Text,
    Free,   // blank lines and labels (their cells take no typing at all)
};
// The kind of a reading cell of a step of this test type.
EntryKind entryKind(int testType);

// A typed key in a number cell. LeadingMinus: the key itself is dropped and
// the text becomes withLeadingMinus(text, selection), the caret at its end.
// TooLong: a digit, the separator or the sign that the cell would take but
// that makes the number longer than it holds (the cell then says what it
// takes). TooManyPlaces: a digit or the separator that would give the number
// more decimals than it takes (placesRule says so).
enum class KeyVerdict { Accept, Refuse, LeadingMinus, TooLong, TooManyPlaces };
KeyVerdict numberKey(QChar key, const QString& text, int selectionStart, int selectionLength,
                     const QString& decimalSymbol, Decimals decimals);
// "-" followed by the text trimmed of blanks with every "-" removed. The
// selection goes first, as a typed digit replaces it: a minus typed over a
// whole reading (a cell's editor opens with its text selected) starts a new
// number; typed inside an entry it puts the sign before what was typed.
QString withLeadingMinus(const QString& text, int selectionStart = 0, int selectionLength = 0);

// Whether a text is a number reading (at least one digit, and no more
// decimals than it takes).
bool isNumberEntry(const QString& text, const QString& decimalSymbol, Decimals decimals);

// Which number a box or cell holds, so that a refusal names it: a reading of
// a unit, or the step's actual value (the Actual cell in the Set-Actual mode).
enum class NumberField { Reading, Actual };

// A text put into a cell at once, replacing the selection (or inserted at
// the caret when selectionLength is 0).
struct Insertion {
    bool accepted = false;
    QString text;      // the cell's new text
    int caret = 0;
    QString refusal;   // why it was refused, in the user's language (empty: nothing to say)
};
Insertion insertText(EntryKind kind, const QString& text, int selectionStart, int selectionLength,
                     const QString& inserted, const QString& decimalSymbol, Decimals decimals,
                     NumberField field = NumberField::Reading);
// What a number of this field takes, as a refusal says it.
QString numberRule(NumberField field, const QString& decimalSymbol, Decimals decimals);
// The refusal of a decimal past what a reading (or the actual value) takes.
QString placesRule(Decimals decimals, NumberField field = NumberField::Reading);
// What a number refused for its length adds when its step asks for more
// places than the number's characters leave (a reading of 10 characters on
// a step of 15 places): how many fit, and that the places not typed count
// as zeros. Empty when the places fit.
QString placesPastLengthRule(const QString& text, const QString& decimalSymbol, Decimals decimals);
// The refusal of a key that a yes/no step does not take.
QString yesNoRule();

} // namespace tsl::ws
