// The calibration window's rules that need no window: the hibernation label,
// the tab check, the closing question, the record filled at the datasheet's
// load and the geometry of the window and its splitter.
#include "calibration/runtime.h"
#include "core/state.h"
#include "core/translation.h"

#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::cal;

TEST(CalibrationRules, HibernationCaptionStandsInEnglish) {
    EXPECT_EQ(hibernationCaption(0), "");
    EXPECT_EQ(hibernationCaption(1), "There is 1 calibration in hibernation");
    EXPECT_EQ(hibernationCaption(2), "There are 2 calibrations in hibernation");
    EXPECT_EQ(hibernationCaption(12), "There are 12 calibrations in hibernation");
}

TEST(CalibrationRules, TabCheckInItsOrder) {
    struct Case {
        bool newInProgress;
        int standards;
        bool required;
        int units;
        const char* datasheet;
        TabRefusal expected;
    };
    const Case cases[] = {
        // The standards come first, even with no unit and no datasheet.
        {false, 0, true, 0, "", TabRefusal::NeedStandards},
        {false, 0, true, 2, "DMM", TabRefusal::NeedStandards},
        // Then a unit needs a datasheet; no unit is refused on its own.
        {false, 1, true, 1, "", TabRefusal::NeedDatasheet},
        {false, 0, false, 1, "", TabRefusal::NeedDatasheet},
        {false, 1, true, 0, "DMM", TabRefusal::NeedUnit},
        {false, 0, false, 0, "", TabRefusal::NeedUnit},
        // A unit and a datasheet suffice when standards are not required.
        {false, 0, false, 1, "DMM", TabRefusal::None},
        {false, 3, true, 2, "DMM", TabRefusal::None},
        // New passes whatever the lists hold.
        {true, 0, true, 0, "", TabRefusal::None},
    };
    for (const Case& c : cases) {
        TabCheck t;
        t.newInProgress = c.newInProgress;
        t.standardCount = c.standards;
        t.standardsRequired = c.required;
        t.unitCount = c.units;
        t.datasheetName = QString::fromLatin1(c.datasheet);
        EXPECT_EQ(checkTabChange(t), c.expected) << c.standards << "/" << c.required << "/" << c.units << "/"
                                                 << c.datasheet;
    }
    const platform::MessageRequest m = refusalMessage(TabRefusal::NeedStandards);
    EXPECT_EQ(m.text, "One or more standards must be entered.");
    EXPECT_EQ(m.title, "Notice");
    EXPECT_EQ(m.icon, platform::MsgIcon::Information);
    EXPECT_EQ(refusalMessage(TabRefusal::NeedDatasheet).icon, platform::MsgIcon::Exclamation);
    EXPECT_EQ(refusalMessage(TabRefusal::NeedUnit).text, "Select a UUT first");
}

