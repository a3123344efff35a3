/*
 * Finds the field runs of a QTextDocument by their FieldInstruction character property, computes a
 * result for page, page-count, date and time instructions, and writes it back in place.
 * pageFieldRanges turns fragments into one range per field, and fieldResult turns an instruction
 * plus a PageFieldContext into text. setFieldText then replaces each range while keeping its
 * format, so the field is found again on the next pass. updatePageFields and updateDateFields run
 * this over all fields or only over date and time fields. The date picture helpers translate
 * between a field's \@ picture and Qt's format strings.
 */
#include "richtext/page_layout.h"
#include "richtext/page_layout_parts.h"

#include "platform/display_locale.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace tsl::richtext {

// ---- Page fields ----------------------------------------------------------------------

namespace {

// Scans up to whitespace or a backslash, so "page\* roman" gives "PAGE"; the upper-casing makes
// fieldKind's comparisons case-insensitive.
QString firstWord(const QString& instruction) {
    const QString t = instruction.trimmed();
    qsizetype e = 0;
    while (e < t.size() && !t.at(e).isSpace() && t.at(e) != u'\\') ++e;
    return t.left(e).toUpper();
}

// The argument of a switch such as \@ or \*: quoted text or one word.
QString switchArgument(const QString& instruction, QStringView sw) {
    // Only the first occurrence of the switch counts. For `DATE \@ "d MMM yyyy"` the result is `d
    // MMM yyyy`. Inside quotes, a backslash escapes only a quote or a backslash, and an unclosed
    // quote takes the rest. A missing switch, or nothing after it, gives an empty string.
    const qsizetype at = instruction.indexOf(sw);
    if (at < 0) return QString();
    qsizetype i = at + sw.size();
    while (i < instruction.size() && instruction.at(i).isSpace()) ++i;
    if (i >= instruction.size()) return QString();
    QString out;
    if (instruction.at(i) == u'"') {
        for (++i; i < instruction.size(); ++i) {
            const QChar c = instruction.at(i);
            if (c == u'\\' && i + 1 < instruction.size() && (instruction.at(i + 1) == u'"' || instruction.at(i + 1) == u'\\')) {
                out += instruction.at(++i);
            } else if (c == u'"') {
                break;
            } else {
                out += c;
            }
        }
        return out;
    }
    while (i < instruction.size() && !instruction.at(i).isSpace()) out += instruction.at(i++);
    return out;
}

QString formatNumber(int n, const QString& instruction) {
    // The style word is compared case-sensitively: "roman" and "ROMAN" choose the case, while any
    // other or absent style gives decimal digits.
    const QString style = switchArgument(instruction, u"\\*");
    if (style == QLatin1String("roman")) return romanNumber(n);
    if (style == QLatin1String("ROMAN")) return romanNumber(n).toUpper();
    if (style == QLatin1String("alphabetic")) return letterNumber(n);
    if (style == QLatin1String("ALPHABETIC")) return letterNumber(n).toUpper();
    return QString::number(n);
}

} // namespace

// Qt splits text into fragments wherever the character format changes, so one field may span
// several. Fragments with the same instruction that touch end to end are merged into one range
// carrying the first fragment's format; two adjacent fields with identical instructions therefore
// become one range.
std::vector<FieldRange> pageFieldRanges(const QTextDocument* d) {
    std::vector<FieldRange> out;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            if (!cf.hasProperty(rtfprop::FieldInstruction)) continue;
            const QString inst = cf.stringProperty(rtfprop::FieldInstruction);
            if (fieldKind(inst) == FieldKind::Other) continue;
            if (!out.empty() && out.back().instruction == inst &&
                out.back().start + out.back().length == f.position()) {
                out.back().length += f.length();
                continue;
            }
            out.push_back({f.position(), f.length(), inst, cf});
        }
    }
    return out;
}

bool setFieldText(QTextDocument* d, const FieldRange& r, const QString& text) {
    QTextCursor c(d);
    c.setPosition(r.start);
    c.setPosition(r.start + r.length, QTextCursor::KeepAnchor);
    // Unchanged text leaves the document untouched and reports false, so callers can tell whether
    // anything changed.
    if (c.selectedText() == text) return false;
    // An empty result would lose the field: it keeps one blank.
    c.insertText(text.isEmpty() ? QStringLiteral(" ") : text, r.format);
    return true;
}

FieldKind fieldKind(const QString& instruction) {
    const QString w = firstWord(instruction);
    if (w == QLatin1String("PAGE")) return FieldKind::Page;
    // Both are answered with the same total page count from the context.
    if (w == QLatin1String("NUMPAGES") || w == QLatin1String("SECTIONPAGES")) return FieldKind::NumPages;
    if (w == QLatin1String("DATE") || w == QLatin1String("PRINTDATE") || w == QLatin1String("SAVEDATE") ||
        w == QLatin1String("CREATEDATE"))
        return FieldKind::Date;
    if (w == QLatin1String("TIME")) return FieldKind::Time;
    return FieldKind::Other;
}

