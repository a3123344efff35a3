#pragma once
// The user's own settings of the program (the toolbar, the step number
// format, the instruction editor's view switches, the room's temperature and
// humidity of the last save): one file in the user's configuration folder,
// where Qt's QSettings keeps the settings of the program's organisation and
// application name ("Tessaly": ~/.config/Tessaly/Tessaly.conf), in its
// format: "[Group]" sections of "key=value" lines, names and values escaped
// as QSettings escapes them. So the file an earlier version wrote through
// QSettings is read as it stands, and one written here reads in it too.
//
// A change is written through the program's one writer (file_writer.h):
// the file is rewritten whole with the one line changed (every other line
// kept as it was), and on any failure the file that was there stays as it
// was. QSettings does not write it: it writes through Qt's QSaveFile,
// which on a full disk cuts the file it replaces and reports no error.
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tsl::platform {

class UserSettings {
public:
    // The file of the program's organisation and application name.
    UserSettings();
    explicit UserSettings(QString path);

    // Where QSettings keeps the user's settings of the program's
    // organisation and application name, by its own rule, found without
    // reading a file (a QSettings reads its files as it is made).
    static QString programFile();
    // Tests: the folder that stands for the user's configuration folder
    // (empty: the user's own), and the one in force.
    static void setFolder(const QString& folder);
    static QString folder();

    const QString& path() const { return path_; }

    // The value of "Group/key", or nothing when the file, the group or the
    // key is missing (an empty value is a value).
    std::optional<QString> value(const QString& key) const;
    QString value(const QString& key, const QString& def) const { return value(key).value_or(def); }

    // Writes the values, each "Group/key" with its value, in one write:
    // false when the file is not written (it stays as it was, and error()
    // says why, naming the file and the cause in the user's language). A
    // file that is there and cannot be read is not written over.
    using Values = std::vector<std::pair<QString, QString>>;
    bool setValues(const Values& values);
    bool setValue(const QString& key, const QString& value) { return setValues({{key, value}}); }
    const QString& error() const { return error_; }

private:
    QString path_;
    QString error_;
};

// Keeps the values in the user's settings of the program. Empty when they
// were written; otherwise the message to show the user, in the user's
// language ("Your settings were not saved.", the file and the cause), but
// once only: while the file cannot be written, a later change gives an
// empty text, until one is written again. The caller shows it through the
// prompter, where a message may be shown.
QString keepUserSettings(const UserSettings::Values& values);
QString keepUserSetting(const QString& key, const QString& value);

} // namespace tsl::platform
