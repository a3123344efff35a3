// The results viewer window on both engines, driven through its controls:
// the view tree, the asset and date lists, the grid and the view commands.
#include "platform/ui/box_notice.h"
#include "viewer/ui/frm_view_results.h"
#include "viewer/ui/frm_view_builder.h"

#include "platform/ui/error_window.h"
#include "core/dates.h"
#include "dialog_check.h"
#include "private_cluster.h"
#include "qt_print.h"
#include "viewer_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::viewer;
using platform::MsgAnswer;

namespace {

class ViewerWindowTest : public test::ViewerDbTest {
protected:
    std::unique_ptr<QMdiArea> frame;
    frm_View_Results* w = nullptr;

    void TearDown() override {
        frame.reset();
        ViewerDbTest::TearDown();
    }
    void open() {
        frame = std::make_unique<QMdiArea>();
        frame->resize(1100, 750);
        frame->show();
        w = openResultsViewer(frame.get());
        ASSERT_TRUE(w);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    // Types an asset number into the list (which has the focus) and presses Enter.
    void showAsset(const QString& asset) {
        w->Test_UUT->lineEdit()->clear();
        QTest::keyClicks(w->Test_UUT, asset);
        QTest::keyClick(w->Test_UUT, Qt::Key_Return);
    }
    QStringList nodeTexts() const {
        QStringList out;
        for (QTreeWidgetItemIterator it(w->TreeView1); *it; ++it) out << (*it)->text(0);
        return out;
    }
    QTreeWidgetItem* node(const QString& text) const {
        for (QTreeWidgetItemIterator it(w->TreeView1); *it; ++it)
            if ((*it)->text(0) == text) return *it;
        return nullptr;
    }
    // Adds a view of the test descriptions alone through the builder, as the
    // user does with Add View (the name put in the box by `typeName`).
    void addViewThroughBuilder(const QString& name,
                               const std::function<void(frm_View_Builder&)>& typeName = {}) {
        prompter.onDialog([name, typeName](QDialog& d) {
            auto& b = static_cast<frm_View_Builder&>(d);
            if (typeName) typeName(b);
            else b.tb_ViewName->setText(name);
            for (int r = 0; r < b.columns()->rowCount(); ++r)
                if (b.columns()->lines()[r].tag == "test_desc")
                    b.columns()->setData(b.columns()->index(r), Qt::Checked, Qt::CheckStateRole);
            b.OKButton->click();
            return d.result();
        });
        w->cmd_AddView->click();
    }
    QStringList column(int c) const {
        QStringList out;
        for (int r = 0; r < w->resultsModel()->rowCount(); ++r) out << w->resultsModel()->text(r, c);
        return out;
    }
    QString lastMessage() const { return prompter.messages.empty() ? QString() : prompter.messages.back().text; }
    // Result rows (test step, result type) of E-102's current calibration,
    // shown through a stored view "Steps" of these two columns.
    void showSteps(const QList<std::pair<QString, QString>>& rows) {
        const QString ctag = db->scalar("select ctag from zv.calibration where mtag = 'ME102'").toString();
        for (int n = 0; n < rows.size(); ++n)
            db->exec("insert into zv.results (row_num, test_step, result_type, ctag, mtag) "
                     "values (?, ?, ?, ?, 'ME102')",
                     {n, rows[n].first, rows[n].second, ctag});
        storeRow("Steps", "admin", "0",
                 "Select test_step, result_type from zv.results where ctag = ''xxx'' order by row_num");
        open();
        w->TreeView1->setCurrentItem(node("Steps"));
        showAsset("E-102");
    }
};

TEST_P(ViewerWindowTest, NoStoredViewsGiveTheRootAndFourBuiltInViewsWithBasicSelected) {
    open();
    EXPECT_EQ(w->windowTitle(), "Cal Results Viewer...");
    EXPECT_EQ(nodeTexts(), QStringList({"Calibration results", "Basic view", "Meas Uncert view", "All columns",
                                        "Transducer view"}));
    EXPECT_EQ(w->BuiltInViewCount, 5);
    EXPECT_TRUE(w->rootNode()->isExpanded());
    EXPECT_EQ(w->TreeView1->currentItem()->text(0), "Basic view");
    EXPECT_TRUE(w->cmd_AddView->isEnabled());
    EXPECT_FALSE(w->cmd_Save->isEnabled());
    EXPECT_FALSE(w->cmd_RenameView->isEnabled());
    EXPECT_FALSE(w->cmdDeleteView->isEnabled());
    EXPECT_EQ(w->Test_UUT->currentText(), "");
    EXPECT_EQ(w->lb_CalDate->count(), 0);
}

TEST_P(ViewerWindowTest, OwnAndPublicViewsAreListedByNameOthersPrivateOnesHidden) {
    storeRow("Weekly", "admin", "0", "q");
    storeRow("Daily", "tech", "1", "q");
    storeRow("Secret", "tech", "0", "q");
    open();
    EXPECT_EQ(nodeTexts().mid(5), QStringList({"Daily", "Weekly"}));
    w->TreeView1->setCurrentItem(node("Weekly"));
    EXPECT_TRUE(w->cmd_RenameView->isEnabled());
    EXPECT_TRUE(w->cmdDeleteView->isEnabled());
    EXPECT_FALSE(w->cmd_Save->isEnabled());   // stored and clean
}

TEST_P(ViewerWindowTest, AnUnknownAssetIsToldAndEmptiesGridAndDates) {
    open();
    showAsset("E-100");
    ASSERT_EQ(w->resultsModel()->rowCount(), 3);
    ASSERT_EQ(w->lb_CalDate->count(), 4);
    showAsset("X1");
    ASSERT_FALSE(prompter.messages.empty());
    EXPECT_EQ(lastMessage(), "Asset \"X1\" does not exist in the database.");
    EXPECT_EQ(prompter.messages.back().title, "Notice");
    EXPECT_EQ(prompter.messages.back().icon, platform::MsgIcon::Exclamation);
    EXPECT_EQ(w->resultsModel()->rowCount(), 0);
    EXPECT_EQ(w->resultsModel()->columnCount(), 0);
    EXPECT_EQ(w->lb_CalDate->count(), 0);
    EXPECT_EQ(w->Test_UUT->currentText(), "X1");
}

// An asset number typed into the box (where the keys go: its text field)
// and Enter load the asset's calibration dates as a pick from the list does,
// also after the list was opened and closed without a pick, and in another
// letter case; a number that names no asset says so.
TEST_P(ViewerWindowTest, ATypedAssetNumberLoadsItsDatesAsAPickedOneDoes) {
    open();
    QLineEdit* box = w->Test_UUT->lineEdit();
    for (const bool listOpenedFirst : {false, true}) {
        for (const char* typed : {"E-100", "e-100"}) {
            SCOPED_TRACE(std::string(typed) + (listOpenedFirst ? " after the list" : ""));
            if (listOpenedFirst) {
                w->Test_UUT->showPopup();
                w->Test_UUT->hidePopup();
            }
            w->lb_CalDate->clear();
            w->LastMTag.clear();
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, typed);
            QTest::keyClick(box, Qt::Key_Return);
            QCoreApplication::processEvents();
            EXPECT_EQ(w->lb_CalDate->count(), 4);
            EXPECT_EQ(w->resultsModel()->rowCount(), 3);
        }
    }
    prompter.messages.clear();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, "NO-SUCH-1");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(lastMessage(), "Asset \"NO-SUCH-1\" does not exist in the database.");
    EXPECT_EQ(w->lb_CalDate->count(), 0);
}

