// An instruction document's day through the program's real windows on both
// engines: the editor opened from the main window's menu, a procedure typed
// and stored through its dialog, printed to a PDF file through the printer
// dialog as on a laboratory PC without a printer, changed and printed over
// the same file with the user's word to replace it, and closed with the
// change stored. No error window may appear; the stored document and the
// printed file are checked.
#include "../reports/report_test_support.h"
#include "journey_support.h"
#include "printer_dialog_driver.h"

#include "instructions/ui/frm_Save_Instructions.h"
#include "instructions/ui/frm_WordProcessor.h"
#include "richtext/rtf_reader.h"
#include "richtext/ui/word_processor.h"

#include <QDir>
#include <QTextEdit>

using namespace tsl;
using platform::MsgAnswer;

namespace {

class InstructionDayTest : public test::JourneyTest {
protected:
    // The text of the documents stored under `title`.
    QStringList storedAs(const QString& title) {
        const platform::RowSet r = owner->select(
            QStringLiteral("SELECT Instructions_RTF FROM zv.tsl_Documents WHERE Title = ?"), {title});
        QStringList texts;
        for (int i = 0; i < r.rowCount(); ++i) {
            richtext::RichDocument doc;
            EXPECT_TRUE(richtext::readRtfText(r.value(i, 0).toString(), doc).ok);
            texts << doc.body()->toPlainText();
        }
        return texts;
    }
    // File > Print in the editor, to `pdf` through the printer dialog.
    void printTo(instructions::frm_WordProcessor& e, const QString& pdf) {
        QStringList offered;
        prompter.onDialog(test::printToPdfFile(pdf, &offered));
        e.action(QStringLiteral("mnuPrint"))->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(offered.contains(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)")))
            << offered.join(", ").toStdString();
    }
};

} // namespace

TEST_P(InstructionDayTest, WrittenStoredPrintedToAFileChangedAndPrintedOverIt) {
    const int documentsBefore = owner->scalar(QStringLiteral("SELECT count(*) FROM zv.tsl_Documents")).toInt();
    start(QStringLiteral("admin"));
    ASSERT_TRUE(main);
    const QString pdf = QDir(tempPath()).filePath(QStringLiteral("Zeroing.pdf"));
    bool shown = false;
    prompter.onDialog([&](QDialog& d) {
        auto* e = qobject_cast<instructions::frm_WordProcessor*>(&d);
        if (!e) {
            ADD_FAILURE() << "not the instruction editor: " << d.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        shown = true;
        QTextEdit* body = e->rtb->bodyEditor();
        body->setFocus();
        QTest::keyClicks(body, QStringLiteral("Zero the gauge before each reading."));

        // Stored through File > Save and its dialog.
        prompter.onDialog([](QDialog& s) {
            auto* m = dynamic_cast<instructions::frm_Save_Instructions*>(&s);
            if (!m) {
                ADD_FAILURE() << "not the document's dialog: " << s.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            QTest::mouseClick(m->tb_Title, Qt::LeftButton);
            QTest::keyClicks(m->tb_Title, QStringLiteral("Zeroing"));
            QTest::mouseClick(m->cmd_Save, Qt::LeftButton);
            return s.result();
        });
        e->action(QStringLiteral("mnuSave"))->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(e->documents().Current_Document_ID.size(), 38) << messages().toStdString();

        printTo(*e, pdf);
        EXPECT_TRUE(test::squeezed(test::pdfText(pdf)).contains(QLatin1String("Zero the gauge before each reading.")))
            << messages().toStdString();

        // Changed, and printed over the same file: Yes to replacing it.
        body->moveCursor(QTextCursor::End);
        QTest::keyClicks(body, QStringLiteral(" Then tap it."));
        prompter.answer(MsgAnswer::Yes);
        printTo(*e, pdf);
        EXPECT_TRUE(test::squeezed(test::pdfText(pdf)).contains(QLatin1String("Then tap it.")))
            << messages().toStdString();

        // Closed: Yes to storing the change.
        prompter.answer(MsgAnswer::Yes);
        e->action(QStringLiteral("mnuClose"))->trigger();
        QCoreApplication::processEvents();
        EXPECT_FALSE(e->isVisible());
        return int(QDialog::Rejected);
    });
    main->action(QStringLiteral("mnuInst"))->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(shown) << "the menu opened no editor: " << messages().toStdString();

    EXPECT_EQ(storedAs(QStringLiteral("Zeroing")),
              QStringList{QStringLiteral("Zero the gauge before each reading. Then tap it.")});
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM zv.tsl_Documents")).toInt(), documentsBefore + 1);
    // The one file, replaced in place: nothing else printed or left beside it.
    EXPECT_EQ(QDir(tempPath()).entryList({QStringLiteral("*.pdf"), QStringLiteral(".*.part")},
                                         QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Zeroing.pdf")});
    // The questions asked are the two answered: replace the file, store the change.
    ASSERT_EQ(prompter.messages.size(), 2u) << messages().toStdString();
    EXPECT_TRUE(prompter.messages[0].text.contains(QLatin1String("already exists"))) << messages().toStdString();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
}

TSL_DB_TEST_SUITE(InstructionDayTest);
