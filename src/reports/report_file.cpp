// The reader of report files (format: docs/report-format.md).
#include "reports/report_data.h"
#include "reports/report_definition.h"

#include "core/translation.h"
#include "platform/codepage.h"
#include "platform/open_database_files.h"
#include "platform/outside_file.h"
#include "platform/ui_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QLocale>
#include <QRegularExpression>

#include <QBuffer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>


namespace tsl::reports {

// Wraps a UTF-8 English literal in a QString and passes it through core::Translate; every parser
// message goes through it before its %1/%2 arguments are filled, so translators see the pattern
// with its placeholders intact.
QString inUserLanguage(const char* english) { return core::Translate(QString::fromUtf8(english)); }

namespace {

// Report files are small; anything far larger is not one of ours. Images
// of a report are small too.
constexpr qint64 kMaxReportSize = 4 * 1024 * 1024;
// 16 * 1024 * 1024 = 16,777,216 bytes, four times the 4,194,304-byte cap of a report; loadImage
// passes it as the cap to readRegularFile.
constexpr qint64 kMaxImageSize = 16 * 1024 * 1024;

// The five outcomes of readRegularFile. Callers switch over all of them, and loadReportFile keeps
// Missing and NotAFile apart so each gets its own error code.
enum class ReadEnd { Read, Missing, NotAFile, TooLarge, Failed };

// Reads a file of the report folder: only a regular file (a symbolic link is
// followed to its target, which must be one), and at most `cap` bytes, as
// the program reads every file from outside (platform/outside_file.h): a
// FIFO or a device named like a report never holds the program.
ReadEnd readRegularFile(const QString& path, qint64 cap, QByteArray& out, QString& error) {
    // A database this process has open is neither a report nor a picture,
    // and only its engine reads its files.
    if (platform::isOpenDatabaseFile(path)) {
        // Checked before any read, so the database's file is refused even when it is a regular
        // file under the cap; callers see it as Failed and show this text.
        error = platform::uiText(QStringLiteral("This is the database's own file; choose another."));
        return ReadEnd::Failed;
    }
    // platform::readOutsideFile does the regular-file test and the cap; its five ends are mapped
    // one to one onto ReadEnd below.
    platform::OutsideRead r = platform::readOutsideFile(path, cap);
    // Filled whenever errno was nonzero, whatever the end; callers only show it for Failed.
    if (r.error != 0) error = QString::fromLocal8Bit(std::strerror(r.error));
    switch (r.end) {
    // Only on Read are the bytes moved into `out`; on every other end `out` is left as the caller
    // passed it.
    case platform::OutsideRead::End::Read: out = std::move(r.bytes); return ReadEnd::Read;
    case platform::OutsideRead::End::Missing: return ReadEnd::Missing;
    case platform::OutsideRead::End::NotAFile: return ReadEnd::NotAFile;
    case platform::OutsideRead::End::TooLarge: return ReadEnd::TooLarge;
    case platform::OutsideRead::End::Failed: break;
    }
    // Failed, and any value outside the listed enumerators, ends here.
    return ReadEnd::Failed;
}

// A named paper size in millimetres, width before height, so each entry is portrait.
struct Paper {
    const char* name;
    double w, h;
};
// readPaper matches these names without regard to case, and paperNames lists them in this order
// for its error message.
const Paper kPapers[] = {{"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6}, {"A3", 297, 420},
                         {"A4", 210, 297},         {"A5", 148, 210}};

// Built once on first call and shared. It accepts a letter or underscore followed by letters,
// digits or underscores: "_a1" matches, while "1a", "a-b" and the empty string do not.
const QRegularExpression& identPattern() {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re;
}
bool isIdent(const QString& s) { return identPattern().match(s).hasMatch(); }

// One value per bracketed header word. None is the default of a Section, and readSection ignores
// it.
enum class SectionKind {
    None, Report, Parameters, Dataset, ReportHeader, PageHeader, PageFooter, ReportFooter,
    Detail, Header, GroupHeader, GroupFooter, Footer
};

// A body line, untrimmed, with its 1-based line in the file so messages can point at it.
struct RawLine {
    int no;
    QString text;
};

// A header and its raw body lines; readSection interprets the body later, by kind.
struct Section {
    SectionKind kind = SectionKind::None;
    QString name;       // detail or dataset name, as written
    QString master;     // dataset: its master, as written
    // 1-based line of the [header] itself.
    int line = 0;
    QList<RawLine> body;
};

// Splits the head of an element line into words; a value in double quotes
// keeps its blanks (word="two words"). Returns the position of the first ':'
// outside quotes in `colon` (-1 when none).
QStringList splitHead(const QString& text, int& colon, bool& unbalanced) {
    // Example: `text 10 0 50 5 font="Sans Serif" bold : Hello` gives the words text, 10, 0, 50, 5,
    // font=Sans Serif, bold, with `colon` at the ':' before Hello; the quote marks themselves are
    // dropped.
    QStringList words;
    QString cur;
    // `any` marks that a word has begun, so an empty quoted value "" still yields an empty word.
    bool inQuotes = false, any = false;
    colon = -1;
    unbalanced = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == QLatin1Char('"')) inQuotes = false;
            else cur += c;
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuotes = true;
            any = true;
        } else if (c == QLatin1Char(':')) {
            colon = i;
            break;
        } else if (c.isSpace()) {
            if (any) words << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    // A quote still open at the end of the text sets `unbalanced`; the partial word is still
    // appended, and the caller decides what to do.
    if (inQuotes) unbalanced = true;
    if (any) words << cur;
    return words;
}

// Builds one ReportDefinition from the text of one file. Its state (def_, sections_, pending_,
// detailIndex_ and the seen flags) lives for one parse; every error leaves through fail as a
// ReportFailure.
class Parser {
public:
    explicit Parser(const QString& path) : path_(path) {}

    // Sections are read in file order, so a Detail or a child dataset can only name datasets
    // written above it. Header and footer bands are held in pending_ until every Detail is known,
    // so they may stand before their Detail. validate runs last, because parameters and datasets
    // may be listed below the texts that use them.
    ReportDefinition parse(const QString& text) {
        def_.path = path_;
        def_.folder = QFileInfo(path_).absolutePath();
        splitSections(text);
        for (const Section& s : sections_) readSection(s);
        def_.indexMasters();
        attachDetailBands();
        validate();
        // def_ is moved out, so a Parser serves a single parse.
        return std::move(def_);
    }

private:
    [[noreturn]] void fail(int line, const QString& msg) const {
        const QString where = QFileInfo(path_).fileName();
        if (line > 0)
            throw ReportFailure(inUserLanguage("%1, line %2: %3").arg(where).arg(line).arg(msg));
        throw ReportFailure(QStringLiteral("%1: %2").arg(where, msg));
    }

