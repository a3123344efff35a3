/*
 * Turns the datasheet code's numeric icon codes and English texts into prompter message boxes with
 * a single OK button.
 */
#include "datasheet/messages.h"

#include "core/translation.h"
#include "platform/prompter.h"

namespace tsl::ds {

QString tr(const QString& english) { return core::Translate(english); }

void msgBoxPlain(const QString& prompt, int icon, const QString& title) {
    platform::MessageRequest r;
    r.text = prompt;
    // An empty title falls back to the program's name.
    r.title = title.isEmpty() ? QStringLiteral("Tessaly") : title;
    switch (icon) {
    case IconStop: r.icon = platform::MsgIcon::Critical; break;
    case IconQuestion: r.icon = platform::MsgIcon::Question; break;
    case IconExclamation: r.icon = platform::MsgIcon::Exclamation; break;
    case IconInformation: r.icon = platform::MsgIcon::Information; break;
    // An icon number not listed, such as 0, shows no icon.
    default: r.icon = platform::MsgIcon::None; break;
    }
    r.buttons = platform::MsgButtons::OK;
    platform::prompter().message(r);
}

void msgBox(const QString& prompt, int icon, const QString& title) { core::sMsgBox(prompt, icon, title); }

} // namespace tsl::ds
