#include "shell/ui/main_window.h"
#include "viewer/ui/frm_view_results.h"

#include "calibration/ui/frm_runtime.h"

#include "core/command_line.h"
#include "core/errors.h"
#include "core/main_window_actions.h"
#include "datasheet/store.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/translation.h"
#include "db_fixture.h"
#include "platform/file_rights.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "qt_print.h"
#include "shell/app_identity.h"
#include "shell/ui/about.h"
#include "shell/ui/logon.h"
#include "shell/program_end.h"
#include "shell/ui/schema_ui.h"
#include "shell/ui/session_helpers.h"
#include "shell/ui/single_instance.h"
#include "shell/ui/sysmgr_logon.h"
#include "core/ui/image_lists.h"
#include "core/ui/row_chooser.h"
#include "core/ui/work_window.h"
#include "designer/ui/frm_editor.h"
#include "instructions/ui/frm_WordProcessor.h"
#include "library/batch_rows.h"
#include "library/ui/batch_grid.h"
#include "library/ui/frm_ApproveDS.h"
#include "library/ui/frm_Assign_Datasheets.h"
#include "richtext/ui/word_processor.h"
#include "dialog_check.h"
#include "full_file_system.h"
#include "not_a_file.h"
#include "settings_folder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QStandardPaths>
#include <QLockFile>
#include <QProcess>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QLineEdit>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QScopeGuard>
#include <QUuid>
#include <gtest/gtest.h>

#include <grp.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <pwd.h>
#include <unistd.h>

using namespace tsl;
using platform::ScriptedPrompter;
using shell::Main;

namespace {

bool enabled(Main& m, const char* name) {
    if (QAction* a = m.action(name)) return a->isEnabled();
    return m.menu(name)->menuAction()->isEnabled();
}

// The rights of levels and task masks on a main window without a database.
TEST(MainWindowRights, LevelsAndTaskMasksSetMenusAndButtons) {
    struct Case {
        const char* level;
        const char* mask;
        bool design, calibrate, erase, reports, tools;
    };
    const Case cases[] = {
        {"0", "1023", false, false, false, true, false},
        {"1", "896", false, false, false, true, false},
        {"2", "768", true, true, false, false, true},
        {"2", "4", false, false, false, true, true},
        {"3", "128", false, false, true, false, true},
        {"4", "", false, false, false, false, true},
        {"2", "1024", false, false, false, true, true},   // wider masks: the same four digits from the left
        {"2", "1500", false, false, false, true, true},
        {"5", "0", true, true, true, true, true},
        // A mask beyond 16 bits does not read: none of its rights, and the
        // levels that do not read it keep theirs.
        {"2", "65535", false, false, false, false, true},
        {"5", "65535", true, true, true, true, true},
        {"1", "65535", false, false, false, true, false},
    };
    Main m;
    for (const Case& c : cases) {
        core::session().UserLevel = c.level;
        core::session().UserTaskPermission = c.mask;
        shell::GetTasks(m);
        const std::string at = std::string(c.level) + "/" + c.mask;
        EXPECT_EQ(m.cmd_Design->isEnabled(), c.design) << at;
        EXPECT_EQ(enabled(m, "mnuDesign"), c.design) << at;
        EXPECT_EQ(enabled(m, "mnuDesignDS"), c.design || std::string(c.level) < "2") << at;
        EXPECT_EQ(m.cmd_Cal->isEnabled(), c.calibrate) << at;
        EXPECT_EQ(enabled(m, "mnuCalibrate"), c.calibrate) << at;
        if (std::string(c.level) >= "2") {
            EXPECT_EQ(enabled(m, "mnuDeleteDatasheet"), c.erase) << at;
            EXPECT_EQ(enabled(m, "mnuPrintDatasheet"), c.calibrate) << at;
        }
        EXPECT_EQ(m.cmd_InstReports->isEnabled(), c.reports) << at;
        EXPECT_EQ(enabled(m, "mnuTools"), c.tools) << at;
        EXPECT_TRUE(enabled(m, "mnuHelp")) << at;
        EXPECT_FALSE(enabled(m, "mnuWindow")) << at;
    }
    // An unknown level: Tools and Reports on, Calibrate and Designers off,
    // the Calibrate and Reports buttons as they were.
    core::session().UserLevel = "7";
    m.offer(m.cmd_Cal, true);
    m.offer(m.cmd_InstReports, false);
    shell::GetTasks(m);
    EXPECT_TRUE(enabled(m, "mnuTools"));
    EXPECT_TRUE(enabled(m, "mnuRunReports"));
    EXPECT_FALSE(enabled(m, "mnuCalibrate"));
    EXPECT_FALSE(m.cmd_Design->isEnabled());
    EXPECT_TRUE(m.cmd_Cal->isEnabled());
    EXPECT_FALSE(m.cmd_InstReports->isEnabled());
    core::resetState();
}

TEST(MainWindowHelpers, IsInListAndFileTests) {
    const QString D = core::ListDelimiter();
    EXPECT_TRUE(shell::IsInList("a12" + D + "B7", " A12", D));
    EXPECT_FALSE(shell::IsInList("", "x", D));
    QTemporaryDir dir;
    EXPECT_FALSE(shell::FileExists(dir.path()));
    EXPECT_TRUE(shell::IsDirectory(dir.path()));
    EXPECT_FALSE(shell::IsDirectory(""));
    QFile f(dir.filePath("x.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(shell::FileExists(f.fileName()));
    EXPECT_FALSE(shell::IsDirectory(f.fileName()));
}

TEST(SingleInstanceTest, SecondStartActivatesTheFirst) {
    const QString key = "tessaly-test-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    shell::SingleInstance first(key);
    ASSERT_TRUE(first.tryBecomeFirst());
    int activated = 0;
    first.onActivate = [&](const QString&) { ++activated; };
    shell::SingleInstance second(key);
    EXPECT_FALSE(second.tryBecomeFirst());
    // The first copy answers from its event loop while the second waits.
    bool answered = false;
    QMetaObject::invokeMethod(qApp, [&] { answered = second.ActivatePrevInstance(); }, Qt::QueuedConnection);
    for (int i = 0; i < 200 && activated == 0; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(activated, 1);
}

class MainWindowTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        owner = makeDatabase(Content::DemoOwnTables);
        ASSERT_TRUE(owner);
        shell::ForceLogonDialog() = false;
        shell::setEndProgramHook([](int code) { throw shell::ProgramEnded{code}; });
        // quorvin.ini of the test's own, so no test writes the build tree's.
        qputenv("QUORVIN_CONFIG_DIR", tempPath().toUtf8());
        QFile ini(tempPath() + "/quorvin.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[startup]\r\n");
        ini.close();
        test::removeUserSettings();
    }
    void TearDown() override {
        core::globals().CurrentLanguage = QStringLiteral("english");
        core::loadQtTranslations();
        shell::setEndProgramHook({});
        core::setProgramFolder({});
        test::removeUserSettings();
        owner.reset();
        qunsetenv("QUORVIN_CONFIG_DIR");
        DbTest::TearDown();
    }
    std::unique_ptr<Main> start(const QString& user, const QStringList& extra = {}) {
        core::globals().CommandArguments = QStringList{"-l", QString("dsn=%1;uid=%2;pwd=%2").arg(dsn(), user)} + extra;
        auto m = std::make_unique<Main>();
        m->instanceKey = "tessaly-test-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
        m->pause = [](int) {};
        EXPECT_TRUE(m->Form_Load());
        return m;
    }
    std::shared_ptr<platform::Database> owner;
};

TEST_P(MainWindowTest, StartsLoggedOnWithRightsAndApprovalByLevel) {
    owner->exec("UPDATE zv.tsl_options SET enableapproval = 1");
    {
        ScriptedPrompter p;
        auto m = start("super");   // level 4
        EXPECT_TRUE(p.dialogTitles.isEmpty());
        EXPECT_TRUE(m->action("mnuApproveDS")->isVisible());
        EXPECT_TRUE(m->action("mnuLog_out")->isEnabled());
        EXPECT_FALSE(m->pic_Splash->isVisible());
        EXPECT_TRUE(m->toolBarPanel()->isVisible());
        m->mnuExit_Click();
    }
    core::session() = core::Session{};
    owner->exec("UPDATE zv.userlist SET zvlevel = '3' WHERE zvuser = 'east'");
    ScriptedPrompter p;
    auto m = start("east");
    EXPECT_FALSE(m->action("mnuApproveDS")->isVisible());
    EXPECT_TRUE(m->lbl_Segregate->isVisible());
    EXPECT_EQ(m->lbl_Segregate->text(), "Segregate = EAST");
    m->mnuExit_Click();
}

// The Tools commands of the datasheet library open their windows with the
// toolbar off, and the user's rights apply again afterwards.
TEST_P(MainWindowTest, LibraryCommandsOpenTheirWindows) {
    owner->exec("UPDATE zv.tsl_options SET enableapproval = 1");
    owner->exec("INSERT INTO zv.tsl_DatasheetMgr (DatasheetName, Datasheet_ID, Approved) VALUES (?, ?, ?)",
                {"DMM 4-wire", "{00000000-0000-0000-0000-000000000001}", 0});
    // Level 4 and up may write the default datasheet of assets.
    owner->exec("UPDATE zv.qx7_customiz SET slevels = '' WHERE fldnum = '4241'");
    ScriptedPrompter p;
    auto m = start("super");
    bool toolbarOff = false;
    auto cancel = [&](QDialog& d) {
        toolbarOff = !m->cmd_Cal->isEnabled();
        d.close();
        return int(QDialog::Rejected);
    };
    p.onDialog(cancel).onDialog(cancel).onDialog(cancel).onDialog(cancel);
    m->action("mnuApproveDS")->trigger();
    EXPECT_TRUE(toolbarOff);
    m->action("mnuAssignDS")->trigger();
    m->action("mnuDeleteDatasheet")->trigger();
    EXPECT_TRUE(toolbarOff);
    m->action("mnuDeleteInstructions")->trigger();   // no documents: a message
    EXPECT_EQ(p.dialogTitles, (QStringList{"Datasheet Approval Manager...", "Assign Datasheets...", "Delete Datasheet"}));
    ASSERT_FALSE(p.messages.empty());
    EXPECT_EQ(p.messages.back().text, "No documents are available.");
    EXPECT_TRUE(m->cmd_Cal->isEnabled());
    EXPECT_TRUE(m->cmd_Design->isEnabled());
    m->mnuExit_Click();
}

// In French the question before a datasheet is deleted from the Tools menu
// is asked in French; the datasheet's label stays as stored.
TEST_P(MainWindowTest, DeletingADatasheetAsksInTheUsersLanguage) {
    owner->exec("INSERT INTO zv.tsl_DatasheetMgr (DatasheetName, Datasheet_ID, Approved) VALUES (?, ?, ?)",
                {"DMM 4-wire", "{00000000-0000-0000-0000-000000000001}", 0});
    ScriptedPrompter p;
    auto m = start("super");
    test::switchTo(test::kLanguages[3]);
    p.onDialog([](QDialog& d) {
        auto& chooser = dynamic_cast<core::frmGrid_Selection&>(d);
        QTableView* grid = chooser.grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
        QTest::mouseClick(chooser.okButton(), Qt::LeftButton);
        return d.result();
    });
    p.answer(platform::MsgAnswer::Cancel);
    m->action("mnuDeleteDatasheet")->trigger();
    ASSERT_FALSE(p.messages.empty());
    EXPECT_TRUE(p.messages[0].text.startsWith(QString::fromUtf8("Supprimer vraiment la fiche technique \"DMM 4-wire")))
        << p.messages[0].text.toStdString();
    EXPECT_EQ(owner->scalar("SELECT count(*) FROM zv.tsl_DatasheetMgr").toInt(), 1);
    test::switchTo(test::kLanguages[0]);
    m->mnuExit_Click();
}

TEST_P(MainWindowTest, LanguagesTranslateFromEnglishAndCommaSwitchWins) {
    ScriptedPrompter p;
    auto m = start("tech", {"-ds=.", "-DS=,"});
    EXPECT_EQ(core::globals().DecimalSymbol, ",");
    EXPECT_EQ(core::globals().StepNumberFormat, "1,00");
    m->chooseLanguage("french");
    EXPECT_EQ(m->action("mnuExit")->text(), "&Quitter");
    EXPECT_EQ(m->cmd_Cal->text(), "Étalonner");
    m->chooseLanguage("deutsch");
    EXPECT_EQ(m->action("mnuExit")->text(), "&Beenden");
    EXPECT_EQ(m->action("mnuLang_Ger")->text(), "&Deutsch");
    EXPECT_TRUE(m->action("mnuLang_Ger")->isChecked());
    EXPECT_FALSE(m->action("mnuLang_Fra")->isChecked());
    m->chooseLanguage("english");
    EXPECT_EQ(m->action("mnuExit")->text(), "E&xit");
    EXPECT_EQ(m->action("mnuLang_Ger")->text(), "&German");
    // The choice is kept in quorvin.ini.
    QFile ini(core::globals().IniFilePath);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("Language=english"));
    m->mnuExit_Click();
}

// A settings file a site keeps beside the program, for every user: each start
// reads it and writes nothing (no "INI file not updated." where the user may
// not write it), the language chosen goes to the user's own file, and the
// next start speaks it, the site's report folder still in force. A UTF-8
// file's "español" is read as written.
TEST_P(MainWindowTest, ASitesSettingsFileIsNeverWrittenAndTheUsersLanguageIsKept) {
    const QString language = core::programFile("tsl_Language.dat");
    QTemporaryDir program;
    ASSERT_TRUE(QFile::copy(language, program.filePath("tsl_Language.dat")));
    core::setProgramFolder(program.path());
    const QString site = program.filePath("quorvin.ini");
    const QByteArray siteText = "[startup]\nreport_dir=/srv/lab/reports\n";
    {
        QFile f(site);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(siteText);
    }
    const QString own = tempPath() + "/quorvin.ini";
    QFile::remove(own);
    auto siteBytes = [&] {
        QFile f(site);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unread)");
    };
    for (int start = 0; start < 2; ++start) {
        core::session() = core::Session{};
        ScriptedPrompter p;
        auto m = this->start("tech");
        EXPECT_TRUE(p.messages.empty()) << start;
        EXPECT_EQ(core::globals().ReportDirectory, "/srv/lab/reports");
        EXPECT_EQ(core::globals().CurrentLanguage, start == 0 ? "english" : "deutsch");
        EXPECT_EQ(siteBytes(), siteText);
        EXPECT_EQ(QFile::exists(own), start == 1);   // nothing kept before a choice
        if (start == 0) m->chooseLanguage("deutsch");
        EXPECT_TRUE(p.messages.empty()) << start;
        EXPECT_EQ(siteBytes(), siteText);
        m->mnuExit_Click();
    }
    // The user's file, as an editor saves it in UTF-8.
    {
        QFile f(own);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[TSL]\nLanguage=espa\xc3\xb1ol\n");
    }
    core::session() = core::Session{};
    ScriptedPrompter p;
    auto m = start("tech");
    EXPECT_EQ(core::globals().CurrentLanguage, QString::fromUtf8("español"));
    EXPECT_TRUE(m->action("mnuLang_Spa")->isChecked());
    m->chooseLanguage("english");
    m->mnuExit_Click();
}

