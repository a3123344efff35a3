#include "richtext/page_layout.h"
#include "platform/file_writer.h"

#include "platform/display_locale.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QFontMetricsF>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace tsl::richtext {

// ---- Units ----------------------------------------------------------------------------

double layoutDpi() {
    // Measured rather than assumed: the layout scales a length given in its
    // own units by (device dpi / its resolution) when it lays out for a
    // device, so a margin laid out for a device of known resolution tells
    // the resolution it works in.
    static const double dpi = [] {
        QTextDocument d;
        d.setPlainText(QStringLiteral("x"));
        QTextFrameFormat ff = d.rootFrame()->frameFormat();
        ff.setMargin(0);
        ff.setLeftMargin(1000);
        d.rootFrame()->setFrameFormat(ff);
        QImage device(1, 1, QImage::Format_RGB32);
        const int probe = 960;
        device.setDotsPerMeterX(qRound(probe / 0.0254));
        device.setDotsPerMeterY(qRound(probe / 0.0254));
        d.documentLayout()->setPaintDevice(&device);
        d.markContentsDirty(0, d.characterCount());
        const double x = d.documentLayout()->blockBoundingRect(d.firstBlock()).x();
        d.documentLayout()->setPaintDevice(nullptr);
        if (x <= 0) return 96.0;
        return std::round(1000.0 * device.logicalDpiX() / x * 100.0) / 100.0;
    }();
    return dpi;
}

PageGeometry PageGeometry::of(const PageSetup& page) {
    double w = std::max(page.paperWidth, 1440), h = std::max(page.paperHeight, 1440);
    if (page.landscape && w < h) std::swap(w, h);
    // Margins that leave less than half an inch of text are cut back.
    auto fit = [](double a, double b, double room) {
        a = std::max(a, 0.0);
        b = std::max(b, 0.0);
        const double spare = room - 720;
        if (a + b > spare) {
            const double k = spare > 0 && a + b > 0 ? spare / (a + b) : 0;
            a *= k;
            b *= k;
        }
        return std::pair(a, b);
    };
    const auto [l, r] = fit(page.marginLeft, page.marginRight, w);
    const auto [t, b] = fit(page.marginTop, page.marginBottom, h);
    PageGeometry g;
    g.paper = QSizeF(twipsToLayout(w), twipsToLayout(h));
    g.margins = QMarginsF(twipsToLayout(l), twipsToLayout(t), twipsToLayout(r), twipsToLayout(b));
    g.headerTop = twipsToLayout(std::clamp(page.headerDistance, 0, int(h / 2)));
    g.footerBottom = twipsToLayout(std::clamp(page.footerDistance, 0, int(h / 2)));
    return g;
}

// ---- Sections -------------------------------------------------------------------------

PageSetup sectionPageSetup(const RichDocument& doc, int section) {
    // The section's own first paragraph, or the set-up of the nearest section
    // before that has one: walked up to the section only.
    PageSetup page = doc.page;
    if (section <= 0) return page;
    int at = 0;
    for (QTextBlock b = doc.body()->firstBlock().next(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        if (!f.boolProperty(rtfprop::SectionBreakBefore)) continue;
        const QVariant v = f.property(rtfprop::SectionPage);
        if (v.canConvert<PageSetup>()) page = v.value<PageSetup>();
        if (++at == section) return page;
    }
    return doc.page;
}

namespace {
// The positions at which the body's sections start (the first is 0).
std::vector<int> sectionStarts(const QTextDocument* body) {
    std::vector<int> starts{0};
    for (QTextBlock b = body->begin(); b.isValid(); b = b.next())
        if (b.position() > 0 && b.blockFormat().boolProperty(rtfprop::SectionBreakBefore))
            starts.push_back(b.position());
    return starts;
}
} // namespace

int sectionCount(const QTextDocument* body) { return int(sectionStarts(body).size()); }

// ---- Page fields ----------------------------------------------------------------------

namespace {

QString firstWord(const QString& instruction) {
    const QString t = instruction.trimmed();
    qsizetype e = 0;
    while (e < t.size() && !t.at(e).isSpace() && t.at(e) != u'\\') ++e;
    return t.left(e).toUpper();
}

// The argument of a switch such as \@ or \*: quoted text or one word.
QString switchArgument(const QString& instruction, QStringView sw) {
    const qsizetype at = instruction.indexOf(sw);
    if (at < 0) return QString();
    qsizetype i = at + sw.size();
    while (i < instruction.size() && instruction.at(i).isSpace()) ++i;
    if (i >= instruction.size()) return QString();
    QString out;
    if (instruction.at(i) == u'"') {
        for (++i; i < instruction.size(); ++i) {
            const QChar c = instruction.at(i);
            if (c == u'\\' && i + 1 < instruction.size() && (instruction.at(i + 1) == u'"' || instruction.at(i + 1) == u'\\')) {
                out += instruction.at(++i);
            } else if (c == u'"') {
                break;
            } else {
                out += c;
            }
        }
        return out;
    }
    while (i < instruction.size() && !instruction.at(i).isSpace()) out += instruction.at(i++);
    return out;
}

QString formatNumber(int n, const QString& instruction) {
    const QString style = switchArgument(instruction, u"\\*");
    if (style == QLatin1String("roman")) return romanNumber(n);
    if (style == QLatin1String("ROMAN")) return romanNumber(n).toUpper();
    if (style == QLatin1String("alphabetic")) return letterNumber(n);
    if (style == QLatin1String("ALPHABETIC")) return letterNumber(n).toUpper();
    return QString::number(n);
}

struct FieldRange {
    int start = 0;
    int length = 0;
    QString instruction;
    QTextCharFormat format;
};

// The runs of text that belong to one page field, in document order.
std::vector<FieldRange> pageFieldRanges(const QTextDocument* d) {
    std::vector<FieldRange> out;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            if (!cf.hasProperty(rtfprop::FieldInstruction)) continue;
            const QString inst = cf.stringProperty(rtfprop::FieldInstruction);
            if (fieldKind(inst) == FieldKind::Other) continue;
            if (!out.empty() && out.back().instruction == inst &&
                out.back().start + out.back().length == f.position()) {
                out.back().length += f.length();
                continue;
            }
            out.push_back({f.position(), f.length(), inst, cf});
        }
    }
    return out;
}

