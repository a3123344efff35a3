#include "platform/ini_file.h"

#include "platform/codepage.h"
#include "platform/file_writer.h"
#include "platform/text_lines.h"

#include <QFile>

namespace tsl::platform {

namespace {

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
std::pair<qsizetype, qsizetype> findSection(const TextLines& l, const QString& name) {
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
    const TextLines l = readLines(path_);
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
    const TextLines l = readLines(path_);
    auto [b, e] = findSection(l, section);
    for (qsizetype i = b; b >= 0 && i < e; ++i) {
        QString k, v;
        if (keyValue(l.lines[i], &k, &v)) out << k;
    }
    return out;
}

QStringList IniFile::sections() const {
    QStringList out;
    const TextLines l = readLines(path_);
    for (const auto& line : l.lines) {
        const QString s = sectionOf(line);
        if (!s.isNull()) out << s;
    }
    return out;
}

bool IniFile::write(const QString& section, const QString& key, const QString& value) {
    TextLines l = readLines(path_, &error_);
    if (!error_.isEmpty()) return false;
    const QByteArray newLine = encoded(key) + '=' + encoded(value);
    auto [b, e] = findSection(l, section);
    if (b < 0) {
        l.insert(l.lines.size(), '[' + encoded(section) + ']');
        l.insert(l.lines.size(), newLine);
        return writeWholeFile(path_, l.joined(), &error_);
    }
    qsizetype lastKey = b - 1;
    for (qsizetype i = b; i < e; ++i) {
        QString k, v;
        if (keyValue(l.lines[i], &k, &v)) {
            if (same(k, key)) {
                l.lines[i] = newLine;
                return writeWholeFile(path_, l.joined(), &error_);
            }
            lastKey = i;
        }
    }
    // After the last key of the section, so blank lines and comments that
    // separate it from the next section stay where they are.
    l.insert(lastKey + 1, newLine);
    return writeWholeFile(path_, l.joined(), &error_);
}

bool IniFile::removeKey(const QString& section, const QString& key) {
    TextLines l = readLines(path_, &error_);
    if (!error_.isEmpty()) return false;
    auto [b, e] = findSection(l, section);
    for (qsizetype i = b; b >= 0 && i < e; ++i) {
        QString k, v;
        if (keyValue(l.lines[i], &k, &v) && same(k, key)) {
            l.remove(i, i + 1);
            return writeWholeFile(path_, l.joined(), &error_);
        }
    }
    return true;
}

bool IniFile::removeSection(const QString& section) {
    TextLines l = readLines(path_, &error_);
    if (!error_.isEmpty()) return false;
    auto [b, e] = findSection(l, section);
    if (b < 0) return true;
    l.remove(b - 1, e);
    return writeWholeFile(path_, l.joined(), &error_);
}

} // namespace tsl::platform
