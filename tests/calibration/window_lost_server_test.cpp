// Save and Hibernate on the calibration window when the PostgreSQL server
// goes away between typing the readings and the click: the session's server
// process ended by an administrator, the server stopped and started again (a
// cluster of the test's own, so that the tests beside it keep theirs), and
// the server stopping part way through a save. The readings stay, the
// technician is told that the server cannot be reached, and the next click
// once it is back saves every unit once, with one certificate number each.
#include "cal_support.h"
#include "dialog_check.h"
#include "private_cluster.h"
#include "window_save_support.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

using namespace tsl;
using namespace tsl::cal;
using platform::MsgAnswer;

namespace {

const QString kAway = QStringLiteral(
    "The database server cannot be reached; the readings are kept. %1 of the 2 units were saved; click %2 to save the "
    "rest once it can be reached.");

class LostServerTest : public test::WindowSaveFixture {
protected:
    void SetUp() override {
        if (GetParam() != platform::Engine::PostgreSQL) GTEST_SKIP() << "an embedded database has no server";
        setUp = true;
        test::WindowSaveFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        core::appOptions().CertMethod = 2;
        certNumbers = counter();
    }
    void TearDown() override {
        if (setUp) test::WindowSaveFixture::TearDown();
    }

    qint64 counter() { return owner->scalar(QStringLiteral("SELECT cert_num FROM zv.tsl_options")).toLongLong(); }
    std::shared_ptr<platform::Database> session() { return core::session().MainConnection; }

    // Every unit has one record of the datasheet, of the result given, with
    // its standard and result rows; the window hands on their keys.
    void expectSavedOnce(const QString& result, const QString& mark) {
        QStringList keys;
        for (const QString& asset : {QStringLiteral("E-100"), QStringLiteral("E-101")}) {
            SCOPED_TRACE(asset.toStdString());
            const QList<QStringList> recs = recordsOf(asset);
            ASSERT_EQ(recs.size(), 1);
            EXPECT_EQ(recs[0][1], result);
            EXPECT_EQ(recs[0][2], mark);
            EXPECT_EQ(rowsOf("standards", recs[0][0]), 1);
            keys << recs[0][0];
        }
        EXPECT_EQ(window->calibration().SavedCTags, keys.join(QLatin1Char(',')));
        EXPECT_EQ(counter(), certNumbers + 2);   // one certificate number per unit, none more
    }

    qint64 certNumbers = 0;
    bool setUp = false;
};

// The session's server process ended between typing and Save (as when an
// administrator ends it, or the server is restarted): the click saves at
// once, on a new connection of the same account, with nothing to say.
TEST_P(LostServerTest, SaveAfterTheSessionsServerProcessEndedSavesOnce) {
    cal::frm_RunTime& w = openOnCalibrate();
    typeAll();
    ASSERT_TRUE(endServerSession(*session()));
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front().text.toStdString();
    expectSavedOnce(QStringLiteral("Y"), QString());
    EXPECT_FALSE(w.worksheet().UnsavedReadings);
    EXPECT_EQ(session()->user(), QStringLiteral("tech"));
}

TEST_P(LostServerTest, HibernateAfterTheSessionsServerProcessEndedHibernatesOnce) {
    cal::frm_RunTime& w = openOnCalibrate();
    type(0, w.worksheet().FirstUUTCol, QStringLiteral("10.012"));
    ASSERT_TRUE(endServerSession(*session()));
    prompter.answer(MsgAnswer::OK);
    answerDialog();
    QTest::mouseClick(w.cmd_SavePartial, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("Hibernate this incomplete calibration?"));
    expectSavedOnce(QStringLiteral("I"), QStringLiteral("h"));
}

// The server is stopped and started again, on a cluster of the test's own.
class ServerRestartTest : public test::OnOwnServer<LostServerTest> {
protected:
    // What Save and Hibernate say while the server is away: how far they
    // came, then the data source with the server and port it names.
    QString away(int saved, const QString& button) const {
        const platform::DataSource server = platform::parseConnInfo(cluster.connInfo()).server;
        return kAway.arg(saved).arg(button) +
               QStringLiteral("\r\n\r\nBe sure that the database server has been started.\r\n\r\nThe data source "
                              "\"%1\" names the database server %2, port %3, which does not answer.")
                   .arg(dsn(), server.host)
                   .arg(server.port);
    }
};

// A message as the program shows it, saved where TESSALY_GRAB_DIR names (to
// look at); nothing without it.
void grabMessage(const platform::MessageRequest& m, const QString& name) {
    const QString dir = qEnvironmentVariable("TESSALY_GRAB_DIR");
    if (dir.isEmpty()) return;
    QMessageBox box;
    platform::fillMessageBox(box, m);
    box.show();
    QCoreApplication::processEvents();
    box.grab().save(QStringLiteral("%1/%2.png").arg(dir, name));
}

// While the server is away, Save says so (twice alike, with no error window
// and without the post-calibration dialog) and keeps the readings and the
// Save button; once the server is back, Save saves both units once.
TEST_P(ServerRestartTest, SaveWhileTheServerIsAwayKeepsTheReadingsAndSavesOnceItIsBack) {
    cal::frm_RunTime& w = openOnCalibrate();
    typeAll();
    ASSERT_TRUE(cluster.stopServer());
    const int dialogsBefore = int(prompter.dialogTitles.size());
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_EQ(int(prompter.messages.size()), attempt);
        EXPECT_EQ(prompter.messages.back().text, away(0, QStringLiteral("Save")));
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(int(prompter.dialogTitles.size()), dialogsBefore);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.worksheet().UnsavedReadings);
        EXPECT_TRUE(w.cmd_PopSave->isEnabled());
        EXPECT_TRUE(w.Grid->isEnabled());
        EXPECT_EQ(w.worksheet().cellText(0, w.worksheet().FirstUUTCol), QStringLiteral("10.012"));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    ASSERT_TRUE(cluster.startServer());
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.messages.size(), 2u);
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    expectSavedOnce(QStringLiteral("Y"), QString());
    EXPECT_FALSE(w.worksheet().UnsavedReadings);
}