    // ---- the file as sections of lines
    void splitSections(const QString& text) {
        // `i` is 0-based, so `i + 1` is the line number reported.
        const QStringList lines = platform::textLines(text);
        // Blank lines before the magic line are skipped. A '#' line there is not, because the
        // comment test comes after it, so a leading comment fails checkMagic.
        bool magicSeen = false;
        Section* cur = nullptr;
        for (int i = 0; i < lines.size(); ++i) {
            const QString& l = lines[i];
            const QString t = l.trimmed();
            if (!magicSeen) {
                if (t.isEmpty()) continue;
                checkMagic(t);
                magicSeen = true;
                continue;
            }
            // After the magic line, comment lines are dropped everywhere, inside dataset
            // statements too: an SQL line whose trimmed text begins with '#' never reaches the
            // statement.
            if (t.startsWith(QLatin1Char('#'))) continue;
            // The inner text is simplified, so "[ Detail   Rows ]" becomes "Detail Rows" before
            // sectionHeader splits it.
            if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
                sections_ << sectionHeader(t.mid(1, t.size() - 2).simplified(), i + 1);
                // cur is reset right after each append, so the pointer always refers to the last
                // section even if the list moved its elements.
                cur = &sections_.last();
                continue;
            }
            if (t.isEmpty()) {
                // Blank lines are kept only inside datasets, where they preserve the statement's
                // layout; in other sections, and before any section, they are dropped.
                if (cur && cur->kind == SectionKind::Dataset) cur->body << RawLine{i + 1, QString()};
                continue;
            }
            if (!cur) fail(i + 1, inUserLanguage("a line outside any [section]."));
            // The body keeps the untrimmed line; keyLine and element trim it themselves.
            cur->body << RawLine{i + 1, l};
        }
        // Reached when the file has no lines or only blank ones.
        if (!magicSeen) fail(0, inUserLanguage("the file is empty; it is not a Tessaly report file."));
    }

    // The match ignores case and accepts any run of blanks between the words. The version digits
    // must then equal kReportFormatVersion exactly.
    void checkMagic(const QString& t) {
        static const QRegularExpression re(QStringLiteral("^TESSALY\\s+REPORT\\s+(\\d+)$"),
                                           QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(t);
        if (!m.hasMatch())
            fail(0, inUserLanguage("not a Tessaly report file (it does not begin with \"%1 %2\").")
                        .arg(QLatin1String(kReportMagic))
                        .arg(kReportFormatVersion));
        if (m.captured(1).toInt() != kReportFormatVersion)
            fail(1, inUserLanguage("written for version %1 of the report format; this program reads version %2.")
                        .arg(m.captured(1))
                        .arg(kReportFormatVersion));
    }

    // The first word chooses the kind, without regard to case; what may follow depends on the
    // kind.
    Section sectionHeader(const QString& inner, int line) {
        Section s;
        s.line = line;
        // Splitting on a single space is enough here, since the caller has already simplified the
        // text.
        QStringList words = inner.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty()) fail(line, inUserLanguage("an empty section name."));
        const QString kind = words.takeFirst().toLower();
        // Built once; its keys are lower case to match the lowered first word.
        static const std::map<QString, SectionKind> kinds = {
            {QStringLiteral("report"), SectionKind::Report},
            {QStringLiteral("parameters"), SectionKind::Parameters},
            {QStringLiteral("dataset"), SectionKind::Dataset},
            {QStringLiteral("reportheader"), SectionKind::ReportHeader},
            {QStringLiteral("pageheader"), SectionKind::PageHeader},
            {QStringLiteral("pagefooter"), SectionKind::PageFooter},
            {QStringLiteral("reportfooter"), SectionKind::ReportFooter},
            {QStringLiteral("detail"), SectionKind::Detail},
            {QStringLiteral("header"), SectionKind::Header},
            {QStringLiteral("groupheader"), SectionKind::GroupHeader},
            {QStringLiteral("groupfooter"), SectionKind::GroupFooter},
            {QStringLiteral("footer"), SectionKind::Footer},
        };
        const auto it = kinds.find(kind);
        if (it == kinds.end()) fail(line, inUserLanguage("unknown section [%1].").arg(inner));
        s.kind = it->second;
        switch (s.kind) {
        case SectionKind::Dataset:
            // [Dataset name] or [Dataset name : master]
            if (words.size() == 1 && words[0].contains(QLatin1Char(':'))) {
                const QStringList p = words[0].split(QLatin1Char(':'));
                words = {p.value(0), QStringLiteral(":"), p.value(1)};
            } else if (words.size() == 2 && words[0].endsWith(QLatin1Char(':'))) {
                words = {words[0].chopped(1), QStringLiteral(":"), words[1]};
            } else if (words.size() == 2 && words[1].startsWith(QLatin1Char(':'))) {
                words = {words[0], QStringLiteral(":"), words[1].mid(1)};
            }
            if (words.size() == 1) {
                s.name = words[0];
            } else if (words.size() == 3 && words[1] == QLatin1String(":")) {
                s.name = words[0];
                s.master = words[2];
                // Only the master's form is checked here; readDataset checks that it exists.
                if (!isIdent(s.master)) fail(line, inUserLanguage("\"%1\" is not a dataset name.").arg(s.master));
            } else {
                fail(line, inUserLanguage("write [Dataset name] or [Dataset name : master]."));
            }
            if (!isIdent(s.name)) fail(line, inUserLanguage("\"%1\" is not a dataset name.").arg(s.name));
            break;
        case SectionKind::Detail:
        case SectionKind::Header:
        case SectionKind::GroupHeader:
        case SectionKind::GroupFooter:
        case SectionKind::Footer:
            // A band tied to a detail needs exactly one identifier after its kind, e.g.
            // "[GroupHeader Rows]".
            if (words.size() != 1 || !isIdent(words[0]))
                fail(line, inUserLanguage("[%1] needs the name of its detail section.").arg(inner));
            s.name = words[0];
            break;
        default:
            // Every other kind rejects trailing words; the message shows the lowered kind.
            if (!words.isEmpty()) fail(line, inUserLanguage("[%1] takes no name.").arg(kind));
        }
        return s;
    }

