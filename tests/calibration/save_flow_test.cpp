// Save, Hibernate and Reports of the calibration window, through the flow's
// view, on a real worksheet and the demo database (both engines): the
// as-left offers, the standards check at save, the buttons' states after
// each command and the hand-off to the batch reports.
#include "dialog_check.h"
#include "calibration/save_cal.h"
#include "calibration/save_flow.h"
#include "core/lookups.h"
#include "core/state.h"
#include "cal_support.h"
#include "save_support.h"
#include "datasheet/model.h"
#include "platform/ui/prompters.h"
#include "qt_print.h"
#include "settings_folder.h"
#include "full_file_system.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <utility>

using namespace tsl;
using namespace tsl::cal;
using platform::MsgAnswer;
using ws::WsCommand;

namespace {

// Remembers what the flow asked of the window.
class FakeView : public SaveFlowView {
public:
    void setCommandEnabled(WsCommand c, bool on) override { enabled[c] = on; }
    void setPanelEnabled(bool on) override { panel = on; }
    void showAsLeftColumn(int col) override { shownAsLeft.push_back(col); }
    bool runSaveDialog(CalibrationState& state) override {
        ++dialogs;
        if (!confirm) return false;
        state.CalInfo.CalDate = calDate;
        state.CalInfo.Temperature = QStringLiteral("21.5");
        state.CalInfo.Humidity = QStringLiteral("40");
        state.CalInfo.ExtraColumns = QStringLiteral("C2301,C2312,C2311");
        state.CalInfo.ExtraValues = {calDate, QStringLiteral("40"), QStringLiteral("21.5")};
        state.CalInfo.LaborMinutes = QStringLiteral("1");
        return true;
    }
    void flashSave(bool ok) override { flashes.push_back(ok); }
    void disableAllControls() override { ++disabledAll; }
    void clearHibernatedLabel() override { ++labelCleared; }
    void closeWindow() override { ++closed; }
    void keepReadingsForSetup() override { ++keptForSetup; }
    void runBatchReports(const BatchReportRequest& r) override {
        reportsEnabledDuring = enabled.count(WsCommand::Reports) ? enabled[WsCommand::Reports] : true;
        batch.push_back(r);
    }

    std::map<WsCommand, bool> enabled;
    std::optional<bool> panel;
    std::vector<int> shownAsLeft;
    bool confirm = true;
    QString calDate;
    int dialogs = 0;
    std::vector<bool> flashes;
    int disabledAll = 0, labelCleared = 0, closed = 0, keptForSetup = 0;
    std::vector<BatchReportRequest> batch;
    bool reportsEnabledDuring = true;
};

ds::Step numericStep(const char* label) {
    ds::Step s;
    s.setCell(ds::Col::TestType, int(ds::BetweenPasses));
    s.setCell(ds::Col::TestStep, QString::fromLatin1(label));
    s.setCell(ds::Col::TestDesc, QStringLiteral("DC Volts"));
    s.setCell(ds::Col::TestValue, QStringLiteral("10"));
    s.setCell(ds::Col::Units, QStringLiteral("V"));
    s.setCell(ds::Col::LowLimit, QStringLiteral("9.9"));
    s.setCell(ds::Col::HighLimit, QStringLiteral("10.1"));
    s.setCell(ds::Col::Resolution, QStringLiteral("2"));
    return s;
}

class SaveFlowTest : public test::SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        if (HasFatalFailure()) return;
        prompter = std::make_unique<platform::ScriptedPrompter>();
        view.calDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

