#include "calibration/result_rows.h"

#include "core/errors.h"
#include "core/lookups.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/database.h"
#include "platform/failure.h"
#include "platform/number_mask.h"
#include "worksheet/arithmetic.h"
#include "worksheet/worksheet.h"

#include <QHash>
#include <cmath>
#include <optional>

namespace tsl::cal {

namespace Mark = ws::Mark;
namespace WsCol = ws::WsCol;

QVariant ResultRow::value(const QString& column) const {
    const qsizetype i = columns.indexOf(column.toLower());
    return i < 0 ? QVariant() : values.at(i);
}

namespace {

const QString kAsFoundSuffix = QStringLiteral(" (as-found)");
const QString kAsLeftSuffix = QStringLiteral(" (as-left)");
const QString kNotify = QStringLiteral("Notify User");

// Blank: empty after trimming the blanks at both ends.
bool blank(const QString& text) { return core::trimBlanks(text).isEmpty(); }

// A number as the user typed or the worksheet shows it, with "." as its
// decimal point.
QString pointed(QString text) {
    const QString ds = core::globals().DecimalSymbol;
    if (!ds.isEmpty() && ds != QLatin1String(".")) text.replace(ds, QStringLiteral("."));
    return text;
}

// M(x): the row's display mask; P(x): a percentage.
QString masked(double x, const QString& mask) { return platform::formatWithMask(x, mask, QLatin1Char('.')); }
QString percent(double x) { return platform::formatWithMask(x, QStringLiteral("#0.0#"), QLatin1Char('.')); }

// The condition of an inside-limits reading: a reading outside its
// tolerance, or one the worksheet judged failed (a reading on its limit
// without the pass-at-100% option), notifies the user; a share of the
// tolerance at or above the adjustment threshold, and above it once rounded
// to single precision, is marginal (a share of exactly 1 included).
QString condition(double share, const QString& ownMark) {
    if (share > 1.0 || ownMark == Mark::Fail) return kNotify;
    const float threshold = float(core::globals().AdjustmentThreshold);   // held in single precision
    if (share >= double(threshold) && float(share) > threshold) return QStringLiteral("Marginal");
    return {};
}

QString foundStatus(const QString& foundMark) {
    const QString m = foundMark.trimmed().toLower();
    if (m == Mark::NA) return QStringLiteral("N/A");
    if (m == Mark::Pass) return QStringLiteral("Pass");
    if (m == Mark::Fail) return QStringLiteral("Fail");
    return QStringLiteral("Incomplete");
}

QString leftStatus(const QString& foundMark, const QString& leftMark) {
    const QString f = foundMark.trimmed().toLower();
    if (f == Mark::NA) return QStringLiteral("N/A");
    if (f.isEmpty()) return QStringLiteral("Incomplete");
    const QString l = leftMark.trimmed().toLower();
    if (l == Mark::Pass) return QStringLiteral("Pass");
    if (l == Mark::Fail) return QStringLiteral("Fail");
    return QStringLiteral("Incomplete");
}

// 10 to the power of minus the decimal places, with that many decimals.
QString resolutionText(double places) {
    const int n = int(std::lround(places));
    return QString::number(std::pow(10.0, -n), 'f', std::max(n, 0));
}

// What an inside-limits reading measures against its step.
struct Measured {
    QString dev, error, rel, tol, condition;
};

// The two rows of one worksheet row, built side by side.
struct RowPair {
    ResultRow found;
    ResultRow left;
    bool leftDue = false;

