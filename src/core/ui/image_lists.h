#pragma once
// The main window's image lists: pictures taken by key, drawn by the program
// (no image files), crisp at any size.
//
//   Image_Lst_Enabled()   button pictures: "Save", "Logo", "Book closed",
//                         "Book opened", "Calibrate", "Reports", "Note",
//                         "Cancel", "Funnel", "Cert", "Cert_Disabled",
//                         "Report_2", "Actual_Close", "Actual_Open", "MainLogo"
//   Image_Lst_Disabled()  their disabled forms: "Save", "Reports", "Book disabled"
//   TestTypeImages()      the test types: "Empty" (0 blank line),
//                         "BetweenPasses" (1), "LessThanPasses" (2, a "<="
//                         sign), "GreaterThanPasses" (3, ">="), "Ypasses" (4,
//                         a green Y with a tick), "Yfails" (5, a red Y with a
//                         cross), "Check" (6), then "Blank", "Text",
//                         "LabelBold", "Label", "Pointer"
//
//   button->setIcon(core::Image_Lst_Enabled().icon("Save"));
//   cell picture:  core::TestTypeImages().pixmap(core::testTypeImageKey(type), 16)
//   or by position as the lists number them: TestTypeImages().pixmap(type + 1)
//
// The lists exist as long as the program runs; they need a QGuiApplication.
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QPainter;

namespace tsl::core {

class ImageList {
public:
    // Draws one picture into a square of `base` units (the painter is
    // scaled to the requested size).
    using Drawer = std::function<void(QPainter&)>;
    struct Entry {
        QString key;
        Drawer draw;           // none: a transparent picture
        bool greyed = false;   // drawn in light grey (a disabled form)
    };
    ImageList(int baseSize, QList<Entry> entries);

    // The keys in the list's order: image i (counted from 1) is keys()[i - 1].
    QStringList keys() const;
    bool contains(const QString& key) const;
    // The list's own picture size in pixels.
    int imageSize() const { return base_; }

    // The picture of a key at `size` pixels square (0: the list's own size),
    // transparent around the drawing; a null pixmap when the key is not in
    // the list (keys compare without case).
    QPixmap pixmap(const QString& key, int size = 0) const;
    // The same by position, counted from 1.
    QPixmap pixmap(int index, int size = 0) const;
    // An icon of the key at the usual sizes (null when the key is unknown).
    QIcon icon(const QString& key) const;
    // The same, showing `disabledKey` of `disabledList` while the button is
    // disabled instead of the toolkit's greyed form of the picture.
    QIcon icon(const QString& key, const ImageList& disabledList, const QString& disabledKey) const;

private:
    const Entry* find(const QString& key) const;
    int base_;
    QList<Entry> entries_;
};

const ImageList& Image_Lst_Enabled();
const ImageList& Image_Lst_Disabled();
const ImageList& TestTypeImages();

// The key of TestTypeImages that pictures a test type: "Empty" for 0 up to
// "Check" for 6; empty for the types without a picture (7 to 9, none).
QString testTypeImageKey(int type);

// Gives a button the picture of a key as its icon, and keeps the key in the
// button's property "picture".
void setButtonPicture(QAbstractButton* button, const ImageList& list, const QString& key);

} // namespace tsl::core
