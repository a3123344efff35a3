// Which documents and addresses are handed to the desktop, and that nothing
// else ever is.
#include "platform/desktop_opener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tsl::platform;

namespace {

// Leaves a one-byte regular file at the path, so the opener's checks see an existing file and not
// a missing one. An ASSERT failure here returns from this helper only; the calling test goes on.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// The final extension decides, in any letter case: "setup.pdf.exe" and "page.html.desktop" are
// refused, and ".pdf" as a folder name in the path does not make "/docs/.pdf/run" a document.
TEST(DesktopOpener, DocumentAllowList) {
    const struct {
        const char* path;
        bool allowed;
    } cases[] = {
        {"/docs/manual.pdf", true},   {"/docs/Manual.PDF", true},    {"C:\\Docs\\proc.rtf", true},
        {"notes.txt", true},          {"a.odt", true},               {"b.doc", true},
        {"c.DocX", true},             {"d.htm", true},               {"e.HTML", true},
        {"tool.EXE", false},          {"run.sh", false},             {"lib.dll", false},
        {"archive.zip", false},       {"setup.pdf.exe", false},      {"noextension", false},
        {"", false},                  {"   ", false},                {"/docs/.pdf/run", false},
        {"script.bat", false},        {"page.html.desktop", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isOpenableDocument(QString::fromUtf8(c.path)), c.allowed) << c.path;
}

TEST(DesktopOpener, WebAddressAllowList) {
    const struct {
        const char* address;
        bool allowed;
    } cases[] = {
        {"https://example.com/procedure", true}, {"http://example.com", true},
        {"HTTPS://Example.com/x?y=1", true},     {"  https://example.com  ", true},
        {"ftp://example.com/file", false},       {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},          {"www.example.com", false},
        {"http://", false},                      {"", false},
        {"C:\\tools\\tool.exe", false},          {"mailto:someone@example.com", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isOpenableWebAddress(QString::fromUtf8(c.address)), c.allowed) << c.address;
}

// While the recorder lives, desktopOpener() returns it, so openDocument hands it the URL instead
// of the desktop. The URL is a local file URL that keeps the name's letter case.
TEST(DesktopOpener, OpensAnAllowedDocumentThroughTheDesktop) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("Procedure.PDF"));
    touch(pdf);
    RecordingDesktopOpener rec;
    EXPECT_EQ(openDocument(pdf), OpenResult::Opened);
    ASSERT_EQ(rec.opened.size(), 1);
    EXPECT_TRUE(rec.opened[0].isLocalFile());
    EXPECT_EQ(QFileInfo(rec.opened[0].toLocalFile()).fileName(), QStringLiteral("Procedure.PDF"));

    // The recorder reports that the desktop failed, and openDocument passes this on as Failed
    // rather than Opened.
    rec.succeed = false;
    EXPECT_EQ(openDocument(pdf), OpenResult::Failed);
}

TEST(DesktopOpener, RefusesAndNeverHandsOverOtherFiles) {
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("tool.EXE"));
    const QString sh = dir.filePath(QStringLiteral("run.sh"));
    touch(exe);
    touch(sh);
    // A document name that points to a program.
    const QString disguised = dir.filePath(QStringLiteral("manual.pdf"));
    // The link's name passes the extension list, but it leads to a script, and the test expects it
    // to be refused.
    ASSERT_TRUE(QFile::link(sh, disguised));
    // A folder with a document name.
    const QString folder = dir.filePath(QStringLiteral("folder.txt"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.txt")));

    RecordingDesktopOpener rec;
    EXPECT_EQ(openDocument(exe), OpenResult::Refused);
    EXPECT_EQ(openDocument(sh), OpenResult::Refused);
    EXPECT_EQ(openDocument(disguised), OpenResult::Refused);
    EXPECT_EQ(openDocument(folder), OpenResult::Refused);
    // A path that does not exist gives Missing, not Refused.
    EXPECT_EQ(openDocument(dir.filePath(QStringLiteral("missing.pdf"))), OpenResult::Missing);
    EXPECT_EQ(openWebAddress(QStringLiteral("file:///bin/sh")), OpenResult::Refused);
    // The recorder holding no URL shows that none of the refused or missing calls reached the
    // desktop.
    EXPECT_TRUE(rec.opened.isEmpty());
}

TEST(DesktopOpener, OpensAnHttpsAddress) {
    RecordingDesktopOpener rec;
    EXPECT_EQ(openWebAddress(QStringLiteral(" https://example.com/proc?id=7 ")), OpenResult::Opened);
    ASSERT_EQ(rec.opened.size(), 1);
    EXPECT_EQ(rec.opened[0], QUrl(QStringLiteral("https://example.com/proc?id=7")));
}

// The recorder puts itself in place when constructed and puts the previous opener back when it is
// destroyed at the end of the inner block.
TEST(DesktopOpener, TheRecorderRestoresTheRealOpener) {
    DesktopOpener* real = &desktopOpener();
    {
        RecordingDesktopOpener rec;
        EXPECT_EQ(&desktopOpener(), &rec);
    }
    EXPECT_EQ(&desktopOpener(), real);
}

} // namespace
