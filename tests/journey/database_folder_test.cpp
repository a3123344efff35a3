// The laboratory's embedded database lies in a folder where users also
// look for a place to print or to export. Walked through the real windows:
// the database's folder typed into the file name of each printer dialog
// (whose completer lists the folder), each file chooser browsed there and
// the database itself chosen (and refused): the database engine keeps its
// locks on the database all the while, and nothing in the program opens
// the database's files. With a colleague's program on the same database,
// a save made after such a dialog reaches the file the colleague reads,
// and the colleague's save stays.
#include "held_locks.h"
#include "journey_support.h"
#include "printer_dialog_driver.h"

#include "datasheet/model.h"
#include "datasheet/store.h"
#include "designer/ui/frm_editor.h"
#include "instructions/instruction_store.h"
#include "instructions/ui/frm_Save_Instructions.h"
#include "instructions/ui/frm_WordProcessor.h"
#include "reports/ui/frm_PrintDatasheet.h"
#include "reports/ui/frm_Reports_Browser.h"
#include "reports/ui/report_view.h"
#include "richtext/ui/word_processor.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTextEdit>

using namespace tsl;
using platform::MsgAnswer;

namespace {

const QString kOwnFile = QStringLiteral("This is the database's own file; choose another.");

class DatabaseFolderTest : public test::JourneyTest {
protected:
    QString database() const { return QFileInfo(sqlitePath()).absoluteFilePath(); }
    QString folder() const { return QFileInfo(sqlitePath()).absolutePath(); }

    // From now on: the engine's locks as they are, and every opening of
    // the database's files counted.
    void watchTheDatabase() {
        held_ = test::databaseLocks(database());
        ASSERT_TRUE(held_.filter(QStringLiteral("db: ")).size() >= 1) << held_.join(", ").toStdString();
        ASSERT_TRUE(held_.filter(QStringLiteral("shm: ")).size() >= 1) << held_.join(", ").toStdString();
        openings_ = std::make_unique<test::FileOpenings>(
            QStringList{database(), database() + QStringLiteral("-wal"), database() + QStringLiteral("-shm")});
    }
    // From now on nothing is to open the database's files (the engine may
    // have opened them for a connection of a window before).
    void lookingNow() { openings_->take(); }
    // The engine holds its locks as before, and nothing opened the files
    // since lookingNow().
    void expectUntouched(const std::string& where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(test::databaseLocks(database()), held_);
        EXPECT_EQ(openings_->take(), QStringList());
    }
    // The last message said, or "(none)".
    QString lastMessage(size_t before) const {
        return prompter.messages.size() > before ? prompter.messages.back().text : QStringLiteral("(none)");
    }

