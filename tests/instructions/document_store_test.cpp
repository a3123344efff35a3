// Storing, re-storing and opening instruction documents on both engines,
// through the editor's document procedures with a stand-in for its window.
#include "core/state.h"
#include "document_view_fake.h"
#include "documents_fixture.h"
#include "instructions/instruction_documents.h"
#include "instructions/instruction_store.h"
#include "platform/database.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "qt_print.h"

#include <QDialog>
#include <gtest/gtest.h>

using namespace tsl::instructions;
using tsl::instructions::testing::FakeDocumentView;
using tsl::platform::DbException;
using tsl::platform::MsgAnswer;
using tsl::platform::ScriptedPrompter;

namespace {

// Fixture for the instruction-document tests. The base fixture supplies `owner` and `db`
// connections, `rows()` and `connectAs`; this class adds ways to read a row back, to insert rows
// without the editor, and to drive each save route of an `InstructionDocuments` over a
// `FakeDocumentView` whose queued answers play the user's part.
class DocumentStoreTest : public tsl::instructions::testing::DocumentsDbTest {
protected:
    // A stored row, its Nulls as empty texts.
    StoredDocument row(const QString& id) {
        // `readDocument` returns an optional; a missing row fails the current test here and yields
        // a default `StoredDocument`, so the caller's later comparisons fail visibly instead of
        // crashing.
        const auto d = docstore::readDocument(*owner, id);
        EXPECT_TRUE(d.has_value()) << id.toStdString();
        if (!d) return {};
        // `QVariant::toString()` on a Null gives an empty string, which is how Null columns become
        // empty texts; the key and the RTF are taken as read, and the RTF stays a variant that
        // callers turn into text.
        return StoredDocument{d->Document_ID,       d->Title.toString(),   d->DocumentNum.toString(),
                              d->Author.toString(), d->Comments.toString(), d->Version.toString(),
                              d->Instructions_RTF};
    }
    // A document stored before the test's own work.
    QString storeDirectly(const QString& title, const QString& rtf = QStringLiteral("{\\rtf1 stored\\par}")) {
        StoredDocument d;
        // `++stored_` padded to 12 digits gives keys such as
        // {00000000-0000-0000-0000-000000000001} for the first call: 2 braces, 32 digits and 4
        // hyphens, the same 38 characters the editor's own keys are checked for.
        d.Document_ID = QStringLiteral("{00000000-0000-0000-0000-%1}").arg(++stored_, 12, 10, QLatin1Char('0'));
        d.Title = title;
        d.Version = QStringLiteral("1.0");
        d.Instructions_RTF = rtf;
        // Inserted through `owner`, bypassing `InstructionDocuments`, so the row already exists
        // before any editor is built.
        docstore::insertDocument(*owner, d);
        return d.Document_ID;
    }
    // Saves the view's text as a new document under `title`.
    QString saveNew(InstructionDocuments& docs, FakeDocumentView& view, const QString& title) {
        // One answer is queued for the metadata dialog; clearing the key and resetting `DocInfo`
        // make `Save_Instructions` treat the view's text as a new document, so it asks for
        // metadata and inserts a row.
        view.metadataAnswers.push_back(FakeDocumentView::typed(title));
        docs.Current_Document_ID.clear();
        ClearSave_doc(docs.DocInfo);
        EXPECT_EQ(docs.Save_Instructions(), SaveWrittenOrCancelled);
        // A `Cancelled` of 0 separates a written save from a cancelled one, since both return
        // `SaveWrittenOrCancelled`.
        EXPECT_EQ(docs.DocInfo.Cancelled, 0);
        return docs.Current_Document_ID;
    }
    // Every way the editor writes a stored document over its row: the menu
    // Save (its dialog answered with `title`), the control's own Save, the
    // text written back, closing answered Yes.
    struct Saver {
        const char* what;
        std::function<void()> run;
    };
    // The lambdas capture `docs`, `view` and `prompter` by reference and `title` by value, so the
    // returned list must be used while those objects live. Each entry runs one save route once;
    // callers reset the view and the prompter before each run.
    std::vector<Saver> storedSaves(InstructionDocuments& docs, FakeDocumentView& view, ScriptedPrompter& prompter,
                                   const QString& title) {
        return {
            {"the menu Save", [&docs, &view, title] {
                 view.metadataAnswers.push_back(FakeDocumentView::typed(title));
                 docs.mnuSave_Click();
             }},
            {"the control's own Save", [&docs] { docs.controlSave(); }},
            {"writing back the text", [&docs] { EXPECT_FALSE(docs.ReSave_Doc()); }},
            {"closing answered Yes", [&docs, &prompter] {
                 prompter.answer(MsgAnswer::Yes);
                 // `saveBeforeLeaving` gives false when leaving must not go ahead; here the Yes
                 // leads into a save that the cases using this list expect to be refused.
                 EXPECT_FALSE(docs.saveBeforeLeaving(QStringLiteral("Save the instructions before exiting?")));
             }},
        };
    }
    // Joins into the failure output of an assertion, so an unexpected message is shown by its
    // text.
    QStringList messageTexts(const ScriptedPrompter& p) {
        QStringList out;
        for (const auto& m : p.messages) out << m.text;
        return out;
    }

