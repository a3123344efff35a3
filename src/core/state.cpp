/*
 * Each accessor hands out one function-local static object, made on first call and shared by every
 * caller; resetState assigns a default-built object to each in turn, so references taken earlier
 * stay valid but see the fresh defaults.
 */
#include "core/state.h"

#include "core/main_window_actions.h"
#include "core/translation.h"
#include "platform/display_locale.h"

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

MainWindowActions& mainWindowActions() {
    static MainWindowActions a;
    return a;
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
    mainWindowActions() = MainWindowActions{};
    setTranslationTable(nullptr);   // no language file loaded
    platform::setDisplayLanguage(QLocale::AnyLanguage);   // dates in the system's own names
}

} // namespace tsl::core
