#include "platform/ui/masked_edit.h"

#include <QKeyEvent>
#include <QTimer>
#include <cmath>

namespace tsl::platform {

namespace {

struct MaskShape {
    int required = 0;     // "0" after the point
    int optional = 0;     // "#" after the point
    bool leadingZero = false;
};

MaskShape shapeOf(const QString& mask) {
    MaskShape s;
    const qsizetype point = mask.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? mask : mask.left(point);
    s.leadingZero = whole.contains(QLatin1Char('0'));
    if (point >= 0) {
        for (QChar c : mask.mid(point + 1)) {
            if (c == QLatin1Char('0')) ++s.required;
            else if (c == QLatin1Char('#')) ++s.optional;
        }
    }
    return s;
}

} // namespace

QString formatWithMask(double value, const QString& mask, QChar decimalPoint) {
    const MaskShape s = shapeOf(mask);
    const int places = s.required + s.optional;
    QString t = QString::number(value, 'f', places);
    if (places > 0) {
        // Trailing zeros beyond the required ones go.
        int keep = int(t.size());
        const qsizetype point = t.indexOf(QLatin1Char('.'));
        while (keep > point + 1 + s.required && t.at(keep - 1) == QLatin1Char('0')) --keep;
        t.truncate(keep);
        if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    }
    bool negative = t.startsWith(QLatin1Char('-'));
    if (negative) t.remove(0, 1);
    if (!s.leadingZero && t.startsWith(QLatin1String("0.")) ) t.remove(0, 1);
    if (!s.leadingZero && t == QLatin1String("0") && places > 0) t = QString();
    // "-0" and "-.0" are written without a sign.
    bool allZero = true;
    for (QChar c : t)
        if (c.isDigit() && c != QLatin1Char('0')) allZero = false;
    if (negative && !allZero) t.prepend(QLatin1Char('-'));
    t.replace(QLatin1Char('.'), decimalPoint);
    return t;
}

MaskedEdit::MaskedEdit(QWidget* parent) : QLineEdit(parent) {}

int MaskedEdit::maxDecimals() const {
    const MaskShape s = shapeOf(editFormat_);
    return s.required + s.optional;
}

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
    // Typing replaces the shown value (after the mouse press has placed the caret).
    QTimer::singleShot(0, this, [this] { selectAll(); });
}

void MaskedEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    reformat();
}

void MaskedEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    QLineEdit::mouseDoubleClickEvent(event);
    Q_EMIT doubleClicked();
}

} // namespace tsl::platform
