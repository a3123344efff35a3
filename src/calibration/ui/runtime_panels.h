#pragma once
// The panels of the calibration window: the three Setup panels with their
// drawn outlines, the Calibrate panel with its fixed decoration and grey
// strip, and the splitter bar between the worksheet and the instructions.
// Positions of the design are in twips (1440 to the inch), shown at 15
// twips to the pixel.
#include <QColor>
#include <QLine>
#include <QRect>
#include <QWidget>

namespace tsl::cal {

class frm_RunTime;

constexpr int px(int twips) { return (twips + 7) / 15; }
constexpr int tw(int pixels) { return pixels * 15; }

inline const QColor kButtonFace(240, 240, 240);   // &H8000000F
inline const QColor kShadow(160, 160, 160);       // &H80000010
inline const QColor kWorkspace(171, 171, 171);    // &H8000000C
inline const QColor kGrey(128, 128, 128);         // &H808080
// The left of the grey strip under the datasheet's name (twips).
constexpr int kStripLeftTw = 90;

// A panel of the window. A Setup panel (index 0 to 2) draws its outline: a
// rounded, hatched header behind the title and a hatched body behind the
// list and buttons, with lines along the body's edges.
class SetupPanel : public QWidget {
public:
    explicit SetupPanel(QWidget* parent, int index = -1, QColor hatch = {});
    QRect shapeA;          // the header (ShapeA), twips
    QRect shapeB;          // the body (ShapeB), twips
    QLine lines[4];        // Line_Left, Line_Top, Line_Bottom, Line_Right, twips
    QColor topLine = kWorkspace;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int index_;
    QColor hatch_;
};

// The Calibrate panel with its fixed decoration and the grey strip under the
// datasheet's name and the asset labels.
class CalibratePanel : public QWidget {
public:
    explicit CalibratePanel(QWidget* parent);
    int stripWidthTw = 4455;   // shp_UUTLabelBackground
    // The rounded shapes behind the three large buttons and behind New
    // (twips); wider only where a translated caption widens its button.
    int buttonsShapeWidthTw = 3195;
    int newShapeWidthTw = 1575;
    int columnShapeWidthTw = 990;   // behind the column of buttons, to the worksheet's left edge

protected:
    void paintEvent(QPaintEvent*) override;
};

// The bar between the worksheet and the instructions pane; its mouse events
// go to the window.
class SplitterBar : public QWidget {
public:
    SplitterBar(QWidget* parent, frm_RunTime& owner);
    void setColour(const QColor& c);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    frm_RunTime& owner_;
};

} // namespace tsl::cal
