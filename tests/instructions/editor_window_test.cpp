// The instructions editor window: its view switches, the enabling of its
// menus, the header and footer items, import, New and closing, and a
// document typed through the menus, stored and opened again.
#include "editor_helpers.h"
#include "core/state.h"
#include "documents_fixture.h"
#include "instructions/instruction_store.h"
#include "instructions/ui/frm_Save_Instructions.h"
#include "instructions/ui/frm_WordProcessor.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "richtext/rich_document.h"
#include "richtext/rtf_reader.h"
#include "richtext/ui/word_processor.h"
#include "richtext/wp_commands.h"
#include "qt_print.h"
#include "real_message_box.h"
#include "core/ui/row_chooser.h"
#include "settings_folder.h"
#include "dialog_check.h"
#include "full_file_system.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextTable>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tsl;
using instructions::frm_WordProcessor;
using namespace instructions::editor_test;
using platform::MsgAnswer;
using platform::ScriptedPrompter;
namespace cmd = richtext::wp;

namespace {

void clearSettings() { test::removeUserSettings(); }

QString stored(const char* item) {
    return platform::UserSettings().value(frm_WordProcessor::settingKey(QString::fromLatin1(item)), QString());
}

void typeText(frm_WordProcessor& w, const QString& text) {
    body(w)->setFocus();
    QTest::keyClicks(body(w), text);
}

// A driver that fills the metadata dialog and presses Save.
ScriptedPrompter::DialogDriver saveAs(const QString& title) {
    return [title](QDialog& dlg) {
        auto& d = dynamic_cast<instructions::frm_Save_Instructions&>(dlg);
        d.tb_Title->setText(title);
        d.cmd_Save->click();
        return d.result();
    };
}

// A driver that answers Insert Table with a table of `rows` by `columns`.
ScriptedPrompter::DialogDriver tableOf(int rows, int columns) {
    return [rows, columns](QDialog& d) {
        d.findChild<QSpinBox*>("rows")->setValue(rows);
        d.findChild<QSpinBox*>("columns")->setValue(columns);
        d.accept();
        return int(QDialog::Accepted);
    };
}

class EditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::resetState();
        core::session().UserFullName = QStringLiteral("Tom Tech");
        clearSettings();
    }
    void TearDown() override {
        clearSettings();
        core::resetState();
    }
};

TEST_F(EditorWindowTest, OpensOnANewDocumentWithTheToolbarAndRulerShown) {
    {
        frm_WordProcessor w;
        EXPECT_EQ(w.windowTitle(), "Instructions Editor...");
        EXPECT_TRUE(w.documents().Current_Document_ID.isEmpty());
        EXPECT_FALSE(w.documents().DocIsDirty);
        EXPECT_EQ(w.documents().DocInfo.Author, "Tom Tech");
        EXPECT_EQ(w.documents().DocInfo.Version, "1.0");
        EXPECT_TRUE(w.action("mnuToolBar")->isChecked());
        EXPECT_TRUE(w.action("mnuRuler")->isChecked());
        EXPECT_FALSE(w.action("mnuStatusRibbon")->isChecked());
        EXPECT_TRUE(w.rtb->toolBarShown());
        EXPECT_TRUE(w.rtb->rulerShown());
        EXPECT_FALSE(w.rtb->statusRibbonShown());
        EXPECT_FALSE(w.rtb->isModified());
        // 0.8 of the screen, and no smaller than 5100 x 3000 twips.
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        EXPECT_NEAR(w.width(), screen.width() * 0.8, 2);
        EXPECT_NEAR(w.height(), screen.height() * 0.8, 2);
        EXPECT_EQ(w.minimumSize(), QSize(340, 200));
        EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);

        // A switch is stored at once.
        w.action("mnuRuler")->trigger();
        EXPECT_FALSE(w.action("mnuRuler")->isChecked());
        EXPECT_FALSE(w.rtb->rulerShown());
        EXPECT_EQ(stored("mnuRuler"), "False");
        w.action("mnuStatusRibbon")->trigger();
        EXPECT_TRUE(w.rtb->statusRibbonShown());
        EXPECT_EQ(stored("mnuStatusRibbon"), "True");
        w.show();
        EXPECT_TRUE(w.close());
    }
    // After closing, all three are stored.
    EXPECT_EQ(stored("mnuToolBar"), "True");
    EXPECT_EQ(stored("mnuStatusRibbon"), "True");
    EXPECT_EQ(stored("mnuRuler"), "False");
}

