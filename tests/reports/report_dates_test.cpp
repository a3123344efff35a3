// The dates of a report name their month in the user's language, whatever
// the engine hands back (a date, a time stamp or SQLite's ISO text): the
// Asset List read "15 December 2026" in French.
#include "core/state.h"
#include "dialog_check.h"
#include "reports/report_layout.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

using namespace tsl;

TEST(ReportDates, NamedMonthsFollowTheLanguage) {
    const struct {
        int language;
        const char* expected;
    } cases[] = {{0, "15 December 2026"}, {3, "15 décembre 2026"}, {4, "15 Dezember 2026"}, {1, "15 diciembre 2026"}};
    for (const auto& c : cases) {
        core::resetState();
        test::switchTo(test::kLanguages[c.language]);
        const QString expected = QString::fromUtf8(c.expected);
        const QString format = QStringLiteral("d MMMM yyyy");
        EXPECT_EQ(reports::formatValue(QDate(2026, 12, 15), format), expected) << c.language;
        EXPECT_EQ(reports::formatValue(QDateTime(QDate(2026, 12, 15), QTime(2, 32, 27)), format), expected);
        EXPECT_EQ(reports::formatValue(QStringLiteral("2026-12-15 02:32:27"), format), expected);
        EXPECT_EQ(reports::formatValue(QStringLiteral("2026-12-15"), format), expected);
        // Formats without names stay as they are in every language.
        EXPECT_EQ(reports::formatValue(QDate(2026, 12, 15), QStringLiteral("yyyy-MM-dd")), QStringLiteral("2026-12-15"));
    }
    test::switchTo(test::kLanguages[0]);
    core::resetState();
}

// A date the report gives no pattern (the certificate's table of standards)
// takes the language's form beside the dates it names ("2026-09-15" stood
// beside "15 décembre 2026"); a text that is no date stays as it is.
TEST(ReportDates, ADateWithoutAPatternTakesTheLanguagesForm) {
    const struct {
        int language;
        const char* date;
    } cases[] = {{0, "15 Sep 2026"}, {3, "15 sept. 2026"}, {4, "15 Sept. 2026"}, {1, "15 sept 2026"},
                 {2, "15 set 2026"}, {5, "15 set. 2026"}};
    for (const auto& c : cases) {
        core::resetState();
        test::switchTo(test::kLanguages[c.language]);
        const QString date = QString::fromUtf8(c.date);
        EXPECT_EQ(reports::formatValue(QDate(2026, 9, 15), QString()), date) << c.language;
        EXPECT_EQ(reports::formatValue(QStringLiteral("2026-09-15"), QString()), date) << c.language;
        EXPECT_EQ(reports::formatValue(QDateTime(QDate(2026, 9, 15), QTime(14, 5)), QString()), date + QStringLiteral(" 14:05"));
        EXPECT_EQ(reports::formatValue(QStringLiteral("2026-09-15 14:05:00"), QString()), date + QStringLiteral(" 14:05"));
        EXPECT_EQ(reports::formatValue(QStringLiteral("2026-99-15"), QString()), QStringLiteral("2026-99-15"));
        EXPECT_EQ(reports::formatValue(QStringLiteral("E-2026-09-15"), QString()), QStringLiteral("E-2026-09-15"));
    }
    test::switchTo(test::kLanguages[0]);
    core::resetState();
}
