/*
 * Decides which prompter answers a request and holds back what cannot be shown inside a cell's
 * commit. CellCommit objects count the nesting in g_commitDepth. While that count is above zero,
 * prompter() hands out an AfterCommitPrompter. It answers one-button messages and error windows at
 * once and puts their showing in the later() queue. A single queued call on the application object
 * empties that queue once the commit is over. Anything that needs a real answer is reported
 * through askedInside and passed to the installed prompter, or to the headless one when none is
 * installed.
 */
#include "platform/prompter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <cstdio>
#include <deque>

namespace tsl::platform {

namespace {
HeadlessPrompter& headless() {
    static HeadlessPrompter p;
    return p;
}
// Not owned; nullptr means the headless prompter answers.
Prompter* g_current = nullptr;
// A commit is a thing of the window thread: another thread never waits.
thread_local int g_commitDepth = 0;
// Empty means askedInside writes a warning to standard error instead.
std::function<void(const QString&)> g_askedInside;

void askedInside(const QString& what) {
    if (g_askedInside) g_askedInside(what);
    else std::fprintf(stderr, "Asked inside a cell's commit: %s\n", qPrintable(what));
}

// What the prompter shows once the commit has finished, in order.
std::deque<std::function<void()>>& later() {
    static std::deque<std::function<void()>> q;
    return q;
}

// A drain is scheduled only when the queue goes from empty to one item (showLater). Items added
// while a drain runs are picked up by its while loop, not by a second drain.
void drainLater() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            // Run by a loop inside another commit: after that one.
            if (g_commitDepth > 0) {
                // Posts itself again on each pass of a nested event loop until the outermost
                // commit has finished.
                drainLater();
                return;
            }
            // Each box shown runs its own loop, in which more may come:
            // they wait their turn here.
            while (!later().empty()) {
                // A copy, because discardWaitingAfterCommit may clear the queue while the box runs
                // its loop. The front stays queued while it runs, so showLater sees a non-empty
                // queue and schedules no second drain.
                const std::function<void()> next = later().front();
                next();
                // The queue may have been cleared during next(), so it is checked again before
                // popping.
                if (!later().empty()) later().pop_front();
            }
        },
        Qt::QueuedConnection);
}

void showLater(std::function<void()> show) {
    QCoreApplication* app = QCoreApplication::instance();
    // With no application there is no event loop to wait for, so the box is shown at once.
    if (!app) {
        show();
        return;
    }
    later().push_back(std::move(show));
    if (later().size() == 1) drainLater();
}

// The prompter inside a commit: shows later what needs no answer, passes on
// the rest (and says that it was asked there).
class AfterCommitPrompter : public Prompter {
public:
    MsgAnswer message(const MessageRequest& request, QWidget* parent) override {
        const auto answers = buttonsOf(request.buttons);
        // The only button is the only possible answer, so it is returned now. The lambda calls
        // prompter() when it runs, outside the commit, so the real prompter shows the box, with no
        // parent.
        if (answers.size() == 1) {
            showLater([request] { prompter().message(request, nullptr); });
            return answers.front();
        }
        askedInside(request.text);
        return inner().message(request, parent);
    }
    int exec(QDialog& dialog) override {
        askedInside(QStringLiteral("a dialog"));
        return inner().exec(dialog);
    }
    std::optional<QString> input(const InputRequest& request, QWidget* parent) override {
        askedInside(request.label);
        return inner().input(request, parent);
    }
    QString openFileName(const FileRequest& request, QWidget* parent) override {
        askedInside(request.title);
        return inner().openFileName(request, parent);
    }
    QString saveFileName(const FileRequest& request, QWidget* parent) override {
        askedInside(request.title);
        return inner().saveFileName(request, parent);
    }
    void beep() override { inner().beep(); }
    void errorWindow(const QString& message, const QString& details) override {
        showLater([message, details] { prompter().errorWindow(message, details); });
    }

private:
    // Skips the AfterCommitPrompter, so the request reaches a prompter that actually shows or
    // answers it.
    static Prompter& inner() { return g_current ? *g_current : headless(); }
};

