// The panel picture the program carries from its build is the one it would
// draw, and a panel starts with it only when it is whole.
#include "app/StoredPanelPicture.h"
#include "panel/ui/PanelArt.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace velodna;

TEST(StoredPanelPicture, IsThePictureDrawnHere)
{
    if (kStoredPanelPictureCount == 0)
        GTEST_SKIP() << "built without the caption faces: the program draws its picture";
    useStoredPanelPicture(kStoredPanelPicture, kStoredPanelPictureCount);
    const QImage stored = startPanelPicture();
    useStoredPanelPicture(nullptr, 0);
    // Used in place, not copied.
    EXPECT_EQ(stored.constBits(), reinterpret_cast<const uchar*>(kStoredPanelPicture));
    const QImage drawn = builtInPanelPicture().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(stored.size(), drawn.size());
    EXPECT_TRUE(stored == drawn);
}

TEST(StoredPanelPicture, APartialCopyIsNotUsed)
{
    const quint32 few[4] = {};
    useStoredPanelPicture(few, 4);
    const QImage picture = startPanelPicture();
    EXPECT_NE(picture.constBits(), reinterpret_cast<const uchar*>(few));
    EXPECT_EQ(picture.size(), QSize(691, 317));
    useStoredPanelPicture(nullptr, 0);
}