        ds::Datasheet d;
        d.header.DatasheetName = QStringLiteral("DMM 4-wire");
        d.header.Version = QStringLiteral("1.0");
        d.header.AllowHibernation = true;
        d.steps.steps() = {numericStep("1"), numericStep("2")};
        ASSERT_TRUE(sheet.layOut(d, 2));
        sheet.Add_UUT_Columns({QStringLiteral("E-100"), QStringLiteral("E-101")});
        state.CalInfo.DatasheetName = d.header.DatasheetName;
        state.CalInfo.DatasheetVersion = d.header.Version;
        flow = std::make_unique<SaveFlow>(sheet, state, view);
        flow->standards = {{QStringLiteral("STD-001"), QStringLiteral("MSTD001")}};
        flow->stdInCal = [this](const QString& asset, const QString& date) {
            askedStandards << asset + QLatin1Char('@') + date;
            return !refused.contains(asset);
        };
    }
    void TearDown() override {
        flow.reset();
        prompter.reset();
        SaveTest::TearDown();
    }
    // Readings for both units (unit 2's first reading as given).
    void enter(const QString& unit2First = QStringLiteral("10.0")) {
        const int a = sheet.FirstUUTCol, b = sheet.FirstUUTCol + 2;
        for (auto [r, c, v] : {std::tuple{0, a, QStringLiteral("10.0")}, std::tuple{1, a, QStringLiteral("10.02")},
                               std::tuple{0, b, unit2First}, std::tuple{1, b, QStringLiteral("9.95")}}) {
            sheet.setCellText(r, c, v);
            sheet.judgeCell(r, c);
        }
        sheet.UnsavedReadings = true;
    }
    int records() {
        return owner->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration WHERE cdsrc = 'TSL' AND C2320 = ? "
                                            "AND C2342 = ?"),
                             {QStringLiteral("DMM 4-wire"), view.calDate})
            .toInt();
    }

    std::unique_ptr<platform::ScriptedPrompter> prompter;
    ws::Worksheet sheet;
    CalibrationState state;
    FakeView view;
    std::unique_ptr<SaveFlow> flow;
    QStringList askedStandards, refused;
};

TEST_P(SaveFlowTest, ACompleteSaveWritesEveryUnitAndLeavesOnlyNewAndReports) {
    enter();
    const int before = records();
    EXPECT_TRUE(flow->cmd_PopSave_Click());
    ASSERT_TRUE(flow->lastOutcome() && flow->lastOutcome()->completed);
    EXPECT_EQ(records(), before + 2);
    EXPECT_EQ(state.SavedCTags.split(QLatin1Char(',')).size(), 2);
    EXPECT_EQ(askedStandards, QStringList{QStringLiteral("STD-001@") + view.calDate});
    EXPECT_EQ(view.flashes, std::vector<bool>{true});
    EXPECT_EQ(view.disabledAll, 1);
    EXPECT_TRUE(view.enabled[WsCommand::New]);
    EXPECT_TRUE(view.enabled[WsCommand::Reports]);   // the demo registers run-time reports
    EXPECT_TRUE(view.panel.value_or(false));
    EXPECT_FALSE(sheet.UnsavedReadings);
    EXPECT_FALSE(state.PartialSave);
    EXPECT_EQ(platform::UserSettings().value(QStringLiteral("Environment/Temp")), QStringLiteral("21.5"));
    EXPECT_EQ(platform::UserSettings().value(QStringLiteral("Environment/Humidity")), QStringLiteral("40"));

    // Reports: the window gets the units and the keys in order.
    flow->cmd_reports_Click();
    ASSERT_EQ(view.batch.size(), 1u);
    EXPECT_EQ(view.batch[0].units, (QStringList{QStringLiteral("E-100"), QStringLiteral("E-101")}));
    EXPECT_EQ(view.batch[0].savedCTags, state.SavedCTags.split(QLatin1Char(',')));
    EXPECT_FALSE(view.reportsEnabledDuring);
    EXPECT_TRUE(view.enabled[WsCommand::Reports]);
}