// Replaces the text of one field; true when it changed.
bool setFieldText(QTextDocument* d, const FieldRange& r, const QString& text) {
    QTextCursor c(d);
    c.setPosition(r.start);
    c.setPosition(r.start + r.length, QTextCursor::KeepAnchor);
    if (c.selectedText() == text) return false;
    // An empty result would lose the field: it keeps one blank.
    c.insertText(text.isEmpty() ? QStringLiteral(" ") : text, r.format);
    return true;
}

QPalette printPalette() {
    QPalette pal;
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, Qt::white);
    return pal;
}

} // namespace

FieldKind fieldKind(const QString& instruction) {
    const QString w = firstWord(instruction);
    if (w == QLatin1String("PAGE")) return FieldKind::Page;
    if (w == QLatin1String("NUMPAGES") || w == QLatin1String("SECTIONPAGES")) return FieldKind::NumPages;
    if (w == QLatin1String("DATE") || w == QLatin1String("PRINTDATE") || w == QLatin1String("SAVEDATE") ||
        w == QLatin1String("CREATEDATE"))
        return FieldKind::Date;
    if (w == QLatin1String("TIME")) return FieldKind::Time;
    return FieldKind::Other;
}

QString datePictureToQt(const QString& picture) {
    QString out;
    out.reserve(picture.size());
    for (qsizetype i = 0; i < picture.size(); ++i) {
        const QChar c = picture.at(i);
        if (c == u'\'') {  // quoted text passes unchanged
            const qsizetype end = picture.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? picture.size() - 1 : end;
            out += picture.mid(i, stop - i + 1);
            i = stop;
            continue;
        }
        if (picture.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseSensitive) == 0) {
            out += QLatin1String("AP");
            i += 4;
        } else if (picture.mid(i, 5) == QLatin1String("am/pm")) {
            out += QLatin1String("ap");
            i += 4;
        } else {
            out += c;
        }
    }
    return out;
}

QString qtFormatToDatePicture(const QString& format) {
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            const qsizetype end = format.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? format.size() - 1 : end;
            out += format.mid(i, stop - i + 1);
            i = stop;
            continue;
        }
        if (format.mid(i, 2) == QLatin1String("AP")) {
            out += QLatin1String("AM/PM");
            ++i;
        } else if (format.mid(i, 2) == QLatin1String("ap")) {
            out += QLatin1String("am/pm");
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// A date or time pattern with its parts outside quotes passed through `f`.
template <class F>
QString outsideQuotes(const QString& pattern, F f) {
    QString out, run;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) != u'\'') {
            run += pattern.at(i);
            continue;
        }
        out += f(run);
        run.clear();
        const qsizetype end = pattern.indexOf(u'\'', i + 1);
        const qsizetype stop = end < 0 ? pattern.size() - 1 : end;
        out += pattern.mid(i, stop - i + 1);
        i = stop;
    }
    return out + f(run);
}

} // namespace

QStringList dateTimeFormats() {
    const QLocale locale = platform::displayLocale();
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    const QString shortDate = outsideQuotes(locale.dateFormat(QLocale::ShortFormat), [](QString run) {
        return run.replace(twoDigitYear, QStringLiteral("yyyy"));
    });
    const QString longDate = locale.dateFormat(QLocale::LongFormat);
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    const QString seconds = platform::longTimeFormat(locale);
    QStringList out;
    for (const QString& f : {shortDate, longDate, platform::namedDateFormat(platform::MonthName::Full),
                             platform::namedDateFormat(platform::MonthName::Abbreviated), QStringLiteral("yyyy-MM-dd"),
                             shortDate + u' ' + shortTime, longDate + u' ' + shortTime, shortTime, seconds})
        if (!f.isEmpty() && !out.contains(f)) out << f;
    return out;
}

QString fieldResult(const QString& instruction, const PageFieldContext& ctx) {
    const QDateTime now = ctx.now.isValid() ? ctx.now : QDateTime::currentDateTime();
    switch (fieldKind(instruction)) {
    case FieldKind::Page: return formatNumber(ctx.page, instruction);
    case FieldKind::NumPages: return formatNumber(ctx.pageCount, instruction);
    case FieldKind::Date:
    case FieldKind::Time: {
        const QString picture = switchArgument(instruction, u"\\@");
        // In the words of the program's language, as the dialog showed it.
        const QLocale locale = platform::displayLocale();
        if (!picture.isEmpty()) return locale.toString(now, datePictureToQt(picture));
        if (fieldKind(instruction) == FieldKind::Time) return locale.toString(now.time(), QLocale::ShortFormat);
        return locale.toString(now.date(), QLocale::ShortFormat);
    }
    case FieldKind::Other: break;
    }
    return QString();
}

bool hasPageFields(const QTextDocument* d) { return !pageFieldRanges(d).empty(); }

bool updatePageFields(QTextDocument* d, const PageFieldContext& ctx) {
    const std::vector<FieldRange> fields = pageFieldRanges(d);
    bool changed = false;
    // From the end, so that earlier positions stay valid.
    for (auto it = fields.rbegin(); it != fields.rend(); ++it)
        changed |= setFieldText(d, *it, fieldResult(it->instruction, ctx));
    return changed;
}

