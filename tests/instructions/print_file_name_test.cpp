// The instruction editor's Print to a PDF file: the chosen name shows
// nothing until the whole file takes it. A long print is watched from
// outside, as another program would see the folder: while it prints no file
// stands under the name (only the hidden part beside it); a program ended
// meanwhile leaves nothing under the name; a print that ends puts the whole
// PDF there at once; and a file another program makes under the name while
// the print runs is kept, the print taking the next free name, said.
//
// The printing program is this test program run again (EditorPrintChild),
// with the file to print to in its environment.
#include "editor_helpers.h"
#include "core/state.h"
#include "instructions/ui/frm_WordProcessor.h"
#include "platform/file_writer.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "printer_dialog_driver.h"
#include "richtext/ui/word_processor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace tsl;
using instructions::frm_WordProcessor;
using namespace instructions::editor_test;

namespace {

const char* kPrintTo = "TSL_CHILD_PRINT_TO";
const char* kMakeAtName = "TSL_CHILD_MAKE_AT_NAME";

// A procedure of some hundred pages: long enough to watch it print.
QString longProcedure() {
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
                                 "{\\footer\\pard Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}\n");
    for (int i = 1; i <= 6000; ++i)
        rtf += QStringLiteral("\\pard Step %1: read the gauge at the point and write the reading down.\\par\n").arg(i);
    return rtf + QLatin1Char('}');
}

QProcess* startPrinting(const QString& pdf, const QString& makeAtName = {}) {
    auto* child = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kPrintTo), pdf);
    if (!makeAtName.isEmpty()) env.insert(QString::fromLatin1(kMakeAtName), makeAtName);
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=EditorPrintChild.*")});
    EXPECT_TRUE(child->waitForStarted(30000));
    return child;
}

// The hidden part the print is painted into, once it holds something.
QString partWithBytes(const QString& folder) {
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden))
        if (f.size() > 0) return f.absoluteFilePath();
    return {};
}

} // namespace

TEST(EditorPrintFileName, NothingStandsUnderTheNameUntilThePrintIsWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // Ended while it prints: nothing under the name, before or after.
    {
        const QString pdf = dir.filePath(QStringLiteral("s5000.pdf"));
        std::unique_ptr<QProcess> child(startPrinting(pdf));
        QElapsedTimer waited;
        waited.start();
        QString part;
        while ((part = partWithBytes(dir.path())).isEmpty() && child->state() == QProcess::Running &&
               waited.elapsed() < 120000) {
            ASSERT_FALSE(QFileInfo::exists(pdf)) << "a file under the name before the print is whole";
            QThread::msleep(2);
        }
        ASSERT_FALSE(part.isEmpty()) << "the print's part was not seen";
        EXPECT_FALSE(QFileInfo::exists(pdf)) << "a file under the name while it prints";
        child->kill();
        child->waitForFinished(30000);
        EXPECT_FALSE(QFileInfo::exists(pdf)) << "a file under the name after the program ended";
        QFile::remove(part);
    }

    // To its end: the name shows the whole PDF, and only then.
    {
        const QString pdf = dir.filePath(QStringLiteral("whole.pdf"));
        std::unique_ptr<QProcess> child(startPrinting(pdf));
        bool seenPart = false;
        QElapsedTimer waited;
        waited.start();
        while (child->state() == QProcess::Running && waited.elapsed() < 240000) {
            if (QFileInfo::exists(pdf)) EXPECT_TRUE(platform::pdfIsWhole(pdf)) << "the name on a part of the print";
            seenPart = seenPart || !partWithBytes(dir.path()).isEmpty();
            child->waitForFinished(2);
        }
        ASSERT_EQ(child->exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(child->exitCode(), 0);
        EXPECT_TRUE(seenPart);
        EXPECT_TRUE(platform::pdfIsWhole(pdf));
        EXPECT_TRUE(pdfWords(pdf).contains(QLatin1String("Step 6000:")));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{QStringLiteral("whole.pdf")}));
    }

    // Another program's file made under the name while it prints: kept, and
    // the print goes beside it, which the printing program says.
    {
        const QString pdf = dir.filePath(QStringLiteral("taken.pdf"));
        std::unique_ptr<QProcess> child(startPrinting(pdf, QStringLiteral("another program's file")));
        ASSERT_TRUE(child->waitForFinished(240000));
        ASSERT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->exitCode(), 0);
        QFile other(pdf);
        ASSERT_TRUE(other.open(QIODevice::ReadOnly));
        EXPECT_EQ(other.readAll(), QByteArray("another program's file"));
        EXPECT_TRUE(platform::pdfIsWhole(dir.filePath(QStringLiteral("taken (2).pdf"))));
    }
}

// The printing program: the long procedure printed through File > Print to
// the file named in its environment, as a user does it. With a text to make
// under the name, another program makes its file there once the print has
// begun (the printer's first page is out); then the editor must say where
// the print went.
TEST(EditorPrintChild, PrintsTheProcedureToAFile) {
    const QString pdf = qEnvironmentVariable(kPrintTo);
    if (pdf.isEmpty()) GTEST_SKIP() << "run by EditorPrintFileName only";
    const QByteArray makeAtName = qgetenv(kMakeAtName);
    core::resetState();
    platform::ScriptedPrompter prompter;
    frm_WordProcessor w;
    w.show();
    w.rtb->setRtfText(longProcedure());
    QStringList offered;
    prompter.onDialog(test::printToPdfFile(pdf, &offered));
    std::atomic<bool> made = false;
    std::thread other;
    if (!makeAtName.isEmpty()) {
        // (The print runs in this thread: the other program is a thread here.)
        other = std::thread([pdf, makeAtName, &made] {
            const QString folder = QFileInfo(pdf).absolutePath();
            for (int i = 0; i < 60000 && partWithBytes(folder).isEmpty(); ++i) QThread::msleep(1);
            QFile f(pdf);
            if (f.open(QIODevice::NewOnly)) made = f.write(makeAtName) == makeAtName.size();
        });
    }
    w.action("mnuPrint")->trigger();
    if (other.joinable()) other.join();
    if (!makeAtName.isEmpty()) {
        EXPECT_TRUE(made);
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text,
                  QStringLiteral("%1 was made by another program after it was chosen and was not replaced. "
                                 "Printed to %2.")
                      .arg(QDir::toNativeSeparators(pdf),
                           QDir::toNativeSeparators(QFileInfo(QFileInfo(pdf).dir().filePath(
                                                                  QFileInfo(pdf).completeBaseName() + " (2).pdf"))
                                                        .absoluteFilePath())));
    } else {
        EXPECT_TRUE(prompter.messages.empty());
    }
    w.rtb->setModified(false);
    w.dropWork();
    if (::testing::Test::HasFailure()) ::_exit(1);
}
