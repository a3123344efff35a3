#include "core/ui/row_chooser.h"

#include "core/list_filter.h"
#include "core/list_rows.h"
#include "core/state.h"
#include "db_fixture.h"
#include "modal_closer.h"
#include "qt_print.h"
#include "platform/postgres_text_cells.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace tsl;
using platform::MsgAnswer;
using platform::ScriptedPrompter;
using core::ChooserRequest;
using core::ChooserResult;
using core::frmGrid_Selection;

namespace {

class GridSelectionTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        db = makeDatabase(Content::StandIn);
        ASSERT_TRUE(db);
        db->exec("CREATE TABLE zv.chooser_rows (id varchar(10), maker varchar(40), model varchar(40), note varchar(40))");
        const QList<QVariantList> rows = {
            {"K1", "Acme", "4500", "first"},
            {"K2", "Fluke", "8845A", QVariant()},
            {"K3", "Acton", "145", "third"},
            {"K4", "Keysight", "34465A", "fourth"},
        };
        for (const auto& r : rows) db->exec("INSERT INTO zv.chooser_rows VALUES (?, ?, ?, ?)", r);
        core::session().MainConnection = db;
        req = ChooserRequest{};
        req.sql = "select id, maker, model, note from zv.chooser_rows order by id";
        req.setColumnCaptions = false;
        req.translateCaptions = false;
        core::resetChooserSortDirection();
    }
    void TearDown() override {
        core::session().MainConnection.reset();
        db.reset();
        DbTest::TearDown();
    }

    // Opens the chooser, lets the driver act on it and returns exec()'s result.
    int run(std::function<void(frmGrid_Selection&)> driver, bool multi = false) {
        frmGrid_Selection w(req);
        w.setMultiSelect(multi);
        ScriptedPrompter p;
        p.onDialog([&](QDialog&) {
            driver(w);
            return w.result();
        });
        const int r = platform::prompter().exec(w);
        answer = w.answer();
        return r;
    }
    // The chosen keys and rows (empty when nothing was handed back).
    QString keys() const { return answer ? answer->SelectedKeys : QString(); }
    QString rows() const { return answer ? answer->SelectedRows : QString(); }

    static QString D() { return core::ListDelimiter(); }
    std::shared_ptr<platform::Database> db;
    ChooserRequest req;
    std::optional<ChooserResult> answer;
};

TEST_P(GridSelectionTest, SingleRowGivesEveryValueFollowedByDelimiterHiddenColumnsIncluded) {
    req.keyColumn = "id";
    req.hiddenColumns = QStringList{"note"};
    run([](frmGrid_Selection& w) {
        EXPECT_TRUE(w.grid()->isColumnHidden(3));
        QTest::keyClick(w.grid(), Qt::Key_Down);
        QTest::keyClick(w.grid(), Qt::Key_Return);
    });
    EXPECT_EQ(keys(), "K2");
    // A Null value gives the empty text; the result ends with the delimiter.
    EXPECT_EQ(rows(), "K2" + D() + "Fluke" + D() + "8845A" + D() + D());
    EXPECT_EQ(rows().split(D()).size(), 5);
}

TEST_P(GridSelectionTest, EmptyKeyColumnGivesRowsButNoKey) {
    run([](frmGrid_Selection& w) { w.okButton()->click(); });
    EXPECT_EQ(keys(), "");
    EXPECT_TRUE(rows().startsWith("K1" + D()));
}

TEST_P(GridSelectionTest, SeveralRowsEndEachRowWithCrLfOnlyWhenTwoOrMore) {
    req.keyColumn = "id";
    // Straight after opening the first row is marked.
    run([](frmGrid_Selection& w) { w.okButton()->click(); }, true);
    EXPECT_EQ(keys(), "K1");
    EXPECT_EQ(rows(), "K1" + D() + "Acme" + D() + "4500" + D() + "first");

    run([](frmGrid_Selection& w) {
        QTest::keyClick(w.grid(), Qt::Key_Down, Qt::ShiftModifier);
        w.okButton()->click();
    }, true);
    EXPECT_EQ(keys(), "K1" + D() + "K2");
    EXPECT_EQ(rows(), "K1" + D() + "Acme" + D() + "4500" + D() + "first\r\n" + "K2" + D() +
                                          "Fluke" + D() + "8845A" + D() + "\r\n");

    // Every mark removed: OK closes with nothing chosen.
    const int r = run([](frmGrid_Selection& w) {
        w.grid()->clearSelection();
        w.okButton()->click();
    }, true);
    EXPECT_EQ(r, QDialog::Accepted);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(keys(), "");
    EXPECT_EQ(rows(), "");
}

