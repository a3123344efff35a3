// The save-datasheet dialog, driven through its real widgets.
#include "library/ui/frm_Save_DS.h"
#include "dialog_check.h"
#include "library_fixture.h"
#include "platform/database.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "platform/ui/entry_box.h"
#include "text_entry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tsl;
using library::frm_Save_DS;
using platform::MsgIcon;
using platform::ScriptedPrompter;

namespace {

class SaveDialogTest : public test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        if (IsSkipped()) return;
        add({"O'Brien", "Acme", "X-1"});
        logOn("super", "4", "ZV");
        core::session().UserFullName = "Ann Smith";
        header.VersionDate = QDateTime::currentDateTime();
    }
    std::unique_ptr<frm_Save_DS> open(bool hasId = false) {
        auto d = std::make_unique<frm_Save_DS>(ds::SaveDialogRequest{header, hasId});
        d->show();
        return d;
    }
    // The chooser as the program's would answer for one asset: the request's
    // list read from the database, the asset's row handed back.
    ds::RowChooser pick(const QString& assetNumber) {
        return [this, assetNumber](const ds::ChooserRequest& req) -> std::optional<ds::ChooserResult> {
            requests.push_back(req);
            const platform::RowSet rows = core::session().MainConnection->select(req.sql, req.params);
            for (int r = 0; r < rows.rowCount(); ++r) {
                if (rows.text(r, "Asset Number") != assetNumber) continue;
                QString fields;
                for (int c = 0; c < rows.columnCount(); ++c) fields += rows.value(r, c).toString() + core::ListDelimiter();
                return ds::ChooserResult{assetNumber, fields};
            }
            return std::nullopt;
        };
    }

    ds::DS_InfoType header;
    std::vector<ds::ChooserRequest> requests;
};

TEST_P(SaveDialogTest, ANewDatasheetOpensWithItsDefaults) {
    auto d = open();
    EXPECT_EQ(d->windowTitle(), "Save...");
    EXPECT_EQ(d->tbPic_1[0]->text(), "Untitled");
    EXPECT_EQ(d->tbPic_1[4]->text(), "12");
    EXPECT_EQ(d->LB_Int_Type->currentText(), "M");
    EXPECT_EQ(d->tbPic_1[5]->text(), "OK");
    EXPECT_EQ(d->tbPic_1[6]->text(), "Ann Smith");
    EXPECT_EQ(d->tbPic_1[7]->text(), "1.0");
    EXPECT_EQ(d->d_Info->date(), QDate::currentDate());
    EXPECT_TRUE(d->opt_SourceMeasure[0]->isChecked());
    EXPECT_FALSE(d->chk_AllowHibernate->isChecked());
    EXPECT_TRUE(d->cmd_Save->isEnabled());
    // OK waits for a name and an interval length.
    d->tbPic_1[0]->setText("   ");
    EXPECT_FALSE(d->cmd_Save->isEnabled());
    d->tbPic_1[0]->setText("Name");
    d->tbPic_1[4]->clear();
    EXPECT_FALSE(d->cmd_Save->isEnabled());
}

TEST_P(SaveDialogTest, OkHandsTheFieldsBackAsTyped) {
    header.AllowHibernation = true;   // stored: the box opens ticked
    auto d = open();
    EXPECT_TRUE(d->chk_AllowHibernate->isChecked());
    d->tbPic_1[0]->setText("  Keithley 2000 ");
    d->tbPic_1[1]->setText("Keithley");
    d->opt_SourceMeasure[1]->setChecked(true);
    d->LB_Int_Type->setCurrentText("W");
    d->RTB->setPlainText("one\ntwo");
    d->cmd_Save->click();
    ASSERT_TRUE(d->answer().has_value());
    const ds::DS_InfoType& h = *d->answer();
    EXPECT_EQ(h.DatasheetName, "  Keithley 2000 ");
    EXPECT_EQ(h.Manufacturer, "Keithley");
    EXPECT_EQ(h.IntervalType, "W");
    EXPECT_FALSE(h.UUTMeasures);
    EXPECT_TRUE(h.AllowHibernation);
    EXPECT_EQ(h.Comments, "one\r\ntwo");
    EXPECT_EQ(h.Status, "OK");
    EXPECT_FALSE(d->isVisible());
}

