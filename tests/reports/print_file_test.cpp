// Printing to a PDF file through the printer: the printed file's mode, the
// name a job claims when it starts (two writers in one folder), a chosen
// symbolic link and a chosen folder.
#include "report_test_support.h"
#include "real_message_box.h"

#include "reports/report.h"
#include "reports/report_data.h"
#include "reports/report_paint.h"
#include "reports/ui/report_printing.h"
#include "platform/ui/print_dialog.h"

#include "file_size_limit.h"
#include "platform/failure.h"
#include "platform/rowset.h"
#include "qt_print.h"
#include "report_windows_support.h"
#include "platform/ui/prompters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tsl::reports;
using namespace tsl::test;

namespace {

LaidOutReport onePage(const QString& text) {
    class Rows : public RowSource {
    public:
        tsl::platform::RowSet select(const QString&, const QVariantList&) override {
            tsl::platform::RowSet rs(QStringList{QStringLiteral("n")});
            rs.appendRow({1});
            return rs;
        }
        QString viewName(const QString& v) override { return v; }
    } rows;
    const Report r(parseReport(QStringLiteral("TESSALY REPORT 1\n[Report]\nTitle = One page\n[Dataset d]\nSELECT n\n"
                                              "[Detail d]\nData = d\nHeight = 10\nText 0 0 80 5 : %1\n")
                                   .arg(text)
                                   .toUtf8(),
                               QStringLiteral("/tmp/p.rpt")));
    return r.render(rows);
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

// A file as another program makes it: only where nothing of its name is.
bool createdByAnother(const QString& path, const QByteArray& contents) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return false;
    EXPECT_EQ(::write(fd, contents.constData(), size_t(contents.size())), contents.size());
    ::close(fd);
    return true;
}

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The word the printer dialog gives for the printer's file as it is now
// (the dialog asked about it just now).
void agreedAsItIsNow(QPrinter& printer) {
    const QString path = QFileInfo(printer.outputFileName()).absoluteFilePath();
    printerConfirmed(printer, tsl::platform::ReplaceConsent{path, tsl::platform::fileIdentity(path)});
}

// Paints one line on a job's printer.
void paintLine(QPrinter& printer, const QString& text) {
    QPainter p;
    ASSERT_TRUE(p.begin(&printer));
    p.drawText(QPointF(200, 400), text);
    p.end();
}

class PrintToFile : public ::testing::Test {
protected:
    void SetUp() override {
        setProgramPrinter(nullptr);
        umaskBefore_ = ::umask(022);
        printer.setOutputFormat(QPrinter::PdfFormat);
    }
    void TearDown() override { ::umask(umaskBefore_); }
    QString at(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    QPrinter printer{QPrinter::HighResolution};

private:
    mode_t umaskBefore_ = 022;
};

} // namespace

// A new printed file gets the mode the user's umask gives a new file (as
// Save as PDF's does), and a file the user agreed to replace keeps its own.
TEST_F(PrintToFile, APrintedFileHasTheUsersModeAndAReplacedOneKeepsItsOwn) {
    struct Case {
        mode_t umask;
        mode_t expected;
    };
    for (const Case c : {Case{022, 0644}, Case{002, 0664}, Case{077, 0600}}) {
        ::umask(c.umask);
        const QString path = at(QStringLiteral("new-%1.pdf").arg(c.umask, 3, 8, QLatin1Char('0')));
        printer.setOutputFileName(path);
        printReport(onePage(QStringLiteral("new")), printer, 1, false);
        EXPECT_EQ(modeOf(path), c.expected) << "umask " << std::oct << c.umask;
        EXPECT_TRUE(pdfText(path).contains(QLatin1String("new")));

        const QString saved = at(QStringLiteral("saved-%1.pdf").arg(c.umask, 3, 8, QLatin1Char('0')));
        writePdf(onePage(QStringLiteral("saved")), saved);
        EXPECT_EQ(modeOf(saved), modeOf(path)) << "Save as PDF and a print give one mode";
    }
    ::umask(022);

    // Replaced with the user's word (the printer dialog confirmed on it).
    const QString shared = at(QStringLiteral("shared.pdf"));
    ASSERT_TRUE(createdByAnother(shared, "earlier"));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0640), 0);
    printer.setOutputFileName(shared);
    agreedAsItIsNow(printer);
    printReport(onePage(QStringLiteral("replacing")), printer, 1, false);
    EXPECT_EQ(modeOf(shared), mode_t(0640));
    EXPECT_TRUE(pdfText(shared).contains(QLatin1String("replacing")));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("shared (2).pdf"))));
}