    void both(const QString& column, const QVariant& f, const QVariant& l) {
        found.add(column, f);
        if (leftDue) left.add(column, l);
    }
    void both(const QString& column, const QVariant& v) { both(column, v, v); }
};

} // namespace

std::vector<ResultRow> Full_Results_Rows(const ws::Worksheet& w, int c, const QString& ctag, const QString& mtag) {
    std::vector<ResultRow> out;
    const bool leftShown = w.shownInUnitPane(c + 1);
    const bool leftData = w.IveGotData(c + 1);
    const bool measures = w.Loaded.UUTMeasures;
    const double sign = measures ? -1.0 : 1.0;
    const bool transducer = w.DatasheetType == 1;
    int rowNum = 0;

    for (int r = 0; r < w.rowCount(); ++r) {
        int type = w.rowType(r);
        if (type < 0) type = 0;   // a row without a type stores as a blank line
        const QVariant labelCell = w.cell(r, WsCol::TestStep);
        // A step without a label is written with an empty label, never
        // Null: the resume counts the steps of a hibernated calibration by
        // their labels.
        QString label = labelCell.isNull() ? QString() : labelCell.toString();
        if (label.isNull()) label = QLatin1String("");
        const QVariant descCell = w.cell(r, WsCol::TestDesc);
        const bool hasDesc = !descCell.isNull();
        const QString desc = hasDesc ? descCell.toString() : QString();
        const QString units = w.cellText(r, WsCol::Tunits);
        const QString testValue = w.cellText(r, WsCol::TestValue);
        const QString lowText = w.cellText(r, WsCol::LowLimit);
        const QString highText = w.cellText(r, WsCol::HighLimit);
        const QString resText = w.cellText(r, WsCol::Res);
        const QString found = w.cellText(r, c);
        const QString left = w.cellText(r, c + 1);
        const QString foundMark = w.mark(r, c);
        const QString leftMark = w.mark(r, c + 1);

        RowPair p;
        p.leftDue = leftData && leftShown && !blank(left);
        const bool judged = foundMark == Mark::Pass || foundMark == Mark::Fail;
        bool suffixed = false;
        if (leftShown) {
            if (type >= 1 && type <= 5) suffixed = !blank(leftMark);
            else if (type == 6 || type == 9) suffixed = !blank(left);
        }
        const QString foundStep = label + (suffixed ? kAsFoundSuffix : QString());
        const QString leftStep = label + (suffixed ? kAsLeftSuffix : QString());

        if (type >= 1 && type <= 5) {
            const bool numeric = type <= 3;
            // The step's numbers: nominal, actual and the limits shifted by
            // the actual value's offset.
            const QString nominalText = w.cellText(r, WsCol::Tnominal);
            QString actualText = w.cellText(r, WsCol::Actual);
            if (actualText.isEmpty()) actualText = nominalText;
            actualText.replace(QLatin1Char(','), QLatin1Char('.'));
            const double N = core::leadingNumber(nominalText);
            const double A = core::leadingNumber(actualText);
            const double offset = A - N;
            const double Hi = core::leadingNumber(highText) + offset;
            const double Lo = core::leadingNumber(lowText) + offset;
            QString mask = ws::stepFormat(resText, lowText);
            if (mask.startsWith(QLatin1Char('.'))) mask.prepend(QLatin1Char('0'));

            // The readings: numbers for types 1 to 3 (with "." as decimal
            // point), the answer as typed for types 4 and 5.
            const QString foundText = ws::storedReading(type, found);
            const QString leftText = ws::storedReading(type, left);
            std::optional<Measured> mFound, mLeft;
            if (type == 1 && judged) {
                if (const auto rd = ws::readJudgedNumber(found.trimmed())) {
                    const double d = *rd - A;
                    const double L = d >= 0 ? Hi : Lo;
                    const double t = (std::fabs(d) < 1e-12 || L - A == 0) ? 0.0 : std::fabs(d / (L - A));
                    const double rel = N == 0 ? 0.0 : d / N * 100.0;
                    mFound = Measured{masked(d, mask), masked(d, mask), percent(rel), percent(t * 100.0),
                                      condition(t, foundMark)};
                }
                if (p.leftDue) {
                    if (const auto rl = ws::readJudgedNumber(left.trimmed())) {
                        const double d2 = sign * (*rl - A);
                        const double L2 = *rl >= A ? Hi : Lo;
                        const double t2 = L2 - A == 0 ? 0.0 : std::fabs(d2 / (L2 - A));
                        const double rel2 = N == 0 ? 0.0 : d2 / N * 100.0;
                        mLeft = Measured{masked(std::fabs(d2), mask), masked(std::fabs(d2), mask), percent(rel2),
                                         percent(t2 * 100.0), condition(t2, leftMark)};
                    }
                }
            }

            p.both(QStringLiteral("test_step"), foundStep, leftStep);
            if (hasDesc) p.both(QStringLiteral("test_desc"), desc);
            const bool hasNominal = !w.cell(r, WsCol::Tnominal).isNull();
            if (numeric) {
                if (hasNominal) {
                    p.both(QStringLiteral("nominal"), nominalText);
                    p.both(QStringLiteral("cpt"), nominalText);
                }
                if (!blank(units)) p.both(QStringLiteral("nominal_u"), units);
                if (hasNominal) {
                    p.both(QStringLiteral("sys_actual"), actualText);
                    p.both(QStringLiteral("fixq"), actualText);
                }
                if (!blank(units)) {
                    p.both(QStringLiteral("sys_actual_u"), units);
                    p.both(QStringLiteral("fixq_u"), units);
                }
            }
            if (judged) {
                if (hasNominal) {
                    p.both(QStringLiteral("uut_ind"), foundText, leftText);
                    p.both(QStringLiteral("varq"), foundText, leftText);
                }
                if (!blank(units)) {
                    p.both(QStringLiteral("uut_ind_u"), units);
                    p.both(QStringLiteral("varq_u"), units);
                }
                if (hasNominal) p.both(QStringLiteral("measurement"), foundText, leftText);
                if (!blank(units)) p.both(QStringLiteral("measurement_u"), units);
            }
            // Deviations, errors and the conditions of the two rows, each as
            // far as its reading can be measured.
            auto measuredColumns = [&](ResultRow& row, const std::optional<Measured>& m, const QString& ownMark,
                                       const QString& errorUnits) {
                if (type == 1 && judged) {
                    if (m) {
                        row.add(QStringLiteral("dev"), m->dev);
                        row.add(QStringLiteral("dev_u"), units);
                        row.add(QStringLiteral("error"), m->error);
                        row.add(QStringLiteral("error_u"), errorUnits);
                        row.add(QStringLiteral("rel_err"), m->rel);
                        row.add(QStringLiteral("rel_err_u"), QStringLiteral("%"));
                        row.add(QStringLiteral("tol_err"), m->tol);
                        row.add(QStringLiteral("tol_err_u"), QStringLiteral("%"));
                        if (!m->condition.isEmpty()) row.add(QStringLiteral("condition"), m->condition);
                    } else if (ownMark == Mark::Fail) {
                        row.add(QStringLiteral("condition"), kNotify);
                    }
                } else if ((type == 2 || type == 3) && judged && ownMark == Mark::Fail) {
                    row.add(QStringLiteral("condition"), kNotify);
                } else if ((type == 4 || type == 5) && ownMark == Mark::Fail) {
                    row.add(QStringLiteral("condition"), kNotify);
                }
            };
            measuredColumns(p.found, mFound, foundMark, units + QLatin1Char(' '));
            if (p.leftDue) measuredColumns(p.left, mLeft, leftMark, units);

            if ((type == 1 || type == 3) && !blank(lowText)) {
                p.both(QStringLiteral("lower_limit"), masked(Lo, mask));
                p.both(QStringLiteral("lower_limit_u"), units);
            }
            if ((type == 1 || type == 2) && !blank(highText)) {
                p.both(QStringLiteral("upper_limit"), masked(Hi, mask));
                p.both(QStringLiteral("upper_limit_u"), units);
            }
            if (type == 4 && !blank(lowText)) p.both(QStringLiteral("lower_limit"), QStringLiteral("Y = Pass"));
            if (type == 5 && !blank(lowText)) p.both(QStringLiteral("lower_limit"), QStringLiteral("N = Pass"));
            static const char* const fsc[] = {"", ">pass<", "<pass", ">pass", "Ypass", "Npass"};
            p.both(QStringLiteral("fsc"), QString::fromLatin1(fsc[type]));
            p.both(QStringLiteral("result_type"), numeric ? QStringLiteral("Numeric") : QStringLiteral("Text"));
            if (!numeric) p.both(QStringLiteral("nominal"), testValue);
            p.both(QStringLiteral("test_status"), foundStatus(foundMark), leftStatus(foundMark, leftMark));
            if (numeric && transducer) {
                p.both(QStringLiteral("dc_offset"), pointed(w.cellText(r, WsCol::TInput)));
                p.both(QStringLiteral("dc_offset_u"), w.cellText(r, WsCol::TUnits));
            }
            p.both(QStringLiteral("meas_flag"), measures ? QStringLiteral("1") : QStringLiteral("0"));
            p.both(QStringLiteral("accred"), QStringLiteral("0"));
            if (!blank(resText) && core::leadingNumber(resText) != 0)
                p.both(QStringLiteral("uut_res"), resolutionText(core::leadingNumber(resText)));
            if (!w.cell(r, WsCol::TUR).isNull()) p.both(QStringLiteral("tur"), w.cellText(r, WsCol::TUR));
            if (!w.cell(r, WsCol::MU).isNull()) p.both(QStringLiteral("exp_uncert"), w.cellText(r, WsCol::MU));
        } else {
            switch (type) {
            case 6: {
                const QString checkDesc = hasDesc ? desc : QString();
                auto checkRow = [&](ResultRow& row, const QString& step, const QString& reading) {
                    row.add(QStringLiteral("test_step"), step);
                    row.add(QStringLiteral("test_desc"), checkDesc);
                    row.add(QStringLiteral("nominal"), testValue);
                    row.add(QStringLiteral("varq"), testValue);
                    row.add(QStringLiteral("uut_ind"), reading);
                    row.add(QStringLiteral("fsc"), QStringLiteral("check"));
                };
                if (found.trimmed().toLower() == Mark::NA) {
                    p.found.add(QStringLiteral("test_step"), foundStep);
                    p.found.add(QStringLiteral("test_desc"), testValue);
                    p.found.add(QStringLiteral("test_status"), QStringLiteral("N/A"));
                    p.found.add(QStringLiteral("fsc"), QStringLiteral("check"));
                } else {
                    checkRow(p.found, foundStep, found);
                }
                if (p.leftDue) checkRow(p.left, leftStep, left);
                break;
            }
            case 9:
                p.both(QStringLiteral("test_step"), foundStep, leftStep);
                if (hasDesc) p.both(QStringLiteral("test_desc"), desc);
                p.both(QStringLiteral("uut_ind"), found, left);
                p.both(QStringLiteral("fsc"), QStringLiteral("text"));
                break;
            case 7:
            case 8:
                if (hasDesc) p.both(QStringLiteral("remark"), desc);
                p.both(QStringLiteral("test_step"), label);
                if (type == 7 || hasDesc)
                    p.both(QStringLiteral("fsc"), type == 7 ? QStringLiteral("label") : QStringLiteral("bold"));
                break;
            default:   // 0, a blank line
                if (hasDesc) {
                    p.both(QStringLiteral("test_step"), label);
                    p.both(QStringLiteral("test_desc"), desc);
                } else if (p.leftDue) {
                    p.left.add(QStringLiteral("test_step"), label);
                }
                break;
            }
        }

        // The tail of each row: its cell's note, its averaging and the keys.
        auto finish = [&](ResultRow& row, int col, int number) {
            row.columns.prepend(QStringLiteral("row_num"));
            row.values.prepend(number);
            // A report label's remark is its text; its note is not written
            // over it.
            const QString note = w.note(r, col).trimmed();
            if (!note.isEmpty() && !row.has(QStringLiteral("remark"))) row.add(QStringLiteral("remark"), note);
            const int n = w.numMeas(r, col);
            if (n > 0) {
                row.add(QStringLiteral("num_meas"), n);
                row.add(QStringLiteral("sdev"), pointed(w.sDev(r, col)));
            }
            row.add(QStringLiteral("mtag"), mtag);
            row.add(QStringLiteral("ctag"), ctag);
        };
        finish(p.found, c, rowNum++);
        out.push_back(std::move(p.found));
        if (p.leftDue) {
            finish(p.left, c + 1, rowNum++);
            out.push_back(std::move(p.left));
        }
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