bool updateDateFields(QTextDocument* d, const QDateTime& now) {
    const std::vector<FieldRange> fields = pageFieldRanges(d);
    PageFieldContext ctx;
    ctx.now = now.isValid() ? now : QDateTime::currentDateTime();
    bool changed = false;
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
        const FieldKind kind = fieldKind(it->instruction);
        if (kind == FieldKind::Date || kind == FieldKind::Time)
            changed |= setFieldText(d, *it, fieldResult(it->instruction, ctx));
    }
    return changed;
}

// ---- Row heights ----------------------------------------------------------------------

namespace {

void collectTables(QTextFrame* frame, std::vector<QTextTable*>& out) {
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* t = qobject_cast<QTextTable*>(child)) out.push_back(t);
        collectTables(child, out);
    }
}

// Where the layout ends a paragraph (device units of its layout): after its
// last line as far as it moves the next one down, with its line spacing.
double blockEnd(QAbstractTextDocumentLayout* layout, const QTextBlock& b, double scaling) {
    const QRectF r = layout->blockBoundingRect(b);
    const QTextLayout* tl = b.layout();
    if (!tl || tl->lineCount() == 0) return r.bottom();
    const QTextBlockFormat f = b.blockFormat();
    double y = 0, bottom = 0;
    for (int i = 0; i < tl->lineCount(); ++i) {
        const QTextLine line = tl->lineAt(i);
        const double raw = std::ceil(line.ascent() + line.descent() + line.leading());
        bottom = y + f.lineHeight(line.height(), scaling);
        y += f.lineHeight(raw, scaling);
    }
    return r.top() + std::max(y, bottom);
}

// The height of a cell's text (device units), as the layout stacks it.
double cellTextHeight(QAbstractTextDocumentLayout* layout, const QTextTableCell& cell, double scaling) {
    double top = 0, bottom = 0;
    bool first = true;
    for (auto it = cell.begin(); !it.atEnd(); ++it) {
        double itemTop = 0, itemBottom = 0;
        if (QTextFrame* frame = it.currentFrame()) {
            const QRectF r = layout->frameBoundingRect(frame);
            itemTop = r.top();
            itemBottom = r.bottom();
        } else {
            const QTextBlock b = it.currentBlock();
            itemTop = layout->blockBoundingRect(b).top();
            itemBottom = blockEnd(layout, b, scaling);
        }
        if (first) top = itemTop;
        bottom = first ? itemBottom : std::max(bottom, itemBottom);
        first = false;
    }
    return std::max(0.0, bottom - top);
}

bool samePadding(const QTextTableCellFormat& f, QTextFormat::Property p, double want) {
    if (want < 0) return !f.hasProperty(p);
    return f.hasProperty(p) && std::abs(f.doubleProperty(p) - want) < 0.75;
}

} // namespace

bool hasRowHeights(const QTextDocument* d) {
    std::vector<QTextTable*> tables;
    collectTables(d->rootFrame(), tables);
    for (QTextTable* t : tables)
        for (int r = 0; r < t->rows(); ++r)
            for (int c = 0; c < t->columns(); ++c) {
                const QTextCharFormat f = t->cellAt(r, c).format();
                if (f.intProperty(rtfprop::RowHeight) != 0 || f.hasProperty(QTextFormat::TableCellTopPadding) ||
                    f.hasProperty(QTextFormat::TableCellBottomPadding))
                    return true;
            }
    return false;
}

void layOutRowHeightsAgain(QTextDocument* d) {
    if (!hasRowHeights(d)) return;
    std::vector<QTextTable*> tables;
    collectTables(d->rootFrame(), tables);
    for (QTextTable* t : tables) d->markContentsDirty(t->firstPosition(), t->lastPosition() - t->firstPosition());
}

bool fitRowHeights(QTextDocument* d, const std::function<void()>& beforeChange) {
    if (!hasRowHeights(d)) return false;
    std::vector<QTextTable*> tables;
    collectTables(d->rootFrame(), tables);
    QAbstractTextDocumentLayout* layout = d->documentLayout();
    // The layout's lengths of a device of another resolution (a zoom) are
    // those of the text scaled.
    const QPaintDevice* device = layout->paintDevice();
    const double scale = device ? device->logicalDpiY() / layoutDpi() : 1.0;
    const double scaling = device ? device->logicalDpiY() / 96.0 : 1.0;
    bool changed = false;
    // The tables in cells first: their height is part of their cell's text.
    for (auto t = tables.rbegin(); t != tables.rend(); ++t) {
        QTextTable* table = *t;
        // (The layout does not always lay a table out again when only its
        // cells' formats changed: it is laid out afresh after they did. The
        // heights of the cells' text do not depend on it.)
        auto layOutAgain = [&] {
            d->markContentsDirty(table->firstPosition(), table->lastPosition() - table->firstPosition());
        };
        bool tableChanged = false;
        const double padding = table->format().cellPadding();
        for (int r = 0; r < table->rows(); ++r) {
            int height = 0;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() == r && cell.column() == c)
                    height = std::max(height, std::abs(cell.format().intProperty(rtfprop::RowHeight)));
            }
            for (int c = 0; c < table->columns(); ++c) {
                QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c) continue;
                QTextTableCellFormat f = cell.format().toTableCellFormat();
                double top = -1, bottom = -1;   // no padding of its own
                if (height > 0 && cell.rowSpan() == 1) {
                    const double text = cellTextHeight(layout, cell, scaling) / scale;
                    const double room = std::max(0.0, twipsToLayout(height) - text - 2 * padding);
                    switch (f.verticalAlignment()) {
                    case QTextCharFormat::AlignMiddle: top = bottom = padding + room / 2; break;
                    case QTextCharFormat::AlignBottom: top = padding + room; bottom = padding; break;
                    default: top = padding; bottom = padding + room; break;
                    }
                }
                if (samePadding(f, QTextFormat::TableCellTopPadding, top) &&
                    samePadding(f, QTextFormat::TableCellBottomPadding, bottom))
                    continue;
                if (!changed && beforeChange) beforeChange();
                changed = tableChanged = true;
                if (top < 0) {
                    f.clearProperty(QTextFormat::TableCellTopPadding);
                    f.clearProperty(QTextFormat::TableCellBottomPadding);
                } else {
                    f.setTopPadding(top);
                    f.setBottomPadding(bottom);
                }
                cell.setFormat(f);
            }
        }
        if (tableChanged) layOutAgain();
    }
    return changed;
}

