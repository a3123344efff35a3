// Assigning datasheets to assets, driven through the window's real widgets on
// both engines.
#include "core/errors.h"
#include "library/assignment.h"
#include "library/batch_rows.h"
#include "library/ui/batch_grid.h"
#include "library/ui/batch_write_progress.h"
#include "library/ui/frm_Assign_Datasheets.h"
#include "library/ui/window_parts.h"
#include "library_fixture.h"
#include "platform/database.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "modal_closer.h"
#include "real_message_box.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tsl;
using library::frm_Assign_Datasheets;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::ScriptedPrompter;

namespace {

class AssignmentTest : public test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        if (IsSkipped()) return;
        add({"DMM 4-wire", "Fluke", "87V", 1, QVariant(), 90, "M"});
        add({"Scope check", "Tektronix", "TBS1052B", 0, QStringLiteral("needs limits"), 6, "W"});
        add({"Pressure gauge 0-10 bar", "Wika", "CPG1500", 1, QVariant(), 180, "D"});
    }

    std::unique_ptr<frm_Assign_Datasheets> open() {
        auto w = std::make_unique<frm_Assign_Datasheets>();
        w->flashMs = 0;
        w->resize(1000, 600);
        w->show();
        return w;
    }
    static QStringList column(library::BatchRows* rows, int c) {
        QStringList out;
        for (int r = 0; r < rows->rowCount(); ++r) out << rows->value(r, c).toString();
        return out;
    }
    static int rowOf(library::BatchRows* rows, const QString& first) { return column(rows, 0).indexOf(first); }
    // Selects asset rows as Ctrl+clicks would.
    static void selectAssets(frm_Assign_Datasheets& w, const QStringList& numbers) {
        QTableView* t = w.AssetGrid->table();
        t->selectionModel()->clearSelection();
        for (const QString& n : numbers) {
            const QRect cell = t->visualRect(w.assets()->index(rowOf(w.assets(), n), 0));
            QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
        }
    }
    static void chooseDatasheet(frm_Assign_Datasheets& w, const QString& name) {
        w.DatasheetGrid->setCurrentRow(rowOf(w.datasheets(), name));
    }
    static void clickHeader(library::BatchGrid* g, int column) {
        QHeaderView* h = g->table()->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 5, h->height() / 2));
    }
};

TEST_P(AssignmentTest, IntervalTextIsTheSameOnBothEngines) {
    logOn("super", "4", "ZV", true, false);
    library::BatchRows rows;
    library::loadAssignDatasheets(*core::session().MainConnection, false, rows);
    const int interval = rows.columnOf("Interval");
    ASSERT_GE(interval, 0);
    EXPECT_EQ(rows.value(rowOf(&rows, "DMM 4-wire"), interval).toString(), "90 M");
    EXPECT_EQ(rows.value(rowOf(&rows, "Pressure gauge 0-10 bar"), interval).toString(), "180 D");
    QStringList captions;
    for (int c = 0; c < rows.columnCount(); ++c) captions << rows.caption(c);
    EXPECT_EQ(captions, (QStringList{"Datasheet Name", "Model", "Description", "Version", "Interval", "Comments",
                                     "Approval notes"}));
    EXPECT_EQ(rows.rowCount(), 3);
}

TEST_P(AssignmentTest, WithApprovalOnlyApprovedDatasheetsWithoutNotes) {
    logOn("super", "4", "ZV", true, true);
    auto w = open();
    ASSERT_TRUE(w->loaded());
    QStringList names = column(w->datasheets(), 0);
    names.sort();
    EXPECT_EQ(names, (QStringList{"DMM 4-wire", "Pressure gauge 0-10 bar"}));
    EXPECT_EQ(w->datasheets()->columnOf("Approval notes"), -1);
}

TEST_P(AssignmentTest, UserOfOneSegregationSeesOnlyItsAssets) {
    logOn("east", "3", "EAST");
    auto w = open();
    QStringList numbers = column(w->assets(), 0);
    EXPECT_EQ(numbers, (QStringList{"E-100", "E-101", "E-102", "E-103", "E-104", "STD-001", "STD-002", "STD-003",
                                    "STD-004", "STD-005"}));
    EXPECT_EQ(w->assets()->caption(0), "Asset Number");
    EXPECT_EQ(w->assets()->caption(1), "Datasheet");
}