// A number typed into the asset box loads when a click takes the focus to
// another control, once: a click in the view tree loads as it chooses its
// view, also on the view already chosen, and says an unknown number once.
TEST_P(ViewerWindowTest, ATypedAssetNumberLoadsOnceWhenAClickTakesTheFocusElsewhere) {
    open();
    QLineEdit* box = w->Test_UUT->lineEdit();
    const auto typeInto = [&](const char* typed) {
        w->Test_UUT->setFocus(Qt::MouseFocusReason);
        box->selectAll();
        QTest::keyClicks(box, typed);
    };
    typeInto("E-100");
    QTest::mouseClick(w->Grid->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QCoreApplication::processEvents();
    EXPECT_EQ(w->resultsModel()->rowCount(), 3);
    EXPECT_TRUE(prompter.messages.empty()) << lastMessage().toStdString();

    // The button let go a moment after it went down, as a hand does.
    typeInto("X1");
    QTreeWidgetItem* chosen = w->TreeView1->currentItem();
    const QPoint at = w->TreeView1->visualItemRect(chosen).center();
    QTest::mousePress(w->TreeView1->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    QTest::mouseRelease(w->TreeView1->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(lastMessage(), "Asset \"X1\" does not exist in the database.");
    EXPECT_EQ(w->resultsModel()->rowCount(), 0);
}

TEST_P(ViewerWindowTest, AnAssetWithoutRecordsOrWithoutACurrentRecordIsTold) {
    open();
    showAsset("E-101");
    EXPECT_EQ(lastMessage(), "This item does not have any calibration records.");
    EXPECT_EQ(prompter.messages.back().title, "Notice...");
    db->exec("update zv.calibration set C2339 = 0 where mtag = 'ME102'");
    showAsset("E-102");
    EXPECT_EQ(lastMessage(), "Asset \"E-102\" has no current calibration record.");
    EXPECT_TRUE(prompter.dialogTitles.isEmpty());   // no refused query reported
    EXPECT_EQ(w->resultsModel()->rowCount(), 0);
}

// A technician's asset number of another segregation code is in the asset
// directory, with its records: the viewer says that it is not among the
// user's assets, not that it has no records.
TEST_P(ViewerWindowTest, AnAssetOfAnotherSegregationIsSaidToBeNotAmongTheUsers) {
    core::session().MainConnection = connectAs("tech", "tech");
    core::session().LoginUser = "tech";
    core::session().SegregateOwner = "EAST";
    ASSERT_GT(db->scalar("select count(*) from zv.calibration c join zv.inventory i on i.mtag = c.mtag "
                         "where i.I4201 = 'W-200'").toInt(), 0);
    open();
    showAsset("W-200");
    EXPECT_EQ(lastMessage(), "Asset \"W-200\" is not among your assets: it belongs to a segregation code you may "
                             "not see.");
    EXPECT_EQ(prompter.messages.back().title, "Notice");
    EXPECT_EQ(w->resultsModel()->rowCount(), 0);
    EXPECT_EQ(w->lb_CalDate->count(), 0);
    showAsset("NO-SUCH-1");
    EXPECT_EQ(lastMessage(), "Asset \"NO-SUCH-1\" does not exist in the database.");
    showAsset("E-100");
    EXPECT_EQ(w->resultsModel()->rowCount(), 3);
}

// The dates list shows each date in the user's short date with the month
// names of the program's language.
TEST_P(ViewerWindowTest, TheDatesListNamesTheMonthsInTheUsersLanguage) {
    const test::ShortDatesNameTheMonth monthNames;
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    ASSERT_TRUE(format.contains(QLatin1String("MMM"))) << format.toStdString();
    const QDate newest = core::dateOf(
        db->scalar("select C2301 from zv.calibration where mtag = 'ME100' order by C2301 desc limit 1"));
    ASSERT_TRUE(newest.isValid());
    // Each language's own form of such a date: the German day takes its dot.
    struct Case {
        int language;   // in kLanguages
        QLocale::Language names;
        const char* format;
    } cases[] = {{3, QLocale::French, "d MMM yyyy"}, {4, QLocale::German, "d. MMM yyyy"}, {0, QLocale::C, "d MMM yyyy"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(test::kLanguages[c.language].name);
        test::switchTo(test::kLanguages[c.language]);
        open();
        showAsset("E-100");
        ASSERT_EQ(w->lb_CalDate->count(), 4);
        const QLocale names(c.names);
        const QString shown = w->lb_CalDate->itemText(1);
        EXPECT_TRUE(shown.startsWith(names.toString(newest, QLatin1String(c.format)) + QStringLiteral(" @ ")))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(names.monthName(newest.month(), QLocale::ShortFormat))) << shown.toStdString();
        frame.reset();
    }
}

// The notice about the asset number is said once, when the number is
// entered; closing the viewer afterwards (the box losing the focus, the
// view tree emptied as the window goes) says nothing more.
TEST_P(ViewerWindowTest, ClosingAfterAnAssetWithoutResultsSaysNothingMore) {
    struct Case {
        const char* asset;
        const char* notice;
    };
    for (const Case& c : {Case{"X1", "Asset \"X1\" does not exist in the database."},
                          Case{"E-101", "This item does not have any calibration records."}}) {
        SCOPED_TRACE(c.asset);
        open();
        prompter.messages.clear();
        showAsset(c.asset);
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(lastMessage(), c.notice);
        QMdiSubWindow* sub = frame->subWindowList().first();
        QTest::keyClick(sub, Qt::Key_F4, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(frame->subWindowList().isEmpty());
        EXPECT_EQ(prompter.messages.size(), 1u) << lastMessage().toStdString();
        frame.reset();
    }
}

TEST_P(ViewerWindowTest, DatesListMostRecentThenNewestFirstAndAnOlderDateShowsItsRows) {
    const QString oldest =
        db->scalar("select ctag from zv.calibration where mtag = 'ME100' order by C2301 limit 1").toString();
    db->exec("insert into zv.results (row_num, test_step, test_desc, ctag, mtag) values (9, 'OLD', 'older row', ?, 'ME100')",
             {oldest});
    open();
    showAsset("E-100");
    ASSERT_EQ(w->lb_CalDate->count(), 4);
    EXPECT_EQ(w->lb_CalDate->itemText(0), "Most Recent");
    EXPECT_EQ(w->lb_CalDate->itemData(3).toString(), oldest);
    EXPECT_EQ(column(0), QStringList({"1", "2", "3"}));

    w->lb_CalDate->setCurrentIndex(3);
    QTest::keyClick(w->lb_CalDate, Qt::Key_Return);
    EXPECT_EQ(w->CurrentCTag, oldest);
    EXPECT_EQ(column(0), QStringList({"1", "2", "3", "OLD"}));
    // Showing the same asset again keeps the list and the chosen entry.
    showAsset("E-100");
    EXPECT_EQ(w->lb_CalDate->currentIndex(), 3);
    EXPECT_EQ(w->resultsModel()->rowCount(), 4);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_P(ViewerWindowTest, TheFirstHeadingClickSortsDescendingThenTheDirectionAlternates) {
    open();
    QTest::mouseClick(w->Grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(w->LastSortDescending);   // nothing loaded yet: nothing sorts
    showAsset("E-100");
    auto clickHeading = [&](int c) {
        QHeaderView* h = w->Grid->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(c) + 4, 5));
    };
    clickHeading(0);
    EXPECT_EQ(column(0), QStringList({"3", "2", "1"}));
    clickHeading(0);
    EXPECT_EQ(column(0), QStringList({"1", "2", "3"}));
    // One direction flag for both lists: a sort of the asset list (descending
    // now) makes the grid's next sort ascending.
    w->Test_UUT_HeadClick(0);
    clickHeading(0);
    EXPECT_EQ(column(0), QStringList({"1", "2", "3"}));
    clickHeading(0);
    EXPECT_EQ(column(0), QStringList({"3", "2", "1"}));
    clickHeading(0);
    // Pivoted, a heading click does nothing.
    w->GridView1->click();
    EXPECT_TRUE(w->isPivoted());
    clickHeading(0);
    EXPECT_EQ(column(0), QStringList({"1", "2", "3"}));
    EXPECT_EQ(w->Grid->model()->rowCount(), w->resultsModel()->columnCount());
    w->GridView0->click();
    EXPECT_FALSE(w->isPivoted());
}

TEST_P(ViewerWindowTest, SavingANewViewStoresItAndDisablesSave) {
    open();
    w->viewBuilder = [](const QStringList& existing) -> std::optional<ViewRecord> {
        EXPECT_TRUE(existing.contains("basic view"));
        EXPECT_TRUE(existing.contains("calibration results"));
        ViewRecord r;
        r.owner = "admin";
        r.name = "Weekly";
        r.sql = "Select test_step, test_desc as \"Step's text\" from zv.results where ctag = 'xxx' order by row_num";
        return r;
    };
    showAsset("E-100");
    w->cmd_AddView->click();
    QTreeWidgetItem* n = node("Weekly");
    ASSERT_TRUE(n);
    EXPECT_EQ(w->TreeView1->currentItem(), n);
    EXPECT_TRUE(w->isNewNode(n));
    EXPECT_EQ(n->foreground(0).color(), QColor(255, 0, 0));
    EXPECT_TRUE(w->cmd_Save->isEnabled());
    EXPECT_EQ(w->resultsModel()->heading(1), "Step's text");
    EXPECT_EQ(w->resultsModel()->rowCount(), 3);

    w->cmd_Save->click();
    EXPECT_FALSE(w->cmd_Save->isEnabled());
    EXPECT_FALSE(w->isNewNode(n));
    EXPECT_FALSE(n->font(0).bold());
    const platform::RowSet rows =
        db->select("select Source, View_Owner, View_Public, Query from zv.tsl_Viewers where View_Name = 'Weekly'");
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, "Source").toInt(), 0);
    EXPECT_EQ(rows.text(0, "View_Owner"), "admin");
    EXPECT_EQ(rows.text(0, "View_Public"), "1");
    EXPECT_EQ(rows.text(0, "Query"),
              "Select test_step, test_desc as \"Step''s text\" from zv.results where ctag = ''xxx'' order by row_num");
    const auto rec = w->nodeRecord(n);
    ASSERT_TRUE(rec);
    EXPECT_FALSE(rec->dirty);
    EXPECT_TRUE(rec->saved);

    // Deleting asks first; Cancel keeps it.
    prompter.answer(MsgAnswer::Cancel);
    w->cmdDeleteView->click();
    ASSERT_FALSE(prompter.messages.empty());
    EXPECT_EQ(lastMessage(), "Really delete view \"Weekly\"?");
    EXPECT_EQ(prompter.messages.back().title, "Delete View");
    // Return keeps the view.
    EXPECT_EQ(prompter.messages.back().buttons, platform::MsgButtons::OKCancel);
    EXPECT_EQ(prompter.messages.back().defaultButton, 1);
    EXPECT_TRUE(node("Weekly"));
    prompter.answer(MsgAnswer::OK);
    w->cmdDeleteView->click();
    EXPECT_FALSE(node("Weekly"));
    EXPECT_EQ(db->scalar("select count(*) from zv.tsl_Viewers").toInt(), 0);
    EXPECT_EQ(w->resultsModel()->rowCount(), 0);
    EXPECT_FALSE(w->cmdDeleteView->isEnabled());
}

// A new view whose name the same account stored from another workstation
// after this window read its views is not replaced: the save says whose the
// name is and the view keeps its changes; renamed, it is saved. A rename to
// the name of another account's private view (which this tree does not
// show) says the name is taken, not the database's error.
TEST_P(ViewerWindowTest, AViewNameTakenSinceOrByAnotherAccountIsSaidAndNothingIsReplaced) {
    open();
    addViewThroughBuilder("Weekly");
    ASSERT_TRUE(node("Weekly"));
    storeRow("Weekly", "admin", "0", "theirs");
    prompter.messages.clear();
    prompter.dialogTitles.clear();
    w->cmd_Save->click();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(lastMessage().startsWith("The view name \"Weekly\" is taken: a view of that name was saved by "))
        << lastMessage().toStdString();
    EXPECT_TRUE(lastMessage().endsWith(". Give this view another name with Rename View, then save it."))
        << lastMessage().toStdString();
    EXPECT_TRUE(prompter.dialogTitles.isEmpty());
    EXPECT_EQ(db->scalar("select Query from zv.tsl_Viewers where View_Name = 'Weekly'").toString(), "theirs");
    EXPECT_EQ(db->scalar("select count(*) from zv.tsl_Viewers").toInt(), 1);
    EXPECT_TRUE(w->cmd_Save->isEnabled());
    ASSERT_TRUE(w->nodeRecord(node("Weekly")));
    EXPECT_FALSE(w->nodeRecord(node("Weekly"))->saved);

    const auto renameTo = [&](const QString& name) {
        prompter.onDialog([name](QDialog& d) {
            static_cast<QInputDialog&>(d).setTextValue(name);
            return int(QDialog::Accepted);
        });
        w->cmd_RenameView->click();
    };
    renameTo("Weekly 2");
    w->cmd_Save->click();
    EXPECT_EQ(db->scalar("select count(*) from zv.tsl_Viewers where View_Name = 'Weekly 2'").toInt(), 1);
    EXPECT_FALSE(w->cmd_Save->isEnabled());

    storeRow("Private", "tech", "0", "Select test_step from zv.results where ctag = ''xxx'' order by row_num");
    prompter.messages.clear();
    prompter.dialogTitles.clear();
    renameTo("Private");
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(lastMessage(), "The view name \"Private\" is taken by another view. Choose another name.");
    EXPECT_EQ(prompter.dialogTitles, QStringList{"View..."});   // the name box; no error window
    EXPECT_TRUE(node("Weekly 2"));
    EXPECT_EQ(db->scalar("select View_Owner from zv.tsl_Viewers where View_Name = 'Private'").toString(), "tech");
}

// The view builder's name box and Rename's take one limit, the stored
// name's 64 characters, and a character typed beyond it is said, not
// dropped without a word.
TEST_P(ViewerWindowTest, AViewNameStopsAt64CharactersWithAWord) {
    open();
    const QString typed(70, QLatin1Char('n'));
    const QString rule = "View Name takes one line of at most 64 characters, without tabs or line breaks.";
    addViewThroughBuilder({}, [&](frm_View_Builder& b) {
        b.tb_ViewName->setFocus();
        QTest::keyClicks(b.tb_ViewName, typed);
        QCoreApplication::processEvents();
        EXPECT_EQ(b.tb_ViewName->text(), typed.left(64));
        // Said beside the box, which keeps the focus and what was typed.
        EXPECT_EQ(tsl::platform::shownNoteText(), rule);
        EXPECT_EQ(tsl::platform::shownNoteBox(), b.tb_ViewName);
        EXPECT_EQ(QApplication::focusWidget(), b.tb_ViewName);
    });
    EXPECT_TRUE(prompter.messages.empty());
    ASSERT_TRUE(node(typed.left(64)));
    w->cmd_Save->click();
    EXPECT_EQ(db->scalar("select count(*) from zv.tsl_Viewers").toInt(), 1);

    prompter.messages.clear();
    QString renamed;
    prompter.onDialog([&](QDialog& d) {
        auto* e = d.findChild<QLineEdit*>();
        EXPECT_TRUE(e);
        if (!e) return int(QDialog::Rejected);
        EXPECT_EQ(e->maxLength(), 64);
        e->selectAll();
        QTest::keyClicks(e, QString(66, QLatin1Char('r')));
        QCoreApplication::processEvents();
        renamed = e->text();
        EXPECT_EQ(tsl::platform::shownNoteText(),
                  "Enter new View name takes one line of at most 64 characters, without tabs or line breaks.");
        EXPECT_EQ(tsl::platform::shownNoteBox(), e);
        return int(QDialog::Accepted);
    });
    w->cmd_RenameView->click();
    EXPECT_EQ(renamed, QString(64, QLatin1Char('r')));
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(db->scalar("select View_Name from zv.tsl_Viewers").toString(), QString(64, QLatin1Char('r')));
}

// A long view name widens the view tree only as far as the grid keeps half
// the window's width; the name then scrolls across.
TEST_P(ViewerWindowTest, ALongViewNameLeavesTheGridHalfTheWindow) {
    storeRow(QString(64, QLatin1Char('W')), "admin", "0",
             "Select test_step from zv.results where ctag = ''xxx'' order by row_num");
    open();
    QCoreApplication::processEvents();
    const QList<int> sizes = w->FieldsSplitter->sizes();
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_GE(sizes[1], sizes[0]) << sizes[0] << " " << sizes[1];
    addViewThroughBuilder(QString(64, QLatin1Char('M')));
    QCoreApplication::processEvents();
    const QList<int> after = w->FieldsSplitter->sizes();
    EXPECT_GE(after[1], after[0]) << after[0] << " " << after[1];
}

// Another user's public view offers no Rename and no Delete (both were
// enabled and then refused); the user's own views, stored or not, and a
// public one of another account, by click or by key, each as it allows.
// The commands themselves still refuse such a view.
TEST_P(ViewerWindowTest, AnotherUsersViewCannotBeRenamedOrDeleted) {
    const char* q = "Select test_step from zv.results where ctag = ''xxx'' order by row_num";
    storeRow("Daily", "tech", "1", q);
    storeRow("Mine", "ADMIN", "0", q);   // the account's own, its name in another letter case
    open();
    showAsset("E-100");
    addViewThroughBuilder("Fresh");
    struct Case {
        const char* view;
        bool own;
    } const cases[] = {{"Daily", false}, {"Mine", true}, {"Fresh", true}, {"Basic view", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        QTest::mouseClick(w->TreeView1->viewport(), Qt::LeftButton, {},
                          w->TreeView1->visualItemRect(node(c.view)).center());
        EXPECT_EQ(w->cmd_RenameView->isEnabled(), c.own);
        EXPECT_EQ(w->cmdDeleteView->isEnabled(), c.own);
    }
    // Reached by the arrow keys in the tree: the same.
    w->TreeView1->setFocus();
    QTest::keyClick(w->TreeView1, Qt::Key_Up);   // from Basic view to the root
    QTest::keyClick(w->TreeView1, Qt::Key_End);  // the last view: Fresh
    QCoreApplication::processEvents();
    ASSERT_EQ(w->TreeView1->currentItem(), node("Fresh"));
    EXPECT_TRUE(w->cmdDeleteView->isEnabled());
    QTest::keyClick(w->TreeView1, Qt::Key_Up);   // Mine
    QTest::keyClick(w->TreeView1, Qt::Key_Up);   // Daily
    QCoreApplication::processEvents();
    ASSERT_EQ(w->TreeView1->currentItem(), node("Daily"));
    EXPECT_FALSE(w->cmd_RenameView->isEnabled());
    EXPECT_FALSE(w->cmdDeleteView->isEnabled());
    QTest::mouseClick(w->cmdDeleteView, Qt::LeftButton);
    QTest::mouseClick(w->cmd_RenameView, Qt::LeftButton);
    prompter.messages.clear();
    // Run all the same, the commands refuse it.
    w->cmd_RenameView_Click();
    EXPECT_EQ(lastMessage(), "Only the owner of a view can rename or delete it.");
    w->cmdDeleteView_Click();
    EXPECT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(lastMessage(), "Only the owner of a view can rename or delete it.");
    EXPECT_TRUE(prompter.dialogTitles.filter("View...").isEmpty());   // no name was asked
    EXPECT_TRUE(node("Daily"));
    EXPECT_EQ(db->scalar("select View_Owner from zv.tsl_Viewers where View_Name = 'Daily'").toString(), "tech");
}

TEST_P(ViewerWindowTest, RenamingAStoredViewAsksAgainOnAConflictAndKeepsItClean) {
    storeRow("Mine", "admin", "0", "Select test_step from zv.results where ctag = ''xxx'' order by row_num");
    open();
    w->TreeView1->setCurrentItem(node("Mine"));
    auto answer = [&](const QString& proposed, const QString& text) {
        prompter.onDialog([proposed, text](QDialog& d) {
            auto& box = static_cast<QInputDialog&>(d);
            EXPECT_EQ(box.windowTitle(), "View...");
            EXPECT_EQ(test::buttonsWithoutLetter(&box), QStringList());
            EXPECT_EQ(box.textValue(), proposed);   // the old name is proposed each time
            box.setTextValue(text);
            return int(QDialog::Accepted);
        });
    };
    answer("Mine", "Basic view");   // taken by a built-in view
    answer("Mine", "  mine2 ");
    w->cmd_RenameView->click();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(lastMessage(), "The new view name conflicts with an existing name. Please re-enter");
    EXPECT_TRUE(node("mine2"));
    EXPECT_EQ(db->scalar("select count(*) from zv.tsl_Viewers where View_Name = 'mine2'").toInt(), 1);
    EXPECT_FALSE(w->cmd_Save->isEnabled());

}

// A stored view that another program deleted (or renamed) is taken off the
// list by the command that finds it gone, Rename as Delete, with the rows
// it showed (Rename left it in the list, where a click still showed them).
TEST_P(ViewerWindowTest, AViewFoundGoneByRenameOrDeleteIsTakenOffTheList) {
    const char* q = "Select test_step from zv.results where ctag = ''xxx'' order by row_num";
    struct Case {
        const char* command;
        const char* elsewhere;   // what the other program did
        const char* said;
    } const cases[] = {
        {"rename", "delete from zv.tsl_Viewers where View_Name = 'Old'",
         "The view \"Old\" was not renamed: it is no longer in the database, and it is taken off the list."},
        {"rename", "update zv.tsl_Viewers set View_Name = 'Elsewhere' where View_Name = 'Old'",
         "The view \"Old\" was not renamed: it is no longer in the database, and it is taken off the list."},
        {"delete", "delete from zv.tsl_Viewers where View_Name = 'Old'",
         "The view \"Old\" had already been deleted from the database; it is taken off the list."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + ": " + c.elsewhere);
        db->exec("delete from zv.tsl_Viewers");
        storeRow("Old", "admin", "0", q);
        storeRow("Other", "admin", "0", q);
        open();
        showAsset("E-100");
        QTest::mouseClick(w->TreeView1->viewport(), Qt::LeftButton, {},
                          w->TreeView1->visualItemRect(node("Old")).center());
        ASSERT_EQ(w->resultsModel()->rowCount(), 3);
        db->exec(c.elsewhere);
        if (QLatin1String(c.command) == QLatin1String("rename")) {
            prompter.onDialog([](QDialog& d) {
                static_cast<QInputDialog&>(d).setTextValue("New name");
                return int(QDialog::Accepted);
            });
            QTest::mouseClick(w->cmd_RenameView, Qt::LeftButton);
        } else {
            prompter.answer(MsgAnswer::OK);
            QTest::mouseClick(w->cmdDeleteView, Qt::LeftButton);
        }
        EXPECT_EQ(lastMessage(), c.said);
        EXPECT_FALSE(node("Old"));
        EXPECT_FALSE(node("New name"));
        EXPECT_EQ(w->resultsModel()->rowCount(), 0);
        EXPECT_FALSE(w->cmd_RenameView->isEnabled());
        EXPECT_FALSE(w->cmdDeleteView->isEnabled());
        EXPECT_TRUE(node("Other"));
        EXPECT_EQ(db->scalar("select count(*) from zv.tsl_Viewers where View_Name = 'New name'").toInt(), 0);
        EXPECT_TRUE(prompter.errorWindows.isEmpty());
        frame.reset();
    }
}

// A view that cannot be shown (refused as not the builder's form, or its
// query refused by the database) stays chosen, with its own commands: the
// tree once went back to the view shown before, and Rename and Delete with
// it, so that a broken view stayed in every user's tree. The grid shows no
// rows under its name (Ctrl+C copied the other view's); the tree's keys go
// on from it.
TEST_P(ViewerWindowTest, AViewThatCannotBeShownStaysChosenWithItsOwnCommands) {
    const char* q = "Select test_step from zv.results where ctag = ''xxx'' order by row_num";
    storeRow("Edited", "admin", "0", "select * from zv.inventory");
    storeRow("Later", "admin", "0", q);
    open();
    showAsset("E-100");
    ASSERT_EQ(w->resultsModel()->rowCount(), 3);
    const auto clickNode = [&](QTreeWidgetItem* n) {
        QTest::mouseClick(w->TreeView1->viewport(), Qt::LeftButton, {}, w->TreeView1->visualItemRect(n).center());
        QCoreApplication::processEvents();
    };
    QClipboard* clip = QGuiApplication::clipboard();
    const auto copied = [&] {
        clip->setText(QStringLiteral("(before)"));
        w->Grid->setFocus();
        QTest::keyClick(w->Grid, Qt::Key_C, Qt::ControlModifier);
        return clip->text();
    };
    const auto refusedAndChosen = [&](const char* how) {
        SCOPED_TRACE(how);
        QTreeWidgetItem* edited = node("Edited");
        EXPECT_EQ(lastMessage(),
                  "The view \"Edited\" cannot be shown: its query is not a results view of the view builder.");
        EXPECT_EQ(w->TreeView1->selectedItems(), QList<QTreeWidgetItem*>({edited}));
        EXPECT_EQ(w->chosenNode(), edited);
        EXPECT_EQ(w->shownNode(), nullptr);
        EXPECT_EQ(w->resultsModel()->rowCount(), 0);
        EXPECT_TRUE(w->cmd_RenameView->isEnabled());
        EXPECT_TRUE(w->cmdDeleteView->isEnabled());
        // No other view's rows under its name.
        const QString c = copied();
        EXPECT_FALSE(c.contains("test_step")) << c.toStdString();
    };
    clickNode(node("Edited"));
    refusedAndChosen("by a click");
    // Down goes on to the next view, which shows; Up comes back onto it.
    w->TreeView1->setFocus();
    QTest::keyClick(w->TreeView1, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->shownNode(), node("Later"));
    EXPECT_TRUE(copied().startsWith("test_step\r\n"));
    prompter.messages.clear();
    QTest::keyClick(w->TreeView1, Qt::Key_Up);
    QCoreApplication::processEvents();
    refusedAndChosen("by the arrow key");
    // Its own Delete takes it away, for good.
    prompter.answer(MsgAnswer::OK);
    QTest::mouseClick(w->cmdDeleteView, Qt::LeftButton);
    EXPECT_FALSE(node("Edited"));
    EXPECT_EQ(db->scalar("select count(*) from zv.tsl_Viewers where View_Name = 'Edited'").toInt(), 0);
    EXPECT_TRUE(prompter.errorWindows.isEmpty());
}

// A stored view whose query the database refuses (a column dropped since
// it was built: while the window is open, or before it read the table's
// columns) says which column, as the database says it, in the user's
// language; the view stays chosen, and Rename and Delete work on it. The
// built-in view hit by the same column says so too.
TEST_P(ViewerWindowTest, AViewWhoseColumnWasDroppedSaysWhichAndCanBeRenamedAndDeleted) {
    storeRow("Steps", "admin", "0",
             "Select test_step, test_desc as ''Description'' from zv.results where ctag = ''xxx'' order by row_num");
    const QString template_ = QStringLiteral("The view \"%1\" cannot be shown: the database refused its query: ");
    const auto clickNode = [&](QTreeWidgetItem* n) {
        QTest::mouseClick(w->TreeView1->viewport(), Qt::LeftButton, {}, w->TreeView1->visualItemRect(n).center());
        QCoreApplication::processEvents();
    };
    const auto saysTheColumn = [&](const QString& view) {
        const QString said = lastMessage();
        EXPECT_TRUE(said.startsWith(template_.arg(view))) << said.toStdString();
        // The database's words, naming the column.
        EXPECT_TRUE(said.contains("test_desc")) << said.toStdString();
        EXPECT_FALSE(said.contains("ERROR:")) << said.toStdString();
        EXPECT_FALSE(said.contains('\n')) << said.toStdString();
    };

    // Dropped while the window is open: the window's columns still list it.
    open();
    showAsset("E-100");
    ASSERT_EQ(w->resultsModel()->rowCount(), 3);
    clickNode(node("Steps"));
    ASSERT_EQ(w->resultsModel()->rowCount(), 3);
    db->exec("alter table zv.results rename column test_desc to test_text");
    clickNode(node("Basic view"));
    saysTheColumn("Basic view");
    EXPECT_EQ(w->chosenNode(), node("Basic view"));
    EXPECT_EQ(w->resultsModel()->rowCount(), 0);
    EXPECT_FALSE(w->cmdDeleteView->isEnabled());   // a built-in view has none
    w->TreeView1->setFocus();
    QTest::keyClick(w->TreeView1, Qt::Key_End);
    QCoreApplication::processEvents();
    ASSERT_EQ(w->TreeView1->currentItem(), node("Steps"));
    saysTheColumn("Steps");
    test::grabMessage(prompter.messages.back(), "viewer-view-failed", test::kLanguages[0]);
    test::grab(frame.get(), "viewer-view-failed-window", test::kLanguages[0]);
    EXPECT_EQ(w->TreeView1->selectedItems(), QList<QTreeWidgetItem*>({node("Steps")}));
    EXPECT_EQ(w->chosenNode(), node("Steps"));
    EXPECT_EQ(w->resultsModel()->rowCount(), 0);
    EXPECT_TRUE(w->cmd_RenameView->isEnabled());
    EXPECT_TRUE(w->cmdDeleteView->isEnabled());
    // Renamed by its own Rename.
    prompter.onDialog([](QDialog& d) {
        static_cast<QInputDialog&>(d).setTextValue("Steps (old)");
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(w->cmd_RenameView, Qt::LeftButton);
    EXPECT_TRUE(node("Steps (old)"));
    EXPECT_EQ(db->scalar("select count(*) from zv.tsl_Viewers where View_Name = 'Steps (old)'").toInt(), 1);
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join('|').toStdString();
    frame.reset();

    // Gone before the window opened, in Portuguese: the same, and Delete
    // takes the view away.
    test::switchTo(test::kLanguages[5]);
    prompter.messages.clear();
    open();
    showAsset("E-100");
    clickNode(node("Steps (old)"));
    const QString said = lastMessage();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Não é possível mostrar a vista \"Steps (old)\": a base de dados recusou "
                                               "a sua consulta: ")))
        << said.toStdString();
    EXPECT_TRUE(said.contains("test_desc")) << said.toStdString();
    test::grabMessage(prompter.messages.back(), "viewer-view-failed", test::kLanguages[5]);
    test::grab(frame.get(), "viewer-view-failed-window", test::kLanguages[5]);
    EXPECT_EQ(w->chosenNode(), node("Steps (old)"));
    ASSERT_TRUE(w->cmdDeleteView->isEnabled());
    prompter.answer(MsgAnswer::OK);
    QTest::mouseClick(w->cmdDeleteView, Qt::LeftButton);
    EXPECT_FALSE(node("Steps (old)"));
    EXPECT_EQ(db->scalar("select count(*) from zv.tsl_Viewers").toInt(), 0);
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join('|').toStdString();
}

// The arrows walk the view tree one view at a time, each shown as the
// cursor lands on it, and the focus stays in the tree for the next key;
// Enter, and a click, give the grid the focus.
TEST_P(ViewerWindowTest, ArrowKeysShowViewAfterViewWithTheFocusInTheTree) {
    open();
    QApplication::setActiveWindow(frame.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    showAsset("E-100");
    ASSERT_EQ(w->resultsModel()->rowCount(), 3);
    ASSERT_EQ(w->shownNode(), node("Basic view"));
    // Into the tree by Shift+Tab from the grid, as a keyboard user goes.
    QWidget* at = QApplication::focusWidget();
    for (int i = 0; i < 12 && at != w->TreeView1; ++i) {
        QTest::keyClick(at, Qt::Key_Backtab, Qt::ShiftModifier);
        at = QApplication::focusWidget();
    }
    ASSERT_EQ(at, w->TreeView1);
    for (const char* view : {"Meas Uncert view", "All columns"}) {
        QTest::keyClick(w->TreeView1, Qt::Key_Down);
        QCoreApplication::processEvents();
        EXPECT_EQ(w->shownNode(), node(view)) << view;
        EXPECT_EQ(QApplication::focusWidget(), w->TreeView1) << "the grid took the focus after " << view;
    }
    QTest::keyClick(w->TreeView1, Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->shownNode(), node("Meas Uncert view"));
    EXPECT_EQ(QApplication::focusWidget(), w->TreeView1);
    // Enter shows the view again and goes on to its rows.
    QTest::keyClick(w->TreeView1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->Grid);
    // A click on a view gives the grid the focus, as the view commands do.
    w->TreeView1->setFocus(Qt::TabFocusReason);
    QTreeWidgetItem* basic = node("Basic view");
    QTest::mouseClick(w->TreeView1->viewport(), Qt::LeftButton, {}, w->TreeView1->visualItemRect(basic).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(w->shownNode(), basic);
    EXPECT_EQ(QApplication::focusWidget(), w->Grid);
    EXPECT_TRUE(prompter.messages.empty()) << lastMessage().toStdString();
}

// The sort of a heading click by keys: the grid's menu (the Menu key,
// Shift+F10) sorts the current cell's column ascending or descending, and
// the next heading click turns that round; pivoted, it sorts nothing.
TEST_P(ViewerWindowTest, TheGridsMenuSortsTheCurrentColumnByKeys) {
    open();
    QApplication::setActiveWindow(frame.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    showAsset("E-100");
    ASSERT_EQ(column(0), QStringList({"1", "2", "3"}));
    ASSERT_EQ(QApplication::focusWidget(), w->Grid);
    QTest::keyClick(w->Grid, Qt::Key_Home, Qt::ControlModifier);
    ASSERT_EQ(w->Grid->currentIndex().column(), 0);

    const auto openMenu = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) -> QMenu* {
        QTest::keyClick(w->Grid, key, modifiers);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        EXPECT_EQ(menu, w->mnuGrid) << "no menu for key " << key;
        return menu == w->mnuGrid ? menu : nullptr;
    };
    // The Menu key, then the letter of "Sort Descending".
    QMenu* menu = openMenu(Qt::Key_Menu, Qt::NoModifier);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(w->mnuSortAsc->isEnabled());
    EXPECT_TRUE(w->mnuSortDesc->isEnabled());
    const std::optional<Qt::Key> descLetter = test::altKey(w->mnuSortDesc->text());
    ASSERT_TRUE(descLetter) << w->mnuSortDesc->text().toStdString();
    QTest::keyClick(menu, *descLetter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 2000));
    EXPECT_EQ(column(0), QStringList({"3", "2", "1"}));
    EXPECT_TRUE(w->LastSortDescending);
    EXPECT_EQ(QApplication::focusWidget(), w->Grid);
    // Shift+F10 opens it on "Sort Ascending": Return takes it.
    menu = openMenu(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->activeAction(), w->mnuSortAsc);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 2000));
    EXPECT_EQ(column(0), QStringList({"1", "2", "3"}));
    EXPECT_FALSE(w->LastSortDescending);
    // The next heading click goes the other way.
    QHeaderView* h = w->Grid->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 4, 5));
    EXPECT_EQ(column(0), QStringList({"3", "2", "1"}));

    // Pivoted, the menu's sorts are off, as the heading click is.
    w->GridView1->click();
    ASSERT_TRUE(w->isPivoted());
    w->Grid->setFocus();
    menu = openMenu(Qt::Key_Menu, Qt::NoModifier);
    ASSERT_TRUE(menu);
    EXPECT_FALSE(w->mnuSortAsc->isEnabled());
    EXPECT_FALSE(w->mnuSortDesc->isEnabled());
    QTest::keyClick(menu, *descLetter);
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_EQ(column(0), QStringList({"3", "2", "1"}));
}

