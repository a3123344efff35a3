#pragma once
// The three commands that end a calibration on the Calibrate tab: Save,
// Hibernate and Reports, with their questions, the as-left offers, the
// standards check at save and the buttons' states, apart from the window.
// The window hands its worksheet, its calibration state and a view; the
// flow reaches the window only through the view.
//
//   SaveFlow flow(sheet, state, view);
//   flow.standards = {{"STD-001", "MSTD001"}};
//   flow.cmd_PopSave_Click();
#include "calibration/cal_info.h"
#include "calibration/record_writer.h"
#include "reports/batch_reporting.h"
#include "worksheet/worksheet.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tsl::cal {

// The units of a worksheet as the record writer needs them: each unit's
// verdicts and counts and its result rows (built when the key is known).
SaveUnits unitsOf(const ws::Worksheet& sheet);

// The asset numbers of the units in single quotes joined by ListDelimiter()
// (UUT_List).
QString quotedList(const QStringList& assetNumbers);

struct SaveCalAnswer;

// What the batch report window receives after a save: the units' asset
// numbers in worksheet order and the keys of the records just written.
using reports::BatchReportRequest;

// Copies the post-calibration dialog's answer into the calibration record:
// the date, temperature, humidity, the prompted columns (joined by ",") and
// their values (a date as "yyyy-MM-dd"), the time spent; Cancelled 0.
void copyAnswer(const SaveCalAnswer& answer, CalInfoType& info);

// What the flow asks of the calibration window. Every call has a harmless
// default.
class SaveFlowView {
public:
    virtual ~SaveFlowView() = default;
    // Commits a reading being typed in the grid, so that it is judged first.
    virtual void commitPendingEdit() {}
    // A reading being typed that holds a refused key (a digit past its
    // step's places) is not what was typed, and commits as nothing: says
    // why beside it, gives it the keys back and answers true. Hibernate
    // writes nothing then (Save is off while a reading is being typed).
    virtual bool sayHeldEntry() { return false; }
    virtual void setCommandEnabled(ws::WsCommand command, bool enabled) {}
    // The Calibrate panel pnl_RunTime.
    virtual void setPanelEnabled(bool enabled) {}
    // The grid shows the As-Left column of a unit (already added to the
    // worksheet), makes it the current column and takes the focus.
    virtual void showAsLeftColumn(int asFoundCol) {}
    virtual void focusGrid() {}
    // The post-calibration dialog: true when confirmed, after it has copied
    // its answer into the state's CalInfo (CalDate, Temperature, Humidity,
    // ExtraColumns, ExtraValues, LaborMinutes).
    virtual bool runSaveDialog(CalibrationState& state) { return false; }
    // The hourglass while the records are written.
    virtual void setBusy(bool busy) {}
    // The Save button flashes green (or red, after a failure) for a moment.
    virtual void flashSave(bool ok) {}
    // Every control of the window disabled (Enable_Controls false).
    virtual void disableAllControls() {}
    // The hibernation label hidden and emptied.
    virtual void clearHibernatedLabel() {}
    // Unloads the calibration window.
    virtual void closeWindow() {}
    // A standard was refused at save: the readings stay on the worksheet
    // while the technician changes the standards on the Setup tab and comes
    // back with the same units and datasheet.
    virtual void keepReadingsForSetup() {}
    // The batch certificate reports, modal.
    virtual void runBatchReports(const BatchReportRequest& request) {}
};

// A standard of the standards list: its asset number and mtag.
struct StandardUsed {
    QString assetNumber;
    QString mtag;
};

class SaveFlow {
public:
    SaveFlow(ws::Worksheet& sheet, CalibrationState& state, SaveFlowView& view)
        : sheet_(sheet), state_(state), view_(view) {}

    // The standards listed on the Setup tab, in list order.
    std::vector<StandardUsed> standards;
    // The rule at save: whether a standard was in calibration on the date
    // ("yyyy-mm-dd"); throws on a database failure.
    std::function<bool(const QString& assetNumber, const QString& calDate)> stdInCal;
    // The wait while other programs hold the database (see writeRecords);
    // empty: the connection's own waiting.
    BusyWait busyWait;

    // Save: true when every unit was written.
    bool cmd_PopSave_Click();
    void cmd_SavePartial_Click();
    void cmd_reports_Click();

    // The outcome of the last save or hibernation that reached the writer.
    const std::optional<SaveOutcome>& lastOutcome() const { return outcome_; }

    // After a save or hibernation that a failure stopped, the units that
    // the attempts since the last complete one wrote (0 when nothing is
    // pending). The next attempt with the same readings writes only the
    // others: a Save every unit not yet saved (a hibernation record gives
    // way to the calibration record), a Hibernate every unit without a
    // record; SavedCTags then holds the latest key of every unit.
    int unitsAlreadyWritten() const;
    // The worksheet's units were laid out afresh (a change of tab, New):
    // nothing written earlier belongs to them.
    void startOver() { written_.clear(); }

private:
    enum class Written { Nothing, Hibernated, Saved };
    struct UnitWritten {
        Written what = Written::Nothing;
        QString key;
        // The key of the last attempt on this unit whose commit failed,
        // until it is looked up: the commit may have taken effect.
        QString unconfirmed;
    };
    // Whether unit k (worksheet order) already has the record that a save
    // (a hibernation) would write.
    bool alreadyWritten(size_t k, bool hibernating) const;
    bool readingsComplete();
    // Every unit's interval type one the due-date rule knows: a calibration
    // is never saved without the due date it should have. Otherwise the
    // units are named, nothing is written and the readings stay.
    bool dueDatesKnown();
    // Before the units are written again: each unit whose last commit failed
    // is looked up by that attempt's key, and a record found there counts as
    // written. False after a failure (reported and logged).
    bool confirmUnconfirmed();
    // The unit (worksheet order) of the hibernated calibration this window
    // resumed; -1 when none.
    int resumedUnit() const;
    // After what the unit resumed from a hibernation has now: the key of
    // the hibernation record that stands for its calibration.
    void followResumed();
    // The save stopped at a unit whose resumed calibration was saved
    // elsewhere: says so; the readings stay.
    void tellResumedElsewhere(const QString& assetNumber);
    bool offerAsLeft();
    bool confirmMissingAsLeft();
    bool standardsInCalibration();
    void writeRecords();
    // Before the post-calibration dialog: the session's connection opened
    // again if the server ended it. False, with the readings kept and the
    // user told, while the server cannot be reached.
    bool serverReachable(bool hibernating);
    void tellFailure(bool hibernating);
    // After a save that stopped: the readings stay unsaved, the Setup tab locked.
    void lockSetup();

    ws::Worksheet& sheet_;
    CalibrationState& state_;
    SaveFlowView& view_;
    std::optional<SaveOutcome> outcome_;
    // What the attempts since the last complete one wrote, per unit.
    std::vector<UnitWritten> written_;
};

} // namespace tsl::cal
