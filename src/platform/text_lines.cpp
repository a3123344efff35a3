#include "platform/text_lines.h"

#include "platform/file_writer.h"
#include "platform/outside_file.h"
#include "platform/ui_text.h"


namespace tsl::platform {

void TextLines::insert(qsizetype i, const QByteArray& line) {
    if (i > 0 && i == lines.size() && ends[i - 1].isEmpty()) ends[i - 1] = eol;
    lines.insert(i, line);
    ends.insert(i, eol);
}

void TextLines::remove(qsizetype from, qsizetype to) {
    lines.erase(lines.begin() + from, lines.begin() + to);
    ends.erase(ends.begin() + from, ends.begin() + to);
}

QByteArray TextLines::joined() const {
    QByteArray out;
    for (qsizetype i = 0; i < lines.size(); ++i) out += lines[i] + ends[i];
    return out;
}

TextLines splitLines(const QByteArray& all) {
    TextLines l;
    qsizetype crlf = 0, lf = 0, start = 0;
    while (start < all.size()) {
        const qsizetype at = all.indexOf('\n', start);
        if (at < 0) {
            l.lines.append(all.mid(start));
            l.ends.append(QByteArray());
            break;
        }
        qsizetype end = at;
        if (end > start && all.at(end - 1) == '\r') --end;
        l.lines.append(all.mid(start, end - start));
        l.ends.append(all.mid(end, at + 1 - end));
        ++(end < at ? crlf : lf);
        start = at + 1;
    }
    if (crlf > lf) l.eol = "\r\n";
    return l;
}

TextLines readLines(const QString& path, QString* error) {
    if (error) error->clear();
    const OutsideRead r = readOutsideFile(path, kSettingsFileBound);
    // Read for its values: a refusal is said once (the program goes on
    // without them).
    if (!error) noteFileNotRead(path, r);
    if (r.end == OutsideRead::End::Read) return splitLines(r.bytes);
    if (r.end == OutsideRead::End::Missing || !error) return {};
    // Changed, it would be written over: a file that cannot be read would
    // lose the lines the program cannot see; one that is no file is not
    // replaced by one.
    *error = fileNotWrittenMessage(path, r.end == OutsideRead::End::Failed
                                             ? uiText(QStringLiteral("it cannot be read, and the lines it holds "
                                                                     "would be lost"))
                                             : outsideReadReason(r));
    return {};
}

} // namespace tsl::platform
