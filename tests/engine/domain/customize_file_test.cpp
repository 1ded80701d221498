/*
 * Writes a tagged file into key-protected sectors of an emulated drive and reads them back under
 * the same key. The fixture first puts a record with a hidden domain in force, because the sectors
 * depend on it. The failure cases use altered files, missing arguments or injected faults, and
 * each expects its own stage's result with no error code in the slot.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "device/security_sequences.h"
#include "tests/engine/domain/domain_sequence_fixture.h"

namespace {

using domaintest::layoutOf;
using slotfixture::faultOn;
using slotfixture::statusOn;

constexpr uint8_t kSecurity = proto::kOpSecurity;
constexpr std::array<uint8_t, 7> kKey = {'K', 'E', 'Y', '1', 0, 0, 0};

// A drive whose record in force has a hidden domain, so that its security sectors exist.
class CustomizeFile : public domaintest::DomainSequence {
protected:
    // The base set-up has to come first, since prepare and the slot rely on it. Writing the record
    // is what brings the layout into force on the drive.
    void SetUp() override {
        DomainSequence::SetUp();
        COnStart& s = prepare(layoutOf(21, {{1, 5, domaintest::kHiddenRequest}, {2, 6, 0}}));
        ASSERT_EQ(s.DevDoWriteInfo(letter(), s.ConfigTable, nullptr, {}, 0), 0) << slot().ErrCode;
    }
    // 2048 bytes fill four sectors of 512, the count that the tests pass. With the four-byte tag
    // in front, the file is 2052 bytes long.
    std::string data() {
        std::string d;
        for (int i = 0; i < 2048; ++i) d += char(i * 7 + 3);
        return d;
    }
};

TEST_F(CustomizeFile, TheFilesDataGoesIntoTheKeyedSectors) {
    writeFile("custom.bin", "RQWE" + data());
    ASSERT_EQ(sequencer().WriteCustomizeFile(letter(), 9, 4, kKey.data(), "custom.bin"), 0);
    uint8_t back[2048];
    ASSERT_EQ(NT_SecReadKeyedSectors(letter(), 9, 4, kKey.data(), back), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), sizeof back), data());
    // The sectors are armed with the key: another key cannot read them.
    const std::array<uint8_t, 7> other = {'K', 'E', 'Y', '2', 0, 0, 0};
    EXPECT_NE(NT_SecReadKeyedSectors(letter(), 9, 4, other.data(), back), 0);
}

TEST_F(CustomizeFile, RefusesFilesThatAreNotTheCustomersAndFailedTransfers) {
    // Lets the read succeed but alters its data, which is how the final comparison is reached. The
    // subcode confines the fault to the keyed read, so the other security commands work normally.
    auto flipped = [] {
        emu::Fault f = faultOn(emu::FaultKind::kFlipBits, kSecurity);
        f.subcode = proto::sec::kReadKeyedSector;
        f.flipOffset = 100;
        return f;
    };
    // The length must match exactly: for four sectors 2052 bytes pass, while 2051 and 2053 both
    // give 3. Result 5 stands for two causes, a wrong tag and a key that could not be bound.
    struct Case {
        const char* name;
        std::string content;  // the file's bytes; none: no file
        std::optional<emu::Fault> fault;
        bool key;
        uint16_t count;
        int result;
    } cases[] = {
        {"no key", "RQWE" + data(), {}, false, 4, 1},
        {"more sectors than the file holds", "RQWE" + data(), {}, true, 5, 1},
        {"no file", "", {}, true, 4, 2},
        {"2051 bytes", ("RQWE" + data()).substr(0, 2051), {}, true, 4, 3},
        {"2053 bytes", "RQWE" + data() + "x", {}, true, 4, 3},
        {"another tag", "RQWF" + data(), {}, true, 4, 5},
        {"the key is not bound", "RQWE" + data(), statusOn(kSecurity, proto::sec::kBindKey), true, 4, 5},
        {"the write is refused", "RQWE" + data(), statusOn(kSecurity, proto::sec::kWriteKeyedSector), true, 4, 6},
        {"the read is refused", "RQWE" + data(), statusOn(kSecurity, proto::sec::kReadKeyedSector), true, 4, 7},
        {"the data read back differ", "RQWE" + data(), flipped(), true, 4, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's file; otherwise the case without a file would find it.
        std::filesystem::remove(dir_ / "custom.bin");
        if (!c.content.empty()) writeFile("custom.bin", c.content);
        drive().clearFaults();
        if (c.fault) strike(*c.fault);
        slot().ErrCode = 0;
        EXPECT_EQ(sequencer().WriteCustomizeFile(letter(), 9, c.count, c.key ? kKey.data() : nullptr, "custom.bin"),
                  c.result);
        // This call reports through its return value alone, so the slot's code stays at the 0 set
        // above.
        EXPECT_EQ(slot().ErrCode, 0);
    }
    EXPECT_EQ(sequencer().WriteCustomizeFile(letter(), 9, 4, kKey.data(), ""), 1);
}

}  // namespace
