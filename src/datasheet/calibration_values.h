#pragma once
// The values of a stored datasheet that a calibration cannot use: what the
// calibration window checks when it loads a datasheet, before any of it is
// laid out, so that no reading is judged against a value that is not one.
// A datasheet saved by the designer holds none; one written by an older
// program, a migration or a hand edit may.
//
// Per step: its test type is one of the ten; a step judged against limits
// (types 1 to 3) has a nominal and the limits its type reads, each a number
// in the stored form ("." as the decimal point, platform::Decimal::read),
// with no more digits in its exponent than a step's number cell takes, and
// a Resolution that is blank or a whole number of decimal places.
#include "datasheet/model.h"

#include <QList>
#include <QString>

namespace tsl::ds {

struct UnusableValue {
    enum class Kind {
        NoTestType,       // a test type that is none of the ten (or none at all)
        Missing,          // a number the step is judged by is empty
        NotANumber,       // "abc", "NaN", "0x10", " "
        DecimalComma,     // "1,5": a number stored with a comma
        ExponentDigits,   // "1e308"
        NotPlaces,        // a Resolution of "-1" or "abc"
    };
    Kind kind = Kind::NotANumber;
    int row = -1;
    StoredText label;     // the step's label
    int col = 0;          // the grid column (Col)
    QVariant stored;      // the value as stored (null: Null)
    bool operator==(const UnusableValue&) const = default;
};

// Every value of the datasheet's steps a calibration cannot use, by row and
// column; empty when the datasheet can be calibrated against.
QList<UnusableValue> unusableForCalibration(const Datasheet& datasheet);

// The notice that refuses the datasheet, translated: its name, one line per
// value (its row and label, the column's caption, the value as stored and
// why it cannot be used), and where to mend it.
QString unusableValuesNotice(const QString& datasheetName, const QList<UnusableValue>& values);

} // namespace tsl::ds
