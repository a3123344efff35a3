#pragma once
// The few window services the schema routines use: translated and plain
// message boxes, the error report of a trapped failure, and the actions of
// the main window (log-out, ending the program) that these routines start.
// The main window binds the actions when it loads; until then they do
// nothing, so that the routines also run without a main window (the
// database command, tests).
#include "core/main_window_actions.h"
#include "platform/prompter.h"

#include <QString>
#include <functional>

class QWidget;

namespace tsl::shell {

using core::MainWindowActions;
using core::mainWindowActions;

namespace ui {

// A message through the translated message box (an empty title shows the
// program's title).
void sMsg(const QString& text, platform::MsgIcon icon = platform::MsgIcon::None,
          const QString& title = QString());
// A plain (untranslated) message box with buttons; returns the answer.
platform::MsgAnswer plainBox(const QString& text, const QString& title = QString(),
                             platform::MsgIcon icon = platform::MsgIcon::None,
                             platform::MsgButtons buttons = platform::MsgButtons::OK);
// A message box whose text and title are translated, with buttons.
platform::MsgAnswer translatedBox(const QString& text, const QString& title,
                                  platform::MsgIcon icon, platform::MsgButtons buttons);
// Reports the failure being handled under the procedure's name (call only
// inside a catch block).
void reportCurrent(const QString& procedure);
// Translates a window's texts unless the language is English.
void translateForm(QWidget* form);
// Lets pending window events run.
void doEvents();
// Back to the normal mouse pointer.
void normalPointer();

// Runs one of the main window's actions when it is bound.
void run(const std::function<void()>& action);
void run(const std::function<void(bool)>& action, bool on);

} // namespace ui
} // namespace tsl::shell
