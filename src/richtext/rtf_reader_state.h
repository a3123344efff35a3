#pragma once
// The RTF reader's inside, shared by its source files (rtf_reader.cpp: the
// group and state machine, text and formats; rtf_keywords.cpp: the control
// words; rtf_tables.cpp: tables; rtf_pictures.cpp: pictures, fields, notes,
// headers, footers and sections). Nothing outside the reader includes it.
#include "richtext/rtf_reader.h"

#include "platform/codepage.h"
#include "richtext/page_layout.h"

#include <QBuffer>
#include <QColor>
#include <QDate>
#include <QFontMetricsF>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tsl::richtext::rtf_read {

// Limits that keep hostile input within bounded time and memory.
constexpr int kMaxDepth = 1000;        // groups deeper than this share their parent's state
constexpr int kMaxWordLength = 32;     // longer control words are truncated (and unknown)
constexpr int kMaxColumns = 64;        // cells of a table row beyond this join the last one
constexpr int kMaxInitialCells = 1 << 20;  // cells of a table made before they are read
constexpr int kMaxNesting = 8;         // tables nested deeper than this join their parent level

// The parts that text goes to: the RichDocument's five, then the notes.
constexpr int kParts = 6;
constexpr int kNotes = 5;
constexpr int kMaxPictureSide = 4000;  // pixels of a picture as shown
constexpr double kMaxPlaceholderSide = 256;  // pixels of the bitmap of a box that stands for a picture
constexpr double kMaxUnreadableSide = 48;    // pixels of a box for data that is no picture, as shown
constexpr qint64 kMaxParam = 1'000'000'000;
constexpr int kMaxLength = 31680;      // twips (22 inches) of an indent, a space or a line height
constexpr int kMaxSectionParts = 256;  // later sections with headers and footers of their own
constexpr qint64 kMaxScan = 4 * 1024 * 1024;  // look-ahead for tables' columns, at least
constexpr int kTableLine = 8;          // twips of a table's lines when no width is given

// ---------------------------------------------------------------- code pages

// Decoding through Qt's converters by name. Single-byte code pages are turned
// into a table once, since runs of text are short and many.
class CodePage {
public:
    explicit CodePage(int cp) {
        name_ = nameOf(cp);
        QStringDecoder probe(name_.constData());
        if (!probe.isValid()) name_ = "windows-1252";
        QStringDecoder dec(name_.constData());
        single_ = true;
        for (int b = 0; b < 256; ++b) {
            if (b < 0x80) {
                table_[b] = char16_t(b);
                continue;
            }
            QStringDecoder one(name_.constData(), QStringConverter::Flag::Stateless);
            const char c = char(b);
            QString s = one.decode(QByteArrayView(&c, 1));
            if (s.size() != 1 || one.hasError()) {
                if (multiByte(cp)) {
                    single_ = false;
                    break;
                }
                table_[b] = u'?';
            } else {
                table_[b] = s.at(0).unicode();
            }
        }
    }
    void decode(const QByteArray& bytes, QString& out) const {
        if (single_) {
            for (char c : bytes) out.append(QChar(table_[uchar(c)]));
            return;
        }
        QStringDecoder dec(name_.constData());
        out.append(dec.decode(bytes));
    }

    static QByteArray nameOf(int cp) {
        switch (cp) {
        case 437: return "IBM437";
        case 850: return "IBM850";
        case 10000: return "macintosh";
        case 932: return "Shift_JIS";
        case 936: return "GBK";
        case 949: return "windows-949";
        case 950: return "Big5";
        case 65001: return "UTF-8";
        default: break;
        }
        if (cp >= 1250 && cp <= 1258) return "windows-" + QByteArray::number(cp);
        if (cp == 874) return "windows-874";
        return "windows-1252";
    }
    static bool multiByte(int cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 65001; }

private:
    QByteArray name_;
    bool single_ = true;
    std::array<char16_t, 256> table_{};
};

inline int codePageOfCharset(int charset) {
    switch (charset) {
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 77: return 10000;
    default: return 0;  // the document's code page
    }
}

