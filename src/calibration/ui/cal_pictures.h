#pragma once
// The pictures of the calibration window's own buttons, drawn here so that
// the program carries no image files of its own ("Save", "Cert" and the
// Set-Actual pictures come from the main window's image lists,
// core/ui/image_lists.h). Each is looked up by its key; an unknown key gives
// an empty picture.
//
//   "Enter" "List" "Clear" "Hibernated" "SelectDS" "UpdateDB" "Last"
//   "Hibernate" "New" "AsLeft" "Instructions" "Average" "Comments"
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace tsl::cal {

// The picture of a key at a size (pixels, square).
QPixmap calPicture(const QString& key, int size);
// An icon with its normal picture and a grey form of it for the disabled
// state.
QIcon calIcon(const QString& key, int size);

} // namespace tsl::cal
