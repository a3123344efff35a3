#include "library/approval.h"

#include "core/numbers.h"
#include "core/rights.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/database.h"

#include <QDate>
#include <QDateTime>

namespace tsl::library {

bool mayApprove() {
    const auto& s = core::session();
    return s.MainConnection && core::leadingNumber(s.UserLevel) > 3 && core::appOptions().EnableApproval;
}

QString approvalListSql() {
    return QStringLiteral("select Approved,ApprovalNotes , DatasheetName ,Manufacturer, Model, Description, Version, "
                          "Author, Comments, Datasheet_ID, SaveCount from zv.tsl_DatasheetMgr order by DatasheetName, "
                          "manufacturer, model");
}

void loadApprovalList(platform::Database& db, BatchRows& rows) {
    rows.load(db, approvalListSql(), {}, QStringLiteral("Datasheet_ID"), {QStringLiteral("SaveCount")});
    struct Column {
        const char* caption;
        int maxLength;   // the stored column's length (0: long text)
    };
    static const Column columns[] = {{"Approved", 0},     {"Approval Notes", 0}, {"Datesheet Name", 64},
                                     {"Manufacturer", 64}, {"Model", 64},         {"Description", 64},
                                     {"Version", 10},      {"Author", 32},        {"Comments", 0}};
    for (int c = 0; c < rows.columnCount() && c < int(std::size(columns)); ++c) {
        rows.setCaption(c, core::Translate(QString::fromLatin1(columns[c].caption)));
        rows.setEditable(c, c != ApprovalCol::ApprovalNotes);
        rows.setMaxLength(c, columns[c].maxLength);
        // The notes and the comments: the grid shows their start, the tip
        // the whole text.
        if (columns[c].maxLength == 0 && c != ApprovalCol::Approved) rows.setWholeTextTip(c);
    }
    rows.setCheckColumn(ApprovalCol::Approved);
}

BatchRows::Target approvalTarget() {
    BatchRows::Target t{QStringLiteral("zv.tsl_DatasheetMgr"), QStringLiteral("Datasheet_ID"), {}, {},
                        QStringLiteral("DatasheetName")};
    // The version the supervisor saw: a designer's save (which stores the
    // datasheet anew, not approved, its count one up) and an edit in another
    // approval manager both make it another.
    t.versionFields = {QStringLiteral("SaveCount"),    QStringLiteral("Approved"),    QStringLiteral("ApprovalNotes"),
                       QStringLiteral("DatasheetName"), QStringLiteral("Manufacturer"), QStringLiteral("Model"),
                       QStringLiteral("Description"),  QStringLiteral("Version"),     QStringLiteral("Author"),
                       QStringLiteral("Comments")};
    t.savedByField = QStringLiteral("Who_Modified");
    t.savedAtField = QStringLiteral("When_Modified");
    return t;
}

SkippedRows saveApprovals(platform::Database& db, BatchRows& rows) {
    core::requireRight(mayApprove());
    // The datasheets approved by this save: ticked now, not ticked when read.
    auto ticked = [](const QVariant& v) {
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        return ok ? n != 0 : v.toBool();
    };
    QVariantList approvedNow;
    for (const BatchRows::PendingCell& cell : rows.pendingIn(ApprovalCol::Approved))
        if (ticked(cell.value) && !ticked(cell.original)) approvedNow << cell.key;
    const BatchWrite write = rows.pendingWrite(approvalTarget());
    if (write.isEmpty()) return {};
    platform::Transaction tx = db.begin();
    const SkippedRows skipped = write.run(db);
    // A row left was not approved by this save.
    QVariantList left;
    for (const SkippedRow& s : skipped) left << s.key;
    // An approval is given today by this user: the date and the approver
    // loaded with an earlier approval (which a later save kept beside the
    // withdrawn flag) are not this one's.
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    const auto& d = db.dialect();
    for (const QVariant& key : approvedNow)
        if (!left.contains(key)) db.exec(QStringLiteral("UPDATE zv.tsl_DatasheetMgr SET %1 = ?, Approver = ? WHERE Datasheet_ID = ?")
                    .arg(d.quoteIdent(QStringLiteral("Approved Date"))),
                {today, core::session().LoginUser, key});
    tx.commit();
    rows.markWritten(write, skipped);
    return skipped;
}

} // namespace tsl::library
