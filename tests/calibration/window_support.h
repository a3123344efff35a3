#pragma once
// What the tests of the calibration window share: typing a reading into the
// worksheet grid as a user does.
#include "calibration/ui/frm_runtime.h"
#include "worksheet/ui/worksheet_grid.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace tsl::test {

// Types a reading into a cell of the window's readings pane: a click on the
// cell, the first key opens the editor, Return commits.
inline void typeReading(cal::frm_RunTime& w, int row, int col, const QString& text) {
    QTableView* v = w.Grid->pane(1);
    const QRect r = v->visualRect(w.Grid->model().index(row, col));
    ASSERT_TRUE(r.isValid());
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
    QTest::keyClicks(v, text.left(1));
    QLineEdit* editor = w.Grid->delegate()->openEditor();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

} // namespace tsl::test
