// Saving, opening and loading datasheets on both engines.
#include "core/state.h"
#include "datasheet/editor.h"
#include "datasheet/model.h"
#include "datasheet/store.h"
#include "db_fixture.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "qt_print.h"
#include "recording_view.h"
#include "schema/own_tables.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace tsl::ds;
using tsl::ds::testing::RecordingView;
using tsl::platform::MsgAnswer;
using tsl::platform::MsgIcon;
using tsl::platform::ScriptedPrompter;

namespace {

const QVariant Null;

// Each test gets a demo database with the program's own tables, made the session's main
// connection, plus an editor wired to a RecordingView and a save dialog stub steered by the fields
// below; the tests are parameterised and branch on isPostgres() or the SQLite engine where the
// engines differ.
class DatasheetStorageTest : public tsl::test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Returning here keeps a skipped test from reaching ASSERT_TRUE(db) with no database made.
        if (IsSkipped()) return;
        db = makeDatabase(Content::Demo);
        ASSERT_TRUE(db);
        tsl::schema::createAllOwnTables(*db);
        // The editor saves through this connection; in the round-trip test the full name comes
        // back as the datasheet's Author and the login name as its Approver.
        tsl::core::session().MainConnection = db;
        tsl::core::session().UserFullName = QStringLiteral("Ann Smith");
        tsl::core::session().LoginUser = QStringLiteral("ann");
        // The error log that FailedSaveLeavesTheDatabaseAsBefore reads is looked for under
        // tempPath(), where this points the ini directory.
        tsl::core::globals().IniDirectory = tempPath();
        tsl::core::appOptions().AutoRenumber = false;
        // The view is attached before ClearAll so the calls ClearAll makes on the view reach the
        // recorder.
        ed.setView(&view);
        ed.ClearAll();
        // The save dialog accepts what DS_Info holds, with a name when none.
        ed.setSaveDialog([this](const SaveDialogRequest& r) -> std::optional<DS_InfoType> {
            // Each call is counted and its HasID kept in call order, so a test can tell whether
            // the dialog came up and whether the editor already had a key; returning nullopt is
            // how the editor sees a cancelled dialog.
            ++dialogs;
            dialogHasID.push_back(r.HasID);
            if (cancelDialog) return std::nullopt;
            DS_InfoType header = r.header;
            if (nextName) header.DatasheetName = *nextName;
            return header;
        });
    }
    void TearDown() override {
        // The session's shared pointer is released along with db, so no reference to this database
        // outlives the test before the base fixture tears down.
        tsl::core::session().MainConnection.reset();
        db.reset();
        DbTest::TearDown();
    }

    // A datasheet holding a step of every test type, typed in the "," locale
    // form.
    void fillEveryType() {
        // Ten rows whose types run 0 to 9 in row order, each cell entered through typeCell rather
        // than set directly, so decimals go in with whatever DecimalSymbol the test has set.
        StepArray& a = ed.stepArray();
        a.redim(10, StepColumnCount);
        // Cells fill columns from 0 in the order of the header comment below; a cell given as ""
        // is still typed, so every listed column of each row is entered.
        auto row = [&](int r, std::initializer_list<QVariant> cells) {
            int c = 0;
            for (const QVariant& v : cells) ed.typeCell(r, c++, v);
        };
        //        step    desc               type in      inU     value              units lo       hi      res  TUR    unc
        row(0, {"1.00", "",                  0,   "",     "",     "",                "",   "",      "",     "",  "",    ""});
        row(1, {"1.01", "DC volts 10 V",     1,   "",     "",     "10,000",          "V",  "9,995", "10,005", "3", "4,0", "0,001 V, k=2"});
        row(2, {"1.02", "Leakage",           2,   "",     "",     "0,5",             "mA", "",      "0,75", "2", "",    ""});
        row(3, {"1.03", "Insulation",        3,   "",     "",     "100",             "MΩ", "99,5",  "",     "1", "",    ""});
        row(4, {"1.04", "Display lit?",      4,   "",     "",     "Lit, all segments. OK?", "", "",  "",     "",  "",    ""});
        row(5, {"1.05", "Smoke?",            5,   "",     "",     "Any smoke.",      "",   "",      "",     "",  "",    ""});
        row(6, {"",     "Fuse",              6,   "",     "",     "Check the fuse's rating", "", "", "",     "",  "",    ""});
        row(7, {"1.07", "Section 'A'",       7,   "",     "",     "",                "",   "",      "",     "",  "",    ""});
        row(8, {"1.08", "BOLD LABEL",        8,   "",     "",     "",                "",   "",      "",     "",  "",    ""});
        row(9, {"1.09", "Enter the serial",  9,   "",     "",     "",                "",   "",      "",     "",  "",    ""});
        DS_InfoType& d = ed.dsInfo();
        d.DatasheetName = QStringLiteral("Fluke 87's check");
        d.Manufacturer = QStringLiteral("Fluke");
        d.Model = QStringLiteral("87 V");
        d.Description = QStringLiteral("Handheld multimeter");
        d.Interval = QStringLiteral("6");
        d.IntervalType = QStringLiteral("W");
        d.Status = QStringLiteral("Draft");
        d.Version = QStringLiteral("2.1");
        d.VersionDate = QDateTime(QDate(2026, 3, 4), QTime(10, 11));
        d.AllowHibernation = true;
        d.Comments = QStringLiteral("Line one\r\nLine two");
        d.UUTMeasures = false;
        d.ApprovedDate = QDateTime(QDate(2026, 3, 5), QTime(0, 0));
        // A web link loads back with Inst_Type_Shown 3 in the round-trip test.
        ed.instLink().InstType = InstWeb;
        ed.instLink().InstSource = QStringLiteral("https://example.org/proc");
    }

    // Every row of both tables, as text, in a fixed order.
    QStringList snapshot() {
        // Nulls are written "<null>" so a null and an empty text differ, cells are joined with
        // '|', and both queries are ordered, so two snapshots are equal only when no stored value
        // changed; each line holds its datasheet's key, which the Save As test filters on.
        QStringList out;
        for (const char* sql : {"select * from zv.tsl_DatasheetMgr order by datasheet_id",
                                "select * from zv.tsl_DatasheetDetails order by datasheet_id, \"row\""}) {
            const auto rs = db->select(QString::fromLatin1(sql));
            for (int r = 0; r < rs.rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < rs.columnCount(); ++c)
                    cells << (rs.value(r, c).isNull() ? QStringLiteral("<null>") : rs.value(r, c).toString());
                out << cells.join(QLatin1Char('|'));
            }
        }
        return out;
    }

    QVariant headerValue(const QString& key, const QString& column) {
        const auto rs = db->select(QStringLiteral("select * from zv.tsl_DatasheetMgr where datasheet_id = ?"), {key});
        // An empty result gives an invalid QVariant, which reads as null; otherwise the column is
        // picked by name from the first row.
        return rs.isEmpty() ? QVariant() : rs.value(0, column);
    }

    // Saves with the given mode and returns the messages shown.
    void save(int mode) {
        // As the tests below use it: mode 0 shows the save dialog only for a datasheet without a
        // key, mode 1 always shows it, with HasID set once there is a key, and mode 2 saves a copy
        // under a new key.
        ed.SaveMode = mode;
        ed.ds_Save();
    }

    // Opens the datasheet of the key through the Open command.
    void open(const QString& key) {
        // The stub answers every chooser request with this key and an empty second value, keeping
        // the request in lastRequest; any question ds_Open asks first is answered from the
        // prompter's script.
        ed.setRowChooser([key, this](const ChooserRequest& r) {
            lastRequest = r;
            return ChooserResult{key, QString()};
        });
        ed.ds_Open();
    }

    std::shared_ptr<Database> db;
    RecordingView view;
    // Declared after view, so it is destroyed first, while the view it points at still exists.
    DatasheetEditor ed;
    ScriptedPrompter prompter;
    int dialogs = 0;
    // One entry per dialog call, in call order.
    std::vector<bool> dialogHasID;
    // When set, replaces the name the dialog returns; when empty, the header's own name goes back
    // unchanged.
    std::optional<QString> nextName;
    bool cancelDialog = false;
    ChooserRequest lastRequest;
};

