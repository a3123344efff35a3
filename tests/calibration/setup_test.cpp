// The Setup tab's logic on both engines with the demo data: units under
// test typed and chosen, the default-datasheet rule and its conflicts, the
// datasheet picked and stored as every unit's default, and the standards
// typed, chosen and taken from the last calibration, each within the user's
// segregation.
#include "cal_support.h"
#include "calibration/setup.h"
#include "calibration/std_rules.h"
#include "core/dates.h"
#include "dialog_check.h"

#include <QDate>
#include <map>

using namespace tsl;
using namespace tsl::cal;
using platform::MsgAnswer;

namespace {

// What the Setup asked of its window.
class RecordingView : public SetupView {
public:
    void warning(SetupBox box, const QString& message) override { warnings.push_back({box, message}); }
    void setBoxText(SetupBox box, const QString& text) override { boxes[box] = text; }
    QString boxText(SetupBox box) const override {
        auto it = boxes.find(box);
        return it == boxes.end() ? QString() : it->second;
    }
    void setCommandEnabled(SetupCommand command, bool enabled) override { commands[command] = enabled; }
    void clearWorksheetUnits() override { ++worksheetCleared; }
    void forgetLoadedDatasheet() override { ++datasheetForgotten; }
    void flashUpdateButton(bool stored) override { flashes.push_back(stored); }

    bool enabled(SetupCommand c) const {
        auto it = commands.find(c);
        return it != commands.end() && it->second;
    }
    QStringList messages(SetupBox box) const {
        QStringList l;
        for (const auto& [b, m] : warnings)
            if (b == box) l << m;
        return l;
    }

    std::vector<std::pair<SetupBox, QString>> warnings;
    std::map<SetupBox, QString> boxes;
    std::map<SetupCommand, bool> commands;
    int worksheetCleared = 0;
    int datasheetForgotten = 0;
    std::vector<bool> flashes;
};

class SetupTest : public test::CalibrationDbTest {
protected:
    void SetUp() override {
        test::CalibrationDbTest::SetUp();
        if (IsSkipped()) return;
        setup.setView(&view);
        // The chooser answers with the rows its statement lists whose keys
        // the test picks (all rows when none are named).
        setup.setRowChooser([this](const core::ChooserRequest& req) -> std::optional<core::ChooserResult> {
            requests.push_back(req);
            lastRows = core::session().MainConnection->select(req.sql, req.params);
            if (cancelChooser) return std::nullopt;
            return pick(lastRows, req);
        });
    }
    void TearDown() override {
        setup.setView(nullptr);
        test::CalibrationDbTest::TearDown();
    }

    std::optional<core::ChooserResult> pick(const platform::RowSet& rows, const core::ChooserRequest& req) {
        const QString D = core::ListDelimiter();
        QStringList keys, lines;
        const int key = rows.indexOf(req.keyColumn);
        for (int r = 0; r < rows.rowCount(); ++r) {
            const QString k = rows.value(r, key).toString();
            if (!picks.isEmpty() && !picks.contains(k, Qt::CaseInsensitive)) continue;
            QStringList fields;
            for (int c = 0; c < rows.columnCount(); ++c) {
                const QVariant v = rows.value(r, c);
                fields << (v.isNull() ? QString() : v.toString());
            }
            keys << k;
            lines << fields.join(D) + (req.multiSelect ? QString() : D);
        }
        if (keys.isEmpty()) return core::ChooserResult{};
        core::ChooserResult res;
        res.SelectedKeys = keys.join(D);
        res.SelectedRows = lines.size() > 1 ? lines.join("\r\n") + "\r\n" : lines.first();
        return res;
    }
    QStringList column(const platform::RowSet& rows, const QString& name) const {
        QStringList l;
        const int c = rows.indexOf(name);
        for (int r = 0; r < rows.rowCount(); ++r) l << rows.value(r, c).toString();
        return l;
    }
    QStringList procedures() const {
        QStringList l;
        for (const UnitItem& u : setup.units()) l << u.procedure;
        return l;
    }

