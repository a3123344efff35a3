#pragma once
// The pictures of the designer: the test types shown in the step grid's Test
// Type column (the main window's list of test-type pictures, by key: "Empty",
// "BetweenPasses", "LessThanPasses", "GreaterThanPasses", "Ypasses",
// "Yfails", "Check"), and the toolbar buttons, drawn here so that the program
// carries no image files.
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace tsl::designer {

// The picture of a test type by its key; a null pixmap for an unknown key.
QPixmap testTypePicture(const QString& key);

// The key of the picture that shows a type cell, empty when the cell shows a
// text instead (types 0, 7, 8 and 9) or its value (any other code). `code`
// is -1 for an empty cell.
QString testTypePictureKey(int code);

// The picture of a toolbar button by its control name (cmd_OpenDS ...).
QIcon buttonPicture(const QString& control);

} // namespace tsl::designer
