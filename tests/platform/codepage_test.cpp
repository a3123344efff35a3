// Windows-1252 through Qt's converters: the characters where it differs from
// Latin-1, and what cannot be written.
#include "platform/codepage.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

using namespace tsl::platform;

TEST(Codepage, ConverterIsAvailable) {
    // Every other test here relies on Qt finding a converter under this name.
    EXPECT_TRUE(QStringDecoder("windows-1252").isValid());
}

TEST(Codepage, RoundTripsTheCharactersOfTheCodePage) {
    // Each case is checked in both directions. The literal is split after \xDF because a hex
    // escape would otherwise swallow the following "e".
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QString::fromUtf8("é"), "\xE9"},
        {QString::fromUtf8("µ"), "\xB5"},
        {QString::fromUtf8("€"), "\x80"},     // differs from Latin-1
        {QString::fromUtf8("“x”"), "\x93x\x94"},
        {QString::fromUtf8("Schließen"), "Schlie\xDF" "en"},
        {"\r\n\t", "\r\n\t"},
    };
    for (const auto& c : cases) {
        // The streamed text names the failing case in the test output.
        EXPECT_EQ(toAnsi(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(fromAnsi(c.bytes), c.text) << c.text.toStdString();
    }
}

TEST(Codepage, UnmappableCharactersBecomeQuestionMarks) {
    EXPECT_EQ(toAnsi(QString::fromUtf8("Ω=5")), QByteArray("?=5"));
    // The emoji is two UTF-16 units inside QString but is expected to yield a single question
    // mark.
    EXPECT_EQ(toAnsi(QString::fromUtf8("a😀b")), QByteArray("a?b"));
}

TEST(Codepage, Utf8IsRecognisedElseAnsi) {
    EXPECT_EQ(fromUtf8OrAnsi(QByteArray("caf\xC3\xA9")), QString::fromUtf8("café"));
    // A lone \xE9 with no continuation byte is not valid UTF-8, so decoding falls back to the code
    // page.
    EXPECT_EQ(fromUtf8OrAnsi(QByteArray("caf\xE9")), QString::fromUtf8("café"));
    // The leading UTF-8 byte order mark is dropped, not kept as a character.
    EXPECT_EQ(fromUtf8OrAnsi(QByteArray("\xEF\xBB\xBFok")), QString("ok"));
}
