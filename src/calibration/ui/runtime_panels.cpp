/*
 * Paints the panels of the calibration window and passes the splitter bar's mouse events on to
 * that window. Every panel fills its background with the button face colour. A Setup panel given
 * an index draws its body, its rounded header and its four edge lines from its twip fields, turned
 * into pixels by px. The Calibrate panel draws three fixed shapes, two shadow lines and the grey
 * strip. The splitter bar does no dragging itself: it reports presses, moves and releases to
 * frm_RunTime.
 */
#include "calibration/ui/runtime_panels.h"

#include "calibration/ui/frm_runtime.h"

#include <QMouseEvent>
#include <QPainter>

namespace tsl::cal {

namespace {

// Turning on autoFillBackground is what makes the palette's Window colour paint behind the widget;
// without it the new palette would not show.
void fill(QWidget& w, const QColor& c) {
    w.setAutoFillBackground(true);
    QPalette p = w.palette();
    p.setColor(QPalette::Window, c);
    w.setPalette(p);
}

// Each coordinate is converted on its own with px's rounding. For example, a 4455-twip width gives
// (4455+7)/15 = 297 pixels.
QRect pixels(const QRect& t) { return QRect(px(t.x()), px(t.y()), px(t.width()), px(t.height())); }

} // namespace

SetupPanel::SetupPanel(QWidget* parent, int index, QColor hatch) : QWidget(parent), index_(index), hatch_(hatch) {
    fill(*this, kButtonFace);
}

void SetupPanel::paintEvent(QPaintEvent*) {
    // A panel made without an index (the default -1) shows only its fill.
    if (index_ < 0) return;
    QPainter p(this);
    const QBrush hatch(hatch_, Qt::BDiagPattern);
    p.setPen(Qt::NoPen);
    // The shape is painted twice: solid button face first, then the diagonal hatch on top, because
    // the hatch brush leaves its gaps unpainted.
    for (const QBrush& b : {QBrush(kButtonFace), hatch}) {
        p.setBrush(b);
        p.drawRect(pixels(shapeB));
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kShadow, 1));
    // The half-pixel inset puts the 1-pixel antialiased pen on pixel centres, so the outline stays
    // sharp and inside the header's rectangle.
    const QRectF header = QRectF(pixels(shapeA)).adjusted(0.5, 0.5, -0.5, -0.5);
    for (const QBrush& b : {QBrush(kButtonFace), hatch}) {
        p.setBrush(b);
        p.drawRoundedRect(header, 8, 8);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    // The lines come in the order Left, Top, Bottom, Right. Only index 1, the top line, takes
    // topLine's colour; the others are drawn in kWorkspace.
    for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(i == 1 ? topLine : kWorkspace, 1));
        const QLine& l = lines[i];
        p.drawLine(px(l.x1()), px(l.y1()), px(l.x2()), px(l.y2()));
    }
}

CalibratePanel::CalibratePanel(QWidget* parent) : QWidget(parent) { fill(*this, kButtonFace); }

void CalibratePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QBrush hatch(QColor(255, 128, 0), Qt::BDiagPattern);
    auto shape = [&](int l, int t, int w, int h, bool rounded) {
        const QRectF r(px(l) + 0.5, px(t) + 0.5, px(w) - 1, px(h) - 1);
        p.setRenderHint(QPainter::Antialiasing, rounded);
        // Only the rounded shapes get an outline; the column shape behind the buttons is filled
        // without a pen.
        p.setPen(rounded ? QPen(kShadow, 1) : QPen(Qt::NoPen));
        for (const QBrush& b : {QBrush(kButtonFace), hatch}) {
            p.setBrush(b);
            rounded ? p.drawRoundedRect(r, 8, 8) : p.drawRect(r);
        }
    };
    shape(0, 240, buttonsShapeWidthTw, 1545, true);    // behind Save, Hibernate and Reports
    shape(0, 4920, newShapeWidthTw, 885, true);    // behind New
    shape(0, 1560, columnShapeWidthTw, 3285, false);   // behind the column of buttons
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kShadow, 1));
    p.drawLine(0, px(1140), 0, px(4800));
    p.drawLine(px(945), px(4800), 0, px(4800));
    p.setPen(Qt::NoPen);
    p.setBrush(kGrey);
    p.drawRect(px(kStripLeftTw), px(1500), px(stripWidthTw), px(225) + 2);
}

SplitterBar::SplitterBar(QWidget* parent, frm_RunTime& owner) : QWidget(parent), owner_(owner) {
    setObjectName(QStringLiteral("picSplitter"));
    setCursor(Qt::SplitVCursor);
    fill(*this, kButtonFace);
}

void SplitterBar::setColour(const QColor& c) { fill(*this, c); }

void SplitterBar::mousePressEvent(QMouseEvent* e) {
    // Only the left button starts or ends a drag. Moves pass on the pointer's y relative to the
    // bar itself; without mouse tracking, Qt delivers moves only while a button is held.
    if (e->button() == Qt::LeftButton) owner_.picSplitter_MouseDown();
}

void SplitterBar::mouseMoveEvent(QMouseEvent* e) { owner_.picSplitter_MouseMove(int(e->position().y())); }

void SplitterBar::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) owner_.picSplitter_MouseUp();
}

} // namespace tsl::cal