// The room's temperature and humidity that cannot be kept (the user's
// settings on a full disk) stop no save: every unit is written, the
// settings file stays as it was, and the failure is said once the records
// are written, naming the file and the cause. (A full file system of its
// own: the file-size limit would stop the database's writes too.)
TEST_P(SaveFlowTest, SettingsTheDiskCannotTakeAreSaidAfterTheRecordsAreWritten) {
    test::FullFileSystem disk;
    if (!disk.ok()) GTEST_SKIP() << disk.whyNot();
    const test::SettingsFolder folder(disk.path());
    const QString file = platform::UserSettings::programFile();
    ASSERT_TRUE(platform::UserSettings().setValues(
        {{QStringLiteral("Environment/Temp"), QStringLiteral("19")}, {QStringLiteral("Environment/Humidity"), QStringLiteral("35")}}));
    const auto contents = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray kept = contents();
    // What the records are when each message is shown.
    struct Prompter : platform::ScriptedPrompter {
        std::function<int()> records;
        std::vector<int> recordsAtMessage;
        platform::MsgAnswer message(const platform::MessageRequest& r, QWidget* parent) override {
            recordsAtMessage.push_back(records());
            return ScriptedPrompter::message(r, parent);
        }
    } p;
    p.records = [this] { return records(); };
    enter();
    const int before = records();
    disk.fill();
    EXPECT_TRUE(flow->cmd_PopSave_Click());
    ASSERT_TRUE(flow->lastOutcome() && flow->lastOutcome()->completed);
    EXPECT_EQ(records(), before + 2);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text.toStdString(),
              QStringLiteral("Your settings were not saved.\r\n\r\nThe file %1 cannot be written: the disk is full")
                  .arg(file)
                  .toStdString());
    EXPECT_EQ(p.recordsAtMessage, std::vector<int>{before + 2});
    EXPECT_EQ(contents(), kept);
    EXPECT_FALSE(sheet.UnsavedReadings);
    // With room again: kept.
    QFile::remove(disk.filePath(QStringLiteral(".filler")));
    EXPECT_EQ(writeEnvironment(QStringLiteral("21.5"), QStringLiteral("40")), "");
    EXPECT_EQ(platform::UserSettings().value(QStringLiteral("Environment/Temp")), QStringLiteral("21.5"));
}

TEST_P(SaveFlowTest, AFailedUnitIsOfferedItsAsLeftColumn) {
    enter(QStringLiteral("10.5"));   // unit 2 fails as found
    const int before = records();
    prompter->answer(MsgAnswer::Yes);
    flow->cmd_PopSave_Click();
    ASSERT_EQ(prompter->messages.size(), 1u);
    EXPECT_EQ(prompter->messages[0].text,
              QStringLiteral("Asset number 'E-101' has failed.\r\nDo you want to correct the problem, then enter the "
                             "As-Left data?"));
    EXPECT_EQ(view.shownAsLeft, std::vector<int>{sheet.FirstUUTCol + 2});
    EXPECT_TRUE(sheet.shownInUnitPane(sheet.FirstUUTCol + 3));
    EXPECT_EQ(view.dialogs, 0);
    EXPECT_FALSE(view.enabled[WsCommand::Save]);
    EXPECT_EQ(records(), before);

    // Now shown but empty: OK/Cancel; Cancel returns to the grid.
    prompter->answer(MsgAnswer::Cancel);
    flow->cmd_PopSave_Click();
    ASSERT_EQ(prompter->messages.size(), 2u);
    EXPECT_EQ(prompter->messages[1].text, QStringLiteral("Asset \"E-101\" is missing the \"As-Left\" data.\r\nClick OK "
                                                         "to save,\r\nCancel to enter data."));
    EXPECT_EQ(view.dialogs, 0);
    EXPECT_FALSE(view.enabled[WsCommand::Save]);

    // With as-left entry switched off nothing is asked.
    core::appOptions().DisableAsLeft = true;
    view.confirm = false;
    flow->cmd_PopSave_Click();
    EXPECT_EQ(prompter->messages.size(), 2u);
    EXPECT_EQ(view.dialogs, 1);
    // The cancelled dialog: nothing saved, Save enabled, readings unsaved.
    EXPECT_TRUE(view.enabled[WsCommand::Save]);
    EXPECT_TRUE(sheet.UnsavedReadings);
    EXPECT_EQ(records(), before);
}

