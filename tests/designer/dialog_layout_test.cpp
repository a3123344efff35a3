// The designer window shows its texts in full in each language.
#include "dialog_check.h"
#include "designer/ui/frm_editor.h"

#include <gtest/gtest.h>

using namespace tsl;

TEST(DesignerDialogLayout, DesignerWindow) {
    test::expectTextsInFull("designer", [] {
        auto w = std::make_unique<designer::frm_Editor>();
        w->popupMenu = [](QMenu*, const QPoint&) {};
        return w;
    });
}
