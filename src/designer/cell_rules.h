#pragma once
// What a step's test type means for its cells in the designer's step grid:
// which cells are greyed out and refuse edits, what a change of type empties,
// the checks when the cursor leaves a cell, and the reformatting of a step's
// numbers when its resolution changes. Plain functions on the step array, so
// that they are tested without a window.
#include "datasheet/model.h"

#include <QString>

namespace tsl::designer {

// The test type the cell rules see in a type cell: an empty (or unreadable)
// cell counts as 0, a Blank Line.
int ruleType(const ds::StepArray& a, int row);

// Whether the cell of a step of type `type` in column `col` is drawn in the
// disabled style and refuses edits. Columns 0 to 2 never are; a type outside
// 0 to 9 leaves every cell open.
bool cellDisabled(int type, int col);
inline bool cellDisabled(const ds::StepArray& a, int row, int col) {
    return cellDisabled(ruleType(a, row), col);
}

// Whether a text reads as a number in the user's form (DecimalSymbol as the
// separator). An empty text does not.
bool readsAsNumber(const QString& shown);

// Writes a new test type into a step and empties what that type does not
// use (a numeric type keeps a numeric test value and the limits it uses, a
// question keeps its text but not a number). Whether a value reads as a
// number is judged on the text as the grid showed it before the change. A
// code outside 0 to 9 is written and empties nothing. Columns 0 to 2 are
// never emptied.
void applyTestType(ds::StepArray& a, int row, int newType);

// ---- leaving a cell --------------------------------------------------------

struct LeaveCell {
    enum class Outcome {
        Move,          // the cursor may move (text possibly completed)
        Stay,          // the cell was emptied and the cursor stays
        AskDecimals,   // Resolution above 6: ask "Do you really want ..."
        TurZero,       // TUR of "0": warn, empty the cell, stay
        Refused,       // a value its cell does not take: say the cell's rule, stay
    };
    Outcome outcome = Outcome::Move;
    QString text;      // the cell's text afterwards
};

// The checks of a cell's text when the cursor is to leave it: a lone "-" in
// a number column is emptied and keeps the cursor; ".5", "-.5" and "5." are
// completed to "0.5", "-0.5" and "5.0" (with the given decimal symbol); a
// Resolution that is not a whole number of places up to ds::MaxResolution
// is refused (a stored step may hold one) and one above 6 wants a question;
// a TUR of exactly "0" is refused.
LeaveCell leaveCell(int col, const QString& text, const QString& decimalSymbol);

// The question asked before a Resolution above 6 is taken, in the user's
// language.
QString decimalsQuestion(const QString& text);

// ---- a new resolution ------------------------------------------------------

// A number written with exactly `places` decimals (none when places <= 0),
// rounded half away from zero on its decimal digits, "." as the separator.
QString fixedText(double value, int places);

// Rewrites a step's test value, and the limits its type uses (low for types
// 1 and 3, high for types 1 and 2), with `resolutionText` decimal places.
// Values that do not read as numbers keep their text. Input Value, TUR and
// Uncertainty are not touched.
void reformatForResolution(ds::StepArray& a, int row, const QString& resolutionText);

} // namespace tsl::designer
