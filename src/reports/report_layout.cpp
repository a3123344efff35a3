#include "reports/report_layout.h"

#include "reports/report_data.h"
#include "reports/report_rows.h"
#include "reports/report_text.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/db_error.h"
#include "platform/display_locale.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QImage>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tsl::reports {

namespace {
// A value as conditions and groups compare it: dates in ISO form, whatever
// the language shows.
// Whether a text may be the ISO text of a date or a time stamp, which a
// value without a format prints in the language's form.
bool mayBeDateText(QStringView s) {
    return s.size() >= 10 && s.size() <= 32 && s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-') &&
           s.at(0).isDigit();
}

QString valueText(const QVariant& value) {
    if (value.isNull()) return {};
    const int type = value.typeId();
    if (type == QMetaType::QDate) return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (type == QMetaType::QDateTime) return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    if (type == QMetaType::Double || type == QMetaType::Float) return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}
} // namespace

namespace {

// Stand-ins for the page number and the page count until a page is laid out
// with them known.
constexpr char16_t kPageNumberMark = 0xE000;
constexpr char16_t kPageCountMark = 0xE001;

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

// The rows of a dataset's statements: a dataset of its own has a pool of
// its one result; the results of a child dataset, one for each row of its
// master, go into one pool one after the other (while their columns are the
// same), so that a run of 100,000 child statements keeps their rows as
// compactly as one statement of as many rows keeps its own.
struct Pool {
    ReportRows rows;
    QHash<QString, int> index;   // lower-case column name -> column
};

// The rows of one statement: where they lie in its pool.
struct ResultSet {
    const Pool* pool = nullptr;
    quint32 first = 0;           // its first row in the pool
    quint32 count = 0;           // its number of rows
    quint32 id = 0;              // its place among the run's result sets
};

struct Cursor {
    ResultSet* rs = nullptr;
    int row = 0;
};

// The row of the pool a cursor stands on; -1 past its statement's rows (a
// detail without rows stands on its row 0), where every value is null.
int poolRow(const Cursor& c) { return c.row >= 0 && quint32(c.row) < c.rs->count ? int(c.rs->first) + c.row : -1; }

// A child dataset's statement for a row of its master: the dataset, the
// master's statement and its row.
struct ChildKey {
    int dataset = 0;
    quint32 master = 0;
    int row = 0;
    bool operator==(const ChildKey&) const = default;
};
size_t qHash(const ChildKey& k, size_t seed = 0) { return qHashMulti(seed, k.dataset, k.master, k.row); }

// The rows at hand when a band is filled: a tree whose every node adds the
// cursor of one dataset to its parent's (the rows of a detail being
// printed, set over those of the details it is printed in) with the row
// number. A band placed keeps only the node of its rows: however deep
// details nest, a band costs the few bytes of one node.
struct Context {
    quint32 parent = 0;
    int dataset = -1;            // -1: the root, no cursor
    quint32 rs = 0;
    int row = 0;
    // The row number of the rows at hand: that of the node's row (none at the root).
    int rowNumber() const { return dataset < 0 ? 0 : row + 1; }
};

// A band filled from the rows at hand: whether it shows, its height, and
// when it is laid out in full, its items.
struct Instance {
    bool visible = false;
    double height = 0;
    int slot = -1;            // which band (PagePlan::slots_)
    quint32 context = 0;      // the rows it was filled from (a node of PagePlan::contexts_)
    bool quick = true;        // every growing text of it was one line, measured by its width
    QList<PageItem> items;
};

// A band placed on a page by the first pass: enough to lay it out again.
struct Placement {
    double top = 0;           // mm from the paper's top
    quint32 context = 0;
    // Which band (a file of more than 13,000 details has more bands than 16
    // bits count), and whether it was quick: in the bytes of one number.
    quint32 slot : 31 = 0;
    quint32 quick : 1 = 1;
};

} // namespace

// The first pass's record of a report and the lay-out of its pages (see
// report_layout.h). Bands are filled exactly as the first pass filled them:
// from the same rows (each band's context: the current row of every dataset
// and the row number), so that a page laid out again shows what the first
// pass measured.
class PagePlan {
public:
    PagePlan(const ReportDefinition& def, const QVariantList& params, const QDateTime& now)
        : def_(def), params_(params), now_(now) {}
    PagePlan(const PagePlan&) = delete;
    PagePlan& operator=(const PagePlan&) = delete;

    // The first pass: runs the datasets, places the bands, breaks the pages.
    void layOut(RowSource& src) {
        src_ = &src;
        content_ = def_.page.contentRectMm();
        contexts_.assign(1, Context{});
        context_ = 0;
        poolOf_.assign(size_t(def_.datasets.size()), nullptr);
        for (const Dataset& d : def_.datasets) {
            if (!d.master.isEmpty()) continue;
            top_.insert(d.name, runDataset(d));
            if (firstDs_.isEmpty()) firstDs_ = d.name;
        }
        for (const Band* b : {&def_.reportHeader, &def_.pageHeader, &def_.pageFooter, &def_.reportFooter})
            slots_.push_back(Slot{b, firstDs_});
        for (const Detail& d : def_.details)
            for (const Band* b : {&d.header, &d.groupHeader, &d.row, &d.groupFooter, &d.footer})
                slots_.push_back(Slot{b, d.dataset});

        const Instance pf = instantiate(kPageFooter);
        footerHeight_ = pf.visible ? pf.height : 0;

        startPage();
        place(instantiate(kReportHeader));
        for (int k = 0; k < def_.details.size(); ++k)
            if (def_.details[k].topLevel) printDetail(k);
        place(instantiate(kReportFooter));
        finishPage();

        // Nothing more is read: a page is laid out from what was kept.
        src_ = nullptr;
        placements_.shrink_to_fit();
        contexts_.shrink_to_fit();
        fitters_.clear();
        validated_.clear();
    }