bool setPageMargins(QTextDocument* body, const QMarginsF& m) {
    QTextFrameFormat ff = body->rootFrame()->frameFormat();
    auto same = [](double a, double b) { return std::abs(a - b) < 0.01; };
    if (same(ff.leftMargin(), m.left()) && same(ff.rightMargin(), m.right()) && same(ff.topMargin(), m.top()) &&
        same(ff.bottomMargin(), m.bottom()) && ff.padding() == 0 && ff.border() == 0)
        return false;
    ff.setPadding(0);
    ff.setBorder(0);
    ff.setLeftMargin(m.left());
    ff.setRightMargin(m.right());
    ff.setTopMargin(m.top());
    ff.setBottomMargin(m.bottom());
    body->rootFrame()->setFrameFormat(ff);
    return true;
}

// ---- Paragraph borders ----------------------------------------------------------------

namespace {

constexpr int kBorderGapTwips = 40;

std::vector<int> borderedBlocks(const QTextDocument* d) {
    std::vector<int> out;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        if (b.blockFormat().intProperty(rtfprop::BorderSides) != 0) out.push_back(b.blockNumber());
    return out;
}

void paintBorder(QPainter& p, QTextDocument* d, const QTextBlock& b, const QRectF& clip) {
    const QTextBlockFormat f = b.blockFormat();
    const int sides = f.intProperty(rtfprop::BorderSides);
    if (!sides) return;
    QRectF r = d->documentLayout()->blockBoundingRect(b);
    if (!r.intersects(clip)) return;
    const double w = std::max(0.5, twipsToLayout(std::max(1, f.intProperty(rtfprop::BorderWidth))));
    // A little room between the text and its border, as word processors leave.
    const double gap = twipsToLayout(kBorderGapTwips);
    r.adjust(-gap, -gap, gap, gap);
    QColor colour = f.property(rtfprop::BorderColor).value<QColor>();
    if (!colour.isValid()) colour = Qt::black;
    p.save();
    p.setPen(QPen(colour, w, Qt::SolidLine, Qt::FlatCap));
    if (sides & 1) p.drawLine(r.topLeft(), r.topRight());
    if (sides & 2) p.drawLine(r.bottomLeft(), r.bottomRight());
    if (sides & 4) p.drawLine(r.topLeft(), r.bottomLeft());
    if (sides & 8) p.drawLine(r.topRight(), r.bottomRight());
    p.restore();
}

void paintBorders(QPainter& p, QTextDocument* d, const std::vector<int>& blocks, const QRectF& clip) {
    for (int n : blocks) paintBorder(p, d, d->findBlockByNumber(n), clip);
}

} // namespace

void paintParagraphBorders(QPainter& p, QTextDocument* d, const QRectF& clip) {
    paintBorders(p, d, borderedBlocks(d), clip);
}

// The gap and half of the widest line the Borders dialog gives (the line is
// drawn on the gap's edge), and a pixel for the pen's rounding.
double paragraphBorderRoom() { return twipsToLayout(kBorderGapTwips + 60) + 1; }

// ---- List numbers and bullets ---------------------------------------------------------

QTextCharFormat listMarkerFormat(const QTextBlock& b) {
    // What the paragraph's text shares (its mark's format when it has no
    // text), as plain text: no underline, link or object of its own. A word
    // made bold, italic, larger or coloured does not carry over to the number
    // or bullet; a whole paragraph so made does, as in word processors.
    QTextCharFormat f;
    bool any = false;
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment part = it.fragment();
        if (!part.isValid() || part.length() == 0) continue;
        const QTextCharFormat cf = part.charFormat();
        if (cf.objectType() != QTextFormat::NoObject || cf.isImageFormat()) continue;   // a picture, hidden text
        if (!any) {
            f = cf;
            any = true;
            continue;
        }
        const QMap<int, QVariant> props = f.properties();
        for (auto p = props.cbegin(); p != props.cend(); ++p)
            if (!cf.hasProperty(p.key()) || cf.property(p.key()) != p.value()) f.clearProperty(p.key());
    }
    if (!any) f = b.charFormat();
    f.setUnderlineStyle(QTextCharFormat::NoUnderline);
    f.setFontStrikeOut(false);
    f.setVerticalAlignment(QTextCharFormat::AlignNormal);
    f.setAnchor(false);
    f.clearProperty(QTextFormat::AnchorHref);
    f.clearProperty(QTextFormat::ObjectType);
    f.clearProperty(QTextFormat::BackgroundBrush);
    for (int p : {rtfprop::FieldInstruction, rtfprop::HiddenText, rtfprop::FootnoteRef, rtfprop::FootnoteMark})
        f.clearProperty(p);
    return f;
}

double listMarkerWidth(const QTextBlock& b) {
    const QString text = listMarkerText(b);
    if (text.isEmpty()) return 0;
    return QFontMetricsF(listMarkerFormat(b).font()).horizontalAdvance(text);
}

namespace {
// The first block that can reach into a band starting at top: the one the
// layout finds there (the first of its outermost table, when it is in one),
// and the one before it.
QTextBlock firstBlockFrom(QTextDocument* d, double top) {
    const int at = d->documentLayout()->hitTest(QPointF(0, top), Qt::FuzzyHit);
    if (at < 0) return d->begin();
    QTextFrame* outer = nullptr;
    for (QTextFrame* f = d->frameAt(at); f && f != d->rootFrame(); f = f->parentFrame()) outer = f;
    const QTextBlock b = d->findBlock(outer ? outer->firstPosition() : at);
    return b.previous().isValid() ? b.previous() : b;
}
} // namespace

