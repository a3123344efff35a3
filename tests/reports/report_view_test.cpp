// The report viewer: paging by its buttons and keys, its two zooms, and its
// print and PDF commands, on a report laid out from rows of a test's own.
#include "report_test_support.h"
#include "real_message_box.h"

#include "reports/report.h"
#include "reports/report_data.h"
#include "reports/report_paint.h"
#include "reports/ui/report_printing.h"
#include "reports/ui/report_progress.h"
#include "reports/ui/report_view.h"

#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "platform/rowset.h"
#include "qt_print.h"
#include "report_windows_support.h"
#include "dialog_check.h"
#include "file_size_limit.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <utility>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace tsl::reports;
using namespace tsl::test;

namespace {

LaidOutReport fourPages() {
    const Report r(parseReport("TESSALY REPORT 1\n[Report]\nTitle = Tall rows\n[Dataset d]\nSELECT n\n"
                               "[PageFooter]\nHeight = 6\nText 0 0 60 5 : Page {PageNumber} of {PageCount}\n"
                               "[Detail d]\nData = d\nHeight = 40\nText 0 0 60 5 : n={n}\n",
                               QStringLiteral("/tmp/v.rpt")));
    CountingSource src(20);   // 20 rows of 40 mm: five a page
    return r.render(src);
}

} // namespace

