/*
 * Reads single values, keys and counts from the main connection and turns them into the program's
 * plain types. Most lookups build a statement, ask firstRow for at most one row and read a column
 * with textOf; on any exception they pass their own name to reportTrapped and return an empty
 * text, zero, false or NotFound. DatasheetModified, nextCertNumber, the field-definition loaders
 * and assetChoices throw instead. Every lookup takes its database from mainConnection, which
 * throws Failure 91 when the session holds none. The date helpers accept a QDate, a QDateTime or
 * ISO text, and show dates with the display locale.
 */
#include "core/lookups.h"

#include "core/lookups_internal.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/database.h"
#include "platform/display_locale.h"
#include "platform/failure.h"
#include "platform/prompter.h"
#include "platform/asset_session.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLocale>
#include <QSqlQuery>

namespace tsl::core {

using platform::Failure;
using platform::RowSet;

// ---------------------------------------------------------------------------
// Shared helpers

QString tr_(const QString& english) { return Translate(english); }

// A missing column throws 3265 and a Null throws 94, so a caller gets a text only for a present,
// non-null cell; any other type is turned into text by QVariant::toString.
QString textOf(const RowSet& rows, int row, const QString& column) {
    if (rows.indexOf(column) < 0)
        throw Failure(3265, QStringLiteral("Item cannot be found in the collection: %1").arg(column));
    const QVariant v = rows.value(row, column);
    if (v.isNull()) throw Failure(94, QStringLiteral("Invalid use of Null (%1)").arg(column));
    return v.toString();
}

// Reads through the trimmed text, so a numeric text counts as well as a number, and a Bool gives 1
// or 0. Each bound is widened by a half so that values rounding into range pass: 32767.4 rounds to
// 32767, while 32767.6 is above 32767.5 and throws ErrOverflow. A text that reads as no number
// throws ErrTypeMismatch.
qint16 int16Of(const RowSet& rows, int row, const QString& column) {
    if (rows.indexOf(column) < 0)
        throw Failure(3265, QStringLiteral("Item cannot be found in the collection: %1").arg(column));
    const QVariant v = rows.value(row, column);
    if (v.isNull()) throw Failure(94, QStringLiteral("Invalid use of Null (%1)").arg(column));
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok) throw Failure(platform::ErrTypeMismatch, QStringLiteral("Type mismatch (%1)").arg(column));
    if (d < -32768.5 || d > 32767.5) throw Failure(platform::ErrOverflow, QStringLiteral("Overflow (%1)").arg(column));
    return qint16(qRound(d));
}

// Only the first row's idefault counts; an empty set or a Null gives an empty text.
QString storedDefault(const FieldSet& fields) {
    if (fields.rowCount() == 0) return {};
    const QVariant v = fields.value(0, QStringLiteral("idefault"));
    return v.isNull() ? QString() : v.toString();
}

// Text is first read as an ISO date on its first ten characters, so "yyyy-MM-dd HH:mm" yields the
// date alone. Only when that fails is the whole text read as an ISO date-time; anything else gives
// an invalid QDate.
QDate dateOf(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    const QString s = v.toString().trimmed();
    QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid()) d = QDateTime::fromString(s, Qt::ISODate).date();
    return d;
}

// The formats are tried in order and the first valid one wins; the millisecond form comes last, so
// it is reached only after every shorter form has failed.
QTime timeOf(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QTime) return v.toTime();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().time();
    const QString s = v.toString().trimmed();
    for (const char* f : {"HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm", "HH:mm:ss.zzz"}) {
        const QTime t = QTime::fromString(s, QString::fromLatin1(f));
        if (t.isValid()) return t;
    }
    return {};
}

// The system locale's short date format with its year widened, so "M/d/yy" becomes "M/d/yyyy"; a
// format that already has "yyyy" is left as it is.
QString shortDateFormat() {
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    // Two-digit years cannot be read back without guessing the century.
    if (!f.contains(QLatin1String("yyyy"))) f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}

// An invalid date shows as an empty text; a valid one uses the four-digit-year format, passed
// through platform::displayDateFormat and the display locale.
QString shownDate(const QDate& d) {
    return d.isValid() ? platform::displayLocale().toString(d, platform::displayDateFormat(shortDateFormat())) : QString();
}

// The shown date and the local time joined by one space; an invalid value gives an empty text.
QString shownDateTime(const QDateTime& t) {
    if (!t.isValid()) return {};
    return shownDate(t.date()) + QLatin1Char(' ') + localTimeText(t.time());
}