    // ---- one section
    void readSection(const Section& s) {
        // [Report] and [Parameters] may appear at most once, enforced by once(). The four page
        // bands rely on readBand's `present` flag for the same rule. A Detail needs its dataset to
        // be read already.
        switch (s.kind) {
        case SectionKind::Report: once(s, reportSeen_); readReport(s); break;
        case SectionKind::Parameters: once(s, paramsSeen_); readParameters(s); break;
        case SectionKind::Dataset: readDataset(s); break;
        case SectionKind::ReportHeader: readBand(s, def_.reportHeader, {}); break;
        case SectionKind::PageHeader: readBand(s, def_.pageHeader, {}); break;
        case SectionKind::PageFooter: readBand(s, def_.pageFooter, {}); break;
        case SectionKind::ReportFooter: readBand(s, def_.reportFooter, {}); break;
        case SectionKind::Detail: {
            // Detail names are compared without regard to case; the lowered key is also stored as
            // the detail's name.
            const QString key = s.name.toLower();
            if (detailIndex_.contains(key)) fail(s.line, inUserLanguage("a second [Detail %1].").arg(s.name));
            Detail d;
            d.name = key;
            d.sourceLine = s.line;
            QHash<QString, QString> keys;
            // "Data" is the one extra key a Detail accepts, and readBand collects its value into
            // `keys`.
            readBand(s, d.row, {QStringLiteral("data")}, &keys);
            d.dataset = keys.value(QStringLiteral("data")).toLower();
            if (d.dataset.isEmpty())
                fail(s.line, inUserLanguage("[Detail %1] needs \"Data = dataset\".").arg(s.name));
            // Sections are read in order, so this lookup finds only datasets written above the
            // Detail.
            if (!def_.dataset(d.dataset))
                fail(s.line, inUserLanguage("[Detail %1] reads the dataset \"%2\", which the file does not define "
                                            "before it.")
                                 .arg(s.name, keys.value(QStringLiteral("data"))));
            // The index is taken before the append, so it is the new detail's position.
            detailIndex_.insert(key, int(def_.details.size()));
            def_.details << d;
            break;
        }
        case SectionKind::Header:
        case SectionKind::GroupHeader:
        case SectionKind::GroupFooter:
        // Deferred: attachDetailBands reads these once every Detail is in detailIndex_.
        case SectionKind::Footer: pending_ << s; break;
        case SectionKind::None: break;
        }
    }

    // Sets `seen` on the first call; a second call for the same flag fails at that section's
    // header line.
    void once(const Section& s, bool& seen) {
        if (seen) fail(s.line, inUserLanguage("this section appears twice."));
        seen = true;
    }

    // The key is letters only, lowered; the value is trimmed at both ends and may be empty or
    // contain '='. "  Title = Sales  by month " gives ("title", "Sales  by month"), "If = a=b"
    // gives ("if", "a=b"), and "Key_1 = x" gives nullopt.
    static std::optional<std::pair<QString, QString>> keyLine(const QString& text) {
        static const QRegularExpression re(QStringLiteral("^\\s*([A-Za-z]+)\\s*=\\s*(.*?)\\s*$"));
        const auto m = re.match(text);
        if (!m.hasMatch()) return std::nullopt;
        return std::make_pair(m.captured(1).toLower(), m.captured(2));
    }

    // Parsed in the C locale, so the decimal mark is '.' whatever the user's settings: "12.5" is
    // accepted, while "12,5", "nan", "inf" and "5001" fail. A negative value fails unless
    // allowNegative is set, and no call here sets it.
    double number(const QString& text, int line, const QString& what, bool allowNegative = false) const {
        bool ok = false;
        const double v = QLocale::c().toDouble(text.trimmed(), &ok);
        if (!ok || !std::isfinite(v) || (!allowNegative && v < 0) || std::abs(v) > 5000)
            fail(line, inUserLanguage("\"%1\" is not a valid %2.").arg(text.trimmed(), what));
        return v;
    }

    // Every body line must be "Key = value". A key given twice simply overwrites its earlier
    // value.
    void readReport(const Section& s) {
        for (const RawLine& l : s.body) {
            const auto kv = keyLine(l.text);
            if (!kv) fail(l.no, inUserLanguage("expected \"Key = value\"."));
            const QString& v = kv->second;
            if (kv->first == QLatin1String("title")) {
                def_.title = v;
            } else if (kv->first == QLatin1String("paper")) {
                readPaper(v, l.no);
            } else if (kv->first == QLatin1String("orientation")) {
                const QString o = v.toLower();
                // 1 stands for portrait and 2 for landscape; the digits are accepted as spellings
                // too.
                if (o == QLatin1String("portrait") || o == QLatin1String("1")) def_.page.orientation = 1;
                else if (o == QLatin1String("landscape") || o == QLatin1String("2")) def_.page.orientation = 2;
                else fail(l.no, inUserLanguage("Orientation is Portrait or Landscape."));
            } else if (kv->first == QLatin1String("margins")) {
                // Blanks and commas both separate: "10, 15 10 15" gives four parts.
                const QStringList p = v.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
                if (p.size() == 1) {
                    const double m = number(p[0], l.no, inUserLanguage("margin"));
                    // A single length applies to all four sides.
                    def_.page.marginsMm = QMarginsF(m, m, m, m);
                } else if (p.size() == 4) {
                    // QMarginsF takes left, top, right, bottom, the order the message gives.
                    def_.page.marginsMm = QMarginsF(number(p[0], l.no, inUserLanguage("margin")),
                                                    number(p[1], l.no, inUserLanguage("margin")),
                                                    number(p[2], l.no, inUserLanguage("margin")),
                                                    number(p[3], l.no, inUserLanguage("margin")));
                } else {
                    fail(l.no, inUserLanguage("Margins are one length, or four: left, top, right, bottom."));
                }
            } else if (kv->first == QLatin1String("font")) {
                // The last comma separates the size, so a family that contains commas keeps them:
                // "My, Font, 11" gives the family "My, Font" and size 11.
                const int comma = int(v.lastIndexOf(QLatin1Char(',')));
                if (comma < 0) fail(l.no, inUserLanguage("Font is \"family, size\"."));
                def_.defaultText.family = fontFamily(v.left(comma).trimmed());
                def_.defaultText.pointSize = number(v.mid(comma + 1), l.no, inUserLanguage("font size"));
                if (def_.defaultText.pointSize < 2 || def_.defaultText.pointSize > 200)
                    fail(l.no, inUserLanguage("a font size from 2 to 200 points."));
            } else {
                fail(l.no, inUserLanguage("unknown key \"%1\" in [Report].").arg(kv->first));
            }
        }
        // Checked once after every key, so Paper, Orientation and Margins may come in any order;
        // the content area must be at least 20 by 20 mm.
        const QRectF c = def_.page.contentRectMm();
        if (c.width() < 20 || c.height() < 20)
            fail(s.line, inUserLanguage("the margins leave no room on the page."));
    }

