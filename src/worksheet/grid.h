#pragma once
// A two-dimensional table of cells addressed (row, column), as every table of
// the worksheet is. Reads outside give the default value; a write outside is
// a fault of the caller, caught in debug builds and ignored otherwise.
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <algorithm>
#include <vector>

namespace tsl::ws {

template <typename T>
class Grid {
public:
    Grid() = default;
    Grid(int rows, int cols, const T& fill = T()) { recreate(rows, cols, fill); }

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    bool inRange(int r, int c) const { return r >= 0 && c >= 0 && r < rows_ && c < cols_; }

    // A new shape, every cell `fill`.
    void recreate(int rows, int cols, const T& fill = T()) {
        rows_ = std::max(rows, 0);
        cols_ = std::max(cols, 0);
        fill_ = fill;
        cells_.assign(size_t(rows_) * size_t(cols_), fill);
    }
    // A new shape keeping the cells inside both shapes; new cells `fill`.
    void resize(int rows, int cols, const T& fill = T()) {
        Grid n(rows, cols, fill);
        for (int r = 0; r < std::min(rows_, n.rows_); ++r)
            for (int c = 0; c < std::min(cols_, n.cols_); ++c) n.cells_[n.index(r, c)] = cells_[index(r, c)];
        n.fill_ = fill_;
        *this = std::move(n);
    }

    // The cell; out of range: the default value.
    const T& at(int r, int c) const {
        static const T none{};
        return inRange(r, c) ? cells_[index(r, c)] : none;
    }
    void set(int r, int c, const T& v) {
        Q_ASSERT_X(inRange(r, c), "Grid::set", "cell outside the table");
        if (inRange(r, c)) cells_[index(r, c)] = v;
    }

private:
    size_t index(int r, int c) const { return size_t(r) * size_t(cols_) + size_t(c); }
    int rows_ = 0;
    int cols_ = 0;
    T fill_{};
    std::vector<T> cells_;
};

// The text of a cell of a table of values; Null reads as the empty text.
inline QString textOf(const Grid<QVariant>& g, int r, int c) {
    const QVariant& v = g.at(r, c);
    return v.isNull() ? QString() : v.toString();
}

} // namespace tsl::ws
