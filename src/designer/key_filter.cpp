#include "designer/key_filter.h"

#include "core/numbers.h"
#include "core/translation.h"
#include "datasheet/model.h"
#include "datasheet/store.h"

#include <algorithm>

namespace tsl::designer {

using namespace ds;

int columnMaxLength(int col) { return ds::cellMaxLength(col); }

QString leadingMinus(const QString& editText) {
    // The exponent keeps its own sign (the one right after its E).
    const QString t = core::trimBlanks(editText);
    QString out(QLatin1Char('-'));
    for (qsizetype i = 0; i < t.size(); ++i) {
        const bool exponentSign = i > 0 && (t.at(i - 1) == QLatin1Char('e') || t.at(i - 1) == QLatin1Char('E'));
        if (t.at(i) == QLatin1Char('-') && !exponentSign) continue;
        out += t.at(i);
    }
    return out;
}

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

using Rule = CellRule;

} // namespace

namespace {

bool isExponentMark(QChar c) { return c == QLatin1Char('e') || c == QLatin1Char('E'); }

// Where the exponent's E stands in a number text (-1: none).
qsizetype exponentAt(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (isExponentMark(text.at(i))) return i;
    return -1;
}

CharVerdict numberRule(QChar ch, const QString& editText, int selectionLength, const QString& sym) {
    if (ch == Backspace) return CharVerdict::Accept;
    const qsizetype e = exponentAt(editText);
    if (ch == QLatin1Char('-')) {
        // Right after the E it is the exponent's sign; anywhere else the
        // number's, which stands in front.
        if (selectionLength == 0 && e >= 0 && e == editText.size() - 1) return CharVerdict::Accept;
        return CharVerdict::LeadingMinus;
    }
    // One exponent, after a number ("1.5E-3"): never a separator in it.
    if (isExponentMark(ch))
        return e < 0 && core::isNumber(editText + QStringLiteral("e1"), sym) ? CharVerdict::Accept
                                                                            : CharVerdict::Refuse;
    const bool isSym = QString(ch) == sym;
    if (!isDigit(ch) && !isSym) return CharVerdict::Refuse;
    if (isSym && e >= 0) return CharVerdict::Refuse;
    // A digit of the exponent: how many it may have is the count's (below).
    if (e >= 0) return CharVerdict::Accept;
    if (isSym && editText.contains(sym) && selectionLength == 0) return CharVerdict::Refuse;
    // The text so far followed by the character's code in digits must read
    // as a number: so "", "-", a lone separator and "-" with it take more.
    const QString probe = editText + QString::number(ch.unicode());
    return core::isNumber(probe, sym) ? CharVerdict::Accept : CharVerdict::Refuse;
}

} // namespace

CharVerdict filterChar(int col, int type, QChar ch, const QString& editText, int selectionLength,
                       const QString& sym) {
    CharVerdict v = CharVerdict::Refuse;
    switch (cellRule(col, type)) {
    case Rule::Any: v = CharVerdict::Accept; break;
    case Rule::None: return CharVerdict::Refuse;
    case Rule::Number: v = numberRule(ch, editText, selectionLength, sym); break;
    case Rule::InputValue:
        v = (isDigit(ch) || ch == Backspace || QString(ch) == sym) ? CharVerdict::Accept : CharVerdict::Refuse;
        break;
    case Rule::Digits:
        v = (isDigit(ch) || ch == Backspace) ? CharVerdict::Accept : CharVerdict::Refuse;
        break;
    }
    if (ch == Backspace || v == CharVerdict::Refuse) return v;
    // The text the key leaves keeps the cell's limits, the same that an
    // import, a paste and Check keep: no more characters than the stored
    // column holds, no more digits in a number than a number keeps exactly
    // and in its exponent no more than keep it a number (1E400 is none), no
    // more places in the Resolution than a step may have. Where the key goes
    // inside the text does not change what is counted; a key that adds no
    // digit is judged by the length alone (a stored value too precise still
    // takes the keys that mend it).
    const qsizetype kept = std::max<qsizetype>(editText.size() - std::max(selectionLength, 0), 0);
    const QString after = v == CharVerdict::LeadingMinus ? leadingMinus(editText) : editText.left(kept) + ch;
    if (const std::optional<ds::CellExcess> excess = ds::cellExcess(col, type, after)) {
        switch (excess->kind) {
        case ds::CellExcess::Kind::Length: return CharVerdict::TooLong;
        case ds::CellExcess::Kind::Digits:
        case ds::CellExcess::Kind::ExponentDigits:
            if (isDigit(ch)) return CharVerdict::TooManyDigits;
            break;
        case ds::CellExcess::Kind::Places:
            if (isDigit(ch)) return CharVerdict::Refuse;
            break;
        case ds::CellExcess::Kind::NotPlaces:
            // A sign held in the text, marked until it is mended, makes no
            // number of places yet: the digits around it are judged when
            // the cell is left.
            break;
        case ds::CellExcess::Kind::ReadingPlaces:
            // The step's numbers decide it, and they may change after the
            // Resolution: said when the cell is left, refused by Check.
            break;
        }
    }
    return v;
}