TEST(ReportView, PagingAndZoom) {
    ReportView v;
    v.resize(800, 500);
    v.show();
    EXPECT_FALSE(v.cmd_Print->isEnabled());
    v.setReport(fourPages());
    ASSERT_EQ(v.pageCount(), 4);
    EXPECT_EQ(v.currentPage(), 0);
    EXPECT_FALSE(v.cmd_Previous->isEnabled());
    QTest::mouseClick(v.cmd_Next, Qt::LeftButton);
    EXPECT_EQ(v.currentPage(), 1);
    EXPECT_EQ(v.sp_Page->value(), 2);
    QTest::keyClick(&v, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(v.currentPage(), 3);
    EXPECT_FALSE(v.cmd_Next->isEnabled());
    QTest::keyClick(&v, Qt::Key_PageUp);
    EXPECT_EQ(v.currentPage(), 2);
    QTest::mouseClick(v.cmd_First, Qt::LeftButton);
    EXPECT_EQ(v.currentPage(), 0);
    EXPECT_TRUE(v.report()->pageText(0).contains(QLatin1String("Page 1 of 4")));

    // In a wide window the whole page is narrower than the page's width fitted.
    v.setZoom(2);
    const int whole = v.shownPageImage().width();
    QTest::mouseClick(v.cmd_FitWidth, Qt::LeftButton);
    EXPECT_EQ(v.zoom(), 1);
    EXPECT_TRUE(v.cmd_FitWidth->isChecked());
    const int fitted = v.shownPageImage().width();
    EXPECT_GT(fitted, whole);
    EXPECT_LE(fitted, 800);

    v.clear();
    EXPECT_EQ(v.currentPage(), -1);
    EXPECT_FALSE(v.cmd_SavePdf->isEnabled());
}

TEST(ReportView, PrintAndSaveAsPdf) {
    QTemporaryDir dir;
    tsl::platform::ScriptedPrompter prompter;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    setProgramPrinter(&printer);
    ReportView v;
    v.resize(600, 700);
    v.setReport(fourPages());

    prompter.onDialog([](QDialog&) { return int(QDialog::Rejected); });
    v.printReport();
    EXPECT_FALSE(QFileInfo::exists(printer.outputFileName()));
    prompter.onDialog([](QDialog&) { return int(QDialog::Accepted); });
    QTest::mouseClick(v.cmd_Print, Qt::LeftButton);
    EXPECT_EQ(pdfText(printer.outputFileName()).count(QLatin1Char('\f')), 4);
    setProgramPrinter(nullptr);

    prompter.file(dir.filePath(QStringLiteral("saved")));
    QTest::mouseClick(v.cmd_SavePdf, Qt::LeftButton);
    ASSERT_EQ(prompter.fileRequests.size(), 1u);
    EXPECT_EQ(prompter.fileRequests[0].defaultName, QStringLiteral("Tall rows.pdf"));
    const QString text = pdfText(dir.filePath(QStringLiteral("saved.pdf")));
    EXPECT_TRUE(text.contains(QLatin1String("Page 4 of 4")));
    EXPECT_TRUE(text.contains(QLatin1String("n=20")));
    EXPECT_TRUE(pdfInfo(dir.filePath(QStringLiteral("saved.pdf"))).contains(QLatin1String("Title:           Tall rows")));
}

namespace {

// Answers the file chooser as a user does: in the program's own chooser
// (the dialog the real prompter shows), types the name and clicks Save.
// The chooser's own question whether to replace a file, were it asked,
// would be about the name as typed, not about the file written: it is
// noted and answered Yes, as a user would. Messages are answered from the
// script; with TESSALY_GRAB_DIR set they are saved as pictures there.
class TypingPrompter : public tsl::platform::ScriptedPrompter {
public:
    std::deque<QString> typed;
    QStringList choosersQuestions;
    QString shotName;   // the picture of the next message, when set

    QString saveFileName(const tsl::platform::FileRequest& r, QWidget* parent) override {
        fileRequests.push_back(r);
        if (typed.empty()) return {};
        const QString name = typed.front();
        typed.pop_front();
        auto dialog = tsl::platform::fileDialog(r, parent, true);
        dialog->show();
        // Laid out where the clicks land.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // The chooser's own question, were it asked: Yes, until it closes.
        tsl::test::ModalAnswer watch(&tsl::test::ModalAnswer::messageBox, [](QWidget& w) {
            auto& box = static_cast<QMessageBox&>(w);
            if (QAbstractButton* yes = box.button(QMessageBox::Yes)) yes->click();
            else box.reject();
        });
        watch.shown = [this](QWidget& w) { choosersQuestions << static_cast<QMessageBox&>(w).text(); };
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit) {
            ADD_FAILURE() << "not Qt's own file dialog";
            return {};
        }
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, name);
        // The completions the chooser offers for the name typed are put
        // away (Escape), as a click beside them only closes them; then its
        // Save button.
        if (QCompleter* c = edit->completer(); c && c->popup() && c->popup()->isVisible())
            QTest::keyClick(c->popup(), Qt::Key_Escape);
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
        if (!save) {
            ADD_FAILURE() << "the chooser has no Save button";
            return {};
        }
        QTest::mouseClick(save, Qt::LeftButton);
        watch.stop();
        return dialog->result() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
    }

    std::function<void()> whileAsked;   // what another program does meanwhile

    tsl::platform::MsgAnswer message(const tsl::platform::MessageRequest& r, QWidget* parent) override {
        if (!shotName.isEmpty()) grabMessage(r, std::exchange(shotName, QString()), kLanguages[0]);
        if (whileAsked) std::exchange(whileAsked, {})();
        return ScriptedPrompter::message(r, parent);
    }
};

// A view of four pages to save, and "report.pdf" in its folder holding `earlier`.
struct SavingView {
    explicit SavingView(const QByteArray& earlier) {
        QFile f(report);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(earlier);
        v.resize(600, 700);
        v.show();
        v.setReport(fourPages());
    }
    QTemporaryDir dir;
    const QDir folder{dir.path()};
    const QString report = folder.filePath(QStringLiteral("report.pdf"));
    ReportView v;
};

// The files of a folder (links aside) and their checksums.
std::map<std::string, std::string> contentsIn(const QDir& folder) {
    std::map<std::string, std::string> out;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name)) {
        QFile f(folder.filePath(name));
        out[name.toStdString()] = f.open(QIODevice::ReadOnly)
                                      ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex().toStdString()
                                      : std::string("(unreadable)");
    }
    return out;
}

} // namespace

