// The Alt letters of the program as a user meets them, in each of the six
// languages: the main window's menu bar and every menu, and each window the
// menus open (the designer with each of its panels, the calibration window
// on both tabs, the instruction editor, the results viewer, the library
// windows, the report browser), each with the menu bar around it where it
// opens inside the main window (Approve opens only with a datasheet to
// approve; its window is checked by the library's layout test). Every letter is there, its own among what
// Alt reaches at once, and not one whose underline is lost in its tail where
// another is free. A window inside the main window that greys its menus
// (the calibration window) has its letters to itself: Alt and the letter of
// its tab reach no greyed menu of the same letter. The questions the
// program asks give each of their buttons a letter of its own (a box of
// every set of buttons, and the viewer's question before it deletes a view,
// reached by its path), so that each answer is given by its letter.
//
// With TESSALY_GRAB_DIR set the menus and windows are saved as pictures.
#include "../calibration/cal_support.h"
#include "journey_support.h"

#include "../common/dialog_check.h"
#include "datasheet/store.h"
#include "designer/ui/frm_editor.h"
#include "instructions/ui/frm_WordProcessor.h"
#include "viewer/ui/frm_view_results.h"

#include <QMenuBar>

using namespace tsl;

namespace {

class AltLettersTest : public test::JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A datasheet to calibrate with, so that the calibration window opens.
        ASSERT_TRUE(ds::DatasheetStore(*owner)
                        .save(test::datasheetOf(QStringLiteral("DMM 4-wire"), QStringLiteral("2.0"), test::meterSteps()), {})
                        .ok());
        owner->exec(QStringLiteral("UPDATE zv.tsl_DatasheetMgr SET Approved = 1"));
        // A view of the user's own, for the question before it is deleted.
        owner->exec(QStringLiteral("insert into zv.tsl_Viewers (Source, View_Owner, View_Public, View_Name, Query) "
                                   "values (0, 'admin', '0', 'Weekly', ?)"),
                    {QStringLiteral("Select test_step from zv.results where ctag = ''xxx'' order by row_num")});
    }
    // The titles of the main window's menu bar as they read now.
    QStringList mainTitles() const {
        QStringList out;
        for (QAction* a : main->menuBar()->actions())
            if (a->isVisible()) out << a->text();
        return out;
    }
    // What is wrong with the letters of `w`; `outer` are the titles of the
    // menu bar around it (none for a window of its own).
    static QStringList faults(QWidget* w, const QStringList& outer) {
        QStringList out;
        for (const QString& c : test::mnemonicClashes(w, outer))
            // Qt's own menus (a framed window's system menu) keep Qt's
            // texts and letters; the program's menus have names.
            if (!c.contains(QLatin1String("menu QMenu:"))) out << QStringLiteral("Alt letter: ") + c;
        // The main window's tool bar repeats its menus' commands, whose
        // letters the menu bar has.
        if (!qobject_cast<shell::Main*>(w))
            for (const QString& b : test::buttonsWithoutLetter(w)) out << QStringLiteral("no Alt letter: ") + b;
        for (const QString& b : test::itemsWithoutLetter(w)) out << QStringLiteral("no Alt letter: ") + b;
        return out;
    }
    void expectNoFaults(QWidget* w, const QString& name, const test::Language& l, const QStringList& outer) {
        QCoreApplication::processEvents();
        const QStringList f = faults(w, outer);
        EXPECT_TRUE(f.isEmpty()) << name.toStdString() << " in " << l.name << ":\n  " << f.join("\n  ").toStdString();
        test::grab(w, name, l);
    }
    // The window a menu command opens inside the main window, checked, then
    // closed.
    void checkInside(const char* command, const QString& name, const test::Language& l) {
        const int before = int(main->mdiArea()->subWindowList().size());
        main->action(QLatin1String(command))->trigger();
        QCoreApplication::processEvents();
        const auto subs = main->mdiArea()->subWindowList();
        ASSERT_EQ(int(subs.size()), before + 1) << command << messages().toStdString() << errors().toStdString();
        QWidget* w = subs.last()->widget();
        expectNoFaults(w, name, l, mainTitles());
        subs.last()->close();
        QCoreApplication::processEvents();
    }
    // The window a menu command opens as a window of its own, checked, then
    // closed.
    void checkOwn(const char* command, const QString& name, const test::Language& l) {
        bool shown = false;
        prompter.onDialog([&](QDialog& d) {
            shown = true;
            expectNoFaults(&d, name, l, {});
            if (auto* e = qobject_cast<instructions::frm_WordProcessor*>(&d)) {
                for (QMenu* m : e->findChildren<QMenu*>()) {
                    if (qEnvironmentVariable("TESSALY_GRAB_DIR").isEmpty() || !m->menuAction()->isVisible()) break;
                    m->popup(e->mapToGlobal(QPoint(40, 40)));
                    QCoreApplication::processEvents();
                    test::grab(m, QStringLiteral("editor-") + m->objectName(), l);
                    m->close();
                }
            }
            return int(QDialog::Rejected);
        });
        main->action(QLatin1String(command))->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown) << command << " opened no window: " << messages().toStdString();
    }
    // The menus of the main window, each opened, saved as pictures.
    void grabMenus(const test::Language& l) {
        if (qEnvironmentVariable("TESSALY_GRAB_DIR").isEmpty()) return;
        test::grab(main->menuBar(), QStringLiteral("main-menubar"), l);
        for (const char* name : {"mnuFile", "mnuCalibrate", "mnuRunReports", "mnuDesign", "mnuTools", "mnuHelp", "mnuLangiages"}) {
            QMenu* m = main->menu(QLatin1String(name));
            m->popup(main->mapToGlobal(QPoint(40, 40)));
            QCoreApplication::processEvents();
            test::grab(m, QStringLiteral("menu-") + QLatin1String(name), l);
            m->close();
        }
    }
};

} // namespace