    int pageCount() const { return int(pageStarts_.size()); }

    // The second pass, for one page: its bands filled again from the rows
    // they were placed with, and its page numbers put in.
    QList<PageItem> pageItems(int page, bool withOverflows) {
        QList<PageItem> out;
        if (page < 0 || page >= pageCount()) return out;
        struct Mode {
            PagePlan& p;
            ~Mode() { p.full_ = p.overflows_ = p.quickKnown_ = false; }
        } mode{*this};
        full_ = true;
        overflows_ = withOverflows;
        const size_t from = pageStarts_[size_t(page)];
        const size_t to = page + 1 < pageCount() ? pageStarts_[size_t(page) + 1] : placements_.size();
        for (size_t k = from; k < to; ++k) {
            const Placement& pl = placements_[k];
            restore(pl.context);
            quickKnown_ = pl.quick;
            Instance inst = instantiate(pl.slot);
            const QPointF off(content_.left(), pl.top);
            for (PageItem& it : inst.items) {
                if (it.kind == PageItem::Line) it.line.translate(off);
                else it.rect.translate(off);
                out << std::move(it);
            }
        }
        const QString number = QString::number(page + 1);
        const QString count = QString::number(pageCount());
        for (PageItem& it : out) {
            if (!it.pageFields) continue;
            it.text.replace(QChar(kPageNumberMark), number).replace(QChar(kPageCountMark), count);
            it.pageFields = false;
            if (withOverflows) it.overflows = !fitsBox(it);
        }
        return out;
    }

private:
    // The bands in slots_: the report's own four, then five per detail.
    enum { kReportHeader, kPageHeader, kPageFooter, kReportFooter, kFirstDetail };
    enum { kHeader, kGroupHeader, kRow, kGroupFooter, kFooter, kDetailBands };
    static int detailSlot(int detail, int band) { return kFirstDetail + detail * kDetailBands + band; }

    struct Slot {
        const Band* band;
        QString dataset;      // the dataset its fields come from
    };

    // A mistake of the file that shows only once its rows are read (a field
    // that no dataset has): named with the file and the line of the band,
    // element or dataset at hand, as the reader names what it finds.
    [[noreturn]] void fail(const QString& what) const {
        const QString file = QFileInfo(def_.path).fileName();
        if (file.isEmpty()) throw ReportFailure(what);
        if (line_ <= 0) throw ReportFailure(QStringLiteral("%1: %2").arg(file, what));
        throw ReportFailure(inUserLanguage("%1, line %2: %3").arg(file).arg(line_).arg(what));
    }

    // ---- data
    ResultSet* runDataset(const Dataset& d) {
        // A page laid out again finds every dataset it needs already run.
        if (!src_) throw ReportFailure(inUserLanguage("The dataset \"%1\" was not read.").arg(d.name));
        auto it = compiled_.find(d.name);
        if (it == compiled_.end())
            it = compiled_.insert(d.name, compileDataset(def_, d, [this](const QString& v) { return src_->viewName(v); }));
        QVariantList binds;
        line_ = d.sourceLine;
        for (const BindRef& b : it->binds)
            binds << (b.isParameter ? params_.value(b.parameter) : columnValue(b.column, QString()));
        ReportRows read;
        try {
            read = src_->rows(it->sql, binds);
        } catch (const ReportStopped& e) {
            // The source knows why it stopped; the run knows which dataset.
            if (!e.dataset().isEmpty() || e.reason() == ReportStopped::Reason::Cancelled) throw;
            throw ReportStopped(e.reason(), d.name, e.limit());
        } catch (const platform::DbException& e) {
            // A query the database refuses (a column that is not there) is
            // the file's: named with the file, the dataset's line and the
            // dataset, in the user's language, and the database's own words.
            // A server gone or busy is said as such by the caller.
            if (e.kind() != platform::DbException::Kind::Other) throw;
            fail(inUserLanguage("the database refused the query of the dataset \"%1\": %2").arg(d.name, e.engineText()));
        }
        // Into the dataset's pool, a new one where its columns differ from
        // those of the pool's rows (or where the dataset is of its own).
        Pool*& pool = poolOf_[size_t(indexOf(d))];
        if (!pool || pool->rows.columns() != read.columns()) {
            pools_.emplace_back();
            pool = &pools_.back();
            for (int c = 0; c < read.columnCount(); ++c) {
                const QString k = read.columns().at(c).toLower();
                if (!pool->index.contains(k)) pool->index.insert(k, c);
            }
        }
        ResultSet rs;
        rs.pool = pool;
        rs.first = quint32(pool->rows.rowCount());
        rs.count = quint32(read.rowCount());
        rs.id = quint32(store_.size());
        if (pool->rows.rowCount() == 0) pool->rows = std::move(read);
        else pool->rows.appendRows(read);
        store_.push_back(rs);
        return &store_.back();
    }

    int indexOf(const Dataset& d) const { return int(&d - def_.datasets.constData()); }