TEST_P(SaveDialogTest, AStoredNameWithQuotesIsRefusedAsData) {
    ScriptedPrompter p;
    auto d = open();
    d->tbPic_1[0]->setText(" O'Brien ");
    d->cmd_Save->click();
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text, "A datasheet exists with the same name. The name must be changed before saving.");
    EXPECT_EQ(p.messages[0].title, "Notice...");
    EXPECT_EQ(p.messages[0].icon, MsgIcon::Exclamation);
    EXPECT_TRUE(p.dialogTitles.isEmpty());   // no database error
    EXPECT_FALSE(d->answer().has_value());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->focusWidget(), d->tbPic_1[0]);
    // A datasheet that has a key is not tested.
    auto keyed = open(true);
    keyed->tbPic_1[0]->setText("O'Brien");
    keyed->cmd_Save->click();
    EXPECT_TRUE(keyed->answer().has_value());
}

TEST_P(SaveDialogTest, ForcedManufacturerAndModel) {
    ScriptedPrompter p;
    core::appOptions().ForceMfgModel = true;
    auto d = open();
    d->tbPic_1[0]->setText("O'Brien");
    d->cmd_Save->click();
    EXPECT_EQ(d->focusWidget(), d->tbPic_1[1]);
    d->tbPic_1[1]->setText("Acme");
    d->cmd_Save->click();
    EXPECT_EQ(d->focusWidget(), d->tbPic_1[2]);
    d->tbPic_1[2]->setText("X-1");
    d->cmd_Save->click();
    ASSERT_EQ(p.messages.size(), 3u);
    EXPECT_EQ(p.messages[0].text, "The Manufacturers name must be entered. ");
    EXPECT_EQ(p.messages[1].text, "The Model name must be entered. ");
    EXPECT_EQ(p.messages[2].text,
              "A datasheet exists with:\r\nName: O'Brien\r\nManufacturer: Acme\r\nModel: X-1\r\nChoose a new name.");
    EXPECT_FALSE(d->answer().has_value());
    d->tbPic_1[2]->setText("X-2");
    d->cmd_Save->click();
    EXPECT_TRUE(d->answer().has_value());
}

TEST_P(SaveDialogTest, HibernationSwitchOnTheCommandLine) {
    core::globals().CommandArguments = {"-l", "dsn=x", "-HIBALWAYS"};
    EXPECT_TRUE(open()->chk_AllowHibernate->isChecked());
    core::globals().CommandArguments = {"-l", "dsn=x"};
    EXPECT_FALSE(open()->chk_AllowHibernate->isChecked());
}

TEST_P(SaveDialogTest, SelectFromListCopiesTheAssetsFields) {
    owner->exec("UPDATE zv.inventory SET I4228 = 'm' WHERE I4201 = 'E-104'");
    auto d = open();
    d->LB_Int_Type->setCurrentText("W");
    d->tbPic_1[0]->setText("Keep");
    d->chooser = pick("E-104");
    d->cmd_DB_Select->click();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].caption, "Select Asset");
    EXPECT_EQ(requests[0].keyColumn, "Asset Number");
    EXPECT_EQ(d->tbPic_1[0]->text(), "Keep");
    EXPECT_EQ(d->tbPic_1[1]->text(), "Wika");
    EXPECT_EQ(d->tbPic_1[2]->text(), "CPG1500");
    EXPECT_EQ(d->tbPic_1[3]->text(), "Pressure gauge");
    EXPECT_EQ(d->tbPic_1[4]->text(), "180");
    EXPECT_EQ(d->LB_Int_Type->currentText(), "M");   // "m"
    // A type letter that is no entry leaves the selection alone.
    d->LB_Int_Type->setCurrentText("D");
    d->chooser = pick("E-103");   // type "N", interval 0
    d->cmd_DB_Select->click();
    EXPECT_EQ(d->tbPic_1[1]->text(), "Omega");
    EXPECT_EQ(d->tbPic_1[4]->text(), "0");
    EXPECT_EQ(d->LB_Int_Type->currentText(), "D");
    // Cancelled: nothing changes.
    d->chooser = pick("none");
    d->cmd_DB_Select->click();
    EXPECT_EQ(d->tbPic_1[1]->text(), "Omega");
}

