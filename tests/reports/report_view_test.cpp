// The report viewer: paging by its buttons and keys, its two zooms, and its
// print and PDF commands, on a report laid out from rows of a test's own.
#include "report_test_support.h"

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

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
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
        QTest::mouseClick(v.cmd_SavePdf, Qt::LeftButton);
    }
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
