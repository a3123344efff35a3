// The instruction editor in the user's language, reached by its keys: the
// Font menu with its keys, the forms Date and Time offers, and the Alt
// letters of the Edit and Insert menus and of Borders and Shading, each
// reaching its own item or box.
//
// With TESSALY_GRAB_DIR set the Font menu and the Date and Time dialog are
// saved as pictures.
#include "editor_helpers.h"
#include "core/state.h"
#include "dialog_check.h"
#include "instructions/ui/frm_WordProcessor.h"
#include "platform/ui/prompters.h"
#include "richtext/rich_document.h"
#include "richtext/ui/word_processor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace tsl;
using instructions::frm_WordProcessor;
using namespace instructions::editor_test;
using platform::ScriptedPrompter;

namespace {

using test::altKey;

// Language `l` from its making (before the window that it translates) to
// its end, then English again.
struct InLanguage {
    explicit InLanguage(const test::Language& l) {
        core::resetState();
        test::switchTo(l);
    }
    ~InLanguage() {
        test::switchTo(test::kLanguages[0]);
        core::resetState();
    }
};

// An editor shown and active in language `l`, its text taking the keys.
class EditorIn {
public:
    explicit EditorIn(const test::Language& l) : language(l) {
        w.show();
        QApplication::setActiveWindow(&w);
        active = QTest::qWaitForWindowActive(&w);
        body(w)->setFocus();
    }
    // Opens a menu of the menu bar by Alt and its letter, as a user does.
    QMenu* openMenu(const char* name) {
        QMenu* menu = w.menu(QString::fromLatin1(name));
        const std::optional<Qt::Key> key = altKey(menu->title());
        if (!key) {
            ADD_FAILURE() << name << " has no Alt letter: " << menu->title().toStdString();
            return nullptr;
        }
        QTest::keyClick(&w, *key, Qt::AltModifier);
        QCoreApplication::processEvents();
        if (!menu->isVisible()) {
            ADD_FAILURE() << name << " did not open by Alt+" << QString(QChar(*key)).toStdString();
            return nullptr;
        }
        return menu;
    }
    // Presses the letter of an item in its open menu.
    void pressItem(QMenu* menu, const char* item) {
        const std::optional<Qt::Key> key = altKey(w.action(QString::fromLatin1(item))->text());
        ASSERT_TRUE(key) << item << " has no Alt letter";
        QTest::keyClick(menu, *key);
        QCoreApplication::processEvents();
    }

    InLanguage language;
    ScriptedPrompter prompter;
    frm_WordProcessor w;
    bool active = false;
};

void closeMenus(QWidget& w) {
    for (QMenu* m : w.findChildren<QMenu*>())
        if (m->isVisible()) m->close();
    QCoreApplication::processEvents();
}

} // namespace

// The Font menu names the keys of Bold, Underline and Italic in every
// language, and the keys do what the menu says.
TEST(EditorInTheUsersLanguage, TheFontMenuShowsCtrlBIAndUAndTheyFormatTheText) {
    const struct {
        const char* item;
        Qt::Key key;
    } keys[] = {{"mnuBold", Qt::Key_B}, {"mnuItalic", Qt::Key_I}, {"mnuUnderline", Qt::Key_U}};
    for (const test::Language& l : test::kLanguages) {
        SCOPED_TRACE(l.name);
        EditorIn e(l);
        ASSERT_TRUE(e.active);
        QMenu* font = e.openMenu("mnuFont");
        ASSERT_TRUE(font);
        for (const auto& k : keys) {
            QAction* a = e.w.action(QString::fromLatin1(k.item));
            EXPECT_TRUE(font->actions().contains(a) && a->isVisible()) << k.item;
            EXPECT_EQ(a->shortcut(), QKeySequence(Qt::ControlModifier | k.key)) << k.item;
            // A tab in the caption would stand in the menu where the key does.
            EXPECT_FALSE(a->text().contains(QLatin1Char('\t'))) << a->text().toStdString();
        }
        test::grab(font, QStringLiteral("editor-font-menu"), l);
        closeMenus(e.w);

        QTest::keyClicks(body(e.w), QStringLiteral("Warning"));
        QTest::keyClick(body(e.w), Qt::Key_Home, Qt::ShiftModifier);
        for (const auto& k : keys) QTest::keyClick(body(e.w), k.key, Qt::ControlModifier);
        const QTextCharFormat f = body(e.w)->textCursor().charFormat();
        EXPECT_GE(f.fontWeight(), QFont::DemiBold);
        EXPECT_TRUE(f.fontItalic());
        EXPECT_TRUE(f.fontUnderline());
        e.w.dropWork();
    }
}

