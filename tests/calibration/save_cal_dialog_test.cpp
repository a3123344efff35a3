// The post-calibration prompts dialog on the demo database (both engines):
// the fields it builds, what Save hands back and what it refuses.
#include "calibration/ui/frm_Save_Cal.h"
#include "core/lookups.h"
#include "core/state.h"
#include "db_fixture.h"
#include "dialog_check.h"
#include "platform/ui/date_edit.h"
#include "platform/ui/masked_edit.h"
#include "platform/ui/prompters.h"
#include "text_entry.h"
#include "settings_folder.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tsl;
using cal::FieldKind;
using cal::frm_Save_Cal;
using cal::SaveCalRequest;

namespace {

// The demo's field colours (Windows colour numbers).
const QString kRequired = QString::number(0xC0E0FF);
const QString kDefault = QString::number(0xE0FFE0);

class SaveCalDialogTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        db = makeDatabase(Content::DemoOwnTables);
        ASSERT_TRUE(db);
        logOn(db);
    }
    void TearDown() override {
        core::session().MainConnection.reset();
        db.reset();
        DbTest::TearDown();
    }
    // The session of the demo's System Manager with the field definitions.
    static void logOn(const std::shared_ptr<platform::Database>& db) {
        core::session().MainConnection = db;
        core::session().LoginUser = QStringLiteral("zv");
        core::session().SegregateOwner = QStringLiteral("ZV");
        core::session().RequiredFieldColor = kRequired;
        core::session().DefaultFieldColor = kDefault;
        core::globals().DecimalSymbol = QStringLiteral(".");
        core::Open_Qx7Customiz_And_DbConfig();
        core::LoadCalFormFields();
    }
    static SaveCalRequest request(const QString& fields, bool hibernating = false) {
        SaveCalRequest r;
        r.SaveFormFields = fields;
        r.PartialSave = hibernating;
        r.CertMethod = 1;
        return r;
    }
    // Types into a box as the user does: focus, select all, type.
    static void type(QWidget* w, const QString& text) {
        w->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
        if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) c->lineEdit()->selectAll();
        QTest::keyClicks(w, text);
    }
    static void save(frm_Save_Cal& dlg) { QTest::mouseClick(dlg.cmd_Save, Qt::LeftButton); }
    static QColor background(const QWidget* w) { return w->palette().color(QPalette::Base); }

    std::shared_ptr<platform::Database> db;
    platform::ScriptedPrompter prompter;
};

} // namespace

