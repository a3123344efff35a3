#include "richtext/rich_document.h"

#include "richtext/page_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImageReader>
#include <QHashFunctions>
#include <QPainter>
#include <QPixmap>
#include <QUrl>
#include <QTextBlock>
#include <QPointer>
#include <QTextObjectInterface>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <atomic>

namespace tsl::richtext {

namespace {

// Hidden text: no room, nothing drawn. (Without a handler the layout still
// gives each object a pixel of its own.)
class HiddenTextHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat&) override { return QSizeF(0, 0); }
    void drawObject(QPainter*, const QRectF&, QTextDocument*, int, const QTextFormat&) override {}
};

// Pictures from the document's own resources only (rich_document.h,
// registerObjectHandlers), sized and drawn as Qt's own handler does.
class PictureHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) override;
    void drawObject(QPainter* p, const QRectF& rect, QTextDocument* doc, int, const QTextFormat& format) override;
};

// True for a picture's name that cannot stand for a local file: the names
// the program gives its pictures ("rtfimage:", "pasted:") and data: URLs.
// A path, a relative name or a file: or qrc: URL is never looked up: a
// document that is no SelfContainedDocument would read the file (and Qt's
// own picture handler reads it in any case).
bool namesOwnResource(const QUrl& url) {
    const QString scheme = url.scheme();
    return !scheme.isEmpty() && !url.isLocalFile() && scheme.compare(QLatin1String("qrc"), Qt::CaseInsensitive) != 0;
}

// The picture a format names, from the document's resources; Qt's mark of a
// missing picture when there is none.

QImage pictureOf(QTextDocument* doc, const QTextImageFormat& f) {
    static const QImage missing(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
    const QUrl url(f.name());
    if (!namesOwnResource(url)) return missing;
    const QVariant v = doc->resource(QTextDocument::ImageResource, url);
    QImage picture;
    if (v.typeId() == QMetaType::QImage) picture = v.value<QImage>();
    else if (v.typeId() == QMetaType::QPixmap) picture = v.value<QPixmap>().toImage();
    else if (v.typeId() == QMetaType::QByteArray) picture = selfContainedPicture(v.toByteArray());
    return picture.isNull() ? missing : picture;
}

QSizeF PictureHandler::intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) {
    const QTextImageFormat f = format.toImageFormat();
    const bool hasWidth = f.hasProperty(QTextFormat::ImageWidth);
    const bool hasHeight = f.hasProperty(QTextFormat::ImageHeight);
    QSize size(qRound(f.width()), qRound(f.height()));
    QImage picture;
    if (!hasWidth || !hasHeight) {
        picture = pictureOf(doc, f);
        const int w = picture.width(), h = picture.height();
        if (!hasWidth) size.setWidth(!hasHeight ? w : h > 0 ? qRound(size.height() * (w / qreal(h))) : 0);
        if (!hasHeight) size.setHeight(!hasWidth ? h : w > 0 ? qRound(size.width() * (h / qreal(w))) : 0);
    }
    // Laid out for a device (a zoom, a printer): in the layout's units scaled to it.
    if (QPaintDevice* device = doc->documentLayout()->paintDevice()) {
        if (picture.isNull()) picture = pictureOf(doc, f);
        if (!picture.isNull()) size *= device->logicalDpiY() / layoutDpi();
    }
    return QSizeF(size);
}

void PictureHandler::drawObject(QPainter* p, const QRectF& rect, QTextDocument* doc, int, const QTextFormat& format) {
    const QImage picture = pictureOf(doc, format.toImageFormat());
    p->drawImage(rect, picture, picture.rect());
}

std::unique_ptr<QTextDocument> newPart() {
    auto d = selfContainedDocument();
    d->setUndoRedoEnabled(false);
    d->setDocumentMargin(0);
    // Paragraph and list indents are lengths of their own (a list's level
    // is no indent): the layout adds nothing per level.
    d->setIndentWidth(0);
    d->setUndoRedoEnabled(true);
    // The layout is made when the part is first shown or measured (not
    // before: reading into a part with a layout would lay it out): its
    // handlers come with it.
    return d;
}
} // namespace

