/*
 * Runs production again on a drive that is already in mode 8 and checks that no password is left
 * on it, after success as well as after a failure. SetUp does the first production run and leaves
 * its parameters loaded, so run(0) repeats that build; qc() then switches to the QC parameters.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "device/protocol.h"
#include "tests/engine/production/sequence_fixture.h"

namespace {

// A drive that a first production run put into mode 8; the runs below find it in that mode.
class SecureDrive : public seqtest::SequenceOnDrive {
public:
    void SetUp() override {
        SequenceOnDrive::SetUp();
        produce("production/mode8.ini");
        ASSERT_EQ(slot().LetterCount, 1);
    }
    // Uses a file of its own, so p.ini keeps the production settings, but ParameterData and its
    // file path stay on QC afterwards.
    int qc() {
        std::string error;
        ParameterData.ParameterFilePath = ".\\qc.ini";
        std::ifstream in(std::string(std::getenv("TXK_FIXTURES")) + "/qc/mode8.ini", std::ios::binary);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is loaded.
        std::ofstream(dir_ / "qc.ini", std::ios::binary) << in.rdbuf();
        EXPECT_EQ(LoadParameters(1, error), 0) << error;
        return run(1);
    }
};

TEST_F(SecureDrive, ASecondRunWritesThePrivateAreaBehindThePasswordAndClearsIt) {
    // The file differs from the first build in length and bytes, so QC passes only if the second
    // run wrote it.
    writeFile("private/readme.txt", seqtest::randomBytes(900, 77));
    ASSERT_EQ(run(0), 0) << slot().ErrCode;
    EXPECT_EQ(drive().state().passwordState, proto::kPasswordNone);
    replug();
    EXPECT_EQ(qc(), 0) << slot().ErrCode;
}

TEST_F(SecureDrive, APasswordLeftOnTheDriveIsClearedBeforeAnythingIsWritten) {
    {
        COnStart_A sequencer(0, 0);
        ASSERT_EQ(sequencer.DevPasswordControl(letter(), 1, 0), 0);
    }
    // The password shows as closed after the power cycle, which is how the next run must find it.
    replug();
    ASSERT_EQ(drive().state().passwordState, proto::kPasswordClosed);
    ASSERT_EQ(run(0), 0) << slot().ErrCode;
    EXPECT_EQ(drive().state().passwordState, proto::kPasswordNone);
}

TEST_F(SecureDrive, AFailureInsideTheSecureAreaClearsThePasswordBeforeReturning) {
    // The line joins whichever section ends the file and takes effect with the load below.
    std::ofstream(dir_ / "p.ini", std::ios::app) << "Source Image 2=.\\missing.img\n";
    std::string error;
    ASSERT_EQ(LoadParameters(0, error), 0) << error;
    // The source image fails after the read/write test of the secure area, under its item.
    EXPECT_EQ(run(0), TEST_ITEM_FLASH_READWRITE << 8 | 1);
    EXPECT_EQ(slot().ErrCode, 3154);
    EXPECT_EQ(drive().state().passwordState, proto::kPasswordNone);
}

}  // namespace
