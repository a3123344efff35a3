/*
 * Routes the schema routines' messages, error reports, form translation and a few application
 * calls to the core and platform services. The pointer and event helpers check first that an
 * application object exists, so they also run without one.
 */
#include "shell/ui/schema_ui.h"

#include "core/state.h"
#include "core/errors.h"
#include "core/translation.h"
#include "core/ui/form_translation.h"

#include <QApplication>
#include <QCoreApplication>

namespace tsl::shell {

namespace ui {

using platform::MessageRequest;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

static QString translate(const QString& text) { return core::Translate(text); }

void sMsg(const QString& text, MsgIcon icon, const QString& title) {
    // Each icon becomes the style number that core::sMsgBox takes; an icon outside the switch
    // keeps 0, the same as None.
    int style = 0;
    switch (icon) {
    case MsgIcon::None: style = 0; break;
    case MsgIcon::Critical: style = 16; break;
    case MsgIcon::Question: style = 32; break;
    case MsgIcon::Exclamation: style = 48; break;
    case MsgIcon::Information: style = 64; break;
    }
    core::sMsgBox(text, style, title);
}

MsgAnswer plainBox(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons) {
    MessageRequest r;
    r.text = text;
    // An empty title is replaced by the program's name, so the box's caption is never blank.
    r.title = title.isEmpty() ? QStringLiteral("Tessaly") : title;
    r.icon = icon;
    r.buttons = buttons;
    return platform::prompter().message(r);
}

MsgAnswer translatedBox(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons) {
    return plainBox(translate(text), translate(title), icon, buttons);
}

void reportCurrent(const QString& procedure) { core::reportCurrentError(procedure); }

void translateForm(QWidget* form) {
    // The comparison ignores case, so "English" or "ENGLISH" also skips translation.
    if (core::globals().CurrentLanguage.compare(QStringLiteral("english"), Qt::CaseInsensitive) == 0) return;
    core::TranslateFormToLocal(form);
}

void doEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void normalPointer() {
    // Only a widget application has override cursors; the loop pops every one pushed, however many
    // calls stacked them.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void run(const std::function<void()>& action) {
    if (action) action();
}
void run(const std::function<void(bool)>& action, bool on) {
    if (action) action(on);
}

} // namespace ui
} // namespace tsl::shell
