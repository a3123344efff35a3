#pragma once
// Number masks as the program writes numbers for display: "#" stands for an
// optional digit and "0" for a required one.
#include "platform/decimal.h"

#include <QChar>
#include <QString>

namespace tsl::platform {

// The most decimal places a step's resolution asks for: a number keeps 15
// significant digits, so more places would only show digits that mean
// nothing (and a mask of a billion zeros would take all memory). The
// designer, the wizards and the datasheet import refuse a resolution above
// it; every number written by a resolution is written with at most this
// many places, whatever a stored step holds.
constexpr int MaxDecimalPlaces = 15;

// A count of decimal places read from a resolution, rounded half away from
// zero and held within 0 and MaxDecimalPlaces (not a number: 0).
int boundedPlaces(double places);

// The value written with a mask: the decimals after the mask's point are
// rounded to the number of "0" and "#" there, trailing zeros are kept only up
// to the number of "0"; the whole part has a leading zero only when the mask
// has a "0" before its point (VB masks give ".5" for "#.0"). The decimal
// point of the result is the given character.
QString formatWithMask(double value, const QString& mask, QChar decimalPoint = QLatin1Char('.'));
// The same for an exact number, rounded half away from zero to the mask's
// decimals (1.005 to "0.00" is 1.01): every figure of a verdict is written
// with it.
QString formatWithMask(const Decimal& value, const QString& mask, QChar decimalPoint = QLatin1Char('.'));

// The decimal places a mask allows: its "0" and "#" after the point.
int maskDecimals(const QString& mask);

// The value as the decimal text of its 15 significant digits (the way a
// number is written out as text), rounded half away from zero to `places`
// decimals: 1.005 (held in binary as 1.00499999...) to two places is 1.01.
// Written with exactly `places` decimals (none when places <= 0), "." as the
// separator; "-" only before a number that is not zero.
QString decimalText(double value, int places);
// The same as a number.
double roundDecimalText(double value, int places);

// The mask applied to the decimal text of the value: formatWithMask after
// roundDecimalText to the mask's decimals.
QString formatDecimalWithMask(double value, const QString& mask, QChar decimalPoint = QLatin1Char('.'));

// A text that opens with a number and goes on with words, as a step's
// uncertainty does ("0,002 mV, k=2", "± 0.5 %"): only its number is a
// number, the words stay as written, their "," and "." included.
//
// The number: after the blanks and signs (+, -, ±) that open the text,
// the digits and decimal signs ("." and ",", and `decimalSymbol` when it is
// another) up to the last digit; a sign after that digit is the words'
// ("5, k=2"). Length 0 when the text opens with no digit.
struct TextSpan {
    qsizetype from = 0;
    qsizetype length = 0;
};
TextSpan leadingNumberSpan(const QString& text, const QString& decimalSymbol = {});

// The text with its leading number (leadingNumberSpan) read with "." or ","
// and written with ".", the words as written: the stored form of such a
// text that a file or a database written under another locale holds with
// ",". A number of more than one decimal sign is kept as it is.
QString pointedLeadingNumber(const QString& text);

} // namespace tsl::platform
