#pragma once
// A two-dimensional array of cells that tells Null from the empty text from a
// value, as the grids and the datasheet keep their data. A null QVariant is
// Null; any other QVariant is a value (the empty QString is the empty text).
#include <QString>
#include <QVariant>
#include <vector>

namespace tsl::platform {

class XArray {
public:
    XArray() = default;
    XArray(int rows, int cols) { redim(rows, cols); }

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    bool isEmpty() const { return rows_ == 0; }

    // New shape; every cell Null.
    void redim(int rows, int cols) {
        rows_ = rows < 0 ? 0 : rows;
        cols_ = cols < 0 ? 0 : cols;
        cells_.assign(size_t(rows_) * size_t(cols_), QVariant());
    }
    // New shape keeping the cells that are inside both shapes.
    void resize(int rows, int cols);
    void clear() { redim(0, 0); }

    bool inRange(int r, int c) const { return r >= 0 && c >= 0 && r < rows_ && c < cols_; }
    // Out of range reads give Null.
    const QVariant& at(int r, int c) const {
        static const QVariant null;
        return inRange(r, c) ? cells_[size_t(r) * size_t(cols_) + size_t(c)] : null;
    }
    // The cell as text; Null (also a typed Null, as drivers return for a null
    // number column) reads as the empty text.
    QString text(int r, int c) const {
        const QVariant& v = at(r, c);
        return v.isNull() ? QString() : v.toString();
    }
    bool isNull(int r, int c) const { return at(r, c).isNull(); }
    // Writes outside the array are ignored.
    void set(int r, int c, const QVariant& v) {
        if (inRange(r, c)) cells_[size_t(r) * size_t(cols_) + size_t(c)] = v;
    }
    void setNull(int r, int c) { set(r, c, QVariant()); }

    // Row operations: insert before row r (r == rows() appends), delete row r.
    void insertRow(int r);
    void removeRow(int r);
    void swapRows(int a, int b);

    bool operator==(const XArray& o) const {
        if (rows_ != o.rows_ || cols_ != o.cols_) return false;
        for (size_t i = 0; i < cells_.size(); ++i) {
            const QVariant& a = cells_[i];
            const QVariant& b = o.cells_[i];
            if (a.isNull() != b.isNull()) return false;
            if (!a.isNull() && a.toString() != b.toString()) return false;
        }
        return true;
    }

private:
    int rows_ = 0;
    int cols_ = 0;
    std::vector<QVariant> cells_;
};

inline void XArray::resize(int rows, int cols) {
    XArray n(rows, cols);
    for (int r = 0; r < std::min(rows, rows_); ++r)
        for (int c = 0; c < std::min(cols, cols_); ++c) n.set(r, c, at(r, c));
    *this = std::move(n);
}

inline void XArray::insertRow(int r) {
    if (r < 0 || r > rows_) return;
    cells_.insert(cells_.begin() + ptrdiff_t(size_t(r) * size_t(cols_)), size_t(cols_), QVariant());
    ++rows_;
}

inline void XArray::removeRow(int r) {
    if (r < 0 || r >= rows_) return;
    auto b = cells_.begin() + ptrdiff_t(size_t(r) * size_t(cols_));
    cells_.erase(b, b + cols_);
    --rows_;
}

inline void XArray::swapRows(int a, int b) {
    if (a == b || a < 0 || b < 0 || a >= rows_ || b >= rows_) return;
    for (int c = 0; c < cols_; ++c) std::swap(cells_[size_t(a) * cols_ + c], cells_[size_t(b) * cols_ + c]);
}

} // namespace tsl::platform
