/*
 * Runs the eject batch file through the shell against two emulated drives and checks which letters
 * are left. openFile gets the batch path and one fixed-width argument string: a result path filled
 * up to 50 characters, then the letters. The outcome may be read only after waitForStarted, which
 * the tests call before they look at the output, the drives or the success flag.
 */
#include "platform/shell/shell.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "emulator/backend/emulator_backend.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Two emulated drives and an eject batch file in a fresh folder.
class EjectBatch : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_.emplace().path();
        plat::storage::installBackend(std::make_unique<emu::EmulatorBackend>((dir_ / "drives").string(), 2));
        batch_ = (dir_ / "EjectDrv.bat").string();
        std::ofstream(batch_) << "TITLE SIMPLY_EJECT\n";
    }
    // The order matters: first let a started batch finish, then remove the backend, and last the
    // folder that holds its drives.
    void TearDown() override {
        plat::shell::waitForStarted();
        plat::storage::installBackend(nullptr);
        temp_.reset();
    }
    // The path has 21 characters, so 29 blanks follow and the letters begin at offset 50. A path
    // longer than 50 would make the subtraction wrap around.
    static std::string arguments(const std::string& letters) {
        std::string path = "/tmp/TEjectResult.txt";
        return path + std::string(50 - path.size(), ' ') + letters;
    }
    static uint32_t present() { return plat::storage::backend().presentLetters(); }

    std::optional<txktest::TempFolder> temp_;
    fs::path dir_;
    std::string batch_;
};

TEST_F(EjectBatch, EveryLetterOfTheArgumentsIsEjected) {
    const uint32_t before = present();
    ASSERT_TRUE(before & plat::storage::letterBit('D'));
    ASSERT_TRUE(before & plat::storage::letterBit('E'));
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(plat::shell::openFile(batch_, arguments("D E ")));
    plat::shell::waitForStarted();
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(present() & plat::storage::letterBit('D'));
    EXPECT_FALSE(present() & plat::storage::letterBit('E'));
    EXPECT_TRUE(plat::shell::lastEjectSucceeded());
    EXPECT_EQ(out, "Eject Result :\n" + std::string(70, '=') + "\nOK\n");
}

TEST_F(EjectBatch, ALetterThatCannotBeEjectedFailsTheBatchButNotTheOthers) {
    ::testing::internal::CaptureStdout();
    // Q is not present and comes first, so ejecting D proves that the batch goes on after a
    // failure.
    ASSERT_TRUE(plat::shell::openFile(batch_, arguments("Q D ")));
    plat::shell::waitForStarted();
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(plat::shell::lastEjectSucceeded());
    EXPECT_NE(out.find("FAIL : Please click Eject Button again"), std::string::npos);
    EXPECT_FALSE(present() & plat::storage::letterBit('D'));
}

TEST_F(EjectBatch, AResultPathOfFiftyCharactersSwallowsTheFirstLetter) {
    // With no room for a blank, the first word becomes fifty x and the D; E is the first letter
    // left to eject.
    std::string path(50, 'x');
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(plat::shell::openFile(batch_, path + "D E "));
    plat::shell::waitForStarted();
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(present() & plat::storage::letterBit('D')) << "D belongs to the first word, as in the batch file";
    EXPECT_FALSE(present() & plat::storage::letterBit('E'));
}

TEST_F(EjectBatch, OnlyTheEjectBatchFileIsStarted) {
    // This file exists but has another name; the second call has the right name in a folder that
    // does not exist.
    std::ofstream(dir_ / "other.bat") << "echo\n";
    EXPECT_FALSE(plat::shell::openFile((dir_ / "other.bat").string(), arguments("D ")));
    EXPECT_FALSE(plat::shell::openFile((dir_ / "missing" / "EjectDrv.bat").string(), arguments("D ")));
    EXPECT_TRUE(present() & plat::storage::letterBit('D'));
}

}  // namespace