// Save as PDF asks about the file it will write, and only about that one:
// the name typed without ".pdf" is asked about with it ("report" with a
// "report.pdf" there), once, through the program's question; a link is
// asked about by the file it leads to; No, or a refusal, opens the chooser
// again on the name, and nothing is written. A database's file is refused by
// its name, never asked about; the database's name typed is no question at
// all, as the PDF goes beside it under its own name. No file but the one
// agreed to, or the new one, changes.
TEST(ReportView, SaveAsPdfAsksAboutTheFileItWrites) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(QStringLiteral("report.pdf"), "earlier report");
    ASSERT_TRUE(folder.mkdir(QStringLiteral("real")));
    write(QStringLiteral("real/target.pdf"), "earlier target");
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("real/target.pdf")), folder.filePath(QStringLiteral("link.pdf"))));
    // Another program's databases: one by its own name, one under a PDF's.
    QByteArray database("SQLite format 3", 16);
    database.append(4080, '\0');
    write(QStringLiteral("colleague.db"), database);
    write(QStringLiteral("results.pdf"), database);

    ReportView v;
    v.resize(600, 700);
    v.show();
    v.setReport(fourPages());
    using tsl::platform::MsgAnswer;
    struct Case {
        const char* typed;
        std::vector<MsgAnswer> answers;
        const char* asked;     // the file the question names, or none asked
        const char* refused;   // the file the refusal names
        const char* written;   // the file that holds the PDF now
        const char* saidAs;    // the name the view says it saved as
        const char* shot;      // a picture of the message, to be looked at
    };
    const Case cases[] = {
        {"report", {MsgAnswer::No}, "report.pdf", nullptr, nullptr, nullptr, "save-as-pdf-replace-question"},
        {"report", {MsgAnswer::Yes}, "report.pdf", nullptr, "report.pdf", "report.pdf", nullptr},
        {"report.pdf", {MsgAnswer::Yes}, "report.pdf", nullptr, "report.pdf", "report.pdf", nullptr},
        {"link", {MsgAnswer::Yes}, "real/target.pdf", nullptr, "real/target.pdf", "link.pdf", nullptr},
        {"colleague.db", {}, nullptr, nullptr, "colleague.db.pdf", "colleague.db.pdf", nullptr},
        {"results", {}, nullptr, "results.pdf", nullptr, nullptr, "save-as-pdf-database-refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = folder.filePath(QString::fromLatin1(c.typed));
        const QDir real(folder.filePath(QStringLiteral("real")));
        auto before = contentsIn(folder);
        before["real/target.pdf"] = contentsIn(real)["target.pdf"];
        TypingPrompter prompter;
        prompter.typed.push_back(typed);
        for (const MsgAnswer a : c.answers) prompter.answer(a);
        if (c.shot) prompter.shotName = QString::fromLatin1(c.shot);
        QTest::mouseClick(v.cmd_SavePdf, Qt::LeftButton);

        EXPECT_TRUE(prompter.choosersQuestions.isEmpty()) << prompter.choosersQuestions.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(prompter.exhausted());
        QStringList said;
        for (const auto& m : prompter.messages) said << m.text;
        if (c.asked) {
            EXPECT_EQ(said, QStringList{QDir::toNativeSeparators(folder.filePath(QString::fromLatin1(c.asked))) +
                                        QStringLiteral(" already exists.\r\nDo you want to replace it?")});
        } else if (c.refused) {
            EXPECT_EQ(said, QStringList{QStringLiteral("%1 belongs to a database (an SQLite database, or the -wal, -shm or "
                                                       "-journal file beside one): writing over it would destroy what the "
                                                       "database keeps. Choose another name.")
                                            .arg(QDir::toNativeSeparators(folder.filePath(QString::fromLatin1(c.refused))))});
        } else {
            EXPECT_TRUE(said.isEmpty()) << said.join(QLatin1Char('|')).toStdString();
        }
        // No, or a refusal: the chooser again, on the name with its suffix.
        if (!c.written) {
            ASSERT_EQ(prompter.fileRequests.size(), 2u);
            const QString offered = QDir(prompter.fileRequests[1].directory).filePath(prompter.fileRequests[1].defaultName);
            EXPECT_EQ(offered, typed.endsWith(QLatin1String(".pdf")) ? typed : typed + QStringLiteral(".pdf"));
        }
        auto after = contentsIn(folder);
        after["real/target.pdf"] = contentsIn(real)["target.pdf"];
        if (c.written) {
            const QString written = QString::fromLatin1(c.written);
            EXPECT_TRUE(pdfText(folder.filePath(written)).contains(QLatin1String("Page 4 of 4")));
            before.erase(written.toStdString());
            after.erase(written.toStdString());
            EXPECT_EQ(v.lbl_Status->text(),
                      QStringLiteral("Saved as %1.").arg(QDir::toNativeSeparators(folder.filePath(QString::fromLatin1(c.saidAs)))));
        }
        EXPECT_EQ(after, before);
    }
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("link.pdf"))).isSymLink());
}

