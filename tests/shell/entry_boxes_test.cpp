// Every number, date and limited entry box of the program's dialogs takes a
// text put in at once (its context menu's Paste, Ctrl+V, Shift+Insert, a
// drop) only as typing its characters would: one table over the boxes of
// every window, each box in its real window. This program links every
// widget library, so the table stands here.
#include "calibration/ui/frm_Save_Cal.h"
#include "calibration/ui/frm_runtime.h"
#include "core/lookups.h"
#include "core/state.h"
#include "core/ui/asset_prompt.h"
#include "db_fixture.h"
#include "designer/ui/frm_editor.h"
#include "designer/ui/wizard_panels.h"
#include "instructions/ui/frm_Save_Instructions.h"
#include "library/ui/frm_Save_DS.h"
#include "platform/ui/entry_box.h"
#include "platform/ui/box_notice.h"
#include "platform/ui/prompters.h"
#include "richtext/ui/wp_dialogs.h"
#include "text_entry.h"
#include "viewer/ui/frm_view_builder.h"
#include "worksheet/ui/frm_AvgReadings_2.h"
#include "worksheet/ui/frm_SetActual.h"
#include "worksheet/ui/worksheet_commands.h"
#include "worksheet/ui/worksheet_grid.h"
#include "worksheet/ui/worksheet_window.h"
#include "worksheet/worksheet.h"
#include "core/numbers.h"
#include "datasheet/demo_datasheets.h"
#include "platform/ui/date_edit.h"
#include "platform/ui/masked_edit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cmath>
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
        {"frm_AvgReadings_2 reading", make<ws::frm_AvgReadings_2>(ws::AverageRequest{"###0.00", platform::Decimal(10)}),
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
         "4", "4"},   // one digit: a paste of two is refused whole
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

// Every number and text box of the program held to what it keeps: a text
// at its limit is taken key by key; one character beyond, the last key is
// not taken and a paste or a drop of it is refused whole, a number box (or
// a cell whose refusals are said) saying, typed or pasted, which box it is
// and what it takes, a plain text box saying so when a paste or a drop is
// refused. A text box takes no tab by paste either (typing Tab leaves it),
// and says that it takes one line. This table is the list of the boxes and
// their limits.
namespace {

struct Limit {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> window;
    std::function<QLineEdit*(QWidget*)> box;
    const char* longest;   // the most the box takes, typed (null: no length limit)
    const char* beyond;    // one more than that
    const char* says;      // what the refusal of `beyond` names
    bool text = false;     // a text box or cell: a pasted tab is refused and said
    bool typedSays = true; // a key beyond is said too (a plain text box only stops taking keys)
    // A key beyond stays in the box, marked, until it is mended: the box
    // holds a whole number, whose meaning a dropped digit would change.
    bool heldBeyond = false;
};

QLineEdit* gridCell(QWidget* w, int col) {
    auto& e = editor(w);
    e.Grid->setCurrentCell(0, col);
    e.Grid->setFocus();
    QTest::keyClick(e.Grid, Qt::Key_F2);
    return e.Grid->openEditor();
}

std::string repeat(char c, int n) { return std::string(size_t(n), c); }

} // namespace

