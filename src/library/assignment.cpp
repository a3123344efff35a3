#include "library/assignment.h"

#include "core/lookups.h"
#include "core/rights.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/database.h"

#include <QColor>

namespace tsl::library {

bool mayAssign() {
    const auto& s = core::session();
    return s.MainConnection && s.CanUpdateI4241;
}

QString assignDatasheetSql(bool enableApproval, const platform::Dialect& d) {
    // The interval and its type letter as one text, the same on both engines.
    const QString interval = QStringLiteral("cast(%1 as varchar(10)) || ' ' || %2 as \"Interval\"")
                                 .arg(d.quoteIdent(QStringLiteral("Interval")), d.quoteIdent(QStringLiteral("Interval Type")));
    QString sql = QStringLiteral("select DatasheetName as \"DatasheetName\", Model as \"Model\", Description as "
                                 "\"Description\", Version as \"Version\", ") +
                  interval + QStringLiteral(", Comments as \"Comments\"");
    if (enableApproval) sql += QStringLiteral(" from zv.tsl_datasheetmgr where approved <> 0");
    else sql += QStringLiteral(", ApprovalNotes as \"Approval notes\" from zv.tsl_datasheetmgr");
    return sql;
}

QString assignAssetSql(const QString& segregation, const platform::Dialect& d) {
    return QStringLiteral("select I4201 as \"I4201\", I4241 as \"I4241\", I4202 as \"I4202\", I4203 as \"I4203\", "
                          "I4206 as \"I4206\", mtag from ") +
           d.assetView(segregation, QStringLiteral("inventory"));
}

void loadAssignDatasheets(platform::Database& db, bool enableApproval, BatchRows& datasheets) {
    datasheets.load(db, assignDatasheetSql(enableApproval, db.dialect()), {}, QString());
    for (int c = 0; c < datasheets.columnCount(); ++c)
        datasheets.setCaption(c, core::Translate(c == 0 ? QStringLiteral("Datasheet Name") : datasheets.field(c)));
}

void loadAssignAssets(platform::Database& db, const QString& segregation, BatchRows& assets) {
    assets.load(db, assignAssetSql(segregation, db.dialect()), {}, QStringLiteral("mtag"));
    for (int c = 0; c < assets.columnCount(); ++c) {
        assets.setCaption(c, core::Translate(core::GetFldTitle(assets.field(c))));
        assets.setBackground(c, c == AssetCol::Datasheet ? QColor(0xFF, 0xFF, 0xC0) : QColor(0xE0, 0xE0, 0xE0));
    }
    assets.setSort(AssetCol::AssetNumber, false);
}

BatchRows::Target assignTarget(const QString& segregation, const platform::Dialect& d) {
    BatchRows::Target t{QStringLiteral("zv.inventory"), QStringLiteral("mtag"), {}, {}, QStringLiteral("I4201")};
    // The asset as the list showed it: another program's change to its
    // number or its model, what a datasheet is chosen by, makes it another
    // (the asset product keeps no count or time of an asset's changes).
    t.versionFields = {QStringLiteral("I4201"), QStringLiteral("I4203")};
    const QString view = d.assetView(segregation, QStringLiteral("inventory"));
    // The row must lie in the user's view: the asset looked up in it by its
    // key, once per updated row. ("mtag in (select mtag from <view>)" makes
    // SQLite list the whole view again for every row.)
    if (view != QLatin1String("zv.inventory"))
        t.guard = QStringLiteral("exists (select 1 from ") + view +
                  QStringLiteral(" g where g.mtag = zv.inventory.mtag)");
    return t;
}

SkippedRows saveAssignments(platform::Database& db, BatchRows& assets, const QString& segregation) {
    core::requireRight(mayAssign());
    return assets.save(db, assignTarget(segregation, db.dialect()));
}

BatchWrite assignmentWrite(const BatchRows& assets, const QString& segregation, const platform::Dialect& d) {
    core::requireRight(mayAssign());
    return assets.pendingWrite(assignTarget(segregation, d));
}

void assignDatasheet(BatchRows& assets, const QList<int>& rows, const QString& datasheetName) {
    for (int r : rows) assets.setValue(r, AssetCol::Datasheet, datasheetName);
}

void unassignDatasheet(BatchRows& assets, const QList<int>& rows) {
    for (int r : rows) assets.setValue(r, AssetCol::Datasheet, QVariant());
}

} // namespace tsl::library
