// The main window's deletion commands: choice, question, deletion, messages,
// and the toolbar and rights on every way out.
#include "core/main_window_actions.h"
#include "library/ui/deletion_commands.h"
#include "library_fixture.h"
#include "platform/database.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::library;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::ScriptedPrompter;

namespace {

class DeletionCommandTest : public test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        if (IsSkipped()) return;
        add({"DMM 4-wire", "Fluke", "87V"});
        add({"Scope check", "Tektronix", ""});
        add({"Bare", QVariant(), QVariant()});
        owner->exec("INSERT INTO zv.TSL_Documents (Document_ID, Title) VALUES (?, ?)", {docA, "Warm-up"});
        owner->exec("INSERT INTO zv.TSL_Documents (Document_ID, Title) VALUES (?, ?)", {docB, "Safety"});
        owner->exec("INSERT INTO zv.TSL_Documents (Document_ID, Title) VALUES (?, ?)", {docC, "Cleaning"});
        logOn("level5", "5", "ZV");
        core::session().UserTaskPermission = "0";
        // The main window's toolbar and rights, as calls.
        core::mainWindowActions().toolbarEnabled = [this](bool on) { calls << (on ? "toolbar on" : "toolbar off"); };
        core::mainWindowActions().getTasks = [this] { calls << "GetTasks"; };
    }
    // A chooser that picks the rows whose first column holds the given texts
    // (none: cancelled).
    core::RowChooser chooser(const QStringList& firstColumns) {
        return [this, firstColumns](const core::ChooserRequest& req) -> std::optional<core::ChooserResult> {
            requests.push_back(req);
            const platform::RowSet rows = core::session().MainConnection->select(req.sql, req.params);
            QStringList keys, chosen;
            for (int r = 0; r < rows.rowCount(); ++r) {
                if (!firstColumns.contains(rows.value(r, 0).toString())) continue;
                keys << rows.text(r, req.keyColumn);
                QStringList fields;
                for (int c = 0; c < rows.columnCount(); ++c) fields << rows.value(r, c).toString();
                chosen << fields.join(core::ListDelimiter());
            }
            if (keys.isEmpty()) return std::nullopt;
            return core::ChooserResult{keys.join(core::ListDelimiter()), chosen.join("\r\n")};
        };
    }
    int count(const QString& table) { return owner->scalar("SELECT count(*) FROM " + table).toInt(); }
    int steps() { return count("zv.tsl_DatasheetDetails"); }

    // A hibernated calibration of an asset made with a datasheet, as the
    // calibration window leaves it: the asset's current record.
    void hibernate(const QString& mtag, const QString& datasheet) {
        owner->exec("INSERT INTO zv.calibration (ctag, mtag, C2301, C2333, C2323, C2363, cdsrc, C2320) "
                    "VALUES (?, ?, ?, ?, 'I', 'h', 'TSL', ?)",
                    {"HIB-" + mtag, mtag, QDate::currentDate().toString(Qt::ISODate), "23:59:00", datasheet});
    }

    const QString defaultsOfDmm =
        "\r\n\r\nAssets whose default datasheet it is:\r\nE-100 (DMM 4-wire), E-101 (DMM 4-wire), W-200 (DMM 4-wire)";
    const QString docA = "{AAAAAAAA-0000-0000-0000-000000000001}";
    const QString docB = "{AAAAAAAA-0000-0000-0000-000000000002}";
    const QString docC = "{AAAAAAAA-0000-0000-0000-000000000003}";
    std::vector<core::ChooserRequest> requests;
    QStringList calls;
};

TEST_P(DeletionCommandTest, OneDatasheetIsConfirmedByItsLabel) {
    ScriptedPrompter p;
    p.answer(MsgAnswer::OK);
    mnuDeleteDatasheet_Click(nullptr, chooser({"DMM 4-wire"}));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].caption, "Delete Datasheet");
    EXPECT_TRUE(requests[0].multiSelect);
    EXPECT_EQ(requests[0].hiddenColumns, (QStringList{"Datasheet_ID", "Datasheet_Version"}));
    ASSERT_EQ(p.messages.size(), 2u);
    // The demo's assets E-100, E-101 and W-200 have it as their default.
    EXPECT_EQ(p.messages[0].text, "Really delete datasheet \"DMM 4-wire, Fluke, 87V\"" + defaultsOfDmm);
    EXPECT_EQ(p.messages[0].title, "Tessaly");
    EXPECT_EQ(p.messages[0].icon, MsgIcon::Question);
    EXPECT_EQ(p.messages[0].buttons, MsgButtons::OKCancel);
    EXPECT_EQ(p.messages[0].defaultButton, 1);
    EXPECT_EQ(p.messages[1].text, "Datasheet successfully deleted.");
    EXPECT_EQ(p.messages[1].icon, MsgIcon::Information);
    EXPECT_EQ(count("zv.tsl_DatasheetMgr"), 2);
    EXPECT_EQ(steps(), 2);
    EXPECT_EQ(calls, (QStringList{"toolbar off", "GetTasks"}));
}