    // Known names are tried first, without regard to case, and stored in the table's own spelling.
    void readPaper(const QString& v, int line) {
        for (const Paper& p : kPapers) {
            if (v.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) {
                def_.page.paperName = QLatin1String(p.name);
                def_.page.paperMm = QSizeF(p.w, p.h);
                return;
            }
        }
        // Only digits and dots are allowed on either side of the x, so "210 x 297" matches;
        // number() then still rejects a value like "1.2.3".
        static const QRegularExpression re(QStringLiteral("^([0-9.]+)\\s*[xX]\\s*([0-9.]+)$"));
        const auto m = re.match(v);
        if (!m.hasMatch())
            fail(line, inUserLanguage("Paper is one of %1, or width x height in millimetres.")
                           .arg(paperNames().join(QStringLiteral(", "))));
        const double w = number(m.captured(1), line, inUserLanguage("paper width"));
        const double h = number(m.captured(2), line, inUserLanguage("paper height"));
        // Each side must be at least 50 mm, and number() caps it at 5000.
        if (w < 50 || h < 50) fail(line, inUserLanguage("the paper is too small."));
        // Given as portrait; the orientation turns it.
        def_.page.paperName = v;
        // The shorter side is stored first, so "297x210" is kept as 210 by 297, while the name
        // stays as written.
        def_.page.paperMm = QSizeF(std::min(w, h), std::max(w, h));
    }

    // The aliases sans, serif and mono, matched without regard to case, become concrete family
    // names; any other name is returned as written, not lowered.
    static QString fontFamily(const QString& name) {
        const QString n = name.toLower();
        if (n == QLatin1String("sans")) return QStringLiteral("DejaVu Sans");
        if (n == QLatin1String("serif")) return QStringLiteral("DejaVu Serif");
        if (n == QLatin1String("mono")) return QStringLiteral("DejaVu Sans Mono");
        return name;
    }

    // Each body line is one "{?name}" and is stored as written, braces included. parameterIndex
    // compares case-folded, so "{?From}" and "{?FROM}" count as the same parameter and the second
    // one fails.
    void readParameters(const Section& s) {
        static const QRegularExpression re(QStringLiteral("^\\{\\?[A-Za-z_][A-Za-z0-9_]*\\}$"));
        for (const RawLine& l : s.body) {
            const QString p = l.text.trimmed();
            if (!re.match(p).hasMatch())
                fail(l.no, inUserLanguage("a parameter is written {?name}, one a line."));
            if (def_.parameterIndex(p) >= 0) fail(l.no, inUserLanguage("the parameter %1 appears twice.").arg(p));
            def_.addParameter(p);
        }
    }

    // The master must already be read, so a master always stands earlier in `datasets` than its
    // children, and a parsed file cannot make masters go round in a circle.
    void readDataset(const Section& s) {
        Dataset d;
        d.name = s.name.toLower();
        d.master = s.master.toLower();
        d.sourceLine = s.line;
        if (def_.dataset(d.name)) fail(s.line, inUserLanguage("a second dataset \"%1\".").arg(s.name));
        if (!d.master.isEmpty() && !def_.dataset(d.master))
            fail(s.line, inUserLanguage("the master \"%1\" must be defined before its child.").arg(s.master));
        QStringList sql;
        // The statement keeps its blank lines, since splitSections kept them, and is joined with
        // newlines before its outer blanks are trimmed.
        for (const RawLine& l : s.body) sql << l.text;
        d.sql = sql.join(QLatin1Char('\n')).trimmed();
        if (d.sql.isEmpty()) fail(s.line, inUserLanguage("the dataset \"%1\" has no statement.").arg(s.name));
        // Any statement that looksLikeSelect rejects fails at the [Dataset] line.
        if (!looksLikeSelect(d.sql))
            fail(s.line, inUserLanguage("the dataset \"%1\" is not a SELECT statement; a report only reads.")
                             .arg(s.name));
        def_.addDataset(d);
    }

    // ---- bands
    void readBand(const Section& s, Band& b, const QStringList& extraKeys, QHash<QString, QString>* extra = nullptr) {
        // The `present` flag also rejects a second pending Header or Footer for the same detail.
        if (b.present) fail(s.line, inUserLanguage("this section appears twice."));
        b.present = true;
        b.sourceLine = s.line;
        bool heightSeen = false;
        for (const RawLine& l : s.body) {
            // The first blank-separated word, lowered, decides whether the line is an element.
            const QString first = l.text.trimmed().section(QLatin1Char(' '), 0, 0).toLower();
            static const QStringList kinds = {QStringLiteral("text"), QStringLiteral("line"), QStringLiteral("box"),
                                              QStringLiteral("image")};
            const auto kv = keyLine(l.text);
            if (kinds.contains(first) && !kv) {
                b.elements << element(l);
                continue;
            }
            if (!kv) fail(l.no, inUserLanguage("expected an element (Text, Line, Box, Image) or \"Key = value\"."));
            if (kv->first == QLatin1String("height")) {
                // A height from 0 to 5000 mm.
                b.heightMm = number(kv->second, l.no, inUserLanguage("height"));
                heightSeen = true;
            } else if (kv->first == QLatin1String("if")) {
                // A later "If" replaces an earlier one.
                b.when = condition(kv->second, l.no);
            } else if (kv->first == QLatin1String("keepwithprevious")) {
                const QString v = kv->second.toLower();
                if (v == QLatin1String("yes") || v == QLatin1String("true") || v == QLatin1String("1"))
                    b.keepWithPrevious = true;
                else if (v == QLatin1String("no") || v == QLatin1String("false") || v == QLatin1String("0"))
                    b.keepWithPrevious = false;
                else
                    fail(l.no, inUserLanguage("KeepWithPrevious is Yes or No."));
            } else if (extraKeys.contains(kv->first) && extra) {
                extra->insert(kv->first, kv->second);
            } else {
                fail(l.no, inUserLanguage("unknown key \"%1\" here.").arg(kv->first));
            }
        }
        if (!heightSeen) fail(s.line, inUserLanguage("the band needs \"Height = millimetres\"."));
    }