// The readings of a comma language show and copy with its decimal symbol
// (they showed "40.00800", "4.020" beside step labels "1,00"), the labels
// and text readings as typed; a heading click sorts a column whose every
// cell reads as a number by value (it sorted 8.001, 4.020, 20.003, 15.999
// as texts), any other column by its text.
TEST_P(ViewerWindowTest, ReadingsShowCopyAndSortAsNumbersInTheUsersForm) {
    const QString ctag = db->scalar("select ctag from zv.calibration where mtag = 'ME102'").toString();
    const char* const rows[][4] = {{"1,00", "8.001", "V", ">pass<"},   {"2,00", "4.020", "mA", ">pass<"},
                                   {"3,00", "20.003", "V", ">pass<"},  {"10,00", "15.999", "V", ">pass<"},
                                   {"4,00", "40.00800", "mA", ">pass<"}, {"5,00", "FW 2.5", "", "text"}};
    for (int n = 0; n < int(std::size(rows)); ++n)
        db->exec("insert into zv.results (row_num, test_step, uut_ind, uut_ind_u, nominal, fsc, ctag, mtag) "
                 "values (?, ?, ?, ?, '1.5', ?, ?, 'ME102')",
                 {n, QString::fromLatin1(rows[n][0]), QString::fromLatin1(rows[n][1]), QString::fromLatin1(rows[n][2]),
                  QString::fromLatin1(rows[n][3]), ctag});
    // Only the numeric steps: every reading a number.
    storeRow("Numbers", "admin", "0",
             "Select test_step, uut_ind, nominal from zv.results where ctag = ''xxx'' order by row_num");
    test::switchTo(test::kLanguages[1]);
    core::globals().DecimalSymbol = ",";
    open();
    showAsset("E-102");
    ASSERT_EQ(w->resultsModel()->rowCount(), 6) << lastMessage().toStdString();
    // The Basic view joins a value and its unit (with two blanks): shown
    // one blank apart, and a value without a unit without blanks; a text
    // keeps its own.
    auto at = [&](const char* heading) {
        for (int c = 0; c < w->resultsModel()->columnCount(); ++c)
            if (w->resultsModel()->heading(c) == QLatin1String(heading)) return c;
        return -1;
    };
    const int step = at("test_step"), reading = at("uut_ind"), nominal = at("nominal");
    ASSERT_GE(reading, 0);
    EXPECT_EQ(column(reading), QStringList({"8,001 V", "4,020 mA", "20,003 V", "15,999 V", "40,00800 mA", "FW 2.5  "}));
    EXPECT_EQ(column(nominal).value(0), "1,5");
    EXPECT_EQ(column(step), QStringList({"1,00", "2,00", "3,00", "10,00", "4,00", "5,00"}));
    EXPECT_EQ(w->Grid->model()->index(1, reading).data().toString(), "4,020 mA");
    test::grab(frame.get(), "viewer-numbers", test::kLanguages[1]);
    // Ctrl+C copies what the grid shows.
    QClipboard* clip = QGuiApplication::clipboard();
    w->Grid->setFocus();
    w->Grid->clearSelection();
    QTest::keyClick(w->Grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(clip->text().contains("\t4,020 mA\t")) << clip->text().toStdString();
    EXPECT_FALSE(clip->text().contains("4.020")) << clip->text().toStdString();
    // The step labels read as numbers: by value (10,00 after 4,00), the
    // first click descending.
    QHeaderView* h = w->Grid->horizontalHeader();
    auto clickHeading = [&](int c) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(c) + 4, 5));
    };
    clickHeading(step);
    EXPECT_EQ(column(step), QStringList({"10,00", "5,00", "4,00", "3,00", "2,00", "1,00"}));
    // "FW 2.5" is no number: it follows the numbers, which keep their order
    // by value.
    clickHeading(reading);
    EXPECT_EQ(column(reading),
              QStringList({"4,020 mA", "8,001 V", "15,999 V", "20,003 V", "40,00800 mA", "FW 2.5  "}));

    // Without the text reading, a stored view of the readings alone: by value.
    db->exec("delete from zv.results where ctag = ? and row_num = 5", {ctag});
    w->TreeView1->setCurrentItem(node("Numbers"));
    ASSERT_EQ(w->resultsModel()->rowCount(), 5) << lastMessage().toStdString();
    const int plain = 1;
    EXPECT_EQ(column(plain), QStringList({"8,001", "4,020", "20,003", "15,999", "40,00800"}));
    clickHeading(plain);   // descending again after the two clicks above
    EXPECT_EQ(column(plain), QStringList({"40,00800", "20,003", "15,999", "8,001", "4,020"}));
    clickHeading(plain);
    EXPECT_EQ(column(plain), QStringList({"4,020", "8,001", "15,999", "20,003", "40,00800"}));
    test::grab(frame.get(), "viewer-numbers-sorted", test::kLanguages[1]);
    QTest::keyClick(w->Grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(clip->text().endsWith("4,00\t40,00800\t1,5\r\n\r\n")) << clip->text().toStdString();
    test::switchTo(test::kLanguages[0]);
    core::resetState();
    core::session().MainConnection = db;
    core::session().LoginUser = "admin";
    core::session().SegregateOwner = "ZV";
}

