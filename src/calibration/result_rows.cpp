#include "calibration/result_rows.h"

#include "core/errors.h"
#include "core/lookups.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/database.h"
#include "platform/failure.h"
#include "worksheet/arithmetic.h"
#include "worksheet/worksheet.h"

#include <QHash>
#include <optional>

namespace tsl::cal {

namespace WsCol = ws::WsCol;

namespace {

// A cell the worksheet leaves empty is none; any other is its text.
std::optional<QString> optionalText(const ws::Worksheet& w, int r, int col) {
    if (w.cell(r, col).isNull()) return std::nullopt;
    return w.cellText(r, col);
}

} // namespace

std::vector<ResultRow> Full_Results_Rows(const ws::Worksheet& w, int c, const QString& ctag, const QString& mtag) {
    std::vector<ResultRow> out;
    schema::UnitRules rules;
    rules.asLeftShown = w.shownInUnitPane(c + 1);
    rules.measures = w.Loaded.UUTMeasures;
    rules.transducer = w.DatasheetType == 1;
    rules.adjustmentThreshold = core::globals().AdjustmentThreshold;
    const bool leftData = w.IveGotData(c + 1);
    int rowNum = 0;

    for (int r = 0; r < w.rowCount(); ++r) {
        schema::StepCells step;
        step.type = w.rowType(r);
        if (step.type < 0) step.type = 0;   // a row without a type stores as a blank line
        const QVariant labelCell = w.cell(r, WsCol::TestStep);
        // A step without a label is written with an empty label, never
        // Null: the resume counts the steps of a hibernated calibration by
        // their labels.
        step.label = labelCell.isNull() ? QString() : labelCell.toString();
        if (step.label.isNull()) step.label = QLatin1String("");
        const QVariant descCell = w.cell(r, WsCol::TestDesc);
        if (!descCell.isNull()) step.desc = descCell.toString();
        step.units = w.cellText(r, WsCol::Tunits);
        step.testValue = w.cellText(r, WsCol::TestValue);
        step.nominal = optionalText(w, r, WsCol::Tnominal);
        step.actual = w.cellText(r, WsCol::Actual);
        step.low = w.cellText(r, WsCol::LowLimit);
        step.high = w.cellText(r, WsCol::HighLimit);
        step.resolution = w.cellText(r, WsCol::Res);
        // The limits are stored as they are judged, not rounded to the
        // step's places (an actual or a limit may have more).
        step.mask = ws::judgedFormat(ws::stepFormat(step.resolution, step.low),
                                     {step.nominal.value_or(QString()), step.actual, step.low, step.high});
        step.input = core::storedNumberText(w.cellText(r, WsCol::TInput));
        step.inputUnits = w.cellText(r, WsCol::TUnits);
        step.tur = optionalText(w, r, WsCol::TUR);
        step.uncertainty = optionalText(w, r, WsCol::MU);

        // The readings: numbers for types 1 to 3 (with "." as decimal
        // point), the answer as typed for the others.
        auto reading = [&](int col) {
            schema::StepReading rd;
            const QString typed = w.cellText(r, col);
            rd.text = ws::storedReading(step.type, typed);
            rd.mark = w.mark(r, col);
            if (step.type == 1) rd.number = ws::readJudgedNumber(typed.trimmed());
            return rd;
        };
        const schema::StepReading found = reading(c);
        const schema::StepReading left = reading(c + 1);
        const bool leftRow = leftData && rules.asLeftShown && !core::trimBlanks(w.cellText(r, c + 1)).isEmpty();
        schema::StepRows rows = schema::stepRows(step, found, left, leftRow, rules);

        // The tail of each row: its cell's note, its averaging and the keys.
        auto finish = [&](ResultRow& row, int col) {
            schema::finishRow(row, rowNum++, w.note(r, col), w.numMeas(r, col), core::storedNumberText(w.sDev(r, col)), mtag, ctag);
            out.push_back(std::move(row));
        };
        finish(rows.found, c);
        if (rows.left) finish(*rows.left, c + 1);
    }
    return out;
}

int insertResultRows(platform::Database& db, const std::vector<ResultRow>& rows) {
    if (rows.empty()) return 0;
    // Rows with the same columns go together, in the order of their first
    // row; every reader orders the rows by their number.
    std::vector<std::pair<QStringList, std::vector<const ResultRow*>>> groups;
    QHash<QString, size_t> groupOf;
    for (const ResultRow& row : rows) {
        const QString key = row.columns.join(QLatin1Char(','));
        auto it = groupOf.constFind(key);
        if (it == groupOf.constEnd()) {
            it = groupOf.insert(key, groups.size());
            groups.push_back({row.columns, {}});
        }
        groups[*it].second.push_back(&row);
    }

    auto tx = db.begin();
    int written = 0;
    for (const auto& [columns, members] : groups) {
        const int n = int(columns.size());
        const int perStatement = std::max(1, std::min(100, 30000 / n));
        QStringList marks;
        for (int i = 0; i < n; ++i) marks << QStringLiteral("?");
        const QString tuple = QStringLiteral("(") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
        const QString head = QStringLiteral("INSERT INTO zv.results (") + columns.join(QStringLiteral(", ")) +
                             QStringLiteral(") VALUES ");
        if (db.engine() == platform::Engine::SQLite) {
            // One statement prepared once and run for each row: SQLite's
            // binding looks each of a statement's values up by its position
            // in a list, so statements of many rows' values bind in time that
            // grows with the square of their size.
            std::vector<QVariantList> runs;
            runs.reserve(members.size());
            for (const ResultRow* member : members) runs.push_back(member->values);
            if (db.execMany(head + tuple, runs) != int(members.size()))
                throw platform::Failure(core::kDatabaseFailure, QStringLiteral("Failure to insert calibration results."));
            written += int(members.size());
            continue;
        }
        for (size_t first = 0; first < members.size(); first += size_t(perStatement)) {
            const size_t last = std::min(members.size(), first + size_t(perStatement));
            QStringList tuples;
            QVariantList params;
            for (size_t i = first; i < last; ++i) {
                tuples << tuple;
                params << members[i]->values;
            }
            db.exec(head + tuples.join(QStringLiteral(", ")), params);
            if (db.lastRowsAffected() != int(last - first))
                throw platform::Failure(core::kDatabaseFailure, QStringLiteral("Failure to insert calibration results."));
            written += int(last - first);
        }
    }
    tx.commit();
    return written;
}

int Save_Full_Results(platform::Database& db, const ws::Worksheet& sheet, int asFoundCol, const QString& ctag,
                      const QString& mtag, std::vector<ResultRow>* rows) {
    std::vector<ResultRow> built = Full_Results_Rows(sheet, asFoundCol, ctag, mtag);
    if (rows) *rows = built;
    return insertResultRows(db, built);
}

QString resultRowsText(const std::vector<ResultRow>& rows) {
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    for (const ResultRow& row : rows) {
        QStringList names, literals;
        for (const QString& c : row.columns) names << QLatin1Char('"') + c + QLatin1Char('"');
        for (const QVariant& v : row.values)
            literals << (v.isNull() ? QStringLiteral("NULL")
                                    : QLatin1Char('\'') + core::SQLSafe(v.toString()) + QLatin1Char('\''));
        text += crlf + crlf + crlf + crlf + QStringLiteral("Insert into zv.Results (") + names.join(QStringLiteral(", ")) +
                QStringLiteral(") ") + crlf + QStringLiteral("Values ( ") + literals.join(QStringLiteral(", ")) +
                QStringLiteral(" );");
    }
    return text;
}

void Log_Full_Results_Failure(const core::ErrorInfo& failure, const platform::DbErrorList& errors,
                              const QString& statements, int line) {
    const QString crlf = QStringLiteral("\r\n");
    const QString stars(38, QLatin1Char('*'));
    QString entry;
    entry += crlf + crlf;
    entry += stars + crlf;
    entry += QStringLiteral("Module: Save Full Results") + crlf;
    entry += QStringLiteral("Line: ") + QString::number(line) + crlf;
    entry += QStringLiteral("Error Number: ") + QString::number(failure.number) + crlf;
    entry += QStringLiteral("Error Description: ") + failure.description + crlf;
    entry += core::errorLogVersionLine() + crlf + crlf + crlf;
    entry += QStringLiteral("Quorvin version: ") + core::session().DatabaseVersion + crlf;
    entry += QStringLiteral("Time:") + core::errorLogTime() + crlf;
    entry += QStringLiteral("User : ") + core::session().LoginUser + crlf;
    entry += stars + crlf;
    entry += crlf;
    entry += statements + crlf;
    entry += crlf + crlf;
    entry += core::errorLogDatabaseErrors(errors);
    core::appendErrorLog(entry);
}

} // namespace tsl::cal
