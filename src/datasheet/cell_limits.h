#pragma once
// What a step cell takes, whichever way a value comes into it: the keys
// typed into the designer's grid (designer/key_filter.h asks these rules of
// the text a key would leave), a paste or a drop into a cell, the Import
// and Paste Datasheet commands, and the Check command. A value longer or
// more precise than its cell takes is named and refused on every one of
// these ways, never cut and never stored.
#include "datasheet/model.h"
#include "platform/number_mask.h"

#include <QList>
#include <QString>
#include <optional>

namespace tsl::ds {

// What a cell of the column takes for a step of type `type` (0 for an empty
// type cell): any text, nothing, a number (digits, the decimal symbol, a
// leading minus and an exponent), the Input Value's digits and decimal
// symbol, or digits alone (the Resolution).
enum class CellRule { Any, None, Number, InputValue, Digits };
CellRule cellRule(int col, int type);

// The most digits of a number in a cell (the zeros that end its decimals
// aside: a step of 15 places writes 10 as "10.000000000000000"): what a
// number keeps exactly, so that the number calculated with is the number
// typed; and the most digits of its exponent, so that the number is never
// beyond what a number holds.
constexpr int NumberCellDigits = 15;
constexpr int NumberExponentDigits = 2;

// The most decimal places a step's Resolution asks for.
constexpr int MaxResolution = platform::MaxDecimalPlaces;

// The most characters of a number reading in the calibration window's
// reading cell: fewer than a step of many places may need ("10." and 15
// places are 18).
constexpr int ReadingCharacters = 10;

// The most characters a cell of the column holds: what its stored column
// holds (stepColumnSize), the Resolution 9 digits (its places are held to
// MaxResolution besides); 0 for the type column, which takes no typing.
int cellMaxLength(int col);

// Characters as the engines count them: a character outside the basic
// plane is one, not two.
int characterCount(const QString& text);

// A value that goes past what its cell takes.
struct CellExcess {
    enum class Kind {
        Length,           // more characters than the cell holds
        Digits,           // a number of more digits than a number keeps exactly
        ExponentDigits,   // an exponent of more digits than NumberExponentDigits
        Places,           // a Resolution of more decimal places than MaxResolution
        NotPlaces,        // a Resolution that is not a whole number of places
        ReadingPlaces,    // more places than a reading of the step holds (said, not refused)
    };
    Kind kind = Kind::Length;
    QString found;        // the length or the digits it has, or the Resolution as written
    int most = 0;         // the most the cell takes
    int row = -1;         // the step's row (-1: none named)
    StoredText label;     // the step's label
    int col = 0;          // the grid column (Col)
    bool operator==(const CellExcess&) const = default;
};

// What the cell's rules refuse in a whole value (its stored or its shown
// form alike) of a cell of the column for a step of type `type`: the
// Resolution is a whole number of places up to MaxResolution, no value is
// longer than its cell holds, and a number cell's number has no more digits
// than NumberCellDigits (the zeros that end its decimals aside), its
// exponent no more than NumberExponentDigits.
// Nothing for a value the cell takes (an empty one included).
std::optional<CellExcess> cellExcess(int col, int type, const QString& text);

// What the Resolution takes, translated, as the designer's cell and both
// wizards say it: "Resolution takes a whole number of decimal places from 0
// to 15."
QString resolutionRule();
// The same refusal of a wizard's Resolution box: nothing when its text is
// blank or a whole number of places the Resolution takes, else the rule.
std::optional<QString> wizardPlacesRefusal(const QString& box);

// A step judged against limits whose readings cannot be typed at all its
// places: a reading between its limits (and of its nominal), written with
// the step's decimal places, a sign where the number is negative, takes more
// than ReadingCharacters characters. The excess is the Resolution's: the
// places it asks for (`found`) and the most a reading of the step holds
// (`most`). Nothing for a step any reading of which fits, or that has no
// whole number of places.
std::optional<CellExcess> readingPlacesExcess(const Step& step);
// What such an excess says, translated: "15 decimal places, a reading of
// this step holds at most 8 in its 10 characters".
QString readingPlacesText(const CellExcess& excess);
// Such a step is allowed (the readings of a 15-place step are typed with
// fewer places and judged padded with zeros), but the designer says so
// wherever steps are made: the notice naming every step of rows [from, to)
// (to -1: to the last) whose readings cannot hold its places, translated;
// nothing when there is none.
std::optional<QString> readingPlacesNotice(const StepArray& steps, int from = 0, int to = -1);

// What the cell's rules refuse in the value of the step at row `r`, column
// `col` (cellExcess for the step's type), named with its row, label and
// column.
std::optional<CellExcess> stepCellExcess(const StepArray& steps, int r, int col);

// Every value of the steps of rows [from, to) (to -1: to the last) that its
// cell refuses, by row and column (stepCellExcess).
QList<CellExcess> cellExcesses(const StepArray& steps, int from = 0, int to = -1);

// One line per value, translated: the row and label of its step, the
// column's caption and what goes past the cell ("Row 2 (1.02), Test Value:
// 70 characters, at most 64"); the lines joined by CR LF.
QString cellExcessLines(const QList<CellExcess>& values);

} // namespace tsl::ds