// A standard out of calibration on the calibration date refuses the save:
// nothing is written, and the readings stay unsaved with Save and the tabs
// on, so that the technician can give another date or change the standards
// on the Setup tab without losing them.
TEST_P(SaveFlowTest, AStandardOutOfCalibrationRefusesTheSaveAndKeepsTheReadings) {
    enter();
    flow->standards.push_back({QStringLiteral("STD-0'02"), QStringLiteral("MSTD002")});
    refused << QStringLiteral("STD-0'02");
    const int before = records();
    flow->cmd_PopSave_Click();
    EXPECT_EQ(records(), before);
    ASSERT_EQ(prompter->messages.size(), 1u);
    EXPECT_EQ(prompter->messages[0].title, QStringLiteral("Warning"));
    EXPECT_EQ(prompter->messages[0].text,
              QStringLiteral("The calibration cannot be saved. Calibration standard \"STD-002\" was out-of-calibration "
                             "on the calibration date of %1.")
                  .arg(view.calDate));
    EXPECT_TRUE(view.enabled[WsCommand::Save]);
    EXPECT_TRUE(view.enabled[WsCommand::Tabs]);
    EXPECT_TRUE(view.panel.value_or(true));
    EXPECT_TRUE(sheet.UnsavedReadings);
    EXPECT_EQ(view.keptForSetup, 1);

    // In German the whole box is German, its title too (it was "Warning").
    prompter->messages.clear();
    test::switchTo(test::kLanguages[4]);
    flow->cmd_PopSave_Click();
    QStringList shown;
    for (const auto& m : prompter->messages) shown << m.text << m.title;
    const QStringList english = test::untranslatedMessages(shown);
    if (!prompter->messages.empty())
        test::grabMessage(prompter->messages[0], QStringLiteral("standard-out-of-calibration"), test::kLanguages[4]);
    test::switchTo(test::kLanguages[0]);
    EXPECT_EQ(records(), before);
    ASSERT_EQ(prompter->messages.size(), 1u);
    EXPECT_EQ(prompter->messages[0].title, QStringLiteral("Warnung"));
    EXPECT_TRUE(english.isEmpty()) << english.join("\n").toStdString();

    // With the standard in calibration the same readings are saved.
    refused.clear();
    prompter->messages.clear();
    EXPECT_TRUE(flow->cmd_PopSave_Click());
    EXPECT_EQ(records(), before + 2);
}

// Save on a worksheet that is not complete writes nothing, whatever enabled
// the button: the user is told, and Save and Hibernate follow the worksheet.
TEST_P(SaveFlowTest, AnIncompleteWorksheetIsNotSaved) {
    const int a = sheet.FirstUUTCol, b = sheet.FirstUUTCol + 2;
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> emptied;   // (row, column) emptied after every reading was typed
    } cases[] = {
        {"one reading missing", {{1, b}}},
        {"a unit without any reading", {{0, b}, {1, b}}},
        {"no reading at all", {{0, a}, {1, a}, {0, b}, {1, b}}},
    };
    const int before = records();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enter();
        for (auto [r, col] : c.emptied) sheet.setCellText(r, col, QString());
        prompter->messages.clear();
        view.enabled.clear();
        view.dialogs = 0;
        EXPECT_FALSE(flow->cmd_PopSave_Click());
        EXPECT_EQ(view.dialogs, 0);
        ASSERT_EQ(prompter->messages.size(), 1u);
        EXPECT_EQ(prompter->messages[0].text, QStringLiteral("The calibration cannot be saved: readings are missing."));
        EXPECT_FALSE(view.enabled[WsCommand::Save]);
        EXPECT_TRUE(view.enabled[WsCommand::Hibernate]);
        EXPECT_EQ(records(), before);
    }
    // Every reading there: saved.
    enter();
    EXPECT_TRUE(flow->cmd_PopSave_Click());
    EXPECT_EQ(records(), before + 2);
}