TEST_P(GridSelectionTest, CancelEscAndCloseBoxEmptyBothResults) {
    const std::vector<std::function<void(frmGrid_Selection&)>> ways = {
        [](frmGrid_Selection& w) { w.cancelButton()->click(); },
        [](frmGrid_Selection& w) { QTest::keyClick(w.grid(), Qt::Key_Escape); },
        [](frmGrid_Selection& w) { w.close(); },
    };
    for (const auto& way : ways) {
        req.keyColumn = "id";
        answer = ChooserResult{"old", "old"};
        const int r = run(way);
        EXPECT_EQ(r, QDialog::Rejected);
        EXPECT_FALSE(answer.has_value());
        EXPECT_EQ(keys(), "");
        EXPECT_EQ(rows(), "");
    }
}

TEST_P(GridSelectionTest, FilterByPrefixAndAnywhereAndOkIgnoredWhileOn) {
    req.keyColumn = "id";
    run([](frmGrid_Selection& w) {
        QTest::mouseClick(w.filterButton(), Qt::LeftButton);
        ASSERT_TRUE(w.filterOn());
        QTest::keyClicks(w.filterCell(1), "ac");
        EXPECT_EQ(w.model()->rowCount(), 2);   // Acme and Acton, case aside
        EXPECT_EQ(w.GetFilter(), "[maker] LIKE 'ac*'");
        w.filterCell(1)->clear();
        QTest::keyClicks(w.filterCell(2), "*45");
        EXPECT_EQ(w.model()->rowCount(), 3);   // 4500, 145, 34465A
        QTest::keyClicks(w.filterCell(1), "A");
        EXPECT_EQ(w.model()->rowCount(), 2);
        EXPECT_EQ(w.GetFilter(), "[maker] LIKE 'A*' AND [model] LIKE '*45*'");
        // OK does nothing while the filter is on.
        w.okButton()->click();
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(w.answer().has_value());
        // Switching the filter off empties the cells and shows every row.
        QTest::mouseClick(w.filterButton(), Qt::LeftButton);
        EXPECT_EQ(w.model()->rowCount(), 4);
        EXPECT_TRUE(w.filterCell(2)->text().isEmpty());
        w.okButton()->click();
    });
    EXPECT_EQ(keys(), "K1");
}

TEST_P(GridSelectionTest, BlankFilterAddsNoTermAndQuoteIsReportedKeepingFilter) {
    run([](frmGrid_Selection& w) {
        w.filterButton()->click();
        QTest::keyClicks(w.filterCell(1), "  ");
        EXPECT_EQ(w.GetFilter(), "");
        EXPECT_EQ(w.model()->rowCount(), 4);
        w.filterCell(1)->clear();
        QTest::keyClicks(w.filterCell(1), "K");
        EXPECT_EQ(w.model()->rowCount(), 1);
        ScriptedPrompter errors;   // the error window is answered by default
        QTest::keyClicks(w.filterCell(1), "'");
        EXPECT_EQ(errors.dialogTitles.size(), 1);
        EXPECT_EQ(w.model()->rowCount(), 1);
        w.cancelButton()->click();
    });
}

TEST_P(GridSelectionTest, SortDirectionAlternatesAcrossColumnsAndOpenings) {
    req.keyColumn = "id";
    run([](frmGrid_Selection& w) {
        w.Grid_HeadClick(1);   // ascending by maker
        EXPECT_EQ(w.model()->value(0, 1).toString(), "Acme");
        w.Grid_HeadClick(2);   // descending by model
        EXPECT_EQ(w.model()->value(0, 2).toString(), "8845A");
        w.cancelButton()->click();
    });
    run([](frmGrid_Selection& w) {
        w.grid()->horizontalHeader()->sectionClicked(0);   // ascending again
        EXPECT_EQ(w.model()->value(0, 0).toString(), "K1");
        w.Grid_HeadClick(0);                               // descending
        EXPECT_EQ(w.model()->value(0, 0).toString(), "K4");
        QTest::keyClick(w.grid(), Qt::Key_Return);
    });
    EXPECT_EQ(keys(), "K4");
}