// A datasheet that a designer saved after the chooser listed it is another
// version than the one chosen: it is not deleted, and the message names it
// with who saved it when; the other datasheets chosen are deleted.
TEST_P(DeletionCommandTest, ADatasheetSavedSinceTheListWasReadIsNotDeleted) {
    ScriptedPrompter p;
    p.answer(MsgAnswer::OK);
    const auto chooseThenSave = [this](const core::ChooserRequest& req) {
        std::optional<core::ChooserResult> r = chooser({"DMM 4-wire", "Bare"})(req);
        // Saved again meanwhile: every save stores the header anew, its
        // count one up, its creation columns naming the save.
        connectAs("admin", "admin")
            ->exec("UPDATE zv.tsl_DatasheetMgr SET SaveCount = coalesce(SaveCount, 0) + 1, Who_Created = 'admin' "
                   "WHERE DatasheetName = ?",
                   {"DMM 4-wire"});
        return r;
    };
    mnuDeleteDatasheet_Click(nullptr, chooseThenSave);
    ASSERT_EQ(p.messages.size(), 2u);
    EXPECT_TRUE(p.messages[0].text.startsWith("Really delete the 2 selected datasheets?")) << p.messages[0].text.toStdString();
    EXPECT_TRUE(p.messages[1].text.startsWith("These datasheets were saved by another user since the list was read and "
                                              "have not been deleted:\r\n\r\nDMM 4-wire: saved by admin on "))
        << p.messages[1].text.toStdString();
    EXPECT_TRUE(p.messages[1].text.endsWith("\r\n\r\nThe other datasheets have been deleted."))
        << p.messages[1].text.toStdString();
    EXPECT_EQ(p.messages[1].icon, MsgIcon::Exclamation);
    EXPECT_EQ(count("zv.tsl_DatasheetMgr"), 2);
    EXPECT_EQ(owner->scalar("SELECT count(*) FROM zv.tsl_DatasheetMgr WHERE DatasheetName = ?", {"DMM 4-wire"}).toInt(), 1);
    EXPECT_EQ(owner->scalar("SELECT count(*) FROM zv.tsl_DatasheetMgr WHERE DatasheetName = ?", {"Bare"}).toInt(), 0);
}

TEST_P(DeletionCommandTest, SeveralAreConfirmedOnceByTheirNumber) {
    ScriptedPrompter p;
    p.answer(MsgAnswer::OK);
    mnuDeleteDatasheet_Click(nullptr, chooser({"DMM 4-wire", "Bare"}));
    ASSERT_EQ(p.messages.size(), 2u);
    EXPECT_EQ(p.messages[0].text, "Really delete the 2 selected datasheets?" + defaultsOfDmm);
    EXPECT_EQ(p.messages[1].text, "Datasheets successfully deleted.");
    EXPECT_EQ(count("zv.tsl_DatasheetMgr"), 1);
    EXPECT_EQ(steps(), 1);
}

