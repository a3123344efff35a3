/*
 * Implements the calibration window's rules that need no window, and the window shows the
 * MessageRequests these functions return. It counts hibernated calibrations in the user's
 * calibration view and writes the caption for that count, and reads whether field 2340 is
 * required. It decides the refusal before a tab change and the question on closing, fills the
 * calibration record at the start and when the datasheet loads, and works out the window's
 * geometry in twips. The splitter keeps a single fraction: fitRows sets it until dropAt marks it
 * placed, and barTop turns it back into twips for a given panel height.
 */
#include "calibration/runtime.h"

#include "core/errors.h"
#include "core/lookups.h"
#include "core/state.h"
#include "core/translation.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace tsl::cal {

using core::Translate;
using platform::MessageRequest;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

// ---- Opening -----------------------------------------------------------------

QString hibernatedCondition() { return core::hibernatedCondition(); }

// When the user's calibration view cannot be found, the failure is reported under the
// Get_Row_Count name and the count is 0, so the opening shows no caption instead of failing.
int countHibernated() {
    QString view;
    try {
        view = core::assetView(QStringLiteral("calibration"));
    } catch (...) {
        core::reportCurrentError(QStringLiteral("General.Get_Row_Count"));
        return 0;
    }
    return core::Get_Row_Count(view, hibernatedCondition());
}

QString hibernationCaption(int count) {
    // For example, 0 or a negative count gives the empty caption, and 3 gives "There are 3
    // calibrations in hibernation".
    if (count <= 0) return {};
    if (count == 1) return QStringLiteral("There is 1 calibration in hibernation");
    return QStringLiteral("There are ") + QString::number(count) + QStringLiteral(" calibrations in hibernation");
}

bool standardsRequired() {
    core::FieldSet& f = core::calFormFields();
    try {
        // The shared form-fields set is cleared before and after the read, and also in the catch
        // before the rethrow, so its other users never find the 2340 filter left on it.
        f.setFilter(QString());
        f.setFilter(QStringLiteral("Fldnum = '2340' and desktop = 'default'"));
        // ireq is lowercased before the compare, so "Y" and "y" both make standards required.
        const bool required =
            f.rowCount() > 0 && f.value(0, QStringLiteral("ireq")).toString().toLower() == QLatin1String("y");
        f.setFilter(QString());
        return required;
    } catch (...) {
        f.setFilter(QString());
        throw;
    }
}

// ---- Tabs ------------------------------------------------------------------

TabRefusal checkTabChange(const TabCheck& c) {
    if (c.newInProgress) return TabRefusal::None;
    // The order matters: when standards are required and none are entered, NeedStandards wins even
    // if no unit is chosen yet.
    if (c.standardCount == 0 && c.standardsRequired) return TabRefusal::NeedStandards;
    if (c.unitCount > 0) return c.datasheetName.isEmpty() ? TabRefusal::NeedDatasheet : TabRefusal::None;
    return TabRefusal::NeedUnit;
}

MessageRequest refusalMessage(TabRefusal refusal) {
    MessageRequest m;
    m.title = Translate(QStringLiteral("Notice"));
    m.buttons = MsgButtons::OK;
    switch (refusal) {
    case TabRefusal::NeedStandards:
        m.text = Translate(QStringLiteral("One or more standards must be entered."));
        m.icon = MsgIcon::Information;
        break;
    case TabRefusal::NeedDatasheet:
        m.text = Translate(QStringLiteral("A Datasheet must first be selected!"));
        m.icon = MsgIcon::Exclamation;
        break;
    case TabRefusal::NeedUnit:
        m.text = Translate(QStringLiteral("Select a UUT first"));
        m.icon = MsgIcon::Exclamation;
        break;
    // None leaves the text and icon at their defaults.
    case TabRefusal::None: break;
    }
    return m;
}

bool datasheetUsableForCalibration(const ds::Datasheet& datasheet) {
    // With approval off every datasheet passes, and Approved is read only while approval is on.
    return !core::appOptions().EnableApproval || datasheet.header.Approved;
}

MessageRequest unapprovedDatasheetMessage(const QString& datasheetName) {
    QString text = Translate(QStringLiteral("The datasheet xxx is no longer approved: its approval was taken away after "
                                            "it was chosen, for example by a change to it. It cannot be used for a "
                                            "calibration until a supervisor approves it again."));
    // The replacement comes after translation, so a translated text must keep the xxx marker; each
    // xxx becomes the quoted name.
    text.replace(QLatin1String("xxx"), QLatin1Char('"') + datasheetName + QLatin1Char('"'));
    return {text, Translate(QStringLiteral("Notice")), MsgIcon::Exclamation, MsgButtons::OK};
}

// ---- Closing ---------------------------------------------------------------

