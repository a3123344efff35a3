/*
 * Runs the grid row chooser against a small table with a parameterised query, answers its dialog
 * by pressing OK, and checks three things: the chosen key, the delimited text of the chosen row,
 * and that the chooser's pending parameters were emptied by the load.
 */
#include "datasheet/ui/grid_chooser.h"

#include "core/state.h"
#include "db_fixture.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "qt_print.h"
#include "core/ui/row_chooser.h"

#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace tsl;

namespace {

// TEST_P together with the TSL_DB_TEST_SUITE line makes each test here run once per parameter of
// the DbTest fixture.
class GridChooserTest : public test::DbTest {};

TEST_P(GridChooserTest, BindsTheRequestsValuesAndReturnsTheChosenKey) {
    auto db = makeDatabase(Content::StandIn);
    ASSERT_TRUE(db);
    db->exec("CREATE TABLE zv.choose_me (k varchar(10), name varchar(40))");
    for (const auto& [k, n] : {std::pair{"A", "O'Brien"}, std::pair{"B", "Other"}})
        db->exec("INSERT INTO zv.choose_me VALUES (?, ?)", {QString(k), QString(n)});
    core::session().MainConnection = db;

    ds::ChooserRequest req;
    // Binding the name as a parameter keeps its apostrophe out of the SQL text, and only row A
    // matches it.
    req.sql = "select k, name from zv.choose_me where name = ?";
    req.params = {QString("O'Brien")};
    req.keyColumn = "k";
    req.caption = "Open Datasheet";
    platform::ScriptedPrompter p;
    // The scripted prompter calls this instead of showing the modal dialog. A row count of 1 shows
    // the filter reached the grid before OK is pressed.
    p.onDialog([](QDialog& d) {
        auto& w = static_cast<core::frmGrid_Selection&>(d);
        EXPECT_EQ(w.windowTitle(), "Open Datasheet");
        EXPECT_EQ(w.model()->rowCount(), 1);
        w.okButton()->click();
        return d.result();
    });
    const ds::ChooserResult r = ds::gridRowChooser()(req);
    EXPECT_EQ(r.SelectedKeys, "A");
    // SelectedRows holds each column of the chosen row followed by the delimiter, here k and then
    // name.
    EXPECT_EQ(r.SelectedRows, "A" + core::ListDelimiter() + "O'Brien" + core::ListDelimiter());
    // The values were consumed by the load.
    EXPECT_TRUE(core::chooser().CurrentParams.isEmpty());
    // The connection is dropped so later tests do not run against this database.
    core::session().MainConnection.reset();
}

TSL_DB_TEST_SUITE(GridChooserTest);

} // namespace
