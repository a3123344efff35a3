/*
 * Keeps a dataset's rows compactly as one flat list of cells, a row's cells in column order and
 * the rows one after another, each cell holding a kind and a length or type in its meta and an
 * index or location in its data. Texts are copied into fixed-size character blocks; booleans,
 * integers, doubles and dates become 64-bit words; any other value stays a QVariant. read fills
 * the rows from a query, and on SQLite a text cell is copied from the statement into a block.
 * value and textAt rebuild a cell when asked. A row counts only once all its cells are appended,
 * so every appender pushes exactly columnCount cells before raising rows_.
 */
#include "reports/report_rows.h"

#include "platform/database.h"
#include "platform/date_columns.h"
#include "platform/fixed_text.h"
#include "platform/rowset.h"
#include "platform/sqlite_statement_rows.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstring>

namespace tsl::reports {

ReportRows::ReportRows(QStringList columns) : columns_(std::move(columns)) {}

ReportRows::ReportRows(const platform::RowSet& rows) : columns_(rows.columns()) {
    for (const platform::RowSet::Row& r : rows.rows()) appendRow(r);
}

// Blocks are owned through unique_ptr, so each one is copied whole, unused tail included, into a
// new block of its own.
ReportRows::ReportRows(const ReportRows& other)
    : columns_(other.columns_), rows_(other.rows_), cells_(other.cells_), used_(other.used_), words_(other.words_),
      others_(other.others_) {
    blocks_.reserve(other.blocks_.size());
    for (const auto& b : other.blocks_) {
        blocks_.push_back(std::make_unique<char16_t[]>(kBlockChars));
        std::memcpy(blocks_.back().get(), b.get(), kBlockChars * sizeof(char16_t));
    }
}

ReportRows& ReportRows::operator=(const ReportRows& other) {
    // Self-assignment is skipped; otherwise a complete copy is made first and assigned in its
    // place.
    if (this != &other) *this = ReportRows(other);
    return *this;
}

ReportRows ReportRows::read(platform::Database& db, const QString& sql, const QVariantList& params) {
    if (db.engine() == platform::Engine::SQLite) {
        // On SQLite the rows are read on a statement of the database layer's
        // own (no QVariant and QString a cell), a text cell's characters
        // copied straight into the rows' blocks.
        platform::SqliteStatementRows statement(db, sql, params);
        bool more = statement.next();
        // The columns as the engine compiled the statement for this run.
        ReportRows out(statement.columns());
        const int n = statement.columnCount();
        // SQLite hands a date column's value back as its text: a report
        // tells a date from a text that looks like one by its column.
        const platform::DateColumns dates(statement.declaredTypes());
        for (; more; more = statement.next()) {
            for (int i = 0; i < n; ++i) {
                // A date column's text goes through dates.value like any other value, so it is
                // kept as a date and not as a text.
                if (statement.isText(i) && !dates.isDate(i)) out.appendText(statement.text(i));
                else out.appendValue(dates.value(i, statement.value(i)));
            }
            ++out.rows_;
        }
        return out;
    }
    QSqlQuery q = db.execForward(sql, params);
    const QSqlRecord rec = q.record();
    QStringList cols;
    for (int i = 0; i < rec.count(); ++i) cols << rec.fieldName(i);
    ReportRows out(cols);
    const int n = int(cols.size());
    // When any column needs the conversion of fixed, every cell of every row passes through it;
    // otherwise the query's values are appended as they come.
    const platform::FixedTextColumns fixed(rec, true);
    bool more = db.next(q);
    if (fixed.any()) {
        for (; more; more = db.next(q)) {
            for (int i = 0; i < n; ++i) out.appendValue(fixed.value(i, q.value(i)));
            ++out.rows_;
        }
        return out;
    }
    for (; more; more = db.next(q)) {
        for (int i = 0; i < n; ++i) out.appendValue(q.value(i));
        ++out.rows_;
    }
    return out;
}

void ReportRows::appendText(QStringView text) {
    if (!appendBlockText(text)) appendValue(QVariant(text.toString()));
}

bool ReportRows::appendBlockText(QStringView text) {
    // A text longer than a block, or one past the last block a cell can
    // address, is kept as a value.
    if (text.size() > qsizetype(kBlockChars) || blocks_.size() >= (size_t(1) << (32 - kBlockBits))) return false;
    const std::uint32_t at = storeText(text.data(), text.size());
    // The meta carries the Text kind above kKindShift and the text's length in the low bits.
    cells_.push_back(Cell{at, (std::uint32_t(Text) << kKindShift) | std::uint32_t(text.size())});
    return true;
}

void ReportRows::appendRow(const QVariantList& values) {
    const int n = columnCount();
    // A short list of values is filled up with null QVariants, and values past the last column are
    // dropped.
    for (int c = 0; c < n; ++c) appendValue(c < values.size() ? values[c] : QVariant());
    ++rows_;
}

void ReportRows::appendRows(const ReportRows& other) {
    const int n = columnCount();
    for (int r = 0; r < other.rows_; ++r) {
        for (int c = 0; c < n; ++c) {
            QStringView text;
            // Texts of the other rows go into this object's own blocks; all other cells are
            // rebuilt through value and stored again.
            if (other.textAt(r, c, &text)) appendText(text);
            else appendValue(other.value(r, c));
        }
        ++rows_;
    }
}

std::uint32_t ReportRows::storeText(const QChar* chars, qsizetype length) {
    // Location 0 is never read for an empty text, because textAt and value check for length 0
    // before they touch a block.
    if (length == 0) return 0;   // an empty text takes no characters (and maybe no block yet)
    // A text that does not fit in what is left of the last block starts a new one, and the old
    // block's rest stays unused: with 3 characters left, a 5-character text goes to offset 0 of a
    // new block.
    if (used_ + std::uint32_t(length) > kBlockChars) {
        blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(kBlockChars));
        used_ = 0;
    }
    // The location is the block number shifted by kBlockBits, joined with the offset; textAt and
    // value read the offset back with kBlockChars - 1 as a mask.
    const std::uint32_t at = (std::uint32_t(blocks_.size() - 1) << kBlockBits) | used_;
    if (length > 0) std::memcpy(blocks_.back().get() + used_, chars, size_t(length) * sizeof(char16_t));
    used_ += std::uint32_t(length);
    return at;
}

