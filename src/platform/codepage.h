#pragma once
// The "ANSI" code page of the files the program exchanges with Windows-era
// tools: Windows-1252 through Qt's converters (ICU), no table of our own.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tsl::platform {

QString fromAnsi(const QByteArray& bytes);
// Characters outside Windows-1252 become "?", as the Windows conversion does.
QByteArray toAnsi(const QString& text);
// Text that is valid UTF-8 is read as UTF-8, anything else as Windows-1252.
QString fromUtf8OrAnsi(const QByteArray& bytes);

// The lines of such a text: CR LF, a lone LF and a lone CR each end one (an
// editor of an older system ends its lines with CR alone). A text that ends
// with a line end gives a last empty line.
QStringList textLines(const QString& text);

} // namespace tsl::platform
