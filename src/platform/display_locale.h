#pragma once
// The locale of dates the program shows in its windows: the user's date
// form (the order and the pattern of the system's locale) with the month and
// day names of the program's language, so that a French user reads
// "14 déc. 2026" where the system's locale would write "14 Dec 2026".
// Stored values do not use it; the dates of reports take its names with the
// report's own pattern.
#include <QLocale>
#include <QString>

namespace tsl::platform {

// The language whose names dates take in windows; AnyLanguage (the start)
// keeps the system locale's own names.
void setDisplayLanguage(QLocale::Language language);
// A locale for QLocale::toString and toDate with an explicit pattern: the
// system locale, or the program's language when one is set.
QLocale displayLocale();
// The language set (AnyLanguage: none), for a caller that keeps what it
// wrote with displayLocale() until the language changes.
QLocale::Language displayLanguage();

} // namespace tsl::platform
