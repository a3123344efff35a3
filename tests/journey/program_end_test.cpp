// The end of a technician's day, readings typed and not yet saved, by each
// way out of the program or the session: the main window's close box (what
// Alt+F4 and the window manager send), File > Exit, File > Log-out and the
// desktop session's end (the session manager's request to save, then the
// close of the main window it brings). Each way asks the calibration window
// once. Cancel, and Yes with a save that does not complete, keep the
// program, the window, its readings and the log-on, so that the readings
// can still be saved; No drops them and Yes saves them, and the way out goes
// on. No error window may appear on the way; what is stored is checked.
#include "../calibration/cal_support.h"
#include "journey_support.h"

#include "datasheet/store.h"

#include <QPointer>

using namespace tsl;
using platform::MsgAnswer;

namespace {

const QString kDatasheet = QStringLiteral("DMM 4-wire");   // the default datasheet of E-100 and E-101
const QString kQuestion = QStringLiteral("The calibration data has not been saved. Save it now?");

enum class Route { CloseBox, Exit, LogOut, SessionEnd };

// The readings of each unit, by the row of its step.
const std::pair<int, const char*> kReadings[] = {{0, "10.001"}, {1, "1.0001"}, {3, "Y"}};

class ProgramEndTest : public test::JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(ds::DatasheetStore(*owner).save(test::datasheetOf(kDatasheet, QStringLiteral("2.0"), test::meterSteps()), {}).ok());
        owner->exec(QStringLiteral("UPDATE zv.tsl_DatasheetMgr SET Approved = 1"));
        lastBefore = owner->scalar(QStringLiteral("SELECT max(calseq) FROM zv.calibration")).toLongLong();
    }

    // Logged on as the technician: E-100 and E-101 against STD-001, every
    // reading typed, nothing saved.
    cal::frm_RunTime* readingsTyped() {
        start(QStringLiteral("tech"));
        cal::frm_RunTime& w = openCalibration();
        enterInto(w.tb_AssetNumber, QStringLiteral("E-100, E-101"));
        enterInto(w.tb_STD, QStringLiteral("STD-001"));
        clickTab(w, 1);
        EXPECT_EQ(w.currentTab(), 1) << messages().toStdString();
        for (int unit = 0; unit < 2; ++unit)
            for (const auto& [row, text] : kReadings)
                test::typeReading(w, row, w.worksheet().FirstUUTCol + 2 * unit, QString::fromLatin1(text));
        EXPECT_TRUE(w.worksheet().UnsavedReadings);
        EXPECT_TRUE(w.cmd_PopSave->isEnabled()) << messages().toStdString();
        return &w;
    }

    // Takes the way out; true when it went on (the program or the session
    // ended, or the session may end).
    bool takeRoute(Route route) {
        switch (route) {
        case Route::CloseBox: return main->close();
        case Route::Exit:
            main->action(QStringLiteral("mnuExit"))->trigger();
            return !main->isVisible();
        case Route::LogOut:
            main->action(QStringLiteral("mnuLog_out"))->trigger();
            return !core::session().MainConnection;
        case Route::SessionEnd: return main->sessionMayEnd(true);
        }
        return false;
    }

    int timesAsked() const {
        int n = 0;
        for (const auto& m : prompter.messages) n += m.text == kQuestion;
        return n;
    }
    int recordsSaved() {
        return owner->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration WHERE calseq > ?"), {lastBefore}).toInt();
    }

    // The program, the window with every reading and the log-on, as they were.
    void expectEverythingKept(const QPointer<cal::frm_RunTime>& w) {
        ASSERT_TRUE(w) << "the calibration window was closed";
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
        EXPECT_TRUE(w->worksheet().UnsavedReadings);
        for (int unit = 0; unit < 2; ++unit)
            for (const auto& [row, text] : kReadings)
                EXPECT_EQ(w->worksheet().cellText(row, w->worksheet().FirstUUTCol + 2 * unit), QString::fromLatin1(text));
        EXPECT_TRUE(w->cmd_PopSave->isEnabled());
        EXPECT_TRUE(core::session().MainConnection);
        EXPECT_EQ(core::session().LoginUser, QStringLiteral("tech"));
        EXPECT_EQ(recordsSaved(), savedBefore);
    }

    qint64 lastBefore = 0;
    int savedBefore = 0;
};

TEST_P(ProgramEndTest, EachWayOutAsksOnceAndCancelKeepsTheReadingsToSave) {
    struct Case {
        const char* name;
        Route route;
        MsgAnswer last;   // the answer that lets the way out go on
    };
    const Case cases[] = {
        {"close box, then No", Route::CloseBox, MsgAnswer::No},
        {"File > Exit, then Yes", Route::Exit, MsgAnswer::Yes},
        {"Log-out, then No", Route::LogOut, MsgAnswer::No},
        {"session's end, then Yes", Route::SessionEnd, MsgAnswer::Yes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.messages.clear();
        savedBefore = recordsSaved();
        const QPointer<cal::frm_RunTime> w = readingsTyped();
        ASSERT_TRUE(w);

        // Cancel: asked once, everything stays.
        prompter.answer(MsgAnswer::Cancel);
        EXPECT_FALSE(takeRoute(c.route));
        EXPECT_EQ(timesAsked(), 1);
        expectEverythingKept(w);

        // Yes, and the save stops at its prompts: as Cancel.
        prompter.answer(MsgAnswer::Yes);
        prompter.onDialog([](QDialog& d) {
            auto* dialog = dynamic_cast<cal::frm_Save_Cal*>(&d);
            if (!dialog) {
                ADD_FAILURE() << "not the post-calibration dialog: " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            QTest::mouseClick(dialog->cmd_Cancel, Qt::LeftButton);
            return d.result();
        });
        EXPECT_FALSE(takeRoute(c.route));
        EXPECT_EQ(timesAsked(), 2);
        expectEverythingKept(w);

        // The answer that lets it go on.
        prompter.answer(c.last);
        if (c.last == MsgAnswer::Yes) answerSaveDialog();
        EXPECT_TRUE(takeRoute(c.route)) << messages().toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(timesAsked(), 3);
        EXPECT_FALSE(w) << "the calibration window is still open";
        EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
        EXPECT_EQ(recordsSaved(), savedBefore + (c.last == MsgAnswer::Yes ? 2 : 0));
        switch (c.route) {
        case Route::CloseBox:
        case Route::Exit:
            EXPECT_FALSE(main->isVisible());
            EXPECT_FALSE(core::session().MainConnection);
            break;
        case Route::LogOut:
            EXPECT_TRUE(main->isVisible());
            EXPECT_FALSE(core::session().MainConnection);
            EXPECT_TRUE(core::session().LoginUser.isEmpty());
            EXPECT_TRUE(main->lbl_disconnected->isVisible());
            break;
        case Route::SessionEnd:
            // The session manager then ends the program: its close asks
            // nothing more.
            EXPECT_TRUE(core::session().MainConnection);
            EXPECT_TRUE(main->close());
            EXPECT_EQ(timesAsked(), 3);
            EXPECT_FALSE(core::session().MainConnection);
            break;
        }
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
        main.reset();
    }
}

TSL_DB_TEST_SUITE(ProgramEndTest);

} // namespace
