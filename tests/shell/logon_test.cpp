#include "shell/ui/logon.h"

#include "core/command_line.h"
#include "core/field_set.h"
#include "core/lookups.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/translation.h"
#include "db_fixture.h"
#include "dialog_check.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "qt_print.h"
#include "platform/data_source.h"
#include "schema/standin.h"
#include "shell/program_end.h"
#include "shell/ui/main_window.h"
#include "shell/ui/schema_ui.h"
#include "shell/ui/session_helpers.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QToolButton>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

using namespace tsl;
using platform::MsgAnswer;
using platform::ScriptedPrompter;

namespace {

// Root reads every file whatever its mode (its capability to pass by the
// read rights): this thread gives it up, or takes it back. Nothing to do for
// another account.
bool readAnyFile(bool on) {
    if (::geteuid() != 0) return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    const unsigned bit = 1u << CAP_DAC_READ_SEARCH;
    data[0].effective = on ? data[0].effective | bit : data[0].effective & ~bit;
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Root reads and writes every file whatever its mode and enters every
// folder (its capabilities to pass by the read and search rights and to
// override file modes): this thread gives both up, or takes them back, so
// that it meets the rights as another account does. Nothing to do for
// another account.
bool rootPassesRights(bool on) {
    if (::geteuid() != 0) return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    const unsigned bits = (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_DAC_OVERRIDE);
    data[0].effective = on ? data[0].effective | bits : data[0].effective & ~bits;
    return ::syscall(SYS_capset, &header, data) == 0;
}

struct LoginCase {
    const char* text;
    const char* dsn;
    const char* user;
    const char* password;
};

TEST(ParseLoginString, ItemsBlanksOverridesAndCase) {
    const LoginCase cases[] = {
        {"dsn=Lab;uid=Tech;pwd=Secret", "lab", "tech", "Secret"},
        {"DSN = Lab ; UID= tech ;PWD =MiXeD", "lab", "tech", "MiXeD"},
        {"dsn=lab;uid=a;uid=b;pwd=1;pwd=2", "lab", "b", "2"},
        {"dsn=lab;uid=only", "lab", "only", "(kept)"},
        {"uid=x;dsn=lab", "(kept)", "(kept)", "(kept)"},   // the data source is read from the first item only
        {"dsn=lab;uid=u pwd=p", "lab", "u pwd=p", "u pwd=p"},   // one item holding both keys sets both
        {"lab", "(kept)", "(kept)", "(kept)"},
    };
    for (const auto& c : cases) {
        auto& s = core::session();
        s.LoginDSN = "(kept)";
        s.LoginUser = "(kept)";
        s.LoginPassword = "(kept)";
        shell::ParseLoginString(c.text);
        EXPECT_EQ(s.LoginDSN, c.dsn) << c.text;
        EXPECT_EQ(s.LoginUser, c.user) << c.text;
        EXPECT_EQ(s.LoginPassword, c.password) << c.text;
    }
}

// The arguments as the system hands them over (a shell has taken its own
// quotes away): each is whole, whatever blank, "-" or double quote it holds.
TEST(ParseLoginString, CommandLineSwitch) {
    const std::pair<QStringList, const char*> cases[] = {
        {{"-l", "dsn=lab;uid=tech;pwd=tech"}, "dsn=lab;uid=tech;pwd=tech"},
        {{"-L", "dsn=lab;uid=tech;pwd=tech", "-ds=,"}, "dsn=lab;uid=tech;pwd=tech"},   // the next switch ends it
        // A "-" inside the switch's own argument is its own.
        {{"-l", "dsn=my-lab;uid=tech"}, "dsn=my-lab;uid=tech"},
        {{"-l", "dsn=Lab-East;uid=ebrown;pwd=Jane-Pw7x", "-sfl"}, "dsn=Lab-East;uid=ebrown;pwd=Jane-Pw7x"},
        {{"-l", "dsn=Labor Ost;uid=e-brown"}, "dsn=Labor Ost;uid=e-brown"},
        // A double quote is a character of its argument, and a blank at its
        // end is kept.
        {{"-l", "dsn=Lab;uid=super;pwd=pa\"ss", "-sfl"}, "dsn=Lab;uid=super;pwd=pa\"ss"},
        {{"-l", "dsn=Lab;uid=super;pwd=\"a b\" "}, "dsn=Lab;uid=super;pwd=\"a b\" "},
        // Two arguments after -l are one text, joined by a blank.
        {{"-l", "dsn=lab;uid=u", "pwd=p"}, "dsn=lab;uid=u pwd=p"},
        {{"-ds=.", "-l", "dsn=lab"}, "dsn=lab"},
        {{"-l"}, ""},
    };
    for (const auto& [args, expected] : cases)
        EXPECT_EQ(shell::loginStringOfCommandLine(args), QString::fromUtf8(expected)) << args.join('|').toStdString();
    EXPECT_TRUE(shell::loginStringOfCommandLine({"-ds=,"}).isNull());
    EXPECT_TRUE(shell::loginStringOfCommandLine({"x.dsn-lab"}).isNull());
    EXPECT_FALSE(shell::loginStringOfCommandLine({"-l"}).isNull());
}

// The other switches are whole arguments too: one inside the log-on text
// (a data source, an account or a password holding "-sfl") is no switch.
TEST(ParseLoginString, SwitchesAreWholeArguments) {
    struct Case {
        QStringList args;
        const char* name;
        bool given;
    };
    const Case cases[] = {
        {{"-l", "dsn=x", "-SFL"}, "-sfl", true},
        {{"-l", "dsn=x-sfl;uid=a;pwd=b -hibAlways"}, "-sfl", false},
        {{"-l", "dsn=x-sfl;uid=a;pwd=b -hibAlways"}, "-hibalways", false},
        {{"-l", "dsn=lab;uid=a;pwd=x-nocopyfrom"}, "-nocopyfrom", false},
        {{"-nocopyfrom", "-l", "dsn=lab"}, "-nocopyfrom", true},
        {{"-ds=,", "-l", "dsn=lab-ds=."}, "-ds=.", false},
        {{"-ds=,", "-l", "dsn=lab-ds=."}, "-ds=,", true},
        // A double quote in the password ends nothing: the switch after it
        // is seen.
        {{"-l", "dsn=Lab;uid=super;pwd=pa\"ss", "-sfl"}, "-sfl", true},
        {{"-l", "dsn=Lab;uid=super;pwd=pa\" -sfl"}, "-sfl", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::hasCommandSwitch(c.args, c.name), c.given) << c.args.join('|').toStdString() << " " << c.name;
    EXPECT_TRUE(core::hasCommandSwitch({"-l", "dsn=lab", "\\Drop"}, "\\Drop", true));
    EXPECT_FALSE(core::hasCommandSwitch({"-l", "dsn=lab", "\\drop"}, "\\Drop", true));
}

// The data source a start names, which a second start tells the running
// program: none where the text names none or cannot be read.
TEST(ParseLoginString, TheDataSourceAStartNames) {
    EXPECT_EQ(core::dataSourceOfCommandLine({"-l", "dsn=Lab-West;uid=tech", "-sfl"}), "Lab-West");
    EXPECT_EQ(core::dataSourceOfCommandLine({"-ds=,", "-L", " DSN = Labor Ost ;uid=x"}), "Labor Ost");
    EXPECT_EQ(core::dataSourceOfCommandLine({"-l", "uid=tech"}), "");
    EXPECT_EQ(core::dataSourceOfCommandLine({"-l", "dsn=Lab uid=tech"}), "");
    EXPECT_EQ(core::dataSourceOfCommandLine({"-sfl"}), "");
}

// The usage is asked for by a switch of its own, never by a log-on text.
TEST(ParseLoginString, TheUsageIsAskedForByASwitch) {
    EXPECT_TRUE(core::asksForUsage({"--help"}));
    EXPECT_TRUE(core::asksForUsage({"-l", "dsn=lab", "-h"}));
    EXPECT_TRUE(core::asksForUsage({"-l", "--help"}));   // an argument of its own that begins with "-" is a switch
    EXPECT_FALSE(core::asksForUsage({"-l", "dsn=lab;uid=u;pwd=--help"}));
    EXPECT_FALSE(core::asksForUsage({}));
    EXPECT_TRUE(core::commandUsage().contains("tessaly -l \"dsn=NAME"));
}

// The log-on text is read item by item; what is not understood is named
// (never a part of a password), and nothing of the text is used then.
TEST(ParseLoginString, LogOnTextReadWholeOrRefused) {
    struct Case {
        const char* text;
        const char* dsn;
        const char* uid;
        const char* pwd;
        const char* problem;
    };
    const Case cases[] = {
        {"dsn=Lab-East;uid=ebrown;pwd=Jane-Pw7x", "Lab-East", "ebrown", "Jane-Pw7x", ""},
        {"DSN = Labor Ost ; UID= e-brown ;PWD =Mi-XeD;", "Labor Ost", "e-brown", "Mi-XeD", ""},
        {"dsn=lab;uid=a;uid=b", "lab", "b", "", ""},
        {"dsn=Lab;East;uid=x", "Lab", "", "", "\"East\""},
        {"dsn=lab;user=x", "lab", "", "", "\"user=x\""},
        {"dsn=lab;uid=u;pwd=sec;ret", "lab", "u", "sec", "\"pwd=…\""},
        // The password as written: blanks and double quotes are its own.
        {"dsn=Lab;uid=super;pwd=pa\"ss", "Lab", "super", "pa\"ss", ""},
        {"dsn=Lab;uid=super;pwd= two words ", "Lab", "super", " two words ", ""},
        {"dsn=Lab;uid=super; PWD =x=y", "Lab", "super", "x=y", ""},
        // A ";" left out: the item is named up to the next key, never with
        // the password.
        {"dsn=lab;uid=u pwd=p", "", "", "", "\"uid=u\""},
        {"dsn=lab uid=u;pwd=p", "", "", "", "\"dsn=lab\""},
        {"dsn=lab;uid=u  PWD = secret", "", "", "", "\"uid=u\""},
    };
    for (const Case& c : cases) {
        const core::LogOnText t = core::readLogOnText(QString::fromUtf8(c.text));
        EXPECT_EQ(t.problem, QString::fromUtf8(c.problem)) << c.text;
        if (!t.problem.isEmpty()) {
            EXPECT_FALSE(t.problem.contains("ret")) << c.text;
            EXPECT_FALSE(t.problem.contains("p\"") || t.problem.contains("secret")) << c.text;
            const bool missing = t.problem.startsWith("\"uid=") || t.problem.startsWith("\"dsn=");
            EXPECT_EQ(t.missingSemicolonBefore.isEmpty(), !missing) << c.text;
            continue;
        }
        EXPECT_EQ(t.dsn, c.dsn) << c.text;
        EXPECT_EQ(t.uid, c.uid) << c.text;
        EXPECT_EQ(t.pwd, c.pwd) << c.text;
    }
}

// The program itself prints its usage for --help, and starts no window
// (nor needs a display) to do it.
TEST(CommandLineUsage, TessalyHelpPrintsTheUsage) {
    const QString program = QCoreApplication::applicationDirPath() + "/tessaly";
    if (!QFileInfo::exists(program)) GTEST_SKIP() << "tessaly is not built next to the tests";
    for (const QStringList& args : {QStringList{"--help"}, QStringList{"-l", "dsn=Lab", "-h"}}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        p.setProcessEnvironment(env);
        p.start(program, args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << args.join(' ').toStdString();
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        EXPECT_TRUE(out.startsWith("usage: tessaly -l \"dsn=NAME[;uid=USER]\"")) << out.toStdString();
        EXPECT_TRUE(out.contains("~/.odbc.ini")) << out.toStdString();
    }
}

TEST(UserCanUpdateI4241, LevelAgainstFieldSecurity) {
    struct Case {
        const char* level;
        const char* slevels;
        bool can;
    };
    const Case cases[] = {{"5", "", true},   {"3", "", false}, {"2", "23", true}, {"4", "12", true},
                          {"5", "45", false}, {"1", "2", false}, {"3", "3", true}};
    for (const auto& c : cases) {
        platform::RowSet rows({"fldnum", "fform", "desktop", "slevels"});
        rows.appendRow({"4241", 7, "default", QString(c.slevels)});
        core::customFields() = core::FieldSet(rows);
        core::session().UserLevel = c.level;
        shell::UserCanUpdate_I4241();
        EXPECT_EQ(core::session().CanUpdateI4241, c.can) << c.level << " " << c.slevels;
    }
}

class LogonTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        owner = makeDatabase(Content::DemoOwnTables);
        ASSERT_TRUE(owner);
        shell::ForceLogonDialog() = false;
        shell::setEndProgramHook([](int code) { throw shell::ProgramEnded{code}; });
        shell::mainWindowActions().segregationLabel = [this](const QString& t) { label = t; };
    }
    void TearDown() override {
        shell::setEndProgramHook({});
        shell::mainWindowActions() = {};
        core::session().MainConnection.reset();
        owner.reset();
        DbTest::TearDown();
    }
    void commandLine(const QString& user, const QString& password) {
        core::globals().CommandArguments = {"-l", QString("dsn=%1;uid=%2;pwd=%3").arg(dsn(), user, password)};
    }
    // A dialog driver that types a user and password and presses OK.
    static ScriptedPrompter::DialogDriver typing(const QString& user, const QString& password) {
        return [user, password](QDialog& d) {
            auto& f = static_cast<shell::frm_ODBCLogon&>(d);
            QTest::keyClicks(f.txtUID, user);
            QTest::keyClicks(f.txtPWD, password);
            QTest::keyClick(f.txtPWD, Qt::Key_Return);
            return d.result();
        };
    }

    // A driver that cancels the dialog: the log-on ends rather than ask on.
    static ScriptedPrompter::DialogDriver cancelling() {
        return [](QDialog& d) {
            static_cast<shell::frm_ODBCLogon&>(d).cmdCancel->click();
            return d.result();
        };
    }

    std::shared_ptr<platform::Database> owner;
    QString label = "(unset)";
};

TEST_P(LogonTest, CommandLineLogsOnWithoutDialogAndFillsSession) {
    commandLine("east", "east");
    ScriptedPrompter p;
    ASSERT_TRUE(shell::OpenDatabase());
    EXPECT_TRUE(p.dialogTitles.isEmpty());
    auto& s = core::session();
    ASSERT_TRUE(s.MainConnection);
    EXPECT_EQ(s.SegregateOwner, "EAST");
    EXPECT_EQ(label, "Segregate = EAST");
    EXPECT_FALSE(s.UserLevel.isEmpty());
    EXPECT_GE(s.DatabaseVersion.toDouble(), 7.0);
    // The user sees the assets of the own and the 'STD' segregation only.
    const auto segs = s.MainConnection->select("SELECT DISTINCT I4240 FROM " +
                                               s.MainConnection->dialect().assetView(s.SegregateOwner, "inventory") +
                                               " ORDER BY 1");
    QStringList seen;
    for (int r = 0; r < segs.rowCount(); ++r) seen << segs.value(r, 0).toString().toUpper();
    EXPECT_EQ(seen, (QStringList{"EAST", "STD"}));
}

TEST_P(LogonTest, RefusedPasswordAnsweredNoReturnsFalseAndYesShowsDialogAgain) {
    commandLine("tech", "wrong");
    {
        ScriptedPrompter p;
        p.answer(MsgAnswer::No);
        EXPECT_FALSE(shell::OpenDatabase());
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_EQ(p.messages[0].text, "Invalid User ID or Password, Try again?");
    }
    ScriptedPrompter p;
    p.answer(MsgAnswer::Yes).onDialog(typing("tech", "tech"));
    EXPECT_TRUE(shell::OpenDatabase());
    EXPECT_EQ(core::session().LoginUser, "tech");
}

TEST_P(LogonTest, SystemManagerIdInAnyCaseIsRefused) {
    commandLine("ZV", "zv");
    ScriptedPrompter p;
    p.onDialog(typing("zV", "zv")).onDialog([](QDialog& d) {
        static_cast<shell::frm_ODBCLogon&>(d).cmdCancel->click();
        return d.result();
    });
    EXPECT_FALSE(shell::OpenDatabase());
    ASSERT_EQ(p.messages.size(), 2u);
    EXPECT_EQ(p.messages[0].text, "The system manager ID cannot be used.");
    EXPECT_EQ(p.messages[1].text, "The system manager ID cannot be used.");
}

// A log-in string with the user and no password: the dialog opens with
// that user's name, the keys in the password box, so that only the password
// is typed. Boxes left empty ask again, in an empty dialog.
TEST_P(LogonTest, AUserWithoutPasswordOpensTheDialogWithTheUserGiven) {
    core::globals().CommandArguments = {"-l", QString("dsn=%1;uid=east").arg(dsn())};
    {
        ScriptedPrompter p;
        QString userShown;
        bool keysInPassword = false;
        p.onDialog([&](QDialog& d) {
            auto& f = static_cast<shell::frm_ODBCLogon&>(d);
            userShown = f.txtUID->text();
            keysInPassword = d.focusWidget() == f.txtPWD;
            QTest::keyClicks(d.focusWidget(), "east");
            QTest::keyClick(d.focusWidget(), Qt::Key_Return);
            return d.result();
        }).onDialog(cancelling());
        ASSERT_TRUE(shell::OpenDatabase());
        EXPECT_EQ(userShown, "east");
        EXPECT_TRUE(keysInPassword);
        EXPECT_TRUE(p.messages.empty());
        EXPECT_EQ(core::session().LoginUser, "east");
        EXPECT_EQ(core::session().SegregateOwner, "EAST");
    }
    core::session() = core::Session{};
    ScriptedPrompter p;
    QString userShownAgain = "(unset)";
    p.onDialog([](QDialog& d) {
         QTest::keyClick(static_cast<shell::frm_ODBCLogon&>(d).txtPWD, Qt::Key_Return);
         return d.result();
     }).onDialog([&](QDialog& d) {
        userShownAgain = static_cast<shell::frm_ODBCLogon&>(d).txtUID->text();
        return typing("west", "west")(d);
    }).onDialog(cancelling());
    ASSERT_TRUE(shell::OpenDatabase());
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text, "Insufficient data to Log-On. Try again");
    EXPECT_EQ(userShownAgain, "");
    EXPECT_EQ(core::session().SegregateOwner, "WEST");
}

TEST_P(LogonTest, DatabaseVersionBelowSevenEndsTheProgram) {
    // nullptr: no version row at all.
    const std::pair<const char*, bool> versions[] = {{"6.9", true}, {"7", false}, {"7.1", false}, {"", true},
                                                     {nullptr, true}};
    for (const auto& [version, ends] : versions) {
        if (version) {
            if (owner->scalar("SELECT count(*) FROM zv.dbconfig").toInt() == 0)
                owner->exec("INSERT INTO zv.dbconfig (version) VALUES (?)", {QString(version)});
            else
                owner->exec("UPDATE zv.dbconfig SET version = ?", {QString(version)});
        } else {
            owner->exec("DELETE FROM zv.dbconfig");
        }
        core::session().MainConnection.reset();
        commandLine("tech", "tech");
        ScriptedPrompter p;
        bool ended = false;
        try {
            shell::OpenDatabase();
        } catch (const shell::ProgramEnded&) {
            ended = true;
        }
        EXPECT_EQ(ended, ends) << version;
        if (ends) {
            ASSERT_FALSE(p.messages.empty());
            // A version that is missing is not named as an empty one.
            const QString said = version && *version
                                     ? QString("Tessaly cannot be run in version %1.\r\n").arg(version)
                                     : QString("Tessaly cannot be run on a database that records no version.\r\n");
            EXPECT_TRUE(p.messages.back().text.startsWith(said)) << p.messages.back().text.toStdString();
        }
    }
}

// A laboratory that starts without the demo: tessaly-db makes the version
// row and a first account, whose password it takes from its own variable,
// and the program logs on with that account (the System Manager's it
// refuses, as always).
TEST_P(LogonTest, ADatabaseMadeWithoutTheDemoTakesItsFirstAccount) {
    const QString tool = QCoreApplication::applicationDirPath() + "/tessaly-db";
    if (!QFileInfo::exists(tool)) GTEST_SKIP() << "tessaly-db is not built next to the tests";
    // Roles belong to the whole cluster: a name of this run's own.
    const QString first = QString("lab%1").arg(QDateTime::currentMSecsSinceEpoch() % 1000000000);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // On the server the role zv belongs to the cluster the tests share and
    // keeps the password it was made with ("zv"), which --own-tables uses.
    env.insert("TESSALY_SYSMGR_PASSWORD", isPostgres() ? "zv" : "SysMgr9");
    env.insert("TESSALY_FIRST_USER_PASSWORD", "FirstPw7");
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    const QStringList where =
        isPostgres() ? QStringList{"--postgres", newEmptyPgDatabase()} : QStringList{"--sqlite", tempPath() + "/lab.db"};
    p.start(tool, QStringList{"create"} + where +
                      QStringList{"--first-user", first, "--own-tables", "--dsn", "FreshLab", "--odbcini", odbcIniPath()});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    core::globals().CommandArguments = {"-l", QString("dsn=FreshLab;uid=%1;pwd=FirstPw7").arg(first)};
    ScriptedPrompter prompts;
    ASSERT_TRUE(shell::OpenDatabase());
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front().text.toStdString();
    EXPECT_EQ(core::session().UserLevel, "5");
    EXPECT_EQ(core::session().SegregateOwner, "ZV");
    EXPECT_GE(core::leadingNumber(core::session().DatabaseVersion), 7);
    // The calibration form's fields are there for the save dialog.
    EXPECT_GT(core::session().MainConnection->scalar("SELECT count(*) FROM zv.qx7_customiz WHERE fform = '8'").toInt(), 0);
    // Its task rights are a mask the menus can be set from: every menu of
    // level 5 on, and no error window on the way.
    {
        shell::Main m;
        shell::GetTasks(m);
        EXPECT_TRUE(prompts.errorWindows.isEmpty()) << prompts.errorWindows.join('\n').toStdString();
        for (const char* name : {"mnuCalibrate", "mnuDesign", "mnuRunReports", "mnuTools", "mnuDeleteDatasheet"}) {
            QAction* a = m.action(name);
            EXPECT_TRUE(a ? a->isEnabled() : m.menu(name)->menuAction()->isEnabled()) << name;
        }
        EXPECT_TRUE(m.cmd_Cal->isEnabled());
        EXPECT_TRUE(m.cmd_Design->isEnabled());
    }
    core::session().MainConnection.reset();

    // No other password opens it.
    EXPECT_THROW(platform::Database::open("FreshLab", first, first), platform::DbException);
}

TEST_P(LogonTest, UndefinedDataSourceEndsAtStartButGoesOfflineFromMenu) {
    core::globals().CommandArguments = {"-l", "dsn=nowhere;uid=tech;pwd=tech"};
    {
        ScriptedPrompter p;
        EXPECT_THROW(shell::OpenDatabase(), shell::ProgramEnded);
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_TRUE(p.messages[0].text.startsWith("Terminating...\r\nUnable to connect to the database."));
        // The data source named, and the files it was looked for in.
        EXPECT_TRUE(p.messages[0].text.contains("The data source \"nowhere\" is not defined"))
            << p.messages[0].text.toStdString();
        EXPECT_TRUE(p.messages[0].text.contains(odbcIniPath())) << p.messages[0].text.toStdString();
    }
    // "Log-in as a new user" towards a data source that went away.
    core::session().LoginDSN = "nowhere";
    bool offline = false;
    shell::mainWindowActions().offline = [&](bool on) { offline = on; };
    ScriptedPrompter p;
    p.onDialog(typing("tech", "tech"));
    shell::mnu_Log_In_Click();
    EXPECT_TRUE(offline);
    EXPECT_FALSE(core::session().MainConnection);
}

// A database file that is there but that this account may not open: the
// log-on names the file with its owner, group and mode, and sends the user
// to no server.
TEST_P(LogonTest, ADatabaseFileThisAccountMayNotOpenIsNamedWithItsRights) {
    if (isPostgres()) GTEST_SKIP() << "a file of the workstation";
    core::session().MainConnection.reset();
    const QString file = QFileInfo(sqlitePath()).absoluteFilePath();
    ASSERT_TRUE(setDatabaseReadOnly(true));   // also gives up root's override of file modes
    // Root also reads any file: this thread gives that up too while it logs on.
    ASSERT_TRUE(readAnyFile(false));
    const auto restore = qScopeGuard([&] {
        EXPECT_TRUE(readAnyFile(true));
        QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_TRUE(setDatabaseReadOnly(false));
    });
    ASSERT_TRUE(QFile(file).setPermissions({}));
    commandLine("tech", "tech");
    ScriptedPrompter p;
    EXPECT_THROW(shell::OpenDatabase(), shell::ProgramEnded);
    ASSERT_EQ(p.messages.size(), 1u);
    const QString text = p.messages[0].text;
    EXPECT_TRUE(text.startsWith("Terminating...\r\nUnable to connect to the database.\r\n\r\nThis account ("))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString(") may not write the database file %1 (owner ").arg(file))) << text.toStdString();
    EXPECT_TRUE(text.contains(", mode ---------).")) << text.toStdString();
    EXPECT_FALSE(text.contains("Brenthos")) << text.toStdString();
}

