#include "platform/user_settings.h"

#include "platform/file_writer.h"
#include "platform/text_lines.h"
#include "platform/ui_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tsl::platform {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

QByteArrayView trimmed(QByteArrayView v) {
    while (!v.isEmpty() && (isBlank(v.front()) || v.front() == '\r')) v = v.sliced(1);
    while (!v.isEmpty() && (isBlank(v.back()) || v.back() == '\r')) v.chop(1);
    return v;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// ---- names: QSettings writes a key's letters, digits, '_', '-' and '.' as
// they are, '/' as '\', another character up to U+00FF as %XX and any
// other as %UXXXX.

QByteArray escapedName(const QString& name) {
    QByteArray out;
    for (const QChar qc : name) {
        const char16_t c = qc.unicode();
        if (c == u'/') {
            out += '\\';
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
                   c == u'-' || c == u'.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        } else {
            out += "%U" + QByteArray::number(c, 16).toUpper().rightJustified(4, '0');
        }
    }
    return out;
}

QString unescapedName(QByteArrayView raw) {
    const QString text = QString::fromUtf8(raw);
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c == u'\\') {
            out += u'/';
            ++i;
            continue;
        }
        if (c == u'%' && i + 1 < text.size()) {
            const bool wide = text.at(i + 1) == u'U';
            const qsizetype first = i + 1 + (wide ? 1 : 0), digits = wide ? 4 : 2;
            bool ok = false;
            const ushort code = first + digits <= text.size() ? text.mid(first, digits).toUShort(&ok, 16) : 0;
            if (ok) {
                out += QChar(code);
                i = first + digits;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// A section's name as the file writes it: "General" holds the keys of no
// group, so a group of that name is written "%General".
QByteArray sectionLine(const QString& group) {
    const QByteArray name = escapedName(group);
    if (name.isEmpty()) return "[General]";
    if (name.compare("general", Qt::CaseInsensitive) == 0) return "[%General]";
    return '[' + name + ']';
}

// ---- values: a text QSettings writes with C's escapes for control
// characters, '"' and '\', its other characters in UTF-8, in double quotes
// where it holds ';', ',' or '=' or begins or ends with a blank; a text
// beginning with '@' with a second '@' before it (a value of another type
// begins with one).

bool isHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

QByteArray escapedValue(QString text) {
    if (text.contains(QChar::Null)) text = QStringLiteral("@String(") + text + u')';
    else if (text.startsWith(u'@')) text.prepend(u'@');
    QByteArray out;
    QString plain;   // characters written as they are, in UTF-8 once a run of them ends
    bool needsQuotes = false;
    bool escapeHexDigit = false;   // after a numeric escape, a hex digit is escaped too
    auto flush = [&] {
        out += plain.toUtf8();
        plain.clear();
    };
    auto numeric = [&](char16_t c) {
        flush();
        out += "\\x" + QByteArray::number(c, 16);
        escapeHexDigit = true;
    };
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == u';' || c == u',' || c == u'=') needsQuotes = true;
        if (escapeHexDigit && isHexDigit(c)) {
            numeric(c);
            continue;
        }
        escapeHexDigit = false;
        const char* named = nullptr;
        switch (c) {
        case u'\0': named = "\\0"; break;
        case u'\a': named = "\\a"; break;
        case u'\b': named = "\\b"; break;
        case u'\f': named = "\\f"; break;
        case u'\n': named = "\\n"; break;
        case u'\r': named = "\\r"; break;
        case u'\t': named = "\\t"; break;
        case u'\v': named = "\\v"; break;
        case u'"': named = "\\\""; break;
        case u'\\': named = "\\\\"; break;
        default: break;
        }
        if (named) {
            flush();
            out += named;
            escapeHexDigit = c == u'\0';
        } else if (c <= 0x1F) {
            numeric(c);
        } else {
            plain += qc;
        }
    }
    flush();
    if (needsQuotes || out.startsWith(' ') || out.endsWith(' ')) out = '"' + out + '"';
    return out;
}

// The text of a value as QSettings reads it: blanks around it dropped
// outside quotes, the escapes undone, a ';' outside quotes beginning a
// comment; a value that QSettings reads as a list (commas outside quotes)
// is taken whole, its items joined by ", ". Nothing for "@Invalid()" (no
// value).
std::optional<QString> unescapedValue(QByteArrayView v) {
    QList<QByteArray> items;
    QByteArray cur;   // UTF-8
    bool list = false, inQuotes = false, quoted = false;
    qsizetype keep = 0;   // blanks at the end of cur up to here stay (they were escaped or quoted)
    qsizetype i = 0;
    const qsizetype n = v.size();
    auto skipBlanks = [&] {
        while (i < n && isBlank(v[i])) ++i;
    };
    auto chop = [&] {
        if (quoted) return;
        while (cur.size() > keep && isBlank(cur.back())) cur.chop(1);
    };
    auto add = [&](char16_t c) {
        cur += QString(QChar(c)).toUtf8();
        keep = cur.size();
    };
    skipBlanks();
    while (i < n) {
        const char c = v[i];
        if (c == '\\') {
            if (++i >= n) break;
            const char e = v[i++];
            switch (e) {
            case 'a': add(u'\a'); continue;
            case 'b': add(u'\b'); continue;
            case 'f': add(u'\f'); continue;
            case 'n': add(u'\n'); continue;
            case 'r': add(u'\r'); continue;
            case 't': add(u'\t'); continue;
            case 'v': add(u'\v'); continue;
            case '"': add(u'"'); continue;
            case '?': add(u'?'); continue;
            case '\'': add(u'\''); continue;
            case '\\': add(u'\\'); continue;
            default: break;
            }
            if (e == 'x' && i < n && hexValue(v[i]) >= 0) {
                char16_t code = 0;
                while (i < n && hexValue(v[i]) >= 0) code = char16_t((code << 4) + hexValue(v[i++]));
                add(code);
            } else if (e >= '0' && e <= '7') {
                char16_t code = char16_t(e - '0');
                while (i < n && v[i] >= '0' && v[i] <= '7') code = char16_t((code << 3) + (v[i++] - '0'));
                add(code);
            } else {
                keep = cur.size();   // any other escaped character is dropped
            }
            continue;
        }
        if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                keep = cur.size();
            }
            continue;
        }
        if (!inQuotes && c == ',') {
            chop();
            items << cur;
            cur.clear();
            keep = 0;
            quoted = false;
            list = true;
            ++i;
            skipBlanks();
            continue;
        }
        if (!inQuotes && c == ';') break;
        cur += c;
        ++i;
    }
    chop();
    if (list) {
        items << cur;
        QStringList texts;
        for (const QByteArray& item : items) texts << QString::fromUtf8(item);
        return texts.join(QStringLiteral(", "));
    }
    const QString text = QString::fromUtf8(cur);
    // The forms QSettings gives a value that is not a plain text.
    if (text.startsWith(u'@')) {
        if (text.startsWith(QLatin1String("@@"))) return text.mid(1);
        if (text == QLatin1String("@Invalid()")) return std::nullopt;
        if (text.endsWith(u')')) {
            if (text.startsWith(QLatin1String("@String("))) return text.mid(8).chopped(1);
            if (text.startsWith(QLatin1String("@ByteArray("))) return text.mid(11).chopped(1);
        }
    }
    return text;
}