TEST_P(GridSelectionTest, FailedStatementIsReportedAndWindowStillOpens) {
    req.sql = "select nothing from zv.no_such_table";
    req.hiddenColumns = QStringList{"x"};
    req.setColumnCaptions = true;
    ScriptedPrompter errors;
    frmGrid_Selection w(req);
    EXPECT_EQ(errors.dialogTitles.size(), 1);
    EXPECT_EQ(w.model()->rowCount(), 0);
    EXPECT_FALSE(w.answer().has_value());
}

// A row that fails as the engine reads it (the fourth: SQLite's JSON function
// over a text that is no JSON, PostgreSQL's cast of a text that is no number)
// is reported, and the list shows no row rather than the three before it.
TEST_P(GridSelectionTest, ARowThatFailsAsItIsReadIsReportedNotCutShort) {
    const QString bad = db->engine() == platform::Engine::SQLite
                            ? "json_extract(CASE WHEN id = 'K4' THEN '{bad' ELSE '1' END, '$')"
                            : "CAST(CASE WHEN id = 'K4' THEN 'x' ELSE '1' END AS integer)";
    req.sql = "select id, maker, " + bad + " as v from zv.chooser_rows";
    ScriptedPrompter errors;
    frmGrid_Selection w(req);
    EXPECT_EQ(errors.dialogTitles.size(), 1);
    EXPECT_EQ(w.model()->rowCount(), 0);
}

// A long list is read whole and in order whatever its texts' lengths: its
// first rows short, the later ones far longer, numbers and empty cells among
// them (a list's room is taken from its first rows where the engine says
// how many come).
TEST_P(GridSelectionTest, ALongListWhoseLaterTextsAreLongerIsReadWhole) {
    db->exec("CREATE TABLE zv.long_rows (n integer, t varchar(200))");
    auto tx = db->begin();
    for (int i = 0; i < 3000; ++i)
        db->exec("INSERT INTO zv.long_rows VALUES (?, ?)",
                 {i, i % 97 == 0 ? QVariant() : QVariant(QString(i < 600 ? 1 : 150, QChar(u'a' + i % 26)) + QString::number(i))});
    tx.commit();
    const QString sql = "select n, t from zv.long_rows order by n";
    const core::ListRows rows = core::ListRows::read(*db, sql);
    const platform::RowSet expected = db->select(sql);
    ASSERT_EQ(rows.rowCount(), 3000);
    for (int r = 0; r < expected.rowCount(); ++r) {
        ASSERT_EQ(rows.value(r, 0).toInt(), r);
        ASSERT_EQ(rows.isNull(r, 1), expected.value(r, 1).isNull()) << r;
        ASSERT_EQ(rows.textString(r, 1), expected.value(r, 1).toString()) << r;
    }
}

