#include "panel/PanelScale.h"

#include <gtest/gtest.h>

namespace velodna {
namespace {

const QSize kPanel(690, 317);

TEST(FullScreenScale, LargestWholeFactorThatFits)
{
    struct Case {
        QSize screen;
        std::optional<int> scale;
    };
    const Case cases[] = {
        {{1920, 1080}, 2},   // width allows 2, height 3
        {{3840, 2160}, 5},   // width allows 5, height 6
        {{1380, 634}, 2},    // exactly twice the panel
        {{1379, 2000}, 1},   // one pixel short of 2x in width
        {{2000, 633}, 1},    // one pixel short of 2x in height
        {{1280, 800}, 1},
        {{690, 317}, 1},     // exactly the panel
        {{800, 600}, 1},
        {{689, 1080}, std::nullopt}, // too narrow for 1x
        {{1920, 316}, std::nullopt}, // too low for 1x
        {{640, 480}, std::nullopt},
        {{0, 0}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fullScreenScale(c.screen, kPanel), c.scale) << c.screen.width() << "x" << c.screen.height();
}

TEST(FullScreenScale, EmptyPanelHasNoScale)
{
    EXPECT_EQ(fullScreenScale({1920, 1080}, {0, 317}), std::nullopt);
    EXPECT_EQ(fullScreenScale({1920, 1080}, {690, 0}), std::nullopt);
}

TEST(FullScreenPanelRect, CentredWithTheOddPixelRightAndBelow)
{
    EXPECT_EQ(fullScreenPanelRect({1920, 1080}, kPanel, 2), QRect(270, 223, 1380, 634));
    EXPECT_EQ(fullScreenPanelRect({690, 317}, kPanel, 1), QRect(0, 0, 690, 317));
    // 800 - 690 = 110 splits evenly; 600 - 317 = 283 leaves 141 above, 142 below.
    EXPECT_EQ(fullScreenPanelRect({800, 600}, kPanel, 1), QRect(55, 141, 690, 317));
}

} // namespace
} // namespace velodna
