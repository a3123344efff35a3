#include "richtext/rtf_reader_state.h"

namespace tsl::richtext::rtf_read {

// ------------------------------------------------------------------ pictures and fields

QImage Reader::decodePicture(const QByteArray& bytes, const char* format, bool* unreadable) {
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, format);
    reader.setDecideFormatFromContent(true);  // the content decides, whatever the word says
    // Only data that is the whole picture: an SVG's would open the files it names.
    if (!isSelfContainedPictureFormat(reader.format())) {
        if (unreadable) *unreadable = true;
        return QImage();
    }
    // The size from the picture's header, before a single pixel is decoded:
    // within what this document's pictures may take, and within what Qt
    // decodes at all (its own limit on one picture; a picture it refuses
    // would be an empty box without a word).
    const QSize size = reader.size();
    const qint64 decoded = size.isValid() ? qint64(size.width()) * size.height() * 4 : 0;
    const qint64 decodable = QImageReader::allocationLimit() > 0 ? qint64(QImageReader::allocationLimit()) << 20
                                                                 : limits_.pictureMemory;
    if (size.isValid() && (pictureMemory_ + decoded > limits_.pictureMemory || decoded > decodable)) {
        picturesOverLimit();
        return QImage();
    }
    QImage img = reader.read();
    if (img.isNull()) {
        if (unreadable) *unreadable = true;
        return img;
    }
    if (pictureMemory_ + img.sizeInBytes() > limits_.pictureMemory) {
        picturesOverLimit();
        return QImage();
    }
    pictureMemory_ += img.sizeInBytes();
    return img;
}

void Reader::picturesOverLimit() {
    result_.picturesLimited = true;
    warn(QStringLiteral("The pictures of this document need more memory than allowed: some are shown as "
                        "empty boxes. They are kept unchanged when the document is saved."));
}