// The user's word in the printer dialog covers the file that was there when
// the dialog asked, and only that one: a file another program made under
// the chosen name after the dialog (none was there), or put in the place of
// the one that was, is not replaced; the job takes the next free name and
// the run says so. Two programs printing to one new name at the same moment
// leave two files.
TEST_F(PrintToFile, AFileMadeAfterTheDialogIsNotReplaced) {
    struct Case {
        const char* what;
        bool thereWhenAsked;
    };
    for (const Case c : {Case{"none there when asked", false}, Case{"another put in its place", true}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString same = folder.filePath(QStringLiteral("same.pdf"));
        if (c.thereWhenAsked) ASSERT_TRUE(createdByAnother(same, "asked about"));
        printer.setOutputFileName(same);
        agreedAsItIsNow(printer);
        // Meanwhile another program writes its own file under the name.
        const QString theirs = folder.filePath(QStringLiteral("theirs.part"));
        ASSERT_TRUE(createdByAnother(theirs, "another program"));
        ASSERT_EQ(std::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(same).constData()), 0);

        PrintRun run;
        printReport(onePage(QStringLiteral("mine")), printer, 1, false);
        EXPECT_EQ(contentsOf(same), QByteArray("another program"));
        const QString next = folder.filePath(QStringLiteral("same (2).pdf"));
        EXPECT_TRUE(pdfText(next).contains(QLatin1String("mine")));
        EXPECT_EQ(run.files(), QStringList{QFileInfo(next).absoluteFilePath()});
        EXPECT_EQ(run.said(), QStringLiteral("%1 was made by another program after it was chosen and was not replaced. "
                                             "Printed to %2.")
                                  .arg(QDir::toNativeSeparators(QFileInfo(same).absoluteFilePath()),
                                       QDir::toNativeSeparators(QFileInfo(next).absoluteFilePath())));
        EXPECT_EQ(filesIn(folder.path()), (QStringList{QStringLiteral("same (2).pdf"), QStringLiteral("same.pdf")}));
    }

    // The word covers the file itself: still there, it is replaced.
    QTemporaryDir folder;
    const QString same = folder.filePath(QStringLiteral("same.pdf"));
    ASSERT_TRUE(createdByAnother(same, "asked about"));
    printer.setOutputFileName(same);
    agreedAsItIsNow(printer);
    PrintRun run;
    printReport(onePage(QStringLiteral("replacing")), printer, 1, false);
    EXPECT_TRUE(pdfText(same).contains(QLatin1String("replacing")));
    EXPECT_EQ(filesIn(folder.path()), QStringList{QStringLiteral("same.pdf")});
    EXPECT_EQ(run.said(), QStringLiteral("Printed to %1.").arg(QDir::toNativeSeparators(QFileInfo(same).absoluteFilePath())));
}

// A printed file gets the mode the user's umask gives, read as it is (the
// umask is the process's: it is never set to 0 while it is read); nothing
// stands under its name while it prints.
TEST_F(PrintToFile, APrintedNewFileGetsTheUsersMode) {
    for (const mode_t mask : {mode_t(022), mode_t(027)}) {
        ::umask(mask);
        const QString path = at(QStringLiteral("new-%1.pdf").arg(mask, 3, 8, QLatin1Char('0')));
        printer.setOutputFileName(path);
        {
            PrintJob job(printer);
            EXPECT_FALSE(QFileInfo::exists(path));
            paintLine(printer, QStringLiteral("new"));
            job.done();
        }
        EXPECT_EQ(modeOf(path), mode_t(0666 & ~mask)) << std::oct << mask;
        EXPECT_EQ(::umask(mask), mask) << "the umask is as it was";
    }
    ::umask(022);
}