    // The rows of a dataset: a dataset of its own ran at the start; a child
    // runs for its master's current row (once per row).
    ResultSet* rowsFor(const QString& name) {
        if (ResultSet* rs = top_.value(name)) return rs;
        const Dataset* d = def_.dataset(name);
        if (!d) fail(inUserLanguage("there is no dataset \"%1\".").arg(name));
        const Cursor m = cursorFor(d->master);
        const ChildKey key{indexOf(*d), m.rs->id, m.row};
        if (ResultSet* rs = children_.value(key)) return rs;
        ResultSet* rs = runDataset(*d);
        children_.insert(key, rs);
        return rs;
    }

    Cursor cursorFor(const QString& name) {
        // A band reads several fields of the same rows: the cursor found
        // last serves until the rows at hand change.
        if (lastCursorVersion_ == stateVersion_ && lastCursorName_ == name) return lastCursor_;
        const auto it = current_.constFind(name);
        const Cursor c = it != current_.constEnd() ? *it : Cursor{rowsFor(name), 0};
        lastCursorVersion_ = stateVersion_;
        lastCursorName_ = name;
        lastCursor_ = c;
        return c;
    }

    // Where a column field's value lies: its rows, row and column.
    struct Located {
        const ReportRows* rows = nullptr;
        int row = 0;
        int column = -1;
    };
    Located locate(const FieldRef& f, const QString& bandDs) {
        QString ds = f.dataset.isEmpty() ? bandDs : f.dataset;
        if (ds.isEmpty()) fail(inUserLanguage("the field {%1} has no dataset to come from.").arg(f.name));
        const QString first = ds;
        while (!ds.isEmpty()) {
            const Cursor c = cursorFor(ds);
            // The field's column in those rows, looked up by name once.
            ColumnOf& known = columnOf_[&f];
            if (known.pool != c.rs->pool) known = ColumnOf{c.rs->pool, c.rs->pool->index.value(f.key, -1)};
            if (known.column >= 0) return Located{&c.rs->pool->rows, poolRow(c), known.column};
            if (!f.dataset.isEmpty()) break;
            const Dataset* d = def_.dataset(ds);
            ds = d ? d->master : QString();
        }
        fail(inUserLanguage("the field {%1} is not a column of the dataset \"%2\".").arg(f.name, first));
    }

