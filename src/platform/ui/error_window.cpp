/*
 * Builds a fixed-size modal error dialog laid out by absolute positions: a warning icon and
 * heading over a wrapped message, a sunken rule, then a heading over the detail text, and a Close
 * button at the bottom right. fitTexts reads the labels' current texts, so it runs after both are
 * filled. It widens the window, grows each label, pushes what lies below down by the same amount
 * and centres the window again. Close accepts the dialog.
 */
#include "platform/ui/error_window.h"

#include "platform/ui_text.h"

#include "platform/prompter.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace tsl::platform {

// --- The error window ------------------------------------------------------

namespace {
// Sizes of the window's design, in pixels at 15 twips a pixel.
constexpr int kWidth = 365;    // 5475 twips
constexpr int kHeight = 255;   // 3825 twips, title bar included
} // namespace

frm_ErrMessage::frm_ErrMessage(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_ErrMessage"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setWindowTitle(uiText(QStringLiteral("Error...")));
    // kHeight counts a 24-pixel title bar, so the fixed client area is 365 by 231.
    setFixedSize(kWidth, kHeight - 24);

    QFont heading = font();
    heading.setBold(true);

    imgAlert = new QLabel(this);
    imgAlert->setObjectName(QStringLiteral("imgAlert"));
    imgAlert->setGeometry(12, 10, 32, 32);
    imgAlert->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));

    Label1 = new QLabel(uiText(QStringLiteral("Warning...")), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(heading);
    Label1->setGeometry(56, 12, 280, 18);

    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setGeometry(56, 32, 280, 69);   // 4200 x 1035 twips
    lblMsg->setWordWrap(true);
    lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMsg->setTextFormat(Qt::PlainText);
    // Plain text with mouse selection lets the user copy an error without any markup in it being
    // interpreted.
    lblMsg->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(8, 104, kWidth - 16, 4);

    Label2 = new QLabel(uiText(QStringLiteral("Error Information")), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(heading);
    Label2->setGeometry(12, 112, 280, 18);

    lblDetailedMsg = new QLabel(this);
    lblDetailedMsg->setObjectName(QStringLiteral("lblDetailedMsg"));
    lblDetailedMsg->setGeometry(56, 132, 281, 69);   // 4215 x 1035 twips
    lblDetailedMsg->setWordWrap(true);
    lblDetailedMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDetailedMsg->setTextFormat(Qt::PlainText);
    lblDetailedMsg->setTextInteractionFlags(Qt::TextSelectableByMouse);

    cmdClose = new QPushButton(uiText(QStringLiteral("&Close")), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // Places the button 8 pixels in from the right and bottom of the client area: x = 365 - 96 =
    // 269, y = 231 - 34 = 197.
    cmdClose->setGeometry(kWidth - 8 - 88, kHeight - 24 - 8 - 26, 88, 26);
    cmdClose->setDefault(true);
    connect(cmdClose, &QPushButton::clicked, this, &frm_ErrMessage::cmdClose_Click);

    // With no primary screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void frm_ErrMessage::fitTexts() {
    // The designed heights hold four lines; a longer text (a server's error
    // with its detail) moves what lies below it down.
    const int limit = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Caps how tall one label may grow at a third of the available height, or 300 pixels when
        // there is no screen.
        return screen ? screen->availableGeometry().height() / 3 : 300;
    }();
    // A word longer than a line (a long procedure name) widens the window.
    int widen = 0;
    for (QLabel* label : {lblMsg, lblDetailedMsg})
        widen = std::max(widen, label->minimumSizeHint().width() - label->width());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        widen = std::min(widen, std::max(0, screen->availableGeometry().width() - kWidth));
    QFrame* line = findChild<QFrame*>(QStringLiteral("Line1"));
    if (widen > 0) {
        for (QWidget* w : std::initializer_list<QWidget*>{lblMsg, lblDetailedMsg, line})
            if (w) w->resize(w->width() + widen, w->height());
        cmdClose->move(cmdClose->x() + widen, cmdClose->y());
    }
    int shift = 0;
    for (QLabel* label : {lblMsg, lblDetailedMsg}) {
        // The detail label first moves down by however much the message label grew.
        label->move(label->x(), label->y() + shift);
        // Never below the designed 69. For example, a message needing 120 pixels grows by 51, so
        // the rule, Label2 and the detail label all move down 51.
        const int need = std::clamp(label->heightForWidth(label->width()), 69, std::max(69, limit));
        const int grow = need - label->height();
        label->resize(label->width(), need);
        // Only the rule and the second heading lie between the two labels; the Close button moves
        // once, by the total shift.
        if (label == lblMsg) {
            for (QWidget* below : std::initializer_list<QWidget*>{line, Label2})
                if (below) below->move(below->x(), below->y() + grow);
        }
        shift += grow;
    }
    cmdClose->move(cmdClose->x(), cmdClose->y() + shift);
    // The size is rebuilt from the design constants plus widen and shift.
    setFixedSize(kWidth + std::max(widen, 0), kHeight - 24 + shift);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void frm_ErrMessage::cmdClose_Click() {
    try {
        accept();
    } catch (...) {
        MessageRequest r;
        r.text = QStringLiteral("Central Error");
        r.title = QStringLiteral("Tessaly");
        prompter().message(r);
    }
}

} // namespace tsl::platform
