/*
 * Gives the current local time of day in seconds since midnight, with milliseconds as the
 * fraction.
 */
#include "calibration/cal_info.h"

#include <QTime>

namespace tsl::cal {

double secondsSinceMidnight() {
    // For example, at 01:00:00.250 this is 3600250 ms / 1000 = 3600.25; just after midnight it
    // starts again near 0.
    return QTime(0, 0).msecsTo(QTime::currentTime()) / 1000.0;
}

} // namespace tsl::cal
