#include "core/state.h"

namespace tsl::core {

Session& session() {
    static Session s;
    return s;
}
Options& appOptions() {
    static Options o;
    return o;
}
Globals& globals() {
    static Globals g;
    return g;
}

void resetState() {
    session() = Session{};
    appOptions() = Options{};
    globals() = Globals{};
}

} // namespace tsl::core