TEST_P(ServerRestartTest, HibernateWhileTheServerIsAwayKeepsTheReadingsAndHibernatesOnceItIsBack) {
    cal::frm_RunTime& w = openOnCalibrate();
    type(0, w.worksheet().FirstUUTCol, QStringLiteral("10.012"));
    ASSERT_TRUE(cluster.stopServer());
    prompter.answer(MsgAnswer::OK);
    QTest::mouseClick(w.cmd_SavePartial, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[1].text, away(0, QStringLiteral("Hibernate")));
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.cmd_SavePartial->isEnabled());
    EXPECT_EQ(w.worksheet().cellText(0, w.worksheet().FirstUUTCol), QStringLiteral("10.012"));

    ASSERT_TRUE(cluster.startServer());
    prompter.answer(MsgAnswer::OK);
    answerDialog();
    QTest::mouseClick(w.cmd_SavePartial, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    expectSavedOnce(QStringLiteral("I"), QStringLiteral("h"));
}

// The server stops while the post-calibration dialog is open: the check of
// the standards that follows it meets the server gone, and the window says
// so as before the dialog, keeping the readings and the Save button.
TEST_P(ServerRestartTest, TheServerGoneWhileTheDialogIsOpenKeepsTheReadings) {
    cal::frm_RunTime& w = openOnCalibrate();
    typeAll();
    prompter.onDialog([&](QDialog& d) {
        EXPECT_TRUE(cluster.stopServer());
        auto* dialog = dynamic_cast<cal::frm_Save_Cal*>(&d);
        if (!dialog) return int(QDialog::Rejected);
        QTest::mouseClick(dialog->cmd_Save, Qt::LeftButton);
        return d.result();
    });
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, away(0, QStringLiteral("Save")));
    EXPECT_TRUE(w.worksheet().UnsavedReadings);
    EXPECT_TRUE(w.cmd_PopSave->isEnabled());

    ASSERT_TRUE(cluster.startServer());
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.messages.size(), 1u);
    expectSavedOnce(QStringLiteral("Y"), QString());
}

// The server stops while Save writes, after the first unit: one window, whose
// sentence says the server cannot be reached and how far the save came (no
// error window besides). Once the server is back, Save writes the second unit only: no
// unit twice, and the unit rolled back took no certificate number.
TEST_P(ServerRestartTest, ASaveTheServerLeavesPartWayIsFinishedOnceItIsBack) {
    cal::frm_RunTime& w = openOnCalibrate();
    typeAll();
    auto db = session();
    auto records = std::make_shared<int>(0);
    db->setBeforeStatement([this, records](const QString& sql) {
        if (sql.contains(QLatin1String("calibration (mtag"), Qt::CaseInsensitive) && ++*records == 2)
            EXPECT_TRUE(cluster.stopServer());
    });
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    db->setBeforeStatement(nullptr);
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, away(1, QStringLiteral("Save")));
    EXPECT_TRUE(w.worksheet().UnsavedReadings);
    EXPECT_TRUE(w.cmd_PopSave->isEnabled());

    ASSERT_TRUE(cluster.startServer());
    EXPECT_EQ(recordsOf(QStringLiteral("E-100")).size(), 1);
    EXPECT_TRUE(recordsOf(QStringLiteral("E-101")).isEmpty());
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompter.messages.size(), 1u);
    expectSavedOnce(QStringLiteral("Y"), QString());
}