// Date and Time offers the forms of the user's language first, as the
// language writes the date: in French the day before the month, and no form
// of another language; the form chosen is what goes into the text, and a
// date that updates itself keeps the language's month names.
TEST(EditorInTheUsersLanguage, DateAndTimeOffersTheFormsOfTheUsersLanguage) {
    const QLocale french(QLocale::French, QLocale::France);
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        const test::Language& language;
        QLocale locale;
        const char* first;     // the first form offered
        const char* written;   // a form with the month's name written out
        const char* foreign;   // a form of another language, not offered
    } cases[] = {{test::kLanguages[3], french, "dd/MM/yyyy", "d MMMM yyyy", "M/d/yyyy"},
                 {test::kLanguages[0], QLocale(QLocale::English, QLocale::UnitedStates), "M/d/yyyy",
                  "dddd, MMMM d, yyyy", "dd.MM.yyyy"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language.name);
        EditorIn e(c.language);
        ASSERT_TRUE(e.active);
        QTest::keyClicks(body(e.w), QStringLiteral("Date: "));
        const QDate today = QDate::currentDate();
        QStringList offered;
        bool byKeys = false;
        e.prompter.onDialog([&](QDialog& d) {
            QApplication::setActiveWindow(&d);
            QCoreApplication::processEvents();
            auto* list = d.findChild<QListWidget*>(QStringLiteral("format"));
            if (!list) {
                ADD_FAILURE() << "no list of forms";
                return int(QDialog::Rejected);
            }
            for (int i = 0; i < list->count(); ++i) offered << list->item(i)->text();
            byKeys = list->hasFocus();
            test::grab(&d, QStringLiteral("editor-date-and-time"), c.language);
            // The first form, by Return.
            QTest::keyClick(list, Qt::Key_Return);
            return d.result();
        });
        // Insert, then the item's letter: "d" for the date, not the page count.
        QMenu* insert = e.openMenu("mnuInsert");
        ASSERT_TRUE(insert);
        e.pressItem(insert, "mnuDateTime");
        ASSERT_FALSE(offered.isEmpty()) << "no Date and Time dialog";
        EXPECT_TRUE(byKeys) << "the list of forms does not take the keys";
        const QString first = c.locale.toString(today, QString::fromLatin1(c.first));
        EXPECT_EQ(offered.first(), first);
        EXPECT_TRUE(offered.contains(c.locale.toString(today, QString::fromLatin1(c.written))))
            << offered.join(" | ").toStdString();
        const QString foreign = c.locale.toString(today, QString::fromLatin1(c.foreign));
        if (foreign != first) EXPECT_FALSE(offered.contains(foreign)) << offered.join(" | ").toStdString();
        EXPECT_EQ(body(e.w)->toPlainText(), QStringLiteral("Date: ") + first);
        e.w.dropWork();
    }

    // A date that updates itself, in French: its month in French, as offered.
    {
        EditorIn e(test::kLanguages[3]);
        ASSERT_TRUE(e.active);
        QString chosen;
        e.prompter.onDialog([&](QDialog& d) {
            QApplication::setActiveWindow(&d);
            QCoreApplication::processEvents();
            auto* list = d.findChild<QListWidget*>(QStringLiteral("format"));
            auto* update = d.findChild<QCheckBox*>(QStringLiteral("update"));
            if (!list || !update) {
                ADD_FAILURE() << "no list of forms or no Update box";
                return int(QDialog::Rejected);
            }
            const QString written = french.toString(QDate::currentDate(), QStringLiteral("d MMMM yyyy"));
            while (list->currentItem() && list->currentItem()->text() != written && list->currentRow() < list->count() - 1)
                QTest::keyClick(list, Qt::Key_Down);
            chosen = list->currentItem() ? list->currentItem()->text() : QString();
            const std::optional<Qt::Key> key = altKey(update->text());
            if (key) QTest::keyClick(&d, *key, Qt::AltModifier);
            EXPECT_TRUE(QTest::qWaitFor([&] { return update->isChecked(); }, 1000)) << "Update not ticked by its letter";
            QTest::keyClick(list, Qt::Key_Return);
            return d.result();
        });
        e.w.rtb->runCommand(richtext::wp::DateTime);
        EXPECT_EQ(chosen, french.toString(QDate::currentDate(), QStringLiteral("d MMMM yyyy")));
        EXPECT_EQ(body(e.w)->toPlainText(), chosen);
        QTextCursor at(body(e.w)->document());
        at.setPosition(1);
        EXPECT_EQ(at.charFormat().stringProperty(richtext::rtfprop::FieldInstruction),
                  QStringLiteral("DATE \\@ \"d MMMM yyyy\""));
        e.w.dropWork();
    }
    QLocale::setDefault(before);
}

