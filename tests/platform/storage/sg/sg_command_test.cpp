/*
 * Checks both halves of an SG_IO exchange without a device: how a Command becomes the kernel's
 * sg_io_hdr_t, and how a filled header plus the ioctl result becomes a Reply. On the way out,
 * checkCommand passes or refuses a command and buildRequest then points the header at the caller's
 * own CDB, data and sense buffers. On the way back, mapResult gets headers filled by hand, so host
 * and driver errors can be staged exactly.
 */
#include "platform/storage/sg/sg_command.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace plat::storage::sg {
namespace {

// The CDB array is static because the Command keeps only a pointer to it, which must outlive this
// call. cdbLength is not tied to the 16 bytes of the array, so a test can claim 0 or 17.
Command command(int direction, uint32_t length, void* buffer, uint32_t cdbLength = 10) {
    static const uint8_t cdb[16] = {0x28, 0, 0, 0, 0, 1, 'T', 0, 1, 'R'};
    Command c;
    c.cdb = cdb;
    c.cdbLength = cdbLength;
    c.direction = direction;
    c.length = length;
    c.buffer = buffer;
    c.timeoutSeconds = 10;
    return c;
}

struct BuildCase {
    const char* what;
    int direction;
    uint32_t length;
    bool withBuffer;
    int sgDirection;
    uint32_t sgLength;
};

TEST(SgRequest, CarriesTheCommand) {
    const BuildCase cases[] = {
        {"data in", kDataIn, 512, true, SG_DXFER_FROM_DEV, 512},
        {"data out", kDataOut, 65536, true, SG_DXFER_TO_DEV, 65536},
        {"no data", kNoData, 0, false, SG_DXFER_NONE, 0},
        {"data in of length 0", kDataIn, 0, false, SG_DXFER_NONE, 0},
        {"no data with a length", kNoData, 18, true, SG_DXFER_NONE, 0},
    };
    std::vector<uint8_t> buffer(65536);
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.what);
        Command cmd = command(c.direction, c.length, c.withBuffer ? buffer.data() : nullptr);
        ASSERT_EQ(checkCommand(cmd), 0);
        uint8_t sense[kSenseLength];
        sg_io_hdr_t r = buildRequest(cmd, sense);
        EXPECT_EQ(r.interface_id, 'S');
        EXPECT_EQ(r.cmdp, cmd.cdb);
        EXPECT_EQ(r.cmd_len, 10);
        EXPECT_EQ(r.dxfer_direction, c.sgDirection);
        EXPECT_EQ(r.dxfer_len, c.sgLength);
        // When no bytes are to move, the pointer is dropped together with the length: the last row
        // passes a real buffer and length 18, yet the header must hold length 0 and a null
        // pointer.
        EXPECT_EQ(r.dxferp, c.sgLength ? buffer.data() : nullptr);
        EXPECT_EQ(r.sbp, sense);
        EXPECT_EQ(r.mx_sb_len, kSenseLength);
        EXPECT_EQ(r.timeout, 10000u);
    }
}

TEST(SgRequest, TimeOutInMillisecondsWithoutOverflow) {
    uint8_t sense[kSenseLength];
    Command c = command(kNoData, 0, nullptr);
    c.timeoutSeconds = 1200;
    EXPECT_EQ(buildRequest(c, sense).timeout, 1200000u);
    c.timeoutSeconds = 0xFFFFFFFFu;
    EXPECT_GE(buildRequest(c, sense).timeout, 4294000000u);
}

TEST(SgRequest, RefusesWhatCannotBeSent) {
    // One byte more than the 65536 that CarriesTheCommand sends, so the row of 65537 bytes has a
    // real buffer and is refused for its length alone.
    std::vector<uint8_t> buffer(65537);
    const std::pair<const char*, Command> cases[] = {
        {"CDB of 17 bytes", command(kNoData, 0, nullptr, 17)},
        {"CDB of 0 bytes", command(kNoData, 0, nullptr, 0)},
        {"more than 64 KB", command(kDataIn, 65537, buffer.data())},
        {"data without a buffer", command(kDataOut, 512, nullptr)},
        {"direction 3", command(3, 0, nullptr)},
    };
    for (const auto& [what, c] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(checkCommand(c), kErrorInvalid);
    }
    // This case stands outside the table because command() fills in a CDB for every row.
    Command noCdb = command(kNoData, 0, nullptr);
    noCdb.cdb = nullptr;
    EXPECT_EQ(checkCommand(noCdb), kErrorInvalid);
}

struct ResultCase {
    const char* what;
    int ioctlResult;
    int ioctlErrno;
    unsigned char status;
    unsigned short hostStatus;
    unsigned short driverStatus;
    int transportError;
    uint8_t scsiStatus;
};

TEST(SgResult, MapsTheOutcome) {
    // The rows fix the precedence. A failed ioctl decides first, and a host or driver error hides
    // the SCSI status: in the reset row 0x02 goes in and 0 comes out. Driver status 0x08 is the
    // exception, since it only announces sense data, so that row stays a completed command with
    // status 0x02.
    const ResultCase cases[] = {
        {"good", 0, 0, 0, 0, 0, 0, 0},
        {"check condition with sense", 0, 0, 0x02, 0, 0x08, 0, 0x02},
        {"busy", 0, 0, 0x08, 0, 0, 0, 0x08},
        {"ioctl failed", -1, ENODEV, 0, 0, 0, ENODEV, 0},
        {"ioctl failed without errno", -1, 0, 0, 0, 0, kErrorIo, 0},
        {"host: no connect", 0, 0, 0, 0x01, 0, kErrorNoDevice, 0},
        {"host: time-out", 0, 0, 0, 0x03, 0, kErrorTimedOut, 0},
        {"host: reset", 0, 0, 0x02, 0x08, 0, kErrorIo, 0},
        {"driver: time-out", 0, 0, 0, 0, 0x06, kErrorTimedOut, 0},
        {"driver: error with sense", 0, 0, 0x02, 0, 0x0C, kErrorIo, 0},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t sense[kSenseLength] = {0x70, 0, 0x05};
        sg_io_hdr_t r{};
        r.sbp = sense;
        r.status = c.status;
        r.host_status = c.hostStatus;
        r.driver_status = c.driverStatus;
        r.sb_len_wr = 18;
        Reply reply = mapResult(r, c.ioctlResult, c.ioctlErrno);
        EXPECT_EQ(reply.transportError, c.transportError);
        EXPECT_EQ(reply.status, c.scsiStatus);
        // Every row claims 18 sense bytes, so a length of 0 shows that mapResult drops the sense
        // data when the transport failed.
        EXPECT_EQ(reply.senseLength, c.transportError == 0 ? 18u : 0u);
    }
}

TEST(SgResult, SenseAndTransferredBytes) {
    uint8_t sense[kSenseLength] = {0x70, 0, 0x06};
    sg_io_hdr_t r{};
    r.sbp = sense;
    r.status = 0x02;
    r.sb_len_wr = 40;  // never more than the sense buffer
    r.dxfer_len = 512;
    // resid counts the bytes that were not moved, so 512 - 100 leaves 412 transferred.
    r.resid = 100;
    Reply reply = mapResult(r, 0, 0);
    EXPECT_EQ(reply.senseLength, kSenseLength);
    EXPECT_EQ(reply.sense[2], 0x06);
    EXPECT_EQ(reply.transferred, 412u);
}

}  // namespace
}  // namespace plat::storage::sg
