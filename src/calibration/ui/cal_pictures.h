#pragma once
// The pictures of the calibration window's buttons, drawn here so that the
// program carries no image files of its own. Each is looked up by its key;
// an unknown key gives an empty picture.
//
//   "Enter" "List" "Clear" "Hibernated" "SelectDS" "UpdateDB" "Last"
//   "Save" "Save_Disabled" "Hibernate" "Cert" "Cert_Disabled" "New"
//   "AsLeft" "Instructions" "Actual_Open" "Actual_Close" "Average" "Comments"
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace tsl::cal {

// The picture of a key at a size (pixels, square).
QPixmap calPicture(const QString& key, int size);
// An icon with its normal picture and, where one exists, its own picture for
// the disabled state ("Save" and "Cert"); other icons grey themselves.
QIcon calIcon(const QString& key, int size);

} // namespace tsl::cal
