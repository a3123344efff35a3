/*
 * A paint device that keeps each text item drawn on it together with its device position, so tests
 * can read back what a page shows. TextRecorder gives QPainter its own Engine. That engine's
 * drawTextItem maps the item's point through the painter's current transform and appends it to a
 * shared list; every other kind of drawing is dropped. The query methods read that list in
 * painting order, and clear empties it between paints. metric reports a fixed size and dpi, so
 * layouts see a stable page.
 */
#pragma once
// A paint device that keeps the texts painted on it with their places (in
// device units), so that tests can read what a page shows.
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTextItem>

#include <cmath>
#include <vector>

namespace tsl::test {

struct PaintedText {
    QString text;
    QPointF at;  // baseline start, device units
};

class TextRecorder : public QPaintDevice {
public:
    // The Engine constructor ignores the pointer it is given.
    explicit TextRecorder(QSize size = QSize(2000, 2000), int dpi = 96) : size_(size), dpi_(dpi), engine_(this) {}

    const std::vector<PaintedText>& texts() const { return engine_.texts; }
    // The texts joined in painting order, separated by blanks.
    QString joined() const {
        QStringList l;
        for (const PaintedText& t : engine_.texts) l << t.text;
        return l.join(u' ');
    }
    // The texts painted above (or below) a line, joined.
    QString above(double y) const { return filtered([y](const PaintedText& t) { return t.at.y() < y; }); }
    // Using >= means a text lying exactly on the line counts as below, so no text lands in both
    // halves.
    QString below(double y) const { return filtered([y](const PaintedText& t) { return t.at.y() >= y; }); }
    void clear() { engine_.texts.clear(); }

    // engine_ is mutable because this override is const, yet painting must append to its list.
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        // Millimetres come from pixels at the given dpi and are truncated: 2000 px at 96 dpi gives
        // 2000*25.4/96 = 529.17, reported as 529.
        case PdmWidthMM: return int(size_.width() * 25.4 / dpi_);
        case PdmHeightMM: return int(size_.height() * 25.4 / dpi_);
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return dpi_;
        case PdmDepth: return 32;
        case PdmNumColors: return 1 << 24;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    template <class F> QString filtered(F keep) const {
        QStringList l;
        for (const PaintedText& t : engine_.texts)
            if (keep(t)) l << t.text;
        return l.join(u' ');
    }

    class Engine : public QPaintEngine {
    public:
        // Claiming all features keeps QPainter from emulating operations, so text arrives here as
        // text items rather than as paths.
        explicit Engine(TextRecorder*) : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& p, const QTextItem& ti) override {
            // p is in the painter's logical coordinates; mapping it through the transform stores
            // the baseline start in device units.
            texts.push_back({ti.text(), painter()->transform().map(p)});
        }
        Type type() const override { return QPaintEngine::User; }
        std::vector<PaintedText> texts;
    };

    QSize size_;
    int dpi_;
    mutable Engine engine_;
};

} // namespace tsl::test
