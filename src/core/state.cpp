#include "core/state.h"

#include "core/translation.h"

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

FieldDefinitions& fieldDefinitions() {
    static FieldDefinitions f;
    return f;
}

void resetState() {
    session() = Session{};
    appOptions() = Options{};
    globals() = Globals{};
    fieldDefinitions() = FieldDefinitions{};
    setTranslationTable(nullptr);   // no language file loaded
}

} // namespace tsl::core
