// Resuming a hibernated calibration on both engines: a calibration is
// hibernated through the save flow, then listed, read back and restored onto
// a fresh worksheet; the datasheet-changed rule; the resumed calibration
// saved as a new record; a technician of another segregation neither sees
// nor resumes it.
#include "calibration/resume.h"
#include "calibration/save_flow.h"
#include "calibration/ui/frm_Save_Cal.h"
#include "calibration/ui/frm_runtime.h"
#include "calibration/ui/runtime_save.h"
#include "calibration/ui/runtime_panels.h"
#include "cal_support.h"
#include "dialog_check.h"
#include "core/ui/row_chooser.h"
#include "window_support.h"
#include "core/dates.h"
#include "core/translation.h"
#include "platform/failure.h"
#include "schema/grow.h"
#include "worksheet/ui/worksheet_grid.h"
#include "worksheet/worksheet.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace tsl;
using namespace tsl::cal;
using platform::MsgAnswer;
namespace WsCol = ws::WsCol;

namespace {

class DialogOnlyView : public SaveFlowView {
public:
    bool runSaveDialog(CalibrationState& state) override {
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        state.CalInfo.CalDate = today;
        state.CalInfo.Temperature = QStringLiteral("23");
        state.CalInfo.Humidity = QStringLiteral("30");
        state.CalInfo.ExtraColumns = QStringLiteral("C2301,C2312,C2311");
        state.CalInfo.ExtraValues = {today, QStringLiteral("30"), QStringLiteral("23")};
        return true;
    }
};

// Three numeric steps of 5 V.
const std::vector<test::CalStep>& fiveVoltSteps() {
    static const std::vector<test::CalStep> s = {
        {1, "1", "DC volts 5 V", "5", "V", "4.9", "5.1", 3},
        {1, "2", "DC volts 5 V", "5", "V", "4.9", "5.1", 3},
        {1, "3", "DC volts 5 V", "5", "V", "4.9", "5.1", 3},
    };
    return s;
}

const QString kNote = QStringLiteral("Probe's lead re-seated");

class ResumeTest : public test::CalibrationDbTest {
protected:
    void SetUp() override {
        CalibrationDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        prompter = std::make_unique<platform::ScriptedPrompter>();
        ASSERT_TRUE(logOn(QStringLiteral("east")));
        core::globals().IniDirectory = tempPath();
        dsKey = storeDatasheet(QStringLiteral("Five volts"), QStringLiteral("1.0"), fiveVoltSteps());
    }
    void TearDown() override {
        core::globals().DecimalSymbol = QStringLiteral(".");
        prompter.reset();
        CalibrationDbTest::TearDown();
    }

    // A worksheet of the stored datasheet with the unit E-100.
    void load(ws::Worksheet& sheet, CalibrationState& state) {
        ASSERT_TRUE(sheet.Load_Datasheet(dsKey, QStringLiteral("Five volts"), 1));
        sheet.Add_UUT_Columns({QStringLiteral("E-100")});
        state.CalInfo.DatasheetName = sheet.Loaded.DatasheetName;
        state.CalInfo.DatasheetVersion = sheet.Loaded.DatasheetVersion;
        state.CalInfo.DatasheetID = sheet.Loaded.DatasheetID;
    }
    QString save(ws::Worksheet& sheet, CalibrationState& state, bool hibernate) {
        DialogOnlyView view;
        SaveFlow flow(sheet, state, view);
        flow.standards = {{QStringLiteral("STD-001"), QStringLiteral("MSTD001")}};
        flow.stdInCal = [](const QString&, const QString&) { return true; };
        if (hibernate) {
            prompter->answer(MsgAnswer::OK);
            flow.cmd_SavePartial_Click();
        } else {
            flow.cmd_PopSave_Click();
        }
        EXPECT_TRUE(flow.lastOutcome() && flow.lastOutcome()->completed);
        return state.SavedCTags;
    }
    // Hibernates: step 1 averaged with an actual value, step 2 failed with a
    // note and an as-left reading, step 3 N/A.
    QString hibernate() {
        ws::Worksheet sheet;
        CalibrationState state;
        load(sheet, state);
        const int c = sheet.FirstUUTCol;
        sheet.setCellText(0, WsCol::Actual, QStringLiteral("5.002"));
        sheet.setCellText(0, c, QStringLiteral("5.001"));
        sheet.judgeCell(0, c);
        sheet.setNumMeas(0, c, 4);
        sheet.setSDev(0, c, QStringLiteral("0.0012"));
        sheet.setCellText(1, c, QStringLiteral("5.2"));
        sheet.judgeCell(1, c);
        sheet.setNote(1, c, kNote);
        sheet.Add_AsLeftColumn(c);
        sheet.setCellText(1, c + 1, QStringLiteral("5.01"));
        sheet.judgeCell(1, c + 1);
        sheet.setCellText(2, c, QStringLiteral("N/A"));
        sheet.setMark(2, c, ws::Mark::NA);
        sheet.UnsavedReadings = true;
        return save(sheet, state, true);
    }
    int rowsOf(const QString& table, const QString& ctag) {
        return owner->scalar(QStringLiteral("SELECT count(*) FROM zv.%1 WHERE ctag = ?").arg(table), {ctag}).toInt();
    }

    std::unique_ptr<platform::ScriptedPrompter> prompter;
    QString dsKey;
};

TEST_P(ResumeTest, HibernatedReadingsComeBackOnTheirRows) {
    const QString ctag = hibernate();
    ASSERT_EQ(ctag.size(), 32);

    const auto listed = listHibernated();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].ctag, ctag);
    EXPECT_EQ(listed[0].assetNumber, QStringLiteral("E-100"));
    EXPECT_EQ(listed[0].datasheetName, QStringLiteral("Five volts"));
    EXPECT_TRUE(listed[0].calDate.isValid());
    const auto found = findHibernated(ctag);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->mtag, QStringLiteral("ME100"));

    core::globals().DecimalSymbol = QStringLiteral(",");
    ws::Worksheet sheet;
    CalibrationState state;
    load(sheet, state);
    const int c = sheet.FirstUUTCol;
    EXPECT_FALSE(sheet.column(c + 1).visible[1]);
    const RestoreOutcome out = restoreReadings(sheet, readResults(ctag), core::globals().DecimalSymbol);
    EXPECT_EQ(out.steps, 3);
    EXPECT_TRUE(out.asLeftShown);
    EXPECT_TRUE(sheet.column(c + 1).visible[1]);
    EXPECT_EQ(sheet.column(c).caption, QStringLiteral("As-Found"));

    struct Cell {
        int r, c;
        const char* text;
        const char* mark;
        int numMeas;
        const char* sdev;
    };
    // The readings as the language writes them, as typed ones show.
    for (const Cell& e : {Cell{0, c, "5,001", "pass", 4, "0,0012"}, Cell{1, c, "5,200", "fail", 0, ""},
                          Cell{1, c + 1, "5,010", "pass", 0, ""}, Cell{2, c, "N/A", "n/a", 0, ""},
                          Cell{2, c + 1, "", "", 0, ""}}) {
        SCOPED_TRACE(testing::Message() << "row " << e.r << " col " << e.c);
        EXPECT_EQ(sheet.cellText(e.r, e.c).toStdString(), e.text);
        EXPECT_EQ(sheet.mark(e.r, e.c).toStdString(), e.mark);
        EXPECT_EQ(sheet.numMeas(e.r, e.c), e.numMeas);
        EXPECT_EQ(sheet.sDev(e.r, e.c).toStdString(), e.sdev);
    }
    EXPECT_EQ(sheet.note(1, c), kNote);
    EXPECT_EQ(sheet.note(1, c + 1), QString());
    EXPECT_EQ(sheet.note(0, c), QString());
    EXPECT_EQ(sheet.cellText(0, WsCol::TestValue), QStringLiteral("@5,002 V"));
    EXPECT_EQ(sheet.cellText(1, WsCol::TestValue), QStringLiteral("5 V"));
    // The actual value is the step's again: its limits shifted, as judged
    // before the hibernation, and what a save writes.
    EXPECT_EQ(sheet.cellText(0, WsCol::Actual), QStringLiteral("5.002"));
    EXPECT_EQ(sheet.cellText(0, WsCol::Limits), QStringLiteral("4,902        5,102"));
    EXPECT_EQ(sheet.cellText(1, WsCol::Actual), QStringLiteral("5"));

    const auto standards = hibernatedStandards(ctag);
    ASSERT_EQ(standards.size(), 1u);
    EXPECT_EQ(standards[0].assetNumber, QStringLiteral("STD-001"));
    EXPECT_EQ(standards[0].mtag, QStringLiteral("MSTD001"));
}

