#include "datasheet/store.h"

#include "core/numbers.h"
#include "core/translation.h"
#include "datasheet/cell_limits.h"
#include "platform/database.h"
#include "platform/number_mask.h"
#include "schema/own_tables.h"

#include <QDate>
#include <QHash>
#include <QVersionNumber>

#include <algorithm>

namespace tsl::ds {

using platform::Database;
using platform::DbException;
using platform::RowSet;

namespace {

// Dates come back as dates on PostgreSQL and as ISO texts on SQLite.
QDateTime dateTimeOf(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.metaType().id() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime();
    const QString t = v.toString().trimmed();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
    }
    return dt;
}

// A flag column: non-zero is true.
bool flagOf(const QVariant& v) {
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n != 0 : v.toBool();
}

// A number column as the stored form writes it: "." as decimal point.
QVariant pointForm(const QVariant& v) {
    if (v.isNull()) return {};
    QString t = v.toString();
    return t.replace(QLatin1Char(','), QLatin1Char('.'));
}

// A whole number in a text for an integer column; the text itself otherwise
// (the engine then decides).
QVariant integerOrText(const QString& text) {
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return ok ? QVariant(n) : QVariant(text);
}

QVariant textOrNull(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

// A step cell as its column stores it: Null for nothing but blanks.
QVariant storedCell(const StoredText& t, bool trimmed) {
    if (!t || t->trimmed().isEmpty()) return {};
    return trimmed ? t->trimmed() : *t;
}

// "major.minor.revision" of the program.
QString appVersion() {
    const QVersionNumber v = QVersionNumber::fromString(QStringLiteral(TESSALY_VERSION));
    return QStringLiteral("%1.%2.%3").arg(v.majorVersion()).arg(v.minorVersion()).arg(v.microVersion());
}

StoreFailure failureOf(const std::exception& e, StoreFailure::Stage stage) {
    StoreFailure f;
    f.stage = stage;
    f.info = core::errorInfo(e);
    if (auto* db = dynamic_cast<const DbException*>(&e)) {
        f.errors = db->errors();
        f.statement = db->sql();
    }
    return f;
}

StoreFailure failureOf(const QString& description, StoreFailure::Stage stage, const QString& statement = {}) {
    StoreFailure f;
    f.stage = stage;
    f.info = {platform::ErrInvalidArgument, description};
    f.statement = statement;
    return f;
}

DS_InfoType headerOf(const RowSet& head, const DS_InfoType& base) {
    DS_InfoType info = base;
    auto h = [&](const char* col) { return head.value(0, QString::fromLatin1(col)); };
    auto text = [&](const char* col, QString& field) {
        const QVariant x = h(col);
        if (!x.isNull()) field = x.toString();
    };
    text("DatasheetName", info.DatasheetName);
    text("Manufacturer", info.Manufacturer);
    text("Model", info.Model);
    text("Description", info.Description);
    text("Interval", info.Interval);
    text("Interval Type", info.IntervalType);
    text("Status", info.Status);
    text("Author", info.Author);
    text("Version", info.Version);
    if (!h("Version Date").isNull()) info.VersionDate = dateTimeOf(h("Version Date"));
    if (!h("DataSheet_Type").isNull()) info.DataSheetType = h("DataSheet_Type").toInt();
    text("Comments", info.Comments);
    if (!h("AllowHibernation").isNull()) info.AllowHibernation = flagOf(h("AllowHibernation"));
    if (!h("SaveCount").isNull()) info.SaveCount = h("SaveCount").toInt();
    if (!h("UUTMeasures").isNull()) info.UUTMeasures = flagOf(h("UUTMeasures"));
    if (!h("Approved").isNull()) {
        if (flagOf(h("Approved"))) {
            info.Approved = true;
            if (!h("Approver").isNull()) info.Approver = h("Approver").toString();
            info.ApprovedDate = dateTimeOf(h("Approved Date"));
        } else {
            info.Approved = false;
        }
    }
    return info;
}

// The approval columns of a header row, as the approval manager wrote them
// (a Null as nothing).
StoredApproval approvalOf(const RowSet& head) {
    StoredApproval a;
    auto h = [&](const char* col) { return head.value(0, QString::fromLatin1(col)); };
    a.approved = !h("Approved").isNull() && flagOf(h("Approved"));
    a.approver = h("Approver").toString().trimmed();
    if (!h("Approved Date").isNull()) a.approvedOn = dateTimeOf(h("Approved Date")).date();
    a.notes = h("ApprovalNotes").toString();
    return a;
}

StepArray stepsOf(const RowSet& rows, std::vector<StoredAs>& storedAs) {
    StepArray a;
    const int cStep = rows.indexOf(QStringLiteral("Test_Step"));
    const int cDesc = rows.indexOf(QStringLiteral("Test_Desc"));
    const int cType = rows.indexOf(QStringLiteral("Test_Type"));
    const int cSrcNom = rows.indexOf(QStringLiteral("SourceNominal"));
    const int cSrcUnits = rows.indexOf(QStringLiteral("SourceUnits"));
    const int cNominal = rows.indexOf(QStringLiteral("Nominal"));
    const int cUnits = rows.indexOf(QStringLiteral("Units"));
    const int cLow = rows.indexOf(QStringLiteral("Low_Limit"));
    const int cHigh = rows.indexOf(QStringLiteral("High_Limit"));
    const int cRes = rows.indexOf(QStringLiteral("Resolution"));
    const int cTur = rows.indexOf(QStringLiteral("TUR"));
    const int cUnc = rows.indexOf(QStringLiteral("MeasUnc"));
    a.redim(rows.rowCount());
    for (int i = 0; i < rows.rowCount(); ++i) {
        // A null of a typed column reads as the engine's zero of that type;
        // the step keeps a plain Null.
        auto v = [&](int c) {
            const QVariant x = c < 0 ? QVariant() : rows.value(i, c);
            return x.isNull() ? QVariant() : x;
        };
        Step& s = a.step(i);
        // A number column written with a decimal comma is taken with a
        // point; the value as stored is kept beside the steps.
        auto pointed = [&](int col, const QVariant& stored) {
            const QVariant taken = pointForm(stored);
            if (!stored.isNull() && taken.toString() != stored.toString()) storedAs.push_back({i, col, stored});
            return taken;
        };
        s.setCell(Col::TestStep, v(cStep));
        s.setCell(Col::TestDesc, v(cDesc));
        s.setCell(Col::TestType, v(cType));
        if (int(s.type) < 0 || int(s.type) >= TestTypeCount) s.unknownType = v(cType).toString();
        s.setCell(Col::InputValue, pointed(Col::InputValue, v(cSrcNom)));
        s.setCell(Col::InputUnits, v(cSrcUnits));
        // The nominal of a numeric step is a number; other steps hold a text.
        s.setCell(Col::TestValue, isNumericType(s.type) ? pointed(Col::TestValue, v(cNominal)) : v(cNominal));
        s.setCell(Col::Units, v(cUnits));
        s.setCell(Col::LowLimit, pointed(Col::LowLimit, v(cLow)));
        s.setCell(Col::HighLimit, pointed(Col::HighLimit, v(cHigh)));
        s.setCell(Col::Resolution, pointed(Col::Resolution, v(cRes)));
        s.setCell(Col::TUR, pointed(Col::TUR, v(cTur)));
        // The uncertainty's words keep their "," (its number is a number).
        const QVariant unc = v(cUnc);
        s.setCell(Col::Uncertainty, unc.isNull() ? unc : QVariant(platform::pointedLeadingNumber(unc.toString())));
        s.setCell(Col::Spare, QString(QLatin1String("")));
    }
    return a;
}

} // namespace

int rowsPerInsert(const Database& db) { return db.engine() == platform::Engine::PostgreSQL ? 50 : 10; }

// ---------------------------------------------------------------------------
// Loading

LoadResult DatasheetStore::loadByKey(const QString& key, const DS_InfoType& base) {
    return load(QStringLiteral("Datasheet_ID"), key, base);
}

LoadResult DatasheetStore::loadByName(const QString& name, const DS_InfoType& base) {
    return load(QStringLiteral("DatasheetName"), name, base);
}

LoadResult DatasheetStore::load(const QString& column, const QVariant& value, const DS_InfoType& base) {
    LoadResult out;
    try {
        const auto& d = db_.dialect();
        // One consistent state for the header and the steps.
        auto tx = db_.beginRead();
        const RowSet head =
            db_.select(QStringLiteral("Select * from zv.tsl_DatasheetMgr where %1 = ?").arg(d.quoteIdent(column)),
                       {value});
        if (head.isEmpty()) {
            tx.commit();
            return out;
        }
        Datasheet ds;
        const QVariant key = head.value(0, QStringLiteral("Datasheet_ID"));
        ds.key = key.toString();
        ds.header = headerOf(head, base);
        out.approval = approvalOf(head);
        const QVariant instType = head.value(0, QStringLiteral("Inst_Type"));
        ds.link.InstType = instType.isNull() ? InstNone : instType.toInt();
        ds.link.InstSource = head.value(0, QStringLiteral("Inst_Source")).toString();
        const RowSet rows = db_.select(
            QStringLiteral("Select * from ZV.TSL_DatasheetDetails where Datasheet_ID = ? order by ") +
                d.quoteIdent(QStringLiteral("Row")),
            {key});
        tx.commit();
        ds.steps = stepsOf(rows, ds.storedAs);
        out.datasheet = std::move(ds);
    } catch (const std::exception& e) {
        out.failure = failureOf(e, StoreFailure::Stage::Header);
    }
    return out;
}

QString DatasheetStore::documentKey(const QString& title) {
    return db_.scalar(QStringLiteral("select document_id from zv.TSL_Documents where title = ?"), {title}).toString();
}

QString DatasheetStore::documentTitle(const QString& key) {
    return db_.scalar(QStringLiteral("select title from zv.TSL_Documents where Document_ID = ?"), {key}).toString();
}

// ---------------------------------------------------------------------------
// Saving

namespace {

using schema::OwnTable;

// The columns of one row as the save writes them, by their stored names.
struct RowValues {
    QStringList names;
    QVariantList values;
    void add(const char* name, const QVariant& v) {
        names << QString::fromLatin1(name);
        values << v;
    }
};

RowValues headerRow(const Datasheet& ds, const QString& key, const SaveOptions& options) {
    const DS_InfoType& info = ds.header;
    RowValues h;
    h.add("DatasheetName", info.DatasheetName.trimmed());
    h.add("Manufacturer", textOrNull(info.Manufacturer.trimmed()));
    h.add("Model", textOrNull(info.Model.trimmed()));
    h.add("Description", textOrNull(info.Description.trimmed()));
    h.add("Interval", info.Interval.trimmed().isEmpty() ? QVariant() : integerOrText(info.Interval.trimmed()));
    h.add("Interval Type", info.IntervalType);
    h.add("UUTMeasures", info.UUTMeasures ? 1 : 0);
    h.add("DataSheet_Type", info.DataSheetType);
    h.add("Status", textOrNull(info.Status.trimmed()));
    if (info.SaveCount > 0) h.add("SaveCount", info.SaveCount);
    h.add("Author", textOrNull(info.Author.trimmed()));
    h.add("Version", textOrNull(info.Version.trimmed()));
    if (info.VersionDate.isValid()) h.add("Version Date", info.VersionDate.date());
    if (info.AllowHibernation) h.add("AllowHibernation", 1);
    if (!info.Comments.trimmed().isEmpty()) h.add("Comments", info.Comments.trimmed());
    h.add("Approved", options.approvalRequired ? 0 : 1);
    h.add("Approver", info.Approved ? QVariant(info.Approver) : QVariant());
    if (info.Approved && info.ApprovedDate.isValid())
        h.add("Approved Date", QDateTime(info.ApprovedDate.date(), QTime(0, 0)));
    else if (!info.Approved)
        h.add("Approved Date", QVariant());
    const InstLinkType& link = ds.link;
    if (link.InstType >= InstNone && link.InstType <= InstWeb) {
        h.add("Inst_Type", link.InstType);
        h.add("Inst_Source", link.InstType == InstNone ? QVariant() : QVariant(link.InstSource.trimmed()));
    }
    h.add("AppVersion", appVersion());
    h.add("Datasheet_ID", key);
    return h;
}

// The stored columns of a step row, in the order appendStepRow gives its
// values.
const QStringList& stepColumns() {
    static const QStringList names = {"Datasheet_ID", "Row",        "Test_Step",  "Test_Desc", "Test_Type",
                                      "SourceNominal", "SourceUnits", "Nominal",    "Units",     "Low_Limit",
                                      "High_Limit",   "Resolution", "TUR",        "MeasUnc"};
    return names;
}

void appendStepRow(QVariantList& row, const Step& s, const QString& key, int r) {
    row << key << r << storedCell(s.label, false) << storedCell(s.description, false);
    row << (s.type == NoType ? 0 : int(s.type));
    // A blank line, or a row without a type, stores nothing more.
    const bool more = s.type != NoType && s.type != BlankLine;
    auto cell = [&](const StoredText& t, bool trimmed) { return more ? storedCell(t, trimmed) : QVariant(); };
    row << cell(s.input, false) << cell(s.inputUnits, true) << cell(s.value, false) << cell(s.units, true)
        << cell(s.low, false) << cell(s.high, false);
    const QVariant res = cell(s.resolution, false);
    row << (res.isNull() ? res : integerOrText(res.toString()));
    row << cell(s.tur, false) << cell(s.uncertainty, false);
}

// The caption of a header column as the save dialog names its field.
QString headerCaption(const QString& column) {
    static const QHash<QString, QString> captions = {
        {QStringLiteral("datasheetname"), QStringLiteral("Datasheet Name")},
        {QStringLiteral("interval"), QStringLiteral("Interval Length")},
        {QStringLiteral("inst_source"), QStringLiteral("Instructions")},
        {QStringLiteral("datasheet_id"), QStringLiteral("Datasheet ID")},
    };
    return captions.value(column.toLower(), column);
}

// The caption of a step column as the grid heads it.
QString stepCaption(const QString& column) {
    for (int c = 0; c < StepColumnCount; ++c)
        if (column == QLatin1String(StepStoredColumns[size_t(c)])) return QString::fromLatin1(StepColumnCaptions[size_t(c)]);
    return column;
}

// The sizes of the named columns of a table (0: no limit).
QList<int> sizesOf(OwnTable table, const QStringList& names) {
    QList<int> sizes;
    for (const QString& name : names) sizes << schema::ownColumnSize(table, name);
    return sizes;
}

// Adds the values of a row (a step's, or the header's when `row` is -1) that
// their columns cannot hold.
void collectOverlong(QList<OverlongValue>& out, const QList<int>& sizes, const QStringList& names,
                     const QVariantList& values, int row, const StoredText& label) {
    for (qsizetype i = 0; i < names.size(); ++i) {
        const int size = sizes.at(i);
        const QVariant& v = values.at(i);
        if (size <= 0 || v.isNull()) continue;
        const int length = characterCount(v.toString());
        if (length <= size) continue;
        OverlongValue o;
        o.row = row;
        o.label = label;
        o.caption = row < 0 ? headerCaption(names.at(i)) : stepCaption(names.at(i));
        o.length = length;
        o.size = size;
        out << o;
    }
}

// Adds the values of a row that hold a control character other than tab,
// CR and LF.
void collectUnstorable(QList<UnstorableValue>& out, const QStringList& names, const QVariantList& values, int row,
                       const StoredText& label) {
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QVariant& v = values.at(i);
        if (v.typeId() != QMetaType::QString) continue;
        const QString text = v.toString();
        const auto bad = std::find_if(text.begin(), text.end(), isUnstorableCharacter);
        if (bad == text.end()) continue;
        UnstorableValue u;
        u.row = row;
        u.label = label;
        u.caption = row < 0 ? headerCaption(names.at(i)) : stepCaption(names.at(i));
        u.code = bad->unicode();
        out << u;
    }
}

QList<UnstorableValue> unstorableOf(const RowValues& header, const StepArray& a, const QString& key) {
    QList<UnstorableValue> out;
    collectUnstorable(out, header.names, header.values, -1, std::nullopt);
    QVariantList row;
    for (int r = 0; r < a.rows(); ++r) {
        row.clear();
        appendStepRow(row, a.step(r), key, r);
        collectUnstorable(out, stepColumns(), row, r, a.step(r).label);
    }
    return out;
}

QList<OverlongValue> overlongOf(const RowValues& header, const StepArray& a, const QString& key) {
    QList<OverlongValue> out;
    collectOverlong(out, sizesOf(OwnTable::DatasheetMgr, header.names), header.names, header.values, -1, std::nullopt);
    static const QList<int> stepSizes = sizesOf(OwnTable::DatasheetDetails, stepColumns());
    QVariantList row;
    for (int r = 0; r < a.rows(); ++r) {
        row.clear();
        appendStepRow(row, a.step(r), key, r);
        collectOverlong(out, stepSizes, stepColumns(), row, r, a.step(r).label);
    }
    return out;
}

// The Resolutions the steps would store that their column may not hold.
QList<CellExcess> resolutionExcesses(const StepArray& a) {
    QList<CellExcess> out;
    for (int r = 0; r < a.rows(); ++r) {
        // A blank line, or a row without a type, stores no Resolution.
        if (a.testType(r) == NoType || a.testType(r) == BlankLine) continue;
        const std::optional<CellExcess> e = stepCellExcess(a, r, Col::Resolution);
        if (e && e->kind != CellExcess::Kind::Length) out << *e;
    }
    return out;
}

} // namespace