// Without fields the dialog asks the date, temperature and humidity, and
// hands back the three columns with their values.
TEST_P(SaveCalDialogTest, WithoutFieldsHandsBackDateHumidityAndTemperature) {
    frm_Save_Cal dlg(request(QString()));
    dlg.show();
    EXPECT_TRUE(dlg.fields().empty());
    EXPECT_EQ(dlg.form().height, 2220);
    EXPECT_EQ(dlg.form().width, 4380);
    EXPECT_EQ(dlg.windowTitle(), "Post cal prompts...");
    // The room's values come from the defaults of fields 2311 and 2312.
    EXPECT_EQ(dlg.num_Temp->text(), "23");
    EXPECT_EQ(dlg.num_Humidity->text(), "45");
    EXPECT_EQ(dlg.Cal_date->date(), QDate::currentDate());
    EXPECT_EQ(background(dlg.Cal_date), cal::sessionFieldColour(cal::FieldColour::Required));
    save(dlg);
    ASSERT_TRUE(dlg.answer());
    const cal::SaveCalAnswer& a = *dlg.answer();
    EXPECT_EQ(a.ExtraColumns, (QStringList{"C2301", "C2312", "C2311"}));
    EXPECT_EQ(a.ExtraValues, (QVariantList{QDate::currentDate(), QStringLiteral("45"), QStringLiteral("23")}));
    EXPECT_EQ(a.CalDate, QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_EQ(a.Temperature, "23");
    EXPECT_EQ(a.Humidity, "45");
    EXPECT_TRUE(a.LaborMinutes.isEmpty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// Letters pasted into the temperature and a comma into the humidity (the
// thousands separator here) are refused as typing them is: Save hands back
// the room's values, never "abc" or "4515".
TEST_P(SaveCalDialogTest, PastedTextNeverReachesTheTemperatureOrHumidity) {
    frm_Save_Cal dlg(request(QString()));
    dlg.show();
    ASSERT_EQ(dlg.num_Humidity->text(), "45");
    test::putIn(dlg.num_Temp, "abc", test::Way::Menu);
    dlg.num_Humidity->setFocus();
    dlg.num_Humidity->setCursorPosition(2);
    test::putIn(dlg.num_Humidity, "1,5", test::Way::Menu);
    EXPECT_EQ(dlg.num_Temp->text(), "23");
    EXPECT_EQ(dlg.num_Humidity->text(), "45");
    save(dlg);
    ASSERT_TRUE(dlg.answer());
    EXPECT_EQ(dlg.answer()->ExtraValues, (QVariantList{QDate::currentDate(), QStringLiteral("45"), QStringLiteral("23")}));
    EXPECT_EQ(dlg.answer()->Temperature, "23");
    EXPECT_EQ(dlg.answer()->Humidity, "45");
}

// The fields of the list follow the three, in the order of the list, each
// value as typed (a quote is no SQL matter here).
TEST_P(SaveCalDialogTest, FieldsOfTheListFollowInTheirOrder) {
    frm_Save_Cal dlg(request("2304,2395,2313"));
    dlg.show();
    ASSERT_EQ(dlg.fields().size(), 3u);
    EXPECT_EQ(dlg.fields()[0].kind, FieldKind::Number);   // 2304 is always a number box
    EXPECT_EQ(dlg.fields()[0].title->text(), "Procedure");
    EXPECT_EQ(dlg.fields()[1].control->toolTip(), "Enter the certificate number (2395)");
    type(dlg.fields()[0].control, "12");
    type(dlg.fields()[1].control, "C-0042");
    type(dlg.fields()[2].control, "O'Neil's order");
    save(dlg);
    ASSERT_TRUE(dlg.answer());
    EXPECT_EQ(dlg.answer()->ExtraColumns, (QStringList{"C2301", "C2312", "C2311", "C2304", "C2395", "C2313"}));
    const QVariantList& v = dlg.answer()->ExtraValues;
    ASSERT_EQ(v.size(), 6);
    EXPECT_EQ(v[3], QVariant(QStringLiteral("12")));
    EXPECT_EQ(v[4], QVariant(QStringLiteral("C-0042")));
    EXPECT_EQ(v[5], QVariant(QStringLiteral("O'Neil's order")));
    EXPECT_EQ(dlg.answer()->CertNumber, "C-0042");
}

// Up to six fields make one column; seven make two, filled row by row, the
// seventh at the left of the fourth row.
TEST_P(SaveCalDialogTest, SevenFieldsMakeTwoColumns) {
    const QString six = "2304,2306,2313,2314,2322,2371";
    {
        frm_Save_Cal dlg(request(six));
        dlg.show();
        ASSERT_EQ(dlg.fields().size(), 6u);
        EXPECT_FALSE(dlg.form().twoColumns);
        EXPECT_EQ(dlg.form().width, 4710);
        int lastTop = -1;
        for (const auto& f : dlg.fields()) {
            const QPoint at = f.control->mapTo(&dlg, QPoint(0, 0));
            EXPECT_EQ(at.x(), dlg.fields()[0].control->mapTo(&dlg, QPoint(0, 0)).x());
            EXPECT_GT(at.y(), lastTop);
            lastTop = at.y();
        }
        EXPECT_LT(dlg.width(), 400);
    }
    frm_Save_Cal dlg(request(six + ",2375"));
    dlg.show();
    ASSERT_EQ(dlg.fields().size(), 7u);
    EXPECT_TRUE(dlg.form().twoColumns);
    EXPECT_EQ(dlg.form().width, 9300);
    auto at = [&](int i) { return dlg.fields()[size_t(i)].title->mapTo(&dlg, QPoint(0, 0)); };
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(at(i).x(), at(i % 2).x()) << i;   // left, right, left, ...
        EXPECT_EQ(at(i).y(), at(i - i % 2).y()) << i;
    }
    EXPECT_GT(at(1).x(), at(0).x() + dlg.fields()[0].control->width());
    EXPECT_GT(at(6).y(), at(4).y());
    EXPECT_EQ(dlg.fields()[6].code, "2375");
    // Both buttons stay at the right, above the fields.
    EXPECT_GT(dlg.cmd_Save->mapTo(&dlg, QPoint(0, 0)).x(), at(1).x());
    EXPECT_LT(dlg.cmd_Cancel->mapTo(&dlg, QPoint(0, 0)).y(), at(0).y());
}

// "-sfl" asks the as-found/as-left state first, except while hibernating.
TEST_P(SaveCalDialogTest, SflPutsTheAsFoundStateFirstUnlessHibernating) {
    db->exec("UPDATE zv.qx7_customiz SET validation = 'simple' WHERE fldnum = '2308' AND fform = 8");
    core::LoadCalFormFields();
    SaveCalRequest r = request("2313");
    r.SflSwitch = true;
    {
        frm_Save_Cal dlg(r);
        dlg.show();
        ASSERT_EQ(dlg.fields().size(), 2u);
        EXPECT_EQ(dlg.fields()[0].code, "2308");
        EXPECT_EQ(dlg.fields()[0].kind, FieldKind::List);
        auto* list = qobject_cast<QComboBox*>(dlg.fields()[0].control);
        ASSERT_TRUE(list);
        EXPECT_FALSE(list->isEditable());
        EXPECT_EQ(list->count(), 3);
        EXPECT_EQ(list->currentText(), "AS-FOUND");
        save(dlg);
        ASSERT_TRUE(dlg.answer());
        EXPECT_EQ(dlg.answer()->ExtraColumns, (QStringList{"C2301", "C2312", "C2311", "C2308"}));
        EXPECT_EQ(dlg.answer()->ExtraValues.at(3), QVariant(QStringLiteral("AS-FOUND")));
    }
    r.PartialSave = true;
    frm_Save_Cal dlg(r);
    ASSERT_EQ(dlg.fields().size(), 1u);
    EXPECT_EQ(dlg.fields()[0].code, "2313");
}

// With a decimal comma the numbers typed are handed back with a point; the
// time spent goes to its own member only.
TEST_P(SaveCalDialogTest, NumbersTypedWithACommaGoBackWithAPoint) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    frm_Save_Cal dlg(request("2324,2375"));
    dlg.show();
    EXPECT_EQ(dlg.num_Temp->text(), "23");
    type(dlg.num_Temp, "21,5");
    type(dlg.num_Humidity, "40,5");
    type(dlg.fields()[0].control, "1,5");
    type(dlg.fields()[1].control, "0,25");
    save(dlg);
    ASSERT_TRUE(dlg.answer());
    const cal::SaveCalAnswer& a = *dlg.answer();
    EXPECT_EQ(a.Temperature, "21.5");
    EXPECT_EQ(a.Humidity, "40.5");
    EXPECT_EQ(a.LaborMinutes, "1.5");
    EXPECT_EQ(a.ExtraColumns, (QStringList{"C2301", "C2312", "C2311", "C2375"}));
    EXPECT_EQ(a.ExtraValues.mid(1), (QVariantList{QStringLiteral("40.5"), QStringLiteral("21.5"), QStringLiteral("0.25")}));
}

// A required field left empty: the warning names it, the focus goes to it,
// the dialog stays open and nothing is handed back.
TEST_P(SaveCalDialogTest, ARequiredFieldLeftEmptyIsNamed) {
    frm_Save_Cal dlg(request("2313,2307"));
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QWidget* technician = dlg.fields()[1].control;
    EXPECT_EQ(frm_Save_Cal::controlText(technician), "zv");   // the default "u_nam"
    EXPECT_EQ(background(technician), cal::sessionFieldColour(cal::FieldColour::Required));
    type(technician, "");
    qobject_cast<QLineEdit*>(technician)->clear();
    dlg.cmd_Save->setFocus();
    save(dlg);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "Field \"Technician\" must contain text");
    EXPECT_EQ(prompter.messages[0].title, "Warning...");
    EXPECT_EQ(prompter.messages[0].icon, platform::MsgIcon::Exclamation);
    EXPECT_FALSE(dlg.answer());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), technician);

    // The calibration date, temperature and humidity are always asked.
    type(technician, "Tech");
    dlg.num_Humidity->clear();
    save(dlg);
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[1].text, "Field \"Humidity\" must contain text");
    EXPECT_FALSE(dlg.answer());
    type(dlg.num_Humidity, "50");
    save(dlg);
    ASSERT_TRUE(dlg.answer());
}