void paintListMarkers(QPainter& p, QTextDocument* d, const QRectF& clip, const QColor& fallback) {
    QAbstractTextDocumentLayout* layout = d->documentLayout();
    QPaintDevice* device = layout->paintDevice();
    for (QTextBlock b = firstBlockFrom(d, clip.top()); b.isValid(); b = b.next()) {
        const QRectF r = layout->blockBoundingRect(b);
        if (r.top() > clip.bottom() && d->frameAt(b.position()) == d->rootFrame()) break;
        const QTextBlockFormat bf = b.blockFormat();
        if (!b.textList() || !hasOwnListMarker(bf) || !b.isVisible()) continue;
        if (r.bottom() < clip.top() || r.top() > clip.bottom()) continue;
        const QTextLayout* tl = b.layout();
        if (!tl || tl->lineCount() == 0) continue;
        const QString text = listMarkerText(b);
        if (text.isEmpty()) continue;
        const QTextCharFormat cf = listMarkerFormat(b);
        QFont font = cf.font();
        if (device) font = QFont(font, device);
        QTextLayout marker(text, font, device);
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setWrapMode(QTextOption::NoWrap);
        marker.setTextOption(option);
        marker.beginLayout();
        QTextLine line = marker.createLine();
        marker.endLayout();
        if (!line.isValid()) continue;
        // (The layout measures a paragraph's indents in its own units on
        // every device, as here.)
        double x = r.left() + bf.leftMargin() + bf.doubleProperty(rtfprop::ListMarkerIndent);
        switch (b.textList()->format().intProperty(rtfprop::ListNumberAlign)) {
        case 1: x -= line.naturalTextWidth() / 2; break;
        case 2: x -= line.naturalTextWidth(); break;
        default: break;
        }
        const QTextLine first = tl->lineAt(0);
        const double baseline = r.top() + first.y() + first.ascent();
        p.save();
        const QBrush fg = cf.foreground();
        p.setPen(fg.style() != Qt::NoBrush ? fg.color() : fallback);
        marker.draw(&p, QPointF(x, baseline - line.ascent()));
        p.restore();
    }
}

// ---- Headers and footers --------------------------------------------------------------

struct HeaderFooterSet::Part {
    std::unique_ptr<QTextDocument> doc;
    bool fields = false;
    std::vector<int> bordered;
    double height() const { return doc->documentLayout()->documentSize().height(); }
};

HeaderFooterSet::HeaderFooterSet(const RichDocument& doc, const PageSetup& page)
    : HeaderFooterSet(doc.headerFooter(0), page) {}

HeaderFooterSet::HeaderFooterSet(const HeaderFooterParts& parts, const PageSetup& page)
    : geo_(PageGeometry::of(page)), titlePage_(page.titlePage) {
    auto make = [&](QTextDocument* src) -> std::unique_ptr<Part> {
        if (isEmptyDocument(src)) return nullptr;
        auto p = std::make_unique<Part>();
        p->doc = copyOfPart(src);
        registerObjectHandlers(p->doc.get());
        p->doc->setUseDesignMetrics(true);
        QTextFrameFormat ff = p->doc->rootFrame()->frameFormat();
        ff.setMargin(0);
        ff.setPadding(0);
        ff.setBorder(0);
        p->doc->rootFrame()->setFrameFormat(ff);
        p->doc->setTextWidth(geo_.textWidth());
        fitRowHeights(p->doc.get());
        p->fields = hasPageFields(p->doc.get());
        if (p->fields) updatePageFields(p->doc.get(), PageFieldContext{});
        p->bordered = borderedBlocks(p->doc.get());
        return p;
    };
    header_ = make(parts.header);
    footer_ = make(parts.footer);
    firstHeader_ = make(parts.firstHeader);
    firstFooter_ = make(parts.firstFooter);
}

HeaderFooterSet::~HeaderFooterSet() = default;

HeaderFooterSet::Part* HeaderFooterSet::part(bool header, bool firstPage) const {
    if (firstPage && titlePage_) return header ? firstHeader_.get() : firstFooter_.get();
    return header ? header_.get() : footer_.get();
}

double HeaderFooterSet::headerHeight(bool firstPage) const {
    const Part* p = part(true, firstPage);
    return p ? p->height() : 0;
}

double HeaderFooterSet::footerHeight(bool firstPage) const {
    const Part* p = part(false, firstPage);
    return p ? p->height() : 0;
}

QMarginsF HeaderFooterSet::bodyMargins() const {
    QMarginsF m = geo_.margins;
    // A little space between a header or footer and the text.
    const double gap = twipsToLayout(120);
    const double header = std::max(headerHeight(false), headerHeight(true));
    const double footer = std::max(footerHeight(false), footerHeight(true));
    if (header > 0) m.setTop(std::max(m.top(), geo_.headerTop + header + gap));
    if (footer > 0) m.setBottom(std::max(m.bottom(), geo_.footerBottom + footer + gap));
    // The text keeps at least an inch of height.
    const double room = geo_.paper.height() - twipsToLayout(1440);
    if (m.top() + m.bottom() > room && room > 0) {
        const double k = room / (m.top() + m.bottom());
        m.setTop(m.top() * k);
        m.setBottom(m.bottom() * k);
    }
    return m;
}

void HeaderFooterSet::paintPart(QPainter& p, Part* part, bool footer, const PageFieldContext& ctx) {
    if (!part) return;
    if (part->fields) updatePageFields(part->doc.get(), ctx);
    const double top = footer ? geo_.paper.height() - geo_.footerBottom - part->height() : geo_.headerTop;
    p.save();
    p.translate(geo_.margins.left(), top);
    QAbstractTextDocumentLayout::PaintContext c;
    c.palette = printPalette();
    c.clip = QRectF(-geo_.margins.left(), -top, geo_.paper.width(), geo_.paper.height());
    part->doc->documentLayout()->draw(&p, c);
    paintBorders(p, part->doc.get(), part->bordered, c.clip);
    paintListMarkers(p, part->doc.get(), c.clip);
    p.restore();
}

