#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "device/byte_order.h"
#include "device/info_pages.h"
#include "device/page_checks.h"
#include "device/protocol.h"
#include "platform/volume/volume.h"
#include "tests/engine/production/sequence_fixture.h"

namespace {

constexpr uint32_t kFlash = 2097152;  // sectors of a factory-new emulated drive

class ProductionRun : public seqtest::SequenceOnDrive {
public:
    void expectImageAt(const std::string& image, uint64_t firstSector) {
        auto expected = hostFile(image);
        EXPECT_EQ(flashBytes(firstSector, expected.size()), expected) << image;
    }
    // Every file of the host folder, by the drive's own FAT volume.
    void expectFolderOn(uint8_t lunLetter, const std::string& folder) {
        for (const char* file : {"readme.txt", "A Long File Name.bin", "docs\\manual.pdf", "docs\\empty.txt"}) {
            std::string relative = folder + "/" + file;
            for (char& c : relative)
                if (c == '\\') c = '/';
            auto onDrive = plat::volume::readFile(std::string(1, static_cast<char>(lunLetter)) + ":\\" + file);
            ASSERT_TRUE(onDrive) << file;
            EXPECT_EQ(*onDrive, hostFile(relative)) << file;
        }
    }
    std::vector<uint8_t> infoPage() {
        uint8_t page[kInfoPageLength];
        EXPECT_EQ(NT_ReadInfoBlock(letter(), proto::kPageInfo, page), 0);
        return {page, page + 512};
    }
    std::string volumeLabel(uint8_t lunLetter) {
        auto info = plat::volume::volumeInformation(static_cast<char>(lunLetter));
        return info ? info->label : "(no volume)";
    }
};

struct ModeCase {
    const char* fixture;
    uint8_t mode;
    uint8_t luns;
    uint32_t firstArea;  // INFO bytes 508-511
    std::function<void(ProductionRun&)> check;
};

TEST_F(ProductionRun, EveryModeBuildsTheDriveItsParameterFileDescribes) {
    const ModeCase cases[] = {
        {"production/mode3.ini", 3, 1, 0,
         [](ProductionRun& t) {
             t.expectFolderOn(t.letter(0), "content");
             EXPECT_EQ(t.volumeLabel(t.letter(0)), "PUBLIC");
             t.expectImageAt("hidden.bin", kFlash - 2048 + 16);
             auto info = t.infoPage();
             EXPECT_EQ(info[502], 'T');
             EXPECT_EQ(info[503], 'R');
             EXPECT_EQ(big32(info.data() + 504), 2048u);
         }},
        {"production/mode4.ini", 4, 2, 2048,
         [](ProductionRun& t) {
             t.expectFolderOn(t.letter(0), "private");
             EXPECT_EQ(t.volumeLabel(t.letter(0)), "PRIVATE");
             t.expectImageAt("floppy.img", 0);
         }},
        {"production/mode7.ini", 7, 2, 131072,
         [](ProductionRun& t) {
             t.expectFolderOn(t.letter(0), "private");
             t.expectFolderOn(t.letter(1), "content");
             EXPECT_EQ(t.volumeLabel(t.letter(0)), "PRIVATE");
             EXPECT_EQ(t.volumeLabel(t.letter(1)), "PUBLIC");
         }},
        {"production/mode8.ini", 8, 1, 131072, [](ProductionRun& t) { t.expectImageAt("public.img", 0); }},
        {"production/mode21.ini", 21, 2, 2048,
         [](ProductionRun& t) {
             t.expectImageAt("cd.iso", 0);
             t.expectFolderOn(t.letter(1), "private");
         }},
    };
    TearDown();  // every mode gets a factory-new drive of its own
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        SetUp();
        produce(c.fixture);
        EXPECT_EQ(slot().LetterCount, c.luns);
        auto info = infoPage();
        EXPECT_TRUE(std::equal(info.begin() + 196, info.begin() + 202, "TaRnEx"));
        EXPECT_EQ(info[172], c.mode);
        EXPECT_EQ(big32(info.data() + 508), c.firstArea);
        char serial[kSerialTextSize];
        DecodeSerialText(info.data(), serial, sizeof serial);
        EXPECT_EQ(std::string(serial).rfind("AB1290", 0), 0u) << serial;
        c.check(*this);
        EXPECT_EQ(drive().state().passwordState, proto::kPasswordNone);
        TearDown();
    }
    SetUp();
}

TEST_F(ProductionRun, ADriveWhoseInfoPageStillHasAHiddenAreaMustBePreformattedAgain) {
    produce("production/mode3.ini");
    EXPECT_EQ(run(0), 3);
    EXPECT_EQ(slot().ErrCode, 3025);
    EXPECT_EQ(infoPage()[172], 3);
}

}  // namespace
