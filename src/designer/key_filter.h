#pragma once
// The keys of the designer's step grid as plain decisions: the character
// filter by column and test type, the shortcut keys of the grid, the keys of
// the test-type list and what a paste or a drop may put into a cell. The
// window asks these functions and acts on the answer.
#include "datasheet/cell_limits.h"

#include <QChar>
#include <QString>
#include <Qt>
#include <optional>

namespace tsl::designer {

// Backspace as a character.
inline constexpr QChar Backspace = QChar(8);

// The most characters a cell of the column may hold (ds::cellMaxLength).
int columnMaxLength(int col);

enum class CharVerdict {
    Accept,
    Refuse,
    // A "-" in a number cell: the text becomes "-" and the text without any
    // "-" (leadingMinus), the caret at its end; the character itself is
    // dropped.
    LeadingMinus,
    // Refused because the cell already holds as many characters as its
    // stored column: the window says so (a refusal of any kind is said).
    TooLong,
    // Refused because the number would hold more digits than a number keeps
    // exactly (15), or its exponent more than 2: the window says so.
    TooManyDigits,
};

// The rules of a cell are the datasheet's (datasheet/cell_limits.h), which
// an import, a paste and the Check command keep too.
using ds::CellRule;
using ds::cellRule;
using ds::NumberCellDigits;
using ds::NumberExponentDigits;

// Whether a character typed into the cell being edited is taken. `type` is
// the step's test-type code (an empty type cell: 0); `editText` and
// `selectionLength` describe the editor before the character. Columns:
// step, description and uncertainty take anything; the type column nothing;
// Input Value digits, Backspace and the decimal symbol; Resolution digits
// and Backspace; the two Units columns anything for types 1 to 3 and
// nothing (Backspace included) for the others; Test Value, the limits and
// TUR the number rule for types 1 to 3 (digits, one DecimalSymbol, a minus
// sign kept in front, and an exponent: E after the number, then an optional
// "-" and digits) and anything for the others. The text the key leaves (the
// character in place of the selection, or at the end) must keep the cell's
// limits (ds::cellExcess): longer than its stored column is TooLong, a digit
// past a number's digits TooManyDigits, and a digit that would make the
// Resolution more than ds::MaxResolution places is refused.
CharVerdict filterChar(int col, int type, QChar ch, const QString& editText, int selectionLength,
                       const QString& decimalSymbol);

// "-" followed by the text trimmed of blanks with every "-" removed but an
// exponent's sign (the one right after its E).
QString leadingMinus(const QString& editText);

// Text typed at once (a paste or a drop) into a cell being edited: each
// character in turn through filterChar at the caret, replacing the selection
// first. The new text and caret, or nullopt when any character is refused
// (`refusal`, when given, then says how: Refuse or TooLong).
struct TypedText {
    QString text;
    int caret = 0;
};
std::optional<TypedText> typeText(int col, int type, const QString& editText, int selectionStart,
                                  int selectionLength, const QString& insert, const QString& decimalSymbol,
                                  CharVerdict* refusal = nullptr);

// ---- shortcut keys of the grid ---------------------------------------------

enum class GridKeyAction {
    None,
    CommitAndStay,   // Enter in the Uncertainty column
    AsTab,           // Enter elsewhere: handed on as Tab (Shift+Enter as Shift+Tab)
    CopyDatasheet,   // Ctrl+P
    Append,          // Ctrl+A
    Insert,          // Ctrl+I, while the Insert button is enabled
    Duplicate,       // Ctrl+T
    Delete,          // Ctrl+D
    Multiply,        // Ctrl+8 of the main keyboard
};
struct GridKeyDecision {
    GridKeyAction action = GridKeyAction::None;
    // True when the key ends here; otherwise it goes on to the grid.
    bool consumed = false;
};

// A key pressed in the grid or in its cell editor. Ctrl means Ctrl alone
// (Shift or Alt held too makes no shortcut); the keypad's 8 is no shortcut.
GridKeyDecision gridKeyDown(int key, Qt::KeyboardModifiers modifiers, int currentCol, bool insertEnabled);

// ---- keys of the test-type list --------------------------------------------

enum class ListKeyAction {
    None,      // the list's own meaning (arrows move the selection)
    Choose,    // Enter or Tab: the selected type is written
    Restore,   // Escape: back to the type in force, nothing written
    Left,      // to the description, nothing written
    Right,     // to the test value (or input value), nothing written
};
ListKeyAction listKey(int key);

} // namespace tsl::designer