// A data source whose name holds a "-" is used whole: a log-on to
// "Lab-East" (with a password holding a "-" too) goes there, never to the
// data source "Lab" that the text would have been cut to. A log-on text
// that cannot be read ends the program saying what was not understood.
TEST_P(LogonTest, ADataSourceNameWithAHyphenIsUsedWhole) {
    auto ds = platform::findDataSource(dsn());
    ASSERT_TRUE(ds);
    platform::DataSource east = *ds, lab = *ds;
    east.name = "Lab-East";
    lab.name = "Lab";
    lab.database = isPostgres() ? QString("tsl_no_such_lab") : tempPath() + "/no-such-lab.db";
    ASSERT_TRUE(platform::writeDataSource(odbcIniPath(), east));
    ASSERT_TRUE(platform::writeDataSource(odbcIniPath(), lab));
    const QString user = QString("jb%1").arg(QCoreApplication::applicationPid());
    std::shared_ptr<platform::Database> admin;
    if (isPostgres()) {
        const auto ci = platform::parseConnInfo(adminConnInfo());
        admin = platform::Database::open(ci.server, ci.user, ci.password);
    } else {
        admin = platform::Database::openSqliteFile(sqlitePath(), false);
    }
    struct DropRole {
        std::shared_ptr<platform::Database> db;
        QString role, database;
        ~DropRole() {
            if (!db || db->engine() != platform::Engine::PostgreSQL) return;
            try {
                db->exec(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM %2").arg(database, role));
                db->exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
            } catch (...) {
            }
        }
    } dropRole{admin, user, isPostgres() ? platform::parseConnInfo(adminConnInfo()).server.database : QString()};
    schema::standin::Account a;
    a.name = user;
    a.password = "Jane-Pw7x";
    a.fullName = "Jane Brown";
    schema::standin::addAccount(*admin, a);

    core::globals().CommandArguments = {"-l", QString("dsn=Lab-East;uid=%1;pwd=Jane-Pw7x").arg(user)};
    {
        ScriptedPrompter p;
        ASSERT_TRUE(shell::OpenDatabase());
        EXPECT_TRUE(p.messages.empty()) << p.messages.front().text.toStdString();
        EXPECT_EQ(core::session().LoginDSN, "Lab-East");
        EXPECT_EQ(core::session().MainConnection->dataSource().name.toLower(), "lab-east");
        EXPECT_EQ(core::session().UserFullName, "Jane Brown");
    }
    core::session().MainConnection.reset();

    const std::pair<const char*, const char*> unreadable[] = {
        {"dsn=Lab-East;East;uid=%1;pwd=Jane-Pw7x", "\"East\""},
        {"dsn=Lab-East;uid=%1;pwd=Jane;Pw7x", "\"pwd=…\""},
        {"dsn=Lab-East;uid=%1 pwd=Jane-Pw7x", "\"uid=%1\" (a \";\" is missing before \"pwd=\")"},
    };
    for (const auto& [line, named] : unreadable) {
        core::globals().CommandArguments = {"-l", QString::fromUtf8(line).arg(user)};
        ScriptedPrompter p;
        EXPECT_THROW(shell::OpenDatabase(), shell::ProgramEnded) << line;
        ASSERT_EQ(p.messages.size(), 1u) << line;
        EXPECT_TRUE(p.messages[0].text.startsWith(
            "The log-on text of the command line (after -l) is not understood: " + QString::fromUtf8(named).arg(user)))
            << p.messages[0].text.toStdString();
        EXPECT_FALSE(p.messages[0].text.contains("Pw7x")) << p.messages[0].text.toStdString();
        EXPECT_FALSE(core::session().MainConnection);
    }
}

// The log-on names the cause: a database that does not exist (its name and
// its data source, not a server that cannot be reached), and on a server an
// account of another laboratory with its right password (it may not use
// this laboratory's database, not a wrong password).
TEST_P(LogonTest, TheLogOnNamesTheCause) {
    auto ds = platform::findDataSource(dsn());
    ASSERT_TRUE(ds);
    platform::DataSource gone = *ds;
    gone.name = "Gone";
    gone.database = isPostgres() ? QString("tsl_gone_lab") : tempPath() + "/gone-lab.db";
    ASSERT_TRUE(platform::writeDataSource(odbcIniPath(), gone));
    core::globals().CommandArguments = {"-l", "dsn=Gone;uid=tech;pwd=tech"};
    {
        ScriptedPrompter p;
        EXPECT_THROW(shell::OpenDatabase(), shell::ProgramEnded);
        ASSERT_EQ(p.messages.size(), 1u);
        const QString text = p.messages[0].text;
        EXPECT_TRUE(text.contains(QString("The database \"%1\" of the data source \"Gone\" does not exist")
                                      .arg(gone.database)))
            << text.toStdString();
        EXPECT_FALSE(text.contains("Brenthos")) << text.toStdString();
        EXPECT_FALSE(text.contains("cannot be reached")) << text.toStdString();
    }
    if (!isPostgres()) return;

    // An account of another laboratory of the server: only the laboratory's
    // own accounts may connect to its database.
    const auto ci = platform::parseConnInfo(adminConnInfo());
    auto admin = platform::Database::open(ci.server, ci.user, ci.password);
    const QString other = QString("tsl_otherlab_%1").arg(QCoreApplication::applicationPid());
    struct DropRole {
        platform::Database& db;
        QString role;
        ~DropRole() {
            try {
                db.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
            } catch (...) {
            }
        }
    } dropRole{*admin, other};
    admin->exec(QString("DROP ROLE IF EXISTS %1").arg(other));
    admin->exec(QString("CREATE ROLE %1 LOGIN PASSWORD 'Other-pw1'").arg(other));
    schema::standin::keepConnectToAccounts(*admin);   // the fixture's copy may be closed already
    commandLine(other, "Other-pw1");
    ScriptedPrompter p;
    p.answer(MsgAnswer::No);
    EXPECT_FALSE(shell::OpenDatabase());
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text,
              QString("The account %1 may not use this laboratory's database \"%2\" (data source \"%3\"): the "
                      "server lets it connect only to its own laboratory's database. Try again?")
                  .arg(other, ci.server.database, ds->name));
    // A wrong password is still said as one.
    commandLine(other, "wrong-pw");
    ScriptedPrompter wrong;
    wrong.answer(MsgAnswer::No);
    EXPECT_FALSE(shell::OpenDatabase());
    ASSERT_EQ(wrong.messages.size(), 1u);
    EXPECT_EQ(wrong.messages[0].text, "Invalid User ID or Password, Try again?");
}

