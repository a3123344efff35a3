// The instruction windows show their texts in full in each language.
#include "dialog_check.h"
#include "instructions/ui/frm_ReportPreview.h"
#include "instructions/ui/frm_Select_Instructions.h"

#include <gtest/gtest.h>

using namespace tsl;

TEST(InstructionDialogLayout, TypeChooserAndPreview) {
    test::expectTextsInFull("select-instructions", [] { return std::make_unique<instructions::frm_Select_Instructions>(1); });
    test::expectTextsInFull("instruction-preview", [] { return std::make_unique<instructions::frm_ReportPreview>(); });
}
