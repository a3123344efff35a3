/*
 * Builds the SQL text of the results views and checks user views before they run. The built-in
 * views are lines joined by CR LF, with formatted columns produced by `BuildFormatFrom3`.
 * `allColumnsView` supplies the column list for both `Get_FR_Combined_Fields` and `holdsNumbers`.
 * `ViewRecord` packs six fields into one text and back again. `storedQuery` and `queryFromStore`
 * double and undouble single quotes. A user view's SQL is tokenised by `Lexer` and accepted by
 * `readBuilderForm` only in the builder's exact form. `userViewStatement` then writes a new
 * statement from the column names alone, with the key bound as a parameter.
 */
#include "viewer/view_sql.h"

#include <QSet>

namespace tsl::viewer {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// This text starts with a blank. The combined view appends it directly after its last column,
// while the other views join it as a line of its own.
const QString kFromResults = QStringLiteral(" from zv.results where ctag = 'xxx' order by row_num");

QString yn(bool b) { return b ? QStringLiteral("Y") : QStringLiteral("N"); }

// With the default empty alias, the column's lower-case name also becomes the heading.
QString F(const char* column, const char* alias = "") {
    return BuildFormatFrom3(QString::fromLatin1(column), QString::fromLatin1(alias));
}

} // namespace

// ---------------------------------------------------------------------------
// The view record

QString ViewRecord::toText() const {
    // The order here must match the indexes `fromText` reads.
    const QStringList fields = {yn(dirty), yn(saved), owner, isPublic ? QStringLiteral("1") : QStringLiteral("0"),
                                name, sql};
    return fields.join(kFieldSeparator);
}

std::optional<ViewRecord> ViewRecord::fromText(const QString& text) {
    // The SQL is the last field: a separator inside it stays part of it.
    const QStringList f = text.split(kFieldSeparator);
    // Fewer than six pieces is not a record. More than six means the separator also occurred
    // inside the SQL, so pieces 5 onward are joined back. For example, "Y␂N␂u␂1␂v␂a␂b" gives the
    // SQL "a␂b".
    if (f.size() < 6) return std::nullopt;
    ViewRecord r;
    // Any text other than exactly "Y" reads as false, including "y".
    r.dirty = f[0] == QLatin1String("Y");
    r.saved = f[1] == QLatin1String("Y");
    r.owner = f[2];
    r.isPublic = f[3] == QLatin1String("1");
    r.name = f[4];
    r.sql = f.mid(5).join(kFieldSeparator);
    return r;
}

// ---------------------------------------------------------------------------
// Built-in views

QString builtInViewName(BuiltInView v) {
    switch (v) {
    case BuiltInView::Basic: return QStringLiteral("Basic view");
    case BuiltInView::MeasUncert: return QStringLiteral("Meas Uncert view");
    case BuiltInView::AllColumns: return QStringLiteral("All columns");
    case BuiltInView::Transducer: return QStringLiteral("Transducer view");
    }
    // This is reached only for a value outside the enum's four members.
    return {};
}

QString BuildFormatFrom3(const QString& column, const QString& alias) {
    // Portable on both engines: || joins, coalesce keeps a missing prefix or
    // unit from blanking the value; the alias is a quoted name.
    const QString c = column.toLower();
    // A double quote in the alias is doubled so it stays inside the quoted name. For example,
    // ("Nominal", "") gives: nominal || '  ' || coalesce(nominal_p, '') || coalesce(nominal_u, '')
    // as "nominal".
    QString a = alias.isEmpty() ? c : alias;
    a.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return c + QStringLiteral(" || '  ' || coalesce(") + c + QStringLiteral("_p, '') || coalesce(") + c +
           QStringLiteral("_u, '') as \"") + a + QLatin1Char('"');
}

QString Get_FR_Basic_Fields() {
    const QStringList lines = {
        QStringLiteral("Select test_step, "),
        QStringLiteral("test_desc,"),
        QStringLiteral("fsc,"),
        F("nominal") + QStringLiteral(", "),
        F("sys_actual") + QStringLiteral(", "),
        QStringLiteral("measurement,meas_flag,"),
        F("uut_ind") + QStringLiteral(", "),
        QStringLiteral("test_status,"),
        QStringLiteral("condition, "),
        F("lower_limit") + QStringLiteral(", "),
        F("upper_limit") + QStringLiteral(", "),
        F("dev") + QStringLiteral(", "),
        F("error") + QStringLiteral(", "),
        F("rel_err") + QStringLiteral(", "),
        F("tol_err") + QStringLiteral(", "),
        QStringLiteral("tur, result_type"),
        kFromResults,
    };
    // The lines are joined with CR LF, so the text reads "Select test_step, \r\ntest_desc,\r\n…"
    // and ends with the from clause on its own line.
    return lines.join(kCrLf);
}