// ---------------------------------------------------------------- states

enum class Dest {
    Text,          // document text
    Skip,          // ignored (never reached in practice: skipped groups are jumped over)
    FontTable,
    FontAlt,       // a font's alternative name ({\*\falt ...})
    ColorTable,
    StyleSheet,
    StyleEntry,
    ListTable,
    List,
    ListLevel,
    ListOverrideTable,
    ListOverride,
    Picture,
    FieldInst,
    PnDef,         // old paragraph numbering, applied to the enclosing group
    ShapeInst,     // a shape's properties: only its picture ("pib") is read
    ShapeProp,     // one property of a shape: {\sp{\sn name}{\sv value}}
    ShapePropName,
    NestTableProps, // the definition of a nested table's row, after its cells
    LevelText,      // a list level's number text, such as "\'02\'00)" for "a)"
    PnTextBefore,   // old numbering: text before the number
    PnTextAfter,    // and after it
};

struct CharState {
    int font = -1;
    int size = 24;  // half-points
    bool bold = false, italic = false, strike = false, hidden = false;
    int underline = 0;  // QTextCharFormat::UnderlineStyle
    int vAlign = 0;     // 0 normal, 1 super, 2 sub
    int fg = 0, bg = 0;  // colour table indexes, 0 = auto
    int caps = 0;        // 1 all caps, 2 small caps
    bool operator==(const CharState&) const = default;
};

enum BorderTarget { BNone, BParaTop, BParaBottom, BParaLeft, BParaRight, BParaBox,
                    BCellTop, BCellBottom, BCellLeft, BCellRight, BTable };

struct ParaState {
    int align = 0;  // 0 left, 1 centre, 2 right, 3 justify
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0;
    bool liSet = false, fiSet = false;  // the paragraph gives its own (else a list level's)
    int sl = 0;
    bool slmult = false;
    bool keep = false, keepn = false, pagebb = false, intbl = false;
    int itap = 0;  // nesting level of a table paragraph (\itap; \intbl alone is level 1)
    int ls = 0, ilvl = 0;
    int outline = -1;
    int cbpat = 0, cfpat = 0, shading = 0;
    int borderSides = 0, borderWidth = 0, borderColor = 0;
    int tabKind = 0;  // alignment of the next \tx
    std::vector<QTextOption::Tab> tabs;
    // old-style numbering
    int pnKind = 0;  // 0 none, else QTextListFormat::Style
    int pnLevel = 0;
    int pnStart = 1;
    QString pnBefore, pnAfter;  // text around the number, such as "(" and ")"
};

struct GroupState {
    CharState chr;
    ParaState para;
    Dest dest = Dest::Text;
    int uc = 1;
    int target = 0;     // which part of the document receives text
    int field = -1;     // index of the field whose result this is
    bool fieldInst = false;
    int note = 0;          // in a footnote: its number (rtfprop::FootnoteText)
    bool endnote = false;  // the footnote is an endnote
    bool shapePicture = false;  // in the picture property of a shape
};

struct FontDef {
    QString name;
    QString alt;  // the name of a font that can stand in for it
    int charset = -1;
    int cpg = 0;
};

struct StyleDef {
    CharState chr;
    ParaState para;
};

struct ListLevelDef {
    int nfc = 0;
    int start = 1;
    int jc = 0;       // the number from its place (0), centred on it (1), ending at it (2)
    int follow = 0;   // after the number: a tab (0), a space (1), nothing (2)
    int li = 0, fi = 0;  // the level's own indents (twips), for paragraphs without theirs
    bool liSet = false, fiSet = false;
    bool numberText = false;  // the level text gives the text around the number:
    QString prefix, suffix;
    QString bullet;           // or, without a number, the bullet
    int font = -1;            // the font of the level's number or bullet (\\f in the level)
};
struct ListDef {
    int id = 0;
    std::vector<ListLevelDef> levels;
};

