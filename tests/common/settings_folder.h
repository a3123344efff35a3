#pragma once
// removeUserSettings: a test begins as a new user would, without settings.
// While a SettingsFolder lives, the user's settings of the program
// (platform::UserSettings, where QSettings would keep them) lie in the
// folder given: a test puts them on a full disk. The folder they were in
// before is given back at the end.
#include "platform/user_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace tsl::test {

class SettingsFolder {
public:
    explicit SettingsFolder(const QString& folder) : before_(platform::UserSettings::folder()) { use(folder); }
    ~SettingsFolder() { use(before_); }
    // The folder of the user's settings, for the program and for QSettings.
    static void use(const QString& folder) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
        platform::UserSettings::setFolder(folder);
    }
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;

private:
    QString before_;
};

// The user's settings of the program gone, as for a new user.
inline void removeUserSettings() { QFile::remove(platform::UserSettings::programFile()); }

} // namespace tsl::test