CloseQuestion closeQuestion(bool unsavedReadings, bool saveEnabled) {
    if (!unsavedReadings) return CloseQuestion::None;
    // An enabled Save stands for complete readings, so only then is an immediate save offered.
    return saveEnabled ? CloseQuestion::SaveNow : CloseQuestion::Resume;
}

MessageRequest closeMessage(CloseQuestion question) {
    MessageRequest m;
    m.title = Translate(QStringLiteral("Warning"));
    m.icon = MsgIcon::Question;
    if (question == CloseQuestion::SaveNow) {
        m.text = Translate(QStringLiteral("The calibration data has not been saved. Save it now?"));
        m.buttons = MsgButtons::YesNoCancel;
    } else {
        m.text = Translate(QStringLiteral("The calibration is not complete. Resume the calibration?"));
        m.buttons = MsgButtons::YesNo;
        // No drops the readings: Escape and the close button resume.
        m.keeps = MsgAnswer::Yes;
    }
    return m;
}

// ---- The calibration record -----------------------------------------------

void startCalibration(CalibrationState& state) {
    state.PartialSave = false;
    state.ResumedFrom = {};
    // StartTime is in seconds since midnight, and a SaveTime of 0 marks that nothing has been
    // saved yet.
    state.CalInfo.StartTime = secondsSinceMidnight();
    state.CalInfo.SaveTime = 0;
}

void fillFromDatasheet(CalInfoType& info, const ws::LoadedDatasheet& loaded, const QString& technician,
                       const QDate& today, bool usUnits) {
    const QString date = today.toString(QStringLiteral("yyyy-MM-dd"));
    info.Cancelled = 0;
    info.CalDate = date;
    info.Spare3.clear();
    info.Spare4 = date;
    info.DatasheetName = loaded.DatasheetName;
    info.DatasheetVersion = loaded.DatasheetVersion;
    info.DatasheetID = loaded.DatasheetID;
    // The count is clamped before narrowing so the qint16 cannot wrap; for example, 40000 becomes
    // 32767 and -1 becomes 0.
    info.SaveCount = qint16(std::clamp(loaded.SaveCount, 0, 32767));
    info.Technician = technician;
    // Only empty values get these defaults, so a temperature or humidity already in the record
    // survives the load.
    if (info.Temperature.isEmpty()) info.Temperature = usUnits ? QStringLiteral("72.0") : QStringLiteral("23");
    if (info.Humidity.isEmpty()) info.Humidity = QStringLiteral("30");
}

bool localeUsesUSUnits() { return QLocale().measurementSystem() == QLocale::ImperialUSSystem; }

// ---- Geometry ----------------------------------------------------------------

int openingHeightTwips(int screenHeightTwips) {
    // For example, a 14400-twip screen gives 10080, and a 9000-twip screen gives 6300, which is
    // raised to 6780.
    return std::max(int(std::lround(0.7 * screenHeightTwips)), 6780);
}

int minimumHeightTwips(bool gridVisible) { return gridVisible ? 5880 : 6790; }

int Splitter::barTop(int panelHeight) const {
    const int top = int(fraction * panelHeight);
    // For example, a fraction of 0.5 in a 3000-twip panel gives 1500. A fraction of 0.95 gives
    // 2850, which leaves 150 below the bar, so 1500 is used instead.
    if (panelHeight - 200 < top) return panelHeight / 2;
    return top;
}

int Splitter::dragTop(int wantedTop, int windowHeight) {
    // In a window under 5000 twips the two bounds cross, and the wanted top decides which one
    // applies; for example, with a height of 4000, a wanted top of 2000 gives 2500 and 3000 gives
    // 1500.
    if (wantedTop < 2500) return 2500;
    if (wantedTop > windowHeight - 2500) return windowHeight - 2500;
    return wantedTop;
}

void Splitter::dropAt(int top, int panelHeight) {
    // A zero or negative height keeps the old fraction but still marks the bar as placed, so
    // fitRows stops moving it.
    if (panelHeight > 0) fraction = double(top) / panelHeight;
    placed = true;
}

void Splitter::fitRows(int panelHeight, int gridTop, int gridNeed, int paneLeast) {
    const int room = panelHeight - gridTop;
    // Once the user has placed the bar its fraction stays; a grid top at or below the panel's
    // bottom also leaves the fraction unchanged.
    if (placed || panelHeight <= 0 || room <= 0) return;
    const int paneRoom = std::max(room / 4, paneLeast);
    // For example, with a panel of 8000, gridTop 1000, gridNeed 6000 and paneLeast 1000: the room
    // is 7000, paneRoom is 1750, the grid is max(3500, min(6000, 5250)) = 5250, and the fraction
    // is 6250/8000 = 0.78125.
    const int grid = std::max(room / 2, std::min(gridNeed, room - paneRoom));
    fraction = double(gridTop + grid) / panelHeight;
}

} // namespace tsl::cal
