// The user's settings of the program: the file that Qt's QSettings wrote
// (an earlier version of the program) is read as it stands, what is written
// reads the same in QSettings, every line not changed stays as it was, and a
// write the disk cannot take leaves the file whole and is said once.
#include "platform/outside_file.h"
#include "platform/user_settings.h"

#include "full_file_system.h"
#include "not_a_file.h"
#include "settings_folder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using tsl::platform::UserSettings;

namespace {

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Case {
    const char* key;
    const char* value;   // UTF-8
};
// Keys of the program's groups and others, and values that QSettings
// writes escaped, quoted or with a mark of their own.
const Case kCases[] = {
    {"Settings/Toolbar", "0"},
    {"Settings/TestStepFormat", "#1,00"},
    {"WrdProc/mnuToolBar.CHECKED", "True"},
    {"Environment/Temp", "21.5"},
    {"Environment/Humidity", ""},
    {"Settings/Blanks", "  blanks around  "},
    {"Settings/Marks", "a;b=c, \"quoted\" and back\\slash\\"},
    {"Settings/At", "@at the start"},
    {"Settings/TwoAts", "@@two"},
    {"Settings/Controls", "tab\there\nline\r\x01\x1f" "0 after a control"},
    {"Settings/Letters", "Grüße, 25 °C ± 0,5 € \xf0\x9f\x8c\xa1"},
    {"Größe/Schlüssel mit Blank", "value"},
    {"General/key", "a group named General"},
    {"NoGroup", "a key of no group"},
};

// Writes the cases through QSettings, as an earlier version of the program
// did, into a file of its own (QSettings keeps what it read of a file).
void writeWithQSettings(const QString& path) {
    QSettings qs(path, QSettings::IniFormat);
    for (const Case& c : kCases) qs.setValue(QString::fromUtf8(c.key), QString::fromUtf8(c.value));
    qs.setValue(QStringLiteral("Other/Rect"), QRect(1, 2, 3, 4));
    qs.setValue(QStringLiteral("Other/List"), QStringList{"x", "y"});
    qs.sync();
    ASSERT_EQ(qs.status(), QSettings::NoError);
}

} // namespace

// A file QSettings wrote reads as QSettings reads it: every value, the
// empty one as a value, a missing key or file as none.
TEST(UserSettings, ReadsTheFileQSettingsWrote) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("Tessaly.conf"));
    writeWithQSettings(path);
    const UserSettings settings(path);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        const std::optional<QString> v = settings.value(QString::fromUtf8(c.key));
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->toStdString(), c.value);
    }
    EXPECT_FALSE(settings.value(QStringLiteral("Settings/Missing")));
    EXPECT_FALSE(settings.value(QStringLiteral("Missing/Toolbar")));
    EXPECT_EQ(settings.value(QStringLiteral("Missing/Toolbar"), QStringLiteral("1")), "1");
    EXPECT_FALSE(UserSettings(tmp.filePath(QStringLiteral("none.conf"))).value(QStringLiteral("Settings/Toolbar")));
}

// Values written over a file QSettings wrote, and new keys and groups,
// read the same in QSettings (an earlier version of the program reads the
// file), in one write; the values of other types that QSettings wrote stay
// as they were, line for line.
TEST(UserSettings, WritesWhatQSettingsReadsAndKeepsTheOtherLines) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("Tessaly.conf"));
    writeWithQSettings(path);
    const QByteArray before = contentsOf(path);
    UserSettings settings(path);
    UserSettings::Values values;
    for (const Case& c : kCases)
        values.emplace_back(QString::fromUtf8(c.key), QString::fromUtf8(c.value) + QStringLiteral(" changed"));
    values.emplace_back(QStringLiteral("New group/new key"), QStringLiteral("new, value"));
    values.emplace_back(QStringLiteral("Settings/NewKey"), QString());
    ASSERT_TRUE(settings.setValues(values)) << settings.error().toStdString();
    EXPECT_TRUE(settings.error().isEmpty());
    for (const QByteArray& line : before.split('\n')) {
        if (line.startsWith("Rect=") || line.startsWith("List=") || line.startsWith('[')) {
            EXPECT_TRUE(contentsOf(path).contains(line + '\n')) << line.toStdString();
        }
    }

    // Read by QSettings from a copy (QSettings keeps what it read of a file).
    const QString copy = tmp.filePath(QStringLiteral("copy.conf"));
    ASSERT_TRUE(QFile::copy(path, copy));
    const QSettings qs(copy, QSettings::IniFormat);
    for (const auto& [key, value] : values) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(qs.value(key).toString().toStdString(), value.toStdString());
        EXPECT_EQ(settings.value(key).value_or("(none)").toStdString(), value.toStdString());
    }
    EXPECT_TRUE(qs.contains(QStringLiteral("Settings/NewKey")));
    EXPECT_EQ(qs.value(QStringLiteral("Other/Rect")).toRect(), QRect(1, 2, 3, 4));
    EXPECT_EQ(qs.value(QStringLiteral("Other/List")).toStringList(), (QStringList{"x", "y"}));
    EXPECT_EQ(qs.status(), QSettings::NoError);
}

// A new file: made with its folder, in QSettings' form.
TEST(UserSettings, MakesTheFileAndItsFolder) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("Tessaly/Tessaly.conf"));
    UserSettings settings(path);
    ASSERT_TRUE(settings.setValue(QStringLiteral("Settings/Toolbar"), QStringLiteral("0")));
    ASSERT_TRUE(settings.setValue(QStringLiteral("Environment/Temp"), QStringLiteral("22")));
    ASSERT_TRUE(settings.setValue(QStringLiteral("Settings/TestStepFormat"), QStringLiteral("1.00")));
    EXPECT_EQ(contentsOf(path), "[Settings]\nToolbar=0\nTestStepFormat=1.00\n\n[Environment]\nTemp=22\n");
}

