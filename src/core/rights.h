#pragma once
// The user's rights: the task rights of the user record (UserTaskPermission)
// read as binary digits, as the main window's menus and the commands that
// check a right again use them, and the rights decided from the user's level
// and the asset product's field security.
#include <QString>

namespace tsl::core {

// The task digits of a mask text: ten binary digits, most significant first
// (more when the mask does not fit). An empty or non-numeric text counts as 0.
// Throws platform::Failure (overflow) for a mask beyond 16 bits.
QString taskDigits(const QString& taskPermission);
// Whether a mask text reads as taskDigits reads it (a mask beyond 16 bits,
// such as 65535 written by hand or by another tool, does not: it grants no
// right, and the account's administrator is told at the log-on).
bool taskMaskReadable(const QString& taskPermission);
// The task digits of a mask, or no right at all where it does not read.
QString readableTaskDigits(const QString& taskPermission);
// Whether a right is granted: digit 1 design (512), 2 calibrate (256),
// 3 delete (128), 8 reports (4), counted from the left.
bool taskGranted(const QString& digits, int digit);

// Whether a user of `level` may write the asset field I4241 (the default
// datasheet) under its field security `slevels`: an empty security lets
// levels 4 and 5; "1", "12", "123" let level 1 and above; "2", "23" level 2
// and above; "3" level 3 and above; any other text nobody.
bool mayUpdateI4241(double level, const QString& slevels);

// A procedure's own check of the user's right before it writes, whatever
// window called it: throws platform::Failure (ErrPermissionDenied) unless
// `granted`.
void requireRight(bool granted);

} // namespace tsl::core
