// Get Info through the program itself, headless, on drives of the domain family made beforehand.
#include <cstring>

#include "device/byte_order.h"
#include "device/protocol.h"
#include "emulator/farm.h"
#include "tests/integration/program_run.h"

// Builds one domain drive in the test's folder, sets a security flag and a retry count of 5 in its
// pages, then has the program read that drive and print both.
TEST_F(ProgramRunTest, GetInfoOnDomainDrivesShowsTheAesFunctionAndTheRetryCount) {
    {
        emu::Farm farm((dir_ / "drives").string(), 1, emu::DriveKind::kDomain);
        ASSERT_EQ(farm.count(), 1);
        // These edits need the farm's block to close before runProgram starts, since the program
        // opens the same drives folder.
        farm.drive(0).adjust([](emu::DriveState& s) {
            s.pages[proto::kPageIf2f][proto::record::kSecurityFlags] = 0x02;
            putBig32(s.pages[proto::kPageIf2r].data() + proto::record::kNumberRetries, 5);
        });
    }
    auto [out, code] = runProgram(TXK_PROGRAM_W6, "click 1025\nwait idle\nquit\n", 1);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("AES Function"), std::string::npos) << out;
    EXPECT_NE(out.find("NOA: 5"), std::string::npos) << out;
}
