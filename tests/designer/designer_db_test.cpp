// The designer window on a database, on both engines: the Open command and
// the stored datasheets (and what a failed Open leaves), the information
// box, closing with and without saving, a datasheet designed with keys,
// saved and opened again, and the Auto-Renumber option stored in
// tsl_Options.
#include "core/main_window_actions.h"
#include "core/translation.h"
#include "core/ui/row_chooser.h"
#include "dialog_check.h"
#include "full_file_system.h"
#include "qt_print.h"
#include "real_message_box.h"
#include "core/state.h"
#include "datasheet/demo_datasheets.h"
#include "datasheet/store.h"
#include "db_fixture.h"
#include "designer/ui/frm_editor.h"
#include "library/approval.h"
#include "library/ui/deletion_commands.h"
#include "library/ui/frm_Save_DS.h"
#include "platform/display_locale.h"
#include "platform/ui/prompters.h"
#include "platform/ui/entry_box.h"
#include "private_cluster.h"
#include "real_box.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace tsl;
using namespace tsl::designer;
using platform::MsgAnswer;
using platform::ScriptedPrompter;
namespace Col = ds::Col;

namespace {

class DesignerDb : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        if (::testing::Test::IsSkipped()) return;
        db = makeDatabase(Content::DemoOwnTables);
        ASSERT_TRUE(db);
        db->exec(QStringLiteral("delete from zv.tsl_DatasheetDetails"));
        db->exec(QStringLiteral("delete from zv.tsl_DatasheetMgr"));
        core::session().MainConnection = db;
        core::session().UserFullName = QStringLiteral("Tess Tester");
        core::session().LoginUser = QStringLiteral("zv");
        core::globals().DecimalSymbol = QStringLiteral(".");
        core::globals().StepNumberFormat = QStringLiteral("1.00");
        core::appOptions().AutoRenumber = false;
        core::mainWindowActions().toolbarEnabled = [this](bool on) { toolbar << on; };
        prompter = std::make_unique<ScriptedPrompter>();
    }
    void TearDown() override {
        for (auto& w : windows) {
            w->editor().IsDirty = false;
            w.reset();
        }
        test::switchTo(test::kLanguages[0]);
        prompter.reset();
        core::session().MainConnection.reset();
        db.reset();
        test::DbTest::TearDown();
    }

    frm_Editor& open() {
        windows.push_back(std::make_unique<frm_Editor>());
        frm_Editor& w = *windows.back();
        w.popupMenu = [](QMenu*, const QPoint&) {};
        w.show();
        QApplication::setActiveWindow(&w);
        QCoreApplication::processEvents();
        return w;
    }

    // Types into a cell of the current window and moves on with Tab.
    void type(frm_Editor& w, int row, int col, const QString& text) {
        w.Grid->setCurrentCell(row, col);
        w.Grid->setFocus();
        QTest::keyClick(w.Grid, Qt::Key_F2);
        CellEditor* e = w.Grid->openEditor();
        ASSERT_TRUE(e) << row << " " << col;
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
    }
    // Chooses a test type in the list with the arrow keys and Enter.
    void chooseType(frm_Editor& w, int row, int type) {
        w.Grid->setCurrentCell(row, Col::TestDesc);
        w.Grid->setCurrentCell(row, Col::TestType);
        ASSERT_TRUE(w.lb_Test_Types->isVisible());
        const int from = w.lb_Test_Types->currentRow();
        for (int i = from; i < type; ++i) QTest::keyClick(w.lb_Test_Types, Qt::Key_Down);
        for (int i = from; i > type; --i) QTest::keyClick(w.lb_Test_Types, Qt::Key_Up);
        QTest::keyClick(w.lb_Test_Types, Qt::Key_Return);
    }
    // A valid one-step datasheet typed into the window.
    void typeValidStep(frm_Editor& w) {
        type(w, 0, Col::TestDesc, "DC volts");
        type(w, 0, Col::TestValue, "10");
        type(w, 0, Col::Units, "V");
        type(w, 0, Col::LowLimit, "9.9");
        type(w, 0, Col::HighLimit, "10.1");
    }
    // A Save that fails before anything is written (`away` makes it fail,
    // `back` takes the cause away) leaves the datasheet unsaved and its
    // commands as they were before it: Save enabled again, Check and Export
    // as they were. Once the cause is gone, the user saves by the Save
    // button, File > Save or Ctrl+S, each route failing first and then
    // storing the datasheet once.
    void aFailedSaveKeepsItsCommands(const std::function<void()>& away, const std::function<void()>& back) {
        const struct {
            const char* name;
            std::function<void(frm_Editor&)> save;
        } routes[] = {
            {"the Save button", [](frm_Editor& w) { QTest::mouseClick(w.cmd_Save_Procedure, Qt::LeftButton); }},
            {"File > Save", [](frm_Editor& w) { w.mnuSave->trigger(); }},
            {"Ctrl+S", [](frm_Editor& w) { QTest::keyClick(w.Grid, Qt::Key_S, Qt::ControlModifier); }},
        };
        int n = 0;
        for (const auto& route : routes) {
            SCOPED_TRACE(route.name);
            const QString name = QStringLiteral("Bench meter %1").arg(++n);
            frm_Editor& w = open();
            typeValidStep(w);
            w.editor().setSaveDialog(namedSave(name));
            w.cmd_CheckDS->click();
            ASSERT_TRUE(w.cmd_Save_Procedure->isEnabled());
            ASSERT_TRUE(w.mnuSave->isEnabled());
            const bool checkBefore = w.cmd_CheckDS->isEnabled();
            const bool exportBefore = w.mnuExportDatasheet->isEnabled();
            prompter->messages.clear();
            away();
            route.save(w);
            EXPECT_TRUE(prompter->errorWindows.isEmpty()) << prompter->errorWindows.join('|').toStdString();
            ASSERT_EQ(prompter->messages.size(), 1u);
            EXPECT_TRUE(prompter->messages[0].text.startsWith("Unable to save the datasheet."))
                << prompter->messages[0].text.toStdString();
            back();
            EXPECT_EQ(storedNamed(name), 0);
            EXPECT_TRUE(w.editor().IsDirty);
            EXPECT_TRUE(w.cmd_Save_Procedure->isEnabled());
            EXPECT_TRUE(w.mnuSave->isEnabled());
            EXPECT_EQ(w.cmd_CheckDS->isEnabled(), checkBefore);
            EXPECT_EQ(w.mnuExportDatasheet->isEnabled(), exportBefore);
            EXPECT_TRUE(w.Grid->isEnabled());

            prompter->messages.clear();
            route.save(w);
            EXPECT_TRUE(prompter->messages.empty()) << prompter->messages.front().text.toStdString();
            EXPECT_FALSE(w.editor().IsDirty);
            EXPECT_EQ(storedNamed(name), 1);
            const QString key = w.editor().Current_Datasheet_ID;
            EXPECT_EQ(db->scalar(QStringLiteral("select SaveCount from zv.tsl_DatasheetMgr where Datasheet_ID = ?"), {key})
                          .toInt(),
                      1);
            EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from zv.tsl_DatasheetDetails where Datasheet_ID = ?"),
                                 {key})
                          .toInt(),
                      1);
            // Saved: closing asks nothing.
            w.close();
            EXPECT_FALSE(w.isVisible());
            EXPECT_TRUE(prompter->messages.empty());
        }
    }
    int storedNamed(const QString& name) {
        return db->scalar(QStringLiteral("select count(*) from zv.tsl_DatasheetMgr where DatasheetName = ?"), {name})
            .toInt();
    }
    static ds::SaveDialog namedSave(const QString& name, int* calls = nullptr) {
        return [name, calls](const ds::SaveDialogRequest& r) -> std::optional<ds::DS_InfoType> {
            if (calls) ++*calls;
            ds::DS_InfoType h = r.header;
            h.DatasheetName = name;
            return h;
        };
    }
    int stored() { return db->scalar(QStringLiteral("select count(*) from zv.tsl_DatasheetMgr")).toInt(); }
    QVariant storedAutoRenumber() {
        return db->scalar(QStringLiteral("select %1 from zv.tsl_Options").arg(db->dialect().quoteIdent("AutoRenumber")));
    }

    std::shared_ptr<platform::Database> db;
    std::unique_ptr<ScriptedPrompter> prompter;
    std::vector<std::unique_ptr<frm_Editor>> windows;
    QList<bool> toolbar;
};

TEST_P(DesignerDb, OpenIsDisabledWhileNoDatasheetIsStored) {
    frm_Editor& w = open();
    EXPECT_FALSE(w.cmd_OpenDS->isEnabled());
    EXPECT_FALSE(w.mnuOpen->isEnabled());
    EXPECT_FALSE(w.cmd_CheckDS->isEnabled());
    EXPECT_FALSE(w.cmd_Save_Procedure->isEnabled());
    EXPECT_FALSE(w.mnuSaveAs->isEnabled());
    EXPECT_TRUE(prompter->messages.empty());

    ds::Datasheet d;
    d.key = QStringLiteral("{00000000-0000-4000-8000-0000000000D1}");
    d.header.DatasheetName = QStringLiteral("Stored");
    d.steps.makeNew();
    d.steps.set(0, Col::TestValue, "1");
    ASSERT_TRUE(ds::DatasheetStore(*db).save(d, ds::SaveOptions{}).ok());
    frm_Editor& w2 = open();
    EXPECT_TRUE(w2.cmd_OpenDS->isEnabled());
    EXPECT_TRUE(w2.mnuOpen->isEnabled());
}

TEST_P(DesignerDb, InfoShowsTheHeaderOfANewDatasheet) {
    frm_Editor& w = open();
    w.cmd_Info->click();
    ASSERT_EQ(prompter->messages.size(), 1u);
    const platform::MessageRequest& m = prompter->messages[0];
    EXPECT_EQ(m.title, "Info...");
    EXPECT_EQ(m.icon, platform::MsgIcon::Information);
    EXPECT_EQ(m.buttons, platform::MsgButtons::OK);
    EXPECT_EQ(m.text.toStdString(),
              "Name:\t\t\tUntitled\t\t\t\r\n"
              "Manufacturer:\t\t\r\n"
              "Model:\t\t\t\r\n"
              "Description:\t\t\r\n"
              "\r\n"
              "Datasheet File Version:\t1.0\r\n"
              "Revision Count:\t\t0\r\n"
              "\r\n"
              "Datasheet Type:\t\tStandard\r\n"
              "\r\n"
              "Allow Hibernation:\t\tNo\r\n"
              "\r\n"
              "Author:\t\t\tTess Tester\r\n"
              "Interval:\t\t\t12 months\r\n");
}

TEST_P(DesignerDb, ClosingAnUnchangedDatasheetAsksNothing) {
    frm_Editor& w = open();
    QApplication::clipboard()->setText("copied datasheet");
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(prompter->messages.empty());
    EXPECT_EQ(toolbar, QList<bool>{true});
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
}

TEST_P(DesignerDb, ClosingAChangedDatasheetWithCancelKeepsEverything) {
    frm_Editor& w = open();
    type(w, 0, Col::TestDesc, "changed");
    QApplication::clipboard()->setText("copied datasheet");
    prompter->answer(MsgAnswer::Cancel);
    w.close();
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(prompter->messages.size(), 1u);
    EXPECT_EQ(prompter->messages[0].text, "The datasheet has changed.\r\n\r\nDo you want to save the changes?");
    EXPECT_EQ(prompter->messages[0].title, "Notice");
    EXPECT_EQ(prompter->messages[0].buttons, platform::MsgButtons::YesNoCancel);
    // A cancelled close leaves the toolbar off and the clipboard as it was.
    EXPECT_TRUE(toolbar.isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), "copied datasheet");
    EXPECT_EQ(w.editor().shownText(0, Col::TestDesc), "changed");

    // Escape or the close button of the real question: as Cancel.
    for (const test::LeaveBy how : {test::LeaveBy::EscapeKey, test::LeaveBy::CloseButton}) {
        test::RealMessageBoxes boxes(how);
        w.close();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(boxes.texts, QStringList{"The datasheet has changed.\r\n\r\nDo you want to save the changes?"});
        EXPECT_FALSE(boxes.stuck());
        EXPECT_EQ(w.editor().shownText(0, Col::TestDesc), "changed");
        EXPECT_TRUE(w.editor().IsDirty);
    }
    EXPECT_EQ(stored(), 0);

    // No closes without saving.
    prompter->answer(MsgAnswer::No);
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(stored(), 0);
}