    // Numbers the directly stored documents; each test gets a fresh fixture, so keys restart at 1.
    int stored_ = 0;
};

TEST_P(DocumentStoreTest, ANewDocumentIsStoredUnderANewKeyAndOpensUnderItsTitle) {
    ScriptedPrompter prompter;
    FakeDocumentView view;
    InstructionDocuments docs(view);
    EXPECT_EQ(docs.DocInfo.Author, "Tom Tech");
    EXPECT_EQ(docs.DocInfo.Version, "1.0");
    // Every field typed with blanks around it; the checks below expect them trimmed in `DocInfo`
    // and in the stored row.
    view.metadataAnswers.push_back(FakeDocumentView::typed(QStringLiteral(" Pressure Gauge Check "),
                                                           QStringLiteral(" PG-7 "), QStringLiteral("Tom Tech "),
                                                           QStringLiteral(" 2.1"), QStringLiteral(" zero first ")));
    // Marked as changed so that the later check shows the save clearing the flag.
    docs.DocIsDirty = true;

    EXPECT_EQ(docs.Save_Instructions(), SaveWrittenOrCancelled);

    // The dialog opened editable on the reset metadata.
    ASSERT_EQ(view.metadataShown.size(), 1u);
    // The `second` of each `metadataShown` entry tells whether the title could be edited in that
    // dialog; a new document's is.
    EXPECT_TRUE(view.metadataShown[0].second);
    EXPECT_EQ(view.metadataShown[0].first.Author, "Tom Tech");
    EXPECT_EQ(view.metadataShown[0].first.Version, "1.0");
    const QString id = docs.Current_Document_ID;
    // A 38-character key in braces is the form `storeDirectly` also builds.
    EXPECT_EQ(id.size(), 38);
    EXPECT_TRUE(id.startsWith('{') && id.endsWith('}'));
    EXPECT_FALSE(docs.DocIsDirty);
    EXPECT_EQ(docs.DocInfo.Title, "Pressure Gauge Check");
    EXPECT_EQ(rows(), 1);
    const StoredDocument d = row(id);
    EXPECT_EQ(d.Title, "Pressure Gauge Check");
    EXPECT_EQ(d.DocumentNum, "PG-7");
    EXPECT_EQ(d.Author, "Tom Tech");
    EXPECT_EQ(d.Version, "2.1");
    EXPECT_EQ(d.Comments, "zero first");
    EXPECT_EQ(d.Instructions_RTF.toString(), view.rtf);
    EXPECT_TRUE(prompter.messages.empty()) << messageTexts(prompter).join('|').toStdString();
    // The creation columns are the database's.
    EXPECT_EQ(owner->scalar(QStringLiteral("select Who_Created from zv.tsl_Documents")).toString().toLower(), "tech");

    // Another editor opens it through the chooser.
    FakeDocumentView other;
    other.rtf = QStringLiteral("{\\rtf1 something else\\par}");
    // Unmodified, so opening replaces the text without asking to save it first.
    other.modified = false;
    InstructionDocuments opened(other);
    other.chooserAnswers.push_back(id);
    opened.Open_Instructions();
    ASSERT_EQ(other.chooserShown.size(), 1u);
    const ChooserRequest& req = other.chooserShown[0];
    // The chooser is keyed and filtered on `Document_ID` but does not show it; the size in twips
    // is compared as exact values.
    EXPECT_EQ(req.keyColumn, "Document_ID");
    EXPECT_EQ(req.hiddenColumns, QStringList{"Document_ID"});
    EXPECT_EQ(req.caption, "Select Instructions");
    EXPECT_EQ(req.widthTwips, 9485);
    EXPECT_EQ(req.heightTwips, 7000);
    EXPECT_FALSE(req.multiSelect);
    EXPECT_EQ(opened.Current_Document_ID, id);
    // Opened: the title in lower case (saved, it stands as written).
    EXPECT_EQ(other.caption, "Instructions Editor [pressure gauge check]");
    ASSERT_EQ(other.loaded.size(), 1u);
    // The stored RTF reaches the second view unchanged, byte for byte.
    EXPECT_EQ(other.loaded[0], view.rtf);
    EXPECT_EQ(opened.DocInfo.Title, "Pressure Gauge Check");
    EXPECT_EQ(opened.DocInfo.DocumentNum, "PG-7");
    EXPECT_EQ(opened.DocInfo.Comments, "zero first");
    // The view's after-open step runs once per document opened.
    EXPECT_EQ(other.afterOpens, 1);
}

TEST_P(DocumentStoreTest, TheChooserListsTheDocumentsByTitleUnderTheirColumnNames) {
    storeDirectly(QStringLiteral("Torque"));
    storeDirectly(QStringLiteral("alpha"));
    storeDirectly(QStringLiteral("Multimeter"));
    // The chooser's SQL is run directly. The order alpha, Multimeter, Torque shows that titles
    // sort without case: by byte value "alpha" would come after both capitalised titles.
    const tsl::platform::RowSet r = db->select(InstructionDocuments::openRequest().sql);
    EXPECT_EQ(r.columns(), (QStringList{"Title", "Document Number", "Author", "Version", "Comments", "Document_ID"}));
    ASSERT_EQ(r.rowCount(), 3);
    EXPECT_EQ(r.text(0, "Title"), "alpha");
    EXPECT_EQ(r.text(1, "Title"), "Multimeter");
    EXPECT_EQ(r.text(2, "Title"), "Torque");
}

TEST_P(DocumentStoreTest, SavingAStoredDocumentAgainKeepsItsKeyAndOneRow) {
    ScriptedPrompter prompter;
    FakeDocumentView view;
    InstructionDocuments docs(view);
    // The first save inserts the row whose key all later saves in this test must keep.
    const QString id = saveNew(docs, view, QStringLiteral("Pressure Gauge Check"));
    ASSERT_EQ(id.size(), 38);
    // Empty fields are stored as empty texts, not as Null.
    EXPECT_EQ(owner->scalar(QStringLiteral("select count(*) from zv.tsl_Documents where DocumentNum is null or "
                                           "Author is null or Comments is null")).toInt(), 0);

    // The menu Save of a stored document: the dialog with the title locked.
    view.rtf = QStringLiteral("{\\rtf1 second text\\par}");
    // The answer keeps the title and changes only the document number, which the row must then
    // show.
    view.metadataAnswers.push_back(FakeDocumentView::typed(QStringLiteral("Pressure Gauge Check"), QStringLiteral("PG-8")));
    docs.DocIsDirty = true;
    docs.mnuSave_Click();
    ASSERT_EQ(view.metadataShown.size(), 2u);
    // For a stored document the dialog opens with its title locked, that is `second` false.
    EXPECT_FALSE(view.metadataShown[1].second);
    EXPECT_EQ(view.metadataShown[1].first.Title, "Pressure Gauge Check");
    // `Resave` is back to false once the save is done.
    EXPECT_FALSE(docs.DocInfo.Resave);
    EXPECT_EQ(docs.Current_Document_ID, id);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(row(id).Instructions_RTF.toString(), "{\\rtf1 second text\\par}");
    EXPECT_EQ(row(id).DocumentNum, "PG-8");
    EXPECT_FALSE(docs.DocIsDirty);

    // The control's own Save: no dialog, the metadata as they are.
    view.rtf = QStringLiteral("{\\rtf1 third text\\par}");
    // Cleared so that the check below proves `controlSave` sets the caption again, to the title as
    // written.
    view.caption.clear();
    // No dialog answer is queued: this route must not ask for metadata, which the unchanged
    // `metadataShown` count confirms.
    docs.controlSave();
    EXPECT_EQ(view.metadataShown.size(), 2u);
    EXPECT_EQ(docs.Current_Document_ID, id);
    EXPECT_EQ(view.caption, "Instructions Editor [Pressure Gauge Check]");
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(row(id).Instructions_RTF.toString(), "{\\rtf1 third text\\par}");

    // Writing back the text alone: only when the control has changes, and
    // the metadata stay.
    view.rtf = QStringLiteral("{\\rtf1 fourth text\\par}");
    // With the control unmodified `ReSave_Doc` still reports true but writes nothing and leaves
    // `DocIsDirty` as it was.
    view.modified = false;
    docs.DocIsDirty = true;
    EXPECT_TRUE(docs.ReSave_Doc());
    EXPECT_EQ(row(id).Instructions_RTF.toString(), "{\\rtf1 third text\\par}");
    EXPECT_TRUE(docs.DocIsDirty);
    // Only now does the control report changes, so the fourth text is written while title and
    // number keep their stored values.
    view.modified = true;
    EXPECT_TRUE(docs.ReSave_Doc());
    EXPECT_EQ(row(id).Instructions_RTF.toString(), "{\\rtf1 fourth text\\par}");
    EXPECT_EQ(row(id).Title, "Pressure Gauge Check");
    EXPECT_EQ(row(id).DocumentNum, "PG-8");
    EXPECT_FALSE(docs.DocIsDirty);
    EXPECT_EQ(rows(), 1);
    // None of the four saves showed any message.
    EXPECT_TRUE(prompter.messages.empty()) << messageTexts(prompter).join('|').toStdString();
}

TEST_P(DocumentStoreTest, ATitleInUseOnClosingBringsTheConflictAndTheDialogAgain) {
    storeDirectly(QStringLiteral("Pressure Gauge Check"));
    ScriptedPrompter prompter;
    // A single answer, for the question asked on closing; the conflict notice is then shown
    // without needing one.
    prompter.answer(MsgAnswer::Yes);   // save before exiting?
    FakeDocumentView view;
    InstructionDocuments docs(view);
    docs.DocIsDirty = true;
    // Titles compare without case, as on the original server.
    view.metadataAnswers.push_back(FakeDocumentView::typed(QStringLiteral("pressure gauge CHECK"), QStringLiteral("N-1")));
    view.metadataAnswers.push_back(FakeDocumentView::typed(QStringLiteral("Pressure Gauge Check (bench)"), QStringLiteral("N-1")));

    // True because the second dialog's title was free and the document got stored, so leaving may
    // go ahead.
    EXPECT_TRUE(docs.saveBeforeLeaving(QStringLiteral("Save the instructions before exiting?")));

    // The conflict is said in the program's words, not the database's.
    ASSERT_EQ(prompter.messages.size(), 2u) << messageTexts(prompter).join('|').toStdString();
    EXPECT_EQ(prompter.messages[0].text, "Save the instructions before exiting?");
    EXPECT_EQ(prompter.messages[0].title, "Warning");
    EXPECT_EQ(prompter.messages[0].buttons, tsl::platform::MsgButtons::YesNoCancel);
    EXPECT_EQ(prompter.messages[1].text, "The document name conflicts with another. Please enter a new name.");
    EXPECT_EQ(prompter.messages[1].title, "Wanring:");
    // The dialog came again on what was typed.
    ASSERT_EQ(view.metadataShown.size(), 2u);
    // The first dialog opened on a new document's empty title; the second on what was typed, still
    // editable.
    EXPECT_EQ(view.metadataShown[0].first.Title, "");
    EXPECT_EQ(view.metadataShown[1].first.Title, "pressure gauge CHECK");
    EXPECT_TRUE(view.metadataShown[1].second);
    // The document stored first plus the one saved under the bench title.
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(row(docs.Current_Document_ID).Title, "Pressure Gauge Check (bench)");
    EXPECT_FALSE(docs.DocIsDirty);
}

// The menu Save of a new document (after an Import, it offers the title of
// the document the editor had) and Save As: a title that is another
// document's brings the conflict in the program's words and the dialog
// again, never the database's error.
TEST_P(DocumentStoreTest, ATitleInUseInTheMenuSaveAndSaveAsBringsTheConflictAndTheDialogAgain) {
    storeDirectly(QStringLiteral("Pressure Gauge Check"));
    ScriptedPrompter prompter;
    FakeDocumentView view;
    InstructionDocuments docs(view);
    // A title already in `DocInfo` with no key is what the menu Save offers for a new document; it
    // is taken, so the first answer conflicts.
    docs.DocInfo.Title = QStringLiteral("Pressure Gauge Check");
    docs.DocIsDirty = true;
    view.metadataAnswers.push_back(FakeDocumentView::typed(QStringLiteral("Pressure Gauge Check")));
    view.metadataAnswers.push_back(FakeDocumentView::typed(QStringLiteral("Pressure Gauge Check 2")));
    docs.mnuSave_Click();
    ASSERT_EQ(prompter.messages.size(), 1u) << messageTexts(prompter).join('|').toStdString();
    EXPECT_EQ(prompter.messages[0].text, "The document name conflicts with another. Please enter a new name.");
    ASSERT_EQ(view.metadataShown.size(), 2u);
    EXPECT_EQ(view.metadataShown[0].first.Title, "Pressure Gauge Check");
    // Both dialogs show the taken title: the first as offered, the second as the user typed it.
    EXPECT_EQ(view.metadataShown[1].first.Title, "Pressure Gauge Check");
    EXPECT_TRUE(view.metadataShown[1].second);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(row(docs.Current_Document_ID).Title, "Pressure Gauge Check 2");

    // Save As under the taken title, then cancelled: the editor stays on
    // the document it had.
    const QString mine = docs.Current_Document_ID;
    prompter.messages.clear();
    view.metadataAnswers.push_back(FakeDocumentView::typed(QStringLiteral("pressure gauge check")));
    // `std::nullopt` answers the second dialog as cancelled.
    view.metadataAnswers.push_back(std::nullopt);
    docs.mnuSaveAs_Click();
    ASSERT_EQ(prompter.messages.size(), 1u) << messageTexts(prompter).join('|').toStdString();
    EXPECT_EQ(prompter.messages[0].text, "The document name conflicts with another. Please enter a new name.");
    // Two dialogs from the menu Save and two from this Save As.
    EXPECT_EQ(view.metadataShown.size(), 4u);
    EXPECT_EQ(docs.Current_Document_ID, mine);
    // The rejected and cancelled titles never reached `DocInfo`.
    EXPECT_EQ(docs.DocInfo.Title, "Pressure Gauge Check 2");
    EXPECT_EQ(rows(), 2);
}

TEST_P(DocumentStoreTest, ATitleConflictCancelledOnClosingKeepsTheText) {
    storeDirectly(QStringLiteral("Torque Wrench"));
    ScriptedPrompter prompter;
    prompter.answer(MsgAnswer::Yes);
    FakeDocumentView view;
    InstructionDocuments docs(view);
    docs.DocIsDirty = true;
    view.metadataAnswers.push_back(FakeDocumentView::typed(QStringLiteral("Torque Wrench")));
    // With the conflict shown and the dialog cancelled, the close must be stopped and nothing
    // stored.
    view.metadataAnswers.push_back(std::nullopt);   // the second dialog cancelled

    EXPECT_FALSE(docs.saveBeforeLeaving(QStringLiteral("Save the instructions before exiting?")));
    EXPECT_EQ(view.metadataShown.size(), 2u);
    EXPECT_EQ(rows(), 1);
    // The document was never stored, so the editor still has no key.
    EXPECT_EQ(docs.Current_Document_ID, "");
    EXPECT_TRUE(docs.DocIsDirty);

    // No and Cancel.
    prompter.answer(MsgAnswer::No);
    // No lets the editor leave without saving; Cancel keeps it open; neither shows a dialog or
    // adds a row.
    EXPECT_TRUE(docs.saveBeforeLeaving(QStringLiteral("Save the instructions before clearing?")));
    prompter.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(docs.saveBeforeLeaving(QStringLiteral("Save the instructions before clearing?")));
    EXPECT_EQ(view.metadataShown.size(), 2u);
    EXPECT_EQ(rows(), 1);
    // Nothing changed: nothing asked.
    docs.DocIsDirty = false;
    const size_t asked = prompter.messages.size();
    EXPECT_TRUE(docs.saveBeforeLeaving(QStringLiteral("Save the instructions before exiting?")));
    EXPECT_EQ(prompter.messages.size(), asked);
}

TEST_P(DocumentStoreTest, ADocumentWithoutWordsIsNotStored) {
    ScriptedPrompter prompter;
    FakeDocumentView view;
    // A view that reports no words; each save route must stop with its notice before any dialog or
    // write.
    view.words = 0;
    InstructionDocuments docs(view);
    docs.DocIsDirty = true;

    struct Case {
        const char* what;
        std::function<void()> run;
        const char* text;
        const char* title;
    };
    // Each route gives its own notice text and window title, all with the Information icon.
    const Case cases[] = {
        {"Save_Instructions", [&] { EXPECT_EQ(docs.Save_Instructions(), SaveNothing); }, "There is nothing to save.",
         "Notice..."},
        {"menu Save", [&] { docs.mnuSave_Click(); }, "There nothing to save.", "Notice..."},
        {"ReSave_Doc", [&] {
             // `ReSave_Doc` only acts on a document with a key, so one is set; its row need not
             // exist, since the word check comes first.
             docs.Current_Document_ID = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
             EXPECT_TRUE(docs.ReSave_Doc());
         },
         "There are no words to save.", "Notice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.messages.clear();
        c.run();
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, c.text);
        EXPECT_EQ(prompter.messages[0].title, c.title);
        EXPECT_EQ(prompter.messages[0].icon, tsl::platform::MsgIcon::Information);
    }
    // After all three routes no dialog was opened, no row written and the text is still marked
    // changed.
    EXPECT_TRUE(view.metadataShown.empty());
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(docs.DocIsDirty);
}

TEST_P(DocumentStoreTest, QuotesAndBlanksAreStoredAsTyped) {
    ScriptedPrompter prompter;
    FakeDocumentView view;
    // Quotes, an escaped byte, SQL-like words and blanks outside the braces; the row must hold
    // exactly this text, blanks included, unlike the metadata, which are trimmed.
    view.rtf = QStringLiteral("  {\\rtf1\\ansi O'Brien's 'quoted' \\'e9t\\'e9 -- \"x\"; drop table zv.tsl_Documents\\par}  ");
    InstructionDocuments docs(view);
    // Quotes inside metadata fields, each expected back exactly as typed.
    view.metadataAnswers.push_back(FakeDocumentView::typed(QStringLiteral("O'Brien's"), QStringLiteral("'7'"),
                                                           QStringLiteral("D'Arcy"), QStringLiteral("1'0"),
                                                           QStringLiteral("it's \"fine\"")));
    ASSERT_EQ(docs.Save_Instructions(), SaveWrittenOrCancelled);
    const StoredDocument d = row(docs.Current_Document_ID);
    EXPECT_EQ(d.Title, "O'Brien's");
    EXPECT_EQ(d.DocumentNum, "'7'");
    EXPECT_EQ(d.Author, "D'Arcy");
    EXPECT_EQ(d.Version, "1'0");
    EXPECT_EQ(d.Comments, "it's \"fine\"");
    // The text keeps its blanks.
    EXPECT_EQ(d.Instructions_RTF.toString(), view.rtf);
    EXPECT_EQ(rows(), 1);
}

TEST_P(DocumentStoreTest, AFailedWriteKeepsTheStoredDocumentAndIsNoSuccess) {
    ScriptedPrompter prompter;
    FakeDocumentView view;
    view.rtf = QStringLiteral("{\\rtf1 first text\\par}");
    InstructionDocuments docs(view);
    const QString id = saveNew(docs, view, QStringLiteral("Calibrator"));
    ASSERT_FALSE(id.isEmpty());

    // The re-save's write fails: the old row stays.
    view.rtf = QStringLiteral("{\\rtf1 second text\\par}");
    docs.DocIsDirty = true;
    // Reset so that the result of this save is not left over from the first one.
    docs.DocInfo.Cancelled = 0;
    // Counting from this call, the connection's second statement is made to fail, which is the
    // re-save's write; the row must keep the first text.
    db->failAtStatement(2);
    const qint32 r = docs.Save_Instructions();
    // The result is none of the three known outcomes, so a failed write reads as no success to the
    // caller.
    EXPECT_NE(r, SaveWrittenOrCancelled);
    EXPECT_NE(r, SaveNothing);
    EXPECT_NE(r, SaveDuplicateTitle);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(row(id).Instructions_RTF.toString(), "{\\rtf1 first text\\par}");
    EXPECT_EQ(row(id).Title, "Calibrator");
    EXPECT_EQ(docs.Current_Document_ID, id);
    EXPECT_TRUE(docs.DocIsDirty);
    ASSERT_FALSE(prompter.messages.empty());
    // The failure is reported under "DB Errors" and the text stays marked changed.
    EXPECT_EQ(prompter.messages.back().title, "DB Errors");

    // A new document whose insert fails stays new.
    prompter.messages.clear();
    docs.Current_Document_ID.clear();
    view.metadataAnswers.push_back(FakeDocumentView::typed(QStringLiteral("Calibrator 2")));
    // For a new document the first statement fails, so no key is kept and no row added.
    db->failAtStatement(1);
    EXPECT_NE(docs.Save_Instructions(), SaveWrittenOrCancelled);
    EXPECT_EQ(docs.Current_Document_ID, "");
    EXPECT_EQ(rows(), 1);

    // Closing with Yes whose save fails keeps the text.
    prompter.answer(MsgAnswer::Yes);
    view.metadataAnswers.push_back(FakeDocumentView::typed(QStringLiteral("Calibrator 3")));
    db->failAtStatement(1);
    // False because the save after Yes failed, so the editor must not close over the unsaved text.
    EXPECT_FALSE(docs.saveBeforeLeaving(QStringLiteral("Save the instructions before exiting?")));
    EXPECT_TRUE(docs.DocIsDirty);
    EXPECT_EQ(rows(), 1);

    // A text the control cannot give is not stored in place of the old one.
    docs.Current_Document_ID = id;
    docs.DocInfo.Cancelled = 0;
    // The view throws when asked for its RTF; the save shows an "Error..." window and the row
    // keeps its text instead of an empty or partial one.
    view.throwOnRtf = true;
    EXPECT_NE(docs.Save_Instructions(), SaveWrittenOrCancelled);
    EXPECT_TRUE(prompter.dialogTitles.contains("Error..."));
    EXPECT_EQ(row(id).Instructions_RTF.toString(), "{\\rtf1 first text\\par}");
}

// A document deleted by another user since the editor read it is not
// brought back by any save: the editor says so and keeps the text.
TEST_P(DocumentStoreTest, ADocumentDeletedMeanwhileIsNotBroughtBack) {
    ScriptedPrompter prompter;
    FakeDocumentView view;
    InstructionDocuments docs(view);
    const QString id = saveNew(docs, view, QStringLiteral("Scale"));
    // The row is removed through the other connection, as another user would, while `docs` still
    // holds its key.
    owner->exec(QStringLiteral("delete from zv.tsl_Documents where Document_ID = ?"), {id});
    view.modified = true;
    docs.DocIsDirty = true;
    const QString said = QStringLiteral(
        "Unable to save the document.\r\n\r\nThe document was deleted by another user after you opened it.\r\n"
        "Your changes are still here: save them as a new document with Save As.");

    // Every route must show the same warning, open no error window, keep the key and the changed
    // text, and leave the table empty.
    for (const Saver& c : storedSaves(docs, view, prompter, QStringLiteral("Scale"))) {
        SCOPED_TRACE(c.what);
        prompter.messages.clear();
        prompter.dialogTitles.clear();
        c.run();
        ASSERT_FALSE(prompter.messages.empty());
        EXPECT_EQ(prompter.messages.back().text, said);
        EXPECT_EQ(prompter.messages.back().title, "Warning");
        EXPECT_EQ(prompter.messages.back().icon, tsl::platform::MsgIcon::Exclamation);
        EXPECT_TRUE(prompter.dialogTitles.isEmpty()) << "no error window";
        EXPECT_TRUE(docs.DocIsDirty);
        EXPECT_EQ(docs.Current_Document_ID, id);
        EXPECT_EQ(rows(), 0);
    }
}

// Another program saved the document after this editor read it (its text
// and version, under the same title): none of the editor's saves writes
// over it; the message names who saved it, and the editor keeps its text
// for Save As. The creation columns of a document stay those of its first
// save.
TEST_P(DocumentStoreTest, ASaveOverAVersionSavedElsewhereIsRefusedAndNamed) {
    ScriptedPrompter prompter;
    FakeDocumentView view;
    view.rtf = QStringLiteral("{\\rtf1 put the probe in the bath\\par}");
    InstructionDocuments docs(view);
    const QString id = saveNew(docs, view, QStringLiteral("Thermometer calibration procedure"));
    ASSERT_FALSE(id.isEmpty());
    // A fixed past creation time, so that later saves can be shown not to reset it; `created()`
    // compares only the first ten characters, the date.
    owner->exec(QStringLiteral("update zv.tsl_Documents set When_Created = ? where Document_ID = ?"),
                {QStringLiteral("2020-01-02 03:04:05"), id});
    const auto created = [&] {
        return owner->scalar(QStringLiteral("select When_Created from zv.tsl_Documents where Document_ID = ?"), {id})
            .toString()
            .left(10);
    };

    // This editor's own second save goes through and keeps the creation.
    view.rtf = QStringLiteral("{\\rtf1 put the probe in the bath for ten minutes\\par}");
    docs.DocIsDirty = true;
    docs.controlSave();
    EXPECT_FALSE(docs.DocIsDirty);
    EXPECT_EQ(row(id).Instructions_RTF.toString(), view.rtf);
    EXPECT_EQ(created(), "2020-01-02");

    // The administrator opens it and saves version 1.1 of it.
    auto other = connectAs(QStringLiteral("admin"), QStringLiteral("admin"));
    // The admin reads the version as it stands after this editor's second save; replacing against
    // that version succeeds, an empty optional being success here.
    std::optional<DocumentVersion> read = docstore::currentVersion(*other, id);
    ASSERT_TRUE(read.has_value());
    StoredDocument theirs = row(id);
    theirs.Version = QStringLiteral("1.1");
    theirs.Instructions_RTF = QStringLiteral("{\\rtf1 use the dry-well\\par}");
    ASSERT_FALSE(docstore::replaceDocument(*other, theirs, *read).has_value());

    for (const Saver& c : storedSaves(docs, view, prompter, QStringLiteral("Thermometer calibration procedure"))) {
        SCOPED_TRACE(c.what);
        // Fresh text and flags for each route, so a route cannot pass on the state another left
        // behind.
        view.rtf = QStringLiteral("{\\rtf1 my own changes\\par}");
        view.modified = true;
        docs.DocIsDirty = true;
        prompter.messages.clear();
        c.run();
        ASSERT_FALSE(prompter.messages.empty());
        const QString text = prompter.messages.back().text;
        // The message names admin and, between the two fixed parts, when the save happened.
        EXPECT_TRUE(text.startsWith("Unable to save the document.\r\n\r\nThe document was saved by admin on "))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(", after you opened it.\r\nYour changes are still here: save them as a new document "
                                  "with Save As, or open the document again to see the stored version."))
            << text.toStdString();
        EXPECT_EQ(prompter.messages.back().title, "Warning");
        // Version and text stay the admin's after every route.
        EXPECT_EQ(row(id).Version, "1.1");
        EXPECT_EQ(row(id).Instructions_RTF.toString(), "{\\rtf1 use the dry-well\\par}");
        EXPECT_TRUE(docs.DocIsDirty);
        EXPECT_EQ(docs.Current_Document_ID, id);
    }
    EXPECT_EQ(created(), "2020-01-02");
    EXPECT_EQ(rows(), 1);

