// A stored datasheet loaded into the worksheet window, readings typed with
// keys, judged and styled as they are entered; loading from the database on
// both engines.
#include "core/state.h"
#include "db_fixture.h"
#include "datasheet/store.h"
#include "platform/desktop_opener.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "richtext/ui/rich_text_view.h"
#include "schema/own_tables.h"
#include "worksheet/ui/worksheet_window.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace tsl;
using namespace tsl::ws;

namespace {

// Fixed key for the stored datasheet; several tests store under it more than once and then expect
// a load by this key to return the latest header and link.
const QString kId = QStringLiteral("{6B1C2E0A-0000-4000-8000-000000000001}");

// One step as cell texts: a nullptr text becomes a null QVariant (Null in the column) through
// storeDatasheet's text lambda, while "" stays an empty text; res is passed as is, so {} is Null
// and an int stays a number.
struct StepRow {
    int type;
    const char* step;
    const char* desc;
    const char* nominal;
    const char* units;
    const char* low;
    const char* high;
    QVariant res;
};

// Fixture parameterized through TEST_P and TSL_DB_TEST_SUITE; each test gets a fresh database with
// the demo own tables, which becomes the session's main connection that Worksheet and
// WorksheetWindow read.
class WorksheetDbTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        // When the base SetUp has skipped the test, no database is made and the test body does not
        // run.
        if (::testing::Test::IsSkipped()) return;
        db = makeDatabase(Content::DemoOwnTables);
        ASSERT_TRUE(db);
        core::session().MainConnection = db;
        // Point as decimal symbol, so shown and stored numbers are the same text;
        // LoadsByKeyAndByNameWithAQuote switches to a comma partway through to see them differ.
        core::globals().DecimalSymbol = QStringLiteral(".");
        // Options pinned to fixed values so judging, signalling and the As-Left column behave the
        // same in every run, whatever their defaults are.
        core::appOptions().Pass100 = true;
        core::appOptions().Beep = false;
        core::appOptions().DisableAsLeft = false;
    }
    void TearDown() override {
        // The session's copy of the shared pointer is dropped before the fixture's own, so the
        // base TearDown does not run while a global still holds the database.
        core::session().MainConnection.reset();
        db.reset();
        test::DbTest::TearDown();
    }

    // Stores a datasheet through the store, as the designer saves one.
    void storeDatasheet(const QString& id, const QString& name, const std::vector<StepRow>& steps,
                        bool allowHibernation = true, int instType = 0, const QString& instSource = {},
                        int datasheetType = 0, const QString& input = {}, const QString& inputUnits = {}) {
        ds::Datasheet d;
        d.key = id;
        d.header.DatasheetName = name;
        d.header.Version = QStringLiteral("2.1");
        // Version "2.1" is what ThreeUnitsTypedJudgedAndComplete expects in
        // Loaded.DatasheetVersion once loaded.
        d.header.SaveCount = 3;
        d.header.DataSheetType = datasheetType;
        d.header.AllowHibernation = allowHibernation;
        d.header.UUTMeasures = true;
        d.link.InstType = instType;
        d.link.InstSource = instSource;
        // Null pointer gives Null, any other text (even "") a string value; used for every text
        // column below.
        auto text = [](const char* t) { return t ? QVariant(QString::fromUtf8(t)) : QVariant(); };
        // Rows must exist before set() writes cells, so the table is sized to the step count
        // first.
        d.steps.redim(int(steps.size()));
        for (int r = 0; r < int(steps.size()); ++r) {
            const StepRow& s = steps[size_t(r)];
            d.steps.set(r, ds::Col::TestType, s.type);
            d.steps.set(r, ds::Col::TestStep, text(s.step));
            d.steps.set(r, ds::Col::TestDesc, text(s.desc));
            d.steps.set(r, ds::Col::TestValue, text(s.nominal));
            d.steps.set(r, ds::Col::Units, text(s.units));
            d.steps.set(r, ds::Col::LowLimit, text(s.low));
            d.steps.set(r, ds::Col::HighLimit, text(s.high));
            d.steps.set(r, ds::Col::Resolution, s.res);
            // Input value and units go only on type 1 steps and only when an input is given; in
            // kMeter that is row 0 alone, where TransducerDatasheetWithoutHibernation reads "25
            // °C".
            if (s.type == 1 && !input.isEmpty()) {
                d.steps.set(r, ds::Col::InputValue, input);
                d.steps.set(r, ds::Col::InputUnits, inputUnits);
            }
        }
        const ds::SaveResult saved = ds::DatasheetStore(*db).save(d, {});
        // The failure description is streamed only when the assertion fails, so failure is read
        // only then; an ASSERT here returns from this helper alone, and the calling test goes on.
        ASSERT_TRUE(saved.ok()) << saved.failure->info.description.toStdString();
    }

    // Types a reading into a cell of the readings pane with keys and Enter.
    void type(WorksheetWindow& w, int row, int col, const QString& text) {
        QTableView* v = w.Grid->pane(1);
        // visualRect is invalid for a hidden or scrolled-away cell, which the next check reports
        // with its row and column.
        const QRect r = v->visualRect(w.Grid->model().index(row, col));
        ASSERT_TRUE(r.isValid()) << "cell not in view: " << row << "," << col;
        // A click makes the cell current, which the next check confirms before any key goes to the
        // view.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
        ASSERT_EQ(v->currentIndex(), w.Grid->model().index(row, col));
        // The first character, sent to the view as a key, starts editing; the rest is typed into
        // the editor that key opened, so that first character must have a Latin-1 key.
        QTest::keyClick(v, text.at(0).toLatin1());
        QLineEdit* editor = w.Grid->delegate()->openEditor();
        ASSERT_TRUE(editor) << "typing did not open the cell editor";
        QTest::keyClicks(editor, text.mid(1));
        // Return commits the text, which judges and styles the cell; the test shows it also moves
        // the cursor down past label rows.
        QTest::keyClick(editor, Qt::Key_Return);
        // Pending events run before the caller checks marks, styles and buttons.
        QCoreApplication::processEvents();
    }

    std::shared_ptr<platform::Database> db;
    // Records the messages and dialog titles the code raises and answers them as scripted with
    // answer().
    platform::ScriptedPrompter prompter;
};