TEST_P(EntryBoxes, HoldEveryBoxToItsLimit) {
    cal::SaveCalRequest calRequest;
    // Procedure, Time Spent and Uncertainty are number fields; Work Order
    // and Comments text fields; Cal Type a pick list.
    calRequest.SaveFormFields = QStringLiteral("2304,2324,2375,2313,2341,2322");
    calRequest.CertMethod = 1;
    const auto calDialog = [calRequest] { return std::unique_ptr<QWidget>(std::make_unique<cal::frm_Save_Cal>(calRequest)); };
    const ds::SaveDialogRequest dsRequest;
    const auto dsDialog = make<library::frm_Save_DS>(dsRequest);
    const auto designer = make<designer::frm_Editor>();
    const auto instDialog = make<instructions::frm_Save_Instructions>(instructions::DocInfoType{}, true);
    const auto runtime = [] {
        auto w = std::make_unique<cal::frm_RunTime>();
        w->Form_Load();
        return std::unique_ptr<QWidget>(std::move(w));
    };
    const std::string x64 = repeat('x', 64), x65 = repeat('x', 65);
    const std::string x32 = repeat('x', 32), x33 = repeat('x', 33);
    const std::string x25 = repeat('x', 25), x26 = repeat('x', 26);
    const std::string x20 = repeat('x', 20), x21 = repeat('x', 21);
    const std::string x80 = repeat('x', 80), x81 = repeat('x', 81);
    const std::string x16 = repeat('x', 16), x17 = repeat('x', 17);
    const std::string x11 = repeat('x', 11), x12 = repeat('x', 12), x13 = repeat('x', 13);
    const std::string x10 = repeat('x', 10), x11v = repeat('x', 11);

    const Limit boxes[] = {
        // The calibration's save dialog: the masks' places.
        {"frm_Save_Cal Temperature", calDialog, [](QWidget* w) { return named(w, "num_Temp"); }, "-1234.56", "12345",
         "Temperature"},
        {"frm_Save_Cal Humidity", calDialog, [](QWidget* w) { return named(w, "num_Humidity"); }, "1234.56", "1.234",
         "Humidity"},
        {"frm_Save_Cal Procedure (######)", calDialog, [](QWidget* w) { return named(w, "NumberField_1"); }, "123456",
         "1234567", "Procedure"},
        {"frm_Save_Cal Time Spent (####0.0)", calDialog, [](QWidget* w) { return named(w, "NumberField_2"); },
         "12345.6", "123456", "Time Spent"},
        {"frm_Save_Cal Uncertainty (########0.0#)", calDialog, [](QWidget* w) { return named(w, "NumberField_3"); },
         "123456789.12", "1234567890", "Uncertainty"},
        {"frm_Save_Cal Work Order (20)", calDialog, [](QWidget* w) { return named(w, "tb_TextBox_4"); }, x20.c_str(),
         x21.c_str(), "Work Order takes one line of at most 20 characters", true, false},
        {"frm_Save_Cal Comments (80)", calDialog, [](QWidget* w) { return named(w, "tb_TextBox_5"); }, x80.c_str(),
         x81.c_str(), "Comments takes one line of at most 80 characters", true, false},
        {"frm_Save_Cal Cal Type (pick)", calDialog,
         [](QWidget* w) { return w->findChild<QComboBox*>(QStringLiteral("CB_Combo_6"))->lineEdit(); }, nullptr,
         nullptr, "Cal Type takes one line", true},
        // The worksheet's dialogs: what the step's Actual and reading cells hold.
        {"frm_SetActual actual value (10 characters)", make<ws::frm_SetActual>(ws::ActualRequest{"10.00", "0.01"}),
         [](QWidget* w) { return named(w, "nb_StdValue"); }, "1234567.89", "12345678901", "Slew to Actual"},
        {"frm_AvgReadings_2 reading (10 characters)", make<ws::frm_AvgReadings_2>(ws::AverageRequest{"###0.00", platform::Decimal(10)}),
         [](QWidget* w) -> QLineEdit* { return static_cast<ws::frm_AvgReadings_2*>(w)->nb_Reading; }, "1234567.89",
         "12345678901", "A reading of this step"},
        // The datasheet's save dialog: its columns.
        {"frm_Save_DS Datasheet Name (64)", dsDialog, [](QWidget* w) { return named(w, "tbPic_1_0"); }, x64.c_str(),
         x65.c_str(), "Datasheet Name takes one line of at most 64 characters", true, false},
        {"frm_Save_DS Manufacturer (64)", dsDialog, [](QWidget* w) { return named(w, "tbPic_1_1"); }, x64.c_str(),
         x65.c_str(), "Manufacturer takes one line of at most 64 characters", true, false},
        {"frm_Save_DS Model (64)", dsDialog, [](QWidget* w) { return named(w, "tbPic_1_2"); }, x64.c_str(),
         x65.c_str(), "Model takes one line of at most 64 characters", true, false},
        {"frm_Save_DS Description (64)", dsDialog, [](QWidget* w) { return named(w, "tbPic_1_3"); }, x64.c_str(),
         x65.c_str(), "Description takes one line of at most 64 characters", true, false},
        {"frm_Save_DS Interval Length (3 digits)", dsDialog, [](QWidget* w) { return named(w, "tbPic_1_4"); }, "365",
         "1000", "Interval Length", false, true, true},
        {"frm_Save_DS Status (32)", dsDialog, [](QWidget* w) { return named(w, "tbPic_1_5"); }, x32.c_str(),
         x33.c_str(), "Status takes one line of at most 32 characters", true, false},
        {"frm_Save_DS Author (32)", dsDialog, [](QWidget* w) { return named(w, "tbPic_1_6"); }, x32.c_str(),
         x33.c_str(), "Author takes one line of at most 32 characters", true, false},
        {"frm_Save_DS Version (10)", dsDialog, [](QWidget* w) { return named(w, "tbPic_1_7"); }, x10.c_str(),
         x11v.c_str(), "Version takes one line of at most 10 characters", true, false},
        // The designer's grid: numbers of 15 digits, texts as long as their columns.
        {"frm_Editor grid Test Step (11)", designer, [](QWidget* w) { return gridCell(w, ds::Col::TestStep); },
         x11.c_str(), x12.c_str(), "Test Step", true},
        {"frm_Editor grid Test Description (64)", designer, [](QWidget* w) { return gridCell(w, ds::Col::TestDesc); },
         x64.c_str(), x65.c_str(), "Test Description", true},
        {"frm_Editor grid Test Value (15 digits)", designer, [](QWidget* w) { return gridCell(w, ds::Col::TestValue); },
         "-12345678.9012345", "1234567890123456", "Test Value"},
        {"frm_Editor grid Units (16)", designer, [](QWidget* w) { return gridCell(w, ds::Col::Units); }, x16.c_str(),
         x17.c_str(), "Units", true},
        {"frm_Editor grid Low Limit (15 digits)", designer, [](QWidget* w) { return gridCell(w, ds::Col::LowLimit); },
         "123456789012345", "1234567890123456", "Low Limit"},
        {"frm_Editor grid High Limit (15 digits)", designer,
         [](QWidget* w) { return gridCell(w, ds::Col::HighLimit); }, "0.12345678901234", "0.123456789012345",
         "High Limit"},
        {"frm_Editor grid Resolution (0 to 15 places)", designer,
         [](QWidget* w) { return gridCell(w, ds::Col::Resolution); }, "15", "16", "Resolution"},
        {"frm_Editor grid TUR (15 digits)", designer, [](QWidget* w) { return gridCell(w, ds::Col::TUR); },
         "123456789012345", "1234567890123456", "TUR"},
        {"frm_Editor grid Uncertainty (32)", designer, [](QWidget* w) { return gridCell(w, ds::Col::Uncertainty); },
         x32.c_str(), x33.c_str(), "Uncertainty", true},
        // The wizards: numbers of 15 digits and exponents of 2; units as their column.
        {"frm_Editor Test Wizard Start Value", designer, [](QWidget* w) { return testWizardBox(w, "Spec_0"); },
         "123456789012345", "1234567890123456", "Start Value"},
        {"frm_Editor Test Wizard End Value", designer, [](QWidget* w) { return testWizardBox(w, "Spec_1"); },
         "1.23456789012345E99", "1E100", "End Value"},
        {"frm_Editor Test Wizard Step Size", designer, [](QWidget* w) { return testWizardBox(w, "num_Step_Size"); },
         "123456789012345", "1234567890123456", "Step Size"},
        {"frm_Editor Test Wizard % Reading", designer, [](QWidget* w) { return testWizardBox(w, "Spec_2"); },
         "0.12345678901234", "0.123456789012345", "% Reading"},
        {"frm_Editor Test Wizard % FS", designer, [](QWidget* w) { return testWizardBox(w, "Spec_3"); },
         "123456789012345", "1234567890123456", "% FS"},
        {"frm_Editor Test Wizard Floor Value", designer, [](QWidget* w) { return testWizardBox(w, "Spec_4"); },
         "1E-99", "1E-100", "Floor Value"},
        {"frm_Editor Test Wizard Units (16)", designer, [](QWidget* w) { return testWizardBox(w, "tb_Units"); },
         x16.c_str(), x17.c_str(), "Units takes one line of at most 16 characters", true, false},
        {"frm_Editor Transducer Wizard input Start", designer, [](QWidget* w) { return transWizardBox(w, "tb_Trans_0"); },
         "-123456789012345", "1234567890123456", "Start"},
        {"frm_Editor Transducer Wizard input End", designer, [](QWidget* w) { return transWizardBox(w, "tb_Trans_5"); },
         "123456789012345", "1234567890123456", "End"},
        {"frm_Editor Transducer Wizard input Step", designer, [](QWidget* w) { return transWizardBox(w, "tb_Trans_6"); },
         "123456789012345", "1234567890123456", "Step Size"},
        {"frm_Editor Transducer Wizard output Start", designer,
         [](QWidget* w) { return transWizardBox(w, "tb_Trans_2"); }, "123456789012345", "1234567890123456", "Start"},
        {"frm_Editor Transducer Wizard output End", designer, [](QWidget* w) { return transWizardBox(w, "tb_Trans_7"); },
         "123456789012345", "1234567890123456", "End"},
        {"frm_Editor Transducer Wizard % Reading", designer, [](QWidget* w) { return transWizardBox(w, "tb_Trans_8"); },
         "123456789012345", "1234567890123456", "% Reading"},
        {"frm_Editor Transducer Wizard % FS", designer, [](QWidget* w) { return transWizardBox(w, "tb_Trans_9"); },
         "123456789012345", "1234567890123456", "% FS"},
        {"frm_Editor Transducer Wizard Floor Value", designer,
         [](QWidget* w) { return transWizardBox(w, "tb_Trans_10"); }, "123456789012345", "1234567890123456",
         "Floor Value"},
        {"frm_Editor Transducer Wizard input Units (16)", designer,
         [](QWidget* w) { return transWizardBox(w, "rtb_Trans_I_units"); }, x16.c_str(), x17.c_str(),
         "Units takes one line of at most 16 characters", true, false},
        {"frm_Editor Transducer Wizard output Units (16)", designer,
         [](QWidget* w) { return transWizardBox(w, "rtb_Trans_O_units"); }, x16.c_str(), x17.c_str(),
         "Units takes one line of at most 16 characters", true, false},
        // The instructions' save dialog: its columns.
        {"frm_Save_Instructions Title (64)", instDialog, [](QWidget* w) { return named(w, "tb_SaveField0"); },
         x64.c_str(), x65.c_str(), "Title (required) takes one line of at most 64 characters", true, false},
        {"frm_Save_Instructions Document Number (64)", instDialog,
         [](QWidget* w) { return named(w, "tb_SaveField1"); }, x64.c_str(), x65.c_str(), "Document Number takes one line of at most 64 characters", true, false},
        {"frm_Save_Instructions Author (32)", instDialog, [](QWidget* w) { return named(w, "tb_SaveField2"); },
         x32.c_str(), x33.c_str(), "Author takes one line of at most 32 characters", true, false},
        {"frm_Save_Instructions Version (12)", instDialog, [](QWidget* w) { return named(w, "tb_SaveField3"); },
         x12.c_str(), x13.c_str(), "Version takes one line of at most 12 characters", true, false},
        // Names and asset numbers.
        {"frm_View_Builder View Name (64)", make<viewer::frm_View_Builder>(QStringList{}),
         [](QWidget* w) { return named(w, "tb_ViewName"); }, x64.c_str(), x65.c_str(),
         "View Name takes one line of at most 64 characters", true, false},
        {"frm_AssetPrompt Asset Number (25)", make<core::frm_AssetPrompt>(core::AssetPromptRequest{}),
         [](QWidget* w) { return w->findChild<QComboBox*>(QStringLiteral("Combo1"))->lineEdit(); }, x25.c_str(),
         x26.c_str(), "takes one line of at most 25 characters", true, false},
        {"frm_RunTime Setup asset number", runtime, [](QWidget* w) { return named(w, "tb_AssetNumber"); }, nullptr,
         nullptr, "takes one line, without tabs or line breaks", true},
        {"frm_RunTime Setup standard", runtime, [](QWidget* w) { return named(w, "tb_STD"); }, nullptr, nullptr,
         "takes one line, without tabs or line breaks", true},
    };

    // Said beside the box, never in a message box.
    const auto refusalSays = [this](const char* says) {
        return prompter->messages.empty() && test::noteText().contains(QString::fromUtf8(says));
    };
    for (const Limit& b : boxes) {
        SCOPED_TRACE(b.name);
        std::unique_ptr<QWidget> w = b.window();
        w->show();
        QApplication::setActiveWindow(w.get());
        QCoreApplication::processEvents();
        QPointer<QLineEdit> box = b.box(w.get());
        ASSERT_TRUE(box);
        box->setFocus();
        QCoreApplication::processEvents();
        if (b.longest) {
            // At the limit: every key taken.
            box->clear();
            QTest::keyClicks(box, QString::fromUtf8(b.longest));
            QCoreApplication::processEvents();
            ASSERT_TRUE(box);
            EXPECT_EQ(box->text(), QString::fromUtf8(b.longest));
            // One beyond: the last key is not taken (or held, marked).
            box->clear();
            prompter->messages.clear();
            QTest::keyClicks(box, QString::fromUtf8(b.beyond));
            QCoreApplication::processEvents();
            ASSERT_TRUE(box);
            if (b.heldBeyond) {
                EXPECT_EQ(box->text(), QString::fromUtf8(b.beyond));
                EXPECT_TRUE(platform::holdsOtherDecimalSign(box));
            } else {
                EXPECT_EQ(box->text(), QString::fromUtf8(b.beyond).chopped(1));
            }
            if (b.typedSays) {
                EXPECT_TRUE(test::noteBeside(box));
                EXPECT_TRUE(refusalSays(b.says)) << "typed: no note naming " << b.says;
            }
            // Pasted or dropped: refused whole, and said.
            for (const auto& [way, wayName] : test::kWays) {
                if (way == Way::Menu) continue;   // the boxes' menus: the table of the test above
                SCOPED_TRACE(wayName);
                box->clear();
                box->setFocus();
                platform::hideNote();
                prompter->messages.clear();
                test::putIn(box, QString::fromUtf8(b.beyond), way);
                ASSERT_TRUE(box) << "the box closed";
                EXPECT_EQ(box->text(), QString()) << "took " << b.beyond;
                EXPECT_TRUE(test::noteBeside(box));
                EXPECT_TRUE(refusalSays(b.says)) << "no note naming " << b.says;
            }
        }
        if (b.text) {
            // A tab is typed by no key in a box: pasted, it is refused.
            box->clear();
            box->setFocus();
            prompter->messages.clear();
            QGuiApplication::clipboard()->setText(QStringLiteral("1\t2\t3"));
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            QCoreApplication::processEvents();
            ASSERT_TRUE(box);
            EXPECT_FALSE(box->text().contains(QLatin1Char('\t'))) << box->text().toStdString();
            // Said, as the box's other refusals are: one line, named.
            EXPECT_TRUE(test::noteBeside(box));
            EXPECT_TRUE(refusalSays("without tabs or line breaks")) << test::noteText().toStdString();
            EXPECT_TRUE(refusalSays(QString::fromUtf8(b.says).section(QLatin1String(" takes"), 0, 0).toUtf8().constData()))
                << test::noteText().toStdString();
        }
        if (auto* e = dynamic_cast<designer::frm_Editor*>(w.get())) e->editor().IsDirty = false;
        prompter->messages.clear();
    }
    EXPECT_TRUE(prompter->errorWindows.empty());
}

