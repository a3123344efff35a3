#include "platform/rtf_reader.h"

#include "platform/codepage.h"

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
#include <cstring>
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
constexpr qint64 kMaxParam = 1'000'000'000;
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
};

struct FontDef {
    QString name;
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
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// ---------------------------------------------------------------- control words

enum Kw {
    K_unknown,
    // destinations
    K_rtf, K_fonttbl, K_colortbl, K_stylesheet, K_info, K_listtable, K_listoverridetable, K_list,
    K_listlevel, K_listoverride, K_pict, K_field, K_fldinst, K_fldrslt, K_header, K_headerl,
    K_headerr, K_headerf, K_footer, K_footerl, K_footerr, K_footerf, K_pn, K_pntext, K_listtext,
    K_shppict, K_nonshppict, K_shp, K_shprslt, K_shpinst, K_sp, K_sn, K_sv, K_shptxt, K_star,
    // document
    K_ansicpg, K_ansi, K_mac, K_pc, K_pca, K_deff, K_uc, K_u, K_paperw, K_paperh, K_margl, K_margr,
    K_margt, K_margb, K_landscape, K_sectd, K_lndscpsxn, K_pgwsxn, K_pghsxn, K_marglsxn, K_margrsxn,
    K_margtsxn, K_margbsxn, K_titlepg, K_headery, K_footery, K_sect, K_page,
    // font table / colours / styles
    K_f, K_fcharset, K_cpg, K_red, K_green, K_blue, K_s, K_cs, K_ds, K_ts,
    // character
    K_plain, K_b, K_i, K_ul, K_uld, K_uldash, K_uldb, K_ulw, K_ulwave, K_ulth, K_ulnone, K_strike,
    K_striked, K_super, K_sub, K_nosupersub, K_up, K_dn, K_fs, K_cf, K_cb, K_chcbpat, K_highlight,
    K_v, K_caps, K_scaps,
    // paragraph
    K_pard, K_par, K_ql, K_qr, K_qc, K_qj, K_qd, K_li, K_ri, K_fi, K_lin, K_rin, K_sb, K_sa, K_sl,
    K_slmult, K_keep, K_keepn, K_pagebb, K_intbl, K_itap, K_ls, K_ilvl, K_outlinelevel, K_cbpat,
    K_cfpat, K_shading, K_brdrt, K_brdrb, K_brdrl, K_brdrr, K_box, K_brdrs, K_brdrth, K_brdrdb,
    K_brdrdot, K_brdrdash, K_brdrsh, K_brdrw, K_brdrcf, K_brdrnone, K_tx, K_tqr, K_tqc, K_tqdec,
    K_pnlvlblt, K_pnlvlbody, K_pnlvl, K_pndec, K_pnucltr, K_pnlcltr, K_pnucrm, K_pnlcrm, K_pnstart,
    // lists
    K_listid, K_levelnfc, K_levelnfcn, K_levelstartat, K_leveltext, K_levelnumbers, K_pntxta, K_pntxtb,
    // tables
    K_trowd, K_trleft, K_trgaph, K_trhdr, K_trrh, K_cellx, K_cell, K_row, K_nestcell, K_nestrow, K_nesttableprops, K_nonesttables,
    K_clmgf, K_clmrg, K_clvmgf, K_clvmrg, K_clcbpat, K_clvertalt, K_clvertalc, K_clvertalb,
    K_clbrdrt, K_clbrdrb, K_clbrdrl, K_clbrdrr, K_trbrdrt, K_trbrdrb, K_trbrdrl, K_trbrdrr,
    K_trbrdrh, K_trbrdrv,
    // pictures
    K_pngblip, K_jpegblip, K_dibitmap, K_wbitmap, K_emfblip, K_wmetafile, K_macpict, K_pmmetafile,
    K_picw, K_pich, K_picwgoal, K_pichgoal, K_picscalex, K_picscaley, K_bin,
    // special characters
    K_line, K_tab, K_emdash, K_endash, K_bullet, K_lquote, K_rquote, K_ldblquote, K_rdblquote,
    K_emspace, K_enspace, K_qmspace, K_zwj, K_zwnj, K_zwbo, K_ltrmark, K_rtlmark, K_chpgn,
    K_footnote, K_chftn,
};

const QHash<QByteArray, Kw>& keywords() {
    static const QHash<QByteArray, Kw> table = [] {
        QHash<QByteArray, Kw> t;
        const std::pair<const char*, Kw> items[] = {
            {"rtf", K_rtf}, {"fonttbl", K_fonttbl}, {"colortbl", K_colortbl},
            {"stylesheet", K_stylesheet}, {"info", K_info}, {"listtable", K_listtable},
            {"listoverridetable", K_listoverridetable}, {"list", K_list}, {"listlevel", K_listlevel},
            {"listoverride", K_listoverride}, {"pict", K_pict}, {"field", K_field},
            {"fldinst", K_fldinst}, {"fldrslt", K_fldrslt}, {"header", K_header},
            {"headerl", K_headerl}, {"headerr", K_headerr}, {"headerf", K_headerf},
            {"footer", K_footer}, {"footerl", K_footerl}, {"footerr", K_footerr},
            {"footerf", K_footerf}, {"pn", K_pn}, {"pntext", K_pntext}, {"listtext", K_listtext},
            {"shppict", K_shppict}, {"nonshppict", K_nonshppict}, {"shp", K_shp},
            {"shprslt", K_shprslt}, {"shpinst", K_shpinst}, {"sp", K_sp}, {"sn", K_sn},
            {"sv", K_sv}, {"shptxt", K_shptxt},
            {"ansicpg", K_ansicpg}, {"ansi", K_ansi}, {"mac", K_mac}, {"pc", K_pc}, {"pca", K_pca},
            {"deff", K_deff}, {"uc", K_uc}, {"u", K_u}, {"paperw", K_paperw}, {"paperh", K_paperh},
            {"margl", K_margl}, {"margr", K_margr}, {"margt", K_margt}, {"margb", K_margb},
            {"landscape", K_landscape}, {"sectd", K_sectd}, {"lndscpsxn", K_lndscpsxn},
            {"pgwsxn", K_pgwsxn}, {"pghsxn", K_pghsxn}, {"marglsxn", K_marglsxn},
            {"margrsxn", K_margrsxn}, {"margtsxn", K_margtsxn}, {"margbsxn", K_margbsxn},
            {"titlepg", K_titlepg}, {"headery", K_headery}, {"footery", K_footery},
            {"sect", K_sect}, {"page", K_page},
            {"f", K_f}, {"fcharset", K_fcharset}, {"cpg", K_cpg}, {"red", K_red},
            {"green", K_green}, {"blue", K_blue}, {"s", K_s}, {"cs", K_cs}, {"ds", K_ds},
            {"ts", K_ts},
            {"plain", K_plain}, {"b", K_b}, {"i", K_i}, {"ul", K_ul}, {"uld", K_uld},
            {"uldash", K_uldash}, {"uldashd", K_uldash}, {"uldashdd", K_uldash}, {"uldb", K_uldb},
            {"ulw", K_ulw}, {"ulwave", K_ulwave}, {"ulth", K_ulth}, {"ulnone", K_ulnone},
            {"strike", K_strike}, {"striked", K_striked}, {"super", K_super}, {"sub", K_sub},
            {"nosupersub", K_nosupersub}, {"up", K_up}, {"dn", K_dn}, {"fs", K_fs}, {"cf", K_cf},
            {"cb", K_cb}, {"chcbpat", K_chcbpat}, {"highlight", K_highlight}, {"v", K_v},
            {"caps", K_caps}, {"scaps", K_scaps},
            {"pard", K_pard}, {"par", K_par}, {"ql", K_ql}, {"qr", K_qr}, {"qc", K_qc},
            {"qj", K_qj}, {"qd", K_qd}, {"li", K_li}, {"ri", K_ri}, {"fi", K_fi}, {"lin", K_lin},
            {"rin", K_rin}, {"sb", K_sb}, {"sa", K_sa}, {"sl", K_sl}, {"slmult", K_slmult},
            {"keep", K_keep}, {"keepn", K_keepn}, {"pagebb", K_pagebb}, {"intbl", K_intbl},
            {"itap", K_itap}, {"ls", K_ls}, {"ilvl", K_ilvl}, {"outlinelevel", K_outlinelevel},
            {"cbpat", K_cbpat}, {"cfpat", K_cfpat}, {"shading", K_shading}, {"brdrt", K_brdrt},
            {"brdrb", K_brdrb}, {"brdrl", K_brdrl}, {"brdrr", K_brdrr}, {"box", K_box},
            {"brdrs", K_brdrs}, {"brdrth", K_brdrth}, {"brdrdb", K_brdrdb}, {"brdrdot", K_brdrdot},
            {"brdrdash", K_brdrdash}, {"brdrsh", K_brdrsh}, {"brdrw", K_brdrw},
            {"brdrcf", K_brdrcf}, {"brdrnone", K_brdrnone}, {"brdrnil", K_brdrnone},
            {"tx", K_tx}, {"tqr", K_tqr}, {"tqc", K_tqc}, {"tqdec", K_tqdec},
            {"pnlvlblt", K_pnlvlblt}, {"pnlvlbody", K_pnlvlbody}, {"pnlvl", K_pnlvl},
            {"pndec", K_pndec}, {"pnucltr", K_pnucltr}, {"pnlcltr", K_pnlcltr},
            {"pnucrm", K_pnucrm}, {"pnlcrm", K_pnlcrm}, {"pnstart", K_pnstart},
            {"listid", K_listid}, {"levelnfc", K_levelnfc}, {"levelnfcn", K_levelnfcn},
            {"levelstartat", K_levelstartat}, {"leveltext", K_leveltext},
            {"levelnumbers", K_levelnumbers}, {"pntxta", K_pntxta}, {"pntxtb", K_pntxtb},
            {"trowd", K_trowd}, {"trleft", K_trleft}, {"trgaph", K_trgaph}, {"trhdr", K_trhdr},
            {"trrh", K_trrh}, {"cellx", K_cellx}, {"cell", K_cell}, {"row", K_row},
            {"nestcell", K_nestcell}, {"nestrow", K_nestrow},
            {"nesttableprops", K_nesttableprops}, {"nonesttables", K_nonesttables}, {"clmgf", K_clmgf},
            {"clmrg", K_clmrg}, {"clvmgf", K_clvmgf}, {"clvmrg", K_clvmrg},
            {"clcbpat", K_clcbpat}, {"clvertalt", K_clvertalt}, {"clvertalc", K_clvertalc},
            {"clvertalb", K_clvertalb}, {"clbrdrt", K_clbrdrt}, {"clbrdrb", K_clbrdrb},
            {"clbrdrl", K_clbrdrl}, {"clbrdrr", K_clbrdrr}, {"trbrdrt", K_trbrdrt},
            {"trbrdrb", K_trbrdrb}, {"trbrdrl", K_trbrdrl}, {"trbrdrr", K_trbrdrr},
            {"trbrdrh", K_trbrdrh}, {"trbrdrv", K_trbrdrv},
            {"pngblip", K_pngblip}, {"jpegblip", K_jpegblip}, {"dibitmap", K_dibitmap},
            {"wbitmap", K_wbitmap}, {"emfblip", K_emfblip}, {"wmetafile", K_wmetafile},
            {"macpict", K_macpict}, {"pmmetafile", K_pmmetafile}, {"picw", K_picw},
            {"pich", K_pich}, {"picwgoal", K_picwgoal}, {"pichgoal", K_pichgoal},
            {"picscalex", K_picscalex}, {"picscaley", K_picscaley}, {"bin", K_bin},
            {"line", K_line}, {"tab", K_tab}, {"emdash", K_emdash}, {"endash", K_endash},
            {"bullet", K_bullet}, {"lquote", K_lquote}, {"rquote", K_rquote},
            {"ldblquote", K_ldblquote}, {"rdblquote", K_rdblquote}, {"emspace", K_emspace},
            {"enspace", K_enspace}, {"qmspace", K_qmspace}, {"zwj", K_zwj}, {"zwnj", K_zwnj},
            {"zwbo", K_zwbo}, {"ltrmark", K_ltrmark}, {"rtlmark", K_rtlmark}, {"chpgn", K_chpgn},
            {"footnote", K_footnote}, {"chftn", K_chftn},
        };
        for (const auto& [name, k] : items) t.insert(QByteArray(name), k);
        return t;
    }();
    return table;
}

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
    if (first < 0) return;  // a bullet or a fixed text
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

// ---------------------------------------------------------------- the reader

class Reader {
public:
    Reader(const QByteArray& data, RichDocument& doc, const RtfReadLimits& limits)
        : data_(data), doc_(doc), limits_(limits) {
        QTextDocument* parts[kParts] = {doc.body(),        doc.header(),      doc.footer(),
                                        doc.firstHeader(), doc.firstFooter(), notes_.get()};
        for (int i = 0; i < kParts; ++i) {
            targets_[i].doc = parts[i];
            targets_[i].cursor = QTextCursor(parts[i]);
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
    QImage decodePicture(const QByteArray& bytes, const char* format);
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
    int pictKind_ = 0;
    QByteArray pictKindName_;
    int picw_ = 0, pich_ = 0, picwgoal_ = 0, pichgoal_ = 0, scalex_ = 100, scaley_ = 100;
    int dibBits_ = 0;

    // Shape groups and \shppict groups being read: their depth and the
    // pictures read before them.
    struct PictureMark {
        int depth = 0;
        int pictures = 0;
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
    void appendNotes();
    std::array<Target, kParts> targets_;
    std::array<bool, 5> partTaken_{};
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
    std::array<QTextCursor, kParts> editBlocks;
    for (size_t i = 0; i < targets_.size(); ++i) {
        Target& t = targets_[i];
        t.doc->setUndoRedoEnabled(false);
        t.doc->clear();
        t.cursor = QTextCursor(t.doc);
        editBlocks[i] = QTextCursor(t.doc);
        editBlocks[i].beginEditBlock();
    }
    doc_.page = PageSetup{};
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
        editBlocks[i].endEditBlock();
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
    } else if (g.dest == Dest::FontTable) {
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
        if (st().dest == Dest::FontTable && curFont_ >= 0 && !fontName_.trimmed().isEmpty() &&
            fonts_[curFont_].name.isEmpty())
            fonts_[curFont_].name = fontName_.trimmed();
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
    case Dest::LevelText: case Dest::PnTextBefore: case Dest::PnTextAfter:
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
    if (it != fonts_.end() && !it->second.name.isEmpty())
        f.setFontFamilies(QStringList{it->second.name});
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
        if (t.sectionBefore) {
            f.setProperty(rtfprop::SectionBreakBefore, true);
            f.setProperty(rtfprop::SectionPage, QVariant::fromValue(finishedSection(nextSection_)));
        }
        t.breakBefore = t.sectionBefore = false;
    }
    t.cursor.setBlockFormat(f);
    // The paragraph mark's own character format, so an empty paragraph keeps its size.
    // (Not in a table: a cell's first block carries the cell's own marker
    // in its character format, which must not be replaced.)
    if (t.cursor.block().length() <= 1 && t.tables.empty()) t.cursor.setBlockCharFormat(charFormat());
    applyList(t, p);
    if (!cellEnd) t.pendingBlock = true;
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
            f.setProperty(rtfprop::SectionBreakBefore, true);
            f.setProperty(rtfprop::SectionPage, QVariant::fromValue(finishedSection(nextSection_)));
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
        if (def.left > 0) tf.setLeftMargin(std::min(def.left, 14400) / 20.0);
        if (!grid.empty()) {
            QList<QTextLength> widths;
            int prev = std::min(def.left, grid.front() - 1);
            for (int r : grid) {
                widths << QTextLength(QTextLength::FixedLength, std::clamp(r - prev, 1, 31680) / 20.0);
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

QImage Reader::decodePicture(const QByteArray& bytes, const char* format) {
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
    if (img.isNull()) return img;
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
    if (pictKind_ == K_pngblip || pictKind_ == K_jpegblip) {
        img = decodePicture(pictData_, nullptr);
    } else if (pictKind_ == K_dibitmap && pictData_.size() >= 40) {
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
        img = decodePicture(bmp, "BMP");
    }
    const double sx = std::clamp(scalex_, 1, 1000) / 100.0, sy = std::clamp(scaley_, 1, 1000) / 100.0;
    double w = picwgoal_ > 0 ? picwgoal_ / 15.0 : 0;
    double h = pichgoal_ > 0 ? pichgoal_ / 15.0 : 0;
    const bool placeholder = img.isNull();
    if (placeholder) {
        if (w <= 0) w = picw_ > 0 ? picw_ : 64;  // \picw is in pixels for bitmaps, .01 mm for metafiles
        if (h <= 0) h = pich_ > 0 ? pich_ : 64;
        if (pictKind_ == K_emfblip || pictKind_ == K_wmetafile || pictKind_ == K_pmmetafile) {
            if (picwgoal_ <= 0 && picw_ > 0) w = picw_ * 96.0 / 2540.0;
            if (pichgoal_ <= 0 && pich_ > 0) h = pich_ * 96.0 / 2540.0;
        }
    } else {
        if (w <= 0) w = img.width();
        if (h <= 0) h = img.height();
    }
    const double least = placeholder ? 4.0 : 1.0;
    w = std::clamp(w * sx, least, double(kMaxPictureSide));
    h = std::clamp(h * sy, least, double(kMaxPictureSide));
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
    }
    t.cursor.insertImage(f);
    ++picturesInserted_;
    pictData_.clear();
    pictKind_ = 0;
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
// printed here keeps the notes' text, and writing it back keeps them as
// paragraphs at the end.
void Reader::appendNotes() {
    Target& n = targets_[kNotes];
    if (!n.started || isEmptyDocument(n.doc)) return;
    while (!n.tables.empty()) closeTable(n);
    QTextCursor c(doc_.body());
    c.movePosition(QTextCursor::End);
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    c.insertBlock(n.doc->firstBlock().blockFormat(), n.doc->firstBlock().charFormat());
    c.insertFragment(QTextDocumentFragment(n.doc));
}

// ------------------------------------------------------------------ control words

void Reader::controlWord(const QByteArray& word, bool hasParam, qint64 param) {
    const Kw k = keywords().value(word, K_unknown);
    const int n = int(std::clamp<qint64>(param, -kMaxParam, kMaxParam));
    const bool on = !hasParam || param != 0;
    GroupState& g = st();

    // Fallback characters after \u.
    if (ucSkip_ > 0) {
        ucSkip_ = 0;
    }
    const bool dest = skipNextDest_;
    skipNextDest_ = false;

    // Destinations that are skipped whole.
    auto skip = [&] { flushText(); skipGroup(); };
    // A \* destination we do not know is skipped; known ones are read.
    if (dest && (k == K_unknown || k == K_info)) {
        skip();
        return;
    }

    if (g.dest == Dest::Picture) {
        switch (k) {
        case K_pngblip: case K_jpegblip: case K_emfblip: case K_wmetafile: case K_macpict:
        case K_pmmetafile: case K_wbitmap:
            pictKind_ = k;
            pictKindName_ = word + (hasParam ? QByteArray::number(param) : QByteArray());
            return;
        case K_dibitmap: pictKind_ = k; pictKindName_ = word + QByteArray::number(n); return;
        case K_picw: picw_ = n; return;
        case K_pich: pich_ = n; return;
        case K_picwgoal: picwgoal_ = n; return;
        case K_pichgoal: pichgoal_ = n; return;
        case K_picscalex: scalex_ = n; return;
        case K_picscaley: scaley_ = n; return;
        case K_bin: {
            const qint64 len = std::min<qint64>(std::max<qint64>(param, 0), end_ - p_);
            pictData_.append(p_, len);
            p_ += len;
            return;
        }
        default:
            if (dest) skip();
            return;
        }
    }

    if (k != K_u && k != K_unknown) flushText();

    switch (k) {
    case K_unknown:
        return;
    case K_rtf:
        return;
    case K_bin:
        // Binary data outside a picture: jumped over.
        p_ += std::min<qint64>(std::max<qint64>(param, 0), end_ - p_);
        return;

    // ---- destinations
    case K_fonttbl: g.dest = Dest::FontTable; return;
    case K_colortbl: g.dest = Dest::ColorTable; colors_.clear(); return;
    case K_stylesheet: g.dest = Dest::StyleSheet; return;
    case K_listtable: g.dest = Dest::ListTable; return;
    case K_list:
        if (g.dest == Dest::ListTable) {
            g.dest = Dest::List;
            listDefs_.push_back(ListDef{});
        }
        return;
    case K_listlevel:
        if (g.dest == Dest::List && !listDefs_.empty()) {
            g.dest = Dest::ListLevel;
            if (listDefs_.back().levels.size() < 9) listDefs_.back().levels.push_back(ListLevelDef{});
        } else {
            skip();
        }
        return;
    case K_listoverridetable: g.dest = Dest::ListOverrideTable; return;
    case K_listoverride:
        if (g.dest == Dest::ListOverrideTable) {
            g.dest = Dest::ListOverride;
            overrideListId_ = 0;
            overrideLs_ = 0;
        }
        return;
    case K_listid:
        if (g.dest == Dest::List && !listDefs_.empty()) listDefs_.back().id = n;
        else if (g.dest == Dest::ListOverride) {
            overrideListId_ = n;
            if (overrideLs_) overrides_[overrideLs_] = n;
        }
        return;
    case K_levelnfc: case K_levelnfcn:
        if (g.dest == Dest::ListLevel && !listDefs_.empty() && !listDefs_.back().levels.empty())
            listDefs_.back().levels.back().nfc = n;
        return;
    case K_levelstartat:
        if (g.dest == Dest::ListLevel && !listDefs_.empty() && !listDefs_.back().levels.empty())
            listDefs_.back().levels.back().start = n;
        return;
    case K_leveltext:
        if (g.dest == Dest::ListLevel) {
            g.dest = Dest::LevelText;
            destText_.clear();
        } else {
            skip();
        }
        return;
    case K_levelnumbers:
        skip();  // the number's place is known from the level text itself
        return;
    case K_pntxta: case K_pntxtb:
        g.dest = k == K_pntxta ? Dest::PnTextAfter : Dest::PnTextBefore;
        destText_.clear();
        return;
    case K_info: case K_pntext: case K_listtext:
        skip();
        return;
    // Pictures of shapes. Writers give a picture twice: as the shape's own
    // (\shppict, or the "pib" property of a \shp) and as a fallback for
    // readers that know no shapes (\nonshppict, \shprslt). The fallback is
    // read only when the shape gave no picture.
    case K_shppict:
        if (g.dest != Dest::Text) return;
        shppicts_.push_back(PictureMark{int(stack_.size()), picturesInserted_});
        shppictRead_ = false;
        return;
    case K_nonshppict:
        if (shppictRead_) {
            shppictRead_ = false;
            skip();
        }
        return;
    case K_shp:
        if (g.dest != Dest::Text) return;
        shapes_.push_back(PictureMark{int(stack_.size()), picturesInserted_});
        return;
    case K_shpinst:
        if (g.dest != Dest::Text) {
            skip();
            return;
        }
        g.dest = Dest::ShapeInst;
        return;
    case K_shprslt:
        if (!shapes_.empty() && picturesInserted_ > shapes_.back().pictures) skip();
        return;
    case K_sp:
        if (g.dest == Dest::ShapeInst) {
            g.dest = Dest::ShapeProp;
            shapePropName_.clear();
        } else {
            skip();
        }
        return;
    case K_sn:
        if (g.dest == Dest::ShapeProp) g.dest = Dest::ShapePropName;
        else skip();
        return;
    case K_sv:
        // The value of the picture property holds the picture; others are
        // of no use here.
        if (g.dest == Dest::ShapeProp && shapePropName_.trimmed() == QLatin1String("pib")) g.dest = Dest::Text;
        else skip();
        return;
    case K_shptxt:
        skip();
        return;
    case K_pict:
        if (g.dest != Dest::Text) {
            skip();
            return;
        }
        g.dest = Dest::Picture;
        pictData_.clear();
        pictHexHalf_ = -1;
        pictKind_ = 0;
        pictKindName_.clear();
        picw_ = pich_ = picwgoal_ = pichgoal_ = 0;
        scalex_ = scaley_ = 100;
        return;
    case K_field:
        if (g.dest != Dest::Text) return;
        fields_.push_back(Field{QString(), g.target, 0, int(stack_.size())});
        return;
    case K_fldinst:
        if (fields_.empty() || g.dest != Dest::Text) {
            skip();
            return;
        }
        g.fieldInst = true;
        return;
    case K_fldrslt:
        if (!fields_.empty() && g.dest == Dest::Text) {
            g.fieldInst = false;
            g.field = int(fields_.size()) - 1;
        }
        return;
    case K_header: case K_headerr: case K_headerl: case K_headerf:
    case K_footer: case K_footerr: case K_footerl: case K_footerf: {
        int part = 1;
        if (k == K_footer || k == K_footerr || k == K_footerl) part = 2;
        else if (k == K_headerf) part = 3;
        else if (k == K_footerf) part = 4;
        // The first section's headers and footers are kept; a left-page one
        // stands in only when there is no other.
        if (g.dest != Dest::Text || g.target != 0 || partTaken_[part] || !inFirstSection_) {
            skip();
            return;
        }
        if ((k == K_headerl || k == K_footerl)) {
            // taken, but a later default one replaces it
        } else {
            partTaken_[part] = true;
        }
        // (Emptied, not cleared: the part is inside its edit block.)
        targets_[part].cursor = QTextCursor(targets_[part].doc);
        targets_[part].cursor.select(QTextCursor::Document);
        targets_[part].cursor.removeSelectedText();
        targets_[part].cursor.setBlockFormat(QTextBlockFormat());
        targets_[part].cursor.setBlockCharFormat(QTextCharFormat());
        targets_[part].pendingBlock = false;
        targets_[part].tables.clear();
        targets_[part].lists.clear();
        targets_[part].pnLists.clear();
        g.target = part;
        g.para = ParaState{};
        g.chr = CharState{};
        return;
    }
    case K_pn:
        g.dest = Dest::PnDef;
        if (g.para.pnKind == 0) g.para.pnKind = QTextListFormat::ListDecimal;
        return;

    // ---- document
    case K_ansicpg: if (n > 0) docCodePage_ = n; return;
    case K_ansi: docCodePage_ = 1252; return;
    case K_mac: docCodePage_ = 10000; return;
    case K_pc: docCodePage_ = 437; return;
    case K_pca: docCodePage_ = 850; return;
    case K_deff: defaultFont_ = n; return;
    case K_uc: g.uc = std::clamp(n, 0, 10); return;
    case K_u: {
        flushBytes();
        int v = n;
        if (v < 0) v += 65536;
        if (hasParam && v > 0 && v <= 0xFFFF) {
            if (g.dest == Dest::Text || g.dest == Dest::FontTable || g.dest == Dest::StyleEntry ||
                g.dest == Dest::LevelText || g.dest == Dest::PnTextBefore || g.dest == Dest::PnTextAfter)
                text_.append(QChar(char16_t(v)));
        }
        ucSkip_ = g.uc;
        return;
    }
    // Document-wide page set-up: the default of every section.
    case K_paperw: if (n > 0) docPage(&PageSetup::paperWidth, n); return;
    case K_paperh: if (n > 0) docPage(&PageSetup::paperHeight, n); return;
    case K_margl: docPage(&PageSetup::marginLeft, n); return;
    case K_margr: docPage(&PageSetup::marginRight, n); return;
    case K_margt: docPage(&PageSetup::marginTop, n); return;
    case K_margb: docPage(&PageSetup::marginBottom, n); return;
    case K_landscape:
        docDefaults_.landscape = true;
        if (inFirstSection_) doc_.page.landscape = true;
        return;
    // The section's own: the first section's is the document's page, a later
    // one's goes with the paragraph where it starts.
    case K_sectd:
        if (!inFirstSection_) nextSection_ = docDefaults_;
        return;
    case K_lndscpsxn: sectionPage().landscape = true; return;
    case K_pgwsxn: if (n > 0) sectionPage().paperWidth = n; return;
    case K_pghsxn: if (n > 0) sectionPage().paperHeight = n; return;
    case K_marglsxn: sectionPage().marginLeft = n; return;
    case K_margrsxn: sectionPage().marginRight = n; return;
    case K_margtsxn: sectionPage().marginTop = n; return;
    case K_margbsxn: sectionPage().marginBottom = n; return;
    case K_titlepg: sectionPage().titlePage = true; return;
    case K_headery: sectionPage().headerDistance = n; return;
    case K_footery: sectionPage().footerDistance = n; return;
    case K_sect: {
        if (g.dest != Dest::Text || g.target != 0) return;
        Target& t = target();
        // (Not in a table: the paragraph after the table takes the break.)
        if (t.started && t.depth() == 0 && t.cursor.block().length() > 1 && !t.pendingBlock) endParagraph();
        // The new section starts with the settings of the one before; \sectd resets them.
        if (inFirstSection_) nextSection_ = doc_.page;
        inFirstSection_ = false;
        t.breakBefore = true;
        t.sectionBefore = true;
        return;
    }
    case K_page: {
        if (g.dest != Dest::Text) return;
        Target& t = target();
        if (t.depth() > 0) return;
        if (!t.pendingBlock && t.cursor.block().length() > 1) endParagraph();
        t.breakBefore = true;
        return;
    }

    // ---- fonts, colours, styles
    case K_f:
        if (g.dest == Dest::FontTable) {
            curFont_ = n;
            fonts_[n];
        } else {
            g.chr.font = n;
        }
        return;
    case K_fcharset: if (g.dest == Dest::FontTable && curFont_ >= 0) fonts_[curFont_].charset = n; return;
    case K_cpg: if (g.dest == Dest::FontTable && curFont_ >= 0) fonts_[curFont_].cpg = n; return;
    case K_red: red_ = std::clamp(n, 0, 255); colorSet_ = true; return;
    case K_green: green_ = std::clamp(n, 0, 255); colorSet_ = true; return;
    case K_blue: blue_ = std::clamp(n, 0, 255); colorSet_ = true; return;
    case K_s:
        if (g.dest == Dest::StyleEntry) {
            styleNumber_ = n;
        } else if (auto it = styles_.find(n); it != styles_.end()) {
            const bool intbl = g.para.intbl;
            const int itap = g.para.itap;
            g.para = it->second.para;
            g.para.intbl = intbl;
            g.para.itap = itap;
            g.chr = it->second.chr;
        }
        return;
    case K_cs: case K_ds: case K_ts:
        if (g.dest == Dest::StyleEntry) styleNumber_ = -1;  // character and table styles are not applied
        return;

    // ---- character
    case K_plain: g.chr = CharState{}; return;
    case K_b: g.chr.bold = on; return;
    case K_i: g.chr.italic = on; return;
    case K_ul: g.chr.underline = on ? QTextCharFormat::SingleUnderline : 0; return;
    case K_uld: g.chr.underline = on ? QTextCharFormat::DotLine : 0; return;
    case K_uldash: g.chr.underline = on ? QTextCharFormat::DashUnderline : 0; return;
    case K_uldb: case K_ulth: case K_ulw: g.chr.underline = on ? QTextCharFormat::SingleUnderline : 0; return;
    case K_ulwave: g.chr.underline = on ? QTextCharFormat::WaveUnderline : 0; return;
    case K_ulnone: g.chr.underline = 0; return;
    case K_strike: case K_striked: g.chr.strike = on; return;
    case K_super: g.chr.vAlign = 1; return;
    case K_sub: g.chr.vAlign = 2; return;
    case K_nosupersub: g.chr.vAlign = 0; return;
    case K_up: g.chr.vAlign = n > 0 ? 1 : 0; return;
    case K_dn: g.chr.vAlign = n > 0 ? 2 : 0; return;
    case K_fs: if (n > 0) g.chr.size = n; return;
    case K_cf: g.chr.fg = n; return;
    case K_cb: case K_chcbpat: case K_highlight: g.chr.bg = n; return;
    case K_v: g.chr.hidden = on; return;
    case K_caps: g.chr.caps = on ? 1 : 0; return;
    case K_scaps: g.chr.caps = on ? 2 : 0; return;

    // ---- paragraph
    case K_pard:
        g.para = ParaState{};
        border_ = BNone;
        return;
    case K_par:
        if (g.dest == Dest::Text) {
            if (g.fieldInst) return;
            endParagraph();
        }
        return;
    case K_ql: g.para.align = 0; return;
    case K_qc: g.para.align = 1; return;
    case K_qr: g.para.align = 2; return;
    case K_qj: case K_qd: g.para.align = 3; return;
    case K_li: case K_lin: g.para.li = n; return;
    case K_ri: case K_rin: g.para.ri = n; return;
    case K_fi: g.para.fi = n; return;
    case K_sb: g.para.sb = n; return;
    case K_sa: g.para.sa = n; return;
    case K_sl: g.para.sl = n; if (!hasParam || n == 1000) g.para.sl = 0; return;
    case K_slmult: g.para.slmult = on; return;
    case K_keep: g.para.keep = on; return;
    case K_keepn: g.para.keepn = on; return;
    case K_pagebb: g.para.pagebb = on; return;
    case K_intbl: g.para.intbl = true; return;
    case K_itap: g.para.itap = n; g.para.intbl = n > 0; return;
    case K_ls: g.para.ls = n; if (g.dest == Dest::ListOverride) { overrideLs_ = n; if (overrideListId_) overrides_[n] = overrideListId_; } return;
    case K_ilvl: g.para.ilvl = n; return;
    case K_outlinelevel: g.para.outline = n; return;
    case K_cbpat: g.para.cbpat = n; return;
    case K_cfpat: g.para.cfpat = n; return;
    case K_shading: g.para.shading = n; return;
    case K_brdrt: border_ = BParaTop; g.para.borderSides |= 1; return;
    case K_brdrb: border_ = BParaBottom; g.para.borderSides |= 2; return;
    case K_brdrl: border_ = BParaLeft; g.para.borderSides |= 4; return;
    case K_brdrr: border_ = BParaRight; g.para.borderSides |= 8; return;
    case K_box: border_ = BParaBox; g.para.borderSides |= 15; return;
    case K_brdrs: case K_brdrth: case K_brdrdb: case K_brdrdot: case K_brdrdash: case K_brdrsh:
        return;
    case K_brdrnone:
        if (border_ >= BParaTop && border_ <= BParaBox) {
            const int bit = border_ == BParaBox ? 15 : 1 << (border_ - BParaTop);
            g.para.borderSides &= ~bit;
        } else if (border_ >= BCellTop && border_ <= BCellRight) {
            curDef().pending.borders &= ~(1 << (border_ - BCellTop));
        }
        return;
    case K_brdrw:
        if (border_ >= BParaTop && border_ <= BParaBox) g.para.borderWidth = n;
        else if (border_ >= BCellTop && border_ <= BCellRight) curDef().pending.borderWidth = n;
        return;
    case K_brdrcf:
        if (border_ >= BParaTop && border_ <= BParaBox) g.para.borderColor = n;
        else if (border_ >= BCellTop && border_ <= BCellRight) curDef().pending.borderColor = n;
        return;
    case K_tqr: g.para.tabKind = 2; return;
    case K_tqc: g.para.tabKind = 1; return;
    case K_tqdec: g.para.tabKind = 3; return;
    case K_tx: {
        if (g.para.tabs.size() < 64) {
            QTextOption::Tab tab;
            tab.position = n / 20.0;
            tab.type = g.para.tabKind == 2 ? QTextOption::RightTab
                     : g.para.tabKind == 1 ? QTextOption::CenterTab
                     : g.para.tabKind == 3 ? QTextOption::DelimiterTab : QTextOption::LeftTab;
            if (tab.type == QTextOption::DelimiterTab) tab.delimiter = QLatin1Char('.');
            g.para.tabs.push_back(tab);
        }
        g.para.tabKind = 0;
        return;
    }
    case K_pnlvlblt: g.para.pnKind = QTextListFormat::ListDisc; g.para.pnLevel = 1; return;
    case K_pnlvlbody: if (g.para.pnKind == 0 || g.para.pnKind == QTextListFormat::ListDisc) g.para.pnKind = QTextListFormat::ListDecimal; g.para.pnLevel = 1; return;
    case K_pnlvl: g.para.pnLevel = std::clamp(n, 1, 9); return;
    case K_pndec: g.para.pnKind = QTextListFormat::ListDecimal; return;
    case K_pnucltr: g.para.pnKind = QTextListFormat::ListUpperAlpha; return;
    case K_pnlcltr: g.para.pnKind = QTextListFormat::ListLowerAlpha; return;
    case K_pnucrm: g.para.pnKind = QTextListFormat::ListUpperRoman; return;
    case K_pnlcrm: g.para.pnKind = QTextListFormat::ListLowerRoman; return;
    case K_pnstart: g.para.pnStart = n; return;

    // ---- tables
    case K_trowd:
        curDef() = RowDef{};
        border_ = BNone;
        return;
    case K_trleft: curDef().left = n; return;
    case K_trgaph: curDef().gap = n; return;
    case K_trhdr: curDef().header = true; return;
    case K_trrh: curDef().height = n; return;
    case K_cellx:
        if (curDef().cells.size() < size_t(kMaxColumns)) {
            curDef().pending.right = n;
            if (!curDef().cells.empty() && n <= curDef().cells.back().right)
                curDef().pending.right = curDef().cells.back().right + 1;
            else if (curDef().cells.empty() && n <= curDef().left)
                curDef().pending.right = curDef().left + 1;
            if (curDef().pending.borders) curDef().borders = 1;
            curDef().cells.push_back(curDef().pending);
        }
        curDef().pending = CellDef{};
        border_ = BNone;
        return;
    case K_clmgf: curDef().pending.hFirst = true; return;
    case K_clmrg: curDef().pending.hCont = true; return;
    case K_clvmgf: curDef().pending.vFirst = true; return;
    case K_clvmrg: curDef().pending.vCont = true; return;
    case K_clcbpat: curDef().pending.shading = n; return;
    case K_clvertalt: curDef().pending.vAlign = 0; return;
    case K_clvertalc: curDef().pending.vAlign = 1; return;
    case K_clvertalb: curDef().pending.vAlign = 2; return;
    case K_clbrdrt: border_ = BCellTop; curDef().pending.borders |= 1; return;
    case K_clbrdrb: border_ = BCellBottom; curDef().pending.borders |= 2; return;
    case K_clbrdrl: border_ = BCellLeft; curDef().pending.borders |= 4; return;
    case K_clbrdrr: border_ = BCellRight; curDef().pending.borders |= 8; return;
    case K_trbrdrt: case K_trbrdrb: case K_trbrdrl: case K_trbrdrr: case K_trbrdrh: case K_trbrdrv:
        border_ = BTable;
        curDef().borders = 1;
        return;
    case K_cell:
        if (g.dest != Dest::Text || g.fieldInst) return;
        endCell(1);
        return;
    case K_nestcell:
        if (g.dest != Dest::Text || g.fieldInst) return;
        endCell(g.para.intbl ? std::clamp(g.para.itap, 2, kMaxNesting) : 2);
        return;
    case K_row:
        if (g.dest != Dest::Text || g.fieldInst) return;
        endRow(1);
        return;
    case K_nestrow:
        if ((g.dest != Dest::Text && g.dest != Dest::NestTableProps) || g.fieldInst) return;
        endRow(std::max(2, target().depth()));
        return;
    case K_nesttableprops:
        if (g.dest == Dest::Text) g.dest = Dest::NestTableProps;
        else skip();
        return;
    case K_nonesttables:
        skip();  // the nested rows again as paragraphs, for readers that know no nesting
        return;

    // ---- pictures outside \pict
    case K_pngblip: case K_jpegblip: case K_dibitmap: case K_wbitmap: case K_emfblip:
    case K_wmetafile: case K_macpict: case K_pmmetafile: case K_picw: case K_pich: case K_picwgoal:
    case K_pichgoal: case K_picscalex: case K_picscaley:
        return;

    // ---- special characters
    case K_line: addUnicode(0x2028); return;
    case K_tab: addUnicode(U'\t'); return;
    case K_emdash: addUnicode(0x2014); return;
    case K_endash: addUnicode(0x2013); return;
    case K_bullet: addUnicode(0x2022); return;
    case K_lquote: addUnicode(0x2018); return;
    case K_rquote: addUnicode(0x2019); return;
    case K_ldblquote: addUnicode(0x201C); return;
    case K_rdblquote: addUnicode(0x201D); return;
    case K_emspace: addUnicode(0x2003); return;
    case K_enspace: addUnicode(0x2002); return;
    case K_qmspace: addUnicode(0x2005); return;
    case K_zwj: addUnicode(0x200D); return;
    case K_zwnj: addUnicode(0x200C); return;
    case K_zwbo: addUnicode(0x200B); return;
    case K_ltrmark: addUnicode(0x200E); return;
    case K_rtlmark: addUnicode(0x200F); return;
    case K_chpgn: if (g.dest == Dest::Text) addUnicode(U'1'); return;
    // A footnote (or endnote): its text leaves the paragraph that holds its
    // mark and goes to the notes, which end the body.
    case K_footnote: {
        if (g.dest != Dest::Text || g.target == kNotes || g.fieldInst) {
            skip();
            return;
        }
        Target& n = targets_[kNotes];
        if (n.started) n.pendingBlock = true;  // each note a paragraph of its own
        g.target = kNotes;
        g.para = ParaState{};
        g.field = -1;
        return;
    }
    // The number of an automatically numbered note: in the text, the next
    // note's; in the note, its own.
    case K_chftn:
        if (g.dest != Dest::Text || g.fieldInst) return;
        if (g.target != kNotes || noteNumber_ == 0) ++noteNumber_;
        for (QChar c : QString::number(noteNumber_)) addUnicode(c.unicode());
        return;
    default:
        return;
    }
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