// Four steps: a reading with limits 9.5 to 10.5 and resolution 2, a report label, a Y/N question,
// and a reading with only a high limit of 5.5 and resolution 1.
const std::vector<StepRow> kMeter = {
    {1, "1", "DC volts", "10", "V", "9.5", "10.5", 2},
    {7, "", "Report label", nullptr, nullptr, nullptr, nullptr, {}},
    {4, "2", "Display readable?", nullptr, nullptr, nullptr, nullptr, {}},
    {2, "3", "Ripple", "5", "mV", nullptr, "5.5", 1},
};

} // namespace

TEST_P(WorksheetDbTest, ThreeUnitsTypedJudgedAndComplete) {
    storeDatasheet(kId, QStringLiteral("Meter"), kMeter);
    WorksheetWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(w.showDatasheet(QString(), QStringLiteral("Meter"), {"A-100", "A-200", "A-300"}));
    Worksheet& ws = w.Grid->worksheet();

    // Columns 19 to 24: an As-Found column per unit in the readings pane,
    // its As-Left column hidden; labels with the asset numbers over them.
    QTableView* units = w.Grid->pane(1);
    QTableView* steps = w.Grid->pane(0);
    ASSERT_EQ(w.Grid->model().columnCount(), 25);
    EXPECT_EQ(w.Grid->model().rowCount(), 4);
    const QStringList assets = {"A-100", "A-200", "A-300"};
    for (int k = 0; k < 3; ++k) {
        // Unit k has its As-Found column at 19 + 2k and its As-Left at the next; for k = 2 that
        // gives 23 and 24, the last of the 25 columns.
        const int c = 19 + 2 * k;
        EXPECT_FALSE(units->isColumnHidden(c));
        EXPECT_TRUE(units->isColumnHidden(c + 1));
        EXPECT_TRUE(steps->isColumnHidden(c));
        EXPECT_EQ(w.Grid->model().headerData(c, Qt::Horizontal).toString(), "UUT Reading");
        QLabel* l = w.Grid->assetLabel(c);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->text(), assets[k]);
        EXPECT_TRUE(l->isVisible());
        ASSERT_TRUE(w.Grid->assetLabel(c + 1));
        EXPECT_FALSE(w.Grid->assetLabel(c + 1)->isVisible());
    }
    // Unit backgrounds alternate: 19 and 23 share one, 21 has the other.
    EXPECT_NE(ws.columns()[19].background, ws.columns()[21].background);
    EXPECT_EQ(ws.columns()[19].background, ws.columns()[23].background);
    for (int c : {0, 1, 8, 12}) EXPECT_FALSE(steps->isColumnHidden(c)) << c;
    for (int c : {2, 3, 4, 5, 6, 7, 9, 10, 11, 13, 16}) EXPECT_TRUE(steps->isColumnHidden(c)) << c;
    for (int c = 0; c < 19; ++c) EXPECT_TRUE(units->isColumnHidden(c)) << c;
    EXPECT_EQ(w.lbl_DS_ID->text(), "DS: Meter");
    EXPECT_EQ(ws.Loaded.DatasheetName, "Meter");
    EXPECT_EQ(ws.Loaded.DatasheetVersion, "2.1");
    // Before any reading the sheet is incomplete, so only a partial save is offered;
    // storeDatasheet allows hibernation by default.
    EXPECT_FALSE(w.cmd_PopSave->isEnabled());
    EXPECT_TRUE(w.cmd_SavePartial->isEnabled());
    EXPECT_TRUE(w.cmdSetActual->isEnabled());

    // Readings are judged and styled as they are committed.
    type(w, 0, 19, "10.23");
    EXPECT_EQ(ws.cellText(0, 19), "10.23");
    EXPECT_EQ(ws.mark(0, 19), "pass");
    type(w, 0, 21, "11");
    // "11" is padded to resolution 2 as "11.00" and, above 10.5, fails; "10.23" already has two
    // decimals and is kept as typed.
    EXPECT_EQ(ws.cellText(0, 21), "11.00");
    EXPECT_EQ(ws.mark(0, 21), "fail");
    const QModelIndex failed = w.Grid->model().index(0, 21);
    EXPECT_EQ(failed.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    EXPECT_TRUE(failed.data(Qt::FontRole).value<QFont>().bold());
    // Only failed cells turn red; the passing reading in column 19 does not.
    EXPECT_NE(w.Grid->model().index(0, 19).data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor(255, 0, 0));
    // Enter moved the cursor down, past the report label of row 1.
    EXPECT_EQ(units->currentIndex().row(), 2);
    // A label row takes no reading.
    EXPECT_FALSE(w.Grid->model().flags(w.Grid->model().index(1, 19)) & Qt::ItemIsEditable);

    // 9.9 lies within 9.5 to 10.5; on the Y/N row "N" is the answer that fails.
    type(w, 0, 23, "9.9");
    type(w, 2, 19, "Y");
    type(w, 2, 21, "N");
    EXPECT_EQ(ws.mark(2, 21), "fail");
    type(w, 2, 23, "Y");
    // 5.5 equals the high limit and passes, so that limit is inclusive; 5.6 above it fails.
    type(w, 3, 19, "5.5");
    EXPECT_EQ(ws.cellText(3, 19), "5.5");
    EXPECT_EQ(ws.mark(3, 19), "pass");
    type(w, 3, 21, "5.6");
    EXPECT_FALSE(w.cmd_PopSave->isEnabled());
    EXPECT_TRUE(w.cmd_SavePartial->isEnabled());
    // The last required cell makes the sheet complete.
    type(w, 3, 23, "1");
    EXPECT_TRUE(w.cmd_PopSave->isEnabled());
    EXPECT_FALSE(w.cmd_SavePartial->isEnabled());
    // Emptying a required cell makes it incomplete again.
    // (a blank is refused by the number filter; the cell is cleared instead)
    w.Grid->setCurrentCell(3, 23);
    // The answer is queued before Ctrl+X so that the prompt the cut raises is answered OK and the
    // cell is cleared.
    prompter.answer(platform::MsgAnswer::OK);
    QTest::keyClick(units, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(ws.cellText(3, 23), "");
    EXPECT_FALSE(w.cmd_PopSave->isEnabled());
    EXPECT_TRUE(w.cmd_SavePartial->isEnabled());

    EXPECT_TRUE(ws.Column_Passed(19));
    EXPECT_FALSE(ws.Column_Passed(21));
    // Column 19 holds 10.23, Y and 5.5 (three passes), column 21 holds 11.00, N and 5.6 (three
    // fails); the label row counts in neither.
    EXPECT_EQ(ws.TotalPasses(19), 3);
    EXPECT_EQ(ws.TotalFails(21), 3);

    // Showing an As-Left column: caption, label over both columns, cursor.
    w.Grid->setCurrentCell(0, 21);
    // With the cursor in unit two's As-Found column, its As-Left column 22 is shown, 21 is
    // captioned "As-Found", the cursor moves to 22 and the asset label spans both columns less 2
    // pixels.
    w.Grid->Add_AsLeftColumn();
    EXPECT_FALSE(units->isColumnHidden(22));
    EXPECT_EQ(w.Grid->model().headerData(21, Qt::Horizontal).toString(), "As-Found");
    EXPECT_EQ(units->currentIndex().column(), 22);
    EXPECT_EQ(w.Grid->assetLabel(21)->width(),
              units->columnWidth(21) + units->columnWidth(22) - 2);
    type(w, 0, 22, "10");
    EXPECT_EQ(ws.mark(0, 22), "pass");
}

TEST_P(WorksheetDbTest, LoadsByKeyAndByNameWithAQuote) {
    // Hibernation off, so the loaded worksheet reports HibernationAllowed as 0; the quote in the
    // name is needed for the load by name below.
    storeDatasheet(kId, QStringLiteral("O'Brien meter"), kMeter, false);
    Worksheet a;
    ASSERT_TRUE(a.Load_Datasheet(kId, QString(), 1));
    EXPECT_EQ(a.rowCount(), 4);
    // Resolution stored as the int 2 comes back as the text "2".
    EXPECT_EQ(a.cellText(0, WsCol::Res), "2");
    EXPECT_EQ(a.cellText(3, WsCol::HighLimit), "5.5");
    EXPECT_EQ(a.HibernationAllowed, 0);
    Worksheet b;
    ASSERT_TRUE(b.Load_Datasheet(QString(), QStringLiteral("O'Brien meter"), 1));
    EXPECT_EQ(b.Loaded.DatasheetID, kId);
    EXPECT_TRUE(b.DatasheetLoaded);
    // Under a "," locale the shown texts carry the comma, the stored ones the point.
    core::globals().DecimalSymbol = QStringLiteral(",");
    Worksheet c;
    ASSERT_TRUE(c.Load_Datasheet(kId, QString(), 1));
    // Limits shows low and high joined by eight spaces with the comma, while LowLimit and
    // HighLimit keep the stored point; TestValue joins nominal and units with one space.
    EXPECT_EQ(c.cellText(0, WsCol::Limits), QStringLiteral("9,5") + QString(8, ' ') + QStringLiteral("10,5"));
    EXPECT_EQ(c.cellText(0, WsCol::LowLimit), "9.5");
    EXPECT_EQ(c.cellText(0, WsCol::HighLimit), "10.5");
    EXPECT_EQ(c.cellText(0, WsCol::TestValue), "10 V");
}

TEST_P(WorksheetDbTest, TransducerDatasheetWithoutHibernation) {
    // Datasheet type 1 with input 25 °C and hibernation off: the input column is shown, and Set
    // Actual and partial save are expected disabled.
    storeDatasheet(kId, QStringLiteral("Transmitter"), kMeter, false, 0, {}, 1, QStringLiteral("25"),
                   QStringLiteral("°C"));
    WorksheetWindow w;
    w.show();
    ASSERT_TRUE(w.showDatasheet(kId, QString(), {"A-100"}));
    QTableView* steps = w.Grid->pane(0);
    EXPECT_FALSE(steps->isColumnHidden(WsCol::TransducerInput));
    EXPECT_EQ(w.Grid->model().headerData(WsCol::TransducerInput, Qt::Horizontal).toString(), "Input Value");
    EXPECT_EQ(w.Grid->worksheet().cellText(0, WsCol::TransducerInput), "25 °C");
    EXPECT_FALSE(w.cmdSetActual->isEnabled());
    EXPECT_FALSE(w.cmd_SavePartial->isEnabled());
    // An empty required cell leaves Hibernate as it was.
    w.Grid->CheckForAllDataEntered();
    EXPECT_FALSE(w.cmd_SavePartial->isEnabled());
    EXPECT_FALSE(w.cmd_PopSave->isEnabled());
}

// A load that fails returns failure, so the calibration does not go on with
// an empty or partial worksheet.
TEST_P(WorksheetDbTest, FailedLoadReturnsFailure) {
    Worksheet ws;
    // A name that matches nothing fails the load and raises one dialog.
    EXPECT_FALSE(ws.Load_Datasheet(QString(), QStringLiteral("No such datasheet"), 1));
    EXPECT_FALSE(ws.DatasheetLoaded);
    EXPECT_EQ(prompter.dialogTitles.size(), 1);   // the error window
    storeDatasheet(kId, QStringLiteral("Meter"), kMeter);
    // With the details table dropped, a load by a key whose header exists must fail too, on the
    // same Worksheet object.
    db->exec(QStringLiteral("drop table zv.tsl_DatasheetDetails"));
    EXPECT_FALSE(ws.Load_Datasheet(kId, QString(), 1));
    EXPECT_FALSE(ws.DatasheetLoaded);
}

TEST_P(WorksheetDbTest, DatasheetWithoutStepsClosesTheWindow) {
    // A header whose steps are gone (the store never saves a datasheet
    // without steps).
    storeDatasheet(kId, QStringLiteral("Empty"), kMeter);
    // Only the step rows are removed, leaving the header, so the load finds a datasheet without
    // steps.
    db->exec(QStringLiteral("delete from zv.tsl_DatasheetDetails"));
    WorksheetWindow w;
    w.show();
    EXPECT_FALSE(w.showDatasheet(kId, QString(), {"A-100"}));
    EXPECT_FALSE(w.isVisible());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].title, "Notice...");
}

