// The word-processor control, driven offscreen through its command codes,
// its keys and its dialogs (answered by the scripted prompter).
#include "platform/alt_letters.h"
#include "richtext/page_layout.h"
#include "platform/database.h"
#include "platform/file_writer.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"
#include "richtext/ui/page_text_edit.h"
#include "richtext/ui/word_processor.h"
#include "file_size_limit.h"
#include "printer_dialog_driver.h"
#include "qt_print.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QAbstractButton>
#include <QSet>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace tsl::platform;
using namespace tsl::richtext;
namespace cmd = tsl::richtext::wp;

namespace {

struct Control {
    WordProcessor wp;
    Control() {
        wp.resize(900, 700);
        wp.show();
    }
    QTextEdit* body() { return wp.bodyEditor(); }
    void type(const QString& text) {
        body()->setFocus();
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(body(), Qt::Key_Return);
            QTest::keyClicks(body(), lines[i]);
        }
    }
    // Selects [from, to) of the body.
    void select(int from, int to) {
        QTextCursor c = body()->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        body()->setTextCursor(c);
    }
    void cursorTo(int pos) { select(pos, pos); }
};

// A dialog driver that fills fields by object name and presses OK.
ScriptedPrompter::DialogDriver fill(std::function<void(QDialog&)> set) {
    return [set = std::move(set)](QDialog& d) {
        set(d);
        d.accept();
        return int(QDialog::Accepted);
    };
}

void readBack(const QString& rtf, RichDocument& doc) { ASSERT_TRUE(readRtfText(rtf, doc).ok); }

// Types a line, then inserts a table through the command and its dialog.
void typeLineAndTable(Control& c, ScriptedPrompter& prompter, int rows, int columns) {
    prompter.onDialog(fill([rows, columns](QDialog& d) {
        d.findChild<QSpinBox*>("rows")->setValue(rows);
        d.findChild<QSpinBox*>("columns")->setValue(columns);
    }));
    c.type("Readings");
    ASSERT_TRUE(c.wp.runCommand(cmd::InsertTable));
}

QTextCharFormat formatAt(QTextDocument* d, int pos) {
    QTextCursor c(d);
    c.setPosition(pos + 1);
    return c.charFormat();
}

QTextTable* firstTable(QTextDocument* d) {
    for (QTextFrame* f : d->rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f)) return t;
    return nullptr;
}

} // namespace

TEST(WordProcessorCommands, AvailabilityFollowsSelectionTableAndReadOnly) {
    Control c;
    c.type("alpha beta");
    EXPECT_FALSE(c.wp.isCommandAvailable(cmd::Copy));
    EXPECT_FALSE(c.wp.isCommandAvailable(cmd::Cut));
    EXPECT_FALSE(c.wp.runCommand(cmd::Copy));
    c.select(0, 5);
    EXPECT_TRUE(c.wp.isCommandAvailable(cmd::Copy));
    EXPECT_TRUE(c.wp.isCommandAvailable(cmd::Cut));
    EXPECT_TRUE(c.wp.isCommandAvailable(cmd::Undo));
    EXPECT_FALSE(c.wp.isCommandAvailable(cmd::Redo));

    // Outside a table no table command is available.
    for (int code : {cmd::MergeCells, cmd::SplitCells, cmd::InsertRow, cmd::InsertColumn, cmd::DeleteCells,
                     cmd::RowHeight, cmd::HeaderRow, cmd::CellBorder, cmd::CellShading, cmd::CellVertAlign,
                     cmd::SelectColumn})
        EXPECT_FALSE(c.wp.isCommandAvailable(code)) << code;
    EXPECT_TRUE(c.wp.isCommandAvailable(cmd::InsertTable));
    EXPECT_TRUE(c.wp.isCommandAvailable(cmd::PageBreak));

    // Read-only: nothing that changes the text; copying and viewing stay.
    c.wp.setReadOnly(true);
    for (int code : {cmd::Cut, cmd::Paste, cmd::Undo, cmd::Bold, cmd::Center, cmd::InsertTable, cmd::PageBreak,
                     cmd::PageNumber, cmd::NewDocument, cmd::Replace})
        EXPECT_FALSE(c.wp.isCommandAvailable(code)) << code;
    for (int code : {cmd::Copy, cmd::SelectAll, cmd::Find, cmd::PageMode, cmd::Zoom, cmd::Print, cmd::PrintPreview})
        EXPECT_TRUE(c.wp.isCommandAvailable(code)) << code;
    EXPECT_FALSE(c.wp.runCommand(cmd::Bold));
    EXPECT_EQ(c.body()->toPlainText(), "alpha beta");

    // Every code of the menus is known to the control.
    c.wp.setReadOnly(false);
    for (int code : cmd::kAllCommands) {
        const bool known = c.wp.isCommandAvailable(code) || code == cmd::Redo || code == cmd::Paste ||
                           code == cmd::PasteSpecial || code == cmd::MergeCells || code == cmd::SplitCells ||
                           code == cmd::InsertRow || code == cmd::InsertColumn || code == cmd::DeleteCells ||
                           code == cmd::RowPosition || code == cmd::RowHeight || code == cmd::HeaderRow ||
                           code == cmd::KeepRowTogether || code == cmd::CellBorder || code == cmd::CellShading ||
                           code == cmd::CellColor || code == cmd::CellVertAlign || code == cmd::SelectColumn ||
                           code == cmd::Copy || code == cmd::Cut;
        EXPECT_TRUE(known) << code;
    }
    EXPECT_FALSE(c.wp.isCommandAvailable(999));
    EXPECT_FALSE(c.wp.runCommand(999));
}

TEST(WordProcessorCommands, PasteFollowsTheClipboard) {
    Control c;
    QApplication::clipboard()->clear();
    EXPECT_FALSE(c.wp.isCommandAvailable(cmd::Paste));
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    EXPECT_TRUE(c.wp.isCommandAvailable(cmd::Paste));
    EXPECT_TRUE(c.wp.runCommand(cmd::Paste));
    EXPECT_EQ(c.body()->toPlainText(), "pasted");
}

TEST(WordProcessorState, TypingEmitsModifiedAndReadOnlyIgnoresIt) {
    Control c;
    EXPECT_FALSE(c.wp.isModified());
    QSignalSpy spy(&c.wp, &WordProcessor::modified);
    c.type("x");
    EXPECT_GE(spy.count(), 1);
    EXPECT_TRUE(c.wp.isModified());
    c.wp.setModified(false);
    EXPECT_FALSE(c.wp.isModified());

    c.wp.setReadOnly(true);
    spy.clear();
    c.type("yz");
    QTest::keyClick(c.body(), Qt::Key_Backspace);
    EXPECT_EQ(c.body()->toPlainText(), "x");
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(c.wp.isModified());

    // Loading a document is not a change.
    c.wp.setReadOnly(false);
    c.wp.setRtfText(QStringLiteral("{\\rtf1\\ansi new text\\par}"));
    EXPECT_FALSE(c.wp.isModified());
    EXPECT_FALSE(c.wp.isCommandAvailable(cmd::Undo));
}

TEST(WordProcessorState, WordCount) {
    struct Case { const char* text; int words; };
    const Case cases[] = {{"", 0}, {"   \t  ", 0}, {"  \n \n  ", 0}, {"one", 1}, {"one two  three", 3},
                          {"first line\nsecond line", 4}, {"- -- ...", 0}, {"5.25 V, 10 mA", 4}};
    Control c;
    for (const Case& k : cases) {
        c.wp.setRtfText(QString::fromUtf8(k.text));
        EXPECT_EQ(c.wp.wordCount(), k.words) << k.text;
    }
}

