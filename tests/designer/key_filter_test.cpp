// The designer grid's key decisions: the character filter by column and test
// type, text typed at once (paste, drop), the shortcut keys and the keys of
// the test-type list.
#include "designer/key_filter.h"

#include <gtest/gtest.h>

using namespace tsl::designer;

namespace {

using V = CharVerdict;

const char* name(V v) {
    switch (v) {
    case V::Accept: return "accept";
    case V::Refuse: return "refuse";
    case V::LeadingMinus: return "minus";
    case V::TooLong: return "too long";
    case V::TooManyDigits: return "too many digits";
    }
    return "?";
}

TEST(KeyFilter, CharactersByColumnAndType) {
    const QChar bs = Backspace;
    const struct {
        int col;
        int type;
        QChar ch;
        const char* text;
        int selection;
        const char* sym;
        V verdict;
    } cases[] = {
        // Step, description, uncertainty: anything.
        {0, 4, 'x', "", 0, ".", V::Accept},
        {1, 1, '%', "abc", 0, ".", V::Accept},
        {11, 0, 'x', "", 0, ".", V::Accept},
        {11, 1, QChar(0x00B1), "", 0, ".", V::Accept},
        // The type column takes nothing, Backspace included.
        {2, 1, '1', "", 0, ".", V::Refuse},
        {2, 1, bs, "1", 0, ".", V::Refuse},
        // Input Value: digits, Backspace and the separator; no minus.
        {3, 1, '-', "12", 0, ".", V::Refuse},
        {3, 1, '.', "1.2", 0, ".", V::Accept},          // a second separator is taken
        {3, 1, 'e', "1", 0, ".", V::Refuse},
        {3, 1, bs, "1", 0, ".", V::Accept},
        // Resolution: digits and Backspace only.
        {9, 1, '.', "2", 0, ".", V::Refuse},
        {9, 1, ',', "2", 0, ",", V::Refuse},
        {9, 1, '3', "", 0, ".", V::Accept},
        // Units: anything for types 1 to 3, nothing for the others.
        {6, 1, 'V', "", 0, ".", V::Accept},
        {4, 3, 'V', "", 0, ".", V::Accept},
        {6, 4, 'V', "", 0, ".", V::Refuse},
        {6, 4, bs, "V", 0, ".", V::Refuse},
        {4, 0, 'V', "", 0, ".", V::Refuse},
        // The number rule of types 1 to 3.
        {5, 1, '-', "12.5", 0, ".", V::LeadingMinus},
        {7, 2, '-', "", 0, ".", V::LeadingMinus},
        {5, 1, 'a', "12", 0, ".", V::Refuse},
        {5, 1, '.', "", 0, ".", V::Accept},
        {5, 1, '.', "1.2", 0, ".", V::Refuse},
        {5, 1, '.', "1.2", 2, ".", V::Accept},           // replaces a selection
        {5, 1, ',', "1", 0, ",", V::Accept},
        {5, 1, '.', "1", 0, ",", V::Refuse},             // not the user's separator
        {5, 1, '5', "-", 0, ".", V::Accept},
        {5, 1, '5', "-.", 0, ".", V::Accept},
        {10, 3, '7', "abc", 0, ".", V::Refuse},          // no number to go on
        {8, 1, bs, "abc", 0, ".", V::Accept},
        // Other types take anything there (the question of type 4).
        {5, 4, '?', "Is it on", 0, ".", V::Accept},
        {7, 0, 'x', "", 0, ".", V::Accept},
        // An empty type cell behaves as type 0.
        {6, -1, 'V', "", 0, ".", V::Refuse},
        // No column beyond the grid's.
        {12, 1, 'x', "", 0, ".", V::Refuse},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(name(filterChar(c.col, c.type, c.ch, QString::fromUtf8(c.text), c.selection,
                                     QString::fromUtf8(c.sym))),
                     name(c.verdict))
            << "column " << c.col << " type " << c.type << " char " << QString(c.ch).toStdString() << " on '"
            << c.text << "'";
}

TEST(KeyFilter, NoCellTakesMoreThanItsStoredColumnHolds) {
    // The number columns hold texts as long as their columns on a step of
    // text (type 9); on a number step no number reaches that length (below).
    const struct {
        int col;
        int max;
        int type;
    } cases[] = {{0, 11, 1}, {1, 64, 1}, {5, 64, 9}, {6, 16, 1}, {4, 16, 1}, {7, 38, 9}, {10, 32, 9}, {11, 32, 1}};
    for (const auto& c : cases) {
        const QString full(c.max, QLatin1Char('1'));
        EXPECT_EQ(filterChar(c.col, c.type, '2', full.left(c.max - 1), 0, "."), V::Accept) << c.col;
        EXPECT_EQ(filterChar(c.col, c.type, '2', full, 0, "."), V::TooLong) << c.col;
        EXPECT_EQ(filterChar(c.col, c.type, Backspace, full, 0, "."), V::Accept) << c.col;
        EXPECT_EQ(filterChar(c.col, c.type, '2', full, 1, "."), V::Accept) << c.col << " (replaces a selection)";
    }
    // A number holds no more digits than a number keeps exactly: 15.
    for (int col : {5, 7, 8, 10}) {
        EXPECT_EQ(filterChar(col, 1, '2', "-1234567.8901234", 0, "."), V::Accept) << col;
        EXPECT_EQ(filterChar(col, 1, '2', "-1234567.89012345", 0, "."), V::TooManyDigits) << col;
        EXPECT_EQ(filterChar(col, 1, '2', "-1234567.89012345", 1, "."), V::Accept) << col << " (replaces a selection)";
        // The zeros that end the decimals change nothing of the number: 10
        // at 15 places, as a new resolution writes it, is 2 digits; a digit
        // after them counts them all.
        EXPECT_EQ(filterChar(col, 1, '0', "10.00000000000000", 0, "."), V::Accept) << col;
        EXPECT_EQ(filterChar(col, 1, '1', "10.00000000000000", 0, "."), V::TooManyDigits) << col;
        EXPECT_EQ(filterChar(col, 1, '1', "0,00000000000000", 0, ","), V::TooManyDigits) << col;
        EXPECT_EQ(filterChar(col, 1, '1', "0,0000000000000", 0, ","), V::Accept) << col;
        EXPECT_EQ(filterChar(col, 1, '0', "123456789012345", 0, "."), V::TooManyDigits) << col << " (a whole number's zeros count)";
    }
    // A leading minus that would make the text too long is refused.
    EXPECT_EQ(filterChar(7, 1, '-', QString(38, '1'), 0, "."), V::TooLong);
    EXPECT_EQ(filterChar(7, 1, '-', "-" + QString(37, '1'), 0, "."), V::LeadingMinus);
}

TEST(KeyFilter, LeadingMinusLeavesExactlyOneMinusInFront) {
    EXPECT_EQ(leadingMinus("12.5"), "-12.5");
    EXPECT_EQ(leadingMinus("-12.5"), "-12.5");
    EXPECT_EQ(leadingMinus(" 1-2 "), "-12");
    EXPECT_EQ(leadingMinus(""), "-");
}

// The number cells take an exponent ("1e5", "1.5E-3"), and never one that
// puts the number beyond what a number holds: at most 2 exponent digits, so
// that 1e400 is refused (said by the window) rather than kept as 1400 or as
// no number. The sign typed right after the E is the exponent's; elsewhere
// it goes in front and leaves the exponent's sign alone.
TEST(KeyFilter, NumberCellsTakeAnExponentOfTwoDigits) {
    const struct {
        int col;
        QChar ch;
        const char* text;
        const char* sym;
        V verdict;
    } cases[] = {
        {5, 'e', "1", ".", V::Accept},
        {5, 'E', "-1.5", ".", V::Accept},
        {7, 'e', "1,5", ",", V::Accept},
        {5, 'e', "", ".", V::Refuse},             // no number before it
        {5, 'e', "-", ".", V::Refuse},
        {5, 'e', "1e5", ".", V::Refuse},          // one exponent
        {5, '5', "1e", ".", V::Accept},
        {5, '-', "1e", ".", V::Accept},           // the exponent's sign
        {5, '-', "1e5", ".", V::LeadingMinus},
        {5, '4', "1e-", ".", V::Accept},
        {5, '0', "1e40", ".", V::TooManyDigits},  // 1e400
        {5, '0', "1e-40", ".", V::TooManyDigits},
        {5, '.', "1e", ".", V::Refuse},           // no separator in the exponent
        {8, ',', "1e5", ",", V::Refuse},
        {10, 'e', "3", ".", V::Accept},           // TUR
        {3, 'e', "1", ".", V::Refuse},            // the Input Value takes none
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(name(filterChar(c.col, 1, c.ch, QString::fromUtf8(c.text), 0, QString::fromUtf8(c.sym))),
                     name(c.verdict))
            << "column " << c.col << " char " << QString(c.ch).toStdString() << " on '" << c.text << "'";
    }
    // 15 digits before the exponent, 2 in it.
    EXPECT_EQ(filterChar(5, 1, 'e', "123456789012345", 0, "."), V::Accept);
    EXPECT_EQ(filterChar(5, 1, '9', "123456789012345e9", 0, "."), V::Accept);
    // Typed and pasted alike.
    EXPECT_EQ(typeText(5, 1, "", 0, 0, "1e5", ".")->text, "1e5");
    EXPECT_EQ(typeText(5, 1, "", 0, 0, "-1.5E-3", ".")->text, "-1.5E-3");
    CharVerdict refusal = V::Accept;
    EXPECT_FALSE(typeText(5, 1, "", 0, 0, "1e400", ".", &refusal));
    EXPECT_EQ(refusal, V::TooManyDigits);
    EXPECT_EQ(typeText(5, 1, "1e-5", 4, 0, "-", ".")->text, "-1e-5");
    EXPECT_EQ(leadingMinus("1E-5"), "-1E-5");
    EXPECT_EQ(leadingMinus("-1e-5"), "-1e-5");
}

TEST(KeyFilter, PastedTextPassesTheSameRules) {
    // (Held for the whole table: a temporary would be gone before its use.)
    const QByteArray full(63, 'a');
    const struct {
        int col;
        int type;
        const char* text;
        int start, length;
        const char* insert;
        const char* result;   // nullptr: refused
        int caret;
    } cases[] = {
        {5, 1, "", 0, 0, "12.5", "12.5", 4},
        {5, 1, "", 0, 0, "12a", nullptr, 0},
        {5, 1, "1.5", 3, 0, ".2", nullptr, 0},        // a second separator
        {5, 1, "12", 0, 0, "-", "-12", 3},
        {5, 1, "10", 0, 2, "25", "25", 2},            // replaces the selection
        {9, 1, "", 0, 0, "2.5", nullptr, 0},
        {6, 4, "", 0, 0, "V", nullptr, 0},
        {1, 0, "ab", 1, 0, "XY", "aXYb", 3},
        {1, 0, full.constData(), 63, 0, "bc", nullptr, 0},   // a 65th character
    };
    for (const auto& c : cases) {
        const auto r = typeText(c.col, c.type, QString::fromUtf8(c.text), c.start, c.length,
                                QString::fromUtf8(c.insert), ".");
        if (!c.result) {
            EXPECT_FALSE(r) << c.insert << " into '" << c.text << "'";
            continue;
        }
        ASSERT_TRUE(r) << c.insert << " into '" << c.text << "'";
        EXPECT_EQ(r->text, QString::fromUtf8(c.result));
        EXPECT_EQ(r->caret, c.caret);
    }
}

TEST(KeyFilter, ShortcutKeysOfTheGrid) {
    using A = GridKeyAction;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        int col;
        bool insertEnabled;
        A action;
        bool consumed;
    } cases[] = {
        {Qt::Key_Return, {}, 11, true, A::CommitAndStay, true},
        {Qt::Key_Enter, Qt::ShiftModifier, 11, true, A::CommitAndStay, true},
        {Qt::Key_Return, {}, 5, true, A::AsTab, true},
        {Qt::Key_Return, Qt::ShiftModifier, 1, true, A::AsTab, true},
        {Qt::Key_P, ctrl, 1, true, A::CopyDatasheet, true},
        {Qt::Key_A, ctrl, 1, true, A::Append, false},
        {Qt::Key_I, ctrl, 1, true, A::Insert, false},
        {Qt::Key_I, ctrl, 1, false, A::None, false},      // while the Insert button is off
        {Qt::Key_T, ctrl, 1, true, A::Duplicate, false},
        {Qt::Key_D, ctrl, 1, true, A::Delete, false},
        {Qt::Key_8, ctrl, 1, true, A::Multiply, false},
        {Qt::Key_8, ctrl | Qt::KeypadModifier, 1, true, A::None, false},
        {Qt::Key_A, ctrl | Qt::ShiftModifier, 1, true, A::None, false},
        {Qt::Key_D, ctrl | Qt::AltModifier, 1, true, A::None, false},
        {Qt::Key_A, {}, 1, true, A::None, false},
        {Qt::Key_S, ctrl, 1, true, A::None, false},       // the window's own shortcut
    };
    for (const auto& c : cases) {
        const GridKeyDecision d = gridKeyDown(c.key, c.mods, c.col, c.insertEnabled);
        EXPECT_EQ(d.action, c.action) << std::hex << c.key << " " << int(c.mods);
        EXPECT_EQ(d.consumed, c.consumed) << std::hex << c.key << " " << int(c.mods);
    }
}

TEST(KeyFilter, KeysOfTheTestTypeList) {
    EXPECT_EQ(listKey(Qt::Key_Return), ListKeyAction::Choose);
    EXPECT_EQ(listKey(Qt::Key_Tab), ListKeyAction::Choose);
    EXPECT_EQ(listKey(Qt::Key_Escape), ListKeyAction::Restore);
    EXPECT_EQ(listKey(Qt::Key_Left), ListKeyAction::Left);
    EXPECT_EQ(listKey(Qt::Key_Right), ListKeyAction::Right);
    EXPECT_EQ(listKey(Qt::Key_Down), ListKeyAction::None);
}

} // namespace
