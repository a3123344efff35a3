/*
 * Parses a filter text into a tree of Condition nodes by recursive descent (orExpr calls andExpr,
 * which calls term, so AND binds tighter than OR, and a parenthesis in term starts a new orExpr)
 * and keeps a view of the loaded rows. After every setFilter or setSort, rebuild filters all_ with
 * the tree and then sorts the result. Both setters parse fully before they assign anything, so a
 * text that throws leaves the previous filter, sort and view in force.
 */
#include "core/field_set.h"

#include "platform/failure.h"

#include <vector>

namespace tsl::core {

using platform::RowSet;

// A parsed condition: an OR of ANDs of comparisons (a tree, so parentheses
// nest).
struct FieldSet::Condition {
    enum class Kind { Compare, And, Or };
    Kind kind = Kind::Compare;
    // Compare
    QString column;
    QString op;
    QVariant constant;
    // And / Or
    std::vector<std::shared_ptr<const Condition>> parts;

    // And stops at the first false part and Or at the first true part; only a Compare node reads
    // the row, by column name.
    bool test(const RowSet& rs, int r) const {
        switch (kind) {
        case Kind::And:
            for (const auto& p : parts)
                if (!p->test(rs, r)) return false;
            return true;
        case Kind::Or:
            for (const auto& p : parts)
                if (p->test(rs, r)) return true;
            return false;
        case Kind::Compare:
            break;
        }
        const QVariant v = rs.value(r, column);
        // Null passes no comparison but "<>" against a value, as a filter of
        // a disconnected set has always treated it.
        if (v.isNull()) return op == QLatin1String("<>") && !constant.isNull();
        // A non-null value against a null constant passes only "<>": "title <> null" keeps every
        // row with a title, and "title = null" keeps none.
        if (constant.isNull()) return op == QLatin1String("<>");
        const int c = RowSet::compare(v, constant);
        if (op == QLatin1String("=")) return c == 0;
        if (op == QLatin1String("<>")) return c != 0;
        if (op == QLatin1String("<")) return c < 0;
        if (op == QLatin1String(">")) return c > 0;
        if (op == QLatin1String("<=")) return c <= 0;
        // The parser sets only the six operators, so anything left here is ">=".
        return c >= 0;   // ">="
    }
};

namespace {

// The message quotes the whole condition text, not the place where reading stopped.
[[noreturn]] void bad(const QString& text) {
    throw platform::Failure(platform::ErrInvalidArgument,
                            QStringLiteral("The filter condition cannot be read: %1").arg(text));
}

class Parser {
public:
    Parser(const QString& text, const RowSet& rows) : s_(text), rows_(rows) {}

    std::shared_ptr<const FieldSet::Condition> parse();

private:
    using Cond = FieldSet::Condition;
    std::shared_ptr<const Cond> orExpr();
    std::shared_ptr<const Cond> andExpr();
    std::shared_ptr<const Cond> term();
    void skip() {
        while (p_ < s_.size() && s_[p_].isSpace()) ++p_;
    }
    // The word must end at a non-identifier character. For example, "orders" does not match "or",
    // because the 'd' after it is a letter. On a miss, only the skipped spaces are consumed.
    bool keyword(const char* kw) {
        skip();
        const QString k = QString::fromLatin1(kw);
        if (s_.mid(p_, k.size()).compare(k, Qt::CaseInsensitive) != 0) return false;
        const int end = p_ + int(k.size());
        if (end < s_.size() && (s_[end].isLetterOrNumber() || s_[end] == QLatin1Char('_'))) return false;
        p_ = end;
        return true;
    }