// A server that does not answer keeps the sentence of old and names the
// data source with the server and port it names.
TEST_P(LogonTest, AServerThatDoesNotAnswerIsNamedWithItsDataSource) {
    platform::DataSource down;
    down.name = "Lab-Down";
    down.engine = platform::Engine::PostgreSQL;
    down.database = "lab1";
    down.host = "127.0.0.1";
    down.port = 1;   // nothing listens there
    ASSERT_TRUE(platform::writeDataSource(odbcIniPath(), down));
    core::globals().CommandArguments = {"-l", "dsn=Lab-Down;uid=tech;pwd=tech"};
    {
        ScriptedPrompter p;
        EXPECT_THROW(shell::OpenDatabase(), shell::ProgramEnded);
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_EQ(p.messages[0].text,
                  "Terminating...\r\nUnable to connect to the database.\r\n\r\nBe sure that the database server has "
                  "been started.\r\n\r\nThe data source \"Lab-Down\" names the database server 127.0.0.1, port 1, which "
                  "does not answer.");
    }
    // Without a server written, the client library's own (the local one).
    down.host.clear();
    ASSERT_TRUE(platform::writeDataSource(odbcIniPath(), down));
    ScriptedPrompter p;
    p.onDialog(typing("tech", "tech"));
    core::session().LoginDSN = "Lab-Down";
    shell::mnu_Log_In_Click();
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_TRUE(p.messages[0].text.endsWith("names the database server localhost, port 1, which does not answer."))
        << p.messages[0].text.toStdString();
}

