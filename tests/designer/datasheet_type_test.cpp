// A datasheet's type changes only by the user's own click on the Transducer
// button. In one run of the designer, through its real window, in English,
// then French, then German: after each of the designer's other commands,
// every demo datasheet is opened (while a click on the button and its Alt
// shortcut reach the window as the opening runs, as input made while the
// chooser closes does), shows its type, its columns and its limits, and is
// stored with them after a one-word edit.
#include "core/state.h"
#include "core/translation.h"
#include "datasheet/demo_datasheets.h"
#include "datasheet/store.h"
#include "db_fixture.h"
#include "designer/ui/frm_editor.h"
#include "dialog_check.h"
#include "platform/ui/prompters.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tsl;
using namespace tsl::designer;
using platform::MsgAnswer;
namespace Col = ds::Col;

namespace {

class DatasheetType : public test::DbTest {
public:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        db = makeDatabase(Content::DemoOwnTables);
        ASSERT_TRUE(db);
        ds::demo::writeDemoDatasheets(*db);
        for (const ds::Datasheet& d : ds::demo::datasheets()) {
            ds::LoadResult r = ds::DatasheetStore(*db).loadByKey(d.key, ds::DS_InfoType{});
            ASSERT_TRUE(r.datasheet) << d.header.DatasheetName.toStdString();
            stored.push_back(*r.datasheet);
        }
        core::session().MainConnection = db;
        core::session().LoginUser = QStringLiteral("super");
        core::session().UserFullName = QStringLiteral("Sam Supervisor");
        core::globals().DecimalSymbol = QStringLiteral(".");
        core::globals().StepNumberFormat = QStringLiteral("1.00");
        core::appOptions().AutoRenumber = false;
        prompter = std::make_unique<platform::ScriptedPrompter>();
        // Every question is put up as a real modal box, which takes the
        // activation from the designer and gives it back.
        prompter->modalMessages = true;
    }
    void TearDown() override {
        if (w) w->editor().IsDirty = false;
        w.reset();
        test::switchTo(test::kLanguages[0]);
        prompter.reset();
        core::session().MainConnection.reset();
        db.reset();
        DbTest::TearDown();
    }

    void openWindow() {
        w = std::make_unique<frm_Editor>();
        w->popupMenu = [](QMenu*, const QPoint&) {};
        // The save dialog hands the header back as it stands.
        w->editor().setSaveDialog([](const ds::SaveDialogRequest& r) { return std::optional<ds::DS_InfoType>(r.header); });
        w->show();
        QApplication::setActiveWindow(w.get());
        QCoreApplication::processEvents();
    }
    // Closes the window as File > Close does, answering No to a save question.
    void closeWindow() {
        if (w->editor().IsDirty) prompter->answer(MsgAnswer::No);
        w->mnuExit->trigger();
        QCoreApplication::processEvents();
        EXPECT_FALSE(w->isVisible());
        w.reset();
    }

    // Input that reaches the Transducer button as a datasheet opens.
    enum Stray { Alt = 1, Click = 2, Space = 4 };

    // Opens a stored datasheet with the Open button. While the opening runs,
    // the stray input reaches the window: the button's Alt shortcut at once,
    // a click on the button and the space bar on it once the designer counts
    // as activated again.
    void openStored(const ds::Datasheet& d, int strays = Alt | Click) {
        frm_Editor& e = *w;
        QTimer stray;
        stray.setInterval(0);
        bool keyed = false;
        QObject::connect(&stray, &QTimer::timeout, [&] {
            if (!keyed) {
                keyed = true;
                const int key = test::altKey(e.chk_Transducer->text()).value_or(Qt::Key(0));
                if ((strays & Alt) && key) QTest::keyClick(&e, Qt::Key(key), Qt::AltModifier);
                return;
            }
            if (!e.editor().FormActivated) return;
            stray.stop();
            if (strays & Click) QTest::mouseClick(e.chk_Transducer, Qt::LeftButton);
            if (strays & Space) QTest::keyClick(e.chk_Transducer, Qt::Key_Space);
        });
        e.editor().setRowChooser([&](const core::ChooserRequest&) {
            stray.start();
            return std::optional<core::ChooserResult>(core::ChooserResult{d.key, QString()});
        });
        if (e.editor().IsDirty) prompter->answer(MsgAnswer::OK);   // "Overwrite the existing datasheet?"
        e.cmd_OpenDS->click();
        stray.stop();
        // A shortcut's click comes a moment after its key, the button held
        // down meanwhile.
        if (e.chk_Transducer->isDown()) QTest::qWaitFor([&] { return !e.chk_Transducer->isDown(); }, 1000);
        QCoreApplication::processEvents();
    }

