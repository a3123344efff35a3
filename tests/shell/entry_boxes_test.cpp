// Every number, date and limited entry box of the program's dialogs takes a
// text put in at once (its context menu's Paste, Ctrl+V, Shift+Insert, a
// drop) only as typing its characters would: one table over the boxes of
// every window, each box in its real window. This program links every
// widget library, so the table stands here.
#include "calibration/ui/frm_Save_Cal.h"
#include "core/lookups.h"
#include "core/state.h"
#include "core/ui/asset_prompt.h"
#include "db_fixture.h"
#include "designer/ui/frm_editor.h"
#include "designer/ui/wizard_panels.h"
#include "library/ui/frm_Save_DS.h"
#include "platform/ui/prompters.h"
#include "richtext/ui/wp_dialogs.h"
#include "text_entry.h"
#include "viewer/ui/frm_view_builder.h"
#include "worksheet/ui/frm_AvgReadings_2.h"
#include "worksheet/ui/frm_SetActual.h"
#include "platform/ui/masked_edit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tsl;
using test::Way;

namespace {

// One entry box: the window that holds it and how to reach it there.
struct Box {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> window;
    // The box, made ready as a user finds it (a panel opened, a cell's editor).
    std::function<QLineEdit*(QWidget*)> box;
    const char* refused;    // a text typing would not give it
    const char* accepted;   // a text typing would give it
    const char* after;      // what the emptied box then shows
    bool ownMenu = true;    // its context menu offers Paste
    // A box of Qt's own (spin and date-time boxes: they cannot be emptied;
    // their menu belongs to the spin box).
    bool qtBox = false;
};

template <class W, class... Args>
std::function<std::unique_ptr<QWidget>()> make(Args... args) {
    return [=] { return std::unique_ptr<QWidget>(std::make_unique<W>(args...)); };
}

QLineEdit* named(QWidget* w, const char* name) {
    auto* e = w->findChild<QLineEdit*>(QString::fromLatin1(name));
    EXPECT_NE(e, nullptr) << name;
    return e;
}

QLineEdit* lineOf(QAbstractSpinBox* spin) {
    EXPECT_NE(spin, nullptr);
    return spin ? spin->findChild<QLineEdit*>() : nullptr;
}

designer::frm_Editor& editor(QWidget* w) { return *static_cast<designer::frm_Editor*>(w); }

// The Test Wizard open (Multi-line, so that the Step Size takes keys).
QLineEdit* testWizardBox(QWidget* w, const char* name) {
    auto& e = editor(w);
    e.chk_Wizard->click();
    e.testWizard->chk_MultiLine->setChecked(true);
    return named(w, name);
}

// The Transducer Wizard open.
QLineEdit* transWizardBox(QWidget* w, const char* name) {
    auto& e = editor(w);
    e.chk_Transducer->click();
    e.chk_Wizard->click();
    return named(w, name);
}

class EntryBoxes : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        db = makeDatabase(Content::DemoOwnTables);
        ASSERT_TRUE(db);
        core::session().MainConnection = db;
        core::session().LoginUser = QStringLiteral("zv");
        core::session().SegregateOwner = QStringLiteral("ZV");
        core::globals().DecimalSymbol = QStringLiteral(".");
        core::globals().StepNumberFormat = QStringLiteral("1.00");
        core::Open_Qx7Customiz_And_DbConfig();
        core::LoadCalFormFields();
        prompter = std::make_unique<platform::ScriptedPrompter>();
    }
    void TearDown() override {
        prompter.reset();
        core::session().MainConnection.reset();
        db.reset();
        DbTest::TearDown();
    }

    std::shared_ptr<platform::Database> db;
    std::unique_ptr<platform::ScriptedPrompter> prompter;
};

} // namespace