// In French the closing question has a French title, and Qt's own Yes, No
// and Cancel are French as well (Cancel with the program's letter).
TEST_P(DesignerDb, InFrenchTheClosingQuestionIsFrench) {
    test::switchTo(test::kLanguages[3]);
    frm_Editor& w = open();
    type(w, 0, Col::TestDesc, "changed");
    prompter->answer(MsgAnswer::Cancel);
    w.close();
    ASSERT_EQ(prompter->messages.size(), 1u);
    EXPECT_EQ(prompter->messages[0].title, core::Translate(QStringLiteral("Notice")));
    EXPECT_EQ(prompter->messages[0].title, QString::fromUtf8("Avis"));
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "&Oui");
    EXPECT_EQ(box.button(QMessageBox::No)->text(), "&Non");
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "&Annuler");
}

// The Open chooser of a French designer: every column under a caption the
// language file translates, its words of type and approval in French.
TEST_P(DesignerDb, InFrenchTheOpenChooserIsFrench) {
    for (int type : {0, 1}) {
        ds::Datasheet d;
        d.key = QStringLiteral("{00000000-0000-4000-8000-0000000000E%1}").arg(type);
        d.header.DatasheetName = type == 0 ? QStringLiteral("Meter") : QStringLiteral("Transmitter");
        d.header.DataSheetType = qint16(type);
        d.header.SaveCount = 3;
        d.steps.makeNew();
        d.steps.set(0, Col::TestValue, "1");
        ASSERT_TRUE(ds::DatasheetStore(*db).save(d, ds::SaveOptions{}).ok());
    }
    core::appOptions().EnableApproval = true;
    test::switchTo(test::kLanguages[3]);
    frm_Editor& w = open();
    w.editor().setRowChooser(core::gridRowChooser(&w));
    bool shown = false;
    prompter->onDialog([&](QDialog& d) {
        shown = true;
        auto& chooser = static_cast<core::frmGrid_Selection&>(d);
        const core::ListRows& rows = chooser.model()->all();
        for (int c = 0; c < rows.columnCount(); ++c) {
            if (chooser.grid()->isColumnHidden(c)) continue;
            EXPECT_TRUE(core::translationTable()->findRow(rows.columns().at(c)))
                << "no line for the column " << rows.columns().at(c).toStdString();
        }
        EXPECT_EQ(chooser.model()->headerData(rows.indexOf("SaveCount"), Qt::Horizontal, Qt::DisplayRole).toString(),
                  QString::fromUtf8("Nombre de révisions"));
        QStringList types, approved;
        for (int r = 0; r < rows.rowCount(); ++r) {
            types << rows.textString(r, rows.indexOf("Type"));
            approved << rows.textString(r, rows.indexOf("Approved"));
        }
        types.sort();
        EXPECT_EQ(types, (QStringList{"Standard", "Transducteur"}));
        for (const QString& a : approved) EXPECT_TRUE(a == "Oui" || a == "Non") << a.toStdString();
        const QStringList cut = test::clipped(&d);
        EXPECT_TRUE(cut.isEmpty()) << cut.join("\n  ").toStdString();
        test::grab(&d, QStringLiteral("designer-open"), test::kLanguages[3]);
        chooser.cmd_Cancel_Click();
        return d.result();
    });
    w.cmd_OpenDS->click();
    EXPECT_TRUE(shown);
    test::switchTo(test::kLanguages[0]);
}

TEST_P(DesignerDb, YesKeepsTheWindowWhenTheCheckFailsOrTheSaveDoesNotComplete) {
    frm_Editor& w = open();
    type(w, 0, Col::TestValue, "10");   // no units, no limits
    prompter->answer(MsgAnswer::Yes);
    w.close();
    EXPECT_TRUE(w.isVisible());
    ASSERT_GE(prompter->messages.size(), 2u);   // the question, then the check's finding
    EXPECT_TRUE(toolbar.isEmpty());

    type(w, 0, Col::Units, "V");
    type(w, 0, Col::LowLimit, "9");
    type(w, 0, Col::HighLimit, "11");
    // The save dialog is cancelled: nothing stored, the window stays.
    int dialogs = 0;
    w.editor().setSaveDialog([&](const ds::SaveDialogRequest&) -> std::optional<ds::DS_InfoType> {
        ++dialogs;
        return std::nullopt;
    });
    prompter->answer(MsgAnswer::Yes);
    w.close();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(stored(), 0);
    EXPECT_TRUE(w.editor().IsDirty);

    // A save that fails keeps it open too.
    w.editor().setSaveDialog(namedSave("Closing save"));
    db->failAtStatement(2);
    prompter->answer(MsgAnswer::Yes);
    w.close();
    db->failAtStatement(0);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(stored(), 0);

    // Completed: saved and closed.
    prompter->answer(MsgAnswer::Yes);
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(toolbar, QList<bool>{true});
}

TEST_P(DesignerDb, TheClosingSaveIsThePlainSaveWhateverCameBefore) {
    frm_Editor& w = open();
    typeValidStep(w);
    int dialogs = 0;
    w.editor().setSaveDialog(namedSave("First", &dialogs));
    w.cmd_CheckDS->click();
    ASSERT_TRUE(w.cmd_Save_Procedure->isEnabled());
    w.cmd_Save_Procedure->click();
    ASSERT_EQ(stored(), 1);
    EXPECT_EQ(dialogs, 1);
    const QString key = w.editor().Current_Datasheet_ID;
    // Save As left its mode behind; it was cancelled.
    w.editor().setSaveDialog([](const ds::SaveDialogRequest&) { return std::optional<ds::DS_InfoType>(); });
    w.mnuSaveAs->setEnabled(true);
    w.mnuSaveAs->trigger();
    EXPECT_EQ(w.editor().SaveMode, 2);
    type(w, 0, Col::TestDesc, "changed");
    prompter->answer(MsgAnswer::Yes);
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("select SaveCount from zv.tsl_DatasheetMgr where Datasheet_ID = ?"), {key})
                  .toInt(),
              2);
    EXPECT_EQ(db->scalar(QStringLiteral("select Test_Desc from zv.tsl_DatasheetDetails where Datasheet_ID = ?"), {key})
                  .toString(),
              "changed");
}

TEST_P(DesignerDb, ADatasheetDesignedWithKeysIsTheSameWhenOpenedAgain) {
    frm_Editor& w = open();
    typeValidStep(w);
    type(w, 0, Col::Resolution, "2");
    type(w, 0, Col::TUR, "4");
    type(w, 0, Col::Uncertainty, QString::fromUtf8("0.02 \u00b1V"));
    w.cmd_Append_Line->click();
    type(w, 1, Col::TestDesc, "Display");
    chooseType(w, 1, ds::Ypasses);
    type(w, 1, Col::TestValue, "Is the display lit?");
    w.cmd_Append_Line->click();
    chooseType(w, 2, ds::LessThanPasses);
    type(w, 2, Col::TestValue, "-0.5");
    type(w, 2, Col::Units, "mV");
    type(w, 2, Col::HighLimit, "0");
    w.cmd_Append_Line->click();
    chooseType(w, 3, ds::BlankLine);
    w.cmd_Append_Line->click();
    chooseType(w, 4, ds::Label);
    type(w, 4, Col::TestDesc, "End of the test");
    core::globals().StepNumberFormat = QStringLiteral("A-1");
    w.mnuRenumber->trigger();

    w.editor().setSaveDialog(namedSave("Designed with keys"));
    w.cmd_CheckDS->click();
    ASSERT_TRUE(w.cmd_Save_Procedure->isEnabled()) << prompter->messages.size();
    w.cmd_Save_Procedure->click();
    ASSERT_EQ(stored(), 1);
    EXPECT_FALSE(w.editor().IsDirty);
    const QString key = w.editor().Current_Datasheet_ID;
    const ds::StepArray designed = w.designer().steps();
    ASSERT_EQ(designed.rows(), 5);

    frm_Editor& again = open();
    again.editor().setRowChooser([&](const core::ChooserRequest&) {
        return std::optional<core::ChooserResult>(core::ChooserResult{key, QString()});
    });
    again.cmd_OpenDS->click();
    const ds::StepArray& opened = again.designer().steps();
    ASSERT_EQ(opened.rows(), designed.rows());
    for (int r = 0; r < designed.rows(); ++r)
        for (int c = 0; c <= Col::Uncertainty; ++c)
            EXPECT_EQ(again.editor().shownText(r, c), w.editor().shownText(r, c)) << "row " << r << " column " << c;
    EXPECT_EQ(again.windowTitle(), "Datasheet Designer [designed with keys]");
    EXPECT_EQ(again.editor().dsInfo().DatasheetName, "Designed with keys");
    EXPECT_EQ(again.Grid->model()->index(1, Col::TestValue).data().toString(), "Is the display lit?");
    EXPECT_EQ(again.Grid->model()->index(0, Col::TestStep).data().toString(), "A-1");
}

// Two supervisors open one datasheet; the first saves a change. The second
// save, over the version its window read, is refused with who saved it and
// when, nothing of it is written and the window keeps its content, to be
// saved under another name or dropped for the datasheet opened again; then
// its save goes through. SaveCount counts every save.
TEST_P(DesignerDb, ASaveOverAVersionSavedMeanwhileIsRefusedAndTheWindowKeepsItsContent) {
    ds::demo::writeDemoDatasheets(*db);
    const QString key = db->scalar(QStringLiteral("select Datasheet_ID from zv.tsl_DatasheetMgr where DatasheetName = ?"),
                                   {ds::demo::kOscilloscope})
                            .toString();
    auto stepValue = [&](const QString& name, int row, const char* column) {
        return db->scalar(QStringLiteral("select d.%1 from zv.tsl_DatasheetDetails d join zv.tsl_DatasheetMgr m on "
                                         "m.Datasheet_ID = d.Datasheet_ID where m.DatasheetName = ? and d.%2 = ?")
                              .arg(db->dialect().quoteIdent(QString::fromLatin1(column)),
                                   db->dialect().quoteIdent(QStringLiteral("Row"))),
                          {name, row})
            .toString();
    };
    auto saveCount = [&] {
        return db->scalar(QStringLiteral("select SaveCount from zv.tsl_DatasheetMgr where Datasheet_ID = ?"), {key}).toInt();
    };
    auto openIn = [&](frm_Editor& w) {
        w.editor().setRowChooser([key](const core::ChooserRequest&) {
            return std::optional<core::ChooserResult>(core::ChooserResult{key, QString()});
        });
        w.cmd_OpenDS->click();
    };
    frm_Editor& a = open();
    openIn(a);
    frm_Editor& b = open();
    openIn(b);
    ASSERT_EQ(b.editor().shownText(2, Col::LowLimit), "2.910");

    type(a, 2, Col::LowLimit, "2.900");
    a.cmd_CheckDS->click();
    ASSERT_TRUE(a.cmd_Save_Procedure->isEnabled());
    a.cmd_Save_Procedure->click();
    ASSERT_TRUE(prompter->messages.empty()) << prompter->messages.front().text.toStdString();
    EXPECT_EQ(saveCount(), 2);

    type(b, 5, Col::HighLimit, "1.0020");
    b.cmd_CheckDS->click();
    ASSERT_TRUE(b.cmd_Save_Procedure->isEnabled());
    b.cmd_Save_Procedure->click();
    ASSERT_EQ(prompter->messages.size(), 1u);
    const QString said = prompter->messages[0].text;
    EXPECT_TRUE(said.startsWith("Unable to save the datasheet.\r\n\r\nIt was saved by zv on ")) << said.toStdString();
    // ... the day and time of that save, as the user reads dates.
    EXPECT_TRUE(said.contains(platform::displayLocale().toString(QDate::currentDate(), QLocale::ShortFormat)))
        << said.toStdString();
    EXPECT_TRUE(said.contains("Save As")) << said.toStdString();
    // A's change stays; nothing of B's is written.
    EXPECT_EQ(stepValue(ds::demo::kOscilloscope, 2, "Low_Limit"), "2.900");
    EXPECT_EQ(stepValue(ds::demo::kOscilloscope, 5, "High_Limit"), "1.0010");
    EXPECT_EQ(saveCount(), 2);
    EXPECT_TRUE(b.editor().IsDirty);
    EXPECT_EQ(b.editor().shownText(5, Col::HighLimit), "1.0020");
    EXPECT_TRUE(b.mnuSaveAs->isEnabled());

    // Saved under another name, B's content is a datasheet of its own.
    b.editor().setSaveDialog(namedSave("Oscilloscope 2-channel, B"));
    b.mnuSaveAs->trigger();
    EXPECT_EQ(stored(), 5);
    EXPECT_EQ(stepValue("Oscilloscope 2-channel, B", 5, "High_Limit"), "1.0020");
    EXPECT_EQ(stepValue("Oscilloscope 2-channel, B", 2, "Low_Limit"), "2.910");
    EXPECT_EQ(stepValue(ds::demo::kOscilloscope, 2, "Low_Limit"), "2.900");

    // Opened again, the stored version is the one a save replaces.
    openIn(b);
    EXPECT_EQ(b.editor().shownText(2, Col::LowLimit), "2.900");
    type(b, 5, Col::HighLimit, "1.0020");
    b.cmd_CheckDS->click();
    b.cmd_Save_Procedure->click();
    EXPECT_EQ(prompter->messages.size(), 1u);
    EXPECT_EQ(stepValue(ds::demo::kOscilloscope, 2, "Low_Limit"), "2.900");
    EXPECT_EQ(stepValue(ds::demo::kOscilloscope, 5, "High_Limit"), "1.0020");
    EXPECT_EQ(saveCount(), 3);
}

