#include "calibration/resume.h"

#include "calibration/runtime.h"
#include "core/lookups.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/database.h"
#include "platform/failure.h"
#include "worksheet/arithmetic.h"
#include "worksheet/worksheet.h"

namespace tsl::cal {

namespace {

// The hibernated calibrations of the assets the user may see. The asset is
// read through the user's segregated view, which decides what the user
// sees; its records are joined from the table itself: the records' view
// shows a record exactly when its asset is visible, so reading it too would
// only look the same asset up a second time for every hibernation (at a
// large laboratory, a second descent of the assets' index each).
QString hibernatedSelect(platform::Database& db) {
    const QString seg = core::session().SegregateOwner;
    const platform::Dialect& d = db.dialect();
    return QStringLiteral("SELECT inventory.I4201, inventory.I4202, inventory.I4203, inventory.I4204, "
                          "inventory.I4206, calibration.C2320, inventory.mtag, calibration.ctag, "
                          "calibration.C2335 AS \"Cal Date\" FROM ") +
           d.assetViewAs(seg, QStringLiteral("inventory")) +
           QStringLiteral(" INNER JOIN zv.calibration calibration ON inventory.mtag = calibration.mtag WHERE ") +
           hibernatedCondition();
}

QDateTime dateTimeOf(const QVariant& v) {
    if (v.isNull()) return {};
    QDateTime t = v.toDateTime();
    if (!t.isValid()) t = QDateTime::fromString(v.toString(), Qt::ISODate);
    if (!t.isValid()) t = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return t;
}

HibernatedCalibration calibrationOf(const QStringList& f) {
    auto field = [&](int i) { return i < f.size() ? f[i] : QString(); };
    HibernatedCalibration c;
    c.assetNumber = field(0);
    c.manufacturer = field(1);
    c.model = field(2);
    c.description = field(3);
    c.serialNumber = field(4);
    c.datasheetName = field(5);
    c.mtag = field(6);
    c.ctag = field(7);
    c.calDate = dateTimeOf(field(8));
    return c;
}

std::vector<HibernatedCalibration> calibrationsOf(const platform::RowSet& rows) {
    std::vector<HibernatedCalibration> out;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList f;
        for (int c = 0; c < 8; ++c) f << rows.value(r, c).toString();
        HibernatedCalibration cal = calibrationOf(f);
        cal.calDate = dateTimeOf(rows.value(r, 8));
        out.push_back(cal);
    }
    return out;
}

QString trimmed(const QVariant& v) { return v.isNull() ? QString() : v.toString().trimmed(); }

bool isKind(const QVariant& fsc, const char* kind) {
    return trimmed(fsc).compare(QLatin1String(kind), Qt::CaseInsensitive) == 0;
}

bool isAsLeftRow(const StoredResult& row) {
    return !row.testStep.isNull() && row.testStep.toString().contains(QLatin1String("as-left"));
}

} // namespace

core::ChooserRequest hibernatedChooserRequest() {
    auto db = core::mainConnection();
    core::ChooserRequest q;
    q.sql = hibernatedSelect(*db) + QStringLiteral(" ORDER BY inventory.I4201");
    q.keyColumn = QStringLiteral("ctag");
    q.hiddenColumns = {QStringLiteral("C2320"), QStringLiteral("mtag"), QStringLiteral("ctag")};
    // The asset product's own field titles; the time stamp, which is no
    // coded field, keeps its name "Cal Date".
    q.setColumnCaptions = true;
    q.translateCaptions = false;
    q.ownCaptionColumns = {QStringLiteral("Cal Date")};
    q.caption = QStringLiteral("Hibernated Calibrations...");
    q.widthTwips = 8500;
    q.heightOfScreen = 0.8;
    q.readOnly = true;
    q.hideFilter = true;
    q.multiSelect = false;
    return q;
}

