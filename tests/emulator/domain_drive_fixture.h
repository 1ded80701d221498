// A factory-new drive of the domain family, the configuration records tests write to it and
// the security-area commands they read it back with.
#pragma once

#include <vector>

#include "tests/emulator/drive_fixture.h"

namespace emutest {

// One entry of a record: kind (1 hidden, 2 removable, 3 CD-ROM), LUN number, start, size.
struct Domain {
    uint8_t kind;
    uint8_t lun;
    uint32_t start;
    uint32_t sectors;
};

inline constexpr uint32_t kFlashSectors = 8192 * 256;

// A record in device byte order with the domains in order from entry 0.
inline Bytes recordOf(const std::vector<Domain>& domains, uint16_t hiddenRequest = 0, uint32_t retries = 0) {
    namespace rec = proto::record;
    Bytes r(proto::kPageWriteLength, 0);
    for (size_t i = 0; i < domains.size(); ++i) {
        r[rec::kDomainKinds + i] = domains[i].kind;
        r[rec::kLunNumbers + i] = domains[i].lun;
        put32(r, rec::kDomainStarts + 4 * i, domains[i].start);
        put32(r, rec::kDomainSizes + 4 * i, domains[i].sectors);
    }
    put16(r, rec::kHiddenRequestSectors, hiddenRequest);
    r[rec::kMarker] = rec::kMarkerValue;
    put32(r, rec::kNumberRetries, retries);
    r[rec::kSignature] = 0x88;
    return r;
}

inline Bytes securityCdb(uint8_t sub, uint8_t b2 = 0, uint8_t b3 = 0, uint8_t b4 = 0) {
    Bytes c(16, 0);
    c[0] = proto::kOpSecurity;
    c[1] = sub;
    c[2] = b2;
    c[3] = b3;
    c[4] = b4;
    return c;
}

inline uint32_t little32At(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

class DomainDriveTest : public DriveTest {
protected:
    void SetUp() override {
        drive = emu::Drive::open(folder.path(), 0, emu::DriveKind::kDomain);
        ASSERT_TRUE(drive);
    }

    // The information write 06 06 02: an "INFO" page and the record.
    plat::storage::Reply writeInfo(const Bytes& info, const Bytes& record) {
        Bytes block = info;
        block.insert(block.end(), record.begin(), record.end());
        return out(writePageCdb(proto::kWriteInfoPair), block);
    }
    void plugWithRecord(uint8_t mode, const std::vector<Domain>& domains) {
        ASSERT_EQ(writeInfo(infoPage(mode), recordOf(domains)).status, 0);
        drive->replug();
    }

    Bytes page(const std::string& name) {
        Bytes p(proto::kPageReadLength);
        EXPECT_EQ(in(readPageCdb(name), p).status, 0);
        return p;
    }
    // FF 21: LUN count, then per LUN its kind and sectors.
    struct LunReport {
        uint8_t kind;
        uint32_t sectors;
        bool operator==(const LunReport&) const = default;
    };
    std::vector<LunReport> reportedLuns() {
        Bytes info(proto::sec::kInfoLength);
        EXPECT_EQ(in(securityCdb(proto::sec::kReadInfo), info).status, 0);
        std::vector<LunReport> luns;
        for (size_t k = 0; k < info[0]; ++k) {
            const size_t at = proto::sec::kInfoFirstEntry + k * proto::sec::kInfoEntryLength;
            luns.push_back({info[at + proto::sec::kInfoEntryKind], little32At(info, at + proto::sec::kInfoEntrySize)});
        }
        return luns;
    }
    // FF A0 of a slot: its four words.
    std::vector<uint32_t> slotWords(uint8_t slot) {
        Bytes words(proto::sec::kPasswordReplyLength);
        EXPECT_EQ(in(securityCdb(proto::sec::kReadPassword, 0, slot), words).status, 0);
        return {little32At(words, 0), little32At(words, 4), little32At(words, 8), little32At(words, 12)};
    }
    // FF A2 with the value and password, then FF A4 with the key and FF 00 01: the slot opens
    // when key and password agree.
    void setSlot(uint8_t slot, uint32_t value, const std::string& password, const std::string& key) {
        Bytes record(proto::sec::kPasswordRecordLength, 0);
        for (int i = 0; i < 4; ++i) record[i] = static_cast<uint8_t>(value >> 8 * i);
        std::copy(password.begin(), password.end(), record.begin() + proto::sec::kPasswordTextOffset);
        ASSERT_EQ(out(securityCdb(proto::sec::kWritePassword, 0, slot), record).status, 0);
        Bytes keyBytes(proto::sec::kSlotKeyLength, 0);
        std::copy(key.begin(), key.end(), keyBytes.begin());
        ASSERT_EQ(out(securityCdb(proto::sec::kWriteKey, 0, slot), keyBytes).status, 0);
        ASSERT_EQ(none(securityCdb(proto::sec::kReadTable, proto::sec::kOpenSlotSelect, slot)).status, 0);
    }
    // The sense key of the last command's failure (0 when it passed).
    static uint8_t senseKey(const plat::storage::Reply& r) { return r.status ? r.sense[2] & 0x0F : 0; }
};

}  // namespace emutest