TEST_P(DatasheetStorageTest, EveryTestTypeComesBackCellForCell) {
    // With "," as the decimal symbol the save must turn typed decimals into the stored "." form
    // and give the grid back in the "," form, which the comparisons with shown check.
    tsl::core::globals().DecimalSymbol = QStringLiteral(",");
    fillEveryType();
    // Null where the grid keeps Null (as after a load of a null column)
    ed.stepArray().setNull(1, Col::InputUnits);
    // Copied before the save, so it holds the grid as typed, in the local form.
    const StepArray shown = ed.stepArray();
    save(0);
    ASSERT_TRUE(prompter.messages.empty()) << prompter.messages.front().text.toStdString();
    const QString key = ed.Current_Datasheet_ID;
    // A braced GUID: 36 characters plus the two braces.
    ASSERT_EQ(key.size(), 38);
    EXPECT_TRUE(key.startsWith('{') && key.endsWith('}'));
    EXPECT_TRUE(ed.stepArray() == shown) << "the grid is back in the local form after the save";
    EXPECT_FALSE(ed.IsDirty);
    EXPECT_EQ(view.flashes, 0);

    // Stored with "." whatever the locale; what a type does not use is not stored.
    const auto rows = db->select(
        QStringLiteral("select * from zv.tsl_DatasheetDetails where datasheet_id = ? order by \"row\""), {key});
    ASSERT_EQ(rows.rowCount(), 10);
    // Row 1 is step 1.01: "10,000" typed, "10.000" stored.
    EXPECT_EQ(rows.text(1, "Nominal"), "10.000");
    EXPECT_EQ(rows.text(1, "Low_Limit"), "9.995");
    EXPECT_EQ(rows.text(1, "TUR"), "4.0");
    // Only the number the uncertainty opens with: its words keep their ",".
    EXPECT_EQ(rows.text(1, "MeasUnc"), "0.001 V, k=2");
    EXPECT_EQ(rows.text(4, "Nominal"), "Lit, all segments. OK?");
    // Row 0 is the blank type 0 line, whose empty description is stored as null; row 2 is type 2,
    // which stores no low limit.
    EXPECT_TRUE(rows.value(0, "Test_Desc").isNull());
    EXPECT_TRUE(rows.value(2, "Low_Limit").isNull());
    EXPECT_EQ(rows.text(6, "Nominal"), "Check the fuse's rating");
    // The "3" typed into Resolution reads back as an integer.
    EXPECT_EQ(rows.value(1, "Resolution").toInt(), 3);

    // Load it into a fresh designer.
    ed.ClearAll();
    // ClearAll followed by MakeDirty leaves the designer counted as changed, so Open first asks
    // whether to overwrite; the queued OK lets it go on, and that question is the only message.
    ed.MakeDirty();
    prompter.answer(MsgAnswer::OK);   // overwrite the changed datasheet
    open(key);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "Overwrite the existing datasheet?");

    // expected starts from the grid as typed, local form included, since the loaded grid shows its
    // values in the local form too.
    StepArray expected = shown;
    // Cells whose stored column is null come back as Null; the limits a type
    // does not read, and the spare column, stay the empty text of a new row.
    for (int r = 0; r < expected.rows(); ++r) {
        // Worked through: row 2 is type 2, so its low limit becomes "" while "0,75" stays; row 4
        // is type 4, so both limits become "" and its empty Units becomes Null; row 0 is type 0,
        // so its limits become "", its other columns past the description become Null, and only
        // its step "1.00" keeps its text.
        const int type = expected.testType(r);
        for (int c = 0; c <= Col::Uncertainty; ++c) {
            if (c == Col::TestType) continue;
            const bool lowUnread = c == Col::LowLimit && type != 1 && type != 3;
            const bool highUnread = c == Col::HighLimit && type != 1 && type != 2;
            if (lowUnread || highUnread) {
                expected.set(r, c, QString(""));
                continue;
            }
            const bool storedColumn = c <= Col::TestDesc || type != 0;
            if (!storedColumn || expected.text(r, c).trimmed().isEmpty()) expected.setNull(r, c);
        }
    }
    const StepArray& got = ed.stepArray();
    ASSERT_EQ(got.rows(), expected.rows());
    ASSERT_EQ(got.cols(), expected.cols());
    for (int r = 0; r < got.rows(); ++r)
        for (int c = 0; c < got.cols(); ++c) {
            EXPECT_EQ(got.isNull(r, c), expected.isNull(r, c)) << "row " << r << " col " << c;
            EXPECT_EQ(got.text(r, c), expected.text(r, c)) << "row " << r << " col " << c;
        }
    // shownText gives the grid's text in the local form: the stored "10.000" shows as "10,000"
    // again.
    EXPECT_EQ(ed.shownText(1, Col::TestValue), "10,000");
    EXPECT_EQ(ed.shownText(1, Col::Uncertainty), "0,001 V, k=2");
    EXPECT_EQ(got.text(4, Col::TestValue), "Lit, all segments. OK?");

    const DS_InfoType& d = ed.dsInfo();
    EXPECT_EQ(d.DatasheetName, "Fluke 87's check");
    EXPECT_EQ(d.Manufacturer, "Fluke");
    EXPECT_EQ(d.Model, "87 V");
    EXPECT_EQ(d.Description, "Handheld multimeter");
    EXPECT_EQ(d.Interval, "6");
    EXPECT_EQ(d.IntervalType, "W");
    EXPECT_EQ(d.Status, "Draft");
    EXPECT_EQ(d.Author, "Ann Smith");
    EXPECT_EQ(d.Version, "2.1");
    // One save so far, so the count read back is 1.
    EXPECT_EQ(d.SaveCount, 1);
    EXPECT_EQ(d.VersionDate.date(), QDate(2026, 3, 4));
    EXPECT_TRUE(d.AllowHibernation);
    EXPECT_EQ(d.Comments, "Line one\r\nLine two");
    EXPECT_FALSE(d.UUTMeasures);
    // Approved comes back true here with no approval option set; in HeaderColumnsFollowTheOptions,
    // EnableApproval makes every save unapproved.
    EXPECT_TRUE(d.Approved);
    EXPECT_EQ(d.Approver, "ann");
    EXPECT_EQ(d.ApprovedDate.date(), QDate(2026, 3, 5));
    EXPECT_EQ(d.DataSheetType, 0);
    EXPECT_EQ(ed.instLink().InstType, InstWeb);
    EXPECT_EQ(ed.instLink().InstSource, "https://example.org/proc");
    EXPECT_EQ(ed.Inst_Type_Shown, 3);
    EXPECT_EQ(ed.Current_Datasheet_ID, key);
    EXPECT_FALSE(ed.IsDirty);
    EXPECT_TRUE(ed.StandardMode);
    // The caption puts the name in lower case between brackets.
    EXPECT_EQ(ed.caption(), "Datasheet Designer [fluke 87's check]");
    EXPECT_TRUE(ed.commands().mnuSave && ed.commands().mnuSaveAs && ed.commands().mnuExportDatasheet);
    EXPECT_TRUE(ed.FormActivated);
}

