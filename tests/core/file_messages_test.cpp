// What the program says of files that are no files and of the database's
// files is said in the user's language, whole: a settings file that is a
// named pipe, a name chosen to write that is one, a data-source file that is
// one, the database moved while the program had it open, a file system that
// refuses the locks the program holds, and an account that may not write
// the database's files and folder, with the command that mends it all. No
// sentence of these messages is left in English in another language. With
// TESSALY_GRAB_DIR set, each is saved as a picture, in English and German.
#include "core/state.h"
#include "core/translation.h"
#include "dialog_check.h"
#include "not_a_file.h"
#include "platform/data_source.h"
#include "platform/database.h"
#include "platform/file_choice.h"
#include "platform/outside_file.h"
#include "platform/ui/prompters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace tsl;
using platform::MsgButtons;
using platform::MsgIcon;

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

// The beginnings of the English sentences these messages are made of: none
// may stand in a message of another language.
const char* const kEnglish[] = {
    "is not read",       "not a file",          "a named pipe",        "a link to",
    "nothing is written", "Choose the name",    "The data-source file", "The data sources it defines",
    "Nothing was written", "is no longer there", "Close the program",    "The file system of",
    "refuses open-file",  "one program at a time", "This account",     "may not write",
    "where the files beside", "is not in the group", "mends it all",    "never remove",
};

struct Message {
    const char* name;
    std::function<QString()> make;
};

} // namespace

TEST(FileMessages, AreSaidWholeInTheUsersLanguage) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString pipe = folder.filePath(QStringLiteral("quorvin.ini"));
    ASSERT_TRUE(tsl::test::makeNotAFile(tsl::test::kNotAFiles[0], pipe));
    const QString pdf = folder.filePath(QStringLiteral("certificate.pdf"));
    ASSERT_EQ(::symlink(QFile::encodeName(pipe).constData(), QFile::encodeName(pdf).constData()), 0);
    EnvGuard user("ODBCINI"), system("ODBCSYSINI");
    qputenv("ODBCINI", QFile::encodeName(pipe));
    qputenv("ODBCSYSINI", QFile::encodeName(folder.filePath(QStringLiteral("none"))));

    const Message messages[] = {
        {"file-not-read",
         [&] { return platform::outsideReadRefusal(pipe, platform::readOutsideFile(pipe, platform::kSettingsFileBound)); }},
        {"data-source-file-not-read", [&] { return platform::unreadableDataSourceFilesText(&core::Translate); }},
        {"no-file-to-write", [&] { return platform::refusalToWrite(pdf, QDir::toNativeSeparators(pdf)); }},
        {"database-moved",
         [&] {
             const QString file = folder.filePath(QStringLiteral("lab.db"));
             QFile::remove(file);
             auto db = platform::Database::openSqliteFile(file, true);
             db->exec(QStringLiteral("CREATE TABLE zv.t (a TEXT)"));
             QDir().mkpath(folder.filePath(QStringLiteral("moved")));
             std::rename(QFile::encodeName(file).constData(),
                         QFile::encodeName(folder.filePath(QStringLiteral("moved/lab.db"))).constData());
             QString said;
             try {
                 db->exec(QStringLiteral("INSERT INTO zv.t VALUES ('x')"));
             } catch (const platform::DbException& e) {
                 said = e.message();
             }
             std::rename(QFile::encodeName(folder.filePath(QStringLiteral("moved/lab.db"))).constData(),
                         QFile::encodeName(file).constData());
             return said;
         }},
        {"process-locks",
         [&] {
             const QString file = folder.filePath(QStringLiteral("network.db"));
             QFile::remove(file);
             platform::Database::refuseOpenFileDescriptionLocks([&](const QString& n) { return n.startsWith(file); });
             auto db = platform::Database::openSqliteFile(file, true);
             platform::Database::refuseOpenFileDescriptionLocks({});
             return db->sqliteLockNotice(&core::Translate);
         }},
        {"account-may-not-write",
         [&] {
             platform::ReadOnlyCause c;
             c.kind = platform::ReadOnlyCause::Kind::SideFile;
             c.account = QStringLiteral("tmiller");
             c.database = QStringLiteral("/srv/lab/tessaly.db");
             c.path = QStringLiteral("/srv/lab/tessaly.db-shm");
             c.owner = QStringLiteral("jsmith");
             c.group = QStringLiteral("lab");
             c.mode = QStringLiteral("rw-r-----");
             c.keptOldRights = true;
             c.databaseMode = QStringLiteral("rw-rw----");
             c.databaseOctal = QStringLiteral("660");
             c.sideFiles = {{QStringLiteral("/srv/lab/tessaly.db-shm"), QStringLiteral("jsmith"), QStringLiteral("lab"),
                             QStringLiteral("rw-r-----"), true},
                            {QStringLiteral("/srv/lab/tessaly.db-wal"), QStringLiteral("jsmith"), QStringLiteral("lab"),
                             QStringLiteral("rw-r-----"), true}};
             c.folder = platform::ReadOnlyCause::Item{QStringLiteral("/srv/lab"), QStringLiteral("root"),
                                                      QStringLiteral("lab"), QStringLiteral("rwxr-s---"), 02750, false};
             c.folderOnceSideFilesGone = true;
             c.laboratoryGroup = QStringLiteral("lab");
             return core::Translate(QStringLiteral("The database can only be read: saving is refused until this "
                                                   "account may write it. ccc"))
                 .replace(QLatin1String("ccc"), platform::readOnlyCauseText(c, &core::Translate));
         }},
    };

    for (const tsl::test::Language& l : tsl::test::kLanguages) {
        SCOPED_TRACE(l.name);
        core::resetState();
        tsl::test::switchTo(l);
        for (const Message& m : messages) {
            SCOPED_TRACE(m.name);
            const QString text = m.make();
            ASSERT_FALSE(text.isEmpty());
            if (l.column != 0)
                for (const char* english : kEnglish)
                    EXPECT_FALSE(text.contains(QLatin1String(english))) << english << " in: " << text.toStdString();
            if (l.column == 0 || l.column == 4)
                tsl::test::grabMessage({text, core::Translate(QStringLiteral("Notice")), MsgIcon::Exclamation,
                                        MsgButtons::OK},
                                       QString::fromLatin1(m.name), l);
        }
    }
    tsl::test::switchTo(tsl::test::kLanguages[0]);
    core::resetState();
}