// A user of one segregation chooses among the assets of that segregation
// (and the shared standards) only: an asset of another segregation is not
// offered, so it cannot fill the fields.
TEST_P(SaveDialogTest, SelectFromListOffersOnlyTheAssetsOfTheUsersSegregation) {
    logOn("east", "3", "EAST");
    auto d = open();
    d->chooser = pick("W-201");
    d->cmd_DB_Select->click();
    ASSERT_EQ(requests.size(), 1u);
    const platform::RowSet offered = core::session().MainConnection->select(requests[0].sql, requests[0].params);
    QStringList numbers;
    for (int r = 0; r < offered.rowCount(); ++r) numbers << offered.text(r, "Asset Number");
    EXPECT_EQ(numbers, (QStringList{"E-100", "E-101", "E-102", "E-103", "E-104", "STD-001", "STD-002", "STD-003",
                                    "STD-004", "STD-005"}));
    EXPECT_EQ(d->tbPic_1[1]->text(), "") << "a WEST asset fills nothing";
    d->chooser = pick("E-101");
    d->cmd_DB_Select->click();
    EXPECT_EQ(d->tbPic_1[1]->text(), "Fluke");
    EXPECT_EQ(d->tbPic_1[2]->text(), "87V");
}

// Values longer than the boxes' columns (an imported header) are shown and
// handed back whole; the boxes still take no more typing.
TEST_P(SaveDialogTest, ALongValueIsShownWholeAndNotCut) {
    header.DatasheetName = QString(70, 'n');
    header.Version = "1.0-draft-7";
    auto d = open();
    EXPECT_EQ(d->tbPic_1[0]->text(), header.DatasheetName);
    EXPECT_EQ(d->tbPic_1[7]->text(), "1.0-draft-7");
    QTest::keyClick(d->tbPic_1[7], Qt::Key_End);
    QTest::keyClick(d->tbPic_1[7], 'x');
    EXPECT_EQ(d->tbPic_1[7]->text(), "1.0-draft-7");
    EXPECT_EQ(d->tbPic_1[1]->maxLength(), 64);
    EXPECT_EQ(d->tbPic_1[4]->maxLength(), 3);
    EXPECT_EQ(d->tbPic_1[5]->maxLength(), 32);
}