// Tools > Languages > a language, by its keys.
void chooseLanguageByKeys(Main& m, const char* item) {
    QApplication::setActiveWindow(&m);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
    QMenu* tools = m.menu("mnuTools");
    QMenu* languages = m.menu("mnuLangiages");
    const auto letter = [](const QString& caption) {
        const std::optional<Qt::Key> key = test::altKey(caption);
        EXPECT_TRUE(key) << caption.toStdString();
        return key.value_or(Qt::Key_unknown);
    };
    QTest::keyClick(&m, letter(tools->title()), Qt::AltModifier);
    ASSERT_TRUE(tools->isVisible());
    QTest::keyClick(tools, letter(languages->menuAction()->text()));
    ASSERT_TRUE(languages->isVisible());
    QTest::keyClick(languages, letter(m.action(item)->text()));
    QCoreApplication::processEvents();
}

// A language chosen by its keys on a full disk (a file system with no room
// left, where one can be mounted, and a file-size limit): the windows speak
// it, quorvin.ini keeps every line it had (the report folder, the row limit
// of the reports), and the message says in that language that the file was
// not written, naming it and the cause. With room the choice is kept.
TEST_P(MainWindowTest, ALanguageChosenOnAFullDiskLeavesTheSettingsWholeAndSaysWhy) {
    QByteArray before = "[startup]\r\nreport_dir=/srv/lab/reports\r\nreport_row_limit=5000\r\n[TSL]\r\nLanguage=english\r\n";
    while (before.size() < 2000) before += "; kept as the laboratory wrote it\r\n";
    // Pictures of the message (TESSALY_GRAB_DIR) on a full disk where there can be one.
    const bool canMount = test::FullDisk::canMount();
    for (const test::FullDisk::Way way : test::FullDisk::kWays) {
        test::FullDisk disk(way, tempPath());
        SCOPED_TRACE(disk.name());
        if (!disk.ok()) continue;
        const bool fullDisk = disk.isFileSystem();
        const QString folder = disk.folder();
        qputenv("QUORVIN_CONFIG_DIR", folder.toUtf8());
        const QString ini = folder + "/quorvin.ini";
        const auto contents = [&ini] {
            QFile f(ini);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(before);
        }
        core::session() = core::Session{};
        ScriptedPrompter p;
        auto m = start("tech");
        m->show();
        ASSERT_EQ(core::globals().IniFilePath, ini);
        struct Choice {
            const char* item;
            const char* exit;   // the File menu's Exit in that language
            const char* said;
        };
        const Choice choices[] = {
            {"mnuLang_Ger", "&Beenden",
             fullDisk ? "INI-Datei nicht aktualisiert.\r\n\r\nDie Datei %1 kann nicht geschrieben werden: der Datenträger ist voll"
                      : "INI-Datei nicht aktualisiert.\r\n\r\nDie Datei %1 kann nicht geschrieben werden: die Datei würde "
                        "größer, als das System zulässt"},
            {"mnuLang_Eng", "E&xit",
             fullDisk ? "INI file not updated.\r\n\r\nThe file %1 cannot be written: the disk is full"
                      : "INI file not updated.\r\n\r\nThe file %1 cannot be written: the file would be larger than the "
                        "system allows"},
        };
        for (const Choice& c : choices) {
            SCOPED_TRACE(c.item);
            p.messages.clear();
            disk.whileFull([&] { chooseLanguageByKeys(*m, c.item); });
            EXPECT_EQ(m->action("mnuExit")->text().toStdString(), c.exit);
            ASSERT_EQ(p.messages.size(), 1u);
            EXPECT_EQ(p.messages[0].text.toStdString(), QString::fromUtf8(c.said).arg(ini).toStdString());
            EXPECT_EQ(p.messages[0].icon, platform::MsgIcon::Exclamation);
            if (fullDisk || !canMount)
                test::grabMessage(p.messages[0], "language-on-a-full-disk",
                                  c.exit[0] == '&' ? test::kLanguages[4] : test::kLanguages[0]);
            EXPECT_EQ(contents(), before);
        }
        // With room again.
        p.messages.clear();
        chooseLanguageByKeys(*m, "mnuLang_Ger");
        EXPECT_TRUE(p.messages.empty());
        EXPECT_TRUE(contents().contains("Language=deutsch\r\n"));
        EXPECT_TRUE(contents().contains("report_row_limit=5000\r\n"));
        m->chooseLanguage("english");
        m->mnuExit_Click();
        qputenv("QUORVIN_CONFIG_DIR", tempPath().toUtf8());
    }
}

// Tools > Toolbar by its keys.
void toggleToolbarByKeys(Main& m) {
    QApplication::setActiveWindow(&m);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
    QMenu* tools = m.menu("mnuTools");
    const std::optional<Qt::Key> menuKey = test::altKey(tools->title());
    const std::optional<Qt::Key> itemKey = test::altKey(m.action("mnuViewToolbar")->text());
    ASSERT_TRUE(menuKey && itemKey);
    QTest::keyClick(&m, *menuKey, Qt::AltModifier);
    ASSERT_TRUE(tools->isVisible());
    QTest::keyClick(tools, *itemKey);
    QCoreApplication::processEvents();
}

// Tools > Toolbar by its keys on a disk that takes no more (a full file
// system where one can be mounted, and the file-size limit): the toolbar
// goes and comes back as chosen, the user's settings file stays as it was,
// and the failure is said once while the file cannot be written, in the
// user's language (English, then German), naming the file and the cause.
// With room again the choice is kept.
TEST_P(MainWindowTest, TheToolbarChosenOnAFullDiskLeavesTheSettingsWholeAndIsSaidOnce) {
    const bool canMount = test::FullDisk::canMount();
    for (const test::FullDisk::Way way : test::FullDisk::kWays) {
        test::FullDisk disk(way, tempPath());
        SCOPED_TRACE(disk.name());
        if (!disk.ok()) continue;
        const test::SettingsFolder folder(disk.folder());
        const QString file = platform::UserSettings::programFile();
        // The settings a user has, more than the size limit takes.
        platform::UserSettings::Values kept{{"Settings/Toolbar", "1"}, {"Settings/TestStepFormat", "1.00"}};
        for (int i = 0; i < 60; ++i) kept.emplace_back(QStringLiteral("WrdProc/item%1.CHECKED").arg(i), "True");
        ASSERT_TRUE(platform::UserSettings().setValues(kept));
        const auto contents = [&file] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = contents();
        ASSERT_GT(before.size(), 1000);
        core::session() = core::Session{};
        ScriptedPrompter p;
        auto m = start("tech");
        m->show();
        ASSERT_TRUE(m->toolBarPanel()->isVisible());
        struct Language {
            const char* name;
            const char* said;
        };
        const Language languages[] = {
            {"english", disk.isFileSystem()
                            ? "Your settings were not saved.\r\n\r\nThe file %1 cannot be written: the disk is full"
                            : "Your settings were not saved.\r\n\r\nThe file %1 cannot be written: the file would be "
                              "larger than the system allows"},
            {"deutsch", disk.isFileSystem()
                            ? "Ihre Einstellungen wurden nicht gespeichert.\r\n\r\nDie Datei %1 kann nicht "
                              "geschrieben werden: der Datenträger ist voll"
                            : "Ihre Einstellungen wurden nicht gespeichert.\r\n\r\nDie Datei %1 kann nicht "
                              "geschrieben werden: die Datei würde größer, als das System zulässt"},
        };
        for (const Language& l : languages) {
            SCOPED_TRACE(l.name);
            m->chooseLanguage(QString::fromUtf8(l.name));
            p.messages.clear();
            // Hidden, shown, hidden: said at the first.
            std::vector<bool> shown;
            disk.whileFull([&] {
                for (int i = 0; i < 3; ++i) {
                    toggleToolbarByKeys(*m);
                    shown.push_back(m->toolBarPanel()->isVisible());
                }
            });
            EXPECT_EQ(shown, (std::vector<bool>{false, true, false}));
            ASSERT_EQ(p.messages.size(), 1u);
            EXPECT_EQ(p.messages[0].text.toStdString(), QString::fromUtf8(l.said).arg(file).toStdString());
            EXPECT_EQ(p.messages[0].icon, platform::MsgIcon::Exclamation);
            if (disk.isFileSystem() || !canMount)
                test::grabMessage(p.messages[0], "settings-on-a-full-disk",
                                  l.name[0] == 'd' ? test::kLanguages[4] : test::kLanguages[0]);
            EXPECT_EQ(contents(), before);
            // With room again: kept, nothing said.
            toggleToolbarByKeys(*m);
            EXPECT_TRUE(m->toolBarPanel()->isVisible());
            EXPECT_EQ(p.messages.size(), 1u);
            EXPECT_EQ(platform::UserSettings().value("Settings/Toolbar"), "1");
            EXPECT_EQ(platform::UserSettings().value("WrdProc/item59.CHECKED"), "True");
        }
        m->chooseLanguage("english");
        m->mnuExit_Click();
    }
}

