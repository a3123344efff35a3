// The masked number entry: writing values with "#"/"0" masks, the keys the
// box takes, and its text kept while its own menu is up.
#include "platform/number_mask.h"
#include "platform/ui/date_edit.h"
#include "platform/ui/entry_box.h"
#include "platform/ui/masked_edit.h"
#include "platform/ui/prompters.h"
#include "text_entry.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

using namespace tsl::platform;

TEST(MaskedEdit, FormatsWithMasks) {
    struct Case {
        double value;
        const char* mask;
        QChar point;
        const char* expected;
    } cases[] = {
        {10.6, "0.000", '.', "10.600"},
        {10.5, "0.000", ',', "10,500"},
        {10.002, "##.000#", '.', "10.002"},
        {10.0016667, "##.000#", '.', "10.0017"},
        {0.5, "#.0", '.', ".5"},                 // no required digit before the point
        {0.00141421, "#0.0####", '.', "0.00141"},
        {0.0, "#0.0####", '.', "0.0"},
        {-3.14159, "###0.0####", '.', "-3.14159"},
        {-0.00001, "0.00", '.', "0.00"},         // no sign on a rounded zero
        {7.0, "#######0", '.', "7"},
        {2.5, "#######0", '.', "3"},
        // Past the 15 digits a number holds: zeros, not the binary noise.
        {250.2, "0.000000000000000", '.', "250.200000000000000"},
        {-249.5, "0.000000000000000", ',', "-249,500000000000000"},
        {250.2, "0.000000000000", '.', "250.200000000000"},
        {0.1, "0.000000000000000", '.', "0.100000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatWithMask(c.value, QString::fromLatin1(c.mask), c.point), QString::fromLatin1(c.expected))
            << c.value << " " << c.mask;
}

// The places a resolution asks for, held to what a number holds.
TEST(MaskedEdit, PlacesAreHeldToWhatANumberHolds) {
    const struct {
        double places;
        int bounded;
    } cases[] = {{0, 0}, {-3, 0}, {0.4, 0}, {2.5, 3}, {15, 15}, {16, 15}, {999999999, 15}, {1e20, 15},
                 {std::numeric_limits<double>::infinity(), 15}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cases) EXPECT_EQ(boundedPlaces(c.places), c.bounded) << c.places;
}

TEST(MaskedEdit, TakesDigitsOneSeparatorAndALeadingMinus) {
    MaskedEdit e;
    e.setDecimalPoint(QLatin1Char(','));
    e.setEditFormat(QStringLiteral("##.000"));   // masks always write "." for the point
    e.setDisplayFormat(QStringLiteral("##.000"));
    e.show();
    // A second separator stays, marked, and the box holds no number: the
    // digits after it never join the decimals before it.
    QTest::keyClicks(&e, "-1x0,5,61");
    EXPECT_EQ(e.text(), "-10,5,61");
    EXPECT_TRUE(tsl::platform::holdsOtherDecimalSign(&e));
    EXPECT_FALSE(e.value());
    for (int i = 0; i < 3; ++i) QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_FALSE(tsl::platform::holdsOtherDecimalSign(&e));
    QTest::keyClicks(&e, "612");
    EXPECT_EQ(e.text(), "-10,561");   // the fourth decimal refused
    ASSERT_TRUE(e.value());
    EXPECT_DOUBLE_EQ(*e.value(), -10.561);
    e.clear();
    QTest::keyClicks(&e, "1-2");
    EXPECT_EQ(e.text(), "12");
    e.setValue(3.5);
    EXPECT_EQ(e.text(), "3,500");
    e.setText(QStringLiteral("1 234,5"));
    e.setThousandsSeparator(QLatin1Char(' '));
    ASSERT_TRUE(e.value());
    EXPECT_DOUBLE_EQ(*e.value(), 1234.5);
    e.clear();
    EXPECT_FALSE(e.value());
}

// A box whose own context menu takes the focus is still being edited: its
// text and selection stay as they are, so that the menu's Paste replaces what
// was selected. The focus going anywhere else tidies the box as before.
TEST(MaskedEdit, ItsOwnMenuLeavesTheTextAndSelection) {
    QWidget window;
    auto* number = new MaskedEdit(&window);
    number->setDisplayFormat(QStringLiteral("##0.0#"));
    number->setEditFormat(QStringLiteral("##0.0#"));
    auto* date = new DateEdit(&window);
    date->setFormat(QStringLiteral("dd/MM/yyyy"));
    date->setDate(QDate(2026, 9, 14));
    auto* other = new QLineEdit(&window);
    date->move(0, 40);
    other->move(0, 80);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    struct Case {
        QLineEdit* box;
        const char* typed;      // over the whole text
        const char* pasted;     // over the selection, from the menu
        const char* tidied;     // once the focus has gone elsewhere
    } cases[] = {
        {number, "5", "3", "3.0"},
        {date, "1", "2", "14/09/2026"},   // no date: the last one again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box->metaObject()->className());
        c.box->setFocus();
        QCoreApplication::processEvents();
        c.box->selectAll();
        QTest::keyClicks(c.box, c.typed);
        c.box->selectAll();
        QApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        const QPoint at = c.box->rect().center();
        QContextMenuEvent right(QContextMenuEvent::Mouse, at, c.box->mapToGlobal(at));
        QCoreApplication::sendEvent(c.box, &right);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        EXPECT_EQ(c.box->text(), QString::fromLatin1(c.typed));
        EXPECT_EQ(c.box->selectedText(), QString::fromLatin1(c.typed));
        QAction* paste = nullptr;
        for (QAction* a : menu->actions())
            if (a->text().section(QLatin1Char('\t'), 0, 0) == QCoreApplication::translate("QLineEdit", "&Paste")) paste = a;
        ASSERT_TRUE(paste);
        // The box's text as the Paste leaves it: its first change after the
        // click (the paste may be deferred until the menu's action has
        // returned; offscreen, the menu's deletion then takes the window's
        // activation with it, which tidies the box as any focus loss does).
        QString pasted;
        const auto changed = QObject::connect(c.box, &QLineEdit::textChanged, c.box, [&](const QString& text) {
            if (pasted.isNull()) pasted = text;
        });
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
        QCoreApplication::processEvents();
        QObject::disconnect(changed);
        EXPECT_EQ(pasted, QString::fromLatin1(c.pasted));
        // The focus going elsewhere tidies the box.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(c.box->text(), QString::fromLatin1(c.tidied));
    }
}

// No key vanishes without a word: a key the box does not take (a "." where
// the user's numbers take ",", a letter) is said once, naming the box, its
// separator and what it takes; keys refused before the message is up are
// said by it once. The keypad's decimal key types the box's separator,
// whatever the keyboard layout gives it.
// A key the box does not take is said beside the box, which keeps its edit:
// "2 2 . , 5" gives 22,5 where the separator is "," (a message box took the
// focus, and the box selected its text again for the next keys to replace).
// The "." stays in the box, marked and said, so that no number is read from
// digits the user did not mean to join; the "," typed after it takes its place.
TEST(MaskedEdit, ARefusedKeyIsSaidBesideTheBoxAndTheKeypadsDecimalKeyTypesTheSeparator) {
    ScriptedPrompter prompter;
    QWidget window;
    auto* e = new MaskedEdit(&window);
    e->setDecimalPoint(QLatin1Char(','));
    e->setEditFormat(QStringLiteral("##0.0#"));
    e->setDisplayFormat(QStringLiteral("##0.0#"));
    e->setLimits(QStringLiteral("Temperature"));
    window.show();
    QApplication::setActiveWindow(&window);
    e->setFocus();
    QCoreApplication::processEvents();
    e->clear();

    QTest::keyClicks(e, "22");
    QTest::keyClick(e, '.');
    QCoreApplication::processEvents();
    EXPECT_EQ(e->text(), "22.");
    EXPECT_TRUE(tsl::platform::holdsOtherDecimalSign(e));
    EXPECT_FALSE(e->value());
    EXPECT_TRUE(tsl::test::noteBeside(e));
    EXPECT_EQ(tsl::test::noteText(), tsl::platform::otherDecimalSignRule(QStringLiteral(",")));
    EXPECT_TRUE(e->hasFocus());
    EXPECT_FALSE(e->hasSelectedText());
    QTest::keyClick(e, ',');
    EXPECT_EQ(e->text(), "22,");
    EXPECT_FALSE(tsl::platform::holdsOtherDecimalSign(e));
    EXPECT_EQ(tsl::test::noteText(), "");
    QTest::keyClick(e, '5');
    QCoreApplication::processEvents();
    EXPECT_EQ(e->text(), "22,5");
    QTest::keyClicks(e, "e");   // said; the next digit goes on
    EXPECT_FALSE(tsl::test::noteText().isEmpty());
    QTest::keyClicks(e, "1");
    EXPECT_EQ(e->text(), "22,51");
    EXPECT_EQ(tsl::test::noteText(), "");

    e->clear();
    QTest::keyClicks(e, "22");
    QTest::keyClick(e, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClick(e, '5');
    EXPECT_EQ(e->text(), "22,5");
    ASSERT_TRUE(e->value());
    EXPECT_DOUBLE_EQ(*e->value(), 22.5);
    // A layout whose keypad gives ",", in a box whose separator is ".".
    e->setDecimalPoint(QLatin1Char('.'));
    e->clear();
    QTest::keyClick(e, '1');
    QTest::keyClick(e, Qt::Key_Comma, Qt::KeypadModifier);
    QTest::keyClick(e, '5');
    EXPECT_EQ(e->text(), "1.5");
    QCoreApplication::processEvents();
    EXPECT_EQ(tsl::test::noteText(), "");
    EXPECT_TRUE(prompter.messages.empty());
}

// A sign the box refuses as its separator (one in a whole number, a second
// one, one typed into a full box) stays in the box, marked, with the box's
// rule and the mend said beside it: no later digit joins the parts on both
// sides of it into another number, and the box holds no number until it is
// deleted. Return and Tab keep the entry.
TEST(MaskedEdit, ARefusedSignStaysMarkedSoThatNoDigitsJoin) {
    ScriptedPrompter prompter;
    const struct {
        const char* name;
        const char* mask;
        int maxChars;
        const char* keys;
        const char* held;   // the text with the sign held
        const char* sign;
        const char* mended;   // the sign deleted
    } cases[] = {
        {"whole number, the other sign", "#####0", 0, "10.001", "10.001", ".", "10001"},
        {"whole number, the separator", "#####0", 0, "10,001", "10,001", ",", "10001"},
        {"whole number, both signs", "#####0", 0, "10.,001", "10.001", ".", "10001"},
        {"second separator", "##0.0#", 0, "3,0,9", "3,0,9", ",", "3,09"},
        {"full box", "##0", 3, "100.02", "100.", ".", "100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* e = new MaskedEdit(&window);
        e->setDecimalPoint(QLatin1Char(','));
        e->setEditFormat(QString::fromLatin1(c.mask));
        e->setDisplayFormat(QString::fromLatin1(c.mask));
        e->setLimits(QStringLiteral("Copies"), -1, c.maxChars);
        if (c.maxChars > 0) e->setMaxLength(c.maxChars);
        auto* next = new QLineEdit(&window);
        window.show();
        QApplication::setActiveWindow(&window);
        e->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClicks(e, c.keys);
        EXPECT_EQ(e->text(), c.held);
        EXPECT_TRUE(tsl::platform::holdsOtherDecimalSign(e));
        EXPECT_FALSE(e->value());
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Tab}) {
            QTest::keyClick(e, key);
            QCoreApplication::processEvents();
            EXPECT_TRUE(e->hasFocus()) << key;
            EXPECT_TRUE(tsl::test::noteBeside(e));
        }
        // A click elsewhere gives the focus back to the box.
        next->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        EXPECT_TRUE(e->hasFocus());
        EXPECT_EQ(tsl::test::noteText(), tsl::platform::refusedSignRule(e->limitText(), c.sign));
        // Deleted by the user, the sign lets the box go; nothing was cut.
        e->setCursorPosition(int(e->text().lastIndexOf(QString::fromLatin1(c.sign))) + 1);
        QTest::keyClick(e, Qt::Key_Backspace);
        EXPECT_FALSE(tsl::platform::holdsOtherDecimalSign(e));
        EXPECT_EQ(e->text(), c.mended);
        EXPECT_TRUE(e->value());
    }
    EXPECT_TRUE(prompter.messages.empty());
}
