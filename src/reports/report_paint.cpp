#include "reports/report_paint.h"

#include "platform/file_writer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tsl::reports {

namespace {

// Qt's PDF writer (and so the printer writing a PDF file) takes two buffers
// of ten megabytes for every page it finishes and gives them back at once.
// With glibc's own thresholds the free top of the heap is then handed back
// to the system after each page and taken again for the next: system calls,
// page faults and the other cores' address caches flushed for every page,
// which doubles the time of a long report. From the first document painted
// on, blocks up to 32 MB come from the heap and up to 64 MB of free heap stay
// with the program (the most glibc's own adjustment reaches once such blocks
// have been freed); the end of every document, and every report that goes
// (releaseFreeMemory), hands what is free back.
class HeapKeptForPages {
public:
    HeapKeptForPages() {
#if defined(__GLIBC__)
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
    }
    ~HeapKeptForPages() { releaseFreeMemory(); }
    HeapKeptForPages(const HeapKeptForPages&) = delete;
    HeapKeptForPages& operator=(const HeapKeptForPages&) = delete;
};

// Qt cuts a text drawn without Qt::TextDontClip at its box whenever the
// text's line is taller or wider than the box, whether a glyph reaches the
// edge or not. A text every glyph of which lies inside its box is painted
// without that cut: not a dot of it changes, and the PDF or the printer is
// spared a clip region for every such text (a third of a long list's time).
// A plain text is one line, and Qt's layout of it in its box does nothing
// but place that line (the box's alignment of its advance and of the font's
// height) and, where it must, cut it at the box; so it is placed here and
// drawn at its baseline, cut as Qt would cut it, and Qt only shapes it: the
// layout in a box also breaks the text into lines (a tenth of a long list's
// paint).
// Only plain texts are looked at: one line of letters the font has, no
// blank at either end, no flag but the alignment, a single line and the
// cut left out, no line under, through or over it; the rest keep Qt's own
// way.
class InkMeasure {
public:
    explicit InkMeasure(const QPaintDevice* device) : device_(device) {}

    struct Placement {
        QPointF baseline;   // where drawText(box, flags, text) starts the text's line
        bool cut;           // whether the box cuts it
    };

    // How drawText(box, flags, text) would draw a plain text; nullopt for
    // any other, which is left to Qt.
    std::optional<Placement> place(const QFont& font, const QRectF& box, int flags, const QString& text) {
        constexpr int kPlaced = Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask | Qt::TextSingleLine |
                                Qt::TextDontClip;
        if (flags & ~kPlaced) return std::nullopt;
        // Qt draws the lines of an underlined (struck, overlined) text of a
        // box as the box's, not as the text's at a point.
        if (font.underline() || font.strikeOut() || font.overline()) return std::nullopt;
        Font& f = fontOf(font);
        if (!plain(f, text)) return std::nullopt;
        // The text's measures only where they are needed: a text to the left
        // of a box that does not cut it (most of a list's) is placed by the
        // font's alone.
        const bool aligned = flags & (Qt::AlignRight | Qt::AlignHCenter);
        const bool mayCut = !(flags & Qt::TextDontClip);
        const Ink* ink = aligned || mayCut ? &inkOf(f, text) : nullptr;
        // Where Qt puts the line: its box of the font's height, aligned in the box.
        double x = box.x(), top = box.y();
        if (flags & Qt::AlignRight) x += box.width() - ink->advance;
        else if (flags & Qt::AlignHCenter) x += (box.width() - ink->advance) / 2;
        if (flags & Qt::AlignBottom) top += box.height() - f.height;
        else if (flags & Qt::AlignVCenter) top += (box.height() - f.height) / 2;
        const QPointF baseline(x, top + f.ascent);
        // Qt cuts where the line's box leaves the box; not where every glyph
        // keeps inside it by a margin.
        bool cut = mayCut && !box.contains(QRectF(x, top, ink->advance, f.height));
        if (cut) {
            const QRectF glyphs = ink->rect.translated(baseline);
            const double dpmm = device_->logicalDpiX() / 25.4;
            const double margin = std::max(1.5, 0.1 * dpmm);
            cut = !box.adjusted(margin, margin, -margin, -margin).contains(glyphs);
        }
        return Placement{baseline, cut};
    }

private:
    struct Ink {
        double advance;
        QRectF rect;   // the glyphs' bounds from the start of the baseline
    };
    struct Font {
        QFont font;
        QFontMetricsF metrics;
        double ascent;
        double height;
        std::vector<signed char> letters;   // per letter: -1 not known yet, 0 not in the font, 1 in it
        QHash<QString, Ink> texts;
    };
    static constexpr char16_t kPlainEnd = 0x0250;   // Latin letters