// A datasheet whose label has no step number: its row is written with an
// empty label (not Null), so the resume counts it as a step and the last
// step of the worksheet is not lost.
TEST_P(ResumeTest, ALabelWithoutAStepNumberKeepsEveryStepOnResume) {
    const QString key = storeDatasheet(QStringLiteral("Labelled"), QStringLiteral("1.0"),
                                       {{7, nullptr, "DC voltage", nullptr, nullptr, nullptr, nullptr, 0},
                                        {1, "1", "DC volts 5 V", "5", "V", "4.9", "5.1", 3},
                                        {1, "2", "DC volts 5 V", "5", "V", "4.9", "5.1", 3}});
    ws::Worksheet sheet;
    CalibrationState state;
    ASSERT_TRUE(sheet.Load_Datasheet(key, QStringLiteral("Labelled"), 1));
    sheet.Add_UUT_Columns({QStringLiteral("E-100")});
    state.CalInfo.DatasheetName = QStringLiteral("Labelled");
    state.CalInfo.DatasheetVersion = QStringLiteral("1.0");
    const int c = sheet.FirstUUTCol;
    sheet.setCellText(1, c, QStringLiteral("5.001"));
    sheet.judgeCell(1, c);
    sheet.UnsavedReadings = true;
    const QString ctag = save(sheet, state, true);
    ASSERT_EQ(ctag.size(), 32);
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM zv.results WHERE ctag = ? AND test_step IS NULL"),
                            {ctag})
                  .toInt(),
              0);

    ws::Worksheet resumed;
    ASSERT_TRUE(resumed.Load_Datasheet(key, QStringLiteral("Labelled"), 1));
    resumed.Add_UUT_Columns({QStringLiteral("E-100")});
    const RestoreOutcome out = restoreReadings(resumed, readResults(ctag), QStringLiteral("."));
    EXPECT_EQ(out.steps, 3);
    ASSERT_EQ(resumed.rowCount(), 3);
    EXPECT_EQ(resumed.cellText(1, c), QStringLiteral("5.001"));
    EXPECT_EQ(resumed.rowType(2), 1);
}

TEST_P(ResumeTest, SavingTheResumedCalibrationMakesANewRecordAndKeepsTheHibernatedOne) {
    const QString hibernated = hibernate();
    const int hibernatedRows = rowsOf(QStringLiteral("results"), hibernated);
    ASSERT_GT(hibernatedRows, 0);

    ws::Worksheet sheet;
    CalibrationState state;
    load(sheet, state);
    restoreReadings(sheet, readResults(hibernated), QStringLiteral("."));
    sheet.UnsavedReadings = true;
    const QString saved = save(sheet, state, false);
    ASSERT_EQ(saved.size(), 32);
    EXPECT_NE(saved, hibernated);

    // The hibernated record, its result and standards rows stay as they were.
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT C2323 FROM zv.calibration WHERE ctag = ?"), {hibernated}).toString(),
              QStringLiteral("I"));
    EXPECT_EQ(rowsOf(QStringLiteral("results"), hibernated), hibernatedRows);
    EXPECT_EQ(rowsOf(QStringLiteral("standards"), hibernated), 1);
    // The new record holds the same steps; the N/A step is written N/A again
    // and the note as it was typed.
    EXPECT_EQ(rowsOf(QStringLiteral("results"), saved), hibernatedRows);
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT test_status FROM zv.results WHERE ctag = ? AND test_step = ?"),
                            {saved, QStringLiteral("3")})
                  .toString(),
              QStringLiteral("N/A"));
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT remark FROM zv.results WHERE ctag = ? AND test_step = ?"),
                            {saved, QStringLiteral("2 (as-found)")})
                  .toString(),
              kNote);
    EXPECT_NE(owner->scalar(QStringLiteral("SELECT C2323 FROM zv.calibration WHERE ctag = ?"), {saved}).toString(),
              QStringLiteral("I"));
}

// Two programs (each its own connection and window) resume the same
// hibernated calibration. The first to save or hibernate it writes; the
// second is told that it was resumed and saved elsewhere, writes nothing and
// takes no certificate number, and keeps its readings. The hibernated record
// stays as it was. A program that hibernated it again goes on with its own
// hibernation record, and its Save writes.
TEST_P(ResumeTest, OneHibernatedCalibrationResumedInTwoProgramsIsWrittenByTheFirstOnly) {
    core::appOptions().CertMethod = 2;
    // The copy-forward fields of the save, as after a log-on.
    core::globals().IniFilePath = tempPath() + QStringLiteral("/quorvin.ini");
    const std::shared_ptr<void> noIni(nullptr, [](void*) { core::globals().IniFilePath.clear(); });
    core::Open_Qx7Customiz_And_DbConfig();
    auto counter = [&] { return owner->scalar(QStringLiteral("SELECT cert_num FROM zv.tsl_options")).toLongLong(); };
    struct Program {
        std::shared_ptr<platform::Database> db;
        ws::Worksheet sheet;
        CalibrationState state;
        DialogOnlyView view;
        std::unique_ptr<SaveFlow> flow;
    };
    struct Case {
        const char* name;
        bool firstHibernates;
        bool secondHibernates;
    };
    const Case cases[] = {
        {"save and save", false, false},
        {"hibernate and hibernate", true, true},
        {"hibernate and save", true, false},
        {"save and hibernate", false, true},
    };
    auto session = core::session().MainConnection;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::session().MainConnection = session;
        const QString hibernated = hibernate();
        const auto cal = findHibernated(hibernated);
        ASSERT_TRUE(cal);
        const int hibernatedRows = rowsOf(QStringLiteral("results"), hibernated);
        const qint64 calseq =
            owner->scalar(QStringLiteral("SELECT calseq FROM zv.calibration WHERE ctag = ?"), {hibernated}).toLongLong();
        auto entered = [&] {
            return owner->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration WHERE mtag = ? AND calseq > ?"),
                                 {cal->mtag, calseq})
                .toInt();
        };

        Program programs[2];
        programs[0].db = session;
        programs[1].db = connectAs(QStringLiteral("east"), QStringLiteral("east"));
        ASSERT_TRUE(programs[1].db);
        for (Program& p : programs) {
            core::session().MainConnection = p.db;
            load(p.sheet, p.state);
            restoreReadings(p.sheet, readResults(hibernated), QStringLiteral("."));
            p.sheet.UnsavedReadings = true;
            p.state.ResumedFrom = {cal->ctag, cal->mtag, cal->assetNumber};
            p.flow = std::make_unique<SaveFlow>(p.sheet, p.state, p.view);
            p.flow->standards = {{QStringLiteral("STD-001"), QStringLiteral("MSTD001")}};
            p.flow->stdInCal = [](const QString&, const QString&) { return true; };
        }
        auto write = [&](Program& p, bool hibernate) {
            core::session().MainConnection = p.db;
            if (hibernate) {
                prompter->answer(MsgAnswer::OK);
                p.flow->cmd_SavePartial_Click();
            } else {
                p.flow->cmd_PopSave_Click();
            }
            EXPECT_TRUE(p.flow->lastOutcome());
            return p.flow->lastOutcome().value_or(SaveOutcome{});
        };
        const qint64 numbers = counter();

        const SaveOutcome first = write(programs[0], c.firstHibernates);
        EXPECT_TRUE(first.completed);
        EXPECT_EQ(entered(), 1);

        prompter->messages.clear();
        const SaveOutcome second = write(programs[1], c.secondHibernates);
        EXPECT_FALSE(second.completed);
        EXPECT_EQ(second.unitsSaved, 0);
        EXPECT_EQ(second.resumedElsewhere, QStringLiteral("E-100"));
        EXPECT_FALSE(second.failure);
        // (after the question of Hibernate)
        ASSERT_EQ(prompter->messages.size(), c.secondHibernates ? 2u : 1u);
        EXPECT_EQ(prompter->messages.back().text,
                  QStringLiteral("The hibernated calibration of asset \"E-100\" was resumed and saved or hibernated "
                                 "again elsewhere after it was resumed here. This calibration was not saved; its "
                                 "readings stay on the worksheet."));
        EXPECT_TRUE(prompter->errorWindows.isEmpty()) << prompter->errorWindows.join(" | ").toStdString();
        EXPECT_EQ(entered(), 1);
        EXPECT_EQ(counter(), numbers + 1);
        EXPECT_TRUE(programs[1].state.SavedCTags.isEmpty());
        // The second program's readings stay, unsaved.
        EXPECT_TRUE(programs[1].sheet.UnsavedReadings);
        EXPECT_EQ(programs[1].sheet.cellText(0, programs[1].sheet.FirstUUTCol), QStringLiteral("5.001"));

        // The hibernated record, its result and standards rows are as they were.
        EXPECT_EQ(owner->scalar(QStringLiteral("SELECT C2323 FROM zv.calibration WHERE ctag = ?"), {hibernated})
                      .toString(),
                  QStringLiteral("I"));
        EXPECT_EQ(rowsOf(QStringLiteral("results"), hibernated), hibernatedRows);
        EXPECT_EQ(rowsOf(QStringLiteral("standards"), hibernated), 1);

        // The first program hibernated it again: that record is its own, and
        // its Save goes ahead.
        if (c.firstHibernates) {
            EXPECT_EQ(programs[0].state.ResumedFrom.ctag, programs[0].state.SavedCTags);
            const SaveOutcome saved = write(programs[0], false);
            EXPECT_TRUE(saved.completed);
            EXPECT_EQ(entered(), 2);
        } else {
            EXPECT_TRUE(programs[0].state.ResumedFrom.ctag.isEmpty());
        }
        // Nothing left to resume of it.
        core::session().MainConnection = session;
        EXPECT_FALSE(findHibernated(hibernated));
        programs[0].flow.reset();
        programs[1].flow.reset();
    }
}