// ---- the file's structure

struct Entry {
    qsizetype line = 0;
    QString group;   // "" for the keys of no group
    QString name;
    QByteArrayView value;
};

struct Parsed {
    std::vector<Entry> entries;
    // Per section header: its line and group.
    std::vector<std::pair<qsizetype, QString>> sections;
};

// A key's line: the '=' that ends its name is the first one outside quotes.
qsizetype equalsOf(QByteArrayView line) {
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\') ++i;
        else if (c == '"') inQuotes = !inQuotes;
        else if (c == '=' && !inQuotes) return i;
    }
    return -1;
}

Parsed parse(const TextLines& l) {
    Parsed p;
    QString group;
    for (qsizetype i = 0; i < l.lines.size(); ++i) {
        QByteArrayView line = l.lines[i];
        if (i == 0 && line.startsWith("\xef\xbb\xbf")) line = line.sliced(3);
        line = trimmed(line);
        if (line.isEmpty() || line.startsWith(';')) continue;
        if (line.startsWith('[')) {
            qsizetype close = line.indexOf(']');
            if (close < 0) close = line.size();
            const QByteArrayView inner = trimmed(line.first(close).sliced(1));
            if (inner.compare("general", Qt::CaseInsensitive) == 0) group.clear();
            else if (inner.compare("%general", Qt::CaseInsensitive) == 0) group = QString::fromLatin1(inner.sliced(1));
            else group = unescapedName(inner);
            p.sections.emplace_back(i, group);
            continue;
        }
        const qsizetype eq = equalsOf(line);
        if (eq < 0) continue;
        p.entries.push_back(Entry{i, group, unescapedName(trimmed(line.first(eq))), line.sliced(eq + 1)});
    }
    return p;
}