TEST_P(DatasheetStorageTest, PointDecimalLocaleShowsStoredCommasAsPoints) {
    fillEveryType();
    save(0);
    const QString key = ed.Current_Datasheet_ID;
    // The update writes comma decimals straight into row 1, bypassing the save's conversion to
    // points, so only the load's reading turns them into points.
    db->exec(QStringLiteral("update zv.tsl_DatasheetDetails set Nominal = '1,5', MeasUnc = '0,002 mV, k=2' where "
                            "datasheet_id = ? and \"row\" = 1"),
             {key});
    open(key);
    EXPECT_EQ(ed.shownText(1, Col::TestValue), "1.5");
    // The uncertainty's number only: its words are as they were typed.
    EXPECT_EQ(ed.shownText(1, Col::Uncertainty), "0.002 mV, k=2");
    EXPECT_EQ(ed.shownText(4, Col::TestValue), "Lit, all segments. OK?");
}

TEST_P(DatasheetStorageTest, SaveButtonCountsSavesAndAsksOnlyTheFirstTime) {
    fillEveryType();
    // First save of a datasheet without a key: the dialog comes up once and is told there is no
    // key.
    save(0);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(dialogHasID.at(0));
    const QString key = ed.Current_Datasheet_ID;
    EXPECT_EQ(headerValue(key, "SaveCount").toInt(), 1);
    // After a successful save Check and Save Procedure are off and Save As is on.
    EXPECT_FALSE(ed.commands().cmd_CheckDS);
    EXPECT_TRUE(ed.commands().mnuSaveAs);
    EXPECT_FALSE(ed.commands().cmd_Save_Procedure);

    ed.typeCell(1, Col::TestDesc, QStringLiteral("DC volts, changed"));
    // A second mode 0 save goes straight to the stored key: the count rises to 2 and the step row
    // is rewritten in place rather than a second header being added.
    save(0);
    EXPECT_EQ(dialogs, 1) << "a stored datasheet is saved without the dialog";
    EXPECT_EQ(ed.Current_Datasheet_ID, key);
    EXPECT_EQ(headerValue(key, "SaveCount").toInt(), 2);
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from zv.tsl_DatasheetMgr")).toInt(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("select Test_Desc from zv.tsl_DatasheetDetails where datasheet_id = ? and \"row\" = 1"),
                         {key}).toString(),
              "DC volts, changed");

    // File Save shows the dialog, telling it the datasheet has a key.
    save(1);
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(dialogHasID.at(1));
    EXPECT_EQ(headerValue(key, "SaveCount").toInt(), 3);
}

TEST_P(DatasheetStorageTest, SaveCountGoesPastSixteenBits) {
    fillEveryType();
    save(0);
    const QString key = ed.Current_Datasheet_ID;
    // The count goes on from the version read: one stored 32767 times.
    db->exec(QStringLiteral("UPDATE zv.tsl_DatasheetMgr SET SaveCount = 32767 WHERE Datasheet_ID = ?"), {key});
    // LoadDatasheet rereads the current key, so the editor now holds 32767, the largest signed
    // 16-bit value.
    ASSERT_TRUE(ed.LoadDatasheet());
    ASSERT_EQ(ed.dsInfo().SaveCount, 32767);
    ed.MakeDirty();
    save(0);
    EXPECT_TRUE(prompter.messages.empty());
    // 32767 + 1 = 32768, both held and stored, past the 16-bit range.
    EXPECT_EQ(ed.dsInfo().SaveCount, 32768);
    EXPECT_EQ(headerValue(key, "SaveCount").toInt(), 32768);
}

TEST_P(DatasheetStorageTest, CancelledDialogStoresNothingAndKeepsTheKey) {
    fillEveryType();
    cancelDialog = true;
    // A first save whose dialog is cancelled gets no key and writes no header.
    save(0);
    EXPECT_TRUE(ed.Current_Datasheet_ID.isEmpty());
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from zv.tsl_DatasheetMgr")).toInt(), 0);
    cancelDialog = false;
    save(0);
    const QString key = ed.Current_Datasheet_ID;
    cancelDialog = true;
    save(2);
    EXPECT_EQ(ed.Current_Datasheet_ID, key) << "Save As cancelled puts the old key back";
    // File Save (mode 1) cancelled keeps the key as well, and neither cancelled save counts:
    // SaveCount is still 1 and one header is stored.
    save(1);
    EXPECT_EQ(ed.Current_Datasheet_ID, key);
    EXPECT_EQ(ed.dsInfo().SaveCount, 1);
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from zv.tsl_DatasheetMgr")).toInt(), 1);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_P(DatasheetStorageTest, SaveAsMakesANewDatasheetAndLeavesTheOriginal) {
    fillEveryType();
    save(0);
    const QString first = ed.Current_Datasheet_ID;
    const QStringList before = snapshot();

    nextName = QStringLiteral("Fluke 87 copy");
    // The copy gets a new name, a raised version and a changed step, none of which may reach the
    // original's rows.
    ed.dsInfo().Version = QStringLiteral("3.0");
    ed.typeCell(1, Col::TestDesc, QStringLiteral("changed in the copy"));
    save(2);
    ASSERT_TRUE(prompter.messages.empty());
    const QString second = ed.Current_Datasheet_ID;
    EXPECT_NE(second, first);
    EXPECT_EQ(second.size(), 38);
    // Save As resets the version to "1.0" whatever the editor held, and stores a null SaveCount
    // for the copy.
    EXPECT_EQ(ed.dsInfo().Version, "1.0");
    EXPECT_EQ(headerValue(second, "Version").toString().trimmed(), "1.0");
    EXPECT_TRUE(headerValue(second, "SaveCount").isNull());
    EXPECT_EQ(headerValue(second, "DatasheetName").toString(), "Fluke 87 copy");

    // The original's rows are exactly as they were.
    QStringList after = snapshot();
    QStringList originalAfter;
    // Lines are picked by the original key, which every header and step line of that datasheet
    // holds.
    for (const QString& line : after)
        if (line.contains(first)) originalAfter << line;
    QStringList originalBefore;
    for (const QString& line : before)
        if (line.contains(first)) originalBefore << line;
    EXPECT_EQ(originalAfter, originalBefore);
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from zv.tsl_DatasheetDetails where datasheet_id = ?"), {second})
                  .toInt(),
              10);

    // The next save of the copy counts from 1 again.
    save(0);
    // The stored null count plus this save gives 1.
    EXPECT_EQ(headerValue(second, "SaveCount").toInt(), 1);
}