    // What the window shows of the datasheet: its type, its columns and its
    // steps as the stored ones.
    void expectShown(const ds::Datasheet& d) {
        const bool transducer = d.header.DataSheetType != 0;
        EXPECT_EQ(w->editor().dsInfo().DataSheetType, d.header.DataSheetType);
        EXPECT_EQ(w->chk_Transducer->isChecked(), transducer);
        EXPECT_EQ(w->editor().StandardMode, !transducer);
        EXPECT_EQ(w->Grid->isColumnHidden(Col::InputValue), !transducer);
        EXPECT_EQ(w->Grid->isColumnHidden(Col::InputUnits), !transducer);
        prompter->messages.clear();
        prompter->answer(MsgAnswer::OK);
        w->cmd_Info->click();
        ASSERT_FALSE(prompter->messages.empty());
        const QString type = core::Translate(transducer ? QStringLiteral("Transducer") : QStringLiteral("Standard"));
        EXPECT_TRUE(prompter->messages.back().text.contains("\t\t" + type + "\r\n"))
            << prompter->messages.back().text.toStdString();
        const ds::StepArray& a = w->designer().steps();
        ASSERT_EQ(a.rows(), d.steps.rows());
        for (int r = 0; r < a.rows(); ++r)
            for (int c = 0; c <= Col::Uncertainty; ++c)
                EXPECT_EQ(w->editor().shownText(r, c), d.steps.text(r, c)) << "row " << r << " column " << c;
    }

    // A one-word edit, Check and Save; the stored datasheet keeps its type,
    // columns and limits.
    void editAndSave(const ds::Datasheet& d) {
        w->Grid->setCurrentCell(0, Col::TestDesc);
        w->Grid->setFocus();
        QTest::keyClick(w->Grid, Qt::Key_F2);
        CellEditor* e = w->Grid->openEditor();
        ASSERT_TRUE(e);
        e->selectAll();
        QTest::keyClicks(e, "Checked");
        QTest::keyClick(e, Qt::Key_Tab);
        w->cmd_CheckDS->click();
        ASSERT_TRUE(w->cmd_Save_Procedure->isEnabled());
        w->cmd_Save_Procedure->click();
        ASSERT_FALSE(w->editor().IsDirty);
        ds::LoadResult r = ds::DatasheetStore(*db).loadByKey(d.key, ds::DS_InfoType{});
        ASSERT_TRUE(r.datasheet);
        EXPECT_EQ(r.datasheet->header.DataSheetType, d.header.DataSheetType);
        const ds::StepArray& a = r.datasheet->steps;
        ASSERT_EQ(a.rows(), d.steps.rows());
        for (int row = 0; row < a.rows(); ++row)
            for (int c = 0; c <= Col::Uncertainty; ++c)
                if (row != 0 || c != Col::TestDesc) EXPECT_EQ(a.text(row, c), d.steps.text(row, c)) << row << " " << c;
        EXPECT_EQ(a.text(0, Col::TestDesc), "Checked");
    }

    std::shared_ptr<platform::Database> db;
    std::unique_ptr<platform::ScriptedPrompter> prompter;
    std::unique_ptr<frm_Editor> w;
    std::vector<ds::Datasheet> stored;
};

struct Command {
    const char* name;
    std::function<void(DatasheetType&, frm_Editor&)> run;
};

} // namespace

TEST_P(DatasheetType, EveryDemoDatasheetKeepsItsTypeThroughEveryCommandAndLanguage) {
    // The designer's other commands, each run before the datasheets are
    // opened again.
    std::vector<Command> commands = {
        {"nothing", [](DatasheetType&, frm_Editor&) {}},
        {"File > New", [](DatasheetType& t, frm_Editor& w) {
             if (w.editor().IsDirty) t.prompter->answer(MsgAnswer::OK);
             w.mnuNewDS->trigger();
         }},
        {"Delete, Cancel", [](DatasheetType& t, frm_Editor& w) {
             w.Grid->setCurrentCell(1, Col::TestDesc);
             t.prompter->answer(MsgAnswer::Cancel);
             w.cmd_Delete_line->click();
         }},
        {"Check", [](DatasheetType&, frm_Editor& w) { w.cmd_CheckDS->click(); }},
        {"Wizard on and off", [](DatasheetType&, frm_Editor& w) {
             w.chk_Wizard->click();
             w.chk_Wizard->click();
         }},
        {"Instructions on and off", [](DatasheetType&, frm_Editor& w) {
             w.chk_Instructions->click();
             w.chk_Instructions->click();
         }},
        {"Re-Number", [](DatasheetType&, frm_Editor& w) { w.mnuRenumber->trigger(); }},
        {"Transducer clicked twice", [](DatasheetType&, frm_Editor& w) {
             QTest::mouseClick(w.chk_Transducer, Qt::LeftButton);
             QTest::mouseClick(w.chk_Transducer, Qt::LeftButton);
         }},
        {"Close, No", [](DatasheetType& t, frm_Editor&) {
             t.closeWindow();
             t.openWindow();
         }},
    };
    for (int i = 0; i < 7; ++i)
        commands.push_back({"an example", [i](DatasheetType& t, frm_Editor& w) {
                                if (w.editor().IsDirty) t.prompter->answer(MsgAnswer::OK);
                                w.mnuExample[size_t(i)]->trigger();
                            }});

    for (int language : {0, 3, 4}) {   // English, French, German
        test::switchTo(test::kLanguages[language]);
        openWindow();
        for (size_t c = 0; c < commands.size(); ++c) {
            const Command& command = commands[c];
            SCOPED_TRACE(std::string(test::kLanguages[language].name) + ", after " + command.name + " " +
                         std::to_string(c));
            // Each command runs over a stored datasheet of the other type
            // than the one opened next, in turn.
            openStored(stored[c % stored.size()]);
            command.run(*this, *w);
            QCoreApplication::processEvents();
            for (ds::Datasheet& d : stored) {
                SCOPED_TRACE(d.header.DatasheetName.toStdString());
                openStored(d);
                expectShown(d);
                editAndSave(d);
                // As stored now.
                d.steps.set(0, Col::TestDesc, QStringLiteral("Checked"));
            }
        }
        closeWindow();
    }
    EXPECT_TRUE(prompter->errorWindows.empty()) << prompter->errorWindows.join("\n").toStdString();
}

