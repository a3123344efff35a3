// The main window's image lists: every key the windows ask for gives a
// picture, the test types tell apart at a glance, and positions count from 1.
#include "core/ui/image_lists.h"

#include <QImage>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace tsl::core;

namespace {

// The share of a picture's pixels that are not transparent.
double inked(const QPixmap& pm) {
    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 32;
    return double(n) / (img.width() * img.height());
}

// The share of pixels in which two pictures differ clearly.
double difference(const QPixmap& a, const QPixmap& b) {
    const QImage x = a.toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            n += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) +
                     std::abs(qAlpha(p) - qAlpha(q)) >
                 96;
        }
    return double(n) / (x.width() * x.height());
}

TEST(ImageLists, HoldTheKeysTheWindowsAskForInTheirOrder) {
    const struct {
        const ImageList& list;
        QStringList keys;
    } lists[] = {
        {Image_Lst_Enabled(),
         {"Save", "Logo", "Book closed", "Book opened", "Calibrate", "Reports", "Note", "Cancel", "Funnel", "Cert",
          "Cert_Disabled", "Report_2", "Actual_Close", "Actual_Open", "MainLogo"}},
        {Image_Lst_Disabled(), {"Save", "Reports", "Book disabled"}},
        {TestTypeImages(),
         {"Empty", "BetweenPasses", "LessThanPasses", "GreaterThanPasses", "Ypasses", "Yfails", "Check", "Blank", "Text",
          "LabelBold", "Label", "Pointer"}},
    };
    for (const auto& l : lists) {
        EXPECT_EQ(l.list.keys(), l.keys);
        for (int i = 0; i < l.keys.size(); ++i) {
            const QString& key = l.keys[i];
            SCOPED_TRACE(key.toStdString());
            const QPixmap pm = l.list.pixmap(key);
            ASSERT_FALSE(pm.isNull());
            EXPECT_EQ(pm.size(), QSize(l.list.imageSize(), l.list.imageSize()));
            // Something is drawn, and transparent around it: every picture
            // but the blank line's ("Empty").
            if (key != "Empty") {
                EXPECT_GT(inked(pm), 0.02);
                EXPECT_LT(inked(pm), 0.95);
            }
            // By position as by key; the key in any case; any size.
            EXPECT_EQ(difference(l.list.pixmap(i + 1), pm), 0.0);
            EXPECT_EQ(difference(l.list.pixmap(key.toUpper()), pm), 0.0);
            EXPECT_EQ(l.list.pixmap(key, 48).size(), QSize(48, 48));
            EXPECT_FALSE(l.list.icon(key).isNull());
        }
        EXPECT_TRUE(l.list.pixmap("No such picture").isNull());
        EXPECT_TRUE(l.list.pixmap(0).isNull());
        EXPECT_TRUE(l.list.pixmap(int(l.keys.size()) + 1).isNull());
        EXPECT_TRUE(l.list.icon("No such picture").isNull());
    }
}

TEST(ImageLists, TestTypePicturesTellApart) {
    // Image type + 1 pictures the test types 0 to 6; 7 to 9 have none.
    for (int t = 0; t <= 6; ++t) EXPECT_EQ(testTypeImageKey(t), TestTypeImages().keys().at(t));
    for (int t : {-1, 7, 8, 9}) EXPECT_TRUE(testTypeImageKey(t).isEmpty()) << t;
    // Each pair of the pictures 1 to 7 differs in a good share of its pixels
    // (at 16 pixels, the size of a cell's picture): "<=" from ">=", "Y = Pass"
    // from "Y = Fail" above all.
    for (int a = 1; a <= 7; ++a)
        for (int b = a + 1; b <= 7; ++b)
            EXPECT_GT(difference(TestTypeImages().pixmap(a, 16), TestTypeImages().pixmap(b, 16)), 0.08)
                << TestTypeImages().keys().at(a - 1).toStdString() << " / "
                << TestTypeImages().keys().at(b - 1).toStdString();
    // A disabled form is another picture than its enabled one.
    EXPECT_GT(difference(Image_Lst_Enabled().pixmap("Save"), Image_Lst_Disabled().pixmap("Save")), 0.1);
    EXPECT_GT(difference(Image_Lst_Enabled().pixmap("Cert"), Image_Lst_Enabled().pixmap("Cert_Disabled")), 0.1);
    EXPECT_GT(difference(Image_Lst_Enabled().pixmap("Actual_Open"), Image_Lst_Enabled().pixmap("Actual_Close")), 0.05);
}

TEST(ImageLists, AButtonKeepsTheKeyOfItsPicture) {
    QPushButton b;
    setButtonPicture(&b, Image_Lst_Enabled(), "Actual_Open");
    EXPECT_EQ(b.property("picture").toString(), "Actual_Open");
    ASSERT_FALSE(b.icon().isNull());
    EXPECT_EQ(difference(b.icon().pixmap(32), Image_Lst_Enabled().pixmap("Actual_Open")), 0.0);
    setButtonPicture(nullptr, Image_Lst_Enabled(), "Save");   // no button: nothing happens
}

} // namespace
