// Dates in the program's language: a form that names the month is written
// as the language writes it (the German day with its dot, the Spanish and
// Portuguese "de"), a form that gives the month as a number stays the
// user's own.
#include "platform/display_locale.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

using namespace tsl::platform;

namespace {

// The system's locale as C for the test's time (its short date names the
// month: "d MMM yyyy"), the start's language again at the end.
struct CLocale {
    CLocale() : before(QLocale()) { QLocale::setDefault(QLocale::c()); }
    ~CLocale() {
        QLocale::setDefault(before);
        setDisplayLanguage(QLocale::AnyLanguage);
    }
    QLocale before;
};

} // namespace

TEST(DisplayLocale, NamedDatesTakeEachLanguagesOwnForm) {
    CLocale c;
    const struct {
        QLocale::Language language;
        const char* abbreviated;
        const char* full;
    } cases[] = {
        {QLocale::English, "15 Dec 2026", "15 December 2026"},
        {QLocale::German, "15. Dez. 2026", "15. Dezember 2026"},
        {QLocale::French, "15 déc. 2026", "15 décembre 2026"},
        {QLocale::Spanish, "15 dic 2026", "15 de diciembre de 2026"},
        {QLocale::Italian, "15 dic 2026", "15 dicembre 2026"},
        {QLocale::Portuguese, "15 dez. 2026", "15 de dezembro de 2026"},
    };
    const QDate d(2026, 12, 15);
    for (const auto& k : cases) {
        setDisplayLanguage(k.language);
        SCOPED_TRACE(QLocale::languageToString(k.language).toStdString());
        const QLocale names = displayLocale();
        EXPECT_EQ(names.toString(d, namedDateFormat(MonthName::Abbreviated)), QString::fromUtf8(k.abbreviated));
        EXPECT_EQ(names.toString(d, namedDateFormat(MonthName::Full)), QString::fromUtf8(k.full));
        // The user's form that names the month takes the language's; one of
        // numbers stays; a time after the date stays after it.
        EXPECT_EQ(names.toString(d, displayDateFormat(QStringLiteral("d MMM yyyy"))), QString::fromUtf8(k.abbreviated));
        EXPECT_EQ(names.toString(d, displayDateFormat(QStringLiteral("MMMM d, yyyy"))), QString::fromUtf8(k.full));
        EXPECT_EQ(names.toString(d, displayDateFormat(QStringLiteral("dd/MM/yyyy"))), QStringLiteral("15/12/2026"));
        EXPECT_EQ(names.toString(QDateTime(d, QTime(9, 5, 7)), displayDateFormat(QStringLiteral("d MMM yyyy HH:mm:ss"))),
                  QString::fromUtf8(k.abbreviated) + QStringLiteral(" 09:05:07"));
    }
}

// At the start (no language chosen yet) the system's language gives the
// form: the C locale's is the English one.
TEST(DisplayLocale, BeforeALanguageIsChosenTheSystemsFormServes) {
    CLocale c;
    setDisplayLanguage(QLocale::AnyLanguage);
    EXPECT_EQ(displayDateFormat(QStringLiteral("d MMM yyyy")), QStringLiteral("d MMM yyyy"));
    EXPECT_EQ(displayLocale().toString(QDate(2026, 10, 15), displayDateFormat(QStringLiteral("d MMM yyyy"))),
              QStringLiteral("15 Oct 2026"));
}

// The program's times are local: a time form leaves out the zone with
// the brackets or blanks that held it. The Spanish long time "H:mm:ss (t)"
// left "()" behind ("16/12/2026 20:55:11 ()" stored in an approval note).
TEST(DisplayLocale, TimeFormsLeaveOutTheZoneWithItsBrackets) {
    const struct {
        const char* pattern;
        const char* form;
    } cases[] = {{"H:mm:ss (t)", "H:mm:ss"},          {"HH:mm:ss t", "HH:mm:ss"},
                 {"t HH:mm:ss", "HH:mm:ss"},          {"h:mm:ss AP t", "h:mm:ss AP"},
                 {"h:mm:ss t AP", "h:mm:ss AP"},      {"HH:mm:ss [tttt]", "HH:mm:ss"},
                 {"H:mm:ss 'ч'. t", "H:mm:ss 'ч'."},  {"HH 'at' mm t", "HH 'at' mm"},
                 {"HH:mm 'ttt' (t)", "HH:mm 'ttt'"},  {"h:mm:ss AP, t", "h:mm:ss AP"},
                 {"HH:mm:ss", "HH:mm:ss"}};
    for (const auto& c : cases)
        EXPECT_EQ(timeFormatWithoutZone(QString::fromUtf8(c.pattern)), QString::fromUtf8(c.form)) << c.pattern;
    // Every locale's long time, written out: no zone, no brackets left
    // empty, no blank or comma at the end; in the program's languages it
    // reads back as the time.
    const QTime time(20, 55, 11);
    for (const QLocale& l : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        const QString text = l.toString(time, longTimeFormat(l));
        SCOPED_TRACE(l.name().toStdString() + ": " + text.toStdString());
        EXPECT_FALSE(text.contains(QLatin1String("()")) || text.contains(QLatin1String("[]")));
        EXPECT_FALSE(text.contains(l.toString(QDateTime(QDate(2026, 12, 16), time), QStringLiteral("t"))));
        EXPECT_EQ(text, text.trimmed());
        EXPECT_FALSE(text.endsWith(QLatin1Char(',')));
        if (QList<QLocale::Language>{QLocale::English, QLocale::Spanish, QLocale::Italian, QLocale::French,
                                     QLocale::German, QLocale::Portuguese}
                .contains(l.language()))
            EXPECT_EQ(l.toTime(text, longTimeFormat(l)), time);
    }
}