// Where the user's numbers take ",", a "." typed in the middle of a number
// stays in the box, marked, and is said beside it, without taking the keys
// from it: the box keeps its edit with what was typed, Return does not end
// it (no number the user did not type is taken, such as 10002 for
// "1 0 0 . 0 2"), and the "," typed next takes the "."'s place, so that
// "1 0 . , 0 0 1 Return" stores 10.001 in every number box (with a
// message box in the middle, the cell had committed 10 and ",001" started a
// new entry, 0.001, a Fail; a dialog's box had selected "10" for the next
// keys to replace). The keypad's decimal key types ",".
namespace {

// The worksheet window of the demo's multimeter datasheet, for one unit.
std::unique_ptr<QWidget> multimeterWorksheet() {
    auto w = std::make_unique<ws::WorksheetWindow>();
    w->resize(1200, 700);
    EXPECT_TRUE(w->showDatasheet(QString(), ds::demo::kMultimeter, {QStringLiteral("E-100")}));
    return w;
}

// The row of the step "DC Volts 10 V" (limits 9.9950 to 10.0050).
int tenVolts(QWidget* w) {
    const ws::Worksheet& sheet = static_cast<ws::WorksheetWindow*>(w)->Grid->worksheet();
    for (int r = 0; r < sheet.rowCount(); ++r)
        if (sheet.cellText(r, ws::WsCol::TestDesc) == QLatin1String("DC Volts 10 V")) return r;
    ADD_FAILURE() << "no step DC Volts 10 V";
    return 0;
}

// A click on a cell of the worksheet, as the user's first move.
void clickCell(QWidget* w, int split, int row, int col) {
    ws::WorksheetGrid* grid = static_cast<ws::WorksheetWindow*>(w)->Grid;
    QTableView* v = grid->pane(split);
    v->scrollTo(grid->model().index(row, col));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(grid->model().index(row, col)).center());
}

