/*
 * Checks that selectBackend installs emulated drives under a folder, with a count of 2 appearing
 * as letters D and E, and that a refused text leaves those drives in place.
 */
#include <gtest/gtest.h>

#include "platform/storage/storage.h"
#include "tests/emulator/drive_fixture.h"
#include "variant/select_backend.h"

namespace plat::storage {
namespace {

TEST(SelectBackend, EmulatorSettingInstallsItsDrives) {
    emutest::TempFolder folder;
    ASSERT_TRUE(::selectBackend("emulator:" + folder.path().string() + ":2"));
    EXPECT_EQ(backend().presentLetters(), letterBit('D') | letterBit('E'));
    EXPECT_FALSE(::selectBackend("emulator:" + folder.path().string() + ":x"));
    EXPECT_EQ(backend().presentLetters(), letterBit('D') | letterBit('E')) << "a bad setting changes nothing";
    // The backend is shared by the whole process, so the emulated one is replaced before the test
    // ends.
    installBackend(nullptr);
}

}  // namespace
}  // namespace plat::storage