// Every entry of the Languages menu, English too, is named in the language
// chosen: the language file has a line for each.
TEST_P(MainWindowTest, EveryLanguageOfTheMenuIsNamedInTheLanguageChosen) {
    ScriptedPrompter p;
    auto m = start("tech");
    const struct {
        const char* language;
        const char* english;
        const char* german;
    } expected[] = {{"french", "&Anglais", "A&llemand"}, {"deutsch", "&Englisch", "&Deutsch"},
                    {"español", "&Inglés", "&Alemán"}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.language);
        m->chooseLanguage(QString::fromUtf8(e.language));
        EXPECT_EQ(m->action("mnuLang_Eng")->text(), QString::fromUtf8(e.english));
        EXPECT_EQ(m->action("mnuLang_Ger")->text(), QString::fromUtf8(e.german));
        for (const char* name : {"mnuLang_Eng", "mnuLang_Fra", "mnuLang_Ger", "mnuLang_Ita", "mnuLang_Port", "mnuLang_Spa"})
            EXPECT_NE(m->action(name)->text(), "&English") << name;
    }
    m->chooseLanguage("english");
    EXPECT_EQ(m->action("mnuLang_Eng")->text(), "&English");
    m->mnuExit_Click();
}

// In every language each Alt letter of the main window reaches one menu
// ("&Datei" and "&Designer" shared D in German, and Alt+D always opened
// Datei), and the items of each menu have letters of their own. The titles
// are the ones the checks of the windows inside the main window share
// (test::mainMenuTitles).
TEST_P(MainWindowTest, EveryAltLetterOfTheMenuBarOpensItsOwnMenuInEveryLanguage) {
    ScriptedPrompter p;
    auto m = start("admin");
    m->show();
    QApplication::setActiveWindow(m.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m.get()));
    for (const test::Language& l : test::kLanguages) {
        SCOPED_TRACE(l.name);
        m->chooseLanguage(QString::fromUtf8(l.name));
        const QStringList clashes = test::mnemonicClashes(m.get());
        EXPECT_TRUE(clashes.isEmpty()) << clashes.join("\n  ").toStdString();
        const QStringList missing = test::itemsWithoutLetter(m.get());
        EXPECT_TRUE(missing.isEmpty()) << missing.join("\n  ").toStdString();
        QStringList titles;
        for (QAction* a : m->menuBar()->actions())
            if (a->isVisible()) titles << a->text();
        EXPECT_EQ(titles, test::mainMenuTitles());
        for (const char* name : {"mnuFile", "mnuDesign", "mnuTools", "mnuHelp"}) {
            QMenu* menu = m->menu(name);
            const QString title = menu->title();
            const std::optional<Qt::Key> letter = test::altKey(title);
            ASSERT_TRUE(letter) << name;
            QTest::keyClick(m.get(), *letter, Qt::AltModifier);
            QCoreApplication::processEvents();
            EXPECT_TRUE(menu->isVisible()) << name << " by Alt+" << QString(QChar(*letter)).toStdString();
            for (QMenu* open : m->findChildren<QMenu*>())
                if (open->isVisible()) open->close();
            QCoreApplication::processEvents();
        }
    }
    m->chooseLanguage("english");
    m->mnuExit_Click();
}

// The segregation label and Qt's own buttons follow the language: switched
// after the log-on, and chosen before it (the label is set by the log-on,
// after the window's translation). Qt's Cancel takes the letter of the
// program's own boxes.
TEST_P(MainWindowTest, SegregationAndQtsButtonsFollowTheLanguage) {
    auto yes = [] {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        return box.button(QMessageBox::Yes)->text() + "|" + box.button(QMessageBox::No)->text() + "|" +
               box.button(QMessageBox::Cancel)->text();
    };
    {
        ScriptedPrompter p;
        auto m = start("east");
        EXPECT_EQ(m->lbl_Segregate->text(), "Segregate = EAST");
        m->chooseLanguage("french");
        EXPECT_EQ(m->lbl_Segregate->text(), QString::fromUtf8("Ségrégation = EAST"));
        EXPECT_TRUE(m->lbl_Segregate->isVisible());
        EXPECT_EQ(yes(), "&Oui|&Non|&Annuler");
        m->chooseLanguage("deutsch");
        EXPECT_EQ(m->lbl_Segregate->text(), "Segregation = EAST");
        EXPECT_EQ(yes(), "&Ja|&Nein|&Abbrechen");
        m->chooseLanguage("english");
        EXPECT_EQ(m->lbl_Segregate->text(), "Segregate = EAST");
        EXPECT_EQ(yes(), "&Yes|&No|&Cancel");
        m->mnuExit_Click();
    }
    core::session() = core::Session{};
    QFile ini(tempPath() + "/quorvin.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[startup]\r\n[TSL]\r\nLanguage=french\r\n");
    ini.close();
    ScriptedPrompter p;
    auto m = start("east");
    EXPECT_EQ(m->lbl_Segregate->text(), QString::fromUtf8("Ségrégation = EAST"));
    EXPECT_EQ(yes(), "&Oui|&Non|&Annuler");
    m->chooseLanguage("english");
    m->mnuExit_Click();
}

// A bound of the report runs that quorvin.ini gives as something other than
// a whole number of 0 or more is said at the start, in the user's language,
// with the value used instead; a value that can be read says nothing.
TEST_P(MainWindowTest, AnUnreadableSettingIsSaidAtTheStartWithTheValueUsed) {
    struct Case {
        const char* ini;
        QString said;
        int rowLimit, timeLimit;
    };
    const Case cases[] = {
        {"[startup]\r\nreport_row_limit=abc\r\n",
         "The setting report_row_limit=abc in FILE is not a whole number of 0 or more: 100000 is used "
         "instead.",
         100000, 60},
        {"[startup]\r\nreport_row_limit=250\r\nreport_time_limit=-5\r\n",
         "The setting report_time_limit=-5 in FILE is not a whole number of 0 or more: 60 is used "
         "instead.",
         250, 60},
        {"[startup]\r\nreport_row_limit=0\r\nreport_time_limit=\r\n", QString(), 0, 60},
        // A threshold that is not a number: the start goes on with the
        // default (it once ended in an error window and a program without a
        // window, holding the single-instance lock).
        {"[startup]\r\nadjustmentthreshold=abc\r\n",
         "The setting adjustmentthreshold=abc in FILE is not a number: 70 is used instead.", 100000, 60},
        {"[startup]\r\nreport_row_limit=1e3\r\n[TSL]\r\nLanguage=french\r\n",
         QString::fromUtf8("Le paramètre report_row_limit=1e3 de FILE n'est pas un nombre entier "
                           "positif ou nul : 100000 est utilisé à la place."),
         100000, 60},
    };
    for (const Case& c : cases) {
        QFile ini(tempPath() + "/quorvin.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(c.ini);
        ini.close();
        core::session() = core::Session{};
        ScriptedPrompter p;
        auto m = start("tech");
        QStringList said;
        for (const auto& r : p.messages) said << r.text;
        if (c.said.isEmpty()) EXPECT_TRUE(said.isEmpty()) << c.ini << said.join("|").toStdString();
        else EXPECT_EQ(said.value(0), QString(c.said).replace("FILE", tempPath() + "/quorvin.ini")) << c.ini;
        EXPECT_EQ(core::globals().ReportRowLimit, c.rowLimit) << c.ini;
        EXPECT_EQ(core::globals().ReportTimeLimit, c.timeLimit) << c.ini;
        EXPECT_TRUE(m->action("mnuLog_out")->isEnabled()) << c.ini;   // the start went on
        m->chooseLanguage("english");
        m->mnuExit_Click();
    }
}

// The user's quorvin.ini or settings file that is no file (a named pipe, a
// link to /dev/zero, a sparse file of 1 GB, a folder) is neither waited for
// nor read whole: the start says which file and why, and goes on logged on,
// with what the file would have given left at its default.
TEST_P(MainWindowTest, ASettingsFileThatIsNoFileIsNamedAtTheStartWhichGoesOn) {
    QTemporaryDir settings;
    test::SettingsFolder folder(settings.path());
    const QString userSettings = platform::UserSettings::programFile();
    QDir().mkpath(QFileInfo(userSettings).absolutePath());
    const QString ini = tempPath() + "/quorvin.ini";
    for (const QString& file : {ini, userSettings}) {
        for (const test::NotAFile& n : test::kNotAFiles) {
            SCOPED_TRACE(file.toStdString() + " that is " + n.name);
            QFile::remove(file);
            ASSERT_TRUE(test::makeNotAFile(n, file));
            core::session() = core::Session{};
            ScriptedPrompter p;
            std::unique_ptr<Main> m;
            {
                test::PipeDeadline deadline(file, 5);
                m = start("tech");
                EXPECT_FALSE(deadline.released()) << "the start waited on the pipe";
            }
            QStringList said;
            for (const auto& r : p.messages) said << r.text;
            EXPECT_TRUE(said.contains(test::notReadSentence(n, file))) << said.join("|").toStdString();
            EXPECT_TRUE(m->action("mnuLog_out")->isEnabled());   // the start went on
            EXPECT_EQ(core::globals().CurrentLanguage, "english");
            EXPECT_EQ(core::globals().StepNumberFormat, "1" + core::globals().DecimalSymbol + "00");
            m->mnuExit_Click();
            if (n.kind == test::NotAFile::Folder) QDir(file).removeRecursively();
            QFile::remove(file);
        }
        if (file == ini) {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[startup]\r\n");
        }
    }
}

// A database file this account may only read is said at the log-on, naming
// the file with its owner, group and mode; the program then goes on, logged
// on, reading it.
TEST_P(MainWindowTest, ADatabaseThisAccountMayOnlyReadIsSaidAtTheLogOn) {
    if (isPostgres()) GTEST_SKIP() << "a server's database has no file of this account's";
    ASSERT_TRUE(setDatabaseReadOnly(true));
    const passwd* pw = ::getpwuid(::geteuid());
    const group* gr = ::getgrgid(::getegid());
    const QString account = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
    const QString groupName = gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(::getegid());
    ScriptedPrompter p;
    auto m = start("tech");
    QStringList said;
    for (const auto& r : p.messages) said << r.text;
    // The -wal the test's own connection left took the file's mode: named
    // with it, in one message, and mended by the same command.
    const QString file = QFileInfo(sqlitePath()).absoluteFilePath();
    ASSERT_TRUE(QFileInfo::exists(file + "-wal"));
    EXPECT_EQ(said, QStringList{QString("The database can only be read: saving is refused until this account may "
                                        "write it. This account (%1) may not write the database file %2 (owner %1, "
                                        "group %3, mode r--------). This account (%1) may not write the database's "
                                        "file %2-wal (owner %1, group %3, mode r--------), which the program of the "
                                        "account that made it keeps beside the database and which may hold records "
                                        "not yet in the database file (never remove it). Their owner or root mends "
                                        "them with one command: chmod u+rw %2 && chmod 600 %2-wal")
                                    .arg(account, file, groupName)});
    EXPECT_TRUE(m->action("mnuLog_out")->isEnabled());
    m->mnuExit_Click();
    // The command, run, mends it: the next start says nothing.
    const QString command = said.value(0).section(QStringLiteral("with one command: "), 1);
    ASSERT_EQ(QProcess::execute("sh", {"-c", command}), 0) << command.toStdString();
    core::session() = core::Session{};
    ScriptedPrompter again;
    auto next = start("tech");
    EXPECT_TRUE(again.messages.empty()) << again.messages.front().text.toStdString();
    next->mnuExit_Click();
    ASSERT_TRUE(setDatabaseReadOnly(false));
}

// Root writes every file whatever its mode (its capability to override
// file modes), and gives any file another owner or mode (SQLite run as root
// gives a -wal it opens the database file's owner, and an empty one its
// mode): this thread gives these up, or takes them back, and meets the
// files as another account does. Nothing to do for another account.
bool overrideFileModes(bool on) {
    if (::geteuid() != 0) return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    const unsigned bit = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_CHOWN) | (1u << CAP_FOWNER);
    data[0].effective = on ? data[0].effective | bit : data[0].effective & ~bit;
    return ::syscall(SYS_capset, &header, data) == 0;
}