    cal::Setup setup;
    RecordingView view;
    platform::ScriptedPrompter prompter;
    std::vector<core::ChooserRequest> requests;
    platform::RowSet lastRows;
    QStringList picks;
    bool cancelChooser = false;
};

// ---- Units under test ------------------------------------------------------

TEST_P(SetupTest, TypedUnitsSkipBlankPiecesAndShowTheStoredNumber) {
    ASSERT_TRUE(logOn("tech"));
    storeDatasheet("DMM 4-wire");
    setup.cmd_Enter_Click(" e-100, ,E-102 ");
    EXPECT_EQ(setup.unitAssets(), QStringList({"E-100", "E-102"}));
    EXPECT_TRUE(view.warnings.empty());
    const UnitItem& u = setup.units().front();
    EXPECT_EQ(u.manufacturer, "Fluke");
    EXPECT_EQ(u.model, "87V");
    EXPECT_EQ(u.serialNumber, "E87-100");
    EXPECT_EQ(u.mtag, "ME100");
    EXPECT_EQ(procedures(), QStringList({"DMM 4-wire", ""}));
    EXPECT_EQ(setup.datasheet().name, "DMM 4-wire");
    EXPECT_FALSE(setup.datasheet().conflict);
    EXPECT_TRUE(view.enabled(SetupCommand::ClearUUT));
    EXPECT_TRUE(view.enabled(SetupCommand::SelectDS));
    EXPECT_TRUE(view.enabled(SetupCommand::Last));
    EXPECT_EQ(view.boxText(SetupBox::AssetNumber), "");
    EXPECT_EQ(setup.UUT_List(), "'E-100'" + core::ListDelimiter() + "'E-102'");

    // "a1" while A1 is listed.
    view.setBoxText(SetupBox::AssetNumber, "e-100");
    setup.cmd_Enter_Click("e-100");
    ASSERT_EQ(view.warnings.size(), 1u);
    EXPECT_EQ(view.warnings.back().second, "Asset  \"e-100\" already selected as a UUT");
    EXPECT_EQ(view.boxText(SetupBox::AssetNumber), "e-100");
    EXPECT_EQ(setup.units().size(), 2u);
}

TEST_P(SetupTest, TypedEntryStopsAtTheFirstRefusal) {
    ASSERT_TRUE(logOn("tech"));
    view.commands.clear();
    view.setBoxText(SetupBox::AssetNumber, "E-100,XX,E-101");
    setup.cmd_Enter_Click("E-100,XX,E-101");
    EXPECT_EQ(setup.unitAssets(), QStringList({"E-100"}));
    ASSERT_EQ(view.warnings.size(), 1u);
    EXPECT_EQ(view.warnings.back().second, "Asset \"XX\" cannot be located");
    EXPECT_EQ(view.boxText(SetupBox::AssetNumber), "XX");
    EXPECT_FALSE(view.enabled(SetupCommand::ClearUUT));

    // The same number twice in one entry.
    setup.clearUnits();
    view.warnings.clear();
    setup.cmd_Enter_Click("E-101,E-101");
    EXPECT_EQ(setup.unitAssets(), QStringList({"E-101"}));
    EXPECT_EQ(view.messages(SetupBox::AssetNumber), QStringList({"Asset  \"E-101\" already selected as a UUT"}));

    // A listed standard is no unit.
    StandardItem s;
    s.assetNumber = "STD-001";
    setup.addStandard(s);
    view.warnings.clear();
    setup.cmd_Enter_Click("std-001");
    EXPECT_EQ(view.messages(SetupBox::AssetNumber), QStringList({"Asset  \"std-001\" is being used as a Standard"}));

    // An empty box: nothing happens.
    view.warnings.clear();
    setup.cmd_Enter_Click("   ");
    EXPECT_TRUE(view.warnings.empty());
}

TEST_P(SetupTest, AUnitOfAnotherSegregationIsRefusedTypedAndNeverOffered) {
    ASSERT_TRUE(logOn("tech"));
    // First piece: the box shows the whole typed text again.
    view.setBoxText(SetupBox::AssetNumber, "W-200");
    setup.cmd_Enter_Click("W-200");
    EXPECT_EQ(view.messages(SetupBox::AssetNumber), QStringList({"Non-permitted segregate."}));
    EXPECT_EQ(view.boxText(SetupBox::AssetNumber), "W-200");
    EXPECT_TRUE(setup.units().empty());
    // After an accepted piece the box was emptied.
    view.setBoxText(SetupBox::AssetNumber, "E-100, X-900");
    setup.cmd_Enter_Click("E-100, X-900");
    EXPECT_EQ(setup.unitAssets(), QStringList({"E-100"}));
    EXPECT_EQ(view.boxText(SetupBox::AssetNumber), "");
    // The chooser lists the user's inventory only, without listed units.
    setup.cmd_AddUUT_Click();
    ASSERT_EQ(requests.size(), 1u);
    const QStringList offered = column(lastRows, "I4201");
    EXPECT_EQ(offered, QStringList({"E-101", "E-102", "E-103", "E-104", "STD-001", "STD-002", "STD-003", "STD-004",
                                    "STD-005"}));
    EXPECT_TRUE(requests.back().multiSelect);
    EXPECT_EQ(requests.back().hiddenColumns, QStringList({"I4241", "mtag"}));
    // The owner account sees every asset.
    ASSERT_TRUE(logOn("zv"));
    cal::Setup all;
    RecordingView v2;
    all.setView(&v2);
    all.cmd_Enter_Click("W-200");
    EXPECT_EQ(all.unitAssets(), QStringList({"W-200"}));
}

TEST_P(SetupTest, DefaultDatasheetsMarkConflictsButNotLetterCase) {
    ASSERT_TRUE(logOn("tech"));
    storeDatasheet("DMM 4-wire");
    storeDatasheet("Pressure gauge 0-10 bar");
    storeDatasheet("DS1");
    storeDatasheet("Waiting", "1.0", test::meterSteps(), false);
    // Two units with different default datasheets.
    setup.cmd_Enter_Click("E-100,E-104");
    EXPECT_EQ(setup.datasheet().name, "DMM 4-wire");
    EXPECT_TRUE(setup.datasheet().conflict);
    EXPECT_EQ(procedures(), QStringList({"DMM 4-wire", "Pressure gauge 0-10 bar"}));

    // DS1 and ds1 are one datasheet.
    owner->exec("UPDATE zv.inventory SET I4241 = 'DS1' WHERE I4201 = 'E-101'");
    owner->exec("UPDATE zv.inventory SET I4241 = 'ds1' WHERE I4201 = 'E-102'");
    cal::Setup same;
    same.setView(&view);
    same.cmd_Enter_Click("E-101,E-102");
    EXPECT_EQ(same.datasheet().name, "DS1");
    EXPECT_FALSE(same.datasheet().conflict);

    // A missing datasheet empties the label; an unapproved one leaves it.
    owner->exec("UPDATE zv.inventory SET I4241 = 'X' WHERE I4201 = 'E-102'");
    owner->exec("UPDATE zv.inventory SET I4241 = 'Waiting' WHERE I4201 = 'E-103'");
    cal::Setup marks;
    marks.setView(&view);
    marks.cmd_Enter_Click("E-101,E-103");
    EXPECT_EQ(marks.datasheet().name, "DS1");
    marks.cmd_Enter_Click("E-102");
    EXPECT_EQ(marks.datasheet().name, "");
    QStringList p;
    for (const UnitItem& u : marks.units()) p << u.procedure;
    EXPECT_EQ(p, QStringList({"DS1", "Unapproved - Waiting", "Missing - X"}));
    // In another language the marks are its own; the names stay.
    test::switchTo(test::kLanguages[4]);
    cal::Setup german;
    german.setView(&view);
    german.cmd_Enter_Click("E-103,E-102");
    p.clear();
    for (const UnitItem& u : german.units()) p << u.procedure;
    EXPECT_EQ(p, QStringList({"Nicht freigegeben - Waiting", "Fehlt - X"}));
    test::switchTo(test::kLanguages[0]);
}

TEST_P(SetupTest, ChosenUnitsWithDifferentDatasheetsLeaveTheLabelEmpty) {
    ASSERT_TRUE(logOn("tech"));
    storeDatasheet("DMM 4-wire");
    storeDatasheet("Pressure gauge 0-10 bar");
    picks = {"E-100", "E-104"};
    setup.cmd_AddUUT_Click();
    EXPECT_EQ(setup.unitAssets(), QStringList({"E-100", "E-104"}));
    EXPECT_EQ(setup.units().front().serialNumber, "E87-100");
    EXPECT_EQ(setup.units().front().mtag, "ME100");
    EXPECT_EQ(setup.datasheet().name, "");
    EXPECT_TRUE(setup.datasheet().conflict);
    EXPECT_TRUE(view.enabled(SetupCommand::ClearUUT));
    // One more pick of a unit with a missing datasheet.
    owner->exec("UPDATE zv.inventory SET I4241 = 'Gone' WHERE I4201 = 'E-101'");
    picks = {"E-101"};
    setup.cmd_AddUUT_Click();
    EXPECT_EQ(setup.units().back().procedure, "(missing or wrong type) Gone");
    // Cancelled: the list stays, the box is emptied.
    cancelChooser = true;
    view.setBoxText(SetupBox::AssetNumber, "half typed");
    setup.cmd_AddUUT_Click();
    EXPECT_EQ(setup.units().size(), 3u);
    EXPECT_EQ(view.boxText(SetupBox::AssetNumber), "");
}

TEST_P(SetupTest, ClearAndDeleteUnits) {
    ASSERT_TRUE(logOn("tech"));
    storeDatasheet("DMM 4-wire");
    setup.cmd_Enter_Click("E-100,E-101,E-102");
    // Delete: Cancel keeps the unit, the worksheet's unit columns go anyway.
    prompter.answer(MsgAnswer::Cancel);
    setup.deleteUnit(1);
    EXPECT_EQ(prompter.messages.back().text, "Delete item E-101 from list?");
    EXPECT_EQ(setup.units().size(), 3u);
    EXPECT_EQ(view.worksheetCleared, 1);
    prompter.answer(MsgAnswer::OK);
    setup.deleteUnit(1);
    EXPECT_EQ(setup.unitAssets(), QStringList({"E-100", "E-102"}));
    // Clear: Cancel changes nothing.
    prompter.answer(MsgAnswer::Cancel);
    setup.cmd_ClearUUT_Click();
    EXPECT_EQ(prompter.messages.back().text, "Really clear UUT list?");
    EXPECT_EQ(prompter.messages.back().defaultButton, 1);
    EXPECT_EQ(setup.units().size(), 2u);
    prompter.answer(MsgAnswer::OK);
    setup.cmd_ClearUUT_Click();
    EXPECT_TRUE(setup.units().empty());
    EXPECT_EQ(setup.datasheet().name, "");
    EXPECT_FALSE(setup.datasheet().conflict);
    EXPECT_FALSE(view.enabled(SetupCommand::SelectDS));
    EXPECT_FALSE(view.enabled(SetupCommand::UpdateDB));
    EXPECT_FALSE(view.enabled(SetupCommand::Last));
    EXPECT_TRUE(view.enabled(SetupCommand::Tabs));
    EXPECT_EQ(setup.UUT_List(), "");
    EXPECT_EQ(setup.Get_STD_and_UUT(), "");
}

// ---- Datasheet ---------------------------------------------------------------

TEST_P(SetupTest, SelectDatasheetListsApprovedOnesWhileApprovalIsOn) {
    ASSERT_TRUE(logOn("tech"));
    core::session().CanUpdateI4241 = false;
    // None approved: the notice, whether approval is on or off.
    const QString waiting = storeDatasheet("Waiting", "1.0", test::meterSteps(), false);
    for (bool approval : {true, false}) {
        core::appOptions().EnableApproval = approval;
        setup.cmd_Select_DS_Click();
        EXPECT_EQ(prompter.messages.back().text, "No Datasheets are currently available.");
        EXPECT_EQ(prompter.messages.back().title, "Notice:");
    }
    EXPECT_TRUE(requests.empty());

    const QString key = storeDatasheet("O'Brien's meter", "2.0");
    storeDatasheet("DMM 4-wire");
    storeDatasheet("Pressure gauge 0-10 bar");
    core::appOptions().EnableApproval = true;
    setup.cmd_Enter_Click("E-100,E-104");
    ASSERT_TRUE(setup.datasheet().conflict);
    picks = {key};
    setup.cmd_Select_DS_Click();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(column(lastRows, "Datasheet Name"),
              QStringList({"DMM 4-wire", "O'Brien's meter", "Pressure gauge 0-10 bar"}));
    EXPECT_EQ(requests.back().hiddenColumns, QStringList({"Datasheet_ID", "UUTmeasures"}));
    EXPECT_EQ(setup.datasheet().name, "O'Brien's meter");
    EXPECT_EQ(setup.datasheet().chosenId, key);
    EXPECT_FALSE(setup.datasheet().conflict);
    EXPECT_FALSE(view.enabled(SetupCommand::UpdateDB));   // no right
    EXPECT_GE(view.datasheetForgotten, 1);

    // With approval off the unapproved datasheet is offered too.
    core::appOptions().EnableApproval = false;
    picks = {waiting};
    core::session().CanUpdateI4241 = true;
    setup.cmd_Select_DS_Click();
    EXPECT_EQ(column(lastRows, "Datasheet Name").size(), 4);
    EXPECT_EQ(setup.datasheet().name, "Waiting");
    EXPECT_TRUE(view.enabled(SetupCommand::UpdateDB));

    // Cancelled: label and key stay.
    cancelChooser = true;
    setup.cmd_Select_DS_Click();
    EXPECT_EQ(setup.datasheet().chosenId, waiting);
}

TEST_P(SetupTest, APickIsForgottenWhenTheLabelChangesAnotherWay) {
    ASSERT_TRUE(logOn("tech"));
    storeDatasheet("DMM 4-wire");
    const QString other = storeDatasheet("Other");
    setup.cmd_Enter_Click("E-102");
    picks = {other};
    setup.cmd_Select_DS_Click();
    ASSERT_EQ(setup.datasheet().chosenId, other);
    prompter.answer(MsgAnswer::OK);
    setup.cmd_ClearUUT_Click();
    EXPECT_EQ(setup.datasheet().chosenId, "");
    // New units fill the label: the load goes by the label's name.
    setup.cmd_Enter_Click("E-100");
    EXPECT_EQ(setup.datasheet().name, "DMM 4-wire");
    EXPECT_EQ(setup.datasheet().chosenId, "");
}

TEST_P(SetupTest, UpdateDBWritesEveryUnitInOneTransaction) {
    owner->exec("UPDATE zv.qx7_customiz SET slevels = '' WHERE fldnum = '4241' AND fform = 7");
    ASSERT_TRUE(logOn("level4"));   // EAST, level 4
    core::session().CanUpdateI4241 = true;
    const QString key = storeDatasheet("Bench meter");
    setup.cmd_Enter_Click("E-101,E-102,E-103");
    picks = {key};
    setup.cmd_Select_DS_Click();
    ASSERT_TRUE(view.enabled(SetupCommand::UpdateDB));

    // Cancel at the question changes nothing.
    prompter.answer(MsgAnswer::Cancel);
    setup.cmd_UpdateDB_Click();
    EXPECT_EQ(owner->scalar("SELECT count(*) FROM zv.inventory WHERE I4241 = 'Bench meter'").toInt(), 0);
    EXPECT_TRUE(view.flashes.empty());

    prompter.answer(MsgAnswer::OK);
    setup.cmd_UpdateDB_Click();
    EXPECT_EQ(owner->scalar("SELECT count(*) FROM zv.inventory WHERE I4241 = 'Bench meter'").toInt(), 3);
    EXPECT_EQ(procedures(), QStringList({"Bench meter", "Bench meter", "Bench meter"}));
    EXPECT_EQ(view.flashes, std::vector<bool>{true});

    // A unit gone meanwhile: nothing changes, the message shows, red flash.
    const QString key2 = storeDatasheet("Bench meter 2");
    picks = {key2};
    setup.cmd_Select_DS_Click();
    owner->exec("DELETE FROM zv.inventory WHERE I4201 = 'E-103'");
    prompter.answer(MsgAnswer::OK);
    setup.cmd_UpdateDB_Click();
    EXPECT_EQ(owner->scalar("SELECT count(*) FROM zv.inventory WHERE I4241 = 'Bench meter 2'").toInt(), 0);
    EXPECT_EQ(owner->scalar("SELECT count(*) FROM zv.inventory WHERE I4241 = 'Bench meter'").toInt(), 2);
    EXPECT_EQ(prompter.messages.back().text, "Only 2 of the 3 units under test were found in the inventory. The "
                                             "default datasheet was not changed.");
    EXPECT_EQ(procedures(), QStringList({"Bench meter", "Bench meter", "Bench meter"}));
    EXPECT_EQ(view.flashes, (std::vector<bool>{true, false}));
}

TEST_P(SetupTest, UpdateDBChecksTheRightAndTheSegregationWhenItWrites) {
    owner->exec("UPDATE zv.qx7_customiz SET slevels = '' WHERE fldnum = '4241' AND fform = 7");
    ASSERT_TRUE(logOn("level4"));
    core::session().CanUpdateI4241 = true;
    const QString key = storeDatasheet("Bench meter");
    setup.cmd_Enter_Click("E-101,E-102");
    picks = {key};
    setup.cmd_Select_DS_Click();

    // The user's level lowered since the log-on.
    owner->exec("UPDATE zv.userlist SET zvlevel = 2 WHERE zvuser = 'level4'");
    prompter.answer(MsgAnswer::OK);
    setup.cmd_UpdateDB_Click();
    EXPECT_EQ(owner->scalar("SELECT count(*) FROM zv.inventory WHERE I4241 = 'Bench meter'").toInt(), 0);
    EXPECT_EQ(prompter.messages.back().text,
              "You may not change the default datasheet of assets. Nothing was changed.");
    EXPECT_EQ(view.flashes, std::vector<bool>{false});

    // A unit moved to another segregation since it was listed.
    owner->exec("UPDATE zv.userlist SET zvlevel = 4 WHERE zvuser = 'level4'");
    owner->exec("UPDATE zv.inventory SET I4240 = 'WEST' WHERE I4201 = 'E-102'");
    prompter.answer(MsgAnswer::OK);
    setup.cmd_UpdateDB_Click();
    EXPECT_EQ(owner->scalar("SELECT count(*) FROM zv.inventory WHERE I4241 = 'Bench meter'").toInt(), 0);
    EXPECT_EQ(prompter.messages.back().text,
              "The asset E-102 is outside your segregation. The default datasheet was not changed.");
}

TEST_P(SetupTest, AssetNumbersWithQuotesAreData) {
    addAsset("E'200", "M", "EAST", QStringLiteral("O'Brien's meter"));
    addCalibration(mtagOf("E'200"), QDate::currentDate().addMonths(-1), QDate::currentDate().addMonths(11));
    addAsset("E'201", "M", "EAST");
    ASSERT_TRUE(logOn("level4"));
    storeDatasheet("O'Brien's meter");
    setup.cmd_Enter_Click("E'200, E'201");
    EXPECT_EQ(setup.unitAssets(), QStringList({"E'200", "E'201"}));
    EXPECT_EQ(setup.datasheet().name, "O'Brien's meter");
    // Listed units are left out of the chooser by value.
    setup.cmd_AddUUT_Click();
    EXPECT_FALSE(column(lastRows, "I4201").contains("E'200"));
    EXPECT_TRUE(column(lastRows, "I4201").contains("E-100"));
    // Stored as the default datasheet by value too.
    owner->exec("UPDATE zv.qx7_customiz SET slevels = '' WHERE fldnum = '4241' AND fform = 7");
    core::session().CanUpdateI4241 = true;
    setup.setDatasheetName("O'Brien's meter");
    prompter.answer(MsgAnswer::OK);
    setup.cmd_UpdateDB_Click();
    EXPECT_EQ(owner->scalar("SELECT I4241 FROM zv.inventory WHERE I4201 = ?", {"E'201"}).toString(), "O'Brien's meter");
    // A standard with a quote.
    setup.clearUnits();
    setup.cmd_EnterSTD_Click("E'200");
    ASSERT_EQ(setup.standardAssets(), QStringList({"E'200"}));
    EXPECT_TRUE(StdInCal("E'200", QDate::currentDate().toString("yyyy-MM-dd")));
}

// ---- Standards -------------------------------------------------------------

class StandardsTest : public SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        if (IsSkipped()) return;
        const QDate today = QDate::currentDate();
        addAsset("STD-W1", "W", "STD");   // due today
        addCalibration(mtagOf("STD-W1"), today.addDays(-7), today);
        addAsset("STD-W2", "W", "STD");   // due yesterday
        addCalibration(mtagOf("STD-W2"), today.addDays(-8), today.addDays(-1));
        addAsset("STD-N1", "N", "STD");   // never calibrated, needs none
        addAsset("STD-D1", "D", "STD");   // never calibrated
        addAsset("STD-WX", "W", "WEST");  // another segregation, in calibration
        addCalibration(mtagOf("STD-WX"), today.addDays(-1), today.addDays(6));
    }
    QStringList listed() const { return setup.standardAssets(); }
};

