#include "calibration/save_flow.h"

#include "calibration/result_rows.h"
#include "calibration/save_cal.h"
#include "core/copy_forward.h"
#include "core/errors.h"
#include "core/lookups.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/database.h"
#include "platform/prompter.h"
#include "reports/batch_reporting.h"

#include <QDate>

namespace tsl::cal {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using ws::WsCommand;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool noCopyFrom() { return core::globals().CommandLine.toLower().contains(QLatin1String("-nocopyfrom")); }

void startSaveTime(CalibrationState& state, int unitCount) {
    state.CalInfo.Cancelled = 0;
    if (state.CalInfo.SaveTime == 0) state.CalInfo.SaveTime = secondsSinceMidnight();
    state.CalInfo.UUTCount = qint16(unitCount);
}

// The units of a worksheet in order: the As-Found column and the asset
// number of each.
std::vector<std::pair<int, QString>> unitColumns(const ws::Worksheet& sheet) {
    std::vector<std::pair<int, QString>> units;
    for (int c = sheet.FirstUUTCol, k = 0; c <= sheet.columnCount() - 2; c += 2, ++k)
        units.emplace_back(c, sheet.UnitAssets.value(k));
    return units;
}

// A question of the calibration window (title "Notice", exclamation icon).
MsgAnswer ask(const QString& text, MsgButtons buttons, int defaultButton = 0) {
    return platform::prompter().message(
        {text, core::Translate(QStringLiteral("Notice")), MsgIcon::Exclamation, buttons, defaultButton});
}

} // namespace

QString quotedList(const QStringList& assetNumbers) {
    QStringList q;
    for (const QString& a : assetNumbers) q << QLatin1Char('\'') + a + QLatin1Char('\'');
    return q.join(core::ListDelimiter());
}

SaveUnits unitsOf(const ws::Worksheet& sheet) {
    SaveUnits s;
    QStringList assets;
    for (const auto& [c, asset] : unitColumns(sheet)) {
        UnitResult u;
        u.asFoundCol = c;
        u.asFoundPasses = sheet.Column_Passed(c);
        u.asLeftPasses = sheet.Column_Passed(c + 1);
        u.hasAsLeftData = sheet.shownInUnitPane(c + 1) && sheet.IveGotData(c + 1);
        u.passedOverall = sheet.PassedOverall(c);
        u.totalPasses = sheet.TotalPasses(c);
        u.totalFails = sheet.TotalFails(c);
        u.totalMarginal = sheet.TotalMarginal(c);
        u.totalAdjustments = sheet.TotalAdjustments(c);
        u.resultRows = [&sheet, c = c](const QString& ctag, const QString& mtag) {
            return Full_Results_Rows(sheet, c, ctag, mtag);
        };
        s.units.push_back(std::move(u));
        assets << asset;
    }
    s.unitList = quotedList(assets);
    return s;
}

void copyAnswer(const SaveCalAnswer& answer, CalInfoType& info) {
    info.Cancelled = 0;
    info.CalDate = answer.CalDate;
    info.Temperature = answer.Temperature;
    info.Humidity = answer.Humidity;
    info.ExtraColumns = answer.ExtraColumns.join(QLatin1Char(','));
    info.ExtraValues.clear();
    for (const QVariant& v : answer.ExtraValues)
        info.ExtraValues << (v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                                            : v.toString());
    info.LaborMinutes = answer.LaborMinutes;
}

namespace {

// Whether the report register offers reports after a calibration (after a
// hibernation only the '-1' ones count). A count that fails is reported and
// offers none: the records are written by then.
bool reportsOffered(bool hibernated) {
    try {
        return reports::postCalibrationReportCount(*core::mainConnection(), hibernated) > 0;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("General.Get_Row_Count"));
        return false;
    }
}

} // namespace

int SaveFlow::unitsAlreadyWritten() const {
    return resume_ && resume_->partialSave == state_.PartialSave ? resume_->units : 0;
}

