/*
 * Provides the notes editor's text rules: rounding its length limit, the time stamp it types, how
 * much typed text fits, and converting line ends between stored CR LF and edited "\n".
 */
#include "library/notes.h"
#include "core/dates.h"
#include "platform/display_locale.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tsl::library {

int maxCharacters(float maxLength) {
    // Zero, negatives and NaN give 0; nearbyint rounds 2.5 to 2 and 3.5 to 4.
    if (!(maxLength > 0)) return 0;
    const double n = std::nearbyint(double(maxLength));   // halves to even
    return n > double(INT_MAX) ? INT_MAX : int(n);
}

QString timeStampText(const QDateTime& when, const QLocale& locale) {
    QString text = locale.toString(when.date(), QLocale::ShortFormat);
    if (when.time() != QTime(0, 0)) text += QLatin1Char(' ') + locale.toString(when.time(), platform::longTimeFormat(locale));
    return QLatin1Char(' ') + text + QLatin1Char(' ');
}

QString timeStampText(const QDateTime& when) {
    const QString text = when.time() != QTime(0, 0) ? core::shownDateTime(when) : core::shownDate(when.date());
    return QLatin1Char(' ') + text + QLatin1Char(' ');
}

QString fittingPart(const QString& typed, int length, int selected, int maxLength) {
    // Room is the limit less the characters kept: length 10, 3 selected, limit 12 leaves 5.
    const int room = std::max(0, maxLength - (length - std::clamp(selected, 0, length)));
    return typed.left(room);
}

QString toEditorLines(const QString& stored) {
    QString t = stored;
    return t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

QString toStoredLines(const QString& edited) {
    QString t = edited;
    return t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

} // namespace tsl::library