// A calibration date after today is refused at once.
TEST_P(SaveCalDialogTest, AFutureDateGoesBackToToday) {
    frm_Save_Cal dlg(request(QString()));
    dlg.show();
    const QDate tomorrow = QDate::currentDate().addDays(1);
    type(dlg.Cal_date, QLocale().toString(tomorrow, dlg.Cal_date->format()));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "Cal date cannot be in the future");
    EXPECT_EQ(prompter.messages[0].title, "Tessaly");
    EXPECT_EQ(dlg.Cal_date->date(), QDate::currentDate());

    const QDate lastWeek = QDate::currentDate().addDays(-7);
    type(dlg.Cal_date, QLocale().toString(lastWeek, dlg.Cal_date->format()));
    EXPECT_EQ(prompter.messages.size(), 1u);
    save(dlg);
    ASSERT_TRUE(dlg.answer());
    EXPECT_EQ(dlg.answer()->CalDate, lastWeek.toString("yyyy-MM-dd"));
    EXPECT_EQ(dlg.answer()->ExtraValues.at(0), QVariant(lastWeek));
}

// In French a date of the dialog shows the French month name where the
// user's date form names the month (the "C" form "d MMM yyyy"), a date typed
// so is read, and the date goes back as a date.
TEST_P(SaveCalDialogTest, DatesShowTheMonthNamesOfTheUsersLanguage) {
    const QLocale system;
    QLocale::setDefault(QLocale::c());
    test::switchTo(test::kLanguages[3]);
    const QLocale french(QLocale::French);
    {
        frm_Save_Cal dlg(request(QString()));
        dlg.show();
        EXPECT_EQ(dlg.Cal_date->format(), QStringLiteral("d MMM yyyy"));
        EXPECT_EQ(dlg.Cal_date->text(), french.toString(QDate::currentDate(), QStringLiteral("d MMM yyyy")));
        EXPECT_NE(dlg.Cal_date->text(), QLocale::c().toString(QDate::currentDate(), QStringLiteral("d MMM yyyy")));
        // A date of another month, typed in French.
        const QDate earlier = QDate::currentDate().addDays(-40);
        const QString typed = french.toString(earlier, QStringLiteral("d MMM yyyy"));
        type(dlg.Cal_date, typed);
        EXPECT_EQ(dlg.Cal_date->text(), typed);
        EXPECT_EQ(dlg.Cal_date->date(), earlier);
        save(dlg);
        ASSERT_TRUE(dlg.answer());
        EXPECT_EQ(dlg.answer()->CalDate, earlier.toString("yyyy-MM-dd"));
        EXPECT_EQ(dlg.answer()->ExtraValues.at(0), QVariant(earlier));
    }
    test::switchTo(test::kLanguages[0]);
    QLocale::setDefault(system);
}

