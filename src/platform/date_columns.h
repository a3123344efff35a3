#pragma once
// The columns of a result that the database declares as dates or time
// stamps. PostgreSQL's driver hands such a value as a date or a date and
// time; SQLite keeps a date as the text written ("2026-12-15") and hands it
// back so, like any text of that form, and only the column's declared type
// tells the two apart. A reader that must tell a date from a text (a report,
// which writes a date in the language's form and a text as stored) takes
// the values of these columns as dates: the same on both engines.
#include <QByteArray>
#include <QList>
#include <QVariant>

#include <vector>

namespace tsl::platform {

class DateColumns {
public:
    // None (PostgreSQL's driver types the values itself).
    DateColumns() = default;
    // The columns of a SQLite result by their declared types
    // (SqliteStatementRows::declaredTypes).
    explicit DateColumns(const QList<QByteArray>& declaredTypes);
    bool any() const { return !kinds_.empty(); }
    // Whether column i is declared a date (or a date and time).
    bool isDate(int i) const { return size_t(i) < kinds_.size() && kinds_[size_t(i)] != None; }
    // A value of column i: a date column's text that reads as a date (or a
    // date and time) as that date; anything else as it was given.
    QVariant value(int i, QVariant v) const;

private:
    enum Kind : unsigned char { None, Date, DateTime };
    std::vector<Kind> kinds_;
};

} // namespace tsl::platform
