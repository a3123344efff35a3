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
#include "real_message_box.h"

#include "datasheet/store.h"
#include "viewer/ui/frm_view_results.h"

#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <optional>
#include <utility>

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

// A prompter that, at the first question of a way out, lets the desktop
// session's end arrive (the session manager's request to save, while the
// question is open), and answers as scripted.
class SessionEndWhileAsked : public platform::ScriptedPrompter {
public:
    std::function<void()> whenAsked;
    MsgAnswer message(const platform::MessageRequest& r, QWidget* parent) override {
        if (whenAsked) std::exchange(whenAsked, nullptr)();
        return ScriptedPrompter::message(r, parent);
    }
};

// The desktop session's end arrives while File > Exit, Log-out or the close
// box is asking: it is refused at once (the session stays), the window is
// asked once, and the first way out goes on with its own answer. Asked again
// afterwards, the session's end asks as before.
TEST_P(ProgramEndTest, ASessionEndWhileAWayOutAsksIsRefusedAndNoWindowIsAskedTwice) {
    for (const Route route : {Route::Exit, Route::LogOut, Route::CloseBox}) {
        SCOPED_TRACE(int(route));
        savedBefore = recordsSaved();
        const QPointer<cal::frm_RunTime> w = readingsTyped();
        ASSERT_TRUE(w);
        SessionEndWhileAsked asking;
        std::optional<bool> sessionMayEnd;
        const auto askedHere = [&] {
            int n = 0;
            for (const auto& m : asking.messages) n += m.text == kQuestion;
            return n;
        };

        asking.whenAsked = [&] { sessionMayEnd = main->sessionMayEnd(true); };
        asking.answer(MsgAnswer::Cancel);
        EXPECT_FALSE(takeRoute(route));
        ASSERT_TRUE(sessionMayEnd.has_value());
        EXPECT_FALSE(*sessionMayEnd);
        EXPECT_EQ(askedHere(), 1);
        expectEverythingKept(w);

        // Once the question is answered, the session's end asks again.
        asking.answer(MsgAnswer::Cancel);
        EXPECT_FALSE(main->sessionMayEnd(true));
        EXPECT_EQ(askedHere(), 2);
        expectEverythingKept(w);

        // The way out goes on with its own answer; the session's end that
        // arrives meanwhile is still refused.
        sessionMayEnd.reset();
        asking.whenAsked = [&] { sessionMayEnd = main->sessionMayEnd(true); };
        asking.answer(MsgAnswer::No);
        EXPECT_TRUE(takeRoute(route)) << messages().toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(sessionMayEnd.has_value());
        EXPECT_FALSE(*sessionMayEnd);
        EXPECT_EQ(askedHere(), 3);
        EXPECT_FALSE(w);
        EXPECT_EQ(recordsSaved(), savedBefore);
        EXPECT_TRUE(asking.errorWindows.isEmpty()) << asking.errorWindows.join(" | ").toStdString();
        main.reset();
    }
}