void Reader::finishPicture() {
    Target& t = target();
    if (t.discarding()) {
        pictData_.clear();
        return;
    }
    QImage img;
    // No picture at all comes of the data: a small box stands for it.
    bool unreadable = pictData_.isEmpty() || pictKind_ == PictKind::None;
    if (pictKind_ == PictKind::Png || pictKind_ == PictKind::Jpeg) {
        img = decodePicture(pictData_, nullptr, &unreadable);
    } else if (pictKind_ == PictKind::Dib && pictData_.size() >= 40) {
        // A device-independent bitmap lacks the file header of a .bmp file.
        const uchar* d = reinterpret_cast<const uchar*>(pictData_.constData());
        const quint32 headerSize = d[0] | d[1] << 8 | d[2] << 16 | quint32(d[3]) << 24;
        const int bitCount = d[14] | d[15] << 8;
        const quint32 clrUsed = d[32] | d[33] << 8 | d[34] << 16 | quint32(d[35]) << 24;
        quint32 palette = clrUsed ? clrUsed : (bitCount <= 8 ? (1u << bitCount) : 0);
        if (palette > 256) palette = 256;
        const quint32 offset = 14 + std::min<quint32>(headerSize, 1024) + palette * 4;
        QByteArray bmp("BM");
        const quint32 total = 14 + quint32(pictData_.size());
        for (quint32 v : {total, 0u, offset})
            for (int i = 0; i < 4; ++i) bmp.append(char((v >> (8 * i)) & 0xFF));
        bmp.remove(6, 4);  // two reserved words in 4 bytes
        bmp.insert(6, QByteArray(4, '\0'));
        bmp.append(pictData_);
        img = decodePicture(bmp, "BMP", &unreadable);
    } else if (pictKind_ == PictKind::Dib) {
        unreadable = true;
    }
    const double sx = std::clamp(scalex_, 1, 1000) / 100.0, sy = std::clamp(scaley_, 1, 1000) / 100.0;
    double w = picwgoal_ > 0 ? twipsToLayout(picwgoal_) * sx : 0;
    double h = pichgoal_ > 0 ? twipsToLayout(pichgoal_) * sy : 0;
    const bool placeholder = img.isNull();
    if (placeholder) {
        if (w <= 0) w = (picw_ > 0 ? picw_ : 64) * sx;  // \picw is in pixels for bitmaps, .01 mm for metafiles
        if (h <= 0) h = (pich_ > 0 ? pich_ : 64) * sy;
        if (pictKind_ == PictKind::Emf || pictKind_ == PictKind::Wmf || pictKind_ == PictKind::Pm) {
            if (picwgoal_ <= 0 && picw_ > 0) w = picw_ * layoutDpi() / 2540.0 * sx;
            if (pichgoal_ <= 0 && pich_ > 0) h = pich_ * layoutDpi() / 2540.0 * sy;
        }
    } else {
        if (w <= 0) w = img.width() * sx;
        if (h <= 0) h = img.height() * sy;
    }
    // The picture of a shape is shown at the shape's size.
    if (!shapeSize_.isEmpty()) {
        w = twipsToLayout(shapeSize_.width());
        h = twipsToLayout(shapeSize_.height());
    }
    const double least = placeholder ? 4.0 : 1.0;
    w = std::clamp(w, least, double(kMaxPictureSide));
    h = std::clamp(h, least, double(kMaxPictureSide));
    // The size the file states, kept for writing when the picture is shown otherwise.
    const QSize stated(int(std::lround(layoutToTwips(w))), int(std::lround(layoutToTwips(h))));
    bool shownSmaller = false;
    if (placeholder && unreadable && std::max(w, h) > kMaxUnreadableSide) {
        // A box for data that is no picture stays small, whatever size the
        // file gives it: a few bytes cannot fill pages with empty boxes.
        const double k = kMaxUnreadableSide / std::max(w, h);
        w = std::max(least, w * k);
        h = std::max(least, h * k);
        shownSmaller = true;
    }
    ensureBlock();
    QString name;
    if (placeholder) {
        // The box is drawn small and scaled to the picture's size when shown:
        // its memory does not grow with the size the document states.
        const double scale = std::min(1.0, kMaxPlaceholderSide / std::max(w, h));
        const int bw = std::max(4, int(w * scale)), bh = std::max(4, int(h * scale));
        if (pictureMemory_ + qint64(bw) * bh * 4 <= limits_.pictureMemory) {
            img = QImage(bw, bh, QImage::Format_RGB32);
            pictureMemory_ += img.sizeInBytes();
        } else if (!t.sharedBox) {
            // Past the limit, every further box of this part shares one small bitmap.
            img = QImage(16, 16, QImage::Format_RGB32);
            t.sharedBox = true;
            name = QStringLiteral("rtfimage:%1/box").arg(st().target);
        } else {
            name = QStringLiteral("rtfimage:%1/box").arg(st().target);
        }
        if (!img.isNull()) {
            img.fill(Qt::white);
            QPainter pt(&img);
            pt.setPen(QPen(Qt::gray, 1));
            pt.drawRect(0, 0, img.width() - 1, img.height() - 1);
            pt.drawLine(0, 0, img.width() - 1, img.height() - 1);
            pt.drawLine(0, img.height() - 1, img.width() - 1, 0);
        }
    }
    if (name.isEmpty()) name = QStringLiteral("rtfimage:%1/%2").arg(st().target).arg(++t.imageCount);
    // (The notes end up in the body: their pictures are the body's.)
    QTextDocument* owner = st().target == kNotes ? doc_.body() : t.doc;
    if (!img.isNull()) owner->addResource(QTextDocument::ImageResource, QUrl(name), img);
    QTextImageFormat f;
    f.merge(charFormat());
    f.setName(name);
    f.setWidth(w);
    f.setHeight(h);
    if (placeholder && !pictData_.isEmpty() && !pictKindName_.isEmpty()) {
        f.setProperty(rtfprop::PictureKind, QString::fromLatin1(pictKindName_));
        f.setProperty(rtfprop::PictureData, pictData_);
        f.setProperty(rtfprop::PictureSourceSize, QSize(picw_, pich_));
        if (shownSmaller) f.setProperty(rtfprop::PictureGoalSize, stated);
    }
    t.cursor.insertImage(f);
    ++picturesInserted_;
    pictData_.clear();
    pictKind_ = PictKind::None;
    pictKindName_.clear();
}