// Automatic certificate numbers: each showing draws the next number, kept
// whether or not the dialog is confirmed.
TEST_P(SaveCalDialogTest, AutomaticCertificateNumbersAreDrawnAtEachShowing) {
    SaveCalRequest r = request("2395");
    r.CertMethod = 2;
    const int before = db->scalar("SELECT cert_num FROM zv.tsl_options").toInt();
    {
        frm_Save_Cal dlg(r);
        EXPECT_EQ(frm_Save_Cal::controlText(dlg.fields()[0].control), QString::number(before + 1));
        EXPECT_EQ(background(dlg.fields()[0].control), cal::sessionFieldColour(cal::FieldColour::Default));
        QTest::mouseClick(dlg.cmd_Cancel, Qt::LeftButton);
        EXPECT_FALSE(dlg.answer());
    }
    frm_Save_Cal dlg(r);
    dlg.show();
    EXPECT_EQ(frm_Save_Cal::controlText(dlg.fields()[0].control), QString::number(before + 2));
    save(dlg);
    ASSERT_TRUE(dlg.answer());
    EXPECT_EQ(dlg.answer()->CertNumber, QString::number(before + 2));

    // Typed numbers start from the field's default, unexpanded.
    r.CertMethod = 1;
    frm_Save_Cal typed(r);
    EXPECT_EQ(frm_Save_Cal::controlText(typed.fields()[0].control), "");
    EXPECT_EQ(db->scalar("SELECT cert_num FROM zv.tsl_options").toInt(), before + 2);
}