// A message as the program shows it, saved where TESSALY_GRAB_DIR names
// (to look at); nothing without it.
void grabMessage(const platform::MessageRequest& m, const QString& name) {
    const QString dir = qEnvironmentVariable("TESSALY_GRAB_DIR");
    if (dir.isEmpty()) return;
    QMessageBox box;
    platform::fillMessageBox(box, m);
    box.show();
    QCoreApplication::processEvents();
    box.grab().save(QString("%1/%2.png").arg(dir, name));
}

// An account that may only read the database, before Tessaly's own tables
// are made in it: the start says so once, with the file's owner, group and
// mode, and ends; nothing is asked and no other window opens.
TEST_P(MainWindowTest, AReadOnlyAccountsFirstStartSaysItOnceAndShowsNoOtherWindow) {
    if (isPostgres()) GTEST_SKIP() << "a server's database has no file of this account's";
    for (const char* table : {"tsl_DatasheetDetails", "tsl_DatasheetMgr", "tsl_Documents", "tsl_Viewers", "tsl_Options"})
        owner->exec(QString("DROP TABLE %1").arg(owner->dialect().table(table)));
    owner.reset();
    ASSERT_TRUE(setDatabaseReadOnly(true));
    core::globals().CommandArguments = {"-l", QString("dsn=%1;uid=tech;pwd=tech").arg(dsn())};
    Main m;
    m.instanceKey = "tessaly-test-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    m.pause = [](int) {};
    ScriptedPrompter p;
    EXPECT_THROW(m.Form_Load(), shell::ProgramEnded);
    ASSERT_EQ(p.messages.size(), 1u);
    const QString text = p.messages[0].text;
    EXPECT_TRUE(text.startsWith("Terminating...\r\nThe database can only be read, and Tessaly's own tables are not "
                                "made in it yet"))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString("may not write the database file %1 (owner ").arg(QFileInfo(sqlitePath()).absoluteFilePath())))
        << text.toStdString();
    EXPECT_TRUE(p.dialogTitles.isEmpty()) << p.dialogTitles.join('|').toStdString();
    EXPECT_TRUE(p.errorWindows.isEmpty()) << p.errorWindows.join('|').toStdString();
    grabMessage(p.messages[0], "read-only-first-log-on");
}

// A file beside the database that another account's program made while
// the database had another mode, of the database's group but not writable
// by it: the log-on names that file, its owner, group and mode, and the
// command that gives it the database file's mode (never its removal).
TEST_P(MainWindowTest, ASideFileOfAnOldModeIsNamedAtTheLogOnWithWhatMendsIt) {
    if (isPostgres()) GTEST_SKIP() << "a server's database has no file of this account's";
    const QString file = QFileInfo(sqlitePath()).absoluteFilePath();
    // The System Manager's connection of the test holds the database open:
    // its -shm is there, made another account's, of the database's group.
    owner->scalar("SELECT count(*) FROM zv.userlist");
    const QString shm = file + "-shm";
    ASSERT_TRUE(QFileInfo::exists(shm));
    ASSERT_EQ(::chown(QFile::encodeName(shm).constData(), 47001, ::getegid()), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shm).constData(), 0640), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0660), 0);
    // This thread meets the modes as an account without root's override.
    ASSERT_TRUE(overrideFileModes(false));
    const auto restore = qScopeGuard([&] {
        EXPECT_TRUE(overrideFileModes(true));
        ::chown(QFile::encodeName(shm).constData(), 0, 0);
    });
    ScriptedPrompter p;
    auto m = start("tech");
    QStringList said;
    for (const auto& r : p.messages) said << r.text;
    const QString account = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    const QString group = QString::fromLocal8Bit(::getgrgid(::getegid())->gr_name);
    EXPECT_EQ(said, QStringList{QString("The database can only be read: saving is refused until this account may "
                                        "write it. This account (%1) may not write the database's file %2 (owner "
                                        "47001, group %3, mode rw-r-----), which the program of the account that "
                                        "made it keeps beside the database and which may hold records not yet in the "
                                        "database file (never remove it): it kept the rights it was made with, unlike "
                                        "the database file (mode rw-rw----). Its owner or root mends it with one "
                                        "command: chmod 660 %2")
                                    .arg(account, shm, group)});
    if (!p.messages.empty()) grabMessage(p.messages[0], "side-file-of-an-old-mode");
    m->mnuExit_Click();
}

// Both files beside the database made another account's while the
// database had another mode: the log-on names both in one message, with one
// command that mends both (run here as their owner's root would); the next
// start says nothing. In English and in German.
TEST_P(MainWindowTest, BothSideFilesOfAnOldModeAreNamedInOneMessageWithOneCommand) {
    if (isPostgres()) GTEST_SKIP() << "a server's database has no file of this account's";
    const QString file = QFileInfo(sqlitePath()).absoluteFilePath();
    owner->scalar("SELECT count(*) FROM zv.userlist");
    const QString shm = file + "-shm", wal = file + "-wal";
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0660), 0);
    const QString account = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    const QString group = QString::fromLocal8Bit(::getgrgid(::getegid())->gr_name);
    for (const char* language : {"english", "deutsch"}) {
        SCOPED_TRACE(language);
        for (const QString& side : {shm, wal}) {
            ASSERT_TRUE(QFileInfo::exists(side)) << side.toStdString();
            ASSERT_EQ(::chown(QFile::encodeName(side).constData(), 47001, ::getegid()), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(side).constData(), 0640), 0);
        }
        QFile ini(tempPath() + "/quorvin.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QString("[TSL]\r\nLanguage=%1\r\n").arg(language).toUtf8());
        ini.close();
        core::session() = core::Session{};
        ASSERT_TRUE(overrideFileModes(false));
        ScriptedPrompter p;
        auto m = start("tech");
        ASSERT_TRUE(overrideFileModes(true));
        ASSERT_EQ(p.messages.size(), 1u);
        const QString text = p.messages[0].text;
        const QString command = QString("chmod 660 %1 %2").arg(shm, wal);
        if (QString(language) == "english")
            EXPECT_EQ(text.toStdString(),
                      QString("The database can only be read: saving is refused until this account may write it. "
                              "This account (%1) may not write the database's files %2 (owner 47001, group %3, mode "
                              "rw-r-----) and %4 (owner 47001, group %3, mode rw-r-----), which the programs of the "
                              "accounts that made them keep beside the database and which may hold records not yet "
                              "in the database file (never remove them): they kept the rights they were made with, "
                              "unlike the database file (mode rw-rw----). Their owner or root mends them with one "
                              "command: %5")
                          .arg(account, shm, group, wal, command)
                          .toStdString());
        else
            EXPECT_TRUE(text.startsWith("Die Datenbank kann nur gelesen werden") && text.contains(command) &&
                        text.contains(shm + " (Besitzer 47001") && text.contains(wal + " (Besitzer 47001"))
                << text.toStdString();
        grabMessage(p.messages[0], QString("side-files-%1").arg(QString(language).left(3)));
        m->mnuExit_Click();
        // The one command mends both: the next start says nothing.
        ASSERT_EQ(QProcess::execute("sh", {"-c", command}), 0);
        core::session() = core::Session{};
        ASSERT_TRUE(overrideFileModes(false));
        ScriptedPrompter again;
        auto next = start("tech");
        ASSERT_TRUE(overrideFileModes(true));
        EXPECT_TRUE(again.messages.empty()) << again.messages.front().text.toStdString();
        next->mnuExit_Click();
    }
}

// A second start that names another data source brings the running
// program forward, which says that it is logged on to its own data source
// and that the second log-on was not made; one that names the same data
// source says nothing. In English and in German.
TEST_P(MainWindowTest, ASecondStartWithAnotherDataSourceIsSaidInTheRunningProgram) {
    for (const char* language : {"english", "deutsch"}) {
        SCOPED_TRACE(language);
        core::session() = core::Session{};
        ScriptedPrompter p;
        auto m = start("tech");
        if (QString(language) != "english") m->chooseLanguage(language);
        p.messages.clear();
        // The second start, with the data source its log-on text names
        // (the program's second copy ends once the first has it).
        auto secondStart = [&](const QString& dataSource) {
            const QStringList args = {"-l", QString("dsn=%1;uid=tech").arg(dataSource), "-sfl"};
            shell::SingleInstance second(m->instanceKey);
            EXPECT_FALSE(second.tryBecomeFirst());
            bool answered = false;
            QMetaObject::invokeMethod(
                qApp, [&] { answered = second.ActivatePrevInstance(core::dataSourceOfCommandLine(args)); },
                Qt::QueuedConnection);
            for (int i = 0; i < 300 && (p.messages.empty() || !answered); ++i)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_TRUE(answered);
        };
        secondStart(dsn().toUpper());   // the same data source, written otherwise
        EXPECT_TRUE(p.messages.empty()) << p.messages.front().text.toStdString();
        secondStart("Lab-West");
        ASSERT_EQ(p.messages.size(), 1u);
        const QString expected =
            QString(language) == "english"
                ? QString("Tessaly was started again, to log on to the data source \"Lab-West\". This program is "
                          "logged on to the data source \"%1\", and the log-on to \"Lab-West\" was not made: one "
                          "Tessaly runs for each user.\r\n\r\nTo work on \"Lab-West\", end this program and start "
                          "Tessaly with that data source.")
                      .arg(dsn())
                : QString::fromUtf8("Tessaly wurde erneut gestartet, um sich an der Datenquelle \"Lab-West\" "
                                    "anzumelden. Dieses Programm ist an der Datenquelle \"%1\" angemeldet, und die "
                                    "Anmeldung an \"Lab-West\" wurde nicht vorgenommen: Für jeden Benutzer läuft ein "
                                    "einziges Tessaly.\r\n\r\nUm mit \"Lab-West\" zu arbeiten, beenden Sie dieses "
                                    "Programm und starten Sie Tessaly mit dieser Datenquelle.")
                      .arg(dsn());
        EXPECT_EQ(p.messages[0].text.toStdString(), expected.toStdString());
        EXPECT_EQ(core::session().LoginDSN, dsn());   // still logged on to its own
        EXPECT_TRUE(core::session().MainConnection);
        grabMessage(p.messages[0], QString("second-start-%1").arg(QString(language).left(3)));
        m->chooseLanguage("english");
        m->mnuExit_Click();
    }
}

