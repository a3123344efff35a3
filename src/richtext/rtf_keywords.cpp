/*
 * Turns each RTF control word into a change of the reader's state. controlWord looks the word up
 * in a table that is built once, packs its parameter into a Word, and either runs the entry's
 * handler or skips the destination. The handlers change the current group's state through st(), or
 * the reader's document-wide state (fonts, colours, lists, sections, table row definitions), or
 * call the helper functions at the end of the file. Some of these words take effect only through
 * state that earlier words left behind. Examples are border_ set by a border word before \brdrw,
 * tabKind set before \tx, and the pending cell set before \cellx.
 */
#include "richtext/rtf_reader_state.h"

namespace tsl::richtext::rtf_read {

// ------------------------------------------------------------------ control words

void Reader::controlWord(const QByteArray& name, bool hasParam, qint64 param) {
    // The lookup uses a string_view over the QByteArray's bytes, so no std::string is built for
    // each word; kw stays null for a word the table does not have.
    const Keyword* kw = nullptr;
    if (auto it = keywords().find(std::string_view(name.constData(), size_t(name.size()))); it != keywords().end())
        kw = &it->second;
    Word w{name};
    w.hasParam = hasParam;
    // The parameter is clamped before the narrowing to int on the next line, so a huge value such
    // as 99999999999 becomes ±kMaxParam rather than wrapping.
    w.param = std::clamp<qint64>(param, -kMaxParam, kMaxParam);
    w.n = int(w.param);
    // A toggle with no parameter or a nonzero one means on; only an explicit 0, as in \b0, turns
    // it off.
    w.on = !hasParam || param != 0;
    // The \* flag applies only to the control word right after it, so it is read here and cleared
    // at once.
    w.starred = skipNextDest_;
    skipNextDest_ = false;
    // A control word ends the fallback characters after \u.
    ucSkip_ = 0;

    // Inside a picture only the words flagged as picture words or as allowed in pictures run. Any
    // other word is ignored, or skipped with its group when starred. Pending text is not flushed
    // on this path.
    if (st().dest == Dest::Picture) {
        if (kw && (kw->flags & (Keyword::PictureWord | Keyword::InPicture))) kw->run(*this, w);
        else if (w.starred) skipDestination();
        return;
    }
    // A \* destination we do not know is skipped; known ones are read.
    if (!kw) {
        // An unknown word without \* is simply dropped, and its group's contents are still read.
        if (w.starred) skipDestination();
        return;
    }
    if (!(kw->flags & Keyword::KeepsText)) flushText();
    // Picture words such as \picw are flushed past but not run when they appear outside a picture.
    if (kw->flags & Keyword::PictureWord) return;  // outside a picture
    kw->run(*this, w);
}

// Each control word the reader knows, with what it does. Words of the
// current group's state change st(); the rest call the reader's functions.
const Reader::KeywordTable& Reader::keywords() {
    using W = const Word&;
    using R = Reader&;
    // Flag value for the entries that only mean something inside \pict.
    constexpr int pictureWord = Keyword::PictureWord;
    // Built by an immediately invoked lambda into a function-local static, so the table is made
    // once on first use.
    static const KeywordTable table = [] {
        // Each entry pairs a name with a Keyword holding the handler and optional flags; handlers
        // get the reader and the decoded Word.
        const std::pair<const char*, Keyword> items[] = {
            // ---- destinations
            {"rtf", {[](R, W) {}}},
            {"fonttbl", {[](R r, W) { r.st().dest = Dest::FontTable; r.fontTableDepth_ = int(r.stack_.size()); }}},
            {"falt", {[](R r, W) {
                 // \falt is read only inside the font table. destText_ is cleared so the alternate
                 // name collects fresh.
                 if (r.st().dest != Dest::FontTable) return r.skipDestination();
                 r.st().dest = Dest::FontAlt;
                 r.destText_.clear();
             }}},
            {"colortbl", {[](R r, W) { r.st().dest = Dest::ColorTable; r.colors_.clear(); }}},
            {"stylesheet", {[](R r, W) { r.st().dest = Dest::StyleSheet; }}},
            {"info", {[](R r, W) { r.skipDestination(); }}},
            {"pntext", {[](R r, W) { r.skipDestination(); }}},  // numbers as text, for readers without lists
            {"listtext", {[](R r, W) { r.skipDestination(); }}},
            {"listtable", {[](R r, W) { r.st().dest = Dest::ListTable; }}},
            {"list", {[](R r, W) {
                 // A \list outside the list table is ignored rather than skipped, so its contents
                 // are read in the current destination.
                 if (r.st().dest != Dest::ListTable) return;
                 r.st().dest = Dest::List;
                 r.listDefs_.push_back(ListDef{});
             }}},
            {"listlevel", {[](R r, W) {
                 // At most nine levels are kept per list. For a tenth \listlevel the destination
                 // still becomes ListLevel but no level is added, so its words change the ninth
                 // level that currentLevel returns.
                 if (r.st().dest != Dest::List || r.listDefs_.empty()) return r.skipDestination();
                 r.st().dest = Dest::ListLevel;
                 if (r.listDefs_.back().levels.size() < 9) r.listDefs_.back().levels.push_back(ListLevelDef{});
             }}},
            {"listoverridetable", {[](R r, W) { r.st().dest = Dest::ListOverrideTable; }}},
            {"listoverride", {[](R r, W) {
                 if (r.st().dest != Dest::ListOverrideTable) return;
                 r.st().dest = Dest::ListOverride;
                 // Zero means not yet seen for both values; the mapping from \ls to list id is
                 // made by whichever of \listid and \ls comes second.
                 r.overrideListId_ = r.overrideLs_ = 0;
             }}},
            {"listid", {[](R r, W w) {
                 // Inside a \list the id names the list just pushed by \list.
                 if (r.st().dest == Dest::List && !r.listDefs_.empty()) {
                     r.listDefs_.back().id = w.n;
                 } else if (r.st().dest == Dest::ListOverride) {
                     r.overrideListId_ = w.n;
                     // An id or \ls of 0 never makes a mapping, because 0 is taken as unset here
                     // and in \ls.
                     if (r.overrideLs_) r.overrides_[r.overrideLs_] = w.n;
                 }
             }}},
            {"levelnfc", {[](R r, W w) { if (ListLevelDef* l = r.currentLevel()) l->nfc = w.n; }}},
            {"levelnfcn", {[](R r, W w) { if (ListLevelDef* l = r.currentLevel()) l->nfc = w.n; }}},
            {"levelstartat", {[](R r, W w) { if (ListLevelDef* l = r.currentLevel()) l->start = w.n; }}},
            {"leveljc", {[](R r, W w) { if (ListLevelDef* l = r.currentLevel()) l->jc = std::clamp(w.n, 0, 2); }}},
            {"leveljcn", {[](R r, W w) { if (ListLevelDef* l = r.currentLevel()) l->jc = std::clamp(w.n, 0, 2); }}},
            {"levelfollow", {[](R r, W w) { if (ListLevelDef* l = r.currentLevel()) l->follow = std::clamp(w.n, 0, 2); }}},
            {"leveltext", {[](R r, W) {
                 // Level text is collected only inside a list level; elsewhere its group is
                 // skipped.
                 if (r.st().dest != Dest::ListLevel) return r.skipDestination();
                 r.st().dest = Dest::LevelText;
                 r.destText_.clear();
             }}},
            // The number's place is known from the level text itself.
            {"levelnumbers", {[](R r, W) { r.skipDestination(); }}},
            {"pntxta", {[](R r, W) { r.st().dest = Dest::PnTextAfter; r.destText_.clear(); }}},
            {"pntxtb", {[](R r, W) { r.st().dest = Dest::PnTextBefore; r.destText_.clear(); }}},
            {"pn", {[](R r, W) {
                 // A bare \pn defaults to decimal numbering, but keeps a kind set earlier, such as
                 // the disc from \pnlvlblt.
                 r.st().dest = Dest::PnDef;
                 if (r.st().para.pnKind == 0) r.st().para.pnKind = QTextListFormat::ListDecimal;
             }}},
            {"field", {[](R r, W) {
                 // Fields are recorded only in body text. The last value stores the stack depth,
                 // so the field can be matched with the group that opened it.
                 if (r.st().dest != Dest::Text) return;
                 r.fields_.push_back(Field{QString(), r.st().target, 0, int(r.stack_.size())});
                 // A field right after another takes the other's place in the
                 // list: the format kept for that one is not this one's.
                 r.forgetCharFormat();
             }}},
            {"fldinst", {[](R r, W) {
                 // Instructions are read only when a \field is open; otherwise the group is
                 // skipped so its text does not appear.
                 if (r.fields_.empty() || r.st().dest != Dest::Text) return r.skipDestination();
                 r.st().fieldInst = true;
             }}},
            {"fldrslt", {[](R r, W) {
                 if (r.fields_.empty() || r.st().dest != Dest::Text) return;
                 r.st().fieldInst = false;
                 // The result group points at the newest field, by index into fields_.
                 r.st().field = int(r.fields_.size()) - 1;
             }}},
            {"header", {[](R r, W) { r.headerFooter(1, false); }}},
            {"headerr", {[](R r, W) { r.headerFooter(1, false); }}},
            {"headerl", {[](R r, W) { r.headerFooter(1, true); }}},
            {"headerf", {[](R r, W) { r.headerFooter(3, false); }}},
            {"footer", {[](R r, W) { r.headerFooter(2, false); }}},
            {"footerr", {[](R r, W) { r.headerFooter(2, false); }}},
            {"footerl", {[](R r, W) { r.headerFooter(2, true); }}},
            {"footerf", {[](R r, W) { r.headerFooter(4, false); }}},
            {"footnote", {[](R r, W) { r.footnote(); }}},
            {"ftnalt", {[](R r, W) { if (r.st().target == kNotes) r.st().endnote = true; }}},
            {"chftn", {[](R r, W) { r.noteNumber(); }}},

            // ---- pictures and shapes. Writers give a shape's picture twice:
            // as the shape's own (\shppict, or the "pib" property of a \shp)
            // and as a fallback for readers that know no shapes (\nonshppict,
            // \shprslt). The fallback is read only when the shape gave no picture.
            {"pict", {[](R r, W) { r.startPicture(); }}},
            {"shppict", {[](R r, W) {
                 // The mark stores the group depth and the number of pictures inserted so far.
                 // shppictRead_ is cleared so that \nonshppict can tell whether this shape picture
                 // delivered one.
                 if (r.st().dest != Dest::Text) return;
                 r.shppicts_.push_back(PictureMark{int(r.stack_.size()), r.picturesInserted_, {}});
                 r.shppictRead_ = false;
             }}},
            {"nonshppict", {[](R r, W) {
                 // The fallback is skipped only when the flag says the preceding \shppict gave a
                 // picture; the flag is consumed so the next pair starts fresh.
                 if (!r.shppictRead_) return;
                 r.shppictRead_ = false;
                 r.skipDestination();
             }}},
            {"shp", {[](R r, W) {
                 // Records the depth and picture count at the shape's start; \shprslt compares
                 // against that count.
                 if (r.st().dest == Dest::Text) r.shapes_.push_back(PictureMark{int(r.stack_.size()), r.picturesInserted_, {}});
             }}},
            {"shpinst", {[](R r, W) {
                 // Shape instructions are read only from body text.
                 if (r.st().dest != Dest::Text) return r.skipDestination();
                 r.st().dest = Dest::ShapeInst;
             }}},
            {"shprslt", {[](R r, W) {
                 // When a picture was inserted since the latest \shp began, the shape's result
                 // group is a duplicate and is skipped. If the shape gave none, the result is
                 // read.
                 if (!r.shapes_.empty() && r.picturesInserted_ > r.shapes_.back().pictures) r.skipDestination();
             }}},
            {"shpleft", {[](R r, W w) { r.shapeWord(&ShapeBox::left, w.n); }}},
            {"shptop", {[](R r, W w) { r.shapeWord(&ShapeBox::top, w.n); }}},
            {"shpright", {[](R r, W w) { r.shapeWord(&ShapeBox::right, w.n); }}},
            {"shpbottom", {[](R r, W w) { r.shapeWord(&ShapeBox::bottom, w.n); }}},
            {"sp", {[](R r, W) {
                 // Properties are read only inside \shpinst; the name buffer is cleared for the
                 // \sn that follows.
                 if (r.st().dest != Dest::ShapeInst) return r.skipDestination();
                 r.st().dest = Dest::ShapeProp;
                 r.shapePropName_.clear();
             }}},
            {"sn", {[](R r, W) {
                 // The \sn group collects the property's name into shapePropName_, which \sv then
                 // checks.
                 if (r.st().dest != Dest::ShapeProp) return r.skipDestination();
                 r.st().dest = Dest::ShapePropName;
             }}},
            // The value of the picture property holds the shape's picture;
            // others are of no use here.
            {"sv", {[](R r, W) {
                 // Only the "pib" property is read; its name is compared after trimming
                 // whitespace.
                 if (r.st().dest != Dest::ShapeProp || r.shapePropName_.trimmed() != QLatin1String("pib"))
                     return r.skipDestination();
                 // The value group is read as body text, so its \pict is handled like any other.
                 // The shapePicture flag marks it as the shape's own picture.
                 r.st().dest = Dest::Text;
                 r.st().shapePicture = true;
             }}},
            {"shptxt", {[](R r, W) { r.skipDestination(); }}},
            {"pngblip", {[](R r, W w) { r.pictureKind(PictKind::Png, w); }, pictureWord}},
            {"jpegblip", {[](R r, W w) { r.pictureKind(PictKind::Jpeg, w); }, pictureWord}},
            {"emfblip", {[](R r, W w) { r.pictureKind(PictKind::Emf, w); }, pictureWord}},
            {"wmetafile", {[](R r, W w) { r.pictureKind(PictKind::Wmf, w); }, pictureWord}},
            {"macpict", {[](R r, W w) { r.pictureKind(PictKind::Mac, w); }, pictureWord}},
            {"pmmetafile", {[](R r, W w) { r.pictureKind(PictKind::Pm, w); }, pictureWord}},
            {"wbitmap", {[](R r, W w) { r.pictureKind(PictKind::Wbitmap, w); }, pictureWord}},
            {"dibitmap", {[](R r, W w) {
                 // Unlike the other kinds, the name kept includes the parameter; for example
                 // \dibitmap0 gives "dibitmap0".
                 r.pictKind_ = PictKind::Dib;
                 r.pictKindName_ = w.name + QByteArray::number(w.n);
             }, pictureWord}},
            {"picw", {[](R r, W w) { r.picw_ = w.n; }, pictureWord}},
            {"pich", {[](R r, W w) { r.pich_ = w.n; }, pictureWord}},
            {"picwgoal", {[](R r, W w) { r.picwgoal_ = w.n; }, pictureWord}},
            {"pichgoal", {[](R r, W w) { r.pichgoal_ = w.n; }, pictureWord}},
            {"picscalex", {[](R r, W w) { r.scalex_ = w.n; }, pictureWord}},
            {"picscaley", {[](R r, W w) { r.scaley_ = w.n; }, pictureWord}},
            {"bin", {[](R r, W w) { r.pictureData(w); }, Keyword::InPicture}},

            // ---- the document
            {"ansicpg", {[](R r, W w) { if (w.n > 0) r.docCodePage_ = w.n; }}},
            {"ansi", {[](R r, W) { r.docCodePage_ = 1252; }}},
            {"mac", {[](R r, W) { r.docCodePage_ = 10000; }}},
            {"pc", {[](R r, W) { r.docCodePage_ = 437; }}},
            {"pca", {[](R r, W) { r.docCodePage_ = 850; }}},
            {"deff", {[](R r, W w) { r.defaultFont_ = w.n; }}},
            {"deftab", {[](R r, W w) { if (w.n >= 20) r.defaultTab_ = std::min(w.n, kMaxLength); }}},
            {"uc", {[](R r, W w) { r.st().uc = std::clamp(w.n, 0, 10); }}},
            {"u", {[](R r, W w) {
                 // Bytes waiting for code-page decoding are decoded first, so the Unicode
                 // character lands after them in order.
                 r.flushBytes();
                 int v = w.n;
                 // RTF writes code points above 32767 as negative numbers; for example -4064 +
                 // 65536 gives 61472. A value of 0, or one outside 16 bits, is not appended.
                 if (v < 0) v += 65536;
                 const Dest d = r.st().dest;
                 // The character is kept only in destinations that collect text; elsewhere it is
                 // dropped, but its fallback characters are still skipped.
                 if (w.hasParam && v > 0 && v <= 0xFFFF &&
                     (d == Dest::Text || d == Dest::FontTable || d == Dest::FontAlt || d == Dest::StyleEntry ||
                      d == Dest::LevelText || d == Dest::PnTextBefore || d == Dest::PnTextAfter))
                     r.text_.append(QChar(char16_t(v)));
                 r.ucSkip_ = r.st().uc;
             }, Keyword::KeepsText}},
            // Document-wide page set-up: the default of every section.
            {"paperw", {[](R r, W w) { if (w.n > 0) r.docPage(&PageSetup::paperWidth, w.n); }}},
            {"paperh", {[](R r, W w) { if (w.n > 0) r.docPage(&PageSetup::paperHeight, w.n); }}},
            {"margl", {[](R r, W w) { r.docPage(&PageSetup::marginLeft, w.n); }}},
            {"margr", {[](R r, W w) { r.docPage(&PageSetup::marginRight, w.n); }}},
            {"margt", {[](R r, W w) { r.docPage(&PageSetup::marginTop, w.n); }}},
            {"margb", {[](R r, W w) { r.docPage(&PageSetup::marginBottom, w.n); }}},
            {"landscape", {[](R r, W) {
                 // The setting becomes the default for later sections; while still in the first
                 // section it also goes straight to the document's page.
                 r.docDefaults_.landscape = true;
                 if (r.inFirstSection_) r.doc_.page.landscape = true;
             }}},
            // The section's own: the first section's is the document's page,
            // a later one's goes with the paragraph where it starts.
            {"sectd", {[](R r, W) { if (!r.inFirstSection_) r.nextSection_ = r.docDefaults_; }}},
            {"lndscpsxn", {[](R r, W) { r.sectionPage().landscape = true; }}},
            {"pgwsxn", {[](R r, W w) { if (w.n > 0) r.sectionPage().paperWidth = w.n; }}},
            {"pghsxn", {[](R r, W w) { if (w.n > 0) r.sectionPage().paperHeight = w.n; }}},
            {"marglsxn", {[](R r, W w) { r.sectionPage().marginLeft = w.n; }}},
            {"margrsxn", {[](R r, W w) { r.sectionPage().marginRight = w.n; }}},
            {"margtsxn", {[](R r, W w) { r.sectionPage().marginTop = w.n; }}},
            {"margbsxn", {[](R r, W w) { r.sectionPage().marginBottom = w.n; }}},
            {"titlepg", {[](R r, W) { r.sectionPage().titlePage = true; }}},
            {"headery", {[](R r, W w) { r.sectionPage().headerDistance = w.n; }}},
            {"footery", {[](R r, W w) { r.sectionPage().footerDistance = w.n; }}},
            {"sect", {[](R r, W) { r.sectionBreak(); }}},
            {"page", {[](R r, W) { r.pageBreak(); }}},

            // ---- fonts, colours, styles
            {"f", {[](R r, W w) {
                 // A list level's font is its number's or bullet's.
                 if ((r.st().dest == Dest::ListLevel || r.st().dest == Dest::LevelText) && !r.listDefs_.empty() &&
                     !r.listDefs_.back().levels.empty())
                     r.listDefs_.back().levels.back().font = w.n;
                 // In a list level the font goes both to the level and to the character state;
                 // only the font table treats \f as a font definition.
                 if (r.st().dest != Dest::FontTable) {
                     r.st().chr.font = w.n;
                     return;
                 }
                 // curFont_ selects the entry that \fcharset and \cpg then fill. Touching
                 // fonts_[w.n] gives the number an entry even when no other word follows.
                 r.curFont_ = w.n;
                 r.fonts_[w.n];
             }}},
            {"fcharset", {[](R r, W w) { if (FontDef* f = r.currentFont()) f->charset = w.n; }}},
            {"cpg", {[](R r, W w) { if (FontDef* f = r.currentFont()) f->cpg = w.n; }}},
            {"red", {[](R r, W w) { r.red_ = std::clamp(w.n, 0, 255); r.colorSet_ = true; }}},
            {"green", {[](R r, W w) { r.green_ = std::clamp(w.n, 0, 255); r.colorSet_ = true; }}},
            {"blue", {[](R r, W w) { r.blue_ = std::clamp(w.n, 0, 255); r.colorSet_ = true; }}},
            {"s", {[](R r, W w) {
                 // Inside a stylesheet entry \s names the entry; elsewhere it applies that style's
                 // paragraph and character state, and an unknown number does nothing.
                 GroupState& g = r.st();
                 if (g.dest == Dest::StyleEntry) {
                     r.styleNumber_ = w.n;
                 } else if (auto it = r.styles_.find(w.n); it != r.styles_.end()) {
                     // The table membership is saved and restored around the copy, so a style
                     // applied inside a cell does not take the paragraph out of its table.
                     const bool intbl = g.para.intbl;
                     const int itap = g.para.itap;
                     g.para = it->second.para;
                     g.para.intbl = intbl;
                     g.para.itap = itap;
                     g.chr = it->second.chr;
                 }
             }}},
            // Character and table styles are not applied.
            {"cs", {[](R r, W) { if (r.st().dest == Dest::StyleEntry) r.styleNumber_ = -1; }}},
            {"ds", {[](R r, W) { if (r.st().dest == Dest::StyleEntry) r.styleNumber_ = -1; }}},
            {"ts", {[](R r, W) { if (r.st().dest == Dest::StyleEntry) r.styleNumber_ = -1; }}},

            // ---- characters
            {"plain", {[](R r, W) { r.st().chr = CharState{}; }}},
            {"b", {[](R r, W w) { r.st().chr.bold = w.on; }}},
            {"i", {[](R r, W w) { r.st().chr.italic = w.on; }}},
            {"ul", {[](R r, W w) { r.st().chr.underline = w.on ? QTextCharFormat::SingleUnderline : 0; }}},
            {"uld", {[](R r, W w) { r.st().chr.underline = w.on ? QTextCharFormat::DotLine : 0; }}},
            {"uldash", {[](R r, W w) { r.st().chr.underline = w.on ? QTextCharFormat::DashUnderline : 0; }}},
            {"uldashd", {[](R r, W w) { r.st().chr.underline = w.on ? QTextCharFormat::DashUnderline : 0; }}},
            {"uldashdd", {[](R r, W w) { r.st().chr.underline = w.on ? QTextCharFormat::DashUnderline : 0; }}},
            {"uldb", {[](R r, W w) { r.st().chr.underline = w.on ? QTextCharFormat::SingleUnderline : 0; }}},
            {"ulth", {[](R r, W w) { r.st().chr.underline = w.on ? QTextCharFormat::SingleUnderline : 0; }}},
            {"ulw", {[](R r, W w) { r.st().chr.underline = w.on ? QTextCharFormat::SingleUnderline : 0; }}},
            {"ulwave", {[](R r, W w) { r.st().chr.underline = w.on ? QTextCharFormat::WaveUnderline : 0; }}},
            {"ulnone", {[](R r, W) { r.st().chr.underline = 0; }}},
            {"strike", {[](R r, W w) { r.st().chr.strike = w.on; }}},
            {"striked", {[](R r, W w) { r.st().chr.strike = w.on; }}},
            {"super", {[](R r, W) { r.st().chr.vAlign = 1; }}},
            {"sub", {[](R r, W) { r.st().chr.vAlign = 2; }}},
            {"nosupersub", {[](R r, W) { r.st().chr.vAlign = 0; }}},
            {"up", {[](R r, W w) { r.st().chr.vAlign = w.n > 0 ? 1 : 0; }}},
            {"dn", {[](R r, W w) { r.st().chr.vAlign = w.n > 0 ? 2 : 0; }}},
            {"fs", {[](R r, W w) { if (w.n > 0) r.st().chr.size = w.n; }}},
            {"cf", {[](R r, W w) { r.st().chr.fg = w.n; }}},
            {"cb", {[](R r, W w) { r.st().chr.bg = w.n; }}},
            {"chcbpat", {[](R r, W w) { r.st().chr.bg = w.n; }}},
            {"highlight", {[](R r, W w) { r.st().chr.bg = w.n; }}},
            {"v", {[](R r, W w) { r.st().chr.hidden = w.on; }}},
            {"caps", {[](R r, W w) { r.st().chr.caps = w.on ? 1 : 0; }}},
            {"scaps", {[](R r, W w) { r.st().chr.caps = w.on ? 2 : 0; }}},

            // ---- paragraphs
            {"pard", {[](R r, W) {
                 // border_ is cleared too, so a later \brdrw or \brdrcf cannot change a border
                 // from the previous paragraph.
                 r.st().para = ParaState{};
                 r.border_ = BNone;
             }}},
            {"par", {[](R r, W) { if (r.st().dest == Dest::Text && !r.st().fieldInst) r.endParagraph(); }}},
            {"ql", {[](R r, W) { r.st().para.align = 0; }}},
            {"qc", {[](R r, W) { r.st().para.align = 1; }}},
            {"qr", {[](R r, W) { r.st().para.align = 2; }}},
            {"qj", {[](R r, W) { r.st().para.align = 3; }}},
            {"qd", {[](R r, W) { r.st().para.align = 3; }}},
            {"li", {[](R r, W w) { r.leftIndent(w.n); }}},
            {"lin", {[](R r, W w) { r.leftIndent(w.n); }}},
            {"ri", {[](R r, W w) { r.st().para.ri = length(w.n); }}},
            {"rin", {[](R r, W w) { r.st().para.ri = length(w.n); }}},
            {"fi", {[](R r, W w) {
                 // Inside a list level the indent belongs to the level; the Set flag records that
                 // it was given, so it is not taken as a default 0.
                 if (ListLevelDef* l = r.currentLevel()) {
                     l->fi = length(w.n);
                     l->fiSet = true;
                     return;
                 }
                 // Outside a list level the indent belongs to the paragraph, and fiSet is set for
                 // the same reason.
                 r.st().para.fi = length(w.n);
                 r.st().para.fiSet = true;
             }}},
            {"sb", {[](R r, W w) { r.st().para.sb = length(w.n); }}},
            {"sa", {[](R r, W w) { r.st().para.sa = length(w.n); }}},
            {"sl", {[](R r, W w) { r.st().para.sl = !w.hasParam || w.n == 1000 ? 0 : length(w.n); }}},
            {"slmult", {[](R r, W w) { r.st().para.slmult = w.on; }}},
            {"keep", {[](R r, W w) { r.st().para.keep = w.on; }}},
            {"keepn", {[](R r, W w) { r.st().para.keepn = w.on; }}},
            {"pagebb", {[](R r, W w) { r.st().para.pagebb = w.on; }}},
            {"intbl", {[](R r, W) { r.st().para.intbl = true; }}},
            {"itap", {[](R r, W w) {
                 // \itap0 also clears intbl, so the paragraph leaves the table.
                 r.st().para.itap = w.n;
                 r.st().para.intbl = w.n > 0;
             }}},
            {"ls", {[](R r, W w) {
                 // The list number is always kept for the paragraph; inside a list override it
                 // also takes part in the \ls-to-id mapping described at \listid.
                 r.st().para.ls = w.n;
                 if (r.st().dest != Dest::ListOverride) return;
                 r.overrideLs_ = w.n;
                 if (r.overrideListId_) r.overrides_[w.n] = r.overrideListId_;
             }}},
            {"ilvl", {[](R r, W w) { r.st().para.ilvl = w.n; }}},
            {"outlinelevel", {[](R r, W w) { r.st().para.outline = w.n; }}},
            {"cbpat", {[](R r, W w) { r.st().para.cbpat = w.n; }}},
            {"cfpat", {[](R r, W w) { r.st().para.cfpat = w.n; }}},
            {"shading", {[](R r, W w) { r.st().para.shading = w.n; }}},
            {"brdrt", {[](R r, W) { r.paraBorder(BParaTop, 1); }}},
            {"brdrb", {[](R r, W) { r.paraBorder(BParaBottom, 2); }}},
            {"brdrl", {[](R r, W) { r.paraBorder(BParaLeft, 4); }}},
            {"brdrr", {[](R r, W) { r.paraBorder(BParaRight, 8); }}},
            {"box", {[](R r, W) { r.paraBorder(BParaBox, 15); }}},
            {"brdrnone", {[](R r, W) { r.noBorder(); }}},
            {"brdrnil", {[](R r, W) { r.noBorder(); }}},
            {"brdrw", {[](R r, W w) {
                 // The width goes to whatever \brdr*, \clbrdr* or \trbrdr* word came last, as
                 // recorded in border_. The table width is clamped to 0..1440.
                 if (r.border_ >= BParaTop && r.border_ <= BParaBox) r.st().para.borderWidth = w.n;
                 else if (r.border_ >= BCellTop && r.border_ <= BCellRight) r.curDef().pending.borderWidth = w.n;
                 else if (r.border_ == BTable) r.curDef().tableBorderWidth = std::clamp(w.n, 0, 1440);
             }}},
            {"brdrcf", {[](R r, W w) {
                 // Colour applies to paragraph and cell borders only; after a table border word it
                 // is ignored.
                 if (r.border_ >= BParaTop && r.border_ <= BParaBox) r.st().para.borderColor = w.n;
                 else if (r.border_ >= BCellTop && r.border_ <= BCellRight) r.curDef().pending.borderColor = w.n;
             }}},
            {"tqr", {[](R r, W) { r.st().para.tabKind = 2; }}},
            {"tqc", {[](R r, W) { r.st().para.tabKind = 1; }}},
            {"tqdec", {[](R r, W) { r.st().para.tabKind = 3; }}},
            {"tx", {[](R r, W w) { r.tabStop(w.n); }}},
            {"pnlvlblt", {[](R r, W) {
                 // \pnlvlblt always makes a level-1 bullet list with a disc, whatever kind was set
                 // before.
                 r.st().para.pnKind = QTextListFormat::ListDisc;
                 r.st().para.pnLevel = 1;
             }}},
            {"pnlvlbody", {[](R r, W) {
                 // A body level keeps an explicit numbering kind but turns unset or bullet into
                 // decimal.
                 ParaState& p = r.st().para;
                 if (p.pnKind == 0 || p.pnKind == QTextListFormat::ListDisc) p.pnKind = QTextListFormat::ListDecimal;
                 p.pnLevel = 1;
             }}},
            {"pnlvl", {[](R r, W w) { r.st().para.pnLevel = std::clamp(w.n, 1, 9); }}},
            {"pndec", {[](R r, W) { r.st().para.pnKind = QTextListFormat::ListDecimal; }}},
            {"pnucltr", {[](R r, W) { r.st().para.pnKind = QTextListFormat::ListUpperAlpha; }}},
            {"pnlcltr", {[](R r, W) { r.st().para.pnKind = QTextListFormat::ListLowerAlpha; }}},
            {"pnucrm", {[](R r, W) { r.st().para.pnKind = QTextListFormat::ListUpperRoman; }}},
            {"pnlcrm", {[](R r, W) { r.st().para.pnKind = QTextListFormat::ListLowerRoman; }}},
            {"pnstart", {[](R r, W w) { r.st().para.pnStart = w.n; }}},

            // ---- tables
            {"trowd", {[](R r, W) {
                 // A new row definition discards the previous cells, and border_ is reset so
                 // border words refer to the new row.
                 r.curDef() = RowDef{};
                 r.border_ = BNone;
             }}},
            {"trleft", {[](R r, W w) { r.curDef().left = w.n; }}},
            {"trgaph", {[](R r, W w) { r.curDef().gap = w.n; }}},
            {"trhdr", {[](R r, W) { r.curDef().header = true; }}},
            {"trrh", {[](R r, W w) { r.curDef().height = std::clamp(w.n, -31680, 31680); }}},
            {"trkeep", {[](R r, W w) { r.curDef().keep = w.on; }}},
            {"cellx", {[](R r, W w) { r.cellBoundary(w.n); }}},
            {"clmgf", {[](R r, W) { r.curDef().pending.hFirst = true; }}},
            {"clmrg", {[](R r, W) { r.curDef().pending.hCont = true; }}},
            {"clvmgf", {[](R r, W) { r.curDef().pending.vFirst = true; }}},
            {"clvmrg", {[](R r, W) { r.curDef().pending.vCont = true; }}},
            {"clcbpat", {[](R r, W w) { r.curDef().pending.shading = w.n; }}},
            {"clvertalt", {[](R r, W) { r.curDef().pending.vAlign = 0; }}},
            {"clvertalc", {[](R r, W) { r.curDef().pending.vAlign = 1; }}},
            {"clvertalb", {[](R r, W) { r.curDef().pending.vAlign = 2; }}},
            {"clbrdrt", {[](R r, W) { r.cellBorder(BCellTop, 1); }}},
            {"clbrdrb", {[](R r, W) { r.cellBorder(BCellBottom, 2); }}},
            {"clbrdrl", {[](R r, W) { r.cellBorder(BCellLeft, 4); }}},
            {"clbrdrr", {[](R r, W) { r.cellBorder(BCellRight, 8); }}},
            {"trbrdrt", {[](R r, W) { r.tableBorder(); }}},
            {"trbrdrb", {[](R r, W) { r.tableBorder(); }}},
            {"trbrdrl", {[](R r, W) { r.tableBorder(); }}},
            {"trbrdrr", {[](R r, W) { r.tableBorder(); }}},
            {"trbrdrh", {[](R r, W) { r.tableBorder(); }}},
            {"trbrdrv", {[](R r, W) { r.tableBorder(); }}},
            {"cell", {[](R r, W) { if (r.st().dest == Dest::Text && !r.st().fieldInst) r.endCell(1); }}},
            {"nestcell", {[](R r, W) {
                 // A nested cell's depth comes from \itap, at least 2 and at most kMaxNesting. For
                 // example itap 3 gives 3, while itap 1 or no \intbl gives 2.
                 const GroupState& g = r.st();
                 if (g.dest == Dest::Text && !g.fieldInst) r.endCell(g.para.intbl ? std::clamp(g.para.itap, 2, kMaxNesting) : 2);
             }}},
            {"row", {[](R r, W) { if (r.st().dest == Dest::Text && !r.st().fieldInst) r.endRow(1); }}},
            {"nestrow", {[](R r, W) {
                 // \nestrow usually sits inside \nesttableprops, so that destination is accepted
                 // too. The depth is the current target's, but never below 2.
                 const GroupState& g = r.st();
                 if ((g.dest == Dest::Text || g.dest == Dest::NestTableProps) && !g.fieldInst)
                     r.endRow(std::max(2, r.target().depth()));
             }}},
            {"nesttableprops", {[](R r, W) {
                 // Nested-table properties are read only from body text.
                 if (r.st().dest != Dest::Text) return r.skipDestination();
                 r.st().dest = Dest::NestTableProps;
             }}},
            // The nested rows again as paragraphs, for readers that know no nesting.
            {"nonesttables", {[](R r, W) { r.skipDestination(); }}},

            // ---- special characters
            {"line", {[](R r, W) { r.addUnicode(0x2028); }}},
            {"tab", {[](R r, W) { r.addUnicode(U'\t'); }}},
            {"emdash", {[](R r, W) { r.addUnicode(0x2014); }}},
            {"endash", {[](R r, W) { r.addUnicode(0x2013); }}},
            {"bullet", {[](R r, W) { r.addUnicode(0x2022); }}},
            {"lquote", {[](R r, W) { r.addUnicode(0x2018); }}},
            {"rquote", {[](R r, W) { r.addUnicode(0x2019); }}},
            {"ldblquote", {[](R r, W) { r.addUnicode(0x201C); }}},
            {"rdblquote", {[](R r, W) { r.addUnicode(0x201D); }}},
            {"emspace", {[](R r, W) { r.addUnicode(0x2003); }}},
            {"enspace", {[](R r, W) { r.addUnicode(0x2002); }}},
            {"qmspace", {[](R r, W) { r.addUnicode(0x2005); }}},
            {"zwj", {[](R r, W) { r.addUnicode(0x200D); }}},
            {"zwnj", {[](R r, W) { r.addUnicode(0x200C); }}},
            {"zwbo", {[](R r, W) { r.addUnicode(0x200B); }}},
            {"ltrmark", {[](R r, W) { r.addUnicode(0x200E); }}},
            {"rtlmark", {[](R r, W) { r.addUnicode(0x200F); }}},
            {"chpgn", {[](R r, W) { if (r.st().dest == Dest::Text) r.addUnicode(U'1'); }}},
        };
        // Entries are inserted in order with insert_or_assign, so a name listed twice would keep
        // its last entry; reserve sizes the hash table for the item count up front.
        KeywordTable t;
        t.reserve(std::size(items));
        // (The names are the table's own letters, which stay.)
        for (const auto& [name, k] : items) t.insert_or_assign(std::string_view(name), k);
        // The table is returned by value from the lambda into the static; names point at string
        // literals, which live for the whole program.
        return t;
    }();
    return table;
}

// ---- what the longer entries do

// Words that a border's kind and width apply to, and the sides they give.
void Reader::paraBorder(BorderTarget target, int sides) {
    // Remembers which border later kind, width and colour words refer to; the sides bits are 1
    // top, 2 bottom, 4 left, 8 right.
    border_ = target;
    // Sides accumulate, so \brdrt then \brdrb gives 3, and \box sets all four.
    st().para.borderSides |= sides;
}

void Reader::cellBorder(BorderTarget target, int side) {
    // Cell border sides collect on the pending cell until \cellx stores it.
    border_ = target;
    curDef().pending.borders |= side;
}

void Reader::tableBorder() {
    border_ = BTable;
    // Any table border word marks the row as bordered; which side was named is not kept.
    curDef().borders = 1;
}

void Reader::noBorder() {
    if (border_ >= BParaTop && border_ <= BParaBox) {
        // The bit is the enumerator's distance from BParaTop, so this depends on BParaTop through
        // BParaRight being consecutive in the order of bits 1, 2, 4, 8 that paraBorder uses. For
        // example BParaLeft, two past BParaTop, gives 4. \box clears all four.
        const int bit = border_ == BParaBox ? 15 : 1 << (border_ - BParaTop);
        st().para.borderSides &= ~bit;
    } else if (border_ >= BCellTop && border_ <= BCellRight) {
        // The same distance rule maps BCellTop through BCellRight to the bits cellBorder uses.
        // After a table border word, \brdrnone changes nothing.
        curDef().pending.borders &= ~(1 << (border_ - BCellTop));
    }
}

void Reader::tabStop(int position) {
    ParaState& p = st().para;
    // At most 64 tab stops are kept per paragraph; extra \tx words are dropped.
    if (p.tabs.size() < 64) {
        QTextOption::Tab tab;
        tab.position = twipsToLayout(length(position));
        // tabKind is the value the preceding \tqr (2), \tqc (1) or \tqdec (3) left; 0 gives a left
        // tab.
        tab.type = p.tabKind == 2   ? QTextOption::RightTab
                   : p.tabKind == 1 ? QTextOption::CenterTab
                   : p.tabKind == 3 ? QTextOption::DelimiterTab
                                    : QTextOption::LeftTab;
        if (tab.type == QTextOption::DelimiterTab) tab.delimiter = QLatin1Char('.');
        p.tabs.push_back(tab);
    }
    // The kind applies to one stop only, and it is reset even when the stop was dropped.
    p.tabKind = 0;
}

void Reader::cellBoundary(int right) {
    RowDef& def = curDef();
    // Cells past kMaxColumns are dropped, but the pending cell is still cleared below.
    if (def.cells.size() < size_t(kMaxColumns)) {
        def.pending.right = right;
        // Right edges are kept strictly increasing. For example a previous edge of 2000 and
        // \cellx1500 gives 2001, and a first cell not right of \trleft gets left + 1.
        if (!def.cells.empty() && right <= def.cells.back().right) def.pending.right = def.cells.back().right + 1;
        else if (def.cells.empty() && right <= def.left) def.pending.right = def.left + 1;
        // A row with any bordered cell is marked as bordered.
        if (def.pending.borders) def.borders = 1;
        def.cells.push_back(def.pending);
    }
    // Cell properties written before each \cellx belong to that cell only, so both the pending
    // cell and border_ start fresh.
    def.pending = CellDef{};
    border_ = BNone;
}

void Reader::leftIndent(int twips) {
    // Same rule as \fi: inside a list level the indent goes to the level, with its Set flag.
    if (ListLevelDef* l = currentLevel()) {
        l->li = length(twips);
        l->liSet = true;
        return;
    }
    st().para.li = length(twips);
    st().para.liSet = true;
}

ListLevelDef* Reader::currentLevel() {
    // Only while directly in a \listlevel group; inside \leveltext this returns null, so those
    // words do not reach the level.
    if (st().dest != Dest::ListLevel || listDefs_.empty() || listDefs_.back().levels.empty()) return nullptr;
    return &listDefs_.back().levels.back();
}

FontDef* Reader::currentFont() {
    // Returns a font only inside the font table and after an \f has chosen one; curFont_ below 0
    // means none has been chosen.
    if (st().dest != Dest::FontTable || curFont_ < 0) return nullptr;
    return &fonts_[curFont_];
}

} // namespace tsl::richtext::rtf_read
