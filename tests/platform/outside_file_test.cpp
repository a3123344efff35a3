// The settings and data-source files are read only when they are regular
// files of a bounded size, without waiting: a named pipe, a link to
// /dev/zero, a sparse file of 1 GB and a folder under the name of
// quorvin.ini, of the user's settings or of a data-source file are passed
// over within a second and named, with why, in the sentence the program
// says; a change is not written over them. A plain file next to them still
// reads.
#include "platform/data_source.h"
#include "platform/database.h"
#include "platform/ini_file.h"
#include "platform/outside_file.h"
#include "platform/text_lines.h"
#include "platform/user_settings.h"

#include "not_a_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace tsl::platform;
using tsl::test::kNotAFiles;
using tsl::test::NotAFile;

namespace {

class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {}
    ~EnvGuard() {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A reader of one of the files, as the program reads it: what it found of
// the value the file would give, if anything.
struct Reader {
    const char* file;
    std::function<QString(const QString& path)> read;
};
const Reader kReaders[] = {
    {"quorvin.ini",
     [](const QString& path) { return IniFile(path).find(QStringLiteral("TSL"), QStringLiteral("Language")).value_or(QString()); }},
    {"the user's settings",
     [](const QString& path) { return UserSettings(path).value(QStringLiteral("Settings/TestStepFormat")).value_or(QString()); }},
    {"a data-source file ($ODBCINI)",
     [](const QString& path) {
         EnvGuard user("ODBCINI"), system("ODBCSYSINI");
         qputenv("ODBCINI", QFile::encodeName(path));
         qputenv("ODBCSYSINI", QFile::encodeName(QFileInfo(path).absolutePath() + QStringLiteral("/none")));
         const auto ds = findDataSource(QStringLiteral("Lab"));
         return ds ? ds->database : QString();
     }},
};

} // namespace

TEST(OutsideFiles, WhatIsNoFileIsPassedOverAtOnceAndNamed) {
    for (const Reader& reader : kReaders) {
        for (const NotAFile& n : kNotAFiles) {
            SCOPED_TRACE(std::string(reader.file) + " that is " + n.name);
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("settings.ini"));
            ASSERT_TRUE(tsl::test::makeNotAFile(n, path));
            filesNotReadText();   // nothing said before
            QString found;
            QElapsedTimer took;
            took.start();
            {
                tsl::test::PipeDeadline deadline(path, 5);
                found = reader.read(path);
            }
            EXPECT_LT(took.elapsed(), 1000);
            EXPECT_TRUE(found.isEmpty());
            EXPECT_EQ(filesNotReadText(), tsl::test::notReadSentence(n, path));
            // Said once.
            reader.read(path);
            EXPECT_TRUE(filesNotReadText().isEmpty());
        }
        // A file under the name reads, and nothing is said of it.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        put(path, "[TSL]\nLanguage=german\n[Settings]\nTestStepFormat=#1.00\n[Lab]\nDriver=SQLite3\nDatabase=/x.db\n");
        EXPECT_FALSE(reader.read(path).isEmpty()) << reader.file;
        EXPECT_TRUE(filesNotReadText().isEmpty());
    }
}

// A data source looked for in a file that is no file: the log-on's sentence
// names that file and why, the database layer's refusal too.
TEST(OutsideFiles, ADataSourceFileThatIsNoFileIsNamedWhereTheDataSourceIsNotFound) {
    for (const NotAFile& n : kNotAFiles) {
        SCOPED_TRACE(n.name);
        QTemporaryDir dir;
        EnvGuard user("ODBCINI"), system("ODBCSYSINI");
        const QString path = dir.filePath(QStringLiteral("odbc.ini"));
        ASSERT_TRUE(tsl::test::makeNotAFile(n, path));
        qputenv("ODBCINI", QFile::encodeName(path));
        qputenv("ODBCSYSINI", QFile::encodeName(dir.filePath(QStringLiteral("none"))));
        const QString expected = QStringLiteral("The data-source file %1 is not read: %2. The data sources it defines "
                                                "are not found.")
                                     .arg(tsl::test::notAFileNamed(n, path), tsl::test::notAFileReason(n));
        EXPECT_EQ(unreadableDataSourceFilesText(), expected);
        QElapsedTimer took;
        took.start();
        tsl::test::PipeDeadline deadline(path, 5);
        try {
            Database::open(QStringLiteral("Lab"), QStringLiteral("tech"), QStringLiteral("tech"));
            ADD_FAILURE() << "opened";
        } catch (const DbException& e) {
            EXPECT_EQ(e.kind(), DbException::Kind::Unreachable);
            EXPECT_TRUE(e.message().contains(expected)) << e.message().toStdString();
        }
        EXPECT_LT(took.elapsed(), 1000);
        filesNotReadText();
    }
}

// A change is not written over what is no file: the named pipe stays a
// named pipe, the folder a folder, the link a link, and the refusal says why.
TEST(OutsideFiles, AChangeIsNotWrittenOverWhatIsNoFile) {
    for (const NotAFile& n : kNotAFiles) {
        SCOPED_TRACE(n.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quorvin.ini"));
        ASSERT_TRUE(tsl::test::makeNotAFile(n, path));
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &before), 0);
        IniFile ini(path);
        tsl::test::PipeDeadline deadline(path, 5);
        EXPECT_FALSE(ini.write(QStringLiteral("TSL"), QStringLiteral("Language"), QStringLiteral("german")));
        EXPECT_EQ(ini.error(), QStringLiteral("The file %1 cannot be written: %2").arg(path, tsl::test::notAFileReason(n)));
        UserSettings settings(path);
        EXPECT_FALSE(settings.setValue(QStringLiteral("Settings/Toolbar"), QStringLiteral("0")));
        EXPECT_EQ(settings.error(), ini.error());
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
    }
}