// The two saves at once, on two connections: while the first one's unit
// transaction is open, the second one waits (PostgreSQL: on the hibernation
// record's key; SQLite: for the write lock) and then finds the calibration
// taken. One record, one certificate number.
TEST_P(ResumeTest, TwoSavesOfOneResumedCalibrationAtOnceWriteOneRecord) {
    core::appOptions().CertMethod = 2;
    const QString hibernated = hibernate();
    const auto cal = findHibernated(hibernated);
    ASSERT_TRUE(cal);
    const qint64 numbers = owner->scalar(QStringLiteral("SELECT cert_num FROM zv.tsl_options")).toLongLong();
    auto prepared = [&](ws::Worksheet& sheet, CalibrationState& state) {
        load(sheet, state);
        restoreReadings(sheet, readResults(hibernated), QStringLiteral("."));
        DialogOnlyView().runSaveDialog(state);
        state.CalInfo.UUTCount = 1;
        SaveUnits units = unitsOf(sheet);
        units.units[0].resumes = hibernated;
        units.standards = {QStringLiteral("MSTD001")};
        return prepareRecords(state, units);
    };
    ws::Worksheet sheetA, sheetB;
    CalibrationState a, b;
    std::vector<PreparedRecord> recordsA = prepared(sheetA, a);
    std::vector<PreparedRecord> recordsB = prepared(sheetB, b);

    const platform::Database::Likeness like = core::session().MainConnection->likeness();
    auto dbA = core::session().MainConnection;
    std::thread other;
    std::atomic<bool> otherDone{false};
    SaveOutcome outcomeB;
    dbA->setBeforeStatement([&](const QString& sql) {
        if (other.joinable() || !sql.contains(QLatin1String("calibration (mtag"), Qt::CaseInsensitive)) return;
        // The first save is about to write its record: the second starts now.
        other = std::thread([&] {
            auto dbB = platform::Database::openLike(like);
            outcomeB = writeRecords(*dbB, b, recordsB);
            otherDone = true;
        });
        if (!isPostgres()) return;   // the second cannot begin before this one ends
        QElapsedTimer waited;
        waited.start();
        while (!otherDone && waited.elapsed() < 20000 &&
               owner->scalar(QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_database d ON d.oid = l.database "
                                            "WHERE l.locktype = 'advisory' AND NOT l.granted "
                                            "AND d.datname = current_database()"))
                       .toInt() == 0)
            QThread::msleep(5);
    });
    const SaveOutcome outcomeA = writeRecords(*dbA, a, recordsA);
    dbA->setBeforeStatement(nullptr);
    ASSERT_TRUE(other.joinable());
    other.join();

    EXPECT_TRUE(outcomeA.completed);
    EXPECT_FALSE(outcomeB.completed);
    EXPECT_EQ(outcomeB.unitsSaved, 0);
    EXPECT_EQ(outcomeB.resumedElsewhere, QStringLiteral("E-100"));
    EXPECT_FALSE(outcomeB.failure);
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration WHERE mtag = ? AND calseq > "
                                           "(SELECT calseq FROM zv.calibration WHERE ctag = ?)"),
                            {cal->mtag, hibernated})
                  .toInt(),
              1);
    EXPECT_EQ(rowsOf(QStringLiteral("results"), recordsB[0].ctag), 0);
    EXPECT_EQ(rowsOf(QStringLiteral("standards"), recordsB[0].ctag), 0);
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT cert_num FROM zv.tsl_options")).toLongLong(), numbers + 1);
}

// A resumed calibration saved with a calibration date before its
// hibernation's leaves the hibernation the asset's current record, still
// listed; it is no longer resumed all the same, nor saved a second time.
TEST_P(ResumeTest, AHibernationResumedAndSavedWithAnEarlierDateIsNotResumedAgain) {
    const QString hibernated = hibernate();
    const auto cal = findHibernated(hibernated);
    ASSERT_TRUE(cal);
    ws::Worksheet sheet;
    CalibrationState state;
    load(sheet, state);
    restoreReadings(sheet, readResults(hibernated), QStringLiteral("."));
    sheet.UnsavedReadings = true;
    state.ResumedFrom = {cal->ctag, cal->mtag, cal->assetNumber};
    const QString saved = save(sheet, state, false);
    ASSERT_EQ(saved.size(), 32);
    const QString earlier = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    owner->exec(QStringLiteral("UPDATE zv.calibration SET C2301 = ? WHERE ctag = ?"), {earlier, saved});
    ASSERT_EQ(listHibernated().size(), 1u);   // still the current record

    EXPECT_FALSE(findHibernated(hibernated));
    EXPECT_FALSE(resumedStillOpen(*core::session().MainConnection, hibernated, cal->mtag));
}

TEST_P(ResumeTest, TheDatasheetCountsAsChangedOnlyWhenModifiedAfterTheHibernation) {
    const QString ctag = hibernate();
    const QVariant modified =
        owner->scalar(QStringLiteral("SELECT When_Modified FROM zv.tsl_DatasheetMgr WHERE Datasheet_ID = ?"), {dsKey});
    ASSERT_FALSE(modified.isNull());
    QDateTime at = modified.toDateTime();
    if (!at.isValid()) at = QDateTime::fromString(modified.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(at.isValid()) << modified.toString().toStdString();

    for (auto [offset, changed] : {std::pair{-1, true}, std::pair{0, false}, std::pair{60, false}}) {
        SCOPED_TRACE(offset);
        owner->exec(QStringLiteral("UPDATE zv.calibration SET C2335 = ? WHERE ctag = ?"),
                    {at.addSecs(offset).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), ctag});
        const auto cal = findHibernated(ctag);
        ASSERT_TRUE(cal);
        EXPECT_EQ(datasheetModifiedSince(cal->datasheetName, cal->calDate), changed);
    }

    // A datasheet never modified; one that is not stored.
    // (explicitly Null: the table may give the column a default)
    owner->exec(QStringLiteral("INSERT INTO zv.tsl_DatasheetMgr (Datasheet_ID, DatasheetName, %1) VALUES (?, ?, NULL)")
                    .arg(owner->dialect().quoteIdent(QStringLiteral("When_Modified"))),
                {QStringLiteral("{NEVER-MODIFIED}"), QStringLiteral("Never modified")});
    ASSERT_TRUE(owner->scalar(QStringLiteral("SELECT When_Modified FROM zv.tsl_DatasheetMgr WHERE Datasheet_ID = ?"),
                              {QStringLiteral("{NEVER-MODIFIED}")})
                    .isNull());
    EXPECT_FALSE(datasheetModifiedSince(QStringLiteral("Never modified"), QDateTime::currentDateTime()));
    EXPECT_THROW(datasheetModifiedSince(QStringLiteral("No such datasheet"), QDateTime::currentDateTime()),
                 platform::Failure);
}

TEST_P(ResumeTest, AnotherSegregationNeitherSeesNorResumesIt) {
    const QString ctag = hibernate();
    ASSERT_TRUE(logOn(QStringLiteral("west")));
    EXPECT_TRUE(listHibernated().empty());
    EXPECT_FALSE(findHibernated(ctag));
    EXPECT_TRUE(hibernatedStandards(ctag).empty());
}

