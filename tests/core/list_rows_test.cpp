// Lists read once and held compact: the order of their values, and a filter
// typed key by key that narrows the rows already shown, which must keep
// exactly the rows (in the same order) that a pass over every row keeps.
#include "core/list_filter.h"
#include "core/list_rows.h"
#include "core/state.h"
#include "platform/rowset.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace tsl;
using core::ListModel;
using core::ListRows;
using platform::RowSet;

namespace {

int sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

// The compact rows order their values as the row set orders the values read.
TEST(ListRows, ComparesAsTheRowSetDoes) {
    core::resetState();
    core::globals().DecimalSymbol = QStringLiteral(",");
    struct Case {
        const char* what;
        QVariant a, b;
    };
    const Case cases[] = {
        {"null first", QVariant(), QStringLiteral("a")},
        {"nulls equal", QVariant(), QVariant()},
        {"numbers as numbers", 2, 10},
        {"decimals shown with a comma", 1.5, 1.25},
        {"a number and a text that reads as one", 5, QStringLiteral("12")},
        {"texts without case", QStringLiteral("b"), QStringLiteral("A")},
        {"same text in other case", QStringLiteral("abc"), QStringLiteral("ABC")},
        // Shown in the short form ("1/2/24" before "12/31/23" as texts).
        {"dates as dates", QDate(2024, 1, 2), QDate(2023, 12, 31)},
    };
    for (const Case& c : cases) {
        ListRows rows(QStringList{QStringLiteral("v")});
        rows.appendRow({c.a});
        rows.appendRow({c.b});
        EXPECT_EQ(sign(rows.compare(0, 1, 0)), RowSet::compare(c.a, c.b)) << c.what;
        EXPECT_EQ(sign(rows.compare(1, 0, 0)), RowSet::compare(c.b, c.a)) << c.what;
    }
    core::resetState();
}

TEST(ListRows, TextsNullsAndColumnsAsShown) {
    core::resetState();
    RowSet set({QStringLiteral("Id"), QStringLiteral("Price"), QStringLiteral("Note")});
    set.appendRow({QStringLiteral("K1"), 12.5, QVariant()});
    set.appendRow({QStringLiteral("K2"), QVariant(), QString()});
    const ListRows rows = ListRows::fromRowSet(set);
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.indexOf(QStringLiteral("price")), 1);
    EXPECT_EQ(rows.indexOf(QStringLiteral("none")), -1);
    EXPECT_EQ(rows.textString(0, 0), QStringLiteral("K1"));
    EXPECT_EQ(rows.textString(0, 1), core::listText(12.5));
    EXPECT_TRUE(rows.isNull(0, 2));
    EXPECT_TRUE(rows.isNull(1, 1));
    // An empty text is a value, not Null.
    EXPECT_FALSE(rows.isNull(1, 2));
    EXPECT_EQ(rows.textString(1, 2), QString());
    EXPECT_TRUE(rows.value(5, 0).isNull());
}

// The rows of a maker list typed into key by key, with a sort between, a
// wildcard, Backspace and a second column: after every step the model shows
// what a pass over every row with the same filter and sort shows.
TEST(ListModel, FilterTypedKeyByKeyKeepsWhatAFullPassKeeps) {
    core::resetState();
    RowSet set({QStringLiteral("Id"), QStringLiteral("Maker"), QStringLiteral("Model")});
    const QVariant makers[] = {QStringLiteral("Fluke"),  QStringLiteral("fluid"), QStringLiteral("Flow*Tech"),
                               QVariant(),               QStringLiteral("Keysight"), QStringLiteral("Fl"),
                               QStringLiteral("Beamex"), QStringLiteral("FLUKE")};
    for (int i = 0; i < 40; ++i)
        set.appendRow({QStringLiteral("K%1").arg(i), makers[i % 8], i % 5 == 0 ? QVariant() : QVariant(i % 13)});
    ListModel model;
    model.setRows(ListRows::fromRowSet(set));

    struct Step {
        QString maker, model;
        int sortColumn;   // -1: as read
        bool descending;
    };
    const Step steps[] = {
        {"F", "", -1, false},     {"Fl", "", -1, false},   {"Flu", "", 1, false}, {"Fluk", "", 1, false},
        {"Flu", "", 1, false},    // Backspace widens again
        {"Fla", "", 1, false},    // a letter replaced: no narrowing of "Flu"
        {"Fl", "", 1, false},
        {"Fl", "1", 2, true},     {"Fl*", "1", 2, true},   {"Fl*T", "1", 2, true}, {"Fl*T", "", 2, true},
        {"", "", 2, true},        {"*", "", 0, false},     {"K", "", 0, false},   {"", "", -1, false},
    };
    const auto value = [&](int r, int c) { return set.value(r, c); };
    int sortColumn = -1;
    bool descending = false;
    for (const Step& s : steps) {
        if (s.sortColumn != sortColumn || s.descending != descending) {
            sortColumn = s.sortColumn;
            descending = s.descending;
            model.setSort(sortColumn, descending);
        }
        const QStringList filter = {QString(), s.maker, s.model};
        model.setFilter(filter);
        const std::vector<int> expected =
            core::filteredOrder(set.rowCount(), set.columnCount(), value, filter, sortColumn, descending);
        std::vector<int> shown;
        for (int r = 0; r < model.rowCount(); ++r) shown.push_back(model.sourceRow(r));
        EXPECT_EQ(shown, expected) << s.maker.toStdString() << " / " << s.model.toStdString();
    }
}

} // namespace
