// Loading the two images and checking the files the parameter file names.
#include <cstring>

#include "platform/ini/ini.h"
#include "tests/device/isp/isp_fixture.h"

namespace {

// An empty range counts as all zero, so the check of the tail also holds for an image that leaves
// no tail.
bool allZero(const uint8_t* bytes, size_t count) {
    return std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0; });
}

class ImageLoad : public IspFixture {};

TEST_F(ImageLoad, LoadsWholeImagesAndRefusesBadOnesWithZeroedBuffers) {
    struct Case {
        const char* name;
        Bytes burner, firmware;
        int result;
        uint32_t burnerSize, firmwareSize;
    };
    Bytes marked = image(0x1000, 1), badMark = image(0x1000, 2);
    // image() begins with "Bt"; the capital T makes the mark "BT", which is refused with 1, where
    // a wrong size gives -1.
    badMark[1] = 'T';
    // The burner is loaded first. If it is refused, the firmware size stays 0 even for a good
    // file; if only the firmware is refused, the burner stays loaded with its size of 0x1000.
    const std::vector<Case> cases = {
        {"both at their limits", image(0x10000, 1), image(0x20000, 2), 0, 0x10000, 0x20000},
        {"odd sizes", image(1000, 1), image(513, 2), 0, 1000, 513},
        {"burner one byte too large", image(0x10001, 1), marked, -1, 0, 0},
        {"empty burner", {}, marked, -1, 0, 0},
        {"firmware one byte too large", marked, image(0x20001, 2), -1, 0x1000, 0},
        {"firmware \"BT\"", marked, badMark, 1, 0x1000, 0},
        {"burner \"BT\"", badMark, marked, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 0xAA filling makes sure that zeros found afterwards were written by the load and not
        // left from before.
        BurnerImageBuffer.fill(0xAA);
        FirmwareImageBuffer.fill(0xAA);
        BurnerImageSize = FirmwareImageSize = 0;
        EXPECT_EQ(loadImages(c.burner, c.firmware), c.result);
        EXPECT_EQ(BurnerImageSize, c.burnerSize);
        if (c.burnerSize == 0) {
            EXPECT_TRUE(allZero(BurnerImageBuffer.data(), BurnerImageBuffer.size()));
        } else {
            EXPECT_EQ(std::memcmp(BurnerImageBuffer.data(), c.burner.data(), c.burnerSize), 0);
            EXPECT_TRUE(allZero(BurnerImageBuffer.data() + c.burnerSize, BurnerImageBuffer.size() - c.burnerSize));
        }
        if (c.result == 0) {
            EXPECT_EQ(std::memcmp(FirmwareImageBuffer.data(), c.firmware.data(), c.firmwareSize), 0);
        }
        // The firmware buffer is checked for zeros only where the firmware itself was refused.
        if (c.firmwareSize == 0 && c.burnerSize != 0) {
            EXPECT_TRUE(allZero(FirmwareImageBuffer.data(), FirmwareImageBuffer.size()));
        }
        EXPECT_EQ(FirmwareImageSize, c.firmwareSize);
    }
}

TEST_F(ImageLoad, AMissingFileFailsAndEachFlagLoadsOneImage) {
    ParameterData.BurnerFile = "absent.bin";
    ParameterData.FirmwareName = "absent.bin";
    EXPECT_EQ(LoadBinaryCode2Buf(1), -1);
    EXPECT_EQ(LoadBinaryCode2Buf(2), -1);
    // The flags are bits, 1 for the burner and 2 for the firmware. With neither set the load
    // succeeds although both names are absent, so no file is needed.
    EXPECT_EQ(LoadBinaryCode2Buf(0), 0);
    writeFile("fw.bin", image(600, 3));
    ParameterData.FirmwareName = "fw.bin";
    // The burner name still points to an absent file, which does not matter to a load of the
    // firmware alone.
    EXPECT_EQ(LoadBinaryCode2Buf(2), 0);
    EXPECT_EQ(FirmwareImageSize, 600u);
}

TEST_F(ImageLoad, CheckBurnerFilesWantsBothFilesBeginningBt) {
    writeFile("good.bin", image(700, 1));
    Bytes bad = image(700, 1);
    bad[0] = 'b';
    writeFile("bad.bin", bad);
    writeFile("empty.bin", {});
    // A folder exists under its name but cannot pass as an image.
    std::filesystem::create_directory(dir_ / "folder.bin");
    struct Case {
        const char *burner, *firmware;
        int result;
    };
    const Case cases[] = {{"good.bin", "good.bin", 1}, {"bad.bin", "good.bin", 0}, {"good.bin", "bad.bin", 0},
                          {"good.bin", "empty.bin", 0}, {"absent.bin", "good.bin", 0}, {"good.bin", "", 0},
                          {"folder.bin", "good.bin", 0}};
    ParameterData.ParameterFilePath = "mp.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.burner) + " " + c.firmware);
        // The names are given only in the parameter file, so it is rewritten for each case. The
        // temporary stream closes at the end of the statement, which puts the text on disk before
        // the check reads it.
        std::ofstream("mp.ini") << "[Firmware]\nBurner File=" << c.burner << "\nFirmware Name=" << c.firmware << "\n";
        // Here 1 means that both files are good, unlike the load, where 0 is success.
        EXPECT_EQ(CheckBurnerFiles(), c.result);
    }
}

}  // namespace