    // The head holds the kind, four numbers, then option words; the text after the first unquoted
    // ':' is the content.
    Element element(const RawLine& l) {
        int colon = -1;
        bool unbalanced = false;
        const QString text = l.text.trimmed();
        QStringList words = splitHead(text, colon, unbalanced);
        if (unbalanced) fail(l.no, inUserLanguage("a double quote is not closed."));
        const QString content = colon < 0 ? QString() : text.mid(colon + 1).trimmed();
        Element e;
        e.sourceLine = l.no;
        // readBand only calls here when the first word is one of the four kinds, so the list is
        // not empty, and whatever is not text, line or box is an image.
        const QString kind = words.takeFirst().toLower();
        e.kind = kind == QLatin1String("text")  ? Element::Text
                 : kind == QLatin1String("line") ? Element::Line
                 : kind == QLatin1String("box")  ? Element::Box
                                                 : Element::Image;
        // The kind plus fewer than four further words.
        if (words.size() < 4) fail(l.no, inUserLanguage("%1 needs four numbers first.").arg(kind));
        const bool isLine = e.kind == Element::Line;
        // For a Line the numbers are x1 y1 x2 y2; for the others x, y, width, height. None may be
        // negative.
        double n[4];
        for (int i = 0; i < 4; ++i)
            n[i] = number(words[i], l.no, isLine ? inUserLanguage("coordinate") : inUserLanguage("length"), false);
        words = words.mid(4);
        if (isLine) {
            e.line = QLineF(n[0], n[1], n[2], n[3]);
        } else {
            e.rect = QRectF(n[0], n[1], n[2], n[3]);
            // A rectangle needs positive sides; a line may have zero length.
            if (n[2] <= 0 || n[3] <= 0) fail(l.no, inUserLanguage("width and height must be above 0."));
        }
        // Copies the [Report] Font as it stands now. Sections are read in file order, so a Font
        // written in a [Report] below this band does not reach these elements.
        e.text = def_.defaultText;
        bool vSet = false, hSet = false;
        // Left and vertically centred unless words say otherwise.
        Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignVCenter;
        for (const QString& w : words) {
            // A word splits at its first '=': "if=status=open" gives the key "if" and the value
            // "status=open".
            const int eq = int(w.indexOf(QLatin1Char('=')));
            const QString key = (eq < 0 ? w : w.left(eq)).toLower();
            const QString val = eq < 0 ? QString() : w.mid(eq + 1);
            // A word that applies to the kinds given, with or without a value.
            auto appliesTo = [&](std::initializer_list<Element::Kind> kinds) {
                if (std::find(kinds.begin(), kinds.end(), e.kind) == kinds.end())
                    fail(l.no, inUserLanguage("\"%1\" does not apply to %2.").arg(key, kind));
            };
            // A flag word must not carry a value: "bold=1" fails.
            auto flag = [&](std::initializer_list<Element::Kind> kinds) {
                appliesTo(kinds);
                if (eq >= 0) fail(l.no, inUserLanguage("\"%1\" takes no value.").arg(key));
            };
            // A valued word must carry "=": "size" alone fails.
            auto valued = [&](std::initializer_list<Element::Kind> kinds) {
                appliesTo(kinds);
                if (eq < 0) fail(l.no, inUserLanguage("\"%1\" needs a value (%1=...).").arg(key));
            };
            if (key == QLatin1String("bold")) { flag({Element::Text}); e.text.bold = true; }
            else if (key == QLatin1String("italic")) { flag({Element::Text}); e.text.italic = true; }
            else if (key == QLatin1String("underline")) { flag({Element::Text}); e.text.underline = true; }
            else if (key == QLatin1String("wrap")) { flag({Element::Text}); e.text.wrap = true; }
            else if (key == QLatin1String("grow")) { flag({Element::Text}); e.text.grow = e.text.wrap = true; }
            else if (key == QLatin1String("stretch")) { flag({Element::Text, Element::Box}); e.stretch = true; }
            else if (key == QLatin1String("left")) { flag({Element::Text}); h = Qt::AlignLeft; hSet = true; }
            else if (key == QLatin1String("center")) { flag({Element::Text}); h = Qt::AlignHCenter; hSet = true; }
            else if (key == QLatin1String("right")) { flag({Element::Text}); h = Qt::AlignRight; hSet = true; }
            else if (key == QLatin1String("top")) { flag({Element::Text}); v = Qt::AlignTop; vSet = true; }
            else if (key == QLatin1String("middle")) { flag({Element::Text}); v = Qt::AlignVCenter; vSet = true; }
            else if (key == QLatin1String("bottom")) { flag({Element::Text}); v = Qt::AlignBottom; vSet = true; }
            else if (key == QLatin1String("size")) {
                valued({Element::Text});
                e.text.pointSize = number(val, l.no, inUserLanguage("font size"));
                if (e.text.pointSize < 2 || e.text.pointSize > 200)
                    fail(l.no, inUserLanguage("a font size from 2 to 200 points."));
            } else if (key == QLatin1String("font")) {
                valued({Element::Text});
                e.text.family = fontFamily(val);
            } else if (key == QLatin1String("color")) {
                valued({Element::Text, Element::Line, Element::Box});
                // One colour is set both for the element and for its text style.
                e.color = e.text.color = colour(val, l.no);
            } else if (key == QLatin1String("fill")) {
                valued({Element::Text, Element::Box});
                e.fill = e.text.fill = colour(val, l.no);
            } else if (key == QLatin1String("border")) {
                valued({Element::Text});
                e.text.border = number(val, l.no, inUserLanguage("border width"));
            } else if (key == QLatin1String("padding")) {
                valued({Element::Text});
                e.text.padding = number(val, l.no, inUserLanguage("padding"));
            } else if (key == QLatin1String("width")) {
                valued({Element::Line, Element::Box});
                e.penWidth = number(val, l.no, inUserLanguage("line width"));
            } else if (key == QLatin1String("if")) {
                // "if" needs a value; the value itself is parsed by condition().
                if (eq < 0) fail(l.no, inUserLanguage("\"if\" needs a condition (if=field=value)."));
                e.when = condition(val, l.no);
            } else {
                fail(l.no, inUserLanguage("unknown word \"%1\" for %2.").arg(w, kind));
            }
        }
        // Wrapped text starts at the top unless told otherwise.
        if (!vSet && e.text.wrap) v = Qt::AlignTop;
        Q_UNUSED(hSet);
        // Horizontal and vertical flags are combined into one alignment.
        e.text.align = h | v;
        if (e.kind == Element::Text) {
            // Field references are parsed now, but whether they exist is checked later in
            // validate.
            e.content = parseTemplate(content, l.no);
        } else if (e.kind == Element::Image) {
            // For an Image the content is a file name; an empty name fails inside loadImage.
            e.imageFile = content;
            e.image = loadImage(content, l.no);
        } else if (!content.isEmpty()) {
            // A Line or Box may end with a bare ':', but not with text after it.
            fail(l.no, inUserLanguage("%1 takes no text after ':'.").arg(kind));
        }
        return e;
    }