TEST_P(AssignmentTest, AssignToThreeSelectedAssetsAndSaveChangesExactlyThose) {
    ScriptedPrompter p;
    logOn("super", "4", "ZV");
    auto w = open();
    chooseDatasheet(*w, "Pressure gauge 0-10 bar");
    selectAssets(*w, {"E-102", "E-103", "W-201"});
    w->cmd_Assign->click();
    EXPECT_TRUE(w->changed());
    EXPECT_TRUE(w->cmd_Cancel->isEnabled());
    EXPECT_EQ(assetDatasheet("E-102").toString(), "");   // pending only
    w->cmd_Save->click();
    for (const char* n : {"E-102", "E-103", "W-201"}) EXPECT_EQ(assetDatasheet(n).toString(), "Pressure gauge 0-10 bar") << n;
    EXPECT_EQ(assetDatasheet("E-100").toString(), "DMM 4-wire");
    EXPECT_TRUE(assetDatasheet("STD-001").isNull());
    EXPECT_EQ(owner->scalar("SELECT count(*) FROM zv.inventory WHERE I4241 = ?", {"Pressure gauge 0-10 bar"}).toInt(), 4);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->changed());
    EXPECT_FALSE(w->cmd_Cancel->isEnabled());
    // Closing now asks nothing.
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(p.messages.empty());
}

TEST_P(AssignmentTest, EnterInTheDatasheetListAssigns) {
    logOn("super", "4", "ZV");
    auto w = open();
    chooseDatasheet(*w, "DMM 4-wire");
    selectAssets(*w, {"W-201"});
    w->DatasheetGrid->table()->setFocus();
    QTest::keyClick(w->DatasheetGrid->table(), Qt::Key_Return);
    EXPECT_EQ(w->assets()->value(rowOf(w->assets(), "W-201"), 1).toString(), "DMM 4-wire");
}

// The two lists show which one has the keys: the window opens with them in
// the datasheet list, whose selected row is drawn in the highlight colour
// while the asset list's selected rows are not; Tab on to the asset list
// turns the two round.
TEST_P(AssignmentTest, TheListWithTheKeysShowsItsSelectionHighlighted) {
    logOn("super", "4", "ZV");
    auto w = open();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QCoreApplication::processEvents();
    QTableView* sheets = w->DatasheetGrid->table();
    QTableView* assets = w->AssetGrid->table();
    ASSERT_EQ(QApplication::focusWidget(), sheets);
    ASSERT_GT(w->assets()->rowCount(), 0);
    assets->selectionModel()->select(w->assets()->index(0, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Whether the window draws a row's first cell, at its right edge (past
    // its text), in (about) the colour of `role`.
    auto drawnIn = [&](QTableView* t, int row, QPalette::ColorRole role) {
        const QColor c = w->palette().color(QPalette::Active, role);
        const QImage shot = w->grab().toImage();
        const QRect cell = t->visualRect(t->model()->index(row, 0));
        const QPoint at = t->viewport()->mapTo(w.get(), QPoint(cell.right() - 3, cell.center().y()));
        const QColor got(shot.pixel(at * shot.devicePixelRatio()));
        return std::abs(got.red() - c.red()) + std::abs(got.green() - c.green()) + std::abs(got.blue() - c.blue()) < 12;
    };
    EXPECT_TRUE(drawnIn(sheets, 0, QPalette::Highlight));
    EXPECT_FALSE(drawnIn(assets, 0, QPalette::Highlight));
    EXPECT_FALSE(drawnIn(assets, 0, QPalette::Base));   // still shown selected

    // Tab leaves the list (no walk from cell to cell in it) for the buttons
    // and the other list.
    for (int i = 0; i < 12 && QApplication::focusWidget() != assets; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), assets);
    EXPECT_FALSE(drawnIn(sheets, 0, QPalette::Highlight));
    EXPECT_FALSE(drawnIn(sheets, 0, QPalette::Base));
    EXPECT_TRUE(drawnIn(assets, 0, QPalette::Highlight));
    w->assets()->cancelPending();
}

TEST_P(AssignmentTest, UnAssignWritesNull) {
    logOn("super", "4", "ZV");
    auto w = open();
    selectAssets(*w, {"E-100", "E-101"});
    w->cmd_UnAssign->click();
    w->cmd_Save->click();
    EXPECT_TRUE(assetDatasheet("E-100").isNull());
    EXPECT_TRUE(assetDatasheet("E-101").isNull());
    EXPECT_EQ(assetDatasheet("W-200").toString(), "DMM 4-wire");
}

TEST_P(AssignmentTest, CancelDiscardsAndClearsTheFlag) {
    ScriptedPrompter p;
    logOn("super", "4", "ZV");
    auto w = open();
    selectAssets(*w, {"E-100"});
    w->cmd_UnAssign->click();
    w->cmd_Cancel->click();
    EXPECT_EQ(w->assets()->value(rowOf(w->assets(), "E-100"), 1).toString(), "DMM 4-wire");
    EXPECT_FALSE(w->changed());
    EXPECT_FALSE(w->cmd_Cancel->isEnabled());
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(p.messages.empty());
    EXPECT_EQ(assetDatasheet("E-100").toString(), "DMM 4-wire");
}

TEST_P(AssignmentTest, ClosingWithChangesAsks) {
    ScriptedPrompter p;
    p.answer(MsgAnswer::Cancel).answer(MsgAnswer::Yes);
    logOn("super", "4", "ZV");
    auto w = open();
    // Assign with no asset selected changes nothing but still counts.
    w->AssetGrid->table()->selectionModel()->clearSelection();
    w->cmd_Assign->click();
    EXPECT_TRUE(w->changed());
    selectAssets(*w, {"E-103"});
    w->cmd_Assign->click();
    w->close();
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text, "Changes have been made.\r\n\r\nDo you want to save the changes?");
    EXPECT_EQ(p.messages[0].title, "Warning");
    EXPECT_EQ(p.messages[0].icon, MsgIcon::Question);
    EXPECT_EQ(p.messages[0].buttons, MsgButtons::YesNoCancel);
    // Escape or the close button of the real question: as Cancel.
    for (const test::LeaveBy how : {test::LeaveBy::EscapeKey, test::LeaveBy::CloseButton}) {
        test::RealMessageBoxes boxes(how);
        w->close();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(boxes.texts, QStringList{"Changes have been made.\r\n\r\nDo you want to save the changes?"});
        EXPECT_FALSE(boxes.stuck());
        EXPECT_TRUE(w->changed());
    }
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(assetDatasheet("E-103").toString().isEmpty());
}

