#include "reports/ui/report_runs.h"

#include "reports/report.h"
#include "reports/runner.h"
#include "reports/ui/report_printing.h"
#include "reports/ui/report_progress.h"
#include "reports/ui/report_view.h"
#include "reports/ui/run_support.h"

#include "core/errors.h"
#include "core/lookups.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/prompter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>

namespace tsl::reports {

namespace runs {

void Hourglass::on() {
    if (on_ || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    on_ = true;
}

void Hourglass::off() {
    if (!on_) return;
    QApplication::restoreOverrideCursor();
    on_ = false;
}

void yield() { QCoreApplication::processEvents(); }

void notice(const QString& text, QWidget* owner) {
    platform::MessageRequest r;
    r.text = text;
    r.title = core::Translate(QStringLiteral("Notice"));
    r.icon = platform::MsgIcon::Exclamation;
    r.buttons = platform::MsgButtons::OK;
    platform::prompter().message(r, owner);
}

LaidOutReport renderForSession(const Report& report, QWidget* owner) {
    const QString name = QFileInfo(report.path()).fileName();
    // The shipped reports' titles are in the language file.
    const QString title = report.definition().title.isEmpty()
                              ? name
                              : core::Translate(report.definition().title) + QStringLiteral(" (") + name + QLatin1Char(')');
    RunGuard guard(owner, title, core::mainConnection());
    return report.render(*core::mainConnection(), core::session().SegregateOwner, QDateTime::currentDateTime(),
                         guard.limits());
}

bool currentIsCancel() {
    try {
        throw;
    } catch (const ReportStopped& e) {
        return e.reason() == ReportStopped::Reason::Cancelled;
    } catch (...) {
        return false;
    }
}

bool reportFileExists(const QString& path) {
    const QFileInfo fi(path);
    return !path.isEmpty() && fi.exists() && fi.isFile();
}

} // namespace runs

using namespace runs;

namespace {

// The output of a print run: the busy pointer between two yields, then the
// report rendered and printed on the program's printer (`printing` set once
// it ran).
void renderAndPrint(const Report& report, Hourglass& busy, int copies, bool collate, QWidget* owner, bool& printing) {
    yield();
    busy.on();
    yield();
    const LaidOutReport doc = renderForSession(report, owner);
    printing = true;
    printReport(doc, programPrinter(), copies, collate, owner);
}

// A print run that failed says what failed, the run or its print (call
// inside a catch block); a run the user cancelled ends without a word.
void failed(const QString& path, Hourglass& busy, QWidget* owner, bool printing) {
    const core::ErrorInfo e = core::currentErrorInfo();
    busy.off();
    if (!currentIsCancel())
        notice(printing ? printFailedText(path, e.description) : runFailedText(path, e.description), owner);
}

} // namespace

void PrintWorksheet(const QString& fileName, WorksheetPrintState& state, QWidget* owner) {
    const QString path = QDir(core::ProgramFolder()).filePath(fileName);
    Hourglass busy;
    bool printing = false;
    try {
        if (!reportFileExists(path)) {
            notice(cannotFindFileText(path), owner);
            return;
        }
        // The printer dialog once per print run, before the first worksheet.
        if (state.PrinterDialogPending) {
            state.PrinterDialogPending = false;
            if (!showPrinterDialog(programPrinter(), owner)) {
                state.PrintCancelled = true;
                return;
            }
        }
        Report report = Report::open(path);
        ParameterInputs in;
        in.dlgResult = &core::globals().DlgResult;
        applyParameterRules(report, RunKind::WorksheetPrint, in);
        QPrinter& printer = programPrinter();
        renderAndPrint(report, busy, printer.copyCount(), printer.collateCopies(), owner, printing);
    } catch (...) {
        // A cancelled report cancels the print run.
        if (currentIsCancel()) state.PrintCancelled = true;
        failed(path, busy, owner, printing);
    }
}

void PrintReportFile(int copyCount, QWidget* owner) {
    startRun(RunKind::BatchPrint, core::globals().DlgResult);
    const QString path = reportInfo().ReportFile;
    Hourglass busy;
    bool printing = false;
    try {
        if (!reportFileExists(path)) {
            notice(cannotFindFileText(path), owner);
            return;
        }
        Report report = Report::open(path);
        ParameterInputs in;
        in.ctag = reportInfo().CTag;
        in.dlgResult = &core::globals().DlgResult;
        applyParameterRules(report, RunKind::BatchPrint, in);
        renderAndPrint(report, busy, copyCount, true, owner, printing);
    } catch (...) {
        failed(path, busy, owner, printing);
    }
}

void RunBrowserReport(const BrowserRunRequest& rq) {
    bool scratch = false;
    bool& running = rq.reportRunning ? *rq.reportRunning : scratch;
    running = true;
    yield();
    startRun(RunKind::BrowserRun, core::globals().DlgResult);
    // The folder's file, else the shipped one of that name (as the browser
    // lists them, and as a calibration prints them).
    const QString path = locateReport(rq.folder, rq.file).value_or(QDir(rq.folder).filePath(rq.file));
    Hourglass busy;
    try {
        if (!reportFileExists(path)) {
            notice(cannotFindFileText(path), rq.owner);
            running = false;
            return;
        }
        busy.on();
        Report report = Report::open(path);
        ParameterInputs in;
        in.dlgResult = &core::globals().DlgResult;
        in.promptCtag = [&] {
            // The prompts show the normal pointer.
            busy.off();
            const QString ctag = rq.promptCtag ? rq.promptCtag() : QString();
            busy.on();
            return ctag;
        };
        if (!applyParameterRules(report, RunKind::BrowserRun, in)) {
            busy.off();
            running = false;
            return;
        }
        LaidOutReport doc = renderForSession(report, rq.owner);
        if (rq.viewer) {
            rq.viewer->setVisible(true);
            rq.viewer->setReport(std::move(doc));
            rq.viewer->setFocus();
        }
        yield();
        if (rq.viewer) rq.viewer->setZoom(report.paperOrientation() == 1 ? 1 : 2);
        yield();
        yield();
        busy.off();
        running = false;
        yield();
    } catch (...) {
        const core::ErrorInfo e = core::currentErrorInfo();
        busy.off();
        running = false;
        // A stopped run says why (a cancelled one needs no word).
        if (e.number == ErrReportStopped) {
            if (!currentIsCancel()) notice(runFailedText(path, e.description), rq.owner);
            return;
        }
        // The server gone: said as everywhere, in the user's language.
        if (core::currentIsServerLost()) {
            core::ShowServerLost();
            return;
        }
        platform::MessageRequest r;
        r.text = browserRunErrorText(e.number, path, e.description);
        r.title = QStringLiteral("Tessaly");
        r.buttons = platform::MsgButtons::OK;
        platform::prompter().message(r, rq.owner);
    }
}

} // namespace tsl::reports
