// The line's day with the sample parameter files, through the two programs themselves: sixteen
// drives built by production and passed by QC, a second production run on the same drives, and
// QC refusing drives that production never built.
#include <cstdlib>
#include <string>

#include "platform/ini/ini.h"
#include "tests/integration/program_run.h"

namespace {

constexpr int kDrives = 16;
// A limit, so that a run held by a message box nobody answers ends and fails.
constexpr const char* kStart = "click 1004\nwait idle 300000\nquit\n";

class SampleRunTest : public ProgramRunTest {
protected:
    void SetUp() override {
        ProgramRunTest::SetUp();
        fs::copy(TXK_SAMPLES_DIR, dir_, fs::copy_options::recursive);
    }

    void produce() {
        auto [out, code] = runProgram(TXK_PROGRAM_W5, kStart, kDrives, "'INI:.\\production.ini'");
        ASSERT_EQ(code, 0) << out;
        // a preformat job and a test job per drive
        EXPECT_EQ(lastLine(out), "run passed: " + std::to_string(2 * kDrives) + " jobs passed") << out;
    }
    // A counter of the day's result file ("Result" or "QcResult"); -1 when there is none.
    int counter(const std::string& kind, const std::string& key) const {
        for (const auto& entry : fs::directory_iterator(dir_ / "Reports")) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(kind + "-", 0) != 0 || entry.path().extension() != ".txt") continue;
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);) {
                if (line.rfind(key + "=", 0) == 0) return std::atoi(line.c_str() + key.size() + 1);
            }
        }
        return -1;
    }
    // The sectors of the first partition of a drive's volume, from the MBR at the start of its flash.
    uint32_t partitionSectors(int drive) const {
        char name[32];
        std::snprintf(name, sizeof name, "drive-%02d.img", drive);
        std::ifstream image(dir_ / "drives" / name, std::ios::binary);
        unsigned char mbr[512] = {};
        image.read(reinterpret_cast<char*>(mbr), sizeof mbr);
        return mbr[458] | mbr[459] << 8 | mbr[460] << 16 | static_cast<uint32_t>(mbr[461]) << 24;
    }
    // failures: the jobs expected to fail.
    void check(int failures = 0) {
        auto [out, code] = runProgram(TXK_PROGRAM_W6, kStart, kDrives, "'INI:.\\qc.ini'");
        ASSERT_EQ(code, failures ? 1 : 0) << out;
        EXPECT_EQ(lastLine(out), failures ? "run failed: " + std::to_string(failures) + " of " +
                                                std::to_string(kDrives) + " jobs failed"
                                          : "run passed: " + std::to_string(kDrives) + " jobs passed")
            << out;
    }
};

int CountWith(const std::vector<std::string>& lines, const std::string& text) {
    int count = 0;
    for (const std::string& line : lines) count += line.find(text) != std::string::npos;
    return count;
}

// Every line a PASS and every drive letter once.
void ExpectEveryDrivePassedOnce(const std::vector<std::string>& lines, int runs) {
    EXPECT_EQ(lines.size(), static_cast<size_t>(kDrives * runs));
    EXPECT_EQ(CountWith(lines, "Status: PASS\r"), kDrives * runs);
    for (int n = 0; n < kDrives; ++n) {
        const std::string drive = std::string("Drive: ") + static_cast<char>('D' + n) + ",";
        EXPECT_EQ(CountWith(lines, drive), runs) << drive;
    }
}

TEST_F(SampleRunTest, ProductionBuildsSixteenDrivesThatQcPasses) {
    produce();
    ExpectEveryDrivePassedOnce(logLines("LOGFILE"), 1);
    check();
    ExpectEveryDrivePassedOnce(logLines("QCLOGFILE"), 1);
    // Every job counted, also those that ended before the day's counters were first shown.
    EXPECT_EQ(counter("Result", "Good"), 2 * kDrives);
    EXPECT_EQ(counter("QcResult", "Good"), kDrives);
    EXPECT_EQ(counter("QcResult", "Bad"), 0);
}

// A drive built before no longer fits a capacity class by its formatted size: its rebuild takes
// the whole flash, never less than its first build.
TEST_F(SampleRunTest, DrivesBuiltOnceAreBuiltAgainAndStillPassQc) {
    produce();
    std::vector<uint32_t> firstBuild;
    for (int n = 0; n < kDrives; ++n) firstBuild.push_back(partitionSectors(n));
    produce();
    for (int n = 0; n < kDrives; ++n) {
        EXPECT_GT(firstBuild[n], 1u << 20) << n;
        EXPECT_GE(partitionSectors(n), firstBuild[n]) << n;
    }
    ExpectEveryDrivePassedOnce(logLines("LOGFILE"), 2);
    check();
    ExpectEveryDrivePassedOnce(logLines("QCLOGFILE"), 1);
}

// A capacity the parameter files name: each build, the first and the rebuild, formats the drives
// to it and QC passes them.
TEST_F(SampleRunTest, DrivesBuiltForANamedCapacityAreBuiltAgainToItAndPassQc) {
    for (const char* file : {"production.ini", "qc.ini"})
        ASSERT_TRUE(plat::ini::writeString((dir_ / file).string(), "Configuration", "Preformat Target Capacity", "512"));
    for (int build = 1; build <= 2; ++build) {
        produce();
        // 512 MB less the 32 sectors before the partition and the 1 MB hidden area behind it
        for (int n = 0; n < kDrives; ++n)
            EXPECT_EQ(partitionSectors(n), 512u * 2048 - 32 - 2048) << "build " << build << ", drive " << n;
        check();
    }
    ExpectEveryDrivePassedOnce(logLines("LOGFILE"), 2);
    ExpectEveryDrivePassedOnce(logLines("QCLOGFILE"), 2);
}

// The customer's product name reaches every drive's USB and inquiry identity; characters no
// storage key name carries (non-ASCII, '#', ',') must not hide the built drives from QC.
TEST_F(SampleRunTest, DrivesBuiltWithAProductNameOfOtherCharactersAreFoundAndPassQc) {
    const std::string name = "Disk#1,\xc3\xaf" "A";
    ASSERT_TRUE(plat::ini::writeString((dir_ / "production.ini").string(), "Customize Info", "String Product Name", name));
    ASSERT_TRUE(plat::ini::writeString((dir_ / "qc.ini").string(), "QC", "USB Product String", name));
    produce();
    check();
    ExpectEveryDrivePassedOnce(logLines("QCLOGFILE"), 1);
}

TEST_F(SampleRunTest, QcFailsEveryDriveProductionNeverBuilt) {
    check(kDrives);
    const std::vector<std::string> lines = logLines("QCLOGFILE");
    EXPECT_EQ(lines.size(), static_cast<size_t>(kDrives));
    EXPECT_EQ(CountWith(lines, "Status: Fail ("), kDrives);
    EXPECT_EQ(CountWith(lines, "Status: Fail (0000)"), 0);
}

}  // namespace