TEST_P(EntryBoxes, TakeAtOnceOnlyWhatTypingTakes) {
    cal::SaveCalRequest calRequest;
    calRequest.SaveFormFields = QStringLiteral("2304,2306");   // a number field and a date field
    calRequest.CertMethod = 1;
    const ds::SaveDialogRequest dsRequest;
    const auto calDialog = [calRequest] { return std::unique_ptr<QWidget>(std::make_unique<cal::frm_Save_Cal>(calRequest)); };
    const auto designer = make<designer::frm_Editor>();
    const auto wpTable = [] {
        auto d = std::make_unique<richtext::FormDialog>(QStringLiteral("Table"));
        d->addInt(QStringLiteral("rows"), QStringLiteral("Number of rows"), 1, 200, 3);
        d->addLength(QStringLiteral("indent"), QStringLiteral("Indent from left"), 1440, false);
        return std::unique_ptr<QWidget>(std::move(d));
    };

    const Box boxes[] = {
        // The calibration's save dialog.
        {"frm_Save_Cal Temperature", calDialog, [](QWidget* w) { return named(w, "num_Temp"); }, "abc", "21.5", "21.5"},
        {"frm_Save_Cal Humidity", calDialog, [](QWidget* w) { return named(w, "num_Humidity"); }, "1,5", "50", "50"},
        {"frm_Save_Cal Humidity, three decimals", calDialog, [](QWidget* w) { return named(w, "num_Humidity"); },
         "1.555", "1.55", "1.55"},
        {"frm_Save_Cal Calibration Date", calDialog, [](QWidget* w) { return named(w, "Cal_date"); }, "1#2", "1", "1"},
        {"frm_Save_Cal number field", calDialog, [](QWidget* w) { return named(w, "NumberField_1"); }, "12a", "12",
         "12"},
        {"frm_Save_Cal date field", calDialog, [](QWidget* w) { return named(w, "DateField_2"); }, "1\t2", "12", "12"},
        // The datasheet's save dialog.
        {"frm_Save_DS Interval Length", make<library::frm_Save_DS>(dsRequest),
         [](QWidget* w) { return named(w, "tbPic_1_4"); }, "abc", "12", "12"},
        {"frm_Save_DS Date", make<library::frm_Save_DS>(dsRequest),
         [](QWidget* w) { return lineOf(w->findChild<QDateEdit*>(QStringLiteral("d_Info"))); }, "abc", nullptr,
         nullptr, true, true},
        // The worksheet's dialogs.
        {"frm_SetActual actual value", make<ws::frm_SetActual>(ws::ActualRequest{"10.00", "0.01"}),
         [](QWidget* w) { return named(w, "nb_StdValue"); }, "10,5", "10.05", "10.05"},
        {"frm_AvgReadings_2 reading", make<ws::frm_AvgReadings_2>(ws::AverageRequest{"###0.00", 10.0}),
         [](QWidget* w) -> QLineEdit* { return static_cast<ws::frm_AvgReadings_2*>(w)->nb_Reading; }, "1x", "10.25", "10.25"},
        // The designer: its grid's cell editor (its menu is the Symbols
        // menu), the Test Wizard and the Transducer Wizard.
        {"frm_Editor grid, Test Value", designer,
         [](QWidget* w) -> QLineEdit* {
             auto& e = editor(w);
             e.Grid->setCurrentCell(0, ds::Col::TestValue);
             e.Grid->setFocus();
             QTest::keyClick(e.Grid, Qt::Key_F2);
             return e.Grid->openEditor();
         },
         "1O", "12.5", "12.5", false},
        {"frm_Editor Test Wizard Reading", designer, [](QWidget* w) { return testWizardBox(w, "Spec_0"); }, "1-2-",
         "-1.5E3", "-1.5E3"},
        {"frm_Editor Test Wizard Full Scale", designer, [](QWidget* w) { return testWizardBox(w, "Spec_1"); }, "1.2.3",
         "100", "100"},
        {"frm_Editor Test Wizard Step Size", designer, [](QWidget* w) { return testWizardBox(w, "num_Step_Size"); },
         "-1", "0.5", "0.5"},
        {"frm_Editor Test Wizard Resolution", designer, [](QWidget* w) { return testWizardBox(w, "tb_Places"); }, "0",
         "34", "4"},
        {"frm_Editor Test Wizard % Reading", designer, [](QWidget* w) { return testWizardBox(w, "Spec_2"); }, "1e3",
         "0.1", "0.1"},
        {"frm_Editor Test Wizard % FS", designer, [](QWidget* w) { return testWizardBox(w, "Spec_3"); }, "-1", "0.05",
         "0.05"},
        {"frm_Editor Test Wizard Floor Value", designer, [](QWidget* w) { return testWizardBox(w, "Spec_4"); }, "-1",
         "1E-3", "1E-3"},
        {"frm_Editor Transducer Wizard input Start", designer, [](QWidget* w) { return transWizardBox(w, "tb_Trans_0"); },
         "0,5", "-25", "-25"},
        {"frm_Editor Transducer Wizard input End", designer, [](QWidget* w) { return transWizardBox(w, "tb_Trans_5"); },
         "1e2", "100", "100"},
        {"frm_Editor Transducer Wizard input Step", designer, [](QWidget* w) { return transWizardBox(w, "tb_Trans_6"); },
         "-5", "25", "25"},
        {"frm_Editor Transducer Wizard output Start", designer,
         [](QWidget* w) { return transWizardBox(w, "tb_Trans_2"); }, "4mA", "4", "4"},
        {"frm_Editor Transducer Wizard output End", designer, [](QWidget* w) { return transWizardBox(w, "tb_Trans_7"); },
         "2.0.", "20", "20"},
        {"frm_Editor Transducer Wizard Resolution", designer,
         [](QWidget* w) { return transWizardBox(w, "tb_Trans_4"); }, "34", "3", "3"},
        {"frm_Editor Transducer Wizard % Reading", designer, [](QWidget* w) { return transWizardBox(w, "tb_Trans_8"); },
         "-0.5", "0.5", "0.5"},
        {"frm_Editor Transducer Wizard % FS", designer, [](QWidget* w) { return transWizardBox(w, "tb_Trans_9"); },
         "x", "0.25", "0.25"},
        {"frm_Editor Transducer Wizard Floor Value", designer,
         [](QWidget* w) { return transWizardBox(w, "tb_Trans_10"); }, "1ee", "5e", "5E-"},
        // The results viewer's builder: its names hold no control character
        // (one holds a view record's fields apart).
        {"frm_View_Builder View Name", make<viewer::frm_View_Builder>(QStringList{}),
         [](QWidget* w) { return named(w, "tb_ViewName"); }, "My\x02view", "My view", "My view"},
        {"frm_View_Builder column name (F2)", make<viewer::frm_View_Builder>(QStringList{}),
         [](QWidget* w) -> QLineEdit* {
             auto* tree = w->findChild<QTreeView*>(QStringLiteral("Full_ListView"));
             tree->setFocus();
             tree->setCurrentIndex(tree->model()->index(0, 0));
             QTest::keyClick(tree, Qt::Key_F2);
             return tree->findChild<QLineEdit*>();
         },
         "Step\tno", "Step no", "Step no"},
        // The asset prompt: 25 characters at most.
        {"frm_AssetPrompt Asset Number", make<core::frm_AssetPrompt>(core::AssetPromptRequest{}),
         [](QWidget* w) { return w->findChild<QComboBox*>(QStringLiteral("Combo1"))->lineEdit(); },
         "12345678901234567890123456", "E-103", "E-103"},
        // The word processor's dialogs: Qt's spin boxes check a text themselves.
        {"word processor Number of rows", wpTable,
         [](QWidget* w) { return lineOf(w->findChild<QSpinBox*>(QStringLiteral("rows"))); }, "abc", "12", "12", true,
         true},
        {"word processor Indent", wpTable,
         [](QWidget* w) { return lineOf(w->findChild<QDoubleSpinBox*>(QStringLiteral("indent"))); }, "x1", nullptr,
         nullptr, true, true},
    };

    for (const Box& b : boxes) {
        for (const auto& [way, wayName] : test::kWays) {
            if (way == Way::Menu && !b.ownMenu) continue;
            SCOPED_TRACE(std::string(b.name) + ", " + wayName);
            std::unique_ptr<QWidget> w = b.window();
            w->show();
            QApplication::setActiveWindow(w.get());
            QCoreApplication::processEvents();
            QPointer<QLineEdit> box = b.box(w.get());
            ASSERT_TRUE(box);
            QWidget* menuOwner = b.qtBox ? box->parentWidget() : nullptr;
            box->setFocus();
            QCoreApplication::processEvents();

            // Refused: the box keeps what it held.
            box->selectAll();
            const QString before = box->text();
            test::putIn(box, QString::fromUtf8(b.refused), way, menuOwner);
            ASSERT_TRUE(box) << "the box closed";
            EXPECT_EQ(box->text(), before) << "took " << b.refused;

            // Taken, into the emptied box (a box of Qt's own: over its text).
            if (b.accepted && !(b.qtBox && way == Way::Drop)) {
                if (!b.qtBox) box->clear();
                box->setFocus();
                box->selectAll();
                test::putIn(box, QString::fromUtf8(b.accepted), way, menuOwner);
                ASSERT_TRUE(box) << "the box closed";
                EXPECT_EQ(box->text(), QString::fromUtf8(b.after));
            }
            if (auto* e = dynamic_cast<designer::frm_Editor*>(w.get())) e->editor().IsDirty = false;
            prompter->messages.clear();
        }
    }
    EXPECT_TRUE(prompter->errorWindows.empty());
}

TSL_DB_TEST_SUITE(EntryBoxes);
