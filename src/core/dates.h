#pragma once
// Dates as the asset product's columns hold them and as the user reads them.
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

namespace tsl::core {

// A date held in a column (a date, a timestamp, or ISO text); invalid when
// the value is none of these.
QDate dateOf(const QVariant& v);
// A time of day held in a column (a time, a timestamp, or "hh:mm[:ss]" text).
QTime timeOf(const QVariant& v);
// The user's short date form, always with a four-digit year.
QString shortDateFormat();
// The time of day in the user's locale, with seconds.
QString localTimeText(const QTime& t);

// A date as every window shows it: the user's short form (shortDateFormat)
// with the month names of the program's language (platform::displayLocale),
// a form that names the month as the language writes it ("15. Dez. 2026",
// platform::displayDateFormat), the same on both engines.
QString shownDate(const QDate& d);
// The same with the whole time of day, seconds included; a time of midnight
// exactly is shown too.
QString shownDateTime(const QDateTime& t);
// A column's value read as a time stamp: a timestamp, a date, or the ISO text
// in which SQLite hands one back; invalid otherwise.
QDateTime dateTimeOf(const QVariant& v);

} // namespace tsl::core