TEST_F(EditorWindowTest, StoredViewSwitchesAreReadAsBooleans) {
    struct Case {
        const char* toolbar;
        const char* status;
        const char* ruler;
        bool shown[3];
    };
    const Case cases[] = {
        {"0", "1", "1", {false, true, true}},
        {"False", "True", "False", {false, true, false}},
        {"True", "0", "0", {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toolbar);
        ASSERT_TRUE(platform::UserSettings().setValues({{frm_WordProcessor::settingKey("mnuToolBar"), c.toolbar},
                                                        {frm_WordProcessor::settingKey("mnuStatusRibbon"), c.status},
                                                        {frm_WordProcessor::settingKey("mnuRuler"), c.ruler}}));
        frm_WordProcessor w;
        EXPECT_EQ(w.rtb->toolBarShown(), c.shown[0]);
        EXPECT_EQ(w.rtb->statusRibbonShown(), c.shown[1]);
        EXPECT_EQ(w.rtb->rulerShown(), c.shown[2]);
        EXPECT_EQ(w.action("mnuToolBar")->isChecked(), c.shown[0]);
        EXPECT_EQ(w.action("mnuStatusRibbon")->isChecked(), c.shown[1]);
        EXPECT_EQ(w.action("mnuRuler")->isChecked(), c.shown[2]);
    }
}

// View > Ruler and View > Status Ribbon by their keys on a disk that takes
// no more (a full file system where one can be mounted, and the file-size
// limit): the view changes, the user's settings file stays as it was, and
// the failure is said once, naming the file and the cause (not again when
// the window closes and keeps its switches); with room again the switches
// are kept.
TEST_F(EditorWindowTest, AViewSwitchOnAFullDiskLeavesTheSettingsWholeAndIsSaidOnce) {
    QTemporaryDir tmp;
    for (const test::FullDisk::Way way : test::FullDisk::kWays) {
        test::FullDisk disk(way, tmp.path());
        SCOPED_TRACE(disk.name());
        if (!disk.ok()) continue;
        const test::SettingsFolder folder(disk.folder());
        const QString file = platform::UserSettings::programFile();
        platform::UserSettings::Values kept{{frm_WordProcessor::settingKey("mnuRuler"), "True"}};
        for (int i = 0; i < 60; ++i) kept.emplace_back(QStringLiteral("Settings/Other%1").arg(i), "kept as it was");
        ASSERT_TRUE(platform::UserSettings().setValues(kept));
        const auto contents = [&file] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = contents();
        ASSERT_GT(before.size(), 1000);
        const QString said = QStringLiteral("Your settings were not saved.\r\n\r\nThe file %1 cannot be written: %2")
                                 .arg(file, disk.isFileSystem() ? QStringLiteral("the disk is full")
                                                                : QStringLiteral("the file would be larger than the "
                                                                                 "system allows"));
        ScriptedPrompter prompter;
        {
            frm_WordProcessor w;
            w.show();
            QApplication::setActiveWindow(&w);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
            QMenu* view = w.menu("mnuView");
            const auto byKeys = [&](const char* item) {
                const std::optional<Qt::Key> menuKey = test::altKey(view->title());
                const std::optional<Qt::Key> itemKey = test::altKey(w.action(item)->text());
                ASSERT_TRUE(menuKey && itemKey);
                body(w)->setFocus();
                QTest::keyClick(&w, *menuKey, Qt::AltModifier);
                QCoreApplication::processEvents();
                ASSERT_TRUE(view->isVisible());
                QTest::keyClick(view, *itemKey);
                QCoreApplication::processEvents();
            };
            disk.whileFull([&] {
                byKeys("mnuRuler");
                byKeys("mnuStatusRibbon");
            });
            EXPECT_FALSE(w.rtb->rulerShown());
            EXPECT_TRUE(w.rtb->statusRibbonShown());
            ASSERT_EQ(prompter.messages.size(), 1u);
            EXPECT_EQ(prompter.messages[0].text.toStdString(), said.toStdString());
            EXPECT_EQ(prompter.messages[0].icon, platform::MsgIcon::Exclamation);
            EXPECT_EQ(contents(), before);
            // Closed on the full disk: its switches are still not kept, and
            // that was said already.
            disk.whileFull([&] { EXPECT_TRUE(w.close()); });
            EXPECT_EQ(prompter.messages.size(), 1u);
            EXPECT_EQ(contents(), before);
        }
        {
            // Closed with room: the switches as the user left them are kept.
            frm_WordProcessor w;
            EXPECT_TRUE(w.rtb->rulerShown());
            w.action("mnuRuler")->trigger();
            w.action("mnuStatusRibbon")->trigger();
            w.show();
            EXPECT_TRUE(w.close());
        }
        EXPECT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(stored("mnuRuler"), "False");
        EXPECT_EQ(stored("mnuStatusRibbon"), "True");
        EXPECT_EQ(stored("mnuToolBar"), "True");
        EXPECT_EQ(platform::UserSettings().value("Settings/Other59"), "kept as it was");
    }
}

TEST_F(EditorWindowTest, OpeningAMenuEnablesItsItemsByTheControl) {
    ScriptedPrompter prompter;
    frm_WordProcessor w;
    QApplication::clipboard()->clear();
    typeText(w, "alpha beta");
    QMenu* edit = w.menu("mnuEdit");
    emit edit->aboutToShow();
    EXPECT_FALSE(w.action("mnuCut")->isEnabled());     // no selection
    EXPECT_FALSE(w.action("mnuCopy")->isEnabled());
    EXPECT_FALSE(w.action("mnuPaste")->isEnabled());   // nothing to paste
    EXPECT_TRUE(w.action("mnuUndo")->isEnabled());
    EXPECT_FALSE(w.action("mnuRedo")->isEnabled());
    EXPECT_TRUE(w.action("mnuSelectAll")->isEnabled());
    // Never disabled.
    for (const char* name : {"mnuFind", "mnuReplace", "mnuFirstPageHeader", "mnuEditHeader",
                             "mnuDeleteFirstPageHeader", "mnuDeleteHeader"})
        EXPECT_TRUE(w.action(name)->isEnabled()) << name;
    emit edit->aboutToHide();
    // Closed, the items take their keys again.
    EXPECT_TRUE(w.action("mnuCut")->isEnabled());
    body(w)->selectAll();
    emit edit->aboutToShow();
    EXPECT_TRUE(w.action("mnuCut")->isEnabled());
    EXPECT_TRUE(w.action("mnuCopy")->isEnabled());
    emit edit->aboutToHide();

    QMenu* table = w.menu("mnuTable");
    emit table->aboutToShow();
    EXPECT_TRUE(w.action("mnuInsertTable")->isEnabled());
    for (const char* name : {"mnuInsertRow", "mnuInsertColumn", "mnuMergeCells", "mnuDeleteCells", "mnuCellBorder"})
        EXPECT_FALSE(w.action(name)->isEnabled()) << name;
    emit table->aboutToHide();

    // In the print preview nothing changes the text, and Save, Import and
    // Close stay.
    w.rtb->runCommand(cmd::PrintPreview);
    for (const char* menu : {"mnuFile", "mnuFont", "mnuParagraph", "mnuInsert"}) emit w.menu(menu)->aboutToShow();
    for (const char* name : {"mnuBold", "mnuCenter", "mnuPageBreak"}) EXPECT_FALSE(w.action(name)->isEnabled()) << name;
    for (const char* name : {"mnuSave", "mnuSaveAs", "mnuImport", "mnuClose", "mnuPrint", "mnuPrintPreview", "mnuNew"})
        EXPECT_TRUE(w.action(name)->isEnabled()) << name;

    // Items the menus keep hidden.
    for (const char* name : {"mnuInsertBreak", "mnuSectionBreak", "mnuColumnBreak", "mnuStyle"})
        EXPECT_FALSE(w.action(name)->isVisible()) << name;
}

TEST_F(EditorWindowTest, HeaderAndFooterItems) {
    ScriptedPrompter prompter;
    frm_WordProcessor w;
    typeText(w, "body text");
    w.documents().DocIsDirty = false;
    w.rtb->setModified(false);

    // Nothing to delete: nothing changes.
    w.action("mnuDeleteFirstPageHeader")->trigger();
    w.action("mnuDeleteHeader")->trigger();
    EXPECT_FALSE(w.documents().DocIsDirty);
    EXPECT_FALSE(w.rtb->isModified());

    // Edit Header and Footer: checked, the cursor in the header.
    w.action("mnuEditHeader")->trigger();
    EXPECT_TRUE(w.action("mnuEditHeader")->isChecked());
    EXPECT_TRUE(w.rtb->headerFooterEditing());
    EXPECT_NE(w.rtb->activeEditor(), body(w));
    QTest::keyClicks(w.rtb->activeEditor(), "Lab header");
    EXPECT_EQ(w.rtb->document().header()->toPlainText(), "Lab header");
    w.action("mnuEditHeader")->trigger();
    EXPECT_FALSE(w.action("mnuEditHeader")->isChecked());
    EXPECT_FALSE(w.rtb->headerFooterEditing());

    // First Page Header: a header of its own for the first page.
    w.action("mnuFirstPageHeader")->trigger();
    EXPECT_TRUE(w.action("mnuFirstPageHeader")->isChecked());
    EXPECT_TRUE(w.rtb->document().page.titlePage);
    QTest::keyClicks(w.rtb->activeEditor(), "First page");
    EXPECT_EQ(w.rtb->document().firstHeader()->toPlainText(), "First page");
    w.action("mnuFirstPageHeader")->trigger();
    EXPECT_FALSE(w.action("mnuFirstPageHeader")->isChecked());

    w.documents().DocIsDirty = false;
    w.rtb->setModified(false);
    w.action("mnuDeleteFirstPageHeader")->trigger();
    EXPECT_TRUE(w.rtb->document().firstHeader()->toPlainText().isEmpty());
    EXPECT_EQ(w.rtb->document().header()->toPlainText(), "Lab header");
    EXPECT_TRUE(w.documents().DocIsDirty);
    EXPECT_TRUE(w.rtb->isModified());
    w.action("mnuDeleteHeader")->trigger();
    EXPECT_FALSE(w.rtb->hasHeaderFooter());
}

TEST_F(EditorWindowTest, InsertTablePutsTheTableIntoTheText) {
    ScriptedPrompter prompter;
    prompter.onDialog(tableOf(2, 3));
    frm_WordProcessor w;
    typeText(w, "Readings:");
    w.action("mnuInsertTable")->trigger();
    QTextTable* t = body(w)->textCursor().currentTable();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 2);
    EXPECT_EQ(t->columns(), 3);
    EXPECT_FALSE(w.rtb->document().page.titlePage);
    EXPECT_FALSE(w.rtb->headerFooterEditing());
}