TEST_P(StandardsTest, TypedStandardsByTheirIntervalRules) {
    ASSERT_TRUE(logOn("tech"));
    view.setBoxText(SetupBox::Standard, "STD-W1, STD-W2 ,, STD-N1,STD-D1,");
    prompter.answer(MsgAnswer::Cancel);   // STD-W2 is out of calibration
    setup.cmd_EnterSTD_Click("STD-W1, STD-W2 ,, STD-N1,STD-D1,");
    EXPECT_EQ(listed(), QStringList({"STD-W1", "STD-N1"}));
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_TRUE(prompter.messages[0].text.startsWith("Calibration Standard \"STD-W2\" is currently out-of-calibration. \r\n\r\n"));
    EXPECT_EQ(prompter.messages[0].buttons, platform::MsgButtons::OKCancel);
    EXPECT_EQ(prompter.messages[1].text, "Rejected.\r\nAsset \"STD-D1\" has never been calibrated.");
    EXPECT_EQ(prompter.messages[1].title, "Warning");
    // Every number existed: the box is emptied.
    EXPECT_EQ(view.boxText(SetupBox::Standard), "");
    EXPECT_TRUE(view.enabled(SetupCommand::ClearSTD));
    EXPECT_EQ(setup.Get_Std_List(), "'STD-W1'" + core::ListDelimiter() + "'STD-N1'");

    // OK lists the out-of-calibration standard; a number typed again and a
    // unit's number are refused; a missing number is said once at the end.
    UnitItem u;
    u.assetNumber = "E-100";
    setup.addUnit(u);
    prompter.answer(MsgAnswer::OK);
    view.setBoxText(SetupBox::Standard, "std-w1,STD-W2,NOPE,e-100,NOPE2");
    setup.cmd_EnterSTD_Click("std-w1,STD-W2,NOPE,e-100,NOPE2");
    EXPECT_EQ(listed(), QStringList({"STD-W1", "STD-N1", "STD-W2"}));
    EXPECT_EQ(view.messages(SetupBox::Standard),
              QStringList({"Asset  \"std-w1\" is being used as a Standard", "Asset \"e-100\" already selected as a UUT",
                           "The standard cannot be located"}));
    EXPECT_EQ(view.boxText(SetupBox::Standard), "std-w1,STD-W2,NOPE,e-100,NOPE2");
    const StandardItem& w2 = setup.standards().back();
    EXPECT_EQ(w2.mtag, "MTSTDW2");
    EXPECT_EQ(w2.dueDate, QDate::currentDate().addDays(-1).toString(core::shortDateFormat()));
}

