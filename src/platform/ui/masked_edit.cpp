#include "platform/ui/masked_edit.h"

#include "platform/ui/box_notice.h"
#include "platform/ui/entry_box.h"
#include "platform/ui_text.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace tsl::platform {

bool focusToOwnPopup(const QWidget* box, const QFocusEvent* event) {
    if (event->reason() != Qt::PopupFocusReason) return false;
    for (const QWidget* w = QApplication::activePopupWidget(); w; w = w->parentWidget())
        if (w == box) return true;
    return false;
}

namespace {

// The digit places of a mask before its point.
int wholePlaces(const QString& mask) {
    int n = 0;
    for (const QChar c : mask) {
        if (c == QLatin1Char('.')) break;
        if (c == QLatin1Char('#') || c == QLatin1Char('0')) ++n;
    }
    return n;
}

} // namespace

MaskedEdit::MaskedEdit(QWidget* parent) : QLineEdit(parent) {
    // A paste or a drop takes what typing the same keys takes; one beyond
    // what the box keeps says so.
    takeOnlyTypedText(
        this,
        admitting([this](QChar key, const QString& text, int caret, int selection) {
            return admits(key, text, caret, selection);
        }),
        true, {}, [this] { sayRefusal(); });
    // The other decimal sign, and a sign the box refuses as its separator,
    // stays in the box, marked, until it is mended.
    holdOtherDecimalSign(
        this, [this] { return QString(decimalPoint_); },
        [this](QChar key, const QString& text, int start, int length) { return admits(key, text, start, length); },
        [this] { return limitText(); });
}

int MaskedEdit::maxDecimals() const { return maskDecimals(editFormat_); }

void MaskedEdit::setLimits(const QString& name, int wholeDigits, int maxChars, const QString& rule) {
    name_ = name;
    wholeDigits_ = wholeDigits;
    maxChars_ = maxChars;
    rule_ = rule;
}

int MaskedEdit::decimals() const {
    int d = std::min(maxDecimals(), ExactDigits - 1);
    if (maxChars_ > 0) d = std::min(d, std::max(0, maxChars_ - 2));
    return d;
}

int MaskedEdit::wholeDigits() const {
    int w = wholeDigits_ < 0 ? wholePlaces(editFormat_) : wholeDigits_;
    w = std::clamp(w, 1, ExactDigits - decimals());
    if (maxChars_ > 0) w = std::min(w, maxChars_);
    return std::max(w, 1);
}

int MaskedEdit::maxChars() const {
    const int d = decimals();
    const int full = 1 + wholeDigits() + (d > 0 ? 1 + d : 0);
    return maxChars_ > 0 ? std::min(maxChars_, full) : full;
}

QString MaskedEdit::limitText() const {
    if (!rule_.isEmpty()) return rule_;
    const QString name = name_.isEmpty() ? uiText(QStringLiteral("This box")) : name_;
    const int d = decimals();
    const bool charsBind = maxChars() < 1 + wholeDigits() + (d > 0 ? 1 + d : 0);
    if (d == 0) {
        if (charsBind)
            return uiText(QStringLiteral("%1 takes a whole number of at most %2 characters."))
                .arg(name)
                .arg(maxChars());
        return uiText(QStringLiteral("%1 takes a whole number of at most %2 digits.")).arg(name).arg(wholeDigits());
    }
    // The separator is named: a "." typed where the user's numbers take ","
    // is refused as any other key the box does not take.
    if (charsBind)
        return uiText(QStringLiteral("%1 takes a number of at most %2 characters, with at most %3 digits before the "
                                     "decimal separator (%5) and %4 after it."))
            .arg(name)
            .arg(maxChars())
            .arg(wholeDigits())
            .arg(d)
            .arg(decimalPoint_);
    return uiText(
               QStringLiteral("%1 takes a number of at most %2 digits before the decimal separator (%4) and %3 after it."))
        .arg(name)
        .arg(wholeDigits())
        .arg(d)
        .arg(decimalPoint_);
}