struct CellDef {
    int right = 0;  // twips
    bool hFirst = false, hCont = false, vFirst = false, vCont = false;
    int shading = 0;      // colour index
    int vAlign = 0;       // 0 top, 1 centre, 2 bottom
    int borders = 0;      // sides with a border
    int borderWidth = 0;
    int borderColor = 0;
};

struct RowDef {
    int left = 0;
    int gap = 0;
    bool header = false;
    int height = 0;       // \trrh: at least (> 0) or exactly (< 0), twips
    bool keep = false;    // \trkeep
    int borders = 0;  // any border on the row's cells or the table
    int tableBorderWidth = 0;  // twips of the table's own lines (\trbrdr...), 0: not given
    std::vector<CellDef> cells;
    CellDef pending;
};

struct Field {
    QString inst;
    int target = 0;
    int resultChars = 0;
    int depth = 0;
};

// A table being filled.
struct TableLevel {
    QTextTable* table = nullptr;
    int row = -1;
    int allocatedRows = 0;          // rows of the table, the last ones possibly not used yet
    bool inRow = false;
    int cellIndex = 0;
    std::vector<int> grid;          // right boundaries of the table's columns
    std::vector<int> cellStart;     // first column of each cell of the current row
    std::vector<int> cellSpan;
    std::vector<char> absorbed;     // cells merged into the one before (\clmrg)
    bool discard = false;           // the current cell is absorbed: its content is dropped
    RowDef rowDef;                  // definitions used for the current row
};

// One part of the document (body, header, ...) and where the text goes in it.
struct Target {
    QTextDocument* doc = nullptr;
    QTextCursor cursor;
    bool started = false;      // something was put into this part
    bool pendingBlock = false; // a paragraph ended: the next content starts a new one
    bool breakBefore = false;  // the next paragraph starts a page
    bool sectionBefore = false;
    // Tables being filled: the outermost first, then a table nested in one
    // of its cells, and so on.
    std::vector<TableLevel> tables;
    int depth() const { return int(tables.size()); }
    // The paragraph that Qt keeps after the table closed last.
    QTextBlock afterTable;
    // The content at hand belongs to a cell merged into the one before: dropped.
    bool discarding() const {
        for (const TableLevel& l : tables)
            if (l.inRow && l.discard) return true;
        return false;
    }
    // (\ls, level) -> list, and (kind, level) -> list of the older numbering.
    // Guarded: the document deletes a list as soon as its last paragraph
    // leaves it (a paragraph moved into a table cell, say).
    std::map<std::pair<int, int>, QPointer<QTextList>> lists;
    std::map<std::pair<int, int>, QPointer<QTextList>> pnLists;
    int imageCount = 0;
    bool sharedBox = false;  // the box shared by pictures past the memory limit is there
};

inline bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
// A paragraph's length as read: within what a page can hold.
inline int length(int twips) { return std::clamp(twips, -kMaxLength, kMaxLength); }

inline int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// ---------------------------------------------------------------- control words

// The kinds of picture data.
enum class PictKind { None, Png, Jpeg, Dib, Wbitmap, Emf, Wmf, Mac, Pm };

// A control word as read: its name, its parameter (within kMaxParam) and
// whether \* came before it.
struct Word {
    const QByteArray& name;
    bool hasParam = false;
    qint64 param = 0;
    int n = 0;          // the parameter as an int
    bool on = true;     // a switch: no parameter, or one other than 0
    bool starred = false;
};

class Reader;

// What a control word does (Reader::keywords()).
struct Keyword {
    enum Flags {
        Plain = 0,
        PictureWord = 1,  // part of a picture's definition: read in \pict, ignored elsewhere
        InPicture = 2,    // read in \pict as well as elsewhere
        KeepsText = 4,    // the text read so far is not put out before it (\u)
    };
    void (*run)(Reader&, const Word&) = nullptr;
    int flags = Plain;
};

// A shape's place on the page (\shpleft, ...), in twips.
struct ShapeBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    QSizeF size() const {
        return right > left && bottom > top ? QSizeF(right - left, bottom - top) : QSizeF();
    }
};

