#include "platform/ini_file.h"

#include "file_size_limit.h"
#include "full_file_system.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using tsl::platform::IniFile;

namespace {
QByteArray readAll(const QString& p) {
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
void writeAll(const QString& p, const QByteArray& b) {
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(b);
}
} // namespace

TEST(IniFile, HandEditedFileSurvivesWriteExceptChangedLine) {
    QTemporaryDir dir;
    const QString p = dir.filePath("quorvin.ini");
    const QByteArray before =
        "; Quorvin settings, edited by hand\r\n"
        "[Startup]\r\n"
        "pass100 = 1   \r\n"
        "; the report folder\r\n"
        "Report_Dir=C:\\reports\r\n"
        "\r\n"
        "[TSL]\r\n"
        "Language=French\r\n";
    writeAll(p, before);
    IniFile ini(p);
    ASSERT_TRUE(ini.write("startup", "REPORT_DIR", "/srv/reports"));
    QByteArray expected = before;
    expected.replace("Report_Dir=C:\\reports", "REPORT_DIR=/srv/reports");
    EXPECT_EQ(readAll(p), expected);
}

TEST(IniFile, WritesKeepTheLineEndsOfTheFile) {
    QTemporaryDir dir;
    const QString p = dir.filePath("quorvin.ini");
    const struct {
        const char* name;
        QByteArray before;
        QByteArray after;   // after: TSL/language changed, startup/pass100 added, RHT/x added
    } cases[] = {
        {"CR LF", "[startup]\r\nreport_dir=R\r\n[TSL]\r\nlanguage=english\r\n",
         "[startup]\r\nreport_dir=R\r\npass100=1\r\n[TSL]\r\nlanguage=french\r\n[RHT]\r\nx=1\r\n"},
        {"CR LF, last line unended", "[startup]\r\nreport_dir=R\r\n[TSL]\r\nlanguage=english",
         "[startup]\r\nreport_dir=R\r\npass100=1\r\n[TSL]\r\nlanguage=french\r\n[RHT]\r\nx=1\r\n"},
        // Mostly CR LF, one line ended by LF alone: every line keeps its own end.
        {"mixed", "; edited here\n[startup]\r\nreport_dir=R\r\n[TSL]\r\nlanguage=english\r\n",
         "; edited here\n[startup]\r\nreport_dir=R\r\npass100=1\r\n[TSL]\r\nlanguage=french\r\n[RHT]\r\nx=1\r\n"},
        {"LF", "[startup]\nreport_dir=R\n[TSL]\nlanguage=english\n",
         "[startup]\nreport_dir=R\npass100=1\n[TSL]\nlanguage=french\n[RHT]\nx=1\n"},
    };
    for (const auto& c : cases) {
        writeAll(p, c.before);
        IniFile ini(p);
        ASSERT_TRUE(ini.write("tsl", "language", "french"));
        ASSERT_TRUE(ini.write("startup", "pass100", "1"));
        ASSERT_TRUE(ini.write("RHT", "x", "1"));
        EXPECT_EQ(readAll(p), c.after) << c.name;
        EXPECT_EQ(ini.read("TSL", "language"), "french") << c.name;
    }
}

TEST(IniFile, NewKeyGoesAfterLastKeyOfItsSectionAndNewSectionAtEnd) {
    QTemporaryDir dir;
    const QString p = dir.filePath("a.ini");
    writeAll(p, "[a]\nx=1\n\n; next\n[b]\ny=2\n");
    IniFile ini(p);
    ASSERT_TRUE(ini.write("A", "z", "3"));
    ASSERT_TRUE(ini.write("c", "k", "v"));
    EXPECT_EQ(readAll(p), QByteArray("[a]\nx=1\nz=3\n\n; next\n[b]\ny=2\n[c]\nk=v\n"));
}

TEST(IniFile, ReadsWithoutCaseTrimsQuotesAndLimitsLength) {
    QTemporaryDir dir;
    const QString p = dir.filePath("a.ini");
    writeAll(p, "[Database]\nDB_Login = \"dsn=x;uid=y\"\nlong=" + QByteArray(300, 'x') + "\n;k=commented\n");
    IniFile ini(p);
    EXPECT_EQ(ini.read("database", "db_login"), "dsn=x;uid=y");
    EXPECT_EQ(ini.read("database", "long").size(), 254);
    EXPECT_EQ(ini.read("database", ";k", "d"), "d");
    EXPECT_EQ(ini.read("database", "missing", "def"), "def");
    EXPECT_EQ(ini.read("nosection", "x", "def"), "def");
    IniFile none(dir.filePath("none.ini"));
    EXPECT_EQ(none.read("a", "b", "dflt"), "dflt");
}

TEST(IniFile, WriteCreatesMissingFile) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath("new.ini"));
    ASSERT_TRUE(ini.write("TSL", "language", "English"));
    EXPECT_EQ(ini.read("tsl", "LANGUAGE"), "English");
}

