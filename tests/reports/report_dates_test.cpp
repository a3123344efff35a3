// The dates of a report name their month in the user's language, whatever
// the engine hands back (a date or a time stamp): the Asset List read "15
// December 2026" in French.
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
        const char* expected;   // with the report's own pattern "d MMMM yyyy"
        const char* longForm;   // "long": the language's own form
    } cases[] = {{0, "15 December 2026", "15 December 2026"},      {3, "15 décembre 2026", "15 décembre 2026"},
                 {4, "15 Dezember 2026", "15. Dezember 2026"},     {1, "15 diciembre 2026", "15 de diciembre de 2026"},
                 {2, "15 dicembre 2026", "15 dicembre 2026"},      {5, "15 dezembro 2026", "15 de dezembro de 2026"}};
    for (const auto& c : cases) {
        core::resetState();
        test::switchTo(test::kLanguages[c.language]);
        SCOPED_TRACE(test::kLanguages[c.language].name);
        const QString expected = QString::fromUtf8(c.expected);
        const QString format = QStringLiteral("d MMMM yyyy");
        EXPECT_EQ(reports::formatValue(QDate(2026, 12, 15), format), expected);
        EXPECT_EQ(reports::formatValue(QDateTime(QDate(2026, 12, 15), QTime(2, 32, 27)), format), expected);
        // A pattern of the report's own asks for a date: a text in ISO form is given it.
        EXPECT_EQ(reports::formatValue(QStringLiteral("2026-12-15 02:32:27"), format), expected);
        EXPECT_EQ(reports::formatValue(QStringLiteral("2026-12-15"), format), expected);
        const QString longForm = QString::fromUtf8(c.longForm);
        EXPECT_EQ(reports::formatValue(QDate(2026, 12, 15), QStringLiteral("long")), longForm);
        EXPECT_EQ(reports::formatValue(QDateTime(QDate(2026, 12, 15), QTime(2, 32)), QStringLiteral("long")),
                  longForm + QStringLiteral(" 02:32"));
        EXPECT_EQ(reports::formatValue(QStringLiteral("2026-12-15"), QStringLiteral("long")), longForm);
        EXPECT_EQ(reports::formatValue(QStringLiteral("Lot 7"), QStringLiteral("long")), QStringLiteral("Lot 7"));
        // Formats without names stay as they are in every language.
        EXPECT_EQ(reports::formatValue(QDate(2026, 12, 15), QStringLiteral("yyyy-MM-dd")), QStringLiteral("2026-12-15"));
    }
    test::switchTo(test::kLanguages[0]);
    core::resetState();
}

// A date the report gives no pattern (the certificate's table of standards)
// takes the language's own form beside the dates it names ("2026-09-15"
// stood beside "15 décembre 2026"; the German day needs its dot). Only a
// date does: a text that looks like one (a work order, a lot, a version
// "2026-09-15") prints as stored.
TEST(ReportDates, ADateWithoutAPatternTakesTheLanguagesForm) {
    const struct {
        int language;
        const char* date;
    } cases[] = {{0, "15 Sep 2026"}, {3, "15 sept. 2026"}, {4, "15. Sept. 2026"}, {1, "15 sept 2026"},
                 {2, "15 set 2026"}, {5, "15 set. 2026"}};
    for (const auto& c : cases) {
        core::resetState();
        test::switchTo(test::kLanguages[c.language]);
        SCOPED_TRACE(test::kLanguages[c.language].name);
        const QString date = QString::fromUtf8(c.date);
        EXPECT_EQ(reports::formatValue(QDate(2026, 9, 15), QString()), date);
        EXPECT_EQ(reports::formatValue(QDateTime(QDate(2026, 9, 15), QTime(14, 5)), QString()), date + QStringLiteral(" 14:05"));
        for (const char* text : {"2026-09-15", "2026-09-15 14:05:00", "2026-99-15", "E-2026-09-15"})
            EXPECT_EQ(reports::formatValue(QString::fromLatin1(text), QString()), QString::fromLatin1(text));
    }
    test::switchTo(test::kLanguages[0]);
    core::resetState();
}

// A date without a pattern is written by way of the language's pattern, a
// form of the texts kept of its own, made while the date's own form is being
// filled: however many forms there are already (each one more moves them in
// memory, and beyond a few dozen they are let go), every date reads as it
// would alone and stays so when read again.
// AddressSanitizer and valgrind watch the memory (scripts/sanitize).
TEST(ReportDates, EveryFormKeepsItsTextsWhileOthersAreAdded) {
    core::resetState();
    test::switchTo(test::kLanguages[4]);
    const QDate day(2026, 9, 15);
    const QDateTime stamp(day, QTime(14, 5));
    const QString shortForm = QString::fromUtf8("15. Sept. 2026");
    const QString longForm = QString::fromUtf8("15. September 2026");
    for (int round = 0; round < 2; ++round) {
        for (int n = 0; n < 150; ++n) {
            SCOPED_TRACE(n);
            // A form of a pattern of the report's own, then the named forms,
            // of a date first met now.
            const QString pattern = QStringLiteral("'p%1' dd.MM.yyyy").arg(n);
            const QDate d = day.addDays(n * 400);
            EXPECT_EQ(reports::formatValue(d, pattern), QStringLiteral("p%1 ").arg(n) + d.toString(u"dd.MM.yyyy"));
            const QString again = reports::formatValue(d, QString());
            EXPECT_EQ(reports::formatValue(d, QString()), again);
            EXPECT_EQ(reports::formatValue(day, QString()), shortForm);
            EXPECT_EQ(reports::formatValue(stamp, QString()), shortForm + QStringLiteral(" 14:05"));
            EXPECT_EQ(reports::formatValue(day, QStringLiteral("long")), longForm);
        }
    }
    test::switchTo(test::kLanguages[0]);
    core::resetState();
}