QVariant SelfContainedDocument::loadResource(int, const QUrl&) { return {}; }

bool isSelfContainedPictureFormat(const QByteArray& format) {
    const QByteArray f = format.toLower();
    return f == "png" || f == "jpeg" || f == "jpg" || f == "bmp" || f == "gif";
}

QImage selfContainedPicture(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!isSelfContainedPictureFormat(reader.format())) return {};
    return reader.read();
}

std::unique_ptr<QTextDocument> selfContainedDocument() {
    auto d = std::make_unique<SelfContainedDocument>();
    QTextDocument* part = d.get();
    QObject::connect(part, &QTextDocument::documentLayoutChanged, part, [part] { registerObjectHandlers(part); });
    return d;
}

std::unique_ptr<QTextDocument> copyOfPart(const QTextDocument* d) {
    // (Without a layout until the text is in: one would lay out each step.)
    std::unique_ptr<QTextDocument> copy = selfContainedDocument();
    copy->setDefaultFont(d->defaultFont());
    copy->setDefaultTextOption(d->defaultTextOption());
    copy->setIndentWidth(d->indentWidth());
    copy->setDefaultStyleSheet(d->defaultStyleSheet());
    copy->setPageSize(d->pageSize());
    if (d->isEmpty()) {
        const QTextCursor from(const_cast<QTextDocument*>(d));
        QTextCursor to(copy.get());
        if (const QTextBlockFormat f = from.blockFormat(); f.isValid() && !f.isEmpty()) to.setBlockFormat(f);
        if (const QTextCharFormat f = from.blockCharFormat(); f.isValid() && !f.isEmpty()) to.setBlockCharFormat(f);
    } else {
        QTextCursor(copy.get()).insertFragment(QTextDocumentFragment(d));
    }
    copy->rootFrame()->setFrameFormat(d->rootFrame()->frameFormat());
    // Its pictures, from the part's resources.
    for (QTextBlock b = copy->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat()) continue;
            const QUrl url(f.toImageFormat().name());
            if (!namesOwnResource(url)) continue;
            const QVariant v = d->resource(QTextDocument::ImageResource, url);
            if (v.isValid()) copy->addResource(QTextDocument::ImageResource, url, v);
        }
    return copy;
}

void registerObjectHandlers(QTextDocument* d) {
    QAbstractTextDocumentLayout* layout = d->documentLayout();
    if (layout->handlerForObject(rtfprop::HiddenTextObject)) return;
    layout->registerHandler(rtfprop::HiddenTextObject, new HiddenTextHandler(d));
    layout->registerHandler(QTextFormat::ImageObject, new PictureHandler(d));
}

void PageSetup::setLandscape(bool on) {
    landscape = on;
    if ((on && paperWidth < paperHeight) || (!on && paperWidth > paperHeight))
        std::swap(paperWidth, paperHeight);
}

struct RichDocument::OwnParts {
    int key = 0;
    std::unique_ptr<QTextDocument> header = newPart(), footer = newPart(), firstHeader = newPart(),
                                   firstFooter = newPart();
};

RichDocument::RichDocument()
    : body_(newPart()), header_(newPart()), footer_(newPart()), firstHeader_(newPart()),
      firstFooter_(newPart()) {}

RichDocument::~RichDocument() = default;

void RichDocument::clear() {
    for (QTextDocument* d : {body(), header(), footer(), firstHeader(), firstFooter()}) d->clear();
    sectionParts_.clear();
    page = PageSetup{};
}

int RichDocument::addHeaderFooter() {
    // Keys are unique in the program's run: a paragraph copied from another
    // document never names parts of this one.
    static std::atomic<int> next{0};
    auto parts = std::make_unique<OwnParts>();
    parts->key = ++next;
    sectionParts_.push_back(std::move(parts));
    return sectionParts_.back()->key;
}

