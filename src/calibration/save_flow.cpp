#include "calibration/save_flow.h"

#include "calibration/result_rows.h"
#include "calibration/save_cal.h"
#include "core/command_line.h"
#include "core/copy_forward.h"
#include "core/due_dates.h"
#include "core/errors.h"
#include "core/lookups.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/database.h"
#include "platform/prompter.h"
#include "reports/batch_reporting.h"

#include <QDate>
#include <algorithm>

namespace tsl::cal {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using ws::WsCommand;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool noCopyFrom() { return core::hasCommandSwitch(core::globals().CommandArguments, QStringLiteral("-nocopyfrom")); }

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
// `keeps`: what Escape and the close box answer, when not Cancel or No.
MsgAnswer ask(const QString& text, MsgButtons buttons, int defaultButton = 0,
              std::optional<MsgAnswer> keeps = std::nullopt) {
    return platform::prompter().message(
        {text, core::Translate(QStringLiteral("Notice")), MsgIcon::Exclamation, buttons, defaultButton, keeps});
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
        u.hasReadings = sheet.IveGotData(c);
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
// hibernation only the '-1' ones count). A count that fails offers none: the
// records are written by then. Its failure is reported, unless the save
// itself failed: then the database's trouble has been shown once already.
bool reportsOffered(bool hibernated, bool saveFailed = false) {
    try {
        return reports::postCalibrationReportCount(*core::mainConnection(), hibernated) > 0;
    } catch (...) {
        if (!saveFailed) core::reportCurrentError(QStringLiteral("General.Get_Row_Count"));
        return false;
    }
}

} // namespace

int SaveFlow::unitsAlreadyWritten() const {
    return int(std::count_if(written_.begin(), written_.end(),
                             [](const UnitWritten& u) { return u.what != Written::Nothing; }));
}

bool SaveFlow::alreadyWritten(size_t k, bool hibernating) const {
    if (k >= written_.size()) return false;
    const Written w = written_[k].what;
    return w == Written::Saved || (hibernating && w == Written::Hibernated);
}

// For each unit whose As-Found readings failed and whose As-Left column is
// hidden: offers the As-Left column. True when one was shown (the save ends).
bool SaveFlow::offerAsLeft() {
    const auto units = unitColumns(sheet_);
    for (size_t k = 0; k < units.size(); ++k) {
        const auto& [c, asset] = units[k];
        if (alreadyWritten(k, false) || sheet_.Column_Passed(c) || sheet_.shownInUnitPane(c + 1)) continue;
        const QString text = core::Translate(QStringLiteral("Asset number")) + QStringLiteral(" '") + asset +
                             QStringLiteral("' ") + core::Translate(QStringLiteral("has failed.")) + kCrLf +
                             core::Translate(QStringLiteral("Do you want to correct the problem, then enter the As-Left data?"));
        // No goes on to save the failed unit without As-Left readings:
        // Escape and the close box go back to the readings, as Yes does.
        if (ask(text, MsgButtons::YesNo, 0, MsgAnswer::Yes) == MsgAnswer::Yes) {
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
    for (size_t k = 0; k < units.size(); ++k) {
        const auto& [c, asset] = units[k];
        if (alreadyWritten(k, false) || !sheet_.shownInUnitPane(c + 1) || sheet_.IveGotData(c + 1) ||
            sheet_.Column_Passed(c))
            continue;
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

// Every required reading entered and a reading for every unit: a
// calibration is saved only from what was measured. Otherwise the user is
// told, and Save and Hibernate follow the worksheet again.
bool SaveFlow::readingsComplete() {
    bool complete = sheet_.allRequiredEntered();
    for (const auto& unit : unitColumns(sheet_))
        if (!sheet_.IveGotData(unit.first)) complete = false;
    if (complete) return true;
    platform::prompter().message({core::Translate(QStringLiteral("The calibration cannot be saved: readings are missing.")),
                                  core::Translate(QStringLiteral("Notice")), MsgIcon::Exclamation, MsgButtons::OK});
    view_.setCommandEnabled(WsCommand::Save, false);
    if (sheet_.HibernationAllowed == 1) view_.setCommandEnabled(WsCommand::Hibernate, true);
    view_.focusGrid();
    return false;
}

bool SaveFlow::dueDatesKnown() {
    const QList<std::pair<QString, QString>> unknown = core::unknownIntervalTypes(unitsOf(sheet_).unitList);
    if (unknown.isEmpty()) return true;
    QStringList lines;
    lines << core::Translate(QStringLiteral("The calibration cannot be saved: no due date can be set for these units "
                                            "under test, as the due-date rule knows no such interval type (it knows "
                                            "D, W, M, Y, U and N):"));
    for (const auto& [asset, type] : unknown) lines << asset + QStringLiteral(": \"") + type + QLatin1Char('"');
    lines << core::Translate(QStringLiteral("Correct their interval type in the asset database; the readings stay "
                                            "on the worksheet."));
    platform::prompter().message({lines.join(QStringLiteral("\r\n")), core::Translate(QStringLiteral("Notice")),
                                  MsgIcon::Exclamation, MsgButtons::OK});
    sheet_.UnsavedReadings = true;
    view_.setCommandEnabled(WsCommand::Save, true);
    view_.focusGrid();
    return false;
}

// Every standard in calibration on the calibration date; otherwise the
// message names the first one that was not, and nothing is written. The
// readings stay unsaved on the worksheet: Save asks for the date again, and
// the Setup tab lets the standards change and keeps the readings.
bool SaveFlow::standardsInCalibration() {
    for (const StandardUsed& s : standards) {
        QString asset = s.assetNumber;
        asset.remove(QLatin1Char('\''));
        if (stdInCal && stdInCal(s.assetNumber, state_.CalInfo.CalDate)) continue;
        QString text = core::Translate(QStringLiteral("The calibration cannot be saved. Calibration standard xxx was "
                                                      "out-of-calibration on the calibration date of yyy."));
        text.replace(QLatin1String("xxx"), QLatin1Char('"') + asset + QLatin1Char('"'));
        text.replace(QLatin1String("yyy"), state_.CalInfo.CalDate);
        platform::prompter().message({text, core::Translate(QStringLiteral("Warning")), MsgIcon::Critical, MsgButtons::OK});
        sheet_.UnsavedReadings = true;
        view_.keepReadingsForSetup();
        view_.setCommandEnabled(WsCommand::Save, true);
        view_.setCommandEnabled(WsCommand::Tabs, true);
        view_.focusGrid();
        return false;
    }
    return true;
}

bool SaveFlow::confirmUnconfirmed() {
    for (size_t k = 0; k < written_.size(); ++k) {
        UnitWritten& u = written_[k];
        if (u.unconfirmed.isEmpty()) continue;
        StoredAs stored = StoredAs::Nothing;
        try {
            stored = storedUnder(*core::mainConnection(), u.unconfirmed);
        } catch (...) {
            outcome_ = SaveOutcome{};
            reportSaveFailure(*outcome_, sheet_.FirstUUTCol + 2 * int(k), sheet_.UnitAssets.value(int(k)));
            return false;
        }
        // Nothing there: nothing of that attempt was committed, and the unit
        // is written again under the same key.
        if (stored == StoredAs::Nothing) continue;
        u.what = stored == StoredAs::Hibernation ? Written::Hibernated : Written::Saved;
        u.key = u.unconfirmed;
        u.unconfirmed.clear();
    }
    return true;
}

int SaveFlow::resumedUnit() const {
    const QString& asset = state_.ResumedFrom.assetNumber;
    if (state_.ResumedFrom.ctag.isEmpty() || asset.isEmpty()) return -1;
    for (int k = 0; k < sheet_.UnitAssets.size(); ++k)
        if (sheet_.UnitAssets.at(k).compare(asset, Qt::CaseInsensitive) == 0) return k;
    return -1;
}

void SaveFlow::followResumed() {
    const int k = resumedUnit();
    if (k < 0 || size_t(k) >= written_.size()) return;
    const UnitWritten& u = written_[size_t(k)];
    if (u.what == Written::Hibernated)
        state_.ResumedFrom.ctag = u.key;   // this window's own hibernation now stands for it
    else if (u.what == Written::Saved)
        state_.ResumedFrom = {};
}

// The record writer with the window's part around it: the tab strip on, the
// hourglass and a disabled Save button while it writes; after a complete
// save the flash and the whole window disabled. After a failure (reported
// and logged by the writer) the readings stay on screen and unsaved, the
// user is told how far the save came and the Save button flashes red; the
// units written are remembered, so that the next attempt writes only the
// others.
void SaveFlow::writeRecords() {
    view_.setCommandEnabled(WsCommand::Tabs, true);
    view_.setBusy(true);
    view_.setCommandEnabled(WsCommand::Save, false);
    const bool hibernating = state_.PartialSave;
    SaveUnits all = unitsOf(sheet_);
    if (written_.size() != all.units.size()) written_.assign(all.units.size(), {});
    const bool confirmed = confirmUnconfirmed();
    followResumed();
    if (!confirmed) {
        view_.setBusy(false);
        tellFailure(hibernating);
        return;
    }
    const int resumed = resumedUnit();
    SaveUnits units;
    std::vector<size_t> which;   // the worksheet's unit of each unit written now
    QStringList assets;
    for (size_t k = 0; k < all.units.size(); ++k) {
        if (alreadyWritten(k, hibernating)) continue;
        // A unit this window hibernated gets its complete record in place of
        // the hibernation record.
        if (!hibernating && written_[k].what == Written::Hibernated) all.units[k].replacesHibernation = written_[k].key;
        all.units[k].key = written_[k].unconfirmed;
        if (int(k) == resumed) all.units[k].resumes = state_.ResumedFrom.ctag;
        which.push_back(k);
        units.units.push_back(std::move(all.units[k]));
        assets << sheet_.UnitAssets.value(int(k));
    }
    units.unitList = quotedList(assets);
    for (const StandardUsed& s : standards) units.standards << s.mtag;
    if (which.empty()) {
        outcome_ = SaveOutcome{};
        outcome_->completed = true;
    } else {
        outcome_ = Save_CalResults(state_, units, busyWait);
    }

    // SavedCTags: the latest key of every unit, in worksheet order.
    const QStringList keys = state_.SavedCTags.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int i = 0; i < outcome_->unitsSaved && i < int(keys.size()) && size_t(i) < which.size(); ++i)
        written_[which[size_t(i)]] = {hibernating ? Written::Hibernated : Written::Saved, keys.at(i), {}};
    // The unit whose commit failed may be written all the same: the next
    // attempt looks it up first.
    if (!outcome_->unconfirmedKey.isEmpty() && size_t(outcome_->unitsSaved) < which.size())
        written_[which[size_t(outcome_->unitsSaved)]].unconfirmed = outcome_->unconfirmedKey;
    followResumed();
    QStringList latest;
    for (const UnitWritten& u : written_)
        if (!u.key.isEmpty()) latest << u.key;
    state_.SavedCTags = latest.join(QLatin1Char(','));
    view_.setBusy(false);
    if (!outcome_->resumedElsewhere.isEmpty()) {
        tellResumedElsewhere(outcome_->resumedElsewhere);
        return;
    }
    if (!outcome_->completed) {
        tellFailure(hibernating);
        return;
    }
    written_.clear();
    view_.setCommandEnabled(WsCommand::Save, true);
    view_.flashSave(true);
    sheet_.UnsavedReadings = false;
    view_.disableAllControls();
}

// After a save or hibernation that a failure stopped (the writer has logged
// it, and shown it unless it is one said here): one sentence says how many
// units are saved and which button writes the rest, and the Save button
// flashes red.
//
// A database server that cannot be reached (it ended the session's
// connection, or does not answer the connection opened again) is said as
// such: the readings are kept, and the same button tries again on a new
// connection. So is a database that refuses writes (a read-only file, folder
// or mount, a full disk, a server in read-only mode): what happened and what
// to do come first in the same notice. One failure, one window.
void SaveFlow::tellFailure(bool hibernating) {
    int saved = 0;
    for (size_t k = 0; k < written_.size(); ++k) saved += alreadyWritten(k, hibernating);
    const auto db = core::session().MainConnection;
    const SaveStop stop = outcome_ ? outcome_->stop : SaveStop::Failure;
    // (A connection the server refused to open again is due to be opened
    // again too: the refusal is what is said.)
    const bool serverLost = stop != SaveStop::Refused && ((db && db->connectionLost()) || stop == SaveStop::ServerLost);
    // A database that refuses writes: what happened and what to do, then
    // how far the save came.
    QString why;
    if (!serverLost && stop == SaveStop::Refused)
        // Logging on again is no way out: it would drop the readings. What
        // works is the account as this session logged on with it, restored.
        why = core::Translate(QStringLiteral("The database server refused this account: its password may have been "
                                             "changed, or the account barred. The readings are kept. Ask the "
                                             "administrator to restore the account (the password it had when you "
                                             "logged on, no longer barred); then the units not yet saved can be "
                                             "saved.")) +
              QLatin1Char(' ');
    // The database's files moved or replaced under the program: which file,
    // and that the program must be started again (the refusal's own words).
    if (!serverLost && stop == SaveStop::FilesMoved && outcome_ && outcome_->failure)
        why = outcome_->failure->description + QLatin1Char(' ');
    if (!serverLost && (stop == SaveStop::ReadOnly || stop == SaveStop::DiskFull || stop == SaveStop::WriteError)) {
        const bool server = db && db->engine() == platform::Engine::PostgreSQL;
        why = core::Translate(
                  stop == SaveStop::WriteError
                      ? QStringLiteral("The database cannot be written: writing its file failed (the file, its folder "
                                       "or the disk it is on may have been made unchangeable, or the disk may be "
                                       "failing). The readings are kept; once the file can be written again, the "
                                       "units not yet saved can be saved.")
                  : stop == SaveStop::DiskFull
                      ? QStringLiteral("The database cannot be written: the disk it is on is full. The readings are "
                                       "kept; once room has been made on the disk, the units not yet saved can be "
                                       "saved.")
                  : server ? QStringLiteral("The database server accepts no changes at the moment (it is in "
                                            "read-only mode). The readings are kept; once it accepts changes again, "
                                            "the units not yet saved can be saved.")
                           : QStringLiteral("The database cannot be written: its file, its folder or the disk it is "
                                            "on is read-only. The readings are kept; once this program may write "
                                            "the file and its folder, the units not yet saved can be saved.")) +
              QLatin1Char(' ');
        // Where the rights of a file say why (the file, a file beside it,
        // its folder), that file is named with its owner, group and mode.
        if (stop == SaveStop::ReadOnly && !server && db && db->readOnlyCause().kind != platform::ReadOnlyCause::Kind::None) {
            why = core::Translate(QStringLiteral("The database cannot be written. ccc The readings are kept; once this "
                                                 "account may write it, the units not yet saved can be saved."));
            // The cause ends with the command that mends it: what follows
            // stands apart from it.
            const QString cause = platform::readOnlyCauseText(db->readOnlyCause(), &core::Translate);
            if (!why.contains(QLatin1String("ccc "))) why.replace(QLatin1String("ccc"), cause);
            else why.replace(QLatin1String("ccc "), cause + QStringLiteral("\r\n\r\n"));
            why += QLatin1Char(' ');
        }
    }
    QString text = why + core::Translate(
        serverLost ? (hibernating ? QStringLiteral("The database server cannot be reached; the readings are kept. xxx of "
                                                   "the yyy units were saved; click Hibernate to save the rest once it "
                                                   "can be reached.")
                                  : QStringLiteral("The database server cannot be reached; the readings are kept. xxx of "
                                                   "the yyy units were saved; click Save to save the rest once it can be "
                                                   "reached."))
        : hibernating ? QStringLiteral("xxx of the yyy units were saved; click Hibernate to save the rest.")
                      : QStringLiteral("xxx of the yyy units were saved; click Save to save the rest."));
    text.replace(QLatin1String("xxx"), QString::number(saved));
    text.replace(QLatin1String("yyy"), QString::number(written_.size()));
    // Which server: the data source, with the server and port it names.
    if (serverLost) text += QStringLiteral("\r\n\r\n") + core::serverNotAnsweringText();
    lockSetup();
    ask(text, MsgButtons::OK);
    view_.flashSave(false);
}

// Readings that a stopped save left unsaved stay on the worksheet: the Setup
// tab, whose opening and commands would drop them, stays locked, as while
// the readings were being taken. New and closing ask before they go.
void SaveFlow::lockSetup() {
    sheet_.UnsavedReadings = true;
    view_.setCommandEnabled(WsCommand::Tabs, false);
}

// The hibernated calibration was resumed and saved (or hibernated again)
// elsewhere after this window resumed it: a second record of it would be a
// second calibration of the same readings. The readings stay on the
// worksheet, unsaved, for the technician to compare or note.
void SaveFlow::tellResumedElsewhere(const QString& assetNumber) {
    QString text = core::Translate(QStringLiteral(
        "The hibernated calibration of asset xxx was resumed and saved or hibernated again elsewhere after it was "
        "resumed here. This calibration was not saved; its readings stay on the worksheet."));
    text.replace(QLatin1String("xxx"), QLatin1Char('"') + assetNumber + QLatin1Char('"'));
    lockSetup();
    ask(text, MsgButtons::OK);
    view_.flashSave(false);
}

bool SaveFlow::serverReachable(bool hibernating) {
    try {
        core::mainConnection()->ensureConnected();
        return true;
    } catch (const platform::DbException& e) {
        // A server away, or one that refuses the account on the connection
        // opened again (its password changed meanwhile): said in the one
        // notice, the readings kept for the next attempt.
        const SaveStop stop = saveStopOf(e);
        if (stop != SaveStop::ServerLost && stop != SaveStop::Refused) throw;
        outcome_ = SaveOutcome{};
        outcome_->stop = stop;
    }
    const size_t units = unitsOf(sheet_).units.size();
    if (written_.size() != units) written_.assign(units, {});
    tellFailure(hibernating);
    return false;
}

bool SaveFlow::cmd_PopSave_Click() {
    int progress = 0;
    try {
        // While the actual values are typed the steps do not yet show what
        // the readings would be judged against: nothing is saved then.
        if (sheet_.typingActuals()) {
            view_.setCommandEnabled(WsCommand::Save, false);
            view_.setCommandEnabled(WsCommand::Hibernate, false);
            return false;
        }
        view_.commitPendingEdit();
        view_.focusGrid();
        view_.setCommandEnabled(WsCommand::Save, false);
        state_.PartialSave = false;
        outcome_.reset();
        if (!readingsComplete()) return false;
        if (!dueDatesKnown()) return false;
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
        const bool confirmed = serverReachable(false) && view_.runSaveDialog(state_);
        if (!confirmed) state_.CalInfo.Cancelled = -1;
        progress = 7;
        if (state_.CalInfo.Cancelled != 0) {
            sheet_.UnsavedReadings = true;
            view_.setCommandEnabled(WsCommand::Save, true);
            view_.focusGrid();
            return false;
        }
        if (!standardsInCalibration()) return false;
        const QString unsaved = writeEnvironment(state_.CalInfo.Temperature, state_.CalInfo.Humidity);
        progress = 8;
        writeRecords();
        progress = 9;
        // Settings not kept are said once the records are written: no
        // window in the middle of the save.
        if (!unsaved.isEmpty()) ask(unsaved, MsgButtons::OK);
        // Reports need a record of this window: none after a save that wrote
        // nothing.
        const bool failed = outcome_ && !outcome_->completed;
        if (!state_.SavedCTags.isEmpty() && reportsOffered(false, failed)) {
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
    } catch (const std::exception& e) {
        // The server gone while the dialog was open (the standards check
        // meets it): nothing is written; said as before the dialog, and the
        // readings wait for the next Save.
        const auto* lost = dynamic_cast<const platform::DbException*>(&e);
        const auto db = core::session().MainConnection;
        const bool refused = saveStopOf(e) == SaveStop::Refused;
        if (lost && (refused || (lost->kind() == platform::DbException::Kind::Unreachable && db && db->connectionLost()))) {
            const size_t units = unitsOf(sheet_).units.size();
            if (written_.size() != units) written_.assign(units, {});
            if (refused) {
                outcome_ = SaveOutcome{};
                outcome_->stop = SaveStop::Refused;
            }
            tellFailure(false);
            sheet_.UnsavedReadings = true;
            view_.setCommandEnabled(WsCommand::Save, true);
            return false;
        }
        if (outcome_ && !outcome_->completed) lockSetup();
        core::reportCurrentError(QStringLiteral("Save calibration"),
                                 QStringLiteral("An error occured while saving the calibration record."), progress);
        return false;
    }
}

void SaveFlow::cmd_SavePartial_Click() {
    try {
        if (sheet_.typingActuals()) {
            view_.setCommandEnabled(WsCommand::Save, false);
            view_.setCommandEnabled(WsCommand::Hibernate, false);
            return;
        }
        // A reading held with a refused key would be left behind unsaved,
        // still shown on the locked worksheet: it is said first.
        if (view_.sayHeldEntry()) return;
        // The reading being typed is kept with the others, as by Save.
        view_.commitPendingEdit();
        if (ask(core::Translate(QStringLiteral("Hibernate this incomplete calibration?")), MsgButtons::OKCancel, 1) !=
            MsgAnswer::OK)
            return;

        view_.setCommandEnabled(WsCommand::Hibernate, false);
        state_.PartialSave = true;
        outcome_.reset();
        startSaveTime(state_, sheet_.UUTCount);
        view_.setCommandEnabled(WsCommand::Save, false);
        const bool confirmed = serverReachable(true) && view_.runSaveDialog(state_);
        if (!confirmed) state_.CalInfo.Cancelled = -1;
        if (state_.CalInfo.Cancelled != 0) {
            view_.setCommandEnabled(WsCommand::Hibernate, true);
            view_.focusGrid();
        } else {
            const QString unsaved = writeEnvironment(state_.CalInfo.Temperature, state_.CalInfo.Humidity);
            writeRecords();
            if (!unsaved.isEmpty()) ask(unsaved, MsgButtons::OK);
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
    } catch (const std::exception& e) {
        state_.PartialSave = false;
        // The server gone while the dialog was open: said as before the
        // dialog, once; the readings wait for the next Hibernate.
        const auto db = core::session().MainConnection;
        const SaveStop stop = saveStopOf(e);
        if ((stop == SaveStop::ServerLost && db && db->connectionLost()) || stop == SaveStop::Refused) {
            const size_t units = unitsOf(sheet_).units.size();
            if (written_.size() != units) written_.assign(units, {});
            outcome_ = SaveOutcome{};
            outcome_->stop = stop;
            tellFailure(true);
            view_.setCommandEnabled(WsCommand::Hibernate, true);
            return;
        }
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