// When the start cannot tell whether another Tessaly of this account runs,
// it says so before the log-on and goes on: the folder of the lock cannot
// be written (the system's temporary folder left at mode 755 for an
// account that is not its owner, and no runtime folder of the account's
// own), or the lock is held by a program that does not answer.
TEST_P(MainWindowTest, AStartThatCannotTellWhetherAnotherRunsSaysSo) {
    if (isPostgres()) GTEST_SKIP() << "the database does not matter here";
    const QString key = "tessaly-test-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QTemporaryDir closed;
    ASSERT_TRUE(closed.isValid());
    ASSERT_EQ(::chown(QFile::encodeName(closed.path()).constData(), 47001, ::getegid()), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(closed.path()).constData(), 0755), 0);
    const QByteArray tmp = qgetenv("TMPDIR"), runtime = qgetenv("XDG_RUNTIME_DIR");
    const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR"), hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const auto restoreEnv = qScopeGuard([&] {
        if (hadTmp) qputenv("TMPDIR", tmp); else qunsetenv("TMPDIR");
        if (hadRuntime) qputenv("XDG_RUNTIME_DIR", runtime); else qunsetenv("XDG_RUNTIME_DIR");
    });
    const QString group = QString::fromLocal8Bit(::getgrgid(::getegid())->gr_name);
    const QString tail = " This program goes on; where another Tessaly of this account runs, the two work side by "
                         "side, each logged on to its own data source.";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString said;
    };
    std::unique_ptr<QLockFile> held;
    const Case cases[] = {
        {"the lock's folder cannot be written",
         [&] {
             qunsetenv("XDG_RUNTIME_DIR");
             qputenv("TMPDIR", QFile::encodeName(closed.path()));
             ASSERT_TRUE(overrideFileModes(false));
         },
         QString("Tessaly cannot tell whether it is running already for this account: the folder %1, where it keeps "
                 "the lock of a running Tessaly, cannot be written (owner 47001, group %2, mode rwxr-xr-x).")
                 .arg(closed.path(), group) +
             tail},
        {"the lock's holder does not answer",
         [&] {
             held = std::make_unique<QLockFile>(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
                                                "/" + key + ".lock");
             ASSERT_TRUE(held->tryLock(0));
         },
         QString("Tessaly cannot tell whether it is running already for this account: a program holds the lock %1 "
                 "of a running Tessaly, but does not answer.")
                 .arg(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/" + key + ".lock") +
             tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::session() = core::Session{};
        c.arrange();
        core::globals().CommandArguments = {"-l", QString("dsn=%1;uid=tech;pwd=tech").arg(dsn())};
        auto m = std::make_unique<Main>();
        m->instanceKey = key;
        m->pause = [](int) {};
        ScriptedPrompter p;
        const bool started = m->Form_Load();
        ASSERT_TRUE(overrideFileModes(true));
        if (hadTmp) qputenv("TMPDIR", tmp); else qunsetenv("TMPDIR");
        if (hadRuntime) qputenv("XDG_RUNTIME_DIR", runtime); else qunsetenv("XDG_RUNTIME_DIR");
        EXPECT_TRUE(started);
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_EQ(p.messages[0].text.toStdString(), c.said.toStdString());
        EXPECT_TRUE(core::session().MainConnection);   // logged on, after the notice
        m->mnuExit_Click();
        held.reset();
    }
}

TEST_P(MainWindowTest, MissingLanguageFileGivesNoticeAndStaysEnglish) {
    QTemporaryDir empty;
    core::setProgramFolder(empty.path());
    ScriptedPrompter p;
    auto m = start("tech");
    m->chooseLanguage("español");
    ASSERT_FALSE(p.messages.empty());
    EXPECT_EQ(p.messages.back().text,
              "Quorvin is configured for Español, but the language file\r\n\"tsl_language.dat\" cannot be found.\r\n\r\n"
              "Tessaly will continue in English.");
    EXPECT_EQ(m->action("mnuExit")->text(), "E&xit");
    EXPECT_TRUE(m->action("mnuLang_Spa")->isChecked());
    m->mnuExit_Click();
}

// A working window that holds work not saved: asked whether it may end, it
// asks "Keep <name>?" through the prompter (No: it may go; Cancel keeps
// it), as the real windows ask their own questions; closed by its close box
// it asks the same.
class Keeper : public QWidget, public core::WorkWindow {
public:
    explicit Keeper(QString name) : name_(std::move(name)) {}
    bool holds = true;
    int asked = 0;
    bool holdsWork() const override { return holds; }
    bool mayEnd() override {
        if (!holds) return true;
        ++asked;
        return platform::prompter().message({"Keep " + name_ + "?", "Notice", platform::MsgIcon::Question,
                                             platform::MsgButtons::YesNoCancel},
                                            this) == platform::MsgAnswer::No;
    }
    void dropWork() override { holds = false; }

protected:
    void closeEvent(QCloseEvent* e) override {
        if (!mayEnd()) {
            e->ignore();
            return;
        }
        holds = false;
        e->accept();
    }

private:
    QString name_;
};

// Every way out asks each window that holds work once, newest first. A
// Cancel keeps the program, every window with its work (also one whose No
// came before it) and the log-on; when every window may go, they close
// without a second question and the way out goes on. A way out with
// nothing to ask ends as before (the clipboard cleared).
TEST_P(MainWindowTest, EachWayOutAsksEveryWindowWithWorkOnceAndCancelKeepsThemAll) {
    using platform::MsgAnswer;
    struct Case {
        const char* name;
        std::function<bool(Main&)> takeWayOut;   // true: it went on
        std::function<void(Main&)> expectGoneOn;
    };
    auto loggedOut = [](Main& m) {
        EXPECT_TRUE(m.isVisible());
        EXPECT_FALSE(core::session().MainConnection);
        EXPECT_TRUE(core::session().LoginUser.isEmpty());
        EXPECT_TRUE(m.lbl_disconnected->isVisible());
    };
    auto ended = [](Main& m) {
        EXPECT_FALSE(m.isVisible());
        EXPECT_FALSE(core::session().MainConnection);
        EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    };
    const Case cases[] = {
        {"close box", [](Main& m) { return m.close(); }, ended},
        {"File > Exit",
         [](Main& m) {
             m.action("mnuExit")->trigger();
             return !m.isVisible();
         },
         ended},
        {"Log-out",
         [](Main& m) {
             m.action("mnuLog_out")->trigger();
             return !core::session().MainConnection;
         },
         loggedOut},
        {"the desktop session's end", [](Main& m) { return m.sessionMayEnd(true); },
         [](Main& m) {
             EXPECT_TRUE(m.isVisible());
             EXPECT_TRUE(core::session().MainConnection);
         }},
        {"Log-in as a new user, cancelled",
         [](Main& m) {
             m.action("mnu_Log_In")->trigger();
             return !core::session().MainConnection;
         },
         loggedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::session() = core::Session{};
        ScriptedPrompter p;
        auto m = start("tech");
        QApplication::clipboard()->setText("copied");
        QPointer<Keeper> older = new Keeper("older");
        QPointer<Keeper> newer = new Keeper("newer");
        for (Keeper* k : {older.data(), newer.data()}) m->mdiArea()->addSubWindow(k)->show();

        // The newer window may go, the older is kept: both stay with their work.
        p.answer(MsgAnswer::No).answer(MsgAnswer::Cancel);
        EXPECT_FALSE(c.takeWayOut(*m));
        QStringList asked;
        for (const auto& r : p.messages) asked << r.text;
        EXPECT_EQ(asked, (QStringList{"Keep newer?", "Keep older?"}));
        ASSERT_TRUE(older && newer);
        EXPECT_TRUE(older->holds && newer->holds);
        EXPECT_EQ(m->mdiArea()->subWindowList().size(), 2);
        EXPECT_TRUE(m->isVisible());
        EXPECT_TRUE(core::session().MainConnection);
        EXPECT_EQ(core::session().LoginUser, "tech");
        EXPECT_EQ(QApplication::clipboard()->text(), "copied");

        // Both may go: each asked once more, and closed without a third question.
        p.messages.clear();
        p.answer(MsgAnswer::No).answer(MsgAnswer::No);
        // Log-in as a new user goes on to the log-on dialog: cancelled here.
        p.onDialog([](QDialog& d) {
            static_cast<shell::frm_ODBCLogon&>(d).cmdCancel->click();
            return d.result();
        });
        EXPECT_TRUE(c.takeWayOut(*m));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(p.messages.size(), 2u);
        EXPECT_FALSE(older);
        EXPECT_FALSE(newer);
        EXPECT_TRUE(m->mdiArea()->subWindowList().isEmpty());
        c.expectGoneOn(*m);
        EXPECT_TRUE(p.errorWindows.isEmpty()) << p.errorWindows.join('|').toStdString();
    }
}

// The desktop session's end while a modal working window holds work (the
// only way out while it is open): the window asks its own question once;
// Cancel keeps it open with its work, No closes it with the work dropped.
TEST_P(MainWindowTest, TheSessionsEndAsksTheOpenModalWindowOnce) {
    owner->exec("UPDATE zv.tsl_options SET enableapproval = 1");
    owner->exec("UPDATE zv.qx7_customiz SET slevels = '' WHERE fldnum = '4241'");
    owner->exec("INSERT INTO zv.tsl_DatasheetMgr (DatasheetName, Datasheet_ID, Approved) VALUES (?, ?, ?)",
                {"Bench meter", "{00000000-0000-0000-0000-000000000001}", 1});
    struct Case {
        const char* name;
        const char* command;
        std::function<void(QDialog&)> work;   // what the user does in the window
        QString question;
    };
    const Case cases[] = {
        {"designer", "mnuDesignDS",
         [](QDialog& d) {
             auto& w = dynamic_cast<designer::frm_Editor&>(d);
             w.Grid->setCurrentCell(0, ds::Col::TestDesc);
             w.Grid->setFocus();
             QTest::keyClick(w.Grid, Qt::Key_F2);
             ASSERT_TRUE(w.Grid->openEditor());
             QTest::keyClicks(w.Grid->openEditor(), "Zero check");
         },
         "The datasheet has changed.\r\n\r\nDo you want to save the changes?"},
        {"instructions", "mnuInst",
         [](QDialog& d) {
             auto& w = dynamic_cast<instructions::frm_WordProcessor&>(d);
             w.rtb->bodyEditor()->setFocus();
             QTest::keyClicks(w.rtb->bodyEditor(), "Warm up for an hour.");
         },
         "Save the instructions before exiting?"},
        {"approval", "mnuApproveDS",
         [](QDialog& d) {
             auto& w = dynamic_cast<library::frm_ApproveDS&>(d);
             QTableView* t = w.Grid->table();
             t->setCurrentIndex(w.rows()->index(0, 0));
             QTest::keyClick(t, Qt::Key_Space);
         },
         "The data has been changed. Save the changes?"},
        {"assignment", "mnuAssignDS",
         [](QDialog& d) {
             auto& w = dynamic_cast<library::frm_Assign_Datasheets&>(d);
             w.DatasheetGrid->setCurrentRow(0);
             QTableView* t = w.AssetGrid->table();
             QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(w.assets()->index(0, 0)).center());
             w.cmd_Assign->click();
         },
         "Changes have been made.\r\n\r\nDo you want to save the changes?"},
    };
    ScriptedPrompter p;
    auto m = start("admin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.messages.clear();
        bool shown = false;
        p.onDialog([&](QDialog& d) {
            shown = true;
            c.work(d);
            auto* w = dynamic_cast<core::WorkWindow*>(&d);
            if (!w) {
                ADD_FAILURE() << "not a window that holds work";
                return int(QDialog::Rejected);
            }
            EXPECT_TRUE(w->holdsWork());
            p.answer(platform::MsgAnswer::Cancel);
            EXPECT_FALSE(m->sessionMayEnd(true));
            EXPECT_TRUE(d.isVisible());
            EXPECT_TRUE(w->holdsWork());
            p.answer(platform::MsgAnswer::No);
            EXPECT_TRUE(m->sessionMayEnd(true));
            EXPECT_FALSE(d.isVisible());
            EXPECT_FALSE(w->holdsWork());
            return d.result();
        });
        m->action(c.command)->trigger();
        EXPECT_TRUE(shown);
        QStringList asked;
        for (const auto& r : p.messages) asked << r.text;
        EXPECT_EQ(asked, (QStringList{c.question, c.question}));
        EXPECT_TRUE(p.errorWindows.isEmpty()) << p.errorWindows.join('|').toStdString();
    }
    // Nothing was saved.
    EXPECT_EQ(owner->scalar("SELECT count(*) FROM zv.tsl_DatasheetMgr").toInt(), 1);
    EXPECT_EQ(owner->scalar("SELECT Approved FROM zv.tsl_DatasheetMgr").toInt(), 1);
    EXPECT_EQ(owner->scalar("SELECT count(*) FROM zv.tsl_Documents").toInt(), 0);
    EXPECT_EQ(owner->scalar("SELECT count(*) FROM zv.inventory WHERE I4241 = ?", {"Bench meter"}).toInt(), 0);
    m->mnuExit_Click();
}

// The desktop session's end without the session manager's leave to ask:
// work not saved is kept (the end is refused) rather than dropped unseen;
// with nothing to keep, the session may end.
TEST_P(MainWindowTest, ASessionEndWithoutLeaveToAskKeepsWorkNotSaved) {
    ScriptedPrompter p;
    auto m = start("tech");
    auto* k = new Keeper("readings");
    m->mdiArea()->addSubWindow(k)->show();
    EXPECT_FALSE(m->sessionMayEnd(false));
    EXPECT_TRUE(p.messages.empty());
    EXPECT_TRUE(k->holds);
    k->holds = false;
    EXPECT_TRUE(m->sessionMayEnd(false));
    m->mnuExit_Click();
}

// A task mask the program cannot read (65535, written by another tool):
// the log-on goes on with none of the rights it decides and no error
// window, and says once, in the user's language, that the account's
// permissions cannot be read, naming the account, the value and the
// tessaly-db command that mends them on this database. About You shows no
// right ticked, without an error either.
TEST_P(MainWindowTest, AnUnreadableTaskMaskIsSaidAtTheLogOnWithTheCommandThatMendsIt) {
    owner->exec("UPDATE zv.userlist SET TaskPermission = 65535 WHERE zvuser = 'tech'");
    for (const test::Language& l : {test::kLanguages[0], test::kLanguages[2]}) {
        SCOPED_TRACE(l.name);
        core::session() = core::Session{};
        QFile ini(tempPath() + "/quorvin.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QStringLiteral("[startup]\r\n[TSL]\r\nlanguage=%1\r\n").arg(QString::fromUtf8(l.name)).toUtf8());
        ini.close();
        ScriptedPrompter p;
        auto m = start("tech");
        ASSERT_TRUE(core::session().MainConnection);
        EXPECT_TRUE(p.errorWindows.isEmpty()) << p.errorWindows.join('|').toStdString();
        QStringList said;
        for (const auto& r : p.messages) said << r.text;
        ASSERT_EQ(said.size(), 1) << said.join(" | ").toStdString();
        test::grabMessage(p.messages[0], "unreadable-task-mask", l);
        const platform::DataSource& ds = core::session().MainConnection->dataSource();
        const QString command =
            isPostgres() ? QString("tessaly-db user change tech --postgres 'host=%1 port=%2 dbname=%3' --tasks LIST")
                               .arg(ds.host)
                               .arg(ds.port)
                               .arg(ds.database)
                         : QString("tessaly-db user change tech --sqlite %1 --tasks LIST").arg(sqlitePath());
        EXPECT_TRUE(said[0].endsWith("\r\n" + command)) << said[0].toStdString();
        if (l.column == 0)
            EXPECT_TRUE(said[0].startsWith("The permissions stored for the account tech (65535) cannot be read"))
                << said[0].toStdString();
        else
            EXPECT_TRUE(said[0].contains("tech (65535)") && !said[0].contains("cannot be read")) << said[0].toStdString();
        // A technician's rights come from the mask: none of them.
        for (const char* name : {"mnuDesignDS", "mnu_Calibrate_Select_Procedure", "mnuDeleteDatasheet"})
            EXPECT_FALSE(enabled(*m, name)) << name;
        EXPECT_FALSE(m->cmd_Cal->isEnabled());
        EXPECT_FALSE(m->cmd_Design->isEnabled());
        EXPECT_FALSE(m->cmd_InstReports->isEnabled());
        // The rights again (a window closed): no second message.
        shell::GetTasks(*m);
        EXPECT_EQ(p.messages.size(), 1u);
        shell::frm_AboutYou you(m.get());
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(you.taskTicked(i)) << i;
        EXPECT_TRUE(p.errorWindows.isEmpty()) << p.errorWindows.join('|').toStdString();
        m->mnuExit_Click();
    }
}

TEST_P(MainWindowTest, CancelledLogOnEndsAfterItsMessage) {
    core::globals().CommandArguments = {"-l", QString("dsn=%1;uid=tech").arg(dsn())};
    Main m;
    m.instanceKey = "tessaly-test-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    ScriptedPrompter p;
    p.onDialog([](QDialog& d) {
        static_cast<shell::frm_ODBCLogon&>(d).cmdCancel->click();
        return d.result();
    });
    EXPECT_THROW(m.Form_Load(), shell::ProgramEnded);
    ASSERT_FALSE(p.messages.empty());
    EXPECT_EQ(p.messages.back().text, "Log-on canceled.\r\n\r\nTerminating");
}

// Started in English, the program gives Qt's own dialogs its letters too
// (Cancel "&Cancel"), whatever Qt's catalogue held before.
TEST_P(MainWindowTest, StartedInEnglishQtsDialogsTakeTheProgramsLetters) {
    test::switchTo(test::kLanguages[4]);
    ASSERT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "&Abbrechen");
    ScriptedPrompter p;
    auto m = start("tech");   // no language chosen: English
    EXPECT_EQ(core::globals().CurrentLanguage, "english");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "&Cancel");
    m->mnuExit_Click();
}