void Reader::insertFieldResult(Field& f, const QString& text) {
    const int saveTarget = st().target;
    const int saveField = st().field;
    st().target = f.target;
    st().field = int(&f - fields_.data());
    ensureBlock();
    target().cursor.insertText(text, charFormat());
    st().target = saveTarget;
    st().field = saveField;
}

void Reader::finishField(int index) {
    Field& f = fields_[index];
    if (f.resultChars > 0) return;
    // No result in the file: show what the field stands for.
    const QString kind = f.inst.trimmed().section(u' ', 0, 0).toUpper();
    QString text;
    if (kind == QLatin1String("PAGE")) text = QStringLiteral("1");
    else if (kind == QLatin1String("NUMPAGES") || kind == QLatin1String("SECTIONPAGES")) text = QStringLiteral("1");
    else if (kind == QLatin1String("DATE") || kind.endsWith(QLatin1String("DATE")))
        text = QDate::currentDate().toString(Qt::ISODate);
    if (!text.isEmpty()) insertFieldResult(f, text);
}

// The notes follow the body's last paragraph after an empty one, each note
// a paragraph (or more) that starts with its number: a document shown or
// printed here keeps the notes' text, and the writer writes each note back
// at its mark (rtfprop::FootnoteRef).
void Reader::appendNotes() {
    Target& n = targets_[kNotes];
    if (!n.started || isEmptyDocument(n.doc)) return;
    while (!n.tables.empty()) closeTable(n);
    QTextCursor c(doc_.body());
    c.movePosition(QTextCursor::End);
    QTextBlockFormat separator;
    separator.setProperty(rtfprop::FootnoteSeparator, true);
    c.insertBlock(separator, QTextCharFormat());
    c.insertBlock(n.doc->firstBlock().blockFormat(), n.doc->firstBlock().charFormat());
    c.insertFragment(QTextDocumentFragment(n.doc));
}

void Reader::startPicture() {
    if (st().dest != Dest::Text) return skipDestination();
    st().dest = Dest::Picture;
    pictData_.clear();
    pictHexHalf_ = -1;
    pictKind_ = PictKind::None;
    pictKindName_.clear();
    picw_ = pich_ = picwgoal_ = pichgoal_ = 0;
    scalex_ = scaley_ = 100;
    // The picture of a shape takes the shape's size.
    shapeSize_ = st().shapePicture && !shapes_.empty() ? shapes_.back().box.size() : QSizeF();
}

void Reader::pictureKind(PictKind kind, const Word& w) {
    pictKind_ = kind;
    pictKindName_ = w.name + (w.hasParam ? QByteArray::number(w.param) : QByteArray());
}

// Binary data: a picture's, or jumped over.
void Reader::pictureData(const Word& w) {
    const qint64 len = std::min<qint64>(std::max<qint64>(w.param, 0), end_ - p_);
    if (st().dest == Dest::Picture) pictData_.append(p_, len);
    p_ += len;
}

void Reader::shapeWord(int ShapeBox::*side, int value) {
    if (st().dest == Dest::ShapeInst && !shapes_.empty()) shapes_.back().box.*side = value;
}