// Two supervisors open one datasheet; the first closes its designer and
// deletes the datasheet with Tools > Delete Datasheets. The second's save
// over the version its window read is refused, naming the datasheet and
// that it was deleted: nothing is stored again under the old key, and the
// window keeps its content, which Save As then stores as a new datasheet.
TEST_P(DesignerDb, ASaveOverADatasheetDeletedMeanwhileIsRefusedAndTheWorkKeptForSaveAs) {
    QString key;
    auto openIn = [&](frm_Editor& w) {
        w.editor().setRowChooser([&key](const core::ChooserRequest&) {
            return std::optional<core::ChooserResult>(core::ChooserResult{key, QString()});
        });
        w.cmd_OpenDS->click();
    };
    auto storedUnder = [&](const QString& k) {
        return db->scalar(QStringLiteral("select count(*) from zv.tsl_DatasheetMgr where Datasheet_ID = ?"), {k}).toInt() +
               db->scalar(QStringLiteral("select count(*) from zv.tsl_DatasheetDetails where Datasheet_ID = ?"), {k}).toInt();
    };
    for (const test::Language& language : {test::kLanguages[0], test::kLanguages[4]}) {
        SCOPED_TRACE(language.name);
        test::switchTo(language);
        db->exec(QStringLiteral("delete from zv.tsl_DatasheetDetails"));
        db->exec(QStringLiteral("delete from zv.tsl_DatasheetMgr"));
        db->exec(QStringLiteral("delete from zv.TSL_Documents"));
        ds::demo::writeDemoDatasheets(*db);
        key = db->scalar(QStringLiteral("select Datasheet_ID from zv.tsl_DatasheetMgr where DatasheetName = ?"),
                         {ds::demo::kOscilloscope})
                  .toString();
        prompter->messages.clear();
        frm_Editor& a = open();
        openIn(a);
        frm_Editor& b = open();
        openIn(b);
        ASSERT_EQ(b.editor().shownText(2, Col::LowLimit), "2.910");
        a.close();

        // Tools > Delete Datasheets, as the main window runs it.
        core::session().UserLevel = QStringLiteral("5");
        core::session().SegregateOwner = QStringLiteral("ZV");
        prompter->answer(MsgAnswer::OK);   // "Really delete datasheet …"
        library::mnuDeleteDatasheet_Click(nullptr, [&](const core::ChooserRequest& req) {
            const platform::RowSet rows = db->select(req.sql, req.params);
            for (int r = 0; r < rows.rowCount(); ++r)
                if (rows.text(r, QStringLiteral("Datasheet_ID")) == key) {
                    QStringList fields;
                    for (int c = 0; c < rows.columnCount(); ++c) fields << rows.value(r, c).toString();
                    return std::optional<core::ChooserResult>(
                        core::ChooserResult{rows.text(r, req.keyColumn), fields.join(core::ListDelimiter())});
                }
            return std::optional<core::ChooserResult>();
        });
        ASSERT_EQ(storedUnder(key), 0) << "not deleted";
        prompter->messages.clear();

        type(b, 5, Col::HighLimit, "1.0020");
        b.cmd_CheckDS->click();
        ASSERT_TRUE(b.cmd_Save_Procedure->isEnabled());
        b.cmd_Save_Procedure->click();
        ASSERT_EQ(prompter->messages.size(), 1u);
        const platform::MessageRequest said = prompter->messages[0];
        test::grabMessage(said, QStringLiteral("designer-save-deleted"), language);
        if (language.column == 0)
            EXPECT_EQ(said.text, "Unable to save the datasheet.\r\n\r\nThe datasheet \"" +
                                     QString(ds::demo::kOscilloscope) +
                                     "\" was deleted by another user after you opened it.\r\nYour changes are still "
                                     "here: save them as a new datasheet with Save As.");
        else
            EXPECT_TRUE(said.text.contains(QString(ds::demo::kOscilloscope)) && !said.text.contains("deleted"))
                << said.text.toStdString();
        EXPECT_EQ(said.icon, platform::MsgIcon::Exclamation);
        // Nothing comes back under the old key; the work is still there.
        EXPECT_EQ(storedUnder(key), 0);
        EXPECT_TRUE(b.editor().IsDirty);
        EXPECT_EQ(b.editor().shownText(5, Col::HighLimit), "1.0020");
        EXPECT_TRUE(b.mnuSaveAs->isEnabled());

        const QString name = QStringLiteral("Oscilloscope kept ") + QString::fromLatin1(language.name).left(3);
        b.editor().setSaveDialog(namedSave(name));
        b.mnuSaveAs->trigger();
        EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from zv.tsl_DatasheetMgr where DatasheetName = ? and "
                                            "Datasheet_ID <> ?"),
                             {name, key})
                      .toInt(),
                  1);
        EXPECT_EQ(storedUnder(key), 0);
        EXPECT_FALSE(b.editor().IsDirty);
        b.close();
    }
}

// Two programs: A opens a datasheet in the designer and changes a TUR; B, a
// supervisor in another program (a connection of its own), approves it in
// the approval manager with a note. A's save is not made over that approval
// unseen: nothing is written, and A is asked, told who approved it and
// when, with the note, and that the save undoes the approval. No (and
// Escape) keeps the approval, its note and A's changes, unsaved; Yes saves
// them and the datasheet goes back for approval as every save sends it
// (approval and notes gone). A's own save is the version its next save
// replaces without a question; an approval after it is asked about again.
TEST_P(DesignerDb, ASaveOverAnApprovalGivenMeanwhileIsAskedAboutNamingTheApproverAndTheNote) {
    ds::demo::writeDemoDatasheets(*db);
    db->exec(QStringLiteral("update zv.tsl_DatasheetMgr set Approved = 0, Approver = null"));
    const QString key = db->scalar(QStringLiteral("select Datasheet_ID from zv.tsl_DatasheetMgr where DatasheetName = ?"),
                                   {ds::demo::kOscilloscope})
                            .toString();
    core::appOptions().EnableApproval = 1;
    const std::shared_ptr<platform::Database> other = connectAs(QStringLiteral("super"), QStringLiteral("super"));
    ASSERT_TRUE(other);
    // B approves it in its approval manager (the approval list read, the
    // tick and the note, Save), as the supervisor.
    auto approveInB = [&](const QString& note) {
        const QString user = core::session().LoginUser;
        const QString level = core::session().UserLevel;
        core::session().LoginUser = QStringLiteral("super");
        core::session().UserLevel = QStringLiteral("4");
        library::BatchRows rows;
        library::loadApprovalList(*other, rows);
        int row = -1;
        for (int r = 0; r < rows.rowCount(); ++r)
            if (rows.value(r, library::ApprovalCol::DatasheetName).toString().trimmed() == ds::demo::kOscilloscope) row = r;
        ASSERT_GE(row, 0);
        rows.setValue(row, library::ApprovalCol::Approved, 1);
        if (!note.isEmpty()) rows.setValue(row, library::ApprovalCol::ApprovalNotes, note);
        EXPECT_TRUE(library::saveApprovals(*other, rows).isEmpty());
        core::session().LoginUser = user;
        core::session().UserLevel = level;
    };
    auto column = [&](const char* name) {
        return db->scalar(QStringLiteral("select %1 from zv.tsl_DatasheetMgr where Datasheet_ID = ?")
                              .arg(db->dialect().quoteIdent(QString::fromLatin1(name))),
                          {key});
    };
    auto storedTur = [&] {
        return db->scalar(QStringLiteral("select TUR from zv.tsl_DatasheetDetails where Datasheet_ID = ? and %1 = 2")
                              .arg(db->dialect().quoteIdent(QStringLiteral("Row"))),
                          {key})
            .toString();
    };
    const QString note = QStringLiteral("Checked against the maker's manual, revision C.");
    for (const test::Language& language : {test::kLanguages[0], test::kLanguages[4]}) {
        SCOPED_TRACE(language.name);
        test::switchTo(language);
        db->exec(QStringLiteral("update zv.tsl_DatasheetMgr set Approved = 0, Approver = null, ApprovalNotes = null"));
        const QString turBefore = storedTur();
        frm_Editor& a = open();
        a.editor().setRowChooser([key](const core::ChooserRequest&) {
            return std::optional<core::ChooserResult>(core::ChooserResult{key, QString()});
        });
        a.cmd_OpenDS->click();
        const int countRead = column("SaveCount").toInt();
        type(a, 2, Col::TUR, "4.5");
        approveInB(note);
        ASSERT_TRUE(column("Approved").toInt() != 0);

        // No: nothing of A's is written, B's approval and note stay.
        for (const bool byEscape : {false, true}) {
            prompter->messages.clear();
            if (byEscape) prompter->escape();
            else prompter->answer(MsgAnswer::No);
            a.cmd_CheckDS->click();
            ASSERT_TRUE(a.cmd_Save_Procedure->isEnabled());
            a.cmd_Save_Procedure->click();
            ASSERT_EQ(prompter->messages.size(), 1u);
            const platform::MessageRequest said = prompter->messages[0];
            if (!byEscape) test::grabMessage(said, QStringLiteral("designer-save-over-approval"), language);
            EXPECT_EQ(said.buttons, platform::MsgButtons::YesNo);
            EXPECT_EQ(said.defaultButton, 1);
            EXPECT_TRUE(said.text.contains(QStringLiteral("super"))) << said.text.toStdString();
            EXPECT_TRUE(said.text.contains(platform::displayLocale().toString(QDate::currentDate(), QLocale::ShortFormat)))
                << said.text.toStdString();
            EXPECT_TRUE(said.text.contains(note)) << said.text.toStdString();
            EXPECT_TRUE(said.text.contains(QString(ds::demo::kOscilloscope))) << said.text.toStdString();
            if (language.column == 0)
                EXPECT_TRUE(said.text.startsWith("The datasheet \"" + QString(ds::demo::kOscilloscope) +
                                                 "\" was approved by super on "))
                    << said.text.toStdString();
            if (language.column == 0)
                EXPECT_TRUE(said.text.contains("Saving your changes undoes this approval")) << said.text.toStdString();
            EXPECT_NE(column("Approved").toInt(), 0);
            EXPECT_EQ(column("Approver").toString().trimmed(), "super");
            EXPECT_EQ(column("ApprovalNotes").toString(), note);
            EXPECT_EQ(column("SaveCount").toInt(), countRead);
            EXPECT_EQ(storedTur(), turBefore);
            EXPECT_TRUE(a.editor().IsDirty);
            EXPECT_EQ(a.editor().shownText(2, Col::TUR), "4.5");
            EXPECT_TRUE(a.cmd_Save_Procedure->isEnabled());
            EXPECT_TRUE(prompter->errorWindows.isEmpty()) << prompter->errorWindows.join('|').toStdString();
        }

        // Yes: A's changes are stored, and the datasheet goes back for
        // approval without the note.
        prompter->messages.clear();
        prompter->answer(MsgAnswer::Yes);
        a.cmd_Save_Procedure->click();
        ASSERT_EQ(prompter->messages.size(), 1u);
        EXPECT_EQ(storedTur(), "4.5");
        EXPECT_EQ(column("Approved").toInt(), 0);
        EXPECT_TRUE(column("ApprovalNotes").toString().isEmpty());
        EXPECT_EQ(column("SaveCount").toInt(), countRead + 1);
        EXPECT_FALSE(a.editor().IsDirty);

        // Its own save is what the next one replaces: nothing to ask.
        prompter->messages.clear();
        type(a, 2, Col::TUR, "4.6");
        a.cmd_CheckDS->click();
        a.cmd_Save_Procedure->click();
        EXPECT_TRUE(prompter->messages.empty()) << prompter->messages.front().text.toStdString();
        EXPECT_EQ(storedTur(), "4.6");

        // Approved again, without a note: asked again, with no note to lose.
        approveInB(QString());
        prompter->messages.clear();
        prompter->answer(MsgAnswer::No);
        type(a, 2, Col::TUR, "4.7");
        a.cmd_CheckDS->click();
        a.cmd_Save_Procedure->click();
        ASSERT_EQ(prompter->messages.size(), 1u);
        if (language.column == 0)
            EXPECT_FALSE(prompter->messages[0].text.contains("approval notes")) << prompter->messages[0].text.toStdString();
        EXPECT_EQ(storedTur(), "4.6");
        EXPECT_NE(column("Approved").toInt(), 0);
        a.editor().IsDirty = false;
        a.close();
    }
}

