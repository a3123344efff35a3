#include "reports/report_layout.h"

#include "reports/report_data.h"

#include "platform/rowset.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>
#include <QImage>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace tsl::reports {

namespace {

// Stand-ins for the page number and the page count until the second pass.
constexpr char16_t kPageNumberMark = 0xE000;
constexpr char16_t kPageCountMark = 0xE001;

// Texts are measured on a device of 1200 dots per inch, with fonts that are
// not hinted, so that a text breaks its lines alike on the screen, on paper
// and in a PDF.
const QImage& measureDevice() {
    static const QImage img = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(47244);
        i.setDotsPerMeterY(47244);
        return i;
    }();
    return img;
}

double pxPerMm() { return measureDevice().logicalDpiX() / 25.4; }

// The flags a text is painted with: its alignment, and one line unless the
// layout broke it into lines itself (wrapped texts carry their line breaks).
// A text that does not fit its box is cut at the box's edge, except a
// growing one: it was made to fit, and a device that measures a hair wider
// must not cut its last letter.
int paintFlags(const TextStyle& style) {
    return int(style.align) | (style.wrap ? 0 : int(Qt::TextSingleLine)) | (style.grow ? int(Qt::TextDontClip) : 0);
}

// A wrapped text broken into lines no wider than widthMm: at blanks where it
// can, inside a word that is longer than a whole line where it must. The
// lines are joined by '\n', so that every device paints the same lines.
QString breakLines(const QFont& font, double widthMm, const QString& text) {
    const QImage& dev = measureDevice();
    const double width = std::max(1.0, widthMm * pxPerMm());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (paragraph.trimmed().isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font, &dev);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (part.endsWith(QLatin1Char(' '))) part.chop(1);
            lines << part;
        }
        layout.endLayout();
    }
    return lines.join(QLatin1Char('\n'));
}

// The size (mm) that a text takes when painted with these flags (a text
// that wraps by itself: into lines of widthMm).
QSizeF textSizeMm(const QFont& font, const QString& text, int flags, double widthMm = 1e7) {
    const QImage& dev = measureDevice();
    const QFontMetricsF fm(font, &dev);
    if (text.isEmpty()) return QSizeF(0, fm.height() / pxPerMm());
    if (flags & Qt::TextSingleLine) {
        QString line = text;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return QSizeF(fm.horizontalAdvance(line), fm.height()) / pxPerMm();
    }
    const QRectF r = fm.boundingRect(QRectF(0, 0, std::max(1.0, widthMm * pxPerMm()), 1e7),
                                     flags & ~int(Qt::AlignVertical_Mask | Qt::AlignHorizontal_Mask), text);
    return r.size() / pxPerMm();
}

// Whether a placed text stays inside its box: no wider than the box inside
// its padding, and no taller than the box (a single line may reach into the
// padding, as a line's own spacing does).
bool fitsBox(const PageItem& it) {
    if (it.text.isEmpty()) return true;
    constexpr double kTolerance = 0.05;   // mm: far below what the eye sees
    const QSizeF need = textSizeMm(it.font, it.text, it.flags, it.rect.width() - 2 * it.padding);
    return need.width() <= it.rect.width() - 2 * it.padding + kTolerance &&
           need.height() <= it.rect.height() + kTolerance;
}

struct ResultSet {
    platform::RowSet rows;
    QHash<QString, int> index;   // lower-case column name -> column
};

struct Cursor {
    ResultSet* rs = nullptr;
    int row = 0;
};

struct Instance {
    bool visible = false;
    double height = 0;
    QList<PageItem> items;
};

class Layouter {
public:
    Layouter(const ReportDefinition& def, const QVariantList& params, RowSource& src, const QDateTime& now)
        : def_(def), params_(params), src_(src), now_(now) {}

