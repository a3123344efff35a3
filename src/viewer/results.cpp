/*
 * Shows stored results in a grid model, copies them as tab-separated text, and loads them through
 * ResultsLoader. shownNumber writes numbers with the user's decimal symbol, and cellNumber reads
 * them back. Both use one leading-number pattern, and sortRows uses cellNumber so that a column
 * sorts by what it shows. ResultsLoader keeps two pieces of state: the results table's column
 * catalogue, read once, and the last asset check. The next load takes and clears that check, so it
 * can reuse the check's current record key instead of reading it again.
 */
#include "viewer/results.h"

#include "core/errors.h"
#include "core/lookups.h"
#include "core/state.h"
#include "platform/database.h"
#include "platform/display_locale.h"
#include "platform/rowset.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

namespace tsl::viewer {

using platform::RowSet;

// ---------------------------------------------------------------------------
// The grid's rows

namespace {

// A number as the results keep it, at the start of a text: a sign, digits
// with one point, an exponent; then the end, or a blank and anything.
const QRegularExpression& leadingNumber() {
    // Group 1 is the sign with leading blanks, group 2 the digits with a point or comma, and group
    // 3 the exponent. The lookahead rejects "10V" but accepts "10 V".
    static const QRegularExpression re(QStringLiteral("^(\\s*[-+]?)(\\d+[.,]?\\d*|[.,]\\d+)([eE][-+]?\\d+)?(?=\\s|$)"));
    return re;
}

// Only numeric value types count here; a number stored as text is left to cellNumber.
bool isNumberType(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

} // namespace

QString shownNumber(const QString& stored, const QString& decimalSymbol) {
    const QRegularExpressionMatch m = leadingNumber().match(stored);
    if (!m.hasMatch()) return stored;
    QString out = stored;
    // The blanks the views join a value and its unit with: one blank before
    // the unit ("10 V"), none where no unit follows.
    const qsizetype end = m.capturedEnd(0);
    qsizetype after = end;
    while (after < out.size() && out.at(after) == QLatin1Char(' ')) ++after;
    // Example: "10   V" becomes "10 V" and "10   " becomes "10". Text after the blanks is
    // untouched.
    if (after > end) out.replace(end, after - end, after < out.size() ? QStringLiteral(" ") : QString());
    // Only a number with "." as its point: a text with "," is as typed.
    if (decimalSymbol.isEmpty() || decimalSymbol == QLatin1String(".") || m.captured(2).contains(QLatin1Char(',')))
        return out;
    // Example with symbol ",": "-1.5e3 V" becomes "-1,5e3 V". The point is searched only inside
    // group 2, so a "." later in the unit stays.
    const qsizetype point = out.indexOf(QLatin1Char('.'), m.capturedStart(2));
    if (point >= 0 && point < m.capturedEnd(2)) out.replace(point, 1, decimalSymbol);
    return out;
}

std::optional<double> cellNumber(const QString& text, const QString& decimalSymbol) {
    const QRegularExpressionMatch m = leadingNumber().match(text);
    if (!m.hasMatch()) return std::nullopt;
    // The leading blanks of group 1 are dropped so that the C locale sees a bare number.
    QString number = m.captured(1).trimmed() + m.captured(2) + m.captured(3);
    // "," is a point only where it is the user's (no thousands are written).
    if (number.contains(QLatin1Char(','))) {
        // Example: "1,5" reads as 1.5 only where the user's symbol is ","; elsewhere it is no
        // number, so sortRows files it with the texts.
        if (decimalSymbol != QLatin1String(",")) return std::nullopt;
        number.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    bool ok = false;
    // The C locale makes the reading independent of the system locale once the comma has become a
    // point.
    const double value = QLocale::c().toDouble(number, &ok);
    if (!ok) return std::nullopt;
    return value;
}

void ResultsModel::setResult(RowSet rows, const QStringList& headings, const QList<bool>& numberColumns) {
    beginResetModel();
    rows_ = std::move(rows);
    // Headings or flags of the wrong count are not used. Headings then fall back to the row set's
    // column names and flags to none, so only double-typed cells get the decimal symbol.
    headings_ = headings.size() == rows_.columnCount() ? headings : rows_.columns();
    numberColumns_ = numberColumns.size() == rows_.columnCount() ? numberColumns : QList<bool>();
    endResetModel();
}

void ResultsModel::clear() { setResult(RowSet(), {}); }

QString ResultsModel::text(int row, int column) const {
    const QVariant v = rows_.value(row, column);
    const QString& symbol = core::globals().DecimalSymbol;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return shownNumber(QString::number(v.toDouble(), 'g', 15), symbol);
    // A column flagged as numbers also has its text values shown with the user's decimal symbol.
    if (numberColumns_.value(column, false)) return shownNumber(text(v), symbol);
    return text(v);
}

QString ResultsModel::heading(int column) const { return headings_.value(column); }

QString ResultsModel::text(const QVariant& v) {
    if (v.isNull()) return {};
    // A date-time shows in one fixed form whatever the locale; a null shows as empty.
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toString();
}

void ResultsModel::sortRows(int column, bool descending) {
    if (column < 0 || column >= rows_.columnCount()) return;
    std::vector<int> order(rows_.rowCount());
    std::iota(order.begin(), order.end(), 0);
    // As a spreadsheet sorts a column of numbers and texts: blanks first,
    // then the cells that read as numbers by their value, then the texts
    // (a Y or N answer, a remark) among themselves; descending is the
    // exact reverse. A cell reads as a number as it is shown, with the
    // user's decimal symbol or the stored ".".
    enum Kind { Blank, Number, Text };
    const QString& symbol = core::globals().DecimalSymbol;
    std::vector<Kind> kinds(order.size(), Blank);
    std::vector<double> values(order.size(), 0.0);
    // Kinds and values are worked out once per row before sorting, so the comparator reads arrays
    // instead of parsing text at each comparison.
    for (int r = 0; r < rows_.rowCount(); ++r) {
        const QVariant v = rows_.value(r, column);
        if (isNumberType(v)) {
            kinds[size_t(r)] = Number;
            values[size_t(r)] = v.toDouble();
            continue;
        }
        const QString t = text(v);
        if (t.trimmed().isEmpty()) continue;
        if (const std::optional<double> n = cellNumber(t, symbol)) {
            kinds[size_t(r)] = Number;
            values[size_t(r)] = *n;
        } else {
            kinds[size_t(r)] = Text;
        }
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const Kind ka = kinds[size_t(a)], kb = kinds[size_t(b)];
        // The enum order Blank, Number, Text is the group order. For descending the whole
        // comparison is reversed, so blanks come last.
        int cmp = int(ka) - int(kb);
        if (cmp == 0 && ka == Number) {
            const double x = values[size_t(a)], y = values[size_t(b)];
            cmp = x < y ? -1 : (x > y ? 1 : 0);
        } else if (cmp == 0 && ka == Text) {
            // Texts compare by RowSet::compare on the stored values, not by the shown text.
            cmp = RowSet::compare(rows_.value(a, column), rows_.value(b, column));
        }
        // The sort is stable, so equal cells keep their previous order, and a column sorted after
        // another keeps the first column's order within ties.
        return descending ? cmp > 0 : cmp < 0;
    });
    // A new row set is built in the sorted order and swapped in under a model reset, so views drop
    // their old row indexes.
    RowSet sorted(rows_.columns());
    for (int r : order) sorted.appendRow(rows_.row(r));
    beginResetModel();
    rows_ = std::move(sorted);
    endResetModel();
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // The edit role too: an editable drop-down list reads its text by it.
    if (role == Qt::DisplayRole || role == Qt::EditRole) return text(index.row(), index.column());
    return {};
}

QVariant ResultsModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal) return headings_.value(section);
    // Row headers number the rows from 1.
    return section + 1;
}

