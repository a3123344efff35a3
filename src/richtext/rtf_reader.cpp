#include "richtext/rtf_reader.h"

#include "platform/codepage.h"
#include "richtext/page_layout.h"

#include <QBuffer>
#include <QColor>
#include <QDate>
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
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace tsl::platform {

namespace {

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

int codePageOfCharset(int charset) {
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
    bool numberText = false;  // the level text gives the text around the number:
    QString prefix, suffix;
    QString bullet;           // or, without a number, the bullet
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
    int height = 0;
    int borders = 0;  // any border on the row's cells or the table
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

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// A paragraph's length as read: within what a page can hold.
int length(int twips) { return std::clamp(twips, -kMaxLength, kMaxLength); }

int hexValue(char c) {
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
void setLevelText(ListLevelDef& level, const QString& raw) {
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

QTextListFormat::Style styleOfNfc(int nfc) {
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
std::pair<QTextListFormat::Style, QString> bulletOf(QString bullet) {
    static const std::pair<char16_t, char16_t> symbols[] = {
        {0xF0B7, 0x2022}, {0xF0A7, 0x25AA}, {0xF06E, 0x25A0}, {0xF0D8, 0x27A2}, {0xF0FC, 0x2713}, {0xF076, 0x2756}};
    if (bullet.size() == 1)
        for (const auto& [from, to] : symbols)
            if (bullet.at(0).unicode() == from) bullet = QChar(to);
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
    // The control words and what each does: one entry each.
    static const QHash<QByteArray, Keyword>& keywords();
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

    // document building
    Target& target() { return targets_[st().target]; }
    GroupState& st() { return stack_.back(); }
    void ensureBlock();
    void endParagraph(bool cellEnd = false);
    QTextCharFormat charFormat();
    QTextBlockFormat blockFormat(const ParaState& p);
    void applyList(Target& t, const ParaState& p);
    const ListLevelDef* listLevel(const ParaState& p) const;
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
    std::unique_ptr<QTextDocument> notes_ = std::make_unique<QTextDocument>();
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

    QTextCharFormat lastFmt_;
    CharState lastChr_;
    int lastField_ = -2;

    RtfReadResult result_;
};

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
            return;
        }
        Target& t = target();
        ensureBlock();
        if (g.chr.hidden) insertHidden(t, s);
        else t.cursor.insertText(s, charFormat());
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
    if (!listed) {
        if (p.li) f.setLeftMargin(p.li / 20.0);
        if (p.fi) f.setTextIndent(p.fi / 20.0);
    }
    if (p.ri) f.setRightMargin(p.ri / 20.0);
    if (p.sb) f.setTopMargin(p.sb / 20.0);
    if (p.sa) f.setBottomMargin(p.sa / 20.0);
    if (p.sl != 0) {
        if (p.slmult && p.sl > 0)
            f.setLineHeight(p.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (p.sl > 0)
            f.setLineHeight(p.sl / 20.0, QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(-p.sl / 20.0, QTextBlockFormat::FixedHeight);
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
    if (!p.tabs.empty()) f.setTabPositions(QList<QTextOption::Tab>(p.tabs.begin(), p.tabs.end()));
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
    if (!cellEnd) t.pendingBlock = true;
}

// The first paragraph of a later section: its page set-up and its own
// headers and footers, when it has some.
void Reader::markSectionStart(QTextBlockFormat& f) {
    f.setProperty(rtfprop::SectionBreakBefore, true);
    f.setProperty(rtfprop::SectionPage, QVariant::fromValue(finishedSection(nextSection_)));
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

void Reader::applyList(Target& t, const ParaState& p) {
    if (p.ls > 0 && isListed(p)) {
        const int level = std::clamp(p.ilvl, 0, 8);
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
                const auto [style, bullet] = bulletOf(ld->bullet);
                lf.setStyle(style);
                if (!bullet.isEmpty()) lf.setProperty(rtfprop::ListBullet, bullet);
            }
        }
        lf.setIndent(level + 1);
        t.lists[key] = t.cursor.createList(lf);
        return;
    }
    if (p.pnKind != 0) {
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

// ------------------------------------------------------------------ tables

// Walks the input ahead of the reader without reading it: calls onWord for
// each control word (name, parameter), onBrace for each brace (+1, -1) and
// onText for any other character that is not a blank; a callback that returns
// true stops the walk. The walks together stay within a budget proportional
// to the input. Returns false when the walk ran out of budget before it was
// stopped or reached the end of the input.
template <class OnWord, class OnBrace, class OnText>
bool Reader::lookAhead(OnWord onWord, OnBrace onBrace, OnText onText) {
    const char* p = p_;
    const qint64 span = std::min<qint64>(end_ - p_, scanBudget_);
    const char* limit = p_ + std::max<qint64>(span, 0);
    bool stopped = false;
    while (p < limit && !stopped) {
        const char c = *p++;
        if (c == '\\') {
            if (p >= limit) break;
            if (!isLetter(*p)) {
                if (*p == '\'') p += 2;
                ++p;
                continue;
            }
            const char* w = p;
            while (p < limit && isLetter(*p)) ++p;
            const QByteArrayView word(w, p - w);
            bool neg = false;
            if (p < limit && *p == '-') {
                neg = true;
                ++p;
            }
            qint64 n = 0;
            while (p < limit && isDigit(*p)) {
                if (n < kMaxParam) n = n * 10 + (*p - '0');
                ++p;
            }
            if (neg) n = -n;
            if (p < limit && *p == ' ') ++p;
            if (word == "bin") p += std::min<qint64>(std::max<qint64>(n, 0), limit - p);
            else stopped = onWord(word, std::clamp<qint64>(n, -kMaxParam, kMaxParam));
        } else if (c == '{') {
            stopped = onBrace(1);
        } else if (c == '}') {
            stopped = onBrace(-1);
        } else if (c != '\r' && c != '\n' && c != ' ') {
            stopped = onText();
        }
    }
    const bool complete = stopped || limit == end_;
    scanBudget_ -= std::min<qint64>(p - p_, scanBudget_);
    return complete;
}

namespace {
// Follows, in a look-ahead, the nesting level of the paragraph at hand and
// whether the walk is inside a nested row's definition group or a group for
// readers that know no nested tables.
struct NestTracker {
    int level;           // of the paragraph at hand
    int depth = 0;       // braces since the start
    int propsDepth = -1; // depth of the {\*\nesttableprops} group being walked, else -1
    int propsLevel = 0;  // the level of the row it defines
    int skipDepth = -1;  // depth of the {\nonesttables} group being walked, else -1

    bool inProps() const { return propsDepth >= 0; }
    bool skipping() const { return skipDepth >= 0; }
    // Returns true when the word was taken care of here.
    bool word(QByteArrayView w, qint64 n) {
        if (skipping()) return true;
        if (w == "pard") level = 0;
        else if (w == "intbl") level = std::max(level, 1);
        else if (w == "itap") level = int(std::clamp<qint64>(n, 0, kMaxNesting));
        else if (w == "nesttableprops") {
            propsDepth = depth;
            propsLevel = std::max(level, 2);
        } else if (w == "nonesttables") {
            skipDepth = depth;
        } else {
            return false;
        }
        return true;
    }
    void brace(int d) {
        depth += d;
        if (propsDepth >= 0 && depth < propsDepth) propsDepth = -1;
        if (skipDepth >= 0 && depth < skipDepth) skipDepth = -1;
    }
};
} // namespace

// Walks ahead through the nested table (at the given level) that starts
// here, up to the end of the cell that holds it: calls onRowWord for each
// word of the table's own row definitions ({\*\nesttableprops} groups of
// its level); onRowWord returning true stops the walk. Returns what
// lookAhead() does.
template <class OnRowWord>
bool Reader::lookAheadNested(int level, OnRowWord onRowWord) {
    NestTracker nest{level};
    return lookAhead(
        [&](QByteArrayView word, qint64 n) {
            if (nest.word(word, n)) return false;
            if (nest.inProps()) return nest.propsLevel == level && onRowWord(word, n);
            // The cell that holds this table ends, or its row.
            return word == "cell" || word == "row" || (word == "nestcell" && nest.level < level);
        },
        [&](int d) {
            nest.brace(d);
            return false;
        },
        [&] { return !nest.skipping() && !nest.inProps() && nest.level < level; });
}

// The right boundaries of the cells of the table (at the given nesting
// level) that starts here, and the number of its rows, from a quick look
// ahead at its row definitions: Qt's tables are safest when their columns are
// known before any cell is filled or merged, and a table made with all its
// rows at once is made in time linear in its rows.
Reader::Grid Reader::scanGrid(int level) {
    Grid grid;
    std::vector<int>& bounds = grid.bounds;
    auto addBound = [&](qint64 n) {
        if (bounds.size() < 4096) bounds.push_back(int(n));
    };
    NestTracker nest{level};
    if (level == 1) {
        bool cellSeen = true;  // the row being started holds the content that starts it
        bool afterRow = false;
        grid.complete = lookAhead(
            [&](QByteArrayView word, qint64 n) {
                // A paragraph in the table after a row's end: the table goes
                // on (rows without a definition of their own take the last).
                if (!nest.skipping() && !nest.inProps() && (word == "intbl" || (word == "itap" && n > 0)))
                    afterRow = false;
                if (nest.word(word, n) || nest.inProps()) return false;  // nested tables' rows are theirs
                if (word == "cellx") {
                    addBound(n);
                } else if (word == "trowd" || word == "intbl") {
                    afterRow = false;
                } else if (word == "cell") {
                    cellSeen = true;
                } else if (word == "row") {
                    afterRow = true;
                    if (cellSeen) ++grid.rows;
                    cellSeen = false;
                } else if (afterRow && (word == "par" || word == "sect" || word == "page")) {
                    return true;
                }
                return false;
            },
            [&](int d) {
                nest.brace(d);
                return false;
            },
            [&] { return afterRow && !nest.skipping(); });  // text after the last row
    } else {
        grid.complete = lookAheadNested(level, [&](QByteArrayView word, qint64 n) {
            if (word == "cellx") addBound(n);
            else if (word == "nestrow") ++grid.rows;
            return false;
        });
        grid.rows = std::max(grid.rows, 1);
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    if (int(bounds.size()) > kMaxColumns) {
        const int last = bounds.back();
        bounds.resize(kMaxColumns - 1);
        bounds.push_back(last);
    }
    return grid;
}

// The definition of the nested row that starts here: it comes after the
// row's cells, in its {\*\nesttableprops} group. Only what places the cells
// is taken here; the rest is read with the group.
RowDef Reader::scanRowDef(int level) {
    RowDef def;
    CellDef pending;
    lookAheadNested(level, [&](QByteArrayView word, qint64 n) {
        if (word == "trleft") def.left = int(n);
        else if (word == "clmgf") pending.hFirst = true;
        else if (word == "clmrg") pending.hCont = true;
        else if (word == "cellx" && def.cells.size() < size_t(kMaxColumns)) {
            pending.right = int(n);
            def.cells.push_back(pending);
            pending = CellDef{};
        } else if (word == "nestrow") {
            return true;
        }
        return false;
    });
    // Boundaries as the reader makes them: each to the right of the one before.
    for (size_t i = 0; i < def.cells.size(); ++i) {
        const int before = i ? def.cells[i - 1].right : def.left;
        if (def.cells[i].right <= before) def.cells[i].right = before + 1;
    }
    return def;
}

int Reader::wantedDepth() {
    if (forcedDepth_ >= 0) return forcedDepth_;
    const ParaState& p = st().para;
    return p.intbl ? std::clamp(p.itap, 1, kMaxNesting) : 0;
}

void Reader::ensureTables(int want) {
    Target& t = target();
    while (t.depth() > want) closeTable(t);
    for (int level = 1; level <= want; ++level) {
        // Content of a cell merged into the one before opens nothing.
        if (t.discarding()) return;
        if (t.depth() < level) {
            beginRow(level);
        } else if (!t.tables[level - 1].inRow) {
            while (t.depth() > level) closeTable(t);
            beginRow(level);
        }
    }
}

void Reader::beginRow(int level) {
    Target& t = target();
    // The outermost rows are defined before their cells; nested rows after
    // them, so their definition is looked for ahead.
    const RowDef def = level == 1 ? rowDef_ : scanRowDef(level);
    std::vector<int> rights;
    for (const CellDef& c : def.cells) rights.push_back(c.right);
    if (t.depth() < level) {
        if (level == 1 && t.sectionBefore) {
            // A section that starts with a table: the paragraph before the
            // table carries the section's start, which a cell cannot.
            if (t.pendingBlock) t.cursor.insertBlock(QTextBlockFormat(), charFormat());
            QTextBlockFormat f = t.cursor.blockFormat();
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            markSectionStart(f);
            t.cursor.setBlockFormat(f);
            t.breakBefore = t.sectionBefore = false;
        }
        // A table always follows a paragraph of its own (Qt keeps one before
        // every table): the one just ended, or the empty first one.
        t.pendingBlock = false;
        const Grid scanned = scanGrid(level);
        std::vector<int> grid = scanned.bounds;
        for (int r : rights)
            if (!std::binary_search(grid.begin(), grid.end(), r) && int(grid.size()) < kMaxColumns)
                grid.insert(std::lower_bound(grid.begin(), grid.end(), r), r);
        const int ncols = std::max<int>(1, int(grid.size()));
        QTextTableFormat tf;
        tf.setCellPadding(std::clamp(def.gap, 0, 1440) / 20.0);
        tf.setCellSpacing(0);
        tf.setBorderCollapse(true);
        tf.setBorder(def.borders ? 0.5 : 0);
        tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        tf.setHeaderRowCount(def.header ? 1 : 0);
        // Widths in layout units, as the page's (page_layout.h): a table as
        // wide as the text is laid out as wide as the text.
        if (def.left > 0) tf.setLeftMargin(twipsToLayout(std::min(def.left, 14400)));
        if (!grid.empty()) {
            QList<QTextLength> widths;
            int prev = std::min(def.left, grid.front() - 1);
            for (int r : grid) {
                widths << QTextLength(QTextLength::FixedLength, twipsToLayout(std::clamp(r - prev, 1, 31680)));
                prev = r;
            }
            tf.setColumnWidthConstraints(widths);
        }
        TableLevel table;
        table.grid = grid;
        // All the rows the look-ahead found at once: a table grown a row at
        // a time is laid out anew for each, which makes long tables quadratic.
        table.allocatedRows = std::clamp(scanned.rows, 1, std::max(1, kMaxInitialCells / ncols));
        table.table = t.cursor.insertTable(table.allocatedRows, ncols, tf);
        table.row = 0;
        t.tables.push_back(std::move(table));
    } else {
        TableLevel& L = t.tables[level - 1];
        ++L.row;
        if (L.row >= L.allocatedRows) {
            // More rows than foreseen: those of a look-ahead from here, or
            // an eighth more when it cannot see the end (closeTable drops
            // what is left over; a table grown a row at a time is quadratic).
            const Grid scanned = scanGrid(level);
            int more = scanned.complete ? scanned.rows : std::max(16, L.allocatedRows / 8);
            more = std::clamp(more, 1, std::max(1, kMaxInitialCells / std::max(1, L.table->columns())));
            L.table->appendRows(more);
            L.allocatedRows += more;
        }
    }
    TableLevel& L = t.tables[level - 1];
    L.rowDef = def;
    L.rowDef.cells.resize(std::min<size_t>(def.cells.size(), kMaxColumns));
    // Place the row's cells on the table's columns: a wide cell spans several.
    L.cellStart.clear();
    L.cellSpan.clear();
    const int cols = L.table->columns();
    if (!rights.empty() && !L.grid.empty()) {
        int col = 0;
        for (size_t i = 0; i < rights.size() && col < cols; ++i) {
            auto it = std::lower_bound(L.grid.begin(), L.grid.end(), rights[i]);
            int last = std::min<int>(int(it - L.grid.begin()), cols - 1);
            if (last < col) last = col;
            L.cellStart.push_back(col);
            L.cellSpan.push_back(last - col + 1);
            col = last + 1;
        }
        // Older writers merge across with \clmgf and \clmrg: the continued
        // cells join the first one.
        L.absorbed.assign(L.cellStart.size(), 0);
        int owner = -1;
        for (size_t i = 0; i < L.cellStart.size(); ++i) {
            const bool cont = i < def.cells.size() && def.cells[i].hCont && !def.cells[i].hFirst;
            if (cont && owner >= 0) {
                L.cellSpan[owner] += L.cellSpan[i];
                L.absorbed[i] = 1;
            } else {
                owner = int(i);
            }
        }
        for (size_t i = 0; i < L.cellStart.size(); ++i)
            if (!L.absorbed[i] && L.cellSpan[i] > 1) L.table->mergeCells(L.row, L.cellStart[i], 1, L.cellSpan[i]);
    } else {
        L.cellStart.push_back(0);
        L.cellSpan.push_back(1);
        L.absorbed.assign(1, 0);
    }
    L.cellIndex = 0;
    L.discard = false;
    L.inRow = true;
    t.cursor = L.table->cellAt(L.row, L.cellStart[0]).firstCursorPosition();
    t.pendingBlock = false;
}

void Reader::endCell(int level) {
    Target& t = target();
    // The cell mark ends a paragraph of its own level, and a cell mark
    // outside any row starts one.
    const int saved = forcedDepth_;
    forcedDepth_ = level;
    flushText();
    ensureTables(level);
    if (t.pendingBlock) {
        // "text\par\cell": the paragraph mark already ended the cell's last paragraph.
        t.pendingBlock = false;
    } else {
        endParagraph(true);
    }
    forcedDepth_ = saved;
    if (t.depth() < level) return;
    TableLevel& L = t.tables[level - 1];
    if (!L.inRow) return;
    ++L.cellIndex;
    if (L.cellIndex >= int(L.cellStart.size())) {
        if (L.grid.empty() && L.table->columns() < kMaxColumns) {
            // Row definitions after the cells: one column per cell as they come.
            if (L.cellIndex >= L.table->columns()) L.table->appendColumns(1);
            L.cellStart.push_back(L.cellIndex);
            L.cellSpan.push_back(1);
            L.absorbed.push_back(0);
        } else {
            // More cells than defined: the rest joins the last cell.
            L.cellIndex = int(L.cellStart.size()) - 1;
            t.pendingBlock = true;
            return;
        }
    }
    L.discard = L.cellIndex < int(L.absorbed.size()) && L.absorbed[L.cellIndex];
    if (!L.discard) t.cursor = L.table->cellAt(L.row, L.cellStart[L.cellIndex]).firstCursorPosition();
    t.pendingBlock = false;
}

void Reader::endRow(int level) {
    flushText();
    Target& t = target();
    if (t.depth() < level) return;
    // Tables nested in the row's cells end with it.
    while (t.depth() > level) closeTable(t);
    TableLevel& L = t.tables[level - 1];
    if (!L.inRow) return;
    // Definitions given after the cells (or repeated) apply now.
    const RowDef& given = level == 1 ? rowDef_ : nestDef_;
    const RowDef& def = given.cells.empty() ? L.rowDef : given;
    for (size_t i = 0; i < L.cellStart.size() && i < def.cells.size(); ++i) {
        if (i < L.absorbed.size() && L.absorbed[i]) continue;
        const CellDef& cd = def.cells[i];
        const int col = L.cellStart[i];
        if (cd.vCont && L.row > 0) {
            QTextTableCell above = L.table->cellAt(L.row - 1, col);
            // Only a clean rectangle is merged: the cell above has the same columns.
            if (above.isValid() && above.column() == col && above.columnSpan() == L.cellSpan[i] &&
                L.table->cellAt(L.row, col).columnSpan() == L.cellSpan[i])
                L.table->mergeCells(above.row(), col, L.row - above.row() + 1, L.cellSpan[i]);
            continue;
        }
        QTextTableCell cell = L.table->cellAt(L.row, col);
        QTextTableCellFormat cf = cell.format().toTableCellFormat();
        if (QColor bg = color(cd.shading); bg.isValid()) cf.setBackground(bg);
        if (cd.vAlign == 1) cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        else if (cd.vAlign == 2) cf.setVerticalAlignment(QTextCharFormat::AlignBottom);
        if (cd.borders) {
            const double w = std::max(1, cd.borderWidth ? cd.borderWidth : 10) / 20.0;
            const QColor bc = color(cd.borderColor);  // none: the table's own colour
            const auto solid = QTextFrameFormat::BorderStyle_Solid;
            if (cd.borders & 1) { cf.setTopBorder(w); cf.setTopBorderStyle(solid); if (bc.isValid()) cf.setTopBorderBrush(bc); }
            if (cd.borders & 2) { cf.setBottomBorder(w); cf.setBottomBorderStyle(solid); if (bc.isValid()) cf.setBottomBorderBrush(bc); }
            if (cd.borders & 4) { cf.setLeftBorder(w); cf.setLeftBorderStyle(solid); if (bc.isValid()) cf.setLeftBorderBrush(bc); }
            if (cd.borders & 8) { cf.setRightBorder(w); cf.setRightBorderStyle(solid); if (bc.isValid()) cf.setRightBorderBrush(bc); }
        }
        cell.setFormat(cf);
    }
    if (def.header && L.row == 0) {
        QTextTableFormat tf = L.table->format();
        tf.setHeaderRowCount(1);
        L.table->setFormat(tf);
    }
    if (level > 1) nestDef_ = RowDef{};
    L.inRow = false;
    L.discard = false;
    t.pendingBlock = false;
    // The next paragraph either starts a row of this table or ends it.
}

// Ends the innermost table: the text goes on after it.
void Reader::closeTable(Target& t) {
    if (t.tables.empty()) return;
    TableLevel& L = t.tables.back();
    if (L.row + 1 < L.allocatedRows) L.table->removeRows(L.row + 1, L.allocatedRows - L.row - 1);
    t.cursor = L.table->lastCursorPosition();
    t.cursor.movePosition(QTextCursor::NextBlock);
    t.tables.pop_back();
    t.pendingBlock = false;
}

// ------------------------------------------------------------------ pictures and fields

QImage Reader::decodePicture(const QByteArray& bytes, const char* format, bool* unreadable) {
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, format);
    reader.setDecideFormatFromContent(true);  // the content decides, whatever the word says
    // The size from the picture's header, before a single pixel is decoded.
    const QSize size = reader.size();
    if (size.isValid() && pictureMemory_ + qint64(size.width()) * size.height() * 4 > limits_.pictureMemory) {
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
    double w = picwgoal_ > 0 ? picwgoal_ / 15.0 * sx : 0;
    double h = pichgoal_ > 0 ? pichgoal_ / 15.0 * sy : 0;
    const bool placeholder = img.isNull();
    if (placeholder) {
        if (w <= 0) w = (picw_ > 0 ? picw_ : 64) * sx;  // \picw is in pixels for bitmaps, .01 mm for metafiles
        if (h <= 0) h = (pich_ > 0 ? pich_ : 64) * sy;
        if (pictKind_ == PictKind::Emf || pictKind_ == PictKind::Wmf || pictKind_ == PictKind::Pm) {
            if (picwgoal_ <= 0 && picw_ > 0) w = picw_ * 96.0 / 2540.0 * sx;
            if (pichgoal_ <= 0 && pich_ > 0) h = pich_ * 96.0 / 2540.0 * sy;
        }
    } else {
        if (w <= 0) w = img.width() * sx;
        if (h <= 0) h = img.height() * sy;
    }
    // The picture of a shape is shown at the shape's size.
    if (!shapeSize_.isEmpty()) {
        w = shapeSize_.width() / 15.0;
        h = shapeSize_.height() / 15.0;
    }
    const double least = placeholder ? 4.0 : 1.0;
    w = std::clamp(w, least, double(kMaxPictureSide));
    h = std::clamp(h, least, double(kMaxPictureSide));
    // The size the file states, kept for writing when the picture is shown otherwise.
    const QSize stated(int(std::lround(w * 15)), int(std::lround(h * 15)));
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

// ------------------------------------------------------------------ control words

void Reader::controlWord(const QByteArray& name, bool hasParam, qint64 param) {
    const Keyword* kw = nullptr;
    if (auto it = keywords().constFind(name); it != keywords().constEnd()) kw = &it.value();
    Word w{name};
    w.hasParam = hasParam;
    w.param = std::clamp<qint64>(param, -kMaxParam, kMaxParam);
    w.n = int(w.param);
    w.on = !hasParam || param != 0;
    w.starred = skipNextDest_;
    skipNextDest_ = false;
    // A control word ends the fallback characters after \u.
    ucSkip_ = 0;

    if (st().dest == Dest::Picture) {
        if (kw && (kw->flags & (Keyword::PictureWord | Keyword::InPicture))) kw->run(*this, w);
        else if (w.starred) skipDestination();
        return;
    }
    // A \* destination we do not know is skipped; known ones are read.
    if (!kw) {
        if (w.starred) skipDestination();
        return;
    }
    if (!(kw->flags & Keyword::KeepsText)) flushText();
    if (kw->flags & Keyword::PictureWord) return;  // outside a picture
    kw->run(*this, w);
}

// Each control word the reader knows, with what it does. Words of the
// current group's state change st(); the rest call the reader's functions.
const QHash<QByteArray, Keyword>& Reader::keywords() {
    using W = const Word&;
    using R = Reader&;
    constexpr int pictureWord = Keyword::PictureWord;
    static const QHash<QByteArray, Keyword> table = [] {
        const std::pair<const char*, Keyword> items[] = {
            // ---- destinations
            {"rtf", {[](R, W) {}}},
            {"fonttbl", {[](R r, W) { r.st().dest = Dest::FontTable; r.fontTableDepth_ = int(r.stack_.size()); }}},
            {"falt", {[](R r, W) {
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
                 if (r.st().dest != Dest::ListTable) return;
                 r.st().dest = Dest::List;
                 r.listDefs_.push_back(ListDef{});
             }}},
            {"listlevel", {[](R r, W) {
                 if (r.st().dest != Dest::List || r.listDefs_.empty()) return r.skipDestination();
                 r.st().dest = Dest::ListLevel;
                 if (r.listDefs_.back().levels.size() < 9) r.listDefs_.back().levels.push_back(ListLevelDef{});
             }}},
            {"listoverridetable", {[](R r, W) { r.st().dest = Dest::ListOverrideTable; }}},
            {"listoverride", {[](R r, W) {
                 if (r.st().dest != Dest::ListOverrideTable) return;
                 r.st().dest = Dest::ListOverride;
                 r.overrideListId_ = r.overrideLs_ = 0;
             }}},
            {"listid", {[](R r, W w) {
                 if (r.st().dest == Dest::List && !r.listDefs_.empty()) {
                     r.listDefs_.back().id = w.n;
                 } else if (r.st().dest == Dest::ListOverride) {
                     r.overrideListId_ = w.n;
                     if (r.overrideLs_) r.overrides_[r.overrideLs_] = w.n;
                 }
             }}},
            {"levelnfc", {[](R r, W w) { if (ListLevelDef* l = r.currentLevel()) l->nfc = w.n; }}},
            {"levelnfcn", {[](R r, W w) { if (ListLevelDef* l = r.currentLevel()) l->nfc = w.n; }}},
            {"levelstartat", {[](R r, W w) { if (ListLevelDef* l = r.currentLevel()) l->start = w.n; }}},
            {"leveltext", {[](R r, W) {
                 if (r.st().dest != Dest::ListLevel) return r.skipDestination();
                 r.st().dest = Dest::LevelText;
                 r.destText_.clear();
             }}},
            // The number's place is known from the level text itself.
            {"levelnumbers", {[](R r, W) { r.skipDestination(); }}},
            {"pntxta", {[](R r, W) { r.st().dest = Dest::PnTextAfter; r.destText_.clear(); }}},
            {"pntxtb", {[](R r, W) { r.st().dest = Dest::PnTextBefore; r.destText_.clear(); }}},
            {"pn", {[](R r, W) {
                 r.st().dest = Dest::PnDef;
                 if (r.st().para.pnKind == 0) r.st().para.pnKind = QTextListFormat::ListDecimal;
             }}},
            {"field", {[](R r, W) {
                 if (r.st().dest == Dest::Text) r.fields_.push_back(Field{QString(), r.st().target, 0, int(r.stack_.size())});
             }}},
            {"fldinst", {[](R r, W) {
                 if (r.fields_.empty() || r.st().dest != Dest::Text) return r.skipDestination();
                 r.st().fieldInst = true;
             }}},
            {"fldrslt", {[](R r, W) {
                 if (r.fields_.empty() || r.st().dest != Dest::Text) return;
                 r.st().fieldInst = false;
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
                 if (r.st().dest != Dest::Text) return;
                 r.shppicts_.push_back(PictureMark{int(r.stack_.size()), r.picturesInserted_, {}});
                 r.shppictRead_ = false;
             }}},
            {"nonshppict", {[](R r, W) {
                 if (!r.shppictRead_) return;
                 r.shppictRead_ = false;
                 r.skipDestination();
             }}},
            {"shp", {[](R r, W) {
                 if (r.st().dest == Dest::Text) r.shapes_.push_back(PictureMark{int(r.stack_.size()), r.picturesInserted_, {}});
             }}},
            {"shpinst", {[](R r, W) {
                 if (r.st().dest != Dest::Text) return r.skipDestination();
                 r.st().dest = Dest::ShapeInst;
             }}},
            {"shprslt", {[](R r, W) {
                 if (!r.shapes_.empty() && r.picturesInserted_ > r.shapes_.back().pictures) r.skipDestination();
             }}},
            {"shpleft", {[](R r, W w) { r.shapeWord(&ShapeBox::left, w.n); }}},
            {"shptop", {[](R r, W w) { r.shapeWord(&ShapeBox::top, w.n); }}},
            {"shpright", {[](R r, W w) { r.shapeWord(&ShapeBox::right, w.n); }}},
            {"shpbottom", {[](R r, W w) { r.shapeWord(&ShapeBox::bottom, w.n); }}},
            {"sp", {[](R r, W) {
                 if (r.st().dest != Dest::ShapeInst) return r.skipDestination();
                 r.st().dest = Dest::ShapeProp;
                 r.shapePropName_.clear();
             }}},
            {"sn", {[](R r, W) {
                 if (r.st().dest != Dest::ShapeProp) return r.skipDestination();
                 r.st().dest = Dest::ShapePropName;
             }}},
            // The value of the picture property holds the shape's picture;
            // others are of no use here.
            {"sv", {[](R r, W) {
                 if (r.st().dest != Dest::ShapeProp || r.shapePropName_.trimmed() != QLatin1String("pib"))
                     return r.skipDestination();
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
            {"uc", {[](R r, W w) { r.st().uc = std::clamp(w.n, 0, 10); }}},
            {"u", {[](R r, W w) {
                 r.flushBytes();
                 int v = w.n;
                 if (v < 0) v += 65536;
                 const Dest d = r.st().dest;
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
                 if (r.st().dest != Dest::FontTable) {
                     r.st().chr.font = w.n;
                     return;
                 }
                 r.curFont_ = w.n;
                 r.fonts_[w.n];
             }}},
            {"fcharset", {[](R r, W w) { if (FontDef* f = r.currentFont()) f->charset = w.n; }}},
            {"cpg", {[](R r, W w) { if (FontDef* f = r.currentFont()) f->cpg = w.n; }}},
            {"red", {[](R r, W w) { r.red_ = std::clamp(w.n, 0, 255); r.colorSet_ = true; }}},
            {"green", {[](R r, W w) { r.green_ = std::clamp(w.n, 0, 255); r.colorSet_ = true; }}},
            {"blue", {[](R r, W w) { r.blue_ = std::clamp(w.n, 0, 255); r.colorSet_ = true; }}},
            {"s", {[](R r, W w) {
                 GroupState& g = r.st();
                 if (g.dest == Dest::StyleEntry) {
                     r.styleNumber_ = w.n;
                 } else if (auto it = r.styles_.find(w.n); it != r.styles_.end()) {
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
                 r.st().para = ParaState{};
                 r.border_ = BNone;
             }}},
            {"par", {[](R r, W) { if (r.st().dest == Dest::Text && !r.st().fieldInst) r.endParagraph(); }}},
            {"ql", {[](R r, W) { r.st().para.align = 0; }}},
            {"qc", {[](R r, W) { r.st().para.align = 1; }}},
            {"qr", {[](R r, W) { r.st().para.align = 2; }}},
            {"qj", {[](R r, W) { r.st().para.align = 3; }}},
            {"qd", {[](R r, W) { r.st().para.align = 3; }}},
            {"li", {[](R r, W w) { r.st().para.li = length(w.n); }}},
            {"lin", {[](R r, W w) { r.st().para.li = length(w.n); }}},
            {"ri", {[](R r, W w) { r.st().para.ri = length(w.n); }}},
            {"rin", {[](R r, W w) { r.st().para.ri = length(w.n); }}},
            {"fi", {[](R r, W w) { r.st().para.fi = length(w.n); }}},
            {"sb", {[](R r, W w) { r.st().para.sb = length(w.n); }}},
            {"sa", {[](R r, W w) { r.st().para.sa = length(w.n); }}},
            {"sl", {[](R r, W w) { r.st().para.sl = !w.hasParam || w.n == 1000 ? 0 : length(w.n); }}},
            {"slmult", {[](R r, W w) { r.st().para.slmult = w.on; }}},
            {"keep", {[](R r, W w) { r.st().para.keep = w.on; }}},
            {"keepn", {[](R r, W w) { r.st().para.keepn = w.on; }}},
            {"pagebb", {[](R r, W w) { r.st().para.pagebb = w.on; }}},
            {"intbl", {[](R r, W) { r.st().para.intbl = true; }}},
            {"itap", {[](R r, W w) {
                 r.st().para.itap = w.n;
                 r.st().para.intbl = w.n > 0;
             }}},
            {"ls", {[](R r, W w) {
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
                 if (r.border_ >= BParaTop && r.border_ <= BParaBox) r.st().para.borderWidth = w.n;
                 else if (r.border_ >= BCellTop && r.border_ <= BCellRight) r.curDef().pending.borderWidth = w.n;
             }}},
            {"brdrcf", {[](R r, W w) {
                 if (r.border_ >= BParaTop && r.border_ <= BParaBox) r.st().para.borderColor = w.n;
                 else if (r.border_ >= BCellTop && r.border_ <= BCellRight) r.curDef().pending.borderColor = w.n;
             }}},
            {"tqr", {[](R r, W) { r.st().para.tabKind = 2; }}},
            {"tqc", {[](R r, W) { r.st().para.tabKind = 1; }}},
            {"tqdec", {[](R r, W) { r.st().para.tabKind = 3; }}},
            {"tx", {[](R r, W w) { r.tabStop(w.n); }}},
            {"pnlvlblt", {[](R r, W) {
                 r.st().para.pnKind = QTextListFormat::ListDisc;
                 r.st().para.pnLevel = 1;
             }}},
            {"pnlvlbody", {[](R r, W) {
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
                 r.curDef() = RowDef{};
                 r.border_ = BNone;
             }}},
            {"trleft", {[](R r, W w) { r.curDef().left = w.n; }}},
            {"trgaph", {[](R r, W w) { r.curDef().gap = w.n; }}},
            {"trhdr", {[](R r, W) { r.curDef().header = true; }}},
            {"trrh", {[](R r, W w) { r.curDef().height = w.n; }}},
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
                 const GroupState& g = r.st();
                 if (g.dest == Dest::Text && !g.fieldInst) r.endCell(g.para.intbl ? std::clamp(g.para.itap, 2, kMaxNesting) : 2);
             }}},
            {"row", {[](R r, W) { if (r.st().dest == Dest::Text && !r.st().fieldInst) r.endRow(1); }}},
            {"nestrow", {[](R r, W) {
                 const GroupState& g = r.st();
                 if ((g.dest == Dest::Text || g.dest == Dest::NestTableProps) && !g.fieldInst)
                     r.endRow(std::max(2, r.target().depth()));
             }}},
            {"nesttableprops", {[](R r, W) {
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
        QHash<QByteArray, Keyword> t;
        t.reserve(int(std::size(items)));
        for (const auto& [name, k] : items) t.insert(QByteArray(name), k);
        return t;
    }();
    return table;
}

// ---- what the longer entries do

// Words that a border's kind and width apply to, and the sides they give.
void Reader::paraBorder(BorderTarget target, int sides) {
    border_ = target;
    st().para.borderSides |= sides;
}

void Reader::cellBorder(BorderTarget target, int side) {
    border_ = target;
    curDef().pending.borders |= side;
}

void Reader::tableBorder() {
    border_ = BTable;
    curDef().borders = 1;
}

void Reader::noBorder() {
    if (border_ >= BParaTop && border_ <= BParaBox) {
        const int bit = border_ == BParaBox ? 15 : 1 << (border_ - BParaTop);
        st().para.borderSides &= ~bit;
    } else if (border_ >= BCellTop && border_ <= BCellRight) {
        curDef().pending.borders &= ~(1 << (border_ - BCellTop));
    }
}

void Reader::tabStop(int position) {
    ParaState& p = st().para;
    if (p.tabs.size() < 64) {
        QTextOption::Tab tab;
        tab.position = length(position) / 20.0;
        tab.type = p.tabKind == 2   ? QTextOption::RightTab
                   : p.tabKind == 1 ? QTextOption::CenterTab
                   : p.tabKind == 3 ? QTextOption::DelimiterTab
                                    : QTextOption::LeftTab;
        if (tab.type == QTextOption::DelimiterTab) tab.delimiter = QLatin1Char('.');
        p.tabs.push_back(tab);
    }
    p.tabKind = 0;
}

void Reader::cellBoundary(int right) {
    RowDef& def = curDef();
    if (def.cells.size() < size_t(kMaxColumns)) {
        def.pending.right = right;
        if (!def.cells.empty() && right <= def.cells.back().right) def.pending.right = def.cells.back().right + 1;
        else if (def.cells.empty() && right <= def.left) def.pending.right = def.left + 1;
        if (def.pending.borders) def.borders = 1;
        def.cells.push_back(def.pending);
    }
    def.pending = CellDef{};
    border_ = BNone;
}

ListLevelDef* Reader::currentLevel() {
    if (st().dest != Dest::ListLevel || listDefs_.empty() || listDefs_.back().levels.empty()) return nullptr;
    return &listDefs_.back().levels.back();
}

FontDef* Reader::currentFont() {
    if (st().dest != Dest::FontTable || curFont_ < 0) return nullptr;
    return &fonts_[curFont_];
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

} // namespace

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
    return readRtf(toAnsi(text), doc);
}

void readPlainText(const QByteArray& data, RichDocument& doc) {
    doc.clear();
    QString text = fromUtf8OrAnsi(data);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    doc.body()->setUndoRedoEnabled(false);
    doc.body()->setPlainText(text);
    doc.body()->setUndoRedoEnabled(true);
}

RtfReadResult readRichTextFile(const QString& path, RichDocument& doc) {
    RtfReadResult r;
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

} // namespace tsl::platform