    // QColor accepts "#rrggbb" and the colour names it knows; anything else is invalid and fails
    // here.
    QColor colour(const QString& v, int line) const {
        const QColor c(v);
        if (!c.isValid()) fail(line, inUserLanguage("\"%1\" is not a colour (#rrggbb or a colour name).").arg(v));
        return c;
    }

    QImage loadImage(const QString& name, int line) const {
        // Only a bare file name of the report's own folder: a report file
        // never reaches elsewhere on the disk.
        if (name.isEmpty()) fail(line, inUserLanguage("Image needs a file name after ':'."));
        // Slashes, backslashes and ':' are all refused, and so are "." and "..", so the name
        // cannot climb out of the folder or name a drive.
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')) ||
            name == QLatin1String(".") || name == QLatin1String(".."))
            fail(line, inUserLanguage("the image \"%1\" must be a file name of the report's own folder, without a "
                                      "path.")
                           .arg(name));
        const QDir folder(def_.folder);
        const QFileInfo fi(folder.filePath(name));
        // QFileInfo follows symbolic links, so a link to a directory fails here.
        if (!fi.exists() || !fi.isFile())
            fail(line, inUserLanguage("the image \"%1\" is not in the report's folder.").arg(name));
        // Canonical paths resolve links, so a link in the folder whose target lies in another
        // directory fails, because the target's directory differs from the folder's canonical
        // path.
        if (QFileInfo(fi.canonicalFilePath()).absolutePath() != QFileInfo(folder.canonicalPath()).absoluteFilePath())
            fail(line, inUserLanguage("the image \"%1\" lies outside the report's folder.").arg(name));
        QByteArray bytes;
        QString error;
        // The size cap applies, and fail never returns, so no case falls through.
        switch (readRegularFile(fi.absoluteFilePath(), kMaxImageSize, bytes, error)) {
        case ReadEnd::Read: break;
        case ReadEnd::TooLarge: fail(line, inUserLanguage("the image \"%1\" is too large.").arg(name));
        case ReadEnd::Missing:
        case ReadEnd::NotAFile: fail(line, inUserLanguage("the image \"%1\" is not in the report's folder.").arg(name));
        case ReadEnd::Failed: fail(line, inUserLanguage("the image \"%1\" cannot be read (%2).").arg(name, error));
        }
        // The image is decoded from the bytes already read and checked, not by opening the path
        // again; QImageReader works out the format from the content.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader r(&buffer);
        QImage img = r.read();
        if (img.isNull())
            fail(line, inUserLanguage("the image \"%1\" cannot be read (%2).").arg(name, r.errorString()));
        return img;
    }

    // ---- fields, texts and conditions
    FieldRef fieldRef(const QString& inner, int line, bool specials) const {
        FieldRef f;
        QString name = inner.trimmed();
        const int colon = int(name.indexOf(QLatin1Char(':')));
        if (colon >= 0) {
            f.format = name.mid(colon + 1).trimmed();
            name = name.left(colon).trimmed();
        }
        if (name.startsWith(QLatin1Char('?'))) {
            f.kind = FieldRef::Parameter;
            if (!isIdent(name.mid(1))) fail(line, inUserLanguage("\"%1\" is not a parameter name.").arg(name));
            // Braces are added back so the name matches the stored "{?name}" form: "?From" becomes
            // name "{?From}" and key "{?from}".
            f.name = QStringLiteral("{") + name + QStringLiteral("}");
            f.key = f.name.toLower();
            return f;
        }
        if (specials) {
            static const std::map<QString, FieldRef::Kind> sp = {
                {QStringLiteral("pagenumber"), FieldRef::PageNumber}, {QStringLiteral("pagecount"), FieldRef::PageCount},
                {QStringLiteral("date"), FieldRef::Date},             {QStringLiteral("time"), FieldRef::Time},
                {QStringLiteral("title"), FieldRef::Title},           {QStringLiteral("rownumber"), FieldRef::RowNumber},
            };
            const auto it = sp.find(name.toLower());
            if (it != sp.end()) {
                f.kind = it->second;
                f.name = name;
                return f;
            }
        }
        // Only the first dot splits: "a.b.c" gives dataset "a" and name "b.c", which then fails
        // isIdent.
        const int dot = int(name.indexOf(QLatin1Char('.')));
        if (dot >= 0) {
            f.dataset = name.left(dot).toLower();
            name = name.mid(dot + 1);
            if (!isIdent(f.dataset)) fail(line, inUserLanguage("\"%1\" is not a dataset name.").arg(inner));
        }
        if (!isIdent(name)) fail(line, inUserLanguage("\"{%1}\" is not a field.").arg(inner));
        f.name = name;
        f.key = name.toLower();
        return f;
    }

