#pragma once
// The pictures of the library windows' buttons: "Save", "Cancel" and
// "Funnel" from the main window's image list (core/ui/image_lists.h), the
// others drawn here, so that the program carries no image files of its own.
#include <QIcon>

class QAbstractButton;

namespace tsl::library {

enum class Picture { Save, Cancel, Funnel, Time, Assign, UnAssign, SelectFromList };

QIcon picture(Picture p);

// A tool button as the library windows have them: picture above its caption.
void setPictureButton(QAbstractButton* b, Picture p);

// Shows a button green for a moment (the passed-save signal); `done` runs
// when the colour is back.
void flashGreen(QAbstractButton* b, int ms, const std::function<void()>& done = {});

} // namespace tsl::library