// A save that failed stored nothing and does not count: the next one stores
// the count after the version read.
TEST_P(DesignerDb, AFailedSaveDoesNotCount) {
    ds::demo::writeDemoDatasheets(*db);
    const QString key = db->scalar(QStringLiteral("select Datasheet_ID from zv.tsl_DatasheetMgr where DatasheetName = ?"),
                                   {ds::demo::kOscilloscope})
                            .toString();
    frm_Editor& w = open();
    w.editor().setRowChooser([key](const core::ChooserRequest&) {
        return std::optional<core::ChooserResult>(core::ChooserResult{key, QString()});
    });
    w.cmd_OpenDS->click();
    type(w, 2, Col::LowLimit, "2.900");
    w.cmd_CheckDS->click();
    // The step rows fail, inside the save's transaction.
    db->setBeforeStatement([this](const QString& sql) {
        if (!sql.startsWith(QLatin1String("Insert into ZV.TSL_DatasheetDetails"), Qt::CaseInsensitive)) return;
        db->setBeforeStatement(nullptr);
        db->failAtStatement(1);
    });
    w.cmd_Save_Procedure->click();
    db->setBeforeStatement(nullptr);
    ASSERT_FALSE(prompter->messages.empty());
    EXPECT_TRUE(w.editor().IsDirty);
    w.cmd_CheckDS->click();
    ASSERT_TRUE(w.cmd_Save_Procedure->isEnabled());
    w.cmd_Save_Procedure->click();
    EXPECT_FALSE(w.editor().IsDirty);
    EXPECT_EQ(db->scalar(QStringLiteral("select SaveCount from zv.tsl_DatasheetMgr where Datasheet_ID = ?"), {key}).toInt(),
              2);
}

// In German, `1 0 . , 0 0 1` typed into the save dialog's Interval Length
// stores no interval: the "." stays, marked, and OK stores nothing while it
// is there (100 months were stored); mended, the months typed are stored.
TEST_P(DesignerDb, AnIntervalTypedWithADecimalSignIsNotStoredUntilMended) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    test::switchTo(test::kLanguages[4]);
    frm_Editor& w = open();
    type(w, 0, Col::TestDesc, "DC volts");
    type(w, 0, Col::TestValue, "10");
    type(w, 0, Col::Units, "V");
    type(w, 0, Col::LowLimit, "9,9");
    type(w, 0, Col::HighLimit, "10,1");
    w.cmd_CheckDS->click();
    ASSERT_TRUE(w.cmd_Save_Procedure->isEnabled());
    bool refused = false;
    prompter->onDialog([&](QDialog& d) {
        auto* dlg = qobject_cast<library::frm_Save_DS*>(&d);
        if (!dlg) return int(QDialog::Rejected);
        QApplication::setActiveWindow(dlg);
        dlg->tbPic_1[0]->setText(QStringLiteral("Bench DMM"));
        QLineEdit* interval = dlg->tbPic_1[4];
        interval->setFocus();
        interval->selectAll();
        for (Qt::Key k : {Qt::Key_1, Qt::Key_0, Qt::Key_Period, Qt::Key_Comma, Qt::Key_0, Qt::Key_0, Qt::Key_1})
            QTest::keyClick(interval, k);
        dlg->cmd_Save->click();
        QCoreApplication::processEvents();
        refused = dlg->isVisible() && !dlg->answer() && platform::holdsOtherDecimalSign(interval);
        EXPECT_EQ(interval->text(), "10.0");
        // The user deletes the sign and what follows it.
        interval->setCursorPosition(int(interval->text().size()));
        for (int i = 0; i < 2; ++i) QTest::keyClick(interval, Qt::Key_Backspace);
        EXPECT_EQ(interval->text(), "10");
        dlg->cmd_Save->click();
        return dlg->result();
    });
    w.cmd_Save_Procedure->click();
    EXPECT_TRUE(refused);
    ASSERT_EQ(stored(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("select %1 from zv.tsl_DatasheetMgr").arg(db->dialect().quoteIdent("Interval")))
                  .toInt(),
              10);
}

// Keys the Interval Length refuses, typed at full speed in the save dialog
// (`1e3`, `-5`, `99999999`), store no interval the user did not type (13, 5
// and 999 were stored): the refused key stays, marked, and OK stores
// nothing while it is there; typed over, the months typed are stored.
TEST_P(DesignerDb, AnIntervalWithARefusedKeyIsNotStoredUntilMended) {
    const struct {
        const char* keys;
        const char* held;
        const char* mended;
    } cases[] = {{"1e3", "1e3", "100"}, {"-5", "-5", "5"}, {"99999999", "9999", "999"}};
    int saved = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        frm_Editor& w = open();
        typeValidStep(w);
        w.cmd_CheckDS->click();
        ASSERT_TRUE(w.cmd_Save_Procedure->isEnabled());
        bool refused = false;
        prompter->onDialog([&](QDialog& d) {
            auto* dlg = qobject_cast<library::frm_Save_DS*>(&d);
            if (!dlg) return int(QDialog::Rejected);
            QApplication::setActiveWindow(dlg);
            dlg->tbPic_1[0]->setText(QStringLiteral("Bench DMM %1").arg(saved));
            QLineEdit* interval = dlg->tbPic_1[4];
            interval->setFocus();
            interval->selectAll();
            QTest::keyClicks(interval, QString::fromLatin1(c.keys));
            QTest::keyClick(interval, Qt::Key_Return);
            dlg->cmd_Save->click();
            QCoreApplication::processEvents();
            refused = dlg->isVisible() && !dlg->answer() && interval->text() == QLatin1String(c.held);
            // The user types the length over what the box holds.
            interval->selectAll();
            QTest::keyClicks(interval, QString::fromLatin1(c.mended));
            dlg->cmd_Save->click();
            return dlg->result();
        });
        w.cmd_Save_Procedure->click();
        EXPECT_TRUE(refused);
        ASSERT_EQ(stored(), ++saved);
        EXPECT_EQ(db->scalar(QStringLiteral("select %1 from zv.tsl_DatasheetMgr where DatasheetName = ?")
                                 .arg(db->dialect().quoteIdent("Interval")),
                             {QStringLiteral("Bench DMM %1").arg(saved - 1)})
                      .toInt(),
                  QString::fromLatin1(c.mended).toInt());
    }
}

