#include "core/list_rows.h"

#include "core/dates.h"
#include "core/list_filter.h"
#include "platform/database.h"
#include "platform/fixed_text.h"
#include "platform/postgres_text_cells.h"
#include "platform/rowset.h"
#include "platform/sqlite_statement_rows.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace tsl::core {

namespace {

int sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

// Most texts of a list are no date: told so by their length and dashes
// before the pattern is tried (a list of 100,000 assets holds several texts
// a row of ten characters or more).
bool mayBeDate(QStringView s) {
    return s.size() >= 10 && s.size() <= 32 && s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-') &&
           s.at(0).isDigit();
}

// SQLite hands a time stamp or a date back as its ISO text, PostgreSQL as a
// value of its type: both lists show and sort it alike.
QVariant engineValue(const QVariant& v) {
    if (v.typeId() != QMetaType::QString) return v;
    static const QRegularExpression iso(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\d([ T]\\d\\d:\\d\\d(:\\d\\d(\\.\\d+)?)?)?$"));
    const QString s = v.toString();
    if (!mayBeDate(s) || !iso.match(s).hasMatch()) return v;
    const QDateTime t = dateTimeOf(v);
    if (!t.isValid()) return v;
    return s.size() == 10 ? QVariant(t.date()) : QVariant(t);
}

template <typename T>
int order(T x, T y) { return x < y ? -1 : (x > y ? 1 : 0); }

} // namespace

// ---------------------------------------------------------------------------
// ListRows

ListRows::ListRows(QStringList columns) : columns_(std::move(columns)), numbers_(size_t(columns_.size())) {}

ListRows ListRows::read(platform::Database& db, const QString& sql, const QVariantList& params) {
    // Read once, in order, straight into the compact rows. On SQLite the
    // driver then holds only the row at hand, not a copy of every row beside
    // them. PostgreSQL's driver reads a forward-only result a row at a time,
    // a result of the client library's own for each row (its allocation and
    // release cost a chooser of 100,000 assets half as much again as the
    // rows themselves), so there the whole result comes at once, held in
    // the client library's compact form until the rows are read; its text
    // cells are then copied from there, not made a QVariant each first. On
    // SQLite the rows are read on a statement of the database layer's own,
    // for the same reason: a text cell's characters straight from the
    // engine's form of it.
    const bool pg = db.engine() == platform::Engine::PostgreSQL;
    std::optional<platform::SqliteStatementRows> statement;
    QSqlQuery q;
    bool more;
    QStringList cols;
    QSqlRecord rec;
    if (pg) {
        q = db.exec(sql, params);
        rec = q.record();
        for (int i = 0; i < rec.count(); ++i) cols << rec.fieldName(i);
        more = db.next(q);
    } else {
        statement.emplace(db, sql, params);
        more = statement->next();
        cols = statement->columns();   // as the engine compiled it for this run
    }
    ListRows out(cols);
    const int n = int(cols.size());
    const platform::FixedTextColumns fixed(rec, pg);
    // PostgreSQL's text cells straight from the client library's result
    // into the rows' buffer (the same characters the driver hands over).
    const platform::PostgresTextCells direct(q);
    // Where the driver knows how many rows come, the cells' room is taken
    // once, and the texts' once their first rows tell how long a row's are:
    // growing by doubling copies the texts again and again, into memory
    // touched for the first time each time.
    const int total = q.size();
    if (total > 0) {
        out.ends_.reserve(size_t(total) * size_t(n));
        out.kinds_.reserve(size_t(total) * size_t(n));
    }
    constexpr int kSampleRows = 512;
    int rows = 0;
    // A text cell whose characters were copied into the rows' buffer from
    // `from` on: a text that may read as a date goes the way of every other.
    auto endText = [&out](int i, size_t from) {
        const QStringView t(out.chars_.data() + from, qsizetype(out.chars_.size() - from));
        if (!mayBeDate(t)) {
            out.endText(i);
            return;
        }
        const QString s = t.toString();
        out.chars_.resize(from);
        out.appendCell(i, engineValue(s));
    };
    while (more) {
        const int at = q.at();
        for (int i = 0; i < n; ++i) {
            const size_t from = out.chars_.size();
            if (statement) {
                if (!statement->isText(i)) {
                    out.appendCell(i, engineValue(statement->value(i)));
                    continue;
                }
                const QStringView t = statement->text(i);
                out.chars_.insert(out.chars_.end(), t.utf16(), t.utf16() + t.size());
                endText(i, from);
            } else if (direct.has(i)) {
                if (direct.isNull(at, i)) {
                    out.appendCell(i, QVariant());
                    continue;
                }
                direct.append(at, i, out.chars_);
                endText(i, from);
            } else {
                out.appendCell(i, engineValue(fixed.value(i, q.value(i))));
            }
        }
        out.endRow();
        if (++rows == kSampleRows && total > kSampleRows) {
            const double perRow = double(out.chars_.size()) / kSampleRows;
            out.chars_.reserve(size_t(perRow * total * 1.05) + 64);
        }
        more = statement ? statement->next() : db.next(q);
    }
    // Room left over is given back only where it is worth a copy.
    auto fit = [](auto& v) {
        if (v.capacity() - v.size() > v.size() / 8) v.shrink_to_fit();
    };
    fit(out.chars_);
    fit(out.ends_);
    fit(out.kinds_);
    for (auto& column : out.numbers_) fit(column);
    return out;
}

ListRows ListRows::fromRowSet(const platform::RowSet& rows) {
    ListRows out(rows.columns());
    for (const platform::RowSet::Row& r : rows.rows()) out.appendRow(r);
    return out;
}

int ListRows::indexOf(const QString& column) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(column, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void ListRows::appendRow(const QVariantList& values) {
    const int cols = columnCount();
    for (int c = 0; c < cols; ++c) appendCell(c, c < values.size() ? values[c] : QVariant());
    endRow();
}

void ListRows::appendCell(int c, const QVariant& v) {
    Kind k = Kind::Text;
    double n = 0;
    if (v.isNull()) {
        k = Kind::Null;
    } else if (platform::isNumericValue(v)) {
        k = Kind::Number;
        n = v.toDouble();
    } else if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
        const QDateTime t = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
        if (t.isValid()) {
            k = Kind::Date;
            n = double(t.toMSecsSinceEpoch());
        }
    }
    if (k != Kind::Null) {
        // A text as it is held (most cells of a list), else as shown.
        const QString shown = v.typeId() == QMetaType::QString ? QString() : listText(v);
        const QString& t = v.typeId() == QMetaType::QString ? *static_cast<const QString*>(v.constData()) : shown;
        const auto* begin = reinterpret_cast<const char16_t*>(t.constData());
        chars_.insert(chars_.end(), begin, begin + t.size());
    }
    endCell(c, k, n);
}

void ListRows::endText(int c) { endCell(c, Kind::Text, 0); }

void ListRows::endCell(int c, Kind k, double n) {
    if (chars_.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("The list is too long to be held.");
    ends_.push_back(std::uint32_t(chars_.size()));
    kinds_.push_back(k);
    std::vector<double>& column = numbers_[size_t(c)];
    if (k == Kind::Number || k == Kind::Date) {
        // A column keeps numbers only once one shows up in it.
        if (column.size() < size_t(rows_)) column.resize(size_t(rows_), 0.0);
        column.push_back(n);
    } else if (!column.empty()) {
        column.push_back(0.0);
    }
}

ListRows::Kind ListRows::kind(int r, int c) const {
    if (r < 0 || r >= rows_ || c < 0 || c >= columnCount()) return Kind::Null;
    return kinds_[cell(r, c)];
}

QStringView ListRows::text(int r, int c) const {
    if (r < 0 || r >= rows_ || c < 0 || c >= columnCount()) return {};
    const size_t i = cell(r, c);
    const size_t begin = i == 0 ? 0 : ends_[i - 1];
    return QStringView(chars_.data() + begin, qsizetype(ends_[i] - begin));
}

double ListRows::number(int r, int c) const {
    const std::vector<double>& column = numbers_[size_t(c)];
    return size_t(r) < column.size() ? column[size_t(r)] : 0.0;
}

QVariant ListRows::value(int r, int c) const {
    switch (kind(r, c)) {
    case Kind::Null: return {};
    case Kind::Number: return number(r, c);
    default: return textString(r, c);
    }
}

int ListRows::compare(int a, int b, int c) const {
    const Kind ka = kind(a, c), kb = kind(b, c);
    if (ka == Kind::Null || kb == Kind::Null) return ka == kb ? 0 : (ka == Kind::Null ? -1 : 1);
    if (ka == kb && ka != Kind::Text) return order(number(a, c), number(b, c));
    if (ka == Kind::Number || kb == Kind::Number) {
        // A number against a text: as numbers when the text reads as one.
        bool oka = ka == Kind::Number, okb = kb == Kind::Number;
        const double x = oka ? number(a, c) : text(a, c).toDouble(&oka);
        const double y = okb ? number(b, c) : text(b, c).toDouble(&okb);
        if (oka && okb) return order(x, y);
    }
    return sign(text(a, c).compare(text(b, c), Qt::CaseInsensitive));
}

size_t ListRows::memoryBytes() const {
    size_t n = chars_.capacity() * sizeof(char16_t) + ends_.capacity() * sizeof(std::uint32_t) +
               kinds_.capacity() * sizeof(Kind) + numbers_.capacity() * sizeof(std::vector<double>);
    for (const auto& column : numbers_) n += column.capacity() * sizeof(double);
    return n;
}

// ---------------------------------------------------------------------------
// ListFilter

ListFilter::ListFilter(const QStringList& perColumn, int columnCount) {
    for (int c = 0; c < perColumn.size() && c < columnCount; ++c)
        if (!perColumn[c].trimmed().isEmpty()) terms_.push_back({c, perColumn[c], prefixFilter(perColumn[c])});
}

bool ListFilter::keeps(const ListRows& rows, int r) const {
    for (const Term& t : terms_) {
        if (rows.isNull(r, t.column)) return false;
        if (!t.rx.match(rows.text(r, t.column)).hasMatch()) return false;
    }
    return true;
}

bool ListFilter::narrows(const ListFilter& before) const {
    // A text that begins with the text before matches only what that one
    // matched ("*" stands for any run, so "ab*" keeps a subset of "a*").
    for (const Term& old : before.terms_) {
        const auto now = std::find_if(terms_.begin(), terms_.end(), [&](const Term& t) { return t.column == old.column; });
        if (now == terms_.end() || !now->typed.startsWith(old.typed)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// ListModel

void ListModel::setRows(ListRows rows) {
    beginResetModel();
    rows_ = std::move(rows);
    captions_ = rows_.columns();
    filter_ = ListFilter();
    sorted_.resize(size_t(rows_.rowCount()));
    std::iota(sorted_.begin(), sorted_.end(), 0);
    order_ = sorted_;
    endResetModel();
}

void ListModel::setCaption(int column, const QString& caption) {
    if (column < 0 || column >= captions_.size()) return;
    captions_[column] = caption;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void ListModel::setCaptions(const QStringList& captions) {
    for (int c = 0; c < captions.size(); ++c) setCaption(c, captions[c]);
}

void ListModel::setFilter(const QStringList& perColumn) {
    ListFilter next(perColumn, rows_.columnCount());
    const bool narrower = !filter_.isEmpty() && next.narrows(filter_);
    filter_ = std::move(next);
    beginResetModel();
    if (narrower) {
        const std::vector<int> shown = std::move(order_);
        applyFilter(shown);
    } else {
        applyFilter(sorted_);
    }
    endResetModel();
}

void ListModel::setSort(int column, bool descending) {
    beginResetModel();
    std::iota(sorted_.begin(), sorted_.end(), 0);
    if (column >= 0 && column < rows_.columnCount()) {
        std::stable_sort(sorted_.begin(), sorted_.end(), [&](int a, int b) {
            const int c = rows_.compare(a, b, column);
            return descending ? c > 0 : c < 0;
        });
    }
    applyFilter(sorted_);
    endResetModel();
}

void ListModel::applyFilter(const std::vector<int>& from) {
    if (filter_.isEmpty()) {
        order_ = from;
        return;
    }
    std::vector<int> kept;
    kept.reserve(from.size());
    for (int r : from)
        if (filter_.keeps(rows_, r)) kept.push_back(r);
    order_ = std::move(kept);
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(order_.size())) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant ListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < captions_.size())
        return captions_[section];
    if (o == Qt::Vertical && role == Qt::DisplayRole) return QVariant();
    return QAbstractTableModel::headerData(section, o, role);
}

} // namespace tsl::core
