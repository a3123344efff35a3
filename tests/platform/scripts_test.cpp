// The commands of the README, run with stand-ins for the package install, the
// build tool and the two programs, which record how they were called.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary tree holding copies of the real demo and build scripts, plus
// bash stubs that append one line describing their call to the file named by STUB_LOG; run() reads
// those lines back as Run::calls, in the order the calls were made.
class ScriptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath("scripts");
        QDir(root.path()).mkpath("build/bin");
        QDir(root.path()).mkpath("tools");
        for (const char* name : {"demo", "build"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(TESSALY_SOURCE_DIR "/scripts/") + name, path("scripts/") + name));
        stub("scripts/setup", "echo setup >> \"$STUB_LOG\"");
        // The stub touches its third argument: in "create --sqlite FILE --demo" that is FILE, so
        // the database file exists after the first demo run, and a later run in the same test
        // finds it and makes no create call.
        stub("build/bin/tessaly-db", "echo \"tessaly-db $*\" >> \"$STUB_LOG\"; touch \"$3\"");
        stub("build/bin/tessaly", "echo \"tessaly $*\" >> \"$STUB_LOG\"");
        stub("tools/cmake", "echo \"cmake $*\" >> \"$STUB_LOG\"");
        QFile(path("build/build.ninja")).open(QIODevice::WriteOnly);
    }

    QString path(const QString& rel) const { return root.filePath(rel); }

    // Truncate lets a later stub replace a copied script, as standInBuild does with scripts/build.
    // Only the owner's execute bit is added, which is enough because the test process owns the
    // files.
    void stub(const QString& rel, const QByteArray& body) {
        QFile f(path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/usr/bin/env bash\n" + body + "\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }

    // code stays -1 when the script does not finish within 30 seconds; calls skips empty lines, so
    // a run with no stub calls yields an empty list.
    struct Run {
        int code = -1;
        QString err;
        QStringList calls;
    };
    // Runs a script of the temporary tree; `display` empty means none.
    Run run(const QString& script, const QStringList& args, const QString& display,
            const QMap<QString, QString>& extra = {}) {
        // The log is removed first so that calls holds only this run's lines; otherwise a second
        // run in one test would also list the first run's calls.
        QFile::remove(path("log"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The caller's display and TESSALY_ settings are removed so the host environment cannot
        // change what the scripts do; DISPLAY is set again only when `display` is not empty, and
        // `extra` is applied last, so it can override any of these values.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        for (const char* v : {"TESSALY_DEMO_USER", "TESSALY_DEMO_PASSWORD", "TESSALY_JOBS", "TESSALY_BUILD_TYPE"})
            env.remove(v);
        if (!display.isEmpty()) env.insert("DISPLAY", display);
        env.insert("STUB_LOG", path("log"));
        env.insert("HOME", path("home"));
        env.insert("TESSALY_DEMO_DIR", path("demo"));
        env.insert("TESSALY_BUILD_DIR", path("build"));
        // tools comes first on PATH, so a script that calls cmake reaches the stub rather than a
        // cmake installed on the system.
        env.insert("PATH", path("tools") + ":" + env.value("PATH"));
        for (auto it = extra.begin(); it != extra.end(); ++it) env.insert(it.key(), it.value());
        QProcess p;
        p.setProcessEnvironment(env);
        // The script is run through bash, so it runs even though the copied scripts' execute bits
        // are never checked here.
        p.start("bash", QStringList{path(script)} + args);
        Run r;
        if (!p.waitForFinished(30000)) return r;
        r.code = p.exitCode();
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        QFile log(path("log"));
        if (log.open(QIODevice::ReadOnly))
            r.calls = QString::fromLocal8Bit(log.readAll()).split('\n', Qt::SkipEmptyParts);
        return r;
    }
    // The demo with the build stood in for.
    void standInBuild() { stub("scripts/build", "echo \"build $*\" >> \"$STUB_LOG\""); }

    QTemporaryDir root;
};

TEST_F(ScriptsTest, DemoWithoutADisplaySaysSoBeforeBuilding) {
    standInBuild();
    const Run r = run("scripts/demo", {}, QString());
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("No display is available")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("xvfb-run")) << r.err.toStdString();
    // Only the setup stub ran: the script stopped before calling build or tessaly-db.
    EXPECT_EQ(r.calls, QStringList{"setup"});   // nothing built, nothing made
    EXPECT_FALSE(QFile::exists(path("demo/tessaly-demo.db")));
}

TEST_F(ScriptsTest, DemoBuildsOnlyWhatItRunsAndLogsOnAsTheChosenAccount) {
    standInBuild();
    Run r = run("scripts/demo", {}, ":99");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    ASSERT_EQ(r.calls.size(), 4) << r.calls.join(" | ").toStdString();
    EXPECT_EQ(r.calls[0], "setup");
    EXPECT_EQ(r.calls[1], "build tessaly tessaly-db tessaly_data");
    EXPECT_TRUE(r.calls[2].startsWith("tessaly-db create --sqlite " + path("demo/tessaly-demo.db") + " --demo"));
    EXPECT_EQ(r.calls[3], "tessaly -l dsn=TessalyDemo;uid=super;pwd=super");

    // The database is made once; another account logs on with its own name as password.
    r = run("scripts/demo", {}, ":99", {{"TESSALY_DEMO_USER", "tech"}});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.calls, (QStringList{"setup", "build tessaly tessaly-db tessaly_data",
                                    "tessaly -l dsn=TessalyDemo;uid=tech;pwd=tech"}));
}