TEST_P(SaveDialogTest, KeysOfTheFields) {
    ScriptedPrompter p;
    core::globals().DecimalSymbol = ",";
    auto d = open();
    QLineEdit* interval = d->tbPic_1[4];
    interval->setFocus();
    interval->clear();
    // Digits only: the stored interval is a whole number, so a decimal
    // symbol would store another number than the one typed. A letter stays,
    // marked, until it is deleted; the keys refused meanwhile are said.
    QTest::keyClicks(interval, "1a,.5x");
    EXPECT_EQ(interval->text(), "1a5");
    EXPECT_TRUE(platform::holdsOtherDecimalSign(interval));
    interval->setCursorPosition(2);
    QTest::keyClick(interval, Qt::Key_Backspace);
    EXPECT_EQ(interval->text(), "15");
    // Enter moves on and never presses OK; Esc does not close.
    QTest::keyClick(interval, Qt::Key_Return);
    EXPECT_NE(d->focusWidget(), interval);
    d->tbPic_1[0]->setFocus();
    QTest::keyClick(d->tbPic_1[0], Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(p.messages.empty());
    // The close box cancels.
    d->close();
    EXPECT_FALSE(d->answer().has_value());
}

// A text the interval box does not take typed it does not take pasted
// either, whichever way it comes: OK hands back the interval it held.
TEST_P(SaveDialogTest, PastedLettersNeverBecomeTheInterval) {
    ScriptedPrompter p;
    auto d = open();
    QLineEdit* interval = d->tbPic_1[4];
    for (const auto& [way, name] : test::kWays) {
        SCOPED_TRACE(name);
        interval->setFocus();
        interval->selectAll();
        test::putIn(interval, "abc", way);
        EXPECT_EQ(interval->text(), "12");
    }
    test::putIn(interval, "abc", test::Way::Menu);
    d->cmd_Save->click();
    ASSERT_TRUE(d->answer().has_value());
    EXPECT_EQ(d->answer()->Interval, "12");
    // A number is taken as typed.
    auto again = open();
    again->tbPic_1[4]->setFocus();
    again->tbPic_1[4]->selectAll();
    test::putIn(again->tbPic_1[4], " 6\r\n", test::Way::Menu);
    again->cmd_Save->click();
    ASSERT_TRUE(again->answer().has_value());
    EXPECT_EQ(again->answer()->Interval, "6");
}

// A key the interval refuses that would change the length's meaning (a
// letter, a sign, a digit beyond its three) is neither dropped nor taken,
// typed at full speed: it stays in the box, marked, with the box's rule and
// the mend beside it in the user's language, and neither Return nor OK takes
// a length meanwhile (`1e3` stored 13, `-5` 5, `99999999` 999, the note gone
// with the next key). Typed over, the box takes the length typed.
TEST_P(SaveDialogTest, ARefusedKeyInTheIntervalIsHeldUntilItIsMended) {
    ScriptedPrompter p;
    const struct {
        const char* keys;
        const char* held;
        const char* sign;
    } cases[] = {{"1e3", "1e3", "e"}, {"-5", "-5", "-"}, {"99999999", "9999", "9"}, {"12 0", "12 0", " "}};
    for (const int language : {0, 4}) {
        const test::Language& l = test::kLanguages[language];
        test::switchTo(l);
        const QString rule = language == 0 ? "Interval Length takes a whole number of at most 3 digits."
                                           : "Intervalllänge nimmt eine ganze Zahl mit höchstens 3 Ziffern an.";
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(l.name) + " " + c.keys);
            auto d = open();
            QApplication::setActiveWindow(d.get());
            QLineEdit* interval = d->tbPic_1[4];
            interval->setFocus();
            QCoreApplication::processEvents();
            interval->selectAll();
            QTest::keyClicks(interval, QString::fromLatin1(c.keys));
            EXPECT_EQ(interval->text(), c.held);
            EXPECT_TRUE(platform::holdsOtherDecimalSign(interval));
            QTest::keyClick(interval, Qt::Key_Return);
            QCoreApplication::processEvents();
            EXPECT_TRUE(interval->hasFocus());
            EXPECT_EQ(test::noteText(), platform::refusedSignRule(rule, c.sign));
            if (&c == &cases[0])
                test::grabScreen(d.get(), QStringLiteral("save-dialog-interval-held-key-%1").arg(QString::fromLatin1(l.name).left(3)));
            d->cmd_Save->click();
            QCoreApplication::processEvents();
            EXPECT_FALSE(d->answer().has_value());
            EXPECT_TRUE(d->isVisible());
            EXPECT_TRUE(interval->hasFocus());
            EXPECT_FALSE(interval->hasSelectedText());
            EXPECT_EQ(interval->text(), c.held);
            EXPECT_TRUE(test::noteBeside(interval));
            EXPECT_EQ(test::noteText(), platform::refusedSignRule(rule, c.sign));
            // Typed over, the held key goes with what it was typed over.
            interval->selectAll();
            QTest::keyClicks(interval, "18");
            EXPECT_FALSE(platform::holdsOtherDecimalSign(interval));
            d->cmd_Save->click();
            ASSERT_TRUE(d->answer().has_value());
            EXPECT_EQ(d->answer()->Interval, "18");
        }
        // Deleted, the box goes on with what the user had: a letter typed
        // after a held one is said, not put in.
        auto d = open();
        QLineEdit* interval = d->tbPic_1[4];
        interval->setFocus();
        interval->selectAll();
        QTest::keyClicks(interval, "1xy2");
        EXPECT_EQ(interval->text(), "1x2");
        EXPECT_EQ(test::noteText(), QString());
        interval->setCursorPosition(2);
        QTest::keyClick(interval, Qt::Key_Backspace);
        EXPECT_FALSE(platform::holdsOtherDecimalSign(interval));
        QTest::keyClicks(interval, "0");
        EXPECT_EQ(interval->text(), "102");
        d->cmd_Save->click();
        ASSERT_TRUE(d->answer().has_value());
        EXPECT_EQ(d->answer()->Interval, "102");
    }
    EXPECT_TRUE(p.messages.empty());
    test::switchTo(test::kLanguages[0]);
}

