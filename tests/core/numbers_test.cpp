// Number and text helpers: the worked examples, the edge cases of each rule
// and the shared number readers and float text form.
#include "platform/ui/error_window.h"
#include "core/numbers.h"
#include "core/state.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "qt_print.h"

#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using tsl::platform::frm_ErrMessage;
using namespace tsl::core;
using tsl::platform::ScriptedPrompter;

namespace {

// Records the procedure names of the error windows that were shown.
struct ErrorWindows {
    // Handlers queued on this prompter answer the error windows that the code under test opens,
    // one handler per window passed to expect.
    ScriptedPrompter prompter;
    QStringList procedures;
    // Call this before the code that shows the windows. It queues n handlers, and each one records
    // the procedure name of one error window.
    void expect(int n) {
        for (int i = 0; i < n; ++i)
            prompter.onDialog([this](QDialog& d) {
                // A cast to a reference throws std::bad_cast when the dialog is not an error
                // window. An unexpected dialog therefore fails the test instead of being recorded
                // as a procedure.
                auto& w = dynamic_cast<frm_ErrMessage&>(d);
                // section(1) keeps everything after the first newline of the message, so
                // "...module:\nTessaly.Format_Places" records "Tessaly.Format_Places".
                procedures << w.lblMsg->text().section(QLatin1Char('\n'), 1);
                // Zero is QDialog::Rejected, the same answer the recording prompter in the support
                // header gives.
                return 0;
            });
    }
};

class NumbersTest : public ::testing::Test {
protected:
    // The shared state is reset before and after each test, so a decimal symbol set by comma()
    // cannot leak into the next test.
    void SetUp() override { resetState(); }
    void TearDown() override { resetState(); }
    // This switches the global user symbol that the helpers read when they are not given a
    // separator.
    void comma() { globals().DecimalSymbol = QStringLiteral(","); }
};

} // namespace

// The places are text, not an int, because Format_Places reads them from text and must cope with
// blank, padded, huge, negative and non-numeric values.
struct PlacesCase {
    const char* text;
    const char* places;
    const char* expected;
};

TEST_F(NumbersTest, FormatPlacesCutsAndPadsUnderPointLocale) {
    // The digits past the cut are dropped, not rounded. Blank or empty places leave the text
    // untouched, while " 2 " is trimmed and read as 2. The count is held to fifteen places. Only
    // the first separator counts: "1.2.3" with 1 place gives "1.2".
    const PlacesCase cases[] = {
        {"1.23456", "2", "1.23"},
        {"5", "3", "5.000"},
        {"-1.5", "3", "-1.500"},
        {".5", "2", "0.50"},
        {"7.9", "0", "7"},
        {"7.9", "", "7.9"},
        {"2.999", "2", "2.99"},     // cut, never rounded
        {"-1.239", "2", "-1.23"},
        {".5", "0", ""},
        {"12", "", "12"},
        {"12", "  ", "12"},
        {"12", " 2 ", "12.00"},
        // No more places than a number holds, whatever a stored step asks.
        {"3.5", "25", "3.500000000000000"},
        {"3.5", "999999999", "3.500000000000000"},
        {"3.5", "1.0e+20", "3.500000000000000"},
        {"3.5", "15", "3.500000000000000"},
        {" 1.5", "2", "1.50"},
        {"Y", "2", "Y.00"},         // any text is padded all the same
        {"12.5", "-1", "12"},
        {"5.", "", "5."},
        {"1.2.3", "1", "1.2"},
    };
    // Each failure message shows the text and the places of the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(Format_Places(QString::fromUtf8(c.text), QString::fromUtf8(c.places)),
                  QString::fromUtf8(c.expected))
            << c.text << " / " << c.places;
}

// Under a comma symbol, a point in the input is still found as the separator, but the output is
// written with ",". With zero places, "7.9" keeps no separator at all.
TEST_F(NumbersTest, FormatPlacesUsesTheLocaleSeparator) {
    comma();
    EXPECT_EQ(Format_Places("12.5", "2"), "12,50");
    EXPECT_EQ(Format_Places(".5", "2"), "0,50");
    EXPECT_EQ(Format_Places("10,129", "1"), "10,1");
    EXPECT_EQ(Format_Places("7.9", "0"), "7");
}

// The two bad calls return empty text and each shows one window. Both windows name the same
// procedure.
TEST_F(NumbersTest, FormatPlacesReportsPlacesThatAreNotANumber) {
    ErrorWindows errors;
    errors.expect(2);
    EXPECT_EQ(Format_Places("1.5", "x"), "");
    EXPECT_EQ(Format_Places("12.5", "-5"), "");   // places + separator position below 0
    EXPECT_EQ(errors.procedures, QStringList({"Tessaly.Format_Places", "Tessaly.Format_Places"}));
}

