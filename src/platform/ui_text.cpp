/*
 * Keeps one process-wide translation function; uiText returns the English text unchanged until a
 * non-empty function is installed.
 */
#include "platform/ui_text.h"

namespace tsl::platform {

namespace {
std::function<QString(const QString&)>& translator() {
    static std::function<QString(const QString&)> t;
    return t;
}
} // namespace

void setTextTranslator(std::function<QString(const QString&)> translate) { translator() = std::move(translate); }

QString uiText(const QString& english) { return translator() ? translator()(english) : english; }

} // namespace tsl::platform