TEST(WordProcessorCommands, PreprocessCanDropACommand) {
    Control c;
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    std::vector<int> seen;
    QObject::connect(&c.wp, &WordProcessor::preprocess, &c.wp, [&](int code) {
        seen.push_back(code);
        if (code == cmd::Save || code == cmd::Bold) c.wp.ignoreCommand();
    });
    c.type("words");
    EXPECT_FALSE(c.wp.runCommand(cmd::Save));
    EXPECT_TRUE(prompter.fileRequests.empty());  // the control's own save never ran
    EXPECT_TRUE(c.wp.isModified());

    // The keys of the control go the same way: Ctrl+B is dropped too.
    c.select(0, 5);
    QTest::keyClick(c.body(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_LT(c.body()->currentCharFormat().fontWeight(), QFont::DemiBold);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.back(), cmd::Bold);

    // A command that is not dropped runs: Save asks for a file and writes it.
    c.wp.ignoreCommand();  // outside a handler: no effect on the next command
    QObject::disconnect(&c.wp, &WordProcessor::preprocess, nullptr, nullptr);
    const QString path = dir.filePath("saved.rtf");
    prompter.file(path);
    EXPECT_TRUE(c.wp.runCommand(cmd::Save));
    EXPECT_FALSE(c.wp.isModified());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    RichDocument back;
    ASSERT_TRUE(readRtf(f.readAll(), back).ok);
    EXPECT_EQ(back.body()->toPlainText(), "words");
}

// The control's Save never writes over the open database or the files beside
// it: a document's name takes ".rtf", so they are reached through a link of
// that name, which is refused with what it names, the document kept as it
// was. Once the database is closed it is still a database, as another
// program's is: the database and the side files by its name are refused, by
// their names.
TEST(WordProcessorCommands, SaveRefusesTheOpenDatabasesOwnFiles) {
    Control c;
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    const QString file = dir.filePath("lab.db");
    auto db = tsl::platform::Database::openSqliteFile(file, true);
    db->exec(QStringLiteral("CREATE TABLE zv.t (a TEXT)"));
    db->exec(QStringLiteral("INSERT INTO zv.t VALUES ('kept')"));
    c.type("words");
    // A link named as a document to each of the database's files.
    const auto linkTo = [&](const QString& name) {
        const QString link = dir.filePath(QFileInfo(name).fileName() + QStringLiteral(".rtf"));
        QFile::remove(link);
        EXPECT_TRUE(QFile::link(name, link));
        return link;
    };
    for (const QString& name : {file, file + QStringLiteral("-wal")}) {
        SCOPED_TRACE(name.toStdString());
        prompter.messages.clear();
        prompter.file(linkTo(name));
        c.wp.runCommand(cmd::Save);
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, "This is the database's own file; choose another.");
        EXPECT_TRUE(c.wp.isModified());
    }
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT a FROM zv.t")).toString(), "kept");

    db.reset();
    for (const QString& name : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-journal")}) {
        SCOPED_TRACE(name.toStdString());
        prompter.messages.clear();
        prompter.file(linkTo(name));
        c.wp.runCommand(cmd::Save);
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text,
                  name + " belongs to a database (an SQLite database, or the -wal, -shm or -journal file beside one): "
                         "writing over it would destroy what the database keeps. Choose another name.");
        EXPECT_TRUE(c.wp.isModified());
    }
    EXPECT_EQ(tsl::platform::Database::openSqliteFile(file, false)->scalar(QStringLiteral("SELECT a FROM zv.t")).toString(),
              "kept");
    prompter.messages.clear();
    prompter.file(dir.filePath("notes.rtf"));
    EXPECT_TRUE(c.wp.runCommand(cmd::Save));
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_FALSE(c.wp.isModified());
}

// Save chooses its file as every file the program writes for the user: a
// name without ".rtf" takes it, the file of the full name is asked about
// through the program's question (No: the chooser opens again on it). On a
// full disk (a file-size limit) that file stays whole, the document stays
// unsaved, and the message names the file and the cause; with room the
// same Save writes it. A later Save writes the same file without asking,
// and on a full disk keeps what the last one wrote.
TEST(WordProcessorCommands, SaveTakesItsSuffixAndLeavesTheFileWholeOnAFullDisk) {
    Control c;
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    const QString notes = dir.filePath("notes.rtf");
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    const auto contents = [&notes] {
        QFile f(notes);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString full = QStringLiteral("The file %1 cannot be written: the file would be larger than the system allows")
                             .arg(notes);
    c.type("words of the instruction");
    prompter.file(dir.filePath("notes")).answer(MsgAnswer::No).file(QString());
    c.wp.runCommand(cmd::Save);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, notes + " already exists.\r\nDo you want to replace it?");
    ASSERT_EQ(prompter.fileRequests.size(), 2u);
    EXPECT_FALSE(prompter.fileRequests[0].confirmReplace) << "the program asks, about the file it writes";
    EXPECT_EQ(prompter.fileRequests[1].defaultName, "notes.rtf");
    EXPECT_EQ(contents(), QByteArray("earlier"));

    prompter.messages.clear();
    prompter.file(dir.filePath("notes")).answer(MsgAnswer::Yes);
    {
        const tsl::test::FileSizeLimit limit(64);
        c.wp.runCommand(cmd::Save);
    }
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[1].text, full);
    EXPECT_EQ(prompter.messages[1].icon, MsgIcon::Exclamation);
    EXPECT_EQ(contents(), QByteArray("earlier"));
    EXPECT_TRUE(c.wp.isModified());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"notes.rtf"});

    prompter.messages.clear();
    prompter.file(dir.filePath("notes")).answer(MsgAnswer::Yes);
    c.wp.runCommand(cmd::Save);
    EXPECT_EQ(prompter.messages.size(), 1u);
    EXPECT_FALSE(c.wp.isModified());
    const QByteArray saved = contents();
    RichDocument back;
    ASSERT_TRUE(readRtf(saved, back).ok);
    EXPECT_EQ(back.body()->toPlainText(), "words of the instruction");

    c.type(" and more");
    prompter.messages.clear();
    prompter.fileRequests.clear();
    {
        const tsl::test::FileSizeLimit limit(64);
        c.wp.runCommand(cmd::Save);
    }
    EXPECT_TRUE(prompter.fileRequests.empty());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, full);
    EXPECT_EQ(contents(), saved);
    EXPECT_TRUE(c.wp.isModified());
}