const RichDocument::OwnParts* RichDocument::ownParts(int key) const {
    // The keys grow in the order the parts were added: looked up, not walked,
    // since a document may have as many of them as sections.
    const auto it = std::lower_bound(sectionParts_.begin(), sectionParts_.end(), key,
                                     [](const std::unique_ptr<OwnParts>& p, int k) { return p->key < k; });
    return it != sectionParts_.end() && (*it)->key == key ? it->get() : nullptr;
}

HeaderFooterParts RichDocument::headerFooter(int key) const {
    if (const OwnParts* p = key != 0 ? ownParts(key) : nullptr)
        return {p->header.get(), p->footer.get(), p->firstHeader.get(), p->firstFooter.get()};
    return {header(), footer(), firstHeader(), firstFooter()};
}

std::vector<int> RichDocument::headerFooterKeys() const {
    std::vector<int> keys;
    for (const auto& p : sectionParts_) keys.push_back(p->key);
    return keys;
}

// ---- List paragraphs

void setListIndents(QTextBlockFormat& f, double leftIndent, double firstIndent, double firstLineText) {
    f.setIndent(0);
    f.setLeftMargin(leftIndent);
    f.setTextIndent(firstLineText);
    f.setProperty(rtfprop::ListMarkerIndent, firstIndent);
    f.setProperty(QTextFormat::ListStyle, int(QTextListFormat::ListStyleUndefined));
}

void clearListIndents(QTextBlockFormat& f) {
    f.clearProperty(rtfprop::ListMarkerIndent);
    f.clearProperty(QTextFormat::ListStyle);
}

void leaveListFormat(QTextBlockFormat& f) {
    f.setIndent(0);
    if (!hasOwnListMarker(f)) return;
    const double origin = f.leftMargin() + f.textIndent();
    QList<QTextOption::Tab> tabs = f.tabPositions();
    for (QTextOption::Tab& t : tabs) t.position += origin;
    f.setTabPositions(tabs);
    f.setLeftMargin(0);
    f.setTextIndent(0);
    clearListIndents(f);
}

namespace {

// The paragraphs stand in the same cell of the same table, or both outside tables.
bool sameCell(const QTextBlock& a, const QTextBlock& b) {
    const QTextCursor ca(a), cb(b);
    QTextTable* ta = ca.currentTable();
    if (ta != cb.currentTable()) return false;
    return !ta || ta->cellAt(a.position()) == ta->cellAt(b.position());
}

// The indents of a list's items: those of an item of the list (model) or,
// without one, the paragraph's own moved by `levels` (to the level `level`).
void giveListIndents(QTextBlockFormat& f, const QTextBlock* model, int levels, int level) {
    if (model && hasOwnListMarker(model->blockFormat())) {
        const QTextBlockFormat m = model->blockFormat();
        setListIndents(f, m.leftMargin(), m.doubleProperty(rtfprop::ListMarkerIndent), m.textIndent());
        return;
    }
    const double step = twipsToLayout(720);
    if (hasOwnListMarker(f)) {
        f.setLeftMargin(std::max(0.0, f.leftMargin() + levels * step));
        return;
    }
    setListIndents(f, level * step, twipsToLayout(-360));
}

} // namespace

QTextList* neighbouringList(const QTextBlock& b, QTextListFormat::Style style) {
    for (const QTextBlock& n : {b.previous(), b.next()}) {
        if (!n.isValid() || isHiddenByTable(n) || !sameCell(n, b)) continue;
        QTextList* l = n.textList();
        if (l && l != b.textList() && l->format().style() == style) return l;
    }
    return nullptr;
}

void joinList(QTextList* list, const QTextBlock& b) {
    if (!list || b.textList() == list) return;
    if (QTextList* was = b.textList()) was->remove(b);
    const QTextBlock model = list->item(0);
    list->add(b);
    QTextBlockFormat f = b.blockFormat();
    giveListIndents(f, model.isValid() ? &model : nullptr, 0, list->format().indent());
    QTextCursor(b).setBlockFormat(f);
}

