/*
 * Converts between text and Windows-1252 bytes through Qt's converters, falling back to Latin-1
 * when the codec is not available, and splits text into lines. fromUtf8OrAnsi tries strict UTF-8
 * first and drops a leading byte-order mark, reading the bytes as Windows-1252 only when UTF-8
 * decoding reports an error.
 */
#include "platform/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tsl::platform {

QString fromAnsi(const QByteArray& bytes) {
    QStringDecoder dec("windows-1252");
    if (!dec.isValid()) return QString::fromLatin1(bytes);
    return dec.decode(bytes);
}

QByteArray toAnsi(const QString& text) {
    QStringEncoder enc("windows-1252", QStringConverter::Flag::Default);
    if (!enc.isValid()) return text.toLatin1();
    // Encode one character at a time so that an unmappable one becomes "?"
    // (the converter's own replacement differs between back ends).
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // ASCII maps to the same byte in Windows-1252 and is copied without a converter.
        if (c.unicode() < 0x80) {
            out.append(char(c.unicode()));
            continue;
        }
        QString one(c);
        // A surrogate pair is encoded together, so a character outside the basic plane gives one
        // "?", not two.
        if (c.isHighSurrogate() && i + 1 < text.size()) one.append(text.at(++i));
        QStringEncoder e("windows-1252");
        QByteArray b = e.encode(one);
        // A fresh encoder per character keeps one error from marking the rest; anything but
        // exactly one byte becomes "?".
        if (e.hasError() || b.size() != 1) out.append('?');
        else out.append(b);
    }
    return out;
}

QString fromUtf8OrAnsi(const QByteArray& bytes) {
    QStringDecoder dec(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString s = dec.decode(bytes);
    if (!dec.hasError()) {
        // The mark U+FEFF at the start is removed, not kept as text.
        if (s.startsWith(QChar(0xFEFF))) s.remove(0, 1);
        return s;
    }
    return fromAnsi(bytes);
}

QStringList textLines(const QString& text) {
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        out << text.mid(start, i - start);
        // CR LF counts as a single end: "a\r\nb" gives "a", "b", while "a\r\r" gives "a", "", "".
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    out << text.mid(start);
    return out;
}

} // namespace tsl::platform
