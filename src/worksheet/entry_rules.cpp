/*
 * Decides what a worksheet cell or box takes, for each step's test type, as functions of the
 * cell's text, its selection and the decimal symbol. numberKey judges one typed key and insertText
 * a whole pasted or dropped text. Both first clamp the selection and work on the text with it
 * removed, so a selection is always replaced. isNumberEntry and decimalsIn give the checks these
 * verdicts rest on, and numberRule, placesRule and the other rule texts give the translated
 * refusals that callers show. readingDecimals turns a step's resolution into the Decimals limit
 * passed to all of them.
 */
#include "worksheet/entry_rules.h"

#include "core/numbers.h"
#include "schema/standin.h"
#include "worksheet/ws_text.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tsl::ws {

namespace {

// Only ASCII 0 to 9 count, unlike QChar::isDigit, which also takes digits of other scripts.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The text with the selection taken out.
QString withoutSelection(const QString& text, int start, int length) {
    QString rest = text;
    if (length > 0) rest.remove(start, length);
    return rest;
}

// A text of several lines goes into a one-line cell with blanks between them;
// a tab (which typing never puts in a cell: it leaves it) becomes a blank too.
QString oneLine(const QString& text) {
    QString s = text;
    // The "\r\n" pair is replaced before the lone characters, so a Windows line end gives one
    // blank, not two.
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return s;
}

QString tooLongText(int limit) {
    return wsTranslate(QStringLiteral("This cell holds at most %1 characters.")).arg(limit);
}

} // namespace

QString numberRule(NumberField field, const QString& decimalSymbol, Decimals decimals) {
    const bool wholeNumbers = decimals.wholeNumbers();
    if (field == NumberField::Actual) {
        if (wholeNumbers)
            return wsTranslate(QStringLiteral("The actual value of this step is a whole number of at most %1 "
                                              "characters: digits and a minus sign in front."))
                .arg(ReadingNumberLength);
        return wsTranslate(QStringLiteral("The actual value of this step is a number of at most %1 characters: "
                                          "digits, one decimal separator (%2) and a minus sign in front."))
            .arg(ReadingNumberLength)
            .arg(decimalSymbol);
    }
    if (wholeNumbers)
        return wsTranslate(QStringLiteral("A reading of this step is a whole number of at most %1 characters: "
                                          "digits and a minus sign in front."))
            .arg(ReadingNumberLength);
    return wsTranslate(QStringLiteral("A reading of this step is a number of at most %1 characters: digits, "
                                      "one decimal separator (%2) and a minus sign in front."))
        .arg(ReadingNumberLength)
        .arg(decimalSymbol);
}

QString placesRule(Decimals decimals, NumberField field) {
    if (field == NumberField::Actual) {
        if (decimals.most == 1)
            return wsTranslate(QStringLiteral("The actual value of this step has at most 1 decimal place."));
        return wsTranslate(QStringLiteral("The actual value of this step has at most %1 decimal places."))
            .arg(decimals.most);
    }
    if (decimals.most == 1) return wsTranslate(QStringLiteral("A reading of this step has at most 1 decimal place."));
    return wsTranslate(QStringLiteral("A reading of this step has at most %1 decimal places.")).arg(decimals.most);
}

QString placesPastLengthRule(const QString& text, const QString& decimalSymbol, Decimals decimals) {
    // Without a limit, or with whole numbers, no typed decimal can fall past the length, so there
    // is nothing to add.
    if (!decimals.limited() || decimals.wholeNumbers()) return {};
    const qsizetype separator = decimalSymbol.isEmpty() ? -1 : text.indexOf(decimalSymbol);
    const int whole = int(separator < 0 ? text.size() : separator);
    // The 1 is the separator: a whole part of 3 characters ("123,") leaves ReadingNumberLength - 4
    // places, and never fewer than 0.
    const int fit = std::max(0, ReadingNumberLength - whole - 1);
    if (fit >= decimals.most) return {};
    return wsTranslate(QStringLiteral("At most %1 of this step's %2 decimal places fit: the places not typed count as "
                                      "zeros."))
        .arg(fit)
        .arg(decimals.most);
}