// Starting values and colours by kind of field.
TEST_P(SaveCalDialogTest, FieldsStartWithTheirDefaults) {
    db->exec("UPDATE zv.qx7_customiz SET validation = 'fixed', idefault = 'y' WHERE fldnum = '2322' AND fform = 8");
    db->exec("UPDATE zv.qx7_customiz SET idefault = '17 units' WHERE fldnum = '2304' AND fform = 8");
    core::LoadCalFormFields();
    frm_Save_Cal dlg(request("2306,2371,2322,2304,2324,2314"));
    dlg.show();
    const auto& f = dlg.fields();
    // A date field without copy-forward: today with a default, empty without.
    EXPECT_EQ(static_cast<platform::DateEdit*>(f[0].control)->date(), QDate::currentDate());
    EXPECT_EQ(background(f[0].control), cal::sessionFieldColour(cal::FieldColour::Default));
    auto* fixed = qobject_cast<QComboBox*>(f[2].control);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->currentText(), "Y");
    EXPECT_EQ(background(fixed), cal::sessionFieldColour(cal::FieldColour::Default));
    EXPECT_EQ(frm_Save_Cal::controlText(f[3].control), "17");   // the default's leading number
    EXPECT_EQ(background(f[3].control), cal::sessionFieldColour(cal::FieldColour::Default));
    EXPECT_EQ(frm_Save_Cal::controlText(f[4].control), "0.5");   // the time spent's default
    EXPECT_EQ(f[5].kind, FieldKind::List);   // "fixed" with the default "dsk_top" and no values
    EXPECT_EQ(qobject_cast<QComboBox*>(f[5].control)->count(), 0);
    // A date field left empty is not handed back.
    static_cast<platform::DateEdit*>(f[1].control)->setDate(QDate());
    save(dlg);
    ASSERT_TRUE(dlg.answer());
    EXPECT_FALSE(dlg.answer()->ExtraColumns.contains("C2371"));
    EXPECT_EQ(dlg.answer()->LaborMinutes, "0.5");
    EXPECT_FALSE(dlg.answer()->ExtraColumns.contains("C2324"));
}

// A pick list is filled from the value table and stays editable; the mark
// stands beside it.
TEST_P(SaveCalDialogTest, PickListsComeFromTheValueTable) {
    frm_Save_Cal dlg(request("2330,2322"));
    dlg.show();
    auto* pick = qobject_cast<QComboBox*>(dlg.fields()[0].control);
    ASSERT_TRUE(pick);
    EXPECT_TRUE(pick->isEditable());
    EXPECT_EQ(pick->count(), 2);
    EXPECT_EQ(pick->itemText(0), "Fail");   // in the order of the values
    EXPECT_EQ(pick->currentText(), "");
    ASSERT_TRUE(dlg.fields()[0].line);
    EXPECT_TRUE(dlg.fields()[0].line->isVisible());
    type(pick, "Pass");
    save(dlg);
    ASSERT_TRUE(dlg.answer());
    EXPECT_EQ(dlg.answer()->ExtraValues.at(3), QVariant(QStringLiteral("Pass")));
}

// A field the calibration form does not define stops the building with a
// report; the fields made before it stay and the dialog can still save.
TEST_P(SaveCalDialogTest, AnUndefinedFieldStopsTheBuilding) {
    frm_Save_Cal dlg(request("2313,9999,2304"));
    EXPECT_FALSE(dlg.form().complete);
    ASSERT_EQ(dlg.fields().size(), 1u);
    EXPECT_EQ(dlg.form().width, 4380);
    EXPECT_EQ(dlg.form().height, 5040);
    ASSERT_EQ(prompter.dialogTitles.size(), 1u);   // the error window
    EXPECT_EQ(prompter.dialogTitles[0], "Error...");
    dlg.show();
    save(dlg);
    EXPECT_TRUE(dlg.answer());
}

// Cancel and Esc hand nothing back.
TEST_P(SaveCalDialogTest, CancelHandsNothingBack) {
    frm_Save_Cal dlg(request("2313"));
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.answer());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// Enter moves from a field to the next control, as Tab does.
TEST_P(SaveCalDialogTest, EnterMovesToTheNextField) {
    frm_Save_Cal dlg(request("2313,2304"));
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    dlg.fields()[0].control->setFocus();
    QTest::keyClick(dlg.fields()[0].control, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dlg.fields()[1].control);
    EXPECT_FALSE(dlg.answer());
}

