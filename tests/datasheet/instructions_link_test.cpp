// Choosing, removing and opening a datasheet's instructions: documents of
// tsl_Documents (on both engines), external files and web addresses, with
// the allow-list that keeps programs out.
#include "datasheet/instructions_link.h"

#include "core/state.h"
#include "datasheet/editor.h"
#include "datasheet/model.h"
#include "db_fixture.h"
#include "platform/desktop_opener.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "recording_view.h"
#include "schema/own_tables.h"

#include <QDialog>
#include <QFile>
#include <QInputDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tsl::ds;
using tsl::platform::MsgAnswer;
using tsl::platform::MsgIcon;
using tsl::platform::OpenResult;
using tsl::platform::RecordingDesktopOpener;
using tsl::platform::ScriptedPrompter;

namespace {

// The instruction-type dialog, answered from the test: a type, -1 Cancel,
// or CloseBox (the window's close box, which writes nothing).
class ScriptedInstructionView : public InstructionView {
public:
    // This answer is neither a type (0 or more) nor Cancel (-1), so showSelectInstructions hands
    // back the preselected type, as a closed window would.
    static constexpr int CloseBox = -2;
    // Records each call and the type the dialog was opened on. An answer of -1 gives nullopt
    // (Cancel), 0 or more gives that type, and anything else gives current back.
    std::optional<int> showSelectInstructions(int current) override {
        ++shown;
        preselected = current;
        if (answer == -1) return std::nullopt;
        if (answer >= 0) return answer;
        return current;   // the close box changes nothing
    }
    // Counts requests to move focus to the panel's close control; a successful file link is
    // expected to make exactly one.
    void focusPanelClose() override { ++closeFocus; }
    int answer = -1;
    int shown = 0;
    int preselected = -1;
    int closeFocus = 0;
};

// The web address box, answered with a text (or cancelled).
void answerWebBox(ScriptedPrompter& sp, const QString& text, QString* prompt = nullptr) {
    // Registers the handler for the next dialog. A dialog that is not a QInputDialog is rejected
    // instead of dereferenced, so a wrong dialog shows up as a cancelled entry.
    sp.onDialog([text, prompt](QDialog& d) {
        auto* box = qobject_cast<QInputDialog*>(&d);
        if (!box) return int(QDialog::Rejected);
        // The label is captured before the text is set so tests can check the wording of the
        // prompt.
        if (prompt) *prompt = box->labelText();
        box->setTextValue(text);
        return int(QDialog::Accepted);
    });
}

// Creates or truncates the file with one byte so existence checks pass. ASSERT_TRUE in a void
// helper only returns from touch, not from the calling test.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

class InstructionLinkTest : public ::testing::Test {
protected:
    // Global state is reset both before and after each test so session values never leak between
    // tests. ClearAll and MakeClean run after setView so they act with the view attached, and
    // IsDirty starts false.
    void SetUp() override {
        tsl::core::resetState();
        ed.setView(&dv);
        ed.ClearAll();
        ed.MakeClean();
    }
    void TearDown() override {
        tsl::core::resetState();
    }
    // A web link already chosen, the state a refused pick must keep.
    void linkWeb(const QString& address) {
        // Links through the same select path a user takes, then calls MakeClean so later IsDirty
        // checks see only what the refused or cancelled pick did.
        iv.answer = InstWeb;
        answerWebBox(sp, address);
        cmd_Inst_Select_Click(ed, iv);
        ASSERT_EQ(ed.instLink().InstSource, address);
        ed.MakeClean();
    }
    // Returns a path inside the temporary directory after creating the file there; QTemporaryDir
    // removes the directory with the fixture.
    QString file(const char* name) {
        const QString p = dir.filePath(QString::fromUtf8(name));
        touch(p);
        return p;
    }

