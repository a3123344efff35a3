// The four rules that decide whether a calibration standard may be used:
// typed, last time, the chooser (its C++ form and its SQL agree on both
// engines) and at save, on tables of dates.
#include "cal_support.h"
#include "calibration/std_rules.h"

#include <QDate>

using namespace tsl;
using namespace tsl::cal;

namespace {

const QDate kToday(2024, 6, 15);
QDate d(int days) { return kToday.addDays(days); }
const QDate none;

TEST(StandardRules, TypedEntryByIntervalType) {
    struct Case {
        const char* type;
        QDate cal, due;
        StdEntry expected;
    };
    const Case cases[] = {
        {"W", d(-7), d(0), StdEntry::Accept},            // due today
        {"W", d(-8), d(-1), StdEntry::Confirm},          // due yesterday
        {"m", d(-8), none, StdEntry::Confirm},           // no due date
        {"D", none, none, StdEntry::NeverCalibrated},
        {"d", none, d(30), StdEntry::NeverCalibrated},
        {"N", none, none, StdEntry::Accept},             // never calibrated, needs none
        {"n", d(-900), d(-800), StdEntry::Accept},
        {"U", d(-100), d(-50), StdEntry::Accept},        // a date is enough
        {"U", none, none, StdEntry::NeverCalibrated},
        {"Y", none, none, StdEntry::Accept},             // any other type
        {"", none, none, StdEntry::Accept},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entryRule({c.type, c.cal, c.due}, kToday), c.expected) << c.type << " " << c.cal.toString().toStdString();
}

TEST(StandardRules, LastTimeConfirmsWhatIsOutOfCalibration) {
    struct Case {
        const char* type;
        QDate cal, due;
        StdEntry expected;
    };
    const Case cases[] = {
        {"M", d(-10), d(0), StdEntry::Accept},
        {"M", d(-10), d(-1), StdEntry::Confirm},
        {"U", d(-100), d(-50), StdEntry::Confirm},   // stricter than typed
        {"U", d(-100), none, StdEntry::Confirm},
        {"N", none, none, StdEntry::Accept},
        {"n", none, none, StdEntry::Confirm},        // exactly "N"
        {"", none, none, StdEntry::Confirm},
        {"D", none, none, StdEntry::Confirm},        // never refused here
    };
    for (const Case& c : cases) EXPECT_EQ(lastTimeRule({c.type, c.cal, c.due}, kToday), c.expected) << c.type;
}

TEST(StandardRules, InCalibrationOnTheCalibrationDate) {
    const std::vector<StdCalRecord> history = {
        {d(-400), d(-35), true},    // an old passing record
        {d(-30), d(335), true},     // the current one
        {d(-60), d(-31), false},    // a failure
    };
    struct Case {
        const char* type;
        QDate curCal, curDue;
        std::vector<StdCalRecord> records;
        QDate date;
        bool expected;
    };
    const Case cases[] = {
        {"M", d(-30), d(335), history, kToday, true},
        {"M", d(-30), d(335), history, d(-30), true},     // the first day
        {"M", d(-30), d(335), history, d(335), true},     // the last day
        {"M", d(-30), d(335), history, d(336), false},
        {"M", d(-30), d(335), history, d(-33), false},    // between two records, only a failure
        {"M", d(-30), d(335), history, d(-200), true},    // covered by the old record
        {"M", none, none, {}, kToday, false},
        {"N", none, none, {}, kToday, true},
        {"n", none, none, {}, d(-5000), true},
        {"U", d(-90), none, {}, kToday, true},            // a date and no due date
        {"U", d(-90), d(-1), {{d(-90), d(-1), true}}, kToday, false},
        {"U", none, none, {}, kToday, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inCalibrationOn({c.type, c.curCal, c.curDue}, c.records, c.date), c.expected)
            << c.type << " on " << c.date.toString(Qt::ISODate).toStdString();
}

// The chooser's statement offers exactly the standards that its rule in
// C++ offers.
class ChooserRuleTest : public test::CalibrationDbTest {};

TEST_P(ChooserRuleTest, TheStatementAgreesWithTheRule) {
    const QDate today = QDate::currentDate();
    struct Case {
        const char* number;
        const char* type;
        const char* status;
        QDate cal, due;
        bool olderCurrent;   // a newer record makes this one not current
    };
    const Case cases[] = {
        {"C-1", "M", "A", today.addDays(-10), today.addDays(10), false},
        {"C-2", "M", "A", today.addDays(-10), today, false},
        {"C-3", "M", "A", today.addDays(-10), today.addDays(-1), false},
        {"C-4", "M", "I", today.addDays(-10), today.addDays(10), false},
        {"C-5", "U", "A", today.addDays(-10), QDate(), false},
        {"C-6", "U", "A", today.addDays(-10), today.addDays(-3), false},
        {"C-7", "N", "A", QDate(), QDate(), false},
        {"C-8", "D", "A", QDate(), QDate(), false},
        {"C-9", "W", "A", today.addDays(-30), today.addDays(30), true},
        {"C-10", "u", "A", today.addDays(-10), QDate(), false},
    };
    for (const Case& c : cases) {
        addAsset(c.number, c.type, "STD", {}, c.status);
        if (c.cal.isValid()) addCalibration(mtagOf(c.number), c.cal, c.due);
        if (c.olderCurrent) addCalibration(mtagOf(c.number), today.addDays(-1), today.addDays(-1));
    }
    ASSERT_TRUE(logOn("std"));
    auto db = core::session().MainConnection;
    const auto& dl = db->dialect();
    const platform::RowSet rows = db->select(
        "SELECT I4201 FROM " + dl.assetViewAs("STD", "inventory") + " LEFT OUTER JOIN " +
            dl.assetViewAs("STD", "calibration") + " ON inventory.mtag = calibration.mtag WHERE " + chooserCondition() +
            " AND I4201 LIKE 'C-%'",
        {today});
    QStringList offered;
    for (int r = 0; r < rows.rowCount(); ++r) offered << rows.value(r, 0).toString();
    for (const Case& c : cases) {
        StdRecord s{c.type, c.olderCurrent ? today.addDays(-1) : c.cal, c.olderCurrent ? today.addDays(-1) : c.due};
        const bool byRule = offeredByChooser(s, c.status, true, today);
        EXPECT_EQ(offered.contains(c.number), byRule) << c.number;
    }
    EXPECT_EQ(offered.size(), 5) << offered.join(",").toStdString();   // C-1, C-2, C-5, C-7, C-10
    EXPECT_FALSE(offeredByChooser({"N", {}, {}}, "A", false, today));   // not the current record
}

TSL_DB_TEST_SUITE(ChooserRuleTest);

} // namespace
