// The in-memory field definitions with their shared filter and sort.
#include "core/field_set.h"
#include "platform/failure.h"
#include "qt_print.h"

#include <gtest/gtest.h>

using tsl::core::FieldSet;
using tsl::platform::RowSet;

namespace {

// Five rows mixing number and text in fform, "Default" capitalised, a Null in suppressed, and
// scopy in several cases, so the filters below can test each kind of comparison.
FieldSet sample() {
    RowSet rs(QStringList{QStringLiteral("fldnum"), QStringLiteral("fform"), QStringLiteral("desktop"),
                          QStringLiteral("suppressed"), QStringLiteral("scopy")});
    rs.appendRow({QStringLiteral("2355"), 8, QStringLiteral("default"), QStringLiteral("N"), QStringLiteral("4203")});
    rs.appendRow({QStringLiteral("4241"), 7, QStringLiteral("default"), QStringLiteral("N"), QStringLiteral("OFF")});
    rs.appendRow({QStringLiteral("2350"), 8, QStringLiteral("Default"), QVariant(), QStringLiteral("ON")});
    rs.appendRow({QStringLiteral("2301"), 8, QStringLiteral("default"), QStringLiteral("Y"), QStringLiteral("ON")});
    rs.appendRow({QStringLiteral("1101"), 1, QStringLiteral("default"), QStringLiteral("N"), QStringLiteral("off")});
    return FieldSet(rs);
}

// Lists the fldnum of each visible row, in the current filter and sort order.
QStringList fldnums(const FieldSet& f) {
    QStringList out;
    for (int i = 0; i < f.rowCount(); ++i) out << f.text(i, QStringLiteral("fldnum"));
    return out;
}

// Each setFilter replaces the one before. Tracing "suppressed <> 'Y' and fform = '8' and scopy <>
// 'OFF'": 2355 passes; 4241 fails on 7; 2350 passes because Null passes "<>"; 2301 fails on 'Y';
// 1101 fails on fform 1 (and on 'off', since case is ignored).
TEST(FieldSetTest, FiltersByTheConditionsTheProgramWrites) {
    FieldSet f = sample();
    struct Case {
        QString filter;
        QStringList expected;
    } cases[] = {
        {QString(), {"2355", "4241", "2350", "2301", "1101"}},
        {QStringLiteral("fldnum = '4241' and fform = 7 and desktop = 'default'"), {"4241"}},
        // texts without case, Null passes "<>"
        {QStringLiteral("suppressed <> 'Y' and fform = '8' and scopy <> 'OFF'"), {"2355", "2350"}},
        {QStringLiteral("fform > '6'"), {"2355", "4241", "2350", "2301"}},
        {QStringLiteral("fform = 1 OR (fldnum = '2301' AND suppressed = 'y')"), {"2301", "1101"}},
        {QStringLiteral("fldnum = 'it''s'"), {}},
    };
    for (const auto& c : cases) {
        f.setFilter(c.filter);
        EXPECT_EQ(fldnums(f), c.expected) << c.filter.toStdString();
    }
    // all() ignores the filter: all 5 rows remain even after a filter that matches none.
    EXPECT_EQ(f.all().rowCount(), 5);
}

TEST(FieldSetTest, SortStaysWhenTheFilterChanges) {
    FieldSet f = sample();
    f.setSort(QStringLiteral("fldnum"));
    f.setFilter(QStringLiteral("fform = 8"));
    EXPECT_EQ(fldnums(f), (QStringList{"2301", "2350", "2355"}));
    f.setFilter(QString());
    EXPECT_EQ(fldnums(f), (QStringList{"1101", "2301", "2350", "2355", "4241"}));
    f.setSort(QStringLiteral("fform DESC, fldnum"));
    // fform descending puts the three rows with 8 first, ordered by fldnum, then 4241 (7), then
    // 1101 (1).
    EXPECT_EQ(fldnums(f), (QStringList{"2301", "2350", "2355", "4241", "1101"}));
}

// Each malformed condition throws Failure and leaves the earlier filter "fform = 7" in force.
TEST(FieldSetTest, AConditionItCannotReadIsAFailureAndKeepsTheOldFilter) {
    FieldSet f = sample();
    f.setFilter(QStringLiteral("fform = 7"));
    for (const char* bad : {"nosuchcolumn = 1", "fform = ", "fform = 'open", "fform 7", "(fform = 7"})
        EXPECT_THROW(f.setFilter(QString::fromLatin1(bad)), tsl::platform::Failure) << bad;
    EXPECT_EQ(fldnums(f), (QStringList{"4241"}));
    // A sort on an unknown column throws as well.
    EXPECT_THROW(f.setSort(QStringLiteral("nosuchcolumn")), tsl::platform::Failure);
}

} // namespace