    QTemporaryDir dir;
    ScriptedPrompter sp;
    tsl::ds::testing::RecordingView dv;
    ScriptedInstructionView iv;
    DatasheetEditor ed;
};

TEST_F(InstructionLinkTest, AnAllowedFileIsLinked) {
    // An upper-case extension: the allow-list accepts PDF whatever its case, just as it refuses
    // EXE whatever its case.
    const QString pdf = file("Procedure.PDF");
    iv.answer = InstFile;
    sp.file(pdf);
    cmd_Inst_Select_Click(ed, iv);

    const InstructionPanel& p = ed.instructionPanel();
    EXPECT_EQ(p.filespec, pdf);
    EXPECT_TRUE(p.filespecWhite);
    EXPECT_EQ(p.specTitle, QStringLiteral("Instruction filespec"));
    EXPECT_TRUE(p.resetEnabled);
    EXPECT_TRUE(p.previewEnabled);
    // Both the indicator and Inst_Type_Shown read 2 for a file. The other tests expect 1 for a
    // document, 3 for a web address and 0 for none.
    EXPECT_EQ(p.indicator, 2);
    EXPECT_EQ(ed.Inst_Type_Shown, 2);
    EXPECT_EQ(ed.instLink().InstType, InstFile);
    EXPECT_EQ(ed.instLink().InstSource, pdf);
    EXPECT_TRUE(ed.IsDirty);
    EXPECT_EQ(iv.closeFocus, 1);

    // With nothing linked, the file dialog opens in the user's Documents location with no preset
    // name.
    ASSERT_EQ(sp.fileRequests.size(), 1u);
    EXPECT_EQ(sp.fileRequests[0].title, QStringLiteral("Select Document..."));
    EXPECT_EQ(sp.fileRequests[0].directory,
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_TRUE(sp.fileRequests[0].defaultName.isEmpty());

    // The next choice starts on the linked file.
    sp.file(QString());
    cmd_Inst_Select_Click(ed, iv);
    ASSERT_EQ(sp.fileRequests.size(), 2u);
    EXPECT_EQ(sp.fileRequests[1].defaultName, pdf);
    // The type dialog opens on the type of the current link.
    EXPECT_EQ(iv.preselected, InstFile);
    EXPECT_EQ(ed.instLink().InstSource, pdf) << "a cancelled pick keeps the link";
}

TEST_F(InstructionLinkTest, RefusedOrCancelledFilesLeaveTheLinkAsItWas) {
    // Each case gives the file to pick, whether to create it, the expected message text (none for
    // a cancelled pick) and its icon. setup.exe.txt shows that a program extension before another
    // extension is refused too.
    const struct {
        const char* name;
        bool create;
        const char* message;   // nullptr: none
        MsgIcon icon;
    } cases[] = {
        {"tool.EXE", true, "This type of file cannot used.", MsgIcon::Critical},
        {"run.sh", true, "This type of file cannot used.", MsgIcon::Critical},
        {"setup.exe.txt", true, "This type of file cannot used.", MsgIcon::Critical},
        {"library.dll", true, "This type of file cannot used.", MsgIcon::Critical},
        {"missing.pdf", false, "File Not found", MsgIcon::None},
        {"", false, nullptr, MsgIcon::None},
    };
    // A web link is set first, so every refused file pick can be checked against a link of another
    // type.
    linkWeb(QStringLiteral("https://example.com/procedure"));
    const InstructionPanel before = ed.instructionPanel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages are cleared per case so the size check counts only this pick's message.
        sp.messages.clear();
        QString path;
        // An empty name leaves the path empty, which the prompter returns as a cancelled pick.
        // missing.pdf gets a path but no file, to reach the not-found message.
        if (*c.name) path = c.create ? file(c.name) : dir.filePath(QString::fromUtf8(c.name));
        iv.answer = InstFile;
        sp.file(path);
        cmd_Inst_Select_Click(ed, iv);
        if (c.message) {
            ASSERT_EQ(sp.messages.size(), 1u);
            EXPECT_EQ(sp.messages[0].text, QString::fromLatin1(c.message));
            EXPECT_EQ(sp.messages[0].icon, c.icon);
            EXPECT_EQ(sp.messages[0].title, QStringLiteral("Tessaly"));
        } else {
            EXPECT_TRUE(sp.messages.empty());
        }
        EXPECT_EQ(ed.instLink().InstType, InstWeb);
        EXPECT_EQ(ed.instLink().InstSource, QStringLiteral("https://example.com/procedure"));
        // InstructionPanel is compared whole against the snapshot taken before the loop, so no
        // field may move on a refused pick.
        EXPECT_EQ(ed.instructionPanel(), before);
        EXPECT_FALSE(ed.IsDirty);
    }
}

TEST_F(InstructionLinkTest, WebAddresses) {
    QString prompt;
    iv.answer = InstWeb;
    // Leading and trailing spaces are trimmed before the address is stored.
    answerWebBox(sp, QStringLiteral("  https://example.com/dmm  "), &prompt);
    cmd_Inst_Select_Click(ed, iv);
    EXPECT_EQ(prompt, QStringLiteral("Enter Web address"));
    EXPECT_EQ(ed.instLink().InstType, InstWeb);
    EXPECT_EQ(ed.instLink().InstSource, QStringLiteral("https://example.com/dmm"));
    const InstructionPanel& p = ed.instructionPanel();
    EXPECT_EQ(p.specTitle, QStringLiteral("Instructions URL"));
    EXPECT_EQ(p.indicator, 3);
    EXPECT_TRUE(p.previewEnabled);
    EXPECT_TRUE(p.resetEnabled);
    EXPECT_TRUE(ed.IsDirty);
    ed.MakeClean();

    for (const char* refused : {"ftp://example.com/x.pdf", "www.example.com", "C:\\Tools\\tool.exe",
                                "file:///usr/bin/env", "javascript:alert(1)"}) {
        SCOPED_TRACE(refused);
        sp.messages.clear();
        answerWebBox(sp, QString::fromLatin1(refused));
        cmd_Inst_Select_Click(ed, iv);
        ASSERT_EQ(sp.messages.size(), 1u);
        EXPECT_EQ(sp.messages[0].text,
                  QStringLiteral("Only web addresses beginning with http:// or https:// can be used."));
        EXPECT_EQ(ed.instLink().InstSource, QStringLiteral("https://example.com/dmm"));
        EXPECT_FALSE(ed.IsDirty);
    }

    sp.messages.clear();
    // Text that is blank after trimming counts as a cancel: no message, no change.
    answerWebBox(sp, QStringLiteral("   "));
    cmd_Inst_Select_Click(ed, iv);
    EXPECT_TRUE(sp.messages.empty());
    EXPECT_EQ(ed.instLink().InstSource, QStringLiteral("https://example.com/dmm"));
}

TEST_F(InstructionLinkTest, NoInstructionsAndTheDialogsCancelAndCloseBox) {
    linkWeb(QStringLiteral("http://example.com"));

    // -1 is Cancel in the scripted view.
    iv.answer = -1;
    cmd_Inst_Select_Click(ed, iv);
    EXPECT_EQ(ed.instLink().InstType, InstWeb) << "Cancel changes nothing";
    EXPECT_FALSE(ed.IsDirty);

    // The close box writes nothing: the flow goes on with the preselected type.
    iv.answer = ScriptedInstructionView::CloseBox;
    QString prompt;
    answerWebBox(sp, QStringLiteral("https://example.com/other"), &prompt);
    cmd_Inst_Select_Click(ed, iv);
    EXPECT_EQ(prompt, QStringLiteral("Enter Web address"));
    // The preselected type was InstWeb, so the web box was asked even though the type dialog
    // returned nothing new.
    EXPECT_EQ(ed.instLink().InstSource, QStringLiteral("https://example.com/other"));

    // Choosing no instructions empties the source and resets both indicator and shown type to 0,
    // yet marks the editor dirty. Clearing, tested below, keeps the shown type instead.
    iv.answer = InstNone;
    cmd_Inst_Select_Click(ed, iv);
    EXPECT_EQ(ed.instLink().InstType, InstNone);
    EXPECT_TRUE(ed.instLink().InstSource.isEmpty());
    const InstructionPanel& p = ed.instructionPanel();
    EXPECT_TRUE(p.filespec.isEmpty());
    EXPECT_FALSE(p.filespecWhite);
    EXPECT_EQ(p.specTitle, QStringLiteral("Instructions"));
    EXPECT_FALSE(p.previewEnabled);
    EXPECT_FALSE(p.resetEnabled);
    EXPECT_EQ(p.indicator, 0);
    EXPECT_EQ(ed.Inst_Type_Shown, 0);
    EXPECT_TRUE(ed.IsDirty);
}

TEST_F(InstructionLinkTest, ClearingTheLink) {
    // Nothing linked: nothing happens, nothing asked.
    cmd_Inst_Clear_Click(ed, iv);
    // Clear_Inst on an empty link must also ask nothing and leave the editor clean.
    Clear_Inst(ed);
    EXPECT_TRUE(sp.messages.empty());
    EXPECT_FALSE(ed.IsDirty);

    linkWeb(QStringLiteral("https://example.com/a"));
    // The confirmation's answer is scripted before the click; Cancel must leave the web link in
    // place.
    sp.answer(MsgAnswer::Cancel);
    cmd_Inst_Clear_Click(ed, iv);
    ASSERT_EQ(sp.messages.size(), 1u);
    EXPECT_EQ(sp.messages[0].text, QStringLiteral("Really clear instructions?"));
    EXPECT_EQ(sp.messages[0].title, QStringLiteral("Warning"));
    EXPECT_EQ(sp.messages[0].icon, MsgIcon::Question);
    EXPECT_EQ(sp.messages[0].buttons, tsl::platform::MsgButtons::OKCancel);
    EXPECT_EQ(sp.messages[0].defaultButton, 1);
    EXPECT_EQ(ed.instLink().InstType, InstWeb);

    // OK on the same confirmation clears the link.
    sp.answer(MsgAnswer::OK);
    cmd_Inst_Clear_Click(ed, iv);
    EXPECT_EQ(ed.instLink().InstType, InstNone);
    EXPECT_TRUE(ed.instLink().InstSource.isEmpty());
    const InstructionPanel& p = ed.instructionPanel();
    // After clearing, the title reads Title, not the Instructions that choosing none sets.
    // Inst_Type_Shown keeps 3 from the web link.
    EXPECT_EQ(p.specTitle, QStringLiteral("Title"));
    EXPECT_TRUE(p.filespec.isEmpty());
    EXPECT_FALSE(p.filespecWhite);
    EXPECT_FALSE(p.previewEnabled);
    EXPECT_FALSE(p.resetEnabled);
    EXPECT_EQ(p.indicator, 0);
    EXPECT_EQ(ed.Inst_Type_Shown, 3) << "the type shown is kept";
    EXPECT_TRUE(ed.IsDirty);
}

TEST_F(InstructionLinkTest, OpeningALinkChecksItAgain) {
    // The recording opener collects the URLs handed to the desktop instead of opening them, so the
    // calls below can be counted.
    RecordingDesktopOpener opener;
    const QString pdf = file("manual.pdf");
    EXPECT_EQ(OpenInstructionLink(InstFile, pdf), OpenResult::Opened);
    EXPECT_EQ(OpenInstructionLink(InstWeb, QStringLiteral("https://example.com/m")), OpenResult::Opened);
    ASSERT_EQ(opener.opened.size(), 2);
    // Files go out as local-file URLs, web links as the URL itself.
    EXPECT_EQ(opener.opened[0], QUrl::fromLocalFile(pdf));
    EXPECT_EQ(opener.opened[1], QUrl(QStringLiteral("https://example.com/m")));
    EXPECT_TRUE(sp.messages.empty());

    // Links stored by an older version or edited in the database.
    EXPECT_EQ(OpenInstructionLink(InstFile, file("tool.EXE")), OpenResult::Refused);
    EXPECT_EQ(OpenInstructionLink(InstFile, file("run.sh")), OpenResult::Refused);
    EXPECT_EQ(OpenInstructionLink(InstWeb, QStringLiteral("file:///bin/sh")), OpenResult::Refused);
    // A document type is refused by this function as well; only file and web links reach the
    // desktop.
    EXPECT_EQ(OpenInstructionLink(InstDocument, QStringLiteral("A title")), OpenResult::Refused);
    EXPECT_EQ(opener.opened.size(), 2) << "nothing refused reaches the desktop";

    sp.messages.clear();
    const QString missing = dir.filePath(QStringLiteral("gone.pdf"));
    // A missing file is not refused: it returns Missing and names the path in its message.
    EXPECT_EQ(OpenInstructionLink(InstFile, missing), OpenResult::Missing);
    ASSERT_EQ(sp.messages.size(), 1u);
    EXPECT_EQ(sp.messages[0].text, QStringLiteral("The instruction file ") + missing + QStringLiteral(" is missing"));

    sp.messages.clear();
    // With succeed false the opener reports failure, which yields Failed and a generic message.
    opener.succeed = false;
    EXPECT_EQ(OpenInstructionLink(InstFile, pdf), OpenResult::Failed);
    ASSERT_EQ(sp.messages.size(), 1u);
    EXPECT_EQ(sp.messages[0].text, QStringLiteral("The instructions could not be opened."));
}

// ---- documents of tsl_Documents, on both engines ------------------------------------

class InstructionDocumentTest : public tsl::test::DbTest {
protected:
    // Checking IsSkipped right after DbTest::SetUp stops a skipped engine before any database
    // work.
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        db = makeDatabase(Content::Demo);
        ASSERT_TRUE(db);
        // Creates the program's own tables, tsl_Documents among them, which addDocument writes
        // into.
        tsl::schema::createAllOwnTables(*db);
        tsl::core::session().MainConnection = db;
        ed.setView(&dv);
        ed.ClearAll();
        ed.MakeClean();
        // The row chooser: runs the request's query and picks the row whose
        // title is `pick` (none: cancelled).
        ed.setRowChooser([this](const ChooserRequest& req) {
            // Each request is kept so tests can check its key column, hidden columns, caption and
            // multi-select flag.
            requests.push_back(req);
            ChooserResult res;
            const auto rows = db->select(req.sql, req.params);
            for (int r = 0; r < rows.rowCount(); ++r) {
                // Rows are matched on Title. An empty pick matches no stored title, so the result
                // stays empty, which the editor takes as a cancelled chooser.
                if (rows.text(r, QStringLiteral("Title")) != pick) continue;
                res.SelectedKeys = rows.text(r, req.keyColumn);
                for (int c = 0; c < rows.columnCount(); ++c)
                    res.SelectedRows += rows.value(r, c).toString() + tsl::core::ListDelimiter();
            }
            return res;
        });
    }
    void TearDown() override {
        // The session's shared connection is released before db and before DbTest::TearDown, so
        // nothing holds the database open past the base teardown.
        tsl::core::session().MainConnection.reset();
        db.reset();
        DbTest::TearDown();
    }
    // Inserts a document with fixed author, version and RTF body; only id and title vary between
    // calls.
    void addDocument(const QString& id, const QString& title) {
        db->exec(QStringLiteral("INSERT INTO zv.tsl_Documents (Document_ID, Title, Author, Version, Comments, "
                                "Instructions_RTF) VALUES (?, ?, ?, ?, ?, ?)"),
                 {id, title, QStringLiteral("Ann"), QStringLiteral("1"), QString(), QStringLiteral("{\\rtf1 x}")});
    }

