/*
 * Reads the declared types of a SQLite result's columns once into one kind per column, then turns
 * each text value of a date or time stamp column into a QDate or QDateTime, and hands back
 * unchanged any value it cannot read as one.
 */
#include "platform/date_columns.h"

#include <QDate>
#include <QDateTime>

namespace tsl::platform {

DateColumns::DateColumns(const QList<QByteArray>& declaredTypes) {
    const int n = int(declaredTypes.size());
    for (int i = 0; i < n; ++i) {
        // The declared type of the column a result column reads (through
        // views and subqueries too); none for an expression.
        const QByteArray type = declaredTypes.at(i).trimmed().toLower();
        if (type.isEmpty()) continue;
        const Kind kind = type == "date"                                 ? Date
                          : type == "timestamp" || type == "datetime" ? DateTime
                                                                        : None;
        if (kind == None) continue;
        // kinds_ is sized only when the first date column is found, so it stays empty, and any()
        // false, for a result without one.
        if (kinds_.empty()) kinds_.assign(size_t(n), None);
        kinds_[size_t(i)] = kind;
    }
}

QVariant DateColumns::value(int i, QVariant v) const {
    if (kinds_.empty() || size_t(i) >= kinds_.size() || kinds_[size_t(i)] == None || v.isNull() ||
        v.typeId() != QMetaType::QString)
        return v;
    QString s = v.toString().trimmed();
    if (kinds_[size_t(i)] == Date) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        return d.isValid() ? QVariant(d) : v;
    }
    // Ten characters is a bare date: in a time stamp column it is taken as the start of that day
    // in local time.
    if (s.size() == 10) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        return d.isValid() ? QVariant(d.startOfDay()) : v;
    }
    // SQLite's form puts a space between date and time ("2026-12-15 08:30:00"), while Qt's ISO
    // reading wants a 'T' there; the form with milliseconds is tried first.
    if (s.size() > 10 && s.at(10) == QLatin1Char(' ')) s[10] = QLatin1Char('T');
    QDateTime t = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(s, Qt::ISODate);
    return t.isValid() ? QVariant(t) : v;
}

} // namespace tsl::platform
