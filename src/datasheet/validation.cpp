// The Check command and the two validators of the step rows.
#include "core/errors.h"
#include "core/numbers.h"
#include "core/state.h"
#include "datasheet/cell_limits.h"
#include "datasheet/editor.h"
#include "datasheet/messages.h"

#include <optional>

namespace tsl::ds {

namespace {

// A fault found in a row: the message to show and the cell to go to.
struct Fault {
    int col = 0;
    QString message;      // already composed and translated
    QString title;        // already translated
    int icon = IconExclamation;
    // The transducer label fault marks the cell instead of the row.
    bool labelFault = false;
};

// A message naming the step: "<first> <step> is blank."
Fault stepFault(int col, const char* first, const QString& step, const char* last = "is blank.") {
    Fault f;
    f.col = col;
    f.message = tr(QString::fromLatin1(first)) + QLatin1Char(' ') + step + QLatin1Char(' ') +
                tr(QString::fromLatin1(last));
    f.title = tr(QStringLiteral("Warning"));
    return f;
}

// A plain message (sMsgBox translates prompt and title).
Fault plainFault(int col, const char* text, int icon = IconExclamation) {
    Fault f;
    f.col = col;
    f.message = tr(QString::fromLatin1(text));
    f.title = tr(QStringLiteral("Warning"));
    f.icon = icon;
    return f;
}

// The first text of the not-a-number message, by column.
const char* numberSubject(int col) {
    switch (col) {
    case Col::LowLimit: return "The low limit value for test";
    case Col::HighLimit: return "The high limit value for test";
    default: return "The test value for test";
    }
}

// Reads the rows of the step array for one validator.
class RowReader {
public:
    RowReader(const StepArray& a, int row, bool transducer) : a_(a), row_(row), transducer_(transducer) {}

    bool absent(int col) const { return a_.isNull(row_, col); }
    // The cell as the user sees it (the validators read what is shown).
    QString text(int col) const { return shownText(a_, row_, col); }
    bool blank(int col) const { return !absent(col) && text(col).trimmed().isEmpty(); }
    bool missing(int col) const { return absent(col) || blank(col); }
    QString step() const { return text(Col::TestStep); }

