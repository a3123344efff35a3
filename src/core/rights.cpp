/*
 * Turns a user's task-permission mask text into binary digits and answers right checks: taskDigits
 * reads the mask through leadingNumber and Num2Bin, readableTaskDigits gives ten zeros where the
 * mask overflows 16 bits, and taskGranted tests one digit of the result.
 */
#include "core/rights.h"

#include "core/numbers.h"
#include "platform/failure.h"

namespace tsl::core {

QString taskDigits(const QString& taskPermission) {
    // The mask is a 16-bit integer, as the rights have always been read.
    if (!taskMaskReadable(taskPermission)) throw platform::Failure(platform::ErrOverflow, QStringLiteral("Overflow"));
    // Mask 516 gives "1000000100": digit 1 (512) and digit 8 (4) are granted.
    return Num2Bin(int(qint16(leadingNumber(taskPermission))), 10);
}

bool taskMaskReadable(const QString& taskPermission) {
    const double v = leadingNumber(taskPermission);
    return v <= 32767 && v >= -32768;
}

QString readableTaskDigits(const QString& taskPermission) {
    return taskMaskReadable(taskPermission) ? taskDigits(taskPermission) : QString(10, QLatin1Char('0'));
}

bool taskGranted(const QString& digits, int digit) {
    // Digits are counted from 1; a digit outside the text is not granted.
    return digit >= 1 && digit <= digits.size() && digits.at(digit - 1) != QLatin1Char('0');
}

bool mayUpdateI4241(double level, const QString& slevels) {
    if (slevels.isEmpty()) return level >= 4;
    int lowest = 0;
    if (slevels == QLatin1String("123") || slevels == QLatin1String("12") || slevels == QLatin1String("1")) lowest = 1;
    else if (slevels == QLatin1String("23") || slevels == QLatin1String("2")) lowest = 2;
    else if (slevels == QLatin1String("3")) lowest = 3;
    return lowest > 0 && level >= lowest;
}

void requireRight(bool granted) {
    if (!granted) throw platform::Failure(platform::ErrPermissionDenied, QStringLiteral("Permission denied"));
}

} // namespace tsl::core
