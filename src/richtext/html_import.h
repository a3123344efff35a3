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

class QTextDocument;

namespace tsl::richtext {

// The HTML as RTF. defaultFont: the document's, against which relative sizes
// are taken; textWidth: the room a table has (layout units); resources: the
// document whose pictures the HTML may name (may be null).
QByteArray htmlAsRtf(const QString& html, const QFont& defaultFont, double textWidth,
                     const QTextDocument* resources = nullptr);

} // namespace tsl::richtext
