#pragma once
// The rules of the calibration window (frm_RunTime) that need no window: the
// hibernation count and its label, whether standards are required, the check
// before every change of tab, the question asked on closing, the calibration
// record filled when the datasheet loads, and the geometry rules of the
// window (its opening and minimum size, the splitter bar between the
// worksheet and the instructions pane).
//
// The window (ui/frm_runtime.h) calls these; they show nothing themselves,
// except the lookups, which report their own failures.
#include "calibration/cal_info.h"
#include "platform/prompter.h"
#include "worksheet/worksheet.h"

#include <QDate>
#include <QString>
#include <optional>

namespace tsl::cal {

// ---- Opening -----------------------------------------------------------------

// The condition that marks a hibernated calibration of this program (as the
// record writer leaves it) that is the asset's current record.
QString hibernatedCondition();
// The hibernated calibrations the user may see, counted in the user's
// calibration view; 0 when they cannot be counted (reported).
int countHibernated();
// The opening's label over the hibernated calibrations: empty for none; the
// texts stand in English in every language.
QString hibernationCaption(int count);

// Whether the calibration form's field 2340 (standards used) is required:
// its ireq is "y" in any case. A missing row means "not required".
bool standardsRequired();

// ---- Tabs ------------------------------------------------------------------

// What the check before a change of tab sees.
struct TabCheck {
    bool newInProgress = false;     // New empties the window: no check
    int standardCount = 0;
    bool standardsRequired = false;
    int unitCount = 0;
    QString datasheetName;          // the datasheet to use ("" none)
};

enum class TabRefusal {
    None,            // the change goes ahead
    NeedStandards,   // "One or more standards must be entered."
    NeedDatasheet,   // "A Datasheet must first be selected!"
    NeedUnit,        // "Select a UUT first"
};

// The check, in its order: New passes; then the standards, then the units
// and the datasheet. It does not look at the tab being chosen.
TabRefusal checkTabChange(const TabCheck& check);
// The notice that goes with a refusal (translated).
platform::MessageRequest refusalMessage(TabRefusal refusal);

// Whether the datasheet read for the worksheet may be calibrated against:
// approved, while approval is on. The Setup tab offers only approved ones,
// but its approval may have been taken away since (a supervisor's edit of
// it, the approval manager), so the load checks it again on what it read.
bool datasheetUsableForCalibration(const ds::Datasheet& datasheet);
// The notice when it is not (translated).
platform::MessageRequest unapprovedDatasheetMessage(const QString& datasheetName);

// ---- Closing ---------------------------------------------------------------

enum class CloseQuestion {
    None,      // nothing unsaved: the window closes
    SaveNow,   // complete readings: "Save it now?" Yes, No, Cancel
    Resume,    // incomplete readings: "Resume the calibration?" Yes, No
};
CloseQuestion closeQuestion(bool unsavedReadings, bool saveEnabled);
platform::MessageRequest closeMessage(CloseQuestion question);

// ---- The calibration record -----------------------------------------------

// The record at the window's opening (and at New): the start time now, no
// save yet, no hibernation under way, no resumed calibration.
void startCalibration(CalibrationState& state);

// What the datasheet's load puts into the record: the dialog not cancelled,
// the calibration date and the fourth spare field today, the third spare
// empty, the datasheet's name, version, key and save count, the technician,
// and the temperature (72.0 in a locale that measures in U.S. units, else
// 23) and humidity (30) where they are still empty.
void fillFromDatasheet(CalInfoType& info, const ws::LoadedDatasheet& loaded, const QString& technician,
                       const QDate& today, bool usUnits);
// Whether the user's locale measures in U.S. units.
bool localeUsesUSUnits();

// ---- Geometry (twips) ----------------------------------------------------------

constexpr int OpeningWidthTwips = 15930;
// 0.7 of the screen's height, rounded, and not less than 6780.
int openingHeightTwips(int screenHeightTwips);
constexpr int MinimumWidthTwips = 3000;
// 5880 while the worksheet grid is shown, 6790 while it is not.
int minimumHeightTwips(bool gridVisible);

// The splitter bar between the worksheet and the instructions pane keeps its
// place as a fraction of the Calibrate panel's height.
struct Splitter {
    double fraction = 0.5;
    // Whether the user has placed the bar (a drag has ended).
    bool placed = false;

    // Where the bar stands in a panel of that height: the fraction of it,
    // or half of it when that would leave less than 200 twips below the bar.
    int barTop(int panelHeight) const;
    // The top of the bar while it is dragged: never above 2500 twips, never
    // below the window's height less 2500.
    static int dragTop(int wantedTop, int windowHeight);
    // At the end of a drag the bar's place becomes the fraction.
    void dropAt(int top, int panelHeight);
    // Until the user has placed the bar: the fraction that gives the grid,
    // which starts at gridTop, the height its rows need (gridNeed), at least
    // half of the room under its top, while the pane under the bar keeps at
    // least a quarter of that room and at least paneLeast.
    void fitRows(int panelHeight, int gridTop, int gridNeed, int paneLeast);
};

} // namespace tsl::cal
