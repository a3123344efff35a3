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
