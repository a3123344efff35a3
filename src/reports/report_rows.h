#pragma once
// The rows of a report's dataset, kept compact: every text in blocks of
// characters shared by the whole set, numbers and dates in eight bytes, one
// cell of eight bytes per value, no object per row or value. A list of
// 100,000 assets takes little more than its texts. A value comes back as the
// engine gave it (of the same type, null as null), so that the formats and
// conditions of a report see no difference from the row set it was read as.
//
//   ReportRows rows = ReportRows::read(db, "SELECT ...", {binds});
//   QVariant v = rows.value(row, column);
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace tsl::platform {
class Database;
class RowSet;
} // namespace tsl::platform

namespace tsl::reports {

class ReportRows {
public:
    ReportRows() = default;
    explicit ReportRows(QStringList columns);
    // The rows of a row set (the sources of tests give their rows so).
    explicit ReportRows(const platform::RowSet& rows);
    ReportRows(ReportRows&&) noexcept = default;
    ReportRows& operator=(ReportRows&&) noexcept = default;
    ReportRows(const ReportRows& other);
    ReportRows& operator=(const ReportRows& other);

    // The rows of a statement (values bound), read once in their order
    // straight into the compact form: the driver holds one row at a time.
    // Throws platform::DbException when the statement or a row fails.
    static ReportRows read(platform::Database& db, const QString& sql, const QVariantList& params = {});

    const QStringList& columns() const { return columns_; }
    int columnCount() const { return int(columns_.size()); }
    int rowCount() const { return rows_; }

    // A row of values, padded with nulls or cut to the column count.
    void appendRow(const QVariantList& values);
    // Every row of `other`, whose columns are these, after the rows here:
    // its texts copied into these blocks, where they take only their own
    // characters.
    void appendRows(const ReportRows& other);
    // A value as it was given; a null QVariant outside the rows.
    QVariant value(int row, int column) const;
    // Whether the value is a text, and its characters then, without a copy
    // (valid while the rows live and take no more rows).
    bool textAt(int row, int column, QStringView* text) const;
    // The rows as a row set.
    platform::RowSet toRowSet() const;
    // The bytes the rows take (blocks reserved, not only used).
    size_t memoryBytes() const;

private:
    // Kind in the top bits of `meta`; below it the value's type (Null,
    // Word) or the text's length (Text).
    enum Kind : std::uint32_t { Null = 0, Text = 1, Word = 2, Other = 3 };
    struct Cell {
        std::uint32_t data;   // Text: where the characters begin; Word, Other: the index of the value
        std::uint32_t meta;
    };
    static constexpr int kKindShift = 28;
    static constexpr std::uint32_t kLowMask = (1u << kKindShift) - 1;
    static constexpr int kBlockBits = 15;   // characters per block: 32,768 (64 KB)
    static constexpr std::uint32_t kBlockChars = 1u << kBlockBits;

    void appendValue(const QVariant& v);
    // A text (not null) as appendValue keeps a QString of it.
    void appendText(QStringView text);
    // Keeps a text in the blocks as a cell; false where it cannot be.
    bool appendBlockText(QStringView text);
    std::uint32_t storeText(const QChar* chars, qsizetype length);

    QStringList columns_;
    int rows_ = 0;
    std::deque<Cell> cells_;                          // row by row
    std::vector<std::unique_ptr<char16_t[]>> blocks_; // the texts' characters
    std::uint32_t used_ = kBlockChars;                // characters used of the last block
    std::deque<std::uint64_t> words_;                 // numbers, dates, booleans
    std::deque<QVariant> others_;                     // values of any other kind
};

} // namespace tsl::reports
