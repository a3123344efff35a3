// The worksheet's dialogs show their texts in full in each language.
#include "dialog_check.h"

#include "core/state.h"
#include "platform/prompter.h"
#include "worksheet/ui/frm_AvgReadings_2.h"
#include "worksheet/ui/frm_SetActual.h"
#include "sheet_support.h"
#include "worksheet/ui/worksheet_commands.h"
#include "worksheet/ui/worksheet_grid.h"
#include "worksheet/ui/worksheet_window.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace tsl;

namespace {

void check(const QString& name, const std::function<std::unique_ptr<QWidget>()>& make) {
    test::expectTextsInFull(name, make);
}

} // namespace

TEST(WorksheetDialogLayout, SetActualAveragingAndNote) {
    ws::ActualRequest actual;
    actual.Nominal = "10";
    actual.Resolution = "3";
    check("setactual", [&] { return std::make_unique<ws::frm_SetActual>(actual); });
    ws::AverageRequest avg;
    check("average", [&] { return std::make_unique<ws::frm_AvgReadings_2>(avg); });
}

// Every column of the grid shows its whole caption, also in bold (the current
// reading's) and in each language; the designed widths fit English in regular
// type only.
TEST(WorksheetGridLayout, EveryColumnShowsItsWholeCaptionInEachLanguage) {
    for (const test::Language& l : test::kLanguages) {
        test::switchTo(l);
        auto w = std::make_unique<ws::WorksheetWindow>();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        ws::Worksheet& sheet = w->Grid->worksheet();
        ASSERT_TRUE(sheet.layOut(ws::testing::sheetOf({ws::testing::stepOf(1, QStringLiteral("1"), QStringLiteral("Step"),
                                                             QStringLiteral("10"), QStringLiteral("V"),
                                                             QStringLiteral("9"), QStringLiteral("11"))}),
                                 1));
        w->Grid->Add_UUT_Columns({QStringLiteral("A-1")});
        for (int split : {0, 1}) {
            QTableView* v = w->Grid->pane(split);
            QFont bold = v->horizontalHeader()->font();
            bold.setBold(true);
            const QFontMetrics fm(bold);
            for (int c = 0; c < w->Grid->model().columnCount(); ++c) {
                if (v->isColumnHidden(c)) continue;
                const QString caption = w->Grid->model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                EXPECT_GE(v->columnWidth(c), fm.horizontalAdvance(caption)) << l.name << " column " << c << " \""
                                                                            << caption.toStdString() << "\"";
            }
        }
    }
    test::switchTo(test::kLanguages[0]);
}