// Every kind of text column a list reads hands its cells over as the
// database layer reads them: the same characters (beyond ASCII, a byte-order
// mark, an empty text), nulls as nulls, a character(n) value without its
// filling blanks, a text that reads as a date shown and sorted as a date.
// On PostgreSQL the text columns are read from the client library's result
// itself, not one value at a time through the driver.
TEST_P(GridSelectionTest, EveryTextColumnIsReadAsTheDatabaseLayerReadsIt) {
    const bool pg = db->engine() == platform::Engine::PostgreSQL;
    db->exec(QString("CREATE TABLE zv.text_kinds (n integer, t text, v varchar(40), c char(12), ci %1)")
                 .arg(pg ? "citext" : "text COLLATE NOCASE"));
    const QStringList texts = {
        "Fluke",          QString(),      "",           "Ångström µΩ",  QString::fromUtf8("\xEF\xBB\xBFmark"),
        "漢字 テスト",    "Zeichen 😀 x", "  lead",     "2024-05-06",   "2024-05-06 13:45:10",
        "2024-13-45",     "1234-56",      "12.5",       "trail  ",
    };
    for (int i = 0; i < texts.size(); ++i) {
        const QVariant t = texts[i].isNull() ? QVariant() : QVariant(texts[i]);
        // character(12) keeps at most twelve characters.
        const QVariant c = texts[i].isNull() ? QVariant() : QVariant(texts[i].left(12));
        db->exec("INSERT INTO zv.text_kinds VALUES (?, ?, ?, ?, ?)", {i, t, t, c, t});
    }
    const QString sql = "select n, t, v, c, ci from zv.text_kinds order by n";
    if (pg) {
        QSqlQuery q = db->exec(sql);
        const platform::PostgresTextCells direct(q);
        EXPECT_FALSE(direct.has(0));
        for (int c = 1; c <= 4; ++c) EXPECT_TRUE(direct.has(c)) << c;
    }
    const core::ListRows rows = core::ListRows::read(*db, sql);
    ASSERT_EQ(rows.rowCount(), texts.size());
    for (int r = 0; r < texts.size(); ++r) {
        const QString& t = texts[r];
        for (int c = 1; c <= 4; ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << ", column " << c);
            EXPECT_EQ(rows.isNull(r, c), t.isNull());
            QString shown = c == 3 ? t.left(12) : t;
            // character(n) compares and hands back its value without the
            // blanks that fill it, on the embedded engine as written.
            if (c == 3 && pg) {
                while (shown.endsWith(' ')) shown.chop(1);
            }
            if (t == "2024-05-06") shown = core::listText(QDate(2024, 5, 6));
            if (t == "2024-05-06 13:45:10") shown = core::listText(QDateTime(QDate(2024, 5, 6), QTime(13, 45, 10)));
            if (c == 3 && t == "2024-05-06 13:45:10") shown = "2024-05-06 1";
            EXPECT_EQ(rows.textString(r, c), shown);
        }
    }
    // Dates sort as dates, not as their texts (the time of day after the day).
    const int day = int(texts.indexOf("2024-05-06")), stamp = int(texts.indexOf("2024-05-06 13:45:10"));
    EXPECT_LT(rows.compare(day, stamp, 1), 0);
    EXPECT_GT(rows.compare(stamp, day, 4), 0);
}

// Every kind of value a list reads, in every row, is what the database layer
// reads: whole numbers beyond a double's exactness, negative and fractional
// ones, texts beyond ASCII and beyond the basic plane, empty texts, bytes
// with a zero among them, nulls; on SQLite also one column holding each of
// them in turn. Shown, handed back and ordered alike. On SQLite the rows
// are read on a statement of the database layer's own, and a row that
// fails there fails the read with the engine's own error.
TEST_P(GridSelectionTest, EveryValueOfEveryRowIsReadAsTheDatabaseLayerReadsIt) {
    const bool pg = db->engine() == platform::Engine::PostgreSQL;
    test::createValueKinds(*db);
    const QString sql = "select n, i, r, t, b, x from zv.value_kinds order by n";
    const core::ListRows rows = core::ListRows::read(*db, sql);
    const core::ListRows expected = core::ListRows::fromRowSet(db->select(sql));
    ASSERT_EQ(rows.rowCount(), 12);
    ASSERT_EQ(rows.columnCount(), expected.columnCount());
    for (int r = 0; r < rows.rowCount(); ++r)
        for (int c = 0; c < rows.columnCount(); ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << ", column " << c);
            EXPECT_EQ(rows.isNull(r, c), expected.isNull(r, c));
            EXPECT_EQ(rows.value(r, c), expected.value(r, c));
            EXPECT_EQ(rows.value(r, c).typeId(), expected.value(r, c).typeId());   // a number as a number
            EXPECT_EQ(rows.textString(r, c), expected.textString(r, c));
            for (int other = 0; other < rows.rowCount(); ++other)
                EXPECT_EQ(rows.compare(r, other, c), expected.compare(r, other, c)) << "against row " << other;
        }
    // A row after the first that the engine cannot work out.
    const QString bad = pg ? "CAST(CASE WHEN n = 7 THEN 'x' ELSE '1' END AS integer)"
                           : "json_extract(CASE WHEN n = 7 THEN '{bad' ELSE '1' END, '$')";
    try {
        core::ListRows::read(*db, "select n, " + bad + " from zv.value_kinds order by n");
        ADD_FAILURE() << "the failing row was not reported";
    } catch (const platform::DbException& e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).contains(pg ? "invalid input syntax" : "malformed JSON"))
            << e.what();
    }
}

