// Reading the chosen datasheet from the program's own tables into the
// worksheet.
#include "worksheet/ui/worksheet.h"

#include "core/errors.h"
#include "core/state.h"
#include "platform/database.h"

#include <QDateTime>
#include <stdexcept>

namespace tsl::ws {

namespace {

// Reads only the first row of the header result, so the caller must check that the result is not
// empty first; several matching rows give the first one.
StoredHeader headerOf(const platform::RowSet& rs) {
    StoredHeader h;
    h.DatasheetName = rs.value(0, QStringLiteral("DatasheetName"));
    h.Version = rs.value(0, QStringLiteral("Version"));
    h.Datasheet_ID = rs.value(0, QStringLiteral("Datasheet_ID"));
    h.UUTmeasures = rs.value(0, QStringLiteral("UUTMeasures"));
    h.datasheet_type = rs.value(0, QStringLiteral("DataSheet_Type"));
    h.Inst_Type = rs.value(0, QStringLiteral("Inst_Type"));
    h.Inst_Source = rs.value(0, QStringLiteral("Inst_Source"));
    h.AllowHibernation = rs.value(0, QStringLiteral("AllowHibernation"));
    return h;
}

// Column positions are looked up by name once, not per row; a column the table lacks gives a
// negative index, and that field becomes a null QVariant in every step.
std::vector<StoredStep> stepsOf(const platform::RowSet& rs) {
    const int cType = rs.indexOf(QStringLiteral("Test_Type"));
    const int cStep = rs.indexOf(QStringLiteral("Test_Step"));
    const int cDesc = rs.indexOf(QStringLiteral("Test_Desc"));
    const int cNom = rs.indexOf(QStringLiteral("Nominal"));
    const int cSrc = rs.indexOf(QStringLiteral("SourceNominal"));
    const int cSrcU = rs.indexOf(QStringLiteral("SourceUnits"));
    const int cUnits = rs.indexOf(QStringLiteral("Units"));
    const int cLow = rs.indexOf(QStringLiteral("Low_Limit"));
    const int cHigh = rs.indexOf(QStringLiteral("High_Limit"));
    const int cTur = rs.indexOf(QStringLiteral("TUR"));
    const int cRes = rs.indexOf(QStringLiteral("Resolution"));
    const int cMu = rs.indexOf(QStringLiteral("MeasUnc"));
    std::vector<StoredStep> steps;
    steps.reserve(size_t(rs.rowCount()));
    for (int r = 0; r < rs.rowCount(); ++r) {
        const auto& row = rs.row(r);
        // Guards against a missing column, so that row.at is never called with a negative index.
        auto v = [&](int c) { return c < 0 ? QVariant() : row.at(c); };
        StoredStep s;
        s.Test_Type = v(cType);
        s.Test_Step = v(cStep);
        s.Test_Desc = v(cDesc);
        s.Nominal = v(cNom);
        s.SourceNominal = v(cSrc);
        s.SourceUnits = v(cSrcU);
        s.Units = v(cUnits);
        s.Low_Limit = v(cLow);
        s.High_Limit = v(cHigh);
        s.TUR = v(cTur);
        s.Resolution = v(cRes);
        s.MeasUnc = v(cMu);
        steps.push_back(std::move(s));
    }
    return steps;
}

} // namespace

// The start time and the datasheet name are set before anything can fail, so they stay set even
// when the load returns false.
bool Worksheet::Load_Datasheet(const QString& chosenId, const QString& datasheetName, int unitCount) {
    CalStartTime = QDateTime::currentMSecsSinceEpoch();
    DatasheetToUse = datasheetName;
    try {
        auto db = core::session().MainConnection;
        if (!db) throw std::runtime_error("There is no connection to the database.");
        // The tables are cut back to one row, keeping their column count, before anything is read,
        // so a failed load leaves no rows from an earlier sheet.
        resizeTables(1, columnCount());

        QString sql;
        QVariantList params;
        // A non-empty ID takes precedence; the name is used only when no ID was chosen.
        if (!chosenId.isEmpty()) {
            sql = QStringLiteral("Select * from zv.tsl_DatasheetMgr where Datasheet_ID = ?");
            params = {chosenId};
        } else {
            sql = QStringLiteral("Select * from zv.tsl_DatasheetMgr where DatasheetName = ?");
            params = {datasheetName};
        }
        const platform::RowSet header = db->select(sql, params);
        // A datasheet that is not stored (deleted or renamed meanwhile) is a
        // failed load: the calibration must not go on with an empty sheet.
        if (header.isEmpty())
            throw std::runtime_error(
                QStringLiteral("The datasheet \"%1\" was not found.")
                    .arg(chosenId.isEmpty() ? datasheetName : chosenId)
                    .toStdString());
        const StoredHeader h = headerOf(header);

        // The Row column is quoted by the connection's dialect so that the name is read as a
        // column, and the steps come back in Row order.
        sql = QStringLiteral("Select * from zv.tsl_DatasheetDetails where Datasheet_ID = ? order by %1")
                  .arg(db->dialect().quoteIdent(QStringLiteral("Row")));
        // The steps are looked up by the stored header's ID, so a load by name finds them too.
        const platform::RowSet rows = db->select(sql, {h.Datasheet_ID});

        // The reader holds only a weak pointer, so it does not keep the connection alive; once the
        // connection is gone, every lookup returns nullopt.
        std::weak_ptr<platform::Database> weak = db;
        documentReader = [weak](const QString& documentId) -> std::optional<QString> {
            auto conn = weak.lock();
            if (!conn) return std::nullopt;
            const platform::RowSet doc = conn->select(
                QStringLiteral("Select Instructions_RTF from zv.tsl_Documents where Document_ID = ?"),
                {documentId});
            if (doc.isEmpty()) return std::nullopt;
            // The instructions are the first column of the first matching row.
            return doc.value(0, 0).toString();
        };
        // Failures thrown inside layOut are caught below like those from the queries.
        return layOut(h, stepsOf(rows), unitCount);
    } catch (...) {
        // Any exception type is reported under this name, and the sheet is marked not loaded.
        core::reportCurrentError(QStringLiteral("Load_Datasheet"));
        DatasheetLoaded = false;
        return false;
    }
}

} // namespace tsl::ws
