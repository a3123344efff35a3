#pragma once
// The "ANSI" code page of the files the program exchanges with Windows-era
// tools: Windows-1252 through Qt's converters (ICU), no table of our own.
#include <QByteArray>
#include <QString>

namespace tsl::platform {

QString fromAnsi(const QByteArray& bytes);
// Characters outside Windows-1252 become "?", as the Windows conversion does.
QByteArray toAnsi(const QString& text);
// Text that is valid UTF-8 is read as UTF-8, anything else as Windows-1252.
QString fromUtf8OrAnsi(const QByteArray& bytes);

} // namespace tsl::platform