TEST_P(SaveFlowTest, HibernationStatesAfterEachAnswer) {
    sheet.setCellText(0, sheet.FirstUUTCol, QStringLiteral("10.0"));   // incomplete
    const int before = records();

    prompter->answer(MsgAnswer::Cancel);
    flow->cmd_SavePartial_Click();
    EXPECT_EQ(prompter->messages.back().defaultButton, 1);
    EXPECT_EQ(view.dialogs, 0);
    EXPECT_TRUE(view.enabled.empty());

    prompter->answer(MsgAnswer::OK);
    view.confirm = false;
    flow->cmd_SavePartial_Click();
    EXPECT_TRUE(view.enabled[WsCommand::Hibernate]);
    EXPECT_FALSE(view.enabled[WsCommand::Save]);
    EXPECT_TRUE(view.enabled[WsCommand::New]);
    EXPECT_FALSE(state.PartialSave);
    EXPECT_EQ(records(), before);

    // Confirmed, with a '-1' report registered: Reports and New.
    prompter->answer(MsgAnswer::OK);
    view.confirm = true;
    view.enabled.clear();
    flow->cmd_SavePartial_Click();
    ASSERT_TRUE(flow->lastOutcome() && flow->lastOutcome()->completed);
    EXPECT_EQ(records(), before + 2);
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT C2323 FROM zv.calibration WHERE ctag = ?"),
                            {state.SavedCTags.left(32)})
                  .toString(),
              QStringLiteral("I"));
    EXPECT_EQ(view.closed, 0);
    EXPECT_TRUE(view.enabled[WsCommand::Reports]);
    EXPECT_TRUE(view.enabled[WsCommand::New]);
    EXPECT_FALSE(view.enabled[WsCommand::Hibernate]);
    EXPECT_FALSE(view.enabled[WsCommand::Save]);
    EXPECT_GE(view.labelCleared, 1);
    EXPECT_FALSE(state.PartialSave);

    // Without a '-1' report the window closes after the hibernation.
    owner->exec(QStringLiteral("DELETE FROM zv.reports WHERE %1 = '-1'")
                    .arg(owner->dialect().quoteIdent(QStringLiteral("run-time"))));
    prompter->answer(MsgAnswer::OK);
    flow->cmd_SavePartial_Click();
    EXPECT_EQ(view.closed, 1);
    EXPECT_EQ(records(), before + 4);
}

// A save stopped by a failure at the second unit: the readings stay unsaved
// and Save is enabled again, the Setup tab locked; the next save writes only the second unit, and
// the keys of both are handed to the reports.
TEST_P(SaveFlowTest, AFailedSaveKeepsTheReadingsAndTheNextSaveWritesOnlyTheRest) {
    enter();
    const int before = records();
    auto db = core::session().MainConnection;
    test::refuseSecondRecord(db);
    EXPECT_FALSE(flow->cmd_PopSave_Click());
    db->setBeforeStatement(nullptr);
    ASSERT_TRUE(flow->lastOutcome());
    EXPECT_FALSE(flow->lastOutcome()->completed);
    EXPECT_EQ(flow->lastOutcome()->unitsSaved, 1);
    EXPECT_TRUE(sheet.UnsavedReadings);
    // Told how far the save came, in one sentence, and the Save button red.
    ASSERT_FALSE(prompter->messages.empty());
    EXPECT_EQ(prompter->messages.back().text, QStringLiteral("1 of the 2 units were saved; click Save to save the rest."));
    EXPECT_EQ(view.flashes, std::vector<bool>{false});
    EXPECT_EQ(view.disabledAll, 0);
    EXPECT_TRUE(view.enabled[WsCommand::Save]);
    // The Setup tab, whose opening would drop the readings, stays locked.
    EXPECT_FALSE(view.enabled[WsCommand::Tabs]);
    EXPECT_EQ(records(), before + 1);
    EXPECT_EQ(flow->unitsAlreadyWritten(), 1);
    const QString firstKey = state.SavedCTags;
    ASSERT_EQ(firstKey.size(), 32);

    // Unit 1 failed as found now: its as-left offer is not made again, as it
    // is saved; unit 2's is.
    sheet.setCellText(0, sheet.FirstUUTCol, QStringLiteral("12"));
    sheet.judgeCell(0, sheet.FirstUUTCol);
    sheet.setCellText(0, sheet.FirstUUTCol + 2, QStringLiteral("12"));
    sheet.judgeCell(0, sheet.FirstUUTCol + 2);
    prompter->answer(MsgAnswer::No);
    const size_t asked = prompter->messages.size();

    EXPECT_TRUE(flow->cmd_PopSave_Click());
    ASSERT_EQ(prompter->messages.size(), asked + 1);
    EXPECT_TRUE(prompter->messages.back().text.contains(QLatin1String("'E-101'"))) << prompter->messages.back().text.toStdString();
    EXPECT_TRUE(flow->lastOutcome()->completed);
    EXPECT_EQ(flow->unitsAlreadyWritten(), 0);
    EXPECT_EQ(records(), before + 2);
    const QStringList keys = state.SavedCTags.split(QLatin1Char(','));
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0], firstKey);
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration WHERE ctag = ?"), {keys[1]}).toInt(), 1);
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration c JOIN zv.inventory i ON i.mtag = c.mtag "
                                           "WHERE i.I4201 = ? AND c.C2342 = ? AND c.cdsrc = 'TSL'"),
                            {QStringLiteral("E-100"), view.calDate})
                  .toInt(),
              1);
    EXPECT_FALSE(sheet.UnsavedReadings);
    flow->cmd_reports_Click();
    ASSERT_EQ(view.batch.size(), 1u);
    EXPECT_EQ(view.batch[0].savedCTags, keys);

    // A later save of new readings (the worksheet laid out afresh) writes
    // every unit again.
    flow->startOver();
    enter();
    EXPECT_TRUE(flow->cmd_PopSave_Click());
    EXPECT_EQ(records(), before + 4);
}