void HeaderFooterSet::paint(QPainter& p, bool firstPage, const PageFieldContext& ctx) {
    paintPart(p, part(true, firstPage), false, ctx);
    paintPart(p, part(false, firstPage), true, ctx);
}

// ---- Paginator ------------------------------------------------------------------------

struct Paginator::Run {
    PageSetup setup;
    int headerFooter = 0;  // the key of the headers and footers its pages show
    PageGeometry geo;
    std::shared_ptr<HeaderFooterSet> hf;
    std::unique_ptr<QTextDocument> body;
    std::vector<int> bordered;
    int start = 0, end = 0;  // positions of the document's body laid out here
    int firstPage = 0;
    int pages = 1;
    int maxPages = 1;  // the pages it may take
    bool fields = false;
};

namespace {

// Lays the copy out on its pages: paper size, margins on every page.
void applyPages(QTextDocument* body, const PageGeometry& geo, const QMarginsF& margins) {
    body->setUseDesignMetrics(true);
    setPageMargins(body, margins);
    body->setPageSize(geo.paper);
}

// The text of [start, end) of the body as a document of its own: a section
// (or sections) laid out on its own pages. Only the range is copied, so that
// the copies of all the sections together are as large as the body. `end` is
// the start of the next section's first paragraph, or the body's end.
std::unique_ptr<QTextDocument> copyRange(const QTextDocument* body, int start, int end) {
    std::unique_ptr<QTextDocument> d = selfContainedDocument();
    d->setUndoRedoEnabled(false);
    d->setDefaultFont(body->defaultFont());
    d->setDefaultTextOption(body->defaultTextOption());
    d->setIndentWidth(body->indentWidth());
    d->setDefaultStyleSheet(body->defaultStyleSheet());
    d->rootFrame()->setFrameFormat(body->rootFrame()->frameFormat());
    const int last = std::min(end, body->characterCount()) - 1;  // the range's last paragraph mark
    const QTextBlock source = body->findBlock(start);
    // Up to the range's last paragraph mark, without it: the copy has its own.
    // A table that ends the range is copied whole (the selection takes in
    // the table its end stands in), and the copy gets the empty paragraph that
    // follows every table.
    QTextCursor from(const_cast<QTextDocument*>(body));
    from.setPosition(start);
    from.setPosition(std::max(start, last), QTextCursor::KeepAnchor);
    const int length = from.selectionEnd() - from.selectionStart();
    if (length > 0) QTextCursor(d.get()).insertFragment(from.selection());
    if (length > 0 && d->characterCount() == length + 2) {
        // A selection that starts at a list item's start comes with an empty
        // paragraph before it: the item takes its place.
        const QTextBlock item = d->firstBlock().next();
        const QTextBlockFormat f = item.blockFormat();
        const QTextCharFormat cf = item.charFormat();
        QTextCursor c(d.get());
        c.deleteChar();
        c.setBlockFormat(f);
        c.setBlockCharFormat(cf);
    } else if (body->frameAt(start) == body->rootFrame()) {
        // Otherwise the copy's first paragraph has the format of the
        // paragraph the fragment went into: it takes its own again.
        QTextBlockFormat f = source.blockFormat();
        f.clearProperty(QTextFormat::ObjectIndex);
        QTextCursor c(d.get());
        c.setBlockFormat(f);
        c.setBlockCharFormat(source.charFormat());
        if (const QTextList* list = source.textList(); list && !d->firstBlock().textList())
            c.createList(list->format());
    }
    // Each list goes on counting from the number its first item here has in
    // the body, as the editor shows it.
    QSet<QTextList*> lists;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        QTextList* copy = b.textList();
        if (!copy || lists.contains(copy)) continue;
        lists.insert(copy);
        const QTextBlock original = body->findBlock(start + b.position());
        const QTextList* list = original.textList();
        if (!list) continue;
        auto startOf = [](const QTextListFormat& f) {
            return f.hasProperty(rtfprop::ListStart) ? f.intProperty(rtfprop::ListStart) : 1;
        };
        const int number = list->itemNumber(original) + startOf(list->format());
        QTextListFormat f = copy->format();
        if (number != startOf(f)) {
            f.setProperty(rtfprop::ListStart, number);
            copy->setFormat(f);
        }
    }
    // The pictures the range shows.
    QSet<QString> pictures;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat cf = it.fragment().charFormat();
            if (!cf.isImageFormat()) continue;
            const QString name = cf.toImageFormat().name();
            if (pictures.contains(name)) continue;
            pictures.insert(name);
            const QVariant v = body->resource(QTextDocument::ImageResource, QUrl(name));
            if (v.isValid()) d->addResource(QTextDocument::ImageResource, QUrl(name), v);
        }
    // The paragraph after a table that ends the range is the one the copy
    // keeps there, as the body does before the next section.
    const QTextBlock tail = d->lastBlock();
    if (tail != d->firstBlock() && tail.length() == 1 && tail.previous().isValid() &&
        d->frameAt(tail.previous().position()) != d->rootFrame()) {
        QTextCursor c(tail);
        c.setBlockFormat(QTextBlockFormat());
    }
    return d;
}