// No to "Do you really want 7 decimal places?", asked by the real box that
// takes the focus from the cell's editor, leaves the step as it was, and
// Save stores it so: resolution, value and limits as stored before.
TEST_P(DesignerDb, NoToManyDecimalPlacesStoresTheStepAsItWas) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    frm_Editor& w = open();
    type(w, 0, Col::TestDesc, "DC volts");
    type(w, 0, Col::TestValue, "3");
    type(w, 0, Col::Units, "V");
    type(w, 0, Col::LowLimit, "2,91");
    type(w, 0, Col::HighLimit, "3,09");
    type(w, 0, Col::Resolution, "3");
    w.cmd_Append_Line->click();
    type(w, 1, Col::TestDesc, "AC volts");
    chooseType(w, 1, ds::Ypasses);
    type(w, 1, Col::TestValue, "Is it on?");
    w.editor().setSaveDialog(namedSave("Places"));
    w.cmd_CheckDS->click();
    ASSERT_TRUE(w.cmd_Save_Procedure->isEnabled());
    w.cmd_Save_Procedure->click();
    ASSERT_EQ(stored(), 1);
    const QString sql = QStringLiteral("select Nominal, Low_Limit, High_Limit, Resolution from zv.tsl_DatasheetDetails "
                                       "where %1 = 0")
                            .arg(db->dialect().quoteIdent("Row"));
    auto row = [&] {
        const platform::RowSet r = db->select(sql);
        QStringList out;
        for (int c = 0; c < 4; ++c) out << r.value(0, c).toString();
        return out;
    };
    const QStringList before = row();
    ASSERT_EQ(before.value(3), "3");

    test::RealBoxPrompter real;
    for (const char* way : {"Return", "Tab", "click"}) {
        SCOPED_TRACE(way);
        real.click(MsgAnswer::No);
        w.Grid->setCurrentCell(0, Col::Resolution);
        w.Grid->setFocus();
        QTest::keyClick(w.Grid, Qt::Key_F2);
        CellEditor* e = w.Grid->openEditor();
        ASSERT_TRUE(e);
        e->selectAll();
        QTest::keyClick(e, '7');
        if (QString(way) == "click") {
            const QRect other = w.Grid->visualRect(w.Grid->model()->index(1, Col::TestDesc));
            QTest::mouseClick(w.Grid->viewport(), Qt::LeftButton, {}, other.center());
        } else {
            QKeyEvent press(QEvent::KeyPress, QString(way) == "Tab" ? Qt::Key_Tab : Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(e, &press);
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(real.tookFocus);
        ASSERT_TRUE(w.Grid->openEditor());
        EXPECT_EQ(w.Grid->openEditor()->text(), "3");
        QTest::keyClick(w.Grid->openEditor(), Qt::Key_Escape);
    }
    EXPECT_EQ(real.messages.size(), 3u);
    // Changed or not, the datasheet is checked and saved again.
    type(w, 1, Col::TestDesc, "AC volts, checked");
    w.cmd_CheckDS->click();
    ASSERT_TRUE(w.cmd_Save_Procedure->isEnabled());
    w.cmd_Save_Procedure->click();
    EXPECT_EQ(db->scalar(QStringLiteral("select SaveCount from zv.tsl_DatasheetMgr")).toInt(), 2);
    EXPECT_EQ(row(), before);
    EXPECT_EQ(real.messages.size(), 3u);
}

// A datasheet typed in German, exported (File > Export Datasheet) and
// copied (Tools > Copy Datasheet), then imported and pasted in English,
// stores every number as the original stored it: the uncertainty with its
// point too (it reached the English laboratory as "0,002 mV").
TEST_P(DesignerDb, NumbersExchangedFromGermanToEnglishAreStoredAsTheOriginalStoredThem) {
    const QString file = tempPath() + QStringLiteral("/from-german.TDS");
    test::switchTo(test::kLanguages[4]);
    core::globals().DecimalSymbol = QStringLiteral(",");
    frm_Editor& w = open();
    type(w, 0, Col::TestDesc, "DC millivolts");
    type(w, 0, Col::TestValue, "10");
    type(w, 0, Col::Units, "mV");
    type(w, 0, Col::LowLimit, "9,99");
    type(w, 0, Col::HighLimit, "10,01");
    type(w, 0, Col::Resolution, "3");
    type(w, 0, Col::TUR, "4,5");
    type(w, 0, Col::Uncertainty, "0,002 mV");
    w.cmd_Append_Line->click();
    type(w, 1, Col::TestDesc, "Leakage");
    chooseType(w, 1, ds::LessThanPasses);
    type(w, 1, Col::TestValue, "0,5");
    type(w, 1, Col::Units, "mA");
    type(w, 1, Col::HighLimit, "0,75");
    type(w, 1, Col::Uncertainty, QString::fromUtf8("\xC2\xB1 1,5 \xC2\xB5" "A"));
    w.editor().setSaveDialog(namedSave("Original"));
    w.cmd_CheckDS->click();
    ASSERT_TRUE(w.cmd_Save_Procedure->isEnabled()) << prompter->messages.size();
    prompter->file(file);
    w.mnuExportDatasheet->trigger();
    w.mnuCopyDS->trigger();
    ASSERT_TRUE(QFileInfo::exists(file));
    w.cmd_Save_Procedure->click();
    ASSERT_EQ(stored(), 1);

    test::switchTo(test::kLanguages[0]);
    core::globals().DecimalSymbol = QStringLiteral(".");
    w.mnuNewDS->trigger();
    prompter->file(file);
    w.mnuImportDatasheet->trigger();
    w.editor().setSaveDialog(namedSave("Imported"));
    w.cmd_CheckDS->click();
    ASSERT_TRUE(w.cmd_Save_Procedure->isEnabled());
    w.cmd_Save_Procedure->click();
    w.mnuNewDS->trigger();
    w.mnuPasteDS->trigger();
    w.editor().setSaveDialog(namedSave("Pasted"));
    w.cmd_CheckDS->click();
    ASSERT_TRUE(w.cmd_Save_Procedure->isEnabled());
    w.cmd_Save_Procedure->click();
    ASSERT_EQ(stored(), 3);
    EXPECT_TRUE(prompter->messages.empty()) << prompter->messages.front().text.toStdString();

    auto rows = [&](const char* name) {
        const platform::RowSet r = db->select(
            QStringLiteral("select d.Nominal, d.Units, d.Low_Limit, d.High_Limit, d.Resolution, d.TUR, d.MeasUnc from "
                           "zv.tsl_DatasheetDetails d join zv.tsl_DatasheetMgr m on m.Datasheet_ID = d.Datasheet_ID "
                           "where m.DatasheetName = ? order by d.%1")
                .arg(db->dialect().quoteIdent("Row")),
            {QString::fromLatin1(name)});
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            for (int c = 0; c < r.columnCount(); ++c) out << (r.value(i, c).isNull() ? "<null>" : r.value(i, c).toString());
        return out;
    };
    const QStringList original = rows("Original");
    EXPECT_EQ(original, QStringList({"10.000", "mV", "9.990", "10.010", "3", "4.5", "0.002 mV", "0.5", "mA", "<null>", "0.75",
                                     "<null>", "<null>", QString::fromUtf8("\xC2\xB1 1.5 \xC2\xB5" "A")}));
    EXPECT_EQ(rows("Imported"), original);
    EXPECT_EQ(rows("Pasted"), original);
}

// An uncertainty typed in German takes the point only in the number it
// opens with: its words are stored as typed, and it shows as typed when
// the datasheet is opened again in German (typed over, it is stored the
// same), and with its point in English. The units and the TUR are stored
// as they always were. Before, every "," of "0,002 mV, k=2" became a
// point ("0.002 mV. k=2").
TEST_P(DesignerDb, AnUncertaintyTypedInGermanKeepsItsWordsAsTyped) {
    const QString pm = QString::fromUtf8("\xC2\xB1 1,5 \xC2\xB5" "A (k=2, ca.)");
    test::switchTo(test::kLanguages[4]);
    core::globals().DecimalSymbol = QStringLiteral(",");
    frm_Editor& w = open();
    type(w, 0, Col::TestDesc, "DC millivolts");
    type(w, 0, Col::TestValue, "10");
    type(w, 0, Col::Units, "mV, DC");
    type(w, 0, Col::LowLimit, "9,99");
    type(w, 0, Col::HighLimit, "10,01");
    type(w, 0, Col::TUR, "4,5");
    type(w, 0, Col::Uncertainty, "0,002 mV, k=2");
    w.cmd_Append_Line->click();
    type(w, 1, Col::TestDesc, "Leakage");
    chooseType(w, 1, ds::LessThanPasses);
    type(w, 1, Col::TestValue, "0,5");
    type(w, 1, Col::Units, "mA");
    type(w, 1, Col::HighLimit, "0,75");
    type(w, 1, Col::Uncertainty, pm);
    auto shown = [](frm_Editor& on, int row, int col) { return on.Grid->model()->index(row, col).data().toString(); };
    EXPECT_EQ(shown(w, 0, Col::Uncertainty), "0,002 mV, k=2");
    EXPECT_EQ(shown(w, 1, Col::Uncertainty), pm);
    w.editor().setSaveDialog(namedSave("Typed in German"));
    w.cmd_CheckDS->click();
    ASSERT_TRUE(w.cmd_Save_Procedure->isEnabled()) << prompter->messages.size();
    w.cmd_Save_Procedure->click();
    ASSERT_EQ(stored(), 1);
    const QString key = w.editor().Current_Datasheet_ID;
    auto storedRows = [&] {
        const platform::RowSet r = db->select(
            QStringLiteral("select Units, TUR, MeasUnc from zv.tsl_DatasheetDetails where Datasheet_ID = ? order by %1")
                .arg(db->dialect().quoteIdent("Row")),
            {key});
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            for (int c = 0; c < r.columnCount(); ++c) out << (r.value(i, c).isNull() ? "<null>" : r.value(i, c).toString());
        return out;
    };
    const QStringList expected = {"mV, DC", "4.5", "0.002 mV, k=2",
                                  "mA", "<null>", QString::fromUtf8("\xC2\xB1 1.5 \xC2\xB5" "A (k=2, ca.)")};
    EXPECT_EQ(storedRows(), expected);

    auto reopen = [&]() -> frm_Editor& {
        frm_Editor& o = open();
        o.editor().setRowChooser([&](const core::ChooserRequest&) {
            return std::optional<core::ChooserResult>(core::ChooserResult{key, QString()});
        });
        o.cmd_OpenDS->click();
        return o;
    };
    frm_Editor& german = reopen();
    EXPECT_EQ(shown(german, 0, Col::Uncertainty), "0,002 mV, k=2");
    EXPECT_EQ(shown(german, 1, Col::Uncertainty), pm);
    EXPECT_EQ(shown(german, 0, Col::TUR), "4,5");
    EXPECT_EQ(shown(german, 0, Col::Units), "mV, DC");
    // Opened for typing and left with Tab: the cell is typed again as shown.
    for (int row : {0, 1}) {
        german.Grid->setCurrentCell(row, Col::Uncertainty);
        german.Grid->setFocus();
        QTest::keyClick(german.Grid, Qt::Key_F2);
        CellEditor* e = german.Grid->openEditor();
        ASSERT_TRUE(e);
        EXPECT_EQ(e->text(), shown(german, row, Col::Uncertainty));
        QTest::keyClick(e, Qt::Key_End);
        QTest::keyClick(e, Qt::Key_Space);
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClick(e, Qt::Key_Tab);
    }
    german.editor().setSaveDialog(namedSave("Typed in German"));
    german.cmd_CheckDS->click();
    ASSERT_TRUE(german.cmd_Save_Procedure->isEnabled()) << prompter->messages.size();
    german.cmd_Save_Procedure->click();
    EXPECT_EQ(storedRows(), expected);

    test::switchTo(test::kLanguages[0]);
    core::globals().DecimalSymbol = QStringLiteral(".");
    frm_Editor& english = reopen();
    EXPECT_EQ(shown(english, 0, Col::Uncertainty), "0.002 mV, k=2");
    EXPECT_EQ(shown(english, 1, Col::Uncertainty), QString::fromUtf8("\xC2\xB1 1.5 \xC2\xB5" "A (k=2, ca.)"));
    EXPECT_EQ(shown(english, 0, Col::TUR), "4.5");
    EXPECT_TRUE(prompter->messages.empty()) << prompter->messages.front().text.toStdString();
}

// A value its cell does not take, from a file (File > Import Datasheet) or
// the clipboard (Tools > Paste Datasheet), is named and refused: the
// designer keeps its datasheet and nothing of it is stored, on both
// engines. Rows without the block are said to hold no steps. A question
// that fits is stored whole.
TEST_P(DesignerDb, AValueItsCellDoesNotTakeIsRefusedByImportAndPaste) {
    frm_Editor& w = open();
    typeValidStep(w);
    w.editor().setSaveDialog(namedSave("Mine"));
    w.cmd_CheckDS->click();
    w.cmd_Save_Procedure->click();
    ASSERT_EQ(stored(), 1);
    const QString q70(70, QLatin1Char('q'));
    auto block = [](const QString& row) {
        return QStringLiteral("Begin Datasheet\r\n 1 \t") + row + QStringLiteral("\r\nEnd Datasheet\r\n");
    };
    const struct {
        QString row;
        const char* line;
    } cases[] = {
        {"Power \t4 \t \t \t" + q70 + " \t \t \t \t \t \t", "Row 1 (1), Test Value: 70 characters, at most 64"},
        {"DC \t1 \t \t \t1 \tV \t0.9 \t1.1 \t999999999 \t \t", "Row 1 (1), Resolution: 999999999 decimal places, at most 15"},
        {"DC \t1 \t \t \t1 \tV \t0.9 \t1.1 \t99999999999999999999 \t \t",
         "Row 1 (1), Resolution: 99999999999999999999 decimal places, at most 15"},
        {"DC \t1 \t \t \t1.00000000000000000001 \tV \t0.9 \t1.1 \t3 \t \t", "Row 1 (1), Test Value: 21 digits, at most 15"},
    };
    const QString file = tempPath() + QStringLiteral("/refused.TDS");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(("Begin Header\r\n Name: Theirs\r\nEnd Header\r\n" + block(c.row)).toLatin1());
        f.close();
        prompter->messages.clear();
        prompter->file(file);
        w.mnuImportDatasheet->trigger();
        ASSERT_EQ(prompter->messages.size(), 1u);
        EXPECT_EQ(prompter->messages[0].text,
                  QStringLiteral("These values go past what their cells take; the file was not imported:\r\n") + c.line);
        EXPECT_EQ(w.editor().stepArray().rows(), 1);
        EXPECT_EQ(w.editor().stepArray().text(0, Col::TestDesc), "DC volts");

        prompter->messages.clear();
        QApplication::clipboard()->setText(block(c.row));
        w.mnuPasteDS->trigger();
        ASSERT_EQ(prompter->messages.size(), 1u);
        EXPECT_EQ(prompter->messages[0].text, QStringLiteral("These values go past what their cells take; nothing was "
                                                             "pasted:\r\n") +
                                                  QString::fromLatin1(c.line).replace("Row 1 ", "Row 2 "));
        EXPECT_EQ(w.editor().stepArray().rows(), 1);
        EXPECT_EQ(w.editor().dsInfo().DatasheetName, "Mine");
    }

    // Rows copied from elsewhere, without the block: said, nothing changes.
    prompter->messages.clear();
    QApplication::clipboard()->setText(QStringLiteral("1\tDC volts\t1\t\t\t10\tV\t9.9\t10.1\t1\t\t"));
    w.mnuPasteDS->trigger();
    ASSERT_EQ(prompter->messages.size(), 1u);
    EXPECT_EQ(prompter->messages[0].text,
              "The clipboard holds no test steps. Paste Datasheet takes the steps between a line \"Begin Datasheet\" "
              "and a line \"End Datasheet\", as Copy Datasheet puts them there.");
    EXPECT_EQ(w.editor().stepArray().rows(), 1);
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from zv.tsl_DatasheetDetails")).toInt(), 1);

    // 64 characters fit: imported, checked, stored whole.
    const QString q64(64, QLatin1Char('q'));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(("Begin Header\r\n Name: Theirs\r\nEnd Header\r\n" +
             block("Power \t4 \t \t \t" + q64 + " \t \t \t \t \t \t"))
                .toLatin1());
    f.close();
    prompter->messages.clear();
    prompter->file(file);
    w.mnuImportDatasheet->trigger();
    EXPECT_TRUE(prompter->messages.empty()) << prompter->messages.front().text.toStdString();
    w.editor().setSaveDialog(namedSave("Theirs"));
    w.cmd_CheckDS->click();
    ASSERT_TRUE(w.cmd_Save_Procedure->isEnabled());
    w.cmd_Save_Procedure->click();
    EXPECT_EQ(db->scalar(QStringLiteral("select d.Nominal from zv.tsl_DatasheetDetails d join zv.tsl_DatasheetMgr m on "
                                        "m.Datasheet_ID = d.Datasheet_ID where m.DatasheetName = 'Theirs'"))
                  .toString(),
              q64);
}