// A hibernation stopped by a failure: Hibernate is enabled again and the
// next one writes only the unit that is missing.
TEST_P(SaveFlowTest, AFailedHibernationIsResumedWithTheMissingUnit) {
    sheet.setCellText(0, sheet.FirstUUTCol, QStringLiteral("10.0"));
    sheet.judgeCell(0, sheet.FirstUUTCol);
    sheet.UnsavedReadings = true;
    auto hibernated = [&] {
        return owner->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration WHERE cdsrc = 'TSL' AND C2323 = 'I'"))
            .toInt();
    };
    const int before = hibernated();
    auto db = core::session().MainConnection;
    test::refuseSecondRecord(db);
    prompter->answer(MsgAnswer::OK);
    flow->cmd_SavePartial_Click();
    db->setBeforeStatement(nullptr);
    EXPECT_EQ(hibernated(), before + 1);
    EXPECT_EQ(prompter->messages.back().text,
              QStringLiteral("1 of the 2 units were saved; click Hibernate to save the rest."));
    EXPECT_EQ(view.flashes, std::vector<bool>{false});
    EXPECT_TRUE(view.enabled[WsCommand::Hibernate]);
    EXPECT_EQ(view.closed, 0);
    EXPECT_FALSE(state.PartialSave);

    prompter->answer(MsgAnswer::OK);
    flow->cmd_SavePartial_Click();
    EXPECT_TRUE(flow->lastOutcome()->completed);
    EXPECT_EQ(hibernated(), before + 2);
    EXPECT_EQ(state.SavedCTags.split(QLatin1Char(',')).size(), 2);
}