MsgAnswer defaultAnswer(const MessageRequest& r) {
    const auto b = buttonsOf(r.buttons);
    // A default out of range falls back to the first button: YesNo with defaultButton 5 gives
    // index 0, Yes.
    const int def = (r.defaultButton >= 0 && r.defaultButton < int(b.size())) ? r.defaultButton : 0;
    return b[size_t(def)];
}
} // namespace

Prompter& prompter() {
    if (g_commitDepth > 0) {
        static AfterCommitPrompter afterCommit;
        return afterCommit;
    }
    return g_current ? *g_current : headless();
}
void setPrompter(Prompter* p) { g_current = p; }
Prompter* installedPrompter() { return g_current; }

// Nested commits add up, and the count is per thread, so other threads never defer their boxes.
CellCommit::CellCommit() { ++g_commitDepth; }
CellCommit::~CellCommit() { --g_commitDepth; }
bool insideCellCommit() { return g_commitDepth > 0; }
void setAskedInsideCommitHandler(std::function<void(const QString&)> handler) { g_askedInside = std::move(handler); }

int waitingAfterCommit() { return int(later().size()); }
void discardWaitingAfterCommit() { later().clear(); }

void runAfterCommit(QObject* context, std::function<void()> f) {
    // The QPointer becomes null if context is deleted before the queued call runs.
    QPointer<QObject> alive(context);
    QMetaObject::invokeMethod(
        context ? context : QCoreApplication::instance(),
        [alive, hadContext = context != nullptr, f = std::move(f)] {
            // With no context given, f always runs, queued on the application. With a context, it
            // is dropped once that object is gone.
            if (hadContext && !alive) return;
            f();
        },
        Qt::QueuedConnection);
}

std::vector<MsgAnswer> buttonsOf(MsgButtons b) {
    switch (b) {
    case MsgButtons::OK: return {MsgAnswer::OK};
    case MsgButtons::OKCancel: return {MsgAnswer::OK, MsgAnswer::Cancel};
    case MsgButtons::YesNo: return {MsgAnswer::Yes, MsgAnswer::No};
    case MsgButtons::YesNoCancel: return {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel};
    case MsgButtons::RetryCancel: return {MsgAnswer::Retry, MsgAnswer::Cancel};
    case MsgButtons::AbortRetryIgnore: return {MsgAnswer::Abort, MsgAnswer::Retry, MsgAnswer::Ignore};
    }
    // Reached only for a value outside the enum's listed cases.
    return {MsgAnswer::OK};
}

MsgAnswer escapeAnswer(const MessageRequest& r) {
    const auto answers = buttonsOf(r.buttons);
    const auto offered = [&](MsgAnswer a) { return std::find(answers.begin(), answers.end(), a) != answers.end(); };
    // keeps = Yes on a YesNo box gives Yes. keeps = Retry on the same box is not offered, so the
    // loop picks No.
    if (r.keeps && offered(*r.keeps)) return *r.keeps;
    for (MsgAnswer a : {MsgAnswer::Cancel, MsgAnswer::No, MsgAnswer::Abort})
        if (offered(a)) return a;
    return answers.front();
}

MsgAnswer HeadlessPrompter::message(const MessageRequest& r, QWidget*) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(r.title.isEmpty() ? QStringLiteral("Tessaly") : r.title),
                 qPrintable(r.text));
    return defaultAnswer(r);
}

// The dialog is never shown.
int HeadlessPrompter::exec(QDialog&) { return 0; }   // QDialog::Rejected
QString HeadlessPrompter::openFileName(const FileRequest&, QWidget*) { return {}; }
QString HeadlessPrompter::saveFileName(const FileRequest&, QWidget*) { return {}; }

void HeadlessPrompter::errorWindow(const QString& message, const QString& details) {
    std::fprintf(stderr, "%s\n%s\n", qPrintable(message), qPrintable(details));
}

} // namespace tsl::platform