    // "{{" and "}}" are literal braces, and a single '}' outside a field is kept as text. "Total:
    // {Amount:0.00} {{x}}" gives the literal "Total: ", the field Amount with format 0.00, and the
    // literal " {x}". A field runs to the next '}', so it cannot contain one.
    Template parseTemplate(const QString& text, int line) const {
        Template t;
        QString lit;
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == QLatin1Char('{')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('{')) {
                    lit += c;
                    ++i;
                    continue;
                }
                const int close = int(text.indexOf(QLatin1Char('}'), i + 1));
                if (close < 0) fail(line, inUserLanguage("a '{' without its '}' (write {{ for a brace)."));
                if (!lit.isEmpty()) t.parts << Template::Part{lit, false, {}};
                lit.clear();
                Template::Part p;
                p.isField = true;
                p.field = fieldRef(text.mid(i + 1, close - i - 1), line, true);
                t.parts << p;
                i = close;
            } else if (c == QLatin1Char('}') && i + 1 < text.size() && text[i + 1] == QLatin1Char('}')) {
                lit += c;
                ++i;
            } else {
                lit += c;
            }
        }
        if (!lit.isEmpty()) t.parts << Template::Part{lit, false, {}};
        // Recorded with its line so validate can check parameters and dataset prefixes once the
        // whole file is read.
        fieldsToCheck_ << std::make_pair(line, t);
        return t;
    }

    // Four forms: "!f" means empty, "f!=a,b" not in, "f=a,b" in, and a bare "f" not empty. "!=" is
    // tried before "=", because the "=" search would otherwise hit the '=' inside "!=".
    Condition condition(const QString& text, int line) const {
        Condition c;
        QString s = text.trimmed();
        if (s.isEmpty()) fail(line, inUserLanguage("an empty condition."));
        QString field;
        if (s.startsWith(QLatin1Char('!'))) {
            c.op = Condition::Empty;
            field = s.mid(1);
        } else if (const int ne = int(s.indexOf(QLatin1String("!="))); ne >= 0) {
            c.op = Condition::NotIn;
            field = s.left(ne);
            c.values = s.mid(ne + 2).split(QLatin1Char(','));
        } else if (const int eq = int(s.indexOf(QLatin1Char('='))); eq >= 0) {
            c.op = Condition::In;
            field = s.left(eq);
            c.values = s.mid(eq + 1).split(QLatin1Char(','));
        } else {
            c.op = Condition::NotEmpty;
            field = s;
        }
        // "status != open, held" gives the values "open" and "held"; "f=" gives a single empty
        // value.
        for (QString& v : c.values) v = v.trimmed();
        c.field = fieldRef(field, line, false);
        if (!c.field.format.isEmpty()) fail(line, inUserLanguage("a condition's field takes no format."));
        Template t;
        // Wrapped in a one-field template so validate checks it with the same loop as texts.
        t.parts << Template::Part{QString(), true, c.field};
        fieldsToCheck_ << std::make_pair(line, t);
        return c;
    }

    // ---- after every section is read
    void attachDetailBands() {
        // Pending bands are matched to details by lowered name.
        for (const Section& s : pending_) {
            const int k = detailIndex_.value(s.name.toLower(), -1);
            Detail* d = k >= 0 ? &def_.details[k] : nullptr;
            if (!d) fail(s.line, inUserLanguage("there is no [Detail %1] for this section.").arg(s.name));
            if (s.kind == SectionKind::Header) {
                readBand(s, d->header, {});
            } else if (s.kind == SectionKind::Footer) {
                readBand(s, d->footer, {});
            } else if (s.kind == SectionKind::GroupHeader) {
                QHash<QString, QString> keys;
                // "By = Region" must name a plain column with no dataset prefix; it is then bound
                // to the detail's own dataset.
                readBand(s, d->groupHeader, {QStringLiteral("by")}, &keys);
                const QString by = keys.value(QStringLiteral("by"));
                if (by.isEmpty()) fail(s.line, inUserLanguage("[GroupHeader %1] needs \"By = field\".").arg(s.name));
                d->groupBy = fieldRef(by, s.line, false);
                if (d->groupBy.kind != FieldRef::Column || !d->groupBy.dataset.isEmpty())
                    fail(s.line, inUserLanguage("a group is made by a column of the detail's own dataset."));
                d->groupBy.dataset = d->dataset;
            } else {
                readBand(s, d->groupFooter, {});
            }
        }
        // A group footer needs a group header, but a group header may stand alone.
        for (const Detail& d : def_.details)
            if (d.groupFooter.present && !d.groupHeader.present)
                fail(d.sourceLine, inUserLanguage("[GroupFooter %1] needs a [GroupHeader %1] with \"By = field\".")
                                       .arg(d.name));
        // A detail over a child dataset prints inside the (first) detail over
        // its master, once per master row.
        QHash<QString, int> firstOver;
        // Maps each dataset to the first detail that reads it.
        for (int j = 0; j < def_.details.size(); ++j)
            if (!firstOver.contains(def_.details[j].dataset)) firstOver.insert(def_.details[j].dataset, j);
        // Example: details 0 over orders, 1 over lines (whose master is orders), 2 over orders.
        // Detail 1 joins detail 0's nested list and stops being top-level, while detail 2 stays as
        // it is. A child with no detail over its master stays top-level.
        for (int i = 0; i < def_.details.size(); ++i) {
            const Dataset* ds = def_.dataset(def_.details[i].dataset);
            if (!ds || ds->master.isEmpty()) continue;
            const int j = firstOver.value(ds->master, -1);
            if (j >= 0 && j != i) {
                def_.details[j].nested << i;
                def_.details[i].topLevel = false;
            }
        }
    }

    // Each dataset is compiled with a function that prefixes every name it is given, and a failure
    // is rethrown at that dataset's line. Then every recorded field is checked: a parameter must
    // be listed, and a dataset prefix must name a dataset.
    void validate() {
        for (const Dataset& ds : def_.datasets) {
            try {
                compileDataset(def_, ds, [](const QString& v) { return QStringLiteral("zv.") + v; });
            } catch (const ReportFailure& e) {
                fail(ds.sourceLine, e.description());
            }
        }
        for (const auto& [line, t] : fieldsToCheck_) {
            for (const Template::Part& p : t.parts) {
                if (!p.isField) continue;
                if (p.field.kind == FieldRef::Parameter && def_.parameterIndex(p.field.name) < 0)
                    fail(line, inUserLanguage("the parameter %1 is not listed in [Parameters].").arg(p.field.name));
                if (p.field.kind == FieldRef::Column && !p.field.dataset.isEmpty() && !def_.dataset(p.field.dataset))
                    fail(line, inUserLanguage("there is no dataset \"%1\".").arg(p.field.dataset));
            }
        }
    }

    QString path_;
    ReportDefinition def_;
    QList<Section> sections_;
    QList<Section> pending_;
    QHash<QString, int> detailIndex_;   // lower-case name -> its place in details
    bool reportSeen_ = false;
    bool paramsSeen_ = false;
    // Mutable because parseTemplate and condition are const, yet they record the fields they
    // parse.
    mutable QList<std::pair<int, Template>> fieldsToCheck_;
};

} // namespace

// ---- look-ups of a definition

const Dataset* ReportDefinition::dataset(const QString& lowerName) const {
    // The map is trusted only while it holds one entry per dataset, and its hit is checked against
    // the stored name; otherwise a linear search runs. The name must be lower case, since
    // comparison is exact.
    if (lookups.datasets.size() == datasets.size()) {
        const int i = lookups.datasets.value(lowerName, -1);
        if (i < 0) return nullptr;
        if (i < datasets.size() && datasets[i].name == lowerName) return &datasets[i];
    }
    for (const Dataset& d : datasets)
        if (d.name == lowerName) return &d;
    return nullptr;
}