// What a stopped attempt wrote decides what the next one writes: after a
// save that stopped at the second unit, Hibernate writes only the second
// unit (the first keeps its calibration record as its current one, and no
// certificate number is taken for it again); after a hibernation that
// stopped, Save writes every unit, the hibernation record of this
// calibration replaced by the complete one (a hibernation of an earlier
// calibration stays, no longer current).
TEST_P(SaveFlowTest, AfterAStoppedAttemptOnlyTheUnitsWithoutTheirRecordAreWritten) {
    core::appOptions().CertMethod = 2;
    auto counter = [&] { return owner->scalar(QStringLiteral("SELECT cert_num FROM zv.tsl_options")).toLongLong(); };
    // The records this test writes of an asset, oldest first: result and
    // current mark.
    const qint64 lastBefore = owner->scalar(QStringLiteral("SELECT max(calseq) FROM zv.calibration")).toLongLong();
    auto recordsOf = [&](const QString& asset) {
        const platform::RowSet r = owner->select(
            QStringLiteral("SELECT c.C2323, c.C2339 FROM zv.calibration c JOIN zv.inventory i ON i.mtag = c.mtag "
                           "WHERE i.I4201 = ? AND c.calseq > ? ORDER BY c.calseq"),
            {asset, lastBefore});
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i) out << r.value(i, 0).toString() + r.value(i, 1).toString();
        return out;
    };
    auto db = core::session().MainConnection;

    enter();
    const qint64 numbers = counter();
    test::refuseSecondRecord(db);
    EXPECT_FALSE(flow->cmd_PopSave_Click());
    db->setBeforeStatement(nullptr);
    EXPECT_EQ(recordsOf(QStringLiteral("E-100")), QStringList{QStringLiteral("Y1")});
    const QString savedKey = state.SavedCTags;

    // A reading of unit 2 erased: the worksheet offers Hibernate.
    sheet.setCellText(1, sheet.FirstUUTCol + 2, QString());
    sheet.judgeCell(1, sheet.FirstUUTCol + 2);
    prompter->answer(MsgAnswer::OK);
    flow->cmd_SavePartial_Click();
    ASSERT_TRUE(flow->lastOutcome() && flow->lastOutcome()->completed);
    EXPECT_EQ(recordsOf(QStringLiteral("E-100")), QStringList{QStringLiteral("Y1")});
    EXPECT_EQ(recordsOf(QStringLiteral("E-101")), QStringList{QStringLiteral("I1")});
    EXPECT_EQ(counter(), numbers + 2);
    const QStringList keys = state.SavedCTags.split(QLatin1Char(','));
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0], savedKey);

    // The other way round, with new readings: a hibernation stopped at the
    // second unit, then Save writes both.
    flow->startOver();
    enter();
    test::refuseSecondRecord(db);
    prompter->answer(MsgAnswer::OK);
    flow->cmd_SavePartial_Click();
    db->setBeforeStatement(nullptr);
    EXPECT_EQ(recordsOf(QStringLiteral("E-100")), (QStringList{QStringLiteral("Y0"), QStringLiteral("I1")}));
    EXPECT_TRUE(flow->cmd_PopSave_Click());
    EXPECT_EQ(recordsOf(QStringLiteral("E-100")), (QStringList{QStringLiteral("Y0"), QStringLiteral("Y1")}));
    EXPECT_EQ(recordsOf(QStringLiteral("E-101")),
              (QStringList{QStringLiteral("I0"), QStringLiteral("Y1")}));
    EXPECT_EQ(state.SavedCTags.split(QLatin1Char(',')).size(), 2);
}