// The keyboard goes through the dialog as it reads: the date, temperature
// and humidity, every field of the list row by row, and only then Save and
// Cancel; Tab and Enter take the same way through the fields.
TEST_P(SaveCalDialogTest, TabAndEnterReachEveryFieldBeforeTheButtons) {
    for (const QString& fields : {QStringLiteral("2313"), QStringLiteral("2304,2306,2313,2314,2322,2371,2375")}) {
        frm_Save_Cal dlg(request(fields));
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        std::vector<QWidget*> order{dlg.Cal_date, dlg.num_Temp, dlg.num_Humidity};
        for (const auto& f : dlg.fields()) order.push_back(f.control);
        order.push_back(dlg.cmd_Save);
        order.push_back(dlg.cmd_Cancel);
        auto focused = [](QWidget* w) {
            QWidget* f = QApplication::focusWidget();
            return f && (f == w || w->isAncestorOf(f));
        };
        dlg.Cal_date->setFocus();
        for (size_t i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_TRUE(focused(order[i])) << fields.toStdString() << ": step " << i << " reached "
                                           << QApplication::focusWidget()->objectName().toStdString();
        }
        // Enter from the last field goes to Save, not back to the first.
        dlg.fields().back().control->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(focused(dlg.cmd_Save)) << QApplication::focusWidget()->objectName().toStdString();
        EXPECT_FALSE(dlg.answer());
    }
}

// Enter goes on from the temperature and the humidity as from every field:
// with no field of the list, from the humidity it reaches Save, and presses
// it there. No button is drawn as the default meanwhile: one drawn so
// (Save) promised that Enter in the temperature saves, and Enter there did
// not.
TEST_P(SaveCalDialogTest, EnterFromTheEnvironmentReachesSaveAndNoButtonPromisesOtherwise) {
    frm_Save_Cal dlg(request(""));
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    ASSERT_TRUE(dlg.fields().empty());
    auto drawnAsDefault = [&] {
        QStringList out;
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            if (b->isDefault()) out << b->objectName();
        return out.join(QLatin1Char(','));
    };
    dlg.num_Temp->setFocus();
    EXPECT_EQ(drawnAsDefault(), "");
    QTest::keyClick(dlg.num_Temp, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dlg.num_Humidity);
    EXPECT_EQ(drawnAsDefault(), "");
    QTest::keyClick(dlg.num_Humidity, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dlg.cmd_Save);
    EXPECT_FALSE(dlg.answer());
    EXPECT_TRUE(dlg.isVisible());
    QTest::keyClick(dlg.cmd_Save, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// A button that has the focus is pressed by Enter, Return and the keypad's
// Enter alike, as by Space.
TEST_P(SaveCalDialogTest, EnterPressesTheFocusedButton) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool save;
    };
    for (const Case& c : {Case{Qt::Key_Return, Qt::NoModifier, true}, Case{Qt::Key_Enter, Qt::KeypadModifier, true},
                          Case{Qt::Key_Return, Qt::NoModifier, false}, Case{Qt::Key_Enter, Qt::KeypadModifier, false}}) {
        frm_Save_Cal dlg(request("2313"));
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        QPushButton* button = c.save ? dlg.cmd_Save : dlg.cmd_Cancel;
        button->setFocus();
        QTest::keyClick(button, c.key, c.modifiers);
        EXPECT_EQ(bool(dlg.answer()), c.save) << int(c.key);
        EXPECT_EQ(dlg.result(), c.save ? QDialog::Accepted : QDialog::Rejected) << int(c.key);
        EXPECT_FALSE(dlg.isVisible());
    }
}

// The dialog's texts show in full in every language, with one and with two
// columns of fields; TESSALY_GRAB_DIR keeps pictures of them.
TEST_P(SaveCalDialogTest, TextsShowInFullInEveryLanguage) {
    auto conn = db;
    for (const QString& fields : {QStringLiteral("2304,2313,2330"), QStringLiteral("2304,2306,2313,2314,2322,2330,2375,2395")}) {
        test::expectTextsInFull(fields.size() > 15 ? "savecal-two" : "savecal-one", [&] {
            logOn(conn);
            return std::make_unique<frm_Save_Cal>(request(fields));
        });
    }
}

TSL_DB_TEST_SUITE(SaveCalDialogTest);

// The room's values confirmed for a save are kept in the user's settings.
TEST(SaveCalEnvironment, TemperatureAndHumidityGoToTheUsersSettings) {
    EXPECT_EQ(cal::writeEnvironment(QStringLiteral("21.5"), QStringLiteral("40")), "");
    const platform::UserSettings settings;
    EXPECT_EQ(settings.value(QStringLiteral("Environment/Temp")), "21.5");
    EXPECT_EQ(settings.value(QStringLiteral("Environment/Humidity")), "40");
}
