/*
 * Checks the timing calls when the library cannot be loaded: the load and the lookup both give
 * -516, while GetMPFlashTiming reports 255.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "records/globals.h"
#include "device/controller_codes.h"
#include "device/flash_timing.h"
#include "device/timing_library.h"
#include "platform/sys/messagebox.h"

namespace {

struct Box {
    std::string text;
    unsigned style;
};

TEST(WithoutTheLibrary, LoadingTellsTheOperatorAndGivesMinus516EachTime) {
    std::vector<Box> boxes;
    // The handler answers in place of a real box and keeps each text, so two entries show that the
    // second failed load is reported again.
    plat::ScopedMessageBoxHandler handler([&](const std::string& text, const std::string&, unsigned style) {
        boxes.push_back({text, style});
        return plat::IDOK;
    });
    EXPECT_EQ(LoadTimingLibrary(), -516);
    EXPECT_EQ(LoadTimingLibrary(), -516);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "libQUARTZ_LUT.soNot Exists");
    EXPECT_EQ(ParameterData.QuartzLibrary, "libQUARTZ_LUT.so");
    EXPECT_EQ(BoundDllGetTiming(), nullptr);
    EXPECT_EQ(BoundDoPreformat(), nullptr);
}

TEST(WithoutTheLibrary, EveryTimingLookupGivesMinus516AndTheFlashTimingNone) {
    TFlashDetail samsung{};
    samsung.Maker = 0xEC;
    std::array<uint8_t, 512> block{};
    std::array<uint8_t, 528> info{};
    const uint8_t firmware[9] = {};
    EXPECT_EQ(TimingLookup(block.data(), samsung, info.data(), 0, firmware), -516);
    // The -516 does not reach this caller; it gets 255, the value TimingLookup gives for an
    // unknown part.
    EXPECT_EQ(GetMPFlashTiming(ControllerCodeK461, firmware, &samsung, info.data(), nullptr, block.data(),
                               "absent.ini"),
              255);
}

}  // namespace