// A refused password answered No ends the program with its message wholly
// in the user's language, the title too ("Log-on canceled. Terminating"
// stayed English in German).
TEST_P(MainWindowTest, RefusedLogOnAnsweredNoEndsInTheUsersLanguage) {
    QFile ini(tempPath() + "/quorvin.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[TSL]\r\nLanguage=deutsch\r\n");
    ini.close();
    core::globals().CommandArguments = {"-l", QString("dsn=%1;uid=tech;pwd=wrong").arg(dsn())};
    Main m;
    m.instanceKey = "tessaly-test-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QStringList shown;
    {
        ScriptedPrompter p;
        p.answer(platform::MsgAnswer::No);
        EXPECT_THROW(m.Form_Load(), shell::ProgramEnded);
        for (const auto& r : p.messages) shown << r.text << r.title;
        ASSERT_EQ(p.messages.size(), 2u);
        EXPECT_EQ(p.messages.back().text, QString::fromUtf8("Anmeldung abgebrochen. \r\n\r\nBeenden"));
        EXPECT_EQ(p.messages.back().title, "Hinweis");
        test::grabMessage(p.messages.back(), "logon-cancelled", test::kLanguages[4]);
    }
    const QStringList english = test::untranslatedMessages(shown);
    test::switchTo(test::kLanguages[0]);
    EXPECT_TRUE(english.isEmpty()) << english.join("\n").toStdString();
}

// Escape and the log-on window's close box cancel the log-on, as its
// Cancel does (the answer that keeps what the user had), whatever was typed
// and wherever the keys are: at the start the program ends after "Log-on
// canceled."; from "Log-in as a new user" it stays, off-line, as after
// Cancel. Neither asks again with "Insufficient data to Log-On".
TEST_P(MainWindowTest, EscapeAndTheCloseBoxCancelTheLogOnAsCancelDoes) {
    using shell::frm_ODBCLogon;
    struct Way {
        const char* name;
        std::function<void(frm_ODBCLogon&)> leave;
    };
    const Way ways[] = {
        {"Cancel", [](frm_ODBCLogon& f) { f.cmdCancel->click(); }},
        {"Escape in the user box", [](frm_ODBCLogon& f) { QTest::keyClick(f.txtUID, Qt::Key_Escape); }},
        {"Escape in the password box, something typed",
         [](frm_ODBCLogon& f) {
             QTest::keyClicks(f.txtUID, "tech");
             QTest::keyClick(f.txtUID, Qt::Key_Return);
             QTest::keyClicks(f.txtPWD, "te");
             QTest::keyClick(f.txtPWD, Qt::Key_Escape);
         }},
        {"Escape on the OK button",
         [](frm_ODBCLogon& f) {
             f.cmdOK->setFocus();
             QTest::keyClick(f.cmdOK, Qt::Key_Escape);
         }},
        {"the close box, something typed",
         [](frm_ODBCLogon& f) {
             QTest::keyClicks(f.txtPWD, "tech");
             f.close();
         }},
    };
    // A second window (the fault) is cancelled by its button, so that a
    // loop ends.
    auto leaving = [](std::function<void(frm_ODBCLogon&)> leave) {
        return [leave](QDialog& d) {
            leave(static_cast<frm_ODBCLogon&>(d));
            return d.result();
        };
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        {
            SCOPED_TRACE("at the start");
            core::session() = core::Session{};
            core::globals().CommandArguments = {"-l", QString("dsn=%1;uid=tech").arg(dsn())};
            Main m;
            m.instanceKey = "tessaly-test-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
            ScriptedPrompter p;
            p.onDialog(leaving(way.leave)).onDialog(leaving([](frm_ODBCLogon& f) { f.cmdCancel->click(); }));
            EXPECT_THROW(m.Form_Load(), shell::ProgramEnded);
            EXPECT_EQ(p.dialogTitles.size(), 1);
            QStringList said;
            for (const auto& r : p.messages) said << r.text;
            EXPECT_EQ(said, QStringList{"Log-on canceled.\r\n\r\nTerminating"});
            EXPECT_FALSE(core::session().MainConnection);
        }
        {
            SCOPED_TRACE("Log-in as a new user");
            core::session() = core::Session{};
            ScriptedPrompter p;
            auto m = start("tech");
            p.onDialog(leaving(way.leave)).onDialog(leaving([](frm_ODBCLogon& f) { f.cmdCancel->click(); }));
            m->action("mnu_Log_In")->trigger();
            EXPECT_EQ(p.dialogTitles.size(), 1);
            EXPECT_TRUE(p.messages.empty());
            EXPECT_TRUE(p.errorWindows.isEmpty()) << p.errorWindows.join('|').toStdString();
            EXPECT_TRUE(m->isVisible());
            EXPECT_FALSE(core::session().MainConnection);
            EXPECT_TRUE(core::session().LoginUser.isEmpty());
            EXPECT_TRUE(m->lbl_disconnected->isVisible());
            EXPECT_FALSE(m->pic_Splash->isVisible());
            EXPECT_FALSE(m->action("mnuLog_out")->isEnabled());
            // Off-line until a log-on that goes through.
            ScriptedPrompter again;
            again.onDialog([](QDialog& d) {
                auto& f = static_cast<frm_ODBCLogon&>(d);
                QTest::keyClicks(f.txtUID, "east");
                QTest::keyClicks(f.txtPWD, "east");
                QTest::keyClick(f.txtPWD, Qt::Key_Return);
                return d.result();
            });
            m->action("mnu_Log_In")->trigger();
            EXPECT_EQ(core::session().LoginUser, "east");
            EXPECT_FALSE(m->lbl_disconnected->isVisible());
            m->mnuExit_Click();
        }
    }
}

// "Log-in as a new user" shows the splash panel and then the log-on dialog:
// the dialog opens clear of the panel, whose text stays readable, at the
// first log-on and at a later one, on a maximised window and on a smaller one.
TEST_P(MainWindowTest, TheLogOnDialogOpensClearOfTheSplashPanel) {
    core::globals().CommandArguments = {"-l", QString("dsn=%1;uid=tech").arg(dsn())};
    Main m;
    m.instanceKey = "tessaly-test-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    m.pause = [](int) {};
    ScriptedPrompter p;
    QList<QRect> dialogs, panels;
    auto logOn = [&](QDialog& d) {
        dialogs << d.geometry();
        panels << (m.container_Splash->isVisible()
                       ? QRect(m.container_Splash->mapToGlobal(QPoint(0, 0)), m.container_Splash->size())
                       : QRect());
        auto& f = static_cast<shell::frm_ODBCLogon&>(d);
        f.txtUID->selectAll();   // the first one shows the user of the log-in string
        QTest::keyClicks(f.txtUID, "tech");
        QTest::keyClicks(f.txtPWD, "tech");
        QTest::keyClick(f.txtPWD, Qt::Key_Return);
        return d.result();
    };
    p.onDialog(logOn);
    ASSERT_TRUE(m.Form_Load());
    m.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
    p.onDialog(logOn);
    m.action("mnu_Log_In")->trigger();
    m.showNormal();
    m.setGeometry(60, 40, 760, 520);
    QCoreApplication::processEvents();
    p.onDialog(logOn);
    m.action("mnu_Log_In")->trigger();
    ASSERT_EQ(dialogs.size(), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(panels[i].isValid()) << i;
        EXPECT_FALSE(dialogs[i].intersects(panels[i]))
            << i << ": dialog " << dialogs[i].x() << "," << dialogs[i].y() << " " << dialogs[i].width() << "x"
            << dialogs[i].height() << ", panel " << panels[i].x() << "," << panels[i].y() << " " << panels[i].width()
            << "x" << panels[i].height();
    }
    EXPECT_TRUE(p.errorWindows.isEmpty()) << p.errorWindows.join('|').toStdString();
    EXPECT_EQ(core::session().LoginUser, "tech");
    EXPECT_FALSE(m.pic_Splash->isVisible());
    m.mnuExit_Click();
}

