#pragma once
// Text that comes in as HTML (pasted or dropped from a browser or another
// program) made into what the RTF writer keeps, so that what the author sees
// after the paste is what is stored, printed and shown at the bench.
//
// Qt's HTML import keeps some looks in forms the RTF writer has no word for:
// sizes relative to the text's (<h1>, <big>, <font size>, "x-large") and in
// pixels, and tables whose columns share whatever room they are given (a
// narrow table, one of a width in percent). These become point sizes and
// the column widths the table shows at the text's width; lists stand at the
// document's own indents. The result is RTF, which the editor reads in as
// any RTF from the clipboard, so nothing shown is lost on the way to the file.
#include <QByteArray>
#include <QFont>
#include <QString>

namespace tsl::richtext {

// Pictures come only from the HTML itself (data: URLs): one that it names by
// a file, a path or an address is left out, its alternative text (alt)
// standing in its place, and nothing is ever opened for it, nor for a
// style sheet, an @import or a background it names (Qt's HTML import would
// read any local file so named, a device or a FIFO included). Tables nested
// deeper than kMaxHtmlTableNesting are flattened into the text of their
// cell, and the column widths of <col>, <colgroup> and CSS are kept
// (html_tables.h).
struct HtmlAsRtf {
    QByteArray rtf;
    // Pictures left out (named by a file or an address, or unreadable).
    int picturesLeftOut = 0;
    // The HTML holds pictures and nothing else (no text, no table).
    bool onlyPictures = false;
};

// The HTML as RTF. defaultFont: the document's, against which relative sizes
// are taken; textWidth: the room a table has (layout units).
HtmlAsRtf htmlAsRtf(const QString& html, const QFont& defaultFont, double textWidth);

// The HTML's text, as a paste of unformatted text takes it: a picture's
// alternative text in its place, a table's cells a line each.
QString htmlText(const QString& html);

} // namespace tsl::richtext
