#include "richtext/html_import.h"

#include "richtext/html_tables.h"
#include "richtext/page_layout.h"
#include "richtext/rich_document.h"
#include "richtext/rtf_writer.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tsl::richtext {

namespace {

// A CSS pixel is a 96th of an inch.
constexpr double kPointsPerCssPixel = 72.0 / 96.0;

// The point size a format shows, in the half points RTF keeps; 0 when the
// format states its size in points already (or not at all).
double shownPointSize(const QTextCharFormat& f) {
    const bool relative = f.hasProperty(QTextFormat::FontSizeAdjustment);
    const bool pixels = f.hasProperty(QTextFormat::FontPixelSize);
    if (!relative && !pixels) return 0;
    double pt = 0;
    if (pixels && f.intProperty(QTextFormat::FontPixelSize) > 0)
        pt = f.intProperty(QTextFormat::FontPixelSize) * kPointsPerCssPixel;
    else
        pt = f.font().pointSizeF();  // a format of the document: its relative size taken on the default font
    if (pt <= 0) return 0;
    return std::max(1.0, std::round(pt * 2) / 2);
}

QTextCharFormat withPointSize(QTextCharFormat f, double pt) {
    f.clearProperty(QTextFormat::FontSizeAdjustment);
    f.clearProperty(QTextFormat::FontPixelSize);
    f.setFontPointSize(pt);
    return f;
}

void keepSizes(QTextDocument* d) {
    struct Run {
        int from, to;
        QTextCharFormat format;
    };
    std::vector<Run> runs;
    std::vector<std::pair<QTextBlock, QTextCharFormat>> marks;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        if (const double pt = shownPointSize(b.charFormat()); pt > 0) marks.push_back({b, withPointSize(b.charFormat(), pt)});
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            if (const double pt = shownPointSize(f); pt > 0)
                runs.push_back({frag.position(), frag.position() + frag.length(), withPointSize(f, pt)});
        }
    }
    for (const Run& r : runs) {
        QTextCursor c(d);
        c.setPosition(r.from);
        c.setPosition(r.to, QTextCursor::KeepAnchor);
        c.setCharFormat(r.format);
    }
    for (auto& [b, f] : marks) QTextCursor(b).setBlockCharFormat(f);
}

// Lists at the document's own indents: each level half an inch in, its
// number a quarter of an inch before its text.
void keepListIndents(QTextDocument* d) {
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        QTextList* list = b.textList();
        if (!list || hasOwnListMarker(b.blockFormat())) continue;
        QTextBlockFormat f = b.blockFormat();
        const int level = std::clamp(list->format().indent(), 1, 9);
        setListIndents(f, f.leftMargin() + twipsToLayout(720 * level), twipsToLayout(-360));
        QTextCursor(b).setBlockFormat(f);
    }
}

// What a table's columns need across, measured on the text alone (a
// layout of a large table costs many times the reading of it): the widest
// word or picture a cell cannot break, and the width of its text unbroken,
// in layout units.
struct Need {
    double least = 0, most = 0;
};

class TableWidths {
public:
    explicit TableWidths(QTextDocument* d) : d_(d) {}

    // Gives the tables in `frame` (and those nested in their cells) fixed
    // column widths that together are no wider than `room`.
    void fit(QTextFrame* frame, double room) {
        for (QTextFrame* child : frame->childFrames()) {
            if (auto* t = qobject_cast<QTextTable*>(child)) fitTable(t, room);
            else fit(child, room);
        }
    }

private:
    static double sides(const QTextTableFormat& tf) { return 2 * tf.cellPadding() + 2 * tf.border(); }

    // The advance of each character in a fragment's font, kept by its
    // format: a table's text is mostly the same few characters.
    struct Font {
        QFontMetricsF metrics;
        std::unordered_map<char32_t, double> advance;
    };
    Font& font(const QTextFragment& f) {
        const int index = f.charFormatIndex();
        auto it = fonts_.find(index);
        if (it == fonts_.end()) it = fonts_.emplace(index, Font{QFontMetricsF(f.charFormat().font()), {}}).first;
        return it->second;
    }
    static double advance(Font& font, char32_t c) {
        auto it = font.advance.find(c);
        if (it == font.advance.end())
            it = font.advance.emplace(c, font.metrics.horizontalAdvance(QString::fromUcs4(&c, 1))).first;
        return it->second;
    }