// A hand-made set of rows: notes, averages, label remarks, blanks and
// incomplete steps, a calibration with fewer steps than the datasheet.
TEST(ResumeRestore, RowKindsAndShapes) {
    auto row = [](const char* fsc, const char* step, const char* status, const char* ind,
                  const char* remark = nullptr) {
        StoredResult s;
        auto v = [](const char* t) { return t ? QVariant(QString::fromUtf8(t)) : QVariant(); };
        s.fsc = v(fsc);
        s.testStep = v(step);
        s.testStatus = v(status);
        s.uutInd = v(ind);
        s.remark = v(remark);
        return s;
    };
    const std::vector<StoredResult> rows = {
        row("label", "Heading", nullptr, nullptr, "Label text"),
        row("NOTE", nullptr, nullptr, nullptr, "  Heading's note  "),
        row("numeric", "1", "Pass", "1.00"),
        row("Average", nullptr, nullptr, nullptr),
        row("numeric", "2", "Incomplete", nullptr),
        row("numeric", "3", " PASS ", "3.00", "   "),
    };
    EXPECT_EQ(storedStepCount(rows), 4);

    ws::Worksheet sheet;
    ds::Datasheet d;
    d.steps.redim(6);
    for (int r = 0; r < 6; ++r) {
        d.steps.set(r, ds::Col::TestType, 1);
        d.steps.set(r, ds::Col::TestStep, QString::number(r + 1));
        d.steps.set(r, ds::Col::TestValue, QStringLiteral("1"));
    }
    ASSERT_TRUE(sheet.layOut(d, 1));
    sheet.Add_UUT_Columns({QStringLiteral("U-1")});
    const int c = sheet.FirstUUTCol;
    const RestoreOutcome out = restoreReadings(sheet, rows, QStringLiteral("."));
    EXPECT_EQ(out.steps, 4);
    EXPECT_FALSE(out.asLeftShown);
    EXPECT_EQ(sheet.rowCount(), 4);
    EXPECT_EQ(sheet.note(0, c), QStringLiteral("  Heading's note  "));   // the label's remark is no note
    EXPECT_EQ(sheet.cellText(1, c), QStringLiteral("1.00"));
    EXPECT_EQ(sheet.mark(1, c), QStringLiteral("pass"));
    EXPECT_EQ(sheet.cellText(2, c), QString());
    EXPECT_EQ(sheet.mark(2, c), QString());
    EXPECT_EQ(sheet.mark(3, c), QStringLiteral("pass"));
    EXPECT_EQ(sheet.note(3, c), QString());
}

TSL_DB_TEST_SUITE(ResumeTest);

