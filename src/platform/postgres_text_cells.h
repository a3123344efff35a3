#pragma once
// The text cells of a whole PostgreSQL result, read where the client library
// holds them. Qt's driver hands each cell over as a QVariant around a new
// QString; a list of 100,000 assets that keeps its texts in one buffer of
// its own (core::ListRows) would make and drop half a million of them only
// to copy their characters. Here a text cell's characters go straight into
// the caller's buffer, the same characters the driver would have handed
// over: the cell decoded from UTF-8, and a character(n) value without the
// blanks that fill it (as FixedTextColumns hands it back).
//
// Only a column the driver reads as a text, of a result read whole
// (not forward-only) over a connection that speaks UTF-8, is read here;
// `has` says which. On SQLite, or for any other column, the caller reads
// the value through the query as before.
#include <QSqlQuery>
#include <cstdint>
#include <vector>

struct pg_result;

namespace tsl::platform {

class PostgresTextCells {
public:
    explicit PostgresTextCells(const QSqlQuery& query);

    bool has(int column) const {
        return result_ && size_t(column) < columns_.size() && columns_[size_t(column)] != Column::Other;
    }
    // Row `row` (QSqlQuery::at()) of a column that `has`.
    bool isNull(int row, int column) const;
    // Appends the cell's text as UTF-16 to `out`.
    void append(int row, int column, std::vector<char16_t>& out) const;

private:
    enum class Column : std::uint8_t { Other, Text, Fixed };
    pg_result* result_ = nullptr;
    std::vector<Column> columns_;
};

} // namespace tsl::platform