    Need block(const QTextBlock& b) {
        const QTextBlockFormat bf = b.blockFormat();
        const double indent = std::max(0.0, bf.leftMargin()) + std::max(0.0, bf.rightMargin()) +
                              std::max(0.0, bf.textIndent()) + bf.indent() * d_->indentWidth();
        Need n;
        double word = 0;  // the word at hand, across changes of its format
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            if (cf.isImageFormat()) {
                const QTextImageFormat im = cf.toImageFormat();
                double w = im.width();
                if (w <= 0) {
                    const QVariant v = d_->resource(QTextDocument::ImageResource, QUrl(im.name()));
                    w = v.canConvert<QImage>() ? v.value<QImage>().width() : 0;
                }
                n.least = std::max(n.least, w);
                n.most += w * f.length();
                word = 0;
                continue;
            }
            // Its words, each whole, and all of it on one line.
            Font& fnt = font(f);
            const QString text = f.text();
            for (qsizetype i = 0; i < text.size(); ++i) {
                char32_t c = text.at(i).unicode();
                if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                    c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
                    ++i;
                }
                const double w = advance(fnt, c);
                n.most += w;
                if (QChar::isSpace(c)) {
                    word = 0;
                } else {
                    word += w;
                    n.least = std::max(n.least, word);
                }
            }
        }
        n.least += indent;
        n.most += indent;
        return n;
    }

    // What the items of a cell (or of a frame in it) need: each stands
    // below the one before.
    Need items(QTextFrame::iterator it) {
        Need n;
        for (; !it.atEnd(); ++it) {
            Need item;
            if (QTextFrame* child = it.currentFrame()) {
                if (auto* t = qobject_cast<QTextTable*>(child)) item = table(t);
                else item = items(child->begin());
            } else {
                item = block(it.currentBlock());
            }
            n.least = std::max(n.least, item.least);
            n.most = std::max(n.most, item.most);
        }
        return n;
    }

    // Each column's need, its cells' sides counted; a given fixed width is
    // its need.
    const std::vector<Need>& columns(QTextTable* t) {
        auto found = columns_.find(t);
        if (found != columns_.end()) return found->second;
        const QTextTableFormat tf = t->format();
        const QList<QTextLength> given = tf.columnWidthConstraints();
        const double side = sides(tf);
        const int cols = t->columns();
        std::vector<Need> need(size_t(cols), Need{side, side});
        struct Wide {
            int column, span;
            Need need;
        };
        std::vector<Wide> wide;
        // A table without tables in its cells has only paragraphs there, one
        // cell after the other: they are walked in one go (asking a cell for
        // its end searches for the cell after it).
        const bool flat = t->childFrames().isEmpty();
        for (int r = 0; r < t->rows(); ++r)
            for (int c = 0; c < cols;) {
                const QTextTableCell cell = t->cellAt(r, c);
                if (!cell.isValid()) break;
                const QTextCharFormat cf = cell.format();
                const int span = std::max(1, cf.tableCellColumnSpan());
                // (A cell's row is searched for: asked only of one across rows.)
                if (cf.tableCellRowSpan() <= 1 || cell.row() == r) {
                    Need n;
                    if (flat) {
                        // Its paragraphs: from its first up to the next cell's.
                        const QTextTableCell after = nextCell(t, r, c + span);
                        const int end = after.isValid() ? after.firstPosition() : t->lastPosition() + 1;
                        for (QTextBlock b = d_->findBlock(cell.firstPosition()); b.isValid() && b.position() < end;
                             b = b.next()) {
                            const Need item = block(b);
                            n.least = std::max(n.least, item.least);
                            n.most = std::max(n.most, item.most);
                        }
                    } else {
                        n = items(cell.begin());
                    }
                    n.least += side;
                    n.most += side;
                    if (span == 1) {
                        need[size_t(c)].least = std::max(need[size_t(c)].least, n.least);
                        need[size_t(c)].most = std::max(need[size_t(c)].most, n.most);
                    } else {
                        wide.push_back({c, std::min(span, cols - c), n});
                    }
                }
                c += span;
            }
        // A cell across columns gives what they lack of its need to them, in even parts.
        for (const Wide& w : wide) {
            Need have;
            for (int c = w.column; c < w.column + w.span; ++c) {
                have.least += need[size_t(c)].least;
                have.most += need[size_t(c)].most;
            }
            for (int c = w.column; c < w.column + w.span; ++c) {
                if (w.need.least > have.least) need[size_t(c)].least += (w.need.least - have.least) / w.span;
                if (w.need.most > have.most) need[size_t(c)].most += (w.need.most - have.most) / w.span;
            }
        }
        for (int c = 0; c < cols; ++c) {
            if (c < given.size() && given[c].type() == QTextLength::FixedLength)
                need[size_t(c)] = Need{given[c].rawValue(), given[c].rawValue()};
            need[size_t(c)].most = std::max(need[size_t(c)].most, need[size_t(c)].least);
        }
        return columns_.emplace(t, std::move(need)).first->second;
    }

    // The cell that starts after (r, c) in the table's order (row by row);
    // an invalid one after the last.
    static QTextTableCell nextCell(QTextTable* t, int r, int c) {
        for (; r < t->rows(); ++r, c = 0)
            for (; c < t->columns();) {
                const QTextTableCell cell = t->cellAt(r, c);
                if (!cell.isValid()) break;
                const QTextCharFormat cf = cell.format();
                if (cf.tableCellRowSpan() <= 1 || cell.row() == r) return cell;
                c += std::max(1, cf.tableCellColumnSpan());
            }
        return {};
    }

    Need table(QTextTable* t) {
        Need n;
        for (const Need& c : columns(t)) {
            n.least += c.least;
            n.most += c.most;
        }
        return n;
    }

    void fitTable(QTextTable* t, double room) {
        QTextTableFormat tf = t->format();
        const int cols = t->columns();
        const QList<QTextLength> given = tf.columnWidthConstraints();
        const std::vector<Need>& need = columns(t);
        room = std::max(1.0, room - std::max(0.0, tf.leftMargin()) - std::max(0.0, tf.rightMargin()));
        // The table's own width, where it gives one: its columns share it.
        const QTextLength own = tf.width();
        double width = room;
        const bool ownWidth = own.type() != QTextLength::VariableLength && own.rawValue() > 0;
        if (own.type() == QTextLength::FixedLength && own.rawValue() > 0) width = std::min(room, own.rawValue());
        else if (own.type() == QTextLength::PercentageLength && own.rawValue() > 0)
            width = std::min(room, room * own.rawValue() / 100.0);
        std::vector<double> w(size_t(cols), -1);
        double taken = 0;
        double least = 0, most = 0;
        for (int c = 0; c < cols; ++c) {
            const QTextLength l = c < given.size() ? given[c] : QTextLength();
            if (l.type() == QTextLength::FixedLength) w[size_t(c)] = l.rawValue();
            else if (l.type() == QTextLength::PercentageLength) w[size_t(c)] = width * l.rawValue() / 100.0;
            if (w[size_t(c)] >= 0) {
                taken += w[size_t(c)];
            } else {
                least += need[size_t(c)].least;
                most += need[size_t(c)].most;
            }
        }
        // The other columns share what is left: each what its text needs
        // unbroken where all fit (a table of a width of its own spreads
        // them to it), else its widest word and a part of the rest in
        // proportion to what more it would take.
        const double left = std::max(0.0, width - taken);
        for (int c = 0; c < cols; ++c) {
            if (w[size_t(c)] >= 0) continue;
            const Need& n = need[size_t(c)];
            if (most <= left) {
                w[size_t(c)] = ownWidth && most > 0 ? n.most * left / most : n.most;
            } else if (least >= left) {
                w[size_t(c)] = least > 0 ? n.least * left / least : left / cols;
            } else {
                w[size_t(c)] = n.least + (n.most - n.least) * (left - least) / (most - least);
            }
        }
        // Within the room, whatever its columns ask.
        double total = 0;
        for (double x : w) total += x;
        const double minimum = sides(tf) + 1;
        const double k = total > room ? room / total : 1.0;
        QList<QTextLength> widths;
        for (double x : w) widths << QTextLength(QTextLength::FixedLength, std::max(minimum, x * k));
        tf.clearProperty(QTextFormat::FrameWidth);
        tf.setColumnWidthConstraints(widths);
        t->setFormat(tf);
        // The tables in its cells, each within its cell.
        for (QTextFrame* child : t->childFrames()) {
            const QTextTableCell cell = t->cellAt(child->firstPosition());
            if (!cell.isValid()) continue;
            double inner = -sides(tf);
            for (int k2 = cell.column(); k2 < std::min(cols, cell.column() + cell.columnSpan()); ++k2)
                inner += widths[k2].rawValue();
            if (auto* nested = qobject_cast<QTextTable*>(child)) fitTable(nested, std::max(1.0, inner));
            else fitItems(child->begin(), std::max(1.0, inner));
        }
    }

    void fitItems(QTextFrame::iterator it, double room) {
        for (; !it.atEnd(); ++it) {
            QTextFrame* child = it.currentFrame();
            if (!child) continue;
            if (auto* t = qobject_cast<QTextTable*>(child)) fitTable(t, room);
            else fitItems(child->begin(), room);
        }
    }

    QTextDocument* d_;
    std::unordered_map<int, Font> fonts_;
    std::unordered_map<QTextTable*, std::vector<Need>> columns_;
};