// The window's resume and New, driven through its buttons with a scripted
// chooser.
class ResumeWindowTest : public ResumeTest {
protected:
    void SetUp() override {
        ResumeTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        frm_RunTime::setDefaultFlashDurations(0, 0);
        RunTimeSaveView::flashMs = 0;
        // The post-calibration dialog reads the settings file and the custom
        // fields, as after a log-on.
        core::globals().IniFilePath = tempPath() + QStringLiteral("/quorvin.ini");
        core::Open_Qx7Customiz_And_DbConfig();
        ctag = hibernate();
        ASSERT_EQ(ctag.size(), 32);
    }
    void TearDown() override {
        window.reset();
        frm_RunTime::setDefaultFlashDurations(1500, 300);
        RunTimeSaveView::flashMs = 1000;
        core::globals().IniFilePath.clear();
        ResumeTest::TearDown();
    }
    frm_RunTime& open() {
        window = std::make_unique<frm_RunTime>();
        window->Form_Load();
        window->show();
        // The chooser answers with the row the real chooser lists (read with
        // its own statement), or with the hibernated calibration of another
        // segregation handed in by `forged`.
        window->resumeChooser = [this](const core::ChooserRequest& q) -> std::optional<core::ChooserResult> {
            ++choosers;
            EXPECT_EQ(q.keyColumn, QStringLiteral("ctag"));
            EXPECT_FALSE(q.multiSelect);
            const platform::RowSet rows = core::mainConnection()->select(q.sql, q.params);
            for (const QString& hidden : q.hiddenColumns) EXPECT_GE(rows.indexOf(hidden), 0) << hidden.toStdString();
            core::ChooserResult r;
            if (!forged.isEmpty()) {
                r.SelectedRows = forged;
                r.SelectedKeys = ctag;
                return r;
            }
            if (rows.isEmpty()) return std::nullopt;
            // The row of the calibration hibernated by the fixture (others
            // may be listed as well).
            int row = 0;
            for (int i = 0; i < rows.rowCount(); ++i)
                if (rows.text(i, QStringLiteral("ctag")) == ctag) row = i;
            for (int c = 0; c < rows.columnCount(); ++c)
                r.SelectedRows += rows.value(row, c).toString() + core::ListDelimiter();
            r.SelectedRows += QStringLiteral("\r\n");
            r.SelectedKeys = rows.text(row, QStringLiteral("ctag"));
            return r;
        };
        return *window;
    }
    void setCalDate(int secondsAfterModification) {
        const QVariant modified = owner->scalar(
            QStringLiteral("SELECT When_Modified FROM zv.tsl_DatasheetMgr WHERE Datasheet_ID = ?"), {dsKey});
        QDateTime at = modified.toDateTime();
        if (!at.isValid()) at = QDateTime::fromString(modified.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        owner->exec(QStringLiteral("UPDATE zv.calibration SET C2335 = ? WHERE ctag = ?"),
                    {at.addSecs(secondsAfterModification).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), ctag});
    }
    QString lastMessage() const {
        return prompter->messages.empty() ? QString() : prompter->messages.back().text;
    }
    // The post-calibration dialog answered with its Save button.
    void answerSaveDialog() {
        prompter->onDialog([](QDialog& d) {
            auto* dialog = dynamic_cast<frm_Save_Cal*>(&d);
            if (!dialog) {
                ADD_FAILURE() << "not the post-calibration dialog: " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            QTest::mouseClick(dialog->cmd_Save, Qt::LeftButton);
            return d.result();
        });
    }
    // Saves a picture of the window when TESSALY_SCREENSHOTS names a folder.
    void screenshot(const QString& name) {
        const QString dir = qEnvironmentVariable("TESSALY_SCREENSHOTS");
        if (dir.isEmpty() || !window) return;
        QCoreApplication::processEvents();
        window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

    std::unique_ptr<frm_RunTime> window;
    QString ctag;
    QString forged;
    int choosers = 0;
};

TEST_P(ResumeWindowTest, ResumeAfterClearingTheUnitsOpensTheCalibrationWithItsReadingsAndStandards) {
    setCalDate(0);
    frm_RunTime& w = open();
    ASSERT_TRUE(w.cmd_GetHibernatedCalibrations->isVisible());
    // Standards are required and none is listed: the resume lists the
    // calibration's standards before it asks for the Calibrate tab.
    w.StandardsRequired = true;
    UnitItem other;
    other.assetNumber = QStringLiteral("E-101");
    w.setup().addUnit(other);

    prompter->answer(MsgAnswer::Cancel);
    QTest::mouseClick(w.cmd_GetHibernatedCalibrations, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), QStringLiteral("The items in the UUT list must be cleared before resuming a calibration."));
    ASSERT_EQ(w.setup().units().size(), 1u);
    EXPECT_EQ(w.setup().units()[0].assetNumber, QStringLiteral("E-101"));
    EXPECT_EQ(w.currentTab(), 0);

    prompter->answer(MsgAnswer::OK);
    const size_t asked = prompter->messages.size();
    QTest::mouseClick(w.cmd_GetHibernatedCalibrations, Qt::LeftButton);
    EXPECT_EQ(prompter->messages.size(), asked + 1);   // only the unit-list question
    ASSERT_EQ(w.setup().units().size(), 1u);
    EXPECT_EQ(w.setup().units()[0].assetNumber, QStringLiteral("E-100"));
    EXPECT_EQ(w.setup().units()[0].procedure, QStringLiteral("Five volts"));
    ASSERT_EQ(w.setup().standards().size(), 1u);
    EXPECT_EQ(w.lv_Std_List->topLevelItem(0)->text(0), QStringLiteral("STD-001"));
    EXPECT_EQ(w.currentTab(), 1);

    ws::Worksheet& ws = w.worksheet();
    const int c = ws.FirstUUTCol;
    EXPECT_EQ(ws.rowCount(), 3);
    EXPECT_EQ(ws.cellText(0, c), QStringLiteral("5.001"));
    EXPECT_EQ(ws.numMeas(0, c), 4);
    EXPECT_EQ(ws.note(1, c), kNote);
    EXPECT_EQ(ws.cellText(1, c + 1), QStringLiteral("5.010"));
    EXPECT_TRUE(ws.column(c + 1).visible[1]);
    EXPECT_EQ(ws.mark(2, c), QStringLiteral("n/a"));
    EXPECT_EQ(ws.cellText(0, WsCol::TestValue), QStringLiteral("@5.002 V"));
    // The grid shows what was restored.
    EXPECT_EQ(w.Grid->model().index(1, c + 1).data().toString(), QStringLiteral("5.010"));
    EXPECT_TRUE(ws.UnsavedReadings);
    EXPECT_FALSE(w.TabStrip1->isEnabled());
    EXPECT_FALSE(w.cmd_Select_DS->isEnabled());
    EXPECT_TRUE(w.cmd_ClearSTD->isEnabledTo(w.pnl_master));   // its panel waits on the Setup tab
    screenshot(isPostgres() ? QStringLiteral("resumed-postgres") : QStringLiteral("resumed-sqlite"));
    // The restored readings are unsaved: closing asks, and resuming keeps
    // the window with them.
    prompter->answer(MsgAnswer::Yes);
    EXPECT_FALSE(w.close());
    EXPECT_EQ(lastMessage(), QStringLiteral("The calibration is not complete. Resume the calibration?"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.worksheet().cellText(1, c + 1), QStringLiteral("5.010"));

    // Hibernated again with the window's button: another record with a key
    // of its own, and New enabled.
    prompter->answer(MsgAnswer::OK);
    answerSaveDialog();
    QTest::mouseClick(w.cmd_SavePartial, Qt::LeftButton);
    QCoreApplication::processEvents();
    const QString again = w.calibration().SavedCTags;
    ASSERT_EQ(again.size(), 32);
    EXPECT_NE(again, ctag);
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT C2323 FROM zv.calibration WHERE ctag = ?"), {again}).toString(),
              QStringLiteral("I"));
    EXPECT_EQ(rowsOf(QStringLiteral("results"), again), rowsOf(QStringLiteral("results"), ctag));
    ASSERT_TRUE(w.cmd_New->isEnabled());

    // New empties the window and counts the hibernated calibrations again
    // (the newer record only), translated.
    core::globals().CurrentLanguage = "french";
    core::setTranslationTable(std::make_unique<core::TranslationTable>(3));
    core::translationTable()->set(1, "There is 1 calibration in hibernation", "Il y a 1 étalonnage en veille");
    QTest::mouseClick(w.cmd_New, Qt::LeftButton);
    core::setTranslationTable(nullptr);
    core::globals().CurrentLanguage = QStringLiteral("english");
    EXPECT_EQ(w.currentTab(), 0);
    EXPECT_TRUE(w.setup().units().empty());
    EXPECT_TRUE(w.setup().standards().empty());
    EXPECT_EQ(w.lbl_DatasheetToUse->text(), QString());
    EXPECT_FALSE(w.worksheet().UnsavedReadings);
    EXPECT_TRUE(w.TabStrip1->isEnabled());
    EXPECT_TRUE(w.cmd_GetHibernatedCalibrations->isEnabled());
    EXPECT_TRUE(w.cmd_GetHibernatedCalibrations->isVisible());
    EXPECT_EQ(w.lbl_Hibernated->text(), QStringLiteral("Il y a 1 étalonnage en veille"));
    for (QToolButton* b : {w.cmd_New, w.cmd_PopSave, w.cmd_SavePartial, w.cmd_reports, w.cmd_Last, w.cmd_ClearSTD})
        EXPECT_FALSE(b->isEnabledTo(&w)) << b->objectName().toStdString();
}

// The resume empties the unit list after its own question as "Clear UUT"
// does: the datasheet chosen for the emptied unit goes with it, and the
// resume goes on from an empty set-up. Before, the unit's datasheet stayed
// in the datasheet box, the resumed unit's datasheet was taken for a
// conflict, and the resume was refused ("... select a datasheet first",
// "The hibernated calibration was not resumed") with the Calibrate tab off.
TEST_P(ResumeWindowTest, AResumeAfterItsQuestionEmptiedTheListStartsFromAnEmptySetup) {
    setCalDate(0);
    storeDatasheet(QStringLiteral("Ten volts"), QStringLiteral("1.0"),
                   {{1, "1", "DC volts 10 V", "10", "V", "9.9", "10.1", 3}});
    owner->exec(QStringLiteral("UPDATE zv.inventory SET I4241 = 'Ten volts' WHERE I4201 = 'E-101'"));
    frm_RunTime& w = open();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::mouseClick(w.tb_AssetNumber, Qt::LeftButton);
    QTest::keyClicks(w.tb_AssetNumber, QStringLiteral("E-101"));
    QTest::keyClick(w.tb_AssetNumber, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(w.setup().unitAssets(), QStringList{QStringLiteral("E-101")});
    ASSERT_EQ(w.lbl_DatasheetToUse->text(), QStringLiteral("Ten volts"));

    prompter->answer(MsgAnswer::OK);
    const size_t asked = prompter->messages.size();
    QTest::mouseClick(w.cmd_GetHibernatedCalibrations, Qt::LeftButton);
    QCoreApplication::processEvents();
    QStringList said;
    for (size_t i = asked; i < prompter->messages.size(); ++i) said << prompter->messages[i].text;
    EXPECT_EQ(said, QStringList{QStringLiteral("The items in the UUT list must be cleared before resuming a calibration.")});
    EXPECT_EQ(w.currentTab(), 1);
    EXPECT_EQ(w.setup().unitAssets(), QStringList{QStringLiteral("E-100")});
    EXPECT_EQ(w.setup().datasheet().name, QStringLiteral("Five volts"));
    EXPECT_FALSE(w.setup().datasheet().conflict);
    EXPECT_EQ(w.worksheet().Loaded.DatasheetName, QStringLiteral("Five volts"));
    EXPECT_EQ(w.worksheet().cellText(0, w.worksheet().FirstUUTCol), QStringLiteral("5.001"));
    EXPECT_TRUE(prompter->errorWindows.isEmpty()) << prompter->errorWindows.join(QLatin1Char('|')).toStdString();
    w.worksheet().UnsavedReadings = false;
}

// A standard of the calibration that cannot be used is named, with why,
// before anything else is said: one without a current calibration record
// (STD-003 was never calibrated), and one the technician's segregation does
// not show (an asset of WEST), which is not named. With a usable standard
// left the calibration resumes; without one the Calibrate tab's refusal
// follows the notice.
TEST_P(ResumeWindowTest, AStandardThatCannotBeUsedIsNamedWithWhy) {
    setCalDate(0);
    const QString notice = QStringLiteral(
        "These standards of the hibernated calibration cannot be used and were left out:\r\n"
        "STD-003: it has no current calibration record.\r\n"
        "A standard that is outside your segregation or no longer in the asset directory.");
    struct Case {
        QStringList standards;
        QStringList said;   // the messages of the resume, in order
        int tab;
    };
    const Case cases[] = {
        {{"MSTD001", "MSTD003", "MW200"}, {notice}, 1},
        {{"MSTD003", "MW200"},
         {notice, "One or more standards must be entered.", "The hibernated calibration was not resumed."},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standards.join(",").toStdString());
        owner->exec(QStringLiteral("DELETE FROM zv.standards WHERE ctag = ?"), {ctag});
        for (const QString& mtag : c.standards)
            owner->exec(QStringLiteral("INSERT INTO zv.standards (mtag, ctag, C2430) VALUES (?, ?, ?)"),
                        {QStringLiteral("ME100"), ctag, mtag});
        frm_RunTime& w = open();
        w.StandardsRequired = true;
        const size_t before = prompter->messages.size();
        QTest::mouseClick(w.cmd_GetHibernatedCalibrations, Qt::LeftButton);
        QStringList said;
        for (size_t i = before; i < prompter->messages.size(); ++i) said << prompter->messages[i].text;
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(w.currentTab(), c.tab);
        EXPECT_EQ(w.setup().standards().size(), c.tab == 1 ? 1u : 0u);
    }
}

// New after a resume counts the hibernated calibrations again, in the
// user's language: one, several, and none once every asset has a newer record.
TEST_P(ResumeWindowTest, NewAfterAResumeCountsTheHibernatedCalibrationsAgain) {
    setCalDate(0);
    const QStringList others = {QStringLiteral("ME101"), QStringLiteral("ME102"), QStringLiteral("ME103")};
    struct Case {
        const char* name;
        std::function<void()> change;
        int count;
        const char* caption;
    };
    const Case cases[] = {
        {"one", [] {}, 1, "Il y a 1 étalonnage en veille"},
        {"four",
         [&] {
             for (const QString& mtag : others)
                 addCalibration(mtag, QDate::currentDate(), {}, QStringLiteral("I"), QStringLiteral("TSL"),
                                QStringLiteral("h"));
         },
         4, "Il y a 4 étalonnages en veille"},
        {"none",
         [&] {
             // Dated the next day, so that each is later than the calibration
             // hibernated today at whatever time the test runs.
             const QStringList all = QStringList(others) << QStringLiteral("ME100");
             const QDate later = QDate::currentDate().addDays(1);
             for (const QString& mtag : all) addCalibration(mtag, later, later.addYears(1));
         },
         0, ""},
    };
    core::globals().CurrentLanguage = "french";
    core::setTranslationTable(std::make_unique<core::TranslationTable>(2));
    const std::shared_ptr<void> english(nullptr, [](void*) {
        core::setTranslationTable(nullptr);
        core::globals().CurrentLanguage = QStringLiteral("english");
    });
    core::translationTable()->set(0, "There is 1 calibration in hibernation", "Il y a 1 étalonnage en veille");
    core::translationTable()->set(1, "There are xxx calibrations in hibernation", "Il y a xxx étalonnages en veille");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frm_RunTime& w = open();
        QTest::mouseClick(w.cmd_GetHibernatedCalibrations, Qt::LeftButton);
        ASSERT_EQ(w.currentTab(), 1);
        ASSERT_EQ(w.setup().units().size(), 1u);
        c.change();
        // As a save or hibernation leaves the window: New on, nothing unsaved.
        w.cmd_New->setEnabled(true);
        w.worksheet().UnsavedReadings = false;
        QTest::mouseClick(w.cmd_New, Qt::LeftButton);
        EXPECT_EQ(w.currentTab(), 0);
        EXPECT_TRUE(w.setup().units().empty());
        EXPECT_EQ(w.lbl_Hibernated->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(w.lbl_Hibernated->isVisible(), *c.caption != 0);
        EXPECT_EQ(w.cmd_GetHibernatedCalibrations->isVisible(), *c.caption != 0);
        EXPECT_TRUE(w.cmd_GetHibernatedCalibrations->isEnabled());
        EXPECT_EQ(w.HibernatedCount, c.count);
    }
}

TEST_P(ResumeWindowTest, ADatasheetModifiedAfterTheHibernationAsks) {
    for (auto [offset, asks] : {std::pair{-1, true}, std::pair{0, false}}) {
        SCOPED_TRACE(offset);
        setCalDate(offset);
        frm_RunTime& w = open();
        prompter->messages.clear();
        prompter->answer(MsgAnswer::No);
        QTest::mouseClick(w.cmd_GetHibernatedCalibrations, Qt::LeftButton);
        if (asks) {
            ASSERT_EQ(prompter->messages.size(), 1u);
            EXPECT_EQ(lastMessage(), QStringLiteral("The Datasheet has been modified since the calibration.\r\n"
                                                    "Do you want to continue?"));
            EXPECT_EQ(prompter->messages.back().title, QStringLiteral("Warning..."));
            EXPECT_EQ(prompter->messages.back().defaultButton, 1);
            // No: the unit stays listed, the window on Setup, Hibernate enabled.
            EXPECT_EQ(w.currentTab(), 0);
            EXPECT_EQ(w.setup().units().size(), 1u);
            EXPECT_TRUE(w.cmd_SavePartial->isEnabledTo(w.pnl_RunTime));
        } else {
            EXPECT_TRUE(prompter->messages.empty()) << lastMessage().toStdString();
            EXPECT_EQ(w.currentTab(), 1);
        }
        w.worksheet().UnsavedReadings = false;
    }
}

TEST_P(ResumeWindowTest, AMissingDatasheetLeavesAUsableWindow) {
    owner->exec(QStringLiteral("DELETE FROM zv.tsl_DatasheetDetails WHERE Datasheet_ID = ?"), {dsKey});
    owner->exec(QStringLiteral("DELETE FROM zv.tsl_DatasheetMgr WHERE Datasheet_ID = ?"), {dsKey});
    frm_RunTime& w = open();
    QTest::mouseClick(w.cmd_GetHibernatedCalibrations, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), QStringLiteral("The datasheet of this calibration does not exist: Five volts"));
    ASSERT_EQ(w.setup().units().size(), 1u);
    EXPECT_EQ(w.setup().units()[0].procedure, QStringLiteral("(missing or wrong type) Five volts"));
    EXPECT_EQ(w.currentTab(), 0);
    for (QWidget* b : std::initializer_list<QWidget*>{w.TabStrip1, w.cmd_Enter, w.cmd_AddUUT,
                                                      w.cmd_GetHibernatedCalibrations})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
}

// What a resume says on its paths (units still listed, the calibration's
// datasheet gone) and the unit it lists are in the user's language.
TEST_P(ResumeWindowTest, ItsQuestionsAndTheUnitListedAreInTheUsersLanguage) {
    owner->exec(QStringLiteral("DELETE FROM zv.tsl_DatasheetDetails WHERE Datasheet_ID = ?"), {dsKey});
    owner->exec(QStringLiteral("DELETE FROM zv.tsl_DatasheetMgr WHERE Datasheet_ID = ?"), {dsKey});
    for (const test::Language& l : test::kLanguages) {
        test::switchTo(l);
        frm_RunTime& w = open();
        UnitItem other;
        other.assetNumber = QStringLiteral("E-101");
        w.setup().addUnit(other);
        prompter->messages.clear();
        prompter->answer(MsgAnswer::OK);
        QTest::mouseClick(w.cmd_GetHibernatedCalibrations, Qt::LeftButton);
        ASSERT_EQ(prompter->messages.size(), 2u) << l.name;
        QStringList said;
        for (const auto& m : prompter->messages) said << m.text << m.title;
        ASSERT_EQ(w.setup().units().size(), 1u) << l.name;
        said << w.lv_UUT_List->topLevelItem(0)->text(5).remove(QStringLiteral("Five volts"));
        const QStringList english = test::untranslatedMessages(said);
        EXPECT_TRUE(english.isEmpty()) << l.name << ":\n  " << english.join("\n  ").toStdString();
        window.reset();
    }
    test::switchTo(test::kLanguages[0]);
}

// The chooser of hibernated calibrations as the window shows it: the asset
// product's field titles over the unit's columns, "Cal Date" over the date
// (never the "-----" of a name that is no coded field), every column in full,
// every caption in the user's language (the field titles too, which the
// language file has), and the time of the hibernation in one form on both
// engines: the user's date form with the month names of the language and
// the whole time ("2026-12-15 02:45:07" on SQLite and "15 Dec 2026 02:32:27"
// on PostgreSQL before), in English, French and German.
TEST_P(ResumeWindowTest, TheChooserShowsItsColumnsInFullUnderTheirCaptions) {
    test::ShortDatesNameTheMonth monthNames;
    const QDateTime stamp = core::dateTimeOf(owner->scalar(QStringLiteral("SELECT C2335 FROM zv.calibration WHERE ctag = ?"), {ctag}));
    ASSERT_TRUE(stamp.isValid());
    for (const test::Language& l : {test::kLanguages[0], test::kLanguages[3], test::kLanguages[4]}) {
        test::switchTo(l);
        frm_RunTime& w = open();
        w.resumeChooser = core::gridRowChooser(&w);
        bool shown = false;
        prompter->onDialog([&](QDialog& d) {
            shown = true;
            auto& chooser = static_cast<core::frmGrid_Selection&>(d);
            QCoreApplication::processEvents();
            QHeaderView* header = chooser.grid()->horizontalHeader();
            QStringList captions;
            for (int c = 0; c < header->count(); ++c)
                if (!header->isSectionHidden(c))
                    captions << chooser.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            EXPECT_FALSE(captions.contains(QStringLiteral("-----"))) << captions.join(", ").toStdString();
            EXPECT_EQ(captions.value(captions.size() - 1), core::Translate(QStringLiteral("Cal Date"))) << l.name;
            EXPECT_EQ(captions.value(0), core::Translate(core::GetFldTitle(QStringLiteral("I4201"), 7))) << l.name;
            const QStringList english = test::untranslatedTexts(&d);
            EXPECT_TRUE(english.isEmpty()) << l.name << ":\n  " << english.join("\n  ").toStdString();
            const int dateColumn = chooser.model()->columnCount() - 1;
            QStringList dates;
            for (int r = 0; r < chooser.model()->rowCount(); ++r)
                dates << chooser.model()->index(r, dateColumn).data().toString();
            EXPECT_TRUE(dates.contains(core::shownDateTime(stamp))) << l.name << ": " << dates.join(", ").toStdString()
                                                                   << " lacks " << core::shownDateTime(stamp).toStdString();
            const QStringList cut = test::clipped(&d);
            EXPECT_TRUE(cut.isEmpty()) << l.name << ":\n  " << cut.join("\n  ").toStdString();
            test::grab(&d, QStringLiteral("resume-chooser"), l);
            chooser.cmd_Cancel_Click();
            return d.result();
        });
        QTest::mouseClick(w.cmd_GetHibernatedCalibrations, Qt::LeftButton);
        EXPECT_TRUE(shown) << l.name;
        window.reset();
    }
    test::switchTo(test::kLanguages[0]);
}

// A database grown to a laboratory's size (tessaly-db grow) works as a real
// one: each grown hibernated calibration the technician may see resumes in
// the window with its readings and its standards, and the standards it names
// have current records of their own, in calibration.
TEST_P(ResumeWindowTest, AGrownDatabasesHibernatedCalibrationsResumeWithTheirStandards) {
    auto total = [&](const char* table) {
        return owner->scalar(QStringLiteral("SELECT count(*) FROM zv.") + QLatin1String(table)).toInt();
    };
    schema::GrowthSize size;
    size.assets = total("inventory") + 80;
    size.calibrations = total("calibration") + 60;
    size.resultsPerCalibration = 2;
    size.datasheets = total("tsl_DatasheetMgr") + 3;
    size.hibernated = owner->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration WHERE C2323 = 'I' AND "
                                                   "C2363 = 'h' AND cdsrc = 'tsl'"))
                          .toInt() +
                      12;
    const schema::GrowthCounts grown = schema::growDemo(*owner, size);
    ASSERT_EQ(grown.hibernated, 12);
    EXPECT_GT(grown.standards, 0);

    // The grown ones the technician of EAST sees: each resumes, its
    // standards listed, each in calibration by its current record.
    std::vector<HibernatedCalibration> mine;
    for (const HibernatedCalibration& h : listHibernated())
        if (h.assetNumber.startsWith(QStringLiteral("GR-"))) mine.push_back(h);
    ASSERT_FALSE(mine.empty());
    for (const HibernatedCalibration& h : mine) {
        SCOPED_TRACE(h.assetNumber.toStdString());
        EXPECT_TRUE(findHibernated(h.ctag).has_value());
        const std::vector<StandardItem> standards = hibernatedStandards(h.ctag);
        ASSERT_FALSE(standards.empty());
        for (const StandardItem& st : standards) {
            EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration WHERE mtag = ? AND C2339 = 1 "
                                                   "AND upper(C2323) = 'Y' AND C2303 >= ?"),
                                    {st.mtag, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))})
                          .toInt(),
                      1)
                << st.mtag.toStdString();
        }
        EXPECT_EQ(storedStepCount(readResults(h.ctag)),
                  owner->scalar(QStringLiteral("SELECT count(*) FROM zv.tsl_DatasheetDetails d JOIN "
                                               "zv.tsl_DatasheetMgr m ON m.Datasheet_ID = d.Datasheet_ID WHERE "
                                               "m.DatasheetName = ?"),
                                {h.datasheetName})
                      .toInt());
    }

    // Through the window, standards required: the first is resumed.
    ctag = mine.front().ctag;
    frm_RunTime& w = open();
    w.StandardsRequired = true;
    const size_t asked = prompter->messages.size();
    QTest::mouseClick(w.cmd_GetHibernatedCalibrations, Qt::LeftButton);
    EXPECT_EQ(prompter->messages.size(), asked) << lastMessage().toStdString();
    EXPECT_EQ(w.currentTab(), 1);
    ASSERT_EQ(w.setup().units().size(), 1u);
    EXPECT_EQ(w.setup().units()[0].assetNumber, mine.front().assetNumber);
    EXPECT_FALSE(w.setup().standards().empty());
    ws::Worksheet& ws = w.worksheet();
    EXPECT_TRUE(ws.UnsavedReadings);
    EXPECT_EQ(ws.cellText(0, ws.FirstUUTCol), QStringLiteral("5.000"));   // typed at the step's decimal places
    EXPECT_EQ(ws.mark(0, ws.FirstUUTCol), QStringLiteral("pass"));
    screenshot(isPostgres() ? QStringLiteral("grown-resumed-postgres") : QStringLiteral("grown-resumed-sqlite"));
}

