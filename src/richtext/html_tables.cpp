#include "richtext/html_tables.h"

#include <QList>
#include <QStringView>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace tsl::richtext {

namespace {

// Columns whose widths are followed, and the largest span counted: a
// cell further right keeps what it says itself.
constexpr int kMaxTrackedColumns = 256;

// A width as a table's or a column's: in the layout's units or in percent.
struct Width {
    enum Kind { Fixed, Percent } kind = Fixed;
    double value = 0;
};

// An attribute of a tag: its name in lower case, its value as Qt reads it,
// and where it stands in the text.
struct Attribute {
    QString name, value;
    qsizetype from = 0, to = 0;
};

// A tag as Qt's parser reads it (QTextHtmlParser::parseTag).
struct Tag {
    enum Kind { Open, Close, Other } kind = Other;
    QString name;             // lower case
    std::vector<Attribute> attributes;
    qsizetype attributesEnd = 0;  // where the attributes end (a width attribute goes there)
    qsizetype end = 0;            // just after the tag
    const Attribute* attribute(QLatin1String n) const {
        const Attribute* found = nullptr;
        for (const Attribute& a : attributes)
            if (a.name == n) found = &a;  // the last one counts, as in Qt
        return found;
    }
};

class Scanner {
public:
    explicit Scanner(const QString& text) : t_(text), len_(text.size()) {}

    // The tag that starts at `at` (the character after '<').
    Tag tag(qsizetype at) {
        pos_ = at;
        Tag tag;
        eatSpace();
        if (has(u'!')) {
            ++pos_;
            if (has(u'-') && has(u'-', 1)) {
                const qsizetype end = t_.indexOf(QLatin1String("-->"), pos_ + 2);
                pos_ = end >= 0 ? end + 3 : len_;
            } else {
                skipPast(u'>');
            }
            tag.end = pos_;
            return tag;
        }
        if (has(u'/')) {
            ++pos_;
            tag.kind = Tag::Close;
            tag.name = word().toLower().trimmed();
            skipPast(u'>');
            tag.end = pos_;
            return tag;
        }
        tag.kind = Tag::Open;
        tag.name = word().toLower();
        // Attributes only after a blank, as Qt reads them.
        if (pos_ < len_ && t_.at(pos_).isSpace()) attributes(tag.attributes);
        tag.attributesEnd = pos_;
        while (pos_ < len_ && t_.at(pos_) != u'>') ++pos_;
        tag.end = std::min(pos_ + 1, len_);
        return tag;
    }

private:
    bool has(QChar c, int ahead = 0) const { return pos_ + ahead < len_ && t_.at(pos_ + ahead) == c; }
    void eatSpace() {
        while (pos_ < len_ && t_.at(pos_).isSpace() && t_.at(pos_) != QChar::ParagraphSeparator) ++pos_;
    }
    void skipPast(QChar c) {
        while (pos_ < len_)
            if (t_.at(pos_++) == c) break;
    }

    // A character reference after '&' (pos_ after it): its character where
    // it is a number; '&' otherwise, with the position back after the '&'.
    // (Named references give no letter of a tag's name.)
    QString entity() {
        const qsizetype recover = pos_;
        qsizetype n = 0;
        bool closed = false;
        while (pos_ < len_) {
            const QChar c = t_.at(pos_++);
            if (c.isSpace() || pos_ - recover > 9) break;
            if (c == u';') {
                closed = true;
                break;
            }
            ++n;
        }
        if (closed && n > 1 && t_.at(recover) == u'#') {
            QStringView digits = QStringView(t_).mid(recover + 1, n - 1);
            int base = 10;
            if (!digits.isEmpty() && digits.at(0).toLower() == u'x') {
                digits = digits.mid(1);
                base = 16;
            }
            bool ok = false;
            const uint code = digits.toUInt(&ok, base);
            if (ok && code < 0x80) return QString(QChar(char16_t(code)));
            if (ok) return QStringLiteral("?");  // a character no tag's name of ours has
        }
        if (closed && n > 0) return QStringLiteral("?");  // a named one, or one Qt does not know
        pos_ = recover;
        return QStringLiteral("&");
    }

    // One word, maybe quoted (QTextHtmlParser::parseWord).
    QString word() {
        QString w;
        if (has(u'"')) {
            ++pos_;
            while (pos_ < len_) {
                const QChar c = t_.at(pos_++);
                if (c == u'"') break;
                if (c == u'&') w += entity();
                else w += c;
            }
        } else if (has(u'\'')) {
            ++pos_;
            while (pos_ < len_) {
                const QChar c = t_.at(pos_++);
                if (c == u'\'' && t_.at(pos_ - 2) != u'\\') break;
                w += c;
            }
        } else {
            while (pos_ < len_) {
                const QChar c = t_.at(pos_++);
                if (c == u'>' || (c == u'/' && has(u'>')) || c == u'<' || c == u'=' || c.isSpace()) {
                    --pos_;
                    break;
                }
                if (c == u'&') w += entity();
                else w += c;
            }
        }
        return w;
    }