// The word given to replace a file covers that file as it was when the
// question was asked: another program that puts a file of its own under the
// name meanwhile keeps it, the PDF goes to the next free name, and the view
// says both.
TEST(ReportView, SaveAsPdfKeepsAFileMadeWhileTheQuestionIsOpen) {
    SavingView saving("asked about");
    const QDir& folder = saving.folder;
    const QString& report = saving.report;
    ReportView& v = saving.v;
    TypingPrompter prompter;
    prompter.typed.push_back(folder.filePath(QStringLiteral("report")));
    prompter.answer(tsl::platform::MsgAnswer::Yes);
    prompter.whileAsked = [&] {
        const QString theirs = folder.filePath(QStringLiteral("theirs.part"));
        QFile f(theirs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("another program");
        f.close();
        ASSERT_TRUE(QFile::remove(report));
        ASSERT_TRUE(QFile::rename(theirs, report));
    };
    QTest::mouseClick(v.cmd_SavePdf, Qt::LeftButton);
    ASSERT_EQ(prompter.messages.size(), 1u);
    QFile kept(report);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("another program"));
    const QString next = folder.filePath(QStringLiteral("report (2).pdf"));
    EXPECT_TRUE(pdfText(next).contains(QLatin1String("Page 4 of 4")));
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), (QStringList{QStringLiteral("report (2).pdf"), QStringLiteral("report.pdf")}));
    EXPECT_EQ(v.lbl_Status->text(), QStringLiteral("%1 was made by another program after it was chosen and was not replaced. "
                                                   "Saved as %2.")
                                         .arg(QDir::toNativeSeparators(report), QDir::toNativeSeparators(next)));
}

namespace {

// A report of `pages` pages, each with one text.
LaidOutReport manyPages(int pages) {
    const Report r(parseReport("TESSALY REPORT 1\n[Report]\nTitle = Long list\n[Dataset d]\nSELECT n\n"
                               "[PageFooter]\nHeight = 6\nText 0 0 60 5 : Page {PageNumber} of {PageCount}\n"
                               "[Detail d]\nData = d\nHeight = 40\nText 0 0 60 5 : n={n}\n",
                               QStringLiteral("/tmp/v.rpt")));
    CountingSource src(pages * 6);   // six rows a page
    return r.render(src);
}

// Watches for the window of a long print or save while it runs: notes its
// caption and the pages its bar counts, and presses its Cancel when asked.
struct ProgressWatch {
    bool cancel = false;
    QString caption;
    int maximum = 0;
    int seenValue = -1;
    QTimer timer;
    ProgressWatch() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            runs::RunProgress* w = runs::RunGuard::shown();
            if (!w || !w->isVisible()) return;
            caption = w->windowTitle();
            maximum = w->bar_Pages->maximum();
            if (w->bar_Pages->isVisible()) seenValue = std::max(seenValue, w->bar_Pages->value());
            if (cancel && w->cmd_Cancel->isEnabled()) QTest::mouseClick(w->cmd_Cancel, Qt::LeftButton);
        });
        timer.start(0);
    }
};