// The administrator changes the account's password while the readings are
// typed, and the session's server process ends (as when the server is
// restarted): the server refuses the account on the connection opened
// again. One window says so, what to do and how far the save came, twice
// alike (no error window); the readings stay unsaved and Save stays on.
// With the old password back, Save writes both units once.
TEST_P(ServerRestartTest, ASaveRefusedForTheAccountSaysSoAndSavesOnceTheAccountWorksAgain) {
    const QString refused = QStringLiteral(
        "The database server refused this account: its password may have been changed, or the account barred. The "
        "readings are kept. Ask the administrator to restore the account (the password it had when you logged on, no "
        "longer barred); then the units not yet saved can be saved. 0 of the 2 units were saved; click Save to save "
        "the rest.");
    cal::frm_RunTime& w = openOnCalibrate();
    typeAll();
    const auto ci = platform::parseConnInfo(adminConnInfo());
    auto admin = platform::Database::open(ci.server, ci.user, ci.password);
    ASSERT_TRUE(admin);
    admin->exec(QStringLiteral("ALTER ROLE tech PASSWORD 'changed-meanwhile'"));
    ASSERT_TRUE(endServerSession(*session()));
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(int(prompter.messages.size()), attempt);
        EXPECT_EQ(prompter.messages.back().text, refused);
        EXPECT_TRUE(w.cmd_PopSave->isEnabled());
        EXPECT_TRUE(w.worksheet().UnsavedReadings);
        EXPECT_TRUE(recordsOf(QStringLiteral("E-100")).isEmpty());
    }

    admin->exec(QStringLiteral("ALTER ROLE tech PASSWORD 'tech'"));
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompter.messages.size(), 2u);
    expectSavedOnce(QStringLiteral("Y"), QString());
    EXPECT_FALSE(w.worksheet().UnsavedReadings);
}

// The same part way through a save: the password changed and the session
// ended while the second unit is written. The first notice says the server
// cannot be reached; the next Save is refused for the account, in one notice
// that says the first unit was saved; with the password back, Save writes
// the second unit only, once.
TEST_P(ServerRestartTest, ASaveRefusedPartWayIsFinishedOnceTheAccountWorksAgain) {
    cal::frm_RunTime& w = openOnCalibrate();
    typeAll();
    const auto ci = platform::parseConnInfo(adminConnInfo());
    auto admin = platform::Database::open(ci.server, ci.user, ci.password);
    ASSERT_TRUE(admin);
    auto db = session();
    auto records = std::make_shared<int>(0);
    db->setBeforeStatement([this, admin, records](const QString& sql) {
        if (sql.contains(QLatin1String("calibration (mtag"), Qt::CaseInsensitive) && ++*records == 2) {
            admin->exec(QStringLiteral("ALTER ROLE tech PASSWORD 'changed-meanwhile'"));
            EXPECT_TRUE(endServerSession(*session()));
        }
    });
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    db->setBeforeStatement(nullptr);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, away(1, QStringLiteral("Save")));
    EXPECT_EQ(recordsOf(QStringLiteral("E-100")).size(), 1);

    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_TRUE(prompter.messages[1].text.startsWith(QStringLiteral("The database server refused this account")));
    EXPECT_TRUE(prompter.messages[1].text.endsWith(
        QStringLiteral("1 of the 2 units were saved; click Save to save the rest.")));
    EXPECT_TRUE(w.cmd_PopSave->isEnabled());
    EXPECT_FALSE(w.TabStrip1->isEnabled());

    admin->exec(QStringLiteral("ALTER ROLE tech PASSWORD 'tech'"));
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompter.messages.size(), 2u);
    expectSavedOnce(QStringLiteral("Y"), QString());
}

// The same while Hibernate writes: one window, and the next Hibernate once
// the server is back writes the second unit only.
TEST_P(ServerRestartTest, AHibernationTheServerLeavesPartWayIsFinishedOnceItIsBack) {
    cal::frm_RunTime& w = openOnCalibrate();
    type(0, w.worksheet().FirstUUTCol, QStringLiteral("10.012"));
    auto db = session();
    auto records = std::make_shared<int>(0);
    db->setBeforeStatement([this, records](const QString& sql) {
        if (sql.contains(QLatin1String("calibration (mtag"), Qt::CaseInsensitive) && ++*records == 2)
            EXPECT_TRUE(cluster.stopServer());
    });
    prompter.answer(MsgAnswer::OK);
    answerDialog();
    QTest::mouseClick(w.cmd_SavePartial, Qt::LeftButton);
    QCoreApplication::processEvents();
    db->setBeforeStatement(nullptr);
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[1].text, away(1, QStringLiteral("Hibernate")));
    EXPECT_TRUE(w.cmd_SavePartial->isEnabled());

    ASSERT_TRUE(cluster.startServer());
    prompter.answer(MsgAnswer::OK);
    answerDialog();
    QTest::mouseClick(w.cmd_SavePartial, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompter.messages.size(), 3u);
    expectSavedOnce(QStringLiteral("I"), QStringLiteral("h"));
}

