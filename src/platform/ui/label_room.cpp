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
    // The window manager draws the title in a bold font of its own, which
    // the program cannot read: the platform's title font where the desktop
    // names one, and at least 11 points, the largest size desktops' title
    // fonts commonly have (a title measured in the program's 9 points lost
    // letters in the middle under a manager's 9 or 10: "Anmeldung des...
    // stemverwalters").
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    if (font.pointSizeF() > 0 && font.pointSizeF() < 11) font.setPointSizeF(11);
    const QFontMetrics fm(font);
    // Beside it the window menu's icon at the left, up to three buttons at
    // the right (a manager may draw minimise and maximise even for a dialog
    // that has neither) and the bar's margins around the title and between
    // its parts.
    const int button = std::max(fm.height() + 8, window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window));
    return fm.horizontalAdvance(window.windowTitle()) + 4 * button + 32;
}

} // namespace tsl::platform