TEST(WordProcessorCommands, FormatsAppliedByCodeSurviveRtf) {
    Control c;
    ScriptedPrompter prompter;
    c.type("Bold Italic Under\nCentred\nListed\n");
    c.select(0, 4);
    ASSERT_TRUE(c.wp.runCommand(cmd::Bold));
    c.select(5, 11);
    ASSERT_TRUE(c.wp.runCommand(cmd::Italic));
    c.select(12, 17);
    ASSERT_TRUE(c.wp.runCommand(cmd::Underline));
    c.cursorTo(20);
    ASSERT_TRUE(c.wp.runCommand(cmd::Center));
    c.cursorTo(28);
    ASSERT_TRUE(c.wp.runCommand(cmd::Bullet));
    // A table of two rows and three columns at the end, its first two cells merged.
    c.body()->moveCursor(QTextCursor::End);
    prompter.onDialog(fill([](QDialog& d) {
        d.findChild<QSpinBox*>("rows")->setValue(2);
        d.findChild<QSpinBox*>("columns")->setValue(3);
    }));
    ASSERT_TRUE(c.wp.runCommand(cmd::InsertTable));
    QTextTable* t = c.body()->textCursor().currentTable();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 2);
    EXPECT_EQ(t->columns(), 3);
    QTextCursor cell = t->cellAt(0, 0).firstCursorPosition();
    cell.insertText("merged");
    EXPECT_FALSE(c.wp.isCommandAvailable(cmd::MergeCells));  // one cell is nothing to merge
    cell.setPosition(t->cellAt(0, 1).firstPosition(), QTextCursor::KeepAnchor);
    c.body()->setTextCursor(cell);
    ASSERT_TRUE(c.wp.runCommand(cmd::MergeCells));
    EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 2);

    RichDocument back;
    readBack(c.wp.rtfText(), back);
    QTextDocument* d = back.body();
    EXPECT_GE(formatAt(d, 0).fontWeight(), QFont::DemiBold);
    EXPECT_LT(formatAt(d, 5).fontWeight(), QFont::DemiBold);
    EXPECT_TRUE(formatAt(d, 5).fontItalic());
    EXPECT_FALSE(formatAt(d, 0).fontItalic());
    EXPECT_TRUE(formatAt(d, 12).fontUnderline());
    EXPECT_EQ(d->findBlockByNumber(1).text(), "Centred");
    EXPECT_EQ(d->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(d->findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    ASSERT_NE(d->findBlockByNumber(2).textList(), nullptr);
    EXPECT_EQ(d->findBlockByNumber(2).textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(d->findBlockByNumber(1).textList(), nullptr);
    QTextTable* bt = firstTable(d);
    ASSERT_NE(bt, nullptr);
    EXPECT_EQ(bt->rows(), 2);
    EXPECT_EQ(bt->columns(), 3);
    EXPECT_EQ(bt->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(bt->cellAt(1, 0).columnSpan(), 1);
    QTextCursor inCell = bt->cellAt(0, 0).firstCursorPosition();
    inCell.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    EXPECT_EQ(inCell.selectedText(), "merged");
}

TEST(WordProcessorCommands, ToggledFormatsGoBackAndCharacterNormalClears) {
    Control c;
    c.type("abc def");
    c.select(0, 3);
    c.wp.runCommand(cmd::Bold);
    c.wp.runCommand(cmd::Superscript);
    EXPECT_GE(c.body()->currentCharFormat().fontWeight(), QFont::DemiBold);
    EXPECT_EQ(c.body()->currentCharFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);
    c.wp.runCommand(cmd::Bold);
    EXPECT_LT(c.body()->currentCharFormat().fontWeight(), QFont::DemiBold);
    c.wp.runCommand(cmd::Italic);
    c.wp.runCommand(cmd::CharNormal);
    const QTextCharFormat f = formatAt(c.body()->document(), 1);
    EXPECT_FALSE(f.fontItalic());
    EXPECT_EQ(f.verticalAlignment(), QTextCharFormat::AlignNormal);
    c.cursorTo(1);
    c.wp.runCommand(cmd::Center);
    c.wp.runCommand(cmd::Center);
    EXPECT_EQ(c.body()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    c.wp.runCommand(cmd::DoubleSpace);
    EXPECT_EQ(c.body()->textCursor().blockFormat().lineHeight(), 200);
    c.wp.runCommand(cmd::ParaNormal);
    EXPECT_EQ(c.body()->textCursor().blockFormat().lineHeightType(), int(QTextBlockFormat::SingleHeight));
}

TEST(WordProcessorCommands, TableCellCommandsThroughTheirDialogs) {
    Control c;
    ScriptedPrompter prompter;
    prompter.onDialog(fill([](QDialog& d) {
        d.findChild<QSpinBox*>("rows")->setValue(2);
        d.findChild<QSpinBox*>("columns")->setValue(2);
    }));
    c.wp.runCommand(cmd::InsertTable);
    QTextTable* t = c.body()->textCursor().currentTable();
    ASSERT_NE(t, nullptr);

    prompter.onDialog(fill([](QDialog& d) { d.findChild<QSpinBox*>("shading")->setValue(25); }));
    ASSERT_TRUE(c.wp.runCommand(cmd::CellShading));
    prompter.onDialog(fill([](QDialog& d) { d.findChild<QComboBox*>("align")->setCurrentIndex(2); }));
    ASSERT_TRUE(c.wp.runCommand(cmd::CellVertAlign));
    prompter.onDialog(fill([](QDialog& d) {
        d.findChild<QCheckBox*>("left")->setChecked(false);
        d.findChild<QCheckBox*>("right")->setChecked(false);
        d.findChild<QDoubleSpinBox*>("width")->setValue(2);
    }));
    ASSERT_TRUE(c.wp.runCommand(cmd::CellBorder));
    ASSERT_TRUE(c.wp.runCommand(cmd::HeaderRow));
    EXPECT_EQ(t->format().headerRowCount(), 1);
    ASSERT_TRUE(c.wp.runCommand(cmd::InsertRow));
    ASSERT_TRUE(c.wp.runCommand(cmd::InsertColumn));
    EXPECT_EQ(t->rows(), 3);
    EXPECT_EQ(t->columns(), 3);

    RichDocument back;
    readBack(c.wp.rtfText(), back);
    QTextTable* bt = firstTable(back.body());
    ASSERT_NE(bt, nullptr);
    EXPECT_EQ(bt->rows(), 3);
    EXPECT_EQ(bt->columns(), 3);
    EXPECT_EQ(bt->format().headerRowCount(), 1);
    const QTextTableCellFormat cf = bt->cellAt(0, 0).format().toTableCellFormat();
    EXPECT_EQ(cf.background().color().name(), "#bfbfbf");
    EXPECT_EQ(cf.verticalAlignment(), QTextCharFormat::AlignBottom);
    EXPECT_NEAR(layoutToPoints(cf.topBorder()), 2.0, 0.05);
    EXPECT_FALSE(cf.leftBorder() > 0);
    // The other cells keep the table's plain look.
    EXPECT_FALSE(bt->cellAt(1, 1).format().background().style() != Qt::NoBrush);

    // Delete the inserted column again, then the whole table row by row.
    c.body()->setTextCursor(t->cellAt(0, 2).firstCursorPosition());
    prompter.onDialog(fill([](QDialog& d) { d.findChild<QComboBox*>("what")->setCurrentIndex(1); }));
    ASSERT_TRUE(c.wp.runCommand(cmd::DeleteCells));
    EXPECT_EQ(t->columns(), 2);
    c.body()->setTextCursor(t->cellAt(2, 0).firstCursorPosition());
    ASSERT_TRUE(c.wp.runCommand(cmd::SelectColumn));
    int r = -1, nr = 0, col = -1, nc = 0;
    c.body()->textCursor().selectedTableCells(&r, &nr, &col, &nc);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(nr, 3);
    EXPECT_EQ(nc, 1);
}

TEST(WordProcessorCommands, FindAndReplace) {
    Control c;
    ScriptedPrompter prompter;
    c.type("Volt volt VOLT voltage");
    c.cursorTo(0);
    EXPECT_TRUE(c.wp.findNext("volt", QTextDocument::FindCaseSensitively));
    EXPECT_EQ(c.body()->textCursor().selectionStart(), 5);
    EXPECT_TRUE(c.wp.findNext("volt", QTextDocument::FindCaseSensitively));
    EXPECT_EQ(c.body()->textCursor().selectionStart(), 15);
    EXPECT_TRUE(c.wp.findNext("volt", QTextDocument::FindCaseSensitively));  // wraps round
    EXPECT_EQ(c.body()->textCursor().selectionStart(), 5);
    EXPECT_FALSE(c.wp.findNext("ampere", {}));

    EXPECT_EQ(c.wp.replaceAll("volt", "V", QTextDocument::FindWholeWords), 3);
    EXPECT_EQ(c.body()->toPlainText(), "V V V voltage");
    // One undo takes the whole replacement back.
    c.wp.runCommand(cmd::Undo);
    EXPECT_EQ(c.body()->toPlainText(), "Volt volt VOLT voltage");

    // The Replace dialog: Replace All, then the count is told.
    prompter.onDialog([](QDialog& d) {
        d.findChild<QLineEdit*>("find")->setText("volt");
        d.findChild<QLineEdit*>("replace")->setText("V");
        d.findChild<QCheckBox*>("matchCase")->setChecked(true);
        QTest::mouseClick(d.findChild<QPushButton*>("replaceAll"), Qt::LeftButton);
        QTest::mouseClick(d.findChild<QPushButton*>("close"), Qt::LeftButton);
        return d.result();
    });
    c.wp.runCommand(cmd::Replace);
    EXPECT_EQ(c.body()->toPlainText(), "Volt V VOLT Vage");
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(prompter.messages[0].text.endsWith("2"));
}

// The Find and Replace dialogs answer the keyboard as the save dialogs do:
// Enter in the box finds the next (the default button), Enter on a button
// that has the focus presses it, and every button and box has its Alt
// letter, none shared.
TEST(WordProcessorCommands, FindAnswersTheKeyboard) {
    Control c;
    ScriptedPrompter prompter;
    c.type("Volt volt VOLT voltage");
    c.cursorTo(0);
    for (const int command : {cmd::Find, cmd::Replace}) {
        SCOPED_TRACE(command);
        QStringList letters;
        int found = -1;
        bool closed = false;
        prompter.onDialog([&](QDialog& d) {
            d.show();
            QApplication::setActiveWindow(&d);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            for (QAbstractButton* b : d.findChildren<QAbstractButton*>()) {
                const QChar letter = altLetter(b->text());
                EXPECT_FALSE(letter.isNull()) << b->text().toStdString();
                if (!letter.isNull()) letters << QString(letter);
            }
            auto* what = d.findChild<QLineEdit*>("find");
            what->setFocus();
            what->setText("volt");
            EXPECT_TRUE(d.findChild<QPushButton*>("findNext")->isDefault());
            QTest::keyClick(what, Qt::Key_Return);
            found = c.body()->textCursor().selectionStart();
            QPushButton* close = d.findChild<QPushButton*>("close");
            close->setFocus();
            QTest::keyClick(close, Qt::Key_Return);
            closed = !d.isVisible();
            return d.result();
        });
        c.cursorTo(1);
        c.wp.runCommand(command);
        EXPECT_EQ(found, 5);
        EXPECT_TRUE(closed);
        EXPECT_EQ(letters.size(), QSet<QString>(letters.begin(), letters.end()).size()) << letters.join(' ').toStdString();
    }
}

TEST(WordProcessorHeaders, CreateEditAndDeleteByKind) {
    Control c;
    EXPECT_FALSE(c.wp.hasHeaderFooter());
    EXPECT_FALSE(c.wp.deleteHeaderFooter(cmd::Header));

    c.wp.moveCursorToHeaderFooter(true);
    EXPECT_TRUE(c.wp.headerFooterEditing());
    EXPECT_EQ(c.wp.activeEditor()->document(), c.wp.document().header());
    QTest::keyClicks(c.wp.activeEditor(), "Head ");
    ASSERT_TRUE(c.wp.runCommand(cmd::PageNumber));
    EXPECT_EQ(c.wp.document().header()->toPlainText(), "Head 1");
    EXPECT_TRUE(c.wp.isModified());
    // Typing after the field is plain text, not part of it.
    QTest::keyClicks(c.wp.activeEditor(), " x");

    c.wp.createFirstHeaderFooter();
    EXPECT_TRUE(c.wp.document().page.titlePage);
    EXPECT_EQ(c.wp.activeEditor()->document(), c.wp.document().firstHeader());
    QTest::keyClicks(c.wp.activeEditor(), "First");

    RichDocument back;
    readBack(c.wp.rtfText(), back);
    EXPECT_TRUE(back.page.titlePage);
    EXPECT_EQ(back.firstHeader()->toPlainText(), "First");
    const QTextBlock hb = back.header()->firstBlock();
    QStringList fields;
    for (auto it = hb.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().hasProperty(rtfprop::FieldInstruction))
            fields << it.fragment().text() + "=" + it.fragment().charFormat().stringProperty(rtfprop::FieldInstruction);
    EXPECT_EQ(fields, QStringList{"1=PAGE"});

    // Kinds: 25 and 26 the first page's, 17 the header, 16 the footer.
    EXPECT_TRUE(c.wp.deleteHeaderFooter(cmd::FirstPageHeader));
    EXPECT_FALSE(c.wp.deleteHeaderFooter(cmd::FirstPageFooter));
    EXPECT_FALSE(c.wp.document().page.titlePage);
    EXPECT_TRUE(c.wp.hasHeaderFooter());
    EXPECT_FALSE(c.wp.deleteHeaderFooter(cmd::Footer));
    EXPECT_TRUE(c.wp.deleteHeaderFooter(cmd::Header));
    EXPECT_FALSE(c.wp.hasHeaderFooter());

    c.wp.runCommand(cmd::EditHeaderFooter);
    EXPECT_FALSE(c.wp.headerFooterEditing());
    EXPECT_EQ(c.wp.activeEditor(), c.body());
}

TEST(WordProcessorViews, PageModeCommandsAndBreaks) {
    Control c;
    c.type("one");
    EXPECT_FALSE(c.wp.pageMode());
    c.wp.runCommand(cmd::PageMode);
    EXPECT_TRUE(c.wp.pageMode());
    c.wp.runCommand(cmd::PageMode);
    EXPECT_FALSE(c.wp.pageMode());
    // "repaginate, page mode, page mode on, page mode" ends in page mode from either mode.
    for (bool start : {false, true}) {
        if (c.wp.pageMode() != start) c.wp.runCommand(cmd::PageMode);
        for (int code : {cmd::Repaginate, cmd::PageMode, cmd::PageModeOn, cmd::PageMode}) c.wp.runCommand(code);
        EXPECT_TRUE(c.wp.pageMode()) << start;
    }
    EXPECT_EQ(c.wp.pageCount(), 1);
    c.body()->moveCursor(QTextCursor::End);
    ASSERT_TRUE(c.wp.runCommand(cmd::PageBreak));
    QTest::keyClicks(c.body(), "two");
    ASSERT_TRUE(c.wp.runCommand(cmd::SectionBreak));
    QTest::keyClicks(c.body(), "three");
    EXPECT_EQ(c.wp.pageCount(), 3);
    EXPECT_EQ(c.wp.currentPage(), 3);
    c.wp.runCommand(cmd::PageMode);
    EXPECT_FALSE(c.wp.pageMode());
    EXPECT_EQ(c.wp.pageCount(), 3);  // the same pages, counted on a copy
    EXPECT_EQ(c.wp.currentPage(), 3);
    EXPECT_EQ(sectionCount(c.wp.document().body()), 2);

    c.wp.runCommand(cmd::FittedView);
    EXPECT_TRUE(c.wp.fittedView());
    c.wp.runCommand(cmd::PageMode);
    EXPECT_TRUE(c.wp.pageMode());
    EXPECT_FALSE(c.wp.fittedView());

    // Zoom: the pages are twice as high, and still three.
    const double before = static_cast<PageTextEdit*>(c.body())->pageHeight();
    c.wp.setZoomPercent(200);
    EXPECT_NEAR(static_cast<PageTextEdit*>(c.body())->pageHeight(), 2 * before, 2);
    EXPECT_EQ(c.wp.pageCount(), 3);
}

TEST(WordProcessorViews, ViewElementsToggleByCommand) {
    Control c;
    auto* toolbar = c.wp.findChild<QToolBar*>("toolbar");
    auto* ruler = c.wp.findChild<QWidget*>("ruler");
    auto* status = c.wp.findChild<QWidget*>("statusRibbon");
    EXPECT_FALSE(toolbar->isVisible());
    // As the editor sets them up: the Boolean, then the command for each
    // element that is wanted.
    c.wp.setToolBar(true);
    c.wp.runCommand(cmd::ToolBar);
    c.wp.setStatusRibbon(false);
    c.wp.setRuler(true);
    c.wp.runCommand(cmd::Ruler);
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_TRUE(ruler->isVisible());
    EXPECT_FALSE(status->isVisible());
    c.wp.runCommand(cmd::StatusRibbon);
    EXPECT_TRUE(status->isVisible());
    c.wp.runCommand(cmd::ToolBar);
    EXPECT_FALSE(toolbar->isVisible());
}

TEST(WordProcessorViews, HiddenToolbarIconsAreLeftOut) {
    WordProcessor::hideToolbarIcon(WordProcessor::IconNew, true);
    WordProcessor wp;
    WordProcessor::hideToolbarIcon(WordProcessor::IconNew, false);
    auto* toolbar = wp.findChild<QToolBar*>("toolbar");
    QStringList codes;
    for (QAction* a : toolbar->actions()) codes << a->data().toString();
    EXPECT_FALSE(codes.contains(QString::number(cmd::NewDocument)));
    EXPECT_TRUE(codes.contains(QString::number(cmd::Bold)));
}

TEST(WordProcessorClipboard, CopyAndPasteKeepFieldsAndFormats) {
    Control c;
    c.wp.setRtfText(QStringLiteral(
        "{\\rtf1\\ansi {\\b Bold} page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} end\\par}"));
    c.select(0, 11);  // "Bold page 1"
    ASSERT_TRUE(c.wp.runCommand(cmd::Copy));
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat("text/rtf"));
    c.body()->moveCursor(QTextCursor::End);
    ASSERT_TRUE(c.wp.runCommand(cmd::Paste));
    EXPECT_EQ(c.body()->toPlainText().simplified(), "Bold page 1 endBold page 1");
    // The pasted copy is bold and keeps its page field.
    QTextDocument* d = c.body()->document();
    const int at = c.body()->toPlainText().lastIndexOf("Bold");
    EXPECT_GE(formatAt(d, at).fontWeight(), QFont::DemiBold);
    EXPECT_EQ(formatAt(d, c.body()->toPlainText().lastIndexOf('1')).stringProperty(rtfprop::FieldInstruction), "PAGE");

    // Paste Special as plain text drops the formats.
    ScriptedPrompter prompter;
    prompter.onDialog(fill([](QDialog& d) { d.findChild<QListWidget*>("format")->setCurrentRow(1); }));
    c.body()->moveCursor(QTextCursor::End);
    ASSERT_TRUE(c.wp.runCommand(cmd::PasteSpecial));
    const int plain = c.body()->toPlainText().lastIndexOf("Bold");
    EXPECT_GT(plain, at);
    EXPECT_LT(formatAt(d, plain).fontWeight(), QFont::DemiBold);
}

TEST(WordProcessorOutput, PageModeWithTableAndHeaderLooksRight) {
    // A page view of a document with a header and a table: the paper, the
    // header on it and the table's borders are painted.
    WordProcessor wp;
    wp.resize(1000, 760);
    wp.setRtfText(QStringLiteral(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440"
        "{\\header\\pard\\qr Calibration instructions - page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}"
        "\\pard\\fs32\\b Multimeter check\\b0\\fs22\\par\\pard Apply the values below.\\par"
        "\\trowd\\trgaph108\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx3000"
        "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx6000"
        "\\pard\\intbl Range\\cell Value\\cell\\row"
        "\\trowd\\trgaph108\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx3000"
        "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx6000"
        "\\pard\\intbl 10 V\\cell 10.000\\cell\\row\\pard Done.\\par}"));
    wp.setToolBar(true);
    wp.runCommand(cmd::ToolBar);
    wp.setRuler(true);
    wp.runCommand(cmd::Ruler);
    wp.runCommand(cmd::StatusRibbon);
    wp.runCommand(cmd::PageMode);
    wp.show();
    QApplication::processEvents();
    const QImage shot = wp.grab().toImage();
    if (const QByteArray path = qgetenv("TESSALY_SCREENSHOT"); !path.isEmpty()) shot.save(QString::fromLocal8Bit(path));

    auto* view = static_cast<PageTextEdit*>(wp.bodyEditor());
    const QPoint origin = view->viewport()->mapTo(&wp, QPoint(0, 0));
    const int paperLeft = origin.x() - view->horizontalScrollBar()->value();
    // The desk beside the paper is grey, the paper white.
    EXPECT_LT(qGray(shot.pixel(origin.x() > 8 ? origin.x() - 4 : 2, origin.y() + 50)), 200);
    EXPECT_EQ(qGray(shot.pixel(paperLeft + 30, origin.y() + 30)), 255);
    // Dark pixels in the header band (its text) and a long dark run (a table border) below it.
    const double dpi = layoutDpi();
    int headerInk = 0;
    for (int y = origin.y() + int(dpi * 0.5); y < origin.y() + int(dpi * 0.9); ++y)
        for (int x = paperLeft; x < paperLeft + int(dpi * 8.5); ++x)
            if (qGray(shot.pixel(x, y)) < 100) ++headerInk;
    EXPECT_GT(headerInk, 20);
    int longestRun = 0;
    for (int y = origin.y() + int(dpi * 1.0); y < std::min(shot.height(), origin.y() + int(dpi * 3)); ++y) {
        int run = 0;
        for (int x = paperLeft; x < paperLeft + int(dpi * 8.5) && x < shot.width(); ++x) {
            run = qGray(shot.pixel(x, y)) < 200 ? run + 1 : 0;
            longestRun = std::max(longestRun, run);
        }
    }
    EXPECT_GT(longestRun, int(dpi * 2.5));
}

TEST(WordProcessorOutput, AnInsertedTableShowsItsGridAsItWillBeStored) {
    // A table inserted through the command shows its lines at once, the same
    // lines a stored copy of it shows when it is read back.
    Control c;
    ScriptedPrompter prompter;
    typeLineAndTable(c, prompter, 2, 3);
    QTextTable* t = c.body()->textCursor().currentTable();
    ASSERT_NE(t, nullptr);
    c.body()->moveCursor(QTextCursor::End);   // no cursor inside the grid
    QApplication::processEvents();

    // Across the middle of the first (empty) row: a line left of each cell
    // and one at the right end.
    const QImage shot = c.body()->viewport()->grab().toImage();
    const QRectF first = c.body()->document()->documentLayout()->blockBoundingRect(t->cellAt(0, 0).firstCursorPosition().block());
    const int y = int(first.center().y()) - c.body()->verticalScrollBar()->value();
    int lines = 0;
    bool inLine = false;
    for (int x = 0; x < shot.width(); ++x) {
        const bool dark = qGray(shot.pixel(x, y)) < 160;
        if (dark && !inLine) ++lines;
        inLine = dark;
    }
    EXPECT_EQ(lines, 4);

    RichDocument back;
    readBack(c.wp.rtfText(), back);
    QTextTable* bt = firstTable(back.body());
    ASSERT_NE(bt, nullptr);
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 3; ++col) {
            const QTextTableCellFormat typed = t->cellAt(r, col).format().toTableCellFormat();
            const QTextTableCellFormat stored = bt->cellAt(r, col).format().toTableCellFormat();
            EXPECT_GT(typed.topBorder(), 0) << r << "," << col;
            EXPECT_EQ(typed.topBorder(), stored.topBorder()) << r << "," << col;
            EXPECT_EQ(typed.leftBorder(), stored.leftBorder()) << r << "," << col;
            EXPECT_EQ(typed.bottomBorder(), stored.bottomBorder()) << r << "," << col;
            EXPECT_EQ(typed.rightBorder(), stored.rightBorder()) << r << "," << col;
        }
}

TEST(WordProcessorOutput, PdfOfTheControlsDocument) {
    Control c;
    c.wp.setRtfText(QString::fromLatin1(
        "{\\rtf1\\ansi\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240 one\\par\\page two\\par}"));
    QTemporaryDir dir;
    const QString path = dir.filePath("out.pdf");
    ASSERT_TRUE(c.wp.exportPdf(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_EQ(pdf.count("/MediaBox [0 0 792.000000 612.000000]"), 2);
}

// The document as a PDF over a file on a full disk (a file-size limit): the
// file stays whole and the failure names it and the cause.
TEST(WordProcessorOutput, APdfOnAFullDiskLeavesTheFileThatWasThere) {
    Control c;
    c.type("a page of text");
    QTemporaryDir dir;
    const QString path = dir.filePath("out.pdf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    QString error;
    {
        const tsl::test::FileSizeLimit limit(512);
        EXPECT_FALSE(c.wp.exportPdf(path, &error));
    }
    EXPECT_EQ(error, QStringLiteral("The file %1 cannot be written: the file would be larger than the system allows").arg(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("earlier"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.pdf"});
    f.close();
    ASSERT_TRUE(c.wp.exportPdf(path, &error)) << error.toStdString();
    EXPECT_TRUE(pdfIsWhole(path));
}

TEST(WordProcessorContent, NewOpenInsertAndCursor) {
    Control c;
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    const QString path = dir.filePath("procedure.rtf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1\\ansi\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240 first\\par second\\par}");
    }
    prompter.file(path);
    ASSERT_TRUE(c.wp.runCommand(cmd::OpenDocument));
    EXPECT_EQ(c.wp.documentName(), path);
    EXPECT_TRUE(c.wp.isLandscape());
    EXPECT_FALSE(c.wp.isModified());
    EXPECT_EQ(c.wp.buffer().left(5), "{\\rtf");
    c.wp.setDataFormat(WordProcessor::TextFormat);
    EXPECT_EQ(c.wp.buffer(), "first\nsecond");

    // RTF into a document that has text goes in at the cursor; the page
    // set-up stays the document's.
    c.wp.setCursorPosition(1, 0);
    EXPECT_EQ(c.body()->textCursor().block().text(), "second");
    c.wp.insertRtf(QStringLiteral("{\\rtf1\\ansi\\paperw5000 {\\b inserted }\\par}"));
    EXPECT_EQ(c.body()->toPlainText(), "first\ninserted second");
    EXPECT_TRUE(c.wp.isLandscape());
    EXPECT_TRUE(c.wp.isModified());

    // A file that cannot be read leaves the document and says so.
    prompter.file(dir.filePath("missing.rtf"));
    c.wp.runCommand(cmd::OpenDocument);
    EXPECT_EQ(c.body()->toPlainText(), "first\ninserted second");
    ASSERT_EQ(prompter.messages.size(), 1u);

    ASSERT_TRUE(c.wp.runCommand(cmd::NewDocument));
    EXPECT_TRUE(c.body()->toPlainText().isEmpty());
    EXPECT_FALSE(c.wp.isLandscape());
    EXPECT_TRUE(c.wp.documentName().isEmpty());
    EXPECT_FALSE(c.wp.isModified());
}

TEST(WordProcessorOutput, PrintsOnItsOwnPaperThroughAPrinter) {
    Control c;
    c.wp.setRtfText(QStringLiteral("{\\rtf1\\ansi\\paperw11906\\paperh16838 one\\par\\page two\\par\\page three\\par}"));
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    c.wp.print(printer);
    QFile f(dir.filePath("printed.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString pdf = QString::fromLatin1(f.readAll());
    // Two A4 pages (595 x 842 points).
    static const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 595[.0-9]* 841[.0-9]*\\]|/MediaBox \\[0 0 595[.0-9]* 842[.0-9]*\\]"));
    EXPECT_EQ(pdf.count(box), 2);
}

namespace {

// A file as another program makes it: only where nothing of its name is.
bool madeByAnother(const QString& path, const QByteArray& contents) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    return f.write(contents) == contents.size();
}

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers the printer dialog's question whether to replace the file, and
// lets "another program" act on the file while it is open.
class ReplaceQuestion : public ScriptedPrompter {
public:
    std::function<void()> whileAsked;
    MsgAnswer message(const MessageRequest& r, QWidget* parent) override {
        if (r.text.contains(QLatin1String("already exists")) && whileAsked) whileAsked();
        return ScriptedPrompter::message(r, parent);
    }
};

// A word processor with one line of text, on a printer of its own, that
// prints to "same.pdf" in a folder of its own.
struct PrintingControl {
    PrintingControl() {
        w.wp.setRtfText(QStringLiteral("{\\rtf1\\ansi mine\\par}"));
        w.wp.setPrinter(&printer);
    }
    Control w;
    QPrinter printer{QPrinter::HighResolution};
    QTemporaryDir folder;
    const QString same = QFileInfo(folder.filePath(QStringLiteral("same.pdf"))).absoluteFilePath();
};

} // namespace

// Print to a PDF file through the real printer dialog: Yes to replacing the
// file covers the file as it was when asked. One that another program put
// under the name, or wrote over, while the question was open stays, and the
// document goes to the next free name, said; nothing changed meanwhile, the
// file is replaced; nothing there, the file is made.
TEST(WordProcessorOutput, PrintToAFileKeepsAFileMadeWhileTheReplaceQuestionIsOpen) {
    struct Case {
        const char* what;
        bool thereBefore;
        std::function<void(const QString& same, const QString& folder)> meanwhile;
        bool kept;
    };
    const Case cases[] = {
        {"another file put in its place", true,
         [](const QString& same, const QString& folder) {
             const QString theirs = QDir(folder).filePath(QStringLiteral("theirs.part"));
             ASSERT_TRUE(madeByAnother(theirs, "another program"));
             ASSERT_TRUE(QFile::remove(same));
             ASSERT_TRUE(QFile::rename(theirs, same));
         },
         true},
        {"the file written over in place", true,
         [](const QString& same, const QString&) {
             QFile f(same);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write("another program, longer");
         },
         true},
        {"nothing changed", true, {}, false},
        {"nothing there", false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintingControl pc;
        Control& w = pc.w;
        QPrinter& printer = pc.printer;
        QTemporaryDir& folder = pc.folder;
        const QString same = pc.same;
        if (c.thereBefore) ASSERT_TRUE(madeByAnother(same, "asked about"));
        ReplaceQuestion prompter;
        prompter.whileAsked = [&] {
            if (c.meanwhile) c.meanwhile(same, folder.path());
        };
        prompter.answer(MsgAnswer::Yes);
        QStringList offered;
        prompter.onDialog(tsl::test::printToPdfFile(same, &offered));
        ASSERT_TRUE(w.wp.runCommand(cmd::Print));

        const QString next = QFileInfo(folder.filePath(QStringLiteral("same (2).pdf"))).absoluteFilePath();
        std::vector<MessageRequest> said = prompter.messages;
        if (c.thereBefore) {
            ASSERT_GE(said.size(), 1u);
            EXPECT_EQ(said[0].text, QDir::toNativeSeparators(same) + QStringLiteral(" already exists.\r\nDo you want to replace it?"));
            said.erase(said.begin());
        }
        if (c.kept) {
            EXPECT_TRUE(contentsOf(same).startsWith("another program"));
            EXPECT_TRUE(contentsOf(next).startsWith("%PDF"));
            ASSERT_EQ(said.size(), 1u);
            EXPECT_EQ(said[0].text, QStringLiteral("%1 was made by another program after it was chosen and was not "
                                                   "replaced. Printed to %2.")
                                        .arg(QDir::toNativeSeparators(same), QDir::toNativeSeparators(next)));
        } else {
            EXPECT_TRUE(contentsOf(same).startsWith("%PDF"));
            EXPECT_FALSE(QFileInfo::exists(next));
            EXPECT_TRUE(said.empty());
        }
        // The dialog shows the name the user chose the next time.
        EXPECT_EQ(printer.outputFileName(), same);
    }
}

// Print to a PDF file cut short (the disk full): the file the user agreed to
// replace stays as it was, a new name is given back, nothing of the print's
// own is left in the folder, and the message says the file was not written.
TEST(WordProcessorOutput, PrintToAFileCutShortLeavesTheFileThatWasThere) {
    for (const bool there : {true, false}) {
        SCOPED_TRACE(there ? "a file agreed to replace" : "a new name");
        PrintingControl pc;
        Control& w = pc.w;
        QPrinter& printer = pc.printer;
        QTemporaryDir& folder = pc.folder;
        const QString same = pc.same;
        if (there) ASSERT_TRUE(madeByAnother(same, "asked about"));
        ReplaceQuestion prompter;
        prompter.answer(MsgAnswer::Yes);
        QStringList offered;
        prompter.onDialog(tsl::test::printToPdfFile(same, &offered));
        {
            const tsl::test::FileSizeLimit full(512);
            ASSERT_TRUE(w.wp.runCommand(cmd::Print));
        }
        std::vector<MessageRequest> said = prompter.messages;
        if (there && !said.empty()) said.erase(said.begin());   // the question whether to replace it
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].text, QStringLiteral("The file %1 cannot be written: the printer did not write all of it "
                                               "(the disk may be full)")
                                    .arg(QDir::toNativeSeparators(same)));
        const QStringList left =
            QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        EXPECT_EQ(left, there ? QStringList{QStringLiteral("same.pdf")} : QStringList());
        if (there) EXPECT_EQ(contentsOf(same), QByteArray("asked about"));
        EXPECT_EQ(printer.outputFileName(), same);
    }
}

TEST(WordProcessorOutput, ATableTypedAtTheFullWidthComesBackAtTheFullWidth) {
    Control c;
    ScriptedPrompter prompter;
    typeLineAndTable(c, prompter, 2, 3);
    const double textWidth = PageGeometry::of(c.wp.document().page).textWidth();
    auto tableWidth = [](RichDocument& doc) {
        // Laid out as the paginator lays out the pages (preview, print, PDF).
        std::unique_ptr<QTextDocument> copy(doc.body()->clone());
        copy->setTextWidth(PageGeometry::of(doc.page).textWidth());
        QTextFrameFormat ff = copy->rootFrame()->frameFormat();
        ff.setMargin(0);
        copy->rootFrame()->setFrameFormat(ff);
        QTextTable* t = firstTable(copy.get());
        return t ? copy->documentLayout()->frameBoundingRect(t).width() : 0.0;
    };
    EXPECT_NEAR(tableWidth(c.wp.document()), textWidth, 2);

    // Saved and opened again, in another control as the calibration window would.
    const QString rtf = c.wp.rtfText();
    Control reopened;
    reopened.wp.setRtfText(rtf);
    EXPECT_NEAR(tableWidth(reopened.wp.document()), textWidth, 2);
    // And saved once more.
    Control again;
    again.wp.setRtfText(reopened.wp.rtfText());
    EXPECT_NEAR(tableWidth(again.wp.document()), textWidth, 2);
}

TEST(WordProcessorOutput, ADocumentTooLargeToLayOutIsSaidSo) {
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < Paginator::kMaxPages + 50; ++i) rtf += "p\\par\\page ";
    rtf += "end\\par}";
    Control c;
    ScriptedPrompter prompter;
    c.wp.setRtfText(QString::fromLatin1(rtf));
    QTemporaryDir dir;
    ASSERT_TRUE(c.wp.exportPdf(dir.filePath("big.pdf")));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(prompter.messages[0].text.contains(QString::number(Paginator::kMaxPages)))
        << prompter.messages[0].text.toStdString();
    EXPECT_TRUE(prompter.messages[0].text.contains("too large")) << prompter.messages[0].text.toStdString();
}

// Page Layout is one step of the undo history: what was typed and replaced
// before it can still be undone, and so can the new page set-up itself.
TEST(WordProcessorCommands, PageLayoutIsAStepOfTheUndoHistory) {
    Control c;
    c.wp.setMetricUnits(false);
    c.type("alpha beta");
    ASSERT_EQ(c.wp.replaceAll("beta", "gamma", {}), 1);
    const PageSetup before = c.wp.document().page;
    ScriptedPrompter prompter;
    prompter.onDialog(fill([](QDialog& d) {
        d.findChild<QDoubleSpinBox*>("left")->setValue(2.0);   // inches
        d.findChild<QComboBox*>("orientation")->setCurrentIndex(1);
    }));
    ASSERT_TRUE(c.wp.runCommand(cmd::PageLayout));
    QApplication::processEvents();
    EXPECT_EQ(c.wp.document().page.marginLeft, 2880);
    EXPECT_TRUE(c.wp.document().page.landscape);
    const double wideMargin = c.body()->document()->rootFrame()->frameFormat().leftMargin();

    ASSERT_TRUE(c.wp.isCommandAvailable(cmd::Undo));
    ASSERT_TRUE(c.wp.runCommand(cmd::Undo));   // the page set-up
    QApplication::processEvents();
    EXPECT_TRUE(c.wp.document().page == before);
    EXPECT_LT(c.body()->document()->rootFrame()->frameFormat().leftMargin(), wideMargin);
    EXPECT_EQ(c.body()->toPlainText(), "alpha gamma");
    ASSERT_TRUE(c.wp.runCommand(cmd::Undo));   // the replacement
    EXPECT_EQ(c.body()->toPlainText(), "alpha beta");

    ASSERT_TRUE(c.wp.runCommand(cmd::Redo));
    ASSERT_TRUE(c.wp.runCommand(cmd::Redo));
    QApplication::processEvents();
    EXPECT_EQ(c.body()->toPlainText(), "alpha gamma");
    EXPECT_EQ(c.wp.document().page.marginLeft, 2880);
    EXPECT_TRUE(c.wp.document().page.landscape);
    EXPECT_DOUBLE_EQ(c.body()->document()->rootFrame()->frameFormat().leftMargin(), wideMargin);
}

// Backspace at the start of a list paragraph takes it out of the list: a
// plain paragraph at the margin, written so.
TEST(WordProcessorCommands, BackspaceLeavesAListForThePlainMargin) {
    Control c;
    c.type("Item");
    ASSERT_TRUE(c.wp.runCommand(cmd::Bullet));
    QTest::keyClick(c.body(), Qt::Key_Return);
    ASSERT_NE(c.body()->textCursor().currentList(), nullptr);
    QTest::keyClick(c.body(), Qt::Key_Backspace);
    EXPECT_EQ(c.body()->textCursor().currentList(), nullptr);
    EXPECT_EQ(c.body()->toPlainText(), "Item\n");   // the paragraph stays
    QTest::keyClicks(c.body(), "Plain");
    const QTextBlockFormat f = c.body()->textCursor().blockFormat();
    EXPECT_EQ(f.leftMargin(), 0);
    EXPECT_EQ(f.textIndent(), 0);
    EXPECT_FALSE(hasOwnListMarker(f));
    const QString rtf = c.wp.rtfText();
    const qsizetype at = rtf.indexOf("Plain");
    EXPECT_FALSE(rtf.mid(rtf.lastIndexOf("\\pard", at), at - rtf.lastIndexOf("\\pard", at)).contains("\\li")) << rtf.toStdString();
    // Undone in one step: a list paragraph again.
    c.wp.runCommand(cmd::Undo);   // the typing
    c.wp.runCommand(cmd::Undo);   // the backspace
    EXPECT_NE(c.body()->textCursor().currentList(), nullptr);
}

// A table of a word processor reaches a little into both margins (its
// cells' text lines up with the margin): no sideways scrolling for it while
// the page fits the view, on pages and in the draft view; a view narrower
// than the page still scrolls.
TEST(WordProcessorViews, NoSidewaysScrollingWhileThePageFits) {
    const QString rtf = QString::fromLatin1(
        "{\\rtf1\\ansi\\paperw11906\\paperh16838\\margl1134\\margr1134 \\trowd\\trgaph108\\trleft-108"
        "\\cellx4819\\cellx9746\\pard\\intbl a\\cell b\\cell\\row\\pard\\par}");
    for (int code : {int(cmd::PageMode), 0}) {
        Control c;
        c.wp.resize(900, 700);
        c.wp.setRtfText(rtf);
        if (code) c.wp.runCommand(code);
        QApplication::processEvents();
        EXPECT_EQ(c.body()->horizontalScrollBar()->maximum(), 0) << code;
        EXPECT_FALSE(c.body()->horizontalScrollBar()->isVisible()) << code;
        c.wp.resize(500, 700);
        QApplication::processEvents();
        EXPECT_GT(c.body()->horizontalScrollBar()->maximum(), 0) << code;
    }
}

// A list pasted from elsewhere (HTML) is laid out as the document's own
// lists: its text half an inch in, its bullet a quarter of an inch before
// it, and written so; the paste is one step of the undo history.
TEST(WordProcessorClipboard, AListPastedAsHtmlStandsAtTheDocumentsIndents) {
    Control c;
    auto* m = new QMimeData;
    m->setHtml(QStringLiteral("<ul><li>one</li><li>two</li></ul>"));
    QApplication::clipboard()->setMimeData(m);
    c.body()->setFocus();
    ASSERT_TRUE(c.wp.runCommand(cmd::Paste));
    int items = 0;
    for (QTextBlock b = c.body()->document()->begin(); b.isValid(); b = b.next()) {
        if (!b.textList()) continue;
        ++items;
        EXPECT_TRUE(hasOwnListMarker(b.blockFormat())) << b.text().toStdString();
        EXPECT_NEAR(layoutToTwips(b.blockFormat().leftMargin()), 720, 1) << b.text().toStdString();
    }
    EXPECT_EQ(items, 2);
    EXPECT_TRUE(c.wp.rtfText().contains("\\li720\\fi-360")) << c.wp.rtfText().toStdString();
    ASSERT_TRUE(c.wp.runCommand(cmd::Undo));
    EXPECT_TRUE(c.body()->toPlainText().trimmed().isEmpty()) << c.body()->toPlainText().toStdString();
}

// A borderless table's gridlines (shown on screen only) run round its cells,
// their padding included: a table that starts left of the margin so that its
// text is flush with it (\trleft-108, as word processors write) draws its
// outline left of the text, not through the margin where the text starts.
TEST(WordProcessorViews, TheGridlinesOfABorderlessTableRunRoundItsCellsClearOfTheText) {
    struct Case {
        const char* name;
        const char* left;
    };
    for (const Case& k : {Case{"text flush with the margin", "\\trleft-108"}, Case{"cells from the margin", ""}}) {
        SCOPED_TRACE(k.name);
        Control c;
        ASSERT_TRUE(c.wp.setRtfText(QStringLiteral("{\\rtf1\\trowd\\trgaph108%1\\cellx2000\\cellx4000\\pard\\intbl "
                                                   "alpha\\cell beta\\cell\\row\\pard after\\par}")
                                        .arg(QLatin1String(k.left)))
                        .ok);
        ASSERT_TRUE(c.wp.gridlines());
        QApplication::processEvents();
        QTextTable* t = firstTable(c.body()->document());
        ASSERT_NE(t, nullptr);
        const QRectF cell = c.body()->document()->documentLayout()->blockBoundingRect(
            t->cellAt(0, 0).firstCursorPosition().block()).translated(-c.body()->horizontalScrollBar()->value(),
                                                                      -c.body()->verticalScrollBar()->value());
        const QImage shot = c.body()->viewport()->grab().toImage();
        auto gridline = [&](int x, int y) {
            const QColor p = shot.pixelColor(x, y);
            return p.blue() > p.red() + 30 && p.red() > 90 && p.red() < 180;
        };
        // The vertical lines left of the second cell: the columns of pixels
        // with several dots of the gridlines' colour along the row.
        QList<int> lines;
        for (int x = 0; x < int(cell.right()); ++x) {
            int dots = 0;
            for (int y = int(cell.top()); y < int(cell.bottom()); ++y) dots += gridline(x, y) ? 1 : 0;
            if (dots >= 3) lines << x;
        }
        ASSERT_FALSE(lines.isEmpty());
        const double pad = t->format().cellPadding();
        EXPECT_NEAR(lines.first(), cell.left() - pad, 2.0) << "the outline's left edge";
        for (int x : lines) EXPECT_GT(std::abs(x - cell.left()), 3.0) << "a line at " << x << " touches the text";
        // The line above the first row: clear of the text as well.
        int top = -1;
        for (int y = int(cell.bottom()); y >= 0 && top < 0; --y) {
            int dots = 0;
            for (int x = int(cell.left()); x < int(cell.right()); ++x) dots += gridline(x, y) ? 1 : 0;
            if (dots >= 3) top = y;
        }
        EXPECT_NEAR(top, cell.top() - pad, 2.0);
    }
}

// Tab in a table's last cell adds a row that takes its row's formats: the
// font and size of the table's text (not the document's default) and the
// cells' paragraphs, so that what is typed there looks like the rest.
TEST(WordProcessorCommands, TabInTheLastCellAddsARowInTheFormatsOfItsRow) {
    Control c;
    ASSERT_TRUE(c.wp.setRtfText(R"({\rtf1{\fonttbl{\f0 DejaVu Sans;}{\f1 DejaVu Serif;}})"
                                R"(\trowd\trgaph108\cellx2000\cellx4000\pard\intbl\qc\f1\fs24 alpha\cell beta\cell\row)"
                                R"(\pard\f0\fs20 after\par})")
                    .ok);
    QTextTable* t = firstTable(c.body()->document());
    ASSERT_NE(t, nullptr);
    c.body()->setFocus();
    c.cursorTo(t->cellAt(0, 1).firstPosition() + 2);
    QTest::keyClick(c.body(), Qt::Key_Tab);
    ASSERT_EQ(t->rows(), 2);
    EXPECT_EQ(c.body()->textCursor().currentTable(), t);
    EXPECT_EQ(t->cellAt(c.body()->textCursor()).row(), 1);
    QTest::keyClicks(c.body(), "gamma");
    QTest::keyClick(c.body(), Qt::Key_Tab);
    QTest::keyClicks(c.body(), "delta");
    for (int col = 0; col < 2; ++col) {
        SCOPED_TRACE(col);
        const QTextTableCell added = t->cellAt(1, col);
        EXPECT_EQ(added.firstCursorPosition().block().text(), col == 0 ? "gamma" : "delta");
        const QTextCharFormat typed = formatAt(c.body()->document(), added.firstPosition());
        EXPECT_EQ(typed.fontFamilies().toStringList().value(0), "DejaVu Serif");
        EXPECT_EQ(typed.fontPointSize(), 12);
        EXPECT_EQ(added.firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
    // Written and read back alike.
    RichDocument back;
    readBack(c.wp.rtfText(), back);
    QTextTable* bt = firstTable(back.body());
    ASSERT_NE(bt, nullptr);
    ASSERT_EQ(bt->rows(), 2);
    EXPECT_EQ(formatAt(back.body(), bt->cellAt(1, 0).firstPosition()).fontPointSize(), 12);
}

// A list's number or bullet takes the list paragraph's format, not its first
// word's: bold on the first word of item 1 leaves "1." as it was; a whole
// item made bold makes its number bold too, as in word processors.
TEST(WordProcessorCommands, AListsNumberTakesItsParagraphsFormatNotItsFirstWords) {
    Control c;
    ASSERT_TRUE(c.wp.setRtfText(R"({\rtf1{\fonttbl{\f0 DejaVu Serif;}}{\*\listtable{\list{\listlevel\levelnfc0)"
                                R"({\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720}\listid1}})"
                                R"({\*\listoverridetable{\listoverride\listid1\ls1}})"
                                R"(\pard\ls1\f0\fs24 First word\par\pard\ls1\f0\fs24 Second item\par})")
                    .ok);
    QTextDocument* d = c.body()->document();
    const QTextBlock one = d->firstBlock(), two = one.next();
    ASSERT_NE(one.textList(), nullptr);
    ASSERT_EQ(listMarkerText(one), "1.");
    // The first word made bold with the keys.
    c.body()->setFocus();
    c.cursorTo(one.position());
    QTest::keyClick(c.body(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(c.body()->textCursor().selectedText().startsWith("First"));
    QTest::keyClick(c.body(), Qt::Key_B, Qt::ControlModifier);
    ASSERT_EQ(formatAt(d, one.position()).fontWeight(), QFont::Bold);
    EXPECT_EQ(listMarkerFormat(one).fontWeight(), QFont::Normal);
    EXPECT_EQ(listMarkerFormat(one).fontPointSize(), 12);
    EXPECT_EQ(listMarkerFormat(one).fontFamilies().toStringList().value(0), "DejaVu Serif");
    // The whole second item made bold.
    c.select(two.position(), two.position() + two.length() - 1);
    QTest::keyClick(c.body(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(listMarkerFormat(two).fontWeight(), QFont::Bold);
    // Stored and read back: the same.
    RichDocument back;
    readBack(c.wp.rtfText(), back);
    const QTextBlock b1 = back.body()->firstBlock();
    ASSERT_NE(b1.textList(), nullptr);
    EXPECT_EQ(listMarkerFormat(b1).fontWeight(), QFont::Normal);
    EXPECT_EQ(listMarkerFormat(b1.next()).fontWeight(), QFont::Bold);
}