// The Insert Table dialog opens with the keys in its rows box, the value
// selected, and Tab goes on to the columns box: "2 Tab 2 Return" inserts a
// table of two rows and two columns (the keys were on a button: no table,
// and the Tabs that followed went into the text), and the next Tab moves to
// the next cell.
TEST_F(EditorWindowTest, InsertTableTakesItsSizeFromTheKeys) {
    ScriptedPrompter prompter;
    QString firstFocus;
    prompter.onDialog([&](QDialog& d) {
        QApplication::setActiveWindow(&d);
        QCoreApplication::processEvents();
        if (QWidget* f = d.focusWidget()) firstFocus = f->objectName();
        auto key = [&d](Qt::Key k, const QString& text = QString()) {
            QWidget* target = d.focusWidget() ? d.focusWidget() : &d;
            if (text.isEmpty()) QTest::keyClick(target, k);
            else QTest::keyClicks(target, text);
        };
        key(Qt::Key_unknown, QStringLiteral("2"));
        key(Qt::Key_Tab);
        key(Qt::Key_unknown, QStringLiteral("2"));
        if (d.isVisible()) key(Qt::Key_Return);
        return d.result();
    });
    frm_WordProcessor w;
    w.show();
    typeText(w, "Readings:");
    w.action("mnuInsertTable")->trigger();
    EXPECT_EQ(firstFocus, "rows");
    QTextTable* t = body(w)->textCursor().currentTable();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 2);
    EXPECT_EQ(t->columns(), 2);
    body(w)->setFocus();
    QTest::keyClick(body(w), Qt::Key_Tab);
    EXPECT_EQ(body(w)->textCursor().currentTable(), t);
    EXPECT_EQ(t->cellAt(body(w)->textCursor()).column(), 1);
    EXPECT_FALSE(body(w)->toPlainText().contains(QLatin1Char('\t')));
}