// For each unit whose As-Found readings failed and whose As-Left column is
// hidden: offers the As-Left column. True when one was shown (the save ends).
bool SaveFlow::offerAsLeft() {
    const auto units = unitColumns(sheet_);
    for (size_t k = size_t(unitsAlreadyWritten()); k < units.size(); ++k) {
        const auto& [c, asset] = units[k];
        if (sheet_.Column_Passed(c) || sheet_.shownInUnitPane(c + 1)) continue;
        const QString text = core::Translate(QStringLiteral("Asset number")) + QStringLiteral(" '") + asset +
                             QStringLiteral("' ") + core::Translate(QStringLiteral("has failed.")) + kCrLf +
                             core::Translate(QStringLiteral("Do you want to correct the problem, then enter the As-Left data?"));
        if (ask(text, MsgButtons::YesNo) == MsgAnswer::Yes) {
            sheet_.Add_AsLeftColumn(c);
            view_.showAsLeftColumn(c);
            return true;
        }
    }
    return false;
}

// For each unit with a shown, empty As-Left column whose As-Found readings
// failed: OK saves, Cancel returns to the grid. True when the save goes on.
bool SaveFlow::confirmMissingAsLeft() {
    const auto units = unitColumns(sheet_);
    for (size_t k = size_t(unitsAlreadyWritten()); k < units.size(); ++k) {
        const auto& [c, asset] = units[k];
        if (!sheet_.shownInUnitPane(c + 1) || sheet_.IveGotData(c + 1) || sheet_.Column_Passed(c)) continue;
        const QString text = core::Translate(QStringLiteral("Asset")) + QStringLiteral(" \"") + asset +
                             QStringLiteral("\" ") + core::Translate(QStringLiteral("is missing the \"As-Left\" data.")) +
                             kCrLf + core::Translate(QStringLiteral("Click OK to save,")) + kCrLf +
                             core::Translate(QStringLiteral("Cancel to enter data."));
        if (ask(text, MsgButtons::OKCancel) != MsgAnswer::OK) {
            view_.focusGrid();
            return false;
        }
    }
    return true;
}

// Every standard in calibration on the calibration date; otherwise the
// message names the first one that was not, and the window is locked.
bool SaveFlow::standardsInCalibration() {
    for (const StandardUsed& s : standards) {
        QString asset = s.assetNumber;
        asset.remove(QLatin1Char('\''));
        if (stdInCal && stdInCal(s.assetNumber, state_.CalInfo.CalDate)) continue;
        QString text = core::Translate(QStringLiteral("The calibration cannot be saved. Calibration standard xxx was "
                                                      "out-of-calibration on the calibration date of yyy."));
        text.replace(QLatin1String("xxx"), QLatin1Char('"') + asset + QLatin1Char('"'));
        text.replace(QLatin1String("yyy"), state_.CalInfo.CalDate);
        platform::prompter().message({text, QStringLiteral("Warning"), MsgIcon::Critical, MsgButtons::OK});
        view_.setCommandEnabled(WsCommand::Save, false);
        view_.setPanelEnabled(false);
        view_.setCommandEnabled(WsCommand::Tabs, false);
        sheet_.UnsavedReadings = false;
        return false;
    }
    return true;
}

// The record writer with the window's part around it: the tab strip on, the
// hourglass and a disabled Save button while it writes; after a complete
// save the flash and the whole window disabled. After a failure (reported
// and logged by the writer) the readings stay on screen and unsaved, and the
// units written before it are remembered, so that the next attempt writes
// only the others.
void SaveFlow::writeRecords() {
    view_.setCommandEnabled(WsCommand::Tabs, true);
    view_.setBusy(true);
    view_.setCommandEnabled(WsCommand::Save, false);
    SaveUnits units = unitsOf(sheet_);
    for (const StandardUsed& s : standards) units.standards << s.mtag;
    const int done = std::min(unitsAlreadyWritten(), int(units.units.size()));
    if (done > 0) {
        units.units.erase(units.units.begin(), units.units.begin() + done);
        units.unitList = quotedList(sheet_.UnitAssets.mid(done));
    }
    outcome_ = Save_CalResults(state_, units);
    if (done > 0) {
        const QString earlier = resume_->keys;
        state_.SavedCTags = state_.SavedCTags.isEmpty() ? earlier : earlier + QLatin1Char(',') + state_.SavedCTags;
    }
    view_.setBusy(false);
    if (!outcome_->completed) {
        resume_ = Written{state_.PartialSave, done + outcome_->unitsSaved, state_.SavedCTags};
        return;
    }
    resume_.reset();
    view_.setCommandEnabled(WsCommand::Save, true);
    view_.flashSave(true);
    sheet_.UnsavedReadings = false;
    view_.disableAllControls();
}

