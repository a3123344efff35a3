#pragma once
// The locale of dates the program shows in its windows: the user's date
// form (the order and the pattern of the system's locale) with the month and
// day names of the program's language, so that a French user reads
// "14 déc. 2026" where the system's locale would write "14 Dec 2026". A form
// that names the month is written as the language writes it ("14. Dez.
// 2026" in German, "14 de diciembre de 2026" in Spanish), not as the
// system's pattern puts the names of another language. Stored values do not
// use it; the dates of reports take its names, and without a pattern of
// their own its forms.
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

// The two forms of a date with its month's name in the program's language
// (the system locale's language at the start): the month abbreviated
// ("15 Dec 2026", "15. Dez. 2026", "15 déc. 2026") or written out ("15
// December 2026", "15. Dezember 2026", "15 de diciembre de 2026").
enum class MonthName { Abbreviated, Full };
QString namedDateFormat(MonthName form);
// The user's date (or date and time) pattern as windows write it: as it
// is where it gives the month as a number ("dd/MM/yyyy"); where it names
// the month ("d MMM yyyy", the C locale's), its date in the language's own
// form of that length (namedDateFormat), the rest (a time, a weekday) kept.
QString displayDateFormat(const QString& userPattern);

// A time pattern without its time zone ("t"), which the program's local
// times never show: with the brackets or blanks that held it, so that
// Spanish "H:mm:ss (t)" gives "H:mm:ss", not "H:mm:ss ()". Quoted text
// stays as written.
QString timeFormatWithoutZone(const QString& pattern);
// The locale's long time form (with seconds) without its time zone.
QString longTimeFormat(const QLocale& locale = QLocale());

} // namespace tsl::platform