QString yesNoRule() { return wsTranslate(QStringLiteral("This step takes the keys Y (yes) and N (no) only.")); }

Decimals readingDecimals(const QString& resolution) {
    const QString p = resolution.trimmed();
    if (p.isEmpty()) return Decimals::any();
    std::optional<double> n = core::readNumber(p);
    // A resolution the first reading refuses is tried again with "." as the decimal point; values
    // that are not finite, are below 0 or are above 1000 give no limit, and "2.6" rounds to 3
    // places.
    if (!n) n = core::readNumber(p, QStringLiteral("."));
    if (!n || !std::isfinite(*n) || *n < 0 || *n > 1000) return Decimals::any();
    return Decimals::upTo(int(std::lround(*n)));
}

int decimalsIn(const QString& text) {
    qsizetype at = -1;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char('.') || text.at(i) == QLatin1Char(',')) {
            at = i;
            break;
        }
    if (at < 0) return 0;
    int n = 0;
    // Only digits after that first sign are counted, so "1.2.3" gives 2, "1,5x" gives 1 and "12"
    // gives 0.
    for (qsizetype i = at + 1; i < text.size(); ++i)
        if (isDigit(text.at(i))) ++n;
    return n;
}

int readingTextLength() { return schema::standin::textColumnSize(QStringLiteral("results"), QStringLiteral("uut_ind")); }

int noteLength() { return schema::standin::textColumnSize(QStringLiteral("results"), QStringLiteral("remark")); }

EntryKind entryKind(int testType) {
    switch (testType) {
    case 1: case 2: case 3: return EntryKind::Number;
    case 4: case 5: return EntryKind::YesNo;
    case 6: return EntryKind::Check;
    case 9: return EntryKind::Text;
    // Types 7, 8 and every other number fall here.
    default: return EntryKind::Free;
    }
}

QString withLeadingMinus(const QString& text, int selectionStart, int selectionLength) {
    const int start = std::clamp(selectionStart, 0, int(text.size()));
    // The selection is clamped into the text, so text "12" with start 5 and length 3 becomes start
    // 2 and length 0.
    const int length = std::clamp(selectionLength, 0, int(text.size()) - start);
    QString s = withoutSelection(text, start, length).trimmed();
    s.remove(QLatin1Char('-'));
    return QLatin1Char('-') + s;
}

KeyVerdict numberKey(QChar key, const QString& text, int selectionStart, int selectionLength,
                     const QString& decimalSymbol, Decimals decimals) {
    // A minus is judged first, wherever the caret is: it never goes in as a character but rebuilds
    // the text with one leading sign.
    if (key == QLatin1Char('-'))
        return withLeadingMinus(text, selectionStart, selectionLength).size() > ReadingNumberLength
                   ? KeyVerdict::TooLong
                   : KeyVerdict::LeadingMinus;
    const int start = std::clamp(selectionStart, 0, int(text.size()));
    const int length = std::clamp(selectionLength, 0, int(text.size()) - start);
    const QString rest = withoutSelection(text, start, length);
    // Only the first character of the decimal symbol is compared with the key.
    const bool separator = !decimals.wholeNumbers() && !decimalSymbol.isEmpty() && key == decimalSymbol.at(0);
    if (!isDigit(key) && !separator) return KeyVerdict::Refuse;
    if (separator && rest.contains(decimalSymbol)) return KeyVerdict::Refuse;
    // The length is checked on the text without the selection, so a digit typed over a full
    // selected number is taken.
    if (rest.size() >= ReadingNumberLength) return KeyVerdict::TooLong;
    if (decimals.limited()) {
        // A decimal past the step's places is refused, not cut later: what
        // is judged is what was typed. A number that came with more (from
        // before) can still be mended in its whole part.
        QString after = rest;
        after.insert(start, key);
        const int places = decimalsIn(after);
        // The second test lets a number that already had too many places be edited: with at most 2
        // places, "1,253" with a 9 typed in front gives 3 places, not more than before, so the key
        // is accepted; a 3 typed at the end of "1,25" is refused.
        if (places > decimals.most && places > decimalsIn(rest)) return KeyVerdict::TooManyPlaces;
    }
    return KeyVerdict::Accept;
}