// A list level's number text: its length, then the text with the number of
// each level as a character 0 to 8 ("\'03(\'00)" is "(" number ")"). Qt shows
// one number with a prefix and a suffix: the text before the first number
// and after the last.
inline void setLevelText(ListLevelDef& level, const QString& raw) {
    if (raw.isEmpty()) return;
    const QString text = raw.mid(1, std::min<qsizetype>(raw.at(0).unicode(), raw.size() - 1));
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i).unicode() <= 8) {
            if (first < 0) first = i;
            last = i;
        }
    if (first < 0) {  // a bullet or a fixed text
        level.bullet = text.left(4);
        return;
    }
    level.numberText = true;
    level.prefix = text.left(first);
    level.suffix = text.mid(last + 1);
}

inline QTextListFormat::Style styleOfNfc(int nfc) {
    switch (nfc) {
    case 0: return QTextListFormat::ListDecimal;
    case 1: return QTextListFormat::ListUpperRoman;
    case 2: return QTextListFormat::ListLowerRoman;
    case 3: return QTextListFormat::ListUpperAlpha;
    case 4: return QTextListFormat::ListLowerAlpha;
    default: return QTextListFormat::ListDisc;  // 23 bullet, and anything we cannot number
    }
}

// A bullet as the list shows it: the nearest of the shapes Qt draws, and
// the character itself (written back) when it is not the plain disc. Symbol
// fonts' bullets become the characters they show.
inline std::pair<QTextListFormat::Style, QString> bulletOf(QString bullet, bool symbolFont = false) {
    static const std::pair<char16_t, char16_t> symbols[] = {
        {0xF0B7, 0x2022}, {0xF0A7, 0x25AA}, {0xF06E, 0x25A0}, {0xF0D8, 0x27A2}, {0xF0FC, 0x2713}, {0xF076, 0x2756}};
    if (bullet.size() == 1) {
        char16_t c = bullet.at(0).unicode();
        // A symbol font's character given as a byte (\'b7 in Symbol) is
        // that font's private-use character (\u-3913, U+F0B7). The bytes of
        // these fonts' bullets read alike in every single-byte code page:
        // below 0x80 and from 0xA0 on.
        if (symbolFont && ((c >= 0x20 && c < 0x80) || (c >= 0xA0 && c <= 0xFF))) c = char16_t(0xF000 + c);
        for (const auto& [from, to] : symbols)
            if (c == from) bullet = QChar(to);
    }
    if (bullet.isEmpty() || bullet == QChar(0x2022)) return {QTextListFormat::ListDisc, QString()};
    const char16_t c = bullet.at(0).unicode();
    if (c == 0x25E6 || c == 0x25CB || c == u'o') return {QTextListFormat::ListCircle, bullet};
    if (c == 0x25AA || c == 0x25A0 || c == 0x25A1 || c == 0x25AB) return {QTextListFormat::ListSquare, bullet};
    return {QTextListFormat::ListDisc, bullet};
}

// ---------------------------------------------------------------- the reader

class Reader {
public:
    Reader(const QByteArray& data, RichDocument& doc, const RtfReadLimits& limits)
        : data_(data), doc_(doc), limits_(limits) {
        for (QTextDocument* part : {doc.body(), doc.header(), doc.footer(), doc.firstHeader(), doc.firstFooter(),
                                    notes_.get()}) {
            targets_.emplace_back();
            targets_.back().doc = part;
            targets_.back().cursor = QTextCursor(part);
        }
    }