// The first free name is claimed when a job starts, without a file under it
// (the name shows nothing until the whole file takes it): a second job
// printing into the folder at the same time takes the next, and a file
// another program makes under a claimed name meanwhile is kept, the job's
// file taking the next free name. A job given up leaves nothing.
TEST_F(PrintToFile, TwoWritersInOneFolderNeverTakeOneName) {
    const QString path = at(QStringLiteral("Certificates.pdf"));
    QPrinter other(QPrinter::HighResolution);
    other.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    other.setOutputFileName(path);
    {
        PrintJob first(printer);
        EXPECT_FALSE(QFileInfo::exists(path)) << "nothing under the name while it prints";
        PrintJob second(other);
        EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("Certificates (2).pdf"))));
        // Another program makes its file under the first job's name.
        ASSERT_TRUE(createdByAnother(path, "another program"));
        paintLine(printer, QStringLiteral("job one"));
        paintLine(other, QStringLiteral("job two"));
        second.done();   // the second ends first
        first.done();
    }
    EXPECT_EQ(contentsOf(path), QByteArray("another program"));
    EXPECT_TRUE(pdfText(at(QStringLiteral("Certificates (2).pdf"))).contains(QLatin1String("job two")));
    EXPECT_TRUE(pdfText(at(QStringLiteral("Certificates (3).pdf"))).contains(QLatin1String("job one")));
    EXPECT_EQ(printer.outputFileName(), path);   // the printer as it was set up
    EXPECT_EQ(filesIn(dir.path()), (QStringList{QStringLiteral("Certificates (2).pdf"), QStringLiteral("Certificates (3).pdf"),
                                                QStringLiteral("Certificates.pdf")}));

    // Given up: neither a file under a name nor a part is left, and the name is free again.
    {
        PrintJob given(printer);
    }
    EXPECT_EQ(filesIn(dir.path()).size(), 3) << filesIn(dir.path()).join(QLatin1Char(' ')).toStdString();
    {
        PrintJob again(printer);
        paintLine(printer, QStringLiteral("job four"));
        again.done();
    }
    EXPECT_TRUE(pdfText(at(QStringLiteral("Certificates (4).pdf"))).contains(QLatin1String("job four")));
}

// A symbolic link chosen and agreed to is written through, as Save as PDF
// writes one: the link stays and the file it names is replaced, keeping its
// mode. Not agreed to, it stays as it is and the print takes a free name.
TEST_F(PrintToFile, AChosenLinkIsWrittenThroughAsSaveAsPdfWritesIt) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("real")));
    const QString real = at(QStringLiteral("real/target.pdf"));
    ASSERT_TRUE(createdByAnother(real, "earlier"));
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    const QString link = at(QStringLiteral("link.pdf"));
    ASSERT_TRUE(QFile::link(real, link));

    writePdf(onePage(QStringLiteral("saved")), link);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(pdfText(real).contains(QLatin1String("saved")));
    const mode_t savedMode = modeOf(real);

    printer.setOutputFileName(link);
    agreedAsItIsNow(printer);
    printReport(onePage(QStringLiteral("printed")), printer, 1, false);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(pdfText(real).contains(QLatin1String("printed")));
    EXPECT_EQ(modeOf(real), savedMode);
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("link.pdf")});

    // Without the user's word.
    printReport(onePage(QStringLiteral("again")), printer, 1, false);
    EXPECT_TRUE(pdfText(real).contains(QLatin1String("printed")));
    EXPECT_TRUE(pdfText(at(QStringLiteral("link (2).pdf"))).contains(QLatin1String("again")));
}

