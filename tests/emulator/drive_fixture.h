// A drive in a fresh folder of its own, and the command blocks the tests send it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/protocol.h"
#include "emulator/drive.h"
#include "tests/support/temp_folder.h"

namespace emutest {

using txktest::TempFolder;

using Bytes = std::vector<uint8_t>;

// Pads the given bytes with zeros to 12. The head may hold at most 12 bytes, because std::copy
// does not grow the vector.
inline Bytes cdb12(std::initializer_list<uint8_t> head) {
    Bytes cdb(12, 0);
    std::copy(head.begin(), head.end(), cdb.begin());
    return cdb;
}

// Stores v high byte first, as SCSI command blocks do: 1024 becomes 00 00 04 00. The vector must
// already reach at + 4.
inline void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
// The 16-bit form of put32, also high byte first: 588 (0x024C) becomes 02 4C.
inline void put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}
// Inverse of put32. The casts come before the shifts because a byte would otherwise be promoted to
// a signed int, which a shift by 24 can overflow.
inline uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// READ(10) / WRITE(10), with or without the "TR" markers.
inline Bytes transferCdb(bool write, uint32_t lba, uint16_t count, bool marked = true) {
    // READ(10) and WRITE(10) fill ten bytes, with the LBA at 2 to 5 and the count at 7 and 8; the
    // block is sent with 12.
    Bytes c = cdb12({write ? proto::kOpWrite10 : proto::kOpRead10});
    put32(c, 2, lba);
    put16(c, 7, count);
    if (marked) {
        c[proto::kMarkerFirstOffset] = proto::kMarkerFirst;
        c[proto::kMarkerSecondOffset] = proto::kMarkerSecond;
    }
    return c;
}

// Places LBA and count as READ(10) does, but the LBA is a device sector, not one of a LUN. The
// direction is given twice, by the subcommand in byte 1 and by the tag in byte 10, and both follow
// from write.
inline Bytes vendorTransferCdb(bool write, uint32_t lba, uint16_t count, uint8_t area = 0) {
    Bytes c = cdb12({proto::kOpVendor, write ? proto::kSubVendorWrite : proto::kSubVendorRead});
    put32(c, 2, lba);
    put16(c, 7, count);
    c[9] = proto::kVendorTransferTag;
    c[10] = write ? proto::kVendorWriteTag : proto::kVendorReadTag;
    c[11] = area;
    return c;
}

// The name goes in as bare characters without a terminator and must fit between kPageNameOffset
// and the end of the block.
inline Bytes readPageCdb(const std::string& name) {
    Bytes c = cdb12({proto::kOpVendor, proto::kSubReadInfoBlock});
    std::copy(name.begin(), name.end(), c.begin() + proto::kPageNameOffset);
    c[8] = proto::kReadInfoFlag;
    return c;
}

// The value in which decides how much data must follow: one page for kWriteInfoPage, page and
// record together for kWriteInfoPair.
inline Bytes writePageCdb(uint8_t which) { return cdb12({proto::kOpVendor, proto::kSubWriteInfoBlock, which}); }

// 06 35 with the signature and, when it is not 0, layout word 0.
inline Bytes preformatCdb(uint8_t subCode, uint16_t word0) {
    Bytes cdb(16, 0);
    cdb[0] = proto::kOpVendor;
    cdb[1] = proto::kSubPreformat;
    cdb[2] = subCode;
    std::copy_n(proto::kSignature, proto::kSignatureLength, cdb.begin() + 3);
    // A word of 0 leaves out the tag as well, so the drive sees no layout word at all rather than
    // one that is 0.
    if (word0) {
        cdb[6] = proto::kPreformatWordTag;
        put16(cdb, 7, word0);
    }
    return cdb;
}

// A valid "INFO" page with a partition mode, the first area's size and the hidden size.
inline Bytes infoPage(uint8_t mode, uint32_t publicSize = 0, uint32_t hiddenSize = 0) {
    Bytes page(proto::kPageWriteLength, 0);
    std::copy(proto::kSignature, proto::kSignature + proto::kSignatureLength,
              page.begin() + proto::info::kSignature);
    page[proto::info::kMode] = mode;
    put32(page, proto::info::kPublicSize, publicSize);
    // The hidden size goes in only together with its 'T' 'R' marker; with 0 both stay zero and the
    // page makes no statement about a hidden area.
    if (hiddenSize) {
        page[proto::info::kPreformatMarker] = 'T';
        page[proto::info::kPreformatMarker + 1] = 'R';
        put32(page, proto::info::kHiddenSize, hiddenSize);
    }
    return page;
}

// Base of the drive tests: every test gets a new folder and a new drive, so no state passes from
// one test to the next. The helpers return the raw reply and leave judging it to the test.
class DriveTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so tests may use drive without
    // checking it.
    void SetUp() override {
        drive = emu::Drive::open(folder.path(), 0);
        ASSERT_TRUE(drive);
    }

    // Reads plugId() anew for each command, so commands sent after a replug address the current
    // plug. The command borrows cdb and data, which must live until execute() returns.
    plat::storage::Reply send(uint8_t lun, const Bytes& cdb, int direction, void* data, uint32_t length) {
        plat::storage::Command c;
        c.cdb = cdb.data();
        c.cdbLength = static_cast<uint32_t>(cdb.size());
        c.direction = direction;
        c.buffer = data;
        c.length = length;
        return drive->execute(lun, drive->plugId(), c);
    }
    // The size of data is the transfer length, so the caller sizes it first; the vector is never
    // resized to what arrived.
    plat::storage::Reply in(const Bytes& cdb, Bytes& data, uint8_t lun = 0) {
        return send(lun, cdb, plat::storage::kDataIn, data.data(), static_cast<uint32_t>(data.size()));
    }
    // Takes data by value, so a test can pass a temporary, and whatever happens to the buffer
    // stays in the copy. A test that watches the host's own buffer must call send() instead.
    plat::storage::Reply out(const Bytes& cdb, Bytes data, uint8_t lun = 0) {
        return send(lun, cdb, plat::storage::kDataOut, data.data(), static_cast<uint32_t>(data.size()));
    }
    plat::storage::Reply none(const Bytes& cdb, uint8_t lun = 0) {
        return send(lun, cdb, plat::storage::kNoData, nullptr, 0);
    }

    // Writes "INFO" and replugs, so that the LUN split follows the page.
    void plugWithInfo(const Bytes& page) {
        ASSERT_EQ(out(writePageCdb(proto::kWriteInfoPage), page).status, 0);
        drive->replug();
    }

    uint32_t capacitySectors(uint8_t lun) {
        Bytes data(8);
        auto r = in(cdb12({proto::kOpReadCapacity10}), data, lun);
        if (r.transportError || r.status) return 0;
        // READ CAPACITY(10) gives the last LBA and the block length, hence the + 1. A CD-ROM with
        // last LBA 1023 and 2048-byte blocks gives 1024 * 4 = 4096 sectors. A failed command gives
        // 0 too, so 0 alone does not tell an empty LUN from an error.
        return (get32(data.data()) + 1) * (get32(data.data() + 4) / 512);
    }

    // Declared before drive and so destroyed after it: the drive is gone before its folder is.
    TempFolder folder;
    std::unique_ptr<emu::Drive> drive;
};

}  // namespace emutest
