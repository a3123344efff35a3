// Due-date lines of the units under test over the due-date procedure (the
// PostgreSQL function, or its twin on SQLite), on the demo database.
#include "core/due_dates.h"
#include "core/state.h"
#include "db_fixture.h"
#include "lookups_support.h"
#include "qt_print.h"

#include <QDate>
#include <gtest/gtest.h>
#include <optional>

using namespace tsl::core;
using tsl::platform::Database;
using tsl::test::RecordingPrompter;

namespace {

// Each due-date call goes through a hook that this fixture replaces, so tests can count calls and
// fake answers.
class DueDatesTest : public tsl::test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Counts the calls and passes them on to the real procedure.
        setDueDateProcedure([this](Database& db, const DueDateCall& call) {
            calls.push_back(call);
            if (answer) return *answer;
            return callDueDateProcedure(db, call);
        });
    }
    void TearDown() override {
        // The hook captures this fixture, so it is emptied before the fixture goes and later tests
        // reach the real procedure again.
        setDueDateProcedure({});
        DbTest::TearDown();
    }
    void logOnAs(const QString& user, const QString& segregation) {
        // Same login steps as in the copy-forward tests: "zv" is the owner's own connection, and
        // others connect with their name as password.
        auto owner = makeDatabase(Content::Demo);
        ASSERT_TRUE(owner);
        auto db = user == QLatin1String("zv") ? owner : connectAs(user, user);
        ASSERT_TRUE(db);
        session().MainConnection = db;
        session().SegregateOwner = segregation;
        session().LoginUser = user;
    }
    // Quotes each asset and joins them by ListDelimiter(), the form of unit list that
    // GetUUT_DueDates takes.
    static QString units(const QStringList& assets) {
        QStringList quoted;
        for (const QString& a : assets) quoted << QLatin1Char('\'') + a + QLatin1Char('\'');
        return quoted.join(ListDelimiter());
    }

    std::vector<DueDateCall> calls;
    std::optional<DueDateAnswer> answer;
};

QString ymd(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

TEST_P(DueDatesTest, OneCallPerChangeOfIntervalKey) {
    logOnAs(QStringLiteral("east"), QStringLiteral("EAST"));
    // E-100 and E-101: M 12; E-103: N 0; E-104: D 180; E-102: W 26 with the
    // alternate interval 13 ("y").
    const QString lines = GetUUT_DueDates(
        units({"E-100", "E-101", "E-103", "E-100", "E-104", "E-102", "STD-001"}), QStringLiteral("2024-01-31"));
    // Each line is asset, type, interval, tag and due date. The due date is 12 months later, 180
    // days later, or 13 weeks (91 days) later for E-102, whose line still shows 26.
    const QDate cal(2024, 1, 31);
    const QString expected = QStringLiteral("E-100,M,12,ME100,%1\r\n"
                                            "E-101,M,12,ME101,%1\r\n"
                                            "E-103,N,0,ME103,\r\n"
                                            "E-100,M,12,ME100,%1\r\n"
                                            "E-104,D,180,ME104,%2\r\n"
                                            "E-102,W,26,ME102,%3\r\n"
                                            "STD-001,M,12,MSTD001,%1\r\n")
                                 .arg(ymd(cal.addYears(1)), ymd(cal.addDays(180)), ymd(cal.addDays(7 * 13)));
    EXPECT_EQ(lines, expected);
    // E-100 | E-101 same key | E-103 none | E-100 again | E-104 | E-102 | STD-001
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].caldate, QStringLiteral("2024-01-31"));
    EXPECT_EQ(calls[0].passfail, QStringLiteral("y"));
    EXPECT_EQ(calls[0].inttype, QStringLiteral("M"));
    EXPECT_EQ(calls[0].interval, 12);
    EXPECT_EQ(calls[2].interval, 180);   // the whole interval, not its first character
    EXPECT_EQ(calls[3].interval, 13);    // the alternate interval
    // Seven lines, each ending in CR LF, split into eight pieces, the last one empty.
    EXPECT_EQ(lines.split(QStringLiteral("\r\n")).size(), 8);
}

TEST_P(DueDatesTest, TypesNAndUAndTheCaseOfTheTypeLetter) {
    logOnAs(QStringLiteral("zv"), QStringLiteral("ZV"));
    auto owner = session().MainConnection;
    // Lower-case letters check that the type keeps its case in the line and in the key.
    owner->exec(QStringLiteral("update zv.inventory set I4228 = 'm' where I4201 = 'E-101'"));
    owner->exec(QStringLiteral("update zv.inventory set I4228 = 'u' where I4201 = 'E-103'"));
    const QString lines = GetUUT_DueDates(units({"E-100", "E-101", "E-103", "STD-004"}), QStringLiteral("2024-02-29"));
    // 2024-02-29 plus 12 months falls on 2025-02-28. U and u give no due date and no call, so only
    // M and m call the procedure.
    EXPECT_EQ(lines, QStringLiteral("E-100,M,12,ME100,2025-02-28\r\n"
                                    "E-101,m,12,ME101,2025-02-28\r\n"
                                    "E-103,u,0,ME103,\r\n"
                                    "STD-004,U,0,MSTD004,\r\n"));
    EXPECT_EQ(calls.size(), 2u);   // "M" and "m" are different keys
}

