/*
 * Turns an asset number into one calibration record's ctag. The asset prompt's answer is stored in
 * the globals before anything else, so the next call starts from it. With "Most recent" one query
 * gives the result. Otherwise the asset's calibration rows fill the date chooser, and the chosen
 * row maps back to a ctag kept in a list in the same order. Every exception ends in the report
 * below and the empty text.
 */
#include "core/ui/calibration_prompt.h"

#include "core/lookups.h"
#include "core/lookups_internal.h"
#include "core/state.h"
#include "core/translation.h"
#include "core/ui/asset_prompt.h"
#include "core/ui/select_dates.h"
#include "platform/database.h"
#include "platform/display_locale.h"
#include "platform/failure.h"
#include "platform/prompter.h"

#include <QApplication>
#include <QListWidget>
#include <QLocale>

namespace tsl::core {

using platform::Failure;
using platform::RowSet;

QString Prompt_for_CTAG() {
    try {
        auto& g = globals();
        {
            // The prompt starts with the number asked last.
            frm_AssetPrompt prompt({g.PromptAssetNo, g.PromptMostRecent}, QApplication::activeWindow());
            prompt.setWindowTitle(Translate(QStringLiteral("Select item...")));
            platform::prompter().exec(prompt);
            const AssetPromptAnswer answer = prompt.answer();
            // Stored untrimmed here and trimmed just after. Cancel leaves an empty number, while
            // the close box hands back the starting number, so the lookup goes on with that.
            g.PromptAssetNo = answer.PromptAssetNo;
            g.PromptMostRecent = answer.PromptMostRecent;
        }
        g.PromptAssetNo = g.PromptAssetNo.trimmed();
        const QString asset = g.PromptAssetNo;
        if (asset.isEmpty()) return {};

        if (g.PromptMostRecent) {
            // Only the rows with C2339 equal to '1' among the asset's mtags are asked for; what
            // comes back is whatever Get_Column gives for their CTAG column.
            return Get_Column(assetView(QStringLiteral("Calibration")), QStringLiteral("CTAG"),
                              QStringLiteral("Mtag in ( Select mtag from zv.assetlist where I4201 = ?) and C2339 = '1'"),
                              false, {asset});
        }

        // The current record first, then the newest; Nulls last on both engines.
        const RowSet r = mainConnection()->select(
            QStringLiteral("Select C2301, C2333, ctag, C2323, C2363 from ") + assetView(QStringLiteral("calibration")) +
                QStringLiteral(" where mtag = (select mtag from zv.assetlist where I4201 = ?)"
                               " order by C2339 desc nulls last, C2301 desc nulls last, C2333 desc nulls last"),
            {asset});
        if (r.isEmpty()) {
            sMsgBox(Translate(QStringLiteral("Asset xxx has never been calibrated.")).replace(QLatin1String("xxx"), asset), 0,
                    QString());
            return {};
        }

        // ctags gets one entry per list row, in the same order, so list row i names ctags[i].
        QStringList ctags;
        frm_SelectDates dates(QApplication::activeWindow());
        // Each record with its whole date and time, so that two records of
        // one day stay apart, and a hibernated one marked as incomplete.
        const QString incomplete = Translate(QStringLiteral("(incomplete)"));
        for (int i = 0; i < r.rowCount(); ++i) {
            const QDate d = dateOf(r.value(i, QStringLiteral("C2301")));
            const QVariant t = r.value(i, QStringLiteral("C2333"));
            QString text = shownDate(d);
            if (!t.isNull()) {
                const QTime tt = timeOf(t);
                text += QStringLiteral("  ") + (tt.isValid() ? localTimeText(tt) : t.toString());
            }
            // Both tests must hold: C2323 is matched to "I" in either case, but C2363 is matched
            // to "h" in lower case only.
            const bool hibernated =
                r.value(i, QStringLiteral("C2323")).toString().trimmed().compare(QLatin1String("I"), Qt::CaseInsensitive) == 0 &&
                r.value(i, QStringLiteral("C2363")).toString().trimmed() == QLatin1String("h");
            if (hibernated) text += QStringLiteral("  ") + incomplete;
            dates.List1->addItem(text.trimmed());
            ctags << textOf(r, i, QStringLiteral("ctag"));
        }
        dates.fitItems();
        dates.List1->setCurrentRow(0);
        platform::prompter().exec(dates);

        const std::optional<int> chosen = dates.answer();
        if (!chosen) return {};
        const int index = *chosen;
        // This throw lands in the catch below, so an index outside the list is reported and gives
        // the empty text, as a Cancel does.
        if (index < 0 || index >= ctags.size())
            throw Failure(platform::ErrOutOfRange, QStringLiteral("Subscript out of range"));
        return ctags.at(index);
    } catch (...) {
        reportTrapped(QStringLiteral("General.Prompt_for_CTAG"));
        return {};
    }
}

} // namespace tsl::core
