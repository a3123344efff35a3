// The datasheet exchange text: the exact layout of the file and clipboard
// forms, export and import of every test type, the import's refusals, paste,
// and numbers written under one locale read under another.
#include "datasheet/exchange.h"
#include "held_locks.h"

#include "core/state.h"
#include "datasheet/editor.h"
#include "datasheet/model.h"
#include "platform/codepage.h"
#include "platform/database.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "recording_view.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include "dialog_check.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tsl::ds;
using tsl::platform::MsgIcon;
using tsl::platform::ScriptedPrompter;

namespace {

// An in-memory ExchangeView. The clipboard is a plain string that a test can seed or read, and
// each caret move and grid rebind is counted, so a test can check how many times the exchange code
// asked for one.
class MemoryExchangeView : public ExchangeView {
public:
    // ExportWritesTheExactLayout expects one caret move after a single export.
    void gridCaretToStart() override { ++carets; }
    // ExportThenImportGivesTheSameDatasheetOfEveryTestType expects exactly one rebind after a
    // successful import.
    void rebindGrid() override { ++rebinds; }
    QString clipboardText() override { return clipboard; }
    void setClipboardText(const QString& t) override { clipboard = t; }
    QString clipboard;
    int carets = 0;
    int rebinds = 0;
};

// Records each setTransducerSwitch call in order. A test can then read the last state the editor
// asked the grid to show, not just whether it ever switched.
class TransducerRecordingView : public tsl::ds::testing::RecordingView {
public:
    void setTransducerSwitch(bool on) override { switches.push_back(on); }
    std::vector<bool> switches;
};

using Row = std::array<const char*, 12>;

// The rows typed into the designer, as the user's locale writes them.
void fill(DatasheetEditor& ed, const std::vector<Row>& rows) {
    // The array is sized to the row count before any cell is typed, so each typeCell call has its
    // row. Each Row carries exactly 12 texts, for column indexes 0 to 11.
    ed.stepArray().redim(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < 12; ++c) ed.typeCell(r, c, QString::fromUtf8(rows[size_t(r)][size_t(c)]));
}

// Every cell as the user sees it (Null marked).
QStringList shownCells(const StepArray& a) {
    // The cells are read row by row into one flat list. A null cell becomes "<null>", so a null
    // cell and an empty-text cell compare unequal when two lists are matched.
    QStringList out;
    for (int r = 0; r < a.rows(); ++r)
        for (int c = 0; c < StepColumnCount; ++c)
            out << (shownCell(a, r, c).isNull() ? QStringLiteral("<null>") : shownText(a, r, c));
    return out;
}

// A datasheet with a step of every test type.
const std::vector<Row> kEveryType = {
    {"1", "Warm-up", "0", "", "", "", "", "", "", "", "", ""},
    {"1.01", "DC Volts", "1", "", "", "10.000", "V", "9.990", "10.010", "3", "4", ""},
    {"1.02", "Leakage", "2", "", "", "5.0", "µA", "", "5.5", "1", "4", "0.02 µA"},
    {"1.03", "Insulation", "3", "", "", "2.5", "GΩ", "2.4", "", "2", "", ""},
    {"1.04", "Display", "4", "", "", "Is the display readable? (all segments)", "", "", "", "", "", ""},
    {"1.05", "Smoke", "5", "", "", "Any smoke: yes or no?", "", "", "", "", "", ""},
    {"1.06", "Fuse", "6", "", "", "Check the fuse is 1.5 A", "", "", "", "", "", ""},
    {"1.07", "Report label", "7", "", "", "", "", "", "", "", "", ""},
    {"1.08", "Bold label", "8", "", "", "", "", "", "", "", "", ""},
    {"1.10", "Serial number", "9", "", "", "", "", "", "", "", "", ""},
};

// All tests share this editor, its two views, the scripted prompter and a temporary folder. The
// prompter answers each file dialog with the path given to exportTo or importFrom, and it records
// the messages, dialog titles and file requests that the tests inspect.
class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before and after every test, because tests below change globals such as
        // DecimalSymbol and the session's MainConnection.
        tsl::core::resetState();
        // The recording view is attached before ClearAll, so the clear already runs against a
        // view.
        ed.setView(&dv);
        ed.ClearAll();
    }
    void TearDown() override {
        tsl::core::resetState();
    }
    // Every file a test writes lives in the fixture's QTemporaryDir, which Qt removes with the
    // fixture by default.
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Uses EXPECT rather than ASSERT, because gtest's fatal assertions may only be used in
    // functions returning void. If the open fails, readAll gives an empty array, and the caller's
    // comparison then fails too.
    QByteArray readFile(const QString& p) const {
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // ASSERT_TRUE here returns only from writeFile, not from the calling test. The test goes on
    // after a failed write and fails on its later checks.
    void writeFile(const QString& p, const QByteArray& bytes) const {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Fills every header field with a non-empty value. Comments holds a CR LF, so tests can see
    // how a line break inside a header value is written in each form.
    void setHeader() {
        DS_InfoType& d = ed.dsInfo();
        d.DatasheetName = QStringLiteral("Fluke 87 DMM");
        d.Manufacturer = QStringLiteral("Fluke");
        d.Model = QStringLiteral("87V");
        d.Description = QStringLiteral("Handheld multimeter");
        d.Interval = QStringLiteral("12");
        d.IntervalType = QStringLiteral("M");
        d.Status = QStringLiteral("Draft");
        d.Version = QStringLiteral("2.1");
        // The version date has a time of day, so a round trip must keep the time as well as the
        // date.
        d.VersionDate = QDateTime(QDate(2026, 3, 4), QTime(13, 14, 15));
        d.Author = QStringLiteral("Ann Smith");
        d.Comments = QStringLiteral("First line\r\nSecond line");
    }
    void exportTo(const QString& p) {
        sp.file(p);
        mnuExportDatasheet_Click(ed, xv);
    }
    void importFrom(const QString& p) {
        sp.file(p);
        mnuImportDatasheet_Click(ed, xv);
    }

    QTemporaryDir dir;
    ScriptedPrompter sp;
    TransducerRecordingView dv;
    MemoryExchangeView xv;
    DatasheetEditor ed;
};

TEST_F(ExchangeTest, ExportWritesTheExactLayout) {
    setHeader();
    // An empty VersionDate is written as "Version Date: " with nothing after the blank.
    ed.dsInfo().VersionDate = QDateTime();
    // The second row has an empty step label, to show that an empty first field still gets its
    // leading blank.
    fill(ed, {{"1", "DC Volts", "1", "", "", "10.000", "V", "9.990", "10.010", "3", "4", ""},
          {"", "Note", "7", "", "", "", "", "", "", "", "", ""}});
    exportTo(path("dmm.TDS"));
    // Each step line is a blank followed by the 12 fields joined by " \t". For row one: " " + "1"
    // + " \t" + "DC Volts" + " \t" + … + "4" + " \t" + "" gives a line ending "4 \t" before CR LF.
    // The Comments line break is written as the single byte 0xFF, and DataSheetType 0 is written
    // as "Type: Standard".
    const QByteArray expected =
        "Begin Header\r\n"
        " Name: Fluke 87 DMM\r\n"
        " Manufacturer: Fluke\r\n"
        " Model: 87V\r\n"
        " Description: Handheld multimeter\r\n"
        " Interval: 12\r\n"
        " Interval Type: M\r\n"
        " Status: Draft\r\n"
        " Version: 2.1\r\n"
        " Version Date: \r\n"
        " Author: Ann Smith\r\n"
        " Comments: First line\xFFSecond line\r\n"
        " Type: Standard\r\n"
        "End Header\r\n"
        "\r\n"
        "Begin Datasheet\r\n"
        " 1 \tDC Volts \t1 \t \t \t10.000 \tV \t9.990 \t10.010 \t3 \t4 \t\r\n"
        " \tNote \t7 \t \t \t \t \t \t \t \t \t\r\n"
        "End Datasheet\r\n";
    EXPECT_EQ(readFile(path("dmm.TDS")), expected);
    // Exactly one file dialog is shown. Its title and its filter, which begins with the datasheet
    // pattern, are what the user sees.
    ASSERT_EQ(sp.fileRequests.size(), 1u);
    EXPECT_EQ(sp.fileRequests[0].title, QStringLiteral("Save As..."));
    EXPECT_TRUE(sp.fileRequests[0].filter.startsWith(QStringLiteral("Datasheets (*.TDS")));
    // After the export the grid's caret is sent back to the start once.
    EXPECT_EQ(xv.carets, 1);
}

// The export and import dialogs name their file types in the user's
// language ("Datasheet (*.TDS *.tds)" stayed English in French), and name
// the same files alike (German said "Datenblatt" in one and
// "TSL-Datenblätter" in the other).
TEST_F(ExchangeTest, TheFileTypesOfBothDialogsAreInTheUsersLanguage) {
    // language indexes a row of tsl::test::kLanguages, and index 0 is the language every test
    // returns to. The export's filter adds the all-files entry after ";;", while the import's
    // filter lists only the datasheet files.
    const struct {
        int language;
        const char* files;
        const char* all;
    } cases[] = {{3, "Fiches techniques (*.TDS *.tds)", "Tous les fichiers (*)"},
                 {4, "Datenblätter (*.TDS *.tds)", "Alle Dateien (*)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files);
        sp.fileRequests.clear();
        tsl::test::switchTo(tsl::test::kLanguages[c.language]);
        // Both dialogs are cancelled with a null path, so nothing is written or read and only the
        // filters are recorded.
        exportTo(QString());
        importFrom(QString());
        // The language is switched back before the ASSERT below. A failing ASSERT would return at
        // once and would otherwise leave the language switched for later tests.
        tsl::test::switchTo(tsl::test::kLanguages[0]);
        ASSERT_EQ(sp.fileRequests.size(), 2u);
        EXPECT_EQ(sp.fileRequests[0].filter, QString::fromUtf8(c.files) + QStringLiteral(";;") + QString::fromUtf8(c.all));
        EXPECT_EQ(sp.fileRequests[1].filter, QString::fromUtf8(c.files));
    }
}

// The clipboard form differs from the file in two ways. The Comments line break stays a CR LF,
// where the file writes 0xFF, and no line break follows the final "End Datasheet". DataSheetType 1
// is written as "Type: Transducer".
TEST_F(ExchangeTest, ClipboardFormKeepsCommentLinesAndEndsWithoutALineBreak) {
    setHeader();
    fill(ed, {{"1", "DC Volts", "1", "", "", "10.000", "V", "9.990", "10.010", "3", "4", ""}});
    ed.dsInfo().DataSheetType = 1;
    mnuCopyDS_Click(ed, xv);
    EXPECT_TRUE(xv.clipboard.contains(QStringLiteral(" Comments: First line\r\nSecond line\r\n")));
    EXPECT_TRUE(xv.clipboard.contains(QStringLiteral(" Type: Transducer\r\n")));
    EXPECT_TRUE(xv.clipboard.endsWith(QStringLiteral("\r\nEnd Datasheet")));
    // Copying shows no dialog window.
    EXPECT_TRUE(sp.dialogTitles.isEmpty());
}

TEST_F(ExchangeTest, ExportThenImportGivesTheSameDatasheetOfEveryTestType) {
    setHeader();
    ed.dsInfo().Description = QStringLiteral("  Handheld multimeter  ");
    fill(ed, kEveryType);
    // The steps are copied before the export, so the imported array can be compared with them as a
    // whole.
    const StepArray original = ed.stepArray();
    exportTo(path("every.TDS"));

    // Something else in the designer, changed and stored.
    ed.ClearAll();
    fill(ed, {{"9", "Other", "1", "", "", "1", "V", "0", "2", "0", "", ""}});
    ed.Current_Datasheet_ID = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    ed.instLink().InstType = InstWeb;
    ed.instLink().InstSource = QStringLiteral("https://example.com");
    ed.MakeDirty();

    importFrom(path("every.TDS"));
    EXPECT_TRUE(sp.messages.empty());
    EXPECT_TRUE(sp.dialogTitles.isEmpty());
    // The arrays are compared whole, and then each cell the grid shows is compared with the stored
    // text of the original.
    EXPECT_TRUE(ed.stepArray() == original);
    for (int r = 0; r < original.rows(); ++r)
        for (int c = 0; c < StepColumnCount; ++c)
            EXPECT_EQ(ed.shownText(r, c), original.text(r, c)) << r << "," << c;

    const DS_InfoType& d = ed.dsInfo();
    EXPECT_EQ(d.DatasheetName, QStringLiteral("Fluke 87 DMM"));
    EXPECT_EQ(d.Manufacturer, QStringLiteral("Fluke"));
    EXPECT_EQ(d.Model, QStringLiteral("87V"));
    EXPECT_EQ(d.Description, QStringLiteral("Handheld multimeter")) << "blanks at the ends aside";
    EXPECT_EQ(d.Interval, QStringLiteral("12"));
    EXPECT_EQ(d.IntervalType, QStringLiteral("M"));
    EXPECT_EQ(d.Status, QStringLiteral("Draft"));
    EXPECT_EQ(d.Version, QStringLiteral("2.1"));
    EXPECT_EQ(d.VersionDate, QDateTime(QDate(2026, 3, 4), QTime(13, 14, 15)));
    EXPECT_EQ(d.Author, QStringLiteral("Ann Smith"));
    EXPECT_EQ(d.Comments, QStringLiteral("First line\r\nSecond line"));
    // The file's "Type: Standard" line gives type 0.
    EXPECT_EQ(d.DataSheetType, 0);

    // A new datasheet: no key, no instructions, clean, ready to be checked.
    EXPECT_TRUE(ed.Current_Datasheet_ID.isEmpty());
    EXPECT_EQ(ed.instLink().InstType, InstNone);
    EXPECT_TRUE(ed.instLink().InstSource.isEmpty());
    EXPECT_FALSE(ed.IsDirty);
    // An imported datasheet can be checked but can neither be saved nor exported yet. The caption
    // ends in " []", because no datasheet key is held.
    EXPECT_TRUE(ed.commands().cmd_CheckDS);
    EXPECT_FALSE(ed.commands().cmd_Save_Procedure);
    EXPECT_FALSE(ed.commands().mnuExportDatasheet);
    EXPECT_TRUE(ed.caption().endsWith(QStringLiteral(" []")));
    // The grid is rebound exactly once for the import.
    EXPECT_EQ(xv.rebinds, 1);
}

// A datasheet from an older database may hold a tab or a line break inside
// a cell or a header value, which typing cannot put there: the exchange
// text keeps every step on its line and every cell in its column, and reads
// back the same datasheet, from the file and from the clipboard.
TEST_F(ExchangeTest, TabsAndLineBreaksInsideCellsReadBackTheSame) {
    setHeader();
    // A tab inside a header value must not split the header line either.
    ed.dsInfo().Model = QStringLiteral("87\tV");
    // Row one holds a tab in the description, a lone CR in Units and a lone LF in the uncertainty,
    // which would otherwise break the line and column layout.
    fill(ed, {{"1", "1\t2\t3", "1", "", "", "10.000", "V\r", "9.990", "10.010", "3", "4", "0.002\nV"},
              {"2", "Second", "1", "", "", "1", "V", "0", "2", "0", "", ""}});
    const StepArray original = ed.stepArray();
    exportTo(path("tabs.TDS"));
    const QByteArray bytes = readFile(path("tabs.TDS"));
    // begin must be greater than 0 because the header comes before the block.
    const qsizetype begin = bytes.indexOf("Begin Datasheet\r\n");
    const qsizetype end = bytes.indexOf("End Datasheet");
    ASSERT_GT(begin, 0);
    // Splitting the block on LF gives "Begin Datasheet\r", the two step lines, and an empty piece
    // after the last LF. So 4 pieces means no LF from inside a cell was written raw.
    const QList<QByteArray> lines = bytes.mid(begin, end - begin).split('\n');
    ASSERT_EQ(lines.size(), 4) << "one line per step";
    // 11 tabs separate exactly 12 fields, so the tab inside the description was not written raw.
    EXPECT_EQ(lines[1].count('\t'), 11);
    EXPECT_EQ(lines[2].count('\t'), 11);

    ed.ClearAll();
    importFrom(path("tabs.TDS"));
    EXPECT_TRUE(sp.messages.empty());
    EXPECT_TRUE(ed.stepArray() == original);
    EXPECT_EQ(ed.stepArray().text(0, Col::TestDesc), QStringLiteral("1\t2\t3"));
    EXPECT_EQ(ed.stepArray().text(0, Col::Units), QStringLiteral("V\r"));
    EXPECT_EQ(ed.dsInfo().Model, QStringLiteral("87\tV"));

    // The clipboard's form reads back the same.
    Copy_Datasheet(ed, xv);
    ed.ClearAll();
    mnuPasteDS_Click(ed, xv);
    EXPECT_TRUE(ed.stepArray() == original);
}

TEST_F(ExchangeTest, TransducerDatasheetComesBackInTransducerMode) {
    // Transducer steps also fill columns 3 and 4, which a standard step leaves empty.
    fill(ed, {{"1", "4 mA", "1", "-25.0000", "°C", "4.0000", "mA", "3.9800", "4.0200", "4", "", ""},
          {"2", "20 mA", "1", "100.0000", "°C", "20.0000", "mA", "19.9000", "20.1000", "4", "", ""}});
    ed.dsInfo().DataSheetType = 1;
    const StepArray original = ed.stepArray();
    exportTo(path("tc.TDS"));
    // Already in transducer mode: the type is still set from the file.
    importFrom(path("tc.TDS"));
    EXPECT_TRUE(ed.stepArray() == original);
    EXPECT_EQ(ed.dsInfo().DataSheetType, 1);
    // StandardMode off and a final switch call of true show that the grid was put into transducer
    // mode, even though the editor was already in it.
    EXPECT_FALSE(ed.StandardMode);
    ASSERT_FALSE(dv.switches.empty());
    EXPECT_TRUE(dv.switches.back());
    // Each row's °C is written as one byte, so the file uses the single-byte code page when every
    // character fits. Compare CharactersOutsideWindows1252SurviveTheFile, where a character
    // outside it makes the file start with a UTF-8 byte order mark.
    EXPECT_EQ(readFile(path("tc.TDS")).count("\xB0"), 2) << "the degree sign in Windows-1252";
}

TEST_F(ExchangeTest, NumbersAreWrittenWithAPointAndReadWithEitherSeparator) {
    // From here on the user's decimal symbol is a comma, so the typed "10,000" is a number in this
    // locale.
    tsl::core::globals().DecimalSymbol = QStringLiteral(",");
    fill(ed, {{"1.01", "DC Volts", "1", "", "", "10,000", "V", "9,990", "10,010", "3", "4,5", "0,002 V"},
          {"1.02", "Check", "6", "", "", "Is it 1,5 V, or more?", "", "", "", "", "", ""}});
    // Keeps the array as it stands after typing under the comma locale, for comparing what the
    // grid shows after the re-import.
    const StepArray commaForm = ed.stepArray();
    exportTo(path("comma.TDS"));
    const QByteArray bytes = readFile(path("comma.TDS"));
    // Every number as stored, the uncertainty's too.
    EXPECT_TRUE(bytes.contains(" 1.01 \tDC Volts \t1 \t \t \t10.000 \tV \t9.990 \t10.010 \t3 \t4.5 \t0.002 V\r\n"))
        << bytes.constData();
    EXPECT_TRUE(bytes.contains("Is it 1,5 V, or more? \t")) << "texts are not numbers";

    // Read back under the same locale: unchanged, as the user sees it.
    importFrom(path("comma.TDS"));
    // Reading under the same comma locale shows every cell, null cells included, as it showed
    // before the export.
    EXPECT_EQ(shownCells(ed.stepArray()), shownCells(commaForm));

    // Read under a point locale: the same values with points.
    tsl::core::globals().DecimalSymbol = QStringLiteral(".");
    importFrom(path("comma.TDS"));
    EXPECT_EQ(ed.shownText(0, Col::TestValue), QStringLiteral("10.000"));
    EXPECT_EQ(ed.shownText(0, Col::LowLimit), QStringLiteral("9.990"));
    EXPECT_EQ(ed.shownText(0, Col::TUR), QStringLiteral("4.5"));
    EXPECT_EQ(ed.shownText(0, Col::Uncertainty), QStringLiteral("0.002 V"));
    EXPECT_EQ(ed.shownText(0, Col::TestStep), QStringLiteral("1.01")) << "a label is not a number";
}

// A file of an older program wrote the uncertainty in its user's form: its
// number is read as the other numbers are, the rest of the text kept.
TEST_F(ExchangeTest, TheUncertaintysNumberIsReadWithEitherSeparator) {
    // What the cases show: a comma is turned into a point only in a number at the head of the
    // text, which may follow a symbol and a blank. "1,000.5 mV" has both separators and is kept.
    // "k=2, 0,5 mV" starts with no number and is kept. In "5, k=2" the comma is followed by a
    // blank and is kept. Only the first number of "0,002 mV, k=2" changes.
    const struct {
        const char* written;
        const char* stored;
    } cases[] = {
        {"0,002 mV", "0.002 mV"},     {"0.002 mV", "0.002 mV"},   {"\xB1 0,5 %", "\xB1 0.5 %"},
        {",5 mV", ".5 mV"},           {"2,5", "2.5"},             {"1,000.5 mV", "1,000.5 mV"},
        {"k=2, 0,5 mV", "k=2, 0,5 mV"}, {"5, k=2", "5, k=2"},     {"mV", "mV"},
        {"0,002 mV, k=2", "0.002 mV, k=2"}, {"0.002 mV, k=2", "0.002 mV, k=2"},
    };
    // Under a point locale the stored text and the shown text agree, so the stored text is what
    // the test checks.
    tsl::core::globals().DecimalSymbol = QStringLiteral(".");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        // Writes the smallest file the import accepts, with the case's text as the twelfth field
        // of a single step. The bytes go in as written, so the cases with the 0xB1 byte test a
        // single-byte character.
        writeFile(path("unc.tds"), QByteArray("Begin Header\r\n Name: Unc\r\nEnd Header\r\nBegin Datasheet\r\n"
                                              " 1 \tDC \t1 \t \t \t1.0 \tV \t0.9 \t1.1 \t1 \t4 \t") +
                                       c.written + "\r\nEnd Datasheet\r\n");
        importFrom(path("unc.tds"));
        ASSERT_EQ(ed.stepArray().rows(), 1);
        EXPECT_EQ(ed.stepArray().text(0, Col::Uncertainty), QString::fromLatin1(c.stored));
    }
}

TEST_F(ExchangeTest, ACommaDecimalFileImportsUnderAPointLocale) {
    // As a Windows program under a comma locale wrote it.
    writeFile(path("old.tds"),
              "Begin Header\r\n Name: Old meter\r\n Type: Standard\r\nEnd Header\r\n\r\nBegin Datasheet\r\n"
              " 1 \tAC Volts \t1 \t \t \t230,0 \tV \t228,5 \t231,5 \t1 \t4 \t\r\n"
              " 2 \tLimit \t2 \t \t \t1,25 \tA \t \t1,3 \t2 \t \t0,01\r\n"
              "End Datasheet\r\n");
    // No locale is set here, so the point locale is the one from the fixture's state reset.
    importFrom(path("old.tds"));
    EXPECT_EQ(ed.dsInfo().DatasheetName, QStringLiteral("Old meter"));
    ASSERT_EQ(ed.stepArray().rows(), 2);
    EXPECT_EQ(ed.shownText(0, Col::TestValue), QStringLiteral("230.0"));
    EXPECT_EQ(ed.shownText(0, Col::LowLimit), QStringLiteral("228.5"));
    EXPECT_EQ(ed.shownText(0, Col::HighLimit), QStringLiteral("231.5"));
    EXPECT_EQ(ed.shownText(1, Col::HighLimit), QStringLiteral("1.3"));
    EXPECT_EQ(ed.shownText(1, Col::Uncertainty), QStringLiteral("0.01"));
    // The empty Low Limit field becomes an empty cell, not a zero.
    EXPECT_EQ(ed.shownText(1, Col::LowLimit), QString()) << "an empty field is an empty cell";
}

TEST_F(ExchangeTest, AFileMissingAMarkerIsRefusedAndChangesNothing) {
    // Each body lacks exactly one of the four marker lines. Every one of them must give the same
    // refusal.
    const char* bodies[] = {
        "Begin Header\r\n Name: X\r\n\r\nBegin Datasheet\r\n 1 \tA \t1\r\nEnd Datasheet\r\n",   // no end header
        "Begin Header\r\n Name: X\r\nEnd Header\r\n 1 \tA \t1\r\nEnd Datasheet\r\n",            // no begin datasheet
        "Name: X\r\nEnd Header\r\nBegin Datasheet\r\nEnd Datasheet\r\n",                      // no begin header
        "Begin Header\r\nEnd Header\r\nBegin Datasheet\r\n 1 \tA \t1\r\n",                     // no end datasheet
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        // The designer's state is set again on each pass, so one case's refusal cannot pass only
        // because of what an earlier case left.
        fill(ed, {{"7", "Keep me", "1", "", "", "1", "V", "0", "2", "0", "", ""}});
        ed.dsInfo().DatasheetName = QStringLiteral("Mine");
        ed.Current_Datasheet_ID = QStringLiteral("{KEY}");
        ed.MakeDirty();
        sp.messages.clear();
        writeFile(path("bad.TDS"), body);
        importFrom(path("bad.TDS"));
        ASSERT_EQ(sp.messages.size(), 1u);
        EXPECT_EQ(sp.messages[0].text, QStringLiteral("The datasheet file has been corrupted."));
        // The message's title and icon are checked exactly as shown.
        EXPECT_EQ(sp.messages[0].title, QStringLiteral("Waning"));
        EXPECT_EQ(sp.messages[0].icon, MsgIcon::Critical);
        // After a refusal the row, name, key and dirty flag are all as they were before the
        // import.
        EXPECT_EQ(ed.stepArray().rows(), 1);
        EXPECT_EQ(ed.shownText(0, Col::TestDesc), QStringLiteral("Keep me"));
        EXPECT_EQ(ed.dsInfo().DatasheetName, QStringLiteral("Mine"));
        EXPECT_EQ(ed.Current_Datasheet_ID, QStringLiteral("{KEY}"));
        EXPECT_TRUE(ed.IsDirty);
    }
}

TEST_F(ExchangeTest, AnEmptyFileOrACancelledDialogChangesNothing) {
    fill(ed, {{"7", "Keep me", "1", "", "", "1", "V", "0", "2", "0", "", ""}});
    writeFile(path("empty.TDS"), "");
    importFrom(path("empty.TDS"));
    importFrom(QString());
    EXPECT_TRUE(sp.messages.empty());
    EXPECT_EQ(ed.shownText(0, Col::TestDesc), QStringLiteral("Keep me"));
    EXPECT_TRUE(ed.commands().cmd_CheckDS) << "a cancelled import enables Check";
}

TEST_F(ExchangeTest, ImportLineRules) {
    // The same file covers several rules. A key line before "Begin Header" is ignored, and so is
    // an unknown key such as Colour. A whitespace-only line inside the block is skipped. A step
    // with only three fields is accepted. Lines after "End Datasheet" are ignored.
    writeFile(path("rules.TDS"),
              "Comments: written before the header\r\n"
              "Begin Header\r\n"
              " Model: first\r\n"
              " Colour: red\r\n"
              "End Header\r\n"
              "Begin Datasheet\r\n"
              " 1 \tName the type: here \t9 \r\n"
              "   \r\n"
              " 2 \tMany \t1 \t \t \t1 \tV \t0 \t2 \t0 \t \t \tx \ty \tz\r\n"
              "End Datasheet\r\n"
              " Model: last wins\r\n"
              " 3 \tAfter the block \t7\r\n");
    importFrom(path("rules.TDS"));
    // With no Name line the datasheet is called "Untitled".
    EXPECT_EQ(ed.dsInfo().DatasheetName, QStringLiteral("Untitled")) << "no Name line";
    EXPECT_EQ(ed.dsInfo().DataSheetType, 0) << "no Type line";
    EXPECT_EQ(ed.dsInfo().Model, QStringLiteral("first")) << "only the header block holds header lines";
    EXPECT_EQ(ed.dsInfo().Comments, QString());
    ASSERT_EQ(ed.stepArray().rows(), 2);
    EXPECT_EQ(ed.shownText(0, Col::TestDesc), QStringLiteral("Name the type: here"));
    // A colon inside a description does not make it a header line, and test type 9 reads as
    // EnterText.
    EXPECT_EQ(ed.stepArray().testType(0), EnterText);
    // Row two has 15 fields. The thirteenth (index 12), "x", lands in the spare column, and "y"
    // and "z" are dropped, so the array keeps StepColumnCount columns.
    EXPECT_EQ(ed.shownText(1, Col::Spare), QStringLiteral("x")) << "field 12 fills the spare column";
    EXPECT_EQ(ed.stepArray().cols(), StepColumnCount) << "further fields are dropped";
}

// A step whose label holds a colon is a step, not a header line: header keys
// are read only between Begin Header and End Header, by the import and the
// paste alike.
TEST_F(ExchangeTest, AStepLabelWithAColonRenamesNothing) {
    // Both steps begin with text that looks like a header key. The last line, outside every block,
    // looks like a Name line too.
    const QByteArray text = "Begin Header\r\n"
                            " Name: Scope check\r\n"
                            " Type: Standard\r\n"
                            "End Header\r\n"
                            "\r\n"
                            "Begin Datasheet\r\n"
                            " Name: x \tProbe \t9 \t \t \t \t \t \t \t \t \t\r\n"
                            " Type: TC \tCase \t9 \t \t \t \t \t \t \t \t \t\r\n"
                            "End Datasheet\r\n"
                            "Name: after the block\r\n";
    writeFile(path("colon.TDS"), text);
    importFrom(path("colon.TDS"));
    EXPECT_TRUE(sp.messages.empty());
    EXPECT_EQ(ed.dsInfo().DatasheetName, QStringLiteral("Scope check"));
    EXPECT_EQ(ed.dsInfo().DataSheetType, 0);
    ASSERT_EQ(ed.stepArray().rows(), 2);
    // The step labels keep their colons, so they stayed steps.
    EXPECT_EQ(ed.stepArray().text(0, Col::TestStep), QStringLiteral("Name: x"));
    EXPECT_EQ(ed.stepArray().text(1, Col::TestStep), QStringLiteral("Type: TC"));

    ed.ClearAll();
    // The name is set to something else first, so the paste's renaming can be seen.
    ed.dsInfo().DatasheetName = QStringLiteral("Mine");
    // Paste reads the same bytes as Latin-1 text.
    xv.clipboard = QString::fromLatin1(text);
    mnuPasteDS_Click(ed, xv);
    // Paste also takes its Name and Type only from the header block.
    EXPECT_EQ(ed.dsInfo().DatasheetName, QStringLiteral("Scope check"));
    EXPECT_EQ(ed.dsInfo().DataSheetType, 0);
    EXPECT_EQ(ed.stepArray().rows(), 2);
}

// A file that cannot be used leaves the designer as it was.
struct Kept {
    void set(DatasheetEditor& ed) {
        fill(ed, {{"7", "Keep me", "1", "", "", "1", "V", "0", "2", "0", "", ""}});
        ed.dsInfo().DatasheetName = QStringLiteral("Mine");
        ed.Current_Datasheet_ID = QStringLiteral("{KEY}");
        ed.MakeDirty();
    }
    void expect(const DatasheetEditor& ed) const {
        EXPECT_EQ(ed.stepArray().rows(), 1);
        EXPECT_EQ(ed.shownText(0, Col::TestDesc), QStringLiteral("Keep me"));
        EXPECT_EQ(ed.dsInfo().DatasheetName, QStringLiteral("Mine"));
        EXPECT_EQ(ed.Current_Datasheet_ID, QStringLiteral("{KEY}"));
        EXPECT_TRUE(ed.IsDirty);
    }
};

// A step's value that its cell does not take (too long, too precise, a
// Resolution of too many places or none) refuses the file and the paste,
// each value named, as typing refuses it: nothing is cut, nothing kept.
TEST_F(ExchangeTest, AValueItsCellDoesNotTakeIsNamedAndRefused) {
    // Both strings are 70 characters long, 6 more than the 64 a description or test value takes.
    const QString q70(70, QLatin1Char('q'));
    const QString d70(70, QLatin1Char('d'));
    // Each case is one step line starting after "1.01 \t". Cases cover a digit count of 1 + 20 =
    // 21 against 15, a 3-digit exponent in "E-100", and a 20-digit Resolution larger than any
    // machine integer, which is still named as written. They also cover 16 places against 15, a
    // fractional 2.5, and 33 uncertainty characters against 32.
    const struct {
        QString row;        // a step line after "1.01 \t"
        const char* line;   // what the refusal says of it
    } cases[] = {
        {d70 + " \t4 \t \t \tIs it on? \t \t \t \t \t \t", "Row 1 (1.01), Test Description: 70 characters, at most 64"},
        {"Power \t4 \t \t \t" + q70 + " \t \t \t \t \t \t", "Row 1 (1.01), Test Value: 70 characters, at most 64"},
        {"DC \t1 \t \t \t1.00000000000000000001 \tV \t0.9 \t1.1 \t3 \t \t",
         "Row 1 (1.01), Test Value: 21 digits, at most 15"},
        {"DC \t1 \t \t \t1 \tV \t0.9E-100 \t1.1 \t3 \t \t", "Row 1 (1.01), Low Limit: an exponent of 3 digits, at most 2"},
        {"DC \t1 \t \t \t1 \tV \t0.9 \t1.1 \t999999999 \t \t", "Row 1 (1.01), Resolution: 999999999 decimal places, at most 15"},
        {"DC \t1 \t \t \t1 \tV \t0.9 \t1.1 \t99999999999999999999 \t \t",
         "Row 1 (1.01), Resolution: 99999999999999999999 decimal places, at most 15"},
        {"DC \t1 \t \t \t1 \tV \t0.9 \t1.1 \t16 \t \t", "Row 1 (1.01), Resolution: 16 decimal places, at most 15"},
        {"DC \t1 \t \t \t1 \tV \t0.9 \t1.1 \t2.5 \t \t", "Row 1 (1.01), Resolution: 2.5 is not a whole number of decimal places"},
        {"DC \t1 \t \t \t1 \tV \t0.9 \t1.1 \t3 \t \t" + QString(33, QLatin1Char('u')),
         "Row 1 (1.01), Uncertainty: 33 characters, at most 32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const QString block = QStringLiteral("Begin Datasheet\r\n 1.01 \t") + c.row + "\r\nEnd Datasheet\r\n";
        Kept kept;
        kept.set(ed);
        sp.messages.clear();
        // toLatin1 is enough because every character in these cases is ASCII.
        writeFile(path("long.TDS"), ("Begin Header\r\n Name: Long\r\nEnd Header\r\n\r\n" + block).toLatin1());
        importFrom(path("long.TDS"));
        ASSERT_EQ(sp.messages.size(), 1u);
        EXPECT_EQ(sp.messages[0].text,
                  QStringLiteral("These values go past what their cells take; the file was not imported:\r\n") + c.line);
        EXPECT_EQ(sp.messages[0].icon, MsgIcon::Exclamation);
        kept.expect(ed);

        // The designer still holds its one kept row, so the pasted step would become row 2. The
        // expected text is the file's line with "Row 1 " replaced by "Row 2 ", and it ends with
        // "nothing was pasted".
        sp.messages.clear();
        xv.clipboard = block;
        mnuPasteDS_Click(ed, xv);
        ASSERT_EQ(sp.messages.size(), 1u);
        // Pasted after the step the designer holds, the value is named in
        // the row it would have taken.
        EXPECT_EQ(sp.messages[0].text, QStringLiteral("These values go past what their cells take; nothing was pasted:\r\n") +
                                           QString::fromLatin1(c.line).replace("Row 1 ", "Row 2 "));
        kept.expect(ed);
    }

    // Every value is named, by row; what the cells take is read whole.
    sp.messages.clear();
    writeFile(path("two.TDS"), ("Begin Header\r\n Name: Two\r\nEnd Header\r\nBegin Datasheet\r\n"
                                " Calibration-01 \tFits \t7 \t \t \t \t \t \t \t \t \t\r\n"
                                " 2 \t" + QString(64, QLatin1Char('d')) + " \t4 \t \t \t" + q70 +
                                " \t \t \t \t15 \t \t\r\nEnd Datasheet\r\n").toLatin1());
    importFrom(path("two.TDS"));
    ASSERT_EQ(sp.messages.size(), 1u);
    EXPECT_EQ(sp.messages[0].text, "These values go past what their cells take; the file was not imported:\r\n"
                                   "Row 1 (Calibration-01), Test Step: 14 characters, at most 11\r\n"
                                   "Row 2 (2), Test Value: 70 characters, at most 64");
    // Every value here sits exactly at its limit: 64 characters, 1 + 14 = 15 digits, a 2-digit
    // exponent in "E-99", and 15 places. The file is taken, and a single message warns about the
    // places.
    writeFile(path("fits.TDS"), ("Begin Header\r\n Name: Fits\r\nEnd Header\r\nBegin Datasheet\r\n"
                                 " 1.01 \t" + QString(64, QLatin1Char('d')) +
                                 " \t1 \t \t \t1.00000000000000 \tV \t0.9E-99 \t1.1 \t15 \t \t\r\nEnd Datasheet\r\n")
                                    .toLatin1());
    sp.messages.clear();
    importFrom(path("fits.TDS"));
    // Taken; its 15 places, more than a reading holds, are said.
    ASSERT_EQ(sp.messages.size(), 1u);
    EXPECT_TRUE(sp.messages[0].text.endsWith("Row 1 (1.01), Resolution: 15 decimal places, a reading of this step "
                                             "holds at most 8 in its 10 characters"))
        << sp.messages[0].text.toStdString();
    EXPECT_EQ(ed.stepArray().text(0, Col::TestDesc), QString(64, QLatin1Char('d')));
    EXPECT_EQ(ed.stepArray().text(0, Col::Resolution), QStringLiteral("15"));
}


// The interval length is stored in a column of whole numbers of 3 digits:
// a file's interval that is none is named and refused (SQLite kept "1.5"
// and "12a", the server rounded or refused them at the save).
TEST_F(ExchangeTest, AnIntervalItsColumnDoesNotHoldRefusesTheFile) {
    // The refused intervals are fractional, not a number, four digits, negative, and twenty
    // digits. The message quotes each one as written.
    for (const char* interval : {"1.5", "12a", "1200", "-3", "99999999999999999999"}) {
        SCOPED_TRACE(interval);
        Kept kept;
        kept.set(ed);
        sp.messages.clear();
        writeFile(path("interval.TDS"), QByteArray("Begin Header\r\n Name: Odd\r\n Interval: ") + interval +
                                            "\r\nEnd Header\r\nBegin Datasheet\r\n 1 \tGood \t7\r\nEnd Datasheet\r\n");
        importFrom(path("interval.TDS"));
        ASSERT_EQ(sp.messages.size(), 1u);
        EXPECT_EQ(sp.messages[0].text, QStringLiteral("These values go past what their cells take; the file was not "
                                                      "imported:\r\nInterval Length: %1 is not a whole number of at "
                                                      "most 3 digits")
                                           .arg(QString::fromLatin1(interval)));
        kept.expect(ed);
    }
    // The accepted intervals include an empty one and the three-digit limit 999. Each is stored as
    // written.
    for (const char* interval : {"12", "", "999"}) {
        SCOPED_TRACE(interval);
        sp.messages.clear();
        writeFile(path("interval.TDS"), QByteArray("Begin Header\r\n Name: Fine\r\n Interval: ") + interval +
                                            "\r\nEnd Header\r\nBegin Datasheet\r\n 1 \tGood \t7\r\nEnd Datasheet\r\n");
        importFrom(path("interval.TDS"));
        EXPECT_TRUE(sp.messages.empty());
        EXPECT_EQ(ed.dsInfo().Interval, QString::fromLatin1(interval));
    }
}

TEST_F(ExchangeTest, ATestTypeThatIsNoTypeCodeIsRefused) {
    // None of these texts is a whole number from 0 to 9. Each one refuses the file with the
    // corrupted-file message, not the message for values too long for their cells.
    const char* types[] = {"1e40", "nan", "inf", "-1", "10", "2.5", "one", "99999999999999999999"};
    for (const char* type : types) {
        SCOPED_TRACE(type);
        Kept kept;
        kept.set(ed);
        sp.messages.clear();
        // A good first step comes first, so the refusal is not caused only by the first row.
        writeFile(path("type.TDS"), QByteArray("Begin Header\r\n Name: Odd\r\nEnd Header\r\n\r\nBegin Datasheet\r\n"
                                               " 1 \tGood \t1 \t \t \t1 \tV \t0 \t2 \t0 \t \t\r\n"
                                               " 2 \tBad \t") +
                                        type + " \t \t \t1 \tV \t0 \t2 \t0 \t \t\r\nEnd Datasheet\r\n");
        importFrom(path("type.TDS"));
        ASSERT_EQ(sp.messages.size(), 1u);
        EXPECT_EQ(sp.messages[0].text, QStringLiteral("The datasheet file has been corrupted."));
        kept.expect(ed);
    }
    // A blank type and every code from 0 to 9 are read.
    writeFile(path("codes.TDS"), "Begin Header\r\nEnd Header\r\nBegin Datasheet\r\n 1 \tA \t \r\n 2 \tB \t0\r\n"
                                 " 3 \tC \t 9 \r\nEnd Datasheet\r\n");
    sp.messages.clear();
    importFrom(path("codes.TDS"));
    EXPECT_TRUE(sp.messages.empty());
    ASSERT_EQ(ed.stepArray().rows(), 3);
    EXPECT_EQ(ed.stepArray().testType(2), EnterText);
}

// A control character other than the layout's own (tab, CR, LF and the
// marks that stand for them inside a value) is refused with its line and
// field, from a file and from the clipboard, and the designer keeps what it
// had: a NUL after a test type read as the type and went on to the store,
// where the server refused it.
TEST_F(ExchangeTest, AControlCharacterIsRefusedWithItsLineAndField) {
    // A single NUL byte, which a string literal could not hold.
    const QByteArray nul(1, '\0');
    const QByteArray head = "Begin Header\r\n Name: Odd\r\nEnd Header\r\n\r\nBegin Datasheet\r\n"
                            " 1 \tGood \t1 \t \t \t1 \tV \t0 \t2 \t0 \t \t\r\n";
    const QByteArray tail = "End Datasheet\r\n";
    const struct {
        QByteArray file;
        int line;
        const char* field;   // "": none
        int code;
    } cases[] = {
        {head + " 2 \tBad \t1" + nul + " \t \t \t1 \tV \t0 \t2 \t0 \t \t\r\n" + tail, 7, "Test Type", 0},
        {head + " 2 \tDC" + nul + "V \t1 \t \t \t1 \tV \t0 \t2 \t0 \t \t\r\n" + tail, 7, "Test Description", 0},
        {head + " 2" + nul + " \tBad \t1 \t \t \t1 \tV \t0 \t2 \t0 \t \t\r\n" + tail, 7, "Test Step", 0},
        {head + " 2 \tBad \t1 \t \t \t1 \tV\x1b \t0 \t2 \t0 \t \t\r\n" + tail, 7, "Units", 27},
        {"Begin Header\r\n Name: Me\x01ter\r\nEnd Header\r\n\r\nBegin Datasheet\r\n 1 \tA \t0\r\n" + tail, 2, "Name", 1},
        {"Begin Header\r\n Comments: one\xff two\x7f\r\nEnd Header\r\n\r\nBegin Datasheet\r\n 1 \tA \t0\r\n" + tail, 2,
         "Comments", 127},
        {"Begin Header\r\nEnd Header\r\n" + nul + "\r\nBegin Datasheet\r\n 1 \tA \t0\r\n" + tail, 3, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Builds the location part of the message: " on line N, in the field F." or, with no
        // field, " on line N.".
        const QString where = *c.field ? QStringLiteral(" on line %1, in the field %2.").arg(c.line).arg(c.field)
                                       : QStringLiteral(" on line %1.").arg(c.line);
        Kept kept;
        kept.set(ed);
        sp.messages.clear();
        writeFile(path("control.TDS"), c.file);
        importFrom(path("control.TDS"));
        ASSERT_EQ(sp.messages.size(), 1u);
        EXPECT_EQ(sp.messages[0].text, QStringLiteral("The datasheet file holds a control character (code %1)").arg(c.code) +
                                           where + " No datasheet may hold one: the file was not imported.");
        EXPECT_EQ(sp.messages[0].icon, MsgIcon::Critical);
        kept.expect(ed);

        sp.messages.clear();
        // The clipboard gets the same bytes decoded as ANSI text, so paste sees the same
        // characters on the same lines. Its message says "on the clipboard" and "nothing was
        // pasted".
        xv.clipboard = tsl::platform::fromAnsi(c.file);
        mnuPasteDS_Click(ed, xv);
        ASSERT_EQ(sp.messages.size(), 1u);
        EXPECT_EQ(sp.messages[0].text,
                  QStringLiteral("The datasheet on the clipboard holds a control character (code %1)").arg(c.code) +
                      where + " No datasheet may hold one: nothing was pasted.");
        kept.expect(ed);
    }

    // The marks of a tab and a line break inside a value are the layout's.
    sp.messages.clear();
    writeFile(path("marks.TDS"), "Begin Header\r\n Name: Marks\r\nEnd Header\r\n\r\nBegin Datasheet\r\n"
                                 " 1 \tTab\x1fthen\x1e\x1dline \t9\r\nEnd Datasheet\r\n");
    importFrom(path("marks.TDS"));
    EXPECT_TRUE(sp.messages.empty()) << sp.messages.front().text.toStdString();
    ASSERT_EQ(ed.stepArray().rows(), 1);
    EXPECT_EQ(ed.stepArray().text(0, Col::TestDesc), QStringLiteral("Tab\tthen\r\nline"));
}

TEST_F(ExchangeTest, EveryLineEndConventionIsRead) {
    setHeader();
    fill(ed, kEveryType);
    const StepArray original = ed.stepArray();
    exportTo(path("crlf.TDS"));
    const QByteArray crlf = readFile(path("crlf.TDS"));
    // The exported CR LF file is rewritten with LF only and with CR only. Each form must read back
    // the same steps and header.
    const std::pair<const char*, QByteArray> forms[] = {
        {"CR LF", crlf}, {"LF", QByteArray(crlf).replace("\r\n", "\n")}, {"CR", QByteArray(crlf).replace("\r\n", "\r")}};
    for (const auto& [name, bytes] : forms) {
        SCOPED_TRACE(name);
        ed.ClearAll();
        sp.messages.clear();
        writeFile(path("form.TDS"), bytes);
        importFrom(path("form.TDS"));
        EXPECT_TRUE(sp.messages.empty());
        EXPECT_TRUE(ed.stepArray() == original);
        EXPECT_EQ(ed.dsInfo().DatasheetName, QStringLiteral("Fluke 87 DMM"));
        EXPECT_EQ(ed.dsInfo().Model, QStringLiteral("87V"));
    }
}

TEST_F(ExchangeTest, AFileWithoutStepsSaysSoAndChangesNothing) {
    Kept kept;
    kept.set(ed);
    // The block holds only a whitespace-only line, so the file has markers but no steps.
    writeFile(path("nosteps.TDS"), "Begin Header\r\n Name: Empty\r\nEnd Header\r\n\r\nBegin Datasheet\r\n   \r\n"
                                   "End Datasheet\r\n");
    importFrom(path("nosteps.TDS"));
    ASSERT_EQ(sp.messages.size(), 1u);
    EXPECT_EQ(sp.messages[0].text, QStringLiteral("The datasheet file holds no test steps."));
    kept.expect(ed);
}

TEST_F(ExchangeTest, MarkersCountOnlyAsWholeLines) {
    // The marker lines may use any letter case, blanks or a tab around them, and more than one
    // blank between their words. The same words inside a step or a comment are not markers, and
    // the step after "End Datasheet" is ignored.
    writeFile(path("words.TDS"),
              "Begin Header\r\n"
              " Name: Words\r\n"
              " Comments: see begin datasheet below\r\n"
              "End Header\r\n"
              "  BEGIN   datasheet  \r\n"
              " 1 \tAmend datasheet 3 \t6 \t \t \tLook \r\n"
              " 2 \tThen end datasheet \t6 \t \t \tLook again\r\n"
              "\tEnd Datasheet \r\n"
              " 3 \tOutside \t6\r\n");
    importFrom(path("words.TDS"));
    EXPECT_TRUE(sp.messages.empty());
    ASSERT_EQ(ed.stepArray().rows(), 2);
    EXPECT_EQ(ed.shownText(0, Col::TestDesc), QStringLiteral("Amend datasheet 3"));
    EXPECT_EQ(ed.shownText(1, Col::TestDesc), QStringLiteral("Then end datasheet"));
    EXPECT_EQ(ed.dsInfo().Comments, QStringLiteral("see begin datasheet below"));

    // Markers only inside other lines do not make a file.
    writeFile(path("inside.TDS"), " Name: Begin Header, End Header\r\n 1 \tbegin datasheet \t6\r\n"
                                  " 2 \tend datasheet \t6\r\n");
    sp.messages.clear();
    importFrom(path("inside.TDS"));
    ASSERT_EQ(sp.messages.size(), 1u);
    EXPECT_EQ(sp.messages[0].text, QStringLiteral("The datasheet file has been corrupted."));
}

// A description's line break is written as a blank, as it always was; a
// lone tab or line break elsewhere comes back as itself.
TEST_F(ExchangeTest, CellsThatWouldBreakTheLayoutKeepTheLayout) {
    // Row one's description holds a CR LF and two blanks in a row. Row two holds a tab in the
    // description and a lone LF in the uncertainty.
    fill(ed, {{"1", "Two\r\nlines  here", "7", "", "", "", "", "", "", "", "", ""},
          {"2", "A\tTAB", "9", "", "", "", "", "", "", "", "", "odd\nend"}});
    exportTo(path("odd.TDS"));
    importFrom(path("odd.TDS"));
    ASSERT_EQ(ed.stepArray().rows(), 2);
    // The description's CR LF comes back as one blank, and the two blanks after it come back as
    // one.
    EXPECT_EQ(ed.shownText(0, Col::TestDesc), QStringLiteral("Two lines here"));
    EXPECT_EQ(ed.shownText(1, Col::TestDesc), QStringLiteral("A\tTAB"));
    EXPECT_EQ(ed.shownText(1, Col::TestType), QStringLiteral("9"));
    EXPECT_EQ(ed.shownText(1, Col::Uncertainty), QStringLiteral("odd\nend"));
}

TEST_F(ExchangeTest, CharactersOutsideWindows1252SurviveTheFile) {
    fill(ed, kEveryType);   // holds "GΩ"
    const StepArray original = ed.stepArray();
    // U+00FF in a comment has the same code as the 0xFF mark written for a line break.
    ed.dsInfo().Comments = QStringLiteral("Résistance 10 MΩ\r\nÿ end");
    exportTo(path("ohm.TDS"));
    // The Ω in a step makes the whole file UTF-8 with a byte order mark.
    EXPECT_TRUE(readFile(path("ohm.TDS")).startsWith("\xEF\xBB\xBF" "Begin Header"));
    importFrom(path("ohm.TDS"));
    EXPECT_TRUE(ed.stepArray() == original);
    // After the CR LF, the ÿ is read back as a second CR LF, which the stream message states.
    EXPECT_EQ(ed.dsInfo().Comments, QStringLiteral("Résistance 10 MΩ\r\n\r\n end"))
        << "a 255 character in a comment comes back as a line break";
}


// The session's embedded database and the files beside it are neither read
// nor written as datasheet files: only the database engine opens them
// (closing another handle would drop the engine's locks on the database).
TEST_F(ExchangeTest, TheSessionsDatabaseFilesAreNoDatasheetFiles) {
    const QString file = path("lab.db");
    // Opens the database the session will use and writes one row, checked at the end to show the
    // database still works.
    auto db = tsl::platform::Database::openSqliteFile(file, true);
    db->exec(QStringLiteral("CREATE TABLE zv.t63 (a TEXT)"));
    db->exec(QStringLiteral("INSERT INTO zv.t63 VALUES ('kept')"));
    // Once this is the session's connection, the exchange refuses that database's file and the
    // -wal and -shm files beside it.
    tsl::core::session().MainConnection = db;
    // Records the locks the engine holds before the exchange runs. The file must have at least
    // one.
    const QStringList held = tsl::test::databaseLocks(file);
    ASSERT_FALSE(held.isEmpty());
    setHeader();
    for (const QString& name : {file, file + "-wal", file + "-shm"}) {
        SCOPED_TRACE(name.toStdString());
        sp.messages.clear();
        importFrom(name);
        // An export's name takes ".TDS": the file reached through a link of such a name.
        ASSERT_TRUE(QFile::link(name, name + ".TDS"));
        exportTo(name + ".TDS");
        // The engine's locks are all still held; it may take one more of
        // its own meanwhile.
        const QStringList now = tsl::test::databaseLocks(file);
        for (const QString& lock : held) EXPECT_TRUE(now.contains(lock)) << lock.toStdString();
        // Each refused with what it is, not as a file that cannot be reached.
        ASSERT_EQ(sp.messages.size(), 2u);
        for (const auto& m : sp.messages)
            EXPECT_EQ(m.text, QStringLiteral("This is the database's own file; choose another.")) << m.text.toStdString();
    }
    EXPECT_TRUE(sp.dialogTitles.isEmpty()) << sp.dialogTitles.join(',').toStdString();   // no error window
    // The header name from setHeader survives the refused imports.
    EXPECT_EQ(ed.dsInfo().DatasheetName, QStringLiteral("Fluke 87 DMM"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT a FROM zv.t63")).toString(), QStringLiteral("kept"));
}

// Another program's SQLite database, and the -wal, -shm or -journal file
// beside it, are no export's target either: each is refused by its name, and
// stays as it was.
TEST_F(ExchangeTest, AnotherProgramsDatabaseIsNoExportTarget) {
    const QString theirs = path("colleague.db");
    // Creates a real SQLite file that has no connection to the session.
    tsl::platform::Database::openSqliteFile(theirs, true)->exec(QStringLiteral("CREATE TABLE zv.records (a TEXT)"));
    {
        // A -wal file holding arbitrary bytes. The export must not write over them.
        QFile wal(theirs + "-wal");
        ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
        wal.write("records not yet in the database");
    }
    // Returns an empty array when the file cannot be opened.
    const auto bytesOf = [](const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The database's bytes are kept before the exports, for the comparison at the end.
    const QByteArray database = bytesOf(theirs);
    ASSERT_TRUE(database.startsWith("SQLite format 3"));
    setHeader();
    for (const QString& name : {theirs, theirs + "-wal", theirs + "-shm", theirs + "-journal"}) {
        SCOPED_TRACE(name.toStdString());
        sp.messages.clear();
        // An export's name takes ".TDS": the file reached through a link of such a name.
        ASSERT_TRUE(QFile::link(name, name + ".TDS"));
        exportTo(name + ".TDS");
        ASSERT_EQ(sp.messages.size(), 1u);
        EXPECT_EQ(sp.messages[0].text,
                  name + QStringLiteral(" belongs to a database (an SQLite database, or the -wal, -shm or -journal file "
                                        "beside one): writing over it would destroy what the database keeps. Choose "
                                        "another name."));
    }
    EXPECT_TRUE(sp.dialogTitles.isEmpty()) << sp.dialogTitles.join(',').toStdString();   // no error window
    EXPECT_FALSE(QFileInfo::exists(theirs + "-shm"));
    EXPECT_FALSE(QFileInfo::exists(theirs + "-journal"));
    EXPECT_EQ(bytesOf(theirs + "-wal"), QByteArray("records not yet in the database"));
    EXPECT_EQ(bytesOf(theirs), database);
}

// A name in a folder that is not there is refused in the program's own
// words (no error window), and the chooser opens again on it.
TEST_F(ExchangeTest, AnExportThatCannotBeWrittenIsSaidAndChosenAgain) {
    // The folder does not exist, so the export cannot create the file.
    const QString name = path("no/such/folder/x.TDS");
    exportTo(name);
    ASSERT_EQ(sp.messages.size(), 1u);
    EXPECT_EQ(sp.messages[0].text, QStringLiteral("The file %1 cannot be written. Choose another name.").arg(name));
    // A second file dialog is opened, and its default name is only the file's name, without the
    // folder.
    ASSERT_EQ(sp.fileRequests.size(), 2u);
    EXPECT_EQ(sp.fileRequests[1].defaultName, QStringLiteral("x.TDS"));
    EXPECT_TRUE(sp.dialogTitles.isEmpty()) << sp.dialogTitles.join(',').toStdString();
    EXPECT_FALSE(QFileInfo::exists(name));
}

TEST_F(ExchangeTest, PasteIntoAFreshDesignerReplacesTheUntouchedRow) {
    setHeader();
    fill(ed, kEveryType);
    const StepArray original = ed.stepArray();
    mnuCopyDS_Click(ed, xv);

    ed.ClearAll();
    // The cleared designer holds its one untouched row.
    ASSERT_TRUE(ed.BlankDataSheet());
    mnuPasteDS_Click(ed, xv);
    // The pasted steps replace that row instead of being added after it, so the arrays match
    // exactly.
    EXPECT_TRUE(ed.stepArray() == original);
    EXPECT_EQ(ed.dsInfo().DatasheetName, QStringLiteral("Fluke 87 DMM"));
    EXPECT_EQ(ed.dsInfo().Manufacturer, QString()) << "paste takes only the name";
    EXPECT_TRUE(ed.IsDirty) << "pasted steps must be checked before a save";
    // Pasted steps leave the datasheet dirty, with Save off.
    EXPECT_FALSE(ed.commands().cmd_Save_Procedure);
}

TEST_F(ExchangeTest, PasteIntoADatasheetAppendsAndRenames) {
    // The header has no leading blank on "Name: from a comment line". It still counts as a key
    // line inside the header block, and it comes after the first Name line.
    xv.clipboard = QStringLiteral(
        "Begin Header\r\n Name: Pasted\r\n Comments: one\r\nName: from a comment line\r\n Type: Transducer\r\n"
        "End Header\r\n\r\nBegin Datasheet\r\n 5 \tPasted step \t7 \t \t \t \t \t \t \t \t \t\r\n"
        "End Datasheet");
    fill(ed, {{"1", "Mine", "7", "", "", "", "", "", "", "", "", ""}});
    ed.dsInfo().DatasheetName = QStringLiteral("Stored");
    ed.dsInfo().Manufacturer = QStringLiteral("Acme");
    ed.Current_Datasheet_ID = QStringLiteral("{KEY}");
    ed.instLink().InstType = InstFile;
    ed.instLink().InstSource = QStringLiteral("/docs/p.pdf");
    // The designer holds one step, a stored key and a file instruction link. The paste must add
    // the step and keep the key and the link.
    mnuPasteDS_Click(ed, xv);
    ASSERT_EQ(ed.stepArray().rows(), 2);
    EXPECT_EQ(ed.shownText(0, Col::TestDesc), QStringLiteral("Mine"));
    EXPECT_EQ(ed.shownText(1, Col::TestDesc), QStringLiteral("Pasted step"));
    // The paste changes only the name and the type. Manufacturer, key and instructions stay as
    // they were.
    EXPECT_EQ(ed.dsInfo().DatasheetName, QStringLiteral("from a comment line")) << "the later Name line wins";
    EXPECT_EQ(ed.dsInfo().Manufacturer, QStringLiteral("Acme"));
    EXPECT_EQ(ed.dsInfo().DataSheetType, 1);
    EXPECT_EQ(ed.Current_Datasheet_ID, QStringLiteral("{KEY}"));
    EXPECT_EQ(ed.instLink().InstSource, QStringLiteral("/docs/p.pdf"));
}

TEST_F(ExchangeTest, PasteOfNothingUsefulKeepsTheDatasheet) {
    // Whitespace alone leaves a blank, clean designer.
    xv.clipboard = QStringLiteral("   ");
    mnuPasteDS_Click(ed, xv);
    EXPECT_TRUE(ed.BlankDataSheet());
    EXPECT_FALSE(ed.IsDirty);

    // Text with no markers and no steps leaves the one blank row, and it appends nothing.
    xv.clipboard = QStringLiteral("just some text without steps");
    mnuPasteDS_Click(ed, xv);
    EXPECT_EQ(ed.stepArray().rows(), 1) << "the designer keeps its one row";
    EXPECT_TRUE(ed.BlankDataSheet());
}

} // namespace

namespace {

TEST_F(ExchangeTest, VersionDateReadsBackUnderEachLocale) {
    // The date is copied with each default locale set, written to a file as UTF-8 and imported
    // back, so it must survive both forms under every locale, "C" included.
    for (const char* name : {"en_US", "de_DE", "fr_FR", "C"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        ed.ClearAll();
        ed.dsInfo().VersionDate = QDateTime(QDate(2031, 12, 30), QTime(7, 8, 9));
        mnuCopyDS_Click(ed, xv);
        // The date is cleared before the import, so the value compared afterwards can only come
        // from the file.
        ed.dsInfo().VersionDate = QDateTime();
        writeFile(path("date.TDS"), xv.clipboard.toUtf8());
        importFrom(path("date.TDS"));
        EXPECT_EQ(ed.dsInfo().VersionDate, QDateTime(QDate(2031, 12, 30), QTime(7, 8, 9)));

        // A date at midnight is written without a time.
        ed.dsInfo().VersionDate = QDateTime(QDate(2031, 1, 2), QTime(0, 0));
        mnuCopyDS_Click(ed, xv);
        EXPECT_FALSE(xv.clipboard.contains(QStringLiteral("00:00"))) << "no time when it has none";
    }
    // Restores the system locale, so the last locale set ("C") does not reach later tests.
    QLocale::setDefault(QLocale::system());
}

} // namespace

namespace {

TEST_F(ExchangeTest, CopyAndPasteThroughTheApplicationClipboard) {
    // The base ExchangeView, used directly instead of the in-memory one. Per the test's name, its
    // clipboard is the application's, so text copied here is read back by the paste.
    ExchangeView systemClipboard;
    fill(ed, kEveryType);
    const StepArray original = ed.stepArray();
    ed.dsInfo().DatasheetName = QStringLiteral("Through the clipboard");
    Copy_Datasheet(ed, systemClipboard);
    // The clipboard form ends at "End Datasheet", with no line break after it.
    EXPECT_TRUE(systemClipboard.clipboardText().endsWith(QStringLiteral("End Datasheet")));
    ed.ClearAll();
    mnuPasteDS_Click(ed, systemClipboard);
    EXPECT_TRUE(ed.stepArray() == original);
    EXPECT_EQ(ed.dsInfo().DatasheetName, QStringLiteral("Through the clipboard"));
    // Neither copying nor pasting shows a dialog window.
    EXPECT_TRUE(sp.dialogTitles.isEmpty());
}

} // namespace
