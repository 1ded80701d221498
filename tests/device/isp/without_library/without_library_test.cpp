// Without the timing library no ID-block page can be built: the burn fails at the burner stage
// and sends no page.
#include "tests/device/isp/isp_fixture.h"

namespace {

class WithoutLibrary : public IspFixture {};

TEST_F(WithoutLibrary, NoPageIsWrittenAndTheBurnFailsBeforeTheFirmware) {
    ASSERT_EQ(loadImages(image(0x1000, 1), image(0x1000, 2)), 0);
    EXPECT_EQ(burner_.RunDoISP(), 16);
    EXPECT_EQ(debugCount("IDBLOCK-LoadLibrary fail"), 1);
    for (const emu::LogEntry& e : drive().log()) {
        EXPECT_NE(e.cdb[1], 0xB4);
        EXPECT_NE(e.cdb[1], 0x05);
    }
    drive().clearLog();
    EXPECT_EQ(burner_.WriteIDBlockPage(kLetter), 3);
    EXPECT_TRUE(drive().log().empty());
}

}  // namespace