// "Group/key": the group is up to the first '/', the key the rest.
std::pair<QString, QString> groupAndName(const QString& key) {
    const qsizetype slash = key.indexOf(u'/');
    if (slash < 0) return {QString(), key};
    return {key.left(slash), key.mid(slash + 1)};
}

// Whether the settings' last write failed and the user was told: a later
// failure is not said again until a write succeeds.
bool& failureSaid() {
    static bool said = false;
    return said;
}

} // namespace

UserSettings::UserSettings() : path_(programFile()) {}

UserSettings::UserSettings(QString path) : path_(std::move(path)) {}

namespace {

QString& folderInstead() {
    static QString folder;
    return folder;
}

} // namespace

QString UserSettings::programFile() {
    // Qt's own rule for the settings of the user scope in its native format
    // here: <configuration folder>/<organisation>/<application>.conf. Not
    // asked of a QSettings, which reads every file of its list as it is
    // made (a named pipe there would hold the program for ever).
    QString folder = folderInstead();
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QString organisation = QCoreApplication::organizationName();
    if (organisation.isEmpty()) organisation = QStringLiteral("Unknown Organization");
    return folder + QLatin1Char('/') + organisation + QLatin1Char('/') + QCoreApplication::applicationName() +
           QStringLiteral(".conf");
}

void UserSettings::setFolder(const QString& folder) { folderInstead() = folder; }

QString UserSettings::folder() {
    return folderInstead().isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                     : folderInstead();
}

std::optional<QString> UserSettings::value(const QString& key) const {
    const TextLines l = readLines(path_);
    const auto [group, name] = groupAndName(key);
    std::optional<QString> found;
    // The last of a key written twice counts, as QSettings reads it.
    for (const Entry& e : parse(l).entries)
        if (e.group == group && e.name == name) found = unescapedValue(e.value);
    return found;
}

bool UserSettings::setValues(const Values& values) {
    TextLines l = readLines(path_, &error_);
    if (!error_.isEmpty()) return false;
    for (const auto& [key, value] : values) {
        const auto [group, name] = groupAndName(key);
        const QByteArray line = escapedName(name) + '=' + escapedValue(value);
        const Parsed p = parse(l);
        bool written = false;
        for (const Entry& e : p.entries)
            if (e.group == group && e.name == name) {
                l.lines[e.line] = line;
                written = true;
            }
        if (written) continue;
        // A new key: after the last key of its group's (last) section, or
        // in a section of its own at the end, a blank line before it.
        qsizetype at = -1;
        for (const auto& [header, g] : p.sections)
            if (g == group) at = header;
        if (at >= 0) {
            for (const Entry& e : p.entries)
                if (e.line > at && e.group == group) at = e.line;
            // (A key of the section after this one has another group.)
            l.insert(at + 1, line);
            continue;
        }
        if (!l.lines.isEmpty() && !trimmed(l.lines.back()).isEmpty()) l.insert(l.lines.size(), QByteArray());
        l.insert(l.lines.size(), sectionLine(group));
        l.insert(l.lines.size(), line);
    }
    QDir().mkpath(QFileInfo(path_).absolutePath());
    return writeWholeFile(path_, l.joined(), &error_);
}

QString keepUserSettings(const UserSettings::Values& values) {
    UserSettings settings;
    if (settings.setValues(values)) {
        failureSaid() = false;
        return {};
    }
    if (failureSaid()) return {};
    failureSaid() = true;
    return uiText(QStringLiteral("Your settings were not saved.")) + QStringLiteral("\r\n\r\n") + settings.error();
}

QString keepUserSetting(const QString& key, const QString& value) { return keepUserSettings({{key, value}}); }

} // namespace tsl::platform