// A print cut short (the disk full) leaves the file the user agreed to
// replace as it was, gives back a name it claimed, leaves nothing of its own
// in the folder, and says so, with the disk's cause, rather than that it
// printed.
TEST_F(PrintToFile, APrintCutShortLeavesTheFileThatWasThere) {
    for (const bool there : {true, false}) {
        SCOPED_TRACE(there ? "a file agreed to replace" : "a new name");
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath(QStringLiteral("cut.pdf"));
        if (there) ASSERT_TRUE(createdByAnother(path, "earlier"));
        printer.setOutputFileName(path);
        if (there) agreedAsItIsNow(printer);
        PrintRun run;
        try {
            const tsl::test::FileSizeLimit full(512);
            printReport(onePage(QStringLiteral("cut short")), printer, 1, false);
            ADD_FAILURE() << "a print cut short was taken as printed";
        } catch (const ReportFailure& e) {
            // The disk's own cause, which Qt's engine keeps to itself.
            EXPECT_EQ(e.description(), QStringLiteral("The file %1 cannot be written: the file would be larger than the "
                                                      "system allows")
                                           .arg(path));
        }
        EXPECT_EQ(filesIn(folder.path()), there ? QStringList{QStringLiteral("cut.pdf")} : QStringList());
        if (there) EXPECT_EQ(contentsOf(path), QByteArray("earlier"));
        EXPECT_TRUE(run.files().isEmpty());
        EXPECT_EQ(printer.outputFileName(), path);

        // With room again the same print goes through.
        if (there) agreedAsItIsNow(printer);
        printReport(onePage(QStringLiteral("with room")), printer, 1, false);
        EXPECT_TRUE(pdfText(path).contains(QLatin1String("with room")));
        EXPECT_EQ(filesIn(folder.path()), QStringList{QStringLiteral("cut.pdf")});
    }
}