// A decimal sign typed into the interval (a whole number of months) stays in
// the box, marked, with the box's rule and the mend said beside it, in the
// user's language: no digit after it joins the ones before into another
// length (`1 0 . , 0 0 1` gave 100, and so did `1 0 0 . 0 2`). Neither OK
// nor Return takes a length while it is there; deleted, the box goes on with
// what the user has.
TEST_P(SaveDialogTest, ADecimalSignInTheIntervalIsHeldUntilItIsDeleted) {
    ScriptedPrompter p;
    core::globals().DecimalSymbol = QStringLiteral(",");
    test::switchTo(test::kLanguages[4]);
    const QString rule = "Intervalllänge nimmt eine ganze Zahl mit höchstens 3 Ziffern an.";
    const struct {
        const char* name;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        const char* held;
        const char* sign;
    } cases[] = {
        {"10.,001",
         {{Qt::Key_1, {}}, {Qt::Key_0, {}}, {Qt::Key_Period, {}}, {Qt::Key_Comma, {}}, {Qt::Key_0, {}},
          {Qt::Key_0, {}}, {Qt::Key_1, {}}},
         "10.0", "."},
        {"100.02",
         {{Qt::Key_1, {}}, {Qt::Key_0, {}}, {Qt::Key_0, {}}, {Qt::Key_Period, {}}, {Qt::Key_0, {}}, {Qt::Key_2, {}}},
         "100.", "."},
        {"10,5", {{Qt::Key_1, {}}, {Qt::Key_0, {}}, {Qt::Key_Comma, {}}, {Qt::Key_5, {}}}, "10,5", ","},
        {"the keypad's decimal key",
         {{Qt::Key_2, {}}, {Qt::Key_Period, Qt::KeypadModifier}, {Qt::Key_4, {}}},
         "2,4", ","},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = open();
        QApplication::setActiveWindow(d.get());
        QLineEdit* interval = d->tbPic_1[4];
        interval->setFocus();
        QCoreApplication::processEvents();
        interval->selectAll();
        for (const auto& [key, modifiers] : c.keys) QTest::keyClick(interval, key, modifiers);
        EXPECT_EQ(interval->text(), c.held);
        EXPECT_TRUE(platform::holdsOtherDecimalSign(interval));
        // Return and OK are held, the note said again.
        QTest::keyClick(interval, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(interval->hasFocus());
        if (&c == &cases[1]) test::grabScreen(d.get(), QStringLiteral("save-dialog-interval-held-sign-de"));
        d->cmd_Save->click();
        QCoreApplication::processEvents();
        EXPECT_FALSE(d->answer().has_value());
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(interval->hasFocus());
        EXPECT_EQ(interval->text(), c.held);
        EXPECT_TRUE(test::noteBeside(interval));
        EXPECT_EQ(test::noteText(), platform::refusedSignRule(rule, c.sign));
        EXPECT_TRUE(test::noteText().startsWith(rule));
        // The user deletes the sign and types what was meant.
        interval->setCursorPosition(int(QString::fromLatin1(c.held).indexOf(c.sign)) + 1);
        QTest::keyClick(interval, Qt::Key_Backspace);
        EXPECT_FALSE(platform::holdsOtherDecimalSign(interval));
        interval->selectAll();
        QTest::keyClicks(interval, "18");
        d->cmd_Save->click();
        ASSERT_TRUE(d->answer().has_value());
        EXPECT_EQ(d->answer()->Interval, "18");
    }
    EXPECT_TRUE(p.messages.empty());
    test::switchTo(test::kLanguages[0]);
}

// The keyboard goes through the dialog as it reads: down the left column,
// each row from left to right, then the comments and the buttons; a focused
// button is pressed by Enter.
TEST_P(SaveDialogTest, TabFollowsTheDialogAsItReadsAndEnterPressesTheFocusedButton) {
    auto d = open();
    QApplication::setActiveWindow(d.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    // (From the name on: the two kinds of unit are one group of the keyboard.)
    const std::vector<QWidget*> order{d->tbPic_1[0], d->tbPic_1[1], d->tbPic_1[2],
                                      d->cmd_DB_Select,        d->tbPic_1[3], d->chk_AllowHibernate,
                                      d->tbPic_1[4],           d->LB_Int_Type, d->tbPic_1[5], d->tbPic_1[6],
                                      d->tbPic_1[7],           d->d_Info,     d->RTB,        d->cmd_Save,
                                      d->cmd_Cancel};
    auto focused = [](QWidget* w) {
        QWidget* f = QApplication::focusWidget();
        return f && (f == w || w->isAncestorOf(f));
    };
    d->tbPic_1[0]->setFocus();
    for (size_t i = 1; i < order.size(); ++i) {
        // Tab goes through the date's day, month and year before it leaves.
        for (int k = 0; k < 4 && focused(order[i - 1]); ++k) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(focused(order[i])) << "step " << i << " reached "
                                       << QApplication::focusWidget()->objectName().toStdString();
    }
    // Enter in a field moves on; on the focused OK it saves.
    d->tbPic_1[5]->setFocus();
    QTest::keyClick(d->tbPic_1[5], Qt::Key_Return);
    EXPECT_TRUE(focused(d->tbPic_1[6]));
    d->cmd_Save->setFocus();
    QTest::keyClick(d->cmd_Save, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(d->answer());
}

// Return moves on from every control as Tab does, the picture button and
// the hibernation box included (it stopped there, and the keys after it went
// nowhere), and the control it lands on shows the focus; it neither ticks
// the box nor opens the asset list. The date goes on as a whole, not by its
// day, month and year.
TEST_P(SaveDialogTest, ReturnWalksEveryControlAndTheFocusIsDrawn) {
    bool chooserOpened = false;
    auto d = open();
    d->chooser = [&](const ds::ChooserRequest&) -> std::optional<ds::ChooserResult> {
        chooserOpened = true;
        return std::nullopt;
    };
    QApplication::setActiveWindow(d.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    const bool ticked = d->chk_AllowHibernate->isChecked();
    const std::vector<QWidget*> order{d->opt_SourceMeasure[0], d->tbPic_1[0],   d->tbPic_1[1], d->tbPic_1[2],
                                      d->cmd_DB_Select,        d->tbPic_1[3],   d->chk_AllowHibernate,
                                      d->tbPic_1[4],           d->LB_Int_Type, d->tbPic_1[5], d->tbPic_1[6],
                                      d->tbPic_1[7],           d->d_Info,      d->RTB};
    const auto drawn = [](QWidget* w) {
        QStyleOption o;
        o.initFrom(w);
        return o.state.testFlag(QStyle::State_HasFocus) && o.state.testFlag(QStyle::State_KeyboardFocusChange);
    };
    // A click puts the keys on the first kind of unit; from there on, Return alone.
    QTest::mouseClick(d->opt_SourceMeasure[0], Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), d->opt_SourceMeasure[0]);
    for (size_t i = 1; i < order.size(); ++i) {
        QWidget* from = QApplication::focusWidget();
        QTest::keyClick(from, Qt::Key_Return);
        QWidget* at = QApplication::focusWidget();
        ASSERT_TRUE(at == order[i] || order[i]->isAncestorOf(at))
            << "Return on " << from->objectName().toStdString() << " went to "
            << (at ? at->objectName().toStdString() : "nothing") << ", not " << order[i]->objectName().toStdString();
        EXPECT_TRUE(drawn(at)) << "the focus on " << at->objectName().toStdString() << " is not drawn";
        if (at == d->cmd_DB_Select || at == d->chk_AllowHibernate)
            test::grab(d.get(), QStringLiteral("save-return-") + at->objectName(), test::kLanguages[0]);
    }
    EXPECT_EQ(d->chk_AllowHibernate->isChecked(), ticked);
    EXPECT_FALSE(chooserOpened);
    EXPECT_FALSE(d->answer());
    // In the comments Return starts a new line.
    d->RTB->clear();
    QTest::keyClicks(d->RTB, "a");
    QTest::keyClick(d->RTB, Qt::Key_Return);
    QTest::keyClicks(d->RTB, "b");
    EXPECT_EQ(d->RTB->toPlainText(), "a\nb");
    EXPECT_EQ(QApplication::focusWidget(), d->RTB);
}

// The dialog opens with the keys in the name box, its text selected, so that
// what the user types first is the name (they once stood on a radio button,
// where the letters typed went nowhere).
TEST_P(SaveDialogTest, TheKeysStartInTheNameBox) {
    auto d = open();
    QApplication::setActiveWindow(d.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), d->tbPic_1[0]);
    QTest::keyClicks(QApplication::focusWidget(), "DMM 6-wire");
    EXPECT_EQ(d->tbPic_1[0]->text(), "DMM 6-wire");
    EXPECT_TRUE(d->opt_SourceMeasure[0]->isChecked());
}

// In French the Status label reads "État". Its accent stands above the
// font's line, so a label only that high cut it off ("Etat"), before the
// duplicate-name message as after it.
TEST_P(SaveDialogTest, TheStatusLabelShowsItsAccentBeforeAndAfterTheDuplicateNameMessage) {
    test::switchTo(test::kLanguages[3]);
    ScriptedPrompter p;
    auto d = open();
    QLabel* status = nullptr;
    for (QLabel* l : d->findChildren<QLabel*>())
        if (l->buddy() == d->tbPic_1[5]) status = l;
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("État"));
    EXPECT_FALSE(test::lettersCutOff(status)) << status->height();
    d->tbPic_1[0]->setText("O'Brien");
    d->cmd_Save->click();
    ASSERT_EQ(p.messages.size(), 1u);
    QApplication::processEvents();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(status->text(), QStringLiteral("État"));
    EXPECT_FALSE(test::lettersCutOff(status)) << status->height();
    EXPECT_TRUE(test::clipped(d.get()).isEmpty()) << test::clipped(d.get()).join('\n').toStdString();
    test::switchTo(test::kLanguages[0]);
}

TSL_DB_TEST_SUITE(SaveDialogTest);

} // namespace