TEST_F(EditorWindowTest, ImportMakesTheFileTheDocumentOfANewDocument) {
    QTemporaryDir dir;
    const QString path = dir.filePath("steps.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Imported step one\r\nImported step two\r\n");
    }
    ScriptedPrompter prompter;
    frm_WordProcessor w;
    w.documents().Current_Document_ID = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    const QString folder = QDir::currentPath();

    prompter.file(QString());   // cancelled: nothing happens
    w.action("mnuImport")->trigger();
    EXPECT_EQ(w.documents().Current_Document_ID, "{00000000-0000-0000-0000-000000000001}");
    EXPECT_TRUE(body(w)->toPlainText().isEmpty());
    EXPECT_TRUE(prompter.messages.empty());

    prompter.file(path);
    w.action("mnuImport")->trigger();
    ASSERT_EQ(prompter.fileRequests.size(), 2u);
    EXPECT_TRUE(prompter.fileRequests[1].filter.startsWith("Text Files (*.txt *.rtf)"));
    EXPECT_TRUE(body(w)->toPlainText().startsWith("Imported step one"));
    EXPECT_TRUE(w.documents().Current_Document_ID.isEmpty());
    EXPECT_EQ(w.windowTitle(), "Instructions Editor...");
    // Not stored yet: an unsaved document like a typed one.
    EXPECT_TRUE(w.documents().DocIsDirty);
    EXPECT_EQ(QDir::currentPath(), folder);
}

// An imported document is kept as typed text is: Ctrl+F3 and New ask
// before they drop it, and Cancel keeps it.
TEST_F(EditorWindowTest, AnImportedDocumentIsNotDroppedWithoutTheQuestion) {
    QTemporaryDir dir;
    const QString path = dir.filePath("steps.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Imported step one\r\n");
    }
    ScriptedPrompter prompter;
    frm_WordProcessor w;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    prompter.file(path);
    w.action("mnuImport")->trigger();
    ASSERT_TRUE(body(w)->toPlainText().startsWith("Imported step one"));
    body(w)->setFocus();

    prompter.answer(MsgAnswer::Cancel);
    QTest::keyClick(body(w), Qt::Key_F3, Qt::ControlModifier);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "Save the instructions before exiting?");
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(body(w)->toPlainText().startsWith("Imported step one"));

    prompter.answer(MsgAnswer::Cancel);
    w.action("mnuNew")->trigger();
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[1].text, "Save the instructions before clearing?");
    EXPECT_TRUE(body(w)->toPlainText().startsWith("Imported step one"));

    // Escape or the close button of the real questions: as Cancel.
    for (const tsl::test::LeaveBy how : {tsl::test::LeaveBy::EscapeKey, tsl::test::LeaveBy::CloseButton}) {
        tsl::test::RealMessageBoxes boxes(how);
        // The window the user works in is the active one (the offscreen
        // platform does not give the activation back when a box goes).
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(body(w), Qt::Key_F3, Qt::ControlModifier);
        w.action("mnuNew")->trigger();
        EXPECT_EQ(boxes.texts, (QStringList{"Save the instructions before exiting?", "Save the instructions before clearing?"}));
        EXPECT_FALSE(boxes.stuck());
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(body(w)->toPlainText().startsWith("Imported step one"));
    }
    ASSERT_EQ(prompter.messages.size(), 2u);

    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    prompter.answer(MsgAnswer::No);
    QTest::keyClick(body(w), Qt::Key_F3, Qt::ControlModifier);
    EXPECT_EQ(prompter.messages.size(), 3u);
    EXPECT_FALSE(w.isVisible());
}

// An imported file is shown on its pages, as an opened document is, and
// View > Page Mode (and Fitted View) show by their check marks which view
// is on, whichever way it came.
TEST_F(EditorWindowTest, TheViewItemsShowTheViewAndAnImportIsShownOnPages) {
    QTemporaryDir dir;
    const QString path = dir.filePath("steps.rtf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1\\ansi one\\par\\page two\\par}");
    }
    ScriptedPrompter prompter;
    frm_WordProcessor w;
    QAction* pages = w.action("mnuPageMode");
    QAction* fitted = w.action("mnuFittedView");
    ASSERT_TRUE(pages->isCheckable());
    ASSERT_TRUE(fitted->isCheckable());
    EXPECT_EQ(pages->isChecked(), w.rtb->pageMode());

    prompter.file(path);
    w.action("mnuImport")->trigger();
    ASSERT_TRUE(body(w)->toPlainText().startsWith("one"));
    EXPECT_TRUE(w.rtb->pageMode());
    EXPECT_TRUE(pages->isChecked());
    EXPECT_EQ(w.rtb->pageCount(), 2);

    pages->trigger();   // back to the draft view
    EXPECT_FALSE(w.rtb->pageMode());
    EXPECT_FALSE(pages->isChecked());
    fitted->trigger();
    EXPECT_TRUE(w.rtb->fittedView());
    EXPECT_TRUE(fitted->isChecked());
    EXPECT_FALSE(pages->isChecked());
    w.rtb->runCommand(cmd::PageMode);   // not through the menu
    EXPECT_TRUE(pages->isChecked());
    EXPECT_FALSE(fitted->isChecked());
}