// A save that fails at any statement leaves the database as it was.
TEST_P(DatasheetStorageTest, FailedSaveLeavesTheDatabaseAsBefore) {
    tsl::core::globals().DecimalSymbol = QStringLiteral(",");
    fillEveryType();
    save(0);
    const QString key = ed.Current_Datasheet_ID;
    const QStringList before = snapshot();
    ASSERT_FALSE(before.isEmpty());

    // Statements of a save: 1-2 the deletes and 3 the insert of the header;
    // 4 the step rows.
    for (int at : {1, 2, 3, 4}) {
        // The failing statement number is added to every failure message of this pass.
        SCOPED_TRACE(at);
        prompter.messages.clear();
        prompter.dialogTitles.clear();
        // Each pass types a different description, so a statement that did get through would show
        // in the snapshot.
        ed.typeCell(1, Col::TestDesc, QStringLiteral("attempt %1").arg(at));
        ed.MakeDirty();
        const StepArray stored = ed.stepArray();
        // failAtStatement(at) makes the at-th statement of the next save fail; 0 turns this off
        // again before the database is read.
        db->failAtStatement(at);
        save(0);
        db->failAtStatement(0);
        EXPECT_EQ(snapshot(), before);
        ASSERT_FALSE(prompter.messages.empty());
        EXPECT_EQ(prompter.messages.back().text, "Unable to save the datasheet.");
        EXPECT_EQ(prompter.messages.back().title, "Warning");
        EXPECT_EQ(prompter.messages.back().icon, MsgIcon::Critical);
        EXPECT_EQ(ed.Current_Datasheet_ID, key);
        // The attempt's count is kept; a failed attempt, which stored
        // nothing, does not count: each goes on from the version stored (1).
        EXPECT_EQ(ed.dsInfo().SaveCount, 2);
        EXPECT_TRUE(ed.IsDirty) << "nothing was saved, so closing must still ask";
        EXPECT_EQ(ed.shownText(1, Col::TestValue), "10,000") << "the grid shows the local form";
        EXPECT_TRUE(ed.stepArray() == stored) << "a failed save changes nothing held";
        EXPECT_FALSE(ed.commands().cmd_Save_Procedure);
        // Only a failure in the step rows (statement 4) enables Check again; this is not asserted
        // for a failure in the deletes or the header.
        if (at >= 4) {
            EXPECT_TRUE(ed.commands().cmd_CheckDS) << "failed rows enable Check again";
        }
    }
    // The failed statements are in the error log.
    QFile log(QDir(tempPath()).filePath("tsl_ErrorLog.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(log.readAll());
    // The failed insert statement's text appears in the log, matched without regard to case.
    EXPECT_TRUE(text.contains("Insert into", Qt::CaseInsensitive));

    // And a later save under the same key works.
    prompter.messages.clear();
    // The last pass typed "attempt 4", so a plain save now stores it; the count reaches 2 because
    // the first successful save stored 1.
    save(0);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(db->scalar(QStringLiteral("select Test_Desc from zv.tsl_DatasheetDetails where datasheet_id = ? and \"row\" = 1"),
                         {key}).toString(),
              "attempt 4");
    EXPECT_EQ(headerValue(key, "SaveCount").toInt(), 2) << "two saves stored, whatever failed between them";
}

// A value longer than its column is refused before anything is written, with
// a message naming the step (or the header field) and the column, the same on
// both engines (SQLite keeps any length, PostgreSQL refuses the row).
TEST_P(DatasheetStorageTest, AValueLongerThanItsColumnIsRefusedBeforeWritingOnBothEngines) {
    fillEveryType();
    save(0);
    const QString key = ed.Current_Datasheet_ID;
    const QStringList before = snapshot();
    ASSERT_FALSE(before.isEmpty());
    // row is the 0-based grid row, while the message names it 1-based with its step in
    // parentheses; grid row 6 has no step, so its message reads "Row 7" alone.
    const struct {
        int row;   // -1: a header field, set by `header`
        int col;
        QString value;
        std::function<void(DS_InfoType&, InstLinkType&)> header;
        const char* line;
    } cases[] = {
        // Renumbered from the format "Calibration-01": 14 characters.
        {0, Col::TestStep, "Calibration-01", nullptr, "Row 1 (Calibration-01), Test Step: 14 characters, at most 11"},
        {1, Col::TestDesc, QString(65, 'd'), nullptr, "Row 2 (1.01), Test Description: 65 characters, at most 64"},
        {2, Col::Units, QString(17, 'u'), nullptr, "Row 3 (1.02), Units: 17 characters, at most 16"},
        {1, Col::Uncertainty, QString(33, '9'), nullptr, "Row 2 (1.01), Uncertainty: 33 characters, at most 32"},
        {6, Col::TestValue, QString(65, 'q'), nullptr, "Row 7, Test Value: 65 characters, at most 64"},
        {-1, 0, {}, [](DS_InfoType& h, InstLinkType&) { h.DatasheetName = QString(65, 'n'); },
         "Datasheet Name: 65 characters, at most 64"},
        {-1, 0, {}, [](DS_InfoType& h, InstLinkType&) { h.Version = "1.0-draft-7"; },
         "Version: 11 characters, at most 10"},
        {-1, 0, {}, [](DS_InfoType& h, InstLinkType&) { h.Interval = "1200"; },
         "Interval Length: 4 characters, at most 3"},
        {-1, 0, {}, [](DS_InfoType&, InstLinkType& l) { l.InstSource = "https://example.org/" + QString(109, 'p'); },
         "Instructions: 129 characters, at most 128"},
    };
    // Each case changes one value of the stored datasheet and is undone by assigning held back, so
    // cases never add up; the instructions case, for one, is a 20-character prefix plus 109
    // characters, 129 against 128.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        prompter.messages.clear();
        const Datasheet held = ed.datasheet();
        if (c.header) c.header(ed.dsInfo(), ed.instLink());
        else ed.typeCell(c.row, c.col, c.value);
        ed.MakeDirty();
        save(0);
        // before was taken after the first save, so an equal snapshot means the refused save wrote
        // nothing, not even the header.
        EXPECT_EQ(snapshot(), before) << "nothing is written";
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, "Unable to save the datasheet.\r\n\r\nThese values are longer than their "
                                             "columns can hold:\r\n" + QString::fromLatin1(c.line));
        EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Critical);
        EXPECT_EQ(ed.Current_Datasheet_ID, key);
        EXPECT_TRUE(ed.IsDirty);
        EXPECT_EQ(view.flashes, 0);
        ed.datasheet() = held;
    }

    // What the save does not store is not looked at (a blank line keeps no
    // test value), and a value that just fits is stored.
    prompter.messages.clear();
    // Row 0 is the blank type 0 line, whose test value is never stored, so 80 characters there go
    // unchecked; the 11-character step and 64-character name are exactly at their limits.
    ed.typeCell(0, Col::TestValue, QString(80, 'x'));
    ed.typeCell(1, Col::TestStep, "Calibratio1");
    ed.dsInfo().DatasheetName = QString(64, 'n');
    ed.MakeDirty();
    save(0);
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front().text.toStdString();
    // Stored rows count from 0 like the grid, so "row" 1 is the step typed into grid row 1.
    EXPECT_EQ(db->scalar(QStringLiteral("select Test_Step from zv.tsl_DatasheetDetails where datasheet_id = ? and "
                                        "\"row\" = 1"),
                         {key}).toString(),
              "Calibratio1");

    // Several at once are all named, header fields first.
    prompter.messages.clear();
    // Two values too long at once, a step in grid row 3 and the header's Model; the message lists
    // Model before the step.
    ed.typeCell(3, Col::TestStep, "Calibration-03");
    ed.dsInfo().Model = QString(70, 'm');
    ed.MakeDirty();
    save(0);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(prompter.messages[0].text.endsWith("Model: 70 characters, at most 64\r\n"
                                                   "Row 4 (Calibration-03), Test Step: 14 characters, at most 11"))
        << prompter.messages[0].text.toStdString();
}

