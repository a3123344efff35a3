// The view builder: its column list, the checks of OK, the SELECT it
// composes, and the dialog driven through its controls on both engines.
#include "viewer/builder.h"
#include "viewer/ui/frm_view_builder.h"

#include "qt_print.h"
#include "viewer/results.h"
#include "viewer_test_support.h"

#include "core/errors.h"
#include "modal_closer.h"

#include <QApplication>
#include <QMimeData>
#include <QCheckBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::viewer;

namespace {

// Builds the expected BuilderLine list from (text, tag, checked) triples, so each test can state a
// whole list on a few lines in the order given.
QList<BuilderLine> lines(std::initializer_list<std::tuple<const char*, const char*, bool>> l) {
    QList<BuilderLine> out;
    for (const auto& [text, tag, checked] : l) out << BuilderLine{QString(text), QString(tag), checked};
    return out;
}

TEST(ViewBuilderSqlTest, ComposesTheCheckedLinesWithAliasesInThePortableForm) {
    // Only checked lines reach the SELECT: fsc is unchecked and left out. A line whose text equals
    // its tag is named bare; a renamed line becomes "tag as \"text\"". The ctag value is the
    // literal 'xxx', which the dialog test later swaps for a real key before running it.
    EXPECT_EQ(composeBuilderSql(lines({{"test_step", "test_step", true},
                                       {"Description", "test_desc", true},
                                       {"fsc", "fsc", false},
                                       {"measurement", "measurement", true}})),
              "Select test_step, test_desc as \"Description\", measurement from zv.results where ctag = 'xxx' "
              "order by Row_num");
    // Relabelled in letter case only: the text, no alias; an empty text: an empty alias.
    EXPECT_EQ(composeBuilderSql(lines({{"FSC", "fsc", true}, {"", "test_desc", true}})),
              "Select FSC, test_desc as \"\" from zv.results where ctag = 'xxx' order by Row_num");
}

// The label holds a quote, a double quote, a comma and text that reads like SQL. It must survive
// being stored, read back and turned into a runnable statement without adding, dropping or
// reordering columns.
TEST(ViewBuilderSqlTest, AQuoteOrDoubleQuoteInALabelIsKeptAndChangesNothingElse) {
    const QString label = "Operator's \"note\", from zv.inventory --";
    const QString sql = composeBuilderSql(lines({{label.toUtf8().constData(), "test_desc", true}, {"fsc", "fsc", true}}));
    // The stored text is read back against the list of known results columns; a value here means
    // it was recognised as the builder's own form.
    const auto read = readBuilderForm(queryFromStore(storedQuery(sql)), {"test_desc", "fsc", "ctag", "row_num"});
    ASSERT_TRUE(read.has_value()) << sql.toStdString();
    ASSERT_EQ(read->size(), 2);
    EXPECT_EQ(read->at(0).heading, label);
    EXPECT_EQ(read->at(1).column, "fsc");
    // The runnable statement binds ctag as a placeholder and carries no alias. The label survives
    // only as the heading checked above.
    EXPECT_EQ(userViewStatement(*read).sql, "select test_desc, fsc from zv.results where ctag = ? order by row_num");
}

// Each case pins which problem wins when several apply. A blank or all-space name gives NoName
// even with a column checked. No column gives NoColumn even when the name is taken, as with "basic
// view". A taken name is matched without regard to case or surrounding spaces.
TEST(ViewBuilderSqlTest, OkChecksNameThenColumnsThenConflicts) {
    const QStringList existing = {"calibration results", "basic view"};
    const auto none = lines({{"fsc", "fsc", false}});
    const auto one = lines({{"fsc", "fsc", true}});
    struct Case {
        const char* name;
        bool column;
        BuilderProblem problem;
    };
    for (const Case& c : {Case{"   ", false, BuilderProblem::NoName}, Case{"", true, BuilderProblem::NoName},
                          Case{"Weekly", false, BuilderProblem::NoColumn},
                          Case{"basic view", false, BuilderProblem::NoColumn},
                          Case{" Basic View ", true, BuilderProblem::NameTaken},
                          Case{"CALIBRATION RESULTS", true, BuilderProblem::NameTaken},
                          Case{"Basic View 2", true, BuilderProblem::None}})
        EXPECT_EQ(checkBuilderEntries(c.name, c.column ? one : none, existing), c.problem) << c.name;
}

// A short results catalogue, in the order fill lays it out, for the model tests that need no
// database.
const QStringList kCatalogue = {"row_num", "test_step", "test_desc", "fsc", "meas_flag", "measurement"};

// Show Checked is keepChecked followed later by a fresh fill, and the list must survive the round
// trip.
TEST(BuilderColumnsTest, ShowCheckedOnThenOffPutsRelabelledLinesFirstThenTheCatalogueOnce) {
    BuilderColumns m;
    m.fill(kCatalogue);
    EXPECT_EQ(m.lines(), lines({{"row_num", "row_num", false},
                                {"test_step", "test_step", false},
                                {"test_desc", "test_desc", false},
                                {"fsc", "fsc", false},
                                {"meas_flag", "meas_flag", false},
                                {"measurement", "measurement", false}}));
    // Checks and renames go through setData with the roles a view would use, so the model's own
    // editing path is what is tested.
    m.setData(m.index(1), Qt::Checked, Qt::CheckStateRole);
    m.setData(m.index(2), Qt::Checked, Qt::CheckStateRole);
    m.setData(m.index(2), "Description", Qt::EditRole);
    // Leaves only the two checked lines, test_desc already under its new text.
    m.keepChecked();
    EXPECT_EQ(m.lines(), lines({{"test_step", "test_step", true}, {"Description", "test_desc", true}}));
    // Refilling puts the renamed line first. The catalogue follows with its own test_desc entry
    // dropped, so the tag appears once. test_step stays in catalogue order and keeps its check.
    m.fill(kCatalogue);
    EXPECT_EQ(m.lines(), lines({{"Description", "test_desc", true},
                                {"row_num", "row_num", false},
                                {"test_step", "test_step", true},
                                {"fsc", "fsc", false},
                                {"meas_flag", "meas_flag", false},
                                {"measurement", "measurement", false}}));
}

TEST(BuilderColumnsTest, ADroppedLineLandsAboveItsTargetChecked) {
    BuilderColumns m;
    m.fill(kCatalogue);
    // Moving index 1 above index 5: removing test_step leaves measurement at index 4, so test_step
    // is inserted at 4, and the moved line comes out checked.
    EXPECT_TRUE(m.moveAbove(1, 5));   // test_step onto measurement, further down
    QStringList texts;
    for (const BuilderLine& l : m.lines()) texts << l.text;
    EXPECT_EQ(texts, QStringList({"row_num", "test_desc", "fsc", "meas_flag", "test_step", "measurement"}));
    EXPECT_TRUE(m.lines()[4].checked);
    // A move onto itself, or to a target past the last index (5 of 6 lines), is refused and
    // returns false.
    EXPECT_FALSE(m.moveAbove(4, 4));   // onto itself
    EXPECT_FALSE(m.moveAbove(4, 6));   // below the last line
    // After a sort, a move still lands above its target and nothing sorts again.
    m.sortByText(false);
    EXPECT_EQ(m.lines().first().text, "test_step");
    // fsc moves from index 5 to the top, pushing test_step to index 1. This shows the sort is not
    // applied again after a move.
    EXPECT_TRUE(m.moveAbove(5, 0));    // fsc (last after the sort) to the top
    EXPECT_EQ(m.lines()[0].text, "fsc");
    EXPECT_EQ(m.lines()[1].text, "test_step");
    // A drop through the model's drag data does the same.
    QMimeData* data = m.mimeData({m.index(2)});
    const QString dragged = m.lines()[2].text;
    // A drop with row and column -1 on a valid line lands above that line. Here test_desc, index
    // 2, goes to the top.
    EXPECT_TRUE(m.dropMimeData(data, Qt::CopyAction, -1, -1, m.index(0)));
    EXPECT_EQ(m.lines()[0].text, dragged);
    // A drop on no line, an invalid parent, is refused.
    EXPECT_FALSE(m.dropMimeData(data, Qt::CopyAction, -1, -1, QModelIndex()));   // empty space
    delete data;
    // Find: the first line whose text begins with the text, without case.
    EXPECT_EQ(m.find("MEAS"), 4);
    EXPECT_EQ(m.lines()[4].text, "measurement");
    EXPECT_EQ(m.lines()[5].text, "meas_flag");
    EXPECT_EQ(m.find("zzz"), -1);
}

// ---------------------------------------------------------------------------
// The dialog

class ViewBuilderDialogTest : public test::ViewerDbTest {
protected:
    // Index of the first line whose shown text matches exactly, or -1. Renamed lines are found by
    // their new text, not their tag.
    static int row(frm_View_Builder& b, const QString& text) {
        const auto& l = b.columns()->lines();
        for (int r = 0; r < l.size(); ++r)
            if (l[r].text == text) return r;
        return -1;
    }
    // Ticks through the model rather than a click, so it works whatever is scrolled into view.
    static void check(frm_View_Builder& b, const QString& text) {
        b.columns()->setData(b.columns()->index(row(b, text)), Qt::Checked, Qt::CheckStateRole);
    }
    // F2 on the line, the new text, Enter.
    static void relabel(frm_View_Builder& b, const QString& from, const QString& to) {
        // Focus and the current index must be on the line before F2 will open its editor.
        b.Full_ListView->setFocus();
        b.Full_ListView->setCurrentIndex(b.columns()->index(row(b, from)));
        QTest::keyClick(b.Full_ListView, Qt::Key_F2);
        auto* editor = b.Full_ListView->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        // Selecting all first makes the typed text replace the old text instead of adding to it.
        editor->selectAll();
        QTest::keyClicks(editor, to);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();   // the edit is committed from the event queue
    }
};

TEST_P(ViewBuilderDialogTest, ThePartsExampleGivesItsViewWhichRunsOnTheEngine) {
    // The callback runs when ask shows the dialog modally. Its return value is what the modal run
    // gives back.
    prompter.onDialog([](QDialog& d) {
        auto& b = static_cast<frm_View_Builder&>(d);
        EXPECT_EQ(b.windowTitle(), "View Builder...");
        EXPECT_TRUE(b.chkPublicUse->isChecked());
        // Lines start in the database catalogue's order, with nothing ticked, so the first line is
        // the resseq column.
        EXPECT_EQ(b.columns()->lines().first().tag, "resseq");   // the catalogue's order
        EXPECT_TRUE(std::none_of(b.columns()->lines().begin(), b.columns()->lines().end(),
                                 [](const BuilderLine& l) { return l.checked; }));
        // The spaces are typed on purpose. The result keeps the name exactly as typed, while the
        // conflict check ignores them.
        QTest::keyClicks(b.tb_ViewName, " Weekly ");
        check(b, "test_step");
        check(b, "test_desc");
        check(b, "measurement");
        relabel(b, "test_desc", "Description");
        b.OKButton->click();
        return d.result();
    });
    // The list passed in is the existing view names that OK checks a new name against.
    const auto r = frm_View_Builder::ask({"calibration results", "basic view"});
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_TRUE(r->dirty);
    EXPECT_FALSE(r->saved);
    EXPECT_EQ(r->owner, "admin");
    EXPECT_TRUE(r->isPublic);
    EXPECT_EQ(r->name, " Weekly ");   // as typed
    EXPECT_EQ(r->sql, "Select test_step, test_desc as \"Description\", measurement from zv.results "
                      "where ctag = 'xxx' order by Row_num");

    // It runs: through the viewer, and as it stands with a key written in.
    const QString ctag = db->scalar("select ctag from zv.calibration where mtag = 'ME100' and C2339 = 1").toString();
    ResultsLoader loader;
    // The viewer run passes the ctag separately, and the alias becomes the column heading.
    const ResultsOutcome out = loader.load("ME100", ctag, r->sql, false);
    ASSERT_EQ(out.kind, ResultsOutcome::Rows);
    EXPECT_EQ(out.headings, QStringList({"test_step", "Description", "measurement"}));
    EXPECT_EQ(out.rows.rowCount(), 3);
    // Writing the key over the 'xxx' literal shows the composed SQL runs directly on the engine,
    // alias included.
    QString literal = r->sql;
    literal.replace("'xxx'", "'" + ctag + "'");
    const platform::RowSet raw = db->select(literal);
    EXPECT_EQ(raw.rowCount(), 3);
    EXPECT_EQ(raw.columns().at(1), "Description");
}

// Each refused OK adds one message and leaves the result empty, so the dialog stays open for the
// next try. The three refusals come in the order name, columns, conflict.
TEST_P(ViewBuilderDialogTest, OkRefusesABlankNameNoColumnAndATakenName) {
    prompter.onDialog([this](QDialog& d) {
        auto& b = static_cast<frm_View_Builder&>(d);
        b.tb_ViewName->setText("   ");
        b.OKButton->click();
        // The blank-name refusal has its own title, distinct from the other two.
        EXPECT_EQ(prompter.messages.back().text, "Please enter a view name");
        EXPECT_EQ(prompter.messages.back().title, "Tessaly");
        b.tb_ViewName->setText("Weekly");
        b.OKButton->click();
        EXPECT_EQ(prompter.messages.back().text, "One or more results columns must be selected.");
        EXPECT_EQ(prompter.messages.back().title, "Notice:");
        check(b, "fsc");
        b.tb_ViewName->setText(" Basic View ");
        b.OKButton->click();
        EXPECT_EQ(prompter.messages.back().text, "The View name conflicts with an existing name");
        EXPECT_EQ(prompter.messages.size(), 3u);
        EXPECT_FALSE(b.result().has_value());
        // Unticking public use before the final OK shows the result's isPublic follows the box.
        b.chkPublicUse->click();
        b.tb_ViewName->setText("Basic View 2");
        b.OKButton->click();
        return d.result();
    });
    const auto r = frm_View_Builder::ask({"calibration results", "basic view"});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->name, "Basic View 2");
    EXPECT_FALSE(r->isPublic);
    EXPECT_EQ(r->sql, "Select fsc from zv.results where ctag = 'xxx' order by Row_num");
    // Cancel gives nothing.
    prompter.onDialog([](QDialog& d) {
        static_cast<frm_View_Builder&>(d).CancelButton->click();
        return d.result();
    });
    EXPECT_FALSE(frm_View_Builder::ask({}).has_value());
}

