#pragma once
// Reads RTF, as word processors write it, into a RichDocument: the body,
// the headers and footers and the page set-up. Also reads plain text files.
//
// The reader never loads anything external (linked pictures, included
// files, templates) and stays within memory proportional to its input:
// unbalanced braces, huge numbers, deep nesting and binary data give a
// best-effort document, never a crash.
#include "richtext/rich_document.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tsl::richtext {

struct RtfReadResult {
    bool ok = true;         // false: the input is not RTF at all (nothing was read)
    QString error;          // why not ok
    QStringList warnings;   // best-effort repairs (truncated input, nesting limit, ...)
    // The document's pictures needed more memory than RtfReadLimits allows:
    // those over the limit are shown as empty boxes (and written back
    // unchanged). warnings holds a message for the user.
    bool picturesLimited = false;
};

// Bounds on what one document may take. A picture is held decoded, so a few
// bytes of RTF can ask for a large one: beyond the limit pictures stay
// undecoded and show as boxes.
struct RtfReadLimits {
    qint64 pictureMemory = 256 * 1024 * 1024;  // bytes of decoded pictures and boxes
};

// True when the data starts with "{\rtf" (after blanks): anything else is plain text.
bool looksLikeRtf(const QByteArray& data);

// Replaces the content of doc with the RTF data.
RtfReadResult readRtf(const QByteArray& data, RichDocument& doc);
RtfReadResult readRtf(const QByteArray& data, RichDocument& doc, const RtfReadLimits& limits);
// RTF held as text (as stored in the database): converted back to the ANSI
// code page before it is read, so 8-bit characters of other writers survive.
RtfReadResult readRtfText(const QString& text, RichDocument& doc);

// Replaces the content of doc with plain text: UTF-8, else Windows-1252.
void readPlainText(const QByteArray& data, RichDocument& doc);

// Reads a file into doc: RTF when it starts with "{\rtf", plain text otherwise.
// ok is false when the file cannot be read.
RtfReadResult readRichTextFile(const QString& path, RichDocument& doc);

} // namespace tsl::richtext