// The Resolution column holds whole numbers of places: a Resolution that is
// none, or more places than a step may have, is refused before anything is
// written, named, the same on both engines (SQLite kept 99999999999999999999
// as 1.0e+20 in the integer column, the server refused the save without a
// reason). One that fits is stored as a whole number.
TEST_P(DatasheetStorageTest, AResolutionItsColumnDoesNotHoldIsRefusedBeforeWritingOnBothEngines) {
    fillEveryType();
    save(0);
    const QStringList before = snapshot();
    const struct {
        const char* resolution;
        const char* line;
    } cases[] = {
        {"99999999999999999999", "Row 2 (1.01), Resolution: 99999999999999999999 decimal places, at most 15"},
        {"999999999", "Row 2 (1.01), Resolution: 999999999 decimal places, at most 15"},
        {"16", "Row 2 (1.01), Resolution: 16 decimal places, at most 15"},
        {"2.5", "Row 2 (1.01), Resolution: 2.5 is not a whole number of decimal places"},
        {"-1", "Row 2 (1.01), Resolution: -1 is not a whole number of decimal places"},
    };
    // Each case writes Resolution straight into the step array with set, not typeCell, and is
    // undone by restoring held.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resolution);
        prompter.messages.clear();
        const Datasheet held = ed.datasheet();
        ed.stepArray().set(1, Col::Resolution, QString::fromLatin1(c.resolution));
        ed.MakeDirty();
        save(0);
        EXPECT_EQ(snapshot(), before) << "nothing is written";
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, "Unable to save the datasheet.\r\n\r\nThese values go past what their "
                                             "cells take:\r\n" + QString::fromLatin1(c.line));
        ed.datasheet() = held;
    }
    // 15 is the most places accepted, so this save goes through.
    ed.stepArray().set(1, Col::Resolution, QStringLiteral("15"));
    ed.MakeDirty();
    prompter.messages.clear();
    save(0);
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front().text.toStdString();
    const QVariant stored = db->scalar(QStringLiteral("select Resolution from zv.tsl_DatasheetDetails where "
                                                      "datasheet_id = ? and \"row\" = 1"),
                                       {ed.Current_Datasheet_ID});
    EXPECT_EQ(stored.toString(), "15");
    // On SQLite the stored value's type is checked too, so it must be an integer and not only
    // print as "15".
    if (db->engine() == tsl::platform::Engine::SQLite)
        EXPECT_EQ(db->scalar(QStringLiteral("select typeof(Resolution) from zv.tsl_DatasheetDetails where "
                                            "datasheet_id = ? and \"row\" = 1"),
                             {ed.Current_Datasheet_ID})
                      .toString(),
                  "integer");
}