TEST_P(ViewBuilderDialogTest, ShowCheckedAndFindWorkOnTheListAndTheSearchIsRemembered) {
    // The remembered search text is static and shared by every builder, so it is cleared to keep
    // earlier tests from leaking into this one.
    frm_View_Builder::LastSearchText().clear();
    frm_View_Builder b({});
    check(b, "test_step");
    check(b, "fsc");
    relabel(b, "test_desc", "Description");
    // The renamed line is ticked by its new text, which is the only text row can match now.
    check(b, "Description");
    b.chk_ShowChecked->click();
    QStringList texts;
    for (const BuilderLine& l : b.columns()->lines()) texts << l.text;
    EXPECT_EQ(texts, QStringList({"test_step", "Description", "fsc"}));
    // Index 2 of the filtered list is fsc. It is unticked while only checked lines are shown.
    b.columns()->setData(b.columns()->index(2), Qt::Unchecked, Qt::CheckStateRole);
    b.chk_ShowChecked->click();
    const auto& l = b.columns()->lines();
    EXPECT_EQ(l.first(), (BuilderLine{"Description", "test_desc", true}));
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const BuilderLine& x) { return x.tag == "test_desc"; }), 1);
    // Turning Show Checked off restores the full catalogue plus nothing more: the renamed line
    // replaces its catalogue entry.
    EXPECT_EQ(l.size(), db->columns("results").size());
    EXPECT_TRUE(l[row(b, "test_step")].checked);
    EXPECT_FALSE(l[row(b, "fsc")].checked);
    // Index 1 is resseq because the renamed line went first and the catalogue follows from its
    // start.
    EXPECT_EQ(l[1].tag, "resseq");

    // Queues an answer for the Search input box. The box must propose the text last searched for,
    // and the answer then types the new one.
    auto search = [&](const QString& proposed, const QString& text) {
        prompter.onDialog([proposed, text](QDialog& d) {
            auto& box = static_cast<QInputDialog&>(d);
            EXPECT_EQ(box.windowTitle(), "Search");
            EXPECT_EQ(box.textValue(), proposed);
            box.setTextValue(text);
            return int(QDialog::Accepted);
        });
    };
    search("", "MEAS");
    b.mnuFind_Click();
    ASSERT_TRUE(b.Full_ListView->selectionModel()->hasSelection());
    // In catalogue order meas_flag comes before measurement, so this time it is the line found.
    EXPECT_EQ(b.Full_ListView->selectionModel()->selectedIndexes().first().data().toString(), "meas_flag");
    search("MEAS", "zzz");
    b.mnuFind_Click();
    ASSERT_FALSE(prompter.messages.empty());
    // A failed search still becomes the remembered text.
    EXPECT_EQ(prompter.messages.back().text, "Cannot find 'zzz'");
    EXPECT_EQ(frm_View_Builder::LastSearchText(), "zzz");
    frm_View_Builder again({});
    search("zzz", "");
    // A new dialog proposes the remembered "zzz". An empty answer leaves the remembered text as it
    // was.
    again.mnuFind_Click();
    EXPECT_EQ(frm_View_Builder::LastSearchText(), "zzz");
}