QStringList filesIn(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class ReportViewOutput : public ::testing::Test {
protected:
    void SetUp() override { runs::RunGuard::setShowAfterMs(0); }
    void TearDown() override {
        runs::RunGuard::setShowAfterMs(-1);
        setProgramPrinter(nullptr);
    }
};

} // namespace

// A long PDF is written with the window of its progress, the pages counted;
// its Cancel stops it and leaves no file: neither the PDF, nor a part of it,
// and an earlier file of that name as it was. The view says what became of
// it.
TEST_F(ReportViewOutput, ALongSaveShowsItsProgressAndCancelLeavesNoFile) {
    QTemporaryDir dir;
    tsl::platform::ScriptedPrompter prompter;
    ReportView v;
    v.resize(600, 700);
    v.show();
    v.setReport(manyPages(3000));
    const int pages = v.pageCount();
    ASSERT_GT(pages, 2000);
    const QString path = dir.filePath(QStringLiteral("list.pdf"));

    {
        ProgressWatch watch;
        watch.cancel = true;
        prompter.file(path);
        QTest::mouseClick(v.cmd_SavePdf, Qt::LeftButton);
        EXPECT_EQ(watch.caption, QStringLiteral("Saving as PDF..."));
        EXPECT_EQ(watch.maximum, pages);
    }
    EXPECT_TRUE(filesIn(dir).isEmpty()) << filesIn(dir).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(v.lbl_Status->isVisible());
    EXPECT_EQ(v.lbl_Status->text(), QStringLiteral("Saving was cancelled."));

    // An earlier file stays as it was when the save is cancelled.
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    {
        ProgressWatch watch;
        watch.cancel = true;
        prompter.file(path);
        prompter.answer(tsl::platform::MsgAnswer::Yes);   // to replace it
        QTest::mouseClick(v.cmd_SavePdf, Qt::LeftButton);
    }
    EXPECT_TRUE(prompter.exhausted());
    EXPECT_EQ(filesIn(dir), QStringList{QStringLiteral("list.pdf")});
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
    }

    // Let run, it is written whole, and the view says where.
    {
        ProgressWatch watch;
        prompter.file(path);
        prompter.answer(tsl::platform::MsgAnswer::Yes);
        QTest::mouseClick(v.cmd_SavePdf, Qt::LeftButton);
        EXPECT_GT(watch.seenValue, 0);
    }
    EXPECT_EQ(filesIn(dir), QStringList{QStringLiteral("list.pdf")});
    const QString text = pdfText(path);
    EXPECT_EQ(text.count(QLatin1Char('\f')), pages);
    EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %1").arg(pages)));
    EXPECT_EQ(v.lbl_Status->text(), QStringLiteral("Saved as %1.").arg(QFileInfo(path).absoluteFilePath()));
    EXPECT_TRUE(prompter.errorWindows.isEmpty());
}

