/*
 * Checks the comparison of a customer file with the drive's keyed sectors, and the choice of
 * settings for a LUN. The file is a four-byte tag followed by the data of four sectors; the tests
 * store that data under a key and then vary file, key and drive. Bad arguments and bad files have
 * to be refused before a security command is sent. The settings test needs no stored data, as it
 * compares the sequencer's fields after a selection.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "device/protocol.h"
#include "device/security_sequences.h"
#include "tests/engine/domain/qc_drive_fixture.h"

namespace {

constexpr uint8_t kKey[7] = {'K', 'E', 'Y', '1', 0, 0, 0};
// Differs from kKey in the fourth byte alone.
constexpr uint8_t kOtherKey[7] = {'K', 'E', 'Y', '2', 0, 0, 0};
constexpr uint16_t kFirst = 9;
// Four sectors of 512 bytes are 2,048, and with the tag of 4 bytes the file has the 2,052 the
// check asks for.
constexpr uint16_t kCount = 4;

std::vector<uint8_t> customerFile(size_t length, const char* tag = "RQWE") {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    // The tag replaces the first four bytes of the pattern, so length and tag must both be at
    // least four.
    std::copy(tag, tag + 4, bytes.begin());
    return bytes;
}

class CustomerFile : public qctest::QcOnDomainDrive {
public:
    // Saving under the same name overwrites the file. Files that have to exist side by side, as in
    // the table of cases, need names of their own.
    std::string save(const std::vector<uint8_t>& bytes, const std::string& name = "customer.bin") {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }
    // The file's data in the keyed sectors, as production leaves them: bound to the key and armed.
    void storeKeyed(const std::vector<uint8_t>& file) {
        // The sectors are bound to the key before the keyed write that uses it.
        ASSERT_EQ(NT_SecKeyed6465Sectors(letter(), kFirst, kCount, kKey), 0);
        // Skips the tag, which is not stored on the drive. The file must hold 2,052 bytes, or the
        // write would read past its end.
        ASSERT_EQ(NT_SecWriteKeyedSectors(letter(), kFirst, kCount, kKey, file.data() + 4), 0);
    }
};

// The file checks come before the drive is asked.
TEST_F(CustomerFile, OnlyAFileOf2052BytesWithItsTagIsCompared) {
    storeKeyed(customerFile(2052));
    // The initializers save the files before the loop starts, so the bad ones have their own
    // names. Five sectors would need 2,560 bytes, more than the 2,048 after the tag.
    struct Case {
        const char* name;
        const uint8_t* key;
        uint16_t count;
        std::string path;
        int result;
    } cases[] = {
        {"a good file", kKey, kCount, save(customerFile(2052)), 0},
        {"no key", nullptr, kCount, save(customerFile(2052)), 1},
        {"no path", kKey, kCount, "", 1},
        {"more sectors than the file holds", kKey, 5, save(customerFile(2052)), 1},
        {"no such file", kKey, kCount, (dir_ / "missing.bin").string(), 2},
        {"2051 bytes", kKey, kCount, save(customerFile(2051), "short.bin"), 3},
        {"2053 bytes", kKey, kCount, save(customerFile(2053), "long.bin"), 3},
        {"another tag", kKey, kCount, save(customerFile(2052, "RQWF"), "tag.bin"), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Limits the look at the sent commands to this case; storeKeyed and the good file have
        // sent some already.
        drive().clearLog();
        EXPECT_EQ(qc().CheckCustomizeFile(letter(), kFirst, c.count, c.key, c.path), c.result);
        if (c.result != 0) {
            EXPECT_TRUE(sentSecurity().empty());
        }
    }
}

TEST_F(CustomerFile, TheKeyedSectorsMustHoldTheFilesData) {
    const auto file = customerFile(2052);
    const std::string path = save(file);
    storeKeyed(file);
    EXPECT_EQ(qc().CheckCustomizeFile(letter(), kFirst, kCount, kKey, path), 0);
    EXPECT_EQ(qc().CheckCustomizeFile(letter(), kFirst, kCount, kOtherKey, path), 7);
    auto changed = file;
    // The last byte of the file is the last byte of the fourth sector, so the comparison has to
    // reach the very end to return 8.
    changed[2051] ^= 1;
    EXPECT_EQ(qc().CheckCustomizeFile(letter(), kFirst, kCount, kKey, save(changed, "changed.bin")), 8);
    // A refused read gives 7, the same as a wrong key.
    failNext(proto::sec::kReadKeyedSector);
    EXPECT_EQ(qc().CheckCustomizeFile(letter(), kFirst, kCount, kKey, path), 7);
}

TEST_F(CustomerFile, TheLunSettingsAreThePublicOrThePrivateRow) {
    TParameterData& p = ParameterData;
    p.SourceImage = "public.img";
    p.SourceFolder = "public";
    p.VolumeLabel = "PUBLIC";
    p.SourceImage2 = "private.img";
    p.PrivacyFolder = "private";
    p.PrivacyVolumeLabel = "PRIVATE";
    p.FileSystem1 = 9;  // the sequence's own copies count
    qc().FileSystem1 = 1;
    qc().FileSystem2 = 2;
    qc().MinCapacityLun0 = 10;
    qc().MaxCapacityLun0 = 20;
    qc().MinCapacityLun1 = 30;
    qc().MaxCapacityLun1 = 40;
    // LUN 1 comes first, so the selection of LUN 0 has to replace every field with the public
    // values.
    struct Row {
        uint8_t lun;
        const char *image, *folder, *label;
        uint8_t fileSystem;
        uint32_t min, max;
    } rows[] = {{1, "private.img", "private", "PRIVATE", 2, 30, 40}, {0, "public.img", "public", "PUBLIC", 1, 10, 20}};
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.lun));
        ASSERT_EQ(qc().SelectLunSettings(r.lun), 0);
        EXPECT_EQ(qc().LunImage, r.image);
        EXPECT_EQ(qc().LunFolder, r.folder);
        EXPECT_EQ(qc().LunVolumeLabel, r.label);
        EXPECT_EQ(qc().LunFileSystem, r.fileSystem);
        EXPECT_EQ(qc().LunMinCapacity, r.min);
        EXPECT_EQ(qc().LunMaxCapacity, r.max);
    }
    // A LUN other than 0 and 1 is refused with 3003 and leaves the image of the last selection,
    // LUN 0's, in place.
    EXPECT_EQ(qc().SelectLunSettings(2), 1);
    EXPECT_EQ(slot().ErrCode, 3003);
    EXPECT_EQ(qc().LunImage, "public.img");
}

}  // namespace