    RtfReadResult run();

private:
    // tokens
    void parse();
    void groupOpen();
    void groupClose();
    void controlWord(const QByteArray& word, bool hasParam, qint64 param);
    void controlSymbol(char c);
    void skipGroup();  // jumps over the rest of the current group
    void skipDestination() {
        flushText();
        skipGroup();
    }
    // The control words and what each does: one entry each, looked up by
    // the word's letters (a short word's own hash: every word of a file is
    // looked up).
    struct WordHash {
        size_t operator()(std::string_view w) const noexcept {
            size_t h = 1469598103934665603ull;
            for (const char c : w) h = (h ^ uchar(c)) * 1099511628211ull;
            return h;
        }
    };
    using KeywordTable = std::unordered_map<std::string_view, Keyword, WordHash>;
    static const KeywordTable& keywords();
    // What the longer entries do.
    void startPicture();
    void pictureData(const Word& w);
    void headerFooter(int part, bool leftPage);
    void sectionBreak();
    void pageBreak();
    void footnote();
    void noteNumber();
    void shapeWord(int ShapeBox::*side, int value);
    void pictureKind(PictKind kind, const Word& w);
    void paraBorder(BorderTarget target, int sides);
    void cellBorder(BorderTarget target, int side);
    void tableBorder();
    void noBorder();
    void tabStop(int position);
    void leftIndent(int twips);
    void cellBoundary(int right);
    ListLevelDef* currentLevel();  // the list level being defined
    FontDef* currentFont();        // the font table's entry being read
    static int newNoteNumber();

    // text
    void addByte(char c);
    void addUnicode(char32_t c);
    void flushBytes();
    void flushText();
    void textToDestination(const QString& s);
    void insertHidden(Target& t, const QString& s);
    void insertText(Target& t, const QString& s);

    // document building
    Target& target() { return targets_[st().target]; }
    GroupState& st() { return stack_.back(); }
    void ensureBlock();
    void endParagraph(bool cellEnd = false);
    QTextCharFormat charFormat();
    QTextBlockFormat blockFormat(const ParaState& p);
    void applyList(Target& t, const ParaState& p);
    // A list paragraph's indents (twips): its own, else its list level's.
    std::pair<int, int> listIndents(const ParaState& p) const;
    // Puts the first line's text of the list paragraph at hand after its
    // number, at the tab stop the number reaches, as word processors do.
    void placeListText(Target& t, const ParaState& p);
    const ListLevelDef* listLevel(const ParaState& p) const;
    bool symbolFont(int font) const;  // a font of pictures, not letters (Symbol, Wingdings)
    bool isListed(const ParaState& p) const {
        if (p.pnKind != 0) return true;
        if (p.ls <= 0) return false;
        const ListLevelDef* l = listLevel(p);
        return !l || l->nfc != 255;  // 255: a level without number or bullet
    }
    int wantedDepth();
    void ensureTables(int depth);
    void beginRow(int level);
    struct Grid {
        std::vector<int> bounds;  // right boundaries of the columns
        int rows = 0;             // rows that hold a cell
        bool complete = true;     // false: the look-ahead stopped before the table's end
    };
    template <class OnWord, class OnBrace, class OnText>
    bool lookAhead(OnWord onWord, OnBrace onBrace, OnText onText);
    template <class OnRowWord>
    bool lookAheadNested(int level, OnRowWord onRowWord);
    Grid scanGrid(int level);
    RowDef scanRowDef(int level);
    void endCell(int level);
    void endRow(int level);
    void closeTable(Target& t);
    // The row definition that table words change: a nested row's inside its
    // {\*\nesttableprops} group.
    RowDef& curDef() { return st().dest == Dest::NestTableProps ? nestDef_ : rowDef_; }
    void finishPicture();
    QImage decodePicture(const QByteArray& bytes, const char* format, bool* unreadable = nullptr);
    void picturesOverLimit();
    void finishField(int index);
    void insertFieldResult(Field& f, const QString& text);
    QColor color(int index) const {
        if (index <= 0 || index >= int(colors_.size())) return QColor();
        return colors_[index];
    }
    const CodePage& codePage();
    void warn(const QString& w) {
        if (!result_.warnings.contains(w)) result_.warnings << w;
    }

    const QByteArray& data_;
    RichDocument& doc_;
    const RtfReadLimits limits_;
    qint64 pictureMemory_ = 0;  // decoded pictures and boxes so far
    const char* p_ = nullptr;
    const char* end_ = nullptr;

