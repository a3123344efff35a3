// The worksheet's dialogs show their texts in full in each language.
#include "dialog_check.h"

#include "core/state.h"
#include "platform/ui/masked_edit.h"
#include "platform/ui/prompters.h"
#include "platform/prompter.h"
#include "worksheet/ui/frm_AvgReadings_2.h"
#include "worksheet/ui/frm_SetActual.h"
#include "sheet_support.h"
#include "worksheet/ui/worksheet_commands.h"
#include "worksheet/ui/worksheet_grid.h"
#include "worksheet/ui/worksheet_window.h"
#include "worksheet/ws_text.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QAction>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace tsl;

namespace {

// Each dialog is handed over as a factory, so the lambdas in the tests below may capture their
// requests by reference; those requests only need to live until this call returns.
void check(const QString& name, const std::function<std::unique_ptr<QWidget>()>& make) {
    test::expectTextsInFull(name, make);
}

// A worksheet window of two numeric steps and two units, shown.
std::unique_ptr<ws::WorksheetWindow> openSheet() {
    // A fixed size gives the grid the same geometry in every run, so the cell rectangles measured
    // below are comparable.
    auto w = std::make_unique<ws::WorksheetWindow>();
    w->resize(1000, 500);
    w->show();
    // Waiting for exposure lets the layout settle before any cell rectangle or grab is taken.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    ws::Worksheet& sheet = w->Grid->worksheet();
    // The second step has no low limit and two places. The count of 2 matches the two unit columns
    // added next.
    EXPECT_TRUE(sheet.layOut(
        ws::testing::sheetOf({ws::testing::stepOf(1, QStringLiteral("1"), QStringLiteral("DC volts 10 V"),
                                                  QStringLiteral("10.000"), QStringLiteral("V"), QStringLiteral("9.990"),
                                                  QStringLiteral("10.010"), 3),
                              ws::testing::stepOf(2, QStringLiteral("2"), QStringLiteral("Offset"), QStringLiteral("0.05"),
                                                  QStringLiteral("mV"), QVariant(), QStringLiteral("0.05"), 2)}),
        2));
    // Unit columns are added only after the layout, which they depend on.
    w->Grid->Add_UUT_Columns({QStringLiteral("E-100"), QStringLiteral("E-101")});
    return w;
}

// WCAG's contrast ratio of two colours (1 to 21).
double contrast(const QColor& a, const QColor& b) {
    // Relative luminance: each sRGB channel is linearised, then weighted by its share in perceived
    // brightness.
    auto lum = [](const QColor& c) {
        auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double la = lum(a), lb = lum(b);
    // The 0.05 added to both sides keeps black from dividing by zero. For white on black: (1 +
    // 0.05) / (0 + 0.05) = 21; for two equal colours the ratio is 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a cell's text against its background as drawn: the
// colour most common in the cell is its background, the pixel that differs
// most from it is the text's.
double drawnContrast(const QImage& image, const QRect& cell) {
    // The rectangle is shrunk by 2 pixels on each side so that pixels on the cell's edges are not
    // counted as text.
    const auto [counts, back] = test::colourCounts(image, cell.adjusted(2, 2, -2, -2));
    // Starting at 1, the lowest possible ratio, means a cell drawn in one colour only yields 1 and
    // fails the 4.5 check.
    double best = 1;
    // The background itself is among the counted colours and contributes a ratio of 1, so only a
    // colour that stands out can raise the result.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) best = std::max(best, contrast(QColor(it.key()), QColor(back)));
    return best;
}

} // namespace

TEST(WorksheetDialogLayout, SetActualAveragingAndNote) {
    ws::ActualRequest actual;
    actual.Nominal = "10";
    actual.Resolution = "3";
    // The factory captures `actual` by reference; `check` finishes before `actual` goes out of
    // scope.
    check("setactual", [&] { return std::make_unique<ws::frm_SetActual>(actual); });
    ws::AverageRequest avg;
    check("average", [&] { return std::make_unique<ws::frm_AvgReadings_2>(avg); });
    check("note", [] {
        return std::make_unique<ws::NoteDialog>(ws::wsTranslate(QStringLiteral("Enter a note or comment.")),
                                                QStringLiteral("Range checked twice"));
    });
}

// The averaging dialog as the worksheet opens it over its window: its list
// shows the readings themselves, several at a time, in each language.
TEST(WorksheetDialogLayout, AveragingListShowsTheReadingsWhereTheWorksheetOpensIt) {
    // Only the first and fourth languages are checked, with a full reset before each so no state
    // from the previous pass carries over.
    for (const test::Language& l : {test::kLanguages[0], test::kLanguages[3]}) {
        core::resetState();
        test::switchTo(l);
        // The readings below use ".", so the decimal symbol is fixed to it whatever the language's
        // default is.
        core::globals().DecimalSymbol = QStringLiteral(".");
        // The prompter has to exist before `Pop_Average`, so that the dialog is handed to the
        // callback below instead of waiting for a user.
        platform::ScriptedPrompter prompter;
        auto w = openSheet();
        // Row 0 is the step with three places, which is why the readings below have three
        // decimals.
        w->Grid->setCurrentCell(0, w->Grid->worksheet().FirstUUTCol);
        bool driven = false;
        prompter.onDialog([&](QDialog& d) {
            driven = true;
            // The cast relies on `Pop_Average` opening the averaging dialog and no other.
            auto& dlg = static_cast<ws::frm_AvgReadings_2&>(d);
            // Readings at the step's three places, as its cell takes them.
            const QStringList readings = {"10.002", "10.004", "9.997", "10.001", "10.005"};
            for (const QString& r : readings) {
                // Selecting first makes each reading replace the previous box text instead of
                // being appended to it.
                dlg.nb_Reading->selectAll();
                QTest::keyClicks(dlg.nb_Reading, r);
                QTest::keyClick(dlg.nb_Reading, Qt::Key_Return);
            }
            // Lets the list lay out its new rows before their rectangles are measured.
            QCoreApplication::processEvents();
            QTableWidget* list = dlg.Reading_Grid;
            EXPECT_EQ(list->rowCount(), readings.size());
            list->scrollToTop();
            const QRect shown = list->viewport()->rect();
            const QFontMetrics fm(list->font());
            for (int r = 0; r < list->rowCount(); ++r) {
                // Column 1 of the list holds the reading text.
                const QRect cell = list->visualItemRect(list->item(r, 1));
                EXPECT_TRUE(shown.contains(cell)) << l.name << ": reading " << r << " lies outside the list ("
                                                  << shown.width() << "x" << shown.height() << ")";
                // The 6 extra pixels leave room for the cell's padding around the text.
                EXPECT_GE(cell.width(), fm.horizontalAdvance(readings[r]) + 6) << l.name << ": reading " << r;
            }
            const QStringList cut = test::clipped(&dlg);
            EXPECT_TRUE(cut.isEmpty()) << l.name << ":\n  " << cut.join("\n  ").toStdString();
            test::grab(&dlg, QStringLiteral("average-opened"), l);
            // Cancel leaves the worksheet cell unchanged, and the dialog's result is handed back
            // as its answer.
            dlg.CancelButton_Click();
            return dlg.result();
        });
        w->Commands->Pop_Average();
        // Without this check, a dialog that was never shown would let the test pass with no
        // assertion run.
        EXPECT_TRUE(driven);
    }
    test::switchTo(test::kLanguages[0]);
    core::resetState();
}

// A finished worksheet (its controls disabled after a save) stays readable:
// every cell that holds a text shows it with enough contrast against its
// background, the grey Test Value column and the locked rows included.
TEST(WorksheetGridLayout, ADisabledWorksheetStaysReadable) {
    core::resetState();
    core::globals().DecimalSymbol = QStringLiteral(".");
    platform::ScriptedPrompter prompter;
    auto w = openSheet();
    ws::Worksheet& sheet = w->Grid->worksheet();
    sheet.setCellText(0, sheet.FirstUUTCol, QStringLiteral("10.002"));
    sheet.setCellText(1, sheet.FirstUUTCol, QStringLiteral("0.01"));
    // Disables the controls as a save does; the panes must report disabled, as the assertion below
    // checks.
    ws::WorksheetGrid::Enable_Controls(w.get(), false);
    QCoreApplication::processEvents();
    for (int split : {0, 1}) {
        QTableView* v = w->Grid->pane(split);
        ASSERT_FALSE(v->isEnabled());
        // With no selection and no current index, each cell is drawn with its plain background and
        // not a highlight.
        v->clearSelection();
        v->setCurrentIndex(QModelIndex());
        const QImage image = v->viewport()->grab().toImage();
        for (int r = 0; r < w->Grid->model().rowCount(); ++r)
            for (int c = 0; c < w->Grid->model().columnCount(); ++c) {
                // A hidden or zero-width column has nothing drawn to measure.
                if (v->isColumnHidden(c) || v->columnWidth(c) == 0) continue;
                const QModelIndex i = w->Grid->model().index(r, c);
                // A cell without text has no text colour, so its contrast would be 1 and fail
                // wrongly.
                if (i.data().toString().trimmed().isEmpty()) continue;
                const QRect cell = v->visualRect(i);
                // Cells scrolled partly out of the viewport cannot be measured from the grab.
                if (!image.rect().contains(cell)) continue;
                // 4.5 is the WCAG AA minimum for normal-size text.
                EXPECT_GE(drawnContrast(image, cell), 4.5)
                    << "cell " << r << "," << c << " \"" << i.data().toString().toStdString() << "\" contrast "
                    << drawnContrast(image, cell);
            }
    }
    test::grab(w.get(), QStringLiteral("worksheet-disabled"), test::kLanguages[0]);
    core::resetState();
}

// Every column of the grid shows its whole caption, also in bold (the current
// reading's) and in each language; the designed widths fit English in regular
// type only.
TEST(WorksheetGridLayout, EveryColumnShowsItsWholeCaptionInEachLanguage) {
    // Every language, because a translated caption can be wider than the English column width.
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
            // Bold type is wider than regular, so the width is checked against the bold caption,
            // the widest way it is drawn.
            QFont bold = v->horizontalHeader()->font();
            bold.setBold(true);
            const QFontMetrics fm(bold);
            for (int c = 0; c < w->Grid->model().columnCount(); ++c) {
                // Hidden columns have no width to compare.
                if (v->isColumnHidden(c)) continue;
                const QString caption = w->Grid->model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                EXPECT_GE(v->columnWidth(c), fm.horizontalAdvance(caption)) << l.name << " column " << c << " \""
                                                                            << caption.toStdString() << "\"";
            }
        }
    }
    test::switchTo(test::kLanguages[0]);
}