// A space at index 10 becomes "T", so SQL-style "yyyy-MM-dd HH:mm:ss" reads as ISO. The text is
// tried with milliseconds first, then as plain ISO, and last as a bare date at the start of its
// day. The list rows turn ISO texts into dates through this function.
QDateTime dateTimeOf(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
    QString s = v.toString().trimmed();
    if (s.size() > 10 && s.at(10) == QLatin1Char(' ')) s[10] = QLatin1Char('T');
    QDateTime t = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(s, Qt::ISODate);
    if (!t.isValid()) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (d.isValid()) t = d.startOfDay();
    }
    return t;
}

QString localTimeText(const QTime& t) {
    // The long form carries the time zone; the program shows local times.
    return QLocale().toString(t, platform::longTimeFormat());
}

// Only a QGuiApplication has an override cursor; under a plain QCoreApplication active_ stays
// false and the destructor restores nothing. Each active instance pushes one cursor and its
// destructor pops one, so nested instances balance.
BusyCursor::BusyCursor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        active_ = true;
    }
}

BusyCursor::~BusyCursor() {
    if (active_) QGuiApplication::restoreOverrideCursor();
}

// The shared pointer keeps the connection alive for as long as the caller holds it, even if the
// session's pointer is replaced meanwhile.
std::shared_ptr<platform::Database> mainConnection() {
    auto db = session().MainConnection;
    if (!db) throw Failure(91, QStringLiteral("Not connected to the database"));
    return db;
}

// The view name comes from the connection's dialect, given the session's SegregateOwner, so the
// same call can name different views for different owners.
QString assetView(const QString& view) {
    return mainConnection()->dialect().assetView(session().SegregateOwner, view);
}

QString hibernatedCondition() {
    // The state word for word as the partial index holds it, so that the
    // engine answers by the hibernations alone.
    return platform::asset_session::hibernationState() + QStringLiteral(" AND (C2339 = 1 OR C2339 IS NULL)");
}

namespace {

// The first row of a single-row lookup (row limit 1); empty set when none.
RowSet firstRow(const QString& sql, const QVariantList& params) {
    // " LIMIT 1" is appended to the text as given, so the statement must end where a LIMIT clause
    // may follow, with no limit or semicolon of its own.
    return mainConnection()->select(sql + QStringLiteral(" LIMIT 1"), params);
}

} // namespace

// ---------------------------------------------------------------------------
// Quoting, single values and counts

QString SQLSafe(const QString& text) {
    // Doubles each single quote, so it's becomes it''s, for text placed inside a quoted SQL
    // literal, as GetFldTitle does.
    QString s = text;
    return s.replace(QLatin1Char('\''), QLatin1String("''"));
}

// The column, table and where texts go into the statement as given; only params are bound. With
// showSql the statement is shown in a message before it runs. A Null result gives an empty text.
QString Get_Column(const QString& table, const QString& column, const QString& where, bool showSql,
                   const QVariantList& params) {
    try {
        BusyCursor busy;
        QString sql = QStringLiteral("Select ") + column + QStringLiteral(" from ") + table;
        if (!where.isEmpty()) sql += QStringLiteral(" where ") + where;
        if (showSql) {
            platform::MessageRequest r;
            r.text = sql;
            r.title = QStringLiteral("Tessaly");
            platform::prompter().message(r);
        }
        const QVariant v = mainConnection()->scalar(sql, params);
        return v.isNull() ? QString() : v.toString();
    } catch (...) {
        reportTrapped(QStringLiteral("General.Get_Column"));
        return {};
    }
}