// Where the keys go in a worksheet pane: the cell's editor once the first
// key has opened it.
QWidget* worksheetKeys(QWidget* w, int split) {
    ws::WorksheetGrid* grid = static_cast<ws::WorksheetWindow*>(w)->Grid;
    if (QLineEdit* e = grid->delegate(split)->openEditor()) return e;
    return grid->pane(split);
}

} // namespace

TEST_P(EntryBoxes, InACommaLanguageAPointNeverEndsOrChangesTheNumberBeingTyped) {
    ds::demo::writeDemoDatasheets(*db);
    core::globals().DecimalSymbol = QStringLiteral(",");
    // A message box in the middle of typing would do what a real one does.
    prompter->modalMessages = true;
    const auto calDialog = [] { return std::unique_ptr<QWidget>(std::make_unique<cal::frm_Save_Cal>(cal::SaveCalRequest{})); };
    const auto designer = make<designer::frm_Editor>();
    using Start = std::function<QWidget*(QWidget*)>;
    using Keys = std::function<QWidget*(QWidget*)>;
    const auto boxNamed = [](const char* name) -> Start { return [name](QWidget* w) -> QWidget* { return named(w, name); }; };
    const Keys sameBox;   // the box `start` gave
    // The designer's grid: the cell's editor opened, as F2 opens it.
    const auto designerCell = [](int col) -> Start { return [col](QWidget* w) -> QWidget* { return gridCell(w, col); }; };
    const Keys designerEditor = [](QWidget* w) -> QWidget* { return editor(w).Grid->openEditor(); };
    const auto stepText = [](int col) {
        return [col](QWidget* w) { EXPECT_EQ(editor(w).designer().steps().text(0, col), "10.001"); };
    };
    const auto testWizard = [](const char* name) -> Start {
        return [name](QWidget* w) -> QWidget* { return testWizardBox(w, name); };
    };
    const auto transWizard = [](const char* name) -> Start {
        return [name](QWidget* w) -> QWidget* { return transWizardBox(w, name); };
    };
    // The post-calibration dialog's Save hands back the number with ".".
    const auto savedAs = [](QString cal::SaveCalAnswer::*field, const char* expected) {
        return [field, expected](QWidget* w) {
            auto* d = static_cast<cal::frm_Save_Cal*>(w);
            d->cmd_Save->click();
            ASSERT_TRUE(d->answer().has_value());
            EXPECT_EQ(*d->answer().*field, expected);
        };
    };
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> window;
        // Makes the box ready as a user finds it; gives where the first key goes.
        Start start;
        // Where the keys go after the first (a grid's cell editor opens with
        // the first key); none: where the first went.
        Keys keys;
        const char* says;                       // the note names the box so
        std::function<void(QWidget*)> stored;   // what Return (and Save) kept
        const char* before = "10";
        const char* after = "001";
    };
    const Case cases[] = {
        {"worksheet reading of DC Volts 10 V", multimeterWorksheet,
         [](QWidget* w) -> QWidget* {
             clickCell(w, 1, tenVolts(w), static_cast<ws::WorksheetWindow*>(w)->Grid->worksheet().FirstUUTCol);
             return worksheetKeys(w, 1);
         },
         [](QWidget* w) { return worksheetKeys(w, 1); }, "A reading of this step is a number",
         [](QWidget* w) {
             const ws::Worksheet& sheet = static_cast<ws::WorksheetWindow*>(w)->Grid->worksheet();
             const QString cell = sheet.cellText(tenVolts(w), sheet.FirstUUTCol);
             EXPECT_EQ(core::readNumber(cell, QStringLiteral(",")), 10.001) << cell.toStdString();
             EXPECT_EQ(sheet.mark(tenVolts(w), sheet.FirstUUTCol), ws::Mark::Pass);
         }},
        {"worksheet actual value of DC Volts 10 V", multimeterWorksheet,
         [this](QWidget* w) -> QWidget* {
             prompter->answer(platform::MsgAnswer::OK);
             static_cast<ws::WorksheetWindow*>(w)->Commands->mnuSetActualAll_Click();
             prompter->messages.clear();
             QApplication::setActiveWindow(w);   // after the question's box
             clickCell(w, 0, tenVolts(w), ws::WsCol::Actual);
             return worksheetKeys(w, 0);
         },
         [](QWidget* w) { return worksheetKeys(w, 0); }, "The actual value of this step is a number",
         [](QWidget* w) {
             const QString cell =
                 static_cast<ws::WorksheetWindow*>(w)->Grid->worksheet().cellText(tenVolts(w), ws::WsCol::Actual);
             EXPECT_EQ(core::readNumber(cell, QStringLiteral(",")), 10.001) << cell.toStdString();
         }},
        {"frm_Editor grid Test Value", designer, designerCell(ds::Col::TestValue), designerEditor,
         "Test Value takes a number", stepText(ds::Col::TestValue)},
        {"frm_Editor grid High Limit", designer, designerCell(ds::Col::HighLimit), designerEditor,
         "High Limit takes a number", stepText(ds::Col::HighLimit)},
        {"frm_Editor Test Wizard Start Value", designer, testWizard("Spec_0"), sameBox, "Start Value takes a number"},
        {"frm_Editor Test Wizard Step Size", designer, testWizard("num_Step_Size"), sameBox, "Step Size takes a number"},
        {"frm_Editor Test Wizard % FS", designer, testWizard("Spec_3"), sameBox, "% FS takes a number"},
        {"frm_Editor Test Wizard Floor Value", designer, testWizard("Spec_4"), sameBox, "Floor Value takes a number"},
        {"frm_Editor Transducer Wizard input Start", designer, transWizard("tb_Trans_0"), sameBox,
         "Start takes a number"},
        {"frm_Editor Transducer Wizard input Step", designer, transWizard("tb_Trans_6"), sameBox,
         "Step Size takes a number"},
        {"frm_Editor Transducer Wizard Floor Value", designer, transWizard("tb_Trans_10"), sameBox,
         "Floor Value takes a number"},
        {"frm_Save_Cal Temperature", calDialog, boxNamed("num_Temp"), sameBox, "Temperature",
         savedAs(&cal::SaveCalAnswer::Temperature, "21.5"), "21", "5"},
        {"frm_Save_Cal Humidity", calDialog, boxNamed("num_Humidity"), sameBox, "Humidity",
         savedAs(&cal::SaveCalAnswer::Humidity, "45.25"), "45", "25"},
        {"frm_SetActual actual value", make<ws::frm_SetActual>(ws::ActualRequest{"10.0000", "0.0001"}),
         boxNamed("nb_StdValue"), sameBox, "Slew to Actual",
         [](QWidget* w) {
             auto* d = static_cast<ws::frm_SetActual*>(w);
             ASSERT_TRUE(d->answer().has_value());
             EXPECT_EQ(d->answer()->Actual, "10,001");
             EXPECT_EQ(d->answer()->Offset.text(), "0.001");
         }},
        {"frm_AvgReadings_2 reading", make<ws::frm_AvgReadings_2>(ws::AverageRequest{"###0.0000", platform::Decimal(10)}),
         [](QWidget* w) -> QWidget* { return static_cast<ws::frm_AvgReadings_2*>(w)->nb_Reading; }, sameBox,
         "A reading of this step",
         [](QWidget* w) {
             const QStringList listed = static_cast<ws::frm_AvgReadings_2*>(w)->readings();
             ASSERT_EQ(listed.size(), 1);
             EXPECT_EQ(core::readNumber(listed[0], QStringLiteral(",")), 10.001) << listed[0].toStdString();
         }},
    };
    for (const Case& c : cases) {
        for (const bool keypad : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (keypad ? ", the keypad's decimal key" : ", the comma"));
            std::unique_ptr<QWidget> w = c.window();
            w->show();
            QApplication::setActiveWindow(w.get());
            QCoreApplication::processEvents();
            QPointer<QWidget> first = c.start(w.get());
            ASSERT_TRUE(first);
            first->setFocus();
            QCoreApplication::processEvents();
            if (auto* e = qobject_cast<QLineEdit*>(first.data())) e->selectAll();
            const auto keysGo = [&]() -> QWidget* { return c.keys ? c.keys(w.get()) : first.data(); };
            const QString before = QString::fromLatin1(c.before);
            for (const QChar k : before) {
                QWidget* target = keysGo();
                ASSERT_TRUE(target);
                QTest::keyClick(target, k.toLatin1());
            }
            QPointer<QLineEdit> box = qobject_cast<QLineEdit*>(keysGo());
            ASSERT_TRUE(box) << "no box open";
            ASSERT_EQ(box->text(), before);

            // A letter is refused and said beside the box by what it takes.
            QTest::keyClick(box, 'x');
            QCoreApplication::processEvents();
            ASSERT_TRUE(box) << "the box's edit ended";
            EXPECT_EQ(box->text(), before);
            EXPECT_TRUE(test::noteBeside(box));
            EXPECT_TRUE(test::noteText().contains(QString::fromUtf8(c.says))) << test::noteText().toStdString();
            EXPECT_TRUE(test::noteText().contains(QStringLiteral("(,)"))) << test::noteText().toStdString();

            // "." stays in the box, marked, and says why; Return does not
            // end the entry while it is there; nothing else happens.
            QTest::keyClick(box, '.');
            QCoreApplication::processEvents();
            if (!box) {
                ADD_FAILURE() << "the box's edit ended";
                continue;
            }
            EXPECT_EQ(keysGo(), box.data()) << "the edit ended";
            EXPECT_EQ(box->text(), before + QLatin1Char('.'));
            EXPECT_TRUE(platform::holdsOtherDecimalSign(box));
            EXPECT_TRUE(box->hasFocus());
            EXPECT_FALSE(box->hasSelectedText());
            EXPECT_EQ(box->cursorPosition(), before.size() + 1);
            EXPECT_TRUE(test::noteBeside(box));
            EXPECT_EQ(test::noteText(), platform::otherDecimalSignRule(QStringLiteral(",")));
            QTest::keyClick(box, Qt::Key_Return);
            QCoreApplication::processEvents();
            ASSERT_TRUE(box) << "Return ended the entry";
            EXPECT_EQ(keysGo(), box.data()) << "Return ended the entry";
            EXPECT_EQ(box->text(), before + QLatin1Char('.'));
            EXPECT_TRUE(test::noteBeside(box));
            EXPECT_TRUE(prompter->messages.empty());
            EXPECT_TRUE(prompter->dialogTitles.empty());

            // The separator typed next takes the "."'s place, the number goes
            // on and the note goes.
            if (keypad) QTest::keyClick(box, Qt::Key_Period, Qt::KeypadModifier);
            else QTest::keyClick(box, ',');
            EXPECT_EQ(test::noteText(), QString());
            QTest::keyClicks(box, QString::fromLatin1(c.after));
            const QString typed = before + QLatin1Char(',') + QString::fromLatin1(c.after);
            EXPECT_EQ(box->text(), typed);
            QTest::keyClick(box, Qt::Key_Return);
            QCoreApplication::processEvents();
            if (c.stored) c.stored(w.get());
            else if (box) EXPECT_EQ(box->text(), typed);
            EXPECT_TRUE(prompter->messages.empty());
            if (auto* e = dynamic_cast<designer::frm_Editor*>(w.get())) e->editor().IsDirty = false;
            if (auto* sheet = dynamic_cast<ws::WorksheetWindow*>(w.get())) sheet->Grid->worksheet().UnsavedReadings = false;
            prompter->messages.clear();
        }
    }
    EXPECT_TRUE(prompter->errorWindows.empty());
}

