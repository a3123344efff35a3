#pragma once
// A fixed-length text column (character(n): a laboratory's asset product
// may have its text columns so) hands each value back from PostgreSQL
// filled with blanks to its length, "DMM 4-wire" as "DMM 4-wire" and thirty
// blanks. Such a value, used to find something (a datasheet by its name, an
// asset or standard by its number, a segregation code, a user), would then
// find nothing, and a window would show the blanks. The reads of the
// database layer and the lists read for windows and reports hand these
// values back without the blanks that fill them, as the engine itself
// compares them; the columns of other types keep their values whole. (The
// embedded database keeps a text as it was written, whatever the declared
// type, so it has no filling to take off.)
#include <QSqlField>
#include <QSqlRecord>
#include <QVariant>
#include <vector>

namespace tsl::platform {

class FixedTextColumns {
public:
    // The columns of a result; `postgres`: read from a PostgreSQL server.
    FixedTextColumns(const QSqlRecord& record, bool postgres) {
        if (!postgres) return;
        for (int i = 0; i < record.count(); ++i)
            if (record.field(i).typeID() == kCharacterType) {
                if (fixed_.empty()) fixed_.assign(size_t(record.count()), false);
                fixed_[size_t(i)] = true;
            }
    }
    bool any() const { return !fixed_.empty(); }
    // A value of column i as the program uses it.
    QVariant value(int i, QVariant v) const {
        if (fixed_.empty() || size_t(i) >= fixed_.size() || !fixed_[size_t(i)] || v.isNull()) return v;
        QString t = v.toString();
        qsizetype n = t.size();
        while (n > 0 && t.at(n - 1) == QLatin1Char(' ')) --n;
        t.truncate(n);
        return t;
    }

    // PostgreSQL's type of character(n) (bpchar).
    static constexpr int kCharacterType = 1042;

private:
    std::vector<bool> fixed_;
};

} // namespace tsl::platform
