#pragma once
// The ruler above the word processor's text: the page's text width in inches
// or centimetres at the view's zoom, and the indents of the paragraph at
// the cursor.
#include <QIcon>
#include <QWidget>

namespace tsl::richtext {

struct RulerState {
    double textLeft = 0;      // x of the text area's left edge, in the ruler's pixels
    double textWidth = 0;     // pixels
    double pixelsPerInch = 96;
    double leftIndent = 0;    // pixels from the text's left edge
    double firstIndent = 0;   // first line, relative to leftIndent
    double rightIndent = 0;   // pixels from the text's right edge
    bool metric = false;
    bool operator==(const RulerState&) const = default;
};

class WpRuler : public QWidget {
    Q_OBJECT
public:
    explicit WpRuler(QWidget* parent = nullptr);
    void setState(const RulerState& s);
    const RulerState& state() const { return state_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    RulerState state_;
};

// The drawn icons of the control's toolbar, by toolbar icon number.
QIcon toolbarIcon(int icon);

} // namespace tsl::richtext
