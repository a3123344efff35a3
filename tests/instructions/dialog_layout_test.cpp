// The instruction windows show their texts in full in each language.
#include "dialog_check.h"
#include "instructions/ui/frm_ReportPreview.h"
#include "instructions/ui/frm_Save_Instructions.h"
#include "instructions/ui/frm_Select_Instructions.h"
#include "instructions/ui/frm_WordProcessor.h"
#include "platform/ui/word_processor.h"
#include "platform/wp_commands.h"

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
        w->rtb->runCommand(platform::wp::PrintPreview);
        return w;
    });
}