// A null variant, and a variant holding a null string, stay null. An empty string stays empty but
// is not null.
TEST_F(NumbersTest, ConvertToLocalNumeric) {
    EXPECT_TRUE(ConvertToLocalNumeric(QVariant()).isNull());
    EXPECT_TRUE(ConvertToLocalNumeric(QVariant(QMetaType(QMetaType::QString))).isNull());
    // Under a point symbol, every "," becomes "." even when it was a thousands sign, so "1,234.5"
    // turns into "1.234.5". Under a comma symbol, every "." becomes ",".
    EXPECT_EQ(ConvertToLocalNumeric(QString("1,234.5")).toString(), "1.234.5");
    EXPECT_EQ(ConvertToLocalNumeric(QString("")).toString(), "");
    EXPECT_FALSE(ConvertToLocalNumeric(QString("")).isNull());
    comma();
    EXPECT_EQ(ConvertToLocalNumeric(QString("12.5")).toString(), "12,5");
    EXPECT_EQ(ConvertToLocalNumeric(QString("1,234.5")).toString(), "1,234,5");
    // A double is turned into text first and then given the user's symbol.
    EXPECT_EQ(ConvertToLocalNumeric(7.25).toString(), "7,25");
}

// Under a comma symbol, every "," becomes ".", including repeated ones such as "1,2,3".
TEST_F(NumbersTest, US_Numeric) {
    EXPECT_EQ(US_Numeric("0.25"), "0.25");
    EXPECT_EQ(US_Numeric("1,5"), "1,5");   // under a point locale nothing changes
    comma();
    EXPECT_EQ(US_Numeric("0,25"), "0.25");
    EXPECT_EQ(US_Numeric("1,2,3"), "1.2.3");
}