QString Get_FR_MU_Fields() {
    const QStringList lines = {
        QStringLiteral("Select test_step, "),
        QStringLiteral("test_desc,"),
        QStringLiteral("remark,"),
        F("nominal") + QStringLiteral(", "),
        F("sys_actual") + QStringLiteral(", "),
        F("uut_ind") + QStringLiteral(", "),
        QStringLiteral("test_status,"),
        QStringLiteral("condition, "),
        F("lower_limit") + QStringLiteral(", "),
        F("upper_limit") + QStringLiteral(", "),
        F("tol_err") + QStringLiteral(", "),
        QStringLiteral("num_meas, sdev, ") + F("std_uncert") + QStringLiteral(",  ") + F("exp_uncert") +
            QStringLiteral(", ") + QStringLiteral("fsc, result_type"),
        kFromResults,
    };
    return lines.join(kCrLf);
}

QString Get_FR_Transducer_Fields() {
    const QStringList lines = {
        QStringLiteral("Select test_step as \"step\", "),
        QStringLiteral("test_desc,"),
        F("dc_offset", "transducer_input") + QStringLiteral(", ") + F("nominal") + QStringLiteral(", "),
        F("sys_actual") + QStringLiteral(", "),
        F("uut_ind") + QStringLiteral(", "),
        QStringLiteral("test_status,"),
        QStringLiteral("condition, "),
        QStringLiteral("fsc, "),
        QStringLiteral("result_type,"),
        F("lower_limit") + QStringLiteral(", "),
        F("upper_limit") + QStringLiteral(", "),
        F("error") + QStringLiteral(", "),
        F("dev") + QStringLiteral(", "),
        F("rel_err") + QStringLiteral(", "),
        F("tol_err"),
        kFromResults,
    };
    return lines.join(kCrLf);
}

const QList<AllColumnsEntry>& allColumnsView() {
    // The list is built once, on the first call, as a function-local static. The first two entries
    // must stay `test_step` and `test_desc`, because `Get_FR_Combined_Fields` skips indexes 0 and
    // 1.
    static const QList<AllColumnsEntry> list = [] {
        QList<AllColumnsEntry> l;
        auto add = [&l](std::initializer_list<const char*> names, bool formatted) {
            for (const char* n : names) l.append({QString::fromLatin1(n), formatted});
        };
        add({"test_step", "test_desc"}, false);
        add({"fixq", "varq", "lower_limit", "upper_limit"}, true);
        add({"test_status"}, false);
        add({"exp_uncert", "std_uncert"}, true);
        add({"cov_fac", "condition", "remark"}, false);
        add({"cpt"}, true);
        add({"fix_flag"}, false);
        add({"nominal", "mod1", "sys_actual"}, true);
        add({"corr_flag"}, false);
        add({"uut_ind", "expv", "measurement"}, true);
        add({"meas_flag"}, false);
        add({"dev", "error", "rel_err", "corr", "corr_unc"}, true);
        add({"tol_ref"}, false);
        add({"tol_neg", "tol_pos", "tol"}, true);
        add({"tur"}, false);
        add({"tol_err"}, true);
        add({"uncert_method", "nthrow", "num_meas"}, false);
        add({"sdev"}, true);
        add({"noisy_flag", "reliable_flag", "st_t", "st_t_flag", "ws_flag", "dominant", "df1", "df2", "df3", "df4",
             "df5", "df6", "df7", "df8", "df9", "df10", "deg_free"},
            false);
        add({"u1", "u2", "u3", "u4", "u5", "u6", "u7", "u8", "u9", "u10"}, true);
        add({"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10"}, false);
        add({"s1", "s2", "dom_uncert"}, true);
        add({"fsc", "result_type", "accred", "guardband_meth"}, false);
        add({"guardband_ll", "guardband_ul", "sys_acc"}, true);
        add({"sys_cov_fac"}, false);
        add({"uut_range", "uut_res"}, true);
        add({"sense"}, false);
        add({"i_imped", "o_imped1", "o_imped2"}, true);
        add({"wave1"}, false);
        add({"ampl1", "freq1", "per1", "pulse_width", "dc_offset", "duty_cycle", "rise", "fall", "trigger_skew"},
            true);
        add({"video", "polarity", "rtd_type"}, false);
        add({"rtd_nom_res"}, true);
        add({"tc_type", "mod_source"}, false);
        add({"am_depth", "fm_dev", "phase_dev"}, true);
        add({"wave2"}, false);
        add({"ampl2", "freq2", "per2", "power", "phase"}, true);
        add({"dpf", "dpf_polarity", "test_step2", "mtag", "ctag", "created", "createdby", "editlogtime",
             "modifiedby"},
            false);
        return l;
    }();
    return list;
}