namespace {

// The level of a list paragraph (1 the outermost), 0 outside lists.
int levelOf(const QTextBlock& b) {
    const QTextList* l = b.textList();
    return l ? l->format().indent() : 0;
}

// A list of its own, from `item` on, with the format of the list it leaves,
// counting from 1.
QTextList* restartListAt(const QTextBlock& item, QTextListFormat format) {
    format.clearProperty(rtfprop::ListStart);
    return QTextCursor(item).createList(format);
}

// Sub-steps count from 1 under each of their parents: the items of a list
// that an item of an outer level stands between (in the same cell) go on in
// a list of their own, from 1.
void restartUnderEachParent(QTextList* list) {
    if (!list || list->count() < 2) return;
    const int level = list->format().indent();
    const QTextListFormat format = list->format();
    std::vector<QTextBlock> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i));
    QTextList* into = nullptr;
    for (size_t i = 1; i < items.size(); ++i) {
        bool parentBetween = false;
        for (QTextBlock p = items[i - 1].next(); p.isValid() && p != items[i]; p = p.next()) {
            const int at = levelOf(p);
            if (at > 0 && at < level && !isHiddenByTable(p) && sameCell(p, items[i])) {
                parentBetween = true;
                break;
            }
        }
        if (parentBetween) into = restartListAt(items[i], format);
        else if (into) into->add(items[i]);
    }
}

// The items of `list`'s level right after `b` (its own sub-steps before it
// moved in beside them) join its list: one parent's sub-steps count on.
void joinFollowingItems(QTextList* list, const QTextBlock& b) {
    const int level = list->format().indent();
    for (QTextBlock p = b.next(); p.isValid() && sameCell(p, b); p = p.next()) {
        if (isHiddenByTable(p)) continue;
        const int at = levelOf(p);
        if (at == 0 || at < level) break;
        if (at == level && p.textList() != list) joinList(list, p);
    }
}

} // namespace

bool changeListLevel(const QTextBlock& b, int delta) {
    QTextList* list = b.textList();
    if (!list || delta == 0) return false;
    const int level = list->format().indent();
    const int to = level + delta;
    if (to < 1 || to > 9) return false;
    const QPointer<QTextList> left(list);
    // The list of that level it continues.
    QTextList* target = nullptr;
    for (QTextBlock p = b.previous(); p.isValid() && sameCell(p, b); p = p.previous()) {
        if (isHiddenByTable(p)) continue;
        QTextList* l = p.textList();
        if (!l) break;
        const int at = l->format().indent();
        if (at == to) {
            target = l;
            break;
        }
        if (at < to) break;
    }
    if (target) {
        joinList(target, b);
    } else {
        QTextListFormat lf = list->format();
        lf.setIndent(to);
        lf.clearProperty(rtfprop::ListStart);
        // Without an item of its own yet, the new list's paragraph keeps its
        // look moved by the levels.
        QTextBlockFormat f = b.blockFormat();
        list->remove(b);
        f.clearProperty(QTextFormat::ObjectIndex);
        giveListIndents(f, nullptr, delta, to);
        QTextCursor c(b);
        c.setBlockFormat(f);
        c.createList(lf);
    }
    if (delta < 0) {
        // Moved out, it is the parent of the items of its former level after
        // it: they count from 1 under it.
        restartUnderEachParent(left);
    } else if (QTextList* now = b.textList()) {
        // Moved in beside what were its sub-steps: they count on after it.
        joinFollowingItems(now, b);
    }
    return true;
}

bool startsPage(const QTextBlockFormat& f) {
    return (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) || f.boolProperty(rtfprop::SectionBreakBefore);
}

void dropPageStart(QTextBlockFormat& f) {
    f.setPageBreakPolicy(QTextFormat::PageBreakFlags(f.pageBreakPolicy() & ~QTextFormat::PageBreak_AlwaysBefore));
    if (f.pageBreakPolicy() == QTextFormat::PageBreak_Auto) f.clearProperty(QTextFormat::PageBreakPolicy);
    for (int p : {rtfprop::SectionBreakBefore, rtfprop::SectionPage, rtfprop::SectionPageKey,
                  rtfprop::SectionHeaderFooter})
        f.clearProperty(p);
}

