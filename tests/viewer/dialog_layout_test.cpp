// The view builder shows its texts in full in each language.
#include "dialog_check.h"
#include "viewer/ui/frm_view_results.h"
#include "viewer/ui/frm_view_builder.h"

#include <gtest/gtest.h>

using namespace tsl;

TEST(ViewerDialogLayout, ViewBuilder) {
    test::expectTextsInFull("view-builder", [] { return std::make_unique<viewer::frm_View_Builder>(QStringList{}); });
}

// The results viewer, a window inside the main window, as it opens without a
// view chosen.
TEST(ViewerDialogLayout, ResultsViewer) {
    test::expectTextsInFull("results-viewer", [] {
        auto w = std::make_unique<viewer::frm_View_Results>();
        w->Form_Load();   // as the main window opens it; without a connection it says so
        return w;
    });
}
