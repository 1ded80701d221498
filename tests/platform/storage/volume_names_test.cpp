/*
 * Checks how mount points and paths become volume names and root paths, using a fake backend that
 * holds only H and I. The constructor installs it for the whole process and the destructor takes
 * it out again.
 */
#include "platform/storage/volume_names.h"

#include <gtest/gtest.h>

#include "tests/device/support/fake_backend.h"

namespace plat::storage {
namespace {

class VolumeNames : public ::testing::Test {
protected:
    VolumeNames() {
        auto installed = std::make_unique<fake::Backend>();
        // Both letters share one device id and differ only in LUN, 0 and 1, so their volume names
        // can differ only if the LUN counts.
        for (char l : {'H', 'I'}) {
            Identity& id = installed->letter(l).identity;
            id.letter = l;
            id.deviceId = "SER1";
            id.lun = static_cast<uint8_t>(l - 'H');
        }
        installBackend(std::move(installed));
    }
    ~VolumeNames() override { installBackend(nullptr); }
};

TEST_F(VolumeNames, OnlyTheRootOfAPresentLetterHasAVolumeName) {
    const auto h = volumeNameForMountPoint("H:\\");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->size(), std::string("\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\").size());
    EXPECT_EQ(volumeNameForMountPoint("h:\\"), h);
    EXPECT_NE(volumeNameForMountPoint("I:\\"), h) << "another LUN of the same device";
    for (const char* text : {"H:", "H:\\x", "Q:\\", "", "\\\\.\\H:"}) EXPECT_FALSE(volumeNameForMountPoint(text)) << text;

    // volumePathName is more lenient than the lookup above: a bare "H:" or a deep path also gives
    // the root, in upper case.
    EXPECT_EQ(volumePathName("H:\\"), "H:\\");
    EXPECT_EQ(volumePathName("h:\\Folder\\file"), "H:\\");
    EXPECT_EQ(volumePathName("H:"), "H:\\");
    EXPECT_FALSE(volumePathName("Q:\\"));
    EXPECT_FALSE(volumePathName("Hx"));
    EXPECT_FALSE(deviceName("H:")) << "the fake backend names no nodes";
    EXPECT_FALSE(deviceName("H:\\"));
}

}  // namespace
}  // namespace plat::storage