std::optional<HibernatedCalibration> chosenHibernated(const core::ChooserResult& answer) {
    if (answer.SelectedRows.isEmpty() && answer.SelectedKeys.isEmpty()) return std::nullopt;
    const QString first = answer.SelectedRows.section(QStringLiteral("\r\n"), 0, 0);
    QStringList fields = first.split(core::ListDelimiter());
    HibernatedCalibration c = calibrationOf(fields);
    if (c.ctag.isEmpty()) c.ctag = answer.SelectedKeys.section(core::ListDelimiter(), 0, 0);
    if (c.ctag.isEmpty()) return std::nullopt;
    return c;
}

std::vector<HibernatedCalibration> listHibernated() {
    auto db = core::mainConnection();
    return calibrationsOf(db->select(hibernatedSelect(*db) + QStringLiteral(" ORDER BY inventory.I4201")));
}

std::optional<HibernatedCalibration> findHibernated(const QString& ctag) {
    auto db = core::mainConnection();
    const auto found = calibrationsOf(db->select(hibernatedSelect(*db) + QStringLiteral(" AND calibration.ctag = ?"),
                                                 {ctag}));
    if (found.empty()) return std::nullopt;
    // The asset directory's own word on the asset's segregation.
    if (core::ValidAsset(found.front().assetNumber) != core::Usable) return std::nullopt;
    // Resumed and saved elsewhere already, though still the asset's current
    // record (the saved record dated earlier than the hibernation).
    if (!resumedStillOpen(*db, ctag, found.front().mtag)) return std::nullopt;
    return found.front();
}

bool resumedStillOpen(platform::Database& db, const QString& ctag, const QString& mtag) {
    const QString sql = QStringLiteral("SELECT count(*) FROM ") +
                        db.dialect().assetView(core::session().SegregateOwner, QStringLiteral("calibration")) +
                        QStringLiteral(" h WHERE h.ctag = ? AND h.mtag = ? AND h.C2323 = 'I' AND h.C2363 = 'h' "
                                       "AND NOT EXISTS (SELECT 1 FROM ") +
                        db.dialect().table(QStringLiteral("calibration")) +
                        QStringLiteral(" n WHERE n.mtag = h.mtag AND n.calseq > h.calseq)");
    return db.scalar(sql, {ctag, mtag}).toInt() == 1;
}

bool datasheetModifiedSince(const QString& datasheetName, const QDateTime& calDate) {
    auto db = core::mainConnection();
    const platform::RowSet r =
        db->select(QStringLiteral("SELECT when_modified FROM zv.tsl_datasheetmgr WHERE ") +
                       db->dialect().quoteIdent(QStringLiteral("DatasheetName")) + QStringLiteral(" = ?"),
                   {datasheetName});
    if (r.isEmpty())
        throw platform::Failure(3021, QStringLiteral("Either BOF or EOF is True: no datasheet named %1").arg(datasheetName));
    const QDateTime modified = dateTimeOf(r.value(0, 0));
    if (!modified.isValid()) return false;   // never modified
    if (!calDate.isValid()) return true;     // no time of hibernation: play safe
    return calDate < modified;
}

std::vector<StoredResult> readResults(const QString& ctag) {
    auto db = core::mainConnection();
    const platform::RowSet rows = db->select(
        QStringLiteral("SELECT FSC, test_step, test_status, uut_ind, sys_actual, nominal, nominal_u, num_meas, sdev, "
                       "remark FROM zv.results WHERE ctag = ? ORDER BY row_num"),
        {ctag});
    std::vector<StoredResult> out;
    out.reserve(size_t(rows.rowCount()));
    for (int r = 0; r < rows.rowCount(); ++r) {
        StoredResult s;
        s.fsc = rows.value(r, 0);
        s.testStep = rows.value(r, 1);
        s.testStatus = rows.value(r, 2);
        s.uutInd = rows.value(r, 3);
        s.sysActual = rows.value(r, 4);
        s.nominal = rows.value(r, 5);
        s.nominalUnits = rows.value(r, 6);
        s.numMeas = rows.value(r, 7);
        s.sdev = rows.value(r, 8);
        s.remark = rows.value(r, 9);
        out.push_back(s);
    }
    return out;
}