// The panel behind the log-on dialog follows a switch of language: after
// Spanish and French, "Log-in as a new user" in German shows a German panel
// under the German dialog (its labels, which have no names, kept the French
// texts, and its version line the Spanish words).
TEST_P(MainWindowTest, ThePanelBehindTheLogOnFollowsASwitchOfLanguage) {
    ScriptedPrompter p;
    auto m = start("tech");
    m->show();
    m->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m.get()));
    m->chooseLanguage(QString::fromUtf8("español"));
    m->action("mnuLog_out")->trigger();   // the panel shows while off-line
    QCoreApplication::processEvents();
    for (const char* language : {"french", "deutsch"}) {
        SCOPED_TRACE(language);
        m->chooseLanguage(QString::fromUtf8(language));
        QStringList panel, dialog;
        p.onDialog([&](QDialog& d) {
            QCoreApplication::processEvents();
            EXPECT_TRUE(m->container_Splash->isVisible());
            panel = test::untranslatedTexts(m->container_Splash);
            dialog = test::untranslatedTexts(&d);
            for (const test::Language& l : test::kLanguages)
                if (QString::fromUtf8(l.name) == QString::fromUtf8(language)) {
                    test::grab(m.get(), QStringLiteral("panel-behind-logon"), l);
                    test::grab(&d, QStringLiteral("logon-over-panel"), l);
                }
            auto& f = static_cast<shell::frm_ODBCLogon&>(d);
            f.txtUID->selectAll();
            QTest::keyClicks(f.txtUID, "tech");
            QTest::keyClicks(f.txtPWD, "tech");
            QTest::keyClick(f.txtPWD, Qt::Key_Return);
            return d.result();
        });
        shell::ForceLogonDialog() = true;
        m->action("mnu_Log_In")->trigger();
        EXPECT_TRUE(p.exhausted());
        EXPECT_TRUE(panel.isEmpty()) << panel.join("\n  ").toStdString();
        EXPECT_TRUE(dialog.isEmpty()) << dialog.join("\n  ").toStdString();
        m->action("mnuLog_out")->trigger();
        QCoreApplication::processEvents();
    }
    m->chooseLanguage("english");
    EXPECT_TRUE(p.errorWindows.isEmpty()) << p.errorWindows.join('|').toStdString();
    m->mnuExit_Click();
}

// The database check at log-on may log out (with the main window's own
// log-out, which closes the connection): the log-on then reads nothing
// through the closed connection and ends as a log-on that cannot read the
// user's row does.
class CheckLogsOutTest : public MainWindowTest {
protected:
    static ScriptedPrompter::DialogDriver sysMgr(const char* password) {
        return [password](QDialog& d) {
            auto& f = dynamic_cast<shell::frm_SysMgrLogOn&>(d);
            if (!password) {
                QTest::mouseClick(f.cmdCancel, Qt::LeftButton);
            } else {
                QTest::keyClicks(f.txtUID, "zv");
                QTest::keyClicks(f.txtPWD, password);
                QTest::mouseClick(f.cmdOK, Qt::LeftButton);
            }
            return d.result();
        };
    }
    QString t(const char* name) const { return owner->dialect().table(name); }
    // Starts the program as the technician with the prompter's answers; the
    // log-on must end the program with the failure of a missing connection.
    void expectLogOnEnds(ScriptedPrompter& p) {
        core::globals().CommandArguments = {"-l", QString("dsn=%1;uid=tech;pwd=tech").arg(dsn())};
        Main m;
        m.instanceKey = "tessaly-test-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
        m.pause = [](int) {};
        EXPECT_THROW(m.Form_Load(), shell::ProgramEnded);
        EXPECT_FALSE(core::session().MainConnection);
        ASSERT_FALSE(p.messages.empty());
        EXPECT_TRUE(p.messages.back().text.startsWith("Quitting, unable to connect\r\n\r\n"))
            << p.messages.back().text.toStdString();
        EXPECT_TRUE(p.messages.back().text.endsWith("Object variable not set")) << p.messages.back().text.toStdString();
    }
};

TEST_P(CheckLogsOutTest, MissingTablePromptCancelled) {
    owner->exec("drop table " + t("tsl_Viewers"));
    ScriptedPrompter p;
    p.onDialog(sysMgr(nullptr));
    expectLogOnEnds(p);
}

TEST_P(CheckLogsOutTest, UpgradePasswordRefusedThenCancel) {
    owner->exec(QString("alter table %1 drop column %2").arg(t("tsl_Options"), owner->dialect().quoteIdent("AutoRenumber")));
    ScriptedPrompter p;
    p.onDialog(sysMgr("wrong")).answer(platform::MsgAnswer::Cancel);
    expectLogOnEnds(p);
}

TEST_P(CheckLogsOutTest, FirstTimeCreationFailed) {
    for (const char* table : {"tsl_DatasheetDetails", "tsl_DatasheetMgr", "tsl_Documents", "tsl_Viewers", "tsl_Options"})
        owner->exec("drop table " + t(table));
    // Something else holds the name of one table: the creation fails.
    owner->exec("create view " + t("tsl_Documents") + " as select 1 as x");
    ScriptedPrompter p;
    p.onDialog(sysMgr("zv"));
    expectLogOnEnds(p);
    QStringList shown;
    for (const auto& m : p.messages) shown << m.text;
    EXPECT_TRUE(shown.contains("Initialization Failed. Contact the Auxenda hot line."));
}

TSL_DB_TEST_SUITE(CheckLogsOutTest);

TEST_P(MainWindowTest, CommandsCheckFirstAndToolbarSettingIsKept) {
    owner->exec("DELETE FROM zv.tsl_datasheetdetails");
    owner->exec("DELETE FROM zv.tsl_datasheetmgr");
    ScriptedPrompter p;
    auto m = start("admin");
    // The toolbar's pictures come from the main window's image list.
    const std::pair<const char*, const char*> pictures[] = {
        {"cmd_Cal", "Calibrate"}, {"cmd_InstReports", "Report_2"}, {"cmd_Design", "Logo"}};
    for (const auto& [name, key] : pictures) {
        auto* b = m->findChild<QToolButton*>(name);
        ASSERT_TRUE(b) << name;
        EXPECT_EQ(b->property("picture").toString(), key);
        EXPECT_EQ(b->icon().pixmap(32).toImage(), core::Image_Lst_Enabled().icon(key).pixmap(32).toImage()) << name;
    }
    m->mnu_Calibrate_Select_Procedure_Click();
    ASSERT_FALSE(p.messages.empty());
    EXPECT_EQ(p.messages.back().text,
              "There are no datasheets available. Datasheets are created with the Datasheet Designer.");
    core::globals().ReportDirectory = "";
    m->mnuReportBrowser_Click();
    EXPECT_EQ(p.messages.back().text, "The report directory '' cannot be located.");
    // The toolbar switch is stored per user.
    m->action("mnuViewToolbar")->trigger();
    EXPECT_FALSE(m->toolBarPanel()->isVisible());
    EXPECT_EQ(platform::UserSettings().value("Settings/Toolbar"), "0");
    m->mnuExit_Click();
}

TEST_P(MainWindowTest, F7OpensTheInstructionsEditorWithTheToolbarOff) {
    ScriptedPrompter p;
    auto m = start("admin");
    m->show();
    QApplication::setActiveWindow(m.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m.get()));
    ASSERT_TRUE(m->action("mnuInst")->isEnabled());
    ASSERT_TRUE(m->cmd_Design->isEnabled());
    bool toolbarOff = false;
    p.onDialog([&](QDialog& d) {
        EXPECT_EQ(d.objectName(), "frm_WordProcessor");
        EXPECT_EQ(d.windowTitle(), "Instructions Editor...");
        toolbarOff = !m->cmd_Cal->isEnabled() && !m->cmd_InstReports->isEnabled() && !m->cmd_Design->isEnabled();
        EXPECT_FALSE(QApplication::overrideCursor());   // the hourglass only while it loads
        d.close();
        return d.result();
    });
    QTest::keyClick(m.get(), Qt::Key_F7);
    EXPECT_EQ(p.dialogTitles, QStringList{"Instructions Editor..."});
    EXPECT_TRUE(toolbarOff);
    EXPECT_TRUE(m->cmd_Design->isEnabled());
    m->mnuExit_Click();
}

// The Designers button and the menu's "Datasheet Designer" open the designer
// modally with the toolbar off; the user's rights set it again afterwards.
TEST_P(MainWindowTest, DesignersOpensTheDatasheetDesigner) {
    ScriptedPrompter p;
    auto m = start("admin");
    for (const bool fromButton : {true, false}) {
        bool toolbarOff = false;
        QString title;
        p.onDialog([&](QDialog& d) {
            title = d.windowTitle();
            toolbarOff = !m->cmd_Design->isEnabled() && !m->cmd_Cal->isEnabled();
            return int(QDialog::Rejected);
        });
        if (fromButton) m->cmd_Design->click();
        else m->action("mnuDesignDS")->trigger();
        EXPECT_EQ(title, "Datasheet Designer []") << fromButton;
        EXPECT_TRUE(toolbarOff) << fromButton;
        EXPECT_TRUE(m->cmd_Design->isEnabled()) << fromButton;
    }
    EXPECT_EQ(m->action("mnuDesignDS")->shortcut(), QKeySequence(Qt::Key_F6));
    m->mnuExit_Click();
}

