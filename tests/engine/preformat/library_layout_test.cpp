#include <gtest/gtest.h>

#include "tests/engine/preformat/preformat_fixture.h"

namespace {

using preformattest::PreformatOnDrive;

// The library's layout goes into the command as it is; the program's own words (556 blocks left
// out for this flash) are not computed. What the stand-in library's words make of the emulated
// flash is the library's affair, so only the words are looked at here.
TEST_F(PreformatOnDrive, WithTheExportTheLibraryFillsTheLayout) {
    ASSERT_NE(BoundDoPreformat(), nullptr);
    preformat();
    const emu::LogEntry command = formatCommand();
    const uint16_t units = 956 * 2048 / 256;  // the target capacity in flash units
    EXPECT_EQ(word0(command), 556) << "the blocks the controller leaves out, as the program's own rule gives";
    EXPECT_EQ(command.cdb[4] << 8 | command.cdb[5], 1);       // flash count
    EXPECT_EQ(command.cdb[9] << 8 | command.cdb[10], units);  // units per flash
    EXPECT_EQ(command.cdb[14] << 8 | command.cdb[15], 'C');   // 8192 blocks per chip: not a multiple of 1418
}

}  // namespace
