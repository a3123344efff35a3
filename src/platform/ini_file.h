#pragma once
// INI files with the semantics of the Windows private-profile functions:
// sections and keys compared without case, blanks around names and values
// ignored, a value read up to 254 characters, and a write that changes one
// line in place and keeps every other byte of the file (comments included).
// Each line is read as UTF-8 where it is valid UTF-8, else as Windows-1252
// (a file of a Windows-era tool); what the program writes is UTF-8, and a
// new file's lines end in LF (an existing file's as most of its lines do).
#include <QString>
#include <QStringList>

#include <optional>

namespace tsl::platform {

class IniFile {
public:
    explicit IniFile(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }
    bool exists() const;

    // The value of key in section, or def when the file, section or key is
    // missing. A value wholly inside double or single quotes loses them.
    // At most maxChars characters are returned (the Windows buffer of 255).
    QString read(const QString& section, const QString& key, const QString& def = {},
                 int maxChars = 254) const;
    // The keys of a section, in file order.
    QStringList keys(const QString& section) const;
    // The value of key in section as read does, or nothing when the file,
    // the section or the key is missing.
    std::optional<QString> find(const QString& section, const QString& key, int maxChars = 254) const;
    QStringList sections() const;

    // Writes key=value into section: the key's line is replaced in place, a
    // new key goes after the last line of its section, a new section at the
    // end of the file. The file is created when missing. False when the file
    // cannot be written, or is there and cannot be read (its lines would be
    // lost): the file then stays as it was, and error() says why.
    // Written whole through the program's one writer (platform/file_writer.h).
    bool write(const QString& section, const QString& key, const QString& value);
    // Removes one key (the line) or a whole section.
    bool removeKey(const QString& section, const QString& key);
    bool removeSection(const QString& section);
    // Why the last change was not written, naming the file and the cause in
    // the user's language; empty after a change that was.
    const QString& error() const { return error_; }

private:
    QString path_;
    QString error_;
};

} // namespace tsl::platform
