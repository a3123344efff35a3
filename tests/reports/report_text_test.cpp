// A text that is plainly one line in its box is measured by its width alone
// (TextFitter): it must give the very line and height that breaking it the
// full way gives, for every text it takes, in every font and at widths right
// at the text's own; anything else it leaves to the full way.
#include "reports/report_layout.h"
#include "reports/report_text.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace tsl::reports;

namespace {

struct Style {
    const char* family;
    double points;
    bool bold;
    bool italic;
    bool grow;
};

TextStyle styleOf(const Style& s) {
    TextStyle t;
    t.family = QString::fromLatin1(s.family);
    t.pointSize = s.points;
    t.bold = s.bold;
    t.italic = s.italic;
    t.wrap = true;
    t.grow = s.grow;
    return t;
}

// Texts of the kinds a list shows: numbers, words, blanks at either end,
// accented letters, and a few of every letter the fitter takes.
QStringList sampleTexts() {
    QStringList out = {QString(), QStringLiteral(" "), QStringLiteral("   "), QString(QChar(0xA0)),
                       QStringLiteral("GR-0000001"), QStringLiteral("SN00000019"), QStringLiteral("2025-09-30"),
                       QStringLiteral("Digital multimeter"), QStringLiteral("Fluke 8846A "),
                       QStringLiteral("  leading blanks"), QStringLiteral("trailing blanks   "),
                       QStringLiteral("Wika CPG1500"), QStringLiteral("Ätzbad für Öl, größer"),
                       QStringLiteral("Łódź źródło żółć"), QStringLiteral("WMWMWMW WMWMWMW WMWMWMW"),
                       QStringLiteral("fi fl ffi AV To Ty Wa"), QStringLiteral("a\u00A0b\u00A0c")};
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> len(1, 40);
    std::uniform_int_distribution<int> pick(0, 0x24F - 0x20);
    for (int i = 0; i < 300; ++i) {
        QString s;
        const int n = len(rng);
        for (int k = 0; k < n; ++k) {
            int u = 0x20 + pick(rng);
            if (u >= 0x7F && u < 0xA0) u = ' ';
            if (u == 0xAD) u = 'x';
            s += QChar(u);
        }
        out << s;
    }
    return out;
}

} // namespace

TEST(TextFitter, GivesTheLineAndHeightOfTheFullWayForEveryTextItTakes) {
    const Style styles[] = {{"DejaVu Sans", 8, false, false, true},
                            {"DejaVu Sans", 9, true, false, true},
                            {"DejaVu Serif", 10.5, false, true, true},
                            {"DejaVu Sans Mono", 7, false, false, false}};
    const QStringList texts = sampleTexts();
    int taken = 0, tried = 0;
    for (const Style& st : styles) {
        const TextStyle style = styleOf(st);
        const QFont font = reportFont(style);
        const int flags = paintFlags(style);
        QImage dev(1, 1, QImage::Format_RGB32);
        dev.setDotsPerMeterX(47244);
        dev.setDotsPerMeterY(47244);
        const QFontMetricsF fm(font, &dev);
        for (const QString& text : texts) {
            // Widths around the text's own (where a line breaks or not),
            // and the widths of the shipped reports' columns.
            const double own = fm.horizontalAdvance(text) / measurePxPerMm();
            for (const double width : {own - 0.3, own - 0.02, own, own + 0.02, own + 0.1, own + 1.0, 22.0, 48.0}) {
                if (width <= 0.5) continue;
                TextFitter fitter(font, flags, width);
                ++tried;
                const std::optional<QString> line = fitter.oneLine(text);
                if (!line) continue;
                ++taken;
                const QString full = breakLines(font, width, text);
                ASSERT_EQ(*line, full) << st.family << " " << st.points << ", width " << width << ": ["
                                       << text.toStdString() << "]";
                ASSERT_EQ(TextFitter::asOneLine(text), full);
                ASSERT_EQ(fitter.heightOf(*line), textSizeMm(font, full, flags).height())
                    << st.family << ": [" << text.toStdString() << "]";
            }
        }
    }
    EXPECT_GT(taken, tried / 4) << taken << " of " << tried;
    // It takes a list's texts with room to spare (they are measured quickly).
    TextStyle style;
    style.wrap = style.grow = true;
    const QFont font = reportFont(style);
    for (const QString& text : {QStringLiteral("GR-0000001"), QStringLiteral("Digital multimeter"),
                                QStringLiteral("Ätzbad für Öl, größer"), QStringLiteral("Łódź źródło żółć"),
                                QStringLiteral("trailing blanks   "), QStringLiteral("a\u00A0b")}) {
        TextFitter fitter(font, paintFlags(style), 60);
        EXPECT_TRUE(fitter.oneLine(text).has_value()) << text.toStdString();
    }
}