TEST_P(AssignmentTest, OneSortDirectionForBothGridsDescendingFirst) {
    logOn("super", "4", "ZV");
    auto w = open();
    clickHeader(w->AssetGrid, 0);
    EXPECT_EQ(w->assets()->value(0, 0).toString(), "X-900");
    clickHeader(w->DatasheetGrid, 0);
    EXPECT_EQ(w->datasheets()->value(0, 0).toString(), "DMM 4-wire");
    clickHeader(w->AssetGrid, 0);
    EXPECT_EQ(w->assets()->value(0, 0).toString(), "X-900");
}

TEST_P(AssignmentTest, FiltersNarrowEachGridByItsOwnColumns) {
    logOn("super", "4", "ZV");
    auto w = open();
    w->AssetFilter->click();
    QTest::keyClicks(w->AssetGrid->filterCell(3), "8");   // model
    EXPECT_EQ(column(w->assets(), 0), (QStringList{"E-100", "E-101", "STD-003"}));
    QTest::keyClicks(w->AssetGrid->filterCell(4), "E87-10");
    EXPECT_EQ(column(w->assets(), 0), (QStringList{"E-100", "E-101"}));
    QTest::keyClicks(w->AssetGrid->filterCell(4), "9");
    EXPECT_EQ(w->assets()->rowCount(), 0);
    EXPECT_FALSE(w->cmd_Assign->isEnabled());
    w->AssetFilter->click();   // off: every asset again
    EXPECT_EQ(w->assets()->rowCount(), 13);
    EXPECT_TRUE(w->cmd_Assign->isEnabled());
    EXPECT_EQ(w->AssetGrid->filterCell(4)->text(), "");

    w->DatasheetFilter->click();
    QTest::keyClicks(w->DatasheetGrid->filterCell(0), "p");
    EXPECT_EQ(column(w->datasheets(), 0), QStringList{"Pressure gauge 0-10 bar"});
}