// The count is read as a long long and cut to qint32; on failure the result is 0, the same as for
// an empty table.
qint32 Get_Row_Count(const QString& table, const QString& where, const QVariantList& params) {
    try {
        BusyCursor busy;
        QString sql = QStringLiteral("Select count(*) from ") + table;
        if (!where.isEmpty()) sql += QStringLiteral(" where ") + where;
        return qint32(mainConnection()->scalar(sql, params).toLongLong());
    } catch (...) {
        reportTrapped(QStringLiteral("General.Get_Row_Count"));
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Keys

QString Get_mTag(const QString& assetNumber) {
    try {
        const RowSet r = firstRow(QStringLiteral("Select mtag from zv.assetlist where I4201 = ?"), {assetNumber});
        return r.isEmpty() ? QString() : textOf(r, 0, QStringLiteral("mtag"));
    } catch (...) {
        reportTrapped(QStringLiteral("General.Get_mTag"));
        return {};
    }
}

QString Get_cTag(const QString& mtag) {
    try {
        const RowSet r = firstRow(QStringLiteral("Select ctag from ") + assetView(QStringLiteral("calibration")) +
                                      QStringLiteral("  where mtag = ? And C2339 = '1'"),
                                  {mtag});
        return r.isEmpty() ? QString() : textOf(r, 0, QStringLiteral("ctag"));
    } catch (...) {
        reportTrapped(QStringLiteral("General.Get_cTag"));
        return {};
    }
}

namespace {

// The date and time of an entry of a calibration-date list ("date @ time"),
// read leniently in the user's locale; an invalid date when it is none.
QDateTime readListDate(const QString& entry) {
    // The "@" is removed and runs of whitespace become one space, so "date @ time" becomes "date
    // time" before it is split into words.
    QString s = entry;
    s.remove(QLatin1Char('@'));
    s = s.simplified();
    if (s.isEmpty()) return {};
    const QLocale loc;
    const QStringList dateFormats = {shortDateFormat(), loc.dateFormat(QLocale::ShortFormat),
                                     QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy MM dd"),
                                     loc.dateFormat(QLocale::LongFormat)};
    // The date is the longest leading run of words that reads as a date.
    const QStringList words = s.split(QLatin1Char(' '));
    // Starts from all the words and drops one from the end each pass, so a long-format date spread
    // over several words is found before a shorter prefix. With a date word and a time word, two
    // words fail as a date, then the first alone is the date and the second is read as the time.
    for (int n = int(words.size()); n >= 1; --n) {
        const QString datePart = words.mid(0, n).join(QLatin1Char(' '));
        QDate d;
        for (const QString& f : dateFormats) {
            d = loc.toDate(datePart, f);
            if (d.isValid()) break;
        }
        if (!d.isValid()) continue;
        const QString timePart = words.mid(n).join(QLatin1Char(' '));
        // A date with nothing after it stands for midnight of that day.
        if (timePart.isEmpty()) return QDateTime(d, QTime(0, 0));
        for (const QString& f : {loc.timeFormat(QLocale::ShortFormat), platform::longTimeFormat(loc),
                                 loc.timeFormat(QLocale::LongFormat),
                                 QStringLiteral("HH:mm:ss"), QStringLiteral("H:mm:ss"), QStringLiteral("H:mm"),
                                 QStringLiteral("h:mm:ss AP"), QStringLiteral("h:mm AP")}) {
            const QTime t = loc.toTime(timePart, f);
            if (t.isValid()) return QDateTime(d, t);
        }
        return {};   // a date followed by something that is not a time
    }
    return {};
}

} // namespace

// An entry that reads as no date falls back to the same query as Get_cTag; otherwise the date and
// time are bound as "yyyy-MM-dd" and "HH:mm:ss" texts, so the stored time must match to the
// second.
QString Get_cTag_2(const QString& mtag, const QString& dateText) {
    try {
        const QDateTime when = readListDate(dateText);
        RowSet r;
        if (!when.isValid()) {
            r = firstRow(QStringLiteral("Select ctag from ") + assetView(QStringLiteral("calibration")) +
                             QStringLiteral("  where mtag = ? And C2339 = '1'"),
                         {mtag});
        } else {
            r = firstRow(QStringLiteral("Select ctag from ") + assetView(QStringLiteral("calibration")) +
                             QStringLiteral("  where mtag = ? And C2301 = ? AND C2333 = ?"),
                         {mtag, when.date().toString(QStringLiteral("yyyy-MM-dd")), when.time().toString(QStringLiteral("HH:mm:ss"))});
        }
        return r.isEmpty() ? QString() : textOf(r, 0, QStringLiteral("ctag"));
    } catch (...) {
        reportTrapped(QStringLiteral("General.Get_cTag_2"));
        return {};
    }
}

QString Get_lTag(const QString& mtag) {
    try {
        const RowSet r =
            firstRow(QStringLiteral("Select ltag from zv.location where mtag = ? And L2815 = '1'"), {mtag});
        return r.isEmpty() ? QString() : textOf(r, 0, QStringLiteral("ltag"));
    } catch (...) {
        reportTrapped(QStringLiteral("General.Get_lTag"));
        return {};
    }
}

// Unlike textOf, the raw value is returned, so a Null rtag stays Null; only a missing row gives an
// empty text.
QVariant Get_Rtag(const QString& mtag) {
    try {
        const RowSet r = firstRow(QStringLiteral("Select rtag from zv.repair where mtag = ? and R3246 = '1'"), {mtag});
        if (r.isEmpty()) return QString();
        if (r.indexOf(QStringLiteral("rtag")) < 0) throw Failure(3265, QStringLiteral("rtag"));
        return r.value(0, QStringLiteral("rtag"));
    } catch (...) {
        reportTrapped(QStringLiteral("General.Get_Rtag"));
        return QString();
    }
}

QVariant Get_kTag(const QString& mtag) {
    try {
        const RowSet r = firstRow(QStringLiteral("Select ktag from ") + assetView(QStringLiteral("inventory")) +
                                      QStringLiteral("  where mtag = ?"),
                                  {mtag});
        if (r.isEmpty()) return QString();
        if (r.indexOf(QStringLiteral("ktag")) < 0) throw Failure(3265, QStringLiteral("ktag"));
        return r.value(0, QStringLiteral("ktag"));
    } catch (...) {
        reportTrapped(QStringLiteral("General.Get_kTag"));
        return QString();
    }
}

// ---------------------------------------------------------------------------
// Assets and datasheets

bool Asset_Exists(const QString& assetNumber) {
    try {
        return !firstRow(QStringLiteral("Select I4201 from zv.assetlist where I4201 = ?"), {assetNumber}).isEmpty();
    } catch (...) {
        // A lookup that could not run has not shown that the asset exists.
        reportTrapped(QStringLiteral("General.Asset_Exists"));
        return false;
    }
}

// An owner of "zv", in any case, accepts every asset that is found. Otherwise I4240 must be "STD"
// or the owner, both compared in upper case, and a Null I4240 gives NotUsable.
qint16 ValidAsset(const QString& assetNumber) {
    try {
        const RowSet r =
            firstRow(QStringLiteral("Select I4201, I4240 from zv.assetlist where I4201 = ? "), {assetNumber});
        if (r.isEmpty()) return NotFound;
        const QString owner = session().SegregateOwner;
        if (owner.toLower() == QLatin1String("zv")) return Usable;
        const QVariant seg = r.value(0, QStringLiteral("I4240"));
        if (seg.isNull()) return NotUsable;
        const QString code = seg.toString().toUpper();
        return (code == QLatin1String("STD") || code == owner.toUpper()) ? Usable : NotUsable;
    } catch (...) {
        reportTrapped(QStringLiteral("General.ValidAsset"));
        return NotFound;
    }
}

// foundId is cleared first and set only after Datasheet_ID has been read, so any failure leaves it
// empty. With approval off, any datasheet found is Usable. Otherwise an Approved of "true" or a
// nonzero number such as "1" counts, and "0", "false" or "yes" give NotUsable.
qint16 DS_Exists(const QString& datasheetName, QString* foundId) {
    if (foundId) foundId->clear();
    try {
        auto db = mainConnection();
        const RowSet r = db->select(QStringLiteral("Select * from zv.tsl_datasheetmgr where ") +
                                        db->dialect().quoteIdent(QStringLiteral("DatasheetName")) +
                                        QStringLiteral(" = ?"),
                                    {datasheetName});
        if (r.isEmpty()) return NotFound;
        const QString id = textOf(r, 0, QStringLiteral("Datasheet_ID"));
        if (foundId) *foundId = id;
        if (!appOptions().EnableApproval) return Usable;
        const QVariant approved = r.value(0, QStringLiteral("Approved"));
        if (approved.isNull()) return NotUsable;
        const QString t = approved.toString().trimmed().toLower();
        const bool isTrue = t == QLatin1String("true") || (t.toDouble() != 0.0);
        return isTrue ? Usable : NotUsable;
    } catch (...) {
        reportTrapped(QStringLiteral("Tessaly.General.DS_Exists"));
        return NotFound;
    }
}

// Nothing is trapped here: a missing row throws 3021, a Null throws 94, and a value read neither
// as a date-time nor as ISO text throws ErrTypeMismatch.
QDateTime DatasheetModified(const QString& datasheetName) {
    auto db = mainConnection();
    const RowSet r = db->select(QStringLiteral("Select when_modified from zv.tsl_datasheetmgr where ") +
                                    db->dialect().quoteIdent(QStringLiteral("DatasheetName")) + QStringLiteral(" = ?"),
                                {datasheetName});
    if (r.isEmpty())
        throw Failure(3021, QStringLiteral("Either BOF or EOF is True: no datasheet named %1").arg(datasheetName));
    const QVariant v = r.value(0, QStringLiteral("when_modified"));
    if (v.isNull()) throw Failure(94, QStringLiteral("Invalid use of Null (When_Modified)"));
    QDateTime t = v.toDateTime();
    if (!t.isValid()) t = QDateTime::fromString(v.toString(), Qt::ISODate);
    if (!t.isValid()) throw Failure(platform::ErrTypeMismatch, QStringLiteral("Type mismatch (When_Modified)"));
    return t;
}

// ---------------------------------------------------------------------------
// Certificate numbers

QString nextCertNumber(platform::Database& db) {
    // One atomic statement: two users saving at once never get one number.
    const QString sql = db.dialect().updateReturning(QStringLiteral("zv.tsl_options"),
                                                     QStringLiteral("cert_num = cert_num + 1"), QString(),
                                                     db.dialect().quoteIdent(QStringLiteral("cert_num")));
    QSqlQuery q = db.exec(sql);
    // A statement that returns no row, as with an empty options table, throws 3021 rather than
    // handing out a number.
    if (!db.next(q)) throw Failure(3021, QStringLiteral("Either BOF or EOF is True: the options table has no row"));
    const QVariant v = q.value(0);
    if (v.isNull()) throw Failure(94, QStringLiteral("Invalid use of Null (cert_num)"));
    return v.toString();
}

// A failure is reported and gives an empty text, not a number.
QString GetCertNumber() {
    try {
        return nextCertNumber(*mainConnection());
    } catch (...) {
        reportTrapped(QStringLiteral("General.GetCertNumber"));
        return {};
    }
}

// ---------------------------------------------------------------------------
// Field definitions

bool Open_Qx7Customiz_And_DbConfig() {
    // Both selects run before either global is assigned, so a failing select throws and leaves the
    // previous config row and fields in place. An empty dbconfig gives an empty first row.
    auto db = mainConnection();
    const RowSet config = db->select(QStringLiteral("select * from zv.dbconfig"));
    QVariantList first;
    if (!config.isEmpty()) first = config.row(0);
    RowSet fields = db->select(QStringLiteral("select * from zv.QX7_Customiz where desktop = 'default'"));
    fieldDefinitions().DbConfigRow = first;
    customFields() = FieldSet(std::move(fields));
    return true;
}

bool LoadCalFormFields() {
    RowSet fields =
        mainConnection()->select(QStringLiteral("select * from zv.QX7_Customiz where fform = '8' and desktop = 'default'"));
    calFormFields() = FieldSet(std::move(fields));
    return true;
}

// A FieldTitleSet from 2 to 5 picks "title2" to "title5", so 3 gives "title3"; 1, anything below
// it and anything above 5 use "title".
QString titleColumn() {
    const int set = globals().FieldTitleSet;
    return set <= 1 || set > 5 ? QStringLiteral("title") : QStringLiteral("title%1").arg(set);
}

QString GetFldTitle(const QString& datacol, int /*form*/) {
    try {
        auto& f = customFields();
        // The filter is cleared before the new one is set, so the new condition applies to every
        // field row rather than to those the last filter left.
        f.setFilter(QString());
        // datacol is quoted through SQLSafe because it is placed inside a literal of the filter
        // text.
        f.setFilter(QStringLiteral("datacol = '") + SQLSafe(datacol) + QStringLiteral("' and fform > '6'"));
        // A field with no matching row, like one whose title is Null, shows as "-----".
        if (f.rowCount() == 0) return QStringLiteral("-----");
        const QString column = titleColumn();
        if (f.rows().indexOf(column) < 0)
            throw Failure(3265, QStringLiteral("Item cannot be found in the collection: %1").arg(column));
        const QVariant v = f.value(0, column);
        return v.isNull() ? QStringLiteral("-----") : v.toString();
    } catch (...) {
        reportTrapped(QStringLiteral("General.GetFldTitle"));
        return {};
    }
}

// ---------------------------------------------------------------------------
// The asset and calibration prompt

ListRows assetChoices() {
    // The asset number and its two neighbouring columns are read into the compact list form,
    // ordered by the first column; nothing is trapped, so a failing read throws to the caller.
    return ListRows::read(*mainConnection(), QStringLiteral("select I4201, I4202, I4203 from ") +
                                                 assetView(QStringLiteral("inventory")) + QStringLiteral(" order by 1"));
}

} // namespace tsl::core