bool MaskedEdit::beyondLimits(const QString& after) const {
    QString t = after;
    if (!thousands_.isNull() && thousands_ != decimalPoint_) t.remove(thousands_);
    if (t.size() > maxChars()) return true;
    const qsizetype p = t.indexOf(decimalPoint_);
    int whole = 0, fraction = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (!t.at(i).isDigit()) continue;
        if (p >= 0 && i > p) ++fraction;
        else ++whole;
    }
    return whole > wholeDigits() || fraction > decimals();
}

void MaskedEdit::sayRefusal() {
    // Beside the box, which keeps its edit: the next keys go on with it.
    sayBeside(this, limitText());
}

std::optional<double> MaskedEdit::value() const {
    // A box that holds the other decimal sign holds no number yet.
    if (holdsOtherDecimalSign(this)) return std::nullopt;
    QString t = text().trimmed();
    if (!thousands_.isNull() && thousands_ != decimalPoint_) t.remove(thousands_);
    if (t.isEmpty()) return std::nullopt;
    t.replace(decimalPoint_, QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

void MaskedEdit::setValue(double v) { setText(formatWithMask(v, displayFormat_, decimalPoint_)); }

void MaskedEdit::setValue(const Decimal& v) { setText(formatWithMask(v, displayFormat_, decimalPoint_)); }

void MaskedEdit::reformat() {
    if (const auto v = value()) setValue(*v);
}

bool MaskedEdit::admits(QChar c, const QString& text, int start, int length) const {
    if (keyRule_) return keyRule_(c, text, start, length);
    // What the text would be with the key typed over the selection.
    QString after = text;
    after.replace(start, length, c);
    if (c.isDigit()) {
        const qsizetype p = after.indexOf(decimalPoint_);
        return (p < 0 || after.size() - p - 1 <= maxDecimals() || start <= p) && !beyondLimits(after);
    }
    if (c == decimalPoint_) return maxDecimals() > 0 && after.count(decimalPoint_) == 1 && !beyondLimits(after);
    if (c == QLatin1Char('-')) return start == 0 && after.count(QLatin1Char('-')) == 1 && !beyondLimits(after);
    return false;
}

bool MaskedEdit::pastPlaces(QChar c, const QString& text, int start, int length) const {
    if (keyRule_ || !c.isDigit()) return false;
    QString t = text;
    t.replace(start, length, c);
    if (!thousands_.isNull() && thousands_ != decimalPoint_) t.remove(thousands_);
    const qsizetype p = t.indexOf(decimalPoint_);
    if (p < 0 || t.size() > maxChars()) return false;
    int whole = 0, fraction = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (!t.at(i).isDigit()) continue;
        if (i > p) ++fraction;
        else ++whole;
    }
    return whole <= wholeDigits() && fraction > decimals();
}

void MaskedEdit::keyPressEvent(QKeyEvent* event) {
    if (retypeKeypadDecimal(this, event, QString(decimalPoint_))) {
        event->accept();
        return;
    }
    const QString t = event->text();
    if (t.isEmpty() || !t.at(0).isPrint() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int len = hasSelectedText() ? int(selectedText().size()) : 0;
    if (admits(t.at(0), text(), start, len)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    if (holdPastPlaces_ && pastPlaces(t.at(0), text(), start, len)) {
        holdRefusedKey(this, t.left(1), limitText());
        return;
    }
    // No key vanishes without a word: a character the box does not take (a
    // letter, a "." where the separator is ",") and one more digit than it
    // keeps are said alike, by what the box takes.
    sayRefusal();
}

void MaskedEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    const bool back = inOwnPopup_ && event->reason() == Qt::PopupFocusReason;
    inOwnPopup_ = false;
    // Back from its own menu the box is as the menu left it.
    if (back) return;
    // Typing replaces the shown value (after the mouse press has placed the caret).
    QTimer::singleShot(0, this, [this] { selectAll(); });
}

void MaskedEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    inOwnPopup_ = focusToOwnPopup(this, event);
    if (!inOwnPopup_) reformat();
}

void MaskedEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    QLineEdit::mouseDoubleClickEvent(event);
    Q_EMIT doubleClicked();
}

} // namespace tsl::platform