// A readings column holds numbers and the answers of Y/N steps: a heading
// click sorts the numbers by their value and puts the texts after them, as
// a spreadsheet does, descending the exact reverse, in the user's decimal
// form and in the stored one (it sorted the whole column as text: -3,000,
// 1,00002, 10,2, 100,001, 9,5000, N, Y).
TEST_P(ViewerWindowTest, AReadingsColumnWithYesNoAnswersSortsItsNumbersByValue) {
    const QString ctag = db->scalar("select ctag from zv.calibration where mtag = 'ME102'").toString();
    const QVariant readings[] = {QString("10.2"), QString("N"), QString("-3.000"), QString("100.001"), QVariant(),
                                 QString("1.00002"), QString("Y"), QString("9.5000")};
    int n = 0;
    for (const QVariant& r : readings) {
        db->exec("insert into zv.results (row_num, test_step, uut_ind, ctag, mtag) values (?, ?, ?, ?, 'ME102')",
                 {n, QString::number(n + 1), r, ctag});
        ++n;
    }
    storeRow("Readings", "admin", "0", "Select test_step, uut_ind from zv.results where ctag = ''xxx'' order by row_num");
    struct Case {
        int language;
        const char* symbol;
        QStringList ascending;
    } const cases[] = {
        {1, ",", {"", "-3,000", "1,00002", "9,5000", "10,2", "100,001", "N", "Y"}},
        {0, ".", {"", "-3.000", "1.00002", "9.5000", "10.2", "100.001", "N", "Y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        test::switchTo(test::kLanguages[c.language]);
        core::globals().DecimalSymbol = c.symbol;
        open();
        w->TreeView1->setCurrentItem(node("Readings"));
        showAsset("E-102");
        ASSERT_EQ(w->resultsModel()->rowCount(), 8) << lastMessage().toStdString();
        QHeaderView* h = w->Grid->horizontalHeader();
        const auto clickHeading = [&] {
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 4, 5));
        };
        clickHeading();   // the first click of a new window sorts descending
        QStringList descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(column(1), descending);
        clickHeading();
        EXPECT_EQ(column(1), c.ascending);
        // The rows go with their readings, and Ctrl+C copies them so.
        EXPECT_EQ(column(0).mid(1, 2), QStringList({"3", "6"}));
        frame.reset();
    }
    test::switchTo(test::kLanguages[0]);
    core::globals().DecimalSymbol = ".";
}

