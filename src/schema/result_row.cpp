/*
 * Turns one worksheet step and a unit's As-Found and As-Left readings into the ordered column and
 * value lists of its result rows. stepRows builds both rows side by side through RowPair, which
 * writes each column to the As-Found row and, only when an As-Left row is due, to the As-Left row
 * as well, so the two rows keep the same column order. For step types 1 to 5 the limits are
 * shifted by the actual value's offset, and type 1 readings marked pass or fail are measured
 * against their tolerance through ToleranceShare. The other types get a few text columns each.
 * finishRow then adds each row's number, note, averaging and keys.
 */
#include "schema/result_row.h"

#include "platform/number_mask.h"

#include <cmath>

namespace tsl::schema {

QVariant ResultRow::value(const QString& column) const {
    // The name is lower-cased before the lookup, so only columns stored in lower case are found;
    // every column this file adds is.
    const qsizetype i = columns.indexOf(column.toLower());
    return i < 0 ? QVariant() : values.at(i);
}

namespace {

// Marks are compared against these lower-case words; stepRows tests "pass" and "fail" as given,
// while the status functions trim and lower-case the mark first.
const QString kAsFoundSuffix = QStringLiteral(" (as-found)");
const QString kAsLeftSuffix = QStringLiteral(" (as-left)");
const QString kNotify = QStringLiteral("Notify User");
const QString kPass = QStringLiteral("pass");
const QString kFail = QStringLiteral("fail");
const QString kNA = QStringLiteral("n/a");

// Blank: nothing but spaces.
bool blank(const QString& text) {
    // An empty text also counts as blank, because the loop never runs; a tab or any other
    // character makes the text non-blank.
    for (const QChar c : text)
        if (c != QLatin1Char(' ')) return false;
    return true;
}

using platform::Decimal;

// M(x): the step's display mask; P(x): a percentage.
QString masked(const Decimal& x, const QString& mask) { return platform::formatWithMask(x, mask, QLatin1Char('.')); }
// Every percentage uses this one fixed mask, whatever the step's own mask is.
QString percent(const Decimal& x) { return platform::formatWithMask(x, QStringLiteral("#0.0#"), QLatin1Char('.')); }

// The condition of an inside-limits reading: a reading outside its
// tolerance, or one the worksheet judged failed (a reading on its limit
// without the pass-at-100% option), notifies the user; a marginal share of
// the tolerance (ToleranceShare::marginal) is marginal.
QString condition(const ToleranceShare& share, const QString& ownMark, const Decimal& adjustmentThreshold) {
    // A reading beyond its tolerance, or one marked fail, notifies the user before marginality is
    // checked, so a failed marginal reading still says "Notify User". An empty result means no
    // condition column is written.
    if (share.beyond() || ownMark == kFail) return kNotify;
    if (share.marginal(adjustmentThreshold)) return QStringLiteral("Marginal");
    return {};
}

// The mark is trimmed and lower-cased, so " PASS " gives "Pass"; any other mark, "checked" or none
// included, gives "Incomplete".
QString foundStatus(const QString& foundMark) {
    const QString m = foundMark.trimmed().toLower();
    if (m == kNA) return QStringLiteral("N/A");
    if (m == kPass) return QStringLiteral("Pass");
    if (m == kFail) return QStringLiteral("Fail");
    return QStringLiteral("Incomplete");
}

// An n/a As-Found mark carries over to the As-Left status, and an empty As-Found mark makes it
// "Incomplete" whatever the As-Left mark says.
QString leftStatus(const QString& foundMark, const QString& leftMark) {
    const QString f = foundMark.trimmed().toLower();
    if (f == kNA) return QStringLiteral("N/A");
    if (f.isEmpty()) return QStringLiteral("Incomplete");
    const QString l = leftMark.trimmed().toLower();
    if (l == kPass) return QStringLiteral("Pass");
    if (l == kFail) return QStringLiteral("Fail");
    return QStringLiteral("Incomplete");
}

// 10 to the power of minus the decimal places, with that many decimals.
QString resolutionText(double places) {
    // A stored step of an older program may ask for any number of places:
    // no more are written than a number holds.
    const int n = places < 0 ? -platform::boundedPlaces(-places) : platform::boundedPlaces(places);
    // For example, 2 places give "0.01". A negative count of -1 gives "10" with no decimals,
    // because the sign is kept through boundedPlaces.
    return QString::number(std::pow(10.0, -n), 'f', std::max(n, 0));
}

} // namespace

bool ToleranceShare::marginal(const Decimal& threshold) const {
    if (none()) return false;
    // used / room within [0.7, 1] and above the threshold, compared without
    // dividing.
    static const Decimal seven(7), ten(10);
    // With used 8, room 10 and threshold 0.70: 80 >= 70, 8 <= 10 and 8 > 7, so the reading is
    // marginal. With used 7, the test 7 > 7 fails, so a share of exactly 0.70 is not marginal at
    // the default threshold.
    return used * ten >= room * seven && used <= room && used > room * threshold;
}

Decimal ToleranceShare::percent() const {
    // none() also guards the division: a zero room returns 0 before quotient is called.
    if (none()) return {};
    // For example, used 3 and room 4 give 300 / 4 = 75.00. If the quotient yields no value, 0 is
    // returned.
    return Decimal::quotient(used * Decimal(100), room, 2).value_or(Decimal());
}

Decimal defaultAdjustmentThreshold() {
    // The text is read once into a static value; the dereference relies on "0.70" always parsing.
    static const Decimal seventy = *Decimal::read(QStringLiteral("0.70"));
    return seventy;
}

namespace {

// What an inside-limits reading measures against its step.
struct Measured {
    // dev and error always hold the same masked text; rel and tol are percentages.
    QString dev, error, rel, tol, condition;
};

// The two rows of one step, built side by side.
struct RowPair {
    ResultRow found;
    ResultRow left;
    // When false, both() fills only the As-Found row and the As-Left row stays empty.
    bool leftDue = false;