// The tables take fixed widths: a table whose columns share the room they
// get (no widths, widths in percent, a width of its own) those its text
// asks, within the text's width; a table in a cell within its cell; a table
// wider than its room is made as wide as it.
void keepTableWidths(QTextDocument* d, double textWidth) { TableWidths(d).fit(d->rootFrame(), textWidth); }

// The bytes a data: URL carries; nothing for any other name.
std::optional<QByteArray> dataUrlBytes(const QString& name) {
    if (!name.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return std::nullopt;
    const qsizetype comma = name.indexOf(u',');
    if (comma < 0) return std::nullopt;
    QByteArray bytes = QByteArray::fromPercentEncoding(QStringView(name).mid(comma + 1).toUtf8());
    if (QStringView(name).mid(5, comma - 5).trimmed().endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
        bytes = QByteArray::fromBase64(bytes);
    return bytes;
}

// Decoded pictures of one paste, at most (as the RTF reader allows a document).
constexpr qint64 kPictureMemory = 256 * 1024 * 1024;

// The picture a data: URL carries, within what is left of the memory.
QImage dataPicture(const QString& name, qint64& memoryLeft) {
    const std::optional<QByteArray> bytes = dataUrlBytes(name);
    if (!bytes || bytes->isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!isSelfContainedPictureFormat(reader.format())) return {};
    // The size from the picture's header, before a pixel is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() * 4 > memoryLeft) return {};
    QImage picture = reader.read();
    if (picture.isNull() || picture.sizeInBytes() > memoryLeft) return {};
    memoryLeft -= picture.sizeInBytes();
    return picture;
}

// What reading the HTML found.
struct Read {
    int picturesLeftOut = 0;
    bool onlyPictures = false;
};

// Reads the HTML into d (a SelfContainedDocument, empty): its tables
// prepared (html_tables.h), read by d itself, which gives nothing for the
// names it is asked about, its pictures taken from data: URLs only (in the
// formats whose data is the whole picture), the others (and all of them for
// `picturesAsText`) replaced by their alternative text.
Read readHtml(QTextDocument* d, const QString& html, bool picturesAsText) {
    Read read;
    // (Qt's parser asks the document it reads into for style sheets and
    // backgrounds: d gives nothing for any name.)
    d->setHtml(prepareHtmlTables(html, layoutDpi() / 96.0));
    struct Picture {
        int position;
        QTextImageFormat format;
    };
    std::vector<Picture> leftOut;
    qint64 memoryLeft = kPictureMemory;
    int pictures = 0;
    QHash<QString, bool> taken;  // a picture shown more than once is read once
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.charFormat().isImageFormat()) continue;
            const QTextImageFormat f = frag.charFormat().toImageFormat();
            for (int i = 0; i < frag.length(); ++i) {
                ++pictures;
                if (!picturesAsText) {
                    auto known = taken.find(f.name());
                    if (known == taken.end()) {
                        const QImage picture = dataPicture(f.name(), memoryLeft);
                        if (!picture.isNull()) d->addResource(QTextDocument::ImageResource, QUrl(f.name()), picture);
                        known = taken.insert(f.name(), !picture.isNull());
                    }
                    if (*known) continue;
                }
                leftOut.push_back({frag.position() + i, f});
            }
        }
    if (pictures > 0) {
        QString text = d->toPlainText();
        text.remove(QChar::ObjectReplacementCharacter);
        read.onlyPictures = text.trimmed().isEmpty();
    }
    // From the last, so that the positions before stay.
    for (auto p = leftOut.rbegin(); p != leftOut.rend(); ++p) {
        QTextCharFormat text = p->format;
        for (int property : {int(QTextFormat::ObjectType), int(QTextFormat::ImageName), int(QTextFormat::ImageWidth),
                             int(QTextFormat::ImageHeight), int(QTextFormat::ImageAltText),
                             int(QTextFormat::ImageTitle), int(QTextFormat::ImageQuality)})
            text.clearProperty(property);
        const QString alt = p->format.stringProperty(QTextFormat::ImageAltText).simplified();
        QTextCursor c(d);
        c.setPosition(p->position);
        c.setPosition(p->position + 1, QTextCursor::KeepAnchor);
        c.insertText(alt, text);
    }
    if (!picturesAsText) read.picturesLeftOut = int(leftOut.size());
    return read;
}

// The looks of a document read from HTML made into what the RTF writer
// keeps, in place (html_import.h).
void keepHtmlLooks(QTextDocument* d, double textWidth) {
    keepSizes(d);
    keepListIndents(d);
    // (Measured once the text has its own sizes and indents.)
    keepTableWidths(d, textWidth);
}

} // namespace

HtmlAsRtf htmlAsRtf(const QString& html, const QFont& defaultFont, double textWidth) {
    RichDocument part;
    QTextDocument* d = part.body();
    d->setDefaultFont(defaultFont);
    HtmlAsRtf out;
    const Read read = readHtml(d, html, false);
    out.picturesLeftOut = read.picturesLeftOut;
    out.onlyPictures = read.onlyPictures;
    keepHtmlLooks(d, textWidth);
    out.rtf = writeRtf(part);
    return out;
}

QString htmlText(const QString& html) {
    SelfContainedDocument d;
    readHtml(&d, html, true);
    QString text = d.toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

} // namespace tsl::richtext