    // QTextHtmlParser::parseAttributes.
    void attributes(std::vector<Attribute>& out) {
        while (pos_ < len_) {
            eatSpace();
            if (has(u'>') || has(u'/')) break;
            Attribute a;
            a.from = pos_;
            a.name = word().toLower();
            if (a.name.isEmpty()) break;
            a.value = QStringLiteral("1");
            eatSpace();
            if (has(u'=')) {
                ++pos_;
                eatSpace();
                a.value = word();
            }
            a.to = pos_;
            if (a.value.isEmpty()) continue;
            out.push_back(std::move(a));
        }
    }

    const QString& t_;
    const qsizetype len_;
    qsizetype pos_ = 0;
};

// A length of HTML or CSS: a number and its unit. An attribute's bare
// number is in pixels.
std::optional<Width> lengthOf(QStringView s, double unitsPerPixel) {
    s = s.trimmed();
    if (s.endsWith(QLatin1String("!important"), Qt::CaseInsensitive)) s = s.chopped(10).trimmed();
    qsizetype n = 0;
    while (n < s.size() && (s.at(n).isDigit() || s.at(n) == u'.')) ++n;
    bool ok = false;
    const double v = s.left(n).toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0) return std::nullopt;
    const QString unit = s.mid(n).trimmed().toString().toLower();
    double pixels = 0;
    if (unit == QLatin1String("%")) return v <= 100 ? std::optional<Width>(Width{Width::Percent, v}) : std::nullopt;
    if (unit.isEmpty() || unit == QLatin1String("px")) pixels = v;
    else if (unit == QLatin1String("pt")) pixels = v * 96 / 72;
    else if (unit == QLatin1String("pc")) pixels = v * 16;
    else if (unit == QLatin1String("in")) pixels = v * 96;
    else if (unit == QLatin1String("cm")) pixels = v * 96 / 2.54;
    else if (unit == QLatin1String("mm")) pixels = v * 96 / 25.4;
    else return std::nullopt;  // em, vw, calc() ...: no length of its own
    // (No wider than a long roll of paper.)
    return Width{Width::Fixed, std::min(pixels, 96.0 * 200) * unitsPerPixel};
}

// The width a style attribute gives (the last "width" declaration).
std::optional<Width> cssWidth(const QString& style, double unitsPerPixel) {
    std::optional<Width> found;
    for (QStringView declaration : QStringView(style).split(u';')) {
        const qsizetype colon = declaration.indexOf(u':');
        if (colon < 0) continue;
        if (declaration.left(colon).trimmed().compare(QLatin1String("width"), Qt::CaseInsensitive) != 0) continue;
        if (auto w = lengthOf(declaration.mid(colon + 1), unitsPerPixel)) found = w;
    }
    return found;
}

// The width a tag gives itself: its style's, else its width attribute's.
std::optional<Width> ownWidth(const Tag& tag, double unitsPerPixel) {
    if (const Attribute* style = tag.attribute(QLatin1String("style")))
        if (auto w = cssWidth(style->value, unitsPerPixel)) return w;
    if (const Attribute* width = tag.attribute(QLatin1String("width"))) return lengthOf(width->value, unitsPerPixel);
    return std::nullopt;
}

int spanOf(const Tag& tag, QLatin1String name) {
    const Attribute* a = tag.attribute(name);
    if (!a) return 1;
    bool ok = false;
    const int v = a->value.toInt(&ok);
    return ok ? std::clamp(v, 1, kMaxTrackedColumns) : 1;
}

// A table being read: its columns' widths and where its cells stand.
struct OpenTable {
    std::vector<std::optional<Width>> columns;  // from <col> and <colgroup>
    bool anyColumnWidth = false;
    // An open <colgroup>: its span and width, and whether a <col> spoke for it.
    bool inGroup = false, groupHasCols = false;
    int groupSpan = 1;
    std::optional<Width> groupWidth;
    // Rows and cells: the row (0-based, -1 before the first), the next
    // column of the row, and the last row each column is taken in by a cell
    // spanning rows.
    int row = -1, column = 0;
    std::vector<int> takenUntil;

    void addColumns(int span, const std::optional<Width>& w) {
        for (int i = 0; i < span && int(columns.size()) < kMaxTrackedColumns; ++i) columns.push_back(w);
        if (w) anyColumnWidth = true;
    }
    void endGroup() {
        if (inGroup && !groupHasCols) addColumns(groupSpan, groupWidth);
        inGroup = false;
    }
    void startRow() {
        endGroup();
        ++row;
        column = 0;
    }
    // Places a cell: its first column.
    int place(int colspan, int rowspan) {
        if (row < 0) startRow();  // a cell without a row: Qt makes one
        while (column < int(takenUntil.size()) && takenUntil[size_t(column)] >= row) ++column;
        const int first = column;
        const int last = std::min(first + colspan, kMaxTrackedColumns);
        if (int(takenUntil.size()) < last) takenUntil.resize(size_t(last), -1);
        for (int c = first; c < last; ++c) takenUntil[size_t(c)] = row + rowspan - 1;
        column = first + colspan;
        return first;
    }
};