// The Save button shows the save-datasheet dialog; what is typed there is
// stored with the steps, and Cancel there stores nothing.
TEST_P(DesignerDb, SaveGoesThroughTheSaveDatasheetDialog) {
    frm_Editor& w = open();
    typeValidStep(w);
    w.cmd_CheckDS->click();
    ASSERT_TRUE(w.cmd_Save_Procedure->isEnabled());
    prompter->onDialog([](QDialog& d) {
        auto* dlg = qobject_cast<library::frm_Save_DS*>(&d);
        if (!dlg) return int(QDialog::Rejected);
        dlg->cmd_Cancel->click();
        return dlg->result();
    });
    w.cmd_Save_Procedure->click();
    EXPECT_EQ(stored(), 0);
    // As after every save: checked again before the next one.
    EXPECT_FALSE(w.cmd_Save_Procedure->isEnabled());
    EXPECT_TRUE(w.editor().IsDirty);
    type(w, 0, Col::TestDesc, "DC volts, 10 V range");
    w.cmd_CheckDS->click();
    ASSERT_TRUE(w.cmd_Save_Procedure->isEnabled());

    prompter->onDialog([](QDialog& d) {
        auto* dlg = qobject_cast<library::frm_Save_DS*>(&d);
        if (!dlg) return int(QDialog::Rejected);
        dlg->tbPic_1[0]->setText(QStringLiteral("Bench DMM"));
        dlg->tbPic_1[1]->setText(QStringLiteral("Drevant"));
        dlg->tbPic_1[2]->setText(QStringLiteral("7Q31"));
        dlg->cmd_Save->click();
        return dlg->result();
    });
    w.cmd_Save_Procedure->click();
    ASSERT_EQ(stored(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("select DatasheetName from zv.tsl_DatasheetMgr")).toString(), "Bench DMM");
    EXPECT_EQ(db->scalar(QStringLiteral("select Manufacturer from zv.tsl_DatasheetMgr")).toString(), "Drevant");
    EXPECT_EQ(db->scalar(QStringLiteral("select Test_Desc from zv.tsl_DatasheetDetails")).toString(),
              "DC volts, 10 V range");
    EXPECT_FALSE(w.editor().IsDirty);
    EXPECT_EQ(w.windowTitle(), "Datasheet Designer [bench dmm]");
}

// Save As by its keys (Alt+F, A), a new name typed in the dialog and OK:
// the keys go on in the grid, on the cell they left, as after the
// plain save.
TEST_P(DesignerDb, AfterSaveAsTheGridHasTheFocus) {
    frm_Editor& w = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    typeValidStep(w);
    w.cmd_CheckDS->click();
    w.editor().setSaveDialog(namedSave("First"));
    w.cmd_Save_Procedure->click();
    ASSERT_EQ(stored(), 1);
    w.editor().setSaveDialog(library::saveDialog(&w));
    w.Grid->setCurrentCell(0, Col::Units);
    w.Grid->setFocus();
    ASSERT_TRUE(w.mnuSaveAs->isEnabled());
    bool saved = false;
    prompter->onDialog([&](QDialog& d) {
        auto* dlg = qobject_cast<library::frm_Save_DS*>(&d);
        if (!dlg) return int(QDialog::Rejected);
        QApplication::setActiveWindow(dlg);
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
        QLineEdit* name = dlg->tbPic_1[0];
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, "Second");
        dlg->cmd_Save->click();
        saved = true;
        return dlg->result();
    });
    QTest::keyClick(&w, Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(w.mnuFile->isVisible());
    QTest::keyClick(w.mnuFile, Qt::Key_A);
    QCoreApplication::processEvents();
    // The dialog gone, the designer is the active window again.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_TRUE(saved);
    EXPECT_EQ(stored(), 2);
    QWidget* f = QApplication::focusWidget();
    EXPECT_EQ(f, w.Grid) << (f ? (f->objectName() + " " + f->metaObject()->className()).toStdString() : "none");
    EXPECT_EQ(w.Grid->currentRow(), 0);
    EXPECT_EQ(w.Grid->currentColumn(), Col::Units);
}

// Cancel at the delete question changes nothing: a saved example stays
// unchanged (Check stays off, closing asks nothing), with Auto-Renumber on
// or off and by the button or Ctrl+D; OK deletes the step and marks it.
TEST_P(DesignerDb, ACancelledDeleteLeavesTheSavedDatasheetUnchanged) {
    struct Case {
        bool autoRenumber;
        bool byKey;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "auto-renumber " << c.autoRenumber << ", Ctrl+D " << c.byKey);
        core::appOptions().AutoRenumber = c.autoRenumber;
        frm_Editor& w = open();
        w.editor().setSaveDialog(namedSave(QStringLiteral("Gauge %1%2").arg(c.autoRenumber).arg(c.byKey)));
        w.mnuExample[3]->trigger();   // Pressure Gauge
        w.cmd_CheckDS->click();
        ASSERT_TRUE(w.cmd_Save_Procedure->isEnabled());
        w.cmd_Save_Procedure->click();
        ASSERT_FALSE(w.editor().IsDirty);
        ASSERT_FALSE(w.cmd_CheckDS->isEnabled());
        const ds::StepArray before = w.designer().steps();
        const int row = 2;
        const QString label = w.editor().shownText(row, Col::TestStep);

        // A click on the row, Delete, Cancel.
        const QRect cell = w.Grid->visualRect(w.Grid->model()->index(row, Col::TestDesc));
        QTest::mouseClick(w.Grid->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_EQ(w.Grid->currentRow(), row);
        prompter->messages.clear();
        prompter->answer(MsgAnswer::Cancel);
        if (c.byKey) QTest::keyClick(w.Grid, Qt::Key_D, Qt::ControlModifier);
        else w.cmd_Delete_line->click();
        ASSERT_EQ(prompter->messages.size(), 1u);
        EXPECT_EQ(prompter->messages[0].text, "Really delete test \"" + label + "\"?");
        ASSERT_EQ(w.designer().steps().rows(), before.rows());
        for (int r = 0; r < before.rows(); ++r)
            for (int col = 0; col <= Col::Uncertainty; ++col)
                EXPECT_EQ(w.designer().steps().text(r, col), before.text(r, col)) << r << " " << col;
        EXPECT_FALSE(w.editor().IsDirty);
        EXPECT_FALSE(w.cmd_CheckDS->isEnabled());
        EXPECT_FALSE(w.mnuCheck->isEnabled());

        // OK deletes the step: the datasheet has changed.
        prompter->answer(MsgAnswer::OK);
        w.cmd_Delete_line->click();
        EXPECT_EQ(w.designer().steps().rows(), before.rows() - 1);
        EXPECT_TRUE(w.editor().IsDirty);
        EXPECT_TRUE(w.cmd_CheckDS->isEnabled());
        w.editor().IsDirty = false;
    }
}

// After Cancel the window closes without a question.
TEST_P(DesignerDb, ClosingAfterACancelledDeleteAsksNothing) {
    frm_Editor& w = open();
    w.editor().setSaveDialog(namedSave(QStringLiteral("Gauge")));
    w.mnuExample[3]->trigger();
    w.cmd_CheckDS->click();
    w.cmd_Save_Procedure->click();
    ASSERT_FALSE(w.editor().IsDirty);
    w.Grid->setCurrentCell(1, Col::TestDesc);
    prompter->answer(MsgAnswer::Cancel);
    w.cmd_Delete_line->click();
    prompter->messages.clear();
    w.mnuExit->trigger();
    EXPECT_TRUE(prompter->messages.empty());
    EXPECT_FALSE(w.isVisible());
}