    // The cell read as a number with DecimalSymbol as separator. A value that
    // does not read as a number is a fault of its own: the row cannot be
    // judged, so it must not pass.
    std::optional<double> number(int col, std::optional<Fault>& fault) const {
        const QString sym = core::globals().DecimalSymbol;
        std::optional<double> v;
        if (transducer_) {
            v = core::readNumber(core::storedNumberText(text(col), sym), QStringLiteral("."));
        } else {
            v = core::readNumber(text(col), sym);
        }
        if (!v && !fault) fault = stepFault(col, numberSubject(col), step(), "is not a number.");
        return v;
    }

private:
    const StepArray& a_;
    int row_;
    bool transducer_;
};

// The first value of the row that its cell does not take (too long, too
// precise, a Resolution of too many places): the rules typing keeps, which
// a datasheet imported, pasted or stored by an older program may break.
std::optional<Fault> limitFault(const StepArray& a, int r) {
    const QList<CellExcess> excess = cellExcesses(a, r, r + 1);
    if (excess.isEmpty()) return std::nullopt;
    Fault f;
    f.col = excess.first().col;
    f.message = tr(QStringLiteral("This value goes past what its cell takes:")) + QStringLiteral("\r\n") +
                cellExcessLines({excess.first()});
    f.title = tr(QStringLiteral("Warning"));
    return f;
}

std::optional<Fault> checkStandardRow(const StepArray& a, int r) {
    if (auto f = limitFault(a, r)) return f;
    RowReader row(a, r, false);
    const QString step = row.step();
    std::optional<Fault> f;
    switch (a.testType(r)) {
    case BetweenPasses: {
        if (row.absent(Col::TestValue)) return stepFault(Col::TestValue, "The test value for test", step);
        if (row.blank(Col::TestValue)) return plainFault(Col::TestValue, "The test value is blank.");
        if (row.missing(Col::Units)) return plainFault(Col::Units, "The units are blank.");
        if (row.absent(Col::LowLimit)) return stepFault(Col::LowLimit, "The low limit value for test", step);
        if (row.blank(Col::LowLimit)) return plainFault(Col::LowLimit, "The low limit is blank.");
        if (row.absent(Col::HighLimit)) return stepFault(Col::HighLimit, "The high limit value for test", step);
        if (row.blank(Col::HighLimit)) return plainFault(Col::HighLimit, "The high limit is blank.");
        const auto tv = row.number(Col::TestValue, f);
        const auto lo = row.number(Col::LowLimit, f);
        const auto hi = row.number(Col::HighLimit, f);
        if (f) return f;
        if (*lo == *tv && *hi == *tv)
            return plainFault(Col::LowLimit, "Both the low limit and high limit equal the nominal.");
        if (*lo > *tv)
            return plainFault(Col::LowLimit, "The low limit must be less equal to or than the test value.");
        if (*hi < *tv)
            return plainFault(Col::HighLimit, "The high limit must be equal to or greater than the test value.");
        return std::nullopt;
    }
    case LessThanPasses: {
        if (row.missing(Col::HighLimit)) return plainFault(Col::HighLimit, "The upper limit is empty.", IconStop);
        if (row.missing(Col::TestValue)) return stepFault(Col::TestValue, "The test value for test", step);
        if (row.absent(Col::Units)) return plainFault(Col::Units, "The units are blank.");
        if (row.blank(Col::Units)) return stepFault(Col::Units, "The units for test", step);
        const auto hi = row.number(Col::HighLimit, f);
        const auto tv = row.number(Col::TestValue, f);
        if (f) return f;
        if (*hi < *tv)
            return plainFault(Col::HighLimit, "The limit must be equal to or greater than the test value.");
        return std::nullopt;
    }
    case GreaterThanPasses: {
        if (row.absent(Col::TestValue) || row.text(Col::TestValue).isEmpty())
            return stepFault(Col::TestValue, "The test value  for test", step);
        if (row.absent(Col::Units)) return plainFault(Col::Units, "The units are blank.");
        if (row.blank(Col::Units)) return stepFault(Col::Units, "The units for test", step);
        if (row.missing(Col::LowLimit)) return stepFault(Col::LowLimit, "The low limit for test", step);
        const auto lo = row.number(Col::LowLimit, f);
        const auto tv = row.number(Col::TestValue, f);
        if (f) return f;
        if (*lo > *tv)
            return plainFault(Col::LowLimit, "The limit must be equal to or less than the test value.");
        return std::nullopt;
    }
    case Ypasses:
    case Yfails:
    case Check:
        if (row.missing(Col::TestValue)) return stepFault(Col::TestValue, "The test value for test", step);
        return std::nullopt;
    case Label:
    case BoldLabel:
    case EnterText:
        if (row.missing(Col::TestDesc)) return plainFault(Col::TestDesc, "The Test Description is blank.");
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<Fault> checkTransducerRow(const StepArray& a, int r) {
    if (auto f = limitFault(a, r)) return f;
    RowReader row(a, r, true);
    const QString step = row.step();
    const int type = a.testType(r);
    std::optional<Fault> f;
    if (isNumericType(type)) {
        if (row.missing(Col::InputValue)) return stepFault(Col::InputValue, "The input value for test", step);
        if (row.missing(Col::InputUnits)) return stepFault(Col::InputUnits, "The input units for test", step);
    }
    switch (type) {
    case BetweenPasses: {
        if (row.missing(Col::TestValue)) return stepFault(Col::TestValue, "The test value for test", step);
        if (row.missing(Col::Units)) return stepFault(Col::Units, "The units for test", step);
        if (row.missing(Col::LowLimit)) return stepFault(Col::LowLimit, "The low limit value for test", step);
        if (row.missing(Col::HighLimit)) return stepFault(Col::HighLimit, "The high limit value for test", step);
        const auto tv = row.number(Col::TestValue, f);
        const auto lo = row.number(Col::LowLimit, f);
        const auto hi = row.number(Col::HighLimit, f);
        if (f) return f;
        if (*lo >= *tv) return plainFault(Col::LowLimit, "The low limit must be less than the test value.");
        if (*hi <= *tv) return plainFault(Col::HighLimit, "The high limit must be greater than the test value.");
        return std::nullopt;
    }
    case LessThanPasses:
        if (row.missing(Col::TestValue)) return stepFault(Col::TestValue, "The test value for test", step);
        if (row.missing(Col::Units)) return stepFault(Col::Units, "The units for test", step);
        if (row.missing(Col::HighLimit)) return stepFault(Col::HighLimit, "The upper limit for test", step);
        return std::nullopt;
    case GreaterThanPasses:
        if (row.absent(Col::TestValue) || row.text(Col::TestValue).isEmpty())
            return stepFault(Col::TestValue, "The test value  for test", step);
        if (row.missing(Col::Units)) return stepFault(Col::Units, "The units for test", step);
        if (row.missing(Col::LowLimit)) return stepFault(Col::LowLimit, "The low limit for test", step);
        return std::nullopt;
    case Ypasses:
    case Yfails:
    case Check:
        if (row.missing(Col::TestValue)) return stepFault(Col::TestValue, "The test value for test", step);
        return std::nullopt;
    case Label:
    case BoldLabel:
        if (row.missing(Col::TestDesc)) {
            Fault lf = plainFault(Col::TestDesc, "The Label text is blank.");
            lf.labelFault = true;
            return lf;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// How the grid is marked while a fault's message is up, and after it.
struct FaultMarquee {
    DesignerView::Marquee during;
    DesignerView::Marquee after;
};

using RowCheck = std::optional<Fault> (*)(const StepArray&, int);
using MarqueeFor = std::optional<FaultMarquee> (*)(const Fault&);

// The walk of both validators: the first faulty row is selected, its message
// shown (the grid marked as `marqueeFor` says), and the cursor left on the
// faulty cell; then false. Without a fault the grid is refreshed and true
// comes back. A failure is reported under `procedure`; the answer is then
// false only when a fault had been found.
bool reportFirstFault(const StepArray& a, DesignerView& view, RowCheck check, MarqueeFor marqueeFor,
                      const QString& procedure) {
    bool result = true;
    try {
        for (int r = 0; r < a.rows(); ++r) {
            const std::optional<Fault> f = check(a, r);
            if (!f) continue;
            result = false;
            view.setCurrentCell(r, -1);
            const std::optional<FaultMarquee> marquee = marqueeFor(*f);
            if (marquee) view.setMarqueeStyle(marquee->during);
            msgBoxPlain(f->message, f->icon, f->title);
            if (marquee) view.setMarqueeStyle(marquee->after);
            view.setCurrentCell(r, f->col);
            return false;
        }
        view.refreshGrid();
        view.processEvents();
    } catch (...) {
        core::reportCurrentError(procedure);
    }
    return result;
}

} // namespace

bool DatasheetEditor::CheckDS() {
    // The whole row is marked while its message is up.
    return reportFirstFault(ds_.steps, *view_, checkStandardRow,
                            [](const Fault&) -> std::optional<FaultMarquee> {
                                return FaultMarquee{DesignerView::Marquee::HighlightRow,
                                                    DesignerView::Marquee::FloatingEditor};
                            },
                            QStringLiteral("frm_Editor.CheckDS"));
}

bool DatasheetEditor::CheckTransducerDS() {
    // Only a fault of the label cell marks the grid, and only that cell.
    return reportFirstFault(ds_.steps, *view_, checkTransducerRow,
                            [](const Fault& f) -> std::optional<FaultMarquee> {
                                if (!f.labelFault) return std::nullopt;
                                return FaultMarquee{DesignerView::Marquee::HighlightCell,
                                                    DesignerView::Marquee::None};
                            },
                            QStringLiteral("frm_Editor.CheckTransducerDS"));
}

bool DatasheetEditor::OK_to_Save() {
    bool result = true;
    try {
        const StepArray& a = ds_.steps;
        for (int r = 0; r < a.rows() && result; ++r) {
            RowReader row(a, r, !StandardMode);
            switch (a.testType(r)) {
            case BetweenPasses:
                for (int c : {Col::TestValue, Col::Units, Col::LowLimit, Col::HighLimit})
                    if (row.missing(c)) result = false;
                break;
            case LessThanPasses:
            case GreaterThanPasses:
                for (int c : {Col::TestValue, Col::Units})
                    if (row.missing(c)) result = false;
                break;
            case Ypasses:
            case Yfails:
            case Check:
                if (row.missing(Col::TestValue)) result = false;
                break;
            default:
                break;
            }
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.OK_to_Save"));
    }
    return result;
}

void DatasheetEditor::ds_Check() {
    try {
        const StepArray& a = ds_.steps;
        if (a.rows() == 1 && a.testType(0) <= 0) {
            msgBox(QStringLiteral("The procedure is empty."), IconExclamation, QStringLiteral("Warning"));
            commands_.cmd_Save_Procedure = false;
            commands_.mnuExportDatasheet = false;
            commands_.mnuSave = false;
            commands_.mnuSaveAs = false;
            notifyCommands();
            return;
        }
        if (core::appOptions().AutoRenumber) {
            view_->renumberRows();
            MakeDirty();
        }
        view_->setBusy(true);
        view_->processEvents();
        const bool passed = StandardMode ? CheckDS() : CheckTransducerDS();
        if (passed) {
            view_->setBusy(false);
            view_->flashCheckButton();
            // Steps whose readings cannot have all their places pass, and
            // are said.
            if (const std::optional<QString> notice = readingPlacesNotice(stepArray()))
                msgBoxPlain(*notice, IconInformation, tr(QStringLiteral("Notice")));
            const bool complete = OK_to_Save();
            commands_.cmd_Save_Procedure = complete;
            commands_.mnuExportDatasheet = complete;
            commands_.mnuSave = complete;
            commands_.mnuSaveAs = complete && !Current_Datasheet_ID.isEmpty();
            notifyCommands();
        }
        dsCheckEnabled(false);
        view_->setBusy(false);
        view_->processEvents();
        view_->focusGrid();
        view_->processEvents();
        view_->refreshGrid();
        view_->processEvents();
    } catch (...) {
        view_->setBusy(false);
        core::reportCurrentError(QStringLiteral("frm_Editor.ds_Check"));
    }
}

} // namespace tsl::ds