    // Save As keeps the text as a new document; opened again, the editor
    // saves over what it has now read.
    view.metadataAnswers.push_back(FakeDocumentView::typed(QStringLiteral("Thermometer calibration (bath)")));
    docs.mnuSaveAs_Click();
    EXPECT_EQ(rows(), 2);
    EXPECT_NE(docs.Current_Document_ID, id);
    view.chooserAnswers.push_back(id);
    // Unmodified, so Open asks nothing before the chooser.
    view.modified = false;
    // Reopening reads the admin's version, after which this editor's save is no longer a conflict.
    docs.Open_Instructions();
    ASSERT_EQ(docs.Current_Document_ID, id);
    view.rtf = QStringLiteral("{\\rtf1 use the dry-well at 100 C\\par}");
    docs.DocIsDirty = true;
    prompter.messages.clear();
    docs.controlSave();
    EXPECT_TRUE(prompter.messages.empty()) << messageTexts(prompter).join('|').toStdString();
    EXPECT_EQ(row(id).Instructions_RTF.toString(), view.rtf);
    // The version stays the admin's 1.1, as read on reopening.
    EXPECT_EQ(row(id).Version, "1.1");
}

TEST_P(DocumentStoreTest, ACancelledDialogStoresNothing) {
    ScriptedPrompter prompter;
    FakeDocumentView view;
    InstructionDocuments docs(view);
    docs.DocIsDirty = true;
    // No answer is queued, so the dialog is cancelled: the same return code as a save, told apart
    // by `Cancelled` being -1.
    EXPECT_EQ(docs.Save_Instructions(), SaveWrittenOrCancelled);
    EXPECT_EQ(docs.DocInfo.Cancelled, -1);
    EXPECT_EQ(docs.Current_Document_ID, "");
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(docs.DocIsDirty);

    // Save As cancelled leaves the editor on the document it had.
    const QString id = saveNew(docs, view, QStringLiteral("Pressure Gauge Check"));
    docs.DocInfo.DocumentNum = QStringLiteral("PG-1");
    view.caption = QStringLiteral("Instructions Editor [Pressure Gauge Check]");
    docs.mnuSaveAs_Click();
    ASSERT_EQ(view.metadataShown.size(), 3u);
    // Save As opens on a new document's metadata, with an empty, editable title.
    EXPECT_EQ(view.metadataShown[2].first.Title, "");    // a new document's metadata
    EXPECT_TRUE(view.metadataShown[2].second);
    EXPECT_EQ(docs.Current_Document_ID, id);
    EXPECT_EQ(view.caption, "Instructions Editor [Pressure Gauge Check]");
    EXPECT_EQ(docs.DocInfo.Title, "Pressure Gauge Check");
    EXPECT_EQ(docs.DocInfo.DocumentNum, "PG-1");
    // Key, caption and metadata stay those of the stored document.
    EXPECT_EQ(docs.DocInfo.Cancelled, -1);
    EXPECT_EQ(rows(), 1);

    // Save As under a new title stores a second document and shows it.
    view.metadataAnswers.push_back(FakeDocumentView::typed(QStringLiteral("Pressure Gauge Check II")));
    docs.mnuSaveAs_Click();
    EXPECT_EQ(rows(), 2);
    EXPECT_NE(docs.Current_Document_ID, id);
    // A new 38-character key, and the caption names the new title.
    EXPECT_EQ(docs.Current_Document_ID.size(), 38);
    EXPECT_EQ(view.caption, "Instructions Editor [Pressure Gauge Check II]");
}

