#include "platform/display_locale.h"

#include <QRegularExpression>

#include <atomic>

namespace tsl::platform {

namespace {
std::atomic<int> g_language{QLocale::AnyLanguage};

QLocale::Language dateLanguage() {
    const auto language = QLocale::Language(g_language.load());
    return language == QLocale::AnyLanguage ? QLocale().language() : language;
}
} // namespace

void setDisplayLanguage(QLocale::Language language) { g_language = int(language); }

QLocale::Language displayLanguage() { return QLocale::Language(g_language.load()); }

QLocale displayLocale() {
    const auto language = QLocale::Language(g_language.load());
    const QLocale system;
    if (language == QLocale::AnyLanguage || language == system.language()) return system;
    return QLocale(language);
}

QString namedDateFormat(MonthName form) {
    const bool full = form == MonthName::Full;
    switch (dateLanguage()) {
    // The day is an ordinal, written with its dot: "15. Dezember 2026".
    case QLocale::German: return full ? QStringLiteral("d. MMMM yyyy") : QStringLiteral("d. MMM yyyy");
    // The month and the year joined by "de" when written out; abbreviated
    // as in tables and references ("15 dic 2026", "15 dez. 2026").
    case QLocale::Spanish:
    case QLocale::Portuguese:
        return full ? QStringLiteral("d 'de' MMMM 'de' yyyy") : QStringLiteral("d MMM yyyy");
    // English, French, Italian: "15 December 2026", "15 décembre 2026",
    // "15 dicembre 2026"; the abbreviated names carry their own dot.
    default: return full ? QStringLiteral("d MMMM yyyy") : QStringLiteral("d MMM yyyy");
    }
}

QString displayDateFormat(const QString& userPattern) {
    // Day, month's name and year in either order, with whatever stands
    // between them ("d MMM yyyy", "MMMM d, yyyy", "d. MMM yyyy").
    static const QRegularExpression named(
        QStringLiteral("d{1,2}[^dMyHhmsapAPt]*(M{3,4})[^dMyHhmsapAPt]*y{2,4}|(M{3,4})[^dMyHhmsapAPt]*d{1,2}[^dMyHhmsapAPt]*y{2,4}"));
    const QRegularExpressionMatch m = named.match(userPattern);
    if (!m.hasMatch()) return userPattern;
    const QString month = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    QString out = userPattern;
    out.replace(m.capturedStart(), m.capturedLength(),
                namedDateFormat(month.size() == 4 ? MonthName::Full : MonthName::Abbreviated));
    return out;
}

QString timeFormatWithoutZone(const QString& pattern) {
    // The pattern as pieces: quoted text ('...', '' for a quote) is kept
    // whole, and a run of "t" outside it is the zone.
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (quoted || c != QLatin1Char('t')) {
            out += c;
            continue;
        }
        while (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('t')) ++i;
        // The brackets around the zone go with it, and the blanks and the
        // comma before it ("h:mm:ss AP, t").
        qsizetype after = i + 1;
        static const QString opening = QStringLiteral("([{");
        static const QString closing = QStringLiteral(")]}");
        const qsizetype kind = out.isEmpty() ? -1 : opening.indexOf(out.back());
        if (kind >= 0 && after < pattern.size() && pattern.at(after) == closing.at(kind)) {
            out.chop(1);
            ++after;
        }
        while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
        if (!out.isEmpty() && out.back() == QLatin1Char(',')) out.chop(1);
        i = after - 1;
    }
    // A zone at the start leaves the blanks that followed it.
    return out.trimmed();
}

QString longTimeFormat(const QLocale& locale) { return timeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)); }

} // namespace tsl::platform
