#include "core/rights.h"

#include "core/numbers.h"
#include "platform/failure.h"

namespace tsl::core {

QString taskDigits(const QString& taskPermission) {
    // The mask is a 16-bit integer, as the rights have always been read.
    const double v = leadingNumber(taskPermission);
    if (v > 32767 || v < -32768) throw platform::Failure(platform::ErrOverflow, QStringLiteral("Overflow"));
    return Num2Bin(int(qint16(v)), 10);
}

bool taskGranted(const QString& digits, int digit) {
    return digit >= 1 && digit <= digits.size() && digits.at(digit - 1) != QLatin1Char('0');
}

} // namespace tsl::core