TEST_P(ResumeWindowTest, TheCalibrateTabRefusedStopsTheResumeWithAMessage) {
    // A datasheet picked on the Setup tab that differs from the calibration's:
    // the conflict empties the name and the tab refuses.
    frm_RunTime& w = open();
    w.setup().setDatasheetName(QStringLiteral("Another datasheet"));
    QTest::mouseClick(w.cmd_GetHibernatedCalibrations, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), QStringLiteral("The hibernated calibration was not resumed."));
    EXPECT_TRUE(w.setup().datasheet().conflict);
    EXPECT_TRUE(w.lbl_Conflict->isVisible());
    EXPECT_EQ(w.currentTab(), 0);
    EXPECT_TRUE(w.TabStrip1->isEnabled());
    EXPECT_EQ(w.worksheet().UnsavedReadings, false);
}

TEST_P(ResumeWindowTest, ATechnicianOfAnotherSegregationCannotResumeIt) {
    const auto cal = findHibernated(ctag);
    ASSERT_TRUE(cal);
    ASSERT_TRUE(logOn(QStringLiteral("west")));
    frm_RunTime& w = open();
    EXPECT_FALSE(w.cmd_GetHibernatedCalibrations->isVisible());
    // Even handed the east calibration's row, the resume refuses it.
    forged = QStringList{cal->assetNumber, cal->manufacturer, cal->model, cal->description, cal->serialNumber,
                         cal->datasheetName, cal->mtag, cal->ctag, QString()}
                 .join(core::ListDelimiter()) +
             core::ListDelimiter() + QStringLiteral("\r\n");
    w.cmd_GetHibernatedCalibrations_Click();
    EXPECT_EQ(choosers, 1);
    EXPECT_EQ(lastMessage(), QStringLiteral("The hibernated calibration is no longer available."));
    EXPECT_TRUE(w.setup().units().empty());
    EXPECT_EQ(w.currentTab(), 0);
}