// What the Setup says only on a path (an out-of-date standard, a standard
// never calibrated, numbers that are not found, a unit refused) is in the
// user's language, in each language of the language file.
TEST_P(StandardsTest, MessagesOfItsPathsAreInTheUsersLanguage) {
    ASSERT_TRUE(logOn("tech"));
    for (const test::Language& l : test::kLanguages) {
        test::switchTo(l);
        setup.clearUnits();
        prompter.answer(MsgAnswer::OK);   // clear the standards
        setup.cmd_ClearSTD_Click();
        prompter.messages.clear();
        view.warnings.clear();
        prompter.answer(MsgAnswer::OK);   // STD-W2 is out of calibration
        setup.cmd_EnterSTD_Click("STD-W2,STD-D1,NOPE");
        setup.cmd_EnterSTD_Click("STD-W2");
        setup.cmd_Enter_Click("X-999");
        setup.cmd_Enter_Click("STD-W2");
        UnitItem u;
        u.assetNumber = "E-100";
        setup.addUnit(u);
        setup.cmd_Enter_Click("E-100");
        setup.cmd_EnterSTD_Click("E-100");
        QStringList shown;
        for (const auto& m : prompter.messages) shown << m.text << m.title;
        for (const auto& [box, text] : view.warnings) shown << text;
        EXPECT_GE(shown.size(), 9) << l.name;
        const QStringList english = test::untranslatedMessages(shown);
        EXPECT_TRUE(english.isEmpty()) << l.name << ", not in the language file:\n  "
                                       << english.join("\n  ").toStdString();
    }
    test::switchTo(test::kLanguages[0]);
}