// The new causes of a failed log-on speak the user's language (German
// here, beside English): each sentence is in the language file. With
// TESSALY_GRAB_DIR set, each message box is saved there as the program
// shows it.
TEST_P(LogonTest, TheLogOnCausesSpeakTheUsersLanguage) {
    std::shared_ptr<platform::Database> admin;
    QString other;
    if (isPostgres()) {
        const auto ci = platform::parseConnInfo(adminConnInfo());
        admin = platform::Database::open(ci.server, ci.user, ci.password);
        other = QString("tsl_lang_%1").arg(QCoreApplication::applicationPid());
        admin->exec(QString("DROP ROLE IF EXISTS %1").arg(other));
        admin->exec(QString("CREATE ROLE %1 LOGIN PASSWORD 'Other-pw1'").arg(other));
        schema::standin::keepConnectToAccounts(*admin);
    }
    struct DropRole {
        std::shared_ptr<platform::Database> db;
        QString role;
        ~DropRole() {
            if (!db) return;
            try {
                db->exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
            } catch (...) {
            }
        }
    } dropRole{admin, other};
    struct Case {
        const char* name;
        QString text;          // after -l
        const char* english;   // a piece of the English sentence
    };
    // A server that does not answer: nothing listens on port 1.
    platform::DataSource down;
    down.name = "Down";
    down.engine = platform::Engine::PostgreSQL;
    down.database = "lab1";
    down.host = "127.0.0.1";
    down.port = 1;
    ASSERT_TRUE(platform::writeDataSource(odbcIniPath(), down));
    std::vector<Case> cases = {
        {"undefined-data-source", "dsn=nowhere;uid=tech;pwd=tech", "is not defined in the data-source files"},
        {"unreadable-log-on-text", "dsn=Lab-East;East;uid=tech", "is not understood"},
        {"missing-semicolon", "dsn=Lab-East;uid=tech pwd=tech", "is missing before"},
        {"no-data-source", "uid=tech", "Name the data source on the command line"},
        {"server-down", "dsn=Down;uid=tech;pwd=tech", "names the database server 127.0.0.1, port 1, which does not"},
    };
    if (isPostgres())
        cases.push_back({"another-laboratorys-account", QString("dsn=%1;uid=%2;pwd=Other-pw1").arg(dsn(), other),
                         "may not use this laboratory's database"});
    for (const int column : {0, 4}) {
        const test::Language& l = test::kLanguages[column];
        test::switchTo(l);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(l.name) + " " + c.name);
            core::globals().CommandArguments = {"-l", c.text};
            core::session().MainConnection.reset();
            core::session().LoginDSN.clear();
            ScriptedPrompter p;
            p.answer(MsgAnswer::No);
            try {
                shell::OpenDatabase();
            } catch (const shell::ProgramEnded&) {
            }
            ASSERT_EQ(p.messages.size(), 1u);
            const QString text = p.messages[0].text;
            EXPECT_EQ(text.contains(c.english), column == 0) << text.toStdString();
            if (const QString dir = qEnvironmentVariable("TESSALY_GRAB_DIR"); !dir.isEmpty()) {
                QMessageBox box;
                platform::fillMessageBox(box, p.messages[0]);
                box.show();
                QCoreApplication::processEvents();
                box.grab().save(QString("%1/logon-%2-%3.png").arg(dir, c.name, QString(l.name).left(3)));
            }
        }
    }
    test::switchTo(test::kLanguages[0]);
}