std::optional<TypedText> typeText(int col, int type, const QString& editText, int selectionStart,
                                  int selectionLength, const QString& insert, const QString& sym,
                                  CharVerdict* refusal) {
    QString text = editText;
    int caret = std::clamp(selectionStart, 0, int(text.size()));
    int selection = std::clamp(selectionLength, 0, int(text.size()) - caret);
    for (QChar ch : insert) {
        // A character that no key types (a tab, a line break, another
        // control character) never enters a cell: typing Tab leaves it.
        if (!ch.isPrint() && !ch.isSurrogate() && ch != Backspace) {
            if (refusal) *refusal = CharVerdict::Refuse;
            return std::nullopt;
        }
        switch (const CharVerdict v = filterChar(col, type, ch, text, selection, sym)) {
        case CharVerdict::Refuse:
        case CharVerdict::TooLong:
        case CharVerdict::TooManyDigits:
            if (refusal) *refusal = v;
            return std::nullopt;
        case CharVerdict::LeadingMinus:
            text.remove(caret, selection);
            text = leadingMinus(text);
            caret = int(text.size());
            break;
        case CharVerdict::Accept:
            text.remove(caret, selection);
            if (ch == Backspace) {
                if (selection == 0 && caret > 0) text.remove(--caret, 1);
            } else {
                text.insert(caret++, ch);
            }
            break;
        }
        selection = 0;
    }
    return TypedText{text, caret};
}

// ---------------------------------------------------------------------------

GridKeyDecision gridKeyDown(int key, Qt::KeyboardModifiers modifiers, int currentCol, bool insertEnabled) {
    GridKeyDecision d;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (currentCol == Col::Uncertainty) {
            d.action = GridKeyAction::CommitAndStay;
            d.consumed = true;
        } else {
            d.action = GridKeyAction::AsTab;
            d.consumed = true;   // the Tab that replaces it goes on instead
        }
        return d;
    }
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held != Qt::ControlModifier) return d;
    switch (key) {
    case Qt::Key_P:
        d.action = GridKeyAction::CopyDatasheet;
        d.consumed = true;
        break;
    case Qt::Key_A: d.action = GridKeyAction::Append; break;
    case Qt::Key_I:
        if (insertEnabled) d.action = GridKeyAction::Insert;
        break;
    case Qt::Key_T: d.action = GridKeyAction::Duplicate; break;
    case Qt::Key_D: d.action = GridKeyAction::Delete; break;
    case Qt::Key_8:
        if (!(modifiers & Qt::KeypadModifier)) d.action = GridKeyAction::Multiply;
        break;
    default: break;
    }
    return d;
}

ListKeyAction listKey(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab: return ListKeyAction::Choose;
    case Qt::Key_Escape: return ListKeyAction::Restore;
    case Qt::Key_Left: return ListKeyAction::Left;
    case Qt::Key_Right: return ListKeyAction::Right;
    default: return ListKeyAction::None;
    }
}

} // namespace tsl::designer