TEST_P(WorksheetDbTest, InstructionsOfTheDatasheet) {
    // An internal document is shown read-only and the button ticked.
    db->exec(QStringLiteral("insert into zv.tsl_Documents (Document_ID, Title, Instructions_RTF) values (?, ?, ?)"),
             {QStringLiteral("{DOC}"), QStringLiteral("Doc"),
              QStringLiteral("{\\rtf1\\ansi Connect the {\\b leads} first.\\par}")});
    // Link type 1 takes the source as a Document_ID in tsl_Documents; the RTF there is shown as
    // plain text, so the bold group reads as "leads".
    storeDatasheet(kId, QStringLiteral("Doc sheet"), kMeter, true, 1, QStringLiteral("{DOC}"));
    {
        WorksheetWindow w;
        w.show();
        ASSERT_TRUE(w.showDatasheet(kId, QString(), {"A-100"}));
        EXPECT_TRUE(w.chk_Instructions->isEnabled());
        EXPECT_TRUE(w.chk_Instructions->isChecked());
        EXPECT_TRUE(w.RTB->isVisible());
        EXPECT_TRUE(w.RTB->isReadOnly());
        EXPECT_TRUE(w.RTB->toPlainText().contains("Connect the leads first."));
    }
    // A missing document: a notice, the button disabled.
    storeDatasheet(kId, QStringLiteral("Doc sheet"), kMeter, true, 1, QStringLiteral("{GONE}"));
    {
        WorksheetWindow w;
        w.show();
        ASSERT_TRUE(w.showDatasheet(kId, QString(), {"A-100"}));
        EXPECT_FALSE(w.chk_Instructions->isEnabled());
        ASSERT_FALSE(prompter.messages.empty());
        EXPECT_EQ(prompter.messages.back().text, "The specified calibration instructions are missing.");
    }
    // External files: a text file (any letter case) is shown; another kind
    // leaves the pane hidden and the button enabled; a missing file disables it.
    const QString txt = tempPath() + QStringLiteral("/Steps.TXT");
    const QString pdf = tempPath() + QStringLiteral("/steps.pdf");
    for (const QString& path : {txt, pdf}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Warm up for one hour.");
    }
    struct Case {
        QString path;
        bool enabled, checked, shown;
    };
    // Each case stores link type 2 with a file path: the text file is shown and ticked, the PDF
    // leaves the pane hidden with the button enabled, and the missing file disables the button.
    for (const Case& c : {Case{txt, true, true, true}, Case{pdf, true, false, false},
                          Case{tempPath() + QStringLiteral("/none.txt"), false, false, false}}) {
        SCOPED_TRACE(c.path.toStdString());
        storeDatasheet(kId, QStringLiteral("Doc sheet"), kMeter, true, 2, c.path);
        WorksheetWindow w;
        w.show();
        ASSERT_TRUE(w.showDatasheet(kId, QString(), {"A-100"}));
        EXPECT_EQ(w.chk_Instructions->isEnabled(), c.enabled);
        EXPECT_EQ(w.chk_Instructions->isChecked(), c.checked);
        EXPECT_EQ(w.RTB->isVisible(), c.shown);
        if (c.shown) EXPECT_TRUE(w.RTB->toPlainText().contains("Warm up for one hour."));
    }
}