// A folder chosen as the file to print to is refused with a message; no
// "folder (2)" is made.
TEST_F(PrintToFile, AChosenFolderIsRefusedWithAMessage) {
    const QString folder = at(QStringLiteral("Certificates"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Certificates")));
    for (const bool agreed : {false, true}) {
        printer.setOutputFileName(folder);
        if (agreed) agreedAsItIsNow(printer);
        try {
            printReport(onePage(QStringLiteral("x")), printer, 1, false);
            ADD_FAILURE() << "printed into a folder";
        } catch (const ReportFailure& e) {
            EXPECT_EQ(e.description(), QStringLiteral("%1 is a folder. Choose the name of a file to print to.").arg(folder));
        }
        EXPECT_EQ(filesIn(dir.path()), QStringList());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Certificates")});
        EXPECT_EQ(printer.outputFileName(), folder);
    }
}

namespace {

// Answers the printer dialog's question whether to replace the file, and
// while it is open lets "another program" act on the file.
class QuestionPrompter : public tsl::platform::ScriptedPrompter {
public:
    std::function<void()> whileAsked;
    tsl::platform::MsgAnswer message(const tsl::platform::MessageRequest& r, QWidget* parent) override {
        if (r.text.contains(QLatin1String("already exists")) && whileAsked) whileAsked();
        return ScriptedPrompter::message(r, parent);
    }
};

} // namespace

// Print to a PDF name that is there, through the real printer dialog: its
// question whether to replace the file goes through the prompter, and the
// word covers the file as it was when the question was asked. Another
// program that puts a file of its own under the name, or writes the file
// over, while the question is open keeps its file: the job takes the next
// free name and the run says so. Nothing changed meanwhile, Yes replaces
// the file; No keeps the dialog open and nothing is printed.
TEST_F(PrintToFile, AFileMadeWhileTheReplaceQuestionIsOpenIsKept) {
    struct Case {
        const char* what;
        std::function<void(const QString& same, const QString& folder)> meanwhile;
        bool kept;
    };
    const Case cases[] = {
        {"another file put in its place",
         [](const QString& same, const QString& folder) {
             const QString theirs = QDir(folder).filePath(QStringLiteral("theirs.part"));
             ASSERT_TRUE(createdByAnother(theirs, "another program"));
             ASSERT_EQ(std::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(same).constData()), 0);
         },
         true},
        {"the file written over in place",
         [](const QString& same, const QString&) {
             QFile f(same);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write("another program");
         },
         true},
        {"nothing changed", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString same = QFileInfo(folder.filePath(QStringLiteral("same.pdf"))).absoluteFilePath();
        ASSERT_TRUE(createdByAnother(same, "asked about"));
        QuestionPrompter prompter;
        prompter.whileAsked = [&] {
            if (c.meanwhile) c.meanwhile(same, folder.path());
        };
        // Qt's own question, were it asked, is answered the same way (and
        // is a fault: no test could answer it).
        tsl::test::ModalAnswer watch(&tsl::test::ModalAnswer::messageBox, [](QWidget& w) {
            auto& box = static_cast<QMessageBox&>(w);
            if (QAbstractButton* yes = box.button(QMessageBox::Yes)) yes->click();
            else box.reject();
        });
        watch.shown = [&](QWidget& w) {
            ADD_FAILURE() << "Qt's own question: " << static_cast<QMessageBox&>(w).text().toStdString();
            if (c.meanwhile) c.meanwhile(same, folder.path());
        };
        QStringList offered;
        prompter.answer(tsl::platform::MsgAnswer::Yes);
        prompter.onDialog(printToPdfFile(same, &offered));
        ASSERT_TRUE(showPrinterDialog(printer, nullptr));
        watch.stop();
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text,
                  QDir::toNativeSeparators(same) + QStringLiteral(" already exists.\r\nDo you want to replace it?"));
        EXPECT_EQ(prompter.messages[0].buttons, tsl::platform::MsgButtons::YesNo);
        EXPECT_EQ(printer.outputFileName(), same);

        PrintRun run;
        printReport(onePage(QStringLiteral("mine")), printer, 1, false);
        const QString next = QFileInfo(folder.filePath(QStringLiteral("same (2).pdf"))).absoluteFilePath();
        if (c.kept) {
            EXPECT_EQ(contentsOf(same), QByteArray("another program"));
            EXPECT_TRUE(pdfText(next).contains(QLatin1String("mine")));
            EXPECT_EQ(run.said(), QStringLiteral("%1 was made by another program after it was chosen and was not "
                                                 "replaced. Printed to %2.")
                                      .arg(QDir::toNativeSeparators(same), QDir::toNativeSeparators(next)));
        } else {
            EXPECT_TRUE(pdfText(same).contains(QLatin1String("mine")));
            EXPECT_FALSE(QFileInfo::exists(next));
        }
    }

    // No: the dialog stays (here: closed by its driver afterwards), the
    // file as it was, nothing printed.
    QTemporaryDir folder;
    const QString same = QFileInfo(folder.filePath(QStringLiteral("same.pdf"))).absoluteFilePath();
    ASSERT_TRUE(createdByAnother(same, "asked about"));
    tsl::platform::ScriptedPrompter prompter;
    prompter.answer(tsl::platform::MsgAnswer::No);
    QStringList offered;
    bool stayed = false;
    prompter.onDialog([&](QDialog& d) {
        const int result = printToPdfFile(same, &offered)(d);
        stayed = d.isVisible() && result != QDialog::Accepted;
        d.reject();
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(showPrinterDialog(printer, nullptr));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(contentsOf(same), QByteArray("asked about"));
}

// A file to print to named without ".pdf" takes it as Print is pressed in
// the real printer dialog: the name box shows it, the file of the full name
// is asked about by that name (No: the dialog stays), and the print writes
// that file; nothing of the bare name is made.
TEST_F(PrintToFile, ANameWithoutItsSuffixTakesIt) {
    const QString bare = at(QStringLiteral("certificate"));
    const QString pdf = QFileInfo(at(QStringLiteral("certificate.pdf"))).absoluteFilePath();
    ASSERT_TRUE(createdByAnother(pdf, "earlier"));
    QStringList offered;
    {
        tsl::platform::ScriptedPrompter prompter;
        prompter.answer(tsl::platform::MsgAnswer::No);
        QString shown;
        bool stayed = false;
        prompter.onDialog([&](QDialog& d) {
            const int result = printToPdfFile(bare, &offered)(d);
            shown = d.findChild<QLineEdit*>(QStringLiteral("filename"))->text();
            stayed = d.isVisible() && result != QDialog::Accepted;
            d.reject();
            return int(QDialog::Rejected);
        });
        EXPECT_FALSE(showPrinterDialog(printer, nullptr));
        EXPECT_TRUE(stayed);
        EXPECT_EQ(shown, pdf);
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, pdf + QStringLiteral(" already exists.\r\nDo you want to replace it?"));
        EXPECT_EQ(contentsOf(pdf), QByteArray("earlier"));
    }
    tsl::platform::ScriptedPrompter prompter;
    prompter.answer(tsl::platform::MsgAnswer::Yes);
    prompter.onDialog(printToPdfFile(bare, &offered));
    ASSERT_TRUE(showPrinterDialog(printer, nullptr));
    EXPECT_EQ(printer.outputFileName(), pdf);
    PrintRun run;
    printReport(onePage(QStringLiteral("mine")), printer, 1, false);
    EXPECT_TRUE(pdfText(pdf).contains(QLatin1String("mine")));
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("certificate.pdf")});
}