    LaidOutReport run() {
        out_.title = def_.title;
        out_.page = def_.page;
        content_ = def_.page.contentRectMm();
        for (const Dataset& d : def_.datasets) {
            if (!d.master.isEmpty()) continue;
            top_.insert(d.name, runDataset(d));
            if (firstDs_.isEmpty()) firstDs_ = d.name;
        }
        const Instance pf = instantiate(def_.pageFooter, firstDs_);
        footerHeight_ = pf.visible ? pf.height : 0;

        startPage();
        Instance rh = instantiate(def_.reportHeader, firstDs_);
        place(rh);
        for (const Detail& d : def_.details)
            if (d.topLevel) printDetail(d);
        Instance rf = instantiate(def_.reportFooter, firstDs_);
        place(rf);
        finishPage();

        // Second pass: the page count is known.
        const QString count = QString::number(out_.pages.size());
        for (int p = 0; p < out_.pages.size(); ++p) {
            const QString number = QString::number(p + 1);
            for (PageItem& it : out_.pages[p]) {
                if (!it.pageFields) continue;
                it.text.replace(QChar(kPageNumberMark), number).replace(QChar(kPageCountMark), count);
                it.pageFields = false;
                it.overflows = !fitsBox(it);
            }
        }
        return std::move(out_);
    }

private:
    // ---- data
    ResultSet* runDataset(const Dataset& d) {
        auto it = compiled_.find(d.name);
        if (it == compiled_.end())
            it = compiled_.insert(d.name, compileDataset(def_, d, [this](const QString& v) { return src_.viewName(v); }));
        QVariantList binds;
        for (const BindRef& b : it->binds)
            binds << (b.isParameter ? params_.value(b.parameter) : columnValue(b.column, QString()));
        store_.emplace_back();
        ResultSet& rs = store_.back();
        try {
            rs.rows = src_.select(it->sql, binds);
        } catch (const ReportStopped& e) {
            // The source knows why it stopped; the run knows which dataset.
            if (!e.dataset().isEmpty() || e.reason() == ReportStopped::Reason::Cancelled) throw;
            throw ReportStopped(e.reason(), d.name, e.limit());
        }
        for (int c = 0; c < rs.rows.columnCount(); ++c) {
            const QString k = rs.rows.columns().at(c).toLower();
            if (!rs.index.contains(k)) rs.index.insert(k, c);
        }
        return &rs;
    }

    // The rows of a dataset: a dataset of its own ran at the start; a child
    // runs for its master's current row (once per row).
    ResultSet* rowsFor(const QString& name) {
        if (ResultSet* rs = top_.value(name)) return rs;
        const Dataset* d = def_.dataset(name);
        if (!d) throw ReportFailure(QStringLiteral("There is no dataset \"%1\".").arg(name));
        const Cursor m = cursorFor(d->master);
        const QString key = name + QLatin1Char('\x01') + QString::number(quintptr(m.rs)) + QLatin1Char('\x01') +
                            QString::number(m.row);
        if (ResultSet* rs = children_.value(key)) return rs;
        ResultSet* rs = runDataset(*d);
        children_.insert(key, rs);
        return rs;
    }

    Cursor cursorFor(const QString& name) {
        const auto it = current_.constFind(name);
        if (it != current_.constEnd()) return *it;
        return Cursor{rowsFor(name), 0};
    }

    QVariant columnValue(const FieldRef& f, const QString& bandDs) {
        QString ds = f.dataset.isEmpty() ? bandDs : f.dataset;
        if (ds.isEmpty())
            throw ReportFailure(QStringLiteral("The field {%1} has no dataset to come from.").arg(f.name));
        const QString first = ds;
        while (!ds.isEmpty()) {
            const Cursor c = cursorFor(ds);
            const int col = c.rs->index.value(f.key, -1);
            if (col >= 0) return c.rs->rows.value(c.row, col);
            if (!f.dataset.isEmpty()) break;
            const Dataset* d = def_.dataset(ds);
            ds = d ? d->master : QString();
        }
        throw ReportFailure(QStringLiteral("The field {%1} is not a column of the dataset \"%2\".").arg(f.name, first));
    }

    QVariant fieldValue(const FieldRef& f, const QString& bandDs) {
        if (f.kind == FieldRef::Parameter) return params_.value(def_.parameterIndex(f.name));
        return columnValue(f, bandDs);
    }

    QString text(const Template& t, const QString& ds, bool& pageFields) {
        QString out;
        for (const Template::Part& p : t.parts) {
            if (!p.isField) {
                out += p.literal;
                continue;
            }
            const FieldRef& f = p.field;
            switch (f.kind) {
            case FieldRef::PageNumber: out += QChar(kPageNumberMark); pageFields = true; break;
            case FieldRef::PageCount: out += QChar(kPageCountMark); pageFields = true; break;
            case FieldRef::Date:
                out += now_.date().toString(f.format.isEmpty() ? QStringLiteral("yyyy-MM-dd") : f.format);
                break;
            case FieldRef::Time:
                out += now_.time().toString(f.format.isEmpty() ? QStringLiteral("hh:mm") : f.format);
                break;
            case FieldRef::Title: out += def_.title; break;
            case FieldRef::RowNumber: out += QString::number(rowNumber_); break;
            case FieldRef::Parameter:
            case FieldRef::Column: out += formatValue(fieldValue(f, ds), f.format); break;
            }
        }
        return out;
    }