bool isNumberEntry(const QString& text, const QString& decimalSymbol, Decimals decimals) {
    const bool wholeNumbers = decimals.wholeNumbers();
    if (text.isEmpty() || text.size() > ReadingNumberLength) return false;
    // One leading minus is allowed; a minus anywhere else fails the loop below.
    int i = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    bool digits = false, separator = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isDigit(c)) {
            digits = true;
        } else if (!wholeNumbers && !separator && !decimalSymbol.isEmpty() &&
                   QStringView(text).mid(i).startsWith(decimalSymbol)) {
            separator = true;
            // A symbol of several characters is stepped over whole; the loop's own ++i moves past
            // its last character.
            i += int(decimalSymbol.size()) - 1;
        } else {
            return false;
        }
    }
    // A lone "-" or "," has no digit and is refused; "5," is a number.
    return digits && (!decimals.limited() || decimalsIn(text) <= decimals.most);
}

Insertion insertText(EntryKind kind, const QString& text, int selectionStart, int selectionLength,
                     const QString& inserted, const QString& decimalSymbol, Decimals decimals, NumberField field) {
    Insertion r;
    const int start = std::clamp(selectionStart, 0, int(text.size()));
    const int length = std::clamp(selectionLength, 0, int(text.size()) - start);
    // The piece replaces the selection and the caret goes just after it.
    auto put = [&](const QString& piece) {
        r.text = text.left(start) + piece + text.mid(start + length);
        r.caret = start + int(piece.size());
    };
    switch (kind) {
    case EntryKind::Number: {
        // A number copied from elsewhere often comes with blanks or a line end.
        const QString piece = inserted.trimmed();
        // An empty paste changes nothing: r stays unaccepted with an empty text and no refusal, so
        // callers must check accepted before using text.
        if (piece.isEmpty()) return r;
        put(piece);
        r.accepted = isNumberEntry(r.text, decimalSymbol, decimals);
        // If the text would pass with any number of decimals, only its places are wrong and
        // placesRule is given: with at most 2 places, "1,234" gets placesRule, while "1a" gets
        // numberRule.
        if (!r.accepted)
            r.refusal = isNumberEntry(r.text, decimalSymbol, Decimals::whole(decimals.wholeNumbers()))
                            ? placesRule(decimals, field)
                            : numberRule(field, decimalSymbol, decimals);
        return r;
    }
    case EntryKind::YesNo: {
        const QString answer = inserted.trimmed().toUpper();
        if (answer.isEmpty()) return r;
        // The whole answer is compared, so "yes" or "YN" is refused, while " y " is taken as "Y".
        if (answer != QLatin1String("Y") && answer != QLatin1String("N")) {
            r.refusal = yesNoRule();
            return r;
        }
        // The answer is the whole cell, as when it is typed.
        r.accepted = true;
        r.text = answer;
        r.caret = 1;
        return r;
    }
    case EntryKind::Check:
        r.refusal = wsTranslate(QStringLiteral("This step is checked with C or the space bar."));
        return r;
    case EntryKind::Text: {
        const QString piece = oneLine(inserted);
        if (piece.isEmpty()) return r;
        put(piece);
        const int limit = readingTextLength();
        // A limit of 0 or below means the column size is unknown, and any length is taken.
        r.accepted = limit <= 0 || r.text.size() <= limit;
        if (!r.accepted) r.refusal = tooLongText(limit);
        return r;
    }
    case EntryKind::Free:
        // Free cells take anything; an empty insertion just removes the selection.
        put(oneLine(inserted));
        r.accepted = true;
        return r;
    }
    // Reached only for a value outside the listed kinds; the result is refused with no refusal
    // text.
    return r;
}

} // namespace tsl::ws