TEST(TextFitter, LeavesLineBreaksOtherScriptsAndLongTextsToTheFullWay) {
    TextStyle style;
    style.wrap = style.grow = true;
    const QFont font = reportFont(style);
    TextFitter fitter(font, paintFlags(style), 30);
    for (const QString& text : {QStringLiteral("two\nlines"), QStringLiteral("tab\there"),
                                QStringLiteral("soft\u00ADhyphen"), QStringLiteral("\u65E5\u672C\u8A9E"),
                                QStringLiteral("\u0391\u03B8\u03AE\u03BD\u03B1"), QStringLiteral("e\u0301te"),
                                QStringLiteral("line\u2028separator"),
                                QStringLiteral("a text far longer than the thirty millimetres of its box")})
        EXPECT_FALSE(fitter.oneLine(text).has_value()) << text.toStdString();
}

namespace {

// A text broken into lines by Qt over each whole paragraph, as the report
// always broke its texts: what breakLines must give for every text.
QString qtBreaksWhole(const QFont& font, double widthMm, const QString& text) {
    QImage dev(1, 1, QImage::Format_RGB32);
    dev.setDotsPerMeterX(47244);
    dev.setDotsPerMeterY(47244);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (paragraph.trimmed().isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font, &dev);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1.0, widthMm * measurePxPerMm()));
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (part.endsWith(QLatin1Char(' '))) part.chop(1);
            lines << part;
        }
        layout.endLayout();
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// A word longer than its line is broken inside, as many letters to a line as
// fit; breakLines takes such a word a piece at a time (Qt alone measures the
// rest of the word again for each of its lines) and must give the very lines
// Qt gives over the whole paragraph: words before and after it, blanks,
// kerned pairs, accents, blanks that do not break, several long words in a
// paragraph, narrow and wide boxes; a word of a script whose letters join
// is left to Qt whole.
TEST(BreakLines, BreaksAWordLongerThanItsLineAsQtDoesOverTheWholeParagraph) {
    const QString kerned = QStringLiteral("AVATAWAYToTyWaVoLTPAfiflffi").repeated(40);
    const QString digits = QStringLiteral("0123456789").repeated(90);
    const QString wide = QString(700, QLatin1Char('W'));
    const QStringList texts = {
        QString(1200, QLatin1Char('m')),
        QStringLiteral("Serial number ") + digits + QStringLiteral(" of the unit under test"),
        QStringLiteral("short words first, then ") + kerned + QStringLiteral(" and after it"),
        wide + QStringLiteral(" ") + digits + QStringLiteral("   ") + kerned,
        QStringLiteral("two paragraphs\n") + digits + QStringLiteral("\n\n") + wide,
        QStringLiteral("a hyphen-") + digits + QStringLiteral("-joins ") + QString(450, QChar(0xE9)),
        QStringLiteral("\u0645\u0639\u0627\u064A\u0631\u0629").repeated(80),
        QStringLiteral("e\u0301").repeated(300) + QStringLiteral(" \u03B1\u03B2\u03B3").repeated(3),
        QStringLiteral("   ") + QStringLiteral("No\u00A0").repeated(250) + QStringLiteral("  end  "),
        QStringLiteral("\u0416\u0436\u0401\u0451").repeated(120) + QStringLiteral("\u00AD") +
            QString(300, QLatin1Char('i')),
        QStringLiteral("first line\u2028  ") + digits + QStringLiteral("\u2028") + digits,
        QStringLiteral("tab\t") + digits + QStringLiteral(" (\"") + kerned + QStringLiteral("\"). \u00AB") + wide +
            QStringLiteral("\u00BB!"),
        QStringLiteral("x\u200B") + digits + QStringLiteral("\u00AD") + digits,
    };
    int longWords = 0;
    for (const double points : {2.0, 9.0, 14.0}) {
        TextStyle style;
        style.pointSize = points;
        style.wrap = style.grow = true;
        const QFont font = reportFont(style);
        for (const double width : {1.0, 3.3, 17.0, 48.0, 180.0}) {
            for (const QString& text : texts) {
                const QString expected = qtBreaksWhole(font, width, text);
                ASSERT_EQ(breakLines(font, width, text), expected)
                    << points << " pt, " << width << " mm: " << text.left(40).toStdString();
                longWords += expected.count(QLatin1Char('\n')) > text.count(QLatin1Char('\n')) + 2;
            }
        }
    }
    EXPECT_GT(longWords, 20);   // most of them did break a word inside
    // A word of 80,000 letters in a box 1 mm wide: one letter a line.
    TextStyle style;
    style.wrap = style.grow = true;
    const QString word(80000, QLatin1Char('m'));
    const QStringList lines = breakLines(reportFont(style), 1.0, word).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 80000);
    EXPECT_TRUE(std::all_of(lines.cbegin(), lines.cend(), [](const QString& l) { return l == QLatin1String("m"); }));
}