// ---------------------------------------------------------------------------
// Clipboard text

namespace {

const QString kTab = QStringLiteral("\t");
const QString kCrLf = QStringLiteral("\r\n");

// The field names and their underlines, each line ended.
QString headingLines(const ResultsModel& m, int first, int last) {
    QStringList names;
    QStringList lines;
    for (int c = first; c <= last; ++c) {
        names << m.heading(c);
        // Each underline has as many '=' as its heading has characters.
        lines << QString(m.heading(c).size(), QLatin1Char('='));
    }
    return names.join(kTab) + kCrLf + lines.join(kTab) + kCrLf;
}

} // namespace

QString allCellsText(const ResultsModel& model) {
    const int last = model.columnCount() - 1;
    QString text = headingLines(model, 0, last);
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int c = 0; c <= last; ++c) {
            if (c) text += kTab;
            text += model.text(r, c);
        }
        text += kCrLf;
    }
    // With all cells, tabs come only between cells, and one extra CRLF ends the whole text.
    return text + kCrLf;
}

QString selectedCellsText(const ResultsModel& model, int firstColumn, int lastColumn, const QList<int>& rows) {
    QString text = headingLines(model, firstColumn, lastColumn);
    for (int r : rows) {
        // With selected cells, every cell, the last too, is followed by a tab, the rows come in
        // the caller's order, and no blank line ends the text.
        for (int c = firstColumn; c <= lastColumn; ++c) text += model.text(r, c) + kTab;
        text += kCrLf;
    }
    return text;
}

