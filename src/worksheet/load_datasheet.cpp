// Reading the chosen datasheet through the store into the worksheet.
#include "worksheet/worksheet.h"

#include "core/errors.h"
#include "core/state.h"
#include "datasheet/calibration_values.h"
#include "datasheet/store.h"
#include "worksheet/ws_text.h"
#include "platform/database.h"

#include <QDateTime>
#include <stdexcept>

namespace tsl::ws {

bool Worksheet::Load_Datasheet(const QString& chosenId, const QString& datasheetName, int unitCount) {
    CalStartTime = QDateTime::currentMSecsSinceEpoch();
    DatasheetToUse = datasheetName;
    LoadRefusal.reset();
    try {
        auto db = core::session().MainConnection;
        if (!db) throw std::runtime_error("There is no connection to the database.");
        resizeTables(1, columnCount());

        // Header and steps of one version, by key, else by name.
        ds::DatasheetStore store(*db);
        const ds::LoadResult loaded = chosenId.isEmpty() ? store.loadByName(datasheetName) : store.loadByKey(chosenId);
        if (loaded.failure) {
            const ds::StoreFailure& f = *loaded.failure;
            core::ReportError(QStringLiteral("Load_Datasheet"), f.info.number, f.info.description,
                              core::kOperationalError);
            DatasheetLoaded = false;
            return false;
        }
        // A datasheet that is not stored (deleted or renamed meanwhile) is a
        // failed load: the calibration must not go on with an empty sheet.
        if (!loaded.datasheet)
            throw std::runtime_error(QStringLiteral("The datasheet \"%1\" was not found.")
                                         .arg(chosenId.isEmpty() ? datasheetName : chosenId)
                                         .toStdString());

        if (acceptDatasheet && !acceptDatasheet(*loaded.datasheet)) {
            DatasheetLoaded = false;
            return false;
        }
        // Nothing is judged against a value that is not one: a datasheet
        // holding such a value is named and refused whole.
        if (const QList<ds::UnusableValue> unusable = ds::unusableForCalibration(*loaded.datasheet);
            !unusable.isEmpty()) {
            LoadRefusal = platform::MessageRequest{
                ds::unusableValuesNotice(loaded.datasheet->header.DatasheetName, unusable),
                wsTranslate(QStringLiteral("Notice")), platform::MsgIcon::Exclamation, platform::MsgButtons::OK};
            DatasheetLoaded = false;
            return false;
        }

        std::weak_ptr<platform::Database> weak = db;
        documentReader = [weak](const QString& documentId) -> std::optional<QString> {
            auto conn = weak.lock();
            if (!conn) return std::nullopt;
            const platform::RowSet doc = conn->select(
                QStringLiteral("Select Instructions_RTF from zv.tsl_Documents where Document_ID = ?"), {documentId});
            if (doc.isEmpty()) return std::nullopt;
            return doc.value(0, 0).toString();
        };
        return layOut(*loaded.datasheet, unitCount);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Load_Datasheet"));
        DatasheetLoaded = false;
        return false;
    }
}

} // namespace tsl::ws