// Each language's Alt letter of "Edit Header and Footer" and of "Date and
// Time" reaches its item: the first letter of the item where no item of the
// menu needs it more (Replace and Paste Special gave theirs up; the German
// Copy keeps its K).
TEST(EditorInTheUsersLanguage, TheLettersOfTheEditAndInsertItemsReachTheirItems) {
    const struct {
        const test::Language& language;
        char editHeader, dateTime;
    } cases[] = {{test::kLanguages[0], 'E', 'D'}, {test::kLanguages[1], 'E', 'F'}, {test::kLanguages[2], 'M', 'D'},
                 {test::kLanguages[3], 'M', 'D'}, {test::kLanguages[4], 'F', 'D'}, {test::kLanguages[5], 'E', 'D'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language.name);
        EditorIn e(c.language);
        ASSERT_TRUE(e.active);
        EXPECT_EQ(altKey(e.w.action("mnuEditHeader")->text()), Qt::Key(c.editHeader))
            << e.w.action("mnuEditHeader")->text().toStdString();
        EXPECT_EQ(altKey(e.w.action("mnuDateTime")->text()), Qt::Key(c.dateTime))
            << e.w.action("mnuDateTime")->text().toStdString();

        QMenu* edit = e.openMenu("mnuEdit");
        ASSERT_TRUE(edit);
        QTest::keyClick(edit, Qt::Key(c.editHeader));
        QCoreApplication::processEvents();
        EXPECT_TRUE(e.w.action("mnuEditHeader")->isChecked()) << "its letter did not reach Edit Header and Footer";
        closeMenus(e.w);

        bool dialog = false;
        e.prompter.onDialog([&](QDialog& d) {
            dialog = d.findChild<QListWidget*>(QStringLiteral("format")) != nullptr;
            return int(QDialog::Rejected);
        });
        QMenu* insert = e.openMenu("mnuInsert");
        ASSERT_TRUE(insert);
        QTest::keyClick(insert, Qt::Key(c.dateTime));
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog) << "its letter did not reach Date and Time";
        closeMenus(e.w);
        e.w.dropWork();
    }
}

// Borders and Shading: each side's box takes its own letter before the
// fields below it do ("Left" its L, not "Line width"), so that every side is
// ticked by keys, in every language; OK by Return boxes the paragraph.
TEST(EditorInTheUsersLanguage, EachSideOfBordersAndShadingIsTickedByItsLetter) {
    for (const test::Language& l : test::kLanguages) {
        SCOPED_TRACE(l.name);
        EditorIn e(l);
        ASSERT_TRUE(e.active);
        QTest::keyClicks(body(e.w), QStringLiteral("Switch the supply off."));
        QStringList faults;
        QChar leftLetter;
        e.prompter.onDialog([&](QDialog& d) {
            QApplication::setActiveWindow(&d);
            QCoreApplication::processEvents();
            for (const char* side : {"top", "bottom", "left", "right"}) {
                auto* box = d.findChild<QCheckBox*>(QString::fromLatin1(side));
                if (!box) {
                    faults << QStringLiteral("no box ") + side;
                    continue;
                }
                const std::optional<Qt::Key> key = altKey(box->text());
                if (!key) {
                    faults << QStringLiteral("no letter: ") + box->text();
                    continue;
                }
                if (qstrcmp(side, "left") == 0) leftLetter = QChar(*key);
                QTest::keyClick(&d, *key, Qt::AltModifier);
                if (!QTest::qWaitFor([&] { return box->isChecked(); }, 1000)) faults << box->text() + " not ticked";
                QTest::qWait(20);
            }
            // Whatever has the focus now, Return is OK.
            QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Return);
            return d.result();
        });
        QMenu* paragraph = e.openMenu("mnuParagraph");
        ASSERT_TRUE(paragraph);
        e.pressItem(paragraph, "mnuBorders");
        EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
        if (l.column == 0) EXPECT_EQ(leftLetter, QLatin1Char('L'));
        EXPECT_EQ(body(e.w)->textCursor().block().blockFormat().intProperty(richtext::rtfprop::BorderSides), 15);
        e.w.dropWork();
    }
}
