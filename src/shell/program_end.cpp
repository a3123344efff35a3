#include "shell/program_end.h"

#include <QCoreApplication>
#include <cstdlib>

namespace tsl::shell {

namespace {
std::function<void(int)>& hook() {
    static std::function<void(int)> h;
    return h;
}
} // namespace

void setEndProgramHook(std::function<void(int)> h) { hook() = std::move(h); }

void EndProgram(int code) {
    if (hook()) hook()(code);
    // A hook that returned, or none: the process ends here.
    std::exit(code);
}

} // namespace tsl::shell