    void both(const QString& column, const QVariant& f, const QVariant& l) {
        found.add(column, f);
        if (leftDue) left.add(column, l);
    }
    void both(const QString& column, const QVariant& v) { both(column, v, v); }
};

} // namespace

StepRows stepRows(const StepCells& s, const StepReading& foundReading, const StepReading& leftReading, bool leftRow,
                  const UnitRules& rules) {
    // A negative type is treated as 0, a blank line. Types above 9 also land in the default case.
    const int type = s.type < 0 ? 0 : s.type;
    const QString& label = s.label;
    const bool hasDesc = s.desc.has_value();
    const QString desc = s.desc.value_or(QString());
    const QString& units = s.units;
    const QString& found = foundReading.text;
    const QString& left = leftReading.text;
    const QString& foundMark = foundReading.mark;
    const QString& leftMark = leftReading.mark;
    const auto leading = [](const QString& t) { return Decimal::leading(t); };
    const bool measures = rules.measures;

    RowPair p;
    p.leftDue = leftRow;
    // Only an exact "pass" or "fail" on the As-Found mark counts as judged. Without it, no reading
    // or deviation columns are written for types 1 to 3.
    const bool judged = foundMark == kPass || foundMark == kFail;
    bool suffixed = false;
    // The suffix depends on the As-Left cell, not on leftRow, so a step judged in both columns is
    // named apart even when only its As-Found row is written.
    if (rules.asLeftShown) {
        if (type >= 1 && type <= 5) suffixed = !blank(leftMark);
        else if (type == 6 || type == 9) suffixed = !blank(left);
    }
    const QString foundStep = label + (suffixed ? kAsFoundSuffix : QString());
    const QString leftStep = label + (suffixed ? kAsLeftSuffix : QString());

    if (type >= 1 && type <= 5) {
        const bool numeric = type <= 3;
        // The step's numbers, exactly: nominal, actual and the limits
        // shifted by the actual value's offset, as the worksheet judged them.
        const QString nominalText = s.nominal.value_or(QString());
        QString actualText = s.actual;
        // An empty actual value falls back to the nominal, which makes the offset 0. Commas are
        // turned into decimal points so the value can be read.
        if (actualText.isEmpty()) actualText = nominalText;
        actualText.replace(QLatin1Char(','), QLatin1Char('.'));
        const Decimal N = leading(nominalText);
        const Decimal A = leading(actualText);
        // For example, nominal 10, actual 10.2, high 10.5 and low 9.5 give an offset of 0.2, so Hi
        // is 10.7 and Lo is 9.7.
        const Decimal offset = A - N;
        const Decimal Hi = leading(s.high) + offset;
        const Decimal Lo = leading(s.low) + offset;
        QString mask = s.mask;
        // A mask such as ".00" becomes "0.00".
        if (mask.startsWith(QLatin1Char('.'))) mask.prepend(QLatin1Char('0'));
        // The relative error in percent of the nominal (none for a nominal 0).
        auto relative = [&](const Decimal& d) {
            // For example, a deviation of 0.1 on a nominal of 10 gives 1.00 percent.
            return N.isZero() ? Decimal() : Decimal::quotient(d * Decimal(100), N, 2).value_or(Decimal());
        };

        std::optional<Measured> mFound, mLeft;
        if (type == 1 && judged) {
            if (const auto rd = foundReading.number) {
                const Decimal d = *rd - A;
                // The limit on the deviation's side gives the room. With reading 10.5 and A 10.2,
                // d is 0.3 and the room is 10.7 - 10.2 = 0.5, so the share is 60 %.
                const ToleranceShare t{d.abs(), ((d.sign() >= 0 ? Hi : Lo) - A).abs()};
                mFound = Measured{masked(d, mask), masked(d, mask), percent(relative(d)), percent(t.percent()),
                                  condition(t, foundMark, rules.adjustmentThreshold)};
            }
            if (p.leftDue) {
                if (const auto rl = leftReading.number) {
                    // When the unit measures, the As-Left deviation is A minus the reading, the
                    // opposite sign of As-Found. Its side is chosen by comparing the reading with
                    // A, and its dev and error are written without sign.
                    const Decimal d2 = measures ? A - *rl : *rl - A;
                    const ToleranceShare t2{d2.abs(), ((*rl >= A ? Hi : Lo) - A).abs()};
                    mLeft = Measured{masked(d2.abs(), mask), masked(d2.abs(), mask), percent(relative(d2)),
                                     percent(t2.percent()), condition(t2, leftMark, rules.adjustmentThreshold)};
                }
            }
        }

        // Columns are written in the order they are added, so this sequence is the row's column
        // order.
        p.both(QStringLiteral("test_step"), foundStep, leftStep);
        if (hasDesc) p.both(QStringLiteral("test_desc"), desc);
        const bool hasNominal = s.nominal.has_value();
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
                // The As-Left row takes the As-Left text while the As-Found row takes the As-Found
                // text.
                p.both(QStringLiteral("uut_ind"), found, left);
                p.both(QStringLiteral("varq"), found, left);
            }
            if (!blank(units)) {
                p.both(QStringLiteral("uut_ind_u"), units);
                p.both(QStringLiteral("varq_u"), units);
            }
            if (hasNominal) p.both(QStringLiteral("measurement"), found, left);
            if (!blank(units)) p.both(QStringLiteral("measurement_u"), units);
        }
        // Deviations, errors and the conditions of the two rows, each as far
        // as its reading can be measured.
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
                } else if (ownMark == kFail) {
                    row.add(QStringLiteral("condition"), kNotify);
                }
            } else if ((type == 2 || type == 3) && judged && ownMark == kFail) {
                row.add(QStringLiteral("condition"), kNotify);
            } else if ((type == 4 || type == 5) && ownMark == kFail) {
                row.add(QStringLiteral("condition"), kNotify);
            }
        };
        // The As-Found error units carry a trailing space; the As-Left ones do not.
        measuredColumns(p.found, mFound, foundMark, units + QLatin1Char(' '));
        if (p.leftDue) measuredColumns(p.left, mLeft, leftMark, units);

        if ((type == 1 || type == 3) && !blank(s.low)) {
            p.both(QStringLiteral("lower_limit"), masked(Lo, mask));
            p.both(QStringLiteral("lower_limit_u"), units);
        }
        if ((type == 1 || type == 2) && !blank(s.high)) {
            p.both(QStringLiteral("upper_limit"), masked(Hi, mask));
            p.both(QStringLiteral("upper_limit_u"), units);
        }
        if (type == 4 && !blank(s.low)) p.both(QStringLiteral("lower_limit"), QStringLiteral("Y = Pass"));
        if (type == 5 && !blank(s.low)) p.both(QStringLiteral("lower_limit"), QStringLiteral("N = Pass"));
        // This branch only handles types 1 to 5, so the index always falls within the six entries.
        static const char* const fsc[] = {"", ">pass<", "<pass", ">pass", "Ypass", "Npass"};
        p.both(QStringLiteral("fsc"), QString::fromLatin1(fsc[type]));
        p.both(QStringLiteral("result_type"), numeric ? QStringLiteral("Numeric") : QStringLiteral("Text"));
        // Text steps (types 4 and 5) write their Test Value cell as the nominal, after the status
        // columns of number steps.
        if (!numeric) p.both(QStringLiteral("nominal"), s.testValue);
        p.both(QStringLiteral("test_status"), foundStatus(foundMark), leftStatus(foundMark, leftMark));
        if (numeric && rules.transducer) {
            p.both(QStringLiteral("dc_offset"), s.input);
            p.both(QStringLiteral("dc_offset_u"), s.inputUnits);
        }
        p.both(QStringLiteral("meas_flag"), rules.measures ? QStringLiteral("1") : QStringLiteral("0"));
        p.both(QStringLiteral("accred"), QStringLiteral("0"));
        // A resolution whose leading number is 0 writes no uut_res column.
        if (!blank(s.resolution) && !leading(s.resolution).isZero())
            p.both(QStringLiteral("uut_res"), resolutionText(leading(s.resolution).toDouble()));
        if (s.tur) p.both(QStringLiteral("tur"), *s.tur);
        if (s.uncertainty) p.both(QStringLiteral("exp_uncert"), *s.uncertainty);
    } else {
        switch (type) {
        case 6: {
            auto checkRow = [&](ResultRow& row, const QString& step, const QString& reading) {
                row.add(QStringLiteral("test_step"), step);
                row.add(QStringLiteral("test_desc"), desc);
                row.add(QStringLiteral("nominal"), s.testValue);
                row.add(QStringLiteral("varq"), s.testValue);
                row.add(QStringLiteral("uut_ind"), reading);
                row.add(QStringLiteral("fsc"), QStringLiteral("check"));
            };
            // An n/a check writes the Test Value as its description and N/A as its status, with no
            // reading columns.
            if (found.trimmed().toLower() == kNA) {
                p.found.add(QStringLiteral("test_step"), foundStep);
                p.found.add(QStringLiteral("test_desc"), s.testValue);
                p.found.add(QStringLiteral("test_status"), QStringLiteral("N/A"));
                p.found.add(QStringLiteral("fsc"), QStringLiteral("check"));
            } else {
                checkRow(p.found, foundStep, found);
            }
            // When due, the As-Left row of a check is always written in full, even if the As-Found
            // row was n/a.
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
            // A type 8 step gets its fsc only when it has a description; type 7 always gets one.
            if (type == 7 || hasDesc)
                p.both(QStringLiteral("fsc"), type == 7 ? QStringLiteral("label") : QStringLiteral("bold"));
            break;
        default:   // 0, a blank line
            // A blank line without a description leaves the As-Found row with no columns, while a
            // due As-Left row still gets the label.
            if (hasDesc) {
                p.both(QStringLiteral("test_step"), label);
                p.both(QStringLiteral("test_desc"), desc);
            } else if (p.leftDue) {
                p.left.add(QStringLiteral("test_step"), label);
            }
            break;
        }
    }

    StepRows out;
    out.found = std::move(p.found);
    // Otherwise out.left stays empty, so callers can test it to know whether an As-Left row
    // exists.
    if (p.leftDue) out.left = std::move(p.left);
    return out;
}

void finishRow(ResultRow& row, int rowNum, const QString& note, int numMeas, const QString& sdev, const QString& mtag,
               const QString& ctag) {
    // Both lists get their first element added together, so each column stays paired with its
    // value at the same index.
    row.columns.prepend(QStringLiteral("row_num"));
    row.values.prepend(rowNum);
    // A report label's remark is its text; its note is not written over it.
    const QString trimmedNote = note.trimmed();
    // has() finds the remark that stepRows writes for a type 7 or 8 description, so that text is
    // kept and the note is dropped.
    if (!trimmedNote.isEmpty() && !row.has(QStringLiteral("remark"))) row.add(QStringLiteral("remark"), trimmedNote);
    // The averaging columns are written only when the reading was averaged over at least one
    // measurement.
    if (numMeas > 0) {
        row.add(QStringLiteral("num_meas"), numMeas);
        row.add(QStringLiteral("sdev"), sdev);
    }
    row.add(QStringLiteral("mtag"), mtag);
    row.add(QStringLiteral("ctag"), ctag);
}

} // namespace tsl::schema
