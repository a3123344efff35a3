#include "richtext/html_import.h"

#include "richtext/html_tables.h"
#include "richtext/page_layout.h"
#include "richtext/rich_document.h"
#include "richtext/rtf_writer.h"

#include <QAbstractTextDocumentLayout>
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

// Copies the pictures of `to` from `from`'s resources.
void copyPictures(const QTextDocument* from, QTextDocument* to) {
    for (QTextBlock b = to->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat()) continue;
            const QUrl url(f.toImageFormat().name());
            const QVariant v = from->resource(QTextDocument::ImageResource, url);
            if (v.isValid()) to->addResource(QTextDocument::ImageResource, url, v);
        }
}

// The width of a column's text as laid out: that of the first paragraph of
// a cell of the column alone; -1 when every cell spans it with others.
double columnTextWidth(QTextTable* t, int column) {
    QAbstractTextDocumentLayout* layout = t->document()->documentLayout();
    for (int r = 0; r < t->rows(); ++r) {
        const QTextTableCell cell = t->cellAt(r, column);
        if (cell.column() != column || cell.columnSpan() != 1) continue;
        return layout->blockBoundingRect(cell.firstCursorPosition().block()).width();
    }
    return -1;
}

// A table whose columns share the room they get (no widths, widths in
// percent, a width of its own) takes fixed widths: those it shows. Each is
// measured alone, laid out at the text's width, so that the text around it
// costs nothing.
void keepTableWidths(QTextDocument* d, double textWidth) {
    std::vector<QTextTable*> tables;
    for (QTextFrame* f : d->rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f)) tables.push_back(t);
    for (QTextTable* t : tables) {
        QTextTableFormat tf = t->format();
        const QList<QTextLength> given = tf.columnWidthConstraints();
        const int cols = t->columns();
        const bool fixed = tf.width().type() == QTextLength::VariableLength && given.size() == cols &&
                           std::all_of(given.cbegin(), given.cend(),
                                       [](const QTextLength& l) { return l.type() == QTextLength::FixedLength; });
        if (fixed) continue;
        SelfContainedDocument alone;
        registerObjectHandlers(&alone);
        alone.setDefaultFont(d->defaultFont());
        alone.setUseDesignMetrics(d->useDesignMetrics());
        alone.setDocumentMargin(0);
        alone.setTextWidth(textWidth);
        {
            QTextCursor whole(d);
            whole.setPosition(t->firstPosition() - 1);
            whole.setPosition(t->lastPosition() + 1, QTextCursor::KeepAnchor);
            QTextCursor(&alone).insertFragment(whole.selection());
        }
        copyPictures(d, &alone);
        QTextTable* shown = nullptr;
        for (QTextFrame* f : alone.rootFrame()->childFrames())
            if ((shown = qobject_cast<QTextTable*>(f))) break;
        if (!shown || shown->rows() != t->rows() || shown->columns() != cols) continue;
        // A column's width counts its padding and its cells' side lines.
        const double sides = 2 * tf.cellPadding() + 2 * tf.border();
        const double whole = alone.documentLayout()->frameBoundingRect(shown).width();
        QList<QTextLength> widths;
        for (int c = 0; c < cols; ++c) {
            if (c < given.size() && given[c].type() == QTextLength::FixedLength) {
                widths << given[c];
                continue;
            }
            const double text = columnTextWidth(shown, c);
            widths << QTextLength(QTextLength::FixedLength,
                                  text >= 0 ? text + sides : std::max(1.0, whole / std::max(1, cols)));
        }
        tf.clearProperty(QTextFormat::FrameWidth);
        tf.setColumnWidthConstraints(widths);
        t->setFormat(tf);
    }
}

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
// prepared (html_tables.h), read with a document that gives nothing for the
// names it is asked about, its pictures taken from data: URLs only (in the
// formats whose data is the whole picture), the others (and all of them for
// `picturesAsText`) replaced by their alternative text.
Read readHtml(QTextDocument* d, const QString& html, bool picturesAsText) {
    Read read;
    // (Qt's parser asks the document it reads with for style sheets and
    // backgrounds; one of its own would read the files they name.)
    const SelfContainedDocument lookups;
    const QString prepared = prepareHtmlTables(html, layoutDpi() / 96.0);
    QTextCursor(d).insertFragment(QTextDocumentFragment::fromHtml(prepared, &lookups));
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
    {
        QString text = d->toPlainText();
        text.remove(QChar::ObjectReplacementCharacter);
        read.onlyPictures = pictures > 0 && text.trimmed().isEmpty();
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
