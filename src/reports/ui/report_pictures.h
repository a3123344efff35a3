#pragma once
// The pictures of the report windows' picture buttons (drawn here, since the
// platform's image lists are not ours), the buttons themselves, and the
// windows' measure: twips of the design, 15 to a pixel of a 96-dpi screen.
#include <QIcon>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

namespace tsl::reports {

constexpr int kTwipsPerPixel = 15;
constexpr int twips(int t) { return (t + kTwipsPerPixel / 2) / kTwipsPerPixel; }

enum class ReportPicture { Preview, Print, Find };
QIcon reportPicture(ReportPicture picture);

// A picture button placed at (left, top) with (width, height), all in
// twips; the text, when given, stands under the picture.
QToolButton* pictureButton(QWidget* parent, const char* name, ReportPicture picture, const QString& text,
                           const QString& toolTip, int left, int top, int width, int height);

// The product's small logo label (tool tip "Click me").
QLabel* productLogo(QWidget* parent, const char* name);

} // namespace tsl::reports