// A resumed calibration finished and saved with the window's Save button
// becomes a new record; the hibernated one is left as it was and, no longer
// the asset's current record, is not offered again.
TEST_P(ResumeWindowTest, AResumedCalibrationSavedWithTheSaveButtonIsANewRecord) {
    const int hibernatedRows = rowsOf(QStringLiteral("results"), ctag);
    setCalDate(0);
    frm_RunTime& w = open();
    w.activateWindow();
    QTest::mouseClick(w.cmd_GetHibernatedCalibrations, Qt::LeftButton);
    ASSERT_EQ(w.currentTab(), 1);
    const int c = w.worksheet().FirstUUTCol;

    // The next entry (step 2's As-Left reading again) lets the worksheet
    // judge the restored readings complete.
    test::typeReading(w, 1, c + 1, QStringLiteral("5.01"));
    ASSERT_TRUE(w.cmd_PopSave->isEnabled());
    answerSaveDialog();
    prompter->messages.clear();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    for (const auto& m : prompter->messages) ADD_FAILURE() << "asked: " << m.text.toStdString();

    const QString saved = w.calibration().SavedCTags;
    ASSERT_EQ(saved.size(), 32);
    EXPECT_NE(saved, ctag);
    EXPECT_FALSE(w.worksheet().UnsavedReadings);
    EXPECT_TRUE(w.cmd_New->isEnabled());

    // The new record holds what was restored: the averaging data and the
    // actual value of step 1, step 2's note as typed and its As-Left
    // reading, step 3 N/A; the standard listed by the resume.
    EXPECT_EQ(rowsOf(QStringLiteral("results"), saved), hibernatedRows);
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT C2430 FROM zv.standards WHERE ctag = ?"), {saved}).toString(),
              QStringLiteral("MSTD001"));
    const platform::RowSet rows = owner->select(
        QStringLiteral("SELECT test_step, test_status, uut_ind, sys_actual, num_meas, sdev, remark FROM zv.results "
                       "WHERE ctag = ? ORDER BY row_num"),
        {saved});
    auto rowOf = [&](const QString& step) {
        for (int i = 0; i < rows.rowCount(); ++i)
            if (rows.text(i, QStringLiteral("test_step")).trimmed() == step) return i;
        ADD_FAILURE() << "no result row of step " << step.toStdString();
        return 0;
    };
    const int r1 = rowOf(QStringLiteral("1")), r2 = rowOf(QStringLiteral("2 (as-found)")),
              r2l = rowOf(QStringLiteral("2 (as-left)")), r3 = rowOf(QStringLiteral("3"));
    EXPECT_EQ(rows.value(r1, QStringLiteral("num_meas")).toInt(), 4);
    EXPECT_EQ(rows.text(r1, QStringLiteral("sdev")).trimmed(), QStringLiteral("0.0012"));
    EXPECT_DOUBLE_EQ(rows.value(r1, QStringLiteral("sys_actual")).toDouble(), 5.002);
    EXPECT_EQ(rows.text(r2, QStringLiteral("remark")), kNote);
    EXPECT_EQ(rows.text(r2l, QStringLiteral("uut_ind")).trimmed(), QStringLiteral("5.010"));
    EXPECT_EQ(rows.text(r3, QStringLiteral("test_status")), QStringLiteral("N/A"));

    // The hibernated record, its result and standards rows are untouched.
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT C2323 FROM zv.calibration WHERE ctag = ?"), {ctag}).toString(),
              QStringLiteral("I"));
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT C2363 FROM zv.calibration WHERE ctag = ?"), {ctag}).toString(),
              QStringLiteral("h"));
    EXPECT_EQ(rowsOf(QStringLiteral("results"), ctag), hibernatedRows);
    EXPECT_EQ(rowsOf(QStringLiteral("standards"), ctag), 1);

    // New: the saved record is now the asset's current one, so nothing is
    // left to resume.
    QTest::mouseClick(w.cmd_New, Qt::LeftButton);
    EXPECT_EQ(w.currentTab(), 0);
    EXPECT_EQ(w.HibernatedCount, 0);
    EXPECT_FALSE(w.cmd_GetHibernatedCalibrations->isVisible());
}