// Find (the list's menu, opened with the right button on a line) makes the
// line it finds the current one: Space then ticks that line, not the one
// the right button was pressed on, now scrolled out of sight.
TEST_P(ViewBuilderDialogTest, AfterFindSpaceTicksTheLineFoundNotTheOneRightClicked) {
    frm_View_Builder::LastSearchText().clear();
    frm_View_Builder b({});
    // A 300-pixel height keeps the list short enough that a line far down is out of sight while
    // the top is shown.
    b.resize(b.width(), 300);
    b.show();
    QApplication::setActiveWindow(&b);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&b));
    QTreeView* list = b.Full_ListView;
    const auto& lines = b.columns()->lines();
    ASSERT_GT(lines.size(), 20);
    const QString wanted = lines.last().text;
    const int found = b.columns()->find(wanted);
    // The found line sits well below the first, so showing it must scroll the first line away.
    ASSERT_GT(found, 15);

    // The right button on the first line: it becomes current, and the menu opens.
    list->scrollToTop();
    const QModelIndex first = b.columns()->index(0);
    // The click point is the first line's centre in dialog coordinates, because the click is sent
    // to the window, not the viewport.
    const QPoint at = list->viewport()->mapTo(&b, list->visualRect(first).center());
    QTest::mouseClick(b.windowHandle(), Qt::RightButton, {}, at);
    ASSERT_EQ(list->currentIndex(), first);
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_EQ(menu, b.mnuPopup);
    // Find, the menu's first item, by the keys.
    prompter.onDialog([&](QDialog& d) {
        static_cast<QInputDialog&>(d).setTextValue(wanted);
        return int(QDialog::Accepted);
    });
    // Down then Return picks the menu's first item.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 2000));
    // The queued answer must have been used, which shows Find really opened its box.
    ASSERT_TRUE(prompter.exhausted()) << "Find asked nothing";
    EXPECT_EQ(list->currentIndex().row(), found);
    EXPECT_FALSE(list->viewport()->rect().intersects(list->visualRect(first))) << "the first line is still in sight";
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(b.columns()->index(found))));

    // Space goes to whatever holds focus. The test expects it to tick the found, current line.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(lines[found].checked) << "Space did not tick the line found";
    EXPECT_FALSE(lines[0].checked) << "Space ticked the line last right-clicked";
}