// The question about an out-of-date standard, dated or not, ends in a whole
// sentence that names Cancel as the message box shows it.
TEST_P(StandardsTest, TheOutOfDateQuestionEndsInAWholeSentence) {
    addAsset("STD-WU", "W", "STD");   // calibrated, no due date on record
    addCalibration(mtagOf("STD-WU"), QDate::currentDate().addDays(-30), QDate());
    ASSERT_TRUE(logOn("tech"));
    const struct {
        int language;
        const char* last;
    } cases[] = {{4, "Klicken Sie andernfalls auf Abbrechen."}, {3, "Sinon, cliquez sur Annuler."}};
    for (const auto& c : cases) {
        const test::Language& l = test::kLanguages[c.language];
        test::switchTo(l);
        for (const char* standard : {"STD-W2", "STD-WU"}) {
            setup.clearStandards();
            prompter.messages.clear();
            prompter.answer(MsgAnswer::Cancel);
            setup.cmd_EnterSTD_Click(standard);
            ASSERT_EQ(prompter.messages.size(), 1u) << l.name << " " << standard;
            const QStringList lines = prompter.messages[0].text.split("\r\n", Qt::SkipEmptyParts);
            EXPECT_EQ(lines.last().trimmed(), QString::fromUtf8(c.last)) << l.name << " " << standard;
        }
    }
    test::switchTo(test::kLanguages[0]);
}

