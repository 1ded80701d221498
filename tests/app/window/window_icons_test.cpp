// The button icons the program draws: a round badge with a white sign on a transparent ground, at
// both sizes, each button with its own sign.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "app/window/window_icons.h"
#include "platform/ui/image.h"

namespace ui = plat::ui;

namespace {

int WhitePixels(const ui::IconImage& icon) {
    int white = 0;
    for (int y = 0; y < icon.color.height; ++y) {
        for (int x = 0; x < icon.color.width; ++x) {
            white += !icon.mask.at(x, y) && icon.color.at(x, y) == ui::rgb(255, 255, 255);
        }
    }
    return white;
}

}  // namespace

TEST(WindowIcons, EachButtonHasItsOwnSignOnARoundBadgeAtBothSizes) {
    InstallWindowIcons();
    struct Case {
        int id;
        int size;
        int minimumWhite;  // enough of the sign to read at that size
    };
    const std::vector<Case> cases = {{130, 32, 40}, {131, 32, 40}, {136, 32, 40}, {140, 32, 40}, {149, 32, 40},
                                     {133, 16, 10}, {135, 16, 10}, {139, 16, 10}, {141, 16, 10}};
    std::set<std::vector<ui::Color>> looks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const ui::Icon icon = ui::loadIcon(c.id);
        ASSERT_TRUE(icon);
        ASSERT_EQ(icon->color.width, c.size);
        ASSERT_EQ(icon->color.height, c.size);
        // round: the corners show the button through, the middle of each edge is the badge
        for (auto [x, y] : {std::pair{0, 0}, {c.size - 1, 0}, {0, c.size - 1}, {c.size - 1, c.size - 1}}) {
            EXPECT_TRUE(icon->mask.at(x, y)) << x << "," << y;
        }
        EXPECT_FALSE(icon->mask.at(c.size / 2, 1));
        EXPECT_FALSE(icon->mask.at(1, c.size / 2));
        EXPECT_NE(icon->color.at(c.size / 2, 1), ui::rgb(255, 255, 255));
        EXPECT_GE(WhitePixels(*icon), c.minimumWhite);
        EXPECT_TRUE(looks.insert(icon->color.pixels).second) << "looks like another icon";
    }
    // the window may ask for another size: the icon is drawn for it
    const ui::Icon large = ui::loadIcon(136, 48, 48);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->color.width, 48);
    EXPECT_GT(WhitePixels(*large), WhitePixels(*ui::loadIcon(136)));
    ui::installIconLoader(nullptr);
}