    QVariant columnValue(const FieldRef& f, const QString& bandDs) {
        const Located l = locate(f, bandDs);
        return l.rows->value(l.row, l.column);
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
                out += formatValue(now_.date(), f.format);
                break;
            case FieldRef::Time:
                out += platform::displayLocale().toString(now_.time(), f.format.isEmpty() ? QStringLiteral("hh:mm") : f.format);
                break;
            case FieldRef::Title: out += def_.title; break;
            case FieldRef::RowNumber: out += QString::number(rowNumber_); break;
            case FieldRef::Parameter: out += formatValue(fieldValue(f, ds), f.format); break;
            case FieldRef::Column: {
                // A text without a format stands as it is (a date's ISO text
                // aside): its characters are taken where the rows keep them.
                const Located l = locate(f, ds);
                QStringView plain;
                if (f.format.isEmpty() && l.rows->textAt(l.row, l.column, &plain) && !mayBeDateText(plain)) {
                    out += plain;
                    break;
                }
                out += formatValue(l.rows->value(l.row, l.column), f.format);
                break;
            }
            }
        }
        return out;
    }

    bool holds(const Condition& c, const QString& ds) {
        if (c.op == Condition::Always) return true;
        const QString v = valueText(fieldValue(c.field, ds)).trimmed();
        switch (c.op) {
        case Condition::NotEmpty: return !v.isEmpty();
        case Condition::Empty: return v.isEmpty();
        case Condition::In: return c.values.contains(v, Qt::CaseInsensitive);
        case Condition::NotIn: return !c.values.contains(v, Qt::CaseInsensitive);
        case Condition::Always: break;
        }
        return true;
    }

    // ---- the rows a band is filled from
    void setCursor(const QString& ds, Cursor c) {
        current_.insert(ds, c);
        ++stateVersion_;
    }
    void removeCursor(const QString& ds) {
        current_.remove(ds);
        ++stateVersion_;
    }
    void setRowNumber(int n) {
        if (rowNumber_ != n) ++stateVersion_;
        rowNumber_ = n;
    }

    // The rows at hand as a node of the tree of contexts (see Context).
    quint32 snapshot() const { return context_; }

    // A detail's row set over the rows at hand when the detail began
    // (`parent`): its cursor, its row number and the node of both.
    void enterRow(quint32 parent, const QString& ds, int dataset, ResultSet* rs, int row) {
        setCursor(ds, Cursor{rs, row});
        setRowNumber(row + 1);
        contexts_.push_back(Context{parent, dataset, rs->id, row});
        context_ = quint32(contexts_.size() - 1);
    }

    // Sets the rows at hand to those of a node of the tree of contexts: the
    // cursors of the nodes from the root down to it, a dataset's nearest
    // cursor its own. The rows set last are kept as that path (each step with
    // the cursor its dataset had above it), and only what differs is set:
    // the bands that follow each other on a page lie next to each other in
    // the tree (a row, the rows of the details printed inside it, the next
    // row), so that a band costs the same whether it stands at the top or
    // thousands of details deep.
    void restore(quint32 context) {
        if (context == restored_) return;
        if (restored_ == quint32(-1)) {
            path_.clear();
            onPath_.clear();
            current_.clear();
        }
        restored_ = context;
        context_ = context;
        rowNumber_ = contexts_[context].rowNumber();
        ++stateVersion_;   // the rows at hand are others
        // Up from the node to the path: what lies below that is set anew.
        below_.clear();
        quint32 at = context;
        while (at != 0 && !onPath_.contains(at)) {
            below_.push_back(at);
            at = contexts_[at].parent;
        }
        const size_t keep = at == 0 ? 0 : onPath_.value(at) + 1;
        while (path_.size() > keep) {
            const Step& s = path_.back();
            const QString& name = def_.datasets[contexts_[s.node].dataset].name;
            if (s.had) current_.insert(name, s.above);
            else current_.remove(name);
            onPath_.remove(s.node);
            path_.pop_back();
        }
        for (auto it = below_.rbegin(); it != below_.rend(); ++it) {
            const Context& c = contexts_[*it];
            const QString& name = def_.datasets[c.dataset].name;
            const auto found = current_.constFind(name);
            const bool had = found != current_.constEnd();
            path_.push_back(Step{*it, had, had ? *found : Cursor{}});
            onPath_.insert(*it, path_.size() - 1);
            current_.insert(name, Cursor{&store_[c.rs], c.row});
        }
    }

    // ---- bands
    const QFont& fontOf(const Element& e) {
        auto it = fonts_.find(&e);
        if (it == fonts_.end()) it = fonts_.insert(&e, reportFont(e.text));
        return *it;
    }

    TextFitter& fitterOf(const Element& e) {
        auto it = fitters_.find(&e);
        if (it == fitters_.end())
            it = fitters_.try_emplace(&e, fontOf(e), paintFlags(e.text), e.rect.width() - 2 * e.text.padding).first;
        return it->second;
    }

    // Whether a field of the text may read a dataset that runs for its
    // master's row (the first pass must run it for every such row).
    bool readsChildRows(const Element& e, const QString& ds) {
        auto known = childRows_.constFind(&e);
        if (known != childRows_.constEnd()) return *known;
        bool reads = false;
        for (const Template::Part& p : e.content.parts) {
            if (!p.isField || p.field.kind != FieldRef::Column) continue;
            const Dataset* d = def_.dataset(p.field.dataset.isEmpty() ? ds : p.field.dataset);
            if (!d || !d->master.isEmpty()) reads = true;
        }
        childRows_.insert(&e, reads);
        return reads;
    }

    // Fills a band from the rows at hand. The first pass needs only its
    // height: it fills the texts that may grow, measures them, and fills
    // every other text once (a field the rows lack fails the run there, as
    // it always did) and whenever its fields may run a child dataset; a
    // page laid out again fills everything.
    Instance instantiate(int slot) {
        const Band& b = *slots_[size_t(slot)].band;
        const QString& ds = slots_[size_t(slot)].dataset;
        Instance inst;
        inst.slot = slot;
        line_ = b.sourceLine;
        if (!b.present || !holds(b.when, ds)) return inst;
        inst.visible = true;
        inst.height = b.heightMm;
        if (!full_) inst.context = snapshot();
        std::vector<int> stretched;
        std::vector<double> growth;   // per item: how much taller a growing text became
        bool grew = false;
        inst.items.reserve(b.elements.size());
        for (const Element& e : b.elements) {
            line_ = e.sourceLine;
            if (!holds(e.when, ds)) continue;
            PageItem it;
            double grown = 0;
            switch (e.kind) {
            case Element::Text: {
                it.kind = PageItem::Text;
                it.rect = e.rect;
                const bool fill = full_ || e.text.grow;
                if (!fill) {
                    // Checked once, and run for the rows a child dataset needs.
                    if (!validated_.contains(&e) || readsChildRows(e, ds)) {
                        bool pageFields = false;
                        text(e.content, ds, pageFields);
                        validated_.insert(&e);
                    }
                    break;
                }
                it.text = text(e.content, ds, it.pageFields);
                it.flags = paintFlags(e.text);
                if (full_) {
                    it.font = fontOf(e);
                    it.color = e.text.color;
                    it.fill = e.text.fill;
                    it.pen = e.text.border;
                    it.padding = e.text.padding;
                    it.sourceLine = e.sourceLine;
                }
                // A text plainly one line is measured by its width alone; a
                // growing text of a band the first pass placed so is one line again.
                std::optional<QString> line;
                const QFont* font = &fontOf(e);
                if (e.text.wrap) {
                    line = quickKnown_ && e.text.grow ? std::optional(TextFitter::asOneLine(it.text))
                                                      : fitterOf(e).oneLine(it.text);
                    if (line) {
                        it.text = std::move(*line);
                    } else {
                        // A number is never broken across lines (read as
                        // two numbers): a smaller size, or the mark.
                        const double width = e.rect.width() - 2 * e.text.padding;
                        if (std::optional<NumberFit> fit = fitNumbers(*font, width, it.text)) {
                            it.font = fit->font;
                            it.text = std::move(fit->text);
                            font = &it.font;
                        }
                        it.text = breakLines(*font, width, it.text);
                    }
                    if (!line && e.text.grow) inst.quick = false;
                }
                if (e.text.grow) {
                    const double height =
                        line ? fitterOf(e).heightOf(it.text) : textSizeMm(*font, it.text, it.flags).height();
                    const double need = height + 2 * e.text.padding;
                    if (need > it.rect.height()) {
                        grown = need - it.rect.height();
                        it.rect.setHeight(need);
                        grew = true;
                    }
                }
                // (Page numbers are put in when the page is laid out, and measured then.)
                if (overflows_ && !it.pageFields) it.overflows = !fitsBox(it);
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
                if (full_) it.image = e.image;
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
        if (!full_) inst.items.clear();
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
        // In the order of their tops, each element moves by the most that an
        // element before it ending above it moved and grew: those before it
        // wait in a heap by their bottoms until the tops reach them, and once
        // reached count for every element after (whose tops are no higher),
        // so that a band of thousands of texts is pushed in one pass.
        constexpr double kEps = 1e-6;
        auto lowerBottom = [&](int a, int b) { return bottom[a] > bottom[b]; };
        std::vector<int> waiting;   // a heap: the least bottom (the highest on the page) first out
        double reached = 0;         // the most an element above moved and grew
        for (int k = 0; k < n; ++k) {
            const int e = order[k];
            while (!waiting.empty() && bottom[waiting.front()] <= top[e] + kEps) {
                const int a = waiting.front();
                std::pop_heap(waiting.begin(), waiting.end(), lowerBottom);
                waiting.pop_back();
                reached = std::max(reached, shift[a] + growth[a]);
            }
            shift[e] = reached;
            waiting.push_back(e);
            std::push_heap(waiting.begin(), waiting.end(), lowerBottom);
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
    void record(const Instance& inst, double top) {
        placements_.push_back(Placement{top, inst.context, quint32(inst.slot), inst.quick});
    }

    // A new page: the page header, then the table heading of the rows it
    // continues (the heading of the detail at hand, or the one given).
    void startPage(const Instance* heading = nullptr) {
        pageStarts_.push_back(placements_.size());
        y_ = content_.top();
        bottom_ = content_.bottom() - footerHeight_;
        hasBody_ = false;
        const Instance ph = instantiate(kPageHeader);
        pageHeaderHeight_ = ph.visible ? ph.height : 0;
        if (ph.visible) {
            record(ph, y_);
            y_ += ph.height;
        }
        if (heading) {
            if (heading->visible) {
                record(*heading, y_);
                y_ += heading->height;
            }
        } else if (!repeat_.empty()) {
            const Instance h = instantiate(repeat_.back());
            if (h.visible) {
                record(h, y_);
                y_ += h.height;
            }
        }
        bodyStart_ = placements_.size();
        bodyHeadings_.clear();
    }

    void finishPage() {
        const Instance pf = instantiate(kPageFooter);
        if (pf.visible) record(pf, content_.bottom() - footerHeight_);
    }

    // Places a band below the last one, on a new page when it (and what must
    // stay with it) does not fit; a band taller than a whole page is placed
    // anyway, on a page of its own.
    void place(const Instance& inst, double keepWith = 0) {
        if (!inst.visible) return;
        if (hasBody_ && y_ + inst.height + keepWith > bottom_ + 1e-6 &&
            !(slots_[size_t(inst.slot)].band->keepWithPrevious && carryOver(inst.height + keepWith))) {
            finishPage();
            startPage();
        }
        record(inst, y_);
        bodyHeadings_.push_back(repeat_.empty() ? -1 : repeat_.back());
        y_ += inst.height;
        hasBody_ = true;
    }

    // A band that keeps with its previous does not fit on this page: the
    // bands at the end of the page that it keeps with (the last one, and
    // the one before each that keeps with its previous too) go to the next
    // page with it, under the table heading they stood under. Not done (false)
    // where they are all the page holds, or where they and the band (`need`
    // high) would not fit on a page of their own either.
    bool carryOver(double need) {
        if (placements_.size() <= bodyStart_) return false;
        size_t from = placements_.size() - 1;
        while (from > bodyStart_ && slots_[placements_[from].slot].band->keepWithPrevious) --from;
        if (from == bodyStart_) return false;
        // The heading the first of them stood under, unless it goes itself.
        const int heading = bodyHeadings_[from - bodyStart_];
        bool headingMoves = false;
        for (size_t k = from; k < placements_.size(); ++k) headingMoves |= placements_[k].slot == heading;
        Instance h;
        if (heading >= 0 && !headingMoves) h = instantiateIn(placements_[from].context, heading);
        const double moved = y_ - placements_[from].top;
        const double room = bottom_ - content_.top() - pageHeaderHeight_ - (h.visible ? h.height : 0);
        if (moved + need > room + 1e-6) return false;

        std::vector<Placement> run(placements_.begin() + ptrdiff_t(from), placements_.end());
        std::vector<int> headings(bodyHeadings_.begin() + ptrdiff_t(from - bodyStart_), bodyHeadings_.end());
        std::vector<double> heights(run.size());
        for (size_t k = 0; k < run.size(); ++k) heights[k] = (k + 1 < run.size() ? run[k + 1].top : y_) - run[k].top;
        placements_.resize(from);
        finishPage();
        startPage(&h);
        for (size_t k = 0; k < run.size(); ++k) {
            run[k].top = y_;
            placements_.push_back(run[k]);
            bodyHeadings_.push_back(headings[k]);
            y_ += heights[k];
        }
        hasBody_ = true;
        return true;
    }

    // A band filled from the rows of an earlier context, the rows at hand
    // set back afterwards.
    Instance instantiateIn(quint32 context, int slot) {
        const QHash<QString, Cursor> current = current_;
        const int rowNumber = rowNumber_;
        const quint32 at = context_;
        restore(context);
        restored_ = quint32(-1);
        ++stateVersion_;
        Instance inst = instantiate(slot);
        current_ = current;
        rowNumber_ = rowNumber;
        context_ = at;
        ++stateVersion_;
        return inst;
    }

    // A detail being printed: its rows, the row at hand, the next of the
    // details nested in it to print after that row, and what to put back
    // when it ends (the cursor its dataset had, the row number, the rows at
    // hand when it began).
    struct DetailRun {
        int detail = 0;
        ResultSet* rs = nullptr;
        int dataset = 0;
        int rows = 0;
        int row = 0;
        int nested = 0;
        bool repeating = false;
        QString prevGroup;
        bool hadCursor = false;
        Cursor saved;
        int savedRowNumber = 0;
        quint32 entry = 0;
    };

    // Prints a detail, and inside it, after each of its rows, the details
    // over its dataset's children, as deep as they nest. The details at hand
    // are kept on a list of their own rather than by the function calling
    // itself: a file of thousands of datasets, each the child of the one
    // before, nests its details as deep, and would take the program's whole
    // stack.
    void printDetail(int top) {
        std::vector<DetailRun> runs;
        beginDetail(top, runs);
        while (!runs.empty()) {
            DetailRun& r = runs.back();
            const Detail& d = def_.details.at(r.detail);
            if (r.nested < int(d.nested.size())) {
                // (r goes with the list's next growth: nothing of it is read after.)
                beginDetail(d.nested[r.nested++], runs);
                continue;
            }
            if (++r.row < r.rows) {
                printRow(r);
                continue;
            }
            endDetail(r);
            runs.pop_back();
        }
    }

    void setRow(const DetailRun& r, int i) {
        enterRow(r.entry, def_.details.at(r.detail).dataset, r.dataset, r.rs, i);
    }

    // A detail begins over the rows of its dataset for the rows at hand: one
    // without rows prints its header and footer and ends there; one with
    // rows prints its first row and is put on the list.
    void beginDetail(int k, std::vector<DetailRun>& runs) {
        const Detail& d = def_.details.at(k);
        const QString& ds = d.dataset;
        DetailRun r;
        r.detail = k;
        r.rs = rowsFor(ds);
        r.hadCursor = current_.contains(ds);
        r.saved = current_.value(ds);
        r.savedRowNumber = rowNumber_;
        r.entry = context_;
        r.dataset = indexOf(*def_.dataset(ds));
        r.rows = int(r.rs->count);
        if (r.rows == 0) {
            setRow(r, 0);
            const Instance h = instantiate(detailSlot(k, kHeader));
            const Instance f = instantiate(detailSlot(k, kFooter));
            place(h, f.visible ? f.height : 0);
            place(f);
            putBack(r);
            return;
        }
        runs.push_back(std::move(r));
        printRow(runs.back());
    }

    // The detail's row r.row, with its group's header (and the footer of
    // the group before), its table heading before the first.
    void printRow(DetailRun& r) {
        const int k = r.detail;
        const Detail& d = def_.details.at(k);
        const int i = r.row;
        src_->checkpoint();
        setRow(r, i);
        bool newGroup = false;
        QString group;
        if (d.groupHeader.present) {
            line_ = d.groupHeader.sourceLine;
            group = valueText(columnValue(d.groupBy, d.dataset));
            // Groups compare as the database does: without letter case.
            newGroup = i == 0 || group.compare(r.prevGroup, Qt::CaseInsensitive) != 0;
        }
        if (newGroup && i > 0) {
            setRow(r, i - 1);
            place(instantiate(detailSlot(k, kGroupFooter)));
            setRow(r, i);
        }
        const Instance row = instantiate(detailSlot(k, kRow));
        const Instance gh = newGroup ? instantiate(detailSlot(k, kGroupHeader)) : Instance();
        const double rowH = row.visible ? row.height : 0;
        if (i == 0) {
            place(instantiate(detailSlot(k, kHeader)), (gh.visible ? gh.height : 0) + rowH);
            if (d.header.present) {
                repeat_.push_back(detailSlot(k, kHeader));
                r.repeating = true;
            }
        }
        place(gh, rowH);
        place(row);
        r.nested = 0;
        r.prevGroup = group;
    }

    // After the detail's last row (and the details nested in it): the last
    // group's footer and the detail's footer, then the rows at hand as they
    // were before it.
    void endDetail(DetailRun& r) {
        const int k = r.detail;
        setRow(r, r.rows - 1);
        place(instantiate(detailSlot(k, kGroupFooter)));
        if (r.repeating) repeat_.pop_back();
        place(instantiate(detailSlot(k, kFooter)));
        putBack(r);
    }

    void putBack(const DetailRun& r) {
        const QString& ds = def_.details.at(r.detail).dataset;
        if (r.hadCursor) setCursor(ds, r.saved);
        else removeCursor(ds);
        setRowNumber(r.savedRowNumber);
        context_ = r.entry;
    }

    const ReportDefinition def_;   // only read: its elements stay where they are
    const QVariantList params_;
    const QDateTime now_;
    RowSource* src_ = nullptr;     // the first pass only
    QRectF content_;

    std::deque<Pool> pools_;
    std::vector<Pool*> poolOf_;    // per dataset (its place in def_.datasets): the pool its rows go to
    std::deque<ResultSet> store_;
    QHash<QString, ResultSet*> top_;
    QHash<ChildKey, ResultSet*> children_;
    QHash<QString, CompiledSql> compiled_;
    QHash<QString, Cursor> current_;
    quint64 lastCursorVersion_ = 0;    // the cursor cursorFor found last, while stateVersion_ stays
    QString lastCursorName_;
    Cursor lastCursor_;
    struct ColumnOf {
        const Pool* pool = nullptr;
        int column = -1;
    };
    std::unordered_map<const FieldRef*, ColumnOf> columnOf_;   // a field's column in the rows it read last
    QHash<const Element*, QFont> fonts_;
    std::unordered_map<const Element*, TextFitter> fitters_;
    QSet<const Element*> validated_;
    QHash<const Element*, bool> childRows_;
    QString firstDs_;
    int rowNumber_ = 0;
    int line_ = 0;                 // the file's line being filled (for fail)
    std::vector<Slot> slots_;

    // What the first pass keeps.
    std::vector<Placement> placements_;
    std::vector<size_t> pageStarts_;   // per page: its first placement
    std::vector<Context> contexts_;    // the tree of the rows bands were filled from; [0] the root
    quint32 context_ = 0;              // the node of the rows at hand
    quint64 stateVersion_ = 1;
    quint32 restored_ = quint32(-1);   // the context the rows are set to for a page laid out again
    // The path from the root to restored_ (see restore): each node with the
    // cursor its dataset had above it; where each node lies on it.
    struct Step {
        quint32 node = 0;
        bool had = false;
        Cursor above;
    };
    std::vector<Step> path_;
    QHash<quint32, size_t> onPath_;
    std::vector<quint32> below_;

    // The first pass's page.
    double y_ = 0;
    double bottom_ = 0;
    double footerHeight_ = 0;
    double pageHeaderHeight_ = 0;
    bool hasBody_ = false;
    size_t bodyStart_ = 0;              // the first placement of the page's body
    std::vector<int> bodyHeadings_;    // per body placement of the page: the heading it stood under (-1 none)
    std::vector<int> repeat_;          // slots of the table headers that repeat

    // A page laid out again.
    bool full_ = false;
    bool overflows_ = false;
    bool quickKnown_ = false;
};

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

namespace {

QString formatAnyValue(const QVariant& value, const QString& format);

// Whether a value is a date, a time stamp or may be the ISO text of one
// ("yyyy-MM-dd", with a time after it): looked at without parsing it.
bool mayBeDate(const QVariant& value) {
    const int type = value.typeId();
    if (type == QMetaType::QDate || type == QMetaType::QDateTime) return true;
    if (type != QMetaType::QString) return false;
    return mayBeDateText(*static_cast<const QString*>(value.constData()));
}

// The texts of dates written so far in the language and form, by value: a
// report repeats its dates from row to row (100,000 assets hold a few
// thousand days) and writes each row's texts at least twice (laid out, then
// painted), while QLocale reads the pattern anew and the program's language
// makes a locale of its own at every call. Kept per thread (reports are read
// and laid out on threads of their own), let go when the language or the
// system locale changes, and never more than a few thousand texts of a few
// dozen forms.
struct DateTexts {
    QLocale::Language language = QLocale::AnyLanguage;
    QLocale system;
    QLocale locale;
    // By the value's type and the form: the texts by the value's own text
    // (an ISO text, or a date's day number).
    struct Form {
        int type;
        QString format;
        QHash<QString, QString> byText;
        QHash<qint64, QString> byNumber;
    };
    std::vector<Form> forms;
    bool valid = false;
};

DateTexts& dateTexts() {
    thread_local DateTexts cache;
    const QLocale system;
    const QLocale::Language language = platform::displayLanguage();
    if (!cache.valid || cache.language != language || cache.system != system) {
        cache.language = language;
        cache.system = system;
        cache.locale = platform::displayLocale();
        cache.forms.clear();
        cache.valid = true;
    }
    return cache;
}

} // namespace

QString formatValue(const QVariant& value, const QString& format) {
    if (value.isNull()) return {};
    if (!mayBeDate(value)) return formatAnyValue(value, format);
    const int type = value.typeId();
    // The form of this type and pattern, made when first asked for. Nothing
    // found here is held across the writing of a text below: a date in the
    // language's form is written by a call back into this function with the
    // language's pattern, which may add a form (the vector moves) or find the
    // language changed (the forms are let go).
    auto formOf = [&]() -> DateTexts::Form& {
        DateTexts& cache = dateTexts();
        for (DateTexts::Form& f : cache.forms)
            if (f.type == type && f.format == format) return f;
        // A report names a few patterns; a run of reports with ever new
        // ones starts again rather than keep them all.
        if (cache.forms.size() >= 64) cache.forms.clear();
        cache.forms.push_back({type, format, {}, {}});
        return cache.forms.back();
    };
    // A date by its day number, anything else by its text.
    auto cached = [&](auto member, const auto& key) {
        {
            const auto& texts = formOf().*member;
            const auto found = texts.constFind(key);
            if (found != texts.constEnd()) return *found;
        }
        const QString text = formatAnyValue(value, format);
        auto& texts = formOf().*member;
        if (texts.size() >= 8192) texts.clear();
        texts.insert(key, text);
        return text;
    };
    if (type == QMetaType::QDate)
        return cached(&DateTexts::Form::byNumber, qint64(value.toDate().toJulianDay()));
    return cached(&DateTexts::Form::byText, value.toString());
}

namespace {

// A number's text with "." as its point written with the user's decimal
// symbol, the one the windows show (the locale's, or the one of "-ds="): a
// reading shown "2,000" in the worksheet prints "2,000", one shown "2.000"
// prints "2.000", whatever the language of the dates around it. Stored
// values keep their ".".
QString inUserNumberForm(QString numberText) {
    const QString& point = core::globals().DecimalSymbol;
    if (!point.isEmpty() && point != QLatin1String(".")) numberText.replace(QLatin1Char('.'), point);
    return numberText;
}

// Whether a text is one number as the results keep their readings and
// limits: a sign, digits with one "." and an exponent, blanks around.
bool isStoredNumberText(QStringView text) {
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?\\s*$"));
    return number.match(text.toString()).hasMatch();
}

QString formatAnyValue(const QVariant& value, const QString& format) {
    if (value.isNull()) return {};
    const int type = value.typeId();
    const bool isDate = type == QMetaType::QDate || type == QMetaType::QDateTime;
    // A date without a pattern of the report's own, or with "long", takes
    // the language's own form ("15. Dez. 2026", "15. Dezember 2026"), a
    // time stamp its time after it. Only a date does: a text that looks like
    // one (a work order "2024-05-01") prints as stored.
    const bool named = format.isEmpty() || format.compare(QLatin1String("long"), Qt::CaseInsensitive) == 0;
    if (named && (isDate || !format.isEmpty())) {
        const QString dateForm = platform::namedDateFormat(format.isEmpty() ? platform::MonthName::Abbreviated
                                                                             : platform::MonthName::Full);
        if (type == QMetaType::QDateTime) return formatValue(value, dateForm + QStringLiteral(" hh:mm"));
        return formatValue(value, dateForm);
    }
    if (format.isEmpty()) {
        if (type == QMetaType::Double || type == QMetaType::Float)
            return inUserNumberForm(QString::number(value.toDouble(), 'g', 15));
        return value.toString();
    }
    // ":translated": a word the program stores in English (a check step's
    // "Checked") in the user's language, as the windows show it; a text the
    // language file does not hold prints as stored.
    if (format.compare(QLatin1String("translated"), Qt::CaseInsensitive) == 0) return core::Translate(value.toString());
    // ":number": a number kept as text (a reading, a limit) in the
    // user's form; a text that is no number (a question's answer, "Y =
    // Pass") prints as stored.
    if (format.compare(QLatin1String("number"), Qt::CaseInsensitive) == 0) {
        if (type == QMetaType::Double || type == QMetaType::Float)
            return inUserNumberForm(QString::number(value.toDouble(), 'g', 15));
        if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
            type == QMetaType::ULongLong)
            return value.toString();
        const QString text = value.toString();
        return isStoredNumberText(text) ? inUserNumberForm(text) : text;
    }
    if (format.startsWith(QLatin1Char('0')) || format.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const double d = (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong)
                             ? (ok = true, value.toDouble())
                             : QLocale::c().toDouble(value.toString().trimmed(), &ok);
        if (!ok) return value.toString();
        const int dot = int(format.indexOf(QLatin1Char('.')));
        const int decimals = dot < 0 ? 0 : int(format.size()) - dot - 1;
        return inUserNumberForm(QString::number(d, 'f', decimals));
    }
    // A date's names (months, days) in the user's language. A date pattern
    // of the report's own is also given to a text in ISO form: the report
    // asked for a date there.
    const QLocale& names = dateTexts().locale;
    if (type == QMetaType::QDate) return names.toString(value.toDate(), format);
    if (type == QMetaType::QDateTime) return names.toString(value.toDateTime(), format);
    const QString s = value.toString().trimmed();
    if (s.size() > 10) {
        QString iso = s;
        iso[10] = QLatin1Char('T');
        const QDateTime dt = QDateTime::fromString(iso, Qt::ISODate);
        if (dt.isValid()) return names.toString(dt, format);
    }
    const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (s.size() >= 10 && d.isValid()) return names.toString(d, format);
    return value.toString();
}

} // namespace

void releaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

int LaidOutReport::pageCount() const { return plan ? plan->pageCount() : 0; }

QList<PageItem> LaidOutReport::pageItems(int page) const { return plan ? plan->pageItems(page, false) : QList<PageItem>(); }

QString LaidOutReport::pageText(int page) const {
    const QList<PageItem> items = pageItems(page);
    QList<const PageItem*> texts;
    for (const PageItem& it : items)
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
    for (int p = 0; p < pageCount(); ++p)
        for (const PageItem& it : plan->pageItems(p, true))
            if (it.kind == PageItem::Text && it.overflows) out << TextOverflow{p, it.sourceLine, it.text};
    return out;
}

LaidOutReport layoutReport(const ReportDefinition& def, const QVariantList& parameterValues, RowSource& source,
                           const QDateTime& now) {
    std::shared_ptr<PagePlan> plan(new PagePlan(def, parameterValues, now), [](PagePlan* p) {
        delete p;
        releaseFreeMemory();
    });
    plan->layOut(source);
    LaidOutReport out;
    out.title = def.title;
    out.page = def.page;
    out.plan = std::move(plan);
    return out;
}

} // namespace tsl::reports
