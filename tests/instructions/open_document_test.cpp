// The instructions editor's File > "Open Document..." through its real
// window and the real chooser: every column under its caption in the user's
// language, the document number among them.
#include "core/translation.h"
#include "core/ui/row_chooser.h"
#include "dialog_check.h"
#include "documents_fixture.h"
#include "instructions/instruction_store.h"
#include "instructions/ui/frm_WordProcessor.h"
#include "platform/ui/prompters.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <gtest/gtest.h>

using namespace tsl;
using tsl::instructions::frm_WordProcessor;

namespace {

// An empty subclass that gives the suite its own name for TEST_P and TSL_DB_TEST_SUITE; the
// database and `owner` come from DocumentsDbTest.
class OpenDocumentTest : public tsl::instructions::testing::DocumentsDbTest {};

} // namespace

TEST_P(OpenDocumentTest, TheChooserShowsEveryColumnUnderItsCaption) {
    // One stored document, so the chooser has a row to show under its captions.
    instructions::StoredDocument d;
    d.Document_ID = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    d.Title = QStringLiteral("Torque wrench check");
    d.DocumentNum = QStringLiteral("TW-12");
    d.Version = QStringLiteral("1.0");
    d.Instructions_RTF = QStringLiteral("{\\rtf1 stored\\par}");
    instructions::docstore::insertDocument(*owner, d);

    // Each case is an index into test::kLanguages and the captions expected, in column order, for
    // the columns that are not hidden.
    const struct {
        int language;
        QStringList captions;
    } cases[] = {
        {0, {"Title", "Document Number", "Author", "Version", "Comments"}},
        {3, {"Titre", QString::fromUtf8("Numéro du document"), "Auteur", "Version", "Commentaires"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(test::kLanguages[c.language].name);
        // The language is switched before the window is built, so the window and its chooser take
        // their captions from it.
        test::switchTo(test::kLanguages[c.language]);
        platform::ScriptedPrompter prompter;
        frm_WordProcessor w;
        w.show();
        QCoreApplication::processEvents();
        QStringList shown;
        QStringList cut;
        // The prompter takes the chooser in place of showing it; the handler reads its headers and
        // returns Rejected, so no document is opened.
        prompter.onDialog([&](QDialog& dlg) {
            auto& chooser = dynamic_cast<core::frmGrid_Selection&>(dlg);
            for (int col = 0; col < chooser.model()->columnCount(); ++col)
                if (!chooser.grid()->isColumnHidden(col))
                    shown << chooser.model()->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
            cut = test::clipped(&dlg);
            return int(QDialog::Rejected);
        });
        // Looked up by object name, so the test runs the menu's real Open path.
        w.findChild<QAction*>(QStringLiteral("mnuOpen"))->trigger();
        EXPECT_EQ(shown, c.captions);
        EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
        w.close();
    }
    // Back to the first language so later tests start from it.
    test::switchTo(test::kLanguages[0]);
}

TSL_DB_TEST_SUITE(OpenDocumentTest);