// The demo's database made again (its file removed): the data source that
// the first one wrote names the same file and stays, since tessaly-db never
// replaces a data source.
TEST_F(ScriptsTest, ADemoDatabaseMadeAgainKeepsItsDataSource) {
    standInBuild();
    Run r = run("scripts/demo", {}, ":99");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    ASSERT_EQ(r.calls.size(), 4) << r.calls.join(" | ").toStdString();
    // On the first run the create call also names the data source and the odbc.ini file to write
    // it into.
    EXPECT_EQ(r.calls[2], "tessaly-db create --sqlite " + path("demo/tessaly-demo.db") +
                              " --demo --own-tables --dsn TessalyDemo --odbcini " + path("demo/odbc.ini"));
    {
        // The tessaly-db stub writes no odbc.ini, so the test writes one that names TessalyDemo
        // and the database file; the second create call then omits --dsn and --odbcini.
        QFile ini(path("demo/odbc.ini"));   // as the real command writes it
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[ODBC Data Sources]\nTessalyDemo=SQLite3\n[TessalyDemo]\nDriver=SQLite3\nDatabase=" +
                  path("demo/tessaly-demo.db").toUtf8() + "\n");
    }
    ASSERT_TRUE(QFile::remove(path("demo/tessaly-demo.db")));
    r = run("scripts/demo", {}, ":99");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    ASSERT_EQ(r.calls.size(), 4) << r.calls.join(" | ").toStdString();
    EXPECT_EQ(r.calls[2], "tessaly-db create --sqlite " + path("demo/tessaly-demo.db") + " --demo --own-tables");
    EXPECT_EQ(r.calls[3], "tessaly -l dsn=TessalyDemo;uid=super;pwd=super");
}

