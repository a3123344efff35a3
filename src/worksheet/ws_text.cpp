#include "worksheet/ws_text.h"

#include "core/translation.h"

namespace tsl::ws {

QString wsTranslate(const QString& english) { return core::Translate(english); }

} // namespace tsl::ws