// An asset another program changed since the list was read (its datasheet,
// or a value the list shows beside it) is not written and is named; the
// other assets are written, and the list shows the asset as now stored.
TEST_P(AssignmentTest, AssetChangedByAnotherUserIsLeftAndNamedAndTheRestWritten) {
    struct Case {
        const char* what;
        const char* column;
        const char* value;
    };
    const Case cases[] = {{"its datasheet", "I4241", "DMM 4-wire"}, {"its model, shown beside it", "I4203", "87V-EX"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        owner->exec("UPDATE zv.inventory SET I4241 = NULL WHERE I4201 IN ('E-102', 'E-103')");
        ScriptedPrompter p;
        logOn("super", "4", "ZV");
        auto w = open();
        chooseDatasheet(*w, "Pressure gauge 0-10 bar");
        selectAssets(*w, {"E-102", "E-103"});
        w->cmd_Assign->click();
        connectAs("admin", "admin")
            ->exec(QString("UPDATE zv.inventory SET %1 = ? WHERE I4201 = ?").arg(c.column), {c.value, "E-103"});
        w->cmd_Save->click();
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_EQ(p.messages[0].text,
                  "These rows were changed by another user since the list was read and have not been saved:\r\n\r\n"
                  "E-103\r\n\r\n"
                  "Your other changes have been saved. The rows named now show what is stored.");
        EXPECT_EQ(assetDatasheet("E-102").toString(), "Pressure gauge 0-10 bar");
        EXPECT_NE(assetDatasheet("E-103").toString(), "Pressure gauge 0-10 bar");
        const int e103 = rowOf(w->assets(), "E-103");
        EXPECT_EQ(w->assets()->value(e103, library::AssetCol::Datasheet).toString(),
                  QString(c.column) == "I4241" ? c.value : "");
        EXPECT_FALSE(w->changed());
        EXPECT_EQ(w->assets()->pendingRows(), 0);
    }
}

// A save of many rows runs on a connection of its own while a window says
// how far it has come and closes by itself; a row changed elsewhere found
// there is reported as on the window's own connection.
TEST_P(AssignmentTest, ALargeSaveShowsItsProgressAndStillReportsAConflict) {
    library::setRowsWrittenWithProgress(3);
    struct Reset {
        ~Reset() { library::setRowsWrittenWithProgress(0); }
    } reset;
    ScriptedPrompter p;
    logOn("east", "3", "EAST");
    auto w = open();
    chooseDatasheet(*w, "Pressure gauge 0-10 bar");
    int shownRows = -1;
    bool closedItself = false;
    auto waitForTheWrite = [&](QDialog& d) {
        auto& progress = dynamic_cast<library::BatchWriteProgress&>(d);
        shownRows = progress.bar->maximum();
        closedItself = QTest::qWaitFor([&] { return !d.isVisible(); }, 20000);
        return d.result();
    };

    selectAssets(*w, {"E-101", "E-102", "E-103"});
    w->cmd_Assign->click();
    owner->exec("UPDATE zv.inventory SET I4241 = ? WHERE I4201 = ?", {"Scope check", "E-103"});
    p.onDialog(waitForTheWrite);
    w->cmd_Save->click();
    EXPECT_EQ(p.dialogTitles, QStringList{"Saving..."});
    EXPECT_TRUE(closedItself);
    EXPECT_EQ(shownRows, 3);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_TRUE(p.messages[0].text.contains("E-103")) << p.messages[0].text.toStdString();
    EXPECT_EQ(assetDatasheet("E-101").toString(), "Pressure gauge 0-10 bar");
    EXPECT_EQ(assetDatasheet("E-102").toString(), "Pressure gauge 0-10 bar");
    EXPECT_EQ(assetDatasheet("E-103").toString(), "Scope check");
    EXPECT_EQ(w->assets()->pendingRows(), 0);

    // Without the conflict every row is written and nothing stays pending.
    p.messages.clear();
    owner->exec("UPDATE zv.inventory SET I4241 = NULL WHERE I4201 IN ('E-100', 'E-101', 'E-102')");
    w->cmd_Cancel->click();
    w->close();
    w = open();
    chooseDatasheet(*w, "Pressure gauge 0-10 bar");
    selectAssets(*w, {"E-100", "E-101", "E-102"});
    w->cmd_Assign->click();
    p.onDialog(waitForTheWrite);
    w->cmd_Save->click();
    EXPECT_TRUE(closedItself);
    EXPECT_TRUE(p.messages.empty());
    for (const char* n : {"E-100", "E-101", "E-102"})
        EXPECT_EQ(assetDatasheet(n).toString(), "Pressure gauge 0-10 bar") << n;
    EXPECT_FALSE(w->assets()->hasPending());
    EXPECT_FALSE(w->changed());
    EXPECT_FALSE(w->cmd_Cancel->isEnabled());
}

// The save writes an asset only while it lies in the user's segregation: an
// asset moved to another segregation after the list was read is reported and
// keeps its datasheet; the others are written.
TEST_P(AssignmentTest, ASegregatedSaveLeavesAnAssetOfAnotherSegregationAlone) {
    ScriptedPrompter p;
    logOn("east", "3", "EAST");
    auto w = open();
    chooseDatasheet(*w, "Pressure gauge 0-10 bar");
    selectAssets(*w, {"E-101", "E-102"});
    w->cmd_Assign->click();
    owner->exec("UPDATE zv.inventory SET I4240 = ? WHERE I4201 = ?", {"WEST", "E-101"});
    w->cmd_Save->click();
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_TRUE(p.messages[0].text.contains("E-101")) << p.messages[0].text.toStdString();
    EXPECT_EQ(assetDatasheet("E-101").toString(), "DMM 4-wire");
    EXPECT_EQ(assetDatasheet("E-102").toString(), "Pressure gauge 0-10 bar");
    EXPECT_FALSE(w->changed());
    EXPECT_EQ(w->assets()->pendingRows(), 0);
}

// SQLite plans the segregation guard of each row's update as a look-up of
// that asset in the user's view by its key, never as a read of the whole
// asset table (which it would repeat for every row saved).
TEST_P(AssignmentTest, OneGuardedUpdateLooksEachAssetUpByItsKey) {
    if (isPostgres()) GTEST_SKIP() << "the server plans by its statistics; the benchmark measures it";
    ScriptedPrompter p;
    logOn("east", "3", "EAST");
    auto w = open();
    chooseDatasheet(*w, "Pressure gauge 0-10 bar");
    selectAssets(*w, {"E-102", "E-103"});
    w->cmd_Assign->click();
    QStringList updates;
    auto db = core::session().MainConnection;
    db->setBeforeStatement([&](const QString& sql) {
        if (sql.contains("update", Qt::CaseInsensitive)) updates << sql;
    });
    w->cmd_Save->click();
    db->setBeforeStatement(nullptr);
    EXPECT_TRUE(p.messages.empty());
    for (const char* n : {"E-102", "E-103"}) EXPECT_EQ(assetDatasheet(n).toString(), "Pressure gauge 0-10 bar") << n;
    // Both rows in one statement, which reads the list of rows once and
    // finds each asset (and its place in the user's view) by its key.
    ASSERT_EQ(updates.size(), 1);
    QVariantList binds;
    for (int i = 0; i < updates[0].count(QLatin1Char('?')); ++i) binds << QStringLiteral("X");
    const platform::RowSet plan = db->select("EXPLAIN QUERY PLAN " + updates[0], binds);
    QStringList lines;
    for (int r = 0; r < plan.rowCount(); ++r) lines << plan.text(r, "detail");
    for (const QString& line : lines)
        EXPECT_FALSE(line.startsWith("SCAN") && !line.startsWith("SCAN json_each"))
            << updates[0].toStdString() << "\n" << lines.join('\n').toStdString();
}

TEST_P(AssignmentTest, TheRightIsCheckedWhenTheWindowOpensAndAgainAtSave) {
    {
        ScriptedPrompter p;
        logOn("tech", "2", "EAST", false);
        frm_Assign_Datasheets::Show(nullptr);
        EXPECT_TRUE(p.dialogTitles.isEmpty());
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_EQ(p.messages[0].text, "You are not allowed to assign datasheets to assets.");
    }
    ScriptedPrompter p;
    logOn("super", "4", "ZV");
    auto w = open();
    selectAssets(*w, {"E-100"});
    w->cmd_UnAssign->click();
    core::session().CanUpdateI4241 = false;
    w->cmd_Save->click();
    EXPECT_EQ(assetDatasheet("E-100").toString(), "DMM 4-wire");
    EXPECT_EQ(p.messages.size(), 1u);
    EXPECT_TRUE(w->changed());
}

TEST(AssignmentSplitter, RangeFollowsTheGridWidths) {
    EXPECT_EQ(frm_Assign_Datasheets::splitterRange(80, 400, 400), std::make_pair(80, 720));
    EXPECT_EQ(frm_Assign_Datasheets::splitterRange(80, 100, 20), std::make_pair(80, 100));
}

// A filter bar's cell is a cell: entered by a click or Tab, what is typed
// replaces its text; F2 and a double-click that enters it put the caret
// after its text, and typing adds to it. The list follows the text.
TEST_P(AssignmentTest, KeysReplaceAFilterCellEnteredAndAddToOneOpenedToEdit) {
    logOn("super", "4", "ZV");
    enum class Enter { Click, Tab, F2, DoubleClick };
    const struct {
        Enter enter;
        const char* text;
    } cases[] = {{Enter::Click, "E"}, {Enter::Tab, "E"}, {Enter::F2, "E-10"}, {Enter::DoubleClick, "E-10"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.enter));
        auto w = open();
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        w->AssetFilter->click();
        QLineEdit* number = w->AssetGrid->filterCell(0);
        QLineEdit* before = w->AssetGrid->filterCell(4);
        number->setText("E-1");
        before->setFocus();
        switch (c.enter) {
        case Enter::Click: QTest::mouseClick(number, Qt::LeftButton, {}, QPoint(4, number->height() / 2)); break;
        case Enter::Tab:
            // Into the cell by the keys: Shift+Tab back to it from its neighbour.
            w->AssetGrid->filterCell(1)->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            break;
        case Enter::F2:
            number->setFocus();
            number->selectAll();
            QTest::keyClick(number, Qt::Key_F2);
            break;
        case Enter::DoubleClick:
            QTest::mouseClick(number, Qt::LeftButton, {}, QPoint(4, number->height() / 2));
            QTest::mouseDClick(number, Qt::LeftButton, {}, QPoint(4, number->height() / 2));
            break;
        }
        ASSERT_EQ(QApplication::focusWidget(), number);
        QTest::keyClick(number, c.text[0] == 'E' && c.enter >= Enter::F2 ? '0' : 'E');
        EXPECT_EQ(number->text(), c.text);
        EXPECT_EQ(w->assets()->rowCount() > 0, true);
        for (int r = 0; r < w->assets()->rowCount(); ++r)
            EXPECT_TRUE(w->assets()->value(r, 0).toString().startsWith(c.text)) << w->assets()->value(r, 0).toString().toStdString();
    }
}