// After a view is deleted, the view the tree then highlights is chosen by a
// click on it or a key in the tree, as any other (it did nothing, and its
// Rename and Delete stayed grey until another view was clicked).
TEST_P(ViewerWindowTest, AfterADeleteTheHighlightedViewAnswersAClickAndAKey) {
    const char* q = "Select test_step from zv.results where ctag = ''xxx'' order by row_num";
    for (const char* name : {"Alpha", "Beta", "Gamma"}) storeRow(name, "admin", "0", q);
    open();
    showAsset("E-100");
    auto clickNode = [&](QTreeWidgetItem* n) {
        QTest::mouseClick(w->TreeView1->viewport(), Qt::LeftButton, {}, w->TreeView1->visualItemRect(n).center());
    };
    clickNode(node("Alpha"));
    ASSERT_TRUE(w->cmdDeleteView->isEnabled());
    prompter.answer(MsgAnswer::OK);
    w->cmdDeleteView->click();
    EXPECT_FALSE(node("Alpha"));
    EXPECT_EQ(w->resultsModel()->rowCount(), 0);
    EXPECT_FALSE(w->cmdDeleteView->isEnabled());
    QTreeWidgetItem* next = w->TreeView1->currentItem();
    ASSERT_TRUE(next);
    ASSERT_TRUE(w->isUserView(next));
    // A key in the tree runs on it.
    w->TreeView1->setFocus();
    QTest::keyClick(w->TreeView1, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->cmdDeleteView->isEnabled());
    EXPECT_TRUE(w->cmd_RenameView->isEnabled());
    EXPECT_EQ(w->resultsModel()->rowCount(), 3);

    prompter.answer(MsgAnswer::OK);
    w->cmdDeleteView->click();
    next = w->TreeView1->currentItem();
    ASSERT_TRUE(next && w->isUserView(next));
    EXPECT_FALSE(w->cmd_RenameView->isEnabled());
    // So does a click.
    clickNode(next);
    EXPECT_TRUE(w->cmdDeleteView->isEnabled());
    EXPECT_TRUE(w->cmd_RenameView->isEnabled());
    EXPECT_EQ(w->resultsModel()->rowCount(), 3);
    EXPECT_EQ(db->scalar("select count(*) from zv.tsl_Viewers").toInt(), 1);
}