TEST_F(EditorWindowTest, NewAndClosingAskOnlyAboutChanges) {
    ScriptedPrompter prompter;
    frm_WordProcessor w;
    w.show();
    // Unchanged: closing asks nothing.
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(prompter.messages.empty());

    frm_WordProcessor x;
    x.show();
    typeText(x, "Keep me");
    EXPECT_TRUE(x.documents().DocIsDirty);
    // Cancel keeps the window with its text.
    prompter.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(x.close());
    EXPECT_TRUE(x.isVisible());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "Save the instructions before exiting?");
    EXPECT_EQ(prompter.messages[0].title, "Warning");
    EXPECT_EQ(body(x)->toPlainText(), "Keep me");

    // New answered Cancel keeps it too; No clears it.
    prompter.answer(MsgAnswer::Cancel);
    x.action("mnuNew")->trigger();
    EXPECT_EQ(prompter.messages.back().text, "Save the instructions before clearing?");
    EXPECT_EQ(body(x)->toPlainText(), "Keep me");
    prompter.answer(MsgAnswer::No);
    x.action("mnuFirstPageHeader")->trigger();
    x.action("mnuNew")->trigger();
    EXPECT_TRUE(body(x)->toPlainText().isEmpty());
    EXPECT_FALSE(x.documents().DocIsDirty);
    EXPECT_FALSE(x.action("mnuFirstPageHeader")->isChecked());
    EXPECT_EQ(x.windowTitle(), "Instructions Editor...");

    // The menu Save of an empty document.
    prompter.messages.clear();
    x.action("mnuSave")->trigger();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "There nothing to save.");
    EXPECT_EQ(prompter.messages[0].title, "Notice...");
    EXPECT_TRUE(prompter.dialogTitles.isEmpty());

    // Escape does not close it.
    QTest::keyClick(&x, Qt::Key_Escape);
    EXPECT_TRUE(x.isVisible());
    EXPECT_TRUE(x.close());
}

TEST_F(EditorWindowTest, TheWindowsOwnItemsAnswerTheirKeys) {
    ScriptedPrompter prompter;
    frm_WordProcessor w;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    body(w)->setFocus();
    // Opening and closing a menu leaves the keys working.
    emit w.menu("mnuFile")->aboutToShow();
    emit w.menu("mnuFile")->aboutToHide();
    QTest::keyClick(body(w), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "There nothing to save.");
    QTest::keyClicks(body(w), "typed");
    QTest::keyClick(body(w), Qt::Key_B, Qt::ControlModifier);   // the control's own key
    QTest::keyClicks(body(w), "bold");
    prompter.answer(MsgAnswer::No);
    QTest::keyClick(body(w), Qt::Key_F3, Qt::ControlModifier);
    EXPECT_EQ(prompter.messages.back().text, "Save the instructions before exiting?");
    EXPECT_FALSE(w.isVisible());
}

// ---- keys and the clipboard as users use them ---------------------------------------------

namespace {

// The editor shown and active, its text taking the keys.
void activate(frm_WordProcessor& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    body(w)->setFocus();
}

QString plain(frm_WordProcessor& w) { return body(w)->toPlainText(); }

} // namespace

