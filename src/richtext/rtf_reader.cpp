#include "richtext/rtf_reader_state.h"

#include "platform/open_database_files.h"

namespace tsl::richtext::rtf_read {

int Reader::addTarget(QTextDocument* d) {
    targets_.emplace_back();
    targets_.back().doc = d;
    targets_.back().cursor = QTextCursor(d);
    d->setUndoRedoEnabled(false);
    editBlocks_.emplace_back(d);
    editBlocks_.back().beginEditBlock();
    return int(targets_.size()) - 1;
}

const CodePage& Reader::codePage() {
    int cp = docCodePage_;
    const int f = st().chr.font >= 0 ? st().chr.font : defaultFont_;
    auto it = fonts_.find(f);
    if (it != fonts_.end()) {
        if (it->second.cpg > 0) cp = it->second.cpg;
        else if (const int c = codePageOfCharset(it->second.charset)) cp = c;
    }
    auto& slot = codePages_[cp];
    if (!slot) slot = std::make_unique<CodePage>(cp);
    return *slot;
}

RtfReadResult Reader::run() {
    // One edit block per part: the cursors then skip their per-insert
    // layout work, which would make long paragraphs quadratic.
    doc_.clear();
    for (Target& t : targets_) {
        t.doc->setUndoRedoEnabled(false);
        t.doc->clear();
        t.cursor = QTextCursor(t.doc);
        editBlocks_.emplace_back(t.doc);
        editBlocks_.back().beginEditBlock();
    }
    p_ = data_.constData();
    end_ = p_ + data_.size();
    scanBudget_ = std::max<qint64>(kMaxScan, 4 * qint64(data_.size()));
    stack_.reserve(64);
    stack_.push_back(GroupState{});
    parse();
    flushText();
    // End of input: close whatever is still open.
    while (!fields_.empty()) {
        finishField(int(fields_.size()) - 1);
        fields_.pop_back();
    }
    doc_.page = finishedSection(doc_.page);
    for (auto& t : targets_) {
        if (t.started && !t.pendingBlock) {
            const QTextBlockFormat f = blockFormat(st().para);
            if (t.tables.empty() && t.cursor.block().length() > 1) t.cursor.setBlockFormat(f);
        }
        while (!t.tables.empty()) closeTable(t);
    }
    appendNotes();
    for (size_t i = 0; i < targets_.size(); ++i) {
        editBlocks_[i].endEditBlock();
        targets_[i].doc->setUndoRedoEnabled(true);
    }
    if (!done_) warn(QStringLiteral("The document ends before its last closing brace."));
    return result_;
}

// ------------------------------------------------------------------ tokens

void Reader::parse() {
    // Skip to the opening brace: looksLikeRtf() has checked it is there.
    while (p_ < end_ && *p_ != '{') ++p_;
    bool first = true;
    while (p_ < end_ && !done_) {
        const char c = *p_;
        if (c == '{') {
            ++p_;
            if (first) {
                first = false;  // the outermost group is the document's own state
                continue;
            }
            groupOpen();
        } else if (c == '}') {
            ++p_;
            groupClose();
        } else if (c == '\\') {
            ++p_;
            if (p_ >= end_) break;
            if (isLetter(*p_)) {
                const char* s = p_;
                while (p_ < end_ && isLetter(*p_)) ++p_;
                QByteArray word(s, int(std::min<qsizetype>(p_ - s, kMaxWordLength + 1)));
                bool neg = false, hasParam = false;
                qint64 param = 0;
                if (p_ < end_ && *p_ == '-' && p_ + 1 < end_ && isDigit(p_[1])) {
                    neg = true;
                    ++p_;
                }
                while (p_ < end_ && isDigit(*p_)) {
                    hasParam = true;
                    if (param < kMaxParam) param = param * 10 + (*p_ - '0');
                    ++p_;
                }
                if (param > kMaxParam) param = kMaxParam;
                if (neg) param = -param;
                if (p_ < end_ && *p_ == ' ') ++p_;
                controlWord(word, hasParam, param);
            } else {
                const char sym = *p_++;
                if (sym == '\'') {
                    if (p_ + 1 < end_ && hexValue(p_[0]) >= 0 && hexValue(p_[1]) >= 0) {
                        const char b = char(hexValue(p_[0]) * 16 + hexValue(p_[1]));
                        p_ += 2;
                        if (ucSkip_ > 0) {
                            --ucSkip_;
                            continue;
                        }
                        addByte(b);
                    }
                } else {
                    controlSymbol(sym);
                }
            }
        } else if (c == '\r' || c == '\n') {
            ++p_;
        } else {
            ++p_;
            if (ucSkip_ > 0) {
                --ucSkip_;
                continue;
            }
            if (st().dest == Dest::Picture) {
                const int v = hexValue(c);
                if (v < 0) continue;
                if (pictHexHalf_ < 0) pictHexHalf_ = v;
                else {
                    pictData_.append(char(pictHexHalf_ * 16 + v));
                    pictHexHalf_ = -1;
                }
                continue;
            }
            if (c == '\t') {
                addUnicode(U'\t');
                continue;
            }
            // A run of plain characters in one go.
            if (st().dest == Dest::Text) {
                const char* s = p_ - 1;
                while (p_ < end_ && *p_ != '\\' && *p_ != '{' && *p_ != '}' && *p_ != '\r' &&
                       *p_ != '\n' && *p_ != '\t')
                    ++p_;
                bytes_.append(s, p_ - s);
                continue;
            }
            addByte(c);
        }
    }
}

void Reader::skipGroup() {
    // Called just after the group's opening brace and its first control word:
    // jump to the matching closing brace without interpreting anything.
    int depth = 1;
    while (p_ < end_) {
        const char c = *p_++;
        if (c == '{') ++depth;
        else if (c == '}') {
            if (--depth == 0) break;
        } else if (c == '\\' && p_ < end_) {
            if (isLetter(*p_)) {
                const char* s = p_;
                while (p_ < end_ && isLetter(*p_)) ++p_;
                const bool isBin = (p_ - s == 3 && std::memcmp(s, "bin", 3) == 0);
                qint64 n = 0;
                bool neg = false;
                if (p_ < end_ && *p_ == '-') {
                    neg = true;
                    ++p_;
                }
                while (p_ < end_ && isDigit(*p_)) {
                    if (n < kMaxParam) n = n * 10 + (*p_ - '0');
                    ++p_;
                }
                if (p_ < end_ && *p_ == ' ') ++p_;
                if (isBin && !neg) p_ += std::min<qint64>(n, end_ - p_);
            } else {
                ++p_;  // escaped brace or backslash
            }
        }
    }
    // The group's state was pushed by groupOpen(); drop it.
    groupClose();
}

void Reader::groupOpen() {
    flushText();
    ucSkip_ = 0;
    if (int(stack_.size()) >= kMaxDepth) {
        ++overflowDepth_;
        warn(QStringLiteral("Groups nested too deeply were read with their parent's formatting."));
        return;
    }
    GroupState g = st();
    // Text of a style, list or colour entry starts a fresh entry.
    if (g.dest == Dest::StyleSheet) {
        g.dest = Dest::StyleEntry;
        g.chr = CharState{};
        g.para = ParaState{};
        styleName_.clear();
        styleNumber_ = 0;
    } else if (g.dest == Dest::FontTable && int(stack_.size()) == fontTableDepth_) {
        // A font's entry. (Groups within it, such as its alternative name,
        // leave the name being read alone.)
        fontName_.clear();
    }
    stack_.push_back(std::move(g));
}

void Reader::groupClose() {
    flushText();
    ucSkip_ = 0;
    skipNextDest_ = false;
    if (overflowDepth_ > 0) {
        --overflowDepth_;
        return;
    }
    if (stack_.size() <= 1) {
        done_ = true;  // the document's closing brace: anything after it is ignored
        return;
    }
    if (stack_.back().target == kNotes && stack_[stack_.size() - 2].target != kNotes &&
        stack_.back().dest == Dest::Text) {
        // The note ends with its group, and its last paragraph with it.
        Target& n = targets_[kNotes];
        if (n.started && !n.pendingBlock) endParagraph();
    }
    GroupState closing = std::move(stack_.back());
    stack_.pop_back();
    switch (closing.dest) {
    case Dest::Picture:
        if (st().dest != Dest::Picture) finishPicture();
        break;
    case Dest::StyleEntry:
        if (st().dest == Dest::StyleSheet && styleNumber_ >= 0) {
            closing.para.tabs.shrink_to_fit();
            styles_[styleNumber_] = StyleDef{closing.chr, closing.para};
        }
        break;
    case Dest::PnDef:
        if (st().dest != Dest::PnDef) {
            st().para.pnKind = closing.para.pnKind;
            st().para.pnLevel = closing.para.pnLevel;
            st().para.pnStart = closing.para.pnStart;
            st().para.pnBefore = closing.para.pnBefore;
            st().para.pnAfter = closing.para.pnAfter;
        }
        break;
    case Dest::PnTextBefore:
        if (st().dest != Dest::PnTextBefore) st().para.pnBefore = destText_;
        break;
    case Dest::PnTextAfter:
        if (st().dest != Dest::PnTextAfter) st().para.pnAfter = destText_;
        break;
    case Dest::LevelText:
        if (st().dest != Dest::LevelText && !listDefs_.empty() && !listDefs_.back().levels.empty())
            setLevelText(listDefs_.back().levels.back(), destText_);
        break;
    case Dest::FontTable:
        // A font's entry ends: its name, when no semicolon ended it.
        if (st().dest == Dest::FontTable && int(stack_.size()) == fontTableDepth_ && curFont_ >= 0 &&
            !fontName_.trimmed().isEmpty() && fonts_[curFont_].name.isEmpty())
            fonts_[curFont_].name = fontName_.trimmed();
        break;
    case Dest::FontAlt:
        if (st().dest != Dest::FontAlt && curFont_ >= 0) {
            QString alt = destText_;
            alt.remove(u';');
            fonts_[curFont_].alt = alt.trimmed();
        }
        break;
    default:
        break;
    }
    while (!shapes_.empty() && shapes_.back().depth > int(stack_.size())) shapes_.pop_back();
    while (!shppicts_.empty() && shppicts_.back().depth > int(stack_.size())) {
        shppictRead_ = picturesInserted_ > shppicts_.back().pictures;
        shppicts_.pop_back();
    }
    // A field ends with its own group.
    while (!fields_.empty() && fields_.back().depth > int(stack_.size())) {
        finishField(int(fields_.size()) - 1);
        fields_.pop_back();
    }
}

void Reader::controlSymbol(char c) {
    if (c == '*') {
        skipNextDest_ = true;
        return;
    }
    if (ucSkip_ > 0) {
        --ucSkip_;
        return;
    }
    switch (c) {
    case '\\': case '{': case '}':
        addByte(c);
        break;
    case '~': addUnicode(0x00A0); break;
    case '-': addUnicode(0x00AD); break;
    case '_': addUnicode(0x2011); break;
    case '\r': case '\n':
        controlWord("par", false, 0);
        break;
    case '|': case ':':
    default:
        break;
    }
}

// ------------------------------------------------------------------ text

void Reader::addByte(char c) { bytes_.append(c); }

void Reader::addUnicode(char32_t c) {
    flushBytes();
    if (c > 0xFFFF) {
        text_.append(QChar::highSurrogate(c));
        text_.append(QChar::lowSurrogate(c));
    } else {
        text_.append(QChar(char16_t(c)));
    }
}

void Reader::flushBytes() {
    if (bytes_.isEmpty()) return;
    codePage().decode(bytes_, text_);
    bytes_.clear();
}

void Reader::flushText() {
    flushBytes();
    if (text_.isEmpty()) return;
    QString s;
    s.swap(text_);
    textToDestination(s);
}

void Reader::textToDestination(const QString& s) {
    GroupState& g = st();
    switch (g.dest) {
    case Dest::Text: {
        if (target().discarding()) return;
        if (g.fieldInst) {
            if (!fields_.empty()) fields_.back().inst += s;
            forgetCharFormat();
            return;
        }
        Target& t = target();
        ensureBlock();
        if (g.chr.hidden) insertHidden(t, s);
        else insertText(t, s);
        if (g.field >= 0 && g.field < int(fields_.size())) fields_[g.field].resultChars += s.size();
        break;
    }
    case Dest::FontTable: {
        const int semi = s.indexOf(u';');
        if (semi < 0) {
            fontName_ += s;
        } else {
            fontName_ += s.left(semi);
            if (curFont_ >= 0 && fonts_[curFont_].name.isEmpty())
                fonts_[curFont_].name = fontName_.trimmed();
            fontName_.clear();
        }
        break;
    }
    case Dest::ColorTable:
        for (QChar c : s) {
            if (c != u';') continue;
            colors_.push_back(colorSet_ ? QColor(red_, green_, blue_) : QColor());
            red_ = green_ = blue_ = 0;
            colorSet_ = false;
        }
        break;
    case Dest::StyleEntry:
        styleName_ += s;
        break;
    case Dest::ShapePropName:
        if (shapePropName_.size() < 64) shapePropName_ += s;
        break;
    case Dest::LevelText: case Dest::PnTextBefore: case Dest::PnTextAfter: case Dest::FontAlt:
        if (destText_.size() < 256) destText_ += s.left(256);
        break;
    default:
        break;
    }
}

// Hidden text is kept as an object of its own kind that takes no room and
// draws nothing (no handler is registered for it), with the text in a
// property: it is not shown, and written back as hidden text.
void Reader::insertHidden(Target& t, const QString& s) {
    QTextCharFormat f = charFormat();
    f.setObjectType(rtfprop::HiddenTextObject);
    // A run that control words split continues the object just before it.
    if (!t.cursor.atBlockStart() && t.doc->characterAt(t.cursor.position() - 1) == QChar::ObjectReplacementCharacter) {
        QTextCursor at(t.doc);
        at.setPosition(t.cursor.position());
        QTextCharFormat before = at.charFormat();
        QTextCharFormat plain = before;
        plain.clearProperty(rtfprop::HiddenText);
        if (before.objectType() == rtfprop::HiddenTextObject && plain == f) {
            before.setProperty(rtfprop::HiddenText, before.stringProperty(rtfprop::HiddenText) + s);
            at.setPosition(t.cursor.position() - 1, QTextCursor::KeepAnchor);
            at.setCharFormat(before);
            return;
        }
    }
    f.setProperty(rtfprop::HiddenText, s);
    t.cursor.insertText(QString(QChar::ObjectReplacementCharacter), f);
}

// ------------------------------------------------------------------ formats

QTextCharFormat Reader::charFormat() {
    const GroupState& g = st();
    if (g.chr == lastChr_ && g.field == lastField_) return lastFmt_;
    const CharState& c = g.chr;
    QTextCharFormat f;
    const int fontNo = c.font >= 0 ? c.font : defaultFont_;
    auto it = fonts_.find(fontNo);
    if (it != fonts_.end() && !it->second.name.isEmpty()) {
        // The font's alternative stands in where the font is missing.
        const FontDef& font = it->second;
        if (!font.alt.isEmpty() && font.alt != font.name) f.setFontFamilies(QStringList{font.name, font.alt});
        else f.setFontFamilies(QStringList{font.name});
    }
    f.setFontPointSize(std::clamp(c.size, 2, 3276) / 2.0);
    if (c.bold) f.setFontWeight(QFont::Bold);
    if (c.italic) f.setFontItalic(true);
    if (c.strike) f.setFontStrikeOut(true);
    if (c.underline) f.setUnderlineStyle(QTextCharFormat::UnderlineStyle(c.underline));
    if (c.vAlign == 1) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (c.vAlign == 2) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (c.caps == 1) f.setFontCapitalization(QFont::AllUppercase);
    else if (c.caps == 2) f.setFontCapitalization(QFont::SmallCaps);
    if (QColor fg = color(c.fg); fg.isValid()) f.setForeground(fg);
    if (QColor bg = color(c.bg); bg.isValid()) f.setBackground(bg);
    if (g.field >= 0 && g.field < int(fields_.size())) {
        const QString inst = fields_[g.field].inst.trimmed();
        if (inst.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) {
            // An inert link: the address is kept, nothing ever opens it by itself.
            QString url = inst.mid(9).trimmed();
            QString anchor;
            if (url.startsWith(QLatin1String("\\l"))) {
                anchor = url.mid(2).trimmed();
                url.clear();
            }
            // A field argument: a word, or quoted text in which \" and \\ stand
            // for a quote and a backslash.
            auto unquote = [](const QString& s) {
                QString out;
                if (!s.startsWith(u'"')) return s.section(u' ', 0, 0);
                for (qsizetype i = 1; i < s.size(); ++i) {
                    const QChar c = s.at(i);
                    if (c == u'\\' && i + 1 < s.size() && (s.at(i + 1) == u'"' || s.at(i + 1) == u'\\')) {
                        out += s.at(++i);
                    } else if (c == u'"') {
                        break;
                    } else {
                        out += c;
                    }
                }
                return out;
            };
            url = url.isEmpty() ? QStringLiteral("#") + unquote(anchor) : unquote(url);
            f.setAnchor(true);
            f.setAnchorHref(url);
        } else if (!inst.isEmpty()) {
            f.setProperty(rtfprop::FieldInstruction, inst);
        }
    }
    lastChr_ = g.chr;
    lastField_ = g.field;
    lastFmt_ = f;
    return f;
}

QTextBlockFormat Reader::blockFormat(const ParaState& p) {
    QTextBlockFormat f;
    switch (p.align) {
    case 1: f.setAlignment(Qt::AlignHCenter); break;
    case 2: f.setAlignment(Qt::AlignRight); break;
    case 3: f.setAlignment(Qt::AlignJustify); break;
    default: f.setAlignment(Qt::AlignLeft); break;
    }
    const bool listed = isListed(p);
    if (listed) {
        // The number at the first-line indent, the text at the left indent
        // (placeListText moves the first line's text on when the number
        // reaches past it).
        const auto [li, fi] = listIndents(p);
        setListIndents(f, twipsToLayout(li), twipsToLayout(fi));
    } else {
        if (p.li) f.setLeftMargin(twipsToLayout(p.li));
        if (p.fi) f.setTextIndent(twipsToLayout(p.fi));
    }
    if (p.ri) f.setRightMargin(twipsToLayout(p.ri));
    if (p.sb) f.setTopMargin(twipsToLayout(p.sb));
    if (p.sa) f.setBottomMargin(twipsToLayout(p.sa));
    if (p.sl != 0) {
        if (p.slmult && p.sl > 0)
            f.setLineHeight(p.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (p.sl > 0)
            f.setLineHeight(twipsToLayout(p.sl), QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(twipsToLayout(-p.sl), QTextBlockFormat::FixedHeight);
    }
    if (p.keep) f.setNonBreakableLines(true);
    if (p.keepn) f.setProperty(rtfprop::KeepWithNext, true);
    if (p.outline >= 0 && p.outline < 9) f.setHeadingLevel(p.outline + 1);
    if (QColor bg = color(p.cbpat); bg.isValid()) {
        f.setBackground(bg);
    } else if (p.shading > 0) {
        // Shading is a percentage of the pattern colour (black when none) over white.
        QColor fg = color(p.cfpat);
        if (!fg.isValid()) fg = Qt::black;
        const double a = std::clamp(p.shading, 0, 10000) / 10000.0;
        f.setBackground(QColor::fromRgbF(1 - a + a * fg.redF(), 1 - a + a * fg.greenF(),
                                         1 - a + a * fg.blueF()));
    }
    if (p.borderSides) {
        f.setProperty(rtfprop::BorderSides, p.borderSides);
        f.setProperty(rtfprop::BorderWidth, p.borderWidth);
        if (QColor c = color(p.borderColor); c.isValid()) f.setProperty(rtfprop::BorderColor, c);
    }
    // RTF measures tab stops from the page's margin, the text layout from
    // where the paragraph's first line starts.
    const double origin = listed ? f.leftMargin() : twipsToLayout(p.li + p.fi);
    QList<QTextOption::Tab> tabs(p.tabs.begin(), p.tabs.end());
    for (QTextOption::Tab& t : tabs) t.position -= origin;
    if (!listed && p.fi < 0 && p.li > 0) {
        // A hanging indent: the left indent is a tab stop too (the layout
        // takes the first stop past the text, so the stops stay in order).
        const double at = twipsToLayout(p.li) - origin;
        auto it = std::find_if(tabs.begin(), tabs.end(), [&](const QTextOption::Tab& t) { return t.position >= at; });
        if (it == tabs.end() || std::abs(it->position - at) > 0.01) {
            tabs.insert(it, QTextOption::Tab(at, QTextOption::LeftTab));
            f.setProperty(rtfprop::HangingIndentTab, at);
        }
    }
    if (!tabs.isEmpty()) f.setTabPositions(tabs);
    if (p.pagebb) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    return f;
}

void Reader::ensureBlock() {
    Target& t = target();
    ensureTables(wantedDepth());
    if (t.pendingBlock) {
        t.cursor.insertBlock(QTextBlockFormat(), charFormat());
        t.pendingBlock = false;
    }
    t.started = true;
}

void Reader::endParagraph(bool cellEnd) {
    flushText();
    Target& t = target();
    if (t.discarding()) {
        t.pendingBlock = false;
        return;
    }
    ensureBlock();
    // The empty paragraph that Qt keeps after a table has no height: an
    // empty paragraph of the file there is one of its own, after it; one
    // whose mark is hidden is Qt's own (written between two tables), and
    // a table right after it stands there.
    bool gap = false;
    if (!cellEnd && t.cursor.block().length() <= 1 && t.cursor.block() == t.afterTable) {
        if (st().chr.hidden) gap = true;
        else t.cursor.insertBlock(QTextBlockFormat(), charFormat());
    }
    const ParaState& p = st().para;
    QTextBlockFormat f = blockFormat(p);
    if (t.breakBefore) {
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        if (t.sectionBefore) markSectionStart(f);
        t.breakBefore = t.sectionBefore = false;
    }
    if (st().target == kNotes && st().note) {
        f.setProperty(rtfprop::FootnoteText, st().note);
        if (st().endnote) f.setProperty(rtfprop::Endnote, true);
    }
    t.cursor.setBlockFormat(f);
    // The paragraph mark's own character format, so an empty paragraph keeps its size.
    // (Not in a table: a cell's first block carries the cell's own marker
    // in its character format, which must not be replaced.)
    if (t.cursor.block().length() <= 1 && t.tables.empty()) t.cursor.setBlockCharFormat(charFormat());
    applyList(t, p);
    placeListText(t, p);
    if (!cellEnd && !gap) t.pendingBlock = true;
}

std::pair<int, int> Reader::listIndents(const ParaState& p) const {
    int li = p.li, fi = p.fi;
    if (p.ls > 0 && p.pnKind == 0)
        if (const ListLevelDef* l = listLevel(p)) {
            if (!p.liSet && l->liSet) li = l->li;
            if (!p.fiSet && l->fiSet) fi = l->fi;
        }
    return {li, fi};
}

void Reader::placeListText(Target& t, const ParaState& p) {
    const QTextBlock b = t.cursor.block();
    if (!b.textList() || !hasOwnListMarker(b.blockFormat())) return;
    const ListLevelDef* level = p.ls > 0 && p.pnKind == 0 ? listLevel(p) : nullptr;
    QTextBlockFormat f = b.blockFormat();
    const double li = f.leftMargin();
    const double width = listMarkerWidth(b);
    double end = li + f.doubleProperty(rtfprop::ListMarkerIndent);
    const int jc = level ? level->jc : 0;
    if (jc == 0) end += width;
    else if (jc == 1) end += width / 2;
    double text = end;
    switch (level ? level->follow : 0) {
    case 1: text = end + QFontMetricsF(listMarkerFormat(b).font()).horizontalAdvance(u' '); break;
    case 2: break;
    default: {
        // A tab: the first stop past the number, the left indent of a
        // hanging indent among them, else the next default stop.
        constexpr double none = 1e12;
        double stop = li > end + 0.01 ? li : none;
        for (const QTextOption::Tab& tab : p.tabs)
            if (tab.position > end + 0.01) stop = std::min(stop, tab.position);
        if (stop == none) {
            const double step = twipsToLayout(defaultTab_);
            stop = (std::floor(end / step + 1e-6) + 1) * step;
        }
        text = stop;
        break;
    }
    }
    // Kept with the list, so that it is written back.
    const int follow = level ? level->follow : 0;
    if (QTextList* l = b.textList(); l && (l->format().intProperty(rtfprop::ListNumberAlign) != jc ||
                                           l->format().intProperty(rtfprop::ListNumberFollow) != follow)) {
        QTextListFormat lf = l->format();
        if (jc) lf.setProperty(rtfprop::ListNumberAlign, jc);
        if (follow) lf.setProperty(rtfprop::ListNumberFollow, follow);
        l->setFormat(lf);
    }
    const double indent = text - li;
    if (std::abs(indent - f.textIndent()) < 0.01) return;
    // The tab stops count from where the first line starts.
    QList<QTextOption::Tab> tabs = f.tabPositions();
    for (QTextOption::Tab& tab : tabs) tab.position -= indent - f.textIndent();
    f.setTabPositions(tabs);
    f.setTextIndent(indent);
    t.cursor.setBlockFormat(f);
}

// The first paragraph of a later section: its page set-up and its own
// headers and footers, when it has some.
void Reader::markSectionStart(QTextBlockFormat& f) {
    f.setProperty(rtfprop::SectionBreakBefore, true);
    setSectionPageOf(f, finishedSection(nextSection_));
    if (nextSectionParts_) f.setProperty(rtfprop::SectionHeaderFooter, nextSectionParts_);
}

const ListLevelDef* Reader::listLevel(const ParaState& p) const {
    const int level = std::clamp(p.ilvl, 0, 8);
    auto o = overrides_.find(p.ls);
    const int id = o != overrides_.end() ? o->second : -1;
    for (const ListDef& d : listDefs_) {
        if (d.id != id && !(id == -1 && &d == &listDefs_.front())) continue;
        return level < int(d.levels.size()) ? &d.levels[level] : nullptr;
    }
    return nullptr;
}

// Text in the Symbol font names its characters by that font's own code
// ("\\'b7" is its bullet): a bullet so written becomes the bullet character
// in the text's other letters, so that it reads, copies and prints to PDF as
// "•" and not as the middle dot "·" that the byte names elsewhere (or as
// nothing, which the Symbol font's own bullet copies out as).
void Reader::insertText(Target& t, const QString& s) {
    const int fontNo = st().chr.font >= 0 ? st().chr.font : defaultFont_;
    const auto font = fonts_.find(fontNo);
    const bool symbol = font != fonts_.end() && font->second.name.startsWith(QLatin1String("Symbol"), Qt::CaseInsensitive);
    auto isBullet = [](QChar c) { return c == QChar(0x00B7) || c == QChar(0xF0B7) || c == QChar(0x2022); };
    if (!symbol || std::none_of(s.cbegin(), s.cend(), isBullet)) {
        t.cursor.insertText(s, charFormat());
        return;
    }
    QTextCharFormat bulletFormat = charFormat();
    bulletFormat.clearProperty(QTextFormat::FontFamilies);
    bulletFormat.clearProperty(QTextFormat::FontFamily);
    if (const auto plain = fonts_.find(defaultFont_);
        plain != fonts_.end() && plain->first != fontNo && !plain->second.name.isEmpty() && !symbolFont(plain->first))
        bulletFormat.setFontFamilies(QStringList{plain->second.name});
    qsizetype from = 0;
    for (qsizetype i = 0; i <= s.size(); ++i) {
        if (i < s.size() && !isBullet(s.at(i))) continue;
        if (i > from) t.cursor.insertText(s.mid(from, i - from), charFormat());
        if (i < s.size()) t.cursor.insertText(QString(QChar(0x2022)), bulletFormat);
        from = i + 1;
    }
}

bool Reader::symbolFont(int font) const {
    const auto it = fonts_.find(font);
    if (it == fonts_.end()) return false;
    if (it->second.charset == 2) return true;   // the symbol character set
    for (const char* name : {"Symbol", "Wingdings", "Webdings"})
        if (it->second.name.startsWith(QLatin1String(name), Qt::CaseInsensitive)) return true;
    return false;
}

void Reader::applyList(Target& t, const ParaState& p) {
    if (p.ls > 0 && isListed(p)) {
        const int level = std::clamp(p.ilvl, 0, 8);
        // The levels under this one count from 1 again after it, as under
        // each parent step.
        t.lists.erase(t.lists.upper_bound(std::make_pair(p.ls, level)), t.lists.lower_bound(std::make_pair(p.ls + 1, 0)));
        auto key = std::make_pair(p.ls, level);
        auto it = t.lists.find(key);
        if (it != t.lists.end() && it->second && it->second->count() > 0) {
            it->second->add(t.cursor.block());
            return;
        }
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::ListDisc);
        if (const ListLevelDef* ld = listLevel(p)) {
            lf.setStyle(styleOfNfc(ld->nfc));
            if (ld->start != 1) lf.setProperty(rtfprop::ListStart, ld->start);
            if (ld->numberText && lf.style() != QTextListFormat::ListDisc) {
                lf.setNumberPrefix(ld->prefix);
                lf.setNumberSuffix(ld->suffix);
            } else if (lf.style() == QTextListFormat::ListDisc) {
                const auto [style, bullet] = bulletOf(ld->bullet, symbolFont(ld->font));
                lf.setStyle(style);
                if (!bullet.isEmpty()) lf.setProperty(rtfprop::ListBullet, bullet);
            }
        }
        lf.setIndent(level + 1);
        t.lists[key] = t.cursor.createList(lf);
        return;
    }
    if (p.pnKind != 0) {
        // (Deeper levels, of whatever kind, count anew under this paragraph.)
        for (auto it = t.pnLists.begin(); it != t.pnLists.end();)
            it = it->first.second > p.pnLevel ? t.pnLists.erase(it) : std::next(it);
        auto key = std::make_pair(p.pnKind, p.pnLevel);
        auto it = t.pnLists.find(key);
        if (it != t.pnLists.end() && it->second && it->second->count() > 0) {
            it->second->add(t.cursor.block());
            return;
        }
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::Style(p.pnKind));
        if (p.pnStart != 1) lf.setProperty(rtfprop::ListStart, p.pnStart);
        if (p.pnKind != QTextListFormat::ListDisc) {
            // The number alone unless the numbering gives text around it.
            lf.setNumberPrefix(p.pnBefore);
            lf.setNumberSuffix(p.pnAfter);
        }
        lf.setIndent(std::clamp(p.pnLevel, 1, 9));
        t.pnLists[key] = t.cursor.createList(lf);
        return;
    }
    t.pnLists.clear();  // old-style numbering restarts after an unnumbered paragraph
}

} // namespace tsl::richtext::rtf_read

