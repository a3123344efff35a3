#include "platform/ini_file.h"

#include "platform/codepage.h"

#include <QFile>
#include <QSaveFile>

namespace tsl::platform {

namespace {

struct Lines {
    QList<QByteArray> lines;   // without their line ends
    QByteArray eol = "\r\n";   // the file's own line end
    bool finalEol = true;      // whether the last line was ended
};

Lines load(const QString& path, bool* ok = nullptr) {
    Lines l;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok) *ok = false;
        return l;
    }
    if (ok) *ok = true;
    const QByteArray all = f.readAll();
    if (all.isEmpty()) return l;
    const qsizetype firstLf = all.indexOf('\n');
    if (firstLf >= 0 && (firstLf == 0 || all.at(firstLf - 1) != '\r')) l.eol = "\n";
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype lf = all.indexOf('\n', start);
        if (lf < 0) {
            l.lines.append(all.mid(start));
            l.finalEol = false;
            break;
        }
        qsizetype end = lf;
        if (end > start && all.at(end - 1) == '\r') --end;
        l.lines.append(all.mid(start, end - start));
        start = lf + 1;
    }
    return l;
}

bool save(const QString& path, const Lines& l) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray out;
    for (qsizetype i = 0; i < l.lines.size(); ++i) {
        out += l.lines[i];
        if (i + 1 < l.lines.size() || l.finalEol) out += l.eol;
    }
    f.write(out);
    return f.commit();
}

// The section name of a "[name]" line, or a null string.
QString sectionOf(const QByteArray& line) {
    const QByteArray t = line.trimmed();
    if (t.size() >= 2 && t.startsWith('[')) {
        const qsizetype close = t.indexOf(']');
        if (close > 0) return fromAnsi(t.mid(1, close - 1)).trimmed();
    }
    return QString();
}

bool isComment(const QByteArray& line) {
    const QByteArray t = line.trimmed();
    return t.isEmpty() || t.startsWith(';');
}

// Key and value of a "key=value" line.
bool keyValue(const QByteArray& line, QString* key, QString* value) {
    if (isComment(line)) return false;
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) return false;
    *key = fromAnsi(line.left(eq)).trimmed();
    *value = fromAnsi(line.mid(eq + 1)).trimmed();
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

QString IniFile::read(const QString& section, const QString& key, const QString& def, int maxChars) const {
    bool ok = false;
    const Lines l = load(path_, &ok);
    QString result = def;
    if (ok) {
        auto [b, e] = findSection(l, section);
        for (qsizetype i = b; b >= 0 && i < e; ++i) {
            QString k, v;
            if (keyValue(l.lines[i], &k, &v) && same(k, key)) {
                if (v.size() >= 2 && ((v.startsWith('"') && v.endsWith('"')) ||
                                      (v.startsWith('\'') && v.endsWith('\''))))
                    v = v.mid(1, v.size() - 2);
                result = v;
                break;
            }
        }
    }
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
    Lines l = load(path_);
    const QByteArray newLine = toAnsi(key) + '=' + toAnsi(value);
    auto [b, e] = findSection(l, section);
    if (b < 0) {
        if (!l.lines.isEmpty() && !l.finalEol) l.finalEol = true;
        l.lines.append('[' + toAnsi(section) + ']');
        l.lines.append(newLine);
        l.finalEol = true;
        return save(path_, l);
    }
    qsizetype lastKey = b - 1;
    for (qsizetype i = b; i < e; ++i) {
        QString k, v;
        if (keyValue(l.lines[i], &k, &v)) {
            if (same(k, key)) {
                l.lines[i] = newLine;
                return save(path_, l);
            }
            lastKey = i;
        }
    }
    // After the last key of the section, so blank lines and comments that
    // separate it from the next section stay where they are.
    l.lines.insert(lastKey + 1, newLine);
    if (lastKey + 1 == l.lines.size() - 1) l.finalEol = true;
    return save(path_, l);
}

bool IniFile::removeKey(const QString& section, const QString& key) {
    Lines l = load(path_);
    auto [b, e] = findSection(l, section);
    for (qsizetype i = b; b >= 0 && i < e; ++i) {
        QString k, v;
        if (keyValue(l.lines[i], &k, &v) && same(k, key)) {
            l.lines.removeAt(i);
            return save(path_, l);
        }
    }
    return true;
}

bool IniFile::removeSection(const QString& section) {
    Lines l = load(path_);
    auto [b, e] = findSection(l, section);
    if (b < 0) return true;
    l.lines.erase(l.lines.begin() + (b - 1), l.lines.begin() + e);
    return save(path_, l);
}

} // namespace tsl::platform