// Other documents and web addresses open on the desktop from the button, and
// only those on the allow-list.
TEST_P(WorksheetDbTest, InstructionButtonOpensExternalInstructions) {
    // Records each target the window asks the desktop to open instead of opening it.
    platform::RecordingDesktopOpener opener;
    const QString pdf = tempPath() + QStringLiteral("/steps.pdf");
    const QString exe = tempPath() + QStringLiteral("/steps.sh");
    for (const QString& path : {pdf, exe}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    storeDatasheet(kId, QStringLiteral("Ext"), kMeter, true, 2, pdf);
    struct Case {
        int kind;
        QString source;
        bool opens;
    };
    // Link types 2 (a file) and 3 (a web address): the PDF and https address open, the shell
    // script and file: address are refused with one message each.
    for (const Case& c : {Case{2, pdf, true}, Case{3, QStringLiteral("https://example.com/cal"), true},
                          Case{2, exe, false}, Case{3, QStringLiteral("file:///bin/sh"), false}}) {
        SCOPED_TRACE(c.source.toStdString());
        storeDatasheet(kId, QStringLiteral("Ext"), kMeter, true, c.kind, c.source);
        WorksheetWindow w;
        w.show();
        ASSERT_TRUE(w.showDatasheet(kId, QString(), {"A-100"}));
        ASSERT_TRUE(w.chk_Instructions->isEnabled());
        const auto before = opener.opened.size();
        const auto messages = prompter.messages.size();
        QTest::mouseClick(w.chk_Instructions, Qt::LeftButton);
        EXPECT_EQ(opener.opened.size() - before, c.opens ? 1 : 0);
        EXPECT_EQ(prompter.messages.size() - messages, c.opens ? 0u : 1u);
        // After a click the button stays unticked and the pane hidden whether the target opened or
        // was refused.
        EXPECT_FALSE(w.chk_Instructions->isChecked());
        EXPECT_FALSE(w.RTB->isVisible());
    }
}

// Instantiates every test of the fixture for each parameter the suite macro supplies.
TSL_DB_TEST_SUITE(WorksheetDbTest);