    Font& fontOf(const QFont& font) {
        // Most texts of a page are in the font of the text before them (a
        // font compared with its own copy is told the same at once; with
        // another, by its family's name and its every setting).
        if (last_ && last_->font == font) return *last_;
        for (const auto& f : fonts_)
            if (f->font == font) return *(last_ = f.get());
        const QFontMetricsF fm(font, device_);
        fonts_.push_back(std::make_unique<Font>(
            Font{font, fm, fm.ascent(), fm.height(), std::vector<signed char>(kPlainEnd, -1), {}}));
        return *(last_ = fonts_.back().get());
    }

    // One line of letters the font has, no blank at either end.
    bool plain(Font& f, const QString& text) {
        if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return false;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0xAD || u >= kPlainEnd) return false;
            signed char& in = f.letters[u];
            if (in < 0) in = f.metrics.inFont(c) ? 1 : 0;
            if (in != 1) return false;
        }
        return true;
    }

    // The measures of a plain text, kept for the texts that come again.
    const Ink& inkOf(Font& f, const QString& text) {
        const auto known = f.texts.constFind(text);
        if (known != f.texts.constEnd()) return *known;
        if (f.texts.size() >= 16384) f.texts.clear();
        return *f.texts.insert(text, Ink{f.metrics.horizontalAdvance(text), f.metrics.tightBoundingRect(text)});
    }

    const QPaintDevice* device_;
    std::vector<std::unique_ptr<Font>> fonts_;
    Font* last_ = nullptr;
};

void paintItems(const QList<PageItem>& items, QPainter& p, TextCuts cuts, InkMeasure& ink) {
    const QPaintDevice* dev = p.device();
    const double sx = dev->logicalDpiX() / 25.4;
    const double sy = dev->logicalDpiY() / 25.4;
    auto toDevice = [&](const QRectF& r) { return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy); };
    auto pen = [&](const QColor& c, double mm) {
        QPen pn(c, mm * sx, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        return pn;
    };
    const bool spareCuts = cuts == TextCuts::WhereGlyphsReach && p.layoutDirection() != Qt::RightToLeft;
    // The font and the colour of the last text, set again only when they
    // change: QPainter copies a font it is given every time and marks its
    // state for the device to take again (most texts of a page share both).
    const PageItem* lastText = nullptr;
    auto textPenOn = [&lastText](const PageItem& it) {
        return lastText && lastText->color == it.color;
    };
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const PageItem& it : items) {
        switch (it.kind) {
        case PageItem::Box:
            lastText = nullptr;
            p.setPen(it.pen > 0 ? pen(it.color, it.pen) : QPen(Qt::NoPen));
            p.setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush(Qt::NoBrush));
            p.drawRect(toDevice(it.rect));
            break;
        case PageItem::Line:
            if (it.pen <= 0) break;
            lastText = nullptr;
            p.setPen(pen(it.color, it.pen));
            p.drawLine(QLineF(it.line.x1() * sx, it.line.y1() * sy, it.line.x2() * sx, it.line.y2() * sy));
            break;
        case PageItem::Text: {
            const QRectF r = toDevice(it.rect);
            if (it.fill.isValid()) p.fillRect(r, it.fill);
            if (it.pen > 0) {
                lastText = nullptr;
                p.setPen(pen(Qt::black, it.pen));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
            }
            if (it.text.isEmpty()) break;
            const QRectF inner = r.adjusted(it.padding * sx, it.padding * sy, -it.padding * sx, -it.padding * sy);
            const std::optional<InkMeasure::Placement> placed =
                spareCuts ? ink.place(it.font, inner, it.flags, it.text) : std::nullopt;
            if (!lastText || !(lastText->font == it.font)) p.setFont(it.font);
            if (!textPenOn(it)) p.setPen(it.color);
            if (!placed) {
                p.drawText(inner, it.flags, it.text);
            } else if (placed->cut) {
                // As Qt cuts a text at its box: the clip taken for it alone.
                p.save();
                p.setClipRect(inner, Qt::IntersectClip);
                p.drawText(placed->baseline, it.text);
                p.restore();
            } else {
                p.drawText(placed->baseline, it.text);
            }
            lastText = &it;
            break;
        }
        case PageItem::Image: {
            if (it.image.isNull()) break;
            // Kept in its proportions, centred in its box.
            const QRectF box = toDevice(it.rect);
            QSizeF s = it.image.size();
            s.scale(box.size(), Qt::KeepAspectRatio);
            const QRectF target(box.x() + (box.width() - s.width()) / 2, box.y() + (box.height() - s.height()) / 2,
                                s.width(), s.height());
            p.drawImage(target, it.image);
            break;
        }
        }
    }
    p.restore();
}

} // namespace