bool holdsNumbers(const QString& column) {
    // The set holds the six named columns plus every formatted entry, all in lower case. The
    // argument is lower-cased before the lookup, so "TUR" matches.
    static const QSet<QString> numbers = [] {
        QSet<QString> s = {QStringLiteral("transducer_input"), QStringLiteral("tur"), QStringLiteral("num_meas"),
                           QStringLiteral("cov_fac"), QStringLiteral("sys_cov_fac"), QStringLiteral("deg_free")};
        for (const AllColumnsEntry& e : allColumnsView())
            if (e.formatted) s.insert(e.column);
        return s;
    }();
    return numbers.contains(column.toLower());
}

QString Get_FR_Combined_Fields() {
    // "Select " and " test_step,test_desc," (two blanks after Select), then the
    // other columns joined by commas, on one line.
    const auto& cols = allColumnsView();
    QStringList rest;
    // Starts at 2 because `test_step` and `test_desc` are written by the fixed prefix below.
    for (qsizetype i = 2; i < cols.size(); ++i)
        rest << (cols[i].formatted ? BuildFormatFrom3(cols[i].column) : cols[i].column);
    return QStringLiteral("Select ") + QStringLiteral(" test_step,test_desc,") + rest.join(QLatin1Char(',')) +
           kFromResults;
}

QString builtInViewSql(BuiltInView v) {
    switch (v) {
    case BuiltInView::Basic: return Get_FR_Basic_Fields();
    case BuiltInView::MeasUncert: return Get_FR_MU_Fields();
    case BuiltInView::AllColumns: return Get_FR_Combined_Fields();
    case BuiltInView::Transducer: return Get_FR_Transducer_Fields();
    }
    return {};
}

// ---------------------------------------------------------------------------
// Stored form

QString storedQuery(const QString& sql) {
    QString s = sql;
    // For example, "ctag = 'xxx'" becomes "ctag = ''xxx''". `queryFromStore` turns that back into
    // the same text.
    return s.replace(QLatin1Char('\''), QLatin1String("''"));
}

QString queryFromStore(const QString& stored) {
    QString s = stored;
    // Running this twice would also merge quotes that were doubled inside the original SQL, which
    // is why it is applied only once.
    return s.replace(QLatin1String("''"), QLatin1String("'"));
}

// ---------------------------------------------------------------------------
// The builder's form

namespace {

struct Token {
    // A default-constructed token is `End`, with empty text.
    enum Kind { Word, SingleQuoted, DoubleQuoted, Comma, Dot, Equals, End, Bad } kind = End;
    QString text;   // the word, or the quoted text with its doubled quotes made single
};

class Lexer {
public:
    explicit Lexer(const QString& s) : s_(s) {}