// A line's name is typed over by a key on the line reached by a click or an
// arrow; F2 and a double-click edit it, the caret after it. OK makes the
// view of what the lines showed.
TEST_P(ViewBuilderDialogTest, KeysReplaceALineReachedAndAddToOneOpenedToEdit) {
    // Click and Arrow only make the line current, so a key types over its text ("D"). F2 and a
    // double-click open the editor with the caret at the end, so the key is appended
    // ("test_descD").
    enum class Enter { Click, Arrow, F2, DoubleClick };
    const struct {
        Enter enter;
        const char* shown;
    } cases[] = {{Enter::Click, "D"}, {Enter::Arrow, "D"}, {Enter::F2, "test_descD"}, {Enter::DoubleClick, "test_descD"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.enter));
        // A fresh dialog for each case, so one case's rename cannot affect the next.
        frm_View_Builder b({});
        b.show();
        QApplication::setActiveWindow(&b);
        QTreeView* list = b.Full_ListView;
        const int r = row(b, "test_desc");
        // The line must not be the first, because the Arrow case starts on the line above it.
        ASSERT_GT(r, 0);
        const QModelIndex line = b.columns()->index(r);
        list->scrollTo(line);
        list->setFocus();
        switch (c.enter) {
        case Enter::Click:
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(line).center());
            break;
        case Enter::Arrow:
            list->setCurrentIndex(b.columns()->index(r - 1));
            QTest::keyClick(list, Qt::Key_Down);
            break;
        case Enter::F2:
            list->setCurrentIndex(line);
            QTest::keyClick(list, Qt::Key_F2);
            break;
        case Enter::DoubleClick:
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(line).center());
            // A click first makes the line current. The double-click then opens its editor.
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(line).center());
            break;
        }
        ASSERT_EQ(list->currentIndex(), line);
        auto* open = list->findChild<QLineEdit*>();
        // Without an open editor the key goes to the list, which must open one holding it.
        // Otherwise the open editor gets it.
        QTest::keyClick(open ? static_cast<QWidget*>(open) : list, 'D');
        open = list->findChild<QLineEdit*>();
        ASSERT_TRUE(open);
        EXPECT_EQ(open->text(), c.shown);
        QTest::keyClick(open, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(b.columns()->lines()[r].text, c.shown);
        // Ticked by the new text, so the SQL shows the rename as its alias.
        check(b, c.shown);
        b.tb_ViewName->setText("Weekly");
        b.OKButton->click();
        ASSERT_TRUE(b.result().has_value());
        EXPECT_EQ(b.result()->sql, QStringLiteral("Select test_desc as \"%1\" from zv.results where ctag = 'xxx' "
                                                  "order by Row_num").arg(c.shown));
        EXPECT_TRUE(prompter.messages.empty());
    }
}

