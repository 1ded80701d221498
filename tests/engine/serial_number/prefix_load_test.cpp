/*
 * Loads a valid parameter file again and again with a different prefix and checks which ones
 * LoadParameters accepts. The fixture works inside a temporary folder, because the parameter and
 * serial number files are named by relative paths.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/config/load_parameters.h"
#include "records/globals.h"
#include "platform/ini/ini.h"
#include "platform/sys/clock.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A production load of the valid parameter file with a prefix of the test's own.
class PrefixAtLoad : public ::testing::Test {
protected:
    void SetUp() override {
        // Remembered before the change of folder, so that TearDown can go back.
        old_ = fs::current_path();
        dir_ = temp_.emplace().path();
        fs::current_path(dir_);
        fs::copy_file(fs::path(std::getenv("TXK_FIXTURES")) / "params" / "mp_valid.ini", "p.ini");
        ReportFiles.GroupName = "LINE";
        ReportFiles.ComputerName = "PC7";
        ReportFiles.SerialNumberFile = ".\\PC7.TXT";
        ParameterData.ParameterFilePath = "p.ini";
    }
    void TearDown() override {
        // Leaves the temporary folder before it is deleted, as some systems refuse to remove the
        // current folder.
        fs::current_path(old_);
        temp_.reset();
        ParameterData.Reset();
    }

    plat::VirtualClock clock_;
    plat::ScopedClock useClock_{clock_};
    std::optional<txktest::TempFolder> temp_;
    fs::path old_, dir_;
};

TEST_F(PrefixAtLoad, APrefixTheSerialNumberHasNoRoomForIsRefused) {
    // Eight digits pass and nine are refused with 7, yet 1234567G9, also nine characters, passes:
    // length alone does not decide.
    struct Case {
        const char* prefix;
        int result;
    } cases[] = {{"12345678", 0}, {"123456789", 7}, {"123456789ABC", 7}, {"1234567G9", 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(plat::ini::writeString("p.ini", "Customize Info", "Prefix", c.prefix));
        std::string error;
        EXPECT_EQ(LoadParameters(0, error), c.result) << c.prefix << ": " << error;
        EXPECT_EQ(error, c.result ? "Incorrect prefix serial number" : "") << c.prefix;
    }
}

}  // namespace