// The designer's number cells take an exponent, as the datasheet reads one,
// and never one that makes no number: "1e5" stays "1e5" (it became "15"),
// and "1e400" stops at "1e40" and says what the cell takes.
TEST_P(EntryBoxes, TheDesignersNumberCellsTakeAnExponentOfTwoDigits) {
    designer::frm_Editor w;
    w.show();
    QApplication::setActiveWindow(&w);
    QCoreApplication::processEvents();
    QPointer<QLineEdit> cell = gridCell(&w, ds::Col::TestValue);
    ASSERT_TRUE(cell);
    QTest::keyClicks(cell, QStringLiteral("1e5"));
    EXPECT_EQ(cell->text(), QStringLiteral("1e5"));
    cell->clear();
    QTest::keyClicks(cell, QStringLiteral("-1.5E-3"));
    EXPECT_EQ(cell->text(), QStringLiteral("-1.5E-3"));
    cell->clear();
    prompter->messages.clear();
    QTest::keyClicks(cell, QStringLiteral("1e400"));
    EXPECT_EQ(cell->text(), QStringLiteral("1e40"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(cell);
    EXPECT_TRUE(test::noteBeside(cell));
    EXPECT_EQ(test::noteText(),
              QStringLiteral("Test Value takes a number of at most 15 digits: digits, one decimal separator (.), a "
                             "minus sign in front and an exponent (E) of at most 2 digits."));
    cell->clear();
    platform::hideNote();
    test::putIn(cell, QStringLiteral("1e400"), Way::CtrlV);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->text(), QString());
    EXPECT_TRUE(test::noteBeside(cell));
    EXPECT_TRUE(test::noteText().startsWith(QStringLiteral("Test Value takes a number")));
    EXPECT_TRUE(prompter->messages.empty());
    w.editor().IsDirty = false;
}

// The number typed is the number kept: 300 nines pasted into the save
// dialog's Temperature or 40 digits typed into the actual value never become
// another number (a 301-digit one, "inf"); the box keeps what it held, or
// what it takes of the keys, and that is what the dialog hands back.
TEST_P(EntryBoxes, NumberBoxesHandBackTheNumberTyped) {
    const QString nines(300, QLatin1Char('9'));
    {
        cal::frm_Save_Cal d{cal::SaveCalRequest{}};
        d.show();
        QApplication::setActiveWindow(&d);
        d.num_Temp->setFocus();
        QCoreApplication::processEvents();
        d.num_Temp->selectAll();
        QTest::keyClicks(d.num_Temp, QStringLiteral("21.5"));
        d.num_Temp->selectAll();
        test::putIn(d.num_Temp, nines, Way::CtrlV);
        EXPECT_EQ(d.num_Temp->text(), QStringLiteral("21.5"));
        EXPECT_TRUE(test::noteBeside(d.num_Temp));
        EXPECT_TRUE(test::noteText().contains(QStringLiteral("Temperature")));
        d.num_Humidity->setFocus();
        d.num_Humidity->selectAll();
        QTest::keyClicks(d.num_Humidity, QStringLiteral("12345678"));
        EXPECT_EQ(d.num_Humidity->text(), QStringLiteral("1234"));
        d.cmd_Save->click();
        ASSERT_TRUE(d.answer().has_value());
        EXPECT_EQ(d.answer()->Temperature, QStringLiteral("21.5"));
        EXPECT_EQ(d.answer()->Humidity, QStringLiteral("1234"));
    }
    prompter->messages.clear();
    {
        ws::frm_SetActual d{ws::ActualRequest{"10.00", "0.01"}};
        d.show();
        QApplication::setActiveWindow(&d);
        QCoreApplication::processEvents();
        d.nb_StdValue->setFocus();
        d.nb_StdValue->selectAll();
        QTest::keyClicks(d.nb_StdValue, QString(40, QLatin1Char('9')));
        EXPECT_EQ(d.nb_StdValue->text(), QString(10, QLatin1Char('9')));
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::noteBeside(d.nb_StdValue));
        EXPECT_TRUE(test::noteText().contains(QStringLiteral("Slew to Actual")));
        EXPECT_TRUE(prompter->messages.empty());
        d.nb_StdValue->selectAll();
        test::putIn(d.nb_StdValue, nines, Way::CtrlV);
        EXPECT_EQ(d.nb_StdValue->text(), QString(10, QLatin1Char('9')));
        QTest::keyClick(d.nb_StdValue, Qt::Key_Return);
        ASSERT_TRUE(d.answer().has_value());
        EXPECT_EQ(d.answer()->Actual, QString(10, QLatin1Char('9')));
        EXPECT_EQ(d.answer()->Offset.text(), "9999999989");
    }
}