// Where the first log-on ends the program, "Log-in as a new user" goes
// off-line: the windows the user kept open stay, and the main window waits
// for the next log-on.
TEST_P(LogonTest, FailuresThatEndTheFirstLogOnGoOfflineFromMenu) {
    struct Case {
        const char* name;
        const char* breakIt;   // a statement that makes the log-on fail
        const char* restore;
        const char* atStart;   // the message of the first log-on
        const char* fromMenu;  // ... and of the menu's
    };
    const Case cases[] = {
        {"version below 7", "UPDATE zv.dbconfig SET version = '6.5'", "UPDATE zv.dbconfig SET version = '7'",
         "Tessaly cannot be run in version 6.5.\r\nUpgrade to version 7 or later.\r\n\r\n\r\nTerminating!",
         "Tessaly cannot be run in version 6.5.\r\nUpgrade to version 7 or later."},
        {"no level", "UPDATE zv.userlist SET zvlevel = NULL WHERE zvuser = 'tech'",
         "UPDATE zv.userlist SET zvlevel = 1 WHERE zvuser = 'tech'", "Quitting, unable to connect\r\n\r\nError Source: ",
         "Unable to connect to the database.\r\n\r\nError Source: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner->exec(c.breakIt);
        {
            core::session().MainConnection.reset();
            commandLine("tech", "tech");
            ScriptedPrompter p;
            EXPECT_THROW(shell::OpenDatabase(), shell::ProgramEnded);
            ASSERT_FALSE(p.messages.empty());
            EXPECT_TRUE(p.messages.back().text.startsWith(c.atStart)) << p.messages.back().text.toStdString();
        }
        // Connected as another user, then "Log-in as a new user" as tech.
        commandLine("east", "east");
        owner->exec(c.restore);
        ASSERT_TRUE(shell::OpenDatabase());
        owner->exec(c.breakIt);
        QStringList steps;
        auto& a = shell::mainWindowActions();
        a.unloadChildWindows = [&] { steps << "unload"; };
        a.logOut = [&] { steps << "log out"; };
        a.offline = [&](bool on) { steps << (on ? "off-line" : "on-line"); };
        ScriptedPrompter p;
        p.onDialog(typing("tech", "tech"));
        EXPECT_NO_THROW(shell::mnu_Log_In_Click());
        EXPECT_EQ(steps, (QStringList{"unload", "log out", "off-line"}));
        EXPECT_FALSE(core::session().MainConnection);
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_TRUE(p.messages[0].text.startsWith(c.fromMenu)) << p.messages[0].text.toStdString();
        EXPECT_EQ(p.messages[0].text.contains("Terminating"), false);
        owner->exec(c.restore);
        a = {};
        a.segregationLabel = [this](const QString& t) { label = t; };
    }
}

TEST_P(LogonTest, TheDemosFieldSecurityLetsLevelsFourAndFiveAssignDatasheets) {
    const std::pair<const char*, bool> users[] = {{"super", true}, {"admin", true}, {"level4", true},
                                                  {"level3", false}, {"tech", false}};
    for (const auto& [user, can] : users) {
        core::session().MainConnection.reset();
        commandLine(user, user);
        ScriptedPrompter p;
        ASSERT_TRUE(shell::OpenDatabase()) << user;
        ASSERT_TRUE(core::Open_Qx7Customiz_And_DbConfig());
        shell::UserCanUpdate_I4241();
        EXPECT_EQ(core::session().CanUpdateI4241, can) << user;
        EXPECT_TRUE(p.messages.empty()) << user;   // no error report either
    }
}

TEST_P(LogonTest, AboutYouTicksTheRowsOfTheTaskMask) {
    commandLine("tech", "tech");
    ASSERT_TRUE(shell::OpenDatabase());
    const std::pair<int, std::array<bool, 4>> masks[] = {
        {0, {false, false, false, false}}, {896, {true, true, true, false}}, {4, {false, false, false, true}}};
    for (const auto& [mask, rows] : masks) {
        owner->exec("UPDATE zv.userlist SET TaskPermission = ? WHERE zvuser = ?", {QString::number(mask), "tech"});
        shell::frm_AboutYou about;
        EXPECT_EQ(about.lbl_Info[0]->text(), "tech");
        for (int i = 0; i < 4; ++i) EXPECT_EQ(about.taskTicked(i), rows[i]) << mask << " row " << i;
    }
    // In French every row is translated, those whose language lines write
    // their ampersand doubled too.
    core::globals().CurrentLanguage = "french";
    core::globals().LanguageColumn = 3;
    core::newTranslationTable();
    core::LoadTranslatedNames();
    shell::frm_AboutYou about;
    EXPECT_EQ(about.lbl_Tasks[0]->text(), QString::fromUtf8("Effectuer des étalonnages"));
    EXPECT_EQ(about.lbl_Tasks[1]->text(), QString::fromUtf8("Créer / modifier fiches & rapports"));
    EXPECT_EQ(about.lbl_Tasks[2]->text(), QString::fromUtf8("Supprimer fiches & rapports"));
    core::globals().CurrentLanguage = "english";
    core::setTranslationTable(nullptr);
}

// Without a data source named (no -l text naming one, no DB_login), the
// program ends saying how to name one and where data sources are looked for.
TEST_P(LogonTest, WithoutADataSourceTheProgramSaysHowToNameOne) {
    for (const QStringList& args : {QStringList{}, QStringList{"-l", "uid=tech"}}) {
        core::globals().CommandArguments = args;
        core::session().LoginDSN.clear();
        ScriptedPrompter p;
        EXPECT_THROW(shell::OpenDatabase(), shell::ProgramEnded);
        ASSERT_EQ(p.messages.size(), 1u);
        const QString text = p.messages[0].text;
        EXPECT_TRUE(text.startsWith("No DSN specified. Terminating\r\n\r\nName the data source on the command line"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("    tessaly -l \"dsn=NAME;uid=USER\"\r\n")) << text.toStdString();
        EXPECT_TRUE(text.contains(odbcIniPath())) << text.toStdString();
        EXPECT_TRUE(p.dialogTitles.isEmpty());
    }
}

// A password holding a double quote reaches the log-on whole, as the
// system hands the argument over, and the switch after it is seen.
TEST_P(LogonTest, APasswordWithADoubleQuoteReachesTheLogOnWhole) {
    const QString user = QString("dq%1").arg(QCoreApplication::applicationPid());
    std::shared_ptr<platform::Database> admin;
    if (isPostgres()) {
        const auto ci = platform::parseConnInfo(adminConnInfo());
        admin = platform::Database::open(ci.server, ci.user, ci.password);
    } else {
        admin = platform::Database::openSqliteFile(sqlitePath(), false);
    }
    struct DropRole {
        std::shared_ptr<platform::Database> db;
        QString role, database;
        ~DropRole() {
            if (!db || db->engine() != platform::Engine::PostgreSQL) return;
            try {
                db->exec(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM %2").arg(database, role));
                db->exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
            } catch (...) {
            }
        }
    } dropRole{admin, user, isPostgres() ? platform::parseConnInfo(adminConnInfo()).server.database : QString()};
    schema::standin::Account a;
    a.name = user;
    a.password = "pa\"ss word ";   // a double quote, a blank and a blank at the end
    schema::standin::addAccount(*admin, a);

    core::globals().CommandArguments = {"-l", QString("dsn=%1;uid=%2;pwd=pa\"ss word ").arg(dsn(), user), "-sfl"};
    ScriptedPrompter p;
    ASSERT_TRUE(shell::OpenDatabase());
    EXPECT_TRUE(p.messages.empty()) << p.messages.front().text.toStdString();
    EXPECT_TRUE(p.dialogTitles.isEmpty());
    EXPECT_EQ(core::session().LoginPassword, "pa\"ss word ");
    EXPECT_TRUE(core::hasCommandSwitch(core::globals().CommandArguments, "-sfl"));
}

// A password that ends in a blank, typed into the log-on window, is taken as
// typed (as from the command line): the account logs on whether the window
// is left with Return in the password box or with a click on OK after Tab.
TEST_P(LogonTest, APasswordEndingInABlankLogsOnInTheWindow) {
    const QString user = QString("tb%1").arg(QCoreApplication::applicationPid());
    std::shared_ptr<platform::Database> admin;
    if (isPostgres()) {
        const auto ci = platform::parseConnInfo(adminConnInfo());
        admin = platform::Database::open(ci.server, ci.user, ci.password);
    } else {
        admin = platform::Database::openSqliteFile(sqlitePath(), false);
    }
    const QString database = isPostgres() ? platform::parseConnInfo(adminConnInfo()).server.database : QString();
    const auto dropRole = qScopeGuard([&] {
        if (!isPostgres()) return;
        try {
            admin->exec(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM %2").arg(database, user));
            admin->exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(user));
        } catch (...) {
        }
    });
    schema::standin::Account a;
    a.name = user;
    a.password = "word ";
    schema::standin::addAccount(*admin, a);

    const std::function<void(shell::frm_ODBCLogon&)> leave[] = {
        [](shell::frm_ODBCLogon& f) { QTest::keyClick(f.txtPWD, Qt::Key_Return); },
        [](shell::frm_ODBCLogon& f) {
            QTest::keyClick(f.txtPWD, Qt::Key_Tab);
            QTest::mouseClick(f.cmdOK, Qt::LeftButton);
        },
    };
    for (const auto& out : leave) {
        core::session() = core::Session{};
        core::globals().CommandArguments = {"-l", QString("dsn=%1").arg(dsn())};
        ScriptedPrompter p;
        p.onDialog([&](QDialog& d) {
             auto& f = static_cast<shell::frm_ODBCLogon&>(d);
             QTest::keyClicks(f.txtUID, user);
             QTest::keyClick(f.txtUID, Qt::Key_Return);
             QTest::keyClicks(f.txtPWD, "word ");
             out(f);
             return d.result();
         }).onDialog(cancelling());
        ASSERT_TRUE(shell::OpenDatabase());
        EXPECT_TRUE(p.messages.empty()) << p.messages.front().text.toStdString();
        EXPECT_EQ(p.dialogTitles.size(), 1);
        EXPECT_EQ(core::session().LoginPassword, "word ");
        EXPECT_EQ(core::session().LoginUser, user);
        core::session().MainConnection.reset();
    }
}

// An account the System Manager retired, typed into the log-on window with
// its own password, is told that it was retired (in the user's language),
// and an account whose row of the user list was removed by hand that it is
// gone, each with the data source; Yes asks again, and another account logs
// on, No ends the log-on.
TEST_P(LogonTest, ARetiredOrRemovedAccountIsToldSoAtTheLogOn) {
    const QString retired = QString("rt%1").arg(QCoreApplication::applicationPid());
    const QString removed = QString("rm%1").arg(QCoreApplication::applicationPid());
    std::shared_ptr<platform::Database> admin;
    if (isPostgres()) {
        const auto ci = platform::parseConnInfo(adminConnInfo());
        admin = platform::Database::open(ci.server, ci.user, ci.password);
    } else {
        admin = platform::Database::openSqliteFile(sqlitePath(), false);
    }
    const QString database = isPostgres() ? platform::parseConnInfo(adminConnInfo()).server.database : QString();
    const auto dropRoles = qScopeGuard([&] {
        if (!isPostgres()) return;
        for (const QString& role : {retired, removed}) {
            try {
                admin->exec(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM %2").arg(database, role));
                admin->exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
            } catch (...) {
            }
        }
    });
    for (const QString& name : {retired, removed}) {
        schema::standin::Account a;
        a.name = name;
        a.password = "Its-own-pw1";
        schema::standin::addAccount(*admin, a);
    }
    schema::standin::retireAccount(*admin, retired);
    admin->exec("DELETE FROM zv.userlist WHERE zvuser = ?", {removed});

    struct Case {
        QString account;
        int language;   // of test::kLanguages
        QString said;
    };
    const Case cases[] = {
        {retired, 0,
         QString("The account %1 has been retired from the database of the data source \"%2\": it may no longer log "
                 "on. Log on with another account?")
             .arg(retired, dsn())},
        {retired, 4,
         QString::fromUtf8("Das Konto %1 wurde in der Datenbank der Datenquelle \"%2\" deaktiviert: Es kann sich nicht "
                           "mehr anmelden. Mit einem anderen Konto anmelden?")
             .arg(retired, dsn())},
        {removed, 0,
         QString("The account %1 is not in the user list of the database of the data source \"%2\": it was removed, "
                 "and may no longer log on. Log on with another account?")
             .arg(removed, dsn())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said.toStdString());
        test::switchTo(test::kLanguages[c.language]);
        core::session() = core::Session{};
        core::globals().CommandArguments = {"-l", QString("dsn=%1").arg(dsn())};
        // No: the log-on ends.
        {
            ScriptedPrompter p;
            p.onDialog(typing(c.account, "Its-own-pw1")).answer(MsgAnswer::No);
            EXPECT_FALSE(shell::OpenDatabase());
            ASSERT_EQ(p.messages.size(), 1u);
            EXPECT_EQ(p.messages[0].text.toStdString(), c.said.toStdString());
            EXPECT_FALSE(core::session().MainConnection);
        }
        // Yes: another account logs on.
        core::session() = core::Session{};
        ScriptedPrompter p;
        p.onDialog(typing(c.account, "Its-own-pw1")).answer(MsgAnswer::Yes).onDialog(typing("tech", "tech"));
        EXPECT_TRUE(shell::OpenDatabase());
        EXPECT_EQ(p.messages.size(), 1u);
        EXPECT_EQ(core::session().LoginUser, "tech");
        core::session().MainConnection.reset();
    }
    test::switchTo(test::kLanguages[0]);
    // "Log-in as a new user" with the removed account, and No: off-line,
    // the windows kept.
    {
        core::session() = core::Session{};
        commandLine("east", "east");
        ASSERT_TRUE(shell::OpenDatabase());
        QStringList steps;
        auto& a = shell::mainWindowActions();
        a.logOut = [&] { steps << "log out"; };
        a.offline = [&](bool on) { steps << (on ? "off-line" : "on-line"); };
        ScriptedPrompter p;
        p.onDialog(typing(removed, "Its-own-pw1")).answer(MsgAnswer::No);
        shell::mnu_Log_In_Click();
        EXPECT_EQ(steps, (QStringList{"log out", "off-line"}));
        EXPECT_FALSE(core::session().MainConnection);
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_EQ(p.messages[0].text, cases[2].said);
        a = {};
        a.segregationLabel = [this](const QString& t) { label = t; };
    }
    // A wrong password for the retired account is refused as any wrong one:
    // only its own password tells that it was retired.
    core::session() = core::Session{};
    commandLine(retired, "not-its-pw");
    ScriptedPrompter p;
    p.answer(MsgAnswer::No);
    EXPECT_FALSE(shell::OpenDatabase());
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text, "Invalid User ID or Password, Try again?");
}

// What this account may not read or enter is named as what it is: a
// data-source file it cannot read (not a data source "not defined"), and a
// folder on the way to the database that it may not enter (not a database
// that "does not exist").
TEST_P(LogonTest, WhatThisAccountMayNotReadOrEnterIsNamed) {
    core::session().MainConnection.reset();
    const QString ini = odbcIniPath();
    // The database in a folder of its own, of another account's.
    const QString closed = tempPath() + "/closed";
    ASSERT_TRUE(QDir().mkpath(closed));
    if (!isPostgres()) {
        ASSERT_TRUE(QFile::copy(sqlitePath(), closed + "/lab.db"));
        auto ds = platform::findDataSource(dsn());
        ASSERT_TRUE(ds);
        ds->name = "Closed";
        ds->database = closed + "/lab.db";
        ASSERT_TRUE(platform::writeDataSource(ini, *ds));
    }
    ASSERT_EQ(::chown(QFile::encodeName(closed).constData(), 47001, 47001), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0700), 0);
    const auto restore = qScopeGuard([&] {
        EXPECT_TRUE(rootPassesRights(true));
        ::chown(QFile::encodeName(ini).constData(), 0, 0);
        ::chmod(QFile::encodeName(ini).constData(), 0644);
        ::chmod(QFile::encodeName(closed).constData(), 0755);
    });
    const QString account = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    struct Case {
        const char* name;
        QString text;      // after -l
        bool unreadableIni;
        QString said;
        const char* notSaid;
    };
    std::vector<Case> cases = {
        {"unreadable data-source file", QString("dsn=%1;uid=tech;pwd=tech").arg(dsn()), true,
         QString("Terminating...\r\nUnable to connect to the database.\r\n\r\nThe data source \"%1\" is not defined "
                 "in the data-source files this account can read. The data-source file %2 (owner 47001, group %3, "
                 "mode rw-------) cannot be read by this account (%4): the data sources it defines are not found.")
             .arg(dsn(), ini, QString::fromLocal8Bit(::getgrgid(::getegid())->gr_name), account),
         "looked in"},
    };
    if (!isPostgres())
        cases.push_back({"folder not entered", "dsn=Closed;uid=tech;pwd=tech", false,
                         QString("Terminating...\r\nUnable to connect to the database.\r\n\r\nThis account (%1) may "
                                 "not enter the folder %2 (owner 47001, group 47001, mode rwx------), on the way to "
                                 "the database %2/lab.db.")
                             .arg(account, closed),
                         "does not exist"});
    // What is known before the password is said before any is asked for:
    // with the password on the command line, without it (the log-on window
    // would ask for it) and without the account.
    for (const Case& c : cases) {
        for (const QString& given : {c.text, c.text.section(';', 0, 1), c.text.section(';', 0, 0)}) {
            SCOPED_TRACE(std::string(c.name) + ": " + given.toStdString());
            if (c.unreadableIni) {
                ASSERT_EQ(::chown(QFile::encodeName(ini).constData(), 47001, ::getegid()), 0);
                ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0600), 0);
            }
            ASSERT_TRUE(rootPassesRights(false));
            core::globals().CommandArguments = {"-l", given};
            core::session() = core::Session{};
            ScriptedPrompter p;
            p.onDialog(typing("tech", "tech"));
            EXPECT_THROW(shell::OpenDatabase(), shell::ProgramEnded);
            ASSERT_TRUE(rootPassesRights(true));
            EXPECT_TRUE(p.dialogTitles.isEmpty());
            ASSERT_EQ(p.messages.size(), 1u);
            EXPECT_EQ(p.messages[0].text.toStdString(), c.said.toStdString());
            EXPECT_FALSE(p.messages[0].text.contains(c.notSaid)) << p.messages[0].text.toStdString();
            ::chown(QFile::encodeName(ini).constData(), 0, 0);
            ::chmod(QFile::encodeName(ini).constData(), 0644);
        }
    }
    // "Log-in as a new user" says it before its window too, and goes
    // off-line.
    if (!isPostgres()) {
        ASSERT_TRUE(rootPassesRights(false));
        core::session() = core::Session{};
        core::session().LoginDSN = "Closed";
        ScriptedPrompter p;
        p.onDialog(typing("tech", "tech"));
        shell::mnu_Log_In_Click();
        ASSERT_TRUE(rootPassesRights(true));
        EXPECT_TRUE(p.dialogTitles.isEmpty());
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_TRUE(p.messages[0].text.startsWith("Unable to connect to the database.\r\n\r\nThis account"))
            << p.messages[0].text.toStdString();
        EXPECT_FALSE(core::session().MainConnection);
    }
}