// What a line's renaming raises as it is written comes in the real error
// window after the commit, left each way; the builder goes on with the name.
TEST_P(ViewBuilderDialogTest, AnErrorRaisedAsALineIsRenamedShowsAfterTheCommit) {
    // Each way of closing the error box is tried with a fresh dialog.
    for (const test::CloseBy how : test::kEveryWayOut) {
        SCOPED_TRACE(test::closeByName(how));
        frm_View_Builder b({});
        b.show();
        QApplication::setActiveWindow(&b);
        // Every commit of the rename raises an error through the application's error reporting.
        QObject::connect(b.columns(), &QAbstractItemModel::dataChanged, &b, [] {
            core::ReportError(QStringLiteral("Test.AfterTheRename"), 5, QStringLiteral("raised"), core::kOperationalError);
        });
        test::ModalCloser boxes(how);
        bool editorOpenWhenShown = true;
        // Records whether any line editor is still visible when the box appears. A closed editor
        // may linger hidden until deleted, so only visibility counts.
        boxes.shown = [&](QDialog&) {
            // A closed editor waits for its deletion, hidden.
            editorOpenWhenShown = false;
            for (const QLineEdit* e : b.Full_ListView->findChildren<QLineEdit*>())
                editorOpenWhenShown = editorOpenWhenShown || e->isVisible();
        };
        const int r = row(b, "test_desc");
        b.Full_ListView->setFocus();
        b.Full_ListView->setCurrentIndex(b.columns()->index(r));
        QTest::keyClick(b.Full_ListView, Qt::Key_F2);
        auto* editor = b.Full_ListView->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, " (V)");
        QTest::keyClick(editor, Qt::Key_Return);
        // Right after Return no box has shown yet: the error comes later, from the event queue.
        EXPECT_TRUE(boxes.texts.isEmpty());
        // Waits until a box has been seen and none is up any more.
        ASSERT_TRUE(test::ModalCloser::waitFor([&] { return !boxes.texts.isEmpty() && !test::ModalCloser::boxUp(); }));
        EXPECT_FALSE(boxes.stuck());
        EXPECT_TRUE(boxes.texts[0].contains("Test.AfterTheRename"));
        EXPECT_FALSE(editorOpenWhenShown);
        // The rename stays committed, and the dialog is still open, whichever way the box was
        // left.
        EXPECT_EQ(b.columns()->lines()[r].text, "test_desc (V)");
        EXPECT_TRUE(b.isVisible());
    }
}

// The TEST_P dialog tests above run only through the suite registered here.
TSL_DB_TEST_SUITE(ViewBuilderDialogTest);

} // namespace