// The calibration date box takes what makes a date: "abc" typed or pasted
// is not taken; a date box left holding a text that is no date is named at
// Save as not a date (not as empty).
TEST_P(EntryBoxes, ADateBoxTakesOnlyWhatMakesADate) {
    cal::SaveCalRequest request;
    request.SaveFormFields = QStringLiteral("2306");   // a date field
    cal::frm_Save_Cal d{request};
    d.show();
    QApplication::setActiveWindow(&d);
    QCoreApplication::processEvents();
    d.Cal_date->setFormat(QStringLiteral("d MMM yyyy"));   // month names: letters are typed
    d.Cal_date->setDate(QDate(2026, 3, 2));
    d.Cal_date->setFocus();
    d.Cal_date->selectAll();
    QTest::keyClicks(d.Cal_date, QStringLiteral("abc"));
    // "a" begins April and August; "ab" begins no name.
    EXPECT_EQ(d.Cal_date->text(), QStringLiteral("a"));
    d.Cal_date->setDate(QDate(2026, 3, 2));
    d.Cal_date->selectAll();
    test::putIn(d.Cal_date, QStringLiteral("abc"), Way::CtrlV);
    EXPECT_EQ(d.Cal_date->text(), QStringLiteral("2 Mar 2026"));
    // A month name is typed letter by letter.
    d.Cal_date->selectAll();
    QTest::keyClicks(d.Cal_date, QStringLiteral("1 Feb 2026"));
    EXPECT_EQ(d.Cal_date->text(), QStringLiteral("1 Feb 2026"));
    EXPECT_EQ(d.Cal_date->date(), QDate(2026, 2, 1));

    // Left half typed, Save says the date is not a date.
    d.Cal_date->selectAll();
    QTest::keyClicks(d.Cal_date, QStringLiteral("1 Fe"));
    prompter->messages.clear();
    d.cmd_Save->click();
    EXPECT_FALSE(d.answer().has_value());
    ASSERT_EQ(prompter->messages.size(), 1u);
    EXPECT_TRUE(prompter->messages[0].text.contains(QStringLiteral("is not a date"))) << prompter->messages[0].text.toStdString();
    EXPECT_TRUE(prompter->messages[0].text.contains(QStringLiteral("Calibration Date")));
    EXPECT_FALSE(prompter->messages[0].text.contains(QStringLiteral("must contain text")));
}

TSL_DB_TEST_SUITE(EntryBoxes);
