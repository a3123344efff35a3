// The designer window shows its texts and its columns in full in each
// language.
#include "dialog_check.h"
#include "core/state.h"
#include "designer/ui/frm_editor.h"
#include "designer/ui/step_grid.h"
#include "platform/ui/prompters.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tsl;

TEST(DesignerDialogLayout, DesignerWindow) {
    test::expectTextsInFull("designer", [] {
        auto w = std::make_unique<designer::frm_Editor>();
        w->popupMenu = [](QMenu*, const QPoint&) {};
        return w;
    });
}

// The test-type list, opened on a step's Test Type cell, shows each type's
// name in full in each language (it may reach over the next column).
TEST(DesignerDialogLayout, TestTypeListShowsItsItemsInFull) {
    for (const test::Language& l : test::kLanguages) {
        core::resetState();
        test::switchTo(l);
        platform::ScriptedPrompter prompter;
        designer::frm_Editor w;
        w.popupMenu = [](QMenu*, const QPoint&) {};
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.Grid->setCurrentCell(0, ds::Col::TestType);
        QCoreApplication::processEvents();
        ASSERT_TRUE(w.lb_Test_Types->isVisible()) << l.name;
        const QStringList cut = test::clipped(&w);
        EXPECT_TRUE(cut.isEmpty()) << l.name << ":\n  " << cut.join("\n  ").toStdString();
        test::grab(&w, QStringLiteral("designer-test-types"), l);
    }
    core::resetState();
}