// ---------------------------------------------------------------------------
// Reading

RowSet ResultsLoader::assetList() {
    auto db = core::mainConnection();
    const auto& d = db->dialect();
    const QString seg = core::session().SegregateOwner;
    // One row per asset with its number of calibrations. The left outer join keeps assets that
    // have none, counted as 0.
    return db->select(QStringLiteral("Select inventory.I4201, inventory.I4202, inventory.I4203, count(calibration.C2301) "
                                     "\"Cal count\" from ") +
                      d.assetViewAs(seg, QStringLiteral("inventory")) + QStringLiteral(" left outer join ") +
                      d.assetViewAs(seg, QStringLiteral("calibration")) +
                      QStringLiteral(" on inventory.mtag = calibration.mtag "
                                     "group by inventory.I4201, inventory.I4202, inventory.I4203 "
                                     "order by inventory.I4201"));
}

QList<CalDate> ResultsLoader::calibrationDates(const QString& mtag) {
    auto db = core::mainConnection();
    const RowSet r = db->select(QStringLiteral("Select C2301, C2333, ctag from ") + core::assetView(QStringLiteral("calibration")) +
                                    QStringLiteral(" where mtag = ? order by C2301 desc nulls last, C2333 desc nulls last"),
                                {mtag});
    QList<CalDate> out;
    out.reserve(r.rowCount());
    // The user's short date, its month names in the program's language.
    const QLocale loc = platform::displayLocale();
    const QString format = platform::displayDateFormat(QLocale().dateFormat(QLocale::ShortFormat));
    for (int i = 0; i < r.rowCount(); ++i) {
        const QVariant date = r.value(i, 0);
        QString dateText;
        if (date.typeId() == QMetaType::QDate) dateText = loc.toString(date.toDate(), format);
        else if (!date.isNull()) {
            // A date stored as text is read from its first ten characters as an ISO date; text
            // that is not one is shown as stored.
            const QDate d = QDate::fromString(date.toString().left(10), Qt::ISODate);
            dateText = d.isValid() ? loc.toString(d, format) : date.toString();
        }
        // Each entry joins the date and the second column with " @ " and keeps the record's ctag
        // as its key.
        out.append({dateText + QStringLiteral(" @ ") + ResultsModel::text(r.value(i, 1)), r.text(i, QStringLiteral("ctag"))});
    }
    return out;
}