TEST_P(DueDatesTest, AnEmptyCalibrationDateIsToday) {
    logOnAs(QStringLiteral("east"), QStringLiteral("EAST"));
    // An empty date is sent to the procedure as today's date, and the due date is a year on from
    // it.
    const QString lines = GetUUT_DueDates(units({"E-100"}), QString());
    EXPECT_EQ(lines, QStringLiteral("E-100,M,12,ME100,%1\r\n").arg(ymd(QDate::currentDate().addYears(1))));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].caldate, ymd(QDate::currentDate()));
}

TEST_P(DueDatesTest, AUnitMissingFromTheUsersInventoryGivesNoLinesAtAll) {
    logOnAs(QStringLiteral("east"), QStringLiteral("EAST"));
    RecordingPrompter rec;
    // W-200 belongs to another segregation and NOPE to none. A missing unit empties the whole
    // result whether it comes first, last or alone, and each of the three calls is reported once.
    for (const QStringList& list : {QStringList{"E-100", "W-200"}, QStringList{"W-200", "E-100"},
                                    QStringList{"NOPE"}}) {
        EXPECT_EQ(GetUUT_DueDates(units(list), QStringLiteral("2024-01-31")), QString()) << list.join(",").toStdString();
    }
    EXPECT_EQ(rec.reports, QStringList(3, QStringLiteral("frm_RunTime.GetUUT_DueDates")));
}

TEST_P(DueDatesTest, AProcedureThatReportsFailureGivesNoDueDate) {
    logOnAs(QStringLiteral("east"), QStringLiteral("EAST"));
    RecordingPrompter rec;
    // A status of -2 makes the returned date count for nothing, so each line keeps an empty due
    // date.
    answer = DueDateAnswer{QStringLiteral("1999-01-01"), QStringLiteral("10:00:00"), -2};
    const QString lines = GetUUT_DueDates(units({"E-100", "E-101"}), QStringLiteral("2024-01-31"));
    EXPECT_EQ(lines, QStringLiteral("E-100,M,12,ME100,\r\nE-101,M,12,ME101,\r\n"));
    EXPECT_EQ(calls.size(), 1u);   // the second unit reuses the empty field
    EXPECT_EQ(rec.reports, QStringList{QStringLiteral("General.Get_DueDate")});

    // A Null due date is a failure too.
    answer = DueDateAnswer{QVariant(), QVariant(), 0};
    EXPECT_EQ(Get_DueDate(QStringLiteral("2024-01-31"), QStringLiteral("10:00:00"), QStringLiteral("Y"),
                          QStringLiteral("M"), QStringLiteral("12"), QVariant(), QVariant()),
              QString());
    EXPECT_EQ(rec.reports.size(), 2);
}

TEST_P(DueDatesTest, OneDueDateItsIntervalAndItsAlternate) {
    logOnAs(QStringLiteral("east"), QStringLiteral("EAST"));
    RecordingPrompter rec;
    // The calendar dates are fixed, so the due dates can be checked as numbers.
    auto due = [](const QString& type, const QString& interval, const QVariant& flag, const QVariant& alt) {
        return Get_DueDate(QStringLiteral("2024-01-31"), QStringLiteral("10:15:00"), QStringLiteral("Y"), type, interval,
                           flag, alt);
    };
    // One month from 2024-01-31 ends at the last day of February in a leap year.
    EXPECT_EQ(due(QStringLiteral("M"), QStringLiteral("1"), QVariant(), QVariant()), QStringLiteral("2024-02-29"));
    EXPECT_EQ(calls.back().caltime, QStringLiteral("10:15:00"));
    // A flag of " Y " is read after trimming, so the alternate 6 weeks is used: 42 days from
    // January 31 is 2024-03-13.
    EXPECT_EQ(due(QStringLiteral("W"), QStringLiteral("2"), QStringLiteral(" Y "), 6), QStringLiteral("2024-03-13"));
    EXPECT_EQ(calls.back().interval, 6);
    // An alternate of 0 leaves the interval of 2 weeks, and a flag of "n" ignores the alternate;
    // both give 14 days.
    EXPECT_EQ(due(QStringLiteral("W"), QStringLiteral("2"), QStringLiteral("y"), 0), QStringLiteral("2024-02-14"));
    EXPECT_EQ(calls.back().interval, 2);
    EXPECT_EQ(due(QStringLiteral("W"), QStringLiteral("2"), QStringLiteral("n"), 6), QStringLiteral("2024-02-14"));
    EXPECT_EQ(calls.back().interval, 2);
    const size_t before = calls.size();
    // An interval of 0 gives no due date without calling the procedure or reporting anything.
    EXPECT_EQ(due(QStringLiteral("D"), QStringLiteral("0"), QVariant(), QVariant()), QString());   // no call
    EXPECT_EQ(calls.size(), before);
    EXPECT_TRUE(rec.reports.isEmpty());
    // An interval that is no number gives no due date and one report.
    EXPECT_EQ(due(QStringLiteral("D"), QStringLiteral("twelve"), QVariant(), QVariant()), QString());
    EXPECT_EQ(rec.reports, QStringList{QStringLiteral("General.Get_DueDate")});
}

// Runs each TEST_P of the suite on each database engine of the fixture.
TSL_DB_TEST_SUITE(DueDatesTest);

} // namespace