    // A file chooser as a user browses to the database's folder: the folder
    // typed into the file name and entered, its files listed with their
    // icons and types, the database's name typed. Gives the chooser's
    // answer, the database.
    platform::ScriptedPrompter::FileDriver browseToTheDatabase(const std::string& where) {
        return [this, where](QFileDialog& d) -> QString {
            SCOPED_TRACE(where + ", file chooser");
            lookingNow();
            QApplication::setActiveWindow(&d);
            auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* files = d.findChild<QFileSystemModel*>();
            if (!name || !files) {
                ADD_FAILURE() << "not Qt's own file dialog";
                return {};
            }
            QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
            QTest::mouseClick(name, Qt::LeftButton);
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(name, folder(), Qt::NoModifier, 20);
            QTest::keyClick(name, Qt::Key_Return);
            // The folder listed: every file of it worked out (those the
            // chooser's file type hides too).
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    for (const QList<QVariant>& signal : loaded)
                        if (QFileInfo(signal.value(0).toString()) == QFileInfo(folder())) return true;
                    return false;
                },
                10000))
                << d.directory().absolutePath().toStdString();
            EXPECT_EQ(d.directory().absolutePath(), folder());
            // As the list is drawn: each name with its icon, size and type.
            const QModelIndex at = files->index(folder());
            for (int row = 0; row < files->rowCount(at); ++row)
                for (int column = 0; column < 4; ++column) {
                    files->index(row, column, at).data();
                    files->index(row, column, at).data(Qt::DecorationRole);
                }
            QTest::qWait(200);
            expectUntouched(where + ", the folder listed in the chooser");
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(name, QFileInfo(database()).fileName());
            QTest::qWait(100);
            const QStringList chosen = d.selectedFiles();
            d.reject();
            return chosen.value(0);
        };
    }

    // Qt's printer dialog as a user looks for where to print in the
    // database's folder: "Print to File (PDF)", the folder typed into the
    // file name (its completer lists the folder's files), the file button's
    // chooser browsed there and the database chosen, Print, which refuses
    // it (reached as the PDF of its name) and stays; then Escape.
    platform::ScriptedPrompter::DialogDriver lookIntoTheFolder(const std::string& where) {
        return [this, where](QDialog& d) -> int {
            SCOPED_TRACE(where + ", printer dialog");
            lookingNow();
            lookedInto_ << QString::fromStdString(where);
            auto* printers = d.findChild<QComboBox*>(QStringLiteral("printers"));
            auto* name = d.findChild<QLineEdit*>(QStringLiteral("filename"));
            auto* browse = d.findChild<QToolButton*>(QStringLiteral("fileBrowser"));
            if (!printers || !name || !browse) {
                ADD_FAILURE() << "not Qt's printer dialog";
                return int(QDialog::Rejected);
            }
            QApplication::setActiveWindow(&d);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            printers->setCurrentIndex(
                printers->findText(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)")));
            // The folder typed: the name's completer lists its files.
            QTest::mouseClick(name, Qt::LeftButton);
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            // Typed as a user types, the completer following each folder as
            // it loads.
            QTest::keyClicks(name, folder() + QLatin1Char('/'), Qt::NoModifier, 30);
            QCompleter* completer = name->completer();
            EXPECT_TRUE(completer && QTest::qWaitFor(
                                         [&] {
                                             return completer->popup()->isVisible() &&
                                                    completer->completionModel()->rowCount() >= 3;
                                         },
                                         10000))
                << "the completer lists nothing";
            if (completer) {
                QAbstractItemModel* shown = completer->completionModel();
                for (int row = 0; row < shown->rowCount(); ++row) {
                    shown->index(row, 0).data();
                    shown->index(row, 0).data(Qt::DecorationRole);
                }
            }
            QTest::qWait(200);
            expectUntouched(where + ", the folder typed into the printer dialog");
            if (completer) QTest::keyClick(completer->popup(), Qt::Key_Escape);

            // The file button: the program's chooser, browsed there.
            prompter.onFileDialog(browseToTheDatabase(where));
            QTest::mouseClick(browse, Qt::LeftButton);
            EXPECT_EQ(name->text(), database());

            // Print on the database: refused, and the dialog stays.
            const size_t before = prompter.messages.size();
            const QString print = QCoreApplication::translate("QPrintDialog", "&Print");
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->text() == print) QTest::mouseClick(b, Qt::LeftButton);
            EXPECT_EQ(lastMessage(before), kOwnFile);
            EXPECT_TRUE(d.isVisible());
            expectUntouched(where + ", the database chosen in the printer dialog");
            QTest::keyClick(&d, Qt::Key_Escape);
            return d.result();
        };
    }

    QStringList held_;
    std::unique_ptr<test::FileOpenings> openings_;
    QStringList lookedInto_;
};

// A colleague's program on the same database (the data source of the
// test, as a user's program logs on): its answer, its lines.
QString colleague(const QString& dsn, const QStringList& action) {
    QProcess p;
    p.start(QStringLiteral(COLLEAGUE_PROGRAM), QStringList{dsn, QStringLiteral("admin"), QStringLiteral("admin")} + action);
    if (!p.waitForFinished(60000)) return QStringLiteral("(no answer)");
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

} // namespace