// A commit whose answer is lost after it took effect (the connection gone
// at that moment): the save hears a failure though the unit is written. The
// next attempt in the window looks the unit up by the key it was written
// under and counts it, so that no unit is there twice and no certificate
// number is taken for it again; what it found decides the rest as after any
// stopped attempt (a hibernation found gives way to the complete record, a
// complete record found is not hibernated).
TEST_P(SaveFlowTest, AUnitWhoseCommitAnswerWasLostIsFoundByItsKeyAndNotWrittenAgain) {
    core::appOptions().CertMethod = 2;
    auto counter = [&] { return owner->scalar(QStringLiteral("SELECT cert_num FROM zv.tsl_options")).toLongLong(); };
    struct Case {
        const char* name;
        bool firstHibernates;
        bool retryHibernates;
        const char* unit1;   // E-100's records after the retry, oldest first: result and current mark
        const char* unit2;
        int numbers;         // certificate numbers taken in all
        bool keyKept;        // E-100 keeps the key of the attempt whose answer was lost
    };
    const Case cases[] = {
        {"save, then save", false, false, "Y1", "Y1", 2, true},
        {"hibernate, then hibernate", true, true, "I1", "I1", 2, true},
        {"hibernate, then save", true, false, "Y1", "Y1", 3, false},
        {"save, then hibernate", false, true, "Y1", "I1", 2, true},
    };
    const std::shared_ptr<void> noHook(nullptr, [](void*) { setAfterUnitCommit(nullptr); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 lastBefore = owner->scalar(QStringLiteral("SELECT max(calseq) FROM zv.calibration")).toLongLong();
        auto recordsOf = [&](const QString& asset) {
            const platform::RowSet r = owner->select(
                QStringLiteral("SELECT c.C2323, c.C2339, c.ctag FROM zv.calibration c JOIN zv.inventory i ON i.mtag = "
                               "c.mtag WHERE i.I4201 = ? AND c.calseq > ? ORDER BY c.calseq"),
                {asset, lastBefore});
            QStringList out;
            for (int i = 0; i < r.rowCount(); ++i) out << r.value(i, 0).toString() + r.value(i, 1).toString();
            return out;
        };
        auto attempt = [&](bool hibernate) {
            if (hibernate) {
                prompter->answer(MsgAnswer::OK);
                flow->cmd_SavePartial_Click();
            } else {
                flow->cmd_PopSave_Click();
            }
        };
        flow->startOver();
        enter();
        const qint64 numbers = counter();

        // E-100's commit takes effect, and its answer is lost.
        QString lostKey;
        setAfterUnitCommit([&](const QString& ctag) {
            if (!lostKey.isEmpty()) return;
            lostKey = ctag;
            throw platform::DbException(platform::DbException::Kind::Other,
                                        QStringLiteral("server closed the connection unexpectedly"));
        });
        attempt(c.firstHibernates);
        setAfterUnitCommit(nullptr);
        ASSERT_EQ(lostKey.size(), 32);
        ASSERT_TRUE(flow->lastOutcome());
        EXPECT_FALSE(flow->lastOutcome()->completed);
        EXPECT_EQ(flow->lastOutcome()->unitsSaved, 0);
        EXPECT_EQ(flow->lastOutcome()->unconfirmedKey, lostKey);
        EXPECT_EQ(recordsOf(QStringLiteral("E-100")).size(), 1);   // written all the same

        attempt(c.retryHibernates);
        ASSERT_TRUE(flow->lastOutcome());
        EXPECT_TRUE(flow->lastOutcome()->completed);
        EXPECT_EQ(recordsOf(QStringLiteral("E-100")).join(QLatin1Char(' ')), QString::fromLatin1(c.unit1));
        EXPECT_EQ(recordsOf(QStringLiteral("E-101")).join(QLatin1Char(' ')), QString::fromLatin1(c.unit2));
        EXPECT_EQ(counter(), numbers + c.numbers);
        const QStringList keys = state.SavedCTags.split(QLatin1Char(','));
        ASSERT_EQ(keys.size(), 2);
        EXPECT_EQ(keys[0] == lostKey, c.keyKept);
        // One set of standards and result rows for E-100's record, none left
        // of a record that is gone.
        for (const QString& key : {keys[0], lostKey}) {
            const bool kept = owner->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration WHERE ctag = ?"), {key})
                                  .toInt() == 1;
            EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM zv.standards WHERE ctag = ?"), {key}).toInt(),
                      kept ? 1 : 0);
            EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM zv.results WHERE ctag = ?"), {key}).toInt(),
                      kept ? 2 : 0);
        }
        EXPECT_EQ(flow->unitsAlreadyWritten(), 0);
    }
}

// The look-up of a unit whose commit's answer was lost fails as well (the
// database still away): the attempt stops there with one error window,
// writes nothing, and the next one finds the unit.
TEST_P(SaveFlowTest, ALookUpThatFailsStopsTheRetryWithOneErrorWindow) {
    core::appOptions().CertMethod = 2;
    enter();
    const int before = records();
    bool lost = false;
    setAfterUnitCommit([&](const QString&) {
        if (std::exchange(lost, true)) return;
        throw platform::DbException(platform::DbException::Kind::Other, QStringLiteral("no connection to the server"));
    });
    const std::shared_ptr<void> noHook(nullptr, [](void*) { setAfterUnitCommit(nullptr); });
    EXPECT_FALSE(flow->cmd_PopSave_Click());
    EXPECT_EQ(records(), before + 1);

    auto db = core::session().MainConnection;
    const int windows = int(prompter->errorWindows.size());
    db->failAtStatement(1);
    EXPECT_FALSE(flow->cmd_PopSave_Click());
    db->failAtStatement(0);
    EXPECT_EQ(int(prompter->errorWindows.size()), windows + 1);
    EXPECT_EQ(records(), before + 1);
    ASSERT_FALSE(prompter->messages.empty());
    EXPECT_EQ(prompter->messages.back().text, QStringLiteral("0 of the 2 units were saved; click Save to save the rest."));

    EXPECT_TRUE(flow->cmd_PopSave_Click());
    EXPECT_EQ(records(), before + 2);
    EXPECT_EQ(state.SavedCTags.split(QLatin1Char(',')).size(), 2);
}

TSL_DB_TEST_SUITE(SaveFlowTest);

} // namespace