// Qt's PDF engine takes no notice of a write that fails: a print cut short,
// or one that lost a part in the middle (a write refused and the ones after
// it taken, as on a disk that filled up and then had room again), may still
// end with the engine's trailer. Neither is whole, and neither takes the
// place of the file that was there; the whole print does.
TEST_F(PrintToFile, APrintThatLostAPartIsNotWhole) {
    const QString printed = at(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(printed);
    printReport(onePage(QStringLiteral("a page of text")), printer, 1, false);
    const QByteArray whole = contentsOf(printed);
    ASSERT_TRUE(tsl::platform::pdfIsWhole(printed));
    const qsizetype middle = whole.size() / 2;
    struct Case {
        const char* what;
        QByteArray bytes;
        bool whole;
    };
    const Case cases[] = {
        {"cut short", whole.left(whole.size() - 40), false},
        {"cut short before its trailer", whole.left(whole.lastIndexOf("trailer")), false},
        {"a part lost in the middle", whole.left(middle) + whole.mid(middle + 64), false},
        {"its table alone", whole.mid(whole.lastIndexOf("xref")), false},
        {"no PDF", QByteArray("plain text, long enough to be looked at as a file\n%%EOF\n"), false},
        {"an entry that points before the file", [&] {
             QByteArray b = whole;
             const qsizetype entry = b.indexOf(" 00000 n", b.lastIndexOf("\nxref")) - 10;
             return b.replace(entry, 10, "-000000001");
         }(),
         false},
        {"whole", whole, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString kept = at(QStringLiteral("kept.pdf"));
        {
            QFile f(kept);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("earlier");
        }
        tsl::platform::FileWriter file(kept);
        const QString temp = file.open();
        ASSERT_FALSE(temp.isEmpty()) << file.cause().toStdString();
        {
            QFile f(temp);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        }
        EXPECT_EQ(tsl::platform::pdfIsWhole(temp), c.whole);
        EXPECT_EQ(file.commit(tsl::platform::FileWriter::Check::WholePdf), c.whole);
        EXPECT_EQ(contentsOf(kept), c.whole ? whole : QByteArray("earlier"));
        if (!c.whole) {
            EXPECT_EQ(file.cause(), QStringLiteral("the printer did not write all of it (the disk may be full)"));
        }
    }
}