// The question names what the deletion strands: the hibernated
// calibrations made with the datasheets, which could no longer be resumed,
// and the assets whose default they are; by what the user's segregation
// shows, the rest counted.
TEST_P(DeletionCommandTest, TheQuestionNamesTheHibernatedCalibrationsAndAssetsLeftBehind) {
    hibernate("ME101", "DMM 4-wire");
    hibernate("MW200", "dmm 4-WIRE");   // names compare without case
    hibernate("ME102", "Scope check");
    struct Case {
        const char* user;
        const char* level;
        const char* segregation;
        QStringList chosen;
        QString question;
    };
    const Case cases[] = {
        {"level5", "5", "ZV", {"DMM 4-wire"},
         "Really delete datasheet \"DMM 4-wire, Fluke, 87V\"\r\n\r\n"
         "Hibernated calibrations that can then no longer be resumed:\r\nE-101 (DMM 4-wire), W-200 (dmm 4-WIRE)"
             + defaultsOfDmm},
        // A user of EAST sees its own assets; the others are counted.
        {"level4", "4", "EAST", {"DMM 4-wire", "Scope check"},
         "Really delete the 2 selected datasheets?\r\n\r\n"
         "Hibernated calibrations that can then no longer be resumed:\r\nE-101 (DMM 4-wire), E-102 (Scope check)\r\n"
         "and 1 more\r\n\r\n"
         "Assets whose default datasheet it is:\r\nE-100 (DMM 4-wire), E-101 (DMM 4-wire)\r\nand 1 more"},
        // Nothing left behind: the question as it always was.
        {"level5", "5", "ZV", {"Bare"}, "Really delete datasheet \"Bare\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        logOn(c.user, c.level, c.segregation);
        ScriptedPrompter p;
        p.answer(MsgAnswer::Cancel);
        mnuDeleteDatasheet_Click(nullptr, chooser(c.chosen));
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_EQ(p.messages[0].text, c.question);
        EXPECT_EQ(p.messages[0].defaultButton, 1);   // Cancel
        EXPECT_EQ(count("zv.tsl_DatasheetMgr"), 3);
    }
    // Told, the user may still delete: the calibrations stay as the asset
    // product keeps them.
    ScriptedPrompter p;
    p.answer(MsgAnswer::OK);
    mnuDeleteDatasheet_Click(nullptr, chooser({"DMM 4-wire"}));
    EXPECT_EQ(count("zv.tsl_DatasheetMgr"), 2);
    EXPECT_EQ(owner->scalar("SELECT count(*) FROM zv.calibration WHERE ctag LIKE 'HIB-%'").toInt(), 3);
}

TEST_P(DeletionCommandTest, BlankFieldsLeaveTheNameAloneAndCancelDeletesNothing) {
    ScriptedPrompter p;
    p.answer(MsgAnswer::Cancel);
    mnuDeleteDatasheet_Click(nullptr, chooser({"Bare"}));
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text, "Really delete datasheet \"Bare\"");
    EXPECT_EQ(count("zv.tsl_DatasheetMgr"), 3);
    EXPECT_EQ(calls, (QStringList{"toolbar off", "GetTasks"}));
    // A cancelled chooser ends the command too, the rights applied again.
    calls.clear();
    mnuDeleteDatasheet_Click(nullptr, chooser({}));
    EXPECT_EQ(calls, (QStringList{"toolbar off", "GetTasks"}));
}

TEST_P(DeletionCommandTest, AFailedDeletionIsReportedDeletesNothingAndRestoresTheRights) {
    ScriptedPrompter p;
    p.answer(MsgAnswer::OK);
    // The count, the list, the four reads of what the deletion leaves
    // behind, the steps, then the headers: the headers fail.
    core::session().MainConnection->failAtStatement(8);
    mnuDeleteDatasheet_Click(nullptr, chooser({"DMM 4-wire", "Scope check"}));
    EXPECT_EQ(count("zv.tsl_DatasheetMgr"), 3);
    EXPECT_EQ(steps(), 3);
    EXPECT_EQ(p.dialogTitles, QStringList{"Error..."});
    EXPECT_EQ(calls, (QStringList{"toolbar off", "GetTasks"}));
}

TEST_P(DeletionCommandTest, TheRightIsCheckedInTheCommand) {
    ScriptedPrompter p;
    core::session().UserLevel = "3";
    core::session().UserTaskPermission = "256";
    mnuDeleteDatasheet_Click(nullptr, chooser({"DMM 4-wire"}));
    mnuDeleteInstructions_Click(nullptr, chooser({"Safety"}));
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(calls.isEmpty());
    ASSERT_EQ(p.messages.size(), 2u);
    EXPECT_EQ(p.messages[0].text, "You are not allowed to delete datasheets or instruction documents.");
    EXPECT_EQ(count("zv.tsl_DatasheetMgr"), 3);
}

TEST_P(DeletionCommandTest, EmptyTablesEndTheCommands) {
    ScriptedPrompter p;
    owner->exec("DELETE FROM zv.tsl_DatasheetDetails");
    owner->exec("DELETE FROM zv.tsl_DatasheetMgr");
    owner->exec("DELETE FROM zv.TSL_Documents");
    mnuDeleteDatasheet_Click(nullptr, chooser({}));
    mnuDeleteInstructions_Click(nullptr, chooser({}));
    ASSERT_EQ(p.messages.size(), 2u);
    EXPECT_EQ(p.messages[0].text, "No Datasheets are available");
    EXPECT_EQ(p.messages[1].text, "No documents are available.");
    EXPECT_TRUE(requests.empty());
}

