#pragma once
// The few user-interface services the datasheet procedures use: translated
// texts and the plain message box (through the prompter).
#include <QString>

namespace tsl::ds {

// The text in the current language.
QString tr(const QString& english);

// Message box icons as the program numbers them.
enum MsgBoxIcon : int { IconNone = 0, IconStop = 16, IconQuestion = 32, IconExclamation = 48, IconInformation = 64 };

// A message box with an OK button whose prompt and title are translated; an
// empty title shows the program's name.
void msgBox(const QString& prompt, int icon, const QString& title);
// The same without translating (texts already composed and translated).
void msgBoxPlain(const QString& prompt, int icon, const QString& title);

} // namespace tsl::ds
