/*
 * Runs the hidden-area steps of COnStart against an emulated drive: writing the key data, proving
 * the key in a secure session, rewriting the information pages and testing reads and writes. Each
 * test calls prepare() first, which builds a new sequencer from the record in force, and then
 * calls one step directly. Outcomes are read from the step's result, from ErrCode and TestItem in
 * slot 0, and from the drive's own sectors, pages and command log. Failures are provoked by faults
 * placed on single commands.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "device/protocol.h"
#include "tests/engine/domain/domain_sequence_fixture.h"

namespace {

using domaintest::kHiddenRequest;
using domaintest::layoutOf;
using slotfixture::statusOn;

constexpr uint8_t kVendor = proto::kOpVendor;

// The hidden domain comes first and so starts at device sector 0; the removable one takes the
// rest.
TDomainLayout modeThree() { return layoutOf(3, {{1, 5, kHiddenRequest}, {2, 6, 0}}); }

class HiddenArea : public domaintest::DomainSequence {
protected:
    // Hidden-area sector k descrambled with its stored seed.
    std::vector<uint8_t> plainSector(uint32_t k) {
        // A fresh object descrambles with the seed found in the sector itself, so the check does
        // not lean on the sequencer's state. Passing k as a device sector works because
        // modeThree() puts the hidden domain at sector 0.
        THiddenSecurityData reader;
        EXPECT_EQ(NT_ReadWrite(letter(), k, 1, reader.SectorBuffer, 1, 1, 0), 0);
        reader.DescrambleWithStoredSeed();
        return {reader.SectorBuffer, reader.SectorBuffer + 512};
    }
    // Counts the writes sent, refused ones included.
    int vendorWrites() {
        int n = 0;
        for (const auto& e : drive().log()) n += e.cdb[0] == kVendor && e.cdb[1] == proto::kSubVendorWrite;
        return n;
    }
};

// Another slot making its key holds the lock: nothing of this drive's key data is written
// until it is given back, and the key made then is the one stored in sector 18.
TEST_F(HiddenArea, TheDeviceKeyIsMadeInsideTheKeyLock) {
    COnStart& s = prepare(modeThree());
    drive().clearLog();
    // The lock is recursive and would let its own thread straight through, so the step has to run
    // on a second thread to be held up.
    keyLock_.lock();
    int result = -1;
    std::thread worker([&] { result = s.TestWriteHiddenArea(letter(), 0, kHiddenNoSlot, 0, 0, 1, &keyLock_); });
    // Gives the worker time to reach the lock; a write made without waiting for it would be in the
    // log by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(vendorWrites(), 0);
    keyLock_.unlock();
    // The worker sets result, so it may be read only after the join.
    worker.join();
    ASSERT_EQ(result, 0) << slot().ErrCode;
    EXPECT_EQ(slot().TestItem, 0x14);
    const std::vector<uint8_t> key = plainSector(18);
    EXPECT_EQ(key[510], 0x88);
    EXPECT_EQ(std::memcmp(key.data(), s.HiddenArea.DeviceKey, sizeof s.HiddenArea.DeviceKey), 0);
    // Two blank keys would also compare equal above, hence the check that the stored one is not
    // all zero.
    EXPECT_NE(std::vector<uint8_t>(key.begin(), key.begin() + 64), std::vector<uint8_t>(64, 0));
}

// The drive proves the key it was given; a drive given no key cannot open a session.
TEST_F(HiddenArea, TheSecureSessionProvesTheKeyMadeForTheDrive) {
    struct Case {
        uint8_t makeKey;
        int session;
    } cases[] = {{1, 0}, {0, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.makeKey));
        // Both cases use the same drive with a new sequencer each. The one without a key runs
        // second, so its 128 also shows that the first case's key does not carry over.
        COnStart& s = prepare(modeThree());
        ASSERT_EQ(s.TestWriteHiddenArea(letter(), 0, kHiddenNoSlot, 0, 0, c.makeKey, &keyLock_), 0);
        EXPECT_EQ(s.TestDeviceRSAFunction(letter(), &keyLock_), c.session);
        EXPECT_EQ(slot().TestItem, 0x1A);
    }
}

TEST_F(HiddenArea, TheDeviceRandomTakesOneHostByte) {
    COnStart& s = prepare(modeThree());
    // The 1 asks for the device random and the 3 is the type stored with it; the 0 after them
    // leaves the device key out.
    ASSERT_EQ(s.TestWriteHiddenArea(letter(), 0, kHiddenNoSlot, 1, 3, 0, &keyLock_), 0);
    // Slot B 1 carries the type; sector 26 the device random.
    EXPECT_EQ(plainSector(1)[409], 3);
    const std::vector<uint8_t> random = plainSector(26);
    EXPECT_EQ(std::memcmp(random.data(), s.HiddenArea.DeviceRandom, 16), 0);
    EXPECT_NE(std::vector<uint8_t>(random.begin(), random.begin() + 16), std::vector<uint8_t>(16, 0));
}

// The results 1 to 5 follow the order of the steps, each with its own error id. TestItem is 0x14
// in all of them, even when the missing lock ends the step at once.
TEST_F(HiddenArea, WritingTheKeyDataFailsWithTheStepsIds) {
    struct Case {
        const char* name;
        std::optional<emu::Fault> fault;
        bool lock;
        const char* exponent;
        int result;
        uint16_t error;
    } cases[] = {
        {"no key lock", {}, false, nullptr, 1, 3003},
        {"no exponent to make the key with", {}, true, "x", 2, 3205},
        {"no device random", statusOn(proto::kOpSecurity, proto::sec::kGetRandom), true, nullptr, 3, 3206},
        {"the key block is refused", statusOn(kVendor, proto::kSubVendorWrite), true, nullptr, 4, 3207},
        {"the pages cannot be read again", statusOn(kVendor, proto::kSubReadInfoBlock), true, nullptr, 5, 3208},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COnStart& s = prepare(modeThree());
        drive().clearFaults();
        // Placed after prepare(), whose own page reads go through the same command and would meet
        // the fault first.
        if (c.fault) strike(*c.fault);
        // The variable holds for the whole process, so it is removed right after the call; left in
        // place, it would spoil the key in the cases that follow.
        if (c.exponent) setenv("TXK461_HOSTKEYPUBLICEXPONENT", c.exponent, 1);
        slot().ErrCode = 0;
        EXPECT_EQ(s.TestWriteHiddenArea(letter(), 0, kHiddenNoSlot, 1, 3, 1, c.lock ? &keyLock_ : nullptr), c.result);
        unsetenv("TXK461_HOSTKEYPUBLICEXPONENT");
        EXPECT_EQ(slot().ErrCode, c.error);
        EXPECT_EQ(slot().TestItem, 0x14);
    }
}

// Both rewrites read "INFO" and "IF2F" and write them back as one block; only the index
// setter changes the record's hidden index.
TEST_F(HiddenArea, ThePagesAreRewrittenAsTheyWereRead) {
    auto dropInfo = [](emu::DriveState& st) { st.pages.erase(proto::kPageInfo); };
    // Byte 196 belongs to the page's signature; clearing it gives the same result as having no
    // page.
    auto noSignature = [](emu::DriveState& st) { st.pages[proto::kPageInfo][196] = 0; };
    struct Case {
        const char* name;
        std::optional<emu::Fault> fault;
        std::function<void(emu::DriveState&)> change;
        int result;
    } cases[] = {
        {"both pages", {}, {}, 0},
        {"INFO refused", statusOn(kVendor, proto::kSubReadInfoBlock), {}, 1},
        {"no INFO page", {}, dropInfo, 2},
        {"INFO without its signature", {}, noSignature, 2},
        {"IF2F refused", statusOn(kVendor, proto::kSubReadInfoBlock, 2), {}, 4},
        {"the write refused", statusOn(kVendor, proto::kSubWriteInfoBlock), {}, 5},
    };
    using Rewrite = std::function<int(COnStart&)>;
    struct Form {
        const char* name;
        Rewrite rewrite;
        // The index expected in the record afterwards; empty where it must stay as it was. An
        // argument of 1 to SetHiddenDomainIndex turns the index off, 0 sets it to 0.
        std::optional<uint8_t> hiddenIndex;
    } forms[] = {
        {"rewrite", [this](COnStart& s) { return s.RewriteInfoPages(letter()); }, {}},
        {"index off", [this](COnStart& s) { return s.SetHiddenDomainIndex(letter(), 1); }, 0xFF},
        {"index 0", [this](COnStart& s) { return s.SetHiddenDomainIndex(letter(), 0); }, 0},
    };
    for (const Form& form : forms)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(form.name) + ": " + c.name);
            // Gives each case a new drive, since both the changed pages and a successful rewrite
            // last. TearDown() comes first because the framework has already called SetUp() once,
            // and the pairs stay balanced.
            TearDown();
            SetUp();
            COnStart& s = prepare(modeThree());
            if (c.change) drive().adjust(c.change);
            // Read before the fault is placed, so that these reads do not use it up, and only
            // where there is a result to compare.
            const std::vector<uint8_t> before = c.result == 0 ? pagePair() : std::vector<uint8_t>();
            if (c.fault) strike(*c.fault);
            EXPECT_EQ(form.rewrite(s), c.result);
            // These calls report by result alone and leave the error id to their caller.
            EXPECT_EQ(slot().ErrCode, 0);
            if (c.result != 0) continue;
            std::vector<uint8_t> expected = before;
            // pagePair() puts the 512 bytes of "INFO" first, so this is byte 114 of the record,
            // the hidden index.
            if (form.hiddenIndex) expected[512 + 114] = *form.hiddenIndex;
            EXPECT_EQ(pagePair(), expected);
        }
}

TEST_F(HiddenArea, TheHiddenReadWriteTestRunsTwiceAtMost) {
    struct Case {
        const char* name;
        uint32_t sectors;
        // A negative count places no fault at all.
        int refusals;  // vendor writes refused from the first (0: every one)
        int result;
        uint16_t error;
    } cases[] = {
        {"no sectors", 0, -1, 1, 3203},
        {"passes", 0x100000, -1, 0, 0},
        // A write refused once is tried again inside the sector test.
        {"a write refused once", 0x100000, 1, 0, 0},
        {"fails twice", 0x100000, 0, 2, 3171},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COnStart& s = prepare(modeThree());
        drive().clearFaults();
        if (c.refusals >= 0) strike(statusOn(kVendor, proto::kSubVendorWrite, 1, c.refusals));
        slot().ErrCode = 0;
        // One refusal never reaches the result. With every write refused both runs fail, which
        // gives 2 and error 3171; a size of 0 is turned away with 1 before that.
        EXPECT_EQ(s.TestReadWriteHidden(letter(), c.sectors), c.result);
        EXPECT_EQ(slot().ErrCode, c.error);
        EXPECT_EQ(slot().TestItem, 0x12);
    }
}

}  // namespace
