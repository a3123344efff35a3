/*
 * Builds the calibration-date chooser as a fixed-size dialog laid out in the design's twips, then
 * fits its buttons and width to the translated texts. OK, a double click on a line and Enter
 * inside the list all end in OKButton_Click, which records List1's current row and accepts. Cancel
 * and Esc end in CancelButton_Click, which clears the answer and rejects. These click and key
 * paths trap any exception and report it under their own name instead of letting it leave the
 * slot. widenTo only ever grows the window, so the title fit in Form_Load and a later fitItems can
 * each only widen it.
 */
#include "core/ui/select_dates.h"

#include "core/lookups_internal.h"
#include "core/ui/form_translation.h"
#include "core/state.h"
#include "platform/ui/label_room.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace tsl::core {

namespace {
// Layout units of the window's design (1/15 of a pixel at 96 dpi).
constexpr int tw(int twips) { return twips / 15; }
} // namespace

frm_SelectDates::frm_SelectDates(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_SelectDates"));
    setWindowTitle(QStringLiteral("Select date of calibration..."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Integer division truncates: 4215 twips give 281 pixels and 6525 give 435, and the fixed size
    // keeps the user from resizing.
    setFixedSize(tw(4215), tw(6525));

    Label1 = new QLabel(QStringLiteral("Calibration Dates"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(tw(60), tw(180));
    Label1->adjustSize();

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setSortingEnabled(false);
    List1->setGeometry(tw(60), tw(420), tw(4035), tw(5325));
    // Filtered so that Enter pressed in the list answers as OK instead of being taken by the list
    // alone.
    List1->installEventFilter(this);

    OKButton = new QPushButton(QStringLiteral("&OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(tw(2340), tw(5880), tw(855), tw(495));
    OKButton->setDefault(true);

    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(tw(3240), tw(5880), tw(855), tw(495));

    connect(OKButton, &QPushButton::clicked, this, &frm_SelectDates::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frm_SelectDates::CancelButton_Click);
    connect(List1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
        try {
            OKButton_Click();
        } catch (...) {
            reportTrapped(QStringLiteral("frm_SelectDates.List1_DblClick"));
        }
    });

    // Runs inside the constructor, so translation and button fitting are done before the caller
    // fills the list and calls fitItems.
    Form_Load();
}

void frm_SelectDates::Form_Load() {
    try {
        translateWindow(*this);
        // The translated texts in full: the label as long as its text, the
        // two buttons as wide as the wider caption needs, right-aligned with
        // the list.
        Label1->adjustSize();
        // One common width for both buttons: at least the design's 57 pixels (855 / 15), or more
        // if either translated caption needs it.
        const int w = std::max({tw(855), OKButton->sizeHint().width(), CancelButton->sizeHint().width()});
        // QRect::right() is left + width - 1, so adding 1 gives the first pixel past the list,
        // where Cancel's right edge lands.
        const int right = List1->geometry().right() + 1;
        CancelButton->setGeometry(right - w, tw(5880), w, tw(495));
        // OK sits left of Cancel with a gap of tw(45), which is 3 pixels.
        OKButton->setGeometry(right - w - tw(45) - w, tw(5880), w, tw(495));
        // The user cannot widen the window: it is wide enough for its title.
        widenTo(platform::titleBarWidth(*this));
        // Qt centres a dialog on its parent window when it is shown.
    } catch (...) {
        reportTrapped(QStringLiteral("frm_SelectDates.Form_Load"));
    }
}

void frm_SelectDates::fitItems() {
    const QFontMetrics fm(List1->font());
    int widest = 0;
    for (int i = 0; i < List1->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(List1->item(i)->text()));
    // The item's margins, the list's frame and room for its scroll bar.
    const int needed = widest + 16 + 2 * List1->frameWidth() + List1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The window grows by what the list lacks: with a 281-pixel window, a 269-pixel list and 300
    // needed, widenTo(312) grows both by 31.
    widenTo(width() + needed - List1->width());
}

void frm_SelectDates::widenTo(int wanted) {
    const int grow = wanted - width();
    // A wanted width equal to or below the current one changes nothing.
    if (grow <= 0) return;
    setFixedSize(width() + grow, height());
    List1->resize(List1->width() + grow, List1->height());
    // Buttons shift right by the same amount, so they stay right-aligned with the list.
    for (QPushButton* b : {OKButton, CancelButton}) b->move(b->x() + grow, b->y());
}

void frm_SelectDates::OKButton_Click() {
    try {
        // Set before accept() so that the answer is in place when the modal run returns.
        answer_ = List1->currentRow();
        accept();
    } catch (...) {
        reportTrapped(QStringLiteral("frm_SelectDates.OKButton_Click"));
    }
}

void frm_SelectDates::CancelButton_Click() {
    try {
        // Cleared so that Cancel answers nothing whatever was stored before.
        answer_.reset();
        reject();
    } catch (...) {
        reportTrapped(QStringLiteral("frm_SelectDates.CancelButton_Click"));
    }
}

bool frm_SelectDates::eventFilter(QObject* watched, QEvent* event) {
    if (watched == List1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            try {
                OKButton_Click();
            } catch (...) {
                reportTrapped(QStringLiteral("frm_SelectDates.List1_KeyPress"));
            }
            // True consumes the key, so the list does not also act on Enter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frm_SelectDates::keyPressEvent(QKeyEvent* event) {
    // Esc answers as the Cancel button.
    if (event->key() == Qt::Key_Escape) {
        // Handled here rather than by QDialog so that Esc clears the answer exactly as the Cancel
        // button does.
        CancelButton_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tsl::core
