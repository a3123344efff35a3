#include "core/rights.h"

namespace tsl::core {

bool mayUpdateI4241(double level, const QString& slevels) {
    if (slevels.isEmpty()) return level >= 4;
    int lowest = 0;
    if (slevels == QLatin1String("123") || slevels == QLatin1String("12") || slevels == QLatin1String("1")) lowest = 1;
    else if (slevels == QLatin1String("23") || slevels == QLatin1String("2")) lowest = 2;
    else if (slevels == QLatin1String("3")) lowest = 3;
    return lowest > 0 && level >= lowest;
}

} // namespace tsl::core