TEST_P(StandardsTest, TheChooserOffersActiveStandardsInCalibrationNotListed) {
    ASSERT_TRUE(logOn("tech"));
    setup.cmd_EnterSTD_Click("STD-W1");
    setup.cmd_Enter_Click("E-102");
    picks = {"STD-001", "STD-N1"};
    setup.cmd_Select_Std_Click();
    ASSERT_EQ(requests.size(), 1u);
    const core::ChooserRequest& req = requests.back();
    EXPECT_EQ(req.caption, "Calibration Standards...");
    EXPECT_TRUE(req.multiSelect);
    QStringList offered = column(lastRows, "I4201");
    offered.sort();
    // STD-002 is out of calibration, STD-003 never calibrated, STD-005
    // inactive, STD-W1 listed, STD-WX of another segregation; E-102 is a unit
    // (and due later, so it would be offered otherwise); E-103 is an 'N'.
    EXPECT_EQ(offered, QStringList({"E-100", "E-103", "STD-001", "STD-004", "STD-N1"}));
    EXPECT_EQ(listed(), QStringList({"STD-W1", "STD-001", "STD-N1"}));
    EXPECT_EQ(setup.standards()[1].mtag, "MSTD001");
    EXPECT_FALSE(setup.standards()[1].dueDate.isEmpty());
    // Cancelled: nothing changes.
    cancelChooser = true;
    setup.cmd_Select_Std_Click();
    EXPECT_EQ(listed().size(), 3);
}