// A number is never broken across lines, where it would read as two
// numbers (a Tol. % of 7801600,0 printed "780160" over "0,0"): a number
// wider than its line takes a smaller size, the rest of the text with it,
// down to six tenths of the size; one wider still shows the mark, "#" as
// many as fit a line. Texts whose numbers fit, and texts that only look
// like numbers (a date, a code), are left as they are.
TEST(FitNumbers, ANumberIsShownWholeOnOneLine) {
    TextStyle style;
    style.pointSize = 8;
    style.wrap = style.grow = true;
    const QFont font = reportFont(style);
    const double width = 12.0;   // the Tol. % column inside its padding
    enum Outcome { Kept, Smaller, Marked };
    const struct {
        const char* text;
        Outcome outcome;
    } cases[] = {
        {"12,5", Kept},                  {"Digital multimeter 8846A", Kept}, {"2026-09-30 2026-10-30", Kept},
        {"WMWMWMWMWMWMWMW", Kept},       {"15.12.2026", Kept},               {"7801600,0", Smaller},
        {"7801600.0", Smaller},          {"-100.000125 mV", Smaller},        {"(7801600,0)", Smaller},
        {"1.50000E-05", Smaller},        {"Tol. 7801600,0 %", Smaller},      {"-1234567890123456,5", Marked},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        const std::optional<NumberFit> fit = fitNumbers(font, width, text);
        QFont used = font;
        QString shown = text;
        if (c.outcome == Kept) {
            EXPECT_FALSE(fit.has_value());
        } else {
            ASSERT_TRUE(fit.has_value());
            used = fit->font;
            shown = fit->text;
            if (c.outcome == Smaller) {
                EXPECT_EQ(shown, text);
                EXPECT_LT(used.pointSizeF(), 8.0);
                EXPECT_GE(used.pointSizeF(), 4.8);
            } else {
                EXPECT_EQ(used.pointSizeF(), 8.0);
                EXPECT_TRUE(shown.startsWith(QLatin1Char('#'))) << shown.toStdString();
                EXPECT_FALSE(shown.contains(QLatin1Char('1'))) << shown.toStdString();
            }
        }
        // Every number of the text stands whole on one of the lines.
        const QStringList lines = breakLines(used, width, shown).split(QLatin1Char('\n'));
        if (c.outcome != Kept)
            for (const QString& word : shown.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.contains(word); }))
                    << word.toStdString() << " in " << lines.join(QLatin1Char('|')).toStdString();
    }
}