TEST_P(DeletionCommandTest, LinkedDocumentsAreRefusedWithTheirCount) {
    ScriptedPrompter p;
    owner->exec("UPDATE zv.tsl_DatasheetMgr SET Inst_Type = 1, Inst_Source = ? WHERE DatasheetName <> ?",
                {docB, "Bare"});
    mnuDeleteInstructions_Click(nullptr, chooser({"Warm-up", "Safety"}));
    mnuDeleteInstructions_Click(nullptr, chooser({"Safety"}));
    ASSERT_EQ(p.messages.size(), 2u);
    EXPECT_EQ(p.messages[0].text, "The documents cannot be deleted as they are used by 2 datasheets.");
    EXPECT_EQ(p.messages[0].icon, MsgIcon::Critical);
    EXPECT_EQ(p.messages[1].text, "The instruction document cannot be deleted as it is used by 1 or more datasheets");
    EXPECT_EQ(count("zv.TSL_Documents"), 3);
    // The document command leaves the toolbar alone.
    EXPECT_TRUE(calls.isEmpty());

    owner->exec("UPDATE zv.tsl_DatasheetMgr SET Inst_Source = ? WHERE DatasheetName = ?", {docC, "DMM 4-wire"});
    mnuDeleteInstructions_Click(nullptr, chooser({"Warm-up", "Safety"}));
    EXPECT_EQ(p.messages.back().text, "The document cannot be deleted as it is used by 1 datasheet.");
}

TEST_P(DeletionCommandTest, UnlinkedDocumentsAreDeletedAfterTheQuestion) {
    ScriptedPrompter p;
    p.answer(MsgAnswer::OK).answer(MsgAnswer::OK).answer(MsgAnswer::OK);
    mnuDeleteInstructions_Click(nullptr, chooser({"Warm-up", "Cleaning"}));
    ASSERT_EQ(p.messages.size(), 2u);
    EXPECT_EQ(p.messages[0].text, "Really delete the 2 selected documents");
    EXPECT_EQ(p.messages[0].title, "Delete");
    EXPECT_EQ(p.messages[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(p.messages[0].defaultButton, 1);
    EXPECT_EQ(p.messages[1].text, "Documents successfully deleted.");
    mnuDeleteInstructions_Click(nullptr, chooser({"Safety"}));
    ASSERT_EQ(p.messages.size(), 4u);
    EXPECT_EQ(p.messages[2].text, "Really delete document title \"Safety\"");
    EXPECT_EQ(p.messages[2].title, "Delete...");
    EXPECT_EQ(p.messages[3].text, "Document successfully deleted.");
    EXPECT_EQ(count("zv.TSL_Documents"), 0);
    EXPECT_EQ(requests[0].caption, "Select Instructions to delete");
    // Its captions are the column names as written, on both engines.
    EXPECT_EQ(owner->select(requests[0].sql).columns(),
              (QStringList{"Title", "Document Number", "Author", "Version", "Comments", "Document_ID",
                           "Document_Version"}));
    EXPECT_EQ(requests[0].hiddenColumns, (QStringList{"Document_ID", "Document_Version"}));
}

// A document that an editor saved after the chooser listed it (a new text,
// its title and the other columns shown as they were) is not deleted, and
// the message names it with who saved it when; the other documents chosen
// are deleted.
TEST_P(DeletionCommandTest, ADocumentSavedSinceTheListWasReadIsNotDeleted) {
    ScriptedPrompter p;
    p.answer(MsgAnswer::OK);
    const auto chooseThenSave = [this](const core::ChooserRequest& req) {
        std::optional<core::ChooserResult> r = chooser({"Warm-up", "Cleaning"})(req);
        connectAs("admin", "admin")
            ->exec("UPDATE zv.TSL_Documents SET Instructions_RTF = ? WHERE Title = ?",
                   {"{\\rtf1 warm up for an hour\\par}", "Warm-up"});
        return r;
    };
    mnuDeleteInstructions_Click(nullptr, chooseThenSave);
    ASSERT_EQ(p.messages.size(), 2u);
    EXPECT_EQ(p.messages[0].text, "Really delete the 2 selected documents");
    EXPECT_TRUE(p.messages[1].text.startsWith("These documents were saved by another user since the list was read and "
                                              "have not been deleted:\r\n\r\nWarm-up: saved by admin on "))
        << p.messages[1].text.toStdString();
    EXPECT_TRUE(p.messages[1].text.endsWith("\r\n\r\nThe other documents have been deleted."))
        << p.messages[1].text.toStdString();
    EXPECT_EQ(p.messages[1].icon, MsgIcon::Exclamation);
    const platform::RowSet left = owner->select("SELECT Title FROM zv.TSL_Documents ORDER BY Title");
    ASSERT_EQ(left.rowCount(), 2);
    EXPECT_EQ(left.text(0, "Title"), "Safety");
    EXPECT_EQ(left.text(1, "Title"), "Warm-up");
}

TSL_DB_TEST_SUITE(DeletionCommandTest);

} // namespace