TEST_P(StandardsTest, LastTimeTakesTheFirstUnitsStandardsWithinTheSegregation) {
    const QDate today = QDate::currentDate();
    // E-101's last calibration used four standards: one in calibration, one
    // out of it, one 'U' with a past due date, and one of WEST.
    const QString ctag = addCalibration("ME101", today.addDays(-3), today.addMonths(12));
    for (const char* std : {"MSTD001", "MSTD002", "MTSTDWX", "MSTD004"})
        owner->exec("INSERT INTO zv.standards (mtag, ctag, C2430) VALUES (?, ?, ?)", {"ME101", ctag, std});
    owner->exec("UPDATE zv.calibration SET C2303 = ? WHERE mtag = 'MSTD004'", {today.addDays(-5).toString("yyyy-MM-dd")});
    ASSERT_TRUE(logOn("tech"));
    setup.cmd_Enter_Click("E-101");
    prompter.answer(MsgAnswer::Cancel).answer(MsgAnswer::OK);
    setup.cmd_Last_Click();
    // STD-002 (cancelled) stays out; STD-004 asked and taken; WEST never seen.
    EXPECT_EQ(listed(), QStringList({"STD-001", "STD-004"}));
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_TRUE(prompter.messages[0].text.contains("\"STD-002\""));
    EXPECT_TRUE(prompter.messages[1].text.contains("\"STD-004\""));
    // Again: the listed ones are left out, so nothing more comes.
    prompter.answer(MsgAnswer::Cancel);
    setup.cmd_Last_Click();
    EXPECT_EQ(listed().size(), 2);
    // A first unit without a current calibration: nothing, no message.
    setup.clearUnits();
    setup.clearStandards();
    setup.cmd_Enter_Click("E-103");
    const size_t asked = prompter.messages.size();
    setup.cmd_Last_Click();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(prompter.messages.size(), asked);
}