QString stepLineStart(int row, const StoredText& label) {
    if (row < 0) return {};
    QString line = core::Translate(QStringLiteral("Row")) + QLatin1Char(' ') + QString::number(row + 1);
    if (label && !label->trimmed().isEmpty()) line += QStringLiteral(" (") + *label + QLatin1Char(')');
    return line + QStringLiteral(", ");
}

QList<OverlongValue> overlongValues(const Datasheet& ds) {
    return overlongOf(headerRow(ds, ds.key, SaveOptions()), ds.steps, ds.key);
}

int stepColumnSize(int col) {
    if (col < 0 || col >= StepColumnCount || col == Col::Resolution) return 0;
    return schema::ownColumnSize(OwnTable::DatasheetDetails, QString::fromLatin1(StepStoredColumns[size_t(col)]));
}

bool isUnstorableCharacter(QChar c) {
    return c.category() == QChar::Other_Control && c != QLatin1Char('\t') && c != QLatin1Char('\r') &&
           c != QLatin1Char('\n');
}

QString unstorableLines(const QList<UnstorableValue>& values) {
    QStringList lines;
    for (const UnstorableValue& u : values)
        lines << stepLineStart(u.row, u.label) + core::Translate(u.caption) + QStringLiteral(": ") +
                     core::Translate(QStringLiteral("a control character (code %1)")).arg(u.code);
    return lines.join(QStringLiteral("\r\n"));
}