// A control character is never sent to the engine (a NUL cut the server
// driver's statement: "unterminated quoted string"; SQLite kept it): the
// save is refused before anything is written, naming the step or header
// field and the character, the same on both engines. Tab, CR and LF, which
// comments and older datasheets hold, are stored and read back.
TEST_P(DatasheetStorageTest, AControlCharacterIsRefusedBeforeWritingOnBothEngines) {
    fillEveryType();
    save(0);
    const QString key = ed.Current_Datasheet_ID;
    const QStringList before = snapshot();
    ASSERT_FALSE(before.isEmpty());
    // A NUL character, code 0.
    const QChar nul(0);
    const struct {
        int row;   // -1: a header field, set by `header`
        int col;
        QString value;
        std::function<void(DS_InfoType&)> header;
        const char* line;
    } cases[] = {
        {1, Col::TestDesc, QStringLiteral("DC") + nul + QStringLiteral("Volts"), nullptr,
         "Row 2 (1.01), Test Description: a control character (code 0)"},
        {2, Col::Units, QStringLiteral("\x1b[1mV"), nullptr, "Row 3 (1.02), Units: a control character (code 27)"},
        {-1, 0, {}, [](DS_InfoType& h) { h.Manufacturer = QStringLiteral("Fluke\x01"); },
         "Manufacturer: a control character (code 1)"},
        {-1, 0, {}, [](DS_InfoType& h) { h.Comments = QStringLiteral("First\r\nSecond\x7f"); },
         "Comments: a control character (code 127)"},
    };
    // Values go in with set rather than typeCell, and each case is undone by restoring held.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        prompter.messages.clear();
        const Datasheet held = ed.datasheet();
        if (c.header) c.header(ed.dsInfo());
        else ed.stepArray().set(c.row, c.col, c.value);
        ed.MakeDirty();
        save(0);
        EXPECT_EQ(snapshot(), before) << "nothing is written";
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, "Unable to save the datasheet.\r\n\r\nThese values hold a control "
                                             "character, which no datasheet may hold:\r\n" + QString::fromLatin1(c.line));
        EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Critical);
        // The refusal is the one message box: no error window is opened.
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(" | ").toStdString();
        EXPECT_EQ(ed.Current_Datasheet_ID, key);
        EXPECT_TRUE(ed.IsDirty);
        ed.datasheet() = held;
    }

    // The layout's own characters are kept.
    prompter.messages.clear();
    ed.stepArray().set(1, Col::TestDesc, QStringLiteral("DC\tVolts\r\nrange"));
    ed.dsInfo().Comments = QStringLiteral("First\r\nSecond\tthird");
    ed.MakeDirty();
    save(0);
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front().text.toStdString();
    EXPECT_EQ(db->scalar(QStringLiteral("select Test_Desc from zv.tsl_DatasheetDetails where datasheet_id = ? and "
                                        "\"row\" = 1"),
                         {key}).toString(),
              QStringLiteral("DC\tVolts\r\nrange"));

    // The store refuses it whoever calls it.
    Datasheet d = ed.datasheet();
    d.header.Model = QStringLiteral("87") + nul;
    // Called directly with an empty second argument, the store itself finds the NUL in Model and
    // fails at the Values stage with one unstorable entry giving the field's caption and code 0.
    const SaveResult r = DatasheetStore(*db).save(d, {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.failure->stage, StoreFailure::Stage::Values);
    ASSERT_EQ(r.failure->unstorable.size(), 1);
    EXPECT_EQ(r.failure->unstorable[0].caption, QStringLiteral("Model"));
    EXPECT_EQ(r.failure->unstorable[0].code, 0);
}

TEST_P(DatasheetStorageTest, LongDatasheetsAreWrittenInOrderAndWhole) {
    tsl::core::globals().DecimalSymbol = QStringLiteral(",");
    StepArray& a = ed.stepArray();
    a.redim(250, StepColumnCount);
    // Rows 0, 50, 100, 150 and 200 are type 7 with only step, type and description; the other 245
    // are type 1 with comma decimals, such as "1,5", "1,4" and "1,6" in row 1.
    for (int r = 0; r < a.rows(); ++r) {
        ed.typeCell(r, Col::TestStep, QString::number(r + 1));
        ed.typeCell(r, Col::TestType, r % 50 == 0 ? 7 : 1);
        ed.typeCell(r, Col::TestDesc, QStringLiteral("step %1").arg(r));
        if (r % 50 == 0) continue;
        ed.typeCell(r, Col::TestValue, QStringLiteral("%1,5").arg(r));
        ed.typeCell(r, Col::Units, QStringLiteral("V"));
        ed.typeCell(r, Col::LowLimit, QStringLiteral("%1,4").arg(r));
        ed.typeCell(r, Col::HighLimit, QStringLiteral("%1,6").arg(r));
    }
    // The grid as typed, compared with what Open shows at the end.
    const StepArray shown = a;
    save(0);
    ASSERT_TRUE(prompter.messages.empty());
    const QString key = ed.Current_Datasheet_ID;
    const QStringList before = snapshot();

    // A failure in the last statement of rows leaves the earlier ones unstored too.
    a.set(0, Col::TestDesc, QStringLiteral("changed"));
    // 2 deletes and the header, then the rows: 10 a statement on SQLite, 50
    // on PostgreSQL.
    db->failAtStatement(isPostgres() ? 8 : 28);
    save(0);
    db->failAtStatement(0);
    // The snapshot equals the first save's, so both the rows of earlier statements and the changed
    // description were undone.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(db->scalar(QStringLiteral("select Nominal from zv.TSL_DatasheetDetails where datasheet_id = ? and \"row\" = 1"),
                         {key}).toString(),
              "1.5") << "stored with a point";
    ASSERT_FALSE(prompter.messages.empty());
    EXPECT_EQ(prompter.messages.back().text, "Unable to save the datasheet.");

    a.set(0, Col::TestDesc, QStringLiteral("step 0"));
    open(key);
    // All 250 rows come back in order, showing the same description, value and high limit text as
    // typed.
    ASSERT_EQ(ed.stepArray().rows(), 250);
    for (int r = 0; r < 250; ++r) {
        EXPECT_EQ(ed.shownText(r, Col::TestDesc), shownText(shown, r, Col::TestDesc)) << r;
        EXPECT_EQ(ed.shownText(r, Col::TestValue), shownText(shown, r, Col::TestValue)) << r;
        EXPECT_EQ(ed.shownText(r, Col::HighLimit), shownText(shown, r, Col::HighLimit)) << r;
    }
}

TEST_P(DatasheetStorageTest, FailedFirstSaveKeepsItsNewKeyAndStoresNothing) {
    fillEveryType();
    db->failAtStatement(4);   // 1-2 the deletes, 3 the header, 4 the first step rows
    save(0);
    db->failAtStatement(0);
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from zv.tsl_DatasheetMgr")).toInt(), 0);
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from zv.tsl_DatasheetDetails")).toInt(), 0);
    // The key made for this first attempt stays with the editor though nothing was stored.
    const QString key = ed.Current_Datasheet_ID;
    EXPECT_EQ(key.size(), 38);
    prompter.messages.clear();
    save(0);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(ed.Current_Datasheet_ID, key) << "the next attempt saves under the same key";
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from zv.tsl_DatasheetMgr")).toInt(), 1);
}

TEST_P(DatasheetStorageTest, EmptyStepArrayFailsAndRollsBack) {
    fillEveryType();
    // Zero rows with a full header: the save fails with the general message and leaves no header.
    ed.stepArray().redim(0, StepColumnCount);
    save(0);
    ASSERT_FALSE(prompter.messages.empty());
    EXPECT_EQ(prompter.messages.back().text, "Unable to save the datasheet.");
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from zv.tsl_DatasheetMgr")).toInt(), 0);
}

TEST_P(DatasheetStorageTest, EmptyNameIsRefused) {
    fillEveryType();
    // A name of blanks only counts as empty: the user is asked for a name and then told the save
    // failed.
    nextName = QStringLiteral("   ");
    save(0);
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].text, "Please enter a Datasheet Name.");
    EXPECT_EQ(prompter.messages[0].title, "Tessaly");
    EXPECT_EQ(prompter.messages[1].text, "Unable to save the datasheet.");
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from zv.tsl_DatasheetMgr")).toInt(), 0);
}

