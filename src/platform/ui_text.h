#pragma once
// The user-visible texts of the platform's own windows (the word-processor
// control, its dialogs) in the user's language. The platform knows no
// language file: the layer that loads it installs its translation here.
#include <QString>

#include <functional>

namespace tsl::platform {

// Installs the translation of English texts (empty: texts stay English).
void setTextTranslator(std::function<QString(const QString&)> translate);
// The text in the user's language.
QString uiText(const QString& english);

} // namespace tsl::platform