// A header or footer (part 1 header, 2 footer, 3 first-page header, 4
// first-page footer). The first section's are the document's; a later
// section's are its own. A left-page one stands in only when there is no other.
void Reader::headerFooter(int part, bool leftPage) {
    GroupState& g = st();
    if (g.dest != Dest::Text || g.target != 0 || partTaken_[size_t(part)]) return skipDestination();
    int index = part;
    if (!inFirstSection_) {
        if (!nextSectionParts_) {
            if (int(targets_.size()) >= kParts + 4 * kMaxSectionParts) return skipDestination();
            nextSectionParts_ = doc_.addHeaderFooter();
            const HeaderFooterParts hf = doc_.headerFooter(nextSectionParts_);
            nextSectionTargets_ = addTarget(hf.header);
            addTarget(hf.footer);
            addTarget(hf.firstHeader);
            addTarget(hf.firstFooter);
        }
        index = nextSectionTargets_ + part - 1;
    }
    // Taken, unless a left-page one: a later default one replaces it.
    if (!leftPage) partTaken_[size_t(part)] = true;
    // (Emptied, not cleared: the part is inside its edit block.)
    Target& t = targets_[size_t(index)];
    t.cursor = QTextCursor(t.doc);
    t.cursor.select(QTextCursor::Document);
    t.cursor.removeSelectedText();
    t.cursor.setBlockFormat(QTextBlockFormat());
    t.cursor.setBlockCharFormat(QTextCharFormat());
    t.pendingBlock = false;
    t.tables.clear();
    t.lists.clear();
    t.pnLists.clear();
    g.target = index;
    g.para = ParaState{};
    g.chr = CharState{};
}

void Reader::sectionBreak() {
    GroupState& g = st();
    if (g.dest != Dest::Text || g.target != 0) return;
    Target& t = target();
    // (Not in a table: the paragraph after the table takes the break.)
    if (t.started && t.depth() == 0 && t.cursor.block().length() > 1 && !t.pendingBlock) endParagraph();
    // The new section starts with the settings of the one before; \sectd resets them.
    if (inFirstSection_) nextSection_ = doc_.page;
    inFirstSection_ = false;
    // Its headers and footers are those of the section before until it gives its own.
    nextSectionParts_ = 0;
    partTaken_ = {};
    t.breakBefore = true;
    t.sectionBefore = true;
}

void Reader::pageBreak() {
    if (st().dest != Dest::Text) return;
    Target& t = target();
    if (t.depth() > 0) return;
    if (!t.pendingBlock && t.cursor.block().length() > 1) endParagraph();
    t.breakBefore = true;
}

// A footnote (or endnote): its text leaves the paragraph that holds its mark
// and goes to the notes, which end the body.
void Reader::footnote() {
    GroupState& g = st();
    if (g.dest != Dest::Text || g.target == kNotes || g.fieldInst) return skipDestination();
    Target& n = targets_[kNotes];
    if (n.started) n.pendingBlock = true;  // each note a paragraph of its own
    g.target = kNotes;
    g.para = ParaState{};
    g.field = -1;
    g.note = nextNote_ ? nextNote_ : newNoteNumber();
    g.endnote = false;
    nextNote_ = 0;
}

// The number of an automatically numbered note: in the text, the next
// note's mark; in the note, its own.
void Reader::noteNumber() {
    GroupState& g = st();
    if (g.dest != Dest::Text || g.fieldInst) return;
    const bool inNote = g.target == kNotes;
    if (!inNote || noteNumber_ == 0) ++noteNumber_;
    if (target().discarding()) return;
    ensureBlock();
    QTextCharFormat f = charFormat();
    if (inNote) {
        f.setProperty(rtfprop::FootnoteMark, true);
    } else {
        if (!nextNote_) nextNote_ = newNoteNumber();
        f.setProperty(rtfprop::FootnoteRef, nextNote_);
    }
    target().cursor.insertText(QString::number(noteNumber_), f);
}

int Reader::newNoteNumber() {
    // Unique in the program's run: notes pasted from another document never
    // take this one's.
    static std::atomic<int> last{0};
    return ++last;
}

} // namespace tsl::richtext::rtf_read