int storedStepCount(const std::vector<StoredResult>& rows) {
    int n = 0;
    for (const StoredResult& s : rows) {
        if (isKind(s.fsc, "average") || isKind(s.fsc, "note")) continue;
        if (s.testStep.isNull() || isAsLeftRow(s)) continue;
        ++n;
    }
    return n;
}

namespace {
// The actual value goes back into the step's Actual column and its limits
// are shifted by it, as when it was set: later entries are judged against
// the limits the stored readings were judged against, and a save writes
// the actual value the Test Value cell shows, not the nominal. The Test
// Value and the limits show in the form Set Actual gave them (the step's
// places), not in the stored form of the actual.
void restoreActual(ws::Worksheet& sheet, int row, const platform::Decimal& actual, const QString& stored,
                   const QString& decimalSymbol) {
    namespace WsCol = ws::WsCol;
    if (sheet.rowType(row) < 1 || sheet.rowType(row) > 3) return;   // a row beyond the datasheet's steps
    sheet.setCellText(row, WsCol::Actual, stored);
    const QString low = sheet.cellText(row, WsCol::LowLimit);
    const ws::ShiftedStep shifted = ws::shiftedStep(
        sheet.rowType(row), actual, sheet.cellText(row, WsCol::Tunits), low, sheet.cellText(row, WsCol::HighLimit),
        ws::actualOffset(actual, sheet.cellText(row, WsCol::Tnominal)),
        ws::judgedFormat(ws::stepFormat(sheet.cellText(row, WsCol::Res), low),
                         {sheet.cellText(row, WsCol::Tnominal), stored, low, sheet.cellText(row, WsCol::HighLimit)}),
        decimalSymbol.isEmpty() ? QLatin1Char('.') : decimalSymbol.at(0));
    sheet.setCellText(row, WsCol::TestValue, shifted.testValue);
    if (!shifted.limits.isEmpty()) sheet.setCellText(row, WsCol::Limits, shifted.limits);
    sheet.column(WsCol::Limits).centredText = true;
}
} // namespace

RestoreOutcome restoreReadings(ws::Worksheet& sheet, const std::vector<StoredResult>& rows,
                               const QString& decimalSymbol) {
    RestoreOutcome out;
    out.steps = storedStepCount(rows);
    sheet.reshapeRows(out.steps);
    const int found = sheet.FirstUUTCol;
    int r = 0;
    for (const StoredResult& s : rows) {
        if (isKind(s.fsc, "average")) continue;
        if (isKind(s.fsc, "note")) {
            if (!s.remark.isNull() && r > 0) sheet.setNote(r - 1, found, s.remark.toString());
            continue;
        }
        const bool asLeft = isAsLeftRow(s);
        const int k = asLeft ? 1 : 0;
        const int t = asLeft ? r - 1 : r;
        if (!asLeft) ++r;
        if (t < 0 || t >= sheet.rowCount()) continue;   // an as-left row without its step
        const int c = found + k;
        if (asLeft && !out.asLeftShown) {
            sheet.Add_AsLeftColumn(found);
            out.asLeftShown = true;
        }

        const QString status = trimmed(s.testStatus).toLower();
        if (status == QLatin1String("n/a")) {
            sheet.setCellText(t, c, QStringLiteral("N/A"));
            sheet.setMark(t, c, ws::Mark::NA);
        } else if (status != QLatin1String("incomplete")) {
            // Shown as a typed reading shows, in the user's language now.
            sheet.setCellText(t, c, s.uutInd.isNull() ? QVariant()
                                                      : QVariant(ws::shownReading(sheet.rowType(t), s.uutInd.toString())));
            sheet.setMark(t, c, status);
        }

        if (!s.sysActual.isNull()) {
            const auto actual = platform::Decimal::read(s.sysActual.toString());
            const auto nominal = platform::Decimal::read(s.nominal.toString());
            if (actual && (!nominal || *actual != *nominal))
                restoreActual(sheet, t, *actual, s.sysActual.toString().trimmed(), decimalSymbol);
        }

        sheet.setNumMeas(t, c, int(trimmed(s.numMeas).toDouble()));
        // The averaging's deviation as the averaging dialog shows it.
        QString sdev = trimmed(s.sdev);
        if (!decimalSymbol.isEmpty()) sdev.replace(QLatin1Char('.'), decimalSymbol);
        sheet.setSDev(t, c, sdev);

        if (!isKind(s.fsc, "label") && !isKind(s.fsc, "bold")) {
            const QString remark = s.remark.isNull() ? QString() : s.remark.toString();
            if (!remark.trimmed().isEmpty()) sheet.setNote(t, c, remark);
        }
    }
    return out;
}