// Fills the body's page fields with the page each one stands on.
bool updateBodyFields(QTextDocument* d, int firstPage, double pageHeight, int pageCount, const QDateTime& now) {
    const std::vector<FieldRange> fields = pageFieldRanges(d);
    QAbstractTextDocumentLayout* layout = d->documentLayout();
    std::vector<int> pages;
    pages.reserve(fields.size());
    for (const FieldRange& r : fields) {
        const QTextBlock b = d->findBlock(r.start);
        double y = layout->blockBoundingRect(b).top();
        if (const QTextLayout* tl = b.layout()) {
            const QTextLine line = tl->lineForTextPosition(r.start - b.position());
            if (line.isValid()) y += line.y();
        }
        pages.push_back(firstPage + int(std::floor(y / pageHeight)) + 1);
    }
    bool changed = false;
    for (size_t i = fields.size(); i-- > 0;) {
        PageFieldContext ctx{pages[i], pageCount, now};
        changed |= setFieldText(d, fields[i], fieldResult(fields[i].instruction, ctx));
    }
    return changed;
}

QPageLayout pageLayoutOf(const PageGeometry& geo) {
    const double w = layoutToTwips(geo.paper.width()) / 20.0, h = layoutToTwips(geo.paper.height()) / 20.0;
    const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Point, QString(),
                         QPageSize::FuzzyMatch);
    return QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

} // namespace

Paginator::Paginator(const RichDocument& doc, SectionSetup setup, QDateTime now)
    : now_(now.isValid() ? now : QDateTime::currentDateTime()) {
    const std::vector<Section> sections = doc.sections();
    if (!setup) setup = [&sections](int section) { return sections[size_t(section)].page; };
    const int end = doc.body()->characterCount();
    // Consecutive sections on the same page set-up with the same headers and
    // footers are laid out together (unless each starts with a first page
    // of its own).
    struct Range { int start, end; PageSetup page; int headerFooter; };
    std::vector<Range> ranges;
    for (size_t i = 0; i < sections.size(); ++i) {
        const PageSetup page = setup(int(i));
        const int from = i == 0 ? 0 : sections[i].firstBlock.position();
        const int to = i + 1 < sections.size() ? sections[i + 1].firstBlock.position() : end;
        const int hf = sections[i].headerFooter;
        if (!ranges.empty() && ranges.back().page == page && ranges.back().headerFooter == hf && !page.titlePage)
            ranges.back().end = to;
        else
            ranges.push_back({from, to, page, hf});
    }
    // Runs on the same page set-up with the same headers and footers share
    // their copies of them.
    using HeaderFooterKey = std::tuple<int, int, int, int, int, int, int, int, int, bool, bool>;
    std::map<HeaderFooterKey, std::pair<PageSetup, std::shared_ptr<HeaderFooterSet>>> headerFooters;
    int pagesLeft = kMaxPages;
    for (const Range& r : ranges) {
        if (pagesLeft <= 0) {
            truncated_ = true;
            break;
        }
        auto run = std::make_unique<Run>();
        run->setup = r.page;
        run->headerFooter = r.headerFooter;
        run->start = r.start;
        run->end = r.end;
        run->geo = PageGeometry::of(r.page);
        const PageSetup& p = r.page;
        auto& [shared, hf] = headerFooters[{r.headerFooter, p.paperWidth, p.paperHeight, p.marginLeft, p.marginRight,
                                            p.marginTop, p.marginBottom, p.headerDistance, p.footerDistance,
                                            p.landscape, p.titlePage}];
        if (!hf || !(shared == p)) {
            shared = p;
            hf = std::make_shared<HeaderFooterSet>(doc.headerFooter(r.headerFooter), p);
        }
        run->hf = hf;
        if (ranges.size() == 1) {
            run->body = copyOfPart(doc.body());
        } else {
            run->body = copyRange(doc.body(), r.start, r.end);
            if (r.start > 0) {
                // The section's break is the page change itself.
                QTextCursor c(run->body.get());
                QTextBlockFormat bf = c.blockFormat();
                bf.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
                bf.clearProperty(rtfprop::SectionBreakBefore);
                c.setBlockFormat(bf);
            }
        }
        // Hidden text and the other inline objects draw only through their handlers.
        registerObjectHandlers(run->body.get());
        applyPages(run->body.get(), run->geo, run->hf->bodyMargins());
        // Rows of a height of their own, as the copy lays its cells out.
        fitRowHeights(run->body.get());
        run->maxPages = pagesLeft;
        pagesLeft -= fitRun(*run, pagesLeft);
        run->fields = hasPageFields(run->body.get());
        run->bordered = borderedBlocks(run->body.get());
        runs_.push_back(std::move(run));
    }
    auto count = [this] {
        pageCount_ = 0;
        for (auto& r : runs_) {
            r->firstPage = pageCount_;
            r->pages = std::clamp(r->body->pageCount(), 1, r->maxPages);
            pageCount_ += r->pages;
        }
    };
    count();
    // Page fields of the body: their texts can move text to another page, so
    // they are filled in until the pages stay as they are.
    for (int pass = 0; pass < 3; ++pass) {
        bool changed = false;
        for (auto& r : runs_)
            if (r->fields)
                changed |= updateBodyFields(r->body.get(), r->firstPage, r->geo.paper.height(), pageCount_, now_);
        if (!changed) break;
        count();
    }
}

Paginator::~Paginator() = default;

namespace {

// The first position of the laid-out copy that lies beyond `limit` (layout
// units from the top of its first page), or that the layout has placed out
// of order: its lengths are fixed-point numbers that wrap around past some
// 33 million pixels, after which positions are meaningless. -1 when all
// lie within. Every step of the layout is at most a few pages (the reader
// keeps pictures, spaces and line heights within that), so the layout passes
// the limit well before it can wrap.
int firstPositionBeyond(QTextDocument* d, double limit) {
    QAbstractTextDocumentLayout* layout = d->documentLayout();
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        const QRectF r = layout->blockBoundingRect(b);
        if (!(r.top() >= 0 && r.top() <= limit)) return b.position();
        const QTextLayout* tl = b.layout();
        if (!tl) continue;
        double previous = 0;
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            if (!(line.y() >= previous && r.top() + line.y() + line.height() <= limit))
                return b.position() + line.textStart();
            previous = line.y();
        }
    }
    return -1;
}