QString widthAttribute(const Width& w) {
    return w.kind == Width::Percent ? QStringLiteral(" width=\"%1%\"").arg(w.value, 0, 'g', 6)
                                    : QStringLiteral(" width=\"%1\"").arg(w.value, 0, 'f', 2);
}

// The tag written again with the given width instead of its own width
// attributes (none: without them).
void writeWithWidth(QString& out, const QString& text, qsizetype start, const Tag& tag, const std::optional<Width>& w) {
    qsizetype from = start;
    for (const Attribute& a : tag.attributes) {
        if (a.name != QLatin1String("width")) continue;
        out += QStringView(text).mid(from, a.from - from);
        from = a.to;
    }
    out += QStringView(text).mid(from, tag.attributesEnd - from);
    if (w) out += widthAttribute(*w);
    out += QStringView(text).mid(tag.attributesEnd, tag.end - tag.attributesEnd);
}

bool isOneOf(const QString& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == QLatin1String(n)) return true;
    return false;
}

} // namespace

QString prepareHtmlTables(const QString& html, double unitsPerCssPixel) {
    QString out;
    out.reserve(html.size() + html.size() / 8);
    Scanner scan(html);
    std::vector<OpenTable> tables;  // those kept, the outermost first
    int deep = 0;                   // tables open inside the deepest kept one
    bool flatRow = false;           // a row of a flattened table is open
    qsizetype pos = 0;
    const qsizetype len = html.size();
    while (pos < len) {
        const qsizetype lt = html.indexOf(u'<', pos);
        if (lt < 0) {
            out += QStringView(html).mid(pos);
            break;
        }
        out += QStringView(html).mid(pos, lt - pos);
        const Tag tag = scan.tag(lt + 1);
        pos = tag.end;
        auto keep = [&] { out += QStringView(html).mid(lt, tag.end - lt); };
        const QString& name = tag.name;
        const bool tableWord = isOneOf(name, {"table", "tr", "td", "th", "thead", "tbody", "tfoot", "caption",
                                              "col", "colgroup"});
        if (tag.kind == Tag::Other || !tableWord) {
            keep();
            continue;
        }
        const bool open = tag.kind == Tag::Open;
        if (deep > 0 || (open && name == QLatin1String("table") && int(tables.size()) >= kMaxHtmlTableNesting)) {
            // Inside a table too deep to keep: its words stay, a row a line.
            if (name == QLatin1String("table")) {
                if (open) {
                    ++deep;
                    out += QLatin1String("<br>");
                    flatRow = false;
                } else if (--deep == 0) {
                    flatRow = false;
                }
            } else if (name == QLatin1String("tr")) {
                if (flatRow) out += QLatin1String("<br>");
                flatRow = open;
            } else if (!open && (name == QLatin1String("td") || name == QLatin1String("th"))) {
                out += u' ';
            }
            continue;
        }
        if (tables.empty() && name != QLatin1String("table")) {
            keep();
            continue;
        }
        if (name == QLatin1String("table")) {
            if (!open) {
                if (!tables.empty()) tables.pop_back();
                keep();
                continue;
            }
            tables.emplace_back();
            const std::optional<Width> w = ownWidth(tag, unitsPerCssPixel);
            if (w) writeWithWidth(out, html, lt, tag, w);
            else keep();
            continue;
        }
        OpenTable& table = tables.back();
        if (name == QLatin1String("colgroup")) {
            table.endGroup();
            if (open) {
                table.inGroup = true;
                table.groupHasCols = false;
                table.groupSpan = spanOf(tag, QLatin1String("span"));
                table.groupWidth = ownWidth(tag, unitsPerCssPixel);
            }
        } else if (name == QLatin1String("col")) {
            if (open) {
                std::optional<Width> w = ownWidth(tag, unitsPerCssPixel);
                if (table.inGroup) {
                    if (!w) w = table.groupWidth;
                    table.groupHasCols = true;
                }
                table.addColumns(spanOf(tag, QLatin1String("span")), w);
            }
        } else if (name == QLatin1String("tr")) {
            if (open) table.startRow();
        } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
            if (open) {
                table.endGroup();
                const int colspan = spanOf(tag, QLatin1String("colspan"));
                const int first = table.place(colspan, spanOf(tag, QLatin1String("rowspan")));
                std::optional<Width> w = ownWidth(tag, unitsPerCssPixel);
                if (colspan == 1) {
                    if (!w && first < int(table.columns.size())) w = table.columns[size_t(first)];
                    if (w) {
                        writeWithWidth(out, html, lt, tag, w);
                        continue;
                    }
                } else if (table.anyColumnWidth && tag.attribute(QLatin1String("width"))) {
                    // Qt shares a spanning cell's width among its columns,
                    // the first width given for a column counting: the
                    // columns' own widths count instead.
                    writeWithWidth(out, html, lt, tag, std::nullopt);
                    continue;
                }
            }
        } else {
            table.endGroup();  // thead, tbody, tfoot, caption
        }
        keep();
    }
    return out;
}

} // namespace tsl::richtext