// A file saved in UTF-8 (as every editor here writes, and as the README's
// examples are) reads as written; a file of a Windows-era tool in
// Windows-1252 still reads, line by line where its bytes are not UTF-8.
// What the program writes is UTF-8, a new file's lines ending in LF.
TEST(IniFile, ReadsUtf8AndWindows1252AndWritesUtf8WithLf) {
    QTemporaryDir dir;
    const QString p = dir.filePath("quorvin.ini");
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"UTF-8", "[TSL]\nLanguage=espa\xc3\xb1ol\n[Labor N\xc3\xb6rd]\nDatabase=/srv/b\xc3\xbcro.db\n"},
        {"UTF-8 with a byte-order mark", "\xef\xbb\xbf[TSL]\r\nLanguage=espa\xc3\xb1ol\r\n[Labor N\xc3\xb6rd]\r\n"
                                         "Database=/srv/b\xc3\xbcro.db\r\n"},
        {"Windows-1252", "[TSL]\r\nLanguage=espa\xf1ol\r\n[Labor N\xf6rd]\r\nDatabase=/srv/b\xfcro.db\r\n"},
    };
    for (const auto& f : files) {
        writeAll(p, f.bytes);
        IniFile ini(p);
        EXPECT_EQ(ini.read("tsl", "language"), QString::fromUtf8("español")) << f.name;
        EXPECT_TRUE(ini.sections().contains(QString::fromUtf8("Labor Nörd"))) << f.name;
        // Sections compare without case beyond ASCII too.
        EXPECT_EQ(ini.read(QString::fromUtf8("LABOR NÖRD"), "database"), QString::fromUtf8("/srv/büro.db")) << f.name;
        // A line the program adds is UTF-8; the lines it did not touch keep
        // their bytes.
        ASSERT_TRUE(ini.write("TSL", "Workstation", QString::fromUtf8("Prüfplatz")));
        const QByteArray after = readAll(p);
        EXPECT_TRUE(after.contains("Workstation=Pr\xc3\xbc" "fplatz")) << f.name;
        EXPECT_TRUE(after.startsWith(f.bytes.left(f.bytes.indexOf("Language")))) << f.name;
        EXPECT_EQ(ini.read("tsl", "workstation"), QString::fromUtf8("Prüfplatz")) << f.name;
        EXPECT_EQ(ini.read("tsl", "language"), QString::fromUtf8("español")) << f.name;
    }
    const QString fresh = dir.filePath("odbc.ini");
    IniFile odbc(fresh);
    ASSERT_TRUE(odbc.write(QString::fromUtf8("Labor Süd"), "Database", QString::fromUtf8("/srv/süd.db")));
    EXPECT_EQ(readAll(fresh), QByteArray("[Labor S\xc3\xbc" "d]\nDatabase=/srv/s\xc3\xbc" "d.db\n"));
}

// find tells a key that is missing from one written empty.
TEST(IniFile, FindTellsAMissingKeyFromAnEmptyOne) {
    QTemporaryDir dir;
    const QString p = dir.filePath("a.ini");
    writeAll(p, "[a]\nempty=\n");
    IniFile ini(p);
    EXPECT_EQ(ini.find("A", "EMPTY"), std::optional<QString>(QString()));
    EXPECT_EQ(ini.find("a", "missing"), std::nullopt);
    EXPECT_EQ(IniFile(dir.filePath("none.ini")).find("a", "empty"), std::nullopt);
}

// Settings written on a full disk (here a file-size limit): the file keeps
// every line it had, and the write says so, naming the file and the cause.
TEST(IniFile, AWriteOnAFullDiskLeavesTheFileWholeAndSaysWhy) {
    QTemporaryDir dir;
    const QString p = dir.filePath("quorvin.ini");
    QByteArray before = "[startup]\r\nreport_dir=/srv/reports\r\nreport_row_limit=5000\r\n[TSL]\r\n";
    for (int i = 0; before.size() < 3000; ++i) before += "note" + QByteArray::number(i) + "=a line of its own\r\n";
    writeAll(p, before);
    IniFile ini(p);
    {
        const tsl::test::FileSizeLimit full(1000);
        EXPECT_FALSE(ini.write("TSL", "Language", "deutsch"));
    }
    EXPECT_EQ(ini.error(),
              QStringLiteral("The file %1 cannot be written: the file would be larger than the system allows").arg(p));
    EXPECT_EQ(readAll(p), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("quorvin.ini")});
    // With room again.
    EXPECT_TRUE(ini.write("TSL", "Language", "deutsch"));
    EXPECT_TRUE(ini.error().isEmpty());
    EXPECT_EQ(ini.read("startup", "report_row_limit"), "5000");
    EXPECT_EQ(ini.read("TSL", "Language"), "deutsch");
}

// A settings file that is there but cannot be read is not written over with
// the one line the program changes: its other lines would be lost.
TEST(IniFile, AFileThatCannotBeReadIsNotWrittenOver) {
    QTemporaryDir dir;
    const QString p = dir.filePath("odbc.ini");
    const QByteArray before = "[lab]\nDriver=SQLite3\nDatabase=/srv/lab.db\n";
    writeAll(p, before);
    ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0200), 0);
    IniFile ini(p);
    {
        const tsl::test::WithoutRootsOverride asAUser;
        ASSERT_TRUE(asAUser.ok());
        EXPECT_FALSE(ini.write("ODBC Data Sources", "other", "SQLite3"));
    }
    EXPECT_EQ(ini.error(), QStringLiteral("The file %1 cannot be written: it cannot be read, and the lines it holds "
                                          "would be lost")
                               .arg(p));
    EXPECT_EQ(readAll(p), before);
}