// What a filter cell's key sets off raises an error: the real error window
// comes once the key has been handled, left each way; the cell keeps what
// was typed and the keys.
TEST_P(AssignmentTest, AnErrorAsAFilterCellIsTypedIntoShowsAfterTheKey) {
    logOn("super", "4", "ZV");
    for (const test::CloseBy how : test::kEveryWayOut) {
        SCOPED_TRACE(test::closeByName(how));
        auto w = open();
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        w->AssetFilter->click();
        QLineEdit* number = w->AssetGrid->filterCell(0);
        number->setFocus();
        const QMetaObject::Connection raise = QObject::connect(w->AssetGrid, &library::BatchGrid::filterEdited, w.get(), [] {
            core::ReportError(QStringLiteral("Test.AfterTheFilterKey"), 5, QStringLiteral("raised"), core::kOperationalError);
        });
        test::ModalCloser boxes(how);
        QTest::keyClick(number, 'E');
        EXPECT_TRUE(boxes.texts.isEmpty());
        ASSERT_TRUE(test::ModalCloser::waitFor([&] { return !boxes.texts.isEmpty() && !test::ModalCloser::boxUp(); }));
        QObject::disconnect(raise);
        EXPECT_FALSE(boxes.stuck());
        EXPECT_TRUE(boxes.texts[0].contains("Test.AfterTheFilterKey"));
        EXPECT_EQ(number->text(), "E");
        EXPECT_TRUE(w->isVisible());
        number->setFocus();
        QTest::keyClicks(number, "-10");
        EXPECT_EQ(number->text(), "E-10");
        ASSERT_GT(w->assets()->rowCount(), 0);
        for (const QString& n : column(w->assets(), 0)) EXPECT_TRUE(n.startsWith("E-10")) << n.toStdString();
    }
}

TSL_DB_TEST_SUITE(AssignmentTest);

} // namespace