    bool holds(const Condition& c, const QString& ds) {
        if (c.op == Condition::Always) return true;
        const QString v = formatValue(fieldValue(c.field, ds), QString()).trimmed();
        switch (c.op) {
        case Condition::NotEmpty: return !v.isEmpty();
        case Condition::Empty: return v.isEmpty();
        case Condition::In: return c.values.contains(v, Qt::CaseInsensitive);
        case Condition::NotIn: return !c.values.contains(v, Qt::CaseInsensitive);
        case Condition::Always: break;
        }
        return true;
    }

    // ---- bands
    const QFont& fontOf(const Element& e) {
        auto it = fonts_.find(&e);
        if (it == fonts_.end()) it = fonts_.insert(&e, reportFont(e.text));
        return *it;
    }

    Instance instantiate(const Band& b, const QString& ds) {
        Instance inst;
        if (!b.present || !holds(b.when, ds)) return inst;
        inst.visible = true;
        inst.height = b.heightMm;
        std::vector<int> stretched;
        std::vector<double> growth;   // per item: how much taller a growing text became
        bool grew = false;
        inst.items.reserve(b.elements.size());
        for (const Element& e : b.elements) {
            if (!holds(e.when, ds)) continue;
            PageItem it;
            double grown = 0;
            switch (e.kind) {
            case Element::Text: {
                it.kind = PageItem::Text;
                it.text = text(e.content, ds, it.pageFields);
                it.font = fontOf(e);
                it.flags = paintFlags(e.text);
                it.color = e.text.color;
                it.fill = e.text.fill;
                it.pen = e.text.border;
                it.padding = e.text.padding;
                it.rect = e.rect;
                it.sourceLine = e.sourceLine;
                const double inner = e.rect.width() - 2 * e.text.padding;
                if (e.text.wrap) it.text = breakLines(it.font, inner, it.text);
                if (e.text.grow) {
                    const double need = textSizeMm(it.font, it.text, it.flags).height() + 2 * e.text.padding;
                    if (need > it.rect.height()) {
                        grown = need - it.rect.height();
                        it.rect.setHeight(need);
                        grew = true;
                    }
                }
                // (Page numbers are put in on the second pass, and measured then.)
                if (!it.pageFields) it.overflows = !fitsBox(it);
                break;
            }
            case Element::Box:
                it.kind = PageItem::Box;
                it.rect = e.rect;
                it.pen = e.penWidth;
                it.color = e.color;
                it.fill = e.fill;
                break;
            case Element::Line:
                it.kind = PageItem::Line;
                it.line = e.line;
                it.pen = e.penWidth;
                it.color = e.color;
                break;
            case Element::Image:
                it.kind = PageItem::Image;
                it.rect = e.rect;
                it.image = e.image;
                break;
            }
            if (e.stretch) stretched.push_back(int(inst.items.size()));
            growth.push_back(grown);
            inst.items << std::move(it);
        }
        if (grew) pushDown(inst, growth, b.heightMm);
        for (int i : stretched) {
            QRectF& r = inst.items[i].rect;
            r.setHeight(std::max(r.height(), inst.height - r.top()));
        }
        return inst;
    }

    static double topOf(const PageItem& it) {
        return it.kind == PageItem::Line ? std::min(it.line.y1(), it.line.y2()) : it.rect.top();
    }
    static double bottomOf(const PageItem& it) {
        return it.kind == PageItem::Line ? std::max(it.line.y1(), it.line.y2()) : it.rect.bottom();
    }

