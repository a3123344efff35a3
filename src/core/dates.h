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

} // namespace tsl::core