TEST_F(EditorWindowTest, RedoTakesBackWhatUndoTookBack) {
    ScriptedPrompter prompter;
    frm_WordProcessor w;
    activate(w);
    QTest::keyClicks(body(w), "alpha");
    QTest::keyClick(body(w), Qt::Key_Return);
    QTest::keyClicks(body(w), "beta");
    const QString typed = plain(w);
    // The keys.
    QTest::keyClick(body(w), Qt::Key_Z, Qt::ControlModifier);
    const QString undone = plain(w);
    ASSERT_NE(undone, typed);
    QTest::keyClick(body(w), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(plain(w), typed);
    // The menu: Redo is offered right after an Undo and brings the text back.
    w.action("mnuUndo")->trigger();
    EXPECT_EQ(plain(w), undone);
    QMenu* edit = w.menu("mnuEdit");
    emit edit->aboutToShow();
    EXPECT_TRUE(w.action("mnuRedo")->isEnabled());
    emit edit->aboutToHide();
    w.action("mnuRedo")->trigger();
    EXPECT_EQ(plain(w), typed);
    emit edit->aboutToShow();
    EXPECT_FALSE(w.action("mnuRedo")->isEnabled());
    emit edit->aboutToHide();
}

// Redo has one key, Ctrl+Y, named alike in the Edit menu and in the text's
// own menu; the platform's other Redo key (Ctrl+Shift+Z) does nothing.
TEST_F(EditorWindowTest, RedoHasOneKeyShownAlikeInBothMenus) {
    ScriptedPrompter prompter;
    frm_WordProcessor w;
    activate(w);
    QTest::keyClicks(body(w), "alpha");
    const QString typed = plain(w);
    QTest::keyClick(body(w), Qt::Key_Z, Qt::ControlModifier);
    const QString undone = plain(w);
    ASSERT_NE(undone, typed);
    QTest::keyClick(body(w), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(plain(w), undone);
    QTest::keyClick(body(w), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(plain(w), typed);

    const QString editMenuKey = w.action("mnuRedo")->shortcut().toString(QKeySequence::NativeText);
    EXPECT_EQ(editMenuKey, QKeySequence(Qt::ControlModifier | Qt::Key_Y).toString(QKeySequence::NativeText));
    QWidget* area = body(w)->viewport();
    const QPoint at = area->rect().center();
    QContextMenuEvent right(QContextMenuEvent::Mouse, at, area->mapToGlobal(at));
    QCoreApplication::sendEvent(area, &right);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QAction* redo = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("edit-redo")) redo = a;
    ASSERT_TRUE(redo);
    EXPECT_EQ(redo->text().section(QLatin1Char('\t'), 1), editMenuKey);
    menu->close();
}

TEST_F(EditorWindowTest, TabMovesFromCellToCellAndAddsARowAtTheEnd) {
    ScriptedPrompter prompter;
    prompter.onDialog(tableOf(2, 2));
    frm_WordProcessor w;
    activate(w);
    w.action("mnuInsertTable")->trigger();
    QTextTable* t = body(w)->textCursor().currentTable();
    ASSERT_NE(t, nullptr);
    auto cellText = [&](int r, int c) {
        const QTextTableCell cell = t->cellAt(r, c);
        QTextCursor x = cell.firstCursorPosition();
        x.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return x.selectedText();
    };
    for (const char* text : {"Range", "Reading", "10 V"}) {
        QTest::keyClicks(body(w), QString::fromLatin1(text));
        QTest::keyClick(body(w), Qt::Key_Tab);
    }
    QTest::keyClicks(body(w), "9.98");
    EXPECT_EQ(cellText(0, 0), "Range");
    EXPECT_EQ(cellText(0, 1), "Reading");
    EXPECT_EQ(cellText(1, 0), "10 V");
    EXPECT_EQ(cellText(1, 1), "9.98");
    EXPECT_FALSE(plain(w).contains(QLatin1Char('\t')));
    // Shift+Tab goes back and takes the cell's text, which typing replaces.
    QTest::keyClick(body(w), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(body(w)->textCursor().selectedText(), "10 V");
    QTest::keyClick(body(w), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(body(w)->textCursor().selectedText(), "Reading");
    QTest::keyClicks(body(w), "Value");
    EXPECT_EQ(cellText(0, 1), "Value");
    // Before the first cell there is nowhere to go.
    QTest::keyClick(body(w), Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(body(w), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(t->cellAt(body(w)->textCursor()).column(), 0);
    EXPECT_EQ(t->rows(), 2);
    // Tab in the last cell adds a row and goes on into it.
    QTest::keyClick(body(w), Qt::Key_Tab);
    QTest::keyClick(body(w), Qt::Key_Tab);
    QTest::keyClick(body(w), Qt::Key_Tab);
    QTest::keyClick(body(w), Qt::Key_Tab);
    ASSERT_EQ(t->rows(), 3);
    QTest::keyClicks(body(w), "20 V");
    EXPECT_EQ(cellText(2, 0), "20 V");
    EXPECT_FALSE(plain(w).contains(QLatin1Char('\t')));
    // Outside a table Tab is still a tab.
    body(w)->moveCursor(QTextCursor::End);
    QTest::keyClick(body(w), Qt::Key_Tab);
    EXPECT_TRUE(plain(w).endsWith(QLatin1Char('\t')));
}

// A row or column added after the last one (by Tab or by the Table menu)
// draws the same lines as its neighbours, in the window and once saved.
TEST_F(EditorWindowTest, ARowOrColumnAddedAtTheEndKeepsTheTablesLines) {
    ScriptedPrompter prompter;
    prompter.onDialog(tableOf(2, 2));
    frm_WordProcessor w;
    activate(w);
    w.action("mnuInsertTable")->trigger();
    QTextTable* t = body(w)->textCursor().currentTable();
    ASSERT_NE(t, nullptr);
    auto border = [&](int r, int c) { return t->cellAt(r, c).format().toTableCellFormat().topBorder(); };
    const double line = border(0, 0);
    ASSERT_GT(line, 0);
    for (int i = 0; i < 4; ++i) QTest::keyClick(body(w), Qt::Key_Tab);   // past the last cell
    ASSERT_EQ(t->rows(), 3);
    // The last column, from the Table menu.
    body(w)->setTextCursor(t->cellAt(2, 1).firstCursorPosition());
    w.action("mnuInsertColumn")->trigger();
    ASSERT_EQ(t->columns(), 3);
    // And a row after the last one, from the menu too.
    body(w)->setTextCursor(t->cellAt(2, 2).firstCursorPosition());
    w.action("mnuInsertRow")->trigger();
    ASSERT_EQ(t->rows(), 4);
    for (int r = 0; r < t->rows(); ++r)
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCellFormat f = t->cellAt(r, c).format().toTableCellFormat();
            EXPECT_EQ(f.topBorder(), line) << r << "," << c;
            EXPECT_EQ(f.leftBorder(), line) << r << "," << c;
            EXPECT_EQ(f.bottomBorder(), line) << r << "," << c;
            EXPECT_EQ(f.rightBorder(), line) << r << "," << c;
            EXPECT_EQ(f.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid) << r << "," << c;
        }
    // Written, every cell keeps its lines.
    const QByteArray rtf = w.rtb->rtfText().toLatin1();
    EXPECT_EQ(rtf.count("\\clbrdrb"), 12) << rtf.toStdString();
}

TEST_F(EditorWindowTest, APictureOnTheClipboardIsPastedAndStoredAsAPicture) {
    ScriptedPrompter prompter;
    frm_WordProcessor w;
    activate(w);
    QTest::keyClicks(body(w), "Connect as shown: ");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    QApplication::clipboard()->setImage(picture);
    QMenu* edit = w.menu("mnuEdit");
    emit edit->aboutToShow();
    EXPECT_TRUE(w.action("mnuPaste")->isEnabled());
    EXPECT_TRUE(w.action("mnuPasteSpecial")->isEnabled());
    emit edit->aboutToHide();
    QTest::keyClick(body(w), Qt::Key_V, Qt::ControlModifier);
    // Paste Special offers the picture.
    QStringList offered;
    prompter.onDialog([&offered](QDialog& d) {
        auto* list = d.findChild<QListWidget*>("format");
        for (int i = 0; i < list->count(); ++i) offered << list->item(i)->text();
        list->setCurrentRow(int(offered.indexOf("Picture")));
        d.accept();
        return int(QDialog::Accepted);
    });
    w.action("mnuPasteSpecial")->trigger();
    EXPECT_EQ(offered, QStringList{"Picture"});
    EXPECT_TRUE(w.documents().DocIsDirty);

    // Two pictures in the text, written back as pictures and read again.
    const QString rtf = w.rtb->rtfText();
    EXPECT_EQ(rtf.count(QStringLiteral("\\pngblip")), 2);
    richtext::RichDocument doc;
    ASSERT_TRUE(richtext::readRtfText(rtf, doc).ok);
    int pictures = 0;
    for (QTextBlock b = doc.body()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat()) continue;
            ++pictures;
            const QTextImageFormat imf = f.toImageFormat();
            EXPECT_NEAR(imf.width(), 40, 0.5);
            EXPECT_NEAR(imf.height(), 30, 0.5);
            const QImage back = doc.body()->resource(QTextDocument::ImageResource, QUrl(imf.name())).value<QImage>();
            ASSERT_FALSE(back.isNull());
            EXPECT_EQ(back.pixelColor(20, 15), QColor(200, 30, 30));
        }
    EXPECT_EQ(pictures, 2);
    EXPECT_TRUE(doc.body()->toPlainText().startsWith("Connect as shown: "));

    // Text with a picture beside it is pasted as text.
    auto* both = new QMimeData;
    both->setText(QStringLiteral("cell"));
    both->setImageData(picture);
    QApplication::clipboard()->setMimeData(both);
    QTest::keyClick(body(w), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(plain(w).endsWith("cell"));
    QApplication::clipboard()->clear();
}

TEST_F(EditorWindowTest, ThePrintPreviewHasAWayOut) {
    ScriptedPrompter prompter;
    frm_WordProcessor w;
    activate(w);
    QTest::keyClicks(body(w), "Preview me");
    auto* close = w.rtb->findChild<QPushButton*>("cmdClosePreview");
    EXPECT_TRUE(!close || !close->isVisible());
    // Escape leaves it.
    w.action("mnuPrintPreview")->trigger();
    ASSERT_TRUE(w.rtb->isPreview());
    close = w.rtb->findChild<QPushButton*>("cmdClosePreview");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isVisible());
    EXPECT_EQ(close->text(), "&Close Preview");   // with its Alt letter
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(w.rtb->isPreview());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(body(w)->hasFocus());
    // So does its button.
    w.action("mnuPrintPreview")->trigger();
    ASSERT_TRUE(w.rtb->isPreview());
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(w.rtb->isPreview());
    EXPECT_FALSE(close->isVisible());
    // Escape in the text still does not close the editor.
    QTest::keyClick(body(w), Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(plain(w), "Preview me");
}

// ---- with a database ----------------------------------------------------------------------

class EditorWindowDbTest : public instructions::testing::DocumentsDbTest {
protected:
    void SetUp() override {
        DocumentsDbTest::SetUp();
        clearSettings();
        core::resetChooserSortDirection();
    }
    void TearDown() override {
        clearSettings();
        DocumentsDbTest::TearDown();
    }
};

// What a document is made of, block by block: its text, its bold runs, the
// table cell it lies in and whether a page starts before it.
struct BlockShape {
    QString text;
    QStringList bold;
    int row = -1, column = -1;
    bool pageBreakBefore = false;
    bool operator==(const BlockShape&) const = default;
};

std::vector<BlockShape> shapeOf(const QString& rtf) {
    richtext::RichDocument doc;
    EXPECT_TRUE(richtext::readRtfText(rtf, doc).ok);
    std::vector<BlockShape> out;
    for (QTextBlock b = doc.body()->begin(); b.isValid(); b = b.next()) {
        BlockShape s;
        s.text = b.text();
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().fontWeight() >= QFont::DemiBold) s.bold << it.fragment().text();
        if (QTextTable* t = QTextCursor(b).currentTable()) {
            const QTextTableCell cell = t->cellAt(b.position());
            s.row = cell.row();
            s.column = cell.column();
        }
        s.pageBreakBefore = b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
        out.push_back(s);
    }
    return out;
}

void PrintTo(const BlockShape& s, std::ostream* os) {
    *os << "{" << s.text.toStdString() << " bold=" << s.bold.join('|').toStdString() << " cell=" << s.row << ","
        << s.column << (s.pageBreakBefore ? " page" : "") << "}";
}

TEST_P(EditorWindowDbTest, ADocumentTypedThroughTheMenusComesBackTheSame) {
    ScriptedPrompter prompter;
    frm_WordProcessor w;
    w.show();

    typeText(w, "Check the ");
    w.action("mnuBold")->trigger();
    QTest::keyClicks(body(w), "gauge");
    w.action("mnuBold")->trigger();
    QTest::keyClicks(body(w), " first.");
    QTest::keyClick(body(w), Qt::Key_Return);
    prompter.onDialog(tableOf(2, 2));
    w.action("mnuInsertTable")->trigger();
    QTextTable* table = body(w)->textCursor().currentTable();
    ASSERT_NE(table, nullptr);
    QTest::keyClicks(body(w), "Nominal");
    body(w)->setTextCursor(table->cellAt(0, 1).firstCursorPosition());
    QTest::keyClicks(body(w), "Reading");
    body(w)->moveCursor(QTextCursor::End);
    w.action("mnuPageBreak")->trigger();
    QTest::keyClicks(body(w), "Second page");
    EXPECT_TRUE(w.documents().DocIsDirty);

    const QString typed = w.rtb->rtfText();
    const std::vector<BlockShape> shape = shapeOf(typed);
    // What was typed is in it.
    const auto has = [&](auto pred) { return std::any_of(shape.begin(), shape.end(), pred); };
    EXPECT_TRUE(has([](const BlockShape& s) { return s.bold == QStringList{"gauge"}; }));
    EXPECT_TRUE(has([](const BlockShape& s) { return s.text == "Nominal" && s.row == 0 && s.column == 0; }));
    EXPECT_TRUE(has([](const BlockShape& s) { return s.text == "Reading" && s.row == 0 && s.column == 1; }));
    EXPECT_TRUE(has([](const BlockShape& s) { return s.text == "Second page" && s.pageBreakBefore; }));

    // Saved through the menu and its dialog.
    prompter.onDialog(saveAs(QStringLiteral("Window Test")));
    w.action("mnuSave")->trigger();
    ASSERT_EQ(rows(), 1);
    const QString id = w.documents().Current_Document_ID;
    EXPECT_EQ(id.size(), 38);
    EXPECT_FALSE(w.documents().DocIsDirty);
    EXPECT_EQ(owner->scalar(QStringLiteral("select Instructions_RTF from zv.tsl_Documents")).toString(), typed);

    // A new document, then the stored one opened again.
    w.action("mnuNew")->trigger();
    EXPECT_TRUE(body(w)->toPlainText().isEmpty());
    EXPECT_TRUE(w.documents().Current_Document_ID.isEmpty());
    prompter.onDialog([](QDialog& d) {
        auto& chooser = dynamic_cast<core::frmGrid_Selection&>(d);
        EXPECT_EQ(chooser.windowTitle(), "Select Instructions");
        EXPECT_EQ(chooser.model()->rowCount(), 1);
        chooser.okButton()->click();
        return d.result();
    });
    w.action("mnuOpen")->trigger();
    EXPECT_EQ(w.documents().Current_Document_ID, id);
    // Opened: the title in lower case, as saved it stands as written.
    EXPECT_EQ(w.windowTitle(), "Instructions Editor [window test]");
    EXPECT_TRUE(w.rtb->pageMode());
    EXPECT_FALSE(w.rtb->isModified());
    EXPECT_EQ(shapeOf(w.rtb->rtfText()), shape);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_P(EditorWindowDbTest, YesOnClosingStoresANewDocumentThroughTheDialog) {
    ScriptedPrompter prompter;
    auto w = std::make_unique<frm_WordProcessor>();
    w->show();
    typeText(*w, "Zero the gauge");
    prompter.answer(MsgAnswer::Yes);
    instructions::DocInfoType shown;
    prompter.onDialog([&shown](QDialog& dlg) {
        auto& d = dynamic_cast<instructions::frm_Save_Instructions&>(dlg);
        shown.Title = d.fieldText(0);
        shown.Author = d.fieldText(2);
        shown.Version = d.fieldText(3);
        EXPECT_TRUE(d.tb_Title->isEnabled());
        d.tb_Title->setText(QStringLiteral("Zeroing"));
        d.cmd_Save->click();
        return d.result();
    });
    EXPECT_TRUE(w->close());
    EXPECT_EQ(shown.Title, "");
    EXPECT_EQ(shown.Author, "Tom Tech");
    EXPECT_EQ(shown.Version, "1.0");
    EXPECT_EQ(rows(), 1);
    EXPECT_FALSE(w->isVisible());

    // A stored document changed and closed with Yes: its text is written back.
    frm_WordProcessor x;
    x.show();
    prompter.onDialog([](QDialog& d) {
        dynamic_cast<core::frmGrid_Selection&>(d).okButton()->click();
        return d.result();
    });
    x.action("mnuOpen")->trigger();
    ASSERT_EQ(x.windowTitle(), "Instructions Editor [zeroing]");
    body(x)->moveCursor(QTextCursor::End);
    QTest::keyClicks(body(x), " to 0 psi");
    prompter.answer(MsgAnswer::Yes);
    EXPECT_TRUE(x.close());
    EXPECT_EQ(rows(), 1);
    richtext::RichDocument doc;
    richtext::readRtfText(owner->scalar(QStringLiteral("select Instructions_RTF from zv.tsl_Documents")).toString(), doc);
    EXPECT_EQ(doc.body()->toPlainText(), "Zero the gauge to 0 psi");
}

TEST_P(EditorWindowDbTest, TheControlsOwnSaveStoresThroughTheDialog) {
    ScriptedPrompter prompter;
    frm_WordProcessor w;
    w.show();
    typeText(w, "Leak test");
    prompter.onDialog(saveAs(QStringLiteral("Leak Test")));
    // The control's toolbar Save.
    EXPECT_FALSE(w.rtb->runCommand(cmd::Save));   // dropped: the editor stores it
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(w.windowTitle(), "Instructions Editor [Leak Test]");
    EXPECT_EQ(w.documents().Current_Document_ID.size(), 38);
    EXPECT_TRUE(prompter.fileRequests.empty());
}

TSL_DB_TEST_SUITE(EditorWindowDbTest);

} // namespace