// A calibration hibernated in one language and resumed in a comma language
// (English, ".", and French, ",", each resumed in German): the restored
// readings, the actual value and the averaging's deviation show as the
// language writes them, as a typed reading shows; a reading typed next to
// them judges and counts alike; the Save runs without an error window
// (the marginal count read the restored "5.001" as no number) and stores
// what was shown, in the stored form.
TEST_P(ResumeWindowTest, AResumedCalibrationShowsAndSavesItsReadingsInTheLanguageResumedIn) {
    for (const char* hibernatedWith : {".", ","}) {
        SCOPED_TRACE(hibernatedWith);
        core::globals().DecimalSymbol = QString::fromLatin1(hibernatedWith);
        ctag = hibernate();
        ASSERT_EQ(ctag.size(), 32);
        setCalDate(0);
        core::globals().DecimalSymbol = QStringLiteral(",");
        frm_RunTime& w = open();
        w.activateWindow();
        QTest::mouseClick(w.cmd_GetHibernatedCalibrations, Qt::LeftButton);
        ASSERT_EQ(w.currentTab(), 1);
        ws::Worksheet& ws = w.worksheet();
        const int c = ws.FirstUUTCol;
        EXPECT_EQ(ws.cellText(0, c), QStringLiteral("5,001"));
        EXPECT_EQ(ws.cellText(1, c), QStringLiteral("5,200"));
        EXPECT_EQ(ws.cellText(1, c + 1), QStringLiteral("5,010"));
        EXPECT_EQ(w.Grid->model().index(1, c + 1).data().toString(), QStringLiteral("5,010"));
        EXPECT_EQ(ws.cellText(0, WsCol::TestValue), QStringLiteral("@5,002 V"));
        EXPECT_EQ(ws.sDev(0, c), QStringLiteral("0,0012"));
        EXPECT_EQ(ws.mark(0, c), ws::Mark::Pass);
        EXPECT_EQ(ws.mark(1, c), ws::Mark::Fail);

        test::typeReading(w, 1, c + 1, QStringLiteral("5,02"));
        EXPECT_EQ(ws.cellText(1, c + 1), QStringLiteral("5,020"));
        EXPECT_EQ(ws.mark(1, c + 1), ws::Mark::Pass);
        ASSERT_TRUE(w.cmd_PopSave->isEnabled());
        answerSaveDialog();
        prompter->messages.clear();
        prompter->errorWindows.clear();
        QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompter->errorWindows.isEmpty()) << prompter->errorWindows.join("\n").toStdString();
        for (const auto& m : prompter->messages) ADD_FAILURE() << "asked: " << m.text.toStdString();

        const QString saved = w.calibration().SavedCTags;
        ASSERT_EQ(saved.size(), 32);
        const platform::RowSet rows = owner->select(
            QStringLiteral("SELECT test_step, uut_ind, sdev FROM zv.results WHERE ctag = ? ORDER BY row_num"), {saved});
        QStringList stored;
        for (int i = 0; i < rows.rowCount(); ++i)
            stored << rows.text(i, QStringLiteral("test_step")).trimmed() + QLatin1Char('=') +
                          rows.text(i, QStringLiteral("uut_ind")).trimmed();
        EXPECT_EQ(stored.join(QLatin1Char(' ')), QStringLiteral("1=5.001 2 (as-found)=5.200 2 (as-left)=5.020 3="));
        EXPECT_EQ(rows.text(0, QStringLiteral("sdev")).trimmed(), QStringLiteral("0.0012"));
        window.reset();
    }
}

// Two calibration windows resume the same hibernated calibration and both
// finish it: the first one's Save writes the record; the second one's Save
// says that the calibration was resumed and saved elsewhere, writes nothing
// and keeps the window with its readings.
TEST_P(ResumeWindowTest, TheSecondWindowToSaveOneResumedCalibrationIsToldAndKeepsItsReadings) {
    setCalDate(0);
    std::unique_ptr<frm_RunTime> first;
    for (int i = 0; i < 2; ++i) {
        frm_RunTime& w = open();
        QTest::mouseClick(w.cmd_GetHibernatedCalibrations, Qt::LeftButton);
        ASSERT_EQ(w.currentTab(), 1);
        if (i == 0) first = std::move(window);
    }
    frm_RunTime& second = *window;
    const int entered = owner->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration")).toInt();

    auto finish = [&](frm_RunTime& w) {
        w.activateWindow();
        const int c = w.worksheet().FirstUUTCol;
        test::typeReading(w, 1, c + 1, QStringLiteral("5.01"));
        ASSERT_TRUE(w.cmd_PopSave->isEnabled());
        answerSaveDialog();
        QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    prompter->messages.clear();
    finish(*first);
    EXPECT_TRUE(prompter->messages.empty()) << lastMessage().toStdString();
    EXPECT_EQ(first->calibration().SavedCTags.size(), 32);
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration")).toInt(), entered + 1);

    finish(second);
    ASSERT_EQ(prompter->messages.size(), 1u);
    EXPECT_EQ(lastMessage(), QStringLiteral("The hibernated calibration of asset \"E-100\" was resumed and saved or "
                                            "hibernated again elsewhere after it was resumed here. This calibration "
                                            "was not saved; its readings stay on the worksheet."));
    EXPECT_TRUE(prompter->errorWindows.isEmpty()) << prompter->errorWindows.join(" | ").toStdString();
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration")).toInt(), entered + 1);
    EXPECT_TRUE(second.calibration().SavedCTags.isEmpty());
    EXPECT_FALSE(second.cmd_reports->isEnabled());
    EXPECT_TRUE(second.worksheet().UnsavedReadings);
    EXPECT_EQ(second.worksheet().cellText(0, second.worksheet().FirstUUTCol), QStringLiteral("5.001"));
    EXPECT_EQ(second.Grid->model().index(1, second.worksheet().FirstUUTCol + 1).data().toString(),
              QStringLiteral("5.010"));
    // Closing asks about the readings: No keeps nothing, the window goes.
    prompter->answer(MsgAnswer::No);
    EXPECT_TRUE(second.close());
    first->worksheet().UnsavedReadings = false;
    first.reset();
}

TSL_DB_TEST_SUITE(ResumeWindowTest);

} // namespace