// Each kind of input that reaches the button as a datasheet opens, alone:
// none of them changes the type of the datasheet opened. The Alt shortcut
// is tried in German, where no other control of the window shares it.
TEST_P(DatasheetType, InputReachingTheButtonAsADatasheetOpensIsNotTaken) {
    const struct {
        const char* name;
        int strays;
        int language;
    } cases[] = {{"a click", Click, 0}, {"the space bar", Space, 0}, {"the Alt shortcut", Alt, 4}};
    for (const auto& c : cases) {
        test::switchTo(test::kLanguages[c.language]);
        openWindow();
        for (const ds::Datasheet& d : stored) {
            SCOPED_TRACE(std::string(c.name) + ", " + d.header.DatasheetName.toStdString());
            openStored(d, c.strays);
            expectShown(d);
        }
        closeWindow();
    }
    // The user's own click still changes the mode and the type.
    openWindow();
    openStored(stored[0], 0);
    const int type = w->editor().dsInfo().DataSheetType;
    QTest::mouseClick(w->chk_Transducer, Qt::LeftButton);
    EXPECT_EQ(w->editor().dsInfo().DataSheetType, type == 0 ? 1 : 0);
    EXPECT_EQ(w->chk_Transducer->isChecked(), type == 0);
    EXPECT_EQ(w->Grid->isColumnHidden(Col::InputValue), type != 0);
}

// File > New keeps the Transducer button as it stands (the mode stays), and
// the new datasheet is of that type: one designed after it is stored so.
TEST_P(DatasheetType, ANewDatasheetIsOfTheTypeTheButtonShows) {
    openWindow();
    w->mnuExample[6]->trigger();   // the transducer example
    ASSERT_TRUE(w->chk_Transducer->isChecked());
    w->editor().IsDirty = false;
    w->mnuNewDS->trigger();
    EXPECT_TRUE(w->chk_Transducer->isChecked());
    EXPECT_FALSE(w->Grid->isColumnHidden(Col::InputValue));
    EXPECT_EQ(w->editor().dsInfo().DataSheetType, 1);
    prompter->messages.clear();
    prompter->answer(MsgAnswer::OK);
    w->cmd_Info->click();
    ASSERT_FALSE(prompter->messages.empty());
    EXPECT_TRUE(prompter->messages.back().text.contains("\t\tTransducer\r\n"));
    // Back to standard by the user's click, New keeps that too.
    QTest::mouseClick(w->chk_Transducer, Qt::LeftButton);
    w->editor().IsDirty = false;
    w->mnuNewDS->trigger();
    EXPECT_FALSE(w->chk_Transducer->isChecked());
    EXPECT_EQ(w->editor().dsInfo().DataSheetType, 0);
}

// The button's Alt key is its own among the toolbar's buttons in every
// language: Alt and the key meant for another button ("Supprimer &tout")
// never lands on the Transducer button.
TEST_P(DatasheetType, NoOtherToolbarButtonSharesTheButtonsAltKey) {
    for (const test::Language& l : test::kLanguages) {
        SCOPED_TRACE(l.name);
        test::switchTo(l);
        openWindow();
        const int key = test::altKey(w->chk_Transducer->text()).value_or(Qt::Key(0));
        EXPECT_NE(key, 0);
        for (QToolButton* b : w->findChild<QWidget*>(QStringLiteral("Toolbar"))->findChildren<QToolButton*>())
            if (b != w->chk_Transducer) EXPECT_NE(test::altKey(b->text()).value_or(Qt::Key(0)), key) << b->text().toStdString();
        closeWindow();
    }
}

TSL_DB_TEST_SUITE(DatasheetType);
