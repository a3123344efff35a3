#pragma once
// Writes a RichDocument as RTF: 7-bit text (Windows-1252 characters as \'hh,
// others as \uN?), the same output for the same document, with the headers
// and footers, page set-up, tables, page and section breaks, fields, lists
// and pictures (as PNG). A landscape section is written as "\lndscpsxn"
// directly followed by another control word.
#include "richtext/rich_document.h"

#include <QByteArray>
#include <QString>

namespace tsl::richtext {

QByteArray writeRtf(const RichDocument& doc);
// The same as text, as the program stores it (the RTF is plain ASCII).
QString writeRtfText(const RichDocument& doc);

} // namespace tsl::richtext
