#include "platform/ini_file.h"

#include "platform/codepage.h"
#include "platform/file_writer.h"

#include "platform/ui_text.h"

#include <QFile>
#include <QFileInfo>

namespace tsl::platform {

namespace {

struct Lines {
    QList<QByteArray> lines;   // without their line ends
    QList<QByteArray> ends;    // each line's own end ("\r\n", "\n"; empty for an unended last line)
    QByteArray eol = "\n";     // the end of lines the program adds: the file's own

    // Inserts a line at i with the file's line end, ending the line before
    // it when that was the unended last line.
    void insert(qsizetype i, const QByteArray& line) {
        if (i > 0 && i == lines.size() && ends[i - 1].isEmpty()) ends[i - 1] = eol;
        lines.insert(i, line);
        ends.insert(i, eol);
    }
    void remove(qsizetype from, qsizetype to) {
        lines.erase(lines.begin() + from, lines.begin() + to);
        ends.erase(ends.begin() + from, ends.begin() + to);
    }
};

Lines load(const QString& path, bool* ok = nullptr, QString* error = nullptr) {
    Lines l;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok) *ok = false;
        // A file that is there and cannot be read is not written over: the
        // lines the program cannot see would be lost.
        if (error && QFileInfo::exists(path))
            *error = fileNotWrittenMessage(path, uiText(QStringLiteral("it cannot be read, and the lines it holds would be lost")));
        return l;
    }
    if (ok) *ok = true;
    const QByteArray all = f.readAll();
    qsizetype crlf = 0, lf = 0;
    qsizetype start = 0;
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
    // Lines the program adds end as most lines of the file do (LF in a new
    // file, as the system's own tools write it).
    if (crlf > lf) l.eol = "\r\n";
    return l;
}

// The whole file through the program's one writer: the file that was there
// stays as it was unless every byte of the new one is on the disk.
bool save(const QString& path, const Lines& l, QString* error) {
    QByteArray out;
    for (qsizetype i = 0; i < l.lines.size(); ++i) out += l.lines[i] + l.ends[i];
    return writeWholeFile(path, out, error);
}

// The text of a line's bytes: UTF-8 (what the program, the editors and the
// system's tools write) where they are valid UTF-8, else Windows-1252 (a
// file written by a Windows-era tool). Line by line, so a file that such a
// tool wrote and the program added to reads right throughout.
QString decoded(const QByteArray& bytes) { return fromUtf8OrAnsi(bytes); }

// The bytes the program writes: UTF-8, as the system's ODBC tools and the
// editors read them.
QByteArray encoded(const QString& text) { return text.toUtf8(); }

// The section name of a "[name]" line, or a null string.
QString sectionOf(const QByteArray& line) {
    // Decoded first: a byte-order mark before the first line is no part of it.
    const QString t = decoded(line).trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close > 0) return t.mid(1, close - 1).trimmed();
    }
    return QString();
}

bool isComment(const QByteArray& line) {
    const QString t = decoded(line).trimmed();
    return t.isEmpty() || t.startsWith(QLatin1Char(';'));
}

// Key and value of a "key=value" line.
bool keyValue(const QByteArray& line, QString* key, QString* value) {
    if (isComment(line)) return false;
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) return false;
    *key = decoded(line.left(eq)).trimmed();
    *value = decoded(line.mid(eq + 1)).trimmed();
    return true;
}

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// [first, end) of the body of the first section named name; -1 when absent.
std::pair<qsizetype, qsizetype> findSection(const Lines& l, const QString& name) {
    for (qsizetype i = 0; i < l.lines.size(); ++i) {
        const QString s = sectionOf(l.lines[i]);
        if (!s.isNull() && same(s, name)) {
            qsizetype j = i + 1;
            while (j < l.lines.size() && sectionOf(l.lines[j]).isNull()) ++j;
            return {i + 1, j};
        }
    }
    return {-1, -1};
}

} // namespace

bool IniFile::exists() const { return QFile::exists(path_); }

std::optional<QString> IniFile::find(const QString& section, const QString& key, int maxChars) const {
    bool ok = false;
    const Lines l = load(path_, &ok);
    if (!ok) return std::nullopt;
    auto [b, e] = findSection(l, section);
    for (qsizetype i = b; b >= 0 && i < e; ++i) {
        QString k, v;
        if (keyValue(l.lines[i], &k, &v) && same(k, key)) {
            if (v.size() >= 2 && ((v.startsWith('"') && v.endsWith('"')) ||
                                  (v.startsWith('\'') && v.endsWith('\''))))
                v = v.mid(1, v.size() - 2);
            if (maxChars >= 0 && v.size() > maxChars) v.truncate(maxChars);
            return v;
        }
    }
    return std::nullopt;
}

QString IniFile::read(const QString& section, const QString& key, const QString& def, int maxChars) const {
    QString result = find(section, key, maxChars).value_or(def);
    if (maxChars >= 0 && result.size() > maxChars) result.truncate(maxChars);
    return result;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList out;
    const Lines l = load(path_);
    auto [b, e] = findSection(l, section);
    for (qsizetype i = b; b >= 0 && i < e; ++i) {
        QString k, v;
        if (keyValue(l.lines[i], &k, &v)) out << k;
    }
    return out;
}

QStringList IniFile::sections() const {
    QStringList out;
    const Lines l = load(path_);
    for (const auto& line : l.lines) {
        const QString s = sectionOf(line);
        if (!s.isNull()) out << s;
    }
    return out;
}

bool IniFile::write(const QString& section, const QString& key, const QString& value) {
    error_.clear();
    Lines l = load(path_, nullptr, &error_);
    if (!error_.isEmpty()) return false;
    const QByteArray newLine = encoded(key) + '=' + encoded(value);
    auto [b, e] = findSection(l, section);
    if (b < 0) {
        l.insert(l.lines.size(), '[' + encoded(section) + ']');
        l.insert(l.lines.size(), newLine);
        return save(path_, l, &error_);
    }
    qsizetype lastKey = b - 1;
    for (qsizetype i = b; i < e; ++i) {
        QString k, v;
        if (keyValue(l.lines[i], &k, &v)) {
            if (same(k, key)) {
                l.lines[i] = newLine;
                return save(path_, l, &error_);
            }
            lastKey = i;
        }
    }
    // After the last key of the section, so blank lines and comments that
    // separate it from the next section stay where they are.
    l.insert(lastKey + 1, newLine);
    return save(path_, l, &error_);
}

bool IniFile::removeKey(const QString& section, const QString& key) {
    error_.clear();
    Lines l = load(path_, nullptr, &error_);
    if (!error_.isEmpty()) return false;
    auto [b, e] = findSection(l, section);
    for (qsizetype i = b; b >= 0 && i < e; ++i) {
        QString k, v;
        if (keyValue(l.lines[i], &k, &v) && same(k, key)) {
            l.remove(i, i + 1);
            return save(path_, l, &error_);
        }
    }
    return true;
}

bool IniFile::removeSection(const QString& section) {
    error_.clear();
    Lines l = load(path_, nullptr, &error_);
    if (!error_.isEmpty()) return false;
    auto [b, e] = findSection(l, section);
    if (b < 0) return true;
    l.remove(b - 1, e);
    return save(path_, l, &error_);
}

} // namespace tsl::platform