TEST_P(StandardsTest, AStandardOfAnotherSegregationIsNeverListed) {
    ASSERT_TRUE(logOn("tech"));
    setup.cmd_EnterSTD_Click("STD-WX");
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(prompter.messages.back().text, "No Record");
    picks.clear();
    setup.cmd_Select_Std_Click();
    EXPECT_FALSE(column(lastRows, "I4201").contains("STD-WX"));
    EXPECT_FALSE(column(lastRows, "I4201").contains("W-200"));
}

TEST_P(StandardsTest, ClearAndDeleteStandards) {
    ASSERT_TRUE(logOn("tech"));
    setup.cmd_EnterSTD_Click("STD-W1,STD-N1");
    prompter.answer(MsgAnswer::Cancel);
    setup.deleteStandard(0);
    EXPECT_EQ(prompter.messages.back().text, "Delete standard STD-W1 from list?");
    EXPECT_EQ(listed().size(), 2);
    prompter.answer(MsgAnswer::OK).answer(MsgAnswer::OK);
    setup.deleteStandard(0);
    setup.deleteStandard(0);
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(view.enabled(SetupCommand::ClearSTD));
    setup.deleteStandard(0);   // an empty list: nothing
    setup.cmd_EnterSTD_Click("STD-W1");
    prompter.answer(MsgAnswer::Cancel);
    setup.cmd_ClearSTD_Click();
    EXPECT_EQ(listed().size(), 1);
    prompter.answer(MsgAnswer::OK);
    setup.cmd_ClearSTD_Click();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(view.enabled(SetupCommand::ClearSTD));
}

TEST_P(StandardsTest, InCalibrationAtSaveReadsTheStandardsRecords) {
    ASSERT_TRUE(logOn("tech"));
    const QDate today = QDate::currentDate();
    auto ymd = [](const QDate& d) { return d.toString("yyyy-MM-dd"); };
    EXPECT_TRUE(StdInCal("STD-001", ymd(today)));
    EXPECT_FALSE(StdInCal("STD-002", ymd(today)));
    // STD-002 was in calibration a year ago.
    EXPECT_TRUE(StdInCal("STD-002", ymd(today.addMonths(-6))));
    EXPECT_FALSE(StdInCal("STD-003", ymd(today)));
    EXPECT_TRUE(StdInCal("STD-004", ymd(today)));     // 'U' with a date, no due date
    EXPECT_TRUE(StdInCal("STD-N1", ymd(today)));      // 'N'
    EXPECT_FALSE(StdInCal("STD-W1", ymd(today.addDays(1))));
    EXPECT_FALSE(StdInCal("STD-WX", ymd(today)));     // not in the user's views
    // A failed record does not count.
    owner->exec("UPDATE zv.calibration SET C2323 = 'N' WHERE mtag = 'MSTD001'");
    EXPECT_FALSE(StdInCal("STD-001", ymd(today)));
}

TSL_DB_TEST_SUITE(SetupTest);
TSL_DB_TEST_SUITE(StandardsTest);

} // namespace