namespace tsl::richtext {

using rtf_read::Reader;

// ------------------------------------------------------------------ entry points

bool looksLikeRtf(const QByteArray& data) {
    qsizetype i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\r' || data[i] == '\n' || data[i] == '\t'))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

RtfReadResult readRtf(const QByteArray& data, RichDocument& doc) {
    return readRtf(data, doc, RtfReadLimits{});
}

RtfReadResult readRtf(const QByteArray& data, RichDocument& doc, const RtfReadLimits& limits) {
    if (!looksLikeRtf(data)) {
        RtfReadResult r;
        r.ok = false;
        r.error = QStringLiteral("The text is not an RTF document.");
        return r;
    }
    Reader reader(data, doc, limits);
    return reader.run();
}

RtfReadResult readRtfText(const QString& text, RichDocument& doc) {
    return readRtf(platform::toAnsi(text), doc);
}

void readPlainText(const QByteArray& data, RichDocument& doc) {
    doc.clear();
    QString text = platform::fromUtf8OrAnsi(data);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    doc.body()->setUndoRedoEnabled(false);
    doc.body()->setPlainText(text);
    doc.body()->setUndoRedoEnabled(true);
}

RtfReadResult readRichTextFile(const QString& path, RichDocument& doc) {
    RtfReadResult r;
    // A database this process has open is no document, and only its engine
    // reads its files.
    if (platform::isOpenDatabaseFile(path)) {
        r.ok = false;
        r.error = QStringLiteral("The file \"%1\" is the database's own file.").arg(path);
        return r;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.ok = false;
        r.error = QStringLiteral("The file \"%1\" cannot be read.").arg(path);
        return r;
    }
    const QByteArray data = f.readAll();
    if (looksLikeRtf(data)) return readRtf(data, doc);
    readPlainText(data, doc);
    return r;
}

} // namespace tsl::richtext
