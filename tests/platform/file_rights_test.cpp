#include "platform/file_rights.h"

#include <gtest/gtest.h>

#include <QProcess>

using tsl::platform::shellWord;

// A command the administrator is told to run names the file as one word
// that the shell reads back as the very path, whatever it holds.
TEST(ShellWord, ThePathComesBackWholeFromTheShell) {
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {{"/srv/lab/tessaly.db", "/srv/lab/tessaly.db"},
                 {"/srv/Lab East/tessaly.db", "'/srv/Lab East/tessaly.db'"},
                 {"/srv/it's/db", "'/srv/it'\\''s/db'"},
                 {"/srv/$HOME;rm -rf x", "'/srv/$HOME;rm -rf x'"}};
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(shellWord(path), QString::fromUtf8(c.shown));
        QProcess sh;
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf %s ") + shellWord(path)});
        ASSERT_TRUE(sh.waitForFinished());
        EXPECT_EQ(QString::fromUtf8(sh.readAllStandardOutput()), path);
    }
}
