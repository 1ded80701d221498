/*
 * Runs the start-up query for the computer and group name against a fake identity that fails a
 * chosen number of times, and GetGroupName against the host's own as well. ObtainComputerName asks
 * once and, after a failure, asks again with pauses while the window callbacks show, pump and
 * close a wait dialog. The names end up in the report file set and the outcome in the run state. A
 * virtual clock adds up the pauses, so the waiting time can be checked exactly.
 */
#include "output/computer_name.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

#include "records/report_file_set.h"
#include "records/run_state.h"
#include "platform/sys/clock.h"
#include "platform/sys/computer_identity.h"

namespace {

// Answers with an error for the first failures queries, then with its names.
class FakeIdentity : public plat::ComputerIdentity {
public:
    explicit FakeIdentity(int failures) : failures_(failures) {}
    int query(plat::ComputerNames& names) override {
        // Failed queries are counted as well. With failures at 3, the calls that find 0, 1 and 2
        // here fail and the fourth succeeds; names stays untouched on a failure.
        if (calls++ < failures_) return 5;
        names = {"LINE-PC7", "PLANT"};
        return 0;
    }
    std::atomic<int> calls{0};

private:
    int failures_;
};

class ObtainNames : public ::testing::Test {
protected:
    // Runs the start-up's name query with a wait window that records what it was asked to do.
    int obtain(int failures) {
        // The fake is kept in the fixture so that a test can still read its calls after this
        // returns and the scoped installation has ended.
        identity = std::make_unique<FakeIdentity>(failures);
        plat::ScopedComputerIdentity installed(*identity);
        TNameWaitWindow window;
        window.ShowWaitDialog = [this] { ++dialogShown; };
        window.CloseWaitDialog = [this] { ++dialogClosed; };
        window.PumpMessages = [this] { ++pumps; usleep(100); };
        return ObtainComputerName(files, state, window);
    }

    plat::VirtualClock clock;
    plat::ScopedClock installedClock{clock};
    std::unique_ptr<FakeIdentity> identity;
    TReportFileSet files;
    TRunState state;
    std::atomic<int> dialogShown{0}, dialogClosed{0}, pumps{0};
};

TEST_F(ObtainNames, NamesAvailableAtOnceNeedNoWait) {
    // A name left from before must be gone even when the first query succeeds.
    files.SerialNumberFile = ".\\OLD.TXT";
    EXPECT_EQ(obtain(0), 1);
    EXPECT_EQ(files.ComputerName, "LINE-PC7");
    EXPECT_EQ(files.GroupName, "PLANT");
    EXPECT_EQ(files.SerialNumberFile, "");
    EXPECT_EQ(identity->calls, 1);
    EXPECT_EQ(dialogShown, 0);
    EXPECT_EQ(clock.sleptMs(), 0u);
}

TEST_F(ObtainNames, AFailedQueryIsRetriedBehindTheWaitDialogUntilItSucceeds) {
    EXPECT_EQ(obtain(3), 1);
    EXPECT_EQ(files.ComputerName, "LINE-PC7");
    EXPECT_EQ(identity->calls, 4);           // the first query, then three retries
    EXPECT_EQ(clock.sleptMs(), 3u * 2000);   // every retry is followed by 2000 ms, the good one too
    EXPECT_EQ(dialogShown, 1);
    EXPECT_EQ(dialogClosed, 1);
    EXPECT_EQ(state.NameObtained, 1);
    EXPECT_EQ(state.NameWaitRunning, 0);
}

TEST_F(ObtainNames, ThirtyFailedRetriesGiveUpAfterAMinute) {
    files.ComputerName = "OLD";
    EXPECT_EQ(obtain(1000), 0);
    // The first query plus 30 retries; the 30 pauses of 2000 ms make the minute.
    EXPECT_EQ(identity->calls, 31);
    EXPECT_EQ(clock.sleptMs(), 30u * 2000);
    EXPECT_EQ(dialogShown, 1);
    EXPECT_EQ(dialogClosed, 1);
    EXPECT_EQ(state.NameObtained, 0);
    EXPECT_EQ(state.NameWaitRunning, 0);
    // Giving up clears the old name too.
    EXPECT_EQ(files.ComputerName, "");
}

TEST_F(ObtainNames, WithoutAWindowTheStartUpWaitsForTheRetryThread) {
    identity = std::make_unique<FakeIdentity>(2);
    plat::ScopedComputerIdentity installed(*identity);
    // No callbacks are set here. Two failures and a success make three queries, and the names must
    // be filled in by the time the call returns.
    EXPECT_EQ(ObtainComputerName(files, state, {}), 1);
    EXPECT_EQ(identity->calls, 3);
    EXPECT_EQ(files.GroupName, "PLANT");
}

TEST(GetGroupName, AFailedQueryLeavesTheNamesAlone) {
    FakeIdentity failing(1);
    plat::ScopedComputerIdentity installed(failing);
    std::string group = "G", computer = "C";
    // Here 1 means failure and 0 success, the reverse of ObtainComputerName.
    EXPECT_EQ(GetGroupName(group, computer), 1);
    EXPECT_EQ(group, "G");
    EXPECT_EQ(computer, "C");
    EXPECT_EQ(GetGroupName(group, computer), 0);
    EXPECT_EQ(group, "PLANT");
    EXPECT_EQ(computer, "LINE-PC7");
}

TEST(HostIdentity, TheHostNameIsTheComputerAndTheWorkgroupSettingTheGroup) {
    char host[256] = {};
    // One byte is held back so that the zeroed buffer stays terminated even if a long name is cut.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    unsetenv("TXK461_WORKGROUP");
    std::string group, computer;
    ASSERT_EQ(GetGroupName(group, computer), 0);
    EXPECT_EQ(computer, host);
    EXPECT_EQ(group, "WORKGROUP");

    setenv("TXK461_WORKGROUP", "PLANT-3", 1);
    ASSERT_EQ(GetGroupName(group, computer), 0);
    EXPECT_EQ(group, "PLANT-3");
    unsetenv("TXK461_WORKGROUP");
}

}  // namespace
