#include "platform/ui/label_room.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QLabel>
#include <QTextDocument>

#include <algorithm>

namespace tsl::platform {

void roomForAccents(QLabel* label) {
    if (!label) return;
    const QString text = label->text();
    if (text.isEmpty() || label->wordWrap() || text.contains(QLatin1Char('\n'))) return;
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return;
    const QFontMetrics fm(label->font());
    const QRect ink = fm.tightBoundingRect(text);
    const int over = std::max(-ink.top() - fm.ascent(), ink.top() + ink.height() - fm.descent());
    if (over <= 0) return;
    const int need = label->sizeHint().height() + 2 * over;
    if (label->minimumHeight() < need) label->setMinimumHeight(need);
}

int titleBarWidth(const QWidget& window) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics fm(font);
    // The icon at the left, the close button (and the help button of a
    // dialog) at the right, and the bar's margins.
    const int button = std::max(fm.height() + 8, window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window));
    return fm.horizontalAdvance(window.windowTitle()) + 3 * button + 16;
}

} // namespace tsl::platform