QPageLayout pageLayoutOf(const LaidOutReport& doc) {
    const QPageSize size(doc.page.paperMm, QPageSize::Millimeter, doc.page.paperName);
    return QPageLayout(size, doc.page.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void paintPage(const LaidOutReport& doc, int page, QPainter& p, TextCuts cuts) {
    if (page < 0 || page >= doc.pageCount()) return;
    // The page is laid out for this paint and let go after it.
    InkMeasure ink(p.device());
    paintItems(doc.pageItems(page), p, cuts, ink);
}

struct PagePainter::State {
    const LaidOutReport& doc;
    QPagedPaintDevice& device;
    int copies;
    bool collate;
    HeapKeptForPages heap;
    QPainter painter;
    InkMeasure ink;
    State(const LaidOutReport& d, QPagedPaintDevice& dev, int c, bool col)
        : doc(d), device(dev), copies(std::max(1, c)), collate(col), ink(&dev) {}
};

PagePainter::PagePainter(const LaidOutReport& doc, QPagedPaintDevice& device, int copies, bool collate)
    : s_(std::make_unique<State>(doc, device, copies, collate)) {
    if (!s_->painter.begin(&device)) throw ReportFailure(inUserLanguage("The report cannot be painted on its output."));
}

PagePainter::~PagePainter() {
    if (s_->painter.isActive()) s_->painter.end();
}

int PagePainter::total() const { return s_->copies * s_->doc.pageCount(); }

bool PagePainter::paintSome(int budgetMs) {
    State& s = *s_;
    const int pages = s.doc.pageCount();
    const int n = total();
    QElapsedTimer clock;
    clock.start();
    while (done_ < n) {
        // Collated: 1 2 3, 1 2 3; else 1 1, 2 2, 3 3.
        const int page = s.collate ? done_ % pages : done_ / s.copies;
        if (done_ > 0 && !s.device.newPage()) {
            s.painter.end();
            throw ReportFailure(inUserLanguage("The output refused a new page."));
        }
        paintItems(s.doc.pageItems(page), s.painter, TextCuts::WhereGlyphsReach, s.ink);
        ++done_;
        if (clock.elapsed() >= budgetMs) break;
    }
    if (done_ < n) return false;
    if (s.painter.isActive()) s.painter.end();
    return true;
}

void PagePainter::finish() {
    while (!paintSome(std::numeric_limits<int>::max())) {
    }
}

void paintDocument(const LaidOutReport& doc, QPagedPaintDevice& device, int copies, bool collate) {
    PagePainter(doc, device, copies, collate).finish();
}

ReportFailure cannotWrite(const QString& path, const QString& why) {
    return ReportFailure(platform::fileNotWrittenMessage(path, why), platform::ErrFileAccess);
}

namespace {

void setUpPdfWriter(QPdfWriter& w, const LaidOutReport& doc) {
    w.setResolution(1200);
    w.setPageLayout(pageLayoutOf(doc));
    w.setTitle(doc.title);
    w.setCreator(QStringLiteral("Tessaly"));
}

} // namespace

void writePdf(const LaidOutReport& doc, QIODevice& out) {
    QPdfWriter w(&out);
    setUpPdfWriter(w, doc);
    paintDocument(doc, w);
}

struct PdfFileWriter::State {
    QString path;
    platform::FileWriter file;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<PagePainter> painter;
    bool painted = false;
    State(const QString& p, bool claimed) : path(p), file(p, claimed) {}
};

PdfFileWriter::PdfFileWriter(const LaidOutReport& doc, const QString& path, bool claimed)
    : s_(std::make_unique<State>(path, claimed)) {
    QIODevice* out = s_->file.device();
    if (!out) throw cannotWrite(path, s_->file.cause());
    s_->writer = std::make_unique<QPdfWriter>(out);
    setUpPdfWriter(*s_->writer, doc);
    s_->painter = std::make_unique<PagePainter>(doc, *s_->writer);
}

PdfFileWriter::~PdfFileWriter() {
    // Given up: the painter ends on the temporary file, which then goes.
    s_->painter.reset();
    s_->writer.reset();
}

int PdfFileWriter::total() const { return s_->painter ? s_->painter->total() : 0; }
int PdfFileWriter::done() const { return s_->painter ? s_->painter->done() : 0; }

bool PdfFileWriter::paintSome(int budgetMs) {
    if (!s_->painted) s_->painted = s_->painter->paintSome(budgetMs);
    return s_->painted;
}

void PdfFileWriter::commit() {
    while (!paintSome(std::numeric_limits<int>::max())) {
    }
    s_->painter.reset();
    s_->writer.reset();
    if (!s_->file.commit(platform::FileWriter::Check::WholePdf)) throw cannotWrite(s_->path, s_->file.cause());
}

void writePdf(const LaidOutReport& doc, const QString& path) {
    PdfFileWriter w(doc, path);
    w.commit();
}

QImage pageImage(const LaidOutReport& doc, int page, double dpi, TextCuts cuts) {
    // Devices give their resolution in whole dots per inch.
    dpi = std::max(1.0, std::round(dpi));
    const QSizeF mm = doc.page.pageSizeMm();
    const QSize px(std::max(1, int(std::lround(mm.width() * dpi / 25.4))),
                   std::max(1, int(std::lround(mm.height() * dpi / 25.4))));
    QImage img(px, QImage::Format_ARGB32_Premultiplied);
    const int dpm = int(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(doc, page, p, cuts);
    p.end();
    return img;
}

} // namespace tsl::reports
