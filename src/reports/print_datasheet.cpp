/*
 * Builds the datasheet print list, searches it, decides how a datasheet's instructions are put
 * out, and runs the print. printableDatasheets runs the query from printableDatasheetsSql and maps
 * its columns by position. instructionsOf reads a datasheet's kind and source and passes them to
 * instructionOutputOf. runPrintDatasheet calls that lookup for each checked row, but only after
 * the whole worksheet pass has finished.
 */
#include "reports/print_datasheet.h"

#include "core/lookups.h"
#include "platform/database.h"
#include "platform/rowset.h"

#include <QFileInfo>

namespace tsl::reports {

QString printableDatasheetsSql(const platform::Dialect& d, bool approvalOn) {
    // The interval is a whole number (three digits, no scale): through an
    // integer its text reads "90" on both engines, never "90.0".
    QString sql = QStringLiteral("Select %1, manufacturer, model, description, "
                                 "cast(cast(%2 as integer) as varchar(12)) || ' ' || %3 as Calinterval, "
                                 "version, inst_type, comments, Datasheet_ID from zv.tsl_DatasheetMgr")
                      .arg(d.quoteIdent(QStringLiteral("DatasheetName")), d.quoteIdent(QStringLiteral("Interval")),
                           d.quoteIdent(QStringLiteral("Interval Type")));
    // Any nonzero Approved value counts as approved.
    if (approvalOn) sql += QStringLiteral(" WHERE Approved <> 0");
    // Sorts by the first selected column, the quoted DatasheetName.
    sql += QStringLiteral(" order by 1");
    return sql;
}

std::vector<PrintableDatasheet> printableDatasheets(platform::Database& db, bool approvalOn) {
    const platform::RowSet r = db.select(printableDatasheetsSql(db.dialect(), approvalOn));
    std::vector<PrintableDatasheet> out;
    out.reserve(size_t(r.rowCount()));
    for (int i = 0; i < r.rowCount(); ++i) {
        // (A Null cell stays empty.)
        PrintableDatasheet ds;
        // Columns are read by their position in the select list. Positions 6 and 7 (inst_type,
        // comments) are skipped, and 8 is Datasheet_ID, so reordering the select means changing
        // these indexes.
        ds.name = r.value(i, 0).toString();
        ds.manufacturer = r.value(i, 1).toString();
        ds.model = r.value(i, 2).toString();
        ds.description = r.value(i, 3).toString();
        // Column 4 is the Calinterval expression: Interval 90 and Interval Type "D" give "90 D".
        ds.interval = r.value(i, 4).toString();
        ds.version = r.value(i, 5).toString();
        ds.id = r.value(i, 8).toString().trimmed();
        out.push_back(ds);
    }
    return out;
}

std::optional<int> findDatasheetRow(const QStringList& names, const QString& text, int from) {
    const QString wanted = text.trimmed();
    if (wanted.isEmpty()) return std::nullopt;
    // A negative from starts at 0, and a from at or past the end finds nothing. For example, names
    // {"Alpha","Beta"}, text "A" and from 1 give 1, because the match ignores case.
    for (int i = std::max(0, from); i < names.size(); ++i)
        if (names.at(i).contains(wanted, Qt::CaseInsensitive)) return i;
    return std::nullopt;
}

InstructionOutput instructionOutputOf(const QString& kind, const QString& source, const QString& documentText) {
    InstructionOutput out;
    const QString k = kind.trimmed();
    // Kind "1" is a stored document, and an empty document text leaves the kind None.
    if (k == QLatin1String("1")) {
        if (!documentText.isEmpty()) {
            out.kind = InstructionOutput::Kind::Document;
            out.rtf = documentText;
        }
    } else if (k == QLatin1String("2")) {
        const QString path = source.trimmed();
        // A blank path, or one that is not an existing file, returns None with no path set.
        if (path.isEmpty() || !QFileInfo(path).isFile()) return out;
        // The word-processor control reads RTF and plain text; the test
        // looks at the whole path, in any letter case.
        const QString lower = path.toLower();
        // This is a substring test, so "notes.txt.pdf" becomes ControlFile, because it runs before
        // the suffix check.
        if (lower.contains(QLatin1String(".rtf")) || lower.contains(QLatin1String(".txt")))
            out.kind = InstructionOutput::Kind::ControlFile;
        else if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
            out.kind = InstructionOutput::Kind::PdfFile;
        else
            out.kind = InstructionOutput::Kind::DesktopFile;
        out.path = path;
    }
    return out;
}

InstructionOutput instructionsOf(const QString& datasheetId) {
    const QString table = QStringLiteral("zv.tsl_datasheetmgr");
    const QString where = QStringLiteral("datasheet_ID = ?");
    const QString kind = core::Get_Column(table, QStringLiteral("Inst_type"), where, false, {datasheetId});
    // Source is read only for kinds "1" and "2"; any other kind returns None without further
    // lookups. For kind "1", the source is the Document_ID used in zv.tsl_documents.
    if (kind.trimmed() == QLatin1String("1")) {
        const QString source = core::Get_Column(table, QStringLiteral("Inst_source"), where, false, {datasheetId});
        const QString text = core::Get_Column(QStringLiteral("zv.tsl_documents"), QStringLiteral("instructions_RTF"),
                                              QStringLiteral("Document_ID = ?"), false, {source.trimmed()});
        return instructionOutputOf(kind, source, text);
    }
    if (kind.trimmed() == QLatin1String("2")) {
        const QString source = core::Get_Column(table, QStringLiteral("Inst_source"), where, false, {datasheetId});
        // Kind "2" ignores document text, so none is fetched.
        return instructionOutputOf(kind, source, QString());
    }
    return {};
}

PrintDatasheetEnd runPrintDatasheet(const PrintDatasheetOptions& options, PrintDatasheetView& view,
                                    const std::function<InstructionOutput(const QString&)>& lookup) {
    // Cancellation is checked after every row, checked or not, so a cancel during the worksheet
    // pass also skips the instructions pass.
    if (options.worksheet) {
        for (int row = 0; row < view.rowCount(); ++row) {
            if (view.isChecked(row)) view.worksheet(view.datasheetId(row));
            if (view.cancelled()) return PrintDatasheetEnd::Cancelled;
        }
    }
    if (options.instructions) {
        for (int row = 0; row < view.rowCount(); ++row) {
            if (view.isChecked(row)) {
                // Without a lookup, every row counts as having no instructions.
                const InstructionOutput out = lookup ? lookup(view.datasheetId(row)) : InstructionOutput();
                if (out.kind != InstructionOutput::Kind::None) view.instructions(out);
            }
            // The cancel check comes before uncheck, so a cancelled run leaves its current row
            // checked.
            if (view.cancelled()) return PrintDatasheetEnd::Cancelled;
            view.uncheck(row);
        }
    }
    return PrintDatasheetEnd::Finished;
}

} // namespace tsl::reports