// The As-Left button's tip and the commands of the context menu name the
// column as its caption does, in each language.
TEST(WorksheetDialogLayout, TheAsLeftCommandsNameTheColumnByItsCaption) {
    for (const test::Language& l : test::kLanguages) {
        core::resetState();
        test::switchTo(l);
        platform::ScriptedPrompter prompter;
        auto w = openSheet();
        // The As-Left column lies right after the first unit's reading column.
        const int asLeft = w->Grid->worksheet().FirstUUTCol + 1;
        const QString caption = w->Grid->model().headerData(asLeft, Qt::Horizontal, Qt::DisplayRole).toString();
        // An empty caption would be contained in any text and make the checks below pass
        // trivially.
        ASSERT_FALSE(caption.isEmpty()) << l.name;
        // The button's tooltip and both context-menu items must each contain the caption.
        for (const QString& command : QStringList{w->cmd_AsLeft->toolTip(), w->Commands->mnuAdd_As_Left->text(),
                                                  w->Commands->mnu_RemoveAs_Left->text()})
            EXPECT_TRUE(command.contains(caption)) << l.name << ": \"" << command.toStdString() << "\" does not name \""
                                                   << caption.toStdString() << "\"";
    }
    // Restores the first language and a clean state for the tests that follow.
    test::switchTo(test::kLanguages[0]);
    core::resetState();
}