// The results viewer with a view built and not saved takes part in every
// way out: asked once, Cancel keeps the program, the viewer and its view;
// Yes stores the view and the way out goes on; No lets it go unstored.
TEST_P(ProgramEndTest, AViewNotSavedInTheViewerIsAskedAboutByEveryWayOut) {
    const QString question = QStringLiteral("The view \"Weekly\" has not been saved. Save it now?");
    struct Case {
        const char* name;
        Route route;
        MsgAnswer last;
    };
    const Case cases[] = {
        {"close box, then No", Route::CloseBox, MsgAnswer::No},
        {"File > Exit, then Yes", Route::Exit, MsgAnswer::Yes},
        {"Log-out, then Yes", Route::LogOut, MsgAnswer::Yes},
        {"session's end, then No", Route::SessionEnd, MsgAnswer::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner->exec(QStringLiteral("DELETE FROM zv.tsl_Viewers"));
        prompter.messages.clear();
        start(QStringLiteral("super"));
        main->action(QStringLiteral("mnuResultsViewer"))->trigger();
        QCoreApplication::processEvents();
        ASSERT_EQ(main->mdiArea()->subWindowList().size(), 1);
        const QPointer<viewer::frm_View_Results> v =
            qobject_cast<viewer::frm_View_Results*>(main->mdiArea()->subWindowList().first()->widget());
        ASSERT_TRUE(v);
        addView(*v, QStringLiteral("Weekly"));
        ASSERT_TRUE(v->holdsWork()) << messages().toStdString();
        const auto asked = [&] {
            int n = 0;
            for (const auto& m : prompter.messages) n += m.text == question;
            return n;
        };
        const auto storedViews = [&] {
            return owner->scalar(QStringLiteral("SELECT count(*) FROM zv.tsl_Viewers WHERE View_Name = 'Weekly'")).toInt();
        };

        prompter.answer(MsgAnswer::Cancel);
        EXPECT_FALSE(takeRoute(c.route));
        EXPECT_EQ(asked(), 1);
        ASSERT_TRUE(v) << "the viewer was closed";
        EXPECT_TRUE(v->holdsWork());
        EXPECT_TRUE(main->isVisible());
        EXPECT_TRUE(core::session().MainConnection);
        EXPECT_EQ(storedViews(), 0);

        prompter.answer(c.last);
        EXPECT_TRUE(takeRoute(c.route)) << messages().toStdString();
        if (c.route == Route::SessionEnd) EXPECT_TRUE(main->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(asked(), 2);
        EXPECT_FALSE(v) << "the viewer is still open";
        EXPECT_EQ(storedViews(), c.last == MsgAnswer::Yes ? 1 : 0);
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
        main.reset();
    }
}

// Every closing question left in the real message box with Escape or its
// close button keeps the work, by the main window's close box, File > Exit
// and Log-out: a calibration not complete ("Resume the calibration?", whose
// No drops the readings: Escape resumes), one complete and not saved, and a
// view built and not saved (their Cancel). The program, the window with its
// work and the log-on stay; nothing is stored. The German question is
// grabbed where TESSALY_GRAB_DIR names a folder.
TEST_P(ProgramEndTest, EscapeOnEveryClosingQuestionKeepsTheWork) {
    enum class Work { Incomplete, Complete, View };
    struct Case {
        const char* name;
        Work work;
        const char* question;
    } const cases[] = {
        {"calibration not complete", Work::Incomplete, "Die Kalibrierung ist nicht vollständig. Kalibrierung fortsetzen?"},
        {"calibration not saved", Work::Complete, "Die Kalibrierdaten wurden nicht gespeichert. Jetzt speichern?"},
        {"view not saved", Work::View, "Die Ansicht \"Weekly\" wurde nicht gespeichert. Jetzt speichern?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        savedBefore = recordsSaved();
        QPointer<QWidget> window;
        const auto cellsNow = [&]() -> QStringList {
            auto* w = qobject_cast<cal::frm_RunTime*>(window.data());
            if (!w) return {};
            QStringList cells;
            for (int unit = 0; unit < 2; ++unit)
                for (const auto& [row, text] : kReadings)
                    cells << w->worksheet().cellText(row, w->worksheet().FirstUUTCol + 2 * unit);
            return cells;
        };
        if (c.work == Work::View) {
            start(QStringLiteral("super"));
            main->chooseLanguage(QStringLiteral("deutsch"));
            main->action(QStringLiteral("mnuResultsViewer"))->trigger();
            QCoreApplication::processEvents();
            ASSERT_EQ(main->mdiArea()->subWindowList().size(), 1);
            auto* v = qobject_cast<viewer::frm_View_Results*>(main->mdiArea()->subWindowList().first()->widget());
            ASSERT_TRUE(v);
            addView(*v, QStringLiteral("Weekly"));
            ASSERT_TRUE(v->holdsWork()) << messages().toStdString();
            window = v;
        } else {
            start(QStringLiteral("tech"));
            main->chooseLanguage(QStringLiteral("deutsch"));
            cal::frm_RunTime& w = openCalibration();
            enterInto(w.tb_AssetNumber, QStringLiteral("E-100, E-101"));
            enterInto(w.tb_STD, QStringLiteral("STD-001"));
            clickTab(w, 1);
            ASSERT_EQ(w.currentTab(), 1) << messages().toStdString();
            const int units = c.work == Work::Complete ? 2 : 1;
            for (int unit = 0; unit < units; ++unit)
                for (const auto& [row, text] : kReadings)
                    test::typeReading(w, row, w.worksheet().FirstUUTCol + 2 * unit, QString::fromLatin1(text));
            ASSERT_TRUE(w.worksheet().UnsavedReadings);
            ASSERT_EQ(w.cmd_PopSave->isEnabled(), c.work == Work::Complete);
            window = &w;
        }
        const QStringList cells = cellsNow();
        const QString grabs = qEnvironmentVariable("TESSALY_GRAB_DIR");
        for (const Route route : {Route::CloseBox, Route::Exit, Route::LogOut}) {
            for (const test::LeaveBy how : {test::LeaveBy::EscapeKey, test::LeaveBy::CloseButton}) {
                SCOPED_TRACE(::testing::Message() << "route " << int(route)
                                                  << (how == test::LeaveBy::EscapeKey ? ", Escape" : ", close button"));
                {
                    test::RealMessageBoxes boxes(how);
                    if (!grabs.isEmpty() && c.work == Work::Incomplete && route == Route::CloseBox)
                        boxes.shown = [&](QMessageBox& box) {
                            box.grab().save(QDir(grabs).filePath(QStringLiteral("resume-question-de.png")));
                        };
                    EXPECT_FALSE(takeRoute(route));
                    EXPECT_EQ(boxes.texts, QStringList{QString::fromUtf8(c.question)});
                    EXPECT_FALSE(boxes.stuck());
                }
                ASSERT_TRUE(window) << "the window was closed";
                EXPECT_TRUE(main->isVisible());
                EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
                EXPECT_TRUE(dynamic_cast<core::WorkWindow*>(window.data())->holdsWork());
                EXPECT_EQ(cellsNow(), cells);
                EXPECT_TRUE(core::session().MainConnection);
                EXPECT_EQ(recordsSaved(), savedBefore);
            }
        }
        EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM zv.tsl_Viewers")).toInt(), 0);
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
        main->chooseLanguage(QStringLiteral("english"));
        prompter.answer(MsgAnswer::No);
        EXPECT_TRUE(main->close());
        main.reset();
    }
}

TSL_DB_TEST_SUITE(ProgramEndTest);

} // namespace
