// The worksheet's dialogs show their texts in full in each language.
#include "dialog_check.h"

#include "core/state.h"
#include "platform/prompter.h"
#include "worksheet/ui/frm_AvgReadings_2.h"
#include "worksheet/ui/frm_SetActual.h"
#include "worksheet/ui/worksheet_commands.h"

#include <QApplication>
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