// The shipped reports in the demo's folder follow the build; a report edited
// in the folder stays as edited.
TEST_F(ScriptsTest, TheDemosShippedReportsFollowTheBuildAndAnEditedOneStays) {
    standInBuild();
    QDir(root.path()).mkpath("build/bin/reports");
    auto write = [&](const QString& rel, const QByteArray& text) {
        QFile f(path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    auto read = [&](const QString& rel) {
        QFile f(path(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    write("build/bin/reports/rt_Certificate.rpt", "certificate 1");
    write("build/bin/reports/AssetList.rpt", "asset list 1");
    ASSERT_EQ(run("scripts/demo", {}, ":99").code, 0);
    EXPECT_EQ(read("demo/reports/rt_Certificate.rpt"), "certificate 1");
    EXPECT_EQ(read("demo/reports/AssetList.rpt"), "asset list 1");

    // A new build ships new reports; the laboratory edited its asset list.
    write("build/bin/reports/rt_Certificate.rpt", "certificate 2");
    write("build/bin/reports/AssetList.rpt", "asset list 2");
    // The folder's copy now differs from what the first build shipped. The script keeps it and
    // names its path on stderr, while the unedited certificate report is replaced by the new one.
    write("demo/reports/AssetList.rpt", "our own asset list");
    const Run r = run("scripts/demo", {}, ":99");
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(read("demo/reports/rt_Certificate.rpt"), "certificate 2");
    EXPECT_EQ(read("demo/reports/AssetList.rpt"), "our own asset list");
    EXPECT_TRUE(r.err.contains(path("demo/reports/AssetList.rpt"))) << r.err.toStdString();
}

TEST_F(ScriptsTest, DemoSaysTheFirstBuildTakesAWhile) {
    // The stand-in build makes the program, as a real first build would.
    QFile::remove(path("build/bin/tessaly"));
    stub("scripts/build", "echo \"build $*\" >> \"$STUB_LOG\"; "
                          "printf '#!/usr/bin/env bash\\necho \"tessaly $*\" >> \"$STUB_LOG\"\\n' > \"$TESSALY_BUILD_DIR/bin/tessaly\"; "
                          "chmod +x \"$TESSALY_BUILD_DIR/bin/tessaly\"");
    Run r = run("scripts/demo", {}, ":99");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Building Tessaly for the first time")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QRegularExpression("takes about \\d+ minutes"))) << r.err.toStdString();
    EXPECT_EQ(r.calls.last(), "tessaly -l dsn=TessalyDemo;uid=super;pwd=super");
    // Built once: the next run says nothing of it.
    r = run("scripts/demo", {}, ":99");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("first time")) << r.err.toStdString();
}

TEST_F(ScriptsTest, BuildMakesTheNamedTargetsOrEverything) {
    // TESSALY_JOBS becomes "-j 3". The named targets follow "--target", and with no arguments no
    // --target is passed at all.
    Run r = run("scripts/build", {"tessaly", "tessaly-db"}, QString(), {{"TESSALY_JOBS", "3"}});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.calls, QStringList{"cmake --build " + path("build") + " -j 3 --target tessaly tessaly-db"});
    r = run("scripts/build", {}, QString(), {{"TESSALY_JOBS", "3"}});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.calls, QStringList{"cmake --build " + path("build") + " -j 3"});
}

// The README tells what the commands read and how to start the program on a
// data source of one's own.
TEST(Readme, NamesEveryVariableOfTheScriptsAndTheLogInString) {
    // A file that cannot be opened is reported by EXPECT, not ASSERT, and reads as an empty
    // string, so the other checks still run.
    auto text = [](const char* rel) {
        QFile f(QStringLiteral(TESSALY_SOURCE_DIR "/") + rel);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << rel;
        return QString::fromUtf8(f.readAll());
    };
    const QString readme = text("README.md");
    // Only the braced form ${TESSALY_...} is matched. A variable a script writes as $TESSALY_X
    // without braces is not collected, so the README is not checked for it.
    static const QRegularExpression variable(QStringLiteral("\\$\\{(TESSALY_[A-Z_]+)"));
    QStringList read;
    for (const char* script : {"scripts/demo", "scripts/build", "scripts/test"})
        for (const auto& m : variable.globalMatch(text(script))) read << m.captured(1);
    read.removeAll("TESSALY_TEST_PG");   // set by the test command itself
    read.removeDuplicates();
    EXPECT_FALSE(read.isEmpty());
    // Each collected name must appear in the README inside backticks; a bare mention without them
    // does not count.
    for (const QString& v : read) EXPECT_TRUE(readme.contains("`" + v + "`")) << v.toStdString();
    EXPECT_TRUE(readme.contains("tessaly -l \"dsn=")) << "how to start on one's own data source";
}

} // namespace
