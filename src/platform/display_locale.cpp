#include "platform/display_locale.h"

#include <atomic>

namespace tsl::platform {

namespace {
std::atomic<int> g_language{QLocale::AnyLanguage};
}

void setDisplayLanguage(QLocale::Language language) { g_language = int(language); }

QLocale::Language displayLanguage() { return QLocale::Language(g_language.load()); }

QLocale displayLocale() {
    const auto language = QLocale::Language(g_language.load());
    const QLocale system;
    if (language == QLocale::AnyLanguage || language == system.language()) return system;
    return QLocale(language);
}

} // namespace tsl::platform
