// The hidden developer button that shows the volume name of drive H.
#include <gmock/gmock.h>

#include "tests/app/window/window_fixture.h"

// Presses the hidden button in a fresh window each time and reads the message boxes, which must
// hold the volume name of the fifth drive, H, or nothing when only four are attached.
class HiddenButtonTest : public WindowTest {
protected:
    std::vector<std::string> press() {
        CTXK461MPDlg w;
        run(w, [&] { w.OnGetHidden2File(); });
        return boxTexts();
    }
};

TEST_F(HiddenButtonTest, ShowsTheVolumeNameOfDriveH) {
    attach(5);  // D to H
    answer(2);
    const std::vector<std::string> first = press();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_THAT(first[0], ::testing::MatchesRegex(
                              "\\\\\\\\\\?\\\\Volume\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}\\\\"));
    EXPECT_EQ(debugCount(first[0]), 1);
    drive(4).replug();
    const std::vector<std::string> again = press();
    // The box texts add up over both presses, so the second name is at index 1.
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1], first[0]) << "the same drive keeps its volume name";
}

TEST_F(HiddenButtonTest, NothingWhenDriveHIsAbsent) {
    attach(4);  // D to G
    EXPECT_TRUE(press().empty());
}