// The server stopped while the technician types an asset number on the
// Setup tab, and while Save is clicked: each is said once, in the user's
// language, with the data source and the server and port it names; no
// error window names a procedure, and the asset is not said to be missing.
// The number stays in its box, and once the server is back Enter takes it.
TEST_P(ServerRestartTest, TheServerAwayIsSaidWithItsDataSourceServerAndPortInTheUsersLanguage) {
    const platform::DataSource server = platform::parseConnInfo(cluster.connInfo()).server;
    struct Case {
        int language;   // of test::kLanguages
        QString lookUp, save;
    } const cases[] = {
        {0,
         QStringLiteral("The database server cannot be reached: what was asked of it was not done. Once it answers "
                        "again, the program connects to it again by itself, without a new log-on.\r\n\r\nBe sure that "
                        "the database server has been started.\r\n\r\nThe data source \"%1\" names the database "
                        "server %2, port %3, which does not answer."),
         away(0, QStringLiteral("Save"))},
        {4,
         QString::fromUtf8("Der Datenbankserver ist nicht erreichbar: Was von ihm verlangt wurde, ist nicht geschehen. "
                           "Sobald er wieder antwortet, verbindet sich das Programm von selbst erneut mit ihm, ohne "
                           "neue Anmeldung.\r\n\r\nStellen Sie sicher, dass der Datenbankserver gestartet wurde.\r\n\r\n"
                           "Die Datenquelle \"%1\" nennt den Datenbankserver %2, Port %3, der nicht antwortet."),
         QString::fromUtf8("Der Datenbankserver ist nicht erreichbar; die Messwerte bleiben erhalten. 0 der 2 "
                           "Prüflinge wurden gespeichert; klicken Sie auf Speichern, um die übrigen zu speichern, "
                           "sobald er wieder erreichbar ist.\r\n\r\nStellen Sie sicher, dass der Datenbankserver "
                           "gestartet wurde.\r\n\r\nDie Datenquelle \"%1\" nennt den Datenbankserver %2, Port %3, der "
                           "nicht antwortet.")},
    };
    for (const Case& c : cases) {
        const test::Language& l = test::kLanguages[c.language];
        SCOPED_TRACE(l.name);
        test::switchTo(l);
        prompter.messages.clear();
        // The asset typed on the Setup tab, and Return.
        window = std::make_unique<cal::frm_RunTime>();
        cal::frm_RunTime& w = *window;
        w.Form_Load();
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ASSERT_TRUE(cluster.stopServer());
        QTest::mouseClick(w.tb_AssetNumber, Qt::LeftButton);
        QTest::keyClicks(w.tb_AssetNumber, QStringLiteral("E-100"));
        QTest::keyClick(w.tb_AssetNumber, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text.toStdString(),
                  c.lookUp.arg(dsn(), server.host).arg(server.port).toStdString());
        grabMessage(prompter.messages[0], QStringLiteral("lost-server-asset-%1").arg(QString(l.name).left(3)));
        EXPECT_EQ(w.tb_AssetNumber->text(), QStringLiteral("E-100"));
        EXPECT_TRUE(w.setup().units().empty());
        ASSERT_TRUE(cluster.startServer());
        QTest::keyClick(w.tb_AssetNumber, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(w.setup().units().size(), 1u);
        window.reset();

        // Save with the readings typed.
        prompter.messages.clear();
        cal::frm_RunTime& s = openOnCalibrate();
        typeAll();
        ASSERT_TRUE(cluster.stopServer());
        QTest::mouseClick(s.cmd_PopSave, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text.toStdString(),
                  (c.language == 0 ? c.save : c.save.arg(dsn(), server.host).arg(server.port)).toStdString());
        grabMessage(prompter.messages[0], QStringLiteral("lost-server-save-%1").arg(QString(l.name).left(3)));
        ASSERT_TRUE(cluster.startServer());
        prompter.messages.clear();
        window.reset();
    }
    test::switchTo(test::kLanguages[0]);
}

TSL_DB_TEST_SUITE(LostServerTest);
TSL_DB_TEST_SUITE(ServerRestartTest);

} // namespace
