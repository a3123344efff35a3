#pragma once
// The arithmetic of averaging readings and of actual test values, as plain
// functions of their texts: the dialogs and the worksheet commands call them,
// and tests check them without a window.
#include "platform/decimal.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

namespace tsl::ws {

// ---- Averaging ---------------------------------------------------------------

// The mask of the averaging dialog's reading box for a step: the actual
// value's mask at the step's decimal places (at least as many decimals as
// the places, when they are above 0), without a minus, with one more
// optional digit, and always a units digit: 0.05, never .05.
QString averagingMask(const QString& actual, const QString& resolution);

// The readings (as typed, with `decimalSymbol`) that are numbers, in order,
// exactly: the mean and the deviation are both taken over exactly these.
std::vector<platform::Decimal> readingValues(const QStringList& readings, const QString& decimalSymbol);

// The mean of the readings, exactly, rounded half away from zero to the
// mask's decimals and written with the mask and `point` as decimal point;
// empty with fewer than two readings that are numbers.
QString averageText(const QStringList& readings, const QString& mask, QChar point, const QString& decimalSymbol);

// The sample standard deviation of the readings, from their exact values,
// rounded half away from zero to five places and written "#0.0####" with
// `decimalSymbol`; empty with fewer than two readings that are numbers.
QString standardDeviationText(const QStringList& readings, const QString& decimalSymbol);

// ---- Actual values -------------------------------------------------------------

// The number a stored text opens with ("." decimal point), exactly; 0 when
// there is none.
platform::Decimal storedValue(const QString& text);

// The number format of a step's actual value and shifted limits: "0." and
// as many zeros as its decimal places (at most platform::MaxDecimalPlaces,
// whatever the stored step asks for), else the mask of its low limit.
QString stepFormat(const QString& resolution, const QString& lowLimit);

// The masks of the Set Actual dialog's box for a nominal and a resolution
// (an empty resolution: a free format): the nominal's whole part, always
// with a units digit (0,5, never ,5), and as many decimals as the larger of
// the resolution and the nominal's own.
struct EntryMasks {
    QString display;
    QString edit;
};
EntryMasks actualEntryMasks(const QString& nominal, const QString& resolution);
// The decimals an actual value of a step takes, however it is typed (the
// Set Actual box, the Actual cell of the Set-Actual mode): those of
// actualEntryMasks.
int actualPlaces(const QString& nominal, const QString& resolution);

// The format of a step's actual value and shifted limits as they are
// judged: `format` (stepFormat), with more decimals ("#") where a number
// the limits are shifted from or by has more (the limits, the nominal and
// the actual value, either decimal sign), at most MostJudgedDecimals. So a
// limit shown, stored and printed is the limit a reading is judged against,
// never one rounded to the step's places, which could show a reading on it
// as failed.
constexpr int MostJudgedDecimals = 14;
QString judgedFormat(const QString& format, const QStringList& numbers);

// The offset an actual value gives a step: actual minus nominal, exactly,
// as the limits are shifted.
platform::Decimal actualOffset(const platform::Decimal& actual, const QString& nominalStored);

// The texts a step shows with an actual value set: the test value ("@",
// the actual in the step's format, the units) and the limits shifted by the
// offset (type 1 both, type 2 the high one, type 3 the low one; other types
// none). Numbers carry `point`.
struct ShiftedStep {
    QString testValue;
    QString limits;     // empty: the limits stay as they are
};
ShiftedStep shiftedStep(int type, const platform::Decimal& actual, const QString& units, const QString& lowStored,
                        const QString& highStored, const platform::Decimal& offset, const QString& format,
                        QChar point);

} // namespace tsl::ws
