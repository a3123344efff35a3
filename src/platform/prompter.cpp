#include "platform/prompter.h"

#include <algorithm>
#include <cstdio>

namespace tsl::platform {

namespace {
HeadlessPrompter& headless() {
    static HeadlessPrompter p;
    return p;
}
Prompter* g_current = nullptr;

MsgAnswer defaultAnswer(const MessageRequest& r) {
    const auto b = buttonsOf(r.buttons);
    const int def = (r.defaultButton >= 0 && r.defaultButton < int(b.size())) ? r.defaultButton : 0;
    return b[size_t(def)];
}
} // namespace

Prompter& prompter() { return g_current ? *g_current : headless(); }
void setPrompter(Prompter* p) { g_current = p; }
Prompter* installedPrompter() { return g_current; }

std::vector<MsgAnswer> buttonsOf(MsgButtons b) {
    switch (b) {
    case MsgButtons::OK: return {MsgAnswer::OK};
    case MsgButtons::OKCancel: return {MsgAnswer::OK, MsgAnswer::Cancel};
    case MsgButtons::YesNo: return {MsgAnswer::Yes, MsgAnswer::No};
    case MsgButtons::YesNoCancel: return {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel};
    case MsgButtons::RetryCancel: return {MsgAnswer::Retry, MsgAnswer::Cancel};
    case MsgButtons::AbortRetryIgnore: return {MsgAnswer::Abort, MsgAnswer::Retry, MsgAnswer::Ignore};
    }
    return {MsgAnswer::OK};
}

MsgAnswer escapeAnswer(const MessageRequest& r) {
    const auto answers = buttonsOf(r.buttons);
    const auto offered = [&](MsgAnswer a) { return std::find(answers.begin(), answers.end(), a) != answers.end(); };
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

int HeadlessPrompter::exec(QDialog&) { return 0; }   // QDialog::Rejected
QString HeadlessPrompter::openFileName(const FileRequest&, QWidget*) { return {}; }
QString HeadlessPrompter::saveFileName(const FileRequest&, QWidget*) { return {}; }

void HeadlessPrompter::errorWindow(const QString& message, const QString& details) {
    std::fprintf(stderr, "%s\n%s\n", qPrintable(message), qPrintable(details));
}

} // namespace tsl::platform