int ReportDefinition::parameterIndex(const QString& name) const {
    // The fast path compares case-folded keys, so "{?FROM}" finds "{?From}"; the fallback also
    // ignores case.
    if (lookups.parameters.size() == parameters.size()) return lookups.parameters.value(name.toCaseFolded(), -1);
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool ReportDefinition::isSelfOrMaster(const QString& ancestor, const QString& lowerName) const {
    const size_t n = size_t(datasets.size());
    // Uses the pre-order numbers from indexMasters: an ancestor's subtree covers reached[a]
    // through lastBelow[a], and a dataset counts as its own master. With orders, lines (master
    // orders), notes (master orders) and taxes (master lines), reached = [0,1,3,2] and lastBelow =
    // [3,2,3,2], so orders holds taxes (0 ≤ 2 ≤ 3) but lines does not hold notes (3 > 2).
    if (size_t(lookups.datasets.size()) == n && lookups.reached.size() == n && lookups.lastBelow.size() == n) {
        const int a = lookups.datasets.value(ancestor, -1), d = lookups.datasets.value(lowerName, -1);
        if (a < 0 || d < 0) return false;
        return lookups.reached[size_t(a)] <= lookups.reached[size_t(d)] &&
               lookups.reached[size_t(d)] <= lookups.lastBelow[size_t(a)];
    }
    // Along the masters; no further than there are datasets, whatever a
    // definition made by hand holds.
    const Dataset* d = dataset(lowerName);
    // At most n + 1 steps, so a circle of masters ends in false rather than looping.
    for (size_t steps = 0; d && steps <= n; ++steps, d = dataset(d->master))
        if (d->name == ancestor) return true;
    return false;
}

void ReportDefinition::addDataset(const Dataset& d) {
    // A second dataset of a name leaves the look-up short, and the lists are
    // searched along.
    if (!lookups.datasets.contains(d.name)) lookups.datasets.insert(d.name, int(datasets.size()));
    // The list always grows, even when the look-up keeps the earlier index for a repeated name.
    datasets << d;
}

void ReportDefinition::addParameter(const QString& name) {
    const QString key = name.toCaseFolded();
    // Only the first spelling of a case-folded name is indexed.
    if (!lookups.parameters.contains(key)) lookups.parameters.insert(key, int(parameters.size()));
    parameters << name;
}

// Clears, then rebuilds reached and lastBelow; they stay empty when dataset names repeat or
// masters go round in a circle, and isSelfOrMaster then walks along the masters instead.
void ReportDefinition::indexMasters() {
    lookups.reached.clear();
    lookups.lastBelow.clear();
    const int n = int(datasets.size());
    if (lookups.datasets.size() != n) return;
    std::vector<int> master(static_cast<size_t>(n), -1);
    std::vector<std::vector<int>> children(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (datasets[i].master.isEmpty()) continue;
        // A master naming no dataset leaves -1, so that dataset is treated as a root.
        master[size_t(i)] = lookups.datasets.value(datasets[i].master, -1);
        if (master[size_t(i)] >= 0) children[size_t(master[size_t(i)])].push_back(i);
    }
    // Each tree from its root, children in the file's order; a dataset
    // reached by none (its masters going round in a circle) leaves the
    // look-up out.
    std::vector<int> reached(size_t(n), -1), order;
    order.reserve(size_t(n));
    std::vector<int> stack;
    for (int root = 0; root < n; ++root) {
        if (master[size_t(root)] >= 0) continue;
        stack.push_back(root);
        while (!stack.empty()) {
            const int v = stack.back();
            stack.pop_back();
            reached[size_t(v)] = int(order.size());
            order.push_back(v);
            const std::vector<int>& c = children[size_t(v)];
            // Children are pushed in reverse so they are popped, and numbered, in file order.
            for (auto it = c.rbegin(); it != c.rend(); ++it) stack.push_back(*it);
        }
    }
    // Datasets on a circle of masters are never reached from a root, so the count falls short and
    // no look-up is kept.
    if (int(order.size()) != n) return;
    // The last step below a dataset: after its own, its children's last.
    std::vector<int> lastBelow(reached);
    // Reverse pre-order visits every child before its master, so each master's value includes its
    // whole subtree.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (const int m = master[size_t(*it)]; m >= 0)
            lastBelow[size_t(m)] = std::max(lastBelow[size_t(m)], lastBelow[size_t(*it)]);
    lookups.reached = std::move(reached);
    lookups.lastBelow = std::move(lastBelow);
}

QStringList paperNames() {
    // Names in table order, used in the Paper error message.
    QStringList out;
    for (const Paper& p : kPapers) out << QLatin1String(p.name);
    return out;
}

ReportDefinition parseReport(const QByteArray& bytes, const QString& path) {
    // A binary file (the reports of other programs are) is no text of ours.
    if (bytes.contains('\0'))
        throw ReportFailure(inUserLanguage("%1: not a Tessaly report file (it is not a text file).")
                                .arg(QFileInfo(path).fileName()));
    QByteArray b = bytes;
    // A UTF-8 byte order mark is dropped before decoding.
    if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
    // platform::fromUtf8OrAnsi decides how the bytes become text; the Parser sees only the decoded
    // string.
    return Parser(path).parse(platform::fromUtf8OrAnsi(b));
}

ReportDefinition loadReportFile(const QString& path) {
    QByteArray bytes;
    QString error;
    // Missing and NotAFile carry error codes for callers; TooLarge names only the file, while the
    // other messages give the full path.
    switch (readRegularFile(path, kMaxReportSize, bytes, error)) {
    case ReadEnd::Read: break;
    case ReadEnd::Missing:
        throw ReportFailure(inUserLanguage("The report file %1 does not exist.").arg(path), platform::ErrFileNotFound);
    case ReadEnd::NotAFile:
        throw ReportFailure(inUserLanguage("%1: not a Tessaly report file (not a regular file).").arg(path),
                            platform::ErrFileAccess);
    case ReadEnd::TooLarge:
        throw ReportFailure(inUserLanguage("%1: not a Tessaly report file (too large).").arg(QFileInfo(path).fileName()));
    case ReadEnd::Failed:
        throw ReportFailure(inUserLanguage("The report file %1 cannot be read: %2").arg(path, error),
                            platform::ErrFileAccess);
    }
    // The path is made absolute, so the folder that loadImage searches does not depend on the
    // current directory.
    return parseReport(bytes, QFileInfo(path).absoluteFilePath());
}

} // namespace tsl::reports
