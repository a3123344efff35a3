#include "platform/ui/masked_edit.h"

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

MaskedEdit::MaskedEdit(QWidget* parent) : QLineEdit(parent) {}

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

void MaskedEdit::keyPressEvent(QKeyEvent* event) {
    const QString t = event->text();
    if (t.isEmpty() || !t.at(0).isPrint() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QChar c = t.at(0);
    // What the text would be with the key typed over the selection.
    QString after = text();
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int len = hasSelectedText() ? int(selectedText().size()) : 0;
    after.replace(start, len, c);
    bool ok = false;
    if (c.isDigit()) {
        const qsizetype p = after.indexOf(decimalPoint_);
        ok = p < 0 || after.size() - p - 1 <= maxDecimals() || start <= p;
    } else if (c == decimalPoint_) {
        ok = maxDecimals() > 0 && after.count(decimalPoint_) == 1;
    } else if (c == QLatin1Char('-')) {
        ok = start == 0 && after.count(QLatin1Char('-')) == 1;
    }
    if (ok) QLineEdit::keyPressEvent(event);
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