std::vector<StandardItem> hibernatedStandards(const QString& ctag) {
    auto db = core::mainConnection();
    const QString seg = core::session().SegregateOwner;
    const platform::Dialect& d = db->dialect();
    const platform::RowSet rows = db->select(
        QStringLiteral("SELECT inventory.I4201, inventory.I4202, inventory.I4203, inventory.I4204, inventory.I4206, "
                       "calibration.C2301, calibration.C2303, inventory.mtag FROM ") +
            d.assetViewAs(seg, QStringLiteral("inventory")) + QStringLiteral(" INNER JOIN ") +
            d.assetViewAs(seg, QStringLiteral("calibration")) +
            QStringLiteral(" ON inventory.mtag = calibration.mtag WHERE calibration.C2339 = 1 AND inventory.mtag IN "
                           "(SELECT C2430 FROM ") +
            d.assetView(seg, QStringLiteral("standards")) + QStringLiteral(" WHERE ctag = ?) ORDER BY inventory.I4201"),
        {ctag});
    std::vector<StandardItem> out;
    for (int r = 0; r < rows.rowCount(); ++r) out.push_back(standardOf(rows, r));
    return out;
}

QStringList leftOutStandards(const QString& ctag) {
    auto db = core::mainConnection();
    const QString seg = core::session().SegregateOwner;
    const platform::Dialect& d = db->dialect();
    // Every standard row of the calibration, with the standard as the user's
    // views show it (or not) and whether it has a current record there: the
    // two conditions of hibernatedStandards.
    const platform::RowSet rows = db->select(
        QStringLiteral("SELECT inventory.I4201, (SELECT count(*) FROM ") +
            d.assetView(seg, QStringLiteral("calibration")) +
            QStringLiteral(" c WHERE c.mtag = s.C2430 AND c.C2339 = 1) FROM ") +
            d.assetView(seg, QStringLiteral("standards")) + QStringLiteral(" s LEFT OUTER JOIN ") +
            d.assetViewAs(seg, QStringLiteral("inventory")) +
            QStringLiteral(" ON inventory.mtag = s.C2430 WHERE s.ctag = ? ORDER BY inventory.I4201"),
        {ctag});
    QStringList out;
    int unseen = 0;
    for (int r = 0; r < rows.rowCount(); ++r) {
        if (rows.value(r, 0).isNull()) {
            ++unseen;
        } else if (rows.value(r, 1).toInt() == 0) {
            out << rows.value(r, 0).toString().trimmed() + QStringLiteral(": ") +
                       core::Translate(QStringLiteral("it has no current calibration record."));
        }
    }
    for (int i = 0; i < unseen; ++i)
        out << core::Translate(QStringLiteral("A standard that is outside your segregation or no longer in the asset "
                                              "directory."));
    return out;
}

std::optional<platform::MessageRequest> leftOutStandardsNotice(const QString& ctag) {
    const QStringList lines = leftOutStandards(ctag);
    if (lines.isEmpty()) return std::nullopt;
    return platform::MessageRequest{
        core::Translate(QStringLiteral("These standards of the hibernated calibration cannot be used and were left "
                                       "out:")) +
            QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n")),
        core::Translate(QStringLiteral("Notice")), platform::MsgIcon::Exclamation, platform::MsgButtons::OK};
}

} // namespace tsl::cal