TEST_P(AltLettersTest, EveryMenuAndWindowHasItsOwnVisibleLettersInEveryLanguage) {
    start(QStringLiteral("admin"));
    main->show();
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    for (const test::Language& l : test::kLanguages) {
        SCOPED_TRACE(l.name);
        main->chooseLanguage(QString::fromUtf8(l.name));
        QCoreApplication::processEvents();
        // The main window with nothing open inside: its menu bar and menus.
        expectNoFaults(main.get(), QStringLiteral("main"), l, {});
        grabMenus(l);

        // The designer, a window of its own, with each of its panels.
        prompter.onDialog([&](QDialog& d) {
            auto& e = dynamic_cast<designer::frm_Editor&>(d);
            QCoreApplication::processEvents();
            expectNoFaults(&e, QStringLiteral("designer"), l, {});
            for (QMenu* m : {e.mnuFile, e.mnuTools, e.mnuExamples}) {
                if (qEnvironmentVariable("TESSALY_GRAB_DIR").isEmpty()) break;
                m->popup(e.mapToGlobal(QPoint(40, 40)));
                QCoreApplication::processEvents();
                test::grab(m, QStringLiteral("designer-") + m->objectName(), l);
                m->close();
            }
            for (QToolButton* panel : {e.chk_Wizard, e.chk_Transducer, e.chk_Instructions}) {
                if (!panel->isEnabled()) continue;
                panel->click();
                QCoreApplication::processEvents();
                expectNoFaults(&e, QStringLiteral("designer-") + panel->objectName(), l, {});
                panel->click();
                QCoreApplication::processEvents();
            }
            e.editor().IsDirty = false;
            return int(QDialog::Rejected);
        });
        main->action(QStringLiteral("mnuDesignDS"))->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompter.exhausted()) << "the designer did not open";

        // The calibration window inside the main window, which greys the
        // main window's menus: both tabs, and Alt with each tab's letter
        // reaches that tab and no menu.
        {
            cal::frm_RunTime& w = openCalibration();
            QCoreApplication::processEvents();
            expectNoFaults(&w, QStringLiteral("calibration"), l, mainTitles());
            for (int tab = 0; tab < w.TabStrip1->count(); ++tab) {
                const QString text = w.TabStrip1->tabText(tab);
                const std::optional<Qt::Key> key = test::altKey(text);
                ASSERT_TRUE(key) << text.toStdString();
                const QChar letter(*key);
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, *key, Qt::AltModifier);
                QCoreApplication::processEvents();
                EXPECT_EQ(main->menuBar()->activeAction(), nullptr)
                    << "Alt+" << QString(letter).toStdString() << " reached a menu of the main window";
                if (QAction* a = main->menuBar()->activeAction()) a->menu()->close();
                QTest::keyClick(main->menuBar(), Qt::Key_Escape);
            }
            w.worksheet().UnsavedReadings = false;
            for (QMdiSubWindow* sub : main->mdiArea()->subWindowList()) sub->close();
            QCoreApplication::processEvents();
        }

        // The windows of their own the menus open.
        checkOwn("mnuInst", QStringLiteral("instruction-editor"), l);
        checkOwn("mnuAssignDS", QStringLiteral("assign"), l);
        checkOwn("mnuHelpAbout", QStringLiteral("about"), l);
        checkOwn("mnuAboutYou", QStringLiteral("about-you"), l);

        // The other windows the menus open inside the main window.
        checkInside("mnuResultsViewer", QStringLiteral("viewer"), l);

        // The questions: the viewer's before it deletes a view, answered
        // Cancel (its default), and a box of every set of buttons.
        {
            main->action(QStringLiteral("mnuResultsViewer"))->trigger();
            QCoreApplication::processEvents();
            auto* v = qobject_cast<viewer::frm_View_Results*>(main->mdiArea()->subWindowList().last()->widget());
            ASSERT_TRUE(v);
            QTreeWidgetItem* weekly = nullptr;
            for (QTreeWidgetItemIterator it(v->TreeView1); *it; ++it)
                if ((*it)->text(0) == QLatin1String("Weekly")) weekly = *it;
            ASSERT_TRUE(weekly);
            QTest::mouseClick(v->TreeView1->viewport(), Qt::LeftButton, {}, v->TreeView1->visualItemRect(weekly).center());
            prompter.answer(platform::MsgAnswer::Cancel);
            const size_t before = prompter.messages.size();
            QTest::mouseClick(v->cmdDeleteView, Qt::LeftButton);
            ASSERT_EQ(prompter.messages.size(), before + 1);
            const platform::MessageRequest asked = prompter.messages.back();
            EXPECT_EQ(asked.defaultButton, 1);   // Cancel
            const QStringList f = test::messageFaults(asked);
            EXPECT_TRUE(f.isEmpty()) << "the delete question in " << l.name << ":\n  " << f.join("\n  ").toStdString();
            test::grabMessage(asked, QStringLiteral("viewer-delete-question"), l);
            for (QMdiSubWindow* sub : main->mdiArea()->subWindowList()) sub->close();
            QCoreApplication::processEvents();
        }
        for (const platform::MsgButtons set :
             {platform::MsgButtons::OK, platform::MsgButtons::OKCancel, platform::MsgButtons::YesNo,
              platform::MsgButtons::YesNoCancel, platform::MsgButtons::RetryCancel,
              platform::MsgButtons::AbortRetryIgnore}) {
            const platform::MessageRequest question{core::Translate(QStringLiteral("Really Clear Cell?")),
                                                    core::Translate(QStringLiteral("Warning")),
                                                    platform::MsgIcon::Question, set};
            const QStringList f = test::messageFaults(question);
            EXPECT_TRUE(f.isEmpty()) << "buttons " << int(set) << " in " << l.name << ":\n  "
                                     << f.join("\n  ").toStdString();
            if (set == platform::MsgButtons::YesNoCancel) test::grabMessage(question, QStringLiteral("question-yes-no-cancel"), l);
        }
        checkOwn("mnuReportBrowser", QStringLiteral("report-browser"), l);
    }
    main->chooseLanguage(QStringLiteral("english"));
}

TSL_DB_TEST_SUITE(AltLettersTest);