// An Open whose load fails after the datasheet was chosen leaves a new
// datasheet that was never stored, of the type the Transducer button shows:
// no save stores what was not read over the chosen datasheet (nor over the
// one shown before), neither the Save button, which asks nothing for a
// stored datasheet, nor the Save menu.
TEST_P(DesignerDb, AFailedOpenLeavesANewDatasheetSoNoSaveReplacesTheChosenOne) {
    ds::demo::writeDemoDatasheets(*db);
    auto load = [&](const QString& name) {
        ds::LoadResult r = ds::DatasheetStore(*db).loadByName(name);
        EXPECT_TRUE(r.datasheet) << name.toStdString();
        return r.datasheet.value_or(ds::Datasheet{});
    };
    enum class Fault { StepsRefused, HeaderRefused, DocumentRefused, NoSteps };
    const struct {
        const char* name;
        Fault fault;
        QString chosen;
        // Before the Open: the datasheet opened first (none: a new one), and
        // the Transducer button clicked.
        QString shownBefore;
        bool clickTransducer;
    } cases[] = {
        {"the steps' read refused", Fault::StepsRefused, ds::demo::kTransmitter, {}, false},
        {"the header's read refused", Fault::HeaderRefused, ds::demo::kMultimeter, {}, true},
        {"the instruction document's title refused", Fault::DocumentRefused, ds::demo::kThermometer,
         ds::demo::kMultimeter, false},
        {"no steps stored", Fault::NoSteps, ds::demo::kOscilloscope, ds::demo::kTransmitter, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ds::Datasheet before = load(c.chosen);
        const ds::Datasheet shownBefore = c.shownBefore.isEmpty() ? ds::Datasheet{} : load(c.shownBefore);
        frm_Editor& w = open();
        int dialogs = 0;
        const QString name = QStringLiteral("After ") + QString::fromLatin1(c.name);
        w.editor().setSaveDialog(namedSave(name, &dialogs));
        if (!c.shownBefore.isEmpty()) {
            w.editor().setRowChooser([&](const core::ChooserRequest&) {
                return std::optional<core::ChooserResult>(core::ChooserResult{shownBefore.key, QString()});
            });
            w.cmd_OpenDS->click();
            ASSERT_EQ(w.editor().Current_Datasheet_ID.toStdString(), shownBefore.key.toStdString());
        }
        if (c.clickTransducer) QTest::mouseClick(w.chk_Transducer, Qt::LeftButton);
        const bool transducer = w.chk_Transducer->isChecked();

        // The load fails once the datasheet is chosen.
        const char* refused = c.fault == Fault::StepsRefused      ? "from zv.tsl_DatasheetDetails"
                              : c.fault == Fault::HeaderRefused   ? "from zv.tsl_DatasheetMgr"
                              : c.fault == Fault::DocumentRefused ? "from zv.TSL_Documents"
                                                                  : nullptr;
        w.editor().setRowChooser([&](const core::ChooserRequest&) {
            if (refused) {
                db->setBeforeStatement([&](const QString& sql) {
                    if (!sql.contains(QLatin1String(refused), Qt::CaseInsensitive)) return;
                    db->setBeforeStatement(nullptr);
                    db->failAtStatement(1);
                });
            } else {
                db->exec(QStringLiteral("delete from zv.tsl_DatasheetDetails where Datasheet_ID = ?"), {before.key});
            }
            return std::optional<core::ChooserResult>(core::ChooserResult{before.key, QString()});
        });
        prompter->errorWindows.clear();
        prompter->messages.clear();
        w.cmd_OpenDS->click();
        db->setBeforeStatement(nullptr);
        EXPECT_EQ(prompter->errorWindows.size(), refused ? 1 : 0) << prompter->errorWindows.join('\n').toStdString();

        // A new datasheet: no key, nothing to store it over, one blank step.
        EXPECT_EQ(w.editor().Current_Datasheet_ID.toStdString(), "");
        EXPECT_FALSE(w.mnuSave->isEnabled());
        EXPECT_FALSE(w.mnuSaveAs->isEnabled());
        EXPECT_FALSE(w.cmd_Save_Procedure->isEnabled());
        EXPECT_FALSE(w.editor().IsDirty);
        EXPECT_TRUE(w.editor().BlankDataSheet());
        EXPECT_EQ(w.windowTitle(), "Datasheet Designer []");
        EXPECT_EQ(w.editor().instLink().InstType, ds::InstNone);
        // Of the type the button shows, with its columns.
        EXPECT_EQ(w.chk_Transducer->isChecked(), transducer);
        EXPECT_EQ(w.editor().dsInfo().DataSheetType, transducer ? 1 : 0);
        EXPECT_EQ(w.Grid->isColumnHidden(Col::InputValue), !transducer);

        // File > Save, were it offered; then a step designed, checked and
        // saved with the Save button.
        if (w.mnuSave->isEnabled()) w.mnuSave->trigger();
        typeValidStep(w);
        if (transducer) {
            type(w, 0, Col::InputValue, "4");
            type(w, 0, Col::InputUnits, "mA");
        }
        w.cmd_CheckDS->click();
        EXPECT_TRUE(w.cmd_Save_Procedure->isEnabled());
        if (w.cmd_Save_Procedure->isEnabled()) w.cmd_Save_Procedure->click();

        // The chosen datasheet and the one shown before are as they were
        // stored (the one whose steps were gone still has none).
        for (const ds::Datasheet* d : {&before, &shownBefore}) {
            if (d->key.isEmpty()) continue;
            SCOPED_TRACE(d->header.DatasheetName.toStdString());
            const ds::LoadResult now = ds::DatasheetStore(*db).loadByKey(d->key);
            ASSERT_TRUE(now.datasheet);
            EXPECT_EQ(now.datasheet->header, d->header) << now.datasheet->header.DatasheetName.toStdString();
            EXPECT_EQ(now.datasheet->link, d->link);
            if (d == &before && c.fault == Fault::NoSteps) EXPECT_TRUE(now.datasheet->steps.isEmpty());
            else EXPECT_TRUE(now.datasheet->steps == d->steps);
        }
        // What was designed is a new datasheet, named in the save dialog.
        EXPECT_EQ(dialogs, 1);
        EXPECT_FALSE(w.editor().IsDirty);
        EXPECT_NE(w.editor().Current_Datasheet_ID.toStdString(), before.key.toStdString());
        EXPECT_NE(w.editor().Current_Datasheet_ID.toStdString(), shownBefore.key.toStdString());
        const ds::LoadResult saved = ds::DatasheetStore(*db).loadByKey(w.editor().Current_Datasheet_ID);
        ASSERT_TRUE(saved.datasheet);
        EXPECT_EQ(saved.datasheet->header.DatasheetName, name);
        EXPECT_EQ(saved.datasheet->header.DataSheetType, transducer ? 1 : 0);
    }
}

// File > Export Datasheet by its keys, as the user reaches it.
void exportByKeys(frm_Editor& w) {
    const std::optional<Qt::Key> file = test::altKey(w.mnuFile->title());
    const std::optional<Qt::Key> item = test::altKey(w.mnuExportDatasheet->text());
    ASSERT_TRUE(file && item);
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, *file, Qt::AltModifier);
    ASSERT_TRUE(w.mnuFile->isVisible());
    QTest::keyClick(w.mnuFile, *item);
    QCoreApplication::processEvents();
}

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// An export over a file on a full disk (a file system with no room left,
// where one can be mounted, and a file-size limit) leaves that file whole,
// leaves nothing of its own in the folder, and says so in the user's
// language, naming the file and the cause (no error window); with room the
// same export replaces the file. The name typed without ".TDS" is the file
// of the full name, asked about first.
TEST_P(DesignerDb, AnExportOnAFullDiskLeavesTheFileThatWasThereAndSaysWhy) {
    const QByteArray earlier = "Begin Header\r\n Name: earlier export\r\nEnd Header\r\n";
    // Pictures of the message (TESSALY_GRAB_DIR) on a full disk where there can be one.
    const bool canMount = test::FullDisk::canMount();
    for (const test::Language& language : {test::kLanguages[0], test::kLanguages[4]}) {
        test::switchTo(language);
        for (const test::FullDisk::Way way : test::FullDisk::kWays) {
            QTemporaryDir tmp;
            test::FullDisk disk(way, tmp.path(), 64);
            SCOPED_TRACE(std::string(language.name) + ", " + disk.name());
            if (!disk.ok()) continue;
            const QString folder = disk.folder();
            const QString exported = disk.filePath(QStringLiteral("bench.TDS"));
            QFile f(exported);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(earlier);
            f.close();
            frm_Editor& w = open();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
            typeValidStep(w);
            w.cmd_CheckDS->click();
            ASSERT_TRUE(w.mnuExportDatasheet->isEnabled());
            prompter->messages.clear();
            prompter->file(disk.filePath(QStringLiteral("bench")));
            prompter->answer(MsgAnswer::Yes);
            disk.whileFull([&] { exportByKeys(w); });
            QStringList said;
            for (const auto& m : prompter->messages) said << m.text;
            ASSERT_EQ(prompter->messages.size(), 2u) << said.join('|').toStdString();
            const bool german = language.column == 4;
            const bool full = disk.isFileSystem();
            EXPECT_EQ(prompter->messages[0].text,
                      exported + (german ? QString::fromUtf8(" ist bereits vorhanden.\r\nMöchten Sie die Datei ersetzen?")
                                         : QStringLiteral(" already exists.\r\nDo you want to replace it?")));
            const char* cause = german ? (full ? "der Datenträger ist voll" : "die Datei würde größer, als das System zulässt")
                                       : (full ? "the disk is full" : "the file would be larger than the system allows");
            EXPECT_EQ(prompter->messages[1].text.toStdString(),
                      QString::fromUtf8(german ? "Die Datei %1 kann nicht geschrieben werden: %2"
                                               : "The file %1 cannot be written: %2")
                          .arg(exported, QString::fromUtf8(cause))
                          .toStdString());
            EXPECT_EQ(prompter->messages[1].icon, platform::MsgIcon::Exclamation);
            if (full || !canMount) test::grabMessage(prompter->messages[1], QStringLiteral("export-on-a-full-disk"), language);
            EXPECT_TRUE(prompter->dialogTitles.isEmpty()) << prompter->dialogTitles.join(',').toStdString();
            EXPECT_EQ(contentsOf(exported), earlier);
            EXPECT_EQ(filesIn(folder), QStringList{"bench.TDS"});

            // With room again.
            prompter->messages.clear();
            prompter->file(disk.filePath(QStringLiteral("bench")));
            prompter->answer(MsgAnswer::Yes);
            exportByKeys(w);
            EXPECT_EQ(prompter->messages.size(), 1u);
            EXPECT_TRUE(contentsOf(exported).contains("DC volts"));
            EXPECT_EQ(filesIn(folder), QStringList{"bench.TDS"});
            w.editor().IsDirty = false;
            w.close();
        }
    }
}

// The export's file is chosen as every file the program writes for the
// user: a name without ".TDS" takes it (Import lists *.TDS) and is made
// without a question; the file of the full name is asked about through the
// program's own question, whose No opens the chooser again on the name; a
// name that ends in ".tds" keeps it; a folder this account may not write is
// refused with the reason and chosen again (no Qt question, no bare
// "Permission denied").
TEST_P(DesignerDb, AnExportTakesItsSuffixAndAsksAboutTheFileItWillWrite) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    frm_Editor& w = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    typeValidStep(w);
    w.cmd_CheckDS->click();
    prompter->messages.clear();

    prompter->file(dir.filePath("fresh"));
    exportByKeys(w);
    EXPECT_TRUE(prompter->messages.empty());
    ASSERT_EQ(prompter->fileRequests.size(), 1u);
    EXPECT_FALSE(prompter->fileRequests[0].confirmReplace) << "the program asks, about the file it writes";
    EXPECT_EQ(dir.entryList(QDir::Files), QStringList{"fresh.TDS"});
    const QByteArray first = contentsOf(dir.filePath("fresh.TDS"));
    EXPECT_TRUE(first.contains("DC volts"));

    // The file of the full name: No, and the chooser opens again on it.
    type(w, 0, Col::TestDesc, "AC volts");
    w.cmd_CheckDS->click();
    prompter->fileRequests.clear();
    prompter->file(dir.filePath("fresh")).answer(MsgAnswer::No).file(QString());
    exportByKeys(w);
    ASSERT_EQ(prompter->messages.size(), 1u);
    EXPECT_EQ(prompter->messages[0].text, dir.filePath("fresh.TDS") + " already exists.\r\nDo you want to replace it?");
    EXPECT_EQ(prompter->messages[0].buttons, platform::MsgButtons::YesNo);
    ASSERT_EQ(prompter->fileRequests.size(), 2u);
    EXPECT_EQ(prompter->fileRequests[1].defaultName, "fresh.TDS");
    EXPECT_EQ(contentsOf(dir.filePath("fresh.TDS")), first);
    // Yes replaces it.
    prompter->messages.clear();
    prompter->file(dir.filePath("fresh")).answer(MsgAnswer::Yes);
    exportByKeys(w);
    EXPECT_EQ(prompter->messages.size(), 1u);
    EXPECT_TRUE(contentsOf(dir.filePath("fresh.TDS")).contains("AC volts"));

    prompter->messages.clear();
    prompter->file(dir.filePath("lower.tds"));
    exportByKeys(w);
    EXPECT_TRUE(prompter->messages.empty());
    EXPECT_EQ(dir.entryList(QDir::Files), (QStringList{"fresh.TDS", "lower.tds"}));

    // A folder this account may not write.
    ASSERT_TRUE(dir.mkdir("locked"));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("locked")).constData(), 0555), 0);
    prompter->messages.clear();
    prompter->fileRequests.clear();
    prompter->file(dir.filePath("locked/x")).file(QString());
    {
        const test::WithoutRootsOverride asAUser;
        ASSERT_TRUE(asAUser.ok());
        exportByKeys(w);
    }
    ASSERT_EQ(prompter->messages.size(), 1u);
    EXPECT_EQ(prompter->messages[0].text, QStringLiteral("The file %1 cannot be written: this account may not write in its "
                                                         "folder %2. Choose another folder.")
                                              .arg(dir.filePath("locked/x.TDS"), dir.filePath("locked")));
    EXPECT_EQ(prompter->fileRequests.size(), 2u);
    EXPECT_TRUE(QDir(dir.filePath("locked")).isEmpty());
    EXPECT_TRUE(prompter->dialogTitles.isEmpty()) << prompter->dialogTitles.join(',').toStdString();
}

TEST_P(DesignerDb, AutoRenumberIsStoredForEveryone) {
    frm_Editor& w = open();
    type(w, 0, Col::TestDesc, "x");
    w.cmd_Append_Line->click();
    EXPECT_FALSE(w.mnuAutoRenumber->isChecked());
    w.mnuAutoRenumber->trigger();
    EXPECT_TRUE(w.mnuAutoRenumber->isChecked());
    EXPECT_TRUE(core::appOptions().AutoRenumber);
    EXPECT_EQ(storedAutoRenumber().toInt(), 1);
    EXPECT_EQ(w.editor().shownText(1, Col::TestStep), "1.01");   // renumbered at once
    w.mnuAutoRenumber->trigger();
    EXPECT_FALSE(w.mnuAutoRenumber->isChecked());
    EXPECT_FALSE(core::appOptions().AutoRenumber);
    EXPECT_EQ(storedAutoRenumber().toInt(), 0);
    EXPECT_TRUE(prompter->messages.empty());

    // A value that cannot be stored is said, and nothing changes.
    db->failAtStatement(1);
    w.mnuAutoRenumber->trigger();
    db->failAtStatement(0);
    ASSERT_EQ(prompter->messages.size(), 1u);
    EXPECT_EQ(prompter->messages[0].text, "Error Setting AutoRenumber.");
    EXPECT_EQ(prompter->messages[0].title, "Tessaly");
    EXPECT_FALSE(w.mnuAutoRenumber->isChecked());
    EXPECT_FALSE(core::appOptions().AutoRenumber);
    EXPECT_EQ(storedAutoRenumber().toInt(), 0);
}

