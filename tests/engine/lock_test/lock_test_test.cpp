/*
 * Checks two methods of the sequencer against an emulated drive: the write-protect switch test and
 * the control of the drive's password. Each call builds a new sequencer, so what carries over from
 * one call to the next is the state of the drive and the slot. The tests therefore look at return
 * values, the slot's error, the drive's password state and the commands it received. Password
 * tests compare command counts before and after a call, since preparing a state sends commands of
 * its own.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "device/protocol.h"
#include "engine/sequencer/on_start_a.h"
#include "tests/engine/preformat/slot_on_drive.h"

namespace {

using slottest::statusOn;

class LockTestOnDrive : public slottest::SlotOnDrive {
protected:
    void SetUp() override {
        SlotOnDrive::SetUp();
        // The test is skipped without this setting, so it is switched on for the whole fixture
        // once the base class is set up.
        ParameterData.DoHWLockTest = 1;
    }
    int lockTest(uint8_t expect) {
        COnStart_A sequencer(0, 0);
        return sequencer.LockTest(expect);
    }
};

TEST_F(LockTestOnDrive, TheSwitchIsComparedWithWhatThePhaseExpects) {
    struct Case {
        bool writeProtect;
        uint8_t expect;
        int result;
        uint16_t errCode;
    } cases[] = {
        {true, 1, 0, 0},
        {false, 1, 2, 4050},
        {true, 0, 3, 4050},
        {false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "write protect " << c.writeProtect << ", expect " << int(c.expect));
        // A pass does not clear the error, so the 4050 of a mismatch would still stand in the next
        // case.
        slot().ErrCode = 0;
        drive().setWriteProtect(c.writeProtect);
        EXPECT_EQ(lockTest(c.expect), c.result);
        EXPECT_EQ(slot().ErrCode, c.errCode);
        EXPECT_EQ(slot().TestItem, TEST_ITEM_LOCK_TEST);
    }
}

TEST_F(LockTestOnDrive, APassKeepsTheErrorOfAnEarlierStep) {
    slot().ErrCode = 3170;
    drive().setWriteProtect(true);
    EXPECT_EQ(lockTest(1), 0);
    EXPECT_EQ(slot().ErrCode, 3170);
}

// An unreadable switch fails with the lock test's own error, which has a report code that names
// the step.
TEST_F(LockTestOnDrive, AnUnreadableStateFailsWithTheLockTestsError) {
    strike(statusOn(proto::kOpModeSense10));
    // Result 1 is kept apart from 2 and 3, which mean that the switch was read and found in the
    // wrong position.
    EXPECT_EQ(lockTest(1), 1);
    EXPECT_EQ(slot().ErrCode, 4050);
}

TEST_F(LockTestOnDrive, WithoutTheLockTestSettingNothingIsSent) {
    ParameterData.DoHWLockTest = 0;
    drive().clearLog();
    // The same 1 as for an unreadable switch. ErrCode and TestItem staying at 0 tell that the step
    // did not run.
    EXPECT_EQ(lockTest(1), 1);
    EXPECT_EQ(slot().ErrCode, 0);
    EXPECT_EQ(slot().TestItem, 0);
    EXPECT_TRUE(drive().log().empty());
}

class PasswordOnDrive : public slottest::SlotOnDrive {
protected:
    // Operation 0 clears the password, 1 sets it, 2 forgets a closed one and 4 configures the
    // public size, which is what value is for.
    int control(uint8_t operation, uint32_t value = 0) {
        COnStart_A sequencer(0, 0);
        return sequencer.DevPasswordControl(letter(), operation, value);
    }
    // A set password whose private area is closed again, as after a replug.
    void closedPassword() {
        // A failed ASSERT leaves just this helper, and the calling test still goes on.
        ASSERT_EQ(control(1), 0);
        drive().replug();
        // The slot is filled again because the replug changed the drive's state behind it.
        fillSlot();
        ASSERT_EQ(drive().state().passwordState, proto::kPasswordClosed);
    }
    size_t passwordCommands() { return sent(proto::kOpSetPassword).size(); }
};

TEST_F(PasswordOnDrive, SetAndClearUseTheDevicePassword) {
    EXPECT_EQ(control(1), 0);
    EXPECT_EQ(drive().state().passwordState, proto::kPasswordOpen);
    EXPECT_EQ(drive().state().password, "mhvt");
    EXPECT_EQ(control(0), 0);
    EXPECT_EQ(drive().state().passwordState, proto::kPasswordNone);
}

TEST_F(PasswordOnDrive, ThePasswordComesFromTheSettingAndIsNeverLogged) {
    // The environment belongs to the whole process, so the setting is removed right after the
    // call; otherwise later tests would set this password too.
    setenv("TXK461_DEVICEPASSWORD", "Quill-0042", 1);
    strike(statusOn(proto::kOpSetPassword));  // one failed round writes its debug line
    // Still 0 after the refused command, so a single failed round is tried again.
    EXPECT_EQ(control(1), 0);
    unsetenv("TXK461_DEVICEPASSWORD");
    EXPECT_EQ(drive().state().password, "Quill-0042");
    EXPECT_TRUE(debugLineContains("2800: No PW,Set password failed"));
    for (const auto& line : debugLines_) EXPECT_EQ(line.find("Quill"), std::string::npos) << line;
}

TEST_F(PasswordOnDrive, StatesThatNeedNoPasswordCommand) {
    struct Case {
        const char* what;
        bool closed;      // start from a closed password instead of none
        uint8_t operation;
        int result;
    } cases[] = {
        {"clear without a password", false, 0, 0},
        {"operation 2 without a password", false, 2, 0},
        {"operation 3", false, 3, 3},
        {"an unknown operation", false, 9, 255},
        {"set over a closed password", true, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.closed) closedPassword();
        // Counted after closedPassword(), which sends a password command itself.
        size_t before = passwordCommands();
        EXPECT_EQ(control(c.operation), c.result);
        EXPECT_EQ(passwordCommands(), before);
    }
}

TEST_F(PasswordOnDrive, SetOverAnOpenPasswordIsRefused) {
    ASSERT_EQ(control(1), 0);
    size_t before = passwordCommands();
    // An open password blocks operations 1, 2 and 4 alike, and they are refused before a password
    // command goes out.
    EXPECT_EQ(control(1), 1);
    EXPECT_EQ(control(2), 1);
    EXPECT_EQ(control(4, 4096), 1);
    EXPECT_EQ(passwordCommands(), before);
}

TEST_F(PasswordOnDrive, OperationTwoForgetsAClosedPassword) {
    closedPassword();
    EXPECT_EQ(control(2), 0);
    EXPECT_EQ(drive().state().passwordState, proto::kPasswordNone);
}

TEST_F(PasswordOnDrive, OperationFourConfiguresTheDrive) {
    // 65536 needs more than 16 bits, so a size cut to a word would read back as 0.
    EXPECT_EQ(control(4, 65536), 0);
    EXPECT_EQ(drive().state().configuredPublicSize, 65536u);
    // A closed password is configured too; the state byte then still shows the password.
    closedPassword();
    // The 4 is not a failure here: the new size did reach the drive.
    EXPECT_EQ(control(4, 4096), 4);
    EXPECT_EQ(drive().state().configuredPublicSize, 4096u);
}

TEST_F(PasswordOnDrive, ADiskStatusThatNeverAnswersGivesTwentyTriesAndOne) {
    strike(statusOn(proto::kOpDiskStatus, {}, 1, 0));
    uint64_t before = clock_.sleptMs();
    EXPECT_EQ(control(0), 1);
    EXPECT_EQ(sent(proto::kOpDiskStatus).size(), 20u);
    // There is a wait of 20 ms after each of the 20 tries, the last one included, which makes 400
    // ms on the test clock.
    EXPECT_EQ(clock_.sleptMs() - before, 20u * 20u);
    EXPECT_EQ(passwordCommands(), 0u);
}

TEST_F(PasswordOnDrive, AConfigureThatFailsTwiceGivesThree) {
    // Configuring uses the same opcode as the state read, so the fault skips one command and then
    // strikes two.
    strike(statusOn(proto::kOpDiskStatus, {}, 2, 2));  // the state read passes, both tries fail
    EXPECT_EQ(control(4, 4096), 3);
}

}  // namespace
