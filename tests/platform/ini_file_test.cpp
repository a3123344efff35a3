#include "platform/ini_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