TEST_P(DatasheetStorageTest, HeaderColumnsFollowTheOptions) {
    fillEveryType();
    // Blank comments and an empty manufacturer are stored as null, and AllowHibernation false as
    // 0.
    ed.dsInfo().Comments = QStringLiteral("   ");
    ed.dsInfo().AllowHibernation = false;
    ed.dsInfo().Manufacturer.clear();
    // With EnableApproval on, the save marks the datasheet unapproved although fillEveryType set
    // an approved date, yet this first save still stores the login name as approver.
    tsl::core::appOptions().EnableApproval = true;
    ed.instLink().InstType = InstNone;
    save(0);
    const QString key = ed.Current_Datasheet_ID;
    EXPECT_TRUE(headerValue(key, "Comments").isNull());
    EXPECT_EQ(headerValue(key, "AllowHibernation").toInt(), 0);
    EXPECT_TRUE(headerValue(key, "Manufacturer").isNull());
    EXPECT_EQ(headerValue(key, "Approved").toInt(), 0) << "with approval on every save is unapproved";
    EXPECT_EQ(headerValue(key, "Approver").toString().trimmed(), "ann");
    EXPECT_EQ(headerValue(key, "Inst_Type").toInt(), 0);
    EXPECT_TRUE(headerValue(key, "Inst_Source").isNull());
    // A three-part version string, hence two dots.
    EXPECT_EQ(headerValue(key, "AppVersion").toString().count('.'), 2);

    // Loaded back: not approved.
    open(key);
    EXPECT_FALSE(ed.dsInfo().Approved);
    EXPECT_TRUE(ed.dsInfo().Manufacturer.isEmpty());
    // An unapproved datasheet writes no approver and no date.
    save(0);
    EXPECT_TRUE(headerValue(key, "Approver").isNull());
    EXPECT_TRUE(headerValue(key, "Approved Date").isNull());
}

TEST_P(DatasheetStorageTest, DocumentLinkIsStoredByKeyAndLoadedByTitle) {
    const QString docId = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    // The document row is inserted directly, with apostrophes in its title.
    db->exec(QStringLiteral("insert into zv.tsl_Documents (Document_ID, Title) values (?, ?)"),
             {docId, QStringLiteral("O'Brien's procedure")});
    fillEveryType();
    ed.instLink().InstType = InstDocument;
    ed.instLink().InstSource = QStringLiteral("  O'Brien's procedure ");
    // Surrounding blanks are trimmed before the title is looked up, and the document's key is
    // stored in place of the title.
    save(0);
    const QString key = ed.Current_Datasheet_ID;
    EXPECT_EQ(headerValue(key, "Inst_Type").toInt(), 1);
    EXPECT_EQ(headerValue(key, "Inst_Source").toString().trimmed(), docId);

    ed.ClearAll();
    // On load the key is turned back into the title, and the panel shows indicator 1 with preview
    // on.
    open(key);
    EXPECT_EQ(ed.instLink().InstType, InstDocument);
    EXPECT_EQ(ed.instLink().InstSource, "O'Brien's procedure");
    EXPECT_EQ(ed.Inst_Type_Shown, 1);
    EXPECT_EQ(ed.instructionPanel().indicator, 1);
    EXPECT_TRUE(ed.instructionPanel().previewEnabled);
    EXPECT_EQ(ed.instructionPanel().specTitle, "Instruction Title");

    // A title that matches no document stores an empty key; loading it tells
    // the user the instructions are missing, and the datasheet still loads.
    ed.instLink().InstSource = QStringLiteral("No such document' or '1'='1");
    save(0);
    EXPECT_EQ(headerValue(key, "Inst_Type").toInt(), 1);
    EXPECT_EQ(headerValue(key, "Inst_Source").toString(), "");
    prompter.messages.clear();
    open(key);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "The specified instructions are missing.");
    EXPECT_EQ(prompter.messages[0].title, "Notice...");
    EXPECT_EQ(ed.instLink().InstType, InstDocument);
    EXPECT_TRUE(ed.instLink().InstSource.isEmpty());
    // Inst_Type_Shown and the panel indicator drop to 0 while the link type itself stays
    // InstDocument.
    EXPECT_EQ(ed.Inst_Type_Shown, 0);
    EXPECT_EQ(ed.instructionPanel().indicator, 0);
    EXPECT_EQ(ed.stepArray().rows(), 10);
}

TEST_P(DatasheetStorageTest, MissingInstructionFileIsNoticed) {
    fillEveryType();
    // An empty file under tempPath() stands as the instructions.
    const QString present = QDir(tempPath()).filePath("proc.txt");
    QFile f(present);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ed.instLink().InstType = InstFile;
    ed.instLink().InstSource = present;
    save(0);
    const QString key = ed.Current_Datasheet_ID;
    open(key);
    EXPECT_TRUE(prompter.messages.empty());
    // A file link shows as 2.
    EXPECT_EQ(ed.Inst_Type_Shown, 2);
    EXPECT_EQ(ed.instLink().InstSource, present);
    EXPECT_EQ(ed.instructionPanel().specTitle, "Instruction Filespec");

    // With the file removed, loading names it in a notice, clears the source, and shows type 0
    // with preview off; the link type stays InstFile.
    QFile::remove(present);
    open(key);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "The instruction file " + present + " is missing");
    EXPECT_EQ(prompter.messages[0].title, "Notice");
    EXPECT_EQ(ed.instLink().InstType, InstFile);
    EXPECT_TRUE(ed.instLink().InstSource.isEmpty());
    EXPECT_EQ(ed.Inst_Type_Shown, 0);
    EXPECT_FALSE(ed.instructionPanel().previewEnabled);
}

TEST_P(DatasheetStorageTest, LoadReadsRowsInOrderAndOnlyTheLimitsOfTheType) {
    const QString key = QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000001}");
    // The header is written directly with only name, key and type 1, so every other column takes
    // its default or null.
    db->exec(QStringLiteral("insert into zv.tsl_DatasheetMgr (DatasheetName, Datasheet_ID, DataSheet_Type) "
                            "values (?, ?, 1)"),
             {QStringLiteral("Hand made"), key});
    const char* ins = "insert into zv.tsl_DatasheetDetails (Datasheet_ID, \"row\", Test_Step, Test_Type, Nominal, "
                      "Low_Limit, High_Limit) values (?, ?, ?, ?, ?, ?, ?)";
    // Rows go in as 2, 0, 1, each with Nominal, Low_Limit and High_Limit all set, so the test sees
    // both the ordering by row and which limits each type reads.
    db->exec(QString::fromLatin1(ins), {key, 2, "3", 3, "5", "4", "6"});
    db->exec(QString::fromLatin1(ins), {key, 0, "1", 2, "5", "4", "6"});
    db->exec(QString::fromLatin1(ins), {key, 1, "2", 1, "5", "4", "6"});
    open(key);
    StepArray& a = ed.stepArray();
    ASSERT_EQ(a.rows(), 3);
    EXPECT_EQ(a.text(0, Col::TestStep), "1");
    EXPECT_EQ(a.text(1, Col::TestStep), "2");
    EXPECT_EQ(a.text(2, Col::TestStep), "3");
    EXPECT_EQ(a.text(0, Col::LowLimit), "") << "type 2 reads no low limit";
    EXPECT_EQ(a.text(0, Col::HighLimit), "6");
    EXPECT_EQ(a.text(1, Col::LowLimit), "4");
    EXPECT_EQ(a.text(1, Col::HighLimit), "6");
    EXPECT_EQ(a.text(2, Col::LowLimit), "4");
    EXPECT_EQ(a.text(2, Col::HighLimit), "") << "type 3 reads no high limit";
    // Header nulls keep the defaults.
    EXPECT_EQ(ed.dsInfo().Manufacturer, "");
    EXPECT_EQ(ed.dsInfo().Interval, "90") << "the column default";
    EXPECT_EQ(ed.dsInfo().Version, "1.0");
    EXPECT_EQ(ed.dsInfo().DataSheetType, 1);
    // Type 1 turns StandardMode off.
    EXPECT_FALSE(ed.StandardMode);
    EXPECT_TRUE(view.calls.contains("enableInsertButton")) << "three rows enable Insert";
}