    // Texts that grew move what lies below them down by as much: every
    // element whose top is at or below the bottom edge a grown text had in
    // the file moves down by that text's growth and by how far the text
    // itself moved, across the band's whole width, so that the rows of a
    // band stay rows. The band grows to hold what moved, keeping the space
    // it had below its lowest element.
    static void pushDown(Instance& inst, const std::vector<double>& growth, double bandHeight) {
        const int n = int(inst.items.size());
        std::vector<double> top(n), bottom(n), shift(n, 0.0);
        double lowest = 0;
        for (int i = 0; i < n; ++i) {
            top[i] = topOf(inst.items[i]);
            bottom[i] = bottomOf(inst.items[i]) - growth[i];   // as the file placed it
            lowest = std::max(lowest, bottom[i]);
        }
        std::vector<int> order(n);
        for (int i = 0; i < n; ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return top[a] < top[b]; });
        constexpr double kEps = 1e-6;
        for (int k = 0; k < n; ++k) {
            const int e = order[k];
            for (int j = 0; j < k; ++j) {
                const int a = order[j];
                if (bottom[a] <= top[e] + kEps)
                    shift[e] = std::max(shift[e], shift[a] + growth[a]);
            }
        }
        double reach = 0;
        for (int i = 0; i < n; ++i) {
            PageItem& it = inst.items[i];
            if (shift[i] > 0) {
                if (it.kind == PageItem::Line) it.line.translate(0, shift[i]);
                else it.rect.translate(0, shift[i]);
            }
            if (shift[i] > 0 || growth[i] > 0) reach = std::max(reach, bottomOf(it));
        }
        const double below = std::max(0.0, bandHeight - lowest);
        inst.height = std::max(inst.height, reach + below);
    }

    // ---- pages
    void append(const Instance& inst, double top) {
        QList<PageItem>& page = out_.pages.last();
        const QPointF off(content_.left(), top);
        for (PageItem it : inst.items) {
            if (it.kind == PageItem::Line) it.line.translate(off);
            else it.rect.translate(off);
            page << std::move(it);
        }
    }

    void startPage() {
        out_.pages.append(QList<PageItem>());
        y_ = content_.top();
        bottom_ = content_.bottom() - footerHeight_;
        hasBody_ = false;
        const Instance ph = instantiate(def_.pageHeader, firstDs_);
        if (ph.visible) {
            append(ph, y_);
            y_ += ph.height;
        }
        if (!repeat_.empty()) {
            const Instance h = instantiate(*repeat_.back().first, repeat_.back().second);
            if (h.visible) {
                append(h, y_);
                y_ += h.height;
            }
        }
    }

    void finishPage() {
        const Instance pf = instantiate(def_.pageFooter, firstDs_);
        if (pf.visible) append(pf, content_.bottom() - footerHeight_);
    }

    // Places a band below the last one, on a new page when it (and what must
    // stay with it) does not fit; a band taller than a whole page is placed
    // anyway, on a page of its own.
    void place(const Instance& inst, double keepWith = 0) {
        if (!inst.visible) return;
        if (hasBody_ && y_ + inst.height + keepWith > bottom_ + 1e-6) {
            finishPage();
            startPage();
        }
        append(inst, y_);
        y_ += inst.height;
        hasBody_ = true;
    }

    void printDetail(const Detail& d) {
        const QString& ds = d.dataset;
        ResultSet* rs = rowsFor(ds);
        const bool hadCursor = current_.contains(ds);
        const Cursor saved = current_.value(ds);
        const int savedRowNumber = rowNumber_;
        auto setRow = [&](int i) {
            current_.insert(ds, Cursor{rs, i});
            rowNumber_ = i + 1;
        };
        const int n = rs->rows.rowCount();
        bool repeating = false;
        if (n == 0) {
            setRow(0);
            const Instance h = instantiate(d.header, ds);
            const Instance f = instantiate(d.footer, ds);
            place(h, f.visible ? f.height : 0);
            place(f);
        } else {
            QString prevGroup;
            for (int i = 0; i < n; ++i) {
                src_.checkpoint();
                setRow(i);
                bool newGroup = false;
                QString group;
                if (d.groupHeader.present) {
                    group = formatValue(columnValue(d.groupBy, ds), QString());
                    // Groups compare as the database does: without letter case.
                    newGroup = i == 0 || group.compare(prevGroup, Qt::CaseInsensitive) != 0;
                }
                if (newGroup && i > 0) {
                    setRow(i - 1);
                    place(instantiate(d.groupFooter, ds));
                    setRow(i);
                }
                const Instance row = instantiate(d.row, ds);
                const Instance gh = newGroup ? instantiate(d.groupHeader, ds) : Instance();
                const double rowH = row.visible ? row.height : 0;
                if (i == 0) {
                    place(instantiate(d.header, ds), (gh.visible ? gh.height : 0) + rowH);
                    if (d.header.present) {
                        repeat_.emplace_back(&d.header, ds);
                        repeating = true;
                    }
                }
                place(gh, rowH);
                place(row);
                for (int k : d.nested) printDetail(def_.details.at(k));
                prevGroup = group;
            }
            setRow(n - 1);
            place(instantiate(d.groupFooter, ds));
            if (repeating) repeat_.pop_back();
            place(instantiate(d.footer, ds));
        }
        if (hadCursor) current_.insert(ds, saved);
        else current_.remove(ds);
        rowNumber_ = savedRowNumber;
    }

    const ReportDefinition& def_;
    const QVariantList& params_;
    RowSource& src_;
    QDateTime now_;
    LaidOutReport out_;
    QRectF content_;

    std::deque<ResultSet> store_;
    QHash<QString, ResultSet*> top_;
    QHash<QString, ResultSet*> children_;
    QHash<QString, CompiledSql> compiled_;
    QHash<QString, Cursor> current_;
    QHash<const Element*, QFont> fonts_;
    QString firstDs_;
    int rowNumber_ = 0;

    double y_ = 0;
    double bottom_ = 0;
    double footerHeight_ = 0;
    bool hasBody_ = false;
    std::vector<std::pair<const Band*, QString>> repeat_;
};

} // namespace