    std::vector<GroupState> stack_;
    int overflowDepth_ = 0;
    qint64 scanBudget_ = 0;
    bool done_ = false;
    int ucSkip_ = 0;
    bool skipNextDest_ = false;  // after \*

    QByteArray bytes_;   // undecoded bytes of the current run
    QString text_;       // decoded text of the current run
    int docCodePage_ = 1252;
    int defaultTab_ = 720;  // twips between the default tab stops (\deftab)
    int defaultFont_ = 0;
    std::map<int, std::unique_ptr<CodePage>> codePages_;

    std::map<int, FontDef> fonts_;
    int curFont_ = -1;
    QString fontName_;
    int fontTableDepth_ = -1;  // depth of the font table's group: its entries are the groups in it
    std::vector<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSet_ = false;
    std::map<int, StyleDef> styles_;
    QString styleName_;
    int styleNumber_ = -1;

    std::vector<ListDef> listDefs_;
    std::map<int, int> overrides_;  // \ls -> list id
    int overrideListId_ = 0;
    int overrideLs_ = 0;

    RowDef rowDef_;
    RowDef nestDef_;
    int forcedDepth_ = -1;  // the table level of the paragraph at hand, when a cell mark decides it
    BorderTarget border_ = BNone;

    // picture being read
    QByteArray pictData_;
    int pictHexHalf_ = -1;
    PictKind pictKind_ = PictKind::None;
    QByteArray pictKindName_;
    int picw_ = 0, pich_ = 0, picwgoal_ = 0, pichgoal_ = 0, scalex_ = 100, scaley_ = 100;
    QSizeF shapeSize_;  // twips: the size of the shape whose picture is being read

    // Shape groups and \shppict groups being read: their depth and the
    // pictures read before them; a shape's box in twips.
    struct PictureMark {
        int depth = 0;
        int pictures = 0;
        ShapeBox box;
    };
    std::vector<PictureMark> shapes_, shppicts_;
    int picturesInserted_ = 0;
    bool shppictRead_ = false;  // the \shppict just read gave a picture: its \nonshppict is skipped
    QString shapePropName_;
    QString destText_;  // text of a list level's number text or of old numbering's

    std::vector<Field> fields_;
    // Footnotes are read apart and put at the end of the body.
    std::unique_ptr<QTextDocument> notes_ = std::make_unique<SelfContainedDocument>();
    int noteNumber_ = 0;  // of the latest automatically numbered note
    int nextNote_ = 0;    // the number (rtfprop::FootnoteRef) of the note whose mark was just read
    void appendNotes();
    // The parts text goes to: the RichDocument's five, the notes, then four
    // for each later section with headers or footers of its own.
    std::deque<Target> targets_;
    std::deque<QTextCursor> editBlocks_;
    int addTarget(QTextDocument* d);
    std::array<bool, 5> partTaken_{};
    int nextSectionParts_ = 0;    // key of the headers and footers of the section after the latest \sect
    int nextSectionTargets_ = 0;  // and the first of their targets
    void markSectionStart(QTextBlockFormat& f);
    bool inFirstSection_ = true;
    PageSetup docDefaults_;  // the document's page set-up, which \sectd restores
    PageSetup nextSection_;  // the set-up of the section after the latest \sect
    PageSetup& sectionPage() { return inFirstSection_ ? doc_.page : nextSection_; }
    void docPage(int PageSetup::*field, int value) {
        docDefaults_.*field = value;
        if (inFirstSection_) doc_.page.*field = value;
    }
    // A page wider than high is a landscape page, whatever word says so.
    static PageSetup finishedSection(PageSetup p) {
        if (p.paperWidth > p.paperHeight) p.landscape = true;
        return p;
    }

    // The format of the latest text, kept for the next text of the same
    // state and field.
    QTextCharFormat lastFmt_;
    CharState lastChr_;
    int lastField_ = -2;
    void forgetCharFormat() { lastField_ = -2; }

    RtfReadResult result_;
};

} // namespace tsl::richtext::rtf_read