    // Skips white space first. A word is an ASCII letter or underscore followed by letters, digits
    // or underscores, so "zv.results" gives Word `zv`, Dot, Word `results`. Any other single
    // character is consumed and reported as `Bad`, so the next call moves past it.
    Token next() {
        while (i_ < s_.size() && s_[i_].isSpace()) ++i_;
        if (i_ >= s_.size()) return {Token::End, {}};
        const QChar c = s_[i_];
        if (isWordStart(c)) {
            const qsizetype start = i_;
            while (i_ < s_.size() && isWordChar(s_[i_])) ++i_;
            return {Token::Word, s_.mid(start, i_ - start)};
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) return quoted(c);
        ++i_;
        if (c == QLatin1Char(',')) return {Token::Comma, {}};
        if (c == QLatin1Char('.')) return {Token::Dot, {}};
        if (c == QLatin1Char('=')) return {Token::Equals, {}};
        return {Token::Bad, {}};
    }

private:
    static bool isWordStart(QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               c == QLatin1Char('_');
    }
    static bool isWordChar(QChar c) { return isWordStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')); }

    // Called with `i_` on the opening quote. A doubled quote inside stands for one quote: 'it''s'
    // gives `SingleQuoted` "it's". If the text ends before a closing quote, the result is `Bad`.
    Token quoted(QChar q) {
        ++i_;
        QString text;
        while (i_ < s_.size()) {
            if (s_[i_] == q) {
                if (i_ + 1 < s_.size() && s_[i_ + 1] == q) {
                    text += q;
                    i_ += 2;
                    continue;
                }
                ++i_;
                return {q == QLatin1Char('\'') ? Token::SingleQuoted : Token::DoubleQuoted, text};
            }
            text += s_[i_++];
        }
        return {Token::Bad, {}};   // unterminated
    }

    const QString& s_;
    qsizetype i_ = 0;
};

bool isWord(const Token& t, const char* word) {
    // Keywords match in any letter case: "SELECT", "Select" and "select" are all accepted.
    return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QList<ViewColumn>> readBuilderForm(const QString& sql, const QStringList& catalogue) {
    Lexer lex(sql);
    Token t = lex.next();
    // The first token must be the word `select`. No other statement kind is accepted.
    if (!isWord(t, "select")) return std::nullopt;

    QList<ViewColumn> columns;
    for (;;) {
        t = lex.next();
        if (t.kind != Token::Word) return std::nullopt;
        qsizetype at = -1;
        // The first case-insensitive match wins, and the column takes the catalogue's spelling
        // ("NOMINAL" becomes whatever the catalogue lists).
        for (qsizetype i = 0; i < catalogue.size() && at < 0; ++i)
            if (catalogue[i].compare(t.text, Qt::CaseInsensitive) == 0) at = i;
        // A name the catalogue lacks (a column dropped since the view was
        // built) is kept as written, a plain name, for the server to say
        // what it lacks.
        ViewColumn col{at >= 0 ? catalogue.at(at) : t.text, t.text, at >= 0};
        t = lex.next();
        // The alias is optional. Without one, the heading stays the column name as written.
        if (isWord(t, "as")) {
            t = lex.next();
            if (t.kind != Token::Word && t.kind != Token::SingleQuoted && t.kind != Token::DoubleQuoted)
                return std::nullopt;
            col.heading = t.text;
            t = lex.next();
        }
        columns.append(col);
        // The list ends at the first token after a column that is not a comma. That token must be
        // `from`.
        if (t.kind != Token::Comma) break;
    }

    // t holds the word after the list.
    if (!isWord(t, "from") || !isWord(lex.next(), "zv") || lex.next().kind != Token::Dot ||
        !isWord(lex.next(), "results"))
        return std::nullopt;
    if (!isWord(lex.next(), "where") || !isWord(lex.next(), "ctag") || lex.next().kind != Token::Equals)
        return std::nullopt;
    t = lex.next();
    // The key placeholder must be exactly `xxx` inside single quotes, compared with letter case.
    if (t.kind != Token::SingleQuoted || t.text != QLatin1String("xxx")) return std::nullopt;
    if (!isWord(lex.next(), "order") || !isWord(lex.next(), "by") || !isWord(lex.next(), "row_num"))
        return std::nullopt;
    // Anything after `row_num`, such as a semicolon or a second statement, rejects the whole text.
    if (lex.next().kind != Token::End) return std::nullopt;
    return columns;
}

ViewStatement builtInStatement(const QString& builtInSql) {
    QString s = builtInSql;
    // Every occurrence of 'xxx' becomes a parameter marker. The headings and columns are left
    // empty, so the grid uses the engine's names.
    s.replace(QLatin1String("'xxx'"), QLatin1String("?"));
    return {s, {}, {}};   // the headings and columns the engine gives
}

ViewStatement userViewStatement(const QList<ViewColumn>& columns) {
    // Only names enter the text, the headings stay out of SQL; a name the
    // catalogue lacks is written as a column of the results table, so that
    // no engine reads it as anything else (a keyword, a quoted text).
    QStringList names;
    QStringList written;
    QStringList headings;
    for (const ViewColumn& c : columns) {
        names << c.column.toLower();
        // For example, a known `Nominal` and an unknown `Foo` give "select nominal, zv.results.foo
        // from zv.results where ctag = ? order by row_num". The headings are returned separately
        // and never enter the text.
        written << (c.known ? c.column.toLower() : QStringLiteral("zv.results.") + c.column.toLower());
        headings << c.heading;
    }
    return {QStringLiteral("select ") + written.join(QStringLiteral(", ")) +
                QStringLiteral(" from zv.results where ctag = ? order by row_num"),
            headings, names};
}

} // namespace tsl::viewer