// Drops everything from a position on: in a table, from the row that holds it.
void cutAt(QTextDocument* d, int position) {
    QTextTable* outer = nullptr;
    for (QTextFrame* f = d->frameAt(position); f && f != d->rootFrame(); f = f->parentFrame())
        if (auto* t = qobject_cast<QTextTable*>(f)) outer = t;
    QTextCursor c(d);
    if (outer) {
        c.setPosition(outer->lastPosition() + 1);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        const int row = std::max(0, outer->cellAt(position).row());
        outer->removeRows(row, outer->rows() - row);
        return;
    }
    c.setPosition(position);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    c.removeSelectedText();
}

} // namespace

// Keeps a run within the pages left: what lies beyond them (or beyond
// what the layout can measure) is cut off and the rest laid out again.
// Returns the pages the run takes.
int Paginator::fitRun(Run& run, int pagesLeft) {
    QTextDocument* d = run.body.get();
    const double limit = run.geo.paper.height() * pagesLeft;
    for (int pass = 0; pass < 4; ++pass) {
        const int cut = firstPositionBeyond(d, limit);
        if (cut < 0) break;
        truncated_ = true;
        cutAt(d, cut);
    }
    const int pages = d->pageCount();
    if (pages > pagesLeft) truncated_ = true;
    return std::clamp(pages, 1, pagesLeft);
}

const Paginator::Run* Paginator::runOf(int page) const {
    // (Looked up, not walked: a document of many sections has as many runs.)
    const auto it = std::upper_bound(runs_.begin(), runs_.end(), page,
                                     [](int pg, const std::unique_ptr<Run>& r) { return pg < r->firstPage + r->pages; });
    if (it != runs_.end()) return it->get();
    return runs_.empty() ? nullptr : runs_.back().get();
}

PageSetup Paginator::pageSetup(int page) const {
    const Run* r = runOf(page);
    return r ? r->setup : PageSetup{};
}

QSizeF Paginator::pageSize(int page) const {
    const Run* r = runOf(page);
    return r ? r->geo.paper : QSizeF();
}

int Paginator::pageOf(int position) const {
    if (runs_.empty()) return 0;
    auto it = std::upper_bound(runs_.begin(), runs_.end(), position,
                               [](int pos, const std::unique_ptr<Run>& r) { return pos < r->end; });
    if (it == runs_.end()) --it;
    const Run* r = it->get();
    QTextDocument* d = r->body.get();
    const int local = std::clamp(position - r->start, 0, std::max(0, d->characterCount() - 1));
    const QTextBlock b = d->findBlock(local);
    double y = d->documentLayout()->blockBoundingRect(b).top();
    if (const QTextLayout* tl = b.layout()) {
        const QTextLine line = tl->lineForTextPosition(local - b.position());
        if (line.isValid()) y += line.y();
    }
    return r->firstPage + std::clamp(int(y / r->geo.paper.height()), 0, r->pages - 1);
}

void Paginator::paintPage(QPainter& p, int page) const {
    const Run* r = runOf(page);
    if (!r || page < 0 || page >= pageCount_) return;
    const int k = page - r->firstPage;
    const QSizeF paper = r->geo.paper;
    p.save();
    p.fillRect(QRectF(QPointF(0, 0), paper), Qt::white);
    PageFieldContext ctx{page + 1, pageCount_, now_};
    // A run starts a section: its first page is the section's first.
    r->hf->paint(p, k == 0, ctx);
    p.setClipRect(QRectF(QPointF(0, 0), paper), Qt::IntersectClip);
    p.translate(0, -k * paper.height());
    QAbstractTextDocumentLayout::PaintContext c;
    c.palette = printPalette();
    c.clip = QRectF(0, k * paper.height(), paper.width(), paper.height());
    r->body->documentLayout()->draw(&p, c);
    paintBorders(p, r->body.get(), r->bordered, c.clip);
    paintListMarkers(p, r->body.get(), c.clip);
    p.restore();
}

bool Paginator::print(QPagedPaintDevice& device, int fromPage, int toPage) const {
    if (pageCount_ <= 0) return false;
    const int first = std::clamp(fromPage <= 0 ? 1 : fromPage, 1, pageCount_);
    const int last = std::clamp(toPage <= 0 ? pageCount_ : toPage, first, pageCount_);
    QPainter painter;
    for (int page = first - 1; page < last; ++page) {
        const QPageLayout layout = pageLayoutOf(runOf(page)->geo);
        if (page == first - 1) {
            device.setPageLayout(layout);
            if (!painter.begin(&device)) return false;
        } else {
            if (!device.pageLayout().isEquivalentTo(layout)) device.setPageLayout(layout);
            if (!device.newPage()) return false;
        }
        painter.save();
        painter.scale(device.logicalDpiX() / layoutDpi(), device.logicalDpiY() / layoutDpi());
        paintPage(painter, page);
        painter.restore();
    }
    return painter.end();
}

// ---- PDF ------------------------------------------------------------------------------

bool writePdf(const RichDocument& doc, QIODevice* out, QString* error) {
    QPdfWriter writer(out);
    writer.setCreator(QStringLiteral("Tessaly"));
    Paginator pages(doc);
    if (!pages.print(writer)) {
        if (error) *error = QStringLiteral("The PDF cannot be written.");
        return false;
    }
    return true;
}

bool writePdf(const RichDocument& doc, const QString& path, QString* error) {
    // The file that was there stays until the whole PDF is written and on the disk.
    platform::FileWriter file(path);
    QIODevice* out = file.device();
    const bool painted = out && writePdf(doc, out, error);
    // A write refused says why, whatever the painter made of it.
    if (!file.cause().isEmpty() || (painted && !file.commit(platform::FileWriter::Check::WholePdf))) {
        if (error) *error = file.error();
        return false;
    }
    return painted;
}

} // namespace tsl::richtext