void ReportRows::appendValue(const QVariant& v) {
    const int type = v.typeId();
    if (v.isNull()) {
        // The type id is kept so that value returns a null of the same type.
        cells_.push_back(Cell{0, (std::uint32_t(Null) << kKindShift) | (std::uint32_t(type) & kLowMask)});
        return;
    }
    if (type == QMetaType::QString) {
        const QString& s = *static_cast<const QString*>(v.constData());
        // A null text in a value that is not null is kept as it is.
        if (!s.isNull() && appendBlockText(s)) return;
    }
    std::uint64_t word = 0;
    bool isWord = true;
    switch (type) {
    case QMetaType::Bool: word = v.toBool() ? 1 : 0; break;
    // Sign-extended through qint64, so that value's cast back gives a negative int again.
    case QMetaType::Int: word = std::uint64_t(qint64(v.toInt())); break;
    case QMetaType::UInt: word = v.toUInt(); break;
    case QMetaType::LongLong: word = std::uint64_t(v.toLongLong()); break;
    case QMetaType::ULongLong: word = v.toULongLong(); break;
    case QMetaType::Double: {
        const double d = v.toDouble();
        // The double is kept bit for bit, so value returns exactly the same number.
        std::memcpy(&word, &d, sizeof d);
        break;
    }
    case QMetaType::QDate: word = std::uint64_t(v.toDate().toJulianDay()); break;
    default: isWord = false; break;
    }
    // Once the word list holds kLowMask entries, the remaining word values are kept as QVariants.
    if (isWord && words_.size() < kLowMask) {
        cells_.push_back(Cell{std::uint32_t(words_.size()), (std::uint32_t(Word) << kKindShift) | std::uint32_t(type)});
        words_.push_back(word);
        return;
    }
    cells_.push_back(Cell{std::uint32_t(others_.size()), std::uint32_t(Other) << kKindShift});
    others_.push_back(v);
}

bool ReportRows::textAt(int row, int column, QStringView* text) const {
    const int n = columnCount();
    if (row < 0 || row >= rows_ || column < 0 || column >= n) return false;
    const Cell& cell = cells_[size_t(row) * size_t(n) + size_t(column)];
    // Cells that are not texts give false, and callers such as appendRows fall back to value.
    if (Kind(cell.meta >> kKindShift) != Text) return false;
    const std::uint32_t length = cell.meta & kLowMask;
    if (length == 0) {
        *text = QStringView(u"");
        return true;
    }
    const char16_t* chars = blocks_[cell.data >> kBlockBits].get() + (cell.data & (kBlockChars - 1));
    *text = QStringView(chars, qsizetype(length));
    return true;
}

QVariant ReportRows::value(int row, int column) const {
    const int n = columnCount();
    if (row < 0 || row >= rows_ || column < 0 || column >= n) return {};
    const Cell& cell = cells_[size_t(row) * size_t(n) + size_t(column)];
    const std::uint32_t low = cell.meta & kLowMask;
    switch (Kind(cell.meta >> kKindShift)) {
    case Null: return QVariant(QMetaType(int(low)));
    case Text: {
        // An empty text comes back as an empty QString that is not null.
        if (low == 0) return QString(QStringLiteral(""));
        const char16_t* chars = blocks_[cell.data >> kBlockBits].get() + (cell.data & (kBlockChars - 1));
        return QString(reinterpret_cast<const QChar*>(chars), qsizetype(low));
    }
    case Word: {
        const std::uint64_t w = words_[cell.data];
        switch (int(low)) {
        case QMetaType::Bool: return QVariant(w != 0);
        case QMetaType::Int: return QVariant(int(qint64(w)));
        case QMetaType::UInt: return QVariant(uint(w));
        case QMetaType::LongLong: return QVariant(qlonglong(w));
        case QMetaType::ULongLong: return QVariant(qulonglong(w));
        case QMetaType::Double: {
            double d;
            std::memcpy(&d, &w, sizeof d);
            return QVariant(d);
        }
        case QMetaType::QDate: return QVariant(QDate::fromJulianDay(qint64(w)));
        default: return {};
        }
    }
    case Other: return others_[cell.data];
    }
    return {};
}

platform::RowSet ReportRows::toRowSet() const {
    platform::RowSet out(columns_);
    for (int r = 0; r < rows_; ++r) {
        platform::RowSet::Row row;
        row.reserve(columnCount());
        for (int c = 0; c < columnCount(); ++c) row << value(r, c);
        out.appendRow(std::move(row));
    }
    return out;
}

size_t ReportRows::memoryBytes() const {
    // Blocks count in full, used or not; container capacity and the heap used inside QVariants are
    // not counted.
    return blocks_.size() * kBlockChars * sizeof(char16_t) + cells_.size() * sizeof(Cell) +
           words_.size() * sizeof(std::uint64_t) + others_.size() * sizeof(QVariant);
}

} // namespace tsl::reports