// The one rule from a number as shown to a number as stored: the user's
// symbol becomes ".", and nothing else changes: no other sign is dropped,
// so no digits join.
TEST_F(NumbersTest, StoredNumberTextTurnsOnlyTheUsersSymbolIntoAPoint) {
    // Each case runs with the symbol given, not with the global one. The cases show that an empty
    // symbol or a "." symbol leaves "," alone, and that spaces around the number are kept.
    const struct {
        const char* symbol;
        const char* shown;
        const char* stored;
    } cases[] = {
        {",", "0,25", "0.25"}, {",", "-16,002", "-16.002"}, {",", " 4,020 ", " 4.020 "},
        {",", "1.5", "1.5"},   {".", "1,5", "1,5"},         {".", "2.5", "2.5"},
        {"", "1,5", "1,5"},    {",", "Yes", "Yes"},        {",", "1E-05", "1E-05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(storedNumberText(c.shown, c.symbol), c.stored) << c.symbol << " " << c.shown;
    // With no symbol passed, the global DecimalSymbol set by comma() is used.
    comma();
    EXPECT_EQ(storedNumberText("3,09"), "3.09");
}

// A text that opens with a number and goes on with words (a step's
// uncertainty): only that number changes between the user's form and the
// stored one, and only when it reads as a number in the form it comes in;
// the words keep their "," and "." both ways, so that a text shown and
// typed again is stored as it was. Before, every "," of "0,002 mV, k=2"
// typed in German became a point ("0.002 mV. k=2").
TEST_F(NumbersTest, OnlyTheNumberATextOpensWithChangesItsDecimalSymbol) {
    const struct {
        const char* symbol;
        const char* shown;
        const char* stored;
    } cases[] = {
        {",", "0,002 mV, k=2", "0.002 mV, k=2"},
        {",", "0,5 % (k=2, approx.)", "0.5 % (k=2, approx.)"},
        {",", "\xC2\xB1 1,5 \xC2\xB5" "A", "\xC2\xB1 1.5 \xC2\xB5" "A"},
        {",", "-0,5mV", "-0.5mV"},
        {",", ",5 mV", ".5 mV"},
        {",", "5, k=2", "5, k=2"},
        {",", "2,5", "2.5"},
        {",", "1,5E-3 V, rect.", "1.5E-3 V, rect."},
        {",", "k=2, 0,5 mV", "k=2, 0,5 mV"},
        {",", "mV", "mV"},
        {",", "", ""},
        {".", "0.002 mV, k=2", "0.002 mV, k=2"},
        {".", "0,002 mV", "0,002 mV"},
    };
    for (const auto& c : cases) {
        const QString shown = QString::fromUtf8(c.shown), stored = QString::fromUtf8(c.stored);
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(storedLeadingNumberText(shown, c.symbol), stored);
        EXPECT_EQ(shownLeadingNumberText(stored, c.symbol), shown);
    }
    // A number of the other sign, or of two signs, is no number in the form
    // it comes in: it is kept both ways.
    for (const char* kept : {"1.5 mV, k=2", "1,000.5 mV", "1.000,5 mV"})
        EXPECT_EQ(storedLeadingNumberText(kept, ","), kept);
    // "1,5 mV" is already in the shown form for a comma user, so turning it into the shown form
    // changes nothing.
    for (const char* kept : {"1,5 mV", "1,000.5 mV"}) EXPECT_EQ(shownLeadingNumberText(kept, ","), kept);
}

// Zero decimals always give "#######0", and empty or null decimals give "###0.0####", whatever the
// value holds. For other decimals, the mask follows the value: digits before the first point
// become "#", digits after it become "0", and characters such as the inner space are kept. The
// minus sign of "-0.001" does not appear in its mask.
TEST_F(NumbersTest, GetFormatString) {
    const struct {
        const char* value;
        const char* decimals;
        const char* mask;
    } cases[] = {
        {"12.50", "2", "##.00"},
        {"-0.001", "3", "#.000"},
        {"100", "1", "###"},
        {"100", "0", "#######0"},
        {"100", "", "###0.0####"},
        {"abc", "", "###0.0####"},
        {"abc", "0", "#######0"},
        {"1.2.3", "2", "#.0.0"},
        {"1 000.5", "1", "# ###.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFormatString(c.value, c.decimals), QString(c.mask)) << c.value << " / " << c.decimals;
    // A null QString is treated like an empty one.
    EXPECT_EQ(GetFormatString("5", QString()), "###0.0####");
}

TEST_F(NumbersTest, TrueValueAppliesTheFirstPrefixFound) {
    const struct {
        QString text;
        double value;
    } cases[] = {
        {"10m", 0.01},
        {"2.5k", 2500},
        {QStringLiteral("4.7 ") + QChar(0x00B5), 0.0000047},
        {"4.7u", 0.0000047},
        {"1.5", 1.5},
        {"3M", 3000000},
        {"5mV", 0.005},
        {"2K", 2000},
        {"1G", 1e9},
        {"7p", 7e-12},
        {"3nm", 3e-9},   // n is tested before m: nano
        {" -2.5 k", -2500},
        {"1e3", 1000},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(True_Value(c.text), c.value) << c.text.toStdString();
}

// "1,5k" is read with the user's comma before the prefix scales it, giving 1500.
TEST_F(NumbersTest, TrueValueReadsTheLocaleSeparator) {
    comma();
    EXPECT_DOUBLE_EQ(True_Value("1,5k"), 1500);
    EXPECT_DOUBLE_EQ(True_Value("0,25"), 0.25);
}

// Each text shows one window naming General.True_Value and yields 0. This includes the empty text
// and a prefix that comes before the number.
TEST_F(NumbersTest, TrueValueReportsTextThatIsNoNumber) {
    ErrorWindows errors;
    errors.expect(3);
    EXPECT_EQ(True_Value("m5"), 0.0);
    EXPECT_EQ(True_Value("abc"), 0.0);
    EXPECT_EQ(True_Value(""), 0.0);
    EXPECT_EQ(errors.procedures,
              QStringList({"General.True_Value", "General.True_Value", "General.True_Value"}));
}

// The last letter or digit steps first, and a carry moves left: 9 wraps to 0, z to a, and Z to A.
// Other signs such as ".", "-" and "#" stay in place and are skipped by the carry, so "9.99" gives
// "10.00". A carry past the first column adds a new column of the same kind and case ("Zz" gives
// "AAa"). Text with no letter or digit gains "1", while empty or blank text gives "".
TEST_F(NumbersTest, SequenceCountsLikeAnOdometer) {
    const struct {
        const char* label;
        const char* next;
    } cases[] = {
        {"1.00", "1.01"}, {"1.09", "1.10"}, {"9.99", "10.00"}, {"A-99", "B-00"},
        {"99", "100"},    {"Z9", "AA0"},    {"az", "ba"},      {"zz", "aaa"},
        {"#9.99", "#10.00"}, {"-", "-1"},   {"Zz", "AAa"},     {"A1 ", "A2 "},
        {"#1.00", "#1.01"},  {"", ""},      {"   ", ""},       {"9", "10"},
        {"a", "b"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sequence(c.label), QString(c.next)) << c.label;
}

// The count of bits is only a minimum. 1500 does not fit in ten bits and comes out eighteen digits
// long, and 32767 with one bit comes out seventeen digits long. Negative values are written as
// their low bits, all ones for -1.
TEST_F(NumbersTest, Num2BinWidensUntilTheValueFits) {
    const struct {
        int value;
        int bits;
        const char* digits;
    } cases[] = {
        {5, 10, "0000000101"},
        {1023, 10, "1111111111"},
        {1500, 10, "000000010111011100"},
        {0, 10, "0000000000"},
        {-1, 10, "1111111111"},
        {-2, 4, "1110"},
        {32767, 1, "00111111111111111"},
        {900, 16, "0000001110000100"},
    };
    for (const auto& c : cases) EXPECT_EQ(Num2Bin(c.value, c.bits), QString(c.digits)) << c.value;
}

// Each of the fifty keys must match the braced 8-4-4-4-12 upper-case hex form, which is 38
// characters long. The set shows that none of them repeats.
TEST_F(NumbersTest, CreateGUIDGivesANewBracedUpperCaseKey) {
    const QRegularExpression form(
        "^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString id = CreateGUID();
        EXPECT_EQ(id.size(), 38);
        EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 50);
}

// An id of 0 reads the default locale set here. A given id reads its own values whatever the
// default is.
TEST_F(NumbersTest, LocaleTextsFollowTheLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(GetLocaleText(0, LOCALE_SDECIMAL), ",");
    EXPECT_EQ(GetLocaleText(0, LOCALE_STHOUSAND), ".");
    EXPECT_EQ(GetLocaleText(0, LOCALE_IMEASURE), "0");
    EXPECT_EQ(UserLcid(), 0x0407);
    EXPECT_EQ(GetLocaleText(UserLcid(), LOCALE_SDECIMAL), ",");
    EXPECT_EQ(GetLocaleText(0x0409, LOCALE_SDECIMAL), ".");
    EXPECT_EQ(GetLocaleText(0x0409, LOCALE_IMEASURE), "1");
    EXPECT_TRUE(GetLocaleText(0x0409, LOCALE_SSHORTDATE).toLower().contains("d"));
    // No trap of its own: the caller's trap gets the failure.
    EXPECT_THROW(GetLocaleText(0, 0x7777), std::exception);
    EXPECT_THROW(GetLocaleText(0x7FFF, LOCALE_SDECIMAL), std::exception);
    // With the C locale there is no matching id, so UserLcid falls back to LOCALE_USER_DEFAULT,
    // which still reads "." as the separator.
    QLocale::setDefault(QLocale(QLocale::C));
    EXPECT_EQ(UserLcid(), LOCALE_USER_DEFAULT);   // no Windows id: the user's default
    EXPECT_EQ(GetLocaleText(UserLcid(), LOCALE_SDECIMAL), ".");
    // The saved default is put back so that later tests run under the same locale.
    QLocale::setDefault(saved);
}

// --- Shared number rules ---------------------------------------------------

TEST_F(NumbersTest, ReadNumberIsStrict) {
    // The whole trimmed text must be one number in the given separator. A thousands sign, an inner
    // space, trailing letters, a bare exponent, a doubled sign and an overflowing exponent
    // ("1e999") are all rejected.
    const struct {
        const char* text;
        const char* sep;
        bool ok;
        double value;
    } cases[] = {
        {"12.5", ".", true, 12.5},   {" 12 ", ".", true, 12},   {"5.", ".", true, 5},
        {".5", ".", true, 0.5},      {"-.5", ".", true, -0.5},  {"+3", ".", true, 3},
        {"1.5E-05", ".", true, 1.5e-5}, {"2e3", ".", true, 2000},
        {"1,5", ",", true, 1.5},     {"1.5", ",", false, 0},    {"1,234.5", ".", false, 0},
        {"-", ".", false, 0},        {".", ".", false, 0},      {"", ".", false, 0},
        {"1e", ".", false, 0},       {"12abc", ".", false, 0},  {"1 2", ".", false, 0},
        {"1e999", ".", false, 0},    {"--1", ".", false, 0},
    };
    for (const auto& c : cases) {
        const auto v = readNumber(c.text, c.sep);
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        // The value is compared only when both the case and the result say a number was read.
        if (v && c.ok) EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
    }
    // isNumber uses the global symbol, so "10.5" is no number for a comma user.
    comma();
    EXPECT_TRUE(isNumber("10,5"));
    EXPECT_FALSE(isNumber("10.5"));
}

// Reading stops at the first character that cannot continue the number. Spaces inside are passed
// over ("1 2" gives 12), a "," ends the number, an incomplete exponent is dropped ("1e" gives 1),
// and text with no number gives 0.
TEST_F(NumbersTest, LeadingNumberReadsUpToTheFirstOtherCharacter) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12abc", 12},  {"", 0},      {"  -3.5x", -3.5}, {"abc", 0},   {"1 2", 12},
        {"1.5e3x", 1500}, {"1e", 1},  {"7.", 7},         {".25", 0.25}, {"1,5", 1},
        {"-", 0},       {"70", 70},   {"21.5 C", 21.5},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << c.text;
}

// The result has seven significant digits with no exponent and no trailing zeros. This gives
// "123456800" and "0.3" for 0.1f+0.2f, and -0 comes out as "0". A separator passed as an argument
// wins, and otherwise the global symbol is used.
TEST_F(NumbersTest, SingleTextHasAtMostSevenSignificantDigits) {
    EXPECT_EQ(singleText(0.022f), "0.022");
    EXPECT_EQ(singleText(25.0f), "25");
    EXPECT_EQ(singleText(9.978f), "9.978");
    EXPECT_EQ(singleText(0.0f), "0");
    EXPECT_EQ(singleText(-0.0f), "0");
    EXPECT_EQ(singleText(-0.2f), "-0.2");
    EXPECT_EQ(singleText(1.0f / 3.0f), "0.3333333");
    EXPECT_EQ(singleText(1.5e-5f), "0.000015");
    EXPECT_EQ(singleText(123456789.0f), "123456800");
    EXPECT_EQ(singleText(0.1f + 0.2f), "0.3");
    EXPECT_EQ(singleText(10.5f, ","), "10,5");
    comma();
    EXPECT_EQ(singleText(9.978f), "9,978");
    EXPECT_EQ(doubleText(0.1 + 0.2), "0,3");
}

// 1/3 gives fifteen threes, and 0.1+0.2 gives "0.3" because the fifteen-digit text rounds away the
// binary error.
TEST_F(NumbersTest, DoubleTextHasAtMostFifteenSignificantDigits) {
    EXPECT_EQ(doubleText(0.1 + 0.2), "0.3");
    EXPECT_EQ(doubleText(1.0 / 3.0), "0.333333333333333");
    EXPECT_EQ(doubleText(2500.0), "2500");
    EXPECT_EQ(doubleText(-1e-7), "-0.0000001");
}

// The transducer generator writes each 32-bit result in its text form and
// then cuts it: only the seven-digit text gives 7.1640 and 19.9000.
TEST_F(NumbersTest, TransducerExampleComesOutRightThroughTheFloatText) {
    // The slope is 16/125 = 0.128. At x = 0, out is 25*0.128+4 = 7.2, t is 0.005*7.2 = 0.036, low
    // is 7.164 and high is 7.236.
    const float inStart = -25, inEnd = 100, step = 25, outStart = 4, outEnd = 20;
    const float slope = (outEnd - outStart) / (inEnd - inStart);
    const char* expected[][3] = {
        {"4.0000", "3.9800", "4.0200"},    {"7.2000", "7.1640", "7.2360"},
        {"10.4000", "10.3480", "10.4520"}, {"13.6000", "13.5320", "13.6680"},
        {"16.8000", "16.7160", "16.8840"}, {"20.0000", "19.9000", "20.1000"},
    };
    int row = 0;
    // The loop adds to a float, so the row guard keeps an extra pass from indexing past the six
    // expected rows. The count is checked after the loop.
    for (float x = inStart; x <= inEnd; x += step, ++row) {
        ASSERT_LT(row, 6);
        const float out = (x - inStart) * slope + outStart;
        // The tolerance is half a percent of the output: at the last row, 20 gives t = 0.1, low =
        // 19.9 and high = 20.1.
        const float t = 0.5f / 100.0f * out;
        const float low = out - t;
        const float high = out + t;
        // Each value goes through its float text and is then cut to four places, so "7.164" is
        // padded to "7.1640".
        EXPECT_EQ(Format_Places(singleText(out), "4"), expected[row][0]) << row;
        EXPECT_EQ(Format_Places(singleText(low), "4"), expected[row][1]) << row;
        EXPECT_EQ(Format_Places(singleText(high), "4"), expected[row][2]) << row;
    }
    EXPECT_EQ(row, 6);
}
