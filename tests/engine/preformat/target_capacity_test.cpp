/*
 * Checks how the usable capacity in MB is derived from the RD page words in the slot and the
 * parameter file. No drive is needed: plainFlash() fills a slot by hand and target() writes the
 * parameters and asks. A result of 0 means that no target could be chosen.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/preformat/preformat.h"

namespace {

void putLittle16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// A slot of one chip enable under the plain rules: blocks, 256 sectors per block, interleave 1.
TSlotData plainFlash(uint16_t blocks) {
    // With 256 sectors per block the size in MB is blocks / 8: 8192 blocks are 1024 MB, 8864 are
    // 1108 MB.
    TSlotData slot;
    putLittle16(slot.RdPage + 4, 256);
    putLittle16(slot.RdPage + 6, 8192);
    putLittle16(slot.RdPage + 21, blocks);
    slot.RdPage[35] = 1;
    slot.FlashDetail.ChipEnables = 1;
    return slot;
}

class TargetCapacity : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove(path_); }
    uint32_t target(const TSlotData& slot, const std::string& parameters = "", int32_t cluster = 0) {
        // Each call replaces the file, so no setting of an earlier case remains.
        std::ofstream(path_) << parameters;
        return GetTargetCapacity(&slot, path_, nullptr, cluster);
    }
    // The process number keeps test programs running side by side off each other's file.
    std::string path_ = (std::filesystem::temp_directory_path() /
                          ("txk-target-capacity-" + std::to_string(getpid()) + ".ini")).string();
};

TEST_F(TargetCapacity, ClassesAndTheFileSystemsOwnSectors) {
    struct Case {
        const char* what;
        uint16_t blocks;
        const char* parameters;
        uint32_t mb;
    } cases[] = {
        {"1 GB, FAT16 with the large reserve", 8192, "", 956},
        {"1108 MB counts as the 1 GB class", 8864, "", 956},
        {"3000 MB of no more than 7802880 sectors fits no class", 24000, "", 0},
        {"3812 MB above 7802880 sectors: the 4 GB class, FAT32 of 32-sector clusters", 30500, "", 3819},
        {"the small reserve of format type 0", 8192, "[Customize Info]\nFormatType=0\n", 952},
        {"File System 1 = 2 makes the 1 GB class FAT32", 8192, "[Configuration]\nFile System 1=2\n", 960},
        {"less than 1 GB fits no class", 4096, "", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(target(plainFlash(c.blocks), c.parameters), c.mb) << c.what;
}

TEST_F(TargetCapacity, DiesCountOnTheDiePath) {
    // No plain blocks, so the dies alone count: 2 * 4096 blocks are 1024 MB, while one die gives
    // 512 MB and falls below the smallest class.
    TSlotData slot = plainFlash(0);
    slot.RdPage[13] = 0xAD;
    putLittle16(slot.RdPage + 25, 4096);
    putLittle16(slot.RdPage + 29, 4096);
    slot.FlashDetail.ChipEnables = 2;
    EXPECT_EQ(target(slot), 956u);
    slot.FlashDetail.ChipEnables = 1;  // die 1 does not count
    EXPECT_EQ(target(slot), 0u);
}

TEST_F(TargetCapacity, AFlashWithoutAUnitSizeHasNoTarget) {
    TSlotData slot = plainFlash(8192);
    putLittle16(slot.RdPage + 4, 0);
    EXPECT_EQ(target(slot), 0u);
}

}  // namespace