// Every printer dialog and file chooser of the program in the database's
// folder: the instruction editor's File > Print and Import Text File, the
// designer's Import Datasheet, Print Datasheet, the report browser's Print
// and Save as PDF, the batch window's Printer Setup.
TEST_P(DatabaseFolderTest, PrinterDialogsAndFileChoosersInTheDatabasesFolderLeaveTheDatabaseAlone) {
    if (isPostgres()) GTEST_SKIP() << "a server keeps its own files";
    // What the windows need: an approved datasheet and the worksheet's
    // report for Print Datasheet, a report in the report folder.
    ds::Datasheet sheet;
    sheet.header.DatasheetName = QStringLiteral("Gauge");
    sheet.header.Version = QStringLiteral("1.0");
    sheet.steps.redim(1);
    sheet.steps.set(0, ds::Col::TestStep, QStringLiteral("1"));
    sheet.steps.set(0, ds::Col::TestDesc, QStringLiteral("Zero"));
    ASSERT_TRUE(ds::DatasheetStore(*owner).save(sheet, {}).ok());
    const QString programFolder = core::ProgramFolder();
    const QString reports = tempPath() + QStringLiteral("/program");
    ASSERT_TRUE(QDir().mkpath(reports));
    ASSERT_TRUE(QFile::copy(test::shippedReport(QStringLiteral("TSL Field Calibration Worksheet.rpt")),
                            reports + QStringLiteral("/TSL Field Calibration Worksheet.rpt")));
    {
        QFile f(reportDir + QStringLiteral("/locks.rpt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("TESSALY REPORT 1\n[Report]\nTitle = Locks\n\n[ReportHeader]\nHeight = 10\n"
                "Text 0 0 150 5 : The laboratory's folder\n");
    }
    // A PDF's name takes ".pdf": the database chosen is reached as the
    // PDF "test.db.pdf", here a link to it.
    ASSERT_TRUE(QFile::link(database(), database() + QStringLiteral(".pdf")));
    start(QStringLiteral("admin"));
    ASSERT_TRUE(main);
    core::setProgramFolder(reports);
    watchTheDatabase();

    // The instruction editor: File > Print, then Import Text File.
    prompter.onDialog([&](QDialog& d) {
        auto* e = qobject_cast<instructions::frm_WordProcessor*>(&d);
        if (!e) {
            ADD_FAILURE() << "not the instruction editor: " << d.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        QTextEdit* body = e->rtb->bodyEditor();
        body->setFocus();
        QTest::keyClicks(body, QStringLiteral("Zero the gauge."));
        prompter.onDialog(lookIntoTheFolder("instruction editor"));
        e->action(QStringLiteral("mnuPrint"))->trigger();
        QCoreApplication::processEvents();

        prompter.onFileDialog(browseToTheDatabase("Import Text File"));
        const size_t before = prompter.messages.size();
        e->action(QStringLiteral("mnuImport"))->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(lastMessage(before), QStringLiteral("The file cannot be read."));
        EXPECT_EQ(body->toPlainText(), QStringLiteral("Zero the gauge."));
        expectUntouched("Import Text File, after it");

        prompter.answer(MsgAnswer::No);   // the text typed is not stored
        e->action(QStringLiteral("mnuClose"))->trigger();
        QCoreApplication::processEvents();
        return int(QDialog::Rejected);
    });
    main->action(QStringLiteral("mnuInst"))->trigger();
    QCoreApplication::processEvents();

    // The designer: Import Datasheet.
    prompter.onDialog([&](QDialog& d) {
        auto* e = dynamic_cast<designer::frm_Editor*>(&d);
        if (!e) {
            ADD_FAILURE() << "not the designer: " << d.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        prompter.onFileDialog(browseToTheDatabase("Import Datasheet"));
        const size_t before = prompter.messages.size();
        e->mnuImportDatasheet->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(lastMessage(before), kOwnFile);
        expectUntouched("Import Datasheet, after it");
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(main->cmd_Design, Qt::LeftButton);
    QCoreApplication::processEvents();

    // Print Datasheet: the datasheet ticked, the worksheet printed.
    prompter.onDialog([&](QDialog& d) {
        auto* w = dynamic_cast<reports::frm_PrintDatasheet*>(&d);
        if (!w) {
            ADD_FAILURE() << "not Print Datasheet: " << d.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        test::clickCheckBox(w->lv_Procedures, 0);
        if (!w->chk_Print_Options[1]->isChecked()) test::clickOption(w->chk_Print_Options[1]);
        if (w->chk_Print_Options[0]->isChecked()) test::clickOption(w->chk_Print_Options[0]);
        prompter.onDialog(lookIntoTheFolder("Print Datasheet"));
        QTest::mouseClick(w->cmd_DoReport[1], Qt::LeftButton);
        QCoreApplication::processEvents();
        return int(QDialog::Rejected);
    });
    main->action(QStringLiteral("mnuPrintDatasheet"))->trigger();
    QCoreApplication::processEvents();

    // The report browser: a report run, then Print and Save as PDF.
    prompter.onDialog([&](QDialog& d) {
        auto* b = dynamic_cast<reports::frm_Reports_Browser*>(&d);
        if (!b) {
            ADD_FAILURE() << "not the report browser: " << d.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        const auto found = b->File1->findItems(QStringLiteral("locks.rpt"), Qt::MatchExactly);
        if (found.size() != 1) {
            ADD_FAILURE() << "the report is not listed";
            return int(QDialog::Rejected);
        }
        QTest::mouseClick(b->File1->viewport(), Qt::LeftButton, {}, b->File1->visualItemRect(found.first()).center());
        QTest::mouseClick(b->cmd_Run, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(b->ReportViewer1->hasReport()) << messages().toStdString();
        prompter.onDialog(lookIntoTheFolder("report browser"));
        QTest::mouseClick(b->ReportViewer1->cmd_Print, Qt::LeftButton);
        QCoreApplication::processEvents();

        // Save as PDF on the database: refused, the chooser again, cancelled.
        prompter.onFileDialog(browseToTheDatabase("Save as PDF"));
        prompter.onFileDialog([](QFileDialog& again) {
            again.reject();
            return QString();
        });
        const size_t before = prompter.messages.size();
        QTest::mouseClick(b->ReportViewer1->cmd_SavePdf, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(lastMessage(before), kOwnFile);
        expectUntouched("Save as PDF, after it");
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(main->action(QStringLiteral("mnuReportBrowser"))->isEnabled());
    main->action(QStringLiteral("mnuReportBrowser"))->trigger();
    QCoreApplication::processEvents();

    // The batch window of a calibration: Printer Setup.
    {
        reports::BatchReportRequest rq;
        rq.units = {QStringLiteral("E-100")};
        reports::frm_Reports_Inst_Runner w(rq);
        w.Form_Load();
        w.show();
        prompter.onDialog(lookIntoTheFolder("batch window"));
        w.mnuPrintSetup->trigger();
        QCoreApplication::processEvents();
    }

    core::setProgramFolder(programFolder);
    EXPECT_EQ(lookedInto_, QStringList({QStringLiteral("instruction editor"), QStringLiteral("Print Datasheet"),
                                        QStringLiteral("report browser"), QStringLiteral("batch window")}));
    EXPECT_TRUE(prompter.exhausted());
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
    // Each window and printer dialog as the user met it.
    EXPECT_EQ(prompter.dialogTitles,
              QStringList({QStringLiteral("Instructions Editor..."), QStringLiteral("Print"),
                           QStringLiteral("Datasheet Designer []"), QStringLiteral(" Print Datasheet..."),
                           QStringLiteral("Print"), QStringLiteral("Report Browser..."), QStringLiteral("Print"),
                           QStringLiteral("Printer Setup")}));
    EXPECT_EQ(test::databaseLocks(database()), held_);
    // The program's saves still reach the file another program reads, after
    // another program has come and gone.
    EXPECT_EQ(colleague(dsn(), {QStringLiteral("open")}), QString());
    instructions::StoredDocument doc;
    doc.Document_ID = QStringLiteral("{00000000-0000-4000-9000-000000000063}");
    doc.Title = QStringLiteral("After the dialogs");
    instructions::docstore::insertDocument(*core::session().MainConnection, doc);
    EXPECT_EQ(colleague(dsn(), {QStringLiteral("list")}), QStringLiteral("After the dialogs"));
}

// Two programs on one database: this one stores a document, types the
// database's folder into the printer dialog and cancels; the colleague's
// program starts and ends; this one stores another document; the
// colleague's stores one. Each program reads all three, and after this
// program has ended too, so does the next one.
TEST_P(DatabaseFolderTest, AColleaguesSaveAndOursSurviveAPrinterDialogInTheDatabasesFolder) {
    const auto documents = [&] { return colleague(dsn(), {QStringLiteral("list")}); };
    ASSERT_EQ(documents(), QString());
    start(QStringLiteral("admin"));
    ASSERT_TRUE(main);
    bool shown = false;
    prompter.onDialog([&](QDialog& d) {
        auto* e = qobject_cast<instructions::frm_WordProcessor*>(&d);
        if (!e) {
            ADD_FAILURE() << "not the instruction editor: " << d.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        shown = true;
        QTextEdit* body = e->rtb->bodyEditor();
        // A document stored through File > Save and its dialog.
        const auto store = [&](const QString& title, const QString& text) {
            body->setFocus();
            QTest::keyClicks(body, text);
            prompter.onDialog([title](QDialog& s) {
                auto* m = dynamic_cast<instructions::frm_Save_Instructions*>(&s);
                if (!m) {
                    ADD_FAILURE() << "not the document's dialog: " << s.windowTitle().toStdString();
                    return int(QDialog::Rejected);
                }
                QTest::mouseClick(m->tb_Title, Qt::LeftButton);
                QTest::keyClicks(m->tb_Title, title);
                QTest::mouseClick(m->cmd_Save, Qt::LeftButton);
                return s.result();
            });
            e->action(QStringLiteral("mnuSave"))->trigger();
            QCoreApplication::processEvents();
            EXPECT_EQ(e->documents().Current_Document_ID.size(), 38) << messages().toStdString();
        };
        store(QStringLiteral("B1 Doc"), QStringLiteral("Before the dialog."));

        // File > Print: the database's folder typed, the completer's list
        // looked at, Cancel.
        prompter.onDialog([&](QDialog& p) {
            auto* printers = p.findChild<QComboBox*>(QStringLiteral("printers"));
            auto* name = p.findChild<QLineEdit*>(QStringLiteral("filename"));
            if (!printers || !name) {
                ADD_FAILURE() << "not Qt's printer dialog";
                return int(QDialog::Rejected);
            }
            QApplication::setActiveWindow(&p);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&p));
            printers->setCurrentIndex(
                printers->findText(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)")));
            QTest::mouseClick(name, Qt::LeftButton);
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(name, QFileInfo(isPostgres() ? tempPath() : sqlitePath()).absolutePath() + QLatin1Char('/'),
                             Qt::NoModifier, 30);
            QCompleter* completer = name->completer();
            EXPECT_TRUE(completer && QTest::qWaitFor([&] { return completer->popup()->isVisible(); }, 10000));
            QTest::qWait(200);
            if (completer) QTest::keyClick(completer->popup(), Qt::Key_Escape);
            QTest::keyClick(&p, Qt::Key_Escape);
            return p.result();
        });
        e->action(QStringLiteral("mnuPrint"))->trigger();
        QCoreApplication::processEvents();

        // The colleague's program starts and ends: it is not the last one.
        EXPECT_EQ(colleague(dsn(), {QStringLiteral("open")}), QString());
        if (!isPostgres()) EXPECT_TRUE(QFileInfo::exists(sqlitePath() + QStringLiteral("-wal")));

        e->action(QStringLiteral("mnuNew"))->trigger();
        QCoreApplication::processEvents();
        store(QStringLiteral("B4 Doc"), QStringLiteral("After the dialog."));
        EXPECT_EQ(colleague(dsn(), {QStringLiteral("save"), QStringLiteral("C4 Doc")}), QStringLiteral("saved"));
        EXPECT_EQ(documents(), QStringLiteral("B1 Doc\nB4 Doc\nC4 Doc"));

        e->action(QStringLiteral("mnuClose"))->trigger();
        QCoreApplication::processEvents();
        return int(QDialog::Rejected);
    });
    main->action(QStringLiteral("mnuInst"))->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(shown);
    EXPECT_EQ(owner->select(QStringLiteral("SELECT Title FROM zv.tsl_Documents ORDER BY Title")).rowCount(), 3);

    // This program ends, and with it every connection of its process.
    main->mnuExit_Click();
    main.reset();
    owner.reset();
    EXPECT_EQ(documents(), QStringLiteral("B1 Doc\nB4 Doc\nC4 Doc"));
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
}

TSL_DB_TEST_SUITE(DatabaseFolderTest);
