#include "platform/ui/masked_edit.h"

#include "platform/ui/text_drop.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <cmath>

namespace tsl::platform {

bool focusToOwnPopup(const QWidget* box, const QFocusEvent* event) {
    if (event->reason() != Qt::PopupFocusReason) return false;
    for (const QWidget* w = QApplication::activePopupWidget(); w; w = w->parentWidget())
        if (w == box) return true;
    return false;
}

MaskedEdit::MaskedEdit(QWidget* parent) : QLineEdit(parent) {
    // A paste or a drop takes what typing the same keys takes.
    takeOnlyTypedText(this, admitting([this](QChar key, const QString& text, int caret, int selection) {
                          return admits(key, text, caret, selection);
                      }));
}

int MaskedEdit::maxDecimals() const { return maskDecimals(editFormat_); }

std::optional<double> MaskedEdit::value() const {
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

void MaskedEdit::reformat() {
    if (const auto v = value()) setValue(*v);
}

bool MaskedEdit::admits(QChar c, const QString& text, int start, int length) const {
    // What the text would be with the key typed over the selection.
    QString after = text;
    after.replace(start, length, c);
    if (c.isDigit()) {
        const qsizetype p = after.indexOf(decimalPoint_);
        return p < 0 || after.size() - p - 1 <= maxDecimals() || start <= p;
    }
    if (c == decimalPoint_) return maxDecimals() > 0 && after.count(decimalPoint_) == 1;
    if (c == QLatin1Char('-')) return start == 0 && after.count(QLatin1Char('-')) == 1;
    return false;
}

void MaskedEdit::keyPressEvent(QKeyEvent* event) {
    const QString t = event->text();
    if (t.isEmpty() || !t.at(0).isPrint() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int len = hasSelectedText() ? int(selectedText().size()) : 0;
    if (admits(t.at(0), text(), start, len)) QLineEdit::keyPressEvent(event);
    else event->accept();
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