TEST_P(DatasheetStorageTest, OpenCommandQuestionsAndChooser) {
    // Nothing stored: a notice and nothing else.
    ed.MakeDirty();
    prompter.answer(MsgAnswer::OK);
    open(QStringLiteral("{X}"));
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[1].text, "No Datasheets are currently available.");
    EXPECT_EQ(prompter.messages[1].title, "Notice:");
    EXPECT_TRUE(ed.IsDirty);

    fillEveryType();
    save(0);
    const QString key = ed.Current_Datasheet_ID;
    ed.typeCell(1, Col::TestDesc, QStringLiteral("unsaved change"));
    ed.MakeDirty();

    // Cancel on the question leaves everything.
    prompter.messages.clear();
    // Cancel on the overwrite question returns before the chooser is shown; that question's
    // default button is 0.
    prompter.answer(MsgAnswer::Cancel);
    bool asked = false;
    ed.setRowChooser([&](const ChooserRequest&) {
        asked = true;
        return ChooserResult{};
    });
    ed.ds_Open();
    EXPECT_FALSE(asked);
    EXPECT_TRUE(ed.IsDirty);
    EXPECT_EQ(prompter.messages[0].defaultButton, 0);

    // Cancel in the chooser keeps the datasheet but flags it unchanged.
    prompter.answer(MsgAnswer::OK);
    ChooserRequest seen;
    ed.setRowChooser([&](const ChooserRequest& r) {
        seen = r;
        return ChooserResult{};
    });
    ed.ds_Open();
    EXPECT_FALSE(ed.IsDirty);
    EXPECT_EQ(ed.shownText(1, Col::TestDesc), "unsaved change");
    EXPECT_EQ(seen.keyColumn, "Datasheet_ID");
    EXPECT_EQ(seen.hiddenColumns, QStringList{"Datasheet_ID"});
    EXPECT_EQ(seen.caption, "Datasheet Selector...");
    EXPECT_EQ(seen.firstColumnTwips, 4000);
    EXPECT_TRUE(seen.readOnly);
    EXPECT_TRUE(seen.hideFilter);

    // The list query runs on the engine; Approved only with approval on.
    auto list = db->select(seen.sql, seen.params);
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.indexOf("Approved"), -1);
    EXPECT_EQ(list.text(0, "Type"), "Std");
    EXPECT_EQ(list.text(0, "Datasheet_ID"), key);
    // The chooser's captions are the column names: as written on both engines
    // (PostgreSQL folds unquoted names to lower case).
    EXPECT_EQ(list.columns().mid(0, 4), (QStringList{"DatasheetName", "Type", "Manufacturer", "Model"}));
    // openChooserSql(true) builds the list with approval on, where Approved reads "Yes" for the
    // stored approval and "No" once the column is set to 0.
    list = db->select(DatasheetEditor::openChooserSql(true), DatasheetEditor::openChooserParams(true));
    EXPECT_EQ(list.text(0, "Approved"), "Yes");
    db->exec(QStringLiteral("update zv.tsl_DatasheetMgr set Approved = 0"));
    list = db->select(DatasheetEditor::openChooserSql(true), DatasheetEditor::openChooserParams(true));
    EXPECT_EQ(list.text(0, "Approved"), "No");
}

TEST_P(DatasheetStorageTest, InsertButtonFollowsTheRowCount) {
    fillEveryType();
    // Two rows saved and opened do not enable Insert; the three rows below do.
    ed.stepArray().resize(2, StepColumnCount);
    save(0);
    const QString key2 = ed.Current_Datasheet_ID;
    open(key2);
    EXPECT_FALSE(view.calls.contains("enableInsertButton"));
    ed.ClearAll();
    fillEveryType();
    ed.stepArray().resize(3, StepColumnCount);
    nextName = QStringLiteral("three rows");
    save(0);
    // view.calls is never cleared, so this check means something only because the two-row open
    // added no such call.
    open(ed.Current_Datasheet_ID);
    EXPECT_TRUE(view.calls.contains("enableInsertButton"));
}

TEST_P(DatasheetStorageTest, NewAsksOnlyWhenChanged) {
    fillEveryType();
    // fillEveryType does not mark the editor changed, so New clears without a question.
    ed.ds_New();
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_TRUE(ed.BlankDataSheet());

    fillEveryType();
    ed.MakeDirty();
    prompter.answer(MsgAnswer::Cancel);
    bool cleared = false;
    // A view that reports whether the wizard fields were cleared, through a pointer to the test's
    // local flag.
    struct WizardView : RecordingView {
        bool* cleared;
        void clearWizardFields() override { *cleared = true; }
    } wv;
    wv.cleared = &cleared;
    ed.setView(&wv);
    // Make_NewDS with Cancel queued: the question defaults to button 1, the rows stay, yet the
    // wizard fields are still emptied.
    ed.Make_NewDS();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "Really clear datasheet?");
    EXPECT_EQ(prompter.messages[0].defaultButton, 1);
    EXPECT_EQ(ed.stepArray().rows(), 10) << "Cancel keeps the datasheet";
    EXPECT_TRUE(cleared) << "but the wizard fields are emptied";

    prompter.answer(MsgAnswer::OK);
    // OK on the question leaves one row, an unchanged editor and a caption ending in empty
    // brackets.
    ed.ds_New();
    EXPECT_EQ(ed.stepArray().rows(), 1);
    EXPECT_FALSE(ed.IsDirty);
    EXPECT_TRUE(ed.caption().endsWith(" []"));
    // wv is local, so the editor is pointed back at the fixture's view before wv goes out of
    // scope.
    ed.setView(&view);
}

TSL_DB_TEST_SUITE(DatasheetStorageTest);

} // namespace