    QString s_;
    const RowSet& rows_;
    int p_ = 0;
};

// Text left over after a complete expression, such as an extra ")", makes the whole condition
// unreadable.
std::shared_ptr<const FieldSet::Condition> Parser::parse() {
    auto c = orExpr();
    skip();
    if (p_ != s_.size()) bad(s_);
    return c;
}

// A single AND group is returned as it is, not wrapped in a one-part Or node; andExpr does the
// same for a single term.
std::shared_ptr<const FieldSet::Condition> Parser::orExpr() {
    auto first = andExpr();
    auto node = std::make_shared<Cond>();
    node->kind = Cond::Kind::Or;
    node->parts.push_back(first);
    while (keyword("or")) node->parts.push_back(andExpr());
    if (node->parts.size() == 1) return first;
    return node;
}

std::shared_ptr<const FieldSet::Condition> Parser::andExpr() {
    auto first = term();
    auto node = std::make_shared<Cond>();
    node->kind = Cond::Kind::And;
    node->parts.push_back(first);
    while (keyword("and")) node->parts.push_back(term());
    if (node->parts.size() == 1) return first;
    return node;
}

// A term is either a parenthesised expression or "column operator constant". The column must exist
// in the rows the parser was given, so an unknown name fails here, not when the filter is applied.
std::shared_ptr<const FieldSet::Condition> Parser::term() {
    skip();
    if (p_ < s_.size() && s_[p_] == QLatin1Char('(')) {
        ++p_;
        auto inner = orExpr();
        skip();
        if (p_ >= s_.size() || s_[p_] != QLatin1Char(')')) bad(s_);
        ++p_;
        return inner;
    }
    auto c = std::make_shared<Cond>();
    // column
    const int start = p_;
    while (p_ < s_.size() && (s_[p_].isLetterOrNumber() || s_[p_] == QLatin1Char('_'))) ++p_;
    c->column = s_.mid(start, p_ - start);
    if (c->column.isEmpty() || rows_.indexOf(c->column) < 0) bad(s_);
    // operator
    skip();
    // The two-character operators are tried first, so "<=" is not read as "<" followed by a stray
    // "=".
    static const char* ops[] = {"<>", "<=", ">=", "=", "<", ">"};
    for (const char* op : ops) {
        const QString o = QString::fromLatin1(op);
        if (s_.mid(p_, o.size()) == o) {
            c->op = o;
            p_ += int(o.size());
            break;
        }
    }
    if (c->op.isEmpty()) bad(s_);
    // constant
    skip();
    // Inside quotes, two quotes stand for one: 'O''Brien' gives O'Brien. A text that ends before
    // the closing quote is unreadable.
    if (p_ < s_.size() && s_[p_] == QLatin1Char('\'')) {
        QString v;
        ++p_;
        for (;;) {
            if (p_ >= s_.size()) bad(s_);
            if (s_[p_] == QLatin1Char('\'')) {
                if (p_ + 1 < s_.size() && s_[p_ + 1] == QLatin1Char('\'')) {
                    v += QLatin1Char('\'');
                    p_ += 2;
                    continue;
                }
                ++p_;
                break;
            }
            v += s_[p_++];
        }
        c->constant = v;
    } else if (keyword("null")) {
        c->constant = QVariant();
    } else {
        const int numStart = p_;
        while (p_ < s_.size() && (s_[p_].isDigit() || s_[p_] == QLatin1Char('.') || s_[p_] == QLatin1Char('-')))
            ++p_;
        bool ok = false;
        const double d = s_.mid(numStart, p_ - numStart).toDouble(&ok);
        if (!ok) bad(s_);
        c->constant = d;
    }
    return c;
}

} // namespace

// all_ is declared before view_, so view_ copies the already-moved rows: the view starts as every
// row, unfiltered and unsorted.
FieldSet::FieldSet(RowSet rows) : all_(std::move(rows)), view_(all_), loaded_(true) {}

// A default FieldSet has no rows and no filter or sort, and loaded_ is false.
void FieldSet::clear() { *this = FieldSet(); }

void FieldSet::setFilter(const QString& condition) {
    if (condition.trimmed().isEmpty()) {
        condition_.reset();
        filter_.clear();
    } else {
        condition_ = Parser(condition, all_).parse();
        filter_ = condition;
    }
    rebuild();
}

void FieldSet::setSort(const QString& order) {
    QList<RowSet::SortKey> keys;
    // Each comma part is one key. For example, "fform desc, title" gives {fform, descending} and
    // {title, ascending}. A blank part is skipped, and more than two words or a word other than
    // ASC or DESC is rejected.
    for (const QString& part : order.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList words = part.simplified().split(QLatin1Char(' '));
        if (words.isEmpty() || words[0].isEmpty()) continue;
        if (all_.indexOf(words[0]) < 0 || words.size() > 2) bad(order);
        bool asc = true;
        if (words.size() == 2) {
            if (words[1].compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0) asc = false;
            else if (words[1].compare(QLatin1String("asc"), Qt::CaseInsensitive) != 0) bad(order);
        }
        keys.push_back({words[0], asc});
    }
    sortKeys_ = keys;
    sort_ = order;
    rebuild();
}

// Filtering comes before sorting, so only the rows that pass are sorted. With no sort keys, the
// view keeps the order of loading.
void FieldSet::rebuild() {
    RowSet v = condition_ ? all_.filtered([this](const RowSet& rs, int r) { return condition_->test(rs, r); })
                          : all_;
    if (!sortKeys_.isEmpty()) v = v.sorted(sortKeys_);
    view_ = std::move(v);
}

} // namespace tsl::core
