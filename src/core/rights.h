#pragma once
// The user's task rights: the task mask of the user record (UserTaskPermission)
// read as binary digits, as the main window's menus and the commands that
// check a right again use them.
#include <QString>

namespace tsl::core {

// The task digits of a mask text: ten binary digits, most significant first
// (more when the mask does not fit). An empty or non-numeric text counts as 0.
// Throws platform::Failure (overflow) for a mask beyond 16 bits.
QString taskDigits(const QString& taskPermission);
// Whether a right is granted: digit 1 design (512), 2 calibrate (256),
// 3 delete (128), 8 reports (4), counted from the left.
bool taskGranted(const QString& digits, int digit);

} // namespace tsl::core