    std::shared_ptr<tsl::platform::Database> db;
    ScriptedPrompter sp;
    tsl::ds::testing::RecordingView dv;
    ScriptedInstructionView iv;
    DatasheetEditor ed;
    QString pick;
    std::vector<ChooserRequest> requests;
};

// With tsl_Documents empty, the editor shows a notice and never calls the chooser.
TEST_P(InstructionDocumentTest, NoDocumentsAreAvailable) {
    iv.answer = InstDocument;
    cmd_Inst_Select_Click(ed, iv);
    ASSERT_EQ(sp.messages.size(), 1u);
    EXPECT_EQ(sp.messages[0].text, QStringLiteral("No documents are available."));
    EXPECT_EQ(sp.messages[0].title, QStringLiteral("Notice"));
    EXPECT_EQ(sp.messages[0].icon, MsgIcon::Exclamation);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(ed.instLink().InstType, InstNone);
    EXPECT_FALSE(ed.IsDirty);
}

TEST_P(InstructionDocumentTest, AChosenDocumentShowsItsTitle) {
    // Two documents give the chooser a real choice. The link ends up holding the title, not the
    // Document_ID key.
    addDocument(QStringLiteral("{00000000-0000-0000-0000-00000000000B}"), QStringLiteral("Multimeters"));
    addDocument(QStringLiteral("{00000000-0000-0000-0000-00000000000A}"), QStringLiteral("Calibrators"));
    pick = QStringLiteral("Multimeters");
    iv.answer = InstDocument;
    cmd_Inst_Select_Click(ed, iv);
    EXPECT_TRUE(sp.messages.empty());
    // No dialog besides the stubbed chooser was shown.
    EXPECT_TRUE(sp.dialogTitles.isEmpty());
    ASSERT_EQ(requests.size(), 1u);
    // Document_ID is the key column but is hidden from the grid, so the user sees titles.
    EXPECT_EQ(requests[0].keyColumn, QStringLiteral("Document_ID"));
    EXPECT_EQ(requests[0].hiddenColumns, QStringList{QStringLiteral("Document_ID")});
    EXPECT_EQ(requests[0].caption, QStringLiteral("Select Instructions"));
    EXPECT_FALSE(requests[0].multiSelect);

    EXPECT_EQ(ed.instLink().InstType, InstDocument);
    EXPECT_EQ(ed.instLink().InstSource, QStringLiteral("Multimeters"));
    const InstructionPanel& p = ed.instructionPanel();
    EXPECT_EQ(p.filespec, QStringLiteral("Multimeters"));
    EXPECT_EQ(p.specTitle, QStringLiteral("Instruction Title"));
    EXPECT_EQ(p.indicator, 1);
    EXPECT_TRUE(p.previewEnabled);
    EXPECT_TRUE(p.resetEnabled);
    EXPECT_EQ(ed.Inst_Type_Shown, 1);
    EXPECT_TRUE(ed.IsDirty);

    // A cancelled chooser keeps that link.
    ed.MakeClean();
    // An empty pick matches no title, so the chooser returns nothing.
    pick.clear();
    cmd_Inst_Select_Click(ed, iv);
    EXPECT_EQ(ed.instLink().InstSource, QStringLiteral("Multimeters"));
    EXPECT_EQ(ed.instructionPanel().filespec, QStringLiteral("Multimeters"));
    EXPECT_FALSE(ed.IsDirty);
}

TSL_DB_TEST_SUITE(InstructionDocumentTest);

} // namespace