// Printing a long report to a file shows the same window; Cancel leaves no
// file behind, and a print let run says where it went.
TEST_F(ReportViewOutput, ALongPrintShowsItsProgressAndCancelLeavesNoFile) {
    QTemporaryDir dir;
    tsl::platform::ScriptedPrompter prompter;
    QPrinter& printer = programPrinter();
    const QPrinter::OutputFormat formatBefore = printer.outputFormat();
    const QString fileBefore = printer.outputFileName();
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = dir.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(path);
    ReportView v;
    v.resize(600, 700);
    v.show();
    v.setReport(manyPages(3000));
    const int pages = v.pageCount();
    ASSERT_GT(pages, 2000);
    {
        ProgressWatch watch;
        watch.cancel = true;
        prompter.onDialog([](QDialog&) { return int(QDialog::Accepted); });
        QTest::mouseClick(v.cmd_Print, Qt::LeftButton);
        EXPECT_EQ(watch.caption, QStringLiteral("Printing..."));
        EXPECT_EQ(watch.maximum, pages);
    }
    EXPECT_TRUE(filesIn(dir).isEmpty()) << filesIn(dir).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(v.lbl_Status->text(), QStringLiteral("Printing was cancelled."));
    EXPECT_EQ(printer.outputFileName(), path);   // the printer as it was set up
    {
        ProgressWatch watch;
        prompter.onDialog([](QDialog&) { return int(QDialog::Accepted); });
        QTest::mouseClick(v.cmd_Print, Qt::LeftButton);
    }
    EXPECT_EQ(filesIn(dir), QStringList{QStringLiteral("printed.pdf")});
    EXPECT_EQ(pdfText(path).count(QLatin1Char('\f')), pages);
    EXPECT_EQ(v.lbl_Status->text(), QStringLiteral("Printed to %1.").arg(QFileInfo(path).absoluteFilePath()));
    EXPECT_TRUE(prompter.errorWindows.isEmpty());
    printer.setOutputFileName(fileBefore);
    printer.setOutputFormat(formatBefore);
}

namespace {

// A report view in a window of its own, the active one, printing to a PDF
// file of a test folder through the program's printer; every print shows
// its progress window at once, as on a busy machine.
struct PrintingWindow {
    QTemporaryDir dir;
    tsl::platform::ScriptedPrompter prompter;
    QPrinter printer{QPrinter::HighResolution};
    QWidget window;
    ReportView* view = nullptr;
    explicit PrintingWindow(LaidOutReport report) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
        setProgramPrinter(&printer);
        runs::RunGuard::setShowAfterMs(0);
        view = new ReportView(&window);
        view->resize(700, 600);
        window.resize(700, 600);
        showActive(window);
        view->setReport(std::move(report));
    }
    ~PrintingWindow() {
        runs::RunGuard::setShowAfterMs(-1);
        setProgramPrinter(nullptr);
    }
};

} // namespace

