#pragma once
// Ending the program at once (no further questions, no unload events). Every
// path that ends the program goes through EndProgram, so that tests can
// observe it: a test installs a hook that throws ProgramEnded.
#include <functional>

namespace tsl::shell {

// What a test's hook throws; deliberately not a std::exception, so that the
// procedures' own traps do not swallow it.
struct ProgramEnded {
    int code = 0;
};

// The hook in force; null: the process exits.
void setEndProgramHook(std::function<void(int)> hook);

[[noreturn]] void EndProgram(int code = 0);

} // namespace tsl::shell