void setSectionPageOf(QTextBlockFormat& f, const PageSetup& setup) {
    f.setProperty(rtfprop::SectionPage, QVariant::fromValue(setup));
    const size_t h = qHashMulti(0, setup.paperWidth, setup.paperHeight, setup.marginLeft, setup.marginRight,
                                setup.marginTop, setup.marginBottom, setup.headerDistance, setup.footerDistance,
                                setup.landscape, setup.titlePage);
    f.setProperty(rtfprop::SectionPageKey, int(h ^ (h >> 32)));
}

void keepPageStartToItsParagraph(const QTextBlock& from, const QTextBlock& to) {
    if (!from.isValid() || !to.isValid() || to.blockNumber() <= from.blockNumber()) return;
    const QTextBlockFormat first = from.blockFormat();
    if (!startsPage(first)) return;
    const bool section = first.boolProperty(rtfprop::SectionBreakBefore);
    for (QTextBlock b = from.next(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        // Only the break copied from the first: one of the inserted text's own differs.
        if (startsPage(f) && f.boolProperty(rtfprop::SectionBreakBefore) == section) {
            dropPageStart(f);
            QTextCursor(b).setBlockFormat(f);
        }
        if (b == to) break;
    }
}

bool hasOwnListMarker(const QTextBlockFormat& f) {
    return f.hasProperty(QTextFormat::ListStyle) && f.intProperty(QTextFormat::ListStyle) == QTextListFormat::ListStyleUndefined;
}

QString romanNumber(int n) {
    if (n <= 0 || n >= 4000) return QString::number(n);
    static const std::pair<int, const char*> parts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                        {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                        {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                        {1, "i"}};
    QString s;
    for (const auto& [v, t] : parts)
        while (n >= v) {
            s += QLatin1String(t);
            n -= v;
        }
    return s;
}

QString letterNumber(int n) {
    if (n <= 0) return QString::number(n);
    // a..z, then aa..zz, as word processors count.
    return QString((n - 1) / 26 + 1, QChar(u'a' + (n - 1) % 26));
}

QString listNumberSuffix(const QTextListFormat& lf) {
    // Qt numbers "1." when the list gives no text after the number.
    return lf.hasProperty(QTextFormat::ListNumberSuffix) ? lf.numberSuffix() : QStringLiteral(".");
}

QString listMarkerText(const QTextBlock& b) {
    const QTextList* l = b.textList();
    if (!l) return QString();
    const QTextListFormat lf = l->format();
    QString n;
    const int number = l->itemNumber(b) + (lf.hasProperty(rtfprop::ListStart) ? lf.intProperty(rtfprop::ListStart) : 1);
    switch (lf.style()) {
    case QTextListFormat::ListDecimal: n = QString::number(number); break;
    case QTextListFormat::ListLowerAlpha: n = letterNumber(number); break;
    case QTextListFormat::ListUpperAlpha: n = letterNumber(number).toUpper(); break;
    case QTextListFormat::ListLowerRoman: n = romanNumber(number); break;
    case QTextListFormat::ListUpperRoman: n = romanNumber(number).toUpper(); break;
    case QTextListFormat::ListCircle: case QTextListFormat::ListSquare: case QTextListFormat::ListDisc: {
        const QString own = lf.stringProperty(rtfprop::ListBullet);
        if (!own.isEmpty()) return own;
        return QString(QChar(lf.style() == QTextListFormat::ListCircle   ? 0x25E6
                             : lf.style() == QTextListFormat::ListSquare ? 0x25AA
                                                                         : 0x2022));
    }
    default: return QString();
    }
    return lf.numberPrefix() + n + listNumberSuffix(lf);
}

// ---- Paragraphs that a table hides

bool isHiddenByTable(const QTextBlock& b) {
    if (!b.isValid() || b.length() != 1) return false;
    const QTextDocument* d = b.document();
    // Right before a table (as the layout decides it: a shaded or ruled
    // empty paragraph there keeps its height).
    const QTextBlockFormat f = b.blockFormat();
    if (!f.hasProperty(QTextFormat::BackgroundBrush) && !f.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
        if (auto* t = qobject_cast<QTextTable*>(d->frameAt(b.position() + 1)); t && t->firstPosition() == b.position() + 1)
            return true;
    // Right after one.
    if (b.position() > 0)
        if (auto* t = qobject_cast<QTextTable*>(d->frameAt(b.position() - 1)); t && t->lastPosition() == b.position() - 1)
            return true;
    return false;
}

bool isEmptyDocument(const QTextDocument* d) {
    if (d->blockCount() > 1) return false;
    if (!d->rootFrame()->childFrames().isEmpty()) return false;
    return d->firstBlock().length() <= 1;
}

bool RichDocument::hasHeaderFooter() const {
    return !isEmptyDocument(header()) || !isEmptyDocument(footer()) || hasFirstHeaderFooter();
}

bool RichDocument::hasFirstHeaderFooter() const {
    return !isEmptyDocument(firstHeader()) || !isEmptyDocument(firstFooter());
}

bool RichDocument::deleteHeaderFooter() {
    const bool had = !isEmptyDocument(header()) || !isEmptyDocument(footer());
    header()->clear();
    footer()->clear();
    return had;
}

bool RichDocument::deleteFirstHeaderFooter() {
    const bool had = hasFirstHeaderFooter();
    firstHeader()->clear();
    firstFooter()->clear();
    page.titlePage = false;
    return had;
}

namespace {
void applyPage(QTextDocument* d, const PageSetup& page) {
    // In layout units, as the paginator lays pages out. Margins become the
    // root frame's margins so that the text width follows the page set-up.
    int w = page.paperWidth, h = page.paperHeight;
    if (page.landscape && w < h) std::swap(w, h);
    d->setPageSize(QSizeF(twipsToLayout(std::max(w, 1440)), twipsToLayout(std::max(h, 1440))));
    QTextFrameFormat ff = d->rootFrame()->frameFormat();
    ff.setLeftMargin(twipsToLayout(std::max(page.marginLeft, 0)));
    ff.setRightMargin(twipsToLayout(std::max(page.marginRight, 0)));
    ff.setTopMargin(twipsToLayout(std::max(page.marginTop, 0)));
    ff.setBottomMargin(twipsToLayout(std::max(page.marginBottom, 0)));
    d->rootFrame()->setFrameFormat(ff);
}
} // namespace

void RichDocument::applyPageSize() { applyPage(body(), page); }

std::vector<Section> RichDocument::sections() const {
    std::vector<Section> out{Section{body()->firstBlock(), page, 0}};
    for (QTextBlock b = body()->firstBlock().next(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        if (!f.boolProperty(rtfprop::SectionBreakBefore)) continue;
        const QVariant v = f.property(rtfprop::SectionPage);
        int parts = out.back().headerFooter;
        if (const int key = f.intProperty(rtfprop::SectionHeaderFooter); key && ownParts(key)) parts = key;
        out.push_back(Section{b, v.canConvert<PageSetup>() ? v.value<PageSetup>() : out.back().page, parts});
    }
    return out;
}

int RichDocument::sectionAt(int position) const {
    int index = 0;
    for (QTextBlock b = body()->firstBlock().next(); b.isValid() && b.position() <= position; b = b.next())
        if (b.blockFormat().boolProperty(rtfprop::SectionBreakBefore)) ++index;
    return index;
}

bool RichDocument::setSectionPage(const QTextBlock& first, const PageSetup& setup) {
    if (!first.isValid() || first.document() != body()) return false;
    if (first == body()->firstBlock()) {
        page = setup;
        return true;
    }
    QTextBlockFormat f = first.blockFormat();
    if (!f.boolProperty(rtfprop::SectionBreakBefore)) return false;
    setSectionPageOf(f, setup);
    QTextCursor(first).setBlockFormat(f);
    return true;
}

int RichDocument::pageCount() const {
    // Laid out on copies, as printed: a view showing the body sets the
    // body's own page size to its window.
    return Paginator(*this).pageCount();
}

} // namespace tsl::richtext

#include "rich_document.moc"