// The designer on a server of the test's own, which it stops and starts.
class DesignerServerRestart : public test::OnOwnServer<DesignerDb> {};

// Save with the server stopped: the one message says that the datasheet
// was not saved because the database server cannot be reached, with the
// data source and the server and port it names; the window keeps its work,
// and once the server is back the closing question's Yes stores it.
TEST_P(DesignerServerRestart, ASaveWithTheServerAwayNamesItsDataSourceServerAndPort) {
    core::session().LoginDSN = dsn();
    frm_Editor& w = open();
    typeValidStep(w);
    w.editor().setSaveDialog(namedSave("Bench meter"));
    w.cmd_CheckDS->click();
    ASSERT_TRUE(w.cmd_Save_Procedure->isEnabled());
    prompter->messages.clear();
    ASSERT_TRUE(cluster.stopServer());
    w.cmd_Save_Procedure->click();
    EXPECT_TRUE(prompter->errorWindows.isEmpty()) << prompter->errorWindows.join('|').toStdString();
    ASSERT_EQ(prompter->messages.size(), 1u);
    const platform::DataSource server = platform::parseConnInfo(cluster.connInfo()).server;
    EXPECT_EQ(prompter->messages[0].text.toStdString(),
              QString("Unable to save the datasheet.\r\n\r\nThe database server cannot be reached: what was asked of "
                      "it was not done. Once it answers again, the program connects to it again by itself, without a "
                      "new log-on.\r\n\r\nBe sure that the database server has been started.\r\n\r\nThe data "
                      "source \"%1\" names the database server %2, port %3, which does not answer.")
                  .arg(core::session().MainConnection->dataSource().name.isEmpty()
                           ? dsn()
                           : core::session().MainConnection->dataSource().name,
                       server.host)
                  .arg(server.port)
                  .toStdString());
    EXPECT_TRUE(w.editor().IsDirty);
    ASSERT_TRUE(cluster.startServer());
    // Closed, its question's Yes saves it.
    prompter->answer(MsgAnswer::Yes);
    w.close();
    EXPECT_EQ(stored(), 1);
    EXPECT_FALSE(w.isVisible());
}

// The server gone at a Save (stopped as a restart stops it) and back.
TEST_P(DesignerServerRestart, AFailedSaveKeepsItsCommandsAndSavesOnceTheServerIsBack) {
    core::session().LoginDSN = dsn();
    aFailedSaveKeepsItsCommands([this] { ASSERT_TRUE(cluster.stopServer()); },
                                [this] { ASSERT_TRUE(cluster.startServer()); });
}

// The database file held by another program's write at a Save, and free
// again.
TEST_P(DesignerDb, AFailedSaveKeepsItsCommandsAndSavesOnceTheDatabaseIsFree) {
    if (isPostgres()) GTEST_SKIP() << "the server queues writers without a time limit (its own test stops the server)";
    platform::Database::setBusyRetryTime(300);
    const auto retryBack = qScopeGuard([] { platform::Database::setBusyRetryTime(0); });
    db->setBusyTimeout(100);
    const std::shared_ptr<platform::Database> other = connectAs("zv", "zv");
    ASSERT_TRUE(other);
    std::optional<platform::Transaction> held;
    aFailedSaveKeepsItsCommands(
        [&] {
            held.emplace(other->begin());
            other->exec(QStringLiteral("update zv.tsl_Options set AutoRenumber = AutoRenumber"));
        },
        [&] {
            held->commit();
            held.reset();
        });
}

// A datasheet written outside the program with an interval type and test
// types the designer does not offer: Save As names each step's type instead
// of writing it as a blank line or without its limits, and stores nothing;
// once the types are chosen, the save dialog names the interval type
// instead of taking it for "M", and stores the datasheet once one is chosen.
TEST_P(DesignerDb, SaveAsNamesTheStoredValuesItCannotKeep) {
    ds::Datasheet d;
    d.key = QStringLiteral("{D0000000-0000-4000-8000-000000000107}");
    d.header.DatasheetName = QStringLiteral("Written elsewhere");
    d.steps.redim(3);
    for (int r = 0; r < 3; ++r) {
        d.steps.set(r, Col::TestType, 1);
        d.steps.set(r, Col::TestStep, QString::number(r + 1));
        d.steps.set(r, Col::TestDesc, QStringLiteral("DC volts"));
        d.steps.set(r, Col::TestValue, QStringLiteral("10"));
        d.steps.set(r, Col::Units, QStringLiteral("V"));
        d.steps.set(r, Col::LowLimit, QStringLiteral("9.9"));
        d.steps.set(r, Col::HighLimit, QStringLiteral("10.1"));
    }
    ASSERT_TRUE(ds::DatasheetStore(*db).save(d, {}).ok());
    const QString row = db->dialect().quoteIdent(QStringLiteral("Row"));
    const QString intervalType = db->dialect().quoteIdent(QStringLiteral("Interval Type"));
    db->exec(QStringLiteral("update zv.tsl_DatasheetMgr set %1 = 'X'").arg(intervalType));
    db->exec(QStringLiteral("update zv.tsl_DatasheetDetails set Test_Type = -1 where %1 = 1").arg(row));
    db->exec(QStringLiteral("update zv.tsl_DatasheetDetails set Test_Type = 10 where %1 = 2").arg(row));

    frm_Editor& w = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.editor().setRowChooser([&](const core::ChooserRequest&) {
        return std::optional<core::ChooserResult>(core::ChooserResult{d.key, QString()});
    });
    w.cmd_OpenDS->click();
    ASSERT_EQ(w.editor().Current_Datasheet_ID, d.key);
    ASSERT_TRUE(w.mnuSaveAs->isEnabled());
    w.editor().setSaveDialog(library::saveDialog(&w));
    prompter->messages.clear();
    // Named before the dialog would open (none is answered here).
    int dialogs = 0;
    w.mnuSaveAs->trigger();
    ASSERT_EQ(prompter->messages.size(), 1u);
    EXPECT_EQ(prompter->messages[0].text,
              QStringLiteral("Unable to save the datasheet.\r\n\r\nThese steps were stored with a test type that is "
                             "none of the ten, and would be saved as other steps. Choose a test type for each:\r\n"
                             "Row 2 (2), Test Type: \"-1\" is no test type\r\n"
                             "Row 3 (3), Test Type: \"10\" is no test type"));
    EXPECT_EQ(stored(), 1);

    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.Grid->setFocus();
    chooseType(w, 1, 0);
    chooseType(w, 2, 7);
    w.cmd_CheckDS->click();
    ASSERT_TRUE(w.mnuSaveAs->isEnabled());
    prompter->messages.clear();
    prompter->onDialog([&](QDialog& dlgBox) {
        auto* dlg = qobject_cast<library::frm_Save_DS*>(&dlgBox);
        if (!dlg) return int(QDialog::Rejected);
        ++dialogs;
        EXPECT_EQ(dlg->LB_Int_Type->currentIndex(), -1) << "no type is taken for M";
        QLineEdit* name = dlg->tbPic_1[0];
        name->selectAll();
        QTest::keyClicks(name, "Mended here");
        dlg->cmd_Save->click();
        EXPECT_FALSE(dlg->result() == QDialog::Accepted);
        EXPECT_EQ(prompter->messages.size(), 1u);
        if (!prompter->messages.empty())
            EXPECT_EQ(prompter->messages.back().text,
                      QStringLiteral("The datasheet's interval type \"X\" is none of D, W, M and U: choose one."));
        dlg->LB_Int_Type->setCurrentText(QStringLiteral("W"));
        dlg->cmd_Save->click();
        return dlg->result();
    });
    w.mnuSaveAs->trigger();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(stored(), 2);
    EXPECT_EQ(db->scalar(QStringLiteral("select %1 from zv.tsl_DatasheetMgr where %2 = 'Mended here'")
                             .arg(intervalType, db->dialect().quoteIdent(QStringLiteral("DatasheetName"))))
                  .toString()
                  .trimmed(),
              QStringLiteral("W"));
}

// The cells' rule walked in French by the keys and the mouse: 3 typed in
// Low Limit and Return, then 5 typed in High Limit, is a high limit of 5
// (it was 45); F2 on the Test Value and ",5" typed adds to it; a
// double-click on the Units and "A" typed adds to them. Check passes on
// what the cells show, and Save stores it.
TEST_P(DesignerDb, CheckAndSaveHoldWhatTheCellsShowedAsTheyWereEntered) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    frm_Editor& w = open();
    type(w, 0, Col::TestDesc, "DC volts");
    type(w, 0, Col::TestValue, "4");
    type(w, 0, Col::Units, "m");
    type(w, 0, Col::HighLimit, "4");
    const auto centre = [&](int col) { return w.Grid->visualRect(w.Grid->model()->index(0, col)).center(); };
    const auto typeKeys = [&](const QString& keys) {
        for (const QChar ch : keys)
            QTest::keyClick(w.Grid->openEditor() ? static_cast<QWidget*>(w.Grid->openEditor()) : w.Grid, ch.toLatin1());
    };
    // A click on Low Limit, 3, Return: the cursor in High Limit, typed over.
    QTest::mouseClick(w.Grid->viewport(), Qt::LeftButton, {}, centre(Col::LowLimit));
    typeKeys("3");
    QTest::keyClick(w.Grid->openEditor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(w.Grid->currentColumn(), Col::HighLimit);
    typeKeys("5");
    ASSERT_TRUE(w.Grid->openEditor());
    EXPECT_EQ(w.Grid->openEditor()->text(), "5");
    QTest::keyClick(w.Grid->openEditor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // F2 on the Test Value: ",5" after the 4.
    w.Grid->setCurrentCell(0, Col::TestValue);
    w.Grid->setFocus();
    QTest::keyClick(w.Grid, Qt::Key_F2);
    typeKeys(",5");
    EXPECT_EQ(w.Grid->openEditor()->text(), "4,5");
    QTest::keyClick(w.Grid->openEditor(), Qt::Key_Tab);
    // A double-click on the Units: "A" after the m.
    QTest::mouseClick(w.Grid->viewport(), Qt::LeftButton, {}, centre(Col::TestDesc));
    QTest::mouseClick(w.Grid->viewport(), Qt::LeftButton, {}, centre(Col::Units));
    QTest::mouseDClick(w.Grid->viewport(), Qt::LeftButton, {}, centre(Col::Units));
    typeKeys("A");
    ASSERT_TRUE(w.Grid->openEditor());
    EXPECT_EQ(w.Grid->openEditor()->text(), "mA");
    QTest::keyClick(w.Grid->openEditor(), Qt::Key_Tab);
    EXPECT_EQ(w.editor().shownText(0, Col::LowLimit), "3");
    EXPECT_EQ(w.editor().shownText(0, Col::HighLimit), "5");
    EXPECT_EQ(w.editor().shownText(0, Col::TestValue), "4,5");
    EXPECT_EQ(w.editor().shownText(0, Col::Units), "mA");
    w.editor().setSaveDialog(namedSave("As entered"));
    w.cmd_CheckDS->click();
    EXPECT_TRUE(prompter->messages.empty()) << prompter->messages.front().text.toStdString();
    ASSERT_TRUE(w.cmd_Save_Procedure->isEnabled());
    w.cmd_Save_Procedure->click();
    ASSERT_EQ(stored(), 1);
    const platform::RowSet r =
        db->select(QStringLiteral("select Nominal, Units, Low_Limit, High_Limit from zv.tsl_DatasheetDetails"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, 0).toString(), "4.5");
    EXPECT_EQ(r.value(0, 1).toString(), "mA");
    EXPECT_EQ(r.value(0, 2).toString(), "3");
    EXPECT_EQ(r.value(0, 3).toString(), "5");
}

TSL_DB_TEST_SUITE(DesignerDb);
TSL_DB_TEST_SUITE(DesignerServerRestart);

} // namespace