QString overlongLines(const QList<OverlongValue>& values) {
    QStringList lines;
    for (const OverlongValue& o : values) {
        QString line = stepLineStart(o.row, o.label);
        line += core::Translate(o.caption) + QStringLiteral(": ") +
                core::Translate(QStringLiteral("%1 characters, at most %2")).arg(o.length).arg(o.size);
        lines << line;
    }
    return lines.join(QStringLiteral("\r\n"));
}

SaveResult DatasheetStore::save(const Datasheet& ds, const SaveOptions& options) {
    using Stage = StoreFailure::Stage;
    SaveResult out;
    out.key = ds.key.trimmed().isEmpty() ? core::CreateGUID() : ds.key;
    const DS_InfoType& info = ds.header;
    if (out.key.isEmpty()) {
        out.failure = failureOf(QStringLiteral("No key could be made for the datasheet."), Stage::Header);
        return out;
    }
    if (info.DatasheetName.trimmed().isEmpty()) {
        out.failure = failureOf(QStringLiteral("The datasheet has no name."), Stage::Header);
        return out;
    }
    const StepArray& a = ds.steps;
    if (a.rows() == 0) {
        out.failure = failureOf(QStringLiteral("The datasheet has no steps."), Stage::Steps);
        return out;
    }
    const auto& d = db_.dialect();
    auto q = [&](const QString& name) { return d.quoteIdent(name); };

    // The header row.
    const RowValues header = headerRow(ds, out.key, options);
    // A value its column cannot hold is refused here, before anything is
    // written: one engine would cut or keep it, the other refuse the row.
    if (QList<OverlongValue> overlong = overlongOf(header, a, out.key); !overlong.isEmpty()) {
        out.failure = failureOf(QStringLiteral("Values are longer than their columns hold."), Stage::Values);
        out.failure->overlong = std::move(overlong);
        return out;
    }
    // Nor is a control character sent: SQLite would keep it, the server
    // driver cuts its statement at a NUL.
    if (QList<UnstorableValue> unstorable = unstorableOf(header, a, out.key); !unstorable.isEmpty()) {
        out.failure = failureOf(QStringLiteral("Values hold control characters."), Stage::Values);
        out.failure->unstorable = std::move(unstorable);
        return out;
    }
    // The Resolution column holds whole numbers: a Resolution that is none,
    // or asks for more places than a step may have, is refused too (SQLite
    // would keep "2.5" or 1.0e+20 in it, the server refuse the row).
    if (QList<CellExcess> places = resolutionExcesses(a); !places.isEmpty()) {
        out.failure = failureOf(QStringLiteral("Resolutions are not whole numbers of places a step may have."),
                                Stage::Values);
        out.failure->excess = std::move(places);
        return out;
    }
    QStringList cols;
    QStringList marks;
    for (const QString& name : header.names) {
        cols << q(name);
        marks << QStringLiteral("?");
    }
    const QString insertHeader = QStringLiteral("Insert into zv.tsl_DatasheetMgr (") + cols.join(QStringLiteral(", ")) +
                                 QStringLiteral(") Values (") + marks.join(QStringLiteral(", ")) + QStringLiteral(" )");

    // The step rows: every row names the same columns (a cell that is not
    // stored is written as null, which is also the column's default), so the
    // rows go in a few statements of many rows each.
    QStringList stepCols;
    for (const QString& name : stepColumns()) stepCols << q(name);
    QStringList stepMarks;
    for (qsizetype i = 0; i < stepCols.size(); ++i) stepMarks << QStringLiteral("?");
    const QString tuple = QStringLiteral("( ") + stepMarks.join(QStringLiteral(", ")) + QStringLiteral(")");
    const QString insertSteps = QStringLiteral("Insert into ZV.TSL_DatasheetDetails (") +
                                stepCols.join(QStringLiteral(", ")) + QStringLiteral(") Values ");

    Stage stage = Stage::Header;
    QString current;
    try {
        auto tx = db_.begin();
        // Saves of one datasheet take turns: the second waits here until the
        // first has committed, then replaces what the first stored.
        db_.lockForWrite(QStringLiteral("tsl_datasheet:") + out.key.toUpper());
        if (options.replacesSaveCount) {
            // Every save inserts the header row anew, so its creation columns
            // name the last save: who and when. The approval manager updates
            // the row: its modification columns name the last approval.
            current = QStringLiteral("Select SaveCount, Who_Created, When_Created, Approved, Approver, %1, "
                                     "ApprovalNotes, Who_Modified, When_Modified from zv.tsl_DatasheetMgr "
                                     "where Datasheet_ID = ?")
                          .arg(q(QStringLiteral("Approved Date")));
            const RowSet stored = db_.select(current, {out.key});
            if (stored.isEmpty()) {
                // Deleted after its saver read it (Tools > Delete
                // Datasheets): it is not stored again under its old key.
                out.failure = failureOf(QStringLiteral("The datasheet was deleted since it was read."),
                                        Stage::Deleted, current);
                return out;
            }
            const QVariant count = stored.value(0, 0);
            if ((count.isNull() ? 0 : count.toInt()) != *options.replacesSaveCount) {
                out.failure = failureOf(QStringLiteral("The datasheet was saved by another user since it was read."),
                                        Stage::Conflict, current);
                out.failure->savedBy = stored.value(0, 1).toString().trimmed();
                out.failure->savedAt = dateTimeOf(stored.value(0, 2));
                return out;
            }
            // The same version, approved (or its approval or notes changed)
            // since the saver read it: not replaced unseen.
            if (const StoredApproval now = approvalOf(stored);
                options.replacesApproval && now != *options.replacesApproval) {
                out.failure = failureOf(QStringLiteral("The datasheet's approval changed since it was read."),
                                        Stage::Approval, current);
                out.failure->approval = now;
                out.failure->savedBy = stored.value(0, QStringLiteral("Who_Modified")).toString().trimmed();
                out.failure->savedAt = dateTimeOf(stored.value(0, QStringLiteral("When_Modified")));
                return out;
            }
        }
        current = QStringLiteral("Delete from zv.TSL_DatasheetDetails where datasheet_ID = ?");
        db_.exec(current, {out.key});
        current = QStringLiteral("Delete from zv.tsl_DatasheetMgr where datasheet_ID = ?");
        db_.exec(current, {out.key});
        current = insertHeader;
        db_.exec(current, header.values);
        if (db_.lastRowsAffected() != 1) {
            out.failure = failureOf(QStringLiteral("The header row was not written."), Stage::Header, current);
            return out;
        }

        stage = Stage::Steps;
        // The full batches through one statement prepared once, the rest
        // through one of its own.
        const int perInsert = rowsPerInsert(db_);
        auto rowsOf = [&](int first, int last) {
            QVariantList row;
            for (int r = first; r < last; ++r) appendStepRow(row, a.step(r), out.key, r);
            return row;
        };
        auto statementOf = [&](int rows) {
            QStringList tuples;
            for (int r = 0; r < rows; ++r) tuples << tuple;
            return insertSteps + tuples.join(QStringLiteral(", "));
        };
        const int full = a.rows() / perInsert;
        if (full > 0) {
            std::vector<QVariantList> runs;
            runs.reserve(size_t(full));
            for (int b = 0; b < full; ++b) runs.push_back(rowsOf(b * perInsert, (b + 1) * perInsert));
            current = statementOf(perInsert);
            if (db_.execMany(current, runs) != full * perInsert) {
                out.failure = failureOf(QStringLiteral("The step rows were not written."), Stage::Steps, current);
                return out;
            }
        }
        if (const int rest = a.rows() - full * perInsert; rest > 0) {
            current = statementOf(rest);
            db_.exec(current, rowsOf(full * perInsert, a.rows()));
            if (db_.lastRowsAffected() != rest) {
                out.failure = failureOf(QStringLiteral("The step rows were not written."), Stage::Steps, current);
                return out;
            }
        }
        stage = Stage::Commit;
        current = QStringLiteral("COMMIT");
        tx.commit();
        // What the header row stored of the approval (headerRow).
        out.approval.approved = !options.approvalRequired;
        if (info.Approved) {
            out.approval.approver = info.Approver.trimmed();
            if (info.ApprovedDate.isValid()) out.approval.approvedOn = info.ApprovedDate.date();
        }
    } catch (const std::exception& e) {
        out.failure = failureOf(e, stage);
        if (out.failure->statement.isEmpty()) out.failure->statement = current;
    }
    return out;
}

} // namespace tsl::ds