// A view that another viewer deleted meanwhile is said to be gone and taken
// off this viewer's list (it stayed there for good, and every Delete said
// it was not deleted).
TEST_P(ViewerWindowTest, AViewDeletedElsewhereIsTakenOffTheList) {
    storeRow("Old", "admin", "0", "Select test_step from zv.results where ctag = ''xxx'' order by row_num");
    open();
    w->TreeView1->setCurrentItem(node("Old"));
    db->exec("delete from zv.tsl_Viewers where View_Name = 'Old'");
    prompter.answer(MsgAnswer::OK);
    w->cmdDeleteView->click();
    EXPECT_EQ(lastMessage(), "The view \"Old\" had already been deleted from the database; it is taken off the list.");
    EXPECT_FALSE(node("Old"));
    EXPECT_FALSE(w->cmdDeleteView->isEnabled());
    EXPECT_TRUE(prompter.errorWindows.isEmpty());
}

TEST_P(ViewerWindowTest, TheRootEmptiesTheGridWithoutAMessage) {
    open();
    showAsset("E-100");
    ASSERT_EQ(w->resultsModel()->rowCount(), 3);
    w->TreeView1->setCurrentItem(w->rootNode());
    EXPECT_EQ(w->resultsModel()->rowCount(), 0);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_FALSE(w->cmd_RenameView->isEnabled());
}

TEST_P(ViewerWindowTest, TheAssetListLoadsAtItsFirstOpeningWithCounts) {
    open();
    QTest::keyClicks(w->Test_UUT->lineEdit(), "E-1");
    w->Test_UUT->showPopup();
    w->Test_UUT->hidePopup();
    EXPECT_TRUE(w->AssetListLoaded);
    EXPECT_EQ(w->Test_UUT->currentText(), "E-1");   // the typed text stays
    ResultsModel* list = w->assetModel();
    ASSERT_EQ(list->columnCount(), 4);
    EXPECT_EQ(list->heading(3), "Cal Count");
    int e100 = -1;
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->text(r, 0) == "E-100") e100 = r;
    ASSERT_GE(e100, 0);
    EXPECT_EQ(list->text(e100, 3), "3");
    EXPECT_EQ(list->text(0, 0), "E-100");   // by asset number
    // Closing the list loads the results of the text it holds.
    QCoreApplication::processEvents();
    EXPECT_EQ(lastMessage(), "Asset \"E-1\" does not exist in the database.");
    // A typed number that names a row of the list stays when the list opens
    // and when it is closed with Escape.
    w->Test_UUT->setEditText("E-102");
    w->Test_UUT->showPopup();
    EXPECT_EQ(w->Test_UUT->currentText(), "E-102");
    QTest::keyClick(w->Test_UUT->view(), Qt::Key_Escape);
    EXPECT_EQ(w->Test_UUT->currentText(), "E-102");
    QCoreApplication::processEvents();
    // Leaving the list keeps it as well.
    QApplication::setActiveWindow(frame.get());
    w->Test_UUT->setFocus();
    w->Grid->setFocus();
    EXPECT_EQ(w->Test_UUT->currentText(), "E-102");
    EXPECT_EQ(lastMessage(),
              "The most recent calibration record for asset \"E-102\" does not contain any results data.");
}

TEST_P(ViewerWindowTest, TheSplitterStopsAtItsLimits) {
    open();
    QSplitter* s = w->FieldsSplitter;
    const int handleLeft = [&] { return s->handle(1)->mapTo(w, QPoint(0, 0)).x(); }();
    ASSERT_GT(handleLeft, 0);
    s->setSizes({0, s->width()});
    EXPECT_EQ(s->handle(1)->mapTo(w, QPoint(0, 0)).x(), (1066 + 7) / 15);
    s->setSizes({s->width(), 0});
    EXPECT_LE(s->handle(1)->mapTo(w, QPoint(0, 0)).x(), int(std::lround(0.9 * w->width())));
    EXPECT_GE(s->handle(1)->mapTo(w, QPoint(0, 0)).x(), int(std::lround(0.9 * w->width())) - 1);
}

// The asset and date boxes, their buttons and the two display choices never
// lie over each other: at the window's least width, in every language, they
// stand side by side in full; with the splitter dragged far to the right the
// row is cut off at the window's edge instead of squeezed.
TEST_P(ViewerWindowTest, TheBoxesAndButtonsNeverLieOverEachOther) {
    for (const test::Language& language : test::kLanguages) {
        test::switchTo(language);
        open();
        QMdiSubWindow* sub = frame->subWindowList().first();
        sub->resize(sub->minimumSizeHint().width(), sub->height());
        QCoreApplication::processEvents();
        const QList<QWidget*> row{w->Test_UUT, w->lb_CalDate, w->cmd_RefreshView, w->cmd_AutosizeColumns,
                                  w->GridView0, w->GridView1};
        auto place = [&](QWidget* c) { return QRect(c->mapTo(w, QPoint(0, 0)), c->size()); };
        auto overlaps = [&] {
            QStringList out;
            for (int i = 0; i < row.size(); ++i)
                for (int j = i + 1; j < row.size(); ++j)
                    if (place(row[i]).intersects(place(row[j])))
                        out << row[i]->objectName() + " / " + row[j]->objectName();
            return out;
        };
        EXPECT_TRUE(overlaps().isEmpty()) << language.name << ": " << overlaps().join(", ").toStdString();
        for (QWidget* c : row) {
            EXPECT_TRUE(w->rect().contains(place(c))) << language.name << ": " << c->objectName().toStdString();
            EXPECT_GE(c->width(), c->minimumSizeHint().width()) << language.name << ": " << c->objectName().toStdString();
        }
        EXPECT_TRUE(test::clipped(w).isEmpty()) << language.name << ": " << test::clipped(w).join('\n').toStdString();
        w->FieldsSplitter->setSizes({w->FieldsSplitter->width(), 0});
        QCoreApplication::processEvents();
        EXPECT_TRUE(overlaps().isEmpty()) << language.name << " (splitter at the right): "
                                          << overlaps().join(", ").toStdString();
        frame.reset();
    }
    test::switchTo(test::kLanguages[0]);
}