QFont reportFont(const TextStyle& style) {
    QFont f(style.family);
    f.setPointSizeF(style.pointSize);
    f.setBold(style.bold);
    f.setItalic(style.italic);
    f.setUnderline(style.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    // A spacing too small to see keeps the shaper from joining letters into
    // ligatures, so that the text of a PDF reads and searches as written
    // ("fi", not one ligature glyph).
    f.setLetterSpacing(QFont::PercentageSpacing, 100.02);
    return f;
}

QString formatValue(const QVariant& value, const QString& format) {
    if (value.isNull()) return {};
    const int type = value.typeId();
    if (format.isEmpty()) {
        if (type == QMetaType::QDate) return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        if (type == QMetaType::QDateTime) return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        if (type == QMetaType::Double || type == QMetaType::Float)
            return QString::number(value.toDouble(), 'g', 15);
        return value.toString();
    }
    if (format.startsWith(QLatin1Char('0')) || format.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const double d = (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong)
                             ? (ok = true, value.toDouble())
                             : QLocale::c().toDouble(value.toString().trimmed(), &ok);
        if (!ok) return value.toString();
        const int dot = int(format.indexOf(QLatin1Char('.')));
        const int decimals = dot < 0 ? 0 : int(format.size()) - dot - 1;
        return QString::number(d, 'f', decimals);
    }
    if (type == QMetaType::QDate) return value.toDate().toString(format);
    if (type == QMetaType::QDateTime) return value.toDateTime().toString(format);
    const QString s = value.toString().trimmed();
    if (s.size() > 10) {
        QString iso = s;
        iso[10] = QLatin1Char('T');
        const QDateTime dt = QDateTime::fromString(iso, Qt::ISODate);
        if (dt.isValid()) return dt.toString(format);
    }
    const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (s.size() >= 10 && d.isValid()) return d.toString(format);
    return value.toString();
}

QString LaidOutReport::pageText(int page) const {
    if (page < 0 || page >= pages.size()) return {};
    QList<const PageItem*> texts;
    for (const PageItem& it : pages[page])
        if (it.kind == PageItem::Text && !it.text.isEmpty()) texts << &it;
    std::stable_sort(texts.begin(), texts.end(), [](const PageItem* a, const PageItem* b) {
        const double ta = std::round(a->rect.top() * 4), tb = std::round(b->rect.top() * 4);
        if (ta != tb) return ta < tb;
        return a->rect.left() < b->rect.left();
    });
    QStringList lines;
    for (const PageItem* it : texts) lines << it->text;
    return lines.join(QLatin1Char('\n'));
}

QList<TextOverflow> LaidOutReport::overflows() const {
    QList<TextOverflow> out;
    for (int p = 0; p < pages.size(); ++p)
        for (const PageItem& it : pages[p])
            if (it.kind == PageItem::Text && it.overflows) out << TextOverflow{p, it.sourceLine, it.text};
    return out;
}

LaidOutReport layoutReport(const ReportDefinition& def, const QVariantList& parameterValues, RowSource& source,
                           const QDateTime& now) {
    return Layouter(def, parameterValues, source, now).run();
}

} // namespace tsl::reports
