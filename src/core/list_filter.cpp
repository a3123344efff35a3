/*
 * Computes the row order a list shows: row indexes are stably sorted on one column, then narrowed
 * to the rows whose shown text matches every column's typed pattern. Cells are read only through
 * the CellValue callback, by row and column, so the caller's grid supplies the data.
 */
#include "core/list_filter.h"

#include "core/dates.h"
#include "core/state.h"
#include "platform/rowset.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <numeric>
#include <utility>

namespace tsl::core {

// Null shows as empty text. A double gets up to 15 significant digits with the session's decimal
// symbol, so 2.5 becomes "2,5" when that symbol is a comma.
QString listText(const QVariant& v) {
    if (v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        QString t = QString::number(v.toDouble(), 'g', 15);
        return t.replace(QLatin1Char('.'), globals().DecimalSymbol);
    }
    case QMetaType::QDate: return shownDate(v.toDate());
    case QMetaType::QDateTime: {
        // A time stamp with its whole time; a date kept as a time stamp
        // (midnight) as a date.
        const QDateTime t = v.toDateTime();
        return t.time() == QTime(0, 0) ? shownDate(t.date()) : shownDateTime(t);
    }
    default: return v.toString();
    }
}

// A '*' is appended, so the typed text matches as a prefix. '*' and '%' become ".*", and every
// other character is literal. For example, "ab%c" becomes "ab.*c.*", which matches "ABxcY" without
// regard to case.
QRegularExpression prefixFilter(const QString& typed) {
    QString rx;
    for (const QChar c : typed + QLatin1Char('*')) {
        if (c == QLatin1Char('*') || c == QLatin1Char('%')) rx += QStringLiteral(".*");
        else rx += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(rx),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

// With a sort column out of range, the order stays 0..rowCount-1, and a negative rowCount gives an
// empty order. The stable sort keeps rows with equal keys in their original order, also when
// descending.
std::vector<int> sortedOrder(int rowCount, int columnCount, const CellValue& value, int sortColumn, bool descending) {
    std::vector<int> order(size_t(std::max(rowCount, 0)));
    std::iota(order.begin(), order.end(), 0);
    if (sortColumn >= 0 && sortColumn < columnCount) {
        // Each value fetched once, not once per comparison.
        std::vector<QVariant> keys(order.size());
        for (int r = 0; r < rowCount; ++r) keys[size_t(r)] = value(r, sortColumn);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int cmp = platform::RowSet::compare(keys[size_t(a)], keys[size_t(b)]);
            return descending ? cmp > 0 : cmp < 0;
        });
    }
    return order;
}

// Filters are indexed by column: blank entries and entries past columnCount are ignored, and with
// none left the input comes back unchanged. A null cell never matches, and kept rows stay in the
// input's order.
std::vector<int> filterOrder(const std::vector<int>& from, int columnCount, const CellValue& value,
                             const QStringList& filters) {
    std::vector<std::pair<int, QRegularExpression>> terms;
    for (int c = 0; c < filters.size() && c < columnCount; ++c)
        if (!filters[c].trimmed().isEmpty()) terms.emplace_back(c, prefixFilter(filters[c]));
    if (terms.empty()) return from;
    std::vector<int> kept;
    kept.reserve(from.size());
    for (int r : from) {
        const bool keep = std::all_of(terms.begin(), terms.end(), [&](const auto& term) {
            const QVariant v = value(r, term.first);
            return !v.isNull() && term.second.match(listText(v)).hasMatch();
        });
        if (keep) kept.push_back(r);
    }
    return kept;
}

// Because filtering runs on the sorted order, the rows it keeps stay sorted.
std::vector<int> filteredOrder(int rowCount, int columnCount, const CellValue& value, const QStringList& filters,
                               int sortColumn, bool descending) {
    return filterOrder(sortedOrder(rowCount, columnCount, value, sortColumn, descending), columnCount, value, filters);
}

} // namespace tsl::core