// A view built in the window and not saved is not dropped without a word:
// closing the window asks (in the user's language). Cancel keeps the window
// and the view; Yes stores it and the window closes; a Yes whose save does
// not go through (the name taken meanwhile) keeps the window; No lets it go.
// A window whose views are all stored closes without a question.
TEST_P(ViewerWindowTest, ClosingWithAViewNotSavedAsksAndCancelKeepsIt) {
    const auto stored = [&](const QString& name) {
        return db->scalar("select count(*) from zv.tsl_Viewers where View_Name = ?", {name}).toInt();
    };
    for (const test::Language& language : {test::kLanguages[0], test::kLanguages[4]}) {
        SCOPED_TRACE(language.name);
        test::switchTo(language);
        db->exec("delete from zv.tsl_Viewers");
        open();
        addViewThroughBuilder("Weekly");
        ASSERT_TRUE(node("Weekly"));
        EXPECT_TRUE(w->holdsWork());
        QPointer<QMdiSubWindow> sub = frame->subWindowList().first();
        QPointer<frm_View_Results> viewer = w;
        prompter.messages.clear();

        prompter.answer(MsgAnswer::Cancel);
        EXPECT_FALSE(sub->close());
        ASSERT_EQ(prompter.messages.size(), 1u);
        const platform::MessageRequest asked = prompter.messages[0];
        test::grabMessage(asked, QStringLiteral("viewer-close-unsaved"), language);
        if (language.column == 0) {
            EXPECT_EQ(asked.text, "The view \"Weekly\" has not been saved. Save it now?");
            EXPECT_EQ(asked.title, "Notice");
        } else {
            EXPECT_EQ(asked.text, "Die Ansicht \"Weekly\" wurde nicht gespeichert. Jetzt speichern?");
        }
        EXPECT_EQ(asked.buttons, platform::MsgButtons::YesNoCancel);
        EXPECT_EQ(asked.icon, platform::MsgIcon::Question);
        ASSERT_TRUE(viewer);
        EXPECT_TRUE(node("Weekly"));
        EXPECT_TRUE(w->cmd_Save->isEnabled());
        EXPECT_EQ(stored("Weekly"), 0);

        // Yes, and the name was taken meanwhile: said, the window stays.
        storeRow("Weekly", "admin", "0", "theirs");
        prompter.messages.clear();
        prompter.answer(MsgAnswer::Yes);
        EXPECT_FALSE(sub->close());
        ASSERT_EQ(prompter.messages.size(), 2u);
        EXPECT_TRUE(viewer);
        EXPECT_EQ(db->scalar("select Query from zv.tsl_Viewers where View_Name = 'Weekly'").toString(), "theirs");
        db->exec("delete from zv.tsl_Viewers");

        // Yes: stored, closed.
        prompter.messages.clear();
        prompter.answer(MsgAnswer::Yes);
        EXPECT_TRUE(sub->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(prompter.messages.size(), 1u);
        EXPECT_FALSE(viewer);
        EXPECT_EQ(stored("Weekly"), 1);

        // Stored views only: no question.
        open();
        EXPECT_FALSE(w->holdsWork());
        prompter.messages.clear();
        EXPECT_TRUE(frame->subWindowList().first()->close());
        EXPECT_TRUE(prompter.messages.empty());

        // No: the new view goes with the window, nothing stored.
        open();
        addViewThroughBuilder("Daily");
        addViewThroughBuilder("Monthly");
        prompter.messages.clear();
        prompter.answer(MsgAnswer::No);
        EXPECT_TRUE(frame->subWindowList().first()->close());
        ASSERT_EQ(prompter.messages.size(), 1u);
        if (language.column == 0)
            EXPECT_EQ(prompter.messages[0].text, "The views \"Daily\", \"Monthly\" have not been saved. Save them now?");
        EXPECT_EQ(stored("Daily") + stored("Monthly"), 0);
        frame.reset();
    }
    test::switchTo(test::kLanguages[0]);
}

TEST_P(ViewerWindowTest, AnotherViewerOpensAndClosingEmptiesTheClipboard) {
    open();
    int arranged = -1;
    w->arrange = [&](int mode) { arranged = mode; };
    w->cmd_New_Viewer->click();
    EXPECT_EQ(frame->subWindowList().size(), 2);
    EXPECT_EQ(arranged, 0);
    w->cmd_H_Tile->click();
    EXPECT_EQ(arranged, 2);
    w->cmd_V_Tile->click();
    EXPECT_EQ(arranged, 1);
    QGuiApplication::clipboard()->setText("copied");
    frame->subWindowList().first()->close();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST_P(ViewerWindowTest, CtrlCCopiesTheWholeSetOrTheSelectedCellsAndNothingWhilePivoted) {
    showSteps({{"1", "P"}, {"2", "F"}});
    ASSERT_EQ(w->resultsModel()->rowCount(), 2);
    QClipboard* clip = QGuiApplication::clipboard();

    w->Grid->clearSelection();
    QTest::keyClick(w->Grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clip->text(), "test_step\tresult_type\r\n=========\t===========\r\n1\tP\r\n2\tF\r\n\r\n");

    w->Grid->selectionModel()->select(QItemSelection(w->resultsModel()->index(0, 0), w->resultsModel()->index(1, 1)),
                                      QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(w->Grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clip->text(), "test_step\tresult_type\r\n=========\t===========\r\n1\tP\t\r\n2\tF\t\r\n");
    EXPECT_FALSE(w->Grid->selectionModel()->hasSelection());   // the copy clears the selection

    // The order of the last heading sort holds for the copy.
    QHeaderView* h = w->Grid->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 4, 5));
    QTest::keyClick(w->Grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(clip->text().endsWith("2\tF\r\n1\tP\r\n\r\n"));

    clip->setText("before");
    QTest::keyClick(w->Grid, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(w->Grid, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(clip->text(), "before");
    w->GridView1->click();
    w->Grid->setCurrentIndex(w->Grid->model()->index(0, 0));
    QTest::keyClick(w->Grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clip->text(), "before");
    EXPECT_TRUE(prompter.messages.empty());
}

// Ctrl+A then Ctrl+C copies every row once, in the grid's order; ranges
// picked apart with Ctrl (overlapping rows, columns apart) give each row once,
// in order, over the columns from the first to the last picked.
TEST_P(ViewerWindowTest, CtrlCOfSeveralRangesCopiesEachRowOnceInOrder) {
    showSteps({{"1", "P"}, {"2", "F"}, {"3", "P"}, {"4", "F"}});
    ASSERT_EQ(w->resultsModel()->rowCount(), 4);
    QClipboard* clip = QGuiApplication::clipboard();
    const QString heading = "test_step\tresult_type\r\n=========\t===========\r\n";

    QTest::keyClick(w->Grid, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w->Grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clip->text(), heading + "1\tP\t\r\n2\tF\t\r\n3\tP\t\r\n4\tF\t\r\n");

    ResultsModel* m = w->resultsModel();
    QItemSelectionModel* sel = w->Grid->selectionModel();
    sel->select(QItemSelection(m->index(2, 1), m->index(3, 1)), QItemSelectionModel::ClearAndSelect);
    sel->select(QItemSelection(m->index(0, 0), m->index(0, 0)), QItemSelectionModel::Select);
    sel->select(QItemSelection(m->index(2, 0), m->index(2, 0)), QItemSelectionModel::Select);
    QTest::keyClick(w->Grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clip->text(), heading + "1\tP\t\r\n3\tP\t\r\n4\tF\t\r\n");
    EXPECT_TRUE(prompter.messages.empty());
}

// A results row that fails as the engine reads it (SQLite: a JSON function
// over a text that is no JSON; PostgreSQL: a cast of a text that is no
// number) is reported with the engine's message, and the grid keeps what it
// showed: never the rows before the failing one as if they were all.
// Clicking a cell or moving with the arrow keys only moves the current cell:
// no column is selected, so Ctrl+C still copies the whole set. A range the
// user selects (dragged, Shift+click, Shift+arrow, a whole row by its
// heading) is copied as that range.
TEST_P(ViewerWindowTest, AfterAClickCtrlCCopiesTheWholeSetAndASelectedRangeItsRange) {
    showSteps({{"1", "P"}, {"2", "F"}, {"3", "P"}});
    ASSERT_EQ(w->resultsModel()->rowCount(), 3);
    QClipboard* clip = QGuiApplication::clipboard();
    QWidget* cells = w->Grid->viewport();
    auto at = [&](int r, int c) { return w->Grid->visualRect(w->resultsModel()->index(r, c)).center(); };
    auto copy = [&] {
        clip->setText("before");
        QTest::keyClick(w->Grid, Qt::Key_C, Qt::ControlModifier);
        return clip->text();
    };
    const QString heading = "test_step\tresult_type\r\n=========\t===========\r\n";
    const QString whole = heading + "1\tP\r\n2\tF\r\n3\tP\r\n\r\n";

    QTest::mouseClick(cells, Qt::LeftButton, {}, at(1, 1));
    EXPECT_EQ(w->Grid->currentIndex(), w->resultsModel()->index(1, 1));
    EXPECT_EQ(copy(), whole);
    QTest::keyClick(w->Grid, Qt::Key_Down);
    EXPECT_EQ(w->Grid->currentIndex(), w->resultsModel()->index(2, 1));
    EXPECT_EQ(copy(), whole);
    QTest::keyClick(w->Grid, Qt::Key_Tab);
    EXPECT_EQ(copy(), whole);

    // Dragged from the first cell to the second row's second cell.
    QTest::mousePress(cells, Qt::LeftButton, {}, at(0, 0));
    QTest::mouseMove(cells, at(0, 0) + QPoint(2, 1));   // a shaky press is still a click
    EXPECT_FALSE(w->Grid->selectionModel()->hasSelection());
    QTest::mouseMove(cells, at(1, 1));
    QTest::mouseRelease(cells, Qt::LeftButton, {}, at(1, 1));
    EXPECT_EQ(copy(), heading + "1\tP\t\r\n2\tF\t\r\n");
    // A click, then Shift+click.
    QTest::mouseClick(cells, Qt::LeftButton, {}, at(1, 0));
    QTest::mouseClick(cells, Qt::LeftButton, Qt::ShiftModifier, at(2, 1));
    EXPECT_EQ(copy(), heading + "2\tF\t\r\n3\tP\t\r\n");
    // A click, then Shift+Down: one column, two rows.
    QTest::mouseClick(cells, Qt::LeftButton, {}, at(0, 1));
    QTest::keyClick(w->Grid, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(copy(), "result_type\r\n===========\r\nP\t\r\nF\t\r\n");
    // A whole row by its heading.
    QHeaderView* rowsHeading = w->Grid->verticalHeader();
    QTest::mouseClick(rowsHeading->viewport(), Qt::LeftButton, {},
                      QPoint(4, rowsHeading->sectionViewportPosition(2) + rowsHeading->sectionSize(2) / 2));
    EXPECT_EQ(copy(), heading + "3\tP\t\r\n");
    // A click inside a selected range leaves only the current cell: the whole set again.
    QTest::mouseClick(cells, Qt::LeftButton, {}, at(0, 0));
    QTest::mouseClick(cells, Qt::LeftButton, Qt::ShiftModifier, at(1, 1));
    QTest::mouseClick(cells, Qt::LeftButton, {}, at(1, 0));
    EXPECT_FALSE(w->Grid->selectionModel()->hasSelection());
    EXPECT_EQ(copy(), whole);
    EXPECT_TRUE(prompter.messages.empty());
}

// Refresh reads the asset list again, as a new viewer would: an asset
// added and a calibration saved since show in it, and the typed number stays.
TEST_P(ViewerWindowTest, RefreshReadsTheAssetListAgain) {
    open();
    w->Test_UUT->showPopup();
    w->Test_UUT->hidePopup();
    ASSERT_TRUE(w->AssetListLoaded);
    auto listed = [&](const QString& asset) {
        ResultsModel* list = w->assetModel();
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->text(r, 0) == asset) return list->text(r, 3);
        return QStringLiteral("(not listed)");
    };
    ASSERT_EQ(listed("E-100"), "3");
    EXPECT_EQ(listed("E-109"), "(not listed)");
    db->exec("INSERT INTO zv.inventory (mtag, I4201, I4202, I4203, I4240) SELECT 'ME109', 'E-109', I4202, I4203, I4240 "
             "FROM zv.inventory WHERE I4201 = 'E-100'");
    db->exec("INSERT INTO zv.calibration (ctag, mtag, C2301) VALUES ('REFRESHED', 'ME100', ?)",
             {QDate::currentDate().toString(Qt::ISODate)});
    w->Test_UUT->setEditText("E-100");
    w->cmd_RefreshView->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(listed("E-100"), "4");
    EXPECT_NE(listed("E-109"), "(not listed)");
    EXPECT_EQ(w->Test_UUT->currentText(), "E-100");
}

// A row the database cannot give (a value its view cannot work out) is
// said as the database says it, naming the view, and the grid keeps the
// rows of that view it read before.
TEST_P(ViewerWindowTest, ARowThatFailsAsItIsReadIsReportedAndTheGridKeepsItsRows) {
    showSteps({{"1", "P"}, {"2", "P"}, {"3", "P"}, {"4", "P"}, {"5", "P"}, {"6", "P"}});
    // The stored results seen through a view that works each step out as it
    // is read.
    const bool sqlite = db->engine() == platform::Engine::SQLite;
    QStringList columns = db->columns("results");
    for (QString& c : columns)
        if (c.compare("test_step", Qt::CaseInsensitive) == 0)
            c = sqlite ? "json_extract(test_step, '$') AS test_step" : "CAST(test_step AS integer) AS test_step";
    db->exec("ALTER TABLE zv.results RENAME TO results_stored");
    db->exec("CREATE VIEW zv.results AS SELECT " + columns.join(", ") + " FROM zv.results_stored");
    w->cmd_RefreshView->click();
    ASSERT_EQ(column(0), QStringList({"1", "2", "3", "4", "5", "6"}));

    db->exec("update zv.results_stored set test_step = ? where mtag = 'ME102' and row_num = 3",
             {sqlite ? "{bad" : "x"});
    w->cmd_RefreshView->click();
    const QString reported = lastMessage();
    EXPECT_TRUE(reported.startsWith("The view \"Steps\" cannot be shown: the database refused its query: "))
        << reported.toStdString();
    EXPECT_TRUE(reported.contains(sqlite ? "malformed JSON" : "invalid input syntax")) << reported.toStdString();
    EXPECT_TRUE(prompter.errorWindows.isEmpty());
    EXPECT_EQ(column(0), QStringList({"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(w->chosenNode(), node("Steps"));
    EXPECT_TRUE(w->cmdDeleteView->isEnabled());
}

TEST_P(ViewerWindowTest, AddingAViewThroughTheBuilderShowsItRedAndSelected) {
    open();
    showAsset("E-100");
    addViewThroughBuilder("Mine");
    QTreeWidgetItem* n = node("Mine");
    ASSERT_TRUE(n);
    EXPECT_TRUE(w->isNewNode(n));
    EXPECT_EQ(w->resultsModel()->columnCount(), 1);
    EXPECT_EQ(w->resultsModel()->text(0, 0), "DC Volts 10 V");
    // A cancelled builder changes nothing.
    prompter.onDialog([](QDialog& d) { return int(QDialog::Rejected); });
    w->cmd_AddView->click();
    EXPECT_EQ(nodeTexts().size(), 6);
}

// Every view name of the tree is shown whole, in German too: the built-in
// views' long names, and a long name of a view added with the builder.
TEST_P(ViewerWindowTest, TheTreeShowsEveryViewNameWhole) {
    for (int language : {0, 4}) {
        SCOPED_TRACE(test::kLanguages[language].name);
        test::switchTo(test::kLanguages[language]);
        open();
        auto namesCut = [&] {
            QCoreApplication::processEvents();
            QStringList out;
            for (const QString& c : test::clipped(w, true))
                if (c.contains(QStringLiteral("TreeView1"))) out << c;
            return out;
        };
        EXPECT_TRUE(namesCut().isEmpty()) << namesCut().join("\n").toStdString();
        addViewThroughBuilder("Readings with their uncertainties and limits");
        ASSERT_TRUE(node("Readings with their uncertainties and limits"));
        EXPECT_TRUE(namesCut().isEmpty()) << namesCut().join("\n").toStdString();
        prompter.answer(MsgAnswer::No);   // the view built here is not kept
        w->close();
        frame.reset();
    }
    test::switchTo(test::kLanguages[0]);
}

// PostgreSQL: the session's server process ended while the viewer was open
// (an administrator, a server restart): the next asset shown reads on a new
// connection of the session, with nothing to say.
TEST_P(ViewerWindowTest, AfterTheServerEndedTheSessionTheNextAssetIsShown) {
    if (!isPostgres()) GTEST_SKIP() << "an embedded database has no server";
    open();
    showAsset("E-100");
    ASSERT_EQ(w->resultsModel()->rowCount(), 3);
    ASSERT_TRUE(endServerSession(*db));
    w->LastMTag.clear();
    showAsset("E-100");
    EXPECT_EQ(w->lb_CalDate->count(), 4);
    EXPECT_EQ(w->resultsModel()->rowCount(), 3);
    EXPECT_TRUE(prompter.dialogTitles.isEmpty()) << prompter.dialogTitles.join('|').toStdString();
    EXPECT_TRUE(prompter.messages.empty()) << lastMessage().toStdString();
}

// SQLite: the database in a read-only folder when the program starts (its
// write-ahead log cannot be made there): the viewer reads all the same.
TEST_P(ViewerWindowTest, AnEmbeddedDatabaseInAReadOnlyFolderIsRead) {
    if (isPostgres()) GTEST_SKIP() << "a server keeps its own disks";
    core::session().MainConnection.reset();
    db.reset();
    ASSERT_TRUE(makeSqliteUnwritable(test::Unwritable::Folder));
    db = connectAs("zv", "zv");
    core::session().MainConnection = db;
    open();
    showAsset("E-100");
    EXPECT_EQ(w->lb_CalDate->count(), 4);
    EXPECT_EQ(w->resultsModel()->rowCount(), 3);
    EXPECT_TRUE(prompter.dialogTitles.isEmpty()) << prompter.dialogTitles.join('|').toStdString();
}

// The server stopped and started again (a cluster of the test's own): while
// it is away, showing an asset says that the server cannot be reached, each
// time alike, with the data source and the server and port it names; once
// it is back, the asset is shown.
class ViewerServerRestartTest : public test::OnOwnServer<ViewerWindowTest> {};

TEST_P(ViewerServerRestartTest, WhileTheServerIsAwayTheViewerSaysSoAndShowsTheAssetOnceItIsBack) {
    open();
    showAsset("E-100");
    ASSERT_EQ(w->resultsModel()->rowCount(), 3);
    ASSERT_TRUE(cluster.stopServer());
    // Said as the server gone, with its data source, server and port (not
    // an error window that names a procedure, nor an asset that does not
    // exist).
    prompter.messages.clear();
    for (int attempt = 0; attempt < 2; ++attempt) {
        w->LastMTag.clear();
        showAsset("E-102");
    }
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join('|').toStdString();
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].text, prompter.messages[1].text);
    const platform::DataSource server = platform::parseConnInfo(cluster.connInfo()).server;
    EXPECT_TRUE(prompter.messages[0].text.startsWith("The database server cannot be reached"))
        << prompter.messages[0].text.toStdString();
    EXPECT_TRUE(prompter.messages[0].text.endsWith(
        QString("names the database server %1, port %2, which does not answer.").arg(server.host).arg(server.port)))
        << prompter.messages[0].text.toStdString();

    ASSERT_TRUE(cluster.startServer());
    const int dialogs = int(prompter.dialogTitles.size());
    w->LastMTag.clear();
    showAsset("E-100");
    EXPECT_EQ(w->lb_CalDate->count(), 4);
    EXPECT_EQ(w->resultsModel()->rowCount(), 3);
    EXPECT_EQ(int(prompter.dialogTitles.size()), dialogs) << prompter.dialogTitles.join('|').toStdString();
}

TSL_DB_TEST_SUITE(ViewerWindowTest);
TSL_DB_TEST_SUITE(ViewerServerRestartTest);

} // namespace

// The cells that Ctrl+C will copy are drawn as selected: a range chosen with
// the mouse (a click, then Shift and a click) and a row chosen by its
// heading show in the selection's colour, the cells left out do not.
TEST_P(ViewerWindowTest, TheCellsCtrlCWillCopyAreDrawnSelected) {
    showSteps({{"1", "P"}, {"2", "F"}, {"3", "P"}});
    ASSERT_EQ(w->resultsModel()->rowCount(), 3);
    QTableView* g = w->Grid;
    auto rect = [&](int r, int c) { return g->visualRect(g->model()->index(r, c)); };
    // A cell's colour well away from its text (the right end).
    auto colourAt = [&](int r, int c) {
        const QImage image = g->viewport()->grab().toImage();
        const QRect cell = rect(r, c);
        return image.pixelColor(cell.right() - 3, cell.center().y());
    };
    // The style shades alternate rows a little: near is enough.
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 6;
    };
    QColor plain[3];
    for (int r = 0; r < 3; ++r) plain[r] = colourAt(r, 1);
    const QColor highlight = g->palette().color(QPalette::Active, QPalette::Highlight);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, rect(0, 0).center());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ShiftModifier, rect(1, 1).center());
    ASSERT_TRUE(g->selectionModel()->hasSelection());
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) EXPECT_TRUE(near(colourAt(r, c), highlight)) << r << "," << c;
    EXPECT_EQ(colourAt(2, 1), plain[2]);
    // A row by its heading.
    QHeaderView* rows = g->verticalHeader();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      QPoint(rows->width() / 2, rows->sectionViewportPosition(2) + rows->sectionSize(2) / 2));
    EXPECT_TRUE(near(colourAt(2, 1), highlight));
    EXPECT_EQ(colourAt(0, 1), plain[0]);
    EXPECT_EQ(colourAt(1, 1), plain[1]);
    // What is drawn is what Ctrl+C copies.
    QTest::keyClick(g, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "test_step\tresult_type\r\n=========\t===========\r\n3\tP\t\r\n");
    // The copy clears the selection; once its green flash is over, a new
    // selection is drawn in the selection's colour again, also with the
    // window no longer the active one.
    EXPECT_FALSE(g->selectionModel()->hasSelection());
    QTest::qWait(600);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, rect(1, 0).center());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ShiftModifier, rect(2, 1).center());
    EXPECT_TRUE(near(colourAt(2, 1), highlight));
    EXPECT_EQ(colourAt(0, 1), plain[0]);
    QApplication::setActiveWindow(nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(near(colourAt(1, 1), g->palette().color(QPalette::Inactive, QPalette::Highlight)));
    EXPECT_NE(colourAt(1, 1), plain[1]);
}