TEST_P(DocumentStoreTest, OpenAsksAboutChangesOfAStoredDocument) {
    const QString other = storeDirectly(QStringLiteral("Other"), QStringLiteral("{\\rtf1 other\\par}"));
    ScriptedPrompter prompter;
    FakeDocumentView view;
    view.rtf = QStringLiteral("{\\rtf1 mine\\par}");
    InstructionDocuments docs(view);
    const QString mine = saveNew(docs, view, QStringLiteral("Mine"));

    struct Case {
        MsgAnswer answer;
        bool chooserShown;
        const char* storedText;
    };
    // Cancel stops before the chooser; No opens the other document without storing; Yes stores the
    // changed text, then opens the other.
    const Case cases[] = {
        {MsgAnswer::Cancel, false, "{\\rtf1 mine\\par}"},
        {MsgAnswer::No, true, "{\\rtf1 mine\\par}"},
        {MsgAnswer::Yes, true, "{\\rtf1 mine, changed\\par}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        // The editor on `mine` as it is stored.
        docs.Current_Document_ID = mine;
        // The editor's stored version is set from the row, so the Yes case's save is not refused
        // as a save over another version; a missing row gives an empty version.
        docs.StoredVersion = docstore::currentVersion(*owner, mine).value_or(DocumentVersion{});
        view.rtf = QStringLiteral("{\\rtf1 mine, changed\\par}");
        view.modified = true;
        view.chooserShown.clear();
        view.loaded.clear();
        prompter.messages.clear();
        prompter.answer(c.answer);
        // Queued for the chooser; the Cancel case never opens it, and the queue is cleared after
        // each case.
        view.chooserAnswers.push_back(other);
        docs.Open_Instructions();
        ASSERT_FALSE(prompter.messages.empty());
        EXPECT_EQ(prompter.messages[0].text, "Save changes first?");
        EXPECT_EQ(prompter.messages[0].title, "Notice");
        EXPECT_EQ(view.chooserShown.size(), c.chooserShown ? 1u : 0u);
        EXPECT_EQ(row(mine).Instructions_RTF.toString(), c.storedText);
        EXPECT_EQ(docs.Current_Document_ID, c.chooserShown ? other : mine);
        view.chooserAnswers.clear();
        // Back to the stored text.
        owner->exec(QStringLiteral("update zv.tsl_Documents set Instructions_RTF = ? where Document_ID = ?"),
                    {QStringLiteral("{\\rtf1 mine\\par}"), mine});
    }

    // A document never stored is replaced without a question; a cancelled
    // chooser changes nothing.
    docs.Current_Document_ID.clear();
    // Without a key no question comes first; no chooser answer is queued, so the chooser opens and
    // is cancelled.
    view.modified = true;
    prompter.messages.clear();
    docs.Open_Instructions();
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(docs.Current_Document_ID, "");
}

TEST_P(DocumentStoreTest, OpeningADocumentWithoutTextKeepsTheControlsText) {
    ScriptedPrompter prompter;
    FakeDocumentView view;
    view.rtf = QStringLiteral("{\\rtf1 shown\\par}");
    view.modified = false;
    InstructionDocuments docs(view);

    // An empty table: a notice and no chooser.
    docs.Open_Instructions();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "No documents are available.");
    EXPECT_EQ(prompter.messages[0].title, "Notice...");
    EXPECT_EQ(prompter.messages[0].icon, tsl::platform::MsgIcon::Exclamation);
    EXPECT_TRUE(view.chooserShown.empty());
    EXPECT_EQ(view.focused, 1);

    const QString id = storeDirectly(QStringLiteral("Empty One"));
    // Null text and number and a blank-padded author: the view keeps its text, the author is
    // trimmed to "Jo", and the number already in `DocInfo` stays.
    owner->exec(QStringLiteral("update zv.tsl_Documents set Instructions_RTF = NULL, DocumentNum = NULL, "
                               "Author = ' Jo ' where Document_ID = ?"),
                {id});
    docs.DocInfo.DocumentNum = QStringLiteral("kept");
    view.chooserAnswers.push_back(id);
    docs.Open_Instructions();
    EXPECT_TRUE(view.loaded.empty());
    EXPECT_EQ(view.rtf, "{\\rtf1 shown\\par}");
    EXPECT_EQ(docs.Current_Document_ID, id);
    // The caption takes the title in lower case, while `DocInfo` keeps it as stored.
    EXPECT_EQ(view.caption, "Instructions Editor [empty one]");
    EXPECT_EQ(docs.DocInfo.Title, "Empty One");
    EXPECT_EQ(docs.DocInfo.Author, "Jo");
    EXPECT_EQ(docs.DocInfo.DocumentNum, "kept");   // a Null leaves the field

    // A document deleted between the choice and the reading: reported, and
    // the editor stays on what it had.
    const QString gone = storeDirectly(QStringLiteral("Gone"));
    // Deleted before the chooser returns it, so the reading after the choice finds no row.
    owner->exec(QStringLiteral("delete from zv.tsl_Documents where Document_ID = ?"), {gone});
    view.chooserAnswers.push_back(gone);
    prompter.dialogTitles.clear();
    docs.Open_Instructions();
    // Only the "Error..." window is shown, and key and caption remain those of the document opened
    // before.
    EXPECT_EQ(prompter.dialogTitles, QStringList{"Error..."});
    EXPECT_EQ(docs.Current_Document_ID, id);
    EXPECT_EQ(view.caption, "Instructions Editor [empty one]");
}