TEST_P(GridSelectionTest, CaptionsByTranslation) {
    req.setColumnCaptions = true;
    req.translateCaptions = true;
    frmGrid_Selection w(req);
    EXPECT_EQ(w.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "maker");
}

// The chooser behind a RowChooser: the request's values are bound, its
// caption shown, and the chosen key handed back.
TEST_P(GridSelectionTest, RowChooserBindsTheRequestsValuesAndReturnsTheChosenKey) {
    db->exec("CREATE TABLE zv.choose_me (k varchar(10), name varchar(40))");
    for (const auto& [k, n] : {std::pair{"A", "O'Brien"}, std::pair{"B", "Other"}})
        db->exec("INSERT INTO zv.choose_me VALUES (?, ?)", {QString(k), QString(n)});
    ChooserRequest r;
    r.sql = "select k, name from zv.choose_me where name = ?";
    r.params = {QString("O'Brien")};
    r.keyColumn = "k";
    r.caption = "Open Datasheet";
    ScriptedPrompter p;
    p.onDialog([](QDialog& d) {
        auto& w = static_cast<frmGrid_Selection&>(d);
        EXPECT_EQ(w.windowTitle(), "Open Datasheet");
        EXPECT_EQ(w.model()->rowCount(), 1);
        w.okButton()->click();
        return d.result();
    });
    const std::optional<ChooserResult> got = core::gridRowChooser()(r);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->SelectedKeys, "A");
    EXPECT_EQ(got->SelectedRows, "A" + D() + "O'Brien" + D());
    // Cancelled: no answer.
    p.onDialog([](QDialog& d) {
        static_cast<frmGrid_Selection&>(d).cancelButton()->click();
        return d.result();
    });
    EXPECT_FALSE(core::gridRowChooser()(r).has_value());
}

// Return on a row whose key cannot be read (a key column the list lacks):
// the failure shows in the real error window once the grid's key has been
// handled, left each way, and the chooser stays open, nothing chosen; the
// user goes on to Cancel. Tab passes the list of rows at once.
TEST_P(GridSelectionTest, AFailureOfReturnInTheListShowsAfterTheKeyAndTheChooserStays) {
    req.keyColumn = "serial";
    for (const test::CloseBy how : test::kEveryWayOut) {
        SCOPED_TRACE(test::closeByName(how));
        const int r = run([&](frmGrid_Selection& w) {
            QApplication::setActiveWindow(&w);
            w.grid()->setFocus();
            test::ModalCloser boxes(how);
            QTest::keyClick(w.grid(), Qt::Key_Down);
            QTest::keyClick(w.grid(), Qt::Key_Return);
            EXPECT_TRUE(boxes.texts.isEmpty());
            ASSERT_TRUE(test::ModalCloser::waitFor([&] { return !boxes.texts.isEmpty() && !test::ModalCloser::boxUp(); }));
            EXPECT_FALSE(boxes.stuck());
            EXPECT_TRUE(boxes.texts[0].contains("frmGrid_Selection.cmd_OK_Click"));
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(w.result(), 0);
            EXPECT_EQ(w.grid()->currentIndex().row(), 1);
            w.grid()->setFocus();
            QTest::keyClick(w.grid(), Qt::Key_Tab);
            EXPECT_NE(QApplication::focusWidget(), w.grid());
            w.cancelButton()->click();
        });
        EXPECT_EQ(r, QDialog::Rejected);
        EXPECT_FALSE(answer.has_value());
    }
}

TSL_DB_TEST_SUITE(GridSelectionTest);

} // namespace