// Quoted text, quotes included, is copied as is, and an unclosed quote runs to the end. Only
// "AM/PM" and "am/pm" in exactly those cases are rewritten, e.g. "h:mm AM/PM" becomes "h:mm AP";
// "Am/Pm" and all other letters pass unchanged.
QString datePictureToQt(const QString& picture) {
    QString out;
    out.reserve(picture.size());
    for (qsizetype i = 0; i < picture.size(); ++i) {
        const QChar c = picture.at(i);
        if (c == u'\'') {  // quoted text passes unchanged
            const qsizetype end = picture.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? picture.size() - 1 : end;
            out += picture.mid(i, stop - i + 1);
            i = stop;
            continue;
        }
        if (picture.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseSensitive) == 0) {
            out += QLatin1String("AP");
            i += 4;
        } else if (picture.mid(i, 5) == QLatin1String("am/pm")) {
            out += QLatin1String("ap");
            i += 4;
        } else {
            out += c;
        }
    }
    return out;
}

// The inverse of datePictureToQt: "h:mm ap" becomes "h:mm am/pm"; quoted parts are copied
// unchanged.
QString qtFormatToDatePicture(const QString& format) {
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            const qsizetype end = format.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? format.size() - 1 : end;
            out += format.mid(i, stop - i + 1);
            i = stop;
            continue;
        }
        if (format.mid(i, 2) == QLatin1String("AP")) {
            out += QLatin1String("AM/PM");
            ++i;
        } else if (format.mid(i, 2) == QLatin1String("ap")) {
            out += QLatin1String("am/pm");
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// A date or time pattern with its parts outside quotes passed through `f`.
template <class F>
QString outsideQuotes(const QString& pattern, F f) {
    // Unquoted characters collect in run, which goes through f at each quote and at the end
    // (possibly empty); quoted segments are copied without passing through f.
    QString out, run;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) != u'\'') {
            run += pattern.at(i);
            continue;
        }
        out += f(run);
        run.clear();
        const qsizetype end = pattern.indexOf(u'\'', i + 1);
        const qsizetype stop = end < 0 ? pattern.size() - 1 : end;
        out += pattern.mid(i, stop - i + 1);
        i = stop;
    }
    return out + f(run);
}

} // namespace

QStringList dateTimeFormats() {
    const QLocale locale = platform::displayLocale();
    // Matches a "yy" that is not part of a longer run of y, so "dd/MM/yy" becomes "dd/MM/yyyy"
    // while "yyyy" stays as it is.
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    const QString shortDate = outsideQuotes(locale.dateFormat(QLocale::ShortFormat), [](QString run) {
        return run.replace(twoDigitYear, QStringLiteral("yyyy"));
    });
    const QString longDate = locale.dateFormat(QLocale::LongFormat);
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    const QString seconds = platform::longTimeFormat(locale);
    QStringList out;
    // Order is kept; empty formats and repeats are dropped, the first occurrence winning.
    for (const QString& f : {shortDate, longDate, platform::namedDateFormat(platform::MonthName::Full),
                             platform::namedDateFormat(platform::MonthName::Abbreviated), QStringLiteral("yyyy-MM-dd"),
                             shortDate + u' ' + shortTime, longDate + u' ' + shortTime, shortTime, seconds})
        if (!f.isEmpty() && !out.contains(f)) out << f;
    return out;
}

QString fieldResult(const QString& instruction, const PageFieldContext& ctx) {
    // An invalid time in the context means the moment of the call.
    const QDateTime now = ctx.now.isValid() ? ctx.now : QDateTime::currentDateTime();
    switch (fieldKind(instruction)) {
    case FieldKind::Page: return formatNumber(ctx.page, instruction);
    case FieldKind::NumPages: return formatNumber(ctx.pageCount, instruction);
    case FieldKind::Date:
    case FieldKind::Time: {
        const QString picture = switchArgument(instruction, u"\\@");
        // In the words of the program's language, as the dialog showed it.
        const QLocale locale = platform::displayLocale();
        // An explicit picture wins; without one, the instruction's kind picks the locale's short
        // time or short date format.
        if (!picture.isEmpty()) return locale.toString(now, datePictureToQt(picture));
        if (fieldKind(instruction) == FieldKind::Time) return locale.toString(now.time(), QLocale::ShortFormat);
        return locale.toString(now.date(), QLocale::ShortFormat);
    }
    case FieldKind::Other: break;
    }
    return QString();
}

bool hasPageFields(const QTextDocument* d) { return !pageFieldRanges(d).empty(); }

bool updatePageFields(QTextDocument* d, const PageFieldContext& ctx) {
    const std::vector<FieldRange> fields = pageFieldRanges(d);
    bool changed = false;
    // From the end, so that earlier positions stay valid.
    for (auto it = fields.rbegin(); it != fields.rend(); ++it)
        changed |= setFieldText(d, *it, fieldResult(it->instruction, ctx));
    return changed;
}

bool updateDateFields(QTextDocument* d, const QDateTime& now) {
    const std::vector<FieldRange> fields = pageFieldRanges(d);
    PageFieldContext ctx;
    // One instant is fixed for the whole pass so all date and time fields show the same moment;
    // page and page-count fields are left as they are.
    ctx.now = now.isValid() ? now : QDateTime::currentDateTime();
    bool changed = false;
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
        const FieldKind kind = fieldKind(it->instruction);
        if (kind == FieldKind::Date || kind == FieldKind::Time)
            changed |= setFieldText(d, *it, fieldResult(it->instruction, ctx));
    }
    return changed;
}

} // namespace tsl::richtext