TEST(CalibrationRules, ClosingQuestionByReadingsAndSave) {
    EXPECT_EQ(closeQuestion(false, true), CloseQuestion::None);
    EXPECT_EQ(closeQuestion(false, false), CloseQuestion::None);
    EXPECT_EQ(closeQuestion(true, true), CloseQuestion::SaveNow);
    EXPECT_EQ(closeQuestion(true, false), CloseQuestion::Resume);
    EXPECT_EQ(closeMessage(CloseQuestion::SaveNow).buttons, platform::MsgButtons::YesNoCancel);
    EXPECT_EQ(closeMessage(CloseQuestion::Resume).buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(closeMessage(CloseQuestion::Resume).title, "Warning");
}

TEST(CalibrationRules, DatasheetLoadFillsTheRecordAndKeepsTheEnvironment) {
    ws::LoadedDatasheet d;
    d.DatasheetName = "DMM 4-wire";
    d.DatasheetVersion = "2.1";
    d.DatasheetID = "{A}";
    d.SaveCount = 7;
    CalInfoType info;
    info.Cancelled = -1;
    fillFromDatasheet(info, d, "Terry Technician", QDate(2024, 3, 9), true);
    EXPECT_EQ(info.Cancelled, 0);
    EXPECT_EQ(info.CalDate, "2024-03-09");
    EXPECT_EQ(info.Spare4, "2024-03-09");
    EXPECT_EQ(info.DatasheetName, "DMM 4-wire");
    EXPECT_EQ(info.DatasheetVersion, "2.1");
    EXPECT_EQ(info.DatasheetID, "{A}");
    EXPECT_EQ(info.SaveCount, 7);
    EXPECT_EQ(info.Technician, "Terry Technician");
    EXPECT_EQ(info.Temperature, "72.0");
    EXPECT_EQ(info.Humidity, "30");
    // A temperature already confirmed stays; a metric locale starts at 23.
    info.Temperature = "21.5";
    fillFromDatasheet(info, d, "T", QDate(2024, 3, 10), false);
    EXPECT_EQ(info.Temperature, "21.5");
    CalInfoType fresh;
    fillFromDatasheet(fresh, d, "T", QDate(2024, 3, 10), false);
    EXPECT_EQ(fresh.Temperature, "23");
}

TEST(CalibrationRules, OpeningAndMinimumSizes) {
    EXPECT_EQ(openingHeightTwips(8000), 6780);
    EXPECT_EQ(openingHeightTwips(12000), 8400);
    EXPECT_EQ(openingHeightTwips(9687), 6781);
    EXPECT_EQ(minimumHeightTwips(true), 5880);
    EXPECT_EQ(minimumHeightTwips(false), 6790);
    EXPECT_EQ(OpeningWidthTwips, 15930);
}

// Until the user places the bar, the worksheet under a grid top of 1500 in a
// panel 9500 high (room 8000) gets what its rows need, between half of the
// room and what leaves the pane a quarter of it or its least.
TEST(CalibrationRules, SplitterGivesTheWorksheetItsRowsUntilTheUserPlacesTheBar) {
    struct Case {
        int gridNeed, paneLeast, barTop;
    } cases[] = {
        {2000, 0, 1500 + 4000},      // few rows: still half of the room
        {5000, 0, 1500 + 5000},      // all the rows
        {7800, 0, 1500 + 6000},      // more rows than fit: the pane keeps a quarter
        {7800, 3000, 1500 + 5000},   // or its least, when that is more
        {7800, 6000, 1500 + 4000},   // but the worksheet keeps half of the room
    };
    for (const Case& c : cases) {
        Splitter s;
        s.fitRows(9500, 1500, c.gridNeed, c.paneLeast);
        EXPECT_EQ(s.barTop(9500), c.barTop) << c.gridNeed << " " << c.paneLeast;
    }
    // A bar the user has placed stays where it was dropped.
    Splitter s;
    s.dropAt(3000, 9500);
    s.fitRows(9500, 1500, 5000, 0);
    EXPECT_EQ(s.barTop(9500), 3000);
}

TEST(CalibrationRules, SplitterKeepsItsShareAndItsLimits) {
    Splitter s;
    EXPECT_EQ(s.barTop(8000), 4000);
    // A drag that ends at 4000 in a panel 8000 high stores a half...
    s.dropAt(4000, 8000);
    EXPECT_DOUBLE_EQ(s.fraction, 0.5);
    // ...so a panel 6000 high puts the bar at 3000.
    EXPECT_EQ(s.barTop(6000), 3000);
    // Less than 200 twips below the bar: half the panel, the share kept.
    s.fraction = 0.99;
    EXPECT_EQ(s.barTop(6000), 3000);
    EXPECT_EQ(s.barTop(100000), 99000);
    EXPECT_DOUBLE_EQ(s.fraction, 0.99);
    // Dragging stops 2500 twips from the top and from the window's bottom.
    EXPECT_EQ(Splitter::dragTop(1000, 9000), 2500);
    EXPECT_EQ(Splitter::dragTop(8000, 9000), 6500);
    EXPECT_EQ(Splitter::dragTop(4000, 9000), 4000);
}
