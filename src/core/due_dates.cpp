/*
 * Works out the due dates of a calibration save. GetUUT_DueDates reads the interval data of every
 * listed unit in one statement through the user's inventory view. It then walks the list in order
 * and builds one CR LF line per unit, calling Get_DueDate only when a unit's interval data differ
 * from the line before. Get_DueDate puts the date, time and interval into the procedure's form,
 * applies the alternate interval, and calls either the procedure installed by setDueDateProcedure
 * or callDueDateProcedure. Both entry points report any failure and give an empty text.
 */
#include "core/due_dates.h"

#include "core/lookups.h"
#include "core/lookups_internal.h"
#include "core/numbers.h"
#include "core/state.h"
#include "platform/database.h"
#include "platform/failure.h"
#include "platform/asset_session.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <cmath>

namespace tsl::core {

using platform::Failure;
using platform::RowSet;

namespace {

// Function-local static shared by setDueDateProcedure and Get_DueDate. It starts empty, and an
// empty one makes Get_DueDate call callDueDateProcedure.
DueDateProcedure& installedProcedure() {
    static DueDateProcedure p;
    return p;
}

// The text of an interval column: whole numbers without a fraction.
QString intervalText(const QVariant& v) {
    if (v.isNull()) return {};
    switch (v.typeId()) {
    // A floating value goes through doubleText with "." as the decimal sign, so the text does not
    // depend on the user's locale. Any other type is taken as its trimmed text.
    case QMetaType::Double: case QMetaType::Float:
        return doubleText(v.toDouble(), QStringLiteral("."));
    default:
        return v.toString().trimmed();
    }
}

// A calibration date as "yyyy-mm-dd": ISO text, or a date in the user's form.
QString isoDate(const QString& text) {
    const QString t = text.trimmed();
    // ISO is tried on the first ten characters, so "2026-03-05 10:00:00" gives 2026-03-05. Next
    // come the user's four-digit short form and then the locale's short format. Text that none of
    // them reads throws a type mismatch, which Get_DueDate reports.
    QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    if (!d.isValid()) d = QLocale().toDate(t, shortDateFormat());
    if (!d.isValid()) d = QLocale().toDate(t, QLocale::ShortFormat);
    if (!d.isValid()) throw Failure(platform::ErrTypeMismatch, QStringLiteral("Type mismatch: not a date: %1").arg(text));
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// A whole number as the program has always converted one: rounded to even.
qint32 toLong(const QString& text) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok) throw Failure(platform::ErrTypeMismatch, QStringLiteral("Type mismatch: not a number: %1").arg(text));
    // nearbyint follows the default rounding mode, half to even: "2.5" gives 2 and "3.5" gives 4.
    const double r = std::nearbyint(d);
    // Checked before the cast, since converting a double outside the qint32 range is undefined:
    // "3000000000" throws Overflow instead.
    if (r < -2147483648.0 || r > 2147483647.0) throw Failure(platform::ErrOverflow, QStringLiteral("Overflow"));
    return qint32(r);
}

// The asset number inside its quotes, as the unit list gives it.
QString unquoted(const QString& item) {
    QString s = item.trimmed();
    // Only an item quoted at both ends is unwrapped, and doubled quotes are undone: 'AB''1' gives
    // AB'1. Anything else is kept as trimmed.
    if (s.size() >= 2 && s.startsWith(QLatin1Char('\'')) && s.endsWith(QLatin1Char('\'')))
        s = s.mid(1, s.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    return s;
}

} // namespace

bool dueDateRuleKnows(const QString& intervalType) {
    static const QStringList known = {QStringLiteral("D"), QStringLiteral("W"), QStringLiteral("M"),
                                      QStringLiteral("Y"), QStringLiteral("U"), QStringLiteral("N")};
    // Compared trimmed and in upper case, so " m " counts as known.
    return known.contains(intervalType.trimmed().toUpper());
}

QList<std::pair<QString, QString>> unknownIntervalTypes(const QString& unitList) {
    QVariantList numbers;
    QStringList marks;
    // One "?" per item, with the numbers bound, so no asset number is written into the SQL text.
    for (const QString& item : unitList.split(ListDelimiter())) {
        numbers << unquoted(item);
        marks << QStringLiteral("?");
    }
    const RowSet rows = mainConnection()->select(QStringLiteral("Select I4201, I4228 from ") +
                                                     assetView(QStringLiteral("inventory")) +
                                                     QStringLiteral(" where I4201 in (") +
                                                     marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                                                 numbers);
    QList<std::pair<QString, QString>> out;
    // Walks the list, not the rows, so the result follows the list's order and a number listed
    // twice appears twice.
    for (const QVariant& number : numbers) {
        const int r = rows.find(QStringLiteral("I4201"), number);
        if (r < 0) continue;   // the save names a unit missing from the inventory itself
        const QString type = rows.value(r, QStringLiteral("I4228")).toString();
        if (!dueDateRuleKnows(type)) out.append({rows.text(r, QStringLiteral("I4201")).trimmed(), type});
    }
    return out;
}

void setDueDateProcedure(DueDateProcedure procedure) { installedProcedure() = std::move(procedure); }

QString GetUUT_DueDates(const QString& unitList, const QString& calDate) {
    try {
        const QStringList items = unitList.split(ListDelimiter());
        QVariantList numbers;
        QStringList marks;
        for (const QString& item : items) {
            numbers << unquoted(item);
            marks << QStringLiteral("?");
        }
        const RowSet rows = mainConnection()->select(
            QStringLiteral("Select I4201, mtag, I4229, I4228, I4258, I4259 from ") +
                assetView(QStringLiteral("inventory")) + QStringLiteral(" where I4201 in (") +
                marks.join(QStringLiteral(", ")) + QStringLiteral(") "),
            numbers);
        // Error 3021 when no listed unit is visible at all; the catch below reports it and gives
        // an empty text.
        if (rows.isEmpty()) throw Failure(3021, QStringLiteral("None of the units under test is in the inventory"));

        // An empty calDate becomes today's date in ISO form. Any other text is passed on as
        // written, and isoDate inside Get_DueDate reads it.
        const QString date = calDate.trimmed().isEmpty() ? QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                                                         : calDate;
        QString result;
        QString previousKey;
        QString previousDue;
        // Every listed unit needs its line: one that is missing from the
        // user's inventory fails the whole list rather than shifting lines.
        for (int i = 0; i < numbers.size(); ++i) {
            const int r = rows.find(QStringLiteral("I4201"), numbers[i]);
            // A single unit missing from the view fails the whole list, so the lines never shift
            // against the unit list.
            if (r < 0)
                throw Failure(3021, QStringLiteral("The unit %1 is not in the inventory").arg(numbers[i].toString()));
            const QString asset = textOf(rows, r, QStringLiteral("I4201"));
            const QString type = textOf(rows, r, QStringLiteral("I4228"));
            const QVariant intervalValue = rows.value(r, QStringLiteral("I4229"));
            if (intervalValue.isNull()) throw Failure(94, QStringLiteral("Invalid use of Null (I4229)"));
            const QString interval = intervalText(intervalValue);
            const QString mtag = textOf(rows, r, QStringLiteral("mtag"));
            const QVariant altFlag = rows.value(r, QStringLiteral("I4258"));
            const QVariant altInterval = rows.value(r, QStringLiteral("I4259"));

            QString line = asset + QLatin1Char(',') + type + QLatin1Char(',') + interval + QLatin1Char(',') + mtag +
                           QLatin1Char(',');
            // The key holds the type and interval, plus the alternate flag and alternate interval
            // when they are not Null, e.g. "M 12 Y 6". Only a run of consecutive units with equal
            // keys reuses the due date; the same key further down calls the procedure again.
            QString key = type + QLatin1Char(' ') + interval;
            if (!altFlag.isNull()) key += QLatin1Char(' ') + altFlag.toString();
            if (!altInterval.isNull()) key += QLatin1Char(' ') + intervalText(altInterval);

            QString due;
            if (key == previousKey && !key.isEmpty()) {
                due = previousDue;
            } else if (type.toUpper() != QLatin1String("U") && type.toUpper() != QLatin1String("N")) {
                due = Get_DueDate(date, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")),
                                  QStringLiteral("Y"), type, interval, altFlag, altInterval);
            }
            line += due;
            result += line + QStringLiteral("\r\n");
            // Updated for U and N lines as well, so a following unit with the same key reuses
            // their empty due date.
            previousKey = key;
            previousDue = due;
        }
        return result;
    } catch (...) {
        reportTrapped(QStringLiteral("frm_RunTime.GetUUT_DueDates"));
        return {};
    }
}

QString Get_DueDate(const QString& calDate, const QString& calTime, const QString& passFail,
                    const QString& intervalType, const QString& interval, const QVariant& altFlag,
                    const QVariant& altInterval) {
    try {
        BusyCursor busy;
        DueDateCall call;
        call.caldate = isoDate(calDate);
        QTime t = timeOf(calTime);
        // A calTime that cannot be read as a time falls back to the current time.
        if (!t.isValid()) t = QTime::currentTime();
        call.caltime = t.toString(QStringLiteral("HH:mm:ss"));
        // A non-numeric interval throws here, before the zero test.
        const qint32 n = toLong(interval);
        const QString typeUpper = intervalType.toUpper();
        // An interval of 0 with D, W, M or Y gives an empty date without calling the procedure.
        // With N or U the call still goes ahead.
        if (n == 0 && typeUpper != QLatin1String("N") && typeUpper != QLatin1String("U")) return {};
        call.passfail = passFail.toLower();
        call.inttype = intervalType;
        call.interval = n;
        // The alternate interval replaces I4229 only when the flag is "y" in any case and its
        // whole part is above zero. "0.4" keeps I4229, while "6.5" rounds to even and gives 6.
        if (!altFlag.isNull() && altFlag.toString().trimmed().toLower() == QLatin1String("y") && !altInterval.isNull()) {
            const QString alt = intervalText(altInterval);
            bool ok = false;
            const double whole = std::trunc(alt.toDouble(&ok));
            if (ok && whole > 0) call.interval = toLong(alt);
        }

        auto db = mainConnection();
        const DueDateProcedure& installed = installedProcedure();
        const DueDateAnswer answer = installed ? installed(*db, call) : callDueDateProcedure(*db, call);
        // A procedure that reports failure has not computed a due date.
        if (!answer.rtn.isNull() && answer.rtn.toLongLong() != 0)
            throw Failure(answer.rtn.toInt(), QStringLiteral("zv_calc_due_date reported failure %1").arg(answer.rtn.toString()));
        if (answer.duedate.isNull()) throw Failure(94, QStringLiteral("Invalid use of Null (duedate)"));
        return answer.duedate.toString().trimmed();
    } catch (...) {
        reportTrapped(QStringLiteral("General.Get_DueDate"));
        return {};
    }
}

} // namespace tsl::core

namespace tsl::core {

DueDateAnswer callDueDateProcedure(platform::Database& db, const DueDateCall& call) {
    // The interval is passed as a QVariant. Only duedate, duetime and rtn of the platform's result
    // are copied into the answer.
    const platform::asset_session::DueDateResult r = platform::asset_session::zv_calc_due_date(
        db, call.caldate, call.caltime, call.passfail, call.inttype, QVariant(call.interval));
    DueDateAnswer a;
    a.duedate = r.duedate;
    a.duetime = r.duetime;
    a.rtn = r.rtn;
    return a;
}

} // namespace tsl::core
