/*
 * Holds rows in memory as QVariantLists under a list of column names, and looks names up without
 * case by a linear search. RowSet::compare is the single ordering behind filteredEq, find and
 * sorted. Nulls come first, then numbers, dates and finally case-insensitive text, so filters and
 * sorts always agree on what is equal.
 */
#include "platform/rowset.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>

namespace tsl::platform {

// With duplicate names, the first match wins.
int RowSet::indexOf(const QString& column) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RowSet::value(int r, int c) const {
    if (r < 0 || r >= rows_.size() || c < 0 || c >= columns_.size())
        return {};
    return rows_[r].value(c);
}

QVariant RowSet::value(int r, const QString& column) const { return value(r, indexOf(column)); }

// Every row then holds exactly columnCount values: short rows get trailing nulls, long ones lose
// their tail.
void RowSet::appendRow(Row row) {
    while (row.size() < columns_.size())
        row << QVariant();
    while (row.size() > columns_.size())
        row.removeLast();
    rows_ << std::move(row);
}

// An unknown row or column changes nothing.
void RowSet::setValue(int r, const QString& column, const QVariant& v) {
    const int c = indexOf(column);
    if (r >= 0 && r < rows_.size() && c >= 0)
        rows_[r][c] = v;
}

RowSet RowSet::filtered(const std::function<bool(const RowSet&, int)>& keep) const {
    RowSet out(columns_);
    for (int r = 0; r < rows_.size(); ++r)
        if (keep(*this, r))
            out.rows_ << rows_[r];
    return out;
}

RowSet RowSet::filteredEq(const QString& column, const QVariant& value) const {
    const int c = indexOf(column);
    // An unknown column gives an empty set that keeps the same columns.
    return filtered([&](const RowSet& rs, int r) { return c >= 0 && compare(rs.rows_[r].value(c), value) == 0; });
}

int RowSet::find(const QString& column, const QVariant& value, int from) const {
    const int c = indexOf(column);
    if (c < 0)
        return -1;
    // A negative start is read as 0.
    for (int r = std::max(0, from); r < rows_.size(); ++r)
        if (compare(rows_[r].value(c), value) == 0)
            return r;
    return -1;
}

bool isNumericValue(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    // Bool counts as numeric, so true compares equal to 1.
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

namespace {

bool isDateLike(const QVariant& v) {
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

QDateTime asDateTime(const QVariant& v) {
    // A date stands for its start of day, so it equals a date-time at midnight of that day.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return v.toDateTime();
}

} // namespace

int RowSet::compare(const QVariant& a, const QVariant& b) {
    const bool an = a.isNull(), bn = b.isNull();
    // Two nulls are equal; a null sorts before any value.
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    // One numeric side is enough. Int 10 against QString "9" converts both and gives 1, where text
    // order would put "10" first. If "abc" fails to convert, the values fall through to the later
    // checks.
    if (isNumericValue(a) || isNumericValue(b)) {
        bool oka = false, okb = false;
        const double x = a.toDouble(&oka), y = b.toDouble(&okb);
        if (oka && okb)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isDateLike(a) || isDateLike(b)) {
        const QDateTime x = asDateTime(a), y = asDateTime(b);
        // An invalid date-time on either side falls back to comparing text.
        if (x.isValid() && y.isValid())
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Clamped to -1, 0 or 1.
    const int c = a.toString().compare(b.toString(), Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

RowSet RowSet::sorted(const QList<SortKey>& keys) const {
    QList<int> idx;
    QList<bool> asc;
    for (const SortKey& k : keys) {
        // An unknown column gives -1 and is skipped by the comparator.
        idx << indexOf(k.column);
        asc << k.ascending;
    }
    RowSet out(columns_);
    out.rows_ = rows_;
    // A tie on a key moves on to the next key. A descending key flips the test rather than the
    // result, so ties stay ties.
    std::stable_sort(out.rows_.begin(), out.rows_.end(), [&](const Row& x, const Row& y) {
        for (int i = 0; i < idx.size(); ++i) {
            if (idx[i] < 0)
                continue;
            const int c = compare(x.value(idx[i]), y.value(idx[i]));
            if (c != 0)
                return asc[i] ? c < 0 : c > 0;
        }
        // Rows equal on every key are not reordered, since the sort is stable.
        return false;
    });
    return out;
}

} // namespace tsl::platform