TEST_P(DocumentStoreTest, UniqueViolationsAreToldApartFromOtherRefusals) {
    storeDirectly(QStringLiteral("Alpha"));
    StoredDocument d;
    d.Document_ID = QStringLiteral("{10000000-0000-0000-0000-000000000000}");
    // Differs from "Alpha" only in case, so the insert must be refused as a duplicate.
    d.Title = QStringLiteral("ALPHA");
    try {
        docstore::insertDocument(*db, d);
        ADD_FAILURE() << "a second Alpha was stored";
    } catch (const DbException& e) {
        // `isUniqueViolation` must recognise this refusal on each engine so the editor can show
        // its own conflict message.
        EXPECT_TRUE(isUniqueViolation(e)) << e.message().toStdString();
    }
    // A title that is missing is refused otherwise.
    try {
        // A Null title is refused by the table too, but must not be taken for a duplicate title.
        db->exec(QStringLiteral("insert into zv.tsl_Documents (Document_ID, Title) values (?, ?)"),
                 {QStringLiteral("{20000000-0000-0000-0000-000000000000}"), QVariant()});
        ADD_FAILURE() << "a document without a title was stored";
    } catch (const DbException& e) {
        EXPECT_FALSE(isUniqueViolation(e)) << e.message().toStdString();
    }
}

// Registers the parametrised fixture so that each `TEST_P` above is run.
TSL_DB_TEST_SUITE(DocumentStoreTest);

} // namespace