TEST_P(MainWindowTest, CalibrateOpensACalibrationWindowAndNoSecondWhileItIsOpen) {
    ds::Datasheet d;
    d.header.DatasheetName = "Meter";
    d.steps.redim(1);
    d.steps.set(0, ds::Col::TestType, 4);
    d.steps.set(0, ds::Col::TestDesc, QStringLiteral("Display readable?"));
    ASSERT_TRUE(ds::DatasheetStore(*owner).save(d, {}).ok());
    owner->exec("UPDATE zv.tsl_DatasheetMgr SET Approved = 0");
    ScriptedPrompter p;
    auto m = start("tech");
    m->show();
    // Stored but none approved: the count in the message, no window.
    m->cmd_Cal->click();
    ASSERT_FALSE(p.messages.empty());
    EXPECT_EQ(p.messages.back().text,
              "There are 1 datasheets available, but none approved for use. A supervisor must approve them before use.");
    EXPECT_TRUE(m->mdiArea()->subWindowList().isEmpty());

    owner->exec("UPDATE zv.tsl_DatasheetMgr SET Approved = 1");
    m->cmd_Cal->click();
    ASSERT_EQ(m->mdiArea()->subWindowList().size(), 1);
    QPointer<QWidget> first = m->mdiArea()->subWindowList().first()->widget();
    EXPECT_TRUE(qobject_cast<cal::frm_RunTime*>(first.data()));
    EXPECT_EQ(m->mdiArea()->subWindowList().first()->windowTitle(), "Calibration Run-Time...");
    // The window shuts the toolbar while it is open, and the Calibrate
    // command with it; while it is the active child the menu bar shows its
    // own disabled menus.
    EXPECT_FALSE(m->cmd_Cal->isEnabled());
    EXPECT_FALSE(m->action("mnu_Calibrate_Select_Procedure")->isEnabled());
    QCoreApplication::processEvents();
    for (const char* name : {"mnuFile", "mnuCalibrate", "mnuHelp"})
        EXPECT_FALSE(m->menu(name)->menuAction()->isEnabled()) << name;
    m->action("mnu_Calibrate_Select_Procedure")->trigger();
    m->cmd_Cal->click();
    EXPECT_EQ(m->mdiArea()->subWindowList().size(), 1);
    // Closed, it gives the toolbar back by the user's rights, and the menus
    // are the main window's again; the next request is a new window.
    m->mdiArea()->subWindowList().first()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_TRUE(m->cmd_Cal->isEnabled());
    for (const char* name : {"mnuFile", "mnuCalibrate", "mnuHelp"})
        EXPECT_TRUE(m->menu(name)->menuAction()->isEnabled()) << name;
    m->action("mnu_Calibrate_Select_Procedure")->trigger();
    ASSERT_EQ(m->mdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(qobject_cast<cal::frm_RunTime*>(m->mdiArea()->subWindowList().first()->widget()));
    m->mnuExit_Click();
}

// While a results viewer is the active child, the menu bar shows the
// viewer's own six menus, all disabled, as for a calibration window: none of
// the main window's menus (Print Datasheet among them) opens. A viewer that
// closes while another stays active leaves them so; with none left the
// user's rights decide them again.
TEST_P(MainWindowTest, AnActiveResultsViewerShowsItsOwnDisabledMenus) {
    ScriptedPrompter p;
    auto m = start("tech");
    m->show();
    QApplication::setActiveWindow(m.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m.get()));
    const char* const six[] = {"mnuFile", "mnuCalibrate", "mnuRunReports", "mnuDesign", "mnuTools", "mnuHelp"};
    QHash<QString, bool> byRights;
    for (const char* name : six) byRights.insert(name, enabled(*m, name));
    ASSERT_TRUE(byRights.value("mnuCalibrate"));
    ASSERT_TRUE(enabled(*m, "mnuPrintDatasheet"));

    // A second viewer comes from the first one's own New Viewer (the main
    // window opens none while one is open).
    m->action("mnuResultsViewer")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(m->mdiArea()->subWindowList().size(), 1);
    auto* first = qobject_cast<viewer::frm_View_Results*>(m->mdiArea()->subWindowList().first()->widget());
    ASSERT_TRUE(first);
    QTest::mouseClick(first->cmd_New_Viewer, Qt::LeftButton);
    QCoreApplication::processEvents();
    const auto viewers = m->mdiArea()->subWindowList();
    ASSERT_EQ(viewers.size(), 2);
    for (const char* name : six) EXPECT_FALSE(enabled(*m, name)) << name;
    // The Calibrate menu's title opens nothing, and the main menus' keys
    // (Ctrl+R: another viewer) are not the active viewer's.
    QMenuBar* bar = m->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(m->menu("mnuCalibrate")->menuAction()).center());
    EXPECT_FALSE(m->menu("mnuCalibrate")->isVisible());
    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(m->mdiArea()->subWindowList().size(), 2);

    // The viewer that closes runs the rights again: its menus stay shown
    // while the other viewer is active.
    viewers[1]->close();
    QCoreApplication::processEvents();
    ASSERT_EQ(m->mdiArea()->subWindowList().size(), 1);
    for (const char* name : six) EXPECT_FALSE(enabled(*m, name)) << name;
    viewers[0]->close();
    QCoreApplication::processEvents();
    for (const char* name : six) EXPECT_EQ(enabled(*m, name), byRights.value(name)) << name;
    EXPECT_TRUE(p.dialogTitles.isEmpty());
    m->mnuExit_Click();
}

// The Report Browser and Print Datasheet commands open their windows; the
// toolbar is off while the browser is open and follows the user's rights
// again when it closes. The toolbar's state reads and puts back button by
// button.
TEST_P(MainWindowTest, ReportCommandsOpenTheirWindows) {
    ScriptedPrompter p;
    auto m = start("admin");
    ds::Datasheet sheet;
    sheet.header.DatasheetName = "Probe";
    sheet.header.Version = "1.0";
    sheet.steps.redim(1);
    sheet.steps.set(0, ds::Col::TestStep, QStringLiteral("1"));
    ASSERT_TRUE(ds::DatasheetStore(*owner).save(sheet, {}).ok());
    QTemporaryDir dir;
    for (const char* name : {"Cert.rpt", "TSL Field Calibration Worksheet.rpt"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    core::globals().ReportDirectory = dir.path();
    core::setProgramFolder(dir.path());

    QStringList opened;
    core::ToolbarState during;
    const auto driver = [&](QDialog& d) {
        opened << d.objectName();
        if (during.empty()) during = shell::Toolbar_state(*m);
        d.reject();
        return int(QDialog::Rejected);
    };
    p.onDialog(driver);
    p.onDialog(driver);
    m->mnuReportBrowser_Click();
    m->mnuPrintDatasheet_Click();
    EXPECT_EQ(opened, QStringList({"frm_Reports_Browser", "frm_PrintDatasheet"}));
    EXPECT_EQ(during, core::ToolbarState(3, false));
    EXPECT_EQ(shell::Toolbar_state(*m), core::ToolbarState(3, true));   // the administrator's rights

    for (const core::ToolbarState& state : {core::ToolbarState{true, false, true}, core::ToolbarState{false, true, false}}) {
        shell::Toolbar_restore(*m, state);
        EXPECT_EQ(m->cmd_Cal->isEnabled(), state[0]);
        EXPECT_EQ(m->cmd_InstReports->isEnabled(), state[1]);
        EXPECT_EQ(m->cmd_Design->isEnabled(), state[2]);
        EXPECT_EQ(core::mainWindowActions().toolbarState(), state);
    }
    m->mnuExit_Click();
}

TSL_DB_TEST_SUITE(MainWindowTest);

// Window captions are the program's own as they stand: no display name
// that the toolkit would append to each of them (" — Tessaly").
TEST(ApplicationIdentity, SetsTheSettingsNamesAndNoDisplayName) {
    const QString organisation = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    shell::setApplicationIdentity();
    EXPECT_EQ(QCoreApplication::organizationName(), "Tessaly");
    EXPECT_EQ(QCoreApplication::applicationName(), "Tessaly");
    // Without a display name of its own the application's name stands in,
    // and follows it; a display name once set would stay.
    QCoreApplication::setApplicationName("Probe");
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Probe");
    QCoreApplication::setOrganizationName(organisation);
    QCoreApplication::setApplicationName(application);
}

// The language switch keeps the user's locale for the windows that read
// locale information, and the decimal symbol follows it.
TEST(MainWindowLanguages, KeepsTheUsersLocaleIdWithItsDecimalSymbol) {
    core::resetState();
    EXPECT_EQ(core::globals().LocaleID, 0);   // the system's default until the switch
    const QLocale saved;
    struct Case {
        QLocale locale;
        qint32 id;
        const char* decimal;
    };
    const Case cases[] = {{QLocale(QLocale::German, QLocale::Germany), 0x0407, ","},
                          {QLocale(QLocale::English, QLocale::UnitedStates), 0x0409, "."},
                          {QLocale(QLocale::French, QLocale::France), 0x040C, ","}};
    Main m;
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        m.SetNewLanguage();
        EXPECT_EQ(core::globals().LocaleID, c.id) << c.locale.name().toStdString();
        EXPECT_EQ(core::globals().DecimalSymbol, c.decimal);
        EXPECT_EQ(core::GetLocaleText(core::globals().LocaleID, core::LOCALE_SDECIMAL), c.decimal);
    }
    QLocale::setDefault(saved);
    core::resetState();
}

// One version for the whole program: the error log writes the release that
// About shows.
TEST(AboutWindow, ShowsTheVersionThatTheErrorLogWrites) {
    core::resetState();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    core::globals().IniDirectory = dir.path();
    core::WriteErrorLog("select 1", {1, "x"}, {});
    QFile log(dir.filePath("tsl_ErrorLog.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QString logged;
    for (const QByteArray& line : log.readAll().split('\n'))
        if (line.startsWith("TSL Version: ")) logged = QString::fromLatin1(line.mid(13)).trimmed();
    EXPECT_EQ(logged, "2.1 Build: 33");   // the release of this build

    shell::frm_About about;
    EXPECT_EQ(about.lblVersion->text(), "Version: " + logged);
    core::resetState();
}

// About says its version line in the user's language (in Spanish it read
// "Version: 2.1 Build: 33"); the log keeps English.
TEST(AboutWindow, SaysTheVersionInTheUsersLanguage) {
    const struct {
        int language;
        const char* line;
    } cases[] = {{1, "Versión: 2.1 Compilación: 33"}, {4, "Version: 2.1 Build: 33"}, {5, "Versão: 2.1 Compilação: 33"}};
    for (const auto& c : cases) {
        core::resetState();
        test::switchTo(test::kLanguages[c.language]);
        shell::frm_About about;
        EXPECT_EQ(about.lblVersion->text(), QString::fromUtf8(c.line)) << test::kLanguages[c.language].name;
        EXPECT_TRUE(test::untranslatedTexts(&about).isEmpty()) << test::untranslatedTexts(&about).join("\n").toStdString();
    }
    test::switchTo(test::kLanguages[0]);
    core::resetState();
}

} // namespace

namespace {
QRect inViewport(QMdiArea* area, QWidget* w) {
    return QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
}
} // namespace

// A main window made small keeps its windows within reach: the window area
// scrolls (its scroll bars show while a window reaches past it), so that
// every part of the results viewer, its own buttons too, can be brought
// into view.
TEST_P(MainWindowTest, ASmallMainWindowScrollsToEveryPartOfItsWindows) {
    ScriptedPrompter p;
    auto m = start("tech");
    m->showNormal();
    m->resize(640, 420);
    QApplication::setActiveWindow(m.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m.get()));
    m->action("mnuResultsViewer")->trigger();
    QCoreApplication::processEvents();
    QMdiArea* area = m->mdiArea();
    ASSERT_EQ(area->subWindowList().size(), 1);
    QMdiSubWindow* sub = area->subWindowList().first();
    const QString dir = qEnvironmentVariable("TESSALY_SCREENSHOTS");
    if (!dir.isEmpty()) m->grab().save(dir + "/small-main-window.png");
    const QRect view = area->viewport()->rect();
    // The viewer does not fit: the area offers to scroll.
    ASSERT_FALSE(view.contains(inViewport(area, sub)));
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible());
    // Scrolled to its far corner, the viewer's last controls are in view.
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    if (!dir.isEmpty()) m->grab().save(dir + "/small-main-window-scrolled.png");
    auto* viewer = sub->widget();
    ASSERT_TRUE(viewer);
    for (const char* name : {"GridView1", "Grid"}) {
        QWidget* part = viewer->findChild<QWidget*>(name);
        ASSERT_TRUE(part) << name;
        const QRect r = inViewport(area, part);
        EXPECT_GE(view.right(), r.right()) << name;
        EXPECT_GE(view.bottom(), r.bottom()) << name;
    }
    // And back at the start, its first ones.
    area->horizontalScrollBar()->setValue(0);
    area->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    QWidget* first = viewer->findChild<QWidget*>("cmd_New_Viewer");
    ASSERT_TRUE(first);
    EXPECT_TRUE(view.contains(inViewport(area, first)));
    // Maximised in the small area, the viewer is not cut off either: it
    // fills the area and the area scrolls to the rest of it.
    sub->showMaximized();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_GT(sub->minimumSizeHint().width(), area->viewport()->width());
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    for (const char* name : {"GridView1", "Grid"}) {
        const QRect r = inViewport(area, viewer->findChild<QWidget*>(name));
        EXPECT_GE(area->viewport()->rect().right(), r.right()) << name << " maximised";
        EXPECT_GE(area->viewport()->rect().bottom(), r.bottom()) << name << " maximised";
    }
    // A main window large enough again shows no scroll bar.
    m->resize(1400, 1000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    m->mnuExit_Click();
}
