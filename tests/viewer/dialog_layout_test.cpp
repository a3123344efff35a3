// The view builder shows its texts in full in each language.
#include "dialog_check.h"
#include "viewer/ui/frm_view_builder.h"

#include <gtest/gtest.h>

using namespace tsl;

TEST(ViewerDialogLayout, ViewBuilder) {
    test::expectTextsInFull("view-builder", [] { return std::make_unique<viewer::frm_View_Builder>(QStringList{}); });
}
