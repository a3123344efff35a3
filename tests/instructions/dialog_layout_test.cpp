// The instruction windows show their texts in full in each language.
#include "dialog_check.h"
#include "instructions/ui/frm_ReportPreview.h"
#include "instructions/ui/frm_Save_Instructions.h"
#include "instructions/ui/frm_Select_Instructions.h"
#include "instructions/ui/frm_WordProcessor.h"
#include "richtext/ui/word_processor.h"
#include "richtext/wp_commands.h"

#include "core/state.h"
#include "platform/ui/prompters.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tsl;

TEST(InstructionDialogLayout, TypeChooserAndPreview) {
    test::expectTextsInFull("select-instructions", [] { return std::make_unique<instructions::frm_Select_Instructions>(1); });
    test::expectTextsInFull("instruction-preview", [] { return std::make_unique<instructions::frm_ReportPreview>(); });
}

TEST(InstructionDialogLayout, MetadataDialogAndEditor) {
    instructions::DocInfoType info;
    info.Title = QStringLiteral("Pressure Gauge Check");
    info.Author = QStringLiteral("Tom Tech");
    info.Version = QStringLiteral("1.0");
    test::expectTextsInFull("save-instructions",
                            [info] { return std::make_unique<instructions::frm_Save_Instructions>(info, true); });
    test::expectTextsInFull("instructions-editor", [] { return std::make_unique<instructions::frm_WordProcessor>(); });
}

TEST(InstructionDialogLayout, EditorPreviewWithItsCloseButton) {
    test::expectTextsInFull("instructions-preview", [] {
        auto w = std::make_unique<instructions::frm_WordProcessor>();
        w->rtb->runCommand(richtext::wp::PrintPreview);
        return w;
    });
}

// The editor's Date and Time dialog, opened over the editor, lists every
// format in full without scrolling, in English and in French.
TEST(InstructionDialogLayout, DateAndTimeListsEveryFormatInFull) {
    for (const test::Language& l : {test::kLanguages[0], test::kLanguages[3]}) {
        core::resetState();
        test::switchTo(l);
        platform::ScriptedPrompter prompter;
        instructions::frm_WordProcessor editor;
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        bool shown = false;
        prompter.onDialog([&](QDialog& d) {
            shown = true;
            QCoreApplication::processEvents();
            auto* list = d.findChild<QListWidget*>(QStringLiteral("format"));
            if (!list) {
                ADD_FAILURE() << "no list of formats";
                return int(QDialog::Rejected);
            }
            list->scrollToTop();
            for (int r = 0; r < list->count(); ++r)
                EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(r))))
                    << l.name << ": format " << r << " \"" << list->item(r)->text().toStdString() << "\" out of view ("
                    << list->viewport()->width() << "x" << list->viewport()->height() << ")";
            const QStringList cut = test::clipped(&d);
            EXPECT_TRUE(cut.isEmpty()) << l.name << ":\n  " << cut.join("\n  ").toStdString();
            test::grab(&d, QStringLiteral("date-and-time"), l);
            return int(QDialog::Rejected);
        });
        editor.rtb->runCommand(richtext::wp::DateTime);
        EXPECT_TRUE(shown) << l.name;
    }
    core::resetState();
}

// Every dialog of the editor's commands, as the command opens it (Qt's own
// font, colour and printer dialogs aside): its texts whole, in the user's
// language, each button with an Alt letter of its own, in each language.
TEST(InstructionDialogLayout, EveryDialogOfTheEditorInFullInEveryLanguage) {
    namespace cmd = richtext::wp;
    // The commands with a dialog of the editor's own; those after InsertTable
    // act on the table it inserts.
    const int commands[] = {cmd::PageLayout, cmd::Find,      cmd::Replace,      cmd::Zoom,        cmd::DateTime,
                            cmd::Style,      cmd::ParaBorder, cmd::ParaSpacing, cmd::InsertTable, cmd::DeleteCells,
                            cmd::RowPosition, cmd::RowHeight, cmd::CellBorder,  cmd::CellShading, cmd::CellVertAlign};
    for (const test::Language& l : test::kLanguages) {
        core::resetState();
        test::switchTo(l);
        platform::ScriptedPrompter prompter;
        instructions::frm_WordProcessor editor;
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        for (int command : commands) {
            bool shown = false;
            prompter.onDialog([&](QDialog& d) {
                shown = true;
                QCoreApplication::processEvents();
                const QStringList faults = test::windowFaults(&d, d.windowTitle());
                EXPECT_TRUE(faults.isEmpty()) << l.name << ", \"" << d.windowTitle().toStdString() << "\":\n  "
                                              << faults.join("\n  ").toStdString();
                test::grab(&d, QStringLiteral("editor-dialog-%1").arg(command), l);
                // The table is inserted; every other dialog changes nothing.
                return int(command == cmd::InsertTable ? QDialog::Accepted : QDialog::Rejected);
            });
            editor.rtb->runCommand(command);
            EXPECT_TRUE(shown) << l.name << ": command " << command << " showed no dialog";
        }
    }
    test::switchTo(test::kLanguages[0]);
    core::resetState();
}