// An account that may only read the database, before Tessaly's own tables
// are made: the log-on says so once, with the file's owner, group and mode,
// and asks nothing (the System Manager's connection could not write the
// file either). At the start the program ends there; "Log-in as a new user"
// goes off-line.
TEST_P(LogonTest, AReadOnlyAccountBeforeTheOwnTablesIsToldOnceAndAskedNothing) {
    if (isPostgres()) GTEST_SKIP() << "a file of the workstation";
    for (const char* table : {"tsl_DatasheetDetails", "tsl_DatasheetMgr", "tsl_Documents", "tsl_Viewers", "tsl_Options"})
        owner->exec(QString("DROP TABLE %1").arg(owner->dialect().table(table)));
    owner.reset();
    core::session().MainConnection.reset();
    const QString file = QFileInfo(sqlitePath()).absoluteFilePath();
    ASSERT_TRUE(setDatabaseReadOnly(true));
    const QString start = "Terminating...\r\nThe database can only be read, and Tessaly's own tables are not made in "
                          "it yet: an account that may write the database makes them at its first log-on, with the "
                          "System Manager's password. This account (";
    {
        commandLine("tech", "tech");
        ScriptedPrompter p;
        EXPECT_THROW(shell::OpenDatabase(), shell::ProgramEnded);
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_TRUE(p.messages[0].text.startsWith(start)) << p.messages[0].text.toStdString();
        EXPECT_TRUE(p.messages[0].text.contains(QString(") may not write the database file %1 (owner ").arg(file)))
            << p.messages[0].text.toStdString();
        EXPECT_TRUE(p.messages[0].text.endsWith(
            QString(", mode r--------). Its owner or root mends it with one command: chmod u+rw %1").arg(file)))
            << p.messages[0].text.toStdString();
        EXPECT_TRUE(p.dialogTitles.isEmpty());
        EXPECT_TRUE(p.errorWindows.isEmpty());
        EXPECT_FALSE(core::session().MainConnection);
    }
    bool offline = false;
    shell::mainWindowActions().offline = [&](bool on) { offline = on; };
    ScriptedPrompter p;
    p.onDialog(typing("tech", "tech"));
    shell::mnu_Log_In_Click();
    EXPECT_TRUE(offline);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_TRUE(p.messages[0].text.startsWith(start.mid(QString("Terminating...\r\n").size())))
        << p.messages[0].text.toStdString();
    EXPECT_EQ(p.dialogTitles.size(), 1);   // the log-on dialog only
    EXPECT_TRUE(p.errorWindows.isEmpty());
}

TSL_DB_TEST_SUITE(LogonTest);

} // namespace