// A write the disk cannot take (a full disk, the file-size limit) leaves the
// file as it was and says so, naming the file and the cause: said once while
// the file cannot be written, and again once a write was made in between.
TEST(UserSettings, AWriteTheDiskCannotTakeLeavesTheFileWholeAndIsSaidOnce) {
    QTemporaryDir tmp;
    for (const tsl::test::FullDisk::Way way : tsl::test::FullDisk::kWays) {
        tsl::test::FullDisk disk(way, tmp.path());
        SCOPED_TRACE(disk.name());
        if (!disk.ok()) continue;
        const tsl::test::SettingsFolder folder(disk.folder());
        const QString path = UserSettings::programFile();
        ASSERT_TRUE(path.startsWith(disk.folder()));
        // A file of some size, as a user's grows, that a cut would show.
        UserSettings::Values values{{QStringLiteral("Settings/Toolbar"), QStringLiteral("1")}};
        for (int i = 0; i < 60; ++i)
            values.emplace_back(QStringLiteral("WrdProc/item%1.CHECKED").arg(i), QStringLiteral("True"));
        ASSERT_TRUE(tsl::platform::keepUserSettings(values).isEmpty());
        const QByteArray before = contentsOf(path);
        ASSERT_GT(before.size(), 1000);
        const QString said = QStringLiteral("Your settings were not saved.\r\n\r\nThe file %1 cannot be written: %2")
                                 .arg(path, disk.isFileSystem() ? QStringLiteral("the disk is full")
                                                                : QStringLiteral("the file would be larger than the "
                                                                                 "system allows"));
        QString first, second;
        disk.whileFull([&] {
            first = tsl::platform::keepUserSetting(QStringLiteral("Settings/Toolbar"), QStringLiteral("0"));
            second = tsl::platform::keepUserSettings(
                {{QStringLiteral("Environment/Temp"), QStringLiteral("21")}, {QStringLiteral("Environment/Humidity"), QStringLiteral("40")}});
        });
        EXPECT_EQ(first.toStdString(), said.toStdString());
        EXPECT_EQ(second.toStdString(), "");
        EXPECT_EQ(contentsOf(path), before);
        EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1)
            << "nothing left beside the file";
        // With room again: written; full again: said again.
        EXPECT_TRUE(tsl::platform::keepUserSetting(QStringLiteral("Settings/Toolbar"), QStringLiteral("0")).isEmpty());
        EXPECT_EQ(UserSettings().value(QStringLiteral("Settings/Toolbar")), "0");
        QString again;
        disk.whileFull([&] {
            again = tsl::platform::keepUserSetting(QStringLiteral("Settings/Toolbar"), QStringLiteral("1"));
        });
        EXPECT_EQ(again.toStdString(), said.toStdString());
        EXPECT_EQ(UserSettings().value(QStringLiteral("Settings/Toolbar")), "0");
        EXPECT_TRUE(tsl::platform::keepUserSetting(QStringLiteral("Settings/Toolbar"), QStringLiteral("1")).isEmpty());
    }
}

// A file that is there and cannot be read is not written over (the lines it
// holds would be lost), and says why.
TEST(UserSettings, AFileThatCannotBeReadIsNotWrittenOver) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("Tessaly.conf"));
    UserSettings settings(path);
    ASSERT_TRUE(settings.setValue(QStringLiteral("Settings/Toolbar"), QStringLiteral("1")));
    const QByteArray before = contentsOf(path);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0200), 0);
    {
        const tsl::test::WithoutRootsOverride asAnyAccount;
        ASSERT_TRUE(asAnyAccount.ok());
        EXPECT_FALSE(settings.setValue(QStringLiteral("Settings/Toolbar"), QStringLiteral("0")));
    }
    EXPECT_EQ(settings.error().toStdString(),
              QStringLiteral("The file %1 cannot be written: it cannot be read, and the lines it holds would be lost")
                  .arg(path)
                  .toStdString());
    ::chmod(QFile::encodeName(path).constData(), 0600);
    EXPECT_EQ(contentsOf(path), before);
}

// The program finds the user's settings where QSettings keeps those of the
// program's organisation and application, without making a QSettings (which
// reads its files as it is made): what QSettings wrote there is read, and a
// named pipe there is passed over at once, not waited for.
TEST(UserSettings, TheProgramsFileIsTheOneQSettingsKeepsAndANamedPipeThereIsNotWaitedFor) {
    QTemporaryDir folder;
    const tsl::test::SettingsFolder settings(folder.path());
    {
        QSettings qs;
        qs.setValue(QStringLiteral("Settings/TestStepFormat"), QStringLiteral("#1.00"));
        qs.sync();
        ASSERT_EQ(qs.status(), QSettings::NoError);
        EXPECT_EQ(UserSettings::programFile(), qs.fileName());
    }
    EXPECT_EQ(UserSettings().value(QStringLiteral("Settings/TestStepFormat")), QStringLiteral("#1.00"));
    const QString path = UserSettings::programFile();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    tsl::test::PipeDeadline deadline(path, 5);
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(UserSettings::programFile(), path);
    EXPECT_FALSE(UserSettings().value(QStringLiteral("Settings/TestStepFormat")));
    EXPECT_LT(took.elapsed(), 1000);
    tsl::platform::filesNotReadText();
}