// Print and Save as PDF are reached by the keyboard: Tab reaches them, each
// has its Alt letter, and Ctrl+P prints from wherever the focus is in the
// view's window. Every print here shows its progress window, as any print
// does on a busy machine; the window's shortcuts reach it only once that
// window has gone and the view's window is the active one again, so each
// next key waits for the print to end, as a user does.
TEST(ReportView, PrintAndSaveAreReachedByTheKeyboard) {
    PrintingWindow pw(fourPages());
    QTemporaryDir& dir = pw.dir;
    tsl::platform::ScriptedPrompter& prompter = pw.prompter;
    QPrinter& printer = pw.printer;
    QWidget& window = pw.window;
    ReportView* v = pw.view;
    v->setFocus();

    // Tab walks to both.
    QSet<QWidget*> reached;
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    EXPECT_TRUE(reached.contains(v->cmd_Print));
    EXPECT_TRUE(reached.contains(v->cmd_SavePdf));

    int dialogs = 0;
    auto accept = [&](QDialog&) {
        ++dialogs;
        return int(QDialog::Accepted);
    };
    // The window the user works in once the print has ended: the next keys
    // wait for it, as a user waits for the print.
    auto printed = [&](int count) {
        return QTest::qWaitFor([&] { return dialogs == count && QApplication::activeWindow() == &window; }, 2000);
    };
    // Alt+R prints, Ctrl+P prints, from the view and from the page box.
    prompter.onDialog(accept);
    // (An Alt letter clicks its button as the eye can follow: a moment later.)
    QTest::keyClick(&window, Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(printed(1)) << dialogs;
    prompter.onDialog(accept);
    v->setFocus();
    QTest::keyClick(v, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(printed(2)) << dialogs;
    prompter.onDialog(accept);
    v->sp_Page->setFocus();
    QTest::keyClick(v->sp_Page, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(printed(3)) << dialogs;
    EXPECT_EQ(pdfText(printer.outputFileName()).count(QLatin1Char('\f')), 4);
    // Alt+D saves as PDF.
    prompter.file(dir.filePath(QStringLiteral("saved.pdf")));
    QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
    for (int i = 0; i < 100 && prompter.fileRequests.empty(); ++i) QTest::qWait(10);
    ASSERT_EQ(prompter.fileRequests.size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("saved.pdf"))));
}

// A print long enough for its progress window to take the keys: once it has
// gone, the window the user printed from has them again, so that Ctrl+P
// prints once more without a click.
TEST(ReportView, TheWindowPrintedFromTakesTheKeysAgainAfterTheProgressWindow) {
    PrintingWindow pw(manyPages(3000));
    tsl::platform::ScriptedPrompter& prompter = pw.prompter;
    QWidget& window = pw.window;
    ReportView* v = pw.view;
    int dialogs = 0;
    bool progressActive = false;
    prompter.onDialog([&](QDialog&) {
        ++dialogs;
        return int(QDialog::Accepted);
    });
    // The progress window is active while it shows (its Cancel takes Esc).
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* shown = runs::RunGuard::shown(); shown && QApplication::activeWindow() == shown) progressActive = true;
    });
    watch.start(5);
    v->setFocus();
    QTest::keyClick(v, Qt::Key_P, Qt::ControlModifier);
    const auto printed = [&] { return v->lbl_Status->text().startsWith(QLatin1String("Printed to ")); };
    ASSERT_TRUE(QTest::qWaitFor(printed, 20000)) << v->lbl_Status->text().toStdString();
    watch.stop();
    ASSERT_EQ(dialogs, 1);
    EXPECT_TRUE(progressActive);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 2000))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "no window");
    prompter.onDialog([&](QDialog&) {
        ++dialogs;
        return int(QDialog::Accepted);
    });
    v->lbl_Status->clear();
    QTest::keyClick(v, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor(printed, 20000)) << v->lbl_Status->text().toStdString();
    EXPECT_EQ(dialogs, 2);
}

// Save as PDF over a file on a full disk (a file-size limit), the name typed
// into the real chooser: the file stays whole, nothing of the PDF is left
// beside it, and the failure names the file and the cause; with room the
// same save replaces it.
TEST(ReportView, SaveAsPdfOnAFullDiskLeavesTheFileThatWasThere) {
    SavingView saving("earlier report");
    const QDir& folder = saving.folder;
    const QString& report = saving.report;
    ReportView& v = saving.v;
    {
        TypingPrompter prompter;
        prompter.typed.push_back(folder.filePath(QStringLiteral("report")));
        prompter.answer(tsl::platform::MsgAnswer::Yes);
        {
            const tsl::test::FileSizeLimit full(512);
            QTest::mouseClick(v.cmd_SavePdf, Qt::LeftButton);
        }
        // Said as a message, not as an error of the program, and the line
        // under the page says so.
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join('|').toStdString();
        ASSERT_EQ(prompter.messages.size(), 2u);   // the question, then the failure
        EXPECT_EQ(prompter.messages[1].text,
                  QStringLiteral("The file %1 cannot be written: the file would be larger than the system allows").arg(report));
        EXPECT_EQ(v.lbl_Status->text(), QStringLiteral("Saving failed."));
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.pdf")});
        QFile f(report);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("earlier report"));
    }
    TypingPrompter prompter;
    prompter.typed.push_back(folder.filePath(QStringLiteral("report")));
    prompter.answer(tsl::platform::MsgAnswer::Yes);
    QTest::mouseClick(v.cmd_SavePdf, Qt::LeftButton);
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(pdfText(report).contains(QLatin1String("Page 4 of 4")));
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.pdf")});
}