AssetCheck ResultsLoader::checkAsset(const QString& assetNumber) {
    AssetCheck c;
    // Cleared first, so a failed or empty check never leaves an earlier asset's result for load.
    lastCheck_.reset();
    const QString calibration = core::assetView(QStringLiteral("calibration"));
    const QString inventory = core::assetView(QStringLiteral("inventory"));
    try {
        const platform::RowSet r = core::mainConnection()->select(
            QStringLiteral("Select a.mtag, (Select count(*) from ") + inventory +
                QStringLiteral(" i where i.mtag = a.mtag) as visible, (Select count(*) from ") + calibration +
                QStringLiteral(" c where c.mtag = a.mtag) as cal_count, (Select max(c.ctag) from ") + calibration +
                QStringLiteral(" c where c.mtag = a.mtag And c.C2339 = '1') as current_ctag"
                               " from zv.assetlist a where a.I4201 = ?"),
            {assetNumber});
        // No asset with that number gives a default AssetCheck, which is not stored in lastCheck_.
        if (r.rowCount() == 0) return c;
        c.mtag = r.text(0, QStringLiteral("mtag"));
        c.visible = r.value(0, QStringLiteral("visible")).toLongLong() > 0;
        c.calibrationCount = int(r.value(0, QStringLiteral("cal_count")).toLongLong());
        c.currentCtag = r.text(0, QStringLiteral("current_ctag"));
    } catch (...) {
        // Any failure is reported here and an empty check is returned, so callers see no
        // exception.
        core::reportCurrentError(QStringLiteral("General.Get_mTag"));
        return {};
    }
    lastCheck_ = c;
    return c;
}

const QStringList& ResultsLoader::resultsColumns() {
    // Read once per loader and kept; later changes to the results table's columns are not seen.
    if (!catalogue_) catalogue_ = core::mainConnection()->columns(QStringLiteral("results"));
    return *catalogue_;
}

std::optional<ViewStatement> ResultsLoader::statementFor(const QString& viewSql, bool builtIn) {
    if (builtIn) return builtInStatement(viewSql);
    // A user view must parse back into builder columns against the catalogue; otherwise load
    // refuses it.
    const auto columns = readBuilderForm(viewSql, resultsColumns());
    if (!columns) return std::nullopt;
    return userViewStatement(*columns);
}

ResultsOutcome ResultsLoader::load(const QString& mtag, const QString& ctag, const QString& viewSql, bool builtIn) {
    ResultsOutcome out;
    // Taken and cleared at once, so a check serves only the next load, whatever that load's
    // outcome.
    const std::optional<AssetCheck> checked = std::exchange(lastCheck_, std::nullopt);
    const auto statement = statementFor(viewSql, builtIn);
    if (!statement) {
        out.kind = ResultsOutcome::ViewRefused;
        return out;
    }
    auto db = core::mainConnection();
    if (ctag.isEmpty()) {
        // The check just made read the current record's key with the asset.
        out.ctag = checked && checked->mtag == mtag ? checked->currentCtag : core::Get_cTag(mtag);
        if (out.ctag.isEmpty()) {
            out.kind = ResultsOutcome::NoCurrentRecord;
            return out;
        }
    } else {
        out.ctag = ctag;
        // A given ctag must still belong to this asset in the calibration view, or the outcome is
        // RecordGone.
        const QVariant n = db->scalar(QStringLiteral("Select count(*) from ") +
                                          core::assetView(QStringLiteral("calibration")) +
                                          QStringLiteral(" where ctag = ? and mtag = ?"),
                                      {ctag, mtag});
        if (n.toLongLong() == 0) {
            out.kind = ResultsOutcome::RecordGone;
            return out;
        }
    }
    try {
        out.rows = db->select(statement->sql, {out.ctag});
    } catch (const platform::DbException& e) {
        // Only errors of the Other kind become ViewFailed with the engine's text; every other kind
        // propagates to the caller.
        if (e.kind() != platform::DbException::Kind::Other) throw;
        out.kind = ResultsOutcome::ViewFailed;
        out.cause = e.engineText();
        return out;
    }
    out.headings = statement->headings;
    // When the statement gives no column list, the result's own column names decide which columns
    // hold numbers.
    const QStringList columns = statement->columns.isEmpty() ? out.rows.columns() : statement->columns;
    for (const QString& c : columns) out.numberColumns << holdsNumbers(c);
    return out;
}

} // namespace tsl::viewer