bool SaveFlow::cmd_PopSave_Click() {
    int progress = 0;
    try {
        view_.commitPendingEdit();
        view_.focusGrid();
        view_.setCommandEnabled(WsCommand::Save, false);
        state_.PartialSave = false;
        outcome_.reset();
        if (!noCopyFrom()) {
            progress = 1;
            const core::CopyColumns lists = core::Get_sCopy_Flds();
            state_.CopyLists = lists;
            progress = 2;
        }
        progress = 3;
        if (!core::appOptions().DisableAsLeft) {
            if (offerAsLeft()) return false;
            progress = 4;
            if (!confirmMissingAsLeft()) return false;
        }
        startSaveTime(state_, sheet_.UUTCount);
        view_.setCommandEnabled(WsCommand::Save, false);
        progress = 6;
        const bool confirmed = view_.runSaveDialog(state_);
        if (!confirmed) state_.CalInfo.Cancelled = -1;
        progress = 7;
        if (state_.CalInfo.Cancelled != 0) {
            sheet_.UnsavedReadings = true;
            view_.setCommandEnabled(WsCommand::Save, true);
            view_.focusGrid();
            return false;
        }
        if (!standardsInCalibration()) return false;
        writeEnvironment(state_.CalInfo.Temperature, state_.CalInfo.Humidity);
        progress = 8;
        writeRecords();
        progress = 9;
        if (reportsOffered(false)) {
            view_.setPanelEnabled(true);
            view_.setCommandEnabled(WsCommand::Reports, true);
        }
        view_.setPanelEnabled(true);
        view_.setCommandEnabled(WsCommand::New, true);
        if (outcome_ && outcome_->completed) {
            sheet_.UnsavedReadings = false;
            return true;
        }
        // A save stopped by a failure leaves the units it did not write
        // unsaved; Save (also the closing question's) writes them.
        if (outcome_) view_.setCommandEnabled(WsCommand::Save, true);
        return false;
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("Save calibration"),
                                 QStringLiteral("An error occured while saving the calibration record."), progress);
        return false;
    }
}

void SaveFlow::cmd_SavePartial_Click() {
    try {
        if (ask(core::Translate(QStringLiteral("Hibernate this incomplete calibration?")), MsgButtons::OKCancel, 1) !=
            MsgAnswer::OK)
            return;

        view_.setCommandEnabled(WsCommand::Hibernate, false);
        state_.PartialSave = true;
        outcome_.reset();
        startSaveTime(state_, sheet_.UUTCount);
        view_.setCommandEnabled(WsCommand::Save, false);
        const bool confirmed = view_.runSaveDialog(state_);
        if (!confirmed) state_.CalInfo.Cancelled = -1;
        if (state_.CalInfo.Cancelled != 0) {
            view_.setCommandEnabled(WsCommand::Hibernate, true);
            view_.focusGrid();
        } else {
            writeEnvironment(state_.CalInfo.Temperature, state_.CalInfo.Humidity);
            writeRecords();
            view_.setCommandEnabled(WsCommand::Save, false);
            // A hibernation that did not complete keeps the window and its
            // readings; Hibernate writes the units it did not write.
            if (outcome_ && !outcome_->completed) view_.setCommandEnabled(WsCommand::Hibernate, true);
            if (outcome_ && outcome_->completed) {
                if (!reportsOffered(true)) {
                    state_.PartialSave = false;
                    view_.closeWindow();
                    return;
                }
                view_.setPanelEnabled(true);
                view_.setCommandEnabled(WsCommand::Reports, true);
            }
        }
        state_.PartialSave = false;
        view_.clearHibernatedLabel();
        view_.setCommandEnabled(WsCommand::New, true);
    } catch (const std::exception&) {
        state_.PartialSave = false;
        core::reportCurrentError(QStringLiteral("Tessaly.frm_RunTime.cmd_SavePartial_Click"));
    }
}

void SaveFlow::cmd_reports_Click() {
    try {
        view_.setCommandEnabled(WsCommand::Reports, false);
        BatchReportRequest request;
        request.units = sheet_.UnitAssets;
        if (!state_.SavedCTags.isEmpty()) request.savedCTags = state_.SavedCTags.split(QLatin1Char(','));
        view_.runBatchReports(request);
        view_.setCommandEnabled(WsCommand::Reports, true);
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("cmd_reports_Click"));
    }
}

} // namespace tsl::cal
