#pragma once
// Number masks as the program writes numbers for display: "#" stands for an
// optional digit and "0" for a required one.
#include <QChar>
#include <QString>

namespace tsl::platform {

// The value written with a mask: the decimals after the mask's point are
// rounded to the number of "0" and "#" there, trailing zeros are kept only up
// to the number of "0"; the whole part has a leading zero only when the mask
// has a "0" before its point (VB masks give ".5" for "#.0"). The decimal
// point of the result is the given character.
QString formatWithMask(double value, const QString& mask, QChar decimalPoint = QLatin1Char('.'));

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

} // namespace tsl::platform
